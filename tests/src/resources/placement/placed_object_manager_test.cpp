// Placed-object records: limits per kind over both realms, the content fields of new records, pick-up
// reasons and the order in which a pick-up saves, live contents reaching the disk, spawning a realm,
// content updates and the read-only snapshot.
#include <gtest/gtest.h>

#include "engine/scene/node2d.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/interactable/fish_barrel/fish_barrel.hpp"
#include "src/scenes/interactable/placed_armor_stand/placed_armor_stand.hpp"
#include "src/scenes/interactable/placed_chest/placed_chest.hpp"
#include "tests/src/resources/placement/placement_test_support.hpp"

namespace {
constexpr const char* POTION = "res://resources/items/consumables/普通治疗药水";
constexpr const char* HELMET = "res://resources/equip/helmet/铁盔";
constexpr const char* CHEST_ITEM = "res://resources/items/placeables/storage_chest";

// A game scene's placement mode, as far as the placed objects reach it.
struct FakeHost : Node, PlacementModeHost {
    // The tests set this flag directly; placing and confirming always answer false here, so the
    // host never changes the records.
    bool active = false;
    bool try_begin_placement(const std::shared_ptr<SlotData>&, int, const std::shared_ptr<InventoryData>&) override {
        return false;
    }
    bool is_placement_mode_active() const override { return active; }
    bool confirm_placement() override { return false; }
    void cancel_placement_mode() override { active = false; }
};

// Joining the game group is what lets the manager find the host. The parent owns the node and the
// returned pointer does not, so it is valid only while the node lives.
FakeHost* add_host(Node* parent, bool active) {
    auto* host = parent->make_child<FakeHost>();
    host->active = active;
    host->add_to_group(GameGroups::GAME);
    return host;
}

class PlacedObjects : public ::testing::Test {
protected:
    // The services must be declared before `m`: members are initialised in declaration order, and
    // the reference is bound to the manager inside `s`.
    PlacementServices s;
    PlacedObjectManager& m = *s.placed;
    Node2D* level = nullptr;

