/*
 * Checks the rules that stop a save from overwriting stored items with inventories that have not
 * been filled yet. Small predicates decide whether a list holds items and whether a backpack looks
 * like a fresh start. The protect call applies such rules to a save payload by leaving out the
 * keys that must not be written. Whether the inventories were hydrated, that is, filled from the
 * profile, decides if those rules apply at all.
 */
#include <gtest/gtest.h>

#include "player_test_support.hpp"
#include "src/scenes/entities/player/inventory_save_guard.hpp"

using namespace player_test;
using K = ProfileKeys;

namespace {

Json sword_only() { return Json::array({entry(SWORD), nullptr, nullptr}); }
Json two_items() { return Json::array({entry(SWORD), entry(WOOD, 5), entry(STONE, 2)}); }

} // namespace

// Both functions must agree on every form, since a list has an item exactly when its count is
// above zero. Unknown content inside a list, such as 42, counts as an item, while a bare number in
// place of the list counts as none.
TEST(InventorySaveGuard, SavedListTestsReadLenientForms) {
    struct Case {
        const char* name;
        Json list;
        bool has_item;
        int64_t count;
    } cases[] = {
        {"empty array", Json::array(), false, 0},
        {"nulls and empty records", Json::array({nullptr, Json::object(), nullptr}), false, 0},
        {"item path", Json::array({nullptr, entry(WOOD)}), true, 1},
        {"full entry by kind", Json::array({Json{{"kind", "forged_tool"}}}), true, 1},
        {"older entry by type", Json::array({Json{{"type", "x"}}}), true, 1},
        {"zero quantity without a name", Json::array({Json{{"quantity", 0}}}), false, 0},
        {"not an object counts", Json::array({42}), true, 1},
        {"dictionary by index", Json{{"0", entry(WOOD)}, {"10", entry(STONE)}}, true, 2},
        {"JSON text", Json(std::string("[{\"item_path\":\"res://resources/items/wood\"}]")), true, 1},
        {"a number", Json(7), false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InventorySaveGuard::profile_slots_have_any_item(c.list), c.has_item) << c.name;
        EXPECT_EQ(InventorySaveGuard::count_saved_slot_items(c.list), c.count) << c.name;
    }
}

// All conditions are needed: the new list holds the sword and nothing else, and the saved list
// holds at least two items. The second case shows that a sword named by a different path is
// recognised too.
TEST(InventorySaveGuard, StarterSwordDowngradeNeedsTwoSavedItemsAndTheSwordAlone) {
    EXPECT_TRUE(InventorySaveGuard::is_starter_template_slots_downgrade(sword_only(), two_items()));
    EXPECT_TRUE(InventorySaveGuard::is_starter_template_slots_downgrade(
        Json::array({Json{{"item_path", "res://mods/长剑.json"}}}), two_items()));
    EXPECT_FALSE(InventorySaveGuard::is_starter_template_slots_downgrade(sword_only(), Json::array({entry(WOOD)})));
    EXPECT_FALSE(InventorySaveGuard::is_starter_template_slots_downgrade(Json::array({entry(WOOD)}), two_items()));
    EXPECT_FALSE(
        InventorySaveGuard::is_starter_template_slots_downgrade(Json::array({entry(SWORD), entry(WOOD)}), two_items()));
}

// Before the inventories have been filled from the profile, lists that may only look empty or fresh keep
// the saved ones; once filled, the live inventories are saved as they are, the sword-only backpack
// included (otherwise items moved out of the backpack come back on reload).
TEST(InventorySaveGuard, GuardRulesBeforeAndAfterHydration) {
    const Json profile = {{K::INVENTORY_SLOTS, two_items()},
                          {K::EQUIP_SLOTS, Json::array({entry(HELMET)})},
                          {K::WAREHOUSE_SLOTS, Json::array({entry(GEM)})},
                          {K::PLANTING_BOX_SLOTS, Json::array({entry(WOOD)})}};
    // Everything but the backpack list is the same in each case: the other lists are empty, so
    // before hydration they look like a loss of the saved items.
    auto payload = [](Json backpack) {
        return Json{{K::VERSION, 1},
                    {K::COINS, 99},
                    {K::INVENTORY_SLOTS, std::move(backpack)},
                    {K::BACKPACK_SIZE, 32},
                    {K::EQUIP_SLOTS, Json::array()},
                    {K::WAREHOUSE_SLOTS, Json::array()},
                    {K::WAREHOUSE_SIZE, 32},
                    {K::PLANTING_BOX_SLOTS, Json::array()}};
    };
    struct Case {
        const char* name;
        Json backpack;
        // In the third case a single stone passes although two items are saved: before hydration a
        // backpack is held back for being empty or sword-only, not for being smaller.
        bool hydrated;
        bool backpack_kept_out;
        bool others_kept_out;
    } cases[] = {
        {"empty before hydration", Json::array(), false, true, true},
        {"sword only before hydration", sword_only(), false, true, true},
        {"real items before hydration", Json::array({entry(STONE)}), false, false, true},
        {"empty after hydration", Json::array(), true, false, false},
        {"sword only after hydration", sword_only(), true, false, false},
    };
    for (const Case& c : cases) {
        const Json guarded = InventorySaveGuard::protect(payload(c.backpack), profile, c.hydrated);
        EXPECT_EQ(!guarded.contains(K::INVENTORY_SLOTS), c.backpack_kept_out) << c.name;
        // The size goes with its slot list. Writing one without the other could pair the saved
        // items with a size that does not belong to them.
        EXPECT_EQ(!guarded.contains(K::BACKPACK_SIZE), c.backpack_kept_out) << c.name;
        for (const char* key : {K::EQUIP_SLOTS, K::WAREHOUSE_SLOTS, K::WAREHOUSE_SIZE, K::PLANTING_BOX_SLOTS}) {
            EXPECT_EQ(!guarded.contains(key), c.others_kept_out) << c.name << " " << key;
        }
        // Keys unrelated to inventories pass through in every case, so coins are still saved while
        // the lists are held back.
        EXPECT_EQ(guarded[K::COINS], 99) << c.name;
    }
    // A sword-only backpack over a saved single item is a real change.
    const Json one = {{K::INVENTORY_SLOTS, Json::array({entry(WOOD)})}};
    EXPECT_TRUE(InventorySaveGuard::protect(payload(sword_only()), one, false).contains(K::INVENTORY_SLOTS));
    // An empty payload stays empty: protect only leaves keys out and does not fill them in from
    // the profile.
    EXPECT_TRUE(InventorySaveGuard::protect(Json::object(), profile, false).empty());
}

// If such an entry counted as nothing, a backpack holding only that entry would look empty. A slot
// object with neither an item nor an unreadable entry does count as empty, as the second half
// shows.
TEST(InventorySaveGuard, AnEntryThisVersionCannotReadStillCountsAsAnItem) {
    auto unreadable = std::make_shared<SlotData>();
    unreadable->set_unreadable_entry(Json{{"item_path", "res://resources/items/from_a_later_version"}, {"kind", 99}});
    auto inv = std::make_shared<InventoryData>();
    inv->slot_datas = {nullptr, unreadable, nullptr};
    EXPECT_TRUE(InventorySaveGuard::inventory_has_any_item(inv.get()));
    inv->slot_datas = {nullptr, std::make_shared<SlotData>(), nullptr};
    EXPECT_FALSE(InventorySaveGuard::inventory_has_any_item(inv.get()));
}
