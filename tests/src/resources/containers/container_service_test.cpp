// The container service: sessions, the four persistent inventories, autosave rules, placed
// containers and world chests, shops and the save routes.
#include <gtest/gtest.h>

#include "../items/item_test_fixture.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/node.hpp"
#include "src/resources/containers/container_persist_router.hpp"
#include "src/resources/containers/container_ui_hooks.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/items/item_persistence.hpp"

using namespace item_test;

namespace {

// The player manager's registration side, recording what the service asks.
struct RecordingManager : FakePlayerManager {
    // Calls are kept in order, so a test can clear the list and then compare the exact sequence
    // one operation makes.
    std::vector<std::string> calls;
    // These two switches make the apply and verify steps of hydration fail on demand.
    bool apply_ok = true;
    bool verify_ok = true;
    void register_player_inventory(const std::shared_ptr<InventoryData>&) override { calls.push_back("reg_backpack"); }
    void register_equip_inventory(const std::shared_ptr<InventoryDataEquip>&) override { calls.push_back("reg_equip"); }
    void register_warehouse_inventory(const std::shared_ptr<InventoryData>&) override {
        calls.push_back("reg_warehouse");
    }
    void register_planting_box_inventory(const std::shared_ptr<InventoryData>&) override {
        calls.push_back("reg_planting");
    }
    bool apply_backpack_size_to(const std::shared_ptr<InventoryData>& inv) override {
        calls.push_back("size_backpack");
        // The resize is real, so tests can read the slot count afterwards. An inventory that
        // already has 32 slots is left untouched and still counts as success; the warehouse and
        // planting box work the same way with 40 and 8.
        return inv->get_slot_count() == 32 || inv->resize_slot_count(32);
    }
    bool apply_warehouse_size_to(const std::shared_ptr<InventoryData>& inv) override {
        calls.push_back("size_warehouse");
        return inv->get_slot_count() == 40 || inv->resize_slot_count(40);
    }
    bool apply_planting_box_size_to(const std::shared_ptr<InventoryData>& inv) override {
        calls.push_back("size_planting");
        return inv->get_slot_count() == 8 || inv->resize_slot_count(8);
    }
    void repair_persisted_warehouse_size() override { calls.push_back("repair_warehouse"); }
    void ensure_persisted_profile_loaded() override { calls.push_back("load"); }
    bool apply_persisted_inventory_to_registered() override {
        calls.push_back("apply");
        return apply_ok;
    }
    void reconcile_empty_persistent_containers_from_profile() override { calls.push_back("reconcile"); }
    bool verify_persistent_inventories_match_profile() override {
        calls.push_back("verify");
        return verify_ok;
    }
};

// Stands in for the inventory screen by remembering the owner and shop it was last handed;
// unbinding forgets the shop but leaves the title.
struct Screen : InventoryScreenHooks {
    Node* owner = nullptr;
    std::shared_ptr<InventoryData> shop;
    std::string title;
    void set_external_inventory(Node* o) override { owner = o; }
    void clear_external_inventory() override { owner = nullptr; }
    Node* get_external_inventory_owner() const override { return owner; }
    void bind_transaction_inventory(const std::shared_ptr<InventoryData>& s, const std::string& t) override {
        shop = s;
        title = t;
    }
    void unbind_transaction_inventory() override { shop = nullptr; }
};

// Being both a node and an inventory owner, one chest can be passed as a plain Node pointer and
// still be asked for its inventory and signal.
struct Chest : Node, ExternalInventoryOwner {
    std::shared_ptr<InventoryData> inventory;
    Signal<Node*> toggle_inventory;
    std::shared_ptr<InventoryData> get_inventory_data() const override { return inventory; }
    void set_inventory_data(std::shared_ptr<InventoryData> inv) override { inventory = std::move(inv); }
    // Hands out the chest's own signal, not a copy, so that connections made by the service are
    // the ones the test triggers.
    Signal<Node*>* toggle_inventory_signal() override { return &toggle_inventory; }
};

struct Host : Node, InventoryToggleHost {
    std::vector<Node*> toggled;
    void _on_inventory_toggled(Node* owner) override { toggled.push_back(owner); }
};

// Each call becomes one string of kind, id and slot count, such as "slots:a:3", so the route and
// the size are checked together.
struct Placed : PlacedObjectHooks {
    std::vector<std::string> calls;
    void update_slots(const std::string& id, const std::shared_ptr<InventoryData>& inv) override {
        calls.push_back("slots:" + id + ":" + std::to_string(inv->get_slot_count()));
    }
    void update_equip_slots(const std::string& id, const std::vector<SlotRef>& s) override {
        calls.push_back("equip:" + id + ":" + std::to_string(s.size()));
    }
    void update_weapon_slots(const std::string& id, const std::vector<SlotRef>& s) override {
        calls.push_back("weapons:" + id + ":" + std::to_string(s.size()));
    }
    bool try_begin_placement(const SlotRef&, int, InventoryData*) override { return false; }
};

class Containers : public ItemTest {
protected:
    RecordingManager recording;
    Placed placed;
    std::unique_ptr<InventoryContainerManager> service;
    // The template and both fakes have to be in place before the global inventories are built,
    // since the backpack is read from that template and sized through the player manager.
    void SetUp() override {
        ItemTest::SetUp();
        write("res://scenes/entities/player/test_inv",
              Json{{"class", "InventoryData"},
                   {"slot_count", 32},
                   {"slots", Json::array({Json{{"item_path", IRON}, {"quantity", 3}}})}});
        ItemServices::set_player_manager(&recording);
        ItemServices::set_placed_objects(&placed);
        service = std::make_unique<InventoryContainerManager>();
        service->ensure_global_inventories();
    }
    // The service goes first, while the fakes and the base fixture it may still refer to exist.
    void TearDown() override {
        service.reset();
        ItemTest::TearDown();
    }
};

TEST_F(Containers, GlobalInventoriesComeFromTheTemplatesAndSurviveSessions) {
    auto backpack = service->get_backpack();
    ASSERT_TRUE(backpack);
    EXPECT_EQ(backpack->get_slot_count(), 32);
    EXPECT_EQ(quantities(*backpack)[0], 3);
    // The backpack must be an object of its own; if it were the loaded template, every item picked
    // up would change the template too.
    EXPECT_NE(backpack.get(), ResourceLoader::load(InventoryContainerManager::BACKPACK_TEMPLATE_PATH).get());
    EXPECT_EQ(service->get_equip()->get_slot_count(), 6); // no equipment template: six empty slots

    Screen screen;
    // A screen and a shop are set up in the menu session so that starting the in-game session can
    // be seen to drop both, while the backpack stays the very same object.
    service->begin_session(InventoryContainerManager::SessionContext::MAIN_MENU);
    service->set_ui_host(nullptr, &screen);
    service->create_runtime_shop("npc:7", [] { return std::make_shared<InventoryData>(); });
    service->begin_session(InventoryContainerManager::SessionContext::IN_GAME);
    EXPECT_EQ(service->get_session_context(), InventoryContainerManager::SessionContext::IN_GAME);
    EXPECT_FALSE(service->get_runtime_shop("npc:7"));
    service->bind_transaction_shop(std::make_shared<InventoryData>(), "商店");
    EXPECT_FALSE(screen.shop); // the host was cleared
    EXPECT_EQ(service->get_backpack(), backpack);
    service->end_session();
    EXPECT_FALSE(service->is_session_active());
}

TEST_F(Containers, RegistrationRules) {
    LogCapture log;
    auto backpack = service->get_backpack();
    auto other = std::make_shared<InventoryData>();
    service->register_backpack(other);
    EXPECT_TRUE(log.contains("InventoryContainerManager.register_backpack: refusing to replace global backpack"));
    EXPECT_EQ(service->get_backpack(), backpack);
    EXPECT_EQ(recording.calls.back(), "size_backpack");
    service->register_equip(std::make_shared<InventoryDataEquip>());
    EXPECT_TRUE(log.contains("InventoryContainerManager.register_equip: refusing to replace global equip"));
    auto warehouse = std::make_shared<InventoryData>();
    // Unlike the backpack and equipment, the warehouse accepts an inventory from outside and
    // brings it to the manager's size.
    service->register_warehouse(warehouse);
    EXPECT_EQ(service->get_warehouse(), warehouse);
    EXPECT_EQ(warehouse->get_slot_count(), 40);
    recording.calls.clear();
    // Even a plain fetch repairs the stored size and then applies it, in that order, although the
    // warehouse already has its 40 slots.
    service->get_warehouse();
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"repair_warehouse", "size_warehouse"}));
    EXPECT_EQ(service->get_planting_box()->get_slot_count(), 8);
    recording.calls.clear();
    // The four inventories are handed over in this order with no sizing or loading in between.
    service->register_all_with_player_manager();
    EXPECT_EQ(recording.calls,
              (std::vector<std::string>{"reg_backpack", "reg_equip", "reg_warehouse", "reg_planting"}));
}