    void SetUp() override { level = s.tree->get_root()->make_child<Node2D>(); }
    // Adds up quantities, not slots, and skips empty entries. Items are matched by template path,
    // so separate copies of one item count together.
    int64_t count_in(const std::shared_ptr<InventoryData>& inv, const std::string& path) {
        int64_t n = 0;
        for (const SlotRef& slot : inv->slot_datas)
            if (slot && slot->has_item() && slot->get_item_data()->get_template_path() == path)
                n += slot->get_quantity();
        return n;
    }
};

// The loop places ten chests in the main realm and nine in heaven. The shared limit of 20 is then
// reached with one more, although neither realm holds 20 itself. A refused add is reported by an
// empty id.
TEST_F(PlacedObjects, TheLimitCountsBothRealmsPerKindAndNamesTheKind) {
    for (int i = 0; i < 19; ++i)
        ASSERT_FALSE(m.add_object("storage_chest", {float(i), 0.0f}, -1, i % 2 ? "heaven" : "main").empty());
    EXPECT_TRUE(m.can_add_placeable("storage_chest"));
    EXPECT_FALSE(m.add_object("storage_chest", {}).empty()); // the 20th
    EXPECT_FALSE(m.can_add_placeable("storage_chest"));
    EXPECT_TRUE(m.add_object("storage_chest", {}).empty());
    EXPECT_EQ(m.count_by_placeable_id("storage_chest"), 20);
    // Another kind has its own count, so a full set of storage chests does not block the legendary
    // ones.
    EXPECT_TRUE(m.can_add_placeable("legendary_storage_chest"));
    EXPECT_EQ(m.get_placeable_limit_block_message("storage_chest"), "储物箱已达放置上限（20）");
    // An unlisted kind can never be added and is named by the fallback.
    EXPECT_FALSE(m.can_add_placeable("rocket"));
    EXPECT_FALSE(m.can_add_placeable(""));
    // An empty kind is refused by can_add_placeable but not by can_add_more, so one call cannot
    // stand in for the other.
    EXPECT_TRUE(m.can_add_more(""));
    EXPECT_EQ(m.get_placeable_limit_block_message("rocket"), "建筑已达放置上限（20）");
}

// A slot count of -1 asks for the kind's default, such as 32 for a storage chest. Chests honour a
// given count, while an armor stand keeps its six entries when asked for 40 and a stele ignores
// the count altogether.
TEST_F(PlacedObjects, NewRecordsCarryTheirKindsContentAndReachTheDiskAtOnce) {
    struct {
        const char* kind;
        int64_t slot_count;
        const char* field;
        size_t entries;
    } cases[] = {
        {"storage_chest", -1, "slots", 32},     {"storage_chest", 10, "slots", 10},
        {"roulette_wheel", -1, "slots", 1},     {"armor_stand", 40, "equip_slots", 6},
        {"weapon_rack", -1, "weapon_slots", 6}, {"teleport_stele", 5, nullptr, 0},
        {"light_stone_wall", -1, nullptr, 0},
    };
    for (const auto& c : cases) {
        const std::string id = m.add_object(c.kind, {3.0f, 4.0f}, c.slot_count, "main");
        ASSERT_FALSE(id.empty()) << c.kind;
        const Json* record = m.find_record(id);
        ASSERT_NE(record, nullptr);
        // Each record may hold its own content field and no other; a null field in the table means
        // it holds none of the three.
        for (const char* field : {"slots", "equip_slots", "weapon_slots"}) {
            if (c.field != nullptr && std::string(field) == c.field) {
                ASSERT_TRUE((*record)[field].is_array()) << c.kind;
                EXPECT_EQ((*record)[field].size(), c.entries) << c.kind;
                for (const Json& e : (*record)[field]) EXPECT_TRUE(e.is_null());
            } else {
                EXPECT_FALSE(record->contains(field)) << c.kind << " " << field;
            }
        }
        bool on_disk = false;
        // The saved records are read straight after the add, with no flush between, so the add
        // itself must have written them.
        for (const Json& saved : s.saved_records()) on_disk = on_disk || saved["id"] == id;
        EXPECT_TRUE(on_disk) << c.kind;
    }
}

// A refused pick-up must change nothing, so the cases share one backpack with free slots and one
// pair of objects. The counts at the end show that no earlier row moved an item or removed a
// record.
TEST_F(PlacedObjects, PickupReasonsAreCheckedBeforeAnythingMoves) {
    auto backpack = PlacementServices::inventory(4);
    auto full_chest = PlacementServices::inventory(4);
    full_chest->slot_datas[2] = PlacementServices::slot(POTION);
    const std::string chest = m.add_object("storage_chest", {});
    const std::string stand = m.add_object("armor_stand", {});
    auto* stand_node = level->make_child<PlacedArmorStand>();
    stand_node->setup_from_save(stand, *m.find_record(stand));
    // The helmet is put on the live node while the record still lists six empty entries. The
    // refusal therefore has to come from the registered node, not from the saved data.
    stand_node->equip_slots[0] = PlacementServices::slot(HELMET);
    m.register_runtime_node(stand, stand_node);

    struct {
        std::string id;
        std::shared_ptr<InventoryData> container;
        std::shared_ptr<InventoryData> player;
        const char* reason;
    } cases[] = {
        {chest, full_chest, backpack, "箱内还有物品，无法收起"},
        {chest, nullptr, backpack, "无法收起"},
        {stand, nullptr, backpack, "架上还有装备，无法收起"},
        {"no_such_id", PlacementServices::inventory(2), backpack, "无法收起"},
        {"", PlacementServices::inventory(2), backpack, "无法收起"},
        {chest, PlacementServices::inventory(2), nullptr, "无法收起"},
    };
    // A chest without a container gets the general refusal, because its contents cannot be
    // checked. The stand needs no container and can still name its equipment as the reason.
    for (const auto& c : cases) EXPECT_EQ(m.try_pickup_placed_object(c.id, c.container, c.player), c.reason) << c.id;
    EXPECT_EQ(m.get_object_count(), 2);
    EXPECT_EQ(count_in(backpack, CHEST_ITEM), 0);
}

// The container is empty, so the contents check passes and the single occupied backpack slot is
// what stops the pick-up. The record must survive, or the player would have neither chest nor
// item.
TEST_F(PlacedObjects, AFullBackpackKeepsTheObjectAndSaysSoOnce) {
    auto backpack = PlacementServices::inventory(1);
    backpack->slot_datas[0] = PlacementServices::slot(HELMET);
    const std::string chest = m.add_object("storage_chest", {});
    EXPECT_EQ(m.try_pickup_placed_object(chest, PlacementServices::inventory(3), backpack), "背包已满，无法收起");
    EXPECT_NE(m.find_record(chest), nullptr);
}

TEST_F(PlacedObjects, APickupsOneForcedWriteHoldsTheItemAndTheRemovedRecord) {
    auto backpack = PlacementServices::inventory(6);
    // Both player inventories are registered so that an assembled profile write can include them;
    // the later look for the chest in the saved slots depends on it.
    s.pm->register_player_inventory(backpack);
    s.pm->register_equip_inventory(std::make_shared<InventoryDataEquip>());
    const std::string chest = m.add_object("storage_chest", {10.0f, 20.0f});
    auto* node = level->make_child<PlacedChest>();
    node->setup_from_save(chest, *m.find_record(chest));
    m.register_runtime_node(chest, node);
    ASSERT_EQ(s.saved_records().size(), 1u);

    // The item must enter the backpack before the removal is written. In the other order, a stop
    // after the write would leave a save with neither the record nor the item.
    EXPECT_EQ(m.try_pickup_placed_object(chest, node->inventory_data, backpack), "");
    EXPECT_EQ(count_in(backpack, CHEST_ITEM), 1);
    // Only the removal's forced write has happened: the save file already has both changes.
    EXPECT_TRUE(s.saved_records().empty());
    Json disk = Json::object();
    ProfileSaveCodec::read_file_text(ProfileKeys::SAVE_PATH, &disk);
    EXPECT_NE(JsonUtil::stringify(disk[ProfileKeys::INVENTORY_SLOTS]).find("storage_chest"), std::string::npos);
    // The tree is stepped once before the node is checked, which gives a deferred removal time to
    // finish.
    s.tree->step(1);
    EXPECT_EQ(m.get_runtime_node(chest), nullptr);
    EXPECT_EQ(level->get_child_count(), 0);
}

TEST_F(PlacedObjects, LiveContentsReachTheDiskWithEveryAssembledWrite) {
    const std::string chest = m.add_object("storage_chest", {});
    auto* node = level->make_child<PlacedChest>();
    node->setup_from_save(chest, *m.find_record(chest));
    m.register_runtime_node(chest, node);
    // Put straight into the slot list: no change notice, so only the pre-write step can carry it.
    node->inventory_data->slot_datas[5] = PlacementServices::slot(POTION, 3);
    // The full sync has to gather live inventories before it writes: the record still holds an
    // empty slot 5, and the three potions exist only in the chest node.
    ASSERT_TRUE(autoload<ProfileStorageManager>()->flush_full_sync());
    const Json saved = s.saved_records();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["slots"][5]["quantity"], 3);
}

