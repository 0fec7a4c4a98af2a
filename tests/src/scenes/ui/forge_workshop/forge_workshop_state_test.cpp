// The forge session without its view: strikes and their prices, quenches up to the cap, finishing into a
// full or roomy backpack, the abandons (and the backpack that fills while the question is up), reforging
// owned gear (locks, names, earlier quenches, an item the record cannot hold), and the saved record read
// back after a restart, in its legacy and malformed forms.
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/forge/forge_catalog.hpp"
#include "src/resources/forge/forge_economy.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/forge/forge_session_store.hpp"
#include "src/resources/items/gear/forge_quality.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"
#include "src/scenes/ui/forge_workshop/forge_workshop_state.hpp"

namespace {

using State = ForgeWorkshopState;
using Phase = ForgeWorkshopState::Phase;
using Strike = ForgeWorkshopState::Strike;
// Serves both as the template the base tool is loaded from and as the path stored in the item, so
// the two must stay the same for a saved sword to be read back as the same weapon.
constexpr const char* SWORD = "res://resources/tools/weapons/sword/长剑";
constexpr const char* STONE = "res://resources/items/rock";

// Each test gets its own user directory, a scene tree with the profile, UI and player services, a
// 12-slot backpack holding materials, and 1000000 coins. The backpack belongs to the fixture and
// not to the tree, so it outlives restart().
class ForgeSession : public ::testing::Test {
protected:
    // Declared before the tree, so that even without TearDown the tree would be destroyed first,
    // while the directory its services save into still exists. restart() replaces only the tree,
    // which is why the saved record can be found again.
    std::unique_ptr<ScopedUserDir> user;
    std::unique_ptr<SceneTree> tree;
    std::shared_ptr<InventoryData> backpack;