TEST_F(Containers, AutosaveWaitsForHydrationButCoinsDoNot) {
    service->get_warehouse(); // sized once, before anything counts
    service->bind_persistent_autosave();
    // Until the profile is loaded the backpack holds template contents, and a save now could put
    // them over the player's stored items.
    service->get_backpack()->emit_inventory_updated();
    EXPECT_EQ(recording.autosaves, 0);
    // Coins reach the autosave through the manager and not through an inventory, so they are not
    // held back by the missing hydration.
    recording.add_coins(5);
    EXPECT_EQ(recording.autosaves, 1);
    service->mark_profile_hydrated();
    service->get_backpack()->emit_inventory_updated();
    // The count goes from 1 to 3, one for each inventory. The fetch must not resize again here, or
    // the resize could add a save of its own.
    service->get_warehouse()->emit_inventory_updated();
    EXPECT_EQ(recording.autosaves, 3);
    // Switching autosave off silences both routes, inventory updates and coins, so the count stays
    // at 3.
    service->set_autosave_enabled(false);
    service->get_backpack()->emit_inventory_updated();
    recording.add_coins(5);
    EXPECT_EQ(recording.autosaves, 3);
    // Binding twice never listens twice.
    service->set_autosave_enabled(true);
    service->bind_persistent_autosave();
    service->bind_persistent_autosave();
    // One update adds exactly one save, from 3 to 4; a second listener left over from the repeated
    // binding would push it higher.
    service->get_equip()->emit_inventory_updated();
    EXPECT_EQ(recording.autosaves, 4);
}

