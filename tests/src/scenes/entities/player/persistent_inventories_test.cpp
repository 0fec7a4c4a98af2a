// PersistentInventories: registration, the save chain, the save payload and its guard, and the restores.
#include <gtest/gtest.h>

#include "player_test_support.hpp"
#include "src/scenes/entities/player/inventory_save_guard.hpp"

using namespace player_test;
using K = ProfileKeys;

namespace {

// Follows the player's inventories from registration through saving to restoring, with the real
// store, manager and container service. During a session the service's global inventories are the
// ones that count; outside one, the manager works with what was registered or with the bound
// body's own. Tests write a save file, start the world, change slots directly, trigger a write and
// compare the file or the reloaded inventories. Many of them guard against the same loss: an empty
// or fresh inventory overwriting saved items.
class Inventories : public PlayerWorld {
protected:
    // Brings a backpack and equip of its own, distinct from the global ones until a session hands
    // those over.
    FakeBody body;

    // Loads a saved game into a running session and fills the inventories from it.
    void start_session(const Json& save) {
        // A null Json writes no file. The file has to exist before start() so that the world finds
        // it.
        if (!save.is_null()) write_save(save);
        start();
        // The session is opened and the body bound before the sync, which is the step that fills
        // the inventories. Tests that depend on the fill assert is_profile_hydrated() afterwards.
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
    // Three slots against the global backpack's 32, so the slot count below also shows which one
    // was kept.
    auto other = inventory({}, 3);
    {
        LogCapture log;
        manager->register_player_inventory(other);
        EXPECT_TRUE(log.contains("refusing to replace global backpack"));
    }
    EXPECT_EQ(manager->get_registered_player_inventory(), global);
    EXPECT_EQ(global->get_slot_count(), 32);

    // Outside a session the registration can be replaced, even by null. With nothing registered,
    // the save chain then falls to the bound body's backpack.
    containers->end_session();
    manager->register_player_inventory(nullptr);
    EXPECT_EQ(manager->get_registered_player_inventory(), nullptr);
    manager->set_player(&body);
    EXPECT_EQ(manager->_resolve_save_player_inventory(), body.backpack);

    auto warehouse = inventory({}, 32);
    manager->register_warehouse_inventory(warehouse);
    // Unregistering takes effect only for the very inventory that is registered, so a late call
    // from a previous owner cannot remove its successor.
    manager->unregister_warehouse_inventory(inventory({}, 1));
    EXPECT_EQ(manager->get_registered_warehouse_inventory(), warehouse);
    auto box = inventory({}, 32);
    manager->register_planting_box_inventory(box);
    // The box is both registered and passed in, yet it is listed once.
    EXPECT_EQ(manager->get_farm_item_inventories(box).size(), 1u);
    // The planting box comes first and the warehouse last. Passing the warehouse itself as the
    // backpack gives two entries instead of three, because duplicates are dropped.
    const auto bench = manager->get_workbench_material_inventories(body.backpack);
    ASSERT_EQ(bench.size(), 3u);
    EXPECT_EQ(bench[0], box);
    EXPECT_EQ(bench[2], warehouse);
    EXPECT_EQ(manager->get_workbench_material_inventories(warehouse).size(), 2u);

    int calls = 0;
    auto trash = std::make_shared<std::function<void()>>([&calls] { ++calls; });
    manager->register_player_trash_clear_callback(trash);
    // A callback is matched by its pointer, not by what it does: this other one removes nothing,
    // and the registered one still runs once.
    manager->unregister_player_trash_clear_callback(std::make_shared<std::function<void()>>([] {}));
    manager->_clear_registered_player_trash_ui();
    EXPECT_EQ(calls, 1);
}

TEST_F(Inventories, PayloadCarriesSlotsSizesWalletAndClampedPermanentValues) {
    // The save is written before the start so that the store loads it. Both permanent values lie
    // outside their range, and the warehouse has slots but no size.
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
    // The slot list follows the live backpack's 36 slots, while the size stays at the saved 40: a
    // smaller live backpack does not shrink it.
    EXPECT_EQ(payload[K::INVENTORY_SLOTS].size(), 36u);
    EXPECT_EQ(payload[K::BACKPACK_SIZE], 40);
    // No warehouse is registered, so the saved slots are carried over; an empty list here would
    // wipe them. The size missing from the save becomes 32, and the planting box, which was never
    // saved, becomes an empty array instead of a missing key.
    EXPECT_EQ(payload[K::WAREHOUSE_SLOTS], Json::array({entry(GEM)}));
    EXPECT_EQ(payload[K::WAREHOUSE_SIZE], 32);
    EXPECT_EQ(payload[K::PLANTING_BOX_SLOTS], Json::array());
    EXPECT_EQ(payload[K::COINS], 777);
    EXPECT_EQ(payload[K::PERMANENT_ATTACK_FLAT], 10);
    EXPECT_EQ(payload[K::PERMANENT_MAX_HEALTH_FLAT], 0);
    // Other services read the payload under the manager's key names.
    using PM = PlayerManager;
    for (const char* key :
         {PM::PROFILE_KEY_VERSION, PM::PROFILE_KEY_INVENTORY_SLOTS, PM::PROFILE_KEY_EQUIP_SLOTS,
          PM::PROFILE_KEY_WAREHOUSE_SLOTS, PM::PROFILE_KEY_PLANTING_BOX_SLOTS, PM::PROFILE_KEY_BACKPACK_SIZE,
          PM::PROFILE_KEY_WAREHOUSE_SIZE, PM::PROFILE_KEY_COINS, PM::PROFILE_KEY_PERMANENT_ATTACK_FLAT,
          PM::PROFILE_KEY_PERMANENT_ATTACK_BONUS, PM::PROFILE_KEY_PERMANENT_ATTACK_PERCENT,
          PM::PROFILE_KEY_PERMANENT_MAX_HEALTH_FLAT, PM::PROFILE_KEY_PERMANENT_MAX_HEALTH_PERCENT,
          PM::PROFILE_KEY_SCARECROW_MAX_HP, PM::PROFILE_KEY_AD_MILESTONE_WAREHOUSE_BONUS}) {
        EXPECT_TRUE(payload.contains(key)) << key;
    }
    // Equal to the number of keys in the list above, so the payload holds nothing else. A key
    // added to the payload has to be added to the list and counted here.
    EXPECT_EQ(payload.size(), 15u);
    // The fish held in an inventory becomes the record.
    EXPECT_EQ(manager->get_best_fish_catch_weight_grams(), 1235);
    // Without the equip inventory the whole payload is empty, not just its equip part, so half a
    // state is never handed on.
    EXPECT_TRUE(manager->build_inventory_save_payload(backpack, nullptr).empty());
}

// The backpack that holds only the starter sword after the player moved everything else away must be
// saved: keeping the old list would bring the moved items back on reload.
TEST_F(Inventories, SwordOnlyBackpackReplacesTheSavedBackpackOnceFilled) {
    // The granted flag keeps loading from adding a sword, so the one in the list is the only one.
    start_session({{K::VERSION, 1},
                   {K::INVENTORY_SLOTS, Json::array({entry(SWORD), entry(WOOD, 5), entry(STONE, 2)})},
                   {K::STARTER_SWORD_GRANTED, true}});
    // The sword-only backpack may replace the saved list only after hydration; before it, the
    // saved list is kept, as the next test shows.
    ASSERT_TRUE(containers->is_profile_hydrated());
    auto backpack = containers->get_backpack();
    auto warehouse = containers->get_warehouse();
    // The slots are shared pointers: each item goes into the warehouse before its backpack slot is
    // cleared, so it always has an owner.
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
    // One sword and two moved items. A stale backpack list would give 3 here while the warehouse
    // also held 2, doubling the wood and the stone.
    EXPECT_EQ(count_items(containers->get_backpack()), 1);
    EXPECT_EQ(count_items(containers->get_warehouse()), 2);
}

TEST_F(Inventories, BeforeHydrationAnEmptyOrFreshBackpackKeepsTheSavedOne) {
    write_save({{K::VERSION, 1},
                {K::INVENTORY_SLOTS, Json::array({entry(WOOD, 5), entry(STONE, 2)})},
                {K::WAREHOUSE_SLOTS, Json::array({entry(GEM)})},
                {K::WAREHOUSE_SIZE, 40},
                {K::STARTER_SWORD_GRANTED, true}});
    // No session is begun, so nothing has been filled from the save when the write below happens.
    start();
    // The body's own inventories are still the fresh ones; the write fires before the scene hydrates.
    body.backpack = inventory({slot(SWORD)});
    manager->set_player(&body);
    manager->add_coins(10);
    // The patch has nothing to do with inventories, but each write gathers them as well, which is
    // where the sword-only backpack could displace the saved list. Forcing it puts the result in
    // the file at once.
    ASSERT_TRUE(manager->merge_profile_and_save(Json{{"probe", 1}}, true));
    const Json saved = read_save();
    EXPECT_EQ(paths(saved[K::INVENTORY_SLOTS]), (std::vector<std::string>{WOOD, STONE}));
    EXPECT_EQ(paths(saved[K::WAREHOUSE_SLOTS]), std::vector<std::string>{GEM});
    EXPECT_EQ(saved[K::WAREHOUSE_SIZE], 40);
    // The save names no coins, so the wallet starts at 300, and 300 + 10 = 310. The wallet is
    // written even though the inventories are held back.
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

    // Three forms of slot list in one profile: an object with index keys, a string containing
    // JSON, and a plain number, which is unusable. The coins equal the starting wallet on purpose,
    // to see whether an unchanged value still signals.
    const Json data = {
        {K::INVENTORY_SLOTS, Json{{"0", entry(WOOD)}, {"1", entry(STONE)}, {"2", nullptr}, {"10", entry(GEM)}}},
        {K::EQUIP_SLOTS, std::string("[{\"item_path\":\"res://resources/equip/helmet/铁盔\"}]")},
        {K::WAREHOUSE_SLOTS, 5},
        {K::COINS, 300}};
    {
        LogCapture log;
        // The result is true although the warehouse list was skipped: one unusable list does not
        // stop the others.
        ASSERT_TRUE(manager->apply_profile_inventories_from_data(data));
        EXPECT_TRUE(log.contains("PlayerManager: skipped inventory apply because saved slots are not an array"));
    }
    // Keys in numeric order: 0, 1, 2, 10.
    ASSERT_TRUE(backpack->slot_datas[0] && backpack->slot_datas[1] && backpack->slot_datas[3]);
    // Entries are placed by their rank, not by their key, so key 10 lands in slot 3. In text order
    // 10 would come before 2, putting the gem in slot 2 and the empty entry in slot 3.
    EXPECT_EQ(backpack->slot_datas[0]->get_item_data()->get_template_path(), WOOD);
    EXPECT_EQ(backpack->slot_datas[1]->get_item_data()->get_template_path(), STONE);
    EXPECT_EQ(backpack->slot_datas[2], nullptr);
    EXPECT_EQ(backpack->slot_datas[3]->get_item_data()->get_template_path(), GEM);
    // The saved list has one entry, yet the equip inventory ends up with its six slots.
    EXPECT_EQ(equip->get_slot_count(), 6);
    ASSERT_TRUE(equip->slot_datas[0]);
    EXPECT_EQ(count_items(warehouse), 1); // a number leaves the inventory as it was
    EXPECT_EQ(coin_signals, 1);           // signalled even though the value did not change
    EXPECT_EQ(trash, 1);

    // A key present with null clears the inventory, as an empty list does.
    ASSERT_TRUE(manager->apply_profile_inventories_from_data({{K::INVENTORY_SLOTS, nullptr}}));
    EXPECT_EQ(count_items(backpack), 0);
    // The restore needs the equip inventory as well as the backpack. Without it the call returns
    // false and warns, even though the same data was accepted above.
    manager->register_equip_inventory(nullptr);
    LogCapture log;
    EXPECT_FALSE(manager->apply_profile_inventories_from_data(data));
    EXPECT_TRUE(log.contains("PlayerManager: inventories not restored"));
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
    // Both must hold an item beforehand; with empty inventories, a replacement by fresh ones would
    // not show in the saved lists.
    ASSERT_EQ(count_items(warehouse), 1);
    ASSERT_EQ(count_items(box), 1);
    manager->register_warehouse_inventory(nullptr);
    manager->register_planting_box_inventory(nullptr);
    EXPECT_EQ(containers->get_warehouse(), warehouse);
    EXPECT_EQ(containers->get_planting_box(), box);
    EXPECT_EQ(manager->get_registered_warehouse_inventory(), warehouse);
    // Equal pointers show only that the objects stayed; the save shows that their contents still
    // reach the file.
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
        // Nothing is registered and no body is given, so there is nothing to resolve and the save
        // is refused even though it is forced.
        EXPECT_FALSE(manager->persist_player_inventories_immediately(nullptr, true));
        EXPECT_TRUE(log.contains("PlayerManager: inventories not saved"));
    }
    manager->register_player_inventory(backpack);
    manager->register_equip_inventory(equip);
    {
        LogCapture log;
        // Backpack and equip are known by now; what is missing is the warehouse. The same call
        // succeeds once one is registered below.
        EXPECT_FALSE(manager->persist_menu_inventories(equip));
        EXPECT_TRUE(log.contains("PlayerManager: menu inventories not saved"));
    }
    manager->register_warehouse_inventory(inventory({slot(GEM)}));
    ASSERT_TRUE(manager->persist_menu_inventories(equip));
    // An unforced patch reaches the profile in memory first, so there is no file yet and the
    // checks read get_persisted_profile().
    EXPECT_FALSE(FileAccess::exists(K::SAVE_PATH));
    Json profile = manager->get_persisted_profile();
    EXPECT_EQ(paths(profile[K::INVENTORY_SLOTS]), std::vector<std::string>{WOOD});
    EXPECT_EQ(paths(profile[K::WAREHOUSE_SLOTS]), std::vector<std::string>{GEM});
    // A given backpack wins over the kept one.
    ASSERT_TRUE(manager->persist_menu_inventories(equip, inventory({slot(STONE)})));
    EXPECT_EQ(paths(manager->get_persisted_profile()[K::INVENTORY_SLOTS]), std::vector<std::string>{STONE});

