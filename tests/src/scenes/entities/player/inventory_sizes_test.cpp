// InventorySizes: the sizes from the profile, changes and their signals, the size and cap repairs, and
// the starter sword.
#include <gtest/gtest.h>

#include "player_test_support.hpp"
#include "src/scenes/entities/player/inventory_save_guard.hpp"

using namespace player_test;
using K = ProfileKeys;

namespace {

class Sizes : public PlayerWorld {
protected:
    FakeBody body;

    // Loads a saved game into a running session and fills the inventories from it.
    void start_session(const Json& save) {
        if (!save.is_null()) write_save(save);
        start();
        containers->begin_session(InventoryContainerManager::SessionContext::IN_GAME);
        containers->bind_player_from_node(&body);
        manager->sync_session_after_scene_enter();
    }
};

} // namespace

TEST_F(Sizes, SizesFollowTheProfileAndRefuseToDropItems) {
    Json save = {{K::VERSION, 1}, {K::BACKPACK_SIZE, 40}, {K::INVENTORY_SLOTS, Json::array()}};
    for (int i = 0; i < 50; ++i) save[K::INVENTORY_SLOTS].push_back(nullptr);
    save[K::WORKBENCH_DATA] = {{"box_tier", 2}};
    save[K::PLANTING_BOX_SLOTS] = Json::array({nullptr});
    write_save(save);
    start(false);
    EXPECT_EQ(manager->get_backpack_size(), 50);
    manager->repair_persisted_backpack_size();
    EXPECT_EQ(manager->get_persisted_profile()[K::BACKPACK_SIZE], 50);
    EXPECT_EQ(manager->get_planting_box_size(), 48);
    EXPECT_EQ(manager->get_warehouse_size(), 32);

    auto warehouse = inventory({}, 32);
    manager->register_warehouse_inventory(warehouse);
    std::vector<int64_t> sizes;
    manager->warehouse_size_changed.connect([&sizes](int64_t s) { sizes.push_back(s); });
    EXPECT_TRUE(manager->add_warehouse_slots(0));
    EXPECT_TRUE(sizes.empty());
    EXPECT_TRUE(manager->add_warehouse_slots(16));
    EXPECT_EQ(sizes, std::vector<int64_t>{48});
    EXPECT_EQ(warehouse->get_slot_count(), 48);
    EXPECT_EQ(manager->get_persisted_profile()[K::WAREHOUSE_SIZE], 48);

    auto backpack = inventory({}, 50);
    backpack->slot_datas[49] = slot(GEM);
    manager->register_player_inventory(backpack);
    std::vector<int64_t> backpack_sizes;
    manager->backpack_size_changed.connect([&backpack_sizes](int64_t s) { backpack_sizes.push_back(s); });
    {
        LogCapture log;
        EXPECT_FALSE(manager->try_set_backpack_size(40));
        EXPECT_TRUE(log.contains("PlayerManager: backpack size 40 refused"));
    }
    EXPECT_TRUE(backpack_sizes.empty());
    EXPECT_EQ(backpack->get_slot_count(), 50);
    EXPECT_FALSE(manager->apply_backpack_size_to(nullptr));
}

// The cap repair runs once per profile and never deletes an item: items past the cap move into free
// slots below it, and whatever still does not fit keeps its slots.
TEST_F(Sizes, WarehouseCapRepairKeepsEveryItem) {
    Json slots = Json::array();
    for (int i = 0; i < 80; ++i)
        slots.push_back(i < 60 ? Json(entry(STONE)) : (i % 2 ? Json(entry(GEM)) : Json(nullptr)));
    write_save({{K::VERSION, 1}, {K::WAREHOUSE_SIZE, 80}, {K::WAREHOUSE_SLOTS, slots}});
    start(false);
    auto warehouse = inventory({}, 80);
    for (int i = 0; i < 80; ++i) warehouse->slot_datas[size_t(i)] = slots[size_t(i)].is_null() ? nullptr : slot(STONE);
    manager->register_warehouse_inventory(warehouse);
    // The register step already loaded the profile and ran the repair on the saved list.
    const Json profile = manager->get_persisted_profile();
    EXPECT_TRUE(profile[K::WAREHOUSE_CAP_64_REPAIRED].get<bool>());
    EXPECT_EQ(InventorySaveGuard::count_saved_slot_items(profile[K::WAREHOUSE_SLOTS]), 70);
    EXPECT_EQ(profile[K::WAREHOUSE_SIZE], 70);

    // The live warehouse: the same rule.
    Json& live = store->get_profile_mutable();
    live.erase(K::WAREHOUSE_CAP_64_REPAIRED);
    live[K::WAREHOUSE_SIZE] = 80;
    live[K::WAREHOUSE_SLOTS] = slots;
    EXPECT_TRUE(manager->repair_warehouse_size_cap_once());
    EXPECT_EQ(count_items(warehouse), 70);
    EXPECT_EQ(warehouse->get_slot_count(), 70);
    EXPECT_FALSE(manager->repair_warehouse_size_cap_once());
}