TEST_F(Containers, AutosaveFollowsThePlayersOwnInventoriesOutsideASession) {
    service->mark_profile_hydrated();
    FakeHolder player;
    player.backpack = inventory(4);
    player.equip = std::make_shared<InventoryDataEquip>();
    // Given a holder while no session runs, the binding listens to the holder's inventories, so an
    // update of the global backpack counts for nothing.
    service->bind_persistent_autosave(&player);
    service->get_backpack()->emit_inventory_updated();
    EXPECT_EQ(recording.autosaves, 0);
    player.backpack->emit_inventory_updated();
    EXPECT_EQ(recording.autosaves, 1);
    // Assigning the global inventories to the player replaces its own.
    recording.player = &player;
    // The player receives the global objects themselves, not copies, so a change through either
    // side is the same change.
    service->assign_global_inventories_to_player(&player);
    EXPECT_EQ(player.backpack, service->get_backpack());
    EXPECT_EQ(player.equip, service->get_equip());
    // A holder that says it is no longer valid must not be made the manager's player.
    player.valid = false;
    recording.player = nullptr;
    service->bind_player_from_node(&player);
    EXPECT_EQ(recording.player, nullptr);
}

TEST_F(Containers, Hydration) {
    ItemServices::set_player_manager(nullptr);
    // With no player manager there is no profile to read from, which counts as a failure and not
    // as an empty profile.
    EXPECT_FALSE(service->force_hydrate_from_profile());
    ItemServices::set_player_manager(&recording);
    recording.apply_ok = false;
    // A failed apply leaves the hydrated flag unset, so a later call can try again.
    EXPECT_FALSE(service->hydrate_from_profile_if_needed());
    EXPECT_FALSE(service->is_profile_hydrated());
    recording.apply_ok = true;
    // Here the apply step succeeds but the result does not match the profile. That still counts as
    // a failure and is logged.
    recording.verify_ok = false;
    {
        LogCapture log;
        EXPECT_FALSE(service->force_hydrate_from_profile());
        EXPECT_TRUE(log.contains(
            "InventoryContainerManager: hydrate left persistent inventories empty while profile has items"));
    }
    recording.verify_ok = true;
    recording.calls.clear();
    EXPECT_TRUE(service->force_hydrate_from_profile());
    EXPECT_TRUE(service->is_profile_hydrated());
    EXPECT_EQ(recording.calls.front(), "reg_backpack");
    // Registration comes first because the apply step writes into registered inventories. The tail
    // is fixed too: load, apply, fill in what stayed empty, and only then verify the outcome.
    EXPECT_EQ(std::vector<std::string>(recording.calls.end() - 4, recording.calls.end()),
              (std::vector<std::string>{"load", "apply", "reconcile", "verify"}));
    recording.calls.clear();
    // Once hydrated, the "if needed" form returns success without a single call to the manager, so
    // it cannot overwrite items gained since.
    EXPECT_TRUE(service->hydrate_from_profile_if_needed());
    EXPECT_TRUE(recording.calls.empty());
    // Clearing the flag makes the next hydration do the full work again.
    service->reset_global_profile_hydration();
    EXPECT_FALSE(service->is_profile_hydrated());
}

