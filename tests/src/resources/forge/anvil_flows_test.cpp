// The anvil's flows on explicit inventory lists: locking and unlocking, naming a weapon for 10000 coins
// (and the slot whose weapon changed meanwhile), the star upgrade's groups and exchange, set fusion, the
// reforge stone taken from the warehouse, and the exchange's refusals and its put-back.
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/equip/boss_set_catalog.hpp"
#include "src/resources/forge/anvil_exchange.hpp"
#include "src/resources/forge/anvil_service.hpp"
#include "src/resources/forge/equip_fusion_service.hpp"
#include "src/resources/forge/equip_star_upgrade_service.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/forge/reforge_stone_service.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/gear/forge_quality.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"

namespace {

// Template paths are written without a file extension. The sword is the piece most tests name,
// star up or reforge, the helmet stands for gear that is not a weapon, and the rock only fills
// slots.
constexpr const char* SWORD = "res://resources/tools/weapons/sword/长剑";
constexpr const char* HELMET = "res://resources/equip/helmet/铁盔";
constexpr const char* STONE_ROCK = "res://resources/items/rock";
using Outcome = AnvilExchange::Outcome;

// Gives each test its own user folder, scene tree and backpack of ten empty slots. Members are
// destroyed in reverse order of declaration, so the tree goes before the user folder it was used
// with; keep `user` first.
class AnvilFlows : public ::testing::Test {
protected:
    ScopedUserDir user;
    std::unique_ptr<SceneTree> tree = std::make_unique<SceneTree>();
    std::shared_ptr<InventoryData> backpack = make(10);

