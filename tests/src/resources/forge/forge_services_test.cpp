// The rules that run on the real player manager and profile store: the saved forge record (both shapes,
// wrong types, a restart, the cloud import), the enhance service (draws, payment, the scroll) and the
// anvil's inventory lists.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/rng.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/forge/anvil_service.hpp"
#include "src/resources/forge/enhance_service.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/forge/forge_session_store.hpp"
#include "src/resources/items/gear/enhance_economy.hpp"
#include "src/resources/items/gear/forge_quality.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_migrations.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"

namespace {

using Store = ForgeSessionStore;
using ES = EnhanceService;
constexpr const char* SWORD = "res://resources/tools/weapons/sword/长剑";

// Runs the real services on a scratch user directory. SetUp creates the directory, then start
// builds a scene tree, registers the services on its root and loads the profile. The static
// helpers build items and inventories without touching the saved profile, so a test decides itself
// what to register or save.
class ForgeServices : public ::testing::Test {
protected:
    std::unique_ptr<ScopedUserDir> user;
    std::unique_ptr<SceneTree> tree;

    void SetUp() override {
        user = std::make_unique<ScopedUserDir>();
        start();
    }
    // The tree goes first, so the services are destroyed while their user directory still exists.
    void TearDown() override {
        tree.reset();
        user.reset();
    }
    // Shared by SetUp and restart, so a restarted game goes through the same registration and load
    // as a first start.
    void start() {
        tree = std::make_unique<SceneTree>();
        register_profile_services(tree->get_root());
        register_core_ui_services(tree->get_root());
        register_player_services(tree->get_root());
        manager()->ensure_persisted_profile_loaded();
    }
    // Flushes the profile, drops every service with the tree and starts again on the same
    // directory, so what a test reads afterwards came from storage. A failed flush marks the test
    // as failed but returns from this helper alone; the calling test goes on with the old tree.
    void restart() {
        ASSERT_TRUE(autoload<ProfileStorageManager>()->flush_full_sync());
        tree.reset();
        start();
    }
    // Looked up on each call because restart replaces the manager; a pointer kept from before a
    // restart would dangle.
    PlayerManager* manager() const { return autoload<PlayerManager>(); }
    static std::shared_ptr<ItemData> item(const char* path) { return ItemTemplates::load_item(path, "test"); }
    static std::shared_ptr<InventoryData> inventory(int64_t size) {
        auto inv = std::make_shared<InventoryData>();
        // The new slots are null, meaning empty.
        inv->slot_datas.resize(static_cast<size_t>(size));
        return inv;
    }
    // A sword carrying two quench bonuses, so a test can tell by the quench count of 2 whether the
    // forge data survived being serialized.
    static std::shared_ptr<ItemData> forged_sword(const std::string& affix) {
        auto w = std::make_shared<ItemDataAffixedTool>();
        w->base_tool = ItemTemplates::load_as<ItemDataTool>(SWORD, "test");
        w->template_item_path = SWORD;
        w->affix_id = affix;
        ForgeQuality::apply_quench_metadata(w.get(), {0.25, 0.3});
        return w;
    }
};

// ---- the forge record ---------------------------------------------------------------------------------

TEST_F(ForgeServices, BothShapesAreWrittenWholeAndSurviveARestart) {
    Store::SessionState s;
    s.recipe_id = "w_sword";
    s.phase = 1;
    s.total_strikes = 23;
    s.strikes_since_quench = 3;
    s.quench_count = 2;
    s.rolled_affix_id = "light";
    s.committed_affix_id = "sharp";
    s.quench_bonuses = {0.25, 0.21};
    Store::save_session(s);
    // Without the restart the record could be answered from memory and the test would say nothing
    // about what was stored.
    restart();
    Json record = Store::load_session();
    EXPECT_EQ(record["recipe_id"], "w_sword");
    EXPECT_EQ(record["total_strikes"], 23);
    EXPECT_EQ(record["quench_bonuses"], Json::array({0.25, 0.21}));
    // A new forge states its mode as false and leaves the reforge fields out altogether.
    EXPECT_EQ(record["reforge_mode"], false);
    EXPECT_FALSE(record.contains("reforge_slot_idx"));

    // The reforge shape, with two values out of range on purpose: the strikes of -7 are saved as 0
    // and the slot of -4 as -1, the value for no known slot.
    Store::SessionState r;
    r.reforge_mode = true;
    r.reforge_slot_idx = -4;
    r.total_strikes = -7;
    r.reforge_source = forged_sword("sharp");
    r.base_quench_count = 2;
    r.base_quench_bonuses = {0.25, 0.3};
    r.reforge_source_was_locked = true;
    Store::save_session(r);
    record = Store::load_session();
    EXPECT_FALSE(record.contains("recipe_id")); // replaced whole
    EXPECT_EQ(record["total_strikes"], 0);
    EXPECT_EQ(record["reforge_slot_idx"], -1);
    EXPECT_EQ(record["reforge_source_was_locked"], true);
    // The source item is rebuilt from the serialized entry in the record, not taken from the
    // pointer that was saved.
    auto source = Store::read_reforge_source(record);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->forged_quench_count, 2);