// The list mixes good records with a repeated id, an unknown kind, a coordinate that is text,
// another realm and an entry that is no record at all. Loading drops just the last one, which
// leaves five of six.
TEST_F(PlacedObjects, SpawningARealmLeavesOneNodePerRecordAndSkipsWhatItCannotBuild) {
    Json list = Json::array();
    list.push_back({{"id", "a"}, {"placeable_id", "storage_chest"}, {"x", 16}, {"y", 32}});
    list.push_back({{"id", "a"}, {"placeable_id", "armor_stand"}, {"x", 0}, {"y", 0}, {"realm", "main"}});
    list.push_back({{"id", "b"}, {"placeable_id", "rocket"}, {"x", 0}, {"y", 0}});
    list.push_back({{"id", "c"}, {"placeable_id", "armor_stand"}, {"x", "far"}, {"y", 8}, {"realm", "main"}});
    list.push_back({{"id", "d"}, {"placeable_id", "storage_chest"}, {"realm", "heaven"}});
    list.push_back("not a record");
    // The profile is patched first because the reload takes the manager's list from it.
    autoload<ProfileStorageManager>()->patch_keys(Json{{"placed_objects", list}});
    m.force_reload_from_profile();
    EXPECT_EQ(m.get_object_count(), 5);
    int connected = 0;
    // Each round builds "a" and "c" and calls the callback for both, which makes four calls. Two
    // children remain, so the second round must replace the earlier nodes instead of adding to
    // them.
    for (int round = 0; round < 2; ++round) {
        m.spawn_all_in_level(level, "main", [&](Node*) { ++connected; });
        s.tree->step(1);
    }
    EXPECT_EQ(connected, 4);
    ASSERT_EQ(level->get_child_count(), 2);
    // The first record with a repeated id wins: "a" is a chest at its own position, not the armor
    // stand listed later.
    auto* chest = dynamic_cast<PlacedChest*>(m.get_runtime_node("a"));
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->get_global_position(), Vector2(16, 32));
    auto* stand = dynamic_cast<PlacedArmorStand*>(m.get_runtime_node("c"));
    ASSERT_NE(stand, nullptr);
    // The unreadable x counts as 0 while the valid y is kept, so one bad coordinate does not cost
    // the player the object.
    EXPECT_EQ(stand->get_global_position(), Vector2(0, 8));
    EXPECT_EQ(m.get_runtime_node("d"), nullptr);
    // The unknown kind and the repeat stay in the save untouched.
    m.save_placed_objects();
    EXPECT_EQ(s.saved_records().size(), 5u);
}