    // The services are registered on the root before PlayerManager is looked up, because the tests
    // read and set coins through that autoload. A test that needs no coins still runs on the same
    // set-up.
    void SetUp() override {
        register_profile_services(tree->get_root());
        register_core_ui_services(tree->get_root());
        register_player_services(tree->get_root());
        autoload<PlayerManager>()->ensure_persisted_profile_loaded();
    }
    // Resizing leaves null slot refs, not empty SlotData objects, so code that walks the slots has
    // to test the pointer before asking has_item.
    static std::shared_ptr<InventoryData> make(size_t n) {
        auto inv = std::make_shared<InventoryData>();
        inv->slot_datas.resize(n);
        return inv;
    }
    static std::shared_ptr<ItemData> item(const char* path) { return ItemTemplates::load_item(path, "test"); }
    // Replaces the slot object itself instead of editing it, so a SlotRef taken earlier no longer
    // refers to what the backpack holds. The returned ref lets a caller set is_locked or
    // custom_name in the same statement. The quantity goes in unchecked, which a later test uses
    // for 0 and -2.
    SlotRef put(size_t slot, std::shared_ptr<ItemData> it, int64_t qty = 1) {
        backpack->slot_datas[slot] = std::make_shared<SlotData>(std::move(it), qty);
        return backpack->slot_datas[slot];
    }
    // Fills both the indexes and the matching key, so entry(0, 2) carries "inst:0:2". The item is
    // what the chooser saw in the slot; naming and reforging compare against it, while the star
    // and fusion tests leave it null and are still accepted.
    static SelectionEntry entry(int64_t inv, int64_t slot, std::shared_ptr<ItemData> it = nullptr) {
        SelectionEntry e;
        e.inv_idx = inv;
        e.slot_idx = slot;
        e.key = "inst:" + std::to_string(inv) + ":" + std::to_string(slot);
        e.item = std::move(it);
        return e;
    }
    // Works on a duplicate, so star and enhance level are set on one sword and not on the loaded
    // item. The template path is set by hand so that the copy still names the sword it came from.
    std::shared_ptr<ItemData> starred(int64_t star, int64_t enhance = 0) const {
        auto s = item(SWORD)->duplicate_item(true);
        s->star_level = star;
        s->enhance_level = enhance;
        s->template_item_path = SWORD;
        return s;
    }
    // Counts slots, not units: a stack of any size adds one. The pointer and has_item tests come
    // first because f receives a reference and must not be called for an empty slot.
    int64_t count_where(const std::function<bool(const ItemData&)>& f) const {
        int64_t n = 0;
        for (const auto& s : backpack->slot_datas) n += s && s->has_item() && f(*s->get_item_data()) ? 1 : 0;
        return n;
    }
};

TEST_F(AnvilFlows, NamingCostsTenThousandAndNeedsTheChosenWeaponStillThere) {
    // The coins sit on both sides of the price: 10000 leaves 0, while 9999 is refused and stays
    // 9999. The long name has 18 Chinese characters and keeps 16, so the limit counts characters
    // and not UTF-8 bytes. In the tag case "[color=#FF0000]" is 15 characters, and the x is the
    // sixteenth.
    const struct {
        const char* what;
        int64_t coins;
        bool swap_item;
        std::string typed, expected_name;
        int64_t coins_after;
    } cases[] = {
        {"exactly enough", 10000, false, "  Dawn  ", "Dawn", 0},
        {"one coin short", 9999, false, "Dawn", "old", 9999},
        {"the slot now holds another weapon", 50000, true, "Dawn", "old", 50000},
        {"a long name is cut to 16 characters", 10000, false, "一二三四五六七八九十一二三四五六七八",
         "一二三四五六七八九十一二三四五六", 0},
        {"tag-like text is kept as typed, cut at 16", 10000, false, "[color=#FF0000]x[/color]", "[color=#FF0000]x", 0},
    };
    // Every case starts over: put() makes a new slot 0, and the coins are set again, so nothing
    // carries over from the case before.
    for (const auto& c : cases) {
        auto sword = item(SWORD);
        SlotRef slot = put(0, sword);
        slot->custom_name = "old";
        autoload<PlayerManager>()->coins = c.coins;
        // The choice is recorded before the swap below, as when a weapon changes while the name is
        // being typed. The entry then points at a slot that is filled but holds a different item.
        const SelectionEntry chosen = entry(0, 0, sword);
        if (c.swap_item) put(0, item("res://resources/tools/weapons/sword/匕首"))->custom_name = "old";
        AnvilService::apply_weapon_name({backpack}, chosen, c.typed);
        // The slot is read again through the backpack, because after a swap the local `slot` still
        // refers to the replaced object. Both swords begin as "old", so that name means nothing
        // was written.
        EXPECT_EQ(backpack->slot_datas[0]->custom_name, c.expected_name) << c.what;
        EXPECT_EQ(autoload<PlayerManager>()->coins, c.coins_after) << c.what;
    }
    // Armour cannot be named.
    auto helmet = item(HELMET);
    // The helmet is really in the slot and the coins suffice, so only its kind can cause the
    // refusal.
    put(1, helmet);
    autoload<PlayerManager>()->coins = 10000;
    EXPECT_FALSE(AnvilService::apply_weapon_name({backpack}, entry(0, 1, helmet), "Cap"));
    EXPECT_EQ(autoload<PlayerManager>()->coins, 10000);
}

TEST_F(AnvilFlows, LockingChangesOnlySlotsNotYetInTheWantedState) {
    for (size_t i = 0; i < 3; ++i) put(i, item(SWORD));
    std::vector<SelectionEntry> chosen;
    for (int64_t i = 0; i < 3; ++i) chosen.push_back(entry(0, i, backpack->slot_datas[size_t(i)]->get_item_data()));
    // The result is the number of slots whose lock changed, not the number chosen: 3 the first
    // time, 0 when repeated, then 1 for the single unlock.
    EXPECT_EQ(AnvilService::apply_lock_choice({backpack}, chosen, true), 3);
    EXPECT_EQ(AnvilService::apply_lock_choice({backpack}, chosen, true), 0) << "already locked";
    EXPECT_EQ(AnvilService::apply_lock_choice({backpack}, {chosen[1]}, false), 1);
    EXPECT_TRUE(backpack->slot_datas[0]->is_locked);
    EXPECT_FALSE(backpack->slot_datas[1]->is_locked);
}

TEST_F(AnvilFlows, StarGroupsLeaveOutLockedAndWornPiecesAndTheUpgradeKeepsTheBestEnhance) {
    // Slots 0 to 3 hold zero-star swords, the one in slot 2 at +7. They are expected in one group
    // of four, so a different enhance level does not split a group.
    for (size_t i = 0; i < 4; ++i) put(i, starred(0, i == 2 ? 7 : 0));
    // Two one-star swords are too few to form a group of their own. The upgrade below adds a
    // third, which is what makes the second collection find them.
    put(4, starred(1));
    put(5, starred(1));
    // A fifth zero-star sword, the same as the others but for its lock. If locks were ignored, the
    // group would have five entries instead of four.
    put(6, starred(0))->is_locked = true;
    auto worn = std::make_shared<InventoryDataEquip>();
    worn->ensure_slot_count();
    const AnvilService::InventoryList sources{backpack, worn};
    auto groups = EquipStarUpgradeService::collect_groups(sources);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].entries.size(), 4u);
    // Takes slots 0, 1 and 2, so the +7 sword is among the materials and the one in slot 3 is left
    // over.
    std::vector<SelectionEntry> chosen{entry(0, 0, nullptr), entry(0, 1, nullptr), entry(0, 2, nullptr)};
    ASSERT_TRUE(EquipStarUpgradeService::confirm_materials(sources, groups[0].key, chosen));
    // Two one-star swords were there before and one is made, giving 3. Only the new one can be at
    // +7, the highest of the materials' 0, 0 and 7.
    EXPECT_EQ(count_where([](const ItemData& d) { return d.star_level == 1; }), 3);
    EXPECT_EQ(count_where([](const ItemData& d) { return d.star_level == 1 && d.enhance_level == 7; }), 1);
    // The groups are collected again because the upgrade changed the slots. One unlocked zero-star
    // sword remains, too few for a group, so the only group is now the one-star one.
    groups = EquipStarUpgradeService::collect_groups(sources);
    ASSERT_EQ(groups.size(), 1u) << "the three one-star swords now";
    EXPECT_EQ(EquipStarUtil::get_star_level(groups[0].entries[0].item.get()), 1);
}