    // A reforge save without its source changes nothing.
    r.reforge_source = nullptr;
    r.total_strikes = 99;
    Store::save_session(r);
    EXPECT_EQ(Store::load_session()["total_strikes"], 0);

    // A default state names no recipe and is no reforge. Saving it ends the session and leaves
    // just the inactive flag, with no remains of the reforge before it.
    Store::SessionState empty;
    Store::save_session(empty); // no recipe: cleared
    EXPECT_FALSE(Store::has_active_session());
    EXPECT_EQ(manager()->get_persisted_profile()[Store::PROFILE_KEY], (Json{{"active", false}}));
}

// Each row damages one field of a sound record and states whether it still counts as a session and
// how that field then reads. Dropping the whole record over one bad field would lose the session,
// and in a reforge the held item with it.
TEST_F(ForgeServices, AnActiveRecordWithDamagedFieldsStaysASessionAndCountersAreHeld) {
    const Json good = {{"active", true}, {"recipe_id", "w_sword"}, {"phase", 1}, {"total_strikes", 5}};
    const Json reforge = {{"active", true},
                          {"reforge_mode", true},
                          {"total_strikes", 12},
                          {"reforge_slot_idx", 3},
                          {"reforge_source_serialized", ItemPersistence::serialize_item(forged_sword("sharp"))}};
    struct Case {
        const char* what;
        Json record;
        bool session;
        const char* field; // a field that reads as its default
        Json read_as;
    };
    // Takes the record by value, so each row changes its own copy and the two base records stay
    // sound.
    auto with = [](Json r, const char* key, Json value) {
        r[key] = std::move(value);
        return r;
    };
    // The active flag is strict: it must be a boolean true, and the text "true" ends the session.
    // Other damaged fields fall back alone: a text number reads as 0, a slot as -1, and a bonus
    // list loses its bad element but keeps 0.25. The text "yes" as reforge mode still reads as
    // true in a record that carries a reforge source.
    const Case cases[] = {
        {"sound", good, true, "total_strikes", 5},
        {"not an object", Json::array({1}), false, nullptr, nullptr},
        {"inactive", with(good, "active", false), false, nullptr, nullptr},
        {"active absent", Json{{"recipe_id", "w_sword"}}, false, nullptr, nullptr},
        {"active as text", with(good, "active", "true"), false, nullptr, nullptr},
        {"strikes as text", with(good, "total_strikes", "5"), true, "total_strikes", 0},
        {"recipe as number", with(good, "recipe_id", 3), true, "recipe_id", ""},
        {"bonuses not a list", with(good, "quench_bonuses", 0.2), true, "quench_bonuses", Json::array()},
        {"a bonus as text", with(good, "quench_bonuses", Json::array({"x", 0.25})), true, "quench_bonuses",
         Json::array({0.25})},
        {"reforge strikes as text", with(reforge, "total_strikes", "12"), true, "total_strikes", 0},
        {"reforge slot as text", with(reforge, "reforge_slot_idx", "3"), true, "reforge_slot_idx", -1},
        {"reforge mode as text", with(reforge, "reforge_mode", "yes"), true, "reforge_mode", true},
        {"reforge source as text", with(reforge, "reforge_source_serialized", "text"), true, "reforge_mode", true},
    };
    for (const Case& c : cases) {
        const Json read = Store::normalize_record(c.record);
        // An empty result is how normalize_record says there is no session.
        EXPECT_EQ(!read.empty(), c.session) << c.what;
        if (c.field != nullptr) {
            // A missing key gives null here, so a field that was dropped instead of defaulted
            // fails the comparison.
            EXPECT_EQ(read.value(c.field, Json()), c.read_as) << c.what;
        }
    }
    // The damaged reforge record keeps its source as it stands: nothing is read from it, nothing is lost.
    EXPECT_EQ(Store::normalize_record(with(reforge, "total_strikes", "12"))["reforge_source_serialized"],
              reforge["reforge_source_serialized"]);
    // Text in place of the source yields no item, although the table above shows that the record
    // stays a session.
    EXPECT_EQ(Store::read_reforge_source(Store::normalize_record(with(reforge, "reforge_source_serialized", "x"))),
              nullptr);
    // Counters are held between 0 and MAX_COUNTER: 5e12 comes down to the limit and -4.7 up to 0,
    // while a whole number stored as 2.0 reads as 2.
    const Json held = Store::normalize_record(with(good, "total_strikes", 5e12));
    EXPECT_EQ(held["total_strikes"], Store::MAX_COUNTER);
    EXPECT_EQ(Store::normalize_record(with(good, "quench_count", -4.7))["quench_count"], 0);
    EXPECT_EQ(Store::normalize_record(with(good, "phase", 2.0))["phase"], 2);
    EXPECT_EQ(Store::read_reforge_source(Json{{"reforge_source_serialized", Json::array()}}), nullptr);
}