TEST_F(Containers, PlacedStorageSizes) {
    Json ten = Json::array();
    // Quantities run from 1 to 10, so index 9 must hold 10 and index 10 is the first slot beyond
    // the saved list.
    for (int i = 0; i < 10; ++i) ten.push_back(Json{{"item_path", IRON}, {"quantity", i + 1}});
    auto legendary = service->create_placed_storage_inventory(
        "p1", Json{{"placeable_id", "legendary_storage_chest"}, {"slots", ten}});
    // The size comes from the kind of chest, not from the ten saved entries; the other 54 slots
    // are empty.
    EXPECT_EQ(legendary->get_slot_count(), 64);
    EXPECT_EQ(quantities(*legendary)[9], 10);
    EXPECT_EQ(quantities(*legendary)[10], 0);
    Json eighty = Json::array();
    // Eighty saved slots are more than the chest would otherwise have, so the inventory grows to
    // 80 and none of them is cut off.
    for (int i = 0; i < 80; ++i) eighty.push_back(nullptr);
    EXPECT_EQ(service->create_placed_storage_inventory("p2", Json{{"placeable_id", "storage_chest"}, {"slots", eighty}})
                  ->get_slot_count(),
              80);
    EXPECT_EQ(service->create_placed_storage_inventory("p3", Json{{"placeable_id", "lamp"}})->get_slot_count(), 16);
    // Text where the slot list should be is passed over, and a record without a placeable id gets
    // 32 slots, not the 16 of the lamp.
    EXPECT_EQ(service->create_placed_storage_inventory("p4", Json{{"slots", "broken"}})->get_slot_count(), 32);
    EXPECT_EQ(service->create_placed_fish_barrel_inventory("f1", Json::object())->get_slot_count(), 32);
    // A request for zero slots is raised to one.
    EXPECT_EQ(service->create_placed_storage_new("p5", 0)->get_slot_count(), 1);
    // The factory decides the class, and the returned inventory keeps it behind the base pointer.
    auto equip_class =
        service->create_placed_storage_new("p6", 6, [] { return std::make_shared<InventoryDataEquip>(); });
    EXPECT_TRUE(std::dynamic_pointer_cast<InventoryDataEquip>(equip_class));
}