TEST_F(AnvilFlows, TheExchangeRefusesChangedChoicesAndAFullBackpackBeforeTakingAnything) {
    for (size_t i = 0; i < 3; ++i) put(i, starred(0));
    const std::string key = EquipStarUtil::get_fusion_match_key(starred(0).get());
    // Asked about a material to decide whether it still fits. It captures the key by value, so it
    // does not depend on the sword the key was computed from, which is gone by then.
    const AnvilExchange::Accepts accepts = [key](const ItemData& d) {
        return EquipStarUtil::get_fusion_match_key(&d) == key;
    };
    // Only the key is filled in, and its inventory part "x" is not a number, so there is no index
    // to resolve.
    SelectionEntry bad_key;
    bad_key.key = "inst:x:1";
    // Each case has three entries, and two of them or fewer name a usable sword. Without the
    // duplicate check the first case would pay for an upgrade with two swords. Inventory 3 lies
    // outside a list of one, and slot 40 outside ten slots.
    const struct {
        const char* what;
        std::vector<SelectionEntry> chosen;
        Outcome outcome;
    } cases[] = {
        {"one slot twice", {entry(0, 0), entry(0, 0), entry(0, 1)}, Outcome::INVALID},
        {"a malformed key", {entry(0, 0), entry(0, 1), bad_key}, Outcome::INVALID},
        {"an inventory outside the list", {entry(0, 0), entry(0, 1), entry(3, 2)}, Outcome::INVALID},
        {"a slot past the end", {entry(0, 0), entry(0, 1), entry(0, 40)}, Outcome::INVALID},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnvilExchange::exchange({backpack}, c.chosen, accepts, starred(1)), c.outcome) << c.what;
    // Key-only entries resolve as the chooser writes them.
    SelectionEntry by_key;
    // The indexes keep their defaults here, so the 2 read back below can only have come from the
    // key; the outputs start at -1.
    by_key.key = "inst:0:2";
    int64_t inv = -1, slot = -1;
    EXPECT_TRUE(AnvilExchange::resolve_indexes(by_key, inv, slot));
    EXPECT_EQ(slot, 2);
    // A locked material is refused as changed.
    backpack->slot_datas[2]->is_locked = true;
    EXPECT_EQ(AnvilExchange::exchange({backpack}, {entry(0, 0), entry(0, 1), entry(0, 2)}, accepts, starred(1)),
              Outcome::INVALID);
    // Unlocked again, so the same three entries are valid in the next attempt and only the lack of
    // room can stop it.
    backpack->slot_datas[2]->is_locked = false;
    // No free slot: refused while the materials are in place, nothing taken.
    for (size_t i = 3; i < backpack->slot_datas.size(); ++i) put(i, item(STONE_ROCK), 1);
    // Seven rocks fill slots 3 to 9. Taking the swords would free three slots, but room is judged
    // before the take, so the exchange refuses.
    EXPECT_EQ(AnvilExchange::exchange({backpack}, {entry(0, 0), entry(0, 1), entry(0, 2)}, accepts, starred(1)),
              Outcome::NO_ROOM);
    // The stackable test keeps the rocks out, so 3 means that the swords themselves are still
    // there.
    EXPECT_EQ(count_where([](const ItemData& d) { return d.star_level == 0 && !d.stackable; }), 3);
}