// The starter sword comes once per profile, into the first slot of an empty backpack; a backpack that
// already holds items only gets the flag, and a sword that finds no room leaves the flag for the next try.
TEST_F(Sizes, StarterSwordIsGrantedOncePerProfile) {
    start(false);
    struct Case {
        const char* name;
        bool flag_before;
        std::vector<SlotRef> slots;
        int64_t size;
        bool granted;
        bool flag_after;
        const char* first;
    } cases[] = {
        {"new game", false, {}, 32, true, true, SWORD},
        {"holds items", false, {nullptr, slot(WOOD)}, 32, false, true, nullptr},
        {"already granted", true, {}, 32, false, true, nullptr},
        {"no room", false, {}, 0, false, false, nullptr},
    };
    for (const Case& c : cases) {
        store->get_profile_mutable()[K::STARTER_SWORD_GRANTED] = c.flag_before;
        auto backpack = inventory(c.slots, c.size);
        int updates = 0;
        backpack->inventory_updated.connect([&updates](InventoryData*) { ++updates; });
        EXPECT_EQ(manager->grant_starter_sword_if_needed(backpack), c.granted) << c.name;
        EXPECT_EQ(manager->is_starter_sword_granted(), c.flag_after) << c.name;
        EXPECT_EQ(updates, c.granted ? 1 : 0) << c.name;
        if (c.first) {
            ASSERT_TRUE(backpack->slot_datas[0] && backpack->slot_datas[0]->has_item()) << c.name;
            EXPECT_EQ(backpack->slot_datas[0]->get_item_data()->get_template_path(), c.first) << c.name;
            EXPECT_EQ(count_items(backpack), 1) << c.name;
        }
    }
    EXPECT_FALSE(manager->grant_starter_sword_if_needed(nullptr));
}

namespace {
// The workbench's live planting box capacity.
class FakeWorkbench : public Node, public PlantingBoxCapacitySource {
    QM_CLASS(FakeWorkbench, Node)
public:
    int64_t tier = 0;
    FakeWorkbench() { set_name(ProfileServiceNames::WORKBENCH); }
    int64_t get_planting_box_capacity() const override { return 32 + 8 * tier; }
};
} // namespace