TEST_F(Containers, StandsAndRacks) {
    // Position decides the slot: the nulls keep their places, so the shoes stay at index 5.
    Json six = Json::array({Json{{"item_path", HELMET}}, Json{{"item_path", ARMOR}}, nullptr, nullptr, nullptr,
                            Json{{"item_path", SHOES}}});
    auto stand = service->create_armor_stand_handle("s1", Json{{"equip_slots", six}});
    ASSERT_EQ(stand->equip_slots.size(), 6u);
    EXPECT_TRUE(stand->equip_slots[5] && stand->equip_slots[5]->has_item());
    // This record has a list of only four, with the helmet and armour under keys of their own.
    // Both are placed into the slots that the list leaves null.
    Json four = Json::array({nullptr, nullptr, nullptr, Json{{"item_path", SHOES}}});
    auto old_stand = service->create_armor_stand_handle("s2", Json{{"equip_slots", four},
                                                                   {"helmet_slot", Json{{"item_path", HELMET}}},
                                                                   {"armor_slot", Json{{"item_path", ARMOR}}}});
    EXPECT_TRUE(old_stand->equip_slots[InventoryDataEquip::HELMET]->has_item());
    EXPECT_TRUE(old_stand->equip_slots[InventoryDataEquip::ARMOR]->has_item());
    // A short list keeps what it holds (the shoes at 3) and the rest is padded to six.
    ASSERT_EQ(old_stand->equip_slots.size(), 6u);
    EXPECT_TRUE(old_stand->equip_slots[3] && old_stand->equip_slots[3]->has_item());
    EXPECT_FALSE(old_stand->equip_slots[5]);
    // Without any saved data the handle still carries its id.
    EXPECT_EQ(service->create_armor_stand_handle("s3")->placed_id, "s3");

    Json five = Json::array({Json{{"item_path", SWORD}}, nullptr, nullptr, nullptr, nullptr});
    auto rack = service->create_weapon_rack_handle("r1", Json{{"weapon_slots", five}});
    ASSERT_EQ(rack->weapon_slots.size(), 6u);
    // A rack saved with five slots keeps its sword; the next sync no longer writes empties over it.
    EXPECT_TRUE(rack->weapon_slots[0] && rack->weapon_slots[0]->has_item());
    for (size_t i = 1; i < 6; ++i) EXPECT_FALSE(rack->weapon_slots[i]);
    // Entries that are not objects stay empty; entries past six are left out.
    Json odd = Json::array(
        {"oops", Json{{"item_path", SWORD}}, nullptr, nullptr, nullptr, nullptr, Json{{"item_path", SWORD}}});
    // The bad entry at 0 becomes an empty slot and does not shift the others, so the first sword
    // stays at 1. The second sword, at index 6, falls outside the rack.
    auto odd_rack = service->create_weapon_rack_handle("r2", Json{{"weapon_slots", odd}});
    ASSERT_EQ(odd_rack->weapon_slots.size(), 6u);
    EXPECT_FALSE(odd_rack->weapon_slots[0]);
    EXPECT_TRUE(odd_rack->weapon_slots[1] && odd_rack->weapon_slots[1]->has_item());
}