    // The kept backpack is changed to see whether the stone backpack given above replaced it. It
    // did not: the immediate save writes the wood and this gem, so a given backpack counts for
    // that one call only.
    backpack->slot_datas[1] = slot(GEM);
    ASSERT_TRUE(manager->persist_player_inventories_immediately(nullptr, true));
    EXPECT_EQ(paths(read_save()[K::INVENTORY_SLOTS]), (std::vector<std::string>{WOOD, GEM}));
}

TEST_F(Inventories, ImmediateSaveDuringASessionHandsTheBodyTheGlobalInventories) {
    start_session(
        {{K::VERSION, 1}, {K::INVENTORY_SLOTS, Json::array({entry(WOOD)})}, {K::STARTER_SWORD_GRANTED, true}});
    FakeBody other;
    // The body has to start with a different backpack, or the equality after the save would prove
    // nothing.
    ASSERT_NE(other.backpack, containers->get_backpack());
    ASSERT_TRUE(manager->persist_player_inventories_immediately(&other, true));
    // The save also rebinds the body to the global inventories, so that later changes through the
    // body reach the objects the session saves.
    EXPECT_EQ(other.backpack, containers->get_backpack());
    EXPECT_EQ(other.equip, containers->get_equip());
    EXPECT_EQ(paths(read_save()[K::INVENTORY_SLOTS]), std::vector<std::string>{WOOD});
}

// Without a host, a session or a bound body the save chain gives what was registered, and nothing when
// nothing was: the write then keeps the saved inventories.
TEST_F(Inventories, SaveChainWithoutAnyBindingKeepsTheSavedInventories) {
    write_save({{K::VERSION, 1}, {K::INVENTORY_SLOTS, Json::array({entry(WOOD)})}, {K::STARTER_SWORD_GRANTED, true}});
    start(false);
    EXPECT_EQ(manager->_resolve_save_player_inventory(), nullptr);
    EXPECT_EQ(manager->_resolve_save_equip_inventory(), nullptr);
    // An empty patch names no inventory keys, so merging it leaves the saved slots as they are. A
    // patch with empty lists would erase them.
    EXPECT_TRUE(manager->_collect_inventory_patch_for_storage().empty());
    manager->add_coins(5);
    manager->flush_profile_autosave_now();
    EXPECT_EQ(paths(read_save()[K::INVENTORY_SLOTS]), std::vector<std::string>{WOOD});
    // The wallet does not depend on the inventories: the starting 300 plus 5 is written all the
    // same.
    EXPECT_EQ(read_save()[K::COINS], 305);

    auto backpack = inventory({slot(GEM)});
    auto equip = std::make_shared<InventoryDataEquip>();
    manager->register_player_inventory(backpack);
    manager->register_equip_inventory(equip);
    // Registration alone is enough for the save chain here, with no session and no body bound.
    EXPECT_EQ(manager->_resolve_save_player_inventory(), backpack);
    EXPECT_EQ(manager->_resolve_save_equip_inventory(), equip);
    EXPECT_EQ(manager->get_active_equip_inventory(), equip);
}