TEST_F(PlacedObjects, EquipmentUpdatesAlwaysWriteSixEntries) {
    const std::string stand = m.add_object("armor_stand", {});
    // Two given slots are padded to six and eight are cut to six. The helmet at index 1 is inside
    // both lists, so it must survive either change.
    for (size_t given : {size_t(2), size_t(8)}) {
        std::vector<SlotRef> slots(given);
        slots[1] = PlacementServices::slot(HELMET);
        m.update_equip_slots(stand, slots);
        const Json& equip = (*m.find_record(stand))["equip_slots"];
        ASSERT_EQ(equip.size(), 6u);
        EXPECT_FALSE(equip[1].is_null());
        for (size_t i = 2; i < 6; ++i) EXPECT_TRUE(equip[i].is_null());
    }
}

// While a snapshot is loaded, adding, removing and picking up are refused and the profile patch is
// empty. That keeps the snapshot's records out of the player's own save, even through a full sync.
TEST_F(PlacedObjects, TheSnapshotIsReadOnly) {
    m.add_object("storage_chest", {});
    const size_t before = s.saved_records().size();
    m.load_snapshot(Json::array({Json{{"id", "x"}, {"placeable_id", "storage_chest"}}}));
    EXPECT_TRUE(m.add_object("storage_chest", {}).empty());
    EXPECT_FALSE(m.remove_object("x"));
    // The container is empty and the backpack has room, so this refusal comes from the snapshot
    // and not from the usual checks.
    EXPECT_EQ(m.try_pickup_placed_object("x", PlacementServices::inventory(2), PlacementServices::inventory(2)),
              "无法收起");
    EXPECT_TRUE(m.get_profile_patch().empty());
    ASSERT_TRUE(autoload<ProfileStorageManager>()->flush_full_sync());
    EXPECT_EQ(s.saved_records().size(), before);
    // Reloading from the profile ends the snapshot and brings back the player's own list.
    m.force_reload_from_profile();
    EXPECT_FALSE(m.is_using_snapshot());
    EXPECT_EQ(m.get_object_count(), int64_t(before));
}

