// Registration, the save payload and its guard, restores, sizes and the one-time repairs.
#include <gtest/gtest.h>

#include "player_test_support.hpp"
#include "src/scenes/entities/player/inventory_save_guard.hpp"

using namespace player_test;
using K = ProfileKeys;

namespace {

class Inventories : public PlayerWorld {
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

TEST_F(Inventories, RegistrationDuringASessionKeepsTheGlobalBackpack) {
    start();
    containers->begin_session(InventoryContainerManager::SessionContext::IN_GAME);
    auto global = containers->get_backpack();
    auto other = inventory({}, 3);
    {
        LogCapture log;
        manager->register_player_inventory(other);
        EXPECT_TRUE(log.contains("refusing to replace global backpack"));
    }
    EXPECT_EQ(manager->get_registered_player_inventory(), global);
    EXPECT_EQ(global->get_slot_count(), 32);

    containers->end_session();
    manager->register_player_inventory(nullptr);
    EXPECT_EQ(manager->get_registered_player_inventory(), nullptr);
    manager->set_player(&body);
    EXPECT_EQ(manager->_resolve_save_player_inventory(), body.backpack);

    auto warehouse = inventory({}, 32);
    manager->register_warehouse_inventory(warehouse);
    manager->unregister_warehouse_inventory(inventory({}, 1));
    EXPECT_EQ(manager->get_registered_warehouse_inventory(), warehouse);
    auto box = inventory({}, 32);
    manager->register_planting_box_inventory(box);
    EXPECT_EQ(manager->get_farm_item_inventories(box).size(), 1u);
    const auto bench = manager->get_workbench_material_inventories(body.backpack);
    ASSERT_EQ(bench.size(), 3u);
    EXPECT_EQ(bench[0], box);
    EXPECT_EQ(bench[2], warehouse);
    EXPECT_EQ(manager->get_workbench_material_inventories(warehouse).size(), 2u);

    int calls = 0;
    auto trash = std::make_shared<std::function<void()>>([&calls] { ++calls; });
    manager->register_player_trash_clear_callback(trash);
    manager->unregister_player_trash_clear_callback(std::make_shared<std::function<void()>>([] {}));
    manager->_clear_registered_player_trash_ui();
    EXPECT_EQ(calls, 1);
}

TEST_F(Inventories, PayloadCarriesSlotsSizesWalletAndClampedPermanentValues) {
    write_save({{K::VERSION, 1},
                {K::PERMANENT_ATTACK_FLAT, 15},
                {K::PERMANENT_MAX_HEALTH_FLAT, -4},
                {K::WAREHOUSE_SLOTS, Json::array({entry(GEM)})},
                {K::BACKPACK_SIZE, 40}});
    start(false);
    manager->coins = 777;
    auto backpack = inventory({slot(WOOD, 3)}, 36);
    backpack->slot_datas[0]->fish_weight_kg = 1.2345;
    backpack->slot_datas[0]->fish_length_cm = 30;
    auto equip = std::make_shared<InventoryDataEquip>();
    equip->ensure_slot_count();
    const Json payload = manager->build_inventory_save_payload(backpack, equip);
    EXPECT_EQ(payload[K::VERSION], 1);
    EXPECT_EQ(payload[K::INVENTORY_SLOTS].size(), 36u);
    EXPECT_EQ(payload[K::BACKPACK_SIZE], 40);
    EXPECT_EQ(payload[K::WAREHOUSE_SLOTS], Json::array({entry(GEM)}));
    EXPECT_EQ(payload[K::WAREHOUSE_SIZE], 32);
    EXPECT_EQ(payload[K::PLANTING_BOX_SLOTS], Json::array());
    EXPECT_EQ(payload[K::COINS], 777);
    EXPECT_EQ(payload[K::PERMANENT_ATTACK_FLAT], 10);
    EXPECT_EQ(payload[K::PERMANENT_MAX_HEALTH_FLAT], 0);
    // Other services read the payload under the manager's key names.
    using PM = PlayerManager;
    for (const char* key : {PM::PROFILE_KEY_VERSION, PM::PROFILE_KEY_INVENTORY_SLOTS, PM::PROFILE_KEY_EQUIP_SLOTS,
                            PM::PROFILE_KEY_WAREHOUSE_SLOTS, PM::PROFILE_KEY_PLANTING_BOX_SLOTS, PM::PROFILE_KEY_BACKPACK_SIZE,
                            PM::PROFILE_KEY_WAREHOUSE_SIZE, PM::PROFILE_KEY_COINS, PM::PROFILE_KEY_PERMANENT_ATTACK_FLAT,
                            PM::PROFILE_KEY_PERMANENT_ATTACK_BONUS, PM::PROFILE_KEY_PERMANENT_ATTACK_PERCENT,
                            PM::PROFILE_KEY_PERMANENT_MAX_HEALTH_FLAT, PM::PROFILE_KEY_PERMANENT_MAX_HEALTH_PERCENT,
                            PM::PROFILE_KEY_SCARECROW_MAX_HP, PM::PROFILE_KEY_AD_MILESTONE_WAREHOUSE_BONUS}) {
        EXPECT_TRUE(payload.contains(key)) << key;
    }
    EXPECT_EQ(payload.size(), 15u);
    // The fish held in an inventory becomes the record.
    EXPECT_EQ(manager->get_best_fish_catch_weight_grams(), 1235);
    EXPECT_TRUE(manager->build_inventory_save_payload(backpack, nullptr).empty());
}

// The backpack that holds only the starter sword after the player moved everything else away must be
// saved: keeping the old list would bring the moved items back on reload.
TEST_F(Inventories, SwordOnlyBackpackReplacesTheSavedBackpackOnceFilled) {
    start_session({{K::VERSION, 1},
                   {K::INVENTORY_SLOTS, Json::array({entry(SWORD), entry(WOOD, 5), entry(STONE, 2)})},
                   {K::STARTER_SWORD_GRANTED, true}});
    ASSERT_TRUE(containers->is_profile_hydrated());
    auto backpack = containers->get_backpack();
    auto warehouse = containers->get_warehouse();
    warehouse->slot_datas[0] = backpack->slot_datas[1];
    warehouse->slot_datas[1] = backpack->slot_datas[2];
    backpack->slot_datas[1] = nullptr;
    backpack->slot_datas[2] = nullptr;
    ASSERT_TRUE(manager->save_complete_profile_before_scene_change());
    Json saved = read_save();
    EXPECT_EQ(paths(saved[K::INVENTORY_SLOTS]), std::vector<std::string>{SWORD});
    EXPECT_EQ(paths(saved[K::WAREHOUSE_SLOTS]), (std::vector<std::string>{WOOD, STONE}));

    // Reloading gives each item once.
    ASSERT_TRUE(manager->reload_persisted_profile());
    EXPECT_EQ(count_items(containers->get_backpack()), 1);
    EXPECT_EQ(count_items(containers->get_warehouse()), 2);
}

TEST_F(Inventories, BeforeHydrationAnEmptyOrFreshBackpackKeepsTheSavedOne) {
    write_save({{K::VERSION, 1},
                {K::INVENTORY_SLOTS, Json::array({entry(WOOD, 5), entry(STONE, 2)})},
                {K::WAREHOUSE_SLOTS, Json::array({entry(GEM)})},
                {K::WAREHOUSE_SIZE, 40},
                {K::STARTER_SWORD_GRANTED, true}});
    start();
    // The body's own inventories are still the fresh ones; the write fires before the scene hydrates.
    body.backpack = inventory({slot(SWORD)});
    manager->set_player(&body);
    manager->add_coins(10);
    ASSERT_TRUE(manager->merge_profile_and_save(Json{{"probe", 1}}, true));
    const Json saved = read_save();
    EXPECT_EQ(paths(saved[K::INVENTORY_SLOTS]), (std::vector<std::string>{WOOD, STONE}));
    EXPECT_EQ(paths(saved[K::WAREHOUSE_SLOTS]), std::vector<std::string>{GEM});
    EXPECT_EQ(saved[K::WAREHOUSE_SIZE], 40);
    EXPECT_EQ(saved[K::COINS], 310);
}

TEST_F(Inventories, RestoreReadsLenientSlotListsAndSignalsTheWallet) {
    start(false);
    auto backpack = inventory({}, 32);
    auto equip = std::make_shared<InventoryDataEquip>();
    manager->register_player_inventory(backpack);
    manager->register_equip_inventory(equip);
    auto warehouse = inventory({slot(GEM)}, 32);
    manager->register_warehouse_inventory(warehouse);
    int coin_signals = 0;
    manager->coins_changed.connect([&coin_signals](int64_t) { ++coin_signals; });
    int trash = 0;
    manager->register_player_trash_clear_callback(std::make_shared<std::function<void()>>([&trash] { ++trash; }));

    const Json data = {{K::INVENTORY_SLOTS, Json{{"0", entry(WOOD)}, {"1", entry(STONE)}, {"2", nullptr}, {"10", entry(GEM)}}},
                       {K::EQUIP_SLOTS, std::string("[{\"item_path\":\"res://resources/equip/helmet/铁盔\"}]")},
                       {K::WAREHOUSE_SLOTS, 5},
                       {K::COINS, 300}};
    {
        LogCapture log;
        ASSERT_TRUE(manager->apply_profile_inventories_from_data(data));
        EXPECT_TRUE(log.contains("PlayerManager: skipped inventory apply because saved slots are not an array"));
    }
    // Keys in numeric order: 0, 1, 2, 10.
    ASSERT_TRUE(backpack->slot_datas[0] && backpack->slot_datas[1] && backpack->slot_datas[3]);
    EXPECT_EQ(backpack->slot_datas[0]->get_item_data()->get_template_path(), WOOD);
    EXPECT_EQ(backpack->slot_datas[1]->get_item_data()->get_template_path(), STONE);
    EXPECT_EQ(backpack->slot_datas[2], nullptr);
    EXPECT_EQ(backpack->slot_datas[3]->get_item_data()->get_template_path(), GEM);
    EXPECT_EQ(equip->get_slot_count(), 6);
    ASSERT_TRUE(equip->slot_datas[0]);
    EXPECT_EQ(count_items(warehouse), 1); // a number leaves the inventory as it was
    EXPECT_EQ(coin_signals, 1);           // signalled even though the value did not change
    EXPECT_EQ(trash, 1);

    // A key present with null clears the inventory, as an empty list does.
    ASSERT_TRUE(manager->apply_profile_inventories_from_data({{K::INVENTORY_SLOTS, nullptr}}));
    EXPECT_EQ(count_items(backpack), 0);
    manager->register_equip_inventory(nullptr);
    LogCapture log;
    EXPECT_FALSE(manager->apply_profile_inventories_from_data(data));
    EXPECT_TRUE(log.contains("PlayerManager: inventories not restored"));
}

TEST_F(Inventories, SizesFollowTheProfileAndRefuseToDropItems) {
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
TEST_F(Inventories, WarehouseCapRepairKeepsEveryItem) {
    Json slots = Json::array();
    for (int i = 0; i < 80; ++i) slots.push_back(i < 60 ? Json(entry(STONE)) : (i % 2 ? Json(entry(GEM)) : Json(nullptr)));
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

// During a session a registration without an inventory leaves the service's warehouse and planting box in
// place: replacing them by fresh empty ones would let the next save wipe what they hold.
TEST_F(Inventories, RegisteringNoWarehouseDuringASessionKeepsTheGlobalOnes) {
    start_session({{K::VERSION, 1},
                   {K::INVENTORY_SLOTS, Json::array({entry(WOOD)})},
                   {K::WAREHOUSE_SLOTS, Json::array({entry(GEM)})},
                   {K::PLANTING_BOX_SLOTS, Json::array({entry(STONE, 4)})},
                   {K::STARTER_SWORD_GRANTED, true}});
    ASSERT_TRUE(containers->is_profile_hydrated());
    auto warehouse = containers->get_warehouse();
    auto box = containers->get_planting_box();
    ASSERT_EQ(count_items(warehouse), 1);
    ASSERT_EQ(count_items(box), 1);
    manager->register_warehouse_inventory(nullptr);
    manager->register_planting_box_inventory(nullptr);
    EXPECT_EQ(containers->get_warehouse(), warehouse);
    EXPECT_EQ(containers->get_planting_box(), box);
    EXPECT_EQ(manager->get_registered_warehouse_inventory(), warehouse);
    ASSERT_TRUE(manager->save_complete_profile_before_scene_change());
    const Json saved = read_save();
    EXPECT_EQ(paths(saved[K::WAREHOUSE_SLOTS]), std::vector<std::string>{GEM});
    EXPECT_EQ(paths(saved[K::PLANTING_BOX_SLOTS]), std::vector<std::string>{STONE});
}

// The menu save stores the given (else the kept) inventories as an unforced patch; the immediate save
// resolves them by the save chain and can write at once; both refuse, with a warning, without their
// inventories.
TEST_F(Inventories, MenuAndImmediateSavesStoreTheLiveInventories) {
    start(false);
    auto backpack = inventory({slot(WOOD, 2)});
    auto equip = std::make_shared<InventoryDataEquip>();
    equip->ensure_slot_count();
    {
        LogCapture log;
        EXPECT_FALSE(manager->persist_player_inventories_immediately(nullptr, true));
        EXPECT_TRUE(log.contains("PlayerManager: inventories not saved"));
    }
    manager->register_player_inventory(backpack);
    manager->register_equip_inventory(equip);
    {
        LogCapture log;
        EXPECT_FALSE(manager->persist_menu_inventories(equip));
        EXPECT_TRUE(log.contains("PlayerManager: menu inventories not saved"));
    }
    manager->register_warehouse_inventory(inventory({slot(GEM)}));
    ASSERT_TRUE(manager->persist_menu_inventories(equip));
    EXPECT_FALSE(FileAccess::exists(K::SAVE_PATH));
    Json profile = manager->get_persisted_profile();
    EXPECT_EQ(paths(profile[K::INVENTORY_SLOTS]), std::vector<std::string>{WOOD});
    EXPECT_EQ(paths(profile[K::WAREHOUSE_SLOTS]), std::vector<std::string>{GEM});
    // A given backpack wins over the kept one.
    ASSERT_TRUE(manager->persist_menu_inventories(equip, inventory({slot(STONE)})));
    EXPECT_EQ(paths(manager->get_persisted_profile()[K::INVENTORY_SLOTS]), std::vector<std::string>{STONE});

    backpack->slot_datas[1] = slot(GEM);
    ASSERT_TRUE(manager->persist_player_inventories_immediately(nullptr, true));
    EXPECT_EQ(paths(read_save()[K::INVENTORY_SLOTS]), (std::vector<std::string>{WOOD, GEM}));
}

TEST_F(Inventories, ImmediateSaveDuringASessionHandsTheBodyTheGlobalInventories) {
    start_session({{K::VERSION, 1}, {K::INVENTORY_SLOTS, Json::array({entry(WOOD)})}, {K::STARTER_SWORD_GRANTED, true}});
    FakeBody other;
    ASSERT_NE(other.backpack, containers->get_backpack());
    ASSERT_TRUE(manager->persist_player_inventories_immediately(&other, true));
    EXPECT_EQ(other.backpack, containers->get_backpack());
    EXPECT_EQ(other.equip, containers->get_equip());
    EXPECT_EQ(paths(read_save()[K::INVENTORY_SLOTS]), std::vector<std::string>{WOOD});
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

// The starter sword comes once per profile, into the first slot of an empty backpack; a backpack that
// already holds items only gets the flag, and a sword that finds no room leaves the flag for the next try.
TEST_F(Inventories, StarterSwordIsGrantedOncePerProfile) {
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

TEST_F(Inventories, SizeRulesCapsAndResizes) {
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
TEST_F(Inventories, HugeAndNegativeSavedSizesStartCappedAndAreWrittenCapped) {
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

// Without a host, a session or a bound body the save chain gives what was registered, and nothing when
// nothing was: the write then keeps the saved inventories.
TEST_F(Inventories, SaveChainWithoutAnyBindingKeepsTheSavedInventories) {
    write_save({{K::VERSION, 1}, {K::INVENTORY_SLOTS, Json::array({entry(WOOD)})}, {K::STARTER_SWORD_GRANTED, true}});
    start(false);
    EXPECT_EQ(manager->_resolve_save_player_inventory(), nullptr);
    EXPECT_EQ(manager->_resolve_save_equip_inventory(), nullptr);
    EXPECT_TRUE(manager->_collect_inventory_patch_for_storage().empty());
    manager->add_coins(5);
    manager->flush_profile_autosave_now();
    EXPECT_EQ(paths(read_save()[K::INVENTORY_SLOTS]), std::vector<std::string>{WOOD});
    EXPECT_EQ(read_save()[K::COINS], 305);

    auto backpack = inventory({slot(GEM)});
    auto equip = std::make_shared<InventoryDataEquip>();
    manager->register_player_inventory(backpack);
    manager->register_equip_inventory(equip);
    EXPECT_EQ(manager->_resolve_save_player_inventory(), backpack);
    EXPECT_EQ(manager->_resolve_save_equip_inventory(), equip);
    EXPECT_EQ(manager->get_active_equip_inventory(), equip);
}