TEST_F(Sizes, SizeRulesCapsAndResizes) {
    write_save({{K::VERSION, 1},
                {K::WAREHOUSE_SIZE, 100},
                {K::DUANWU_WAREHOUSE_EXPAND, true},
                {K::AD_MILESTONE_WAREHOUSE_BONUS, 8},
                {K::WORKBENCH_DATA, {{"box_tier", 2}}}});
    start(false);
    // The first load caps the warehouse at 64 + 16 + 8; later loads never cut again.
    EXPECT_EQ(manager->get_persisted_profile()[K::WAREHOUSE_SIZE], 88);
    EXPECT_EQ(manager->get_warehouse_size(), 88);
    EXPECT_FALSE(manager->repair_warehouse_size_cap_once());

    // The planting box: the saved tier's capacity, or the live workbench's when larger.
    EXPECT_EQ(manager->get_planting_box_size(), 48);
    auto* workbench = tree->get_root()->make_child<FakeWorkbench>();
    workbench->tier = 3;
    EXPECT_EQ(manager->get_planting_box_size(), 56);
    workbench->tier = 0;
    EXPECT_EQ(manager->get_planting_box_size(), 48);

    // Setting a size: the backpack resizes (and signals) at every call, the warehouse only on a change.
    auto backpack = inventory({}, 32);
    auto warehouse = inventory({}, 88);
    manager->register_player_inventory(backpack);
    manager->register_warehouse_inventory(warehouse);
    int backpack_updates = 0, warehouse_updates = 0;
    backpack->inventory_updated.connect([&backpack_updates](InventoryData*) { ++backpack_updates; });
    warehouse->inventory_updated.connect([&warehouse_updates](InventoryData*) { ++warehouse_updates; });
    EXPECT_TRUE(manager->try_set_backpack_size(32));
    EXPECT_TRUE(manager->try_set_warehouse_size(88));
    EXPECT_EQ(backpack_updates, 1);
    EXPECT_EQ(warehouse_updates, 0);
    // A size below 32 is stored, yet reads back as 32.
    EXPECT_TRUE(manager->try_set_backpack_size(20));
    EXPECT_EQ(backpack->get_slot_count(), 20);
    EXPECT_EQ(manager->get_persisted_profile()[K::BACKPACK_SIZE], 20);
    EXPECT_EQ(manager->get_backpack_size(), 32);
    EXPECT_TRUE(manager->add_backpack_slots(-4));
    EXPECT_EQ(manager->get_persisted_profile()[K::BACKPACK_SIZE], 28);
}

// A saved size that no real game writes (the largest integer crashed every start when the backpack was
// registered; fifty million cost a gigabyte) starts capped at the slot limit and is written back capped,
// so the next start is the same; a negative one counts as the default.
TEST_F(Sizes, HugeAndNegativeSavedSizesStartCappedAndAreWrittenCapped) {
    struct Case {
        const char* name;
        Json size;
        int64_t slots;
    };
    const Case cases[] = {
        {"largest integer", INT64_MAX, K::MAX_INVENTORY_SLOTS},
        {"fifty million", 50'000'000, K::MAX_INVENTORY_SLOTS},
        {"huge real", 1e300, K::MAX_INVENTORY_SLOTS},
        {"one past the cap", K::MAX_INVENTORY_SLOTS + 1, K::MAX_INVENTORY_SLOTS},
        {"at the cap", K::MAX_INVENTORY_SLOTS, K::MAX_INVENTORY_SLOTS},
        {"negative", -7, K::DEFAULT_BACKPACK_SIZE},
        {"smallest integer", INT64_MIN, K::DEFAULT_BACKPACK_SIZE},
    };
    for (const Case& c : cases) {
        tree.reset();
        user.reset();
        user = std::make_unique<ScopedUserDir>();
        tree = std::make_unique<SceneTree>();
        write_save({{K::VERSION, 1},
                    {K::BACKPACK_SIZE, c.size},
                    {K::WAREHOUSE_SIZE, c.size},
                    {K::WAREHOUSE_CAP_64_REPAIRED, true},
                    {K::STARTER_SWORD_GRANTED, true}});
        auto player = std::make_unique<FakeBody>();
        start();
        containers->begin_session(InventoryContainerManager::SessionContext::IN_GAME);
        containers->bind_player_from_node(player.get());
        manager->sync_session_after_scene_enter();
        EXPECT_EQ(containers->get_backpack()->get_slot_count(), c.slots) << c.name;
        EXPECT_EQ(containers->get_warehouse()->get_slot_count(), c.slots) << c.name;
        EXPECT_EQ(manager->get_backpack_size(), c.slots) << c.name;
        // Growing past the cap is refused the same way.
        EXPECT_TRUE(manager->add_backpack_slots(INT64_MAX)) << c.name;
        EXPECT_EQ(containers->get_backpack()->get_slot_count(), K::MAX_INVENTORY_SLOTS) << c.name;
        EXPECT_TRUE(manager->try_set_backpack_size(c.slots)) << c.name;
        ASSERT_TRUE(store->flush_full_sync()) << c.name;
        const Json saved = read_save();
        EXPECT_EQ(saved[K::BACKPACK_SIZE], c.slots) << c.name;
        EXPECT_EQ(saved[K::WAREHOUSE_SIZE], c.slots) << c.name;
        containers->end_session();
        tree.reset();
    }
}
