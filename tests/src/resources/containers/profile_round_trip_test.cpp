// A profile with a full backpack, equipment, warehouse and planting box goes through the real
// profile store to disk and back into fresh inventories unchanged.
#include <gtest/gtest.h>

#include "../items/item_test_fixture.hpp"
#include "../save/profile_test_support.hpp"
#include "engine/core/deferred.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_migrations.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_storage_manager.hpp"

using namespace item_test;

namespace {

// The player manager's save and load path as the container service expects it: the registered
// inventories are written through the store's inventory collector and filled from the profile.
struct ProfilePlayerManager : FakePlayerManager {
    // Borrowed and null until attach runs. The load methods below dereference it without a check,
    // so attach must come before the service hydrates.
    ProfileStorageManager* store = nullptr;
    std::shared_ptr<InventoryData> backpack, warehouse, planting_box;
    std::shared_ptr<InventoryDataEquip> equip_inv;

    // Both hooks capture this object, so the store may call them only while it is alive. One
    // supplies the inventory JSON, the other the current coin count.
    void attach(ProfileStorageManager* s) {
        store = s;
        store->set_write_hooks([this] { return collect(); }, [this] { return coins; });
    }
    // Gives an empty object until backpack and equipment are both registered. Past that check the
    // warehouse and planting box are dereferenced unchecked, so they must be registered by then
    // too.
    Json collect() const {
        if (!backpack || !equip_inv) return Json::object();
        return Json{{"version", 1},
                    {"inventory_slots", ItemPersistence::serialize_slots(backpack->slot_datas)},
                    {"equip_slots", ItemPersistence::serialize_slots(equip_inv->slot_datas)},
                    {"warehouse_slots", ItemPersistence::serialize_slots(warehouse->slot_datas)},
                    {"planting_box_slots", ItemPersistence::serialize_slots(planting_box->slot_datas)},
                    {"backpack_size", backpack->get_slot_count()},
                    {"warehouse_size", warehouse->get_slot_count()},
                    {"coins", coins}};
    }
    void register_player_inventory(const std::shared_ptr<InventoryData>& inv) override { backpack = inv; }
    void register_equip_inventory(const std::shared_ptr<InventoryDataEquip>& inv) override { equip_inv = inv; }
    void register_warehouse_inventory(const std::shared_ptr<InventoryData>& inv) override { warehouse = inv; }
    void register_planting_box_inventory(const std::shared_ptr<InventoryData>& inv) override { planting_box = inv; }
    void ensure_persisted_profile_loaded() override { store->ensure_loaded(); }
    // Rewrites the slots inside the registered inventory, so other holders of the same pointer see
    // the result. Size decides the slot count: with 3 saved entries and size 32, slots 0 to 2 are
    // decoded, 3 to 31 stay null, and entries past the size are dropped. The update signal goes
    // out once, after the last slot is in place.
    static void fill(const std::shared_ptr<InventoryData>& inv, const Json& saved, int64_t size) {
        inv->slot_datas.assign(static_cast<size_t>(size), nullptr);
        for (size_t i = 0; i < inv->slot_datas.size(); ++i) {
            inv->slot_datas[i] = i < saved.size() ? ItemPersistence::deserialize_slot(saved[i]) : nullptr;
        }
        inv->emit_inventory_updated();
    }
    bool apply_persisted_inventory_to_registered() override {
        if (!backpack || !equip_inv) return false;
        Json profile = store->get_profile();
        fill(backpack, JsonUtil::get_array(profile, "inventory_slots"),
             JsonUtil::get_int(profile, "backpack_size", 32));
        fill(equip_inv, JsonUtil::get_array(profile, "equip_slots"), InventoryDataEquip::SLOT_COUNT);
        fill(warehouse, JsonUtil::get_array(profile, "warehouse_slots"),
             JsonUtil::get_int(profile, "warehouse_size", 32));
        const Json& box = JsonUtil::get_array(profile, "planting_box_slots");
        // No size is saved for the planting box, so the array length gives it, with 32 as the
        // least: 40 saved slots give 40, an empty array gives 32. The cast is there because
        // std::max needs both arguments of one type.
        fill(planting_box, box, std::max<int64_t>(32, static_cast<int64_t>(box.size())));
        // The current amount is the default, so a profile without coins leaves the balance as it
        // was.
        coins = JsonUtil::get_int(profile, "coins", coins);
        return true;
    }
};

class ProfileRoundTrip : public ItemTest {
protected:
    void TearDown() override {
        ProfileMigrations::reset_hooks();
        MessageQueue::clear();
        ItemTest::TearDown();
    }
    // Lives for the whole test, past the end of the first run's block, so both runs share one user
    // folder.
    ScopedUserDir dir;
};

// Compares serialized slots, because the reloaded items are new objects and pointers could not
// match. The expected JSON is declared outside the first run's block and so outlives its
// inventories.
TEST_F(ProfileRoundTrip, FullInventoriesSurviveSaveAndReload) {
    LogCapture log; // the kept entry is reported each time it is read
    Json expected_backpack, expected_equip, expected_warehouse, expected_box;
    // An entry of a kind the item code does not know. It has to come back exactly as written, and
    // its valid base path must not turn it into a plain sword.
    const Json kept_entry = {{"kind", "relic_from_a_later_version"}, {"base_path", SWORD}, {"glow", 3}};
    {
        SceneTree tree;
        auto* store = tree.get_root()->make_child<ProfileStorageManager>();
        ProfilePlayerManager pm;
        pm.coins = 1234;
        pm.attach(store);
        ItemServices::set_player_manager(&pm);
        auto* service = tree.get_root()->make_child<InventoryContainerManager>();
        // Hydration comes before any slot is set, since filling from the profile overwrites every
        // slot.
        ASSERT_TRUE(service->force_hydrate_from_profile()); // an empty first profile

        auto backpack = service->get_backpack();
        backpack->resize_slot_count(32);
        // Amounts differ from slot to slot, so a shifted or swapped slot shows up: slot 3 gets
        // iron with 4, slot 4 coal with 5. Slots 4 to 10 are replaced below; the lock on slot 1
        // and the name on slot 3 sit outside that range and stay.
        for (int i = 0; i < 32; ++i) backpack->slot_datas[i] = slot(i % 2 ? IRON : COAL, 1 + i);
        backpack->slot_datas[1]->is_locked = true;
        backpack->slot_datas[3]->custom_name = "留着";
        auto fish = std::make_shared<SlotData>(copy_of(FISH), 1);
        fish->fish_weight_kg = 2.5;
        fish->fish_length_cm = 44.0;
        backpack->slot_datas[4] = fish;
        // The static cast checks nothing at run time, so SWORD has to load as a tool. The two
        // quench bonuses agree with the count of 2 set below them.
        auto forged = std::static_pointer_cast<ItemDataTool>(copy_of(SWORD));
        forged->affix_id = "sharp";
        forged->forged_quench_bonuses = {0.25, 0.2};
        forged->forged_quench_count = 2;
        forged->affix_power_mult = 1.45;
        forged->star_level = 2;
        forged->enhance_level = 7;
        backpack->slot_datas[5] = std::make_shared<SlotData>(forged, 1);
        auto wrapper = std::make_shared<ItemDataAffixedTool>();
        wrapper->base_tool = load_as<ItemDataTool>(SWORD);
        wrapper->template_item_path = SWORD;
        wrapper->affix_id = "keen";
        ItemServices::gear().refresh_item_presentation(*wrapper);
        backpack->slot_datas[6] = std::make_shared<SlotData>(wrapper, 1);
        // Built in code with no template path set, so its name, healing, buff and tier can only
        // come back from the save itself.
        auto brew = std::make_shared<ItemDataFood>();
        brew->name = "鱼汤";
        brew->stackable = true;
        brew->heal_percent = 0.3;
        brew->buff_id = "warm";
        brew->tier = ConsumableTier::SACRED;
        backpack->slot_datas[7] = std::make_shared<SlotData>(brew, 3);
        backpack->slot_datas[8] = slot(MIGHT, 9);
        backpack->slot_datas[9] = ItemPersistence::deserialize_slot(kept_entry);
        backpack->slot_datas[10] = slot(DALI, 2);

        auto equip = service->get_equip();
        equip->slot_datas[InventoryDataEquip::HELMET] = std::make_shared<SlotData>(copy_of(HELMET), 1);
        auto armor = copy_of(ARMOR);
        armor->star_level = 3;
        equip->slot_datas[InventoryDataEquip::ARMOR] = std::make_shared<SlotData>(armor, 1);
        equip->slot_datas[InventoryDataEquip::SHOES] = slot(SHOES, 1);

        auto warehouse = service->get_warehouse();
        // 48 differs from the default of 32, so the saved size has to be used on load. Only every
        // third slot is filled, which also checks that the empty ones between keep their places.
        warehouse->resize_slot_count(48);
        for (int i = 0; i < 48; i += 3) warehouse->slot_datas[i] = slot(POTION_A, 1 + i % 20);
        auto planting = service->get_planting_box();
        planting->resize_slot_count(40);
        // The last filled slot is 35, which would be lost if the box came back with the minimum of
        // 32 slots.
        for (int i = 0; i < 40; i += 5) planting->slot_datas[i] = slot(EGG, 5);

        expected_backpack = ItemPersistence::serialize_slots(backpack->slot_datas);
        expected_equip = ItemPersistence::serialize_slots(equip->slot_datas);
        expected_warehouse = ItemPersistence::serialize_slots(warehouse->slot_datas);
        expected_box = ItemPersistence::serialize_slots(planting->slot_datas);
        ASSERT_EQ(expected_backpack[9], kept_entry);
        EXPECT_TRUE(store->flush_full_sync());
        // The services hold a plain pointer to pm, which goes out of scope at the end of this
        // block.
        ItemServices::set_player_manager(nullptr);
    }

    // A new run: fresh store, fresh service, fresh inventories.
    SceneTree tree;
    auto* store = tree.get_root()->make_child<ProfileStorageManager>();
    ProfilePlayerManager pm;
    // This manager's coins are left unset, so the 1234 checked below has to come from the profile.
    pm.attach(store);
    ItemServices::set_player_manager(&pm);
    auto* service = tree.get_root()->make_child<InventoryContainerManager>();
    ASSERT_TRUE(service->hydrate_from_profile_if_needed());
    EXPECT_EQ(ItemPersistence::serialize_slots(service->get_backpack()->slot_datas), expected_backpack);
    EXPECT_EQ(ItemPersistence::serialize_slots(service->get_equip()->slot_datas), expected_equip);
    EXPECT_EQ(ItemPersistence::serialize_slots(service->get_warehouse()->slot_datas), expected_warehouse);
    EXPECT_EQ(ItemPersistence::serialize_slots(service->get_planting_box()->slot_datas), expected_box);
    EXPECT_EQ(pm.coins, 1234);
    // Equal JSON alone would not prove that an item was decoded, since an unknown entry is also
    // written back unchanged. The casts show that real tool and food objects were rebuilt.
    auto sword = std::dynamic_pointer_cast<ItemDataTool>(service->get_backpack()->slot_datas[5]->get_item_data());
    ASSERT_TRUE(sword);
    EXPECT_EQ(sword->enhance_level, 7);
    auto pill = std::dynamic_pointer_cast<ItemDataFood>(service->get_backpack()->slot_datas[10]->get_item_data());
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->template_item_path, DALI);
    // Written once more, the save is the same.
    EXPECT_TRUE(store->flush_full_sync());
    Json disk;
    // Reads the file directly instead of asking the store, so the check covers what reached the
    // disk and not what is held in memory.
    ProfileSaveCodec::read_file_text(ProfileKeys::SAVE_PATH, &disk);
    EXPECT_EQ(disk["inventory_slots"], expected_backpack);
    EXPECT_EQ(disk["warehouse_slots"], expected_warehouse);
    ItemServices::set_player_manager(nullptr);
}

} // namespace