TEST_F(AnvilFlows, APlacementThatFailsAfterTheTakePutsTheMaterialsBack) {
    // Enhance levels 0, 1 and 2 tell the swords apart, so a put-back in the wrong order would
    // show.
    for (size_t i = 0; i < 3; ++i) put(i, starred(0, int64_t(i)));
    // Copies the shared pointers, not the slots. The comparison below is therefore by identity:
    // the same slot objects must be back in their old places, not equal copies.
    const std::vector<SlotRef> before(backpack->slot_datas.begin(), backpack->slot_datas.begin() + 3);
    // Stands in for the placing step and fails every time. Slots 3 to 9 are free, so the room
    // check passes and the failure comes only after the materials are taken. The empty accepts
    // function in the call below sets no condition on them.
    const auto refuse = [](const AnvilExchange::InventoryList&, const std::shared_ptr<ItemData>&) { return false; };
    EXPECT_EQ(AnvilExchange::exchange({backpack}, {entry(0, 0), entry(0, 1), entry(0, 2)}, {}, starred(1), refuse),
              Outcome::PLACE_FAILED);
    EXPECT_STREQ(AnvilExchange::message_for(Outcome::PLACE_FAILED), "背包已满");
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(backpack->slot_datas[i], before[i]);
        EXPECT_EQ(backpack->slot_datas[i]->get_quantity(), 1);
        EXPECT_EQ(backpack->slot_datas[i]->get_item_data()->enhance_level, int64_t(i));
    }
}

TEST_F(AnvilFlows, SixPiecesOfASetFuseIntoAFreshPieceAndALockedOneDoesNotCount) {
    const std::string set = "minotaur";
    size_t slot = 0;
    for (int64_t kind = 0; kind < 6; ++kind) {
        // Asserted, not expected, because the next lines dereference the piece.
        auto piece = BossSetCatalog::get_piece_for_slot_kind(set, kind);
        ASSERT_TRUE(piece) << kind;
        auto copy = piece->duplicate_item(true);
        copy->template_item_path = BossSetCatalog::get_piece_path_for_slot_kind(set, kind);
        // Star 3 and +10 are set so that the zeros checked at the end prove the fused piece starts
        // fresh and inherits nothing.
        copy->star_level = 3;
        copy->enhance_level = 10;
        put(slot++, copy);
    }
    EXPECT_EQ(EquipFusionService::count_set_items({backpack}, set), 6);
    backpack->slot_datas[5]->is_locked = true;
    EXPECT_EQ(EquipFusionService::count_set_items({backpack}, set), 5);
    std::vector<SelectionEntry> six;
    for (int64_t i = 0; i < 6; ++i) six.push_back(entry(0, i));
    // One of the six is locked, so the fusion is refused. Nothing may be taken on the way, since
    // the same six entries must succeed two lines further on.
    EXPECT_FALSE(EquipFusionService::confirm_materials({backpack}, set, 0, six));
    backpack->slot_datas[5]->is_locked = false;
    // WEAPON_SLOT asks for the set's weapon instead of one of the six armour kinds, which is why
    // the result is checked against the weapon's path.
    ASSERT_TRUE(EquipFusionService::confirm_materials({backpack}, set, EquipFusionService::WEAPON_SLOT, six));
    EXPECT_EQ(count_where([](const ItemData&) { return true; }), 1);
    // The new piece is searched for, because the test does not fix which slot it lands in.
    const auto& made = *std::find_if(backpack->slot_datas.begin(), backpack->slot_datas.end(),
                                     [](const SlotRef& s) { return s && s->has_item(); });
    EXPECT_EQ(made->get_item_data()->star_level, 0);
    EXPECT_EQ(made->get_item_data()->enhance_level, 0);
    EXPECT_EQ(made->get_item_data()->template_item_path, BossSetCatalog::get_weapon_path_for_set(set));
}