// What a weapon rack takes: every tool with a tool scene but the bare hand and the spawn tool, judged by
// the path its scene loads from; an affixed tool by its base tool, or its resolved tool without one.
TEST_F(Containers, RackItemsAreToolsWithASceneButTheHandAndTheSpawnTool) {
    // These tools exist only in memory and carry nothing but a name and a scene path, so the path
    // is what the answer depends on.
    auto tool_at = [](const std::string& scene_path) {
        auto t = std::make_shared<ItemDataTool>();
        t->name = "tool";
        t->tool_scene_path = scene_path;
        return std::static_pointer_cast<ItemData>(t);
    };
    // The wrapper gets no scene path of its own, so whatever the rack decides has to come from the
    // base tool.
    auto wrapped = [](std::shared_ptr<ItemDataTool> base) {
        auto w = std::make_shared<ItemDataAffixedTool>();
        w->name = "wrapper";
        w->affix_id = "sharp";
        w->base_tool = std::move(base);
        return std::static_pointer_cast<ItemData>(w);
    };
    // A wrapper whose base is gone, still naming the sword's template.
    auto baseless = std::make_shared<ItemDataAffixedTool>();
    baseless->name = "baseless";
    baseless->template_item_path = SWORD;
    struct Case {
        const char* what;
        std::shared_ptr<ItemData> item;
        bool fits;
    };
    // The wrapped sword and wrapped hand differ only in their base. The two rows with missing
    // scenes name the same folders as the refused tools and still fit.
    const Case cases[] = {
        {"sword", load(SWORD), true},
        {"affixed sword", wrapped(load_as<ItemDataTool>(SWORD)), true},
        {"affixed bare hand", wrapped(load_as<ItemDataTool>(HAND)), false},
        {"bare hand", load(HAND), false},
        {"spawn tool", tool_at("res://scenes/tools/spawn_tool_scene/spawn_tool"), false},
        {"axe", tool_at("res://scenes/tools/axe_scene/axe"), true},
        // A scene path that loads nothing gives no source path to judge: such a tool fits, whatever
        // folder its path names.
        {"missing scene in the hand's folder", tool_at("res://scenes/tools/hand_scene/old_hand"), true},
        {"missing scene in the spawn tool's folder", tool_at("res://scenes/tools/spawn_tool_scene/spawn"), true},
        {"tool without a scene", std::make_shared<ItemDataTool>(), false},
        {"ore", load(IRON), false},
        {"no item", nullptr, false},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since the check is the same for each of them.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WeaponRackContainerHandle::is_rack_item(c.item.get()), c.fits);
    }

    // The rack tool of a plain tool is the tool itself; of a wrapper, its base tool.
    std::shared_ptr<ItemData> sword = load(SWORD);
    // Raw addresses are compared, which shows that the tool itself is returned and not an equal
    // copy.
    EXPECT_EQ(WeaponRackContainerHandle::resolve_rack_tool(sword.get()).get(), sword.get());
    auto base = load_as<ItemDataTool>(SWORD);
    // The helper takes its own share of the pointer, so base stays usable for the comparison that
    // follows.
    std::shared_ptr<ItemData> wrapper = wrapped(base);
    EXPECT_EQ(WeaponRackContainerHandle::resolve_rack_tool(wrapper.get()).get(), base.get());
    // Without a base the wrapper's own resolution is asked, which reports the broken item and gives none.
    LogCapture log;
    EXPECT_EQ(WeaponRackContainerHandle::resolve_rack_tool(baseless.get()), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::ERROR, "ItemDataAffixedTool missing base_tool"));
    // The earlier message is removed so that the next check can only be met by an error that
    // is_rack_item itself causes.
    log.clear();
    EXPECT_FALSE(WeaponRackContainerHandle::is_rack_item(baseless.get()));
    EXPECT_TRUE(log.contains(LogLevel::ERROR, "ItemDataAffixedTool missing base_tool"));
}

TEST_F(Containers, WorldChestsTakeTheGivenSlots) {
    std::vector<SlotRef> forty;
    // Quantities run from 1 to 40, so each slot can be told apart by its place in the list.
    for (int i = 0; i < 40; ++i) forty.push_back(slot(IRON, i + 1));
    auto chest = service->create_deep_jungle_chest_inventory("k", forty);
    EXPECT_EQ(chest->get_slot_count(), 32);
    // The chest keeps the first 32 slots and drops the other 8. Index 31 is the same slot object
    // that was passed in, not a copy of it.
    EXPECT_EQ(chest->slot_datas[31], forty[31]);
    std::vector<SlotRef> five(forty.begin(), forty.begin() + 5);
    auto small = service->create_heaven_chest_inventory("k", five);
    // A short list is padded: five given slots, then empty ones from index 5 up to 32.
    EXPECT_EQ(small->get_slot_count(), 32);
    EXPECT_EQ(small->slot_datas[4], five[4]);
    EXPECT_FALSE(small->slot_datas[5]);
    // An empty id and an empty list still give a chest of full size.
    EXPECT_EQ(service->create_other_world_chest_inventory("", {})->get_slot_count(), 32);
}