// A reforge keeps its source item inside the session record. If the imported slots still list that
// item as well, the player would own it twice, so the preparation removes the slot copy when it
// can tell which one it is.
TEST_F(ForgeServices, TheCloudImportDropsTheHeldItemOnlyWhenTheSlotRuleFindsIt) {
    const auto held = forged_sword("sharp");
    const Json held_entry = ItemPersistence::serialize_item(held);
    const Json other_entry = ItemPersistence::serialize_item(forged_sword("heavy"));
    // Builds a profile in the middle of a reforge: the given slots, the index the item came from,
    // and the same held item in the session record.
    auto profile_with = [&](int64_t slot_idx, Json slots) {
        return Json{{"inventory_slots", std::move(slots)},
                    {Store::PROFILE_KEY,
                     {{"active", true},
                      {"reforge_mode", true},
                      {"reforge_slot_idx", slot_idx},
                      {"reforge_source_serialized", held_entry}}}};
    };
    struct Case {
        const char* what;
        Json profile;
        Json slots_after;
    };
    // An index inside the list checks that one slot and nothing else: index 0 holding another item
    // removes nothing, though the held item sits in slot 1. An index past the end removes nothing
    // either. With -1 all slots are searched, and the item goes if it is found once; two equal
    // entries are ambiguous and both stay. A removed entry becomes null, so the slots after it
    // keep their positions.
    const Case cases[] = {
        {"named slot holds it", profile_with(1, {other_entry, held_entry}), Json::array({other_entry, nullptr})},
        {"named slot holds another", profile_with(0, {other_entry, held_entry}),
         Json::array({other_entry, held_entry})},
        {"index outside", profile_with(5, {held_entry}), Json::array({held_entry})},
        {"searched, found once", profile_with(-1, {other_entry, held_entry}), Json::array({other_entry, nullptr})},
        {"searched, found twice", profile_with(-1, {held_entry, held_entry}), Json::array({held_entry, held_entry})},
    };
    for (const Case& c : cases) {
        const Json out = Store::prepare_profile_for_cloud_import(c.profile);
        EXPECT_EQ(out["inventory_slots"], c.slots_after) << c.what;
        EXPECT_EQ(out[Store::PROFILE_KEY]["active"], true) << c.what; // the session stays to resume
    }
    // A forge from a recipe holds no item of the player, so an equal sword in the slots is left
    // alone.
    const Json new_forge = {{"inventory_slots", Json::array({held_entry})},
                            {Store::PROFILE_KEY, {{"active", true}, {"recipe_id", "w_sword"}}}};
    EXPECT_EQ(Store::prepare_profile_for_cloud_import(new_forge), new_forge);
    // Slot 0 does hold the item here, but an inactive session has no claim on it.
    Json inactive = profile_with(0, {held_entry});
    inactive[Store::PROFILE_KEY]["active"] = false;
    EXPECT_EQ(Store::prepare_profile_for_cloud_import(inactive), inactive);
    // The start-up hands the preparation to the profile migrations.
    EXPECT_EQ(ProfileMigrations::prepare_cloud_profile_for_import(profile_with(0, {held_entry}))["inventory_slots"],
              Json::array({nullptr}));
}