TEST_F(PlacedObjects, BuildingSpacingLooksAtBuildingsOfTheSameRealmOnly) {
    m.add_object("light_defense_tower", {0.0f, 0.0f}, -1, "heaven");
    m.add_object("storage_chest", {100.0f, 0.0f}, -1, "heaven");
    Json list = Json::array({Json{{"id", "old"}, {"placeable_id", "light_stone_wall"}, {"x", 200}, {"y", 0}}});
    // The distance must be below the spacing to block: 31 is blocked and exactly 32 is free.
    EXPECT_TRUE(m.is_position_blocked_by_building({31.0f, 0.0f}, "heaven", 32.0));
    EXPECT_FALSE(m.is_position_blocked_by_building({32.0f, 0.0f}, "heaven", 32.0));
    // This point lies right on the chest, but a chest is no building for this check, and the tower
    // is 100 away.
    EXPECT_FALSE(m.is_position_blocked_by_building({100.0f, 0.0f}, "heaven", 32.0));
    EXPECT_FALSE(m.is_position_blocked_by_building({0.0f, 0.0f}, "main", 32.0));
    // The snapshot replaces the heaven records with one wall at x = 200, so the next question, 10
    // units away, can only be answered by that wall.
    m.load_snapshot(list);
    // A record saved without a realm counts as the own island's.
    EXPECT_TRUE(m.is_position_blocked_by_building({210.0f, 0.0f}, "main", 32.0));
}

// The fish barrel is a placed object like the chests: its record rebuilds a barrel with its slots, and the
// barrel's live inventory is the one the manager copies into the record.
TEST_F(PlacedObjects, AFishBarrelRecordBuildsABarrelThatKeepsItsSlots) {
    Json list = Json::array();
    list.push_back({{"id", "fb"}, {"placeable_id", "fish_barrel"}, {"x", 40}, {"y", 8}, {"realm", "main"}});
    autoload<ProfileStorageManager>()->patch_keys(Json{{"placed_objects", list}});
    m.force_reload_from_profile();
    m.spawn_all_in_level(level, "main", [](Node*) {});
    s.tree->step(1);
    auto* barrel = dynamic_cast<FishBarrel*>(m.get_runtime_node("fb"));
    ASSERT_NE(barrel, nullptr);
    EXPECT_EQ(barrel->get_global_position(), Vector2(40, 8));
    EXPECT_EQ(barrel->get_placed_id(), "fb");
    ASSERT_NE(barrel->inventory_data, nullptr);
    // The record lists no slots, so the barrel must fall back to its default count instead of
    // ending up with none.
    EXPECT_EQ(int64_t(barrel->inventory_data->slot_datas.size()), FishBarrel::DEFAULT_SLOT_COUNT);
    // Both must be the same object, not equal copies; otherwise changes made in the barrel would
    // not be seen by whoever reads placed_inventory().
    EXPECT_EQ(barrel->placed_inventory(), barrel->inventory_data);
}

// The host is kept between questions; whatever becomes of it, the answer is the game group's host of now.
TEST_F(PlacedObjects, PlacementFollowsTheGameGroupsHostWhenItGoesOrChanges) {
    EXPECT_FALSE(m.is_placement_mode_active()) << "no game scene";
    FakeHost* first = add_host(s.tree->get_root(), true);
    EXPECT_TRUE(m.is_placement_mode_active());

    // The first host stays alive and active in the tree, so a kept pointer to it would still
    // answer true. Group membership has to be checked again with each question.
    first->remove_from_group(GameGroups::GAME);
    FakeHost* second = add_host(s.tree->get_root(), false);
    EXPECT_FALSE(m.is_placement_mode_active()) << "the first host left the group";

    // remove_child hands back ownership and reset() frees the node at once. A kept raw pointer
    // would now dangle, so the manager must notice that the host is gone before using it.
    second->get_parent()->remove_child(second).reset();
    EXPECT_FALSE(m.is_placement_mode_active()) << "the second host was freed";
    first->add_to_group(GameGroups::GAME);
    EXPECT_TRUE(m.is_placement_mode_active()) << "the first host is back in the group";

    // Holding the returned owner keeps the first host alive outside the tree. The answer must turn
    // false because the host was detached, not because it was destroyed.
    auto detached = first->get_parent()->remove_child(first);
    EXPECT_FALSE(m.is_placement_mode_active()) << "the host left the tree";
    // The new host is added as active and switched off before the question, so the answer must
    // come from its present state.
    add_host(s.tree->get_root(), true)->active = false;
    EXPECT_FALSE(m.is_placement_mode_active());
}

} // namespace