    // The order matters: start() loads the profile from the user directory, so the directory comes
    // first. fill_materials() needs both the services and the backpack, and set_coins() needs the
    // player manager that start() registers.
    void SetUp() override {
        user = std::make_unique<ScopedUserDir>();
        start();
        backpack = inventory(12);
        fill_materials();
        set_coins(1000000);
    }
    void TearDown() override {
        tree.reset();
        user.reset();
    }
    // Builds a fresh tree and registers the services before the manager is looked up, since
    // manager() finds it as an autoload. Loading the profile last lets the same function serve a
    // first start and a restart on existing files.
    void start() {
        tree = std::make_unique<SceneTree>();
        register_profile_services(tree->get_root());
        register_core_ui_services(tree->get_root());
        register_player_services(tree->get_root());
        manager()->ensure_persisted_profile_loaded();
    }
    // Writes pending saves out before the tree goes, because the new services know only what is on
    // disk. A failed flush ends this helper, not the calling test, which would go on with the old
    // tree.
    void restart() {
        ASSERT_TRUE(autoload<ProfileStorageManager>()->flush_full_sync());
        tree.reset();
        start();
    }
    PlayerManager* manager() const { return autoload<PlayerManager>(); }
    void set_coins(int64_t coins) const { manager()->coins = coins; }
    // The resize leaves null slots, not empty SlotData objects. Code that walks the backpack
    // therefore has to test the slot itself before it calls has_item().
    static std::shared_ptr<InventoryData> inventory(int64_t size) {
        auto inv = std::make_shared<InventoryData>();
        inv->slot_datas.resize(static_cast<size_t>(size));
        return inv;
    }
    // Offers 60 of each material item the forge knows to the current backpack. Tests that replace
    // the backpack must call it again, because the new one starts empty.
    void fill_materials() const {
        for (const auto& m : ForgeInventoryUtil::get_owned_material_items())
            ForgeInventoryUtil::give_priority({backpack}, m, 60);
    }
    // Fills every free slot with a stone (unstackable results then cannot be placed).
    void fill_backpack() const {
        // Counts a null slot and a slot without an item as free alike. Occupied slots are left as
        // they are, so materials and gear already in the backpack survive the filling.
        for (auto& slot : backpack->slot_datas)
            if (!slot || !slot->has_item())
                slot = std::make_shared<SlotData>(ItemTemplates::load_item(STONE, "test"), 1);
    }
    // Finds a stone by its display name, since each one was loaded by its own call and pointers
    // cannot be relied on to match. Only the first stone is removed, and without a stone nothing
    // changes.
    void free_one_slot() const {
        for (auto& slot : backpack->slot_datas)
            if (slot && slot->has_item() &&
                ItemDisplay::get_item_name(slot->get_item_data().get()) ==
                    ItemDisplay::get_item_name(ItemTemplates::load_item(STONE, "t").get())) {
                slot = nullptr;
                return;
            }
    }
    // at(0) throws when the catalog has no iron helmet, so the test fails right there and does not
    // go on with a bad reference.
    static ForgeRecipeRef helmet() {
        return ForgeCatalog::get_recipes_for(ForgeRecipe::HELMET, ForgeRecipe::IRON).at(0);
    }
    // Uses EXPECT because the ASSERT macros return without a value and cannot be used in a
    // function that returns a State. It needs a profile without an active session, so loops clear
    // the record before they call it.
    State started() const {
        State s;
        s.set_inventory(backpack);
        s.choose_recipe(helmet());
        EXPECT_TRUE(s.start_new_forge());
        return s;
    }
    // Hands the kind that press_hammer() chose straight to finish_strike(). How far it gets
    // depends on the coins: with enough for the segment one call makes ten strikes, with less it
    // makes one, and with too few none.
    static void strike(State& s) { s.finish_strike(s.press_hammer()); }
    // Strikes the rest of the segment (one quick strike with the coins for it) and quenches.
    static void segment_and_quench(State& s) {
        // Works from an empty segment only while the coins cover the quick strike. A single strike
        // would leave the count at 1 and fail the first assertion, which ends this helper but not
        // the calling test.
        strike(s);
        ASSERT_GE(s.strikes_since_quench(), ForgeQuality::STRIKES_PER_QUENCH);
        ASSERT_TRUE(s.quench());
    }
    // Builds an affixed sword in memory with one bonus of 0.25 for each quench, so
    // quenched_sword(12) carries twelve. The template path is set as well, since the session
    // record has to be able to save the item.
    static std::shared_ptr<ItemData> quenched_sword(size_t quenches) {
        auto w = std::make_shared<ItemDataAffixedTool>();
        w->base_tool = ItemTemplates::load_as<ItemDataTool>(SWORD, "test");
        w->template_item_path = SWORD;
        w->affix_id = "sharp";
        ForgeQuality::apply_quench_metadata(w.get(), std::vector<double>(quenches, 0.25));
        return w;
    }
    // Counts occupied slots, not the amounts stacked in them. A returned piece of gear shows up as
    // exactly one more, while a larger stack of materials would not change the result.
    int64_t count_items() const {
        int64_t n = 0;
        for (const auto& slot : backpack->slot_datas) n += slot && slot->has_item() ? 1 : 0;
        return n;
    }
};

// ---- strikes --------------------------------------------------------------------------------------------

TEST_F(ForgeSession, AStrikeIsQuickWhenTheCoinsCoverTheSegmentElseSingleElseRefused) {
    // The cases are built from the price of one strike before any quench, c. With 10c the whole
    // segment is paid and nothing is left; one coin less pays for one strike and leaves 9c - 1; c
    // - 1 buys nothing and stays untouched.
    const int64_t c = ForgeEconomy::get_strike_coin_cost(0, helmet().get());
    const struct {
        int64_t coins;
        Strike kind;
        int64_t strikes;
        int64_t coins_left;
        bool rolled;
    } cases[] = {
        {c * 10, Strike::QUICK, 10, 0, true}, // one payment for the whole segment, one roll
        {c * 10 - 1, Strike::SINGLE, 1, c * 9 - 1, false},
        {c - 1, Strike::NONE, 0, c - 1, false},
    };
    for (const auto& k : cases) {
        // The State of the row before is gone, but its record is still in the profile and would
        // make the next start fail.
        ForgeSessionStore::clear_session();
        State s = started();
        // Set after the start, so that the amount in the row is exactly what the hammer finds.
        set_coins(k.coins);
        const Strike kind = s.press_hammer();
        EXPECT_EQ(kind, k.kind) << k.coins;
        // The hammer is busy between press_hammer() and finish_strike(). A refused press must not
        // make it busy, or a player short of coins would be left waiting for a strike that never
        // happens.
        EXPECT_EQ(s.hammer_busy(), kind != Strike::NONE);
        s.finish_strike(kind);
        EXPECT_FALSE(s.hammer_busy());
        EXPECT_EQ(s.total_strikes(), k.strikes) << k.coins;
        EXPECT_EQ(manager()->coins, k.coins_left) << k.coins;
        EXPECT_EQ(!s.rolled_affix().empty(), k.rolled) << k.coins;
        if (k.kind == Strike::NONE) {
            EXPECT_NE(s.status().find(std::to_string(c)), std::string::npos) << s.status();
        }
    }
}

// Follows one segment beyond its tenth strike. The price depends on the number of quenches and not
// on the strikes, so the six extra strikes all cost the same and only the quench moves the price
// up.
TEST_F(ForgeSession, FromTheTenthStrikeEachStrikeRerollsAndThePriceRisesOnlyAtAQuench) {
    State s = started();
    const int64_t before = s.strike_cost();
    EXPECT_EQ(before, ForgeEconomy::get_strike_coin_cost(0, helmet().get()));
    strike(s); // quick, to 10
    std::string last = s.rolled_affix();
    int changed = 0;
    for (int i = 0; i < 6; ++i) {
        const int64_t coins = manager()->coins;
        // The coins would pay for ten more strikes, yet the press is a single one: the quick
        // strike only fills a segment that is still short of ten.
        ASSERT_EQ(s.press_hammer(), Strike::SINGLE);
        s.finish_strike(Strike::SINGLE);
        EXPECT_EQ(manager()->coins, coins - before);
        // Compares with the roll just before, not with all earlier ones, so an affix may come back
        // after another has been rolled in between.
        changed += s.rolled_affix() != last ? 1 : 0;
        last = s.rolled_affix();
    }
    EXPECT_EQ(changed, 6) << "each roll avoids the previous affix";
    EXPECT_EQ(s.strike_cost(), before);
    ASSERT_TRUE(s.quench());
    EXPECT_EQ(s.strike_cost(), ForgeEconomy::get_strike_coin_cost(1, helmet().get()));
    EXPECT_GT(s.strike_cost(), before);
    // The quench commits the affix that was showing at that moment, here the one from the
    // sixteenth strike.
    EXPECT_EQ(s.committed_affix(), last);
}

TEST_F(ForgeSession, TheFifteenthQuenchEndsQuenchingAndFinishingTakesTheLatestRoll) {
    State s = started();
    // The last round leaves out continue_forging(), so the session is still in POST_QUENCH when
    // the cap is checked below. The fourteen rounds before it need the call to open the next
    // segment.
    for (int q = 0; q < ForgeQuality::MAX_QUENCH_COUNT; ++q) {
        segment_and_quench(s);
        if (q + 1 < ForgeQuality::MAX_QUENCH_COUNT) s.continue_forging();
    }
    EXPECT_TRUE(s.at_quench_cap());
    EXPECT_EQ(s.phase(), Phase::POST_QUENCH);
    EXPECT_TRUE(s.completion_offered());
    // Forging may go on at the cap, but it opens an empty segment and takes the finish away. The
    // next strike fills the segment with ten strikes; quenching stays refused and finishing comes
    // back.
    s.continue_forging();
    EXPECT_FALSE(s.completion_offered()) << "hidden until the segment is full again";
    strike(s);
    EXPECT_FALSE(s.quench_shown());
    EXPECT_FALSE(s.quench());
    EXPECT_NE(s.status().find("15"), std::string::npos);
    EXPECT_TRUE(s.completion_offered());
    // Read before complete(), which ends the session. The product must carry this roll and not the
    // affix committed by the fifteenth quench.
    const std::string latest = s.rolled_affix();
    ASSERT_TRUE(s.complete());
    const auto& made = backpack->slot_datas;
    std::shared_ptr<ItemData> product;
    // Only equipment is looked at, so the materials left in the backpack are passed over. The
    // helmet is the one piece of equipment this test puts there.
    for (const auto& slot : made)
        if (slot && slot->has_item() && ItemDisplay::is_equip_item(slot->get_item_data().get()))
            product = slot->get_item_data();
    ASSERT_TRUE(product);
    EXPECT_EQ(product->forged_quench_count, 15);
    EXPECT_EQ(dynamic_cast<ItemDataAffixedEquip*>(product.get())->affix_id, latest);
    EXPECT_FALSE(ForgeSessionStore::has_active_session());
    EXPECT_FALSE(s.in_progress());
    s.on_close(); // the panel closes 0.8 s later
    EXPECT_EQ(s.phase(), Phase::SETUP);
}

TEST_F(ForgeSession, AFullBackpackHoldsTheProductBackAndSaysSo) {
    State s = started();
    // Filled after the start, because the start needs its materials and a slot it empties has to
    // be closed as well.
    fill_backpack();
    segment_and_quench(s);
    EXPECT_NE(s.status().find("背包已满，请整理后再收工"), std::string::npos) << s.status();
    EXPECT_TRUE(s.completion_offered());
    EXPECT_FALSE(s.complete_enabled());
    EXPECT_EQ(s.complete_text(), "背包已满");
    EXPECT_FALSE(s.complete());
    EXPECT_TRUE(s.in_progress());
    EXPECT_TRUE(ForgeSessionStore::has_active_session());
    free_one_slot();
    // No call on the session lies between freeing the slot and this check, so the answer comes
    // from the backpack as it is now and not from a result kept since the quench.
    EXPECT_TRUE(s.complete_enabled());
    EXPECT_TRUE(s.complete());
}

TEST_F(ForgeSession, StartsAreRefusedWhileASessionRunsAndWhenMaterialsAreShort) {
    State s = started();
    // A second State with no session of its own, sharing only the profile and the backpack. The
    // refusal can therefore come only from the record that the first one saved.
    State other;
    other.set_inventory(backpack);
    other.choose_recipe(helmet());
    EXPECT_FALSE(other.start_new_forge()) << "the saved record counts as a session";
    EXPECT_NE(other.status().find("已有进行中的锻造"), std::string::npos);
    // Without this the next refusal would again be about the running session, and the lack of
    // materials would never be reached.
    ForgeSessionStore::clear_session();
    State poor;
    poor.set_inventory(inventory(4));
    poor.choose_recipe(helmet());
    EXPECT_FALSE(poor.start_new_forge());
    EXPECT_EQ(poor.status(), "材料不足，无法开始锻造");
    EXPECT_EQ(poor.phase(), Phase::SETUP);
}

// ---- abandons -------------------------------------------------------------------------------------------

TEST_F(ForgeSession, AbandonsReturnWhatTheSessionHeld) {
    // The last column says whether one item comes back. A new forge has nothing to give before its
    // first quench; from then on it has a quenched piece, while a reforge holds the player's own
    // item from the start.
    const struct {
        const char* what;
        bool reforge;
        int quenches;
        bool returns;
    } cases[] = {
        {"new forge before a quench", false, 0, false},
        {"new forge after a quench", false, 1, true},
        {"reforge before a quench", true, 0, true},
        {"reforge after a quench", true, 1, true},
    };
    for (const auto& c : cases) {
        ForgeSessionStore::clear_session();
        backpack = inventory(12);
        fill_materials();
        State s;
        s.set_inventory(backpack);
        std::shared_ptr<ItemData> source;
        if (c.reforge) {
            source = quenched_sword(2);
            backpack->slot_datas[10] = std::make_shared<SlotData>(source, 1);
            backpack->slot_datas[10]->is_locked = true;
            s.set_reforge_mode(true);
            s.choose_reforge_slot(10);
            ASSERT_TRUE(s.start_reforge()) << c.what;
            // The item leaves its slot when the reforge starts and lives in the session until it
            // is finished or abandoned. The count taken further down is therefore made without it.
            EXPECT_FALSE(backpack->slot_datas[10] && backpack->slot_datas[10]->has_item());
        } else {
            s.choose_recipe(helmet());
            ASSERT_TRUE(s.start_new_forge());
        }
        for (int q = 0; q < c.quenches; ++q) segment_and_quench(s);
        strike(s); // further strikes roll other affixes
        const int64_t items = count_items();
        // Abandoning takes two steps: the request only says which question or notice to show, and
        // the confirmation carries it out.
        ASSERT_EQ(s.request_abandon(), State::AbandonAsk::CONFIRM) << c.what;
        ASSERT_EQ(s.confirm_abandon(), State::AbandonResult::DONE) << c.what;
        EXPECT_EQ(count_items(), items + (c.returns ? 1 : 0)) << c.what;
        EXPECT_FALSE(ForgeSessionStore::has_active_session()) << c.what;
        EXPECT_EQ(s.phase(), Phase::SETUP);
        if (c.reforge && c.quenches == 0) {
            // The item as it was, locked again.
            bool found = false;
            // Compares the serialized forms, so the returned item may be another object but must
            // have the same content. This also shows that strikes without a quench leave no trace
            // on the item.
            const Json was = ItemPersistence::serialize_item(source);
            for (const auto& slot : backpack->slot_datas)
                if (slot && slot->has_item() && ItemPersistence::serialize_item(slot->get_item_data()) == was)
                    found = slot->is_locked;
            EXPECT_TRUE(found) << c.what;
            EXPECT_EQ(s.status(), "已放弃锻造（材料与已付金币不退还）");
        }
        if (c.quenches > 0) {
            EXPECT_NE(s.status().find("保留淬火词条"), std::string::npos) << c.what;
        }
    }
}

TEST_F(ForgeSession, ABackpackThatFillsWhileTheAbandonIsAskedKeepsTheSessionAndTheRecord) {
    backpack->slot_datas[11] = std::make_shared<SlotData>(quenched_sword(1), 1);
    State s;
    s.set_inventory(backpack);
    s.set_reforge_mode(true);
    s.choose_reforge_slot(11);
    ASSERT_TRUE(s.start_reforge());
    ASSERT_EQ(s.request_abandon(), State::AbandonAsk::CONFIRM);
    fill_backpack(); // the question is up; the player fills the backpack meanwhile
    // The confirmation looks for room again and does not rely on the answer given to the request.
    // Going ahead here would end the session with no slot to put the sword in.
    EXPECT_EQ(s.confirm_abandon(), State::AbandonResult::NOTICE_FULL);
    EXPECT_TRUE(s.in_progress());
    EXPECT_TRUE(s.reforge_source());
    EXPECT_TRUE(ForgeSessionStore::read_reforge_source(ForgeSessionStore::load_session())) << "the only copy stays";
    // While the backpack is full the request itself gives the notice, so the question is not even
    // asked.
    EXPECT_EQ(s.request_abandon(), State::AbandonAsk::NOTICE_FULL);
    free_one_slot();
    ASSERT_EQ(s.request_abandon(), State::AbandonAsk::CONFIRM);
    EXPECT_EQ(s.confirm_abandon(), State::AbandonResult::DONE);
    EXPECT_EQ(s.confirm_abandon(), State::AbandonResult::NONE) << "a second confirmation does nothing";
}

// ---- reforge mode ---------------------------------------------------------------------------------------

TEST_F(ForgeSession, ReforgingKeepsEarlierQuenchesInTheCapAndThePriceAndLocksTheResultAgain) {
    // Both rows end at fifteen quenches: 12 earlier and 3 new ones, or 15 earlier and none. In the
    // second row the cap already holds in the first segment.
    const struct {
        size_t base;
        int further_quenches;
    } cases[] = {{12, 3}, {15, 0}};
    for (const auto& c : cases) {
        ForgeSessionStore::clear_session();
        backpack = inventory(12);
        backpack->slot_datas[11] = std::make_shared<SlotData>(quenched_sword(c.base), 1);
        backpack->slot_datas[11]->is_locked = true;
        backpack->slot_datas[11]->custom_name = "Old name";
        State s;
        s.set_inventory(backpack);
        s.set_reforge_mode(true);
        s.choose_reforge_slot(11);
        ASSERT_TRUE(s.start_reforge());
        // The first strike is priced by the quenches the item brought along. A sword with 12
        // starts at the price for 12, not at that of a new forge.
        EXPECT_EQ(s.strike_cost(), ForgeEconomy::get_strike_coin_cost(int64_t(c.base), s.affix_recipe()));
        for (int q = 0; q < c.further_quenches; ++q) {
            segment_and_quench(s);
            s.continue_forging();
        }
        // Fills the segment opened after the last quench, or the very first one when there were no
        // new quenches. At the cap a full segment is what brings the finish.
        strike(s);
        EXPECT_FALSE(s.quench_shown()) << c.base;
        EXPECT_TRUE(s.at_quench_cap()) << c.base;
        EXPECT_TRUE(s.completion_offered()) << c.base;
        ASSERT_TRUE(s.complete()) << c.base;
        SlotRef slot; // the first empty slot, not the one it came from
        for (const auto& own : backpack->slot_datas)
            if (!slot && own && own->has_item() && ItemDisplay::is_tool_item(own->get_item_data().get())) slot = own;
        ASSERT_TRUE(slot);
        EXPECT_TRUE(slot->is_locked);
        // The lock is carried over to the new slot, but the name the player gave the old one is
        // not.
        EXPECT_TRUE(slot->custom_name.empty());
        EXPECT_EQ(slot->get_item_data()->forged_quench_count, 15);
        // The bonuses of the earlier quenches are kept beside the new ones, 12 + 3 in the first
        // row, so their number agrees with the quench count.
        EXPECT_EQ(ForgeQuality::resolve_item_quench_bonuses(slot->get_item_data().get()).size(), 15u);
    }
}

TEST_F(ForgeSession, AnItemTheRecordCannotHoldStaysInItsSlot) {
    auto loose = std::make_shared<ItemDataEquip>(); // made in memory: no template to be saved by
    loose->name = "loose";
    backpack->slot_datas[11] = std::make_shared<SlotData>(loose, 1);
    State s;
    s.set_inventory(backpack);
    s.set_reforge_mode(true);
    s.choose_reforge_slot(11);
    // The item passes the eligibility check, which shows that the refusal below comes from saving
    // it and not from its kind.
    ASSERT_TRUE(State::is_reforge_eligible(loose.get()));
    EXPECT_FALSE(s.start_reforge());
    // Compares pointers: the very same object has to be in the slot, not a copy put back after a
    // failed start.
    EXPECT_EQ(backpack->slot_datas[11]->get_item_data(), loose);
    EXPECT_FALSE(ForgeSessionStore::has_active_session());
    EXPECT_EQ(s.phase(), Phase::SETUP);
    EXPECT_FALSE(s.in_progress());
}

// ---- resuming -------------------------------------------------------------------------------------------

TEST_F(ForgeSession, ASessionResumesFromMemoryAndAfterARestartFromTheRecord) {
    State s = started();
    segment_and_quench(s);
    s.continue_forging();
    // Pays for exactly one strike at the price after one quench, so the next strike is a single
    // one. That gives the 10 + 1 = 11 total strikes and the 1 strike since the quench expected
    // after the restart.
    set_coins(ForgeEconomy::get_strike_coin_cost(1, helmet().get()));
    strike(s);
    const std::string status = s.status();
    // Closing a session that is still running keeps its phase and status, unlike closing after the
    // product is finished, which goes back to setup.
    s.on_close();
    EXPECT_TRUE(s.in_progress()) << "kept in memory";
    EXPECT_EQ(s.status(), status);
    const std::string committed = s.committed_affix();
    const std::vector<double> bonuses = s.session_bonuses();
    restart();
    State back;
    back.set_inventory(backpack);
    ASSERT_TRUE(back.try_restore_session());
    EXPECT_EQ(back.status(), "锻造进行中，关闭后可随时继续");
    EXPECT_EQ(back.phase(), Phase::FORGING);
    EXPECT_EQ(back.total_strikes(), 11);
    EXPECT_EQ(back.strikes_since_quench(), 1);
    EXPECT_EQ(back.committed_affix(), committed);
    EXPECT_EQ(back.session_bonuses(), bonuses);
    EXPECT_EQ(back.recipe()->id, helmet()->id);
}

TEST_F(ForgeSession, SavedRecordsAreReadBackSoundlyWhateverTheirAge) {
    const std::string recipe = helmet()->id;
    // Starts from a minimal active record and lets the row's keys add to it or replace its values,
    // so each row shows only what is special about it.
    auto record = [&](Json extra) {
        Json r{{"active", true}, {"recipe_id", recipe}, {"reforge_mode", false}};
        for (auto it = extra.begin(); it != extra.end(); ++it) r[it.key()] = it.value();
        return r;
    };
    std::vector<double> twenty(20, 0.25);
    // Active records with phase 0 or 7 come back as FORGING. Twenty quenches are cut to 15, and
    // the cap with an empty segment gives POST_QUENCH even if phase 1 was saved. Twelve strikes
    // without a roll get one on loading, while four strikes with an unknown affix end up with
    // none.
    const struct {
        const char* what;
        Json record;
        Phase phase;
        size_t bonuses;
        bool rolled;
        bool committed;
    } cases[] = {
        {"phase 1 at 15 quenches, empty segment",
         record({{"phase", 1}, {"quench_count", 15}, {"quench_bonuses", std::vector<double>(15, 0.22)}}),
         Phase::POST_QUENCH, 15, false, false},
        {"phase 0", record({{"phase", 0}, {"total_strikes", 3}, {"strikes_since_quench", 3}}), Phase::FORGING, 0, false,
         false},
        {"phase 7", record({{"phase", 7}, {"total_strikes", 3}, {"strikes_since_quench", 3}}), Phase::FORGING, 0, false,
         false},
        {"quenches without bonuses or a committed affix",
         record({{"phase", 2}, {"quench_count", 2}, {"total_strikes", 20}, {"rolled_affix_id", "sturdy"}}),
         Phase::POST_QUENCH, 2, true, true},
        {"a full segment without a roll", record({{"phase", 1}, {"total_strikes", 12}, {"strikes_since_quench", 12}}),
         Phase::FORGING, 0, true, false},
        {"an unknown affix",
         record(
             {{"phase", 1}, {"total_strikes", 4}, {"strikes_since_quench", 4}, {"rolled_affix_id", "no_such_affix"}}),
         Phase::FORGING, 0, false, false},
        {"bonuses past the cap", record({{"phase", 1}, {"quench_count", 20}, {"quench_bonuses", twenty}}),
         Phase::POST_QUENCH, 15, false, false},
    };
    for (const auto& c : cases) {
        // Writes the record straight into the profile, past the session's own saving, because a
        // running session would not produce these forms.
        manager()->merge_profile_and_save(Json{{ForgeSessionStore::PROFILE_KEY, c.record}}, false);
        State s;
        s.set_inventory(backpack);
        ASSERT_TRUE(s.try_restore_session()) << c.what;
        EXPECT_EQ(s.phase(), c.phase) << c.what;
        EXPECT_EQ(s.session_bonuses().size(), c.bonuses) << c.what;
        // The count has to match the number of bonuses after loading, whichever of the two the
        // record got wrong or left out.
        EXPECT_EQ(s.session_quench_count(), int64_t(c.bonuses)) << c.what;
        EXPECT_EQ(!s.rolled_affix().empty(), c.rolled) << c.what;
        EXPECT_EQ(!s.committed_affix().empty(), c.committed) << c.what;
        // Only the row with two quenches and no bonus list gets here. Each missing bonus is filled
        // in with the legacy value.
        if (c.bonuses == 2) {
            EXPECT_DOUBLE_EQ(s.session_bonuses()[0], ForgeQuality::LEGACY_AFFIX_POWER_BONUS_PER_QUENCH);
        }
    }
    // A recipe the catalog no longer has: the record is cleared, nothing restored.
    manager()->merge_profile_and_save(Json{{ForgeSessionStore::PROFILE_KEY,
                                            Json{{"active", true}, {"recipe_id", "e_gone"}, {"reforge_mode", false}}}},
                                      false);
    State gone;
    EXPECT_FALSE(gone.try_restore_session());
    EXPECT_FALSE(ForgeSessionStore::has_active_session());
}

TEST_F(ForgeSession, AReforgeRecordWhoseItemCannotBeReadStaysForALaterTry) {
    // Unlike a record with a lost recipe, this one is not cleared when it fails to load, since it
    // may hold the only copy of the player's item.
    const Json broken{{"active", true},
                      {"reforge_mode", true},
                      {"phase", 1},
                      {"reforge_source_serialized", Json{{"kind", "nonsense"}}}};
    manager()->merge_profile_and_save(Json{{ForgeSessionStore::PROFILE_KEY, broken}}, false);
    State s;
    s.set_inventory(backpack);
    EXPECT_FALSE(s.try_restore_session());
    EXPECT_EQ(s.phase(), Phase::SETUP);
    EXPECT_TRUE(ForgeSessionStore::has_active_session());
    // This State is in setup and holds no session, so the refusal comes from the saved record
    // alone. A new session would overwrite that record and the item in it.
    s.choose_recipe(helmet());
    EXPECT_FALSE(s.start_new_forge()) << "no new session while the record waits";
}

} // namespace