// ---- enhancing ---------------------------------------------------------------------------------------

TEST(EnhanceTable, RowsPricesAndTexts) {
    struct Case {
        int64_t target, cores, coins;
        double rate;
        bool resets;
        int64_t drop;
        double breaks;
        const char* penalty;
    };
    // Rows are keyed by the level aimed at, not the present one. Targets 0 and 16 lie outside the
    // range of 1 to 15 and read as free with a rate of 1.0, so a caller must check the range
    // itself and not take a zero price as permission.
    const Case cases[] = {
        {1, 1, 10000, 1.0, false, 0, 0.0, "无"},
        {4, 4, 80000, 1.0, false, 1, 0.0, "失败-1级"},
        {7, 7, 640000, 0.85, false, 2, 0.0, "失败-2级"},
        {10, 10, 5120000, 0.55, false, 3, 0.0, "失败-3级"},
        {11, 15, 10000000, 0.45, true, 0, 0.2, "失败归零（20% 概率破碎）"},
        {12, 20, 20000000, 0.35, true, 0, 0.3, "失败归零（30% 概率破碎）"},
        {15, 60, 160000000, 0.2, true, 0, 0.6, "失败归零（60% 概率破碎）"},
        {0, 0, 0, 1.0, false, 0, 0.0, "无"},
        {16, 0, 0, 1.0, false, 0, 0.0, "无"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EnhanceEconomy::get_magic_core_cost(c.target), c.cores) << c.target;
        EXPECT_EQ(EnhanceEconomy::get_gold_cost(c.target), c.coins) << c.target;
        EXPECT_DOUBLE_EQ(EnhanceEconomy::get_success_rate(c.target), c.rate) << c.target;
        EXPECT_EQ(EnhanceEconomy::failure_resets_to_zero(c.target), c.resets) << c.target;
        EXPECT_EQ(EnhanceEconomy::get_failure_level_drop(c.target), c.drop) << c.target;
        EXPECT_DOUBLE_EQ(EnhanceEconomy::get_break_rate(c.target), c.breaks) << c.target;
        EXPECT_EQ(EnhanceEconomy::format_failure_penalty(c.target), c.penalty) << c.target;
    }
    EXPECT_EQ(EnhanceEconomy::format_rate(0.55), "55%");
    EXPECT_EQ(EnhanceEconomy::format_rate(1.0), "100%");
    EXPECT_EQ(EnhanceEconomy::format_cost(11), "魔核×15  10000000 金币");
    struct Stat {
        int64_t value, level;
        bool weapon;
        int64_t expected;
    };
    // A weapon gains a tenth per level: 10 at +5 is 15, and 5 at +1 is 5.5, given as 6. Level 40
    // counts as 15, so 100 becomes 250 in both rows. A value of 0 comes out as 1.
    const Stat stats[] = {{10, 5, true, 15}, {5, 1, true, 6},      {1, 5, true, 2},  {0, 3, false, 1},
                          {7, 0, true, 7},   {100, 15, true, 250}, {5, 5, false, 8}, {100, 40, true, 250}};
    for (const Stat& s : stats)
        EXPECT_EQ(EnhanceEconomy::apply_enhance_to_int(s.value, s.level, s.weapon), s.expected)
            << s.value << " +" << s.level;
    EXPECT_DOUBLE_EQ(EnhanceEconomy::get_weapon_enhance_multiplier(15), 2.5);
    EXPECT_EQ(ES::format_enhance_level(7), "+7");
    EXPECT_EQ(ES::format_enhance_level(0), "");
}