TEST_F(AnvilFlows, TheSetChooserCountsTheSetsPiecesInTheBackpackNotWornOrLockedOnes) {
    // Four pieces and the set's weapon in the backpack, a fifth piece locked there, the sixth worn.
    backpack = make(12);
    const std::string set = "minotaur";
    auto equip = std::make_shared<InventoryDataEquip>();
    equip->ensure_slot_count();
    size_t slot = 0;
    // Kinds 0 to 3 go into the backpack unlocked, kind 4 goes in locked and kind 5 is worn.
    for (int64_t kind = 0; kind < 6; ++kind) {
        auto piece = BossSetCatalog::get_piece_for_slot_kind(set, kind)->duplicate_item(true);
        piece->template_item_path = BossSetCatalog::get_piece_path_for_slot_kind(set, kind);
        if (kind == 5)
            equip->slot_datas[0] = std::make_shared<SlotData>(piece, 1);
        else
            put(slot++, piece)->is_locked = kind == 4;
    }
    // The set's weapon counts as a piece too: four unlocked pieces and the weapon make the 5
    // expected below.
    auto weapon = BossSetCatalog::get_weapon_for_set(set)->duplicate_item(true);
    weapon->template_item_path = BossSetCatalog::get_weapon_path_for_set(set);
    put(slot++, weapon);
    put(slot++, item(HELMET)); // no set
    // Damaged records that still name a piece hold no units: they neither add nor take away.
    auto stale = BossSetCatalog::get_piece_for_slot_kind(set, 0)->duplicate_item(true);
    stale->template_item_path = BossSetCatalog::get_piece_path_for_slot_kind(set, 0);
    // The two records have quantities 0 and -2. Adding up raw quantities would give 3 instead of
    // 5.
    put(slot++, stale, 0);
    put(slot++, stale, -2);
    auto* manager = autoload<PlayerManager>();
    // The fusion entry point below receives only the scene root, so both inventories must be
    // registered with the manager first.
    manager->register_player_inventory(backpack);
    manager->register_equip_inventory(equip);

    ASSERT_TRUE(EquipFusionService::try_begin_anvil_fusion(tree->get_root()));
    auto* chooser = tree->get_root()->find_child_of_type<ActionSelectPopup>();
    ASSERT_NE(chooser, nullptr);
    const ActionSelectPopup::Operation* minotaur = nullptr;
    for (const auto& op : chooser->get_operations())
        if (op.id == set) minotaur = &op;
    ASSERT_NE(minotaur, nullptr);
    EXPECT_EQ(minotaur->description, "背包 5 件");
    // Fusion takes six pieces and five count, so the set is still listed but cannot be picked, and
    // its hint repeats the current number.
    EXPECT_TRUE(minotaur->disabled);
    EXPECT_NE(minotaur->disabled_hint.find("（当前 5）"), std::string::npos) << minotaur->disabled_hint;
    const std::vector<const InventoryData*> lists{backpack.get()};
    // The backpack is passed twice and must still count once, and the worn piece in `equip` must
    // add nothing, so the result equals a count over the backpack alone.
    EXPECT_EQ(EquipFusionService::count_set_items({backpack, equip, backpack}, set),
              BossSetCatalog::count_set_pieces_across(lists, set));
}

TEST_F(AnvilFlows, AReforgeStoneIsTakenFromTheWarehouseWhenTheBackpackHasNone) {
    auto sword = item(SWORD)->duplicate_item(true);
    // Built by hand as an affixed tool around the plain sword, with one affix and two quench
    // bonuses, so the reforge has an affix to replace and bonuses to keep.
    auto wrapped = std::make_shared<ItemDataAffixedTool>();
    wrapped->base_tool = ItemTemplates::load_as<ItemDataTool>(SWORD, "test");
    wrapped->template_item_path = SWORD;
    wrapped->affix_id = "sharp";
    ForgeQuality::apply_quench_metadata(wrapped.get(), {0.25, 0.25});
    put(0, wrapped);
    auto warehouse = make(4);
    // The only stones are two in the warehouse's last slot, so a search that stopped at the
    // backpack would find none.
    warehouse->slot_datas[3] = std::make_shared<SlotData>(item(ReforgeStoneService::STONE_PATH), 2);
    // An entry's inventory index counts within this list: 0 is the backpack and 1 the warehouse.
    const AnvilService::InventoryList list{backpack, warehouse};
    ASSERT_TRUE(ReforgeStoneService::reforge_selected(list, {entry(0, 0, wrapped)}));
    // One stone is spent, 2 to 1, and the weapon still has its two quench bonuses.
    EXPECT_EQ(warehouse->slot_datas[3]->get_quantity(), 1);
    EXPECT_EQ(ForgeQuality::resolve_item_quench_bonuses(wrapped.get()).size(), 2u);
    // An entry whose slot now holds something else spends nothing.
    put(0, sword);
    // The slot is filled, but by a different object from the one in the entry. The refusal has to
    // come before the payment, so the last stone stays.
    EXPECT_FALSE(ReforgeStoneService::reforge_selected(list, {entry(0, 0, wrapped)}));
    EXPECT_EQ(warehouse->slot_datas[3]->get_quantity(), 1);
}

} // namespace