TEST_F(Containers, SaveRoutes) {
    auto inv = inventory(3);
    // The first call lacks an id and the second an inventory, so neither may show up among the
    // recorded calls.
    service->notify_placed_inventory_changed("", inv);
    service->notify_placed_inventory_changed("a", nullptr);
    service->notify_placed_inventory_changed("a", inv);
    // A fish barrel is saved through the same route as placed storage and is recorded as
    // "slots:b:3".
    service->notify_fish_barrel_changed("b", inv);
    service->notify_armor_stand_changed("", {});
    // Six empty entries still count as six, so clearing a stand is passed on with its full size.
    service->notify_armor_stand_changed("c", std::vector<SlotRef>(6));
    service->notify_weapon_rack_changed("d", std::vector<SlotRef>(6));
    EXPECT_EQ(placed.calls, (std::vector<std::string>{"slots:a:3", "slots:b:3", "equip:c:6", "weapons:d:6"}));
    // A chest without an id is skipped for saving, and the same holds for marking it looted below.
    service->notify_deep_jungle_chest_changed("", inv);
    service->notify_deep_jungle_chest_changed("j1", inv);
    service->notify_other_world_chest_changed("o1", inv);
    service->notify_heaven_chest_changed("h1", inv);
    EXPECT_EQ(recording.chest_saves, (std::vector<std::string>{"deep:j1:3", "other:o1:3", "heaven:h1:3"}));
    service->mark_deep_jungle_chest_looted("");
    service->mark_deep_jungle_chest_looted("j1");
    service->mark_other_world_chest_looted("o1");
    service->mark_heaven_chest_looted("h1");
    EXPECT_EQ(recording.looted, (std::vector<std::string>{"deep:j1", "other:o1", "heaven:h1"}));
    // The player's own four kinds need no id, so empty metadata is enough, and each change asks
    // for one autosave.
    for (auto kind :
         {ContainerKinds::BACKPACK, ContainerKinds::EQUIP, ContainerKinds::WAREHOUSE, ContainerKinds::PLANTING_BOX}) {
        ContainerPersistRouter::persist_inventory_change(kind, inv, Json::object());
    }
    EXPECT_EQ(recording.autosaves, 4);
    // These kinds are not stored through this route even when a placed id is given: both counts
    // stay at 4. Stands and racks reach the placed objects through their own notify calls, which
    // take slot lists.
    for (auto kind : {ContainerKinds::RUNTIME_SHOP, ContainerKinds::ARMOR_STAND, ContainerKinds::WEAPON_RACK}) {
        ContainerPersistRouter::persist_inventory_change(kind, inv, Json{{"placed_id", "x"}});
    }
    EXPECT_EQ(placed.calls.size(), 4u);
    EXPECT_EQ(recording.autosaves, 4);
    ItemServices::set_placed_objects(nullptr);
    service->notify_placed_inventory_changed("a", inv); // no placed-object service: nothing, no crash
}