TEST(EnhanceAttempt, OutcomesByLevelAndTheScroll) {
    ItemData item;
    // +1 to +4 always succeed; +15 cannot go on and draws nothing.
    for (int64_t level = 0; level < 4; ++level) {
        item.enhance_level = level;
        const auto a = ES::try_enhance(&item);
        EXPECT_EQ(a.result, ES::Result::SUCCESS);
        EXPECT_EQ(a.new_level, level + 1);
    }
    // At the top level the attempt returns FAIL_DROP with nothing dropped. The result alone
    // therefore does not tell a refusal from a lost draw; get_level_preview does, through
    // can_enhance.
    item.enhance_level = 15;
    RandomNumberGenerator::global().set_seed(5);
    // Comparing the generator state before and after shows that the refusal used no random number,
    // so it cannot shift later draws.
    const uint64_t state = RandomNumberGenerator::global().get_state();
    const auto top = ES::try_enhance(&item);
    EXPECT_EQ(top.result, ES::Result::FAIL_DROP);
    EXPECT_EQ(top.new_level, 15);
    EXPECT_EQ(top.level_dropped, 0);
    EXPECT_EQ(RandomNumberGenerator::global().get_state(), state);
    EXPECT_FALSE(ES::get_level_preview(15).can_enhance);
    EXPECT_EQ(ES::get_level_preview(15).reason, "已达最高强化等级 +15");
    EXPECT_EQ(ES::get_level_preview(40).reason, "已达最高强化等级 +15"); // a damaged level is held to 15
    // The preview at +10 describes the step to 11, the first one where a failure resets, so the
    // level drop is 0.
    const auto p = ES::get_level_preview(10);
    EXPECT_TRUE(p.can_enhance);
    EXPECT_EQ(p.target_level, 11);
    EXPECT_TRUE(p.resets_to_zero);
    EXPECT_EQ(p.level_drop, 0);

    // From +9 a failure drops 1, 2 or 3 levels; from +11 up it resets or breaks.
    std::set<int64_t> dropped_to;
    int breaks = 0, resets = 0, saved = 0;
    // Fixed seeds make the outcomes repeatable, and 600 of them are enough to meet each result
    // checked after the loop.
    for (int seed = 0; seed < 600; ++seed) {
        RandomNumberGenerator::global().set_seed(static_cast<uint64_t>(seed));
        item.enhance_level = 9;
        const auto a = ES::try_enhance(&item);
        if (a.result == ES::Result::FAIL_DROP) {
            EXPECT_EQ(a.new_level, 9 - a.level_dropped);
            dropped_to.insert(a.new_level);
        }
        item.enhance_level = 12;
        // The generator is seeded again before each of the two calls, so both see the same draws
        // and differ just in the scroll. Without that the results could not be compared pair by
        // pair.
        RandomNumberGenerator::global().set_seed(static_cast<uint64_t>(seed));
        const auto plain = ES::try_enhance(&item, false);
        RandomNumberGenerator::global().set_seed(static_cast<uint64_t>(seed));
        const auto scrolled = ES::try_enhance(&item, true);
        if (plain.result == ES::Result::BREAK) {
            ++breaks;
            // A broken item has no level, shown as -1, and the drop is counted down to it: 12 -
            // (-1) = 13. A reset from 12 drops 12.
            EXPECT_EQ(plain.new_level, -1);
            EXPECT_EQ(plain.level_dropped, 13);
            EXPECT_EQ(scrolled.result, ES::Result::FAIL_RESET); // the same draw, saved by the scroll
            EXPECT_TRUE(scrolled.protection_used);
            ++saved;
        } else if (plain.result == ES::Result::FAIL_RESET) {
            ++resets;
            EXPECT_EQ(plain.new_level, 0);
            EXPECT_EQ(plain.level_dropped, 12);
            // The scroll counts as used when it turns a break into a reset. On a plain reset it
            // reports unused, so a caller can keep it.
            EXPECT_FALSE(scrolled.protection_used);
        } else {
            EXPECT_EQ(plain.result, ES::Result::SUCCESS);
            EXPECT_EQ(scrolled.result, ES::Result::SUCCESS);
        }
    }
    // A failure from +9 drops 1 to 3 levels, so 8, 7 and 6 must all turn up.
    EXPECT_EQ(dropped_to, (std::set<int64_t>{6, 7, 8}));
    // Guards the loop: if no break or reset had come up, the checks inside those branches would
    // have passed without running.
    EXPECT_GT(breaks, 0);
    EXPECT_GT(resets, 0);
    EXPECT_EQ(saved, breaks);
    // The fields are result, new level, levels dropped and protection used. The protected text
    // names the scroll in place of the drop.
    EXPECT_EQ(ES::format_result_text({ES::Result::FAIL_DROP, 7, 2, false}, "长剑"), "[长剑] 强化失败 → +7（-2）");
    EXPECT_EQ(ES::format_result_text({ES::Result::FAIL_RESET, 0, 12, true}, "长剑"),
              "[长剑] 强化失败，保护卷生效！→ +0");
    EXPECT_EQ(ES::format_result_text({ES::Result::BREAK, -1, 13, false}, "长剑"), "[长剑] 破碎了！");
}

TEST_F(ForgeServices, PaymentTakesCoinsThenCoresFromTheFirstInventoryFirst) {
    const auto core = item(EnhanceEconomy::MAGIC_CORE_PATH);
    ASSERT_NE(core, nullptr);
    auto first = inventory(2), second = inventory(2);
    // The step to +7 costs 7 cores, split here as 6 and 1, so payment has to reach into the second
    // inventory.
    first->slot_datas[0] = std::make_shared<SlotData>(core, 6);
    second->slot_datas[1] = std::make_shared<SlotData>(core, 1);
    const ES::InventoryList list{first, second};
    // Exactly the price of +7: it must be enough, and +8 must then be out of reach.
    manager()->coins = EnhanceEconomy::get_gold_cost(7);
    EXPECT_TRUE(ES::can_afford(list, 7));
    EXPECT_FALSE(ES::can_afford(list, 8));
    // Target 0 costs nothing in the table, yet it is refused because it is not a level one can aim
    // at.
    EXPECT_FALSE(ES::can_afford(list, 0));
    ASSERT_TRUE(ES::consume_materials(list, 7));
    EXPECT_EQ(manager()->coins, 0);
    EXPECT_EQ(first->slot_datas[0], nullptr);
    EXPECT_EQ(second->slot_datas[1], nullptr);

    // Too few cores: nothing taken, the coins stay.
    first->slot_datas[0] = std::make_shared<SlotData>(core, 1);
    manager()->coins = 1000000;
    EXPECT_FALSE(ES::consume_materials(list, 4));
    EXPECT_EQ(manager()->coins, 1000000);
    EXPECT_EQ(first->slot_datas[0]->get_quantity(), 1);

    const auto scroll = item(EnhanceEconomy::PROTECTION_SCROLL_PATH);
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(ES::has_protection_scroll(list));
    EXPECT_FALSE(ES::consume_protection_scroll(list));
    // The scroll lies in the second inventory, so both calls must search the whole list; one use
    // takes one from the stack of 2.
    second->slot_datas[0] = std::make_shared<SlotData>(scroll, 2);
    EXPECT_TRUE(ES::has_protection_scroll(list));
    EXPECT_TRUE(ES::consume_protection_scroll(list));
    EXPECT_EQ(second->slot_datas[0]->get_quantity(), 1);
}