TEST_F(Containers, Shops) {
    // A shop needs a key, a factory, and a factory that returns something; each of these calls
    // lacks one of the three.
    EXPECT_FALSE(service->create_runtime_shop("", [] { return std::make_shared<InventoryData>(); }));
    EXPECT_FALSE(service->create_runtime_shop("npc:1", nullptr));
    EXPECT_FALSE(service->create_runtime_shop("npc:1", [] { return std::shared_ptr<InventoryData>(); }));
    service->create_runtime_shop("npc:1", [] { return std::make_shared<InventoryData>(); });
    // Creating a shop again under the same key replaces the first one.
    auto second = service->create_runtime_shop("npc:1", [] { return std::make_shared<InventoryData>(); });
    EXPECT_EQ(service->get_runtime_shop("npc:1"), second);
    {
        LogCapture log;
        auto stock = service->get_blacksmith_shop(); // no stock template here: an empty inventory
        EXPECT_TRUE(log.contains("BlacksmithShopData: missing template at"));
        EXPECT_EQ(service->get_runtime_shop("blacksmith"), stock);
        // Ending the session removes the shop from the runtime list, but the service still holds
        // the stock, so the next fetch returns the same object.
        service->end_session();
        EXPECT_FALSE(service->get_runtime_shop("blacksmith"));
        EXPECT_EQ(service->get_blacksmith_shop(), stock);
    }
    // The template is written only now, so the reset has to read it afresh to arrive at four slots
    // with a sword in the first.
    write(InventoryContainerManager::BLACKSMITH_TEMPLATE_PATH,
          Json{{"class", "InventoryData"},
               {"slot_count", 4},
               {"slots", Json::array({Json{{"item_path", SWORD}}, Json::object()})}});
    auto fresh = service->reset_blacksmith_shop();
    EXPECT_EQ(fresh->get_slot_count(), 4);
    EXPECT_TRUE(fresh->slot_datas[0]->has_item());
    service->reset_runtime_shops();
    // The test still holds the previous stock, so its address cannot be reused and a different
    // pointer does mean a new inventory.
    EXPECT_NE(service->get_blacksmith_shop(), fresh);
}

TEST_F(Containers, ExternalOwnersAndToggles) {
    Screen screen;
    Host host;
    Chest chest;
    chest.inventory = inventory(4);
    service->set_ui_host(&host, &screen);
    service->connect_external_owner(&chest);
    // Connecting the same owner twice must leave one connection, or a single press would toggle
    // the panel twice and so undo itself.
    service->connect_external_owner(&chest);
    chest.toggle_inventory.emit(&chest);
    EXPECT_EQ(host.toggled, (std::vector<Node*>{&chest}));
    std::vector<Node*> via_callback;
    // A callback takes the place of the host's own handler. The chest is not connected again, so
    // the new target is picked up by the existing connection.
    service->set_ui_host(&host, &screen, [&](Node* owner) { via_callback.push_back(owner); });
    chest.toggle_inventory.emit(&chest);
    EXPECT_EQ(via_callback.size(), 1u);
    EXPECT_EQ(host.toggled.size(), 1u);

    service->set_external_panel(&chest);
    EXPECT_EQ(screen.owner, &chest);
    Chest other;
    // Only the owner on display can clear the panel, so a chest closing late cannot shut another
    // one's view.
    service->clear_external_panel_for_owner(&other);
    EXPECT_EQ(screen.owner, &chest);
    service->clear_external_panel_for_owner(&chest);
    EXPECT_EQ(screen.owner, nullptr);

    // An ordinary chest resolves to itself.
    EXPECT_EQ(service->resolve_external_owner(&chest), &chest);
    Chest warehouse_node;
    // The node's name is what ties it to the global warehouse. It is given that inventory, and the
    // callback runs once for it.
    warehouse_node.set_name("Warehouse");
    int bound = 0;
    EXPECT_EQ(service->resolve_external_owner(&warehouse_node, [&](Node*) { ++bound; }), &warehouse_node);
    EXPECT_EQ(bound, 1);
    EXPECT_EQ(warehouse_node.inventory, service->get_warehouse());
    Chest box;
    // A planting box is recognised by its group, not by its name, and shares the one global
    // planting box inventory.
    box.add_to_group("planting_box");
    service->resolve_external_owner(&box);
    EXPECT_EQ(box.inventory, service->get_planting_box());
    EXPECT_EQ(service->resolve_external_owner(nullptr), nullptr);
}

} // namespace