// ---- the anvil's lists -----------------------------------------------------------------------------------

struct FakePlayer : Node, PlayerInventoryHolder {
    // Both pointers start null, so a player who has no backpack or equipment yet can be staged by
    // leaving them alone.
    std::shared_ptr<InventoryData> backpack;
    std::shared_ptr<InventoryDataEquip> equip;
    std::shared_ptr<InventoryData> get_inventory_data() const override { return backpack; }
    void set_inventory_data(std::shared_ptr<InventoryData> inv) override { backpack = std::move(inv); }
    std::shared_ptr<InventoryDataEquip> get_equip_inventory_data() const override { return equip; }
    void set_equip_inventory_data(std::shared_ptr<InventoryDataEquip> inv) override { equip = std::move(inv); }
};

// The lists come from the inventories registered with the manager while no player is in the tree,
// and from the player itself once one has joined the group. The comparisons are by pointer and in
// order, so they check which inventories are used and which is paid from first.
TEST_F(ForgeServices, TheAnvilListsInTheMenuAndWithALivePlayer) {
    auto backpack = inventory(4);
    auto equip = std::make_shared<InventoryDataEquip>();
    auto warehouse = inventory(4);
    manager()->register_player_inventory(backpack);
    manager()->register_equip_inventory(equip);
    manager()->register_warehouse_inventory(warehouse);
    using List = AnvilService::InventoryList;
    // The lists hold the base type; this copy points to the same equipment inventory, so it
    // compares equal to the listed entry.
    const std::shared_ptr<InventoryData> equip_base = equip;
    // Equipping and reforging reach worn gear, reforging also reaches the warehouse, and fusion
    // stays with the backpack.
    EXPECT_EQ(AnvilService::collect_equip_inventories(), (List{backpack, equip_base}));
    EXPECT_EQ(AnvilService::collect_reforge_inventories(), (List{backpack, equip_base, warehouse}));
    EXPECT_EQ(AnvilService::collect_fusion_inventories(), (List{backpack}));
    // A warehouse that is the backpack itself is listed once.
    manager()->register_warehouse_inventory(backpack);
    EXPECT_EQ(AnvilService::collect_reforge_inventories(), (List{backpack, equip_base}));

    auto player = std::make_unique<FakePlayer>();
    // The group is what marks the node as the live player, so it is joined before the node enters
    // the tree.
    player->add_to_group(GameGroups::PLAYER);
    // The tree takes ownership with the move; live is a plain pointer to the node and is valid as
    // long as the tree keeps it.
    FakePlayer* live = static_cast<FakePlayer*>(tree->get_root()->add_child(std::move(player)));
    // The registered backpack is still there but is not used as a fallback, so a live player's
    // missing backpack cannot lead to payment from another inventory.
    EXPECT_TRUE(AnvilService::collect_fusion_inventories().empty()); // a live player without a backpack
    auto own = inventory(2);
    live->backpack = own;
    // The player has no equipment inventory, and the list leaves it out instead of carrying a null
    // entry or the registered one.
    EXPECT_EQ(AnvilService::collect_equip_inventories(), (List{own}));
    EXPECT_EQ(AnvilService::collect_fusion_inventories(), (List{own}));
}

} // namespace
