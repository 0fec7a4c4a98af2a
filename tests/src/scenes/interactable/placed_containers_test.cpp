// Chests, placed storage chests, armour stands and weapon racks: the lid, the toggle, the save hook, the
// label, and the stand's and rack's put-in and take-out rules with their messages.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/interactable/chest/chest.hpp"
#include "src/scenes/interactable/placed_armor_stand/placed_armor_stand.hpp"
#include "src/scenes/interactable/placed_chest/placed_chest.hpp"
#include "src/scenes/interactable/placed_weapon_rack/placed_weapon_rack.hpp"
#include "src/scenes/ui/pickup_feed/pickup_feed_ui.hpp"

namespace {

// These strings serve twice: as item_path in a saved record and as the template path that count()
// compares, so both uses have to match exactly.
constexpr const char* IRON_HELMET = "res://resources/equip/helmet/铁盔";
constexpr const char* SILVER_HELMET = "res://resources/equip/helmet/银盔";
constexpr const char* IRON_ARMOR = "res://resources/equip/armor/铁甲";
constexpr const char* NECKLACE = "res://resources/equip/necklace/铁项链";
constexpr const char* SWORD = "res://resources/tools/weapons/sword/长剑";
constexpr const char* DAGGER = "res://resources/tools/weapons/sword/匕首";
constexpr const char* POTION = "res://resources/items/consumables/普通治疗药水";

// The placed-object service's three routes, recorded.
class RecordingPlacedObjects : public PlacedObjectHooks {
public:
    // The ids are kept in call order, not just counted, so a test sees which record was saved and
    // how often.
    std::vector<std::string> slot_updates, equip_updates, weapon_updates;
    // Shared by the stand and the rack; the latest call overwrites it. It holds the same slot
    // objects as the sender, not copies of their contents.
    std::vector<std::shared_ptr<SlotData>> last_slots;
    void update_slots(const std::string& id, const std::shared_ptr<InventoryData>&) override {
        slot_updates.push_back(id);
    }
    void update_equip_slots(const std::string& id, const std::vector<std::shared_ptr<SlotData>>& slots) override {
        equip_updates.push_back(id);
        last_slots = slots;
    }
    void update_weapon_slots(const std::string& id, const std::vector<std::shared_ptr<SlotData>>& slots) override {
        weapon_updates.push_back(id);
        last_slots = slots;
    }
    bool try_begin_placement(const std::shared_ptr<SlotData>&, int, InventoryData*) override { return false; }
};

// Provides a small tree with the event node, the container manager and the pickup feed, while
// saves go to the recorder instead of a real service.
class PlacedContainers : public ::testing::Test {
protected:
    SceneTree tree;
    RecordingPlacedObjects placed;
    GameEvents* events = nullptr;
    PickupFeedUi* feed = nullptr;
    Node2D* level = nullptr;

    void SetUp() override {
        // The services are global, so leftovers of an earlier test are cleared before the recorder
        // goes in. This comes before the first node is made.
        ItemServices::reset();
        ItemServices::set_placed_objects(&placed);
        Node* root = tree.get_root();
        events = root->add_child(std::make_unique<GameEvents>());
        root->add_child(std::make_unique<InventoryContainerManager>());
        feed = root->make_child<CanvasLayer>()->make_child<PickupFeedUi>();
        level = root->make_child<Node2D>();
    }
    // ItemServices holds a bare pointer to the recorder, a member of this fixture. It must be
    // dropped before the members are destroyed, and the recorder goes before the tree because it
    // is declared later.
    void TearDown() override { ItemServices::reset(); }

    static SlotRef slot(const char* path, int64_t quantity = 1) {
        // The record is always read as a single unit and a pile is raised afterwards, so
        // slot(IRON_HELMET, 3) loads one helmet and then sets its quantity to 3. The null check
        // covers a record that yields no slot.
        SlotRef s = ItemPersistence::deserialize_slot(Json{{"item_path", path}, {"quantity", 1}});
        if (s && quantity > 1) s->set_pickup_quantity(quantity);
        return s;
    }
    static std::shared_ptr<InventoryData> backpack(std::vector<SlotRef> slots, size_t size) {
        auto inv = std::make_shared<InventoryData>();
        inv->slot_datas = std::move(slots);
        // Pads with empty slots up to the wanted size: five items and a size of 6 leave index 5
        // empty. A smaller size would cut items off.
        inv->slot_datas.resize(size);
        return inv;
    }
    // Adds up quantities, not slots, so a pile of three counts as 3. Empty slots are skipped.
    static int64_t count(const std::shared_ptr<InventoryData>& inv, const char* path) {
        int64_t n = 0;
        for (const SlotRef& s : inv->slot_datas)
            if (s && s->has_item() && s->get_item_data()->get_template_path() == path) n += s->get_quantity();
        return n;
    }
    // Hands the node to the level and steps the tree once before returning a plain pointer to it.
    template <class T>
    T* place(std::unique_ptr<T> node) {
        T* placed_node = level->add_child(std::move(node));
        tree.step(1);
        return placed_node;
    }
};

TEST_F(PlacedContainers, AChestTogglesTheScreenOnlyAsTargetAndItsLidNeverOpensTwice) {
    Chest* chest = place(std::make_unique<Chest>());
    EXPECT_TRUE(chest->is_in_group(GameGroups::GRAPPLE_BOX));
    EXPECT_TRUE(chest->is_in_group(GameGroups::INTERACTABLE));
    std::vector<Node*> toggled;
    auto* containers = autoload<InventoryContainerManager>();
    // The callback stands in for the inventory screen and notes which owner asked to be toggled.
    containers->set_ui_host(level, nullptr, [&](Node* owner) { toggled.push_back(owner); });
    containers->connect_external_owner(chest);
    containers->connect_external_owner(chest); // connected once
    // Not the target yet, so nothing may reach the callback. After the flag is set, a single entry
    // also proves that the doubled connection above counts once.
    chest->interact();
    EXPECT_TRUE(toggled.empty());
    chest->can_interact = true;
    chest->interact();
    ASSERT_EQ(toggled.size(), 1u);
    EXPECT_EQ(toggled[0], chest);

    chest->open_chest();
    EXPECT_TRUE(chest->is_open);
    EXPECT_EQ(chest->get_animation_player()->get_current_animation(), "open");
    // Stopping the animation gives a known idle state; if the next open_chest() started the lid
    // again, is_playing() would turn true.
    chest->get_animation_player()->stop();
    chest->open_chest(); // already open: no second open (and no second sound)
    EXPECT_FALSE(chest->get_animation_player()->is_playing());
    chest->close_chest();
    EXPECT_FALSE(chest->is_open);
    EXPECT_EQ(chest->get_animation_player()->get_current_animation(), "closed");
    // The lid runs while the inventory screen pauses the game.
    EXPECT_EQ(chest->get_animation_player()->get_process_mode(), Node::PROCESS_MODE_ALWAYS);
}

TEST_F(PlacedContainers, APlacedChestSavesEveryChangeIntoItsRecordAndShowsItsLabel) {
    PlacedChest* chest = place(std::make_unique<PlacedChest>());
    for (const char* group :
         {GameGroups::INTERACTABLE, GameGroups::EXTERNAL_INVENTORY, GameGroups::PLACED_OBJECT, GameGroups::GRAPPLE_BOX})
        EXPECT_TRUE(chest->is_in_group(group)) << group;
    EXPECT_FALSE(chest->get_name_label()->is_visible());

    chest->setup_new("p1", 0);
    ASSERT_NE(chest->inventory_data, nullptr);
    // With 0 as the second argument the chest still gets a usable inventory of one slot.
    EXPECT_EQ(chest->inventory_data->get_slot_count(), 1);
    // Were the hook added again, the single change below would be saved twice and the list would
    // read p1, p1.
    chest->set_inventory_data(chest->inventory_data); // the same inventory: still one hook
    chest->inventory_data->emit_inventory_updated();
    EXPECT_EQ(placed.slot_updates, (std::vector<std::string>{"p1"}));

    // The label has 17 characters. The sign above the chest drops the last one, while get_label()
    // still returns the whole text. The cut counts characters, not bytes, as each of these takes
    // three bytes in UTF-8.
    Json record = {{"placeable_id", "storage_chest"},
                   {"label", "一二三四五六七八九十甲乙丙丁戊己庚"},
                   {"slots", Json::array({Json{{"item_path", POTION}, {"quantity", 3}}})}};
    // Keeps the first inventory alive after the chest has let go of it, so that it can still emit
    // a change below.
    auto old_inventory = chest->inventory_data;
    chest->setup_from_save("p2", record);
    EXPECT_NE(chest->inventory_data, old_inventory);
    EXPECT_EQ(count(chest->inventory_data, POTION), 3);
    EXPECT_TRUE(chest->get_name_label()->is_visible());
    EXPECT_EQ(chest->get_name_label()->get_text(), "一二三四五六七八九十甲乙丙丁戊己"); // cut at 16 characters
    EXPECT_EQ(chest->get_label(), "一二三四五六七八九十甲乙丙丁戊己庚");
    old_inventory->emit_inventory_updated(); // the old inventory no longer reaches the record
    chest->inventory_data->emit_inventory_updated();
    EXPECT_EQ(placed.slot_updates, (std::vector<std::string>{"p1", "p2"}));

    chest->set_label("");
    EXPECT_FALSE(chest->get_name_label()->is_visible());
    // Without an id there is no record to write to, so the change is not saved and the count stays
    // at 2.
    chest->placed_id.clear();
    chest->inventory_data->emit_inventory_updated();
    EXPECT_EQ(placed.slot_updates.size(), 2u);
}

TEST_F(PlacedContainers, TheStandStoresGearOfItsSlotAndDrawsOnlyHelmetAndArmour) {
    PlacedArmorStand* stand = place(std::make_unique<PlacedArmorStand>());
    stand->setup_new("s1");
    EXPECT_EQ(stand->get_armor_anchor()->get_scale(), PlacedArmorStand::BODY_ARMOR_ANCHOR_SCALE);
    // Indices 0 and 1 are helmets, 2 the armour, 3 the necklace, 4 a potion and 5 is empty; the
    // cases below refer to them by number.
    auto bag = backpack({slot(IRON_HELMET), slot(SILVER_HELMET), slot(IRON_ARMOR), slot(NECKLACE), slot(POTION)}, 6);
    // The pointer is kept to prove later that the same object moved to the stand, and that no copy
    // lost its lock or name.
    SlotRef first_helmet = bag->slot_datas[0];
    first_helmet->is_locked = true;
    first_helmet->custom_name = "老伙计";

    struct Case {
        int64_t kind, slot_idx;
        const char* expected;
    };
    // In turn: armour offered as a helmet, a potion offered as armour, an empty backpack slot, an
    // index past the end of six, and slot kinds on either side of the valid 0 to 5. Each refusal
    // has to come back as a message.
    for (Case c : {Case{InventoryDataEquip::HELMET, 2, PlacedArmorStand::MSG_WRONG_SLOT},
                   Case{InventoryDataEquip::ARMOR, 4, PlacedArmorStand::MSG_WRONG_SLOT},
                   Case{InventoryDataEquip::HELMET, 5, "无效物品"}, Case{InventoryDataEquip::HELMET, 9, "无效物品"},
                   Case{6, 0, "无效槽位"}, Case{-1, 0, "无效槽位"}}) {
        EXPECT_EQ(stand->set_equip_from_player_slot(c.kind, bag.get(), c.slot_idx), c.expected)
            << c.kind << "/" << c.slot_idx;
    }
    // Six refusals and not one save: the record is written only after a real change.
    EXPECT_TRUE(placed.equip_updates.empty());

    // The very record moves, with its lock and name.
    EXPECT_EQ(stand->set_helmet_from_player_slot(bag.get(), 0), "");
    EXPECT_EQ(stand->equip_slots[InventoryDataEquip::HELMET], first_helmet);
    EXPECT_EQ(bag->slot_datas[0], nullptr);
    ASSERT_NE(stand->get_helmet_visual(), nullptr);
    EXPECT_EQ(stand->get_helmet_visual()->get_parent(), stand->get_helmet_anchor());

    // A second helmet puts the first back into the backpack.
    EXPECT_EQ(stand->set_helmet_from_player_slot(bag.get(), 1), "");
    // The exchange is complete: iron is back in the bag, silver has left it, and the stand holds
    // silver.
    EXPECT_EQ(count(bag, IRON_HELMET), 1);
    EXPECT_EQ(count(bag, SILVER_HELMET), 0);
    EXPECT_EQ(stand->get_slot_item_at(InventoryDataEquip::HELMET)->get_template_path(), SILVER_HELMET);

    EXPECT_EQ(stand->set_armor_from_player_slot(bag.get(), 2), "");
    EXPECT_NE(stand->get_armor_visual(), nullptr);
    // Remembered so that the last checks can tell a redrawn picture from one that was left in
    // place.
    Node* helmet_visual = stand->get_helmet_visual();
    EXPECT_EQ(stand->set_equip_from_player_slot(InventoryDataEquip::NECKLACE, bag.get(), 3), "");
    EXPECT_EQ(stand->get_slot_item_at(InventoryDataEquip::NECKLACE)->get_template_path(), NECKLACE);
    // Replaced pictures are gone only after the tree steps, so the children are counted
    // afterwards; each anchor must then hold exactly one.
    tree.step(1);
    // Nothing new for the necklace: still one helmet and one armour drawn.
    EXPECT_EQ(stand->get_helmet_anchor()->get_child_count(), 1);
    EXPECT_EQ(stand->get_armor_anchor()->get_child_count(), 1);
    // The pointer may dangle by now, so it is only tested for validity and not followed.
    EXPECT_FALSE(is_instance_valid(helmet_visual)); // redrawn after each change
    // Four successful stores make four saves: iron helmet, silver helmet, armour and necklace.
    EXPECT_EQ(placed.equip_updates, (std::vector<std::string>(4, "s1")));
    // Each save passes all six slots, empty ones included, and not just the one that changed.
    EXPECT_EQ(placed.last_slots.size(), 6u);
    EXPECT_FALSE(stand->can_pickup_placed_object());
}

TEST_F(PlacedContainers, TakingOutNeedsRoomAndAnEmptyStandCanBePickedUp) {
    PlacedArmorStand* stand = place(std::make_unique<PlacedArmorStand>());
    Json record = {{"equip_slots", Json::array({Json{{"item_path", IRON_HELMET}, {"quantity", 1}}})}};
    stand->setup_from_save("s2", record);
    ASSERT_NE(stand->get_helmet_equip(), nullptr);
    // The record lists a single slot, yet the stand fills up to six, so indexing by kind stays
    // within range for short records too.
    EXPECT_EQ(stand->equip_slots.size(), 6u);

    auto full = backpack({slot(POTION)}, 1);
    // The only backpack slot holds a potion. The helmet has to stay on the stand, and the refusal
    // is both returned and shown in the feed.
    EXPECT_EQ(stand->clear_helmet_to_inventory(full.get()), "背包已满");
    EXPECT_NE(stand->get_helmet_equip(), nullptr);
    ASSERT_EQ(feed->get_entry_count(), 1);
    EXPECT_EQ(feed->get_entry_text(0), "背包已满");
    // A null backpack is an error only when there is something to take out. The empty armour slot
    // on the next line returns success with the same null, so the slot is looked at first.
    EXPECT_EQ(stand->clear_helmet_to_inventory(nullptr), "背包无效");
    EXPECT_EQ(stand->clear_armor_to_inventory(nullptr), ""); // an empty slot: nothing to do
    EXPECT_TRUE(placed.equip_updates.empty());

    auto bag = backpack({}, 2);
    EXPECT_EQ(stand->clear_helmet_to_inventory(bag.get()), "");
    EXPECT_EQ(count(bag, IRON_HELMET), 1);
    // Only an empty stand may be picked up, so that no gear disappears with it; taking out the
    // last piece allows it.
    EXPECT_TRUE(stand->can_pickup_placed_object());
    EXPECT_EQ(placed.equip_updates, (std::vector<std::string>{"s2"}));

    // Without a record id the stand refuses to take gear; taking out still works but saves nothing.
    PlacedArmorStand* loose = place(std::make_unique<PlacedArmorStand>());
    EXPECT_EQ(loose->set_helmet_from_player_slot(bag.get(), 0), "无法装备");
    // The answer is the same with a null backpack, so the missing id is noticed before the
    // backpack is looked at.
    EXPECT_EQ(loose->set_helmet_from_player_slot(nullptr, 0), "无法装备");
}

TEST_F(PlacedContainers, APileOfGearStoresOneUnitAndADisplacedPieceWithoutRoomMovesNothing) {
    PlacedArmorStand* stand = place(std::make_unique<PlacedArmorStand>());
    stand->setup_new("s3");
    // Three helmets in the only slot there is: storing one leaves two behind, and that slot stays
    // taken.
    auto bag = backpack({slot(IRON_HELMET, 3)}, 1);
    EXPECT_EQ(stand->set_helmet_from_player_slot(bag.get(), 0), "");
    EXPECT_EQ(stand->equip_slots[InventoryDataEquip::HELMET]->get_quantity(), 1);
    EXPECT_EQ(count(bag, IRON_HELMET), 2);

    // The stand holds a helmet and the backpack slot keeps the rest of the pile: no room for the old one.
    EXPECT_EQ(stand->set_helmet_from_player_slot(bag.get(), 0), "背包已满");
    // Taking another unit would still leave one helmet in the only slot. The refusal must leave
    // both sides as they were, two in the bag and one on the stand.
    EXPECT_EQ(count(bag, IRON_HELMET), 2);
    EXPECT_EQ(stand->equip_slots[InventoryDataEquip::HELMET]->get_quantity(), 1);
    // Just the save of the first store; the refused exchange adds none.
    EXPECT_EQ(placed.equip_updates.size(), 1u);
}

TEST_F(PlacedContainers, TheRackTakesWeaponsAndToolsAndHangsThemInARow) {
    PlacedWeaponRack* rack = place(std::make_unique<PlacedWeaponRack>());
    rack->setup_new("r1");
    auto bag =
        backpack({slot(SWORD), slot(DAGGER), slot(POTION), slot(SWORD), slot(SWORD), slot(SWORD), slot(SWORD)}, 8);
    EXPECT_EQ(rack->set_weapon_from_player_slot(0, bag.get(), 2), PlacedWeaponRack::MSG_NOT_A_WEAPON);
    // The rack has slots 0 to 5, so 6 is the first index past the end.
    EXPECT_EQ(rack->set_weapon_from_player_slot(6, bag.get(), 0), "无效槽位");
    for (int64_t i = 0, from = 0; i < 6; ++i, ++from) {
        // Steps over the potion at index 2, so rack slots 0 to 5 take from backpack slots 0, 1, 3,
        // 4, 5 and 6.
        if (from == 2) ++from;
        EXPECT_EQ(rack->set_weapon_from_player_slot(i, bag.get(), from), "") << i;
    }
    for (int64_t i = 0; i < 6; ++i) {
        // An anchor exists only for a slot that holds something, as the null anchor after the
        // removal from slot 3 shows. The null check also guards the calls below.
        Node2D* anchor = rack->get_weapon_anchor(i);
        ASSERT_NE(anchor, nullptr) << i;
        EXPECT_EQ(anchor->get_position(), PlacedWeaponRack::WEAPON_ANCHOR_OFFSETS[size_t(i)]);
        EXPECT_EQ(anchor->get_scale(), PlacedWeaponRack::WEAPON_ANCHOR_SCALE);
        EXPECT_EQ(anchor->get_child_count(), 1);
    }
    ASSERT_NE(rack->get_weapon_at(1), nullptr);
    EXPECT_EQ(rack->get_weapon_at(1)->get_template_path(), DAGGER);
    // One save for each of the six weapons; the two refused calls before them left no trace.
    EXPECT_EQ(placed.weapon_updates.size(), 6u);
    EXPECT_FALSE(rack->can_pickup_placed_object());
    EXPECT_EQ(rack->clear_weapon_to_inventory(3, bag.get()), "");
    EXPECT_EQ(rack->get_weapon_anchor(3), nullptr);

    // A record of five weapons loads the five and an empty sixth slot.
    Json five = Json::array();
    for (int i = 0; i < 5; ++i) five.push_back(Json{{"item_path", SWORD}, {"quantity", 1}});
    PlacedWeaponRack* loaded = place(std::make_unique<PlacedWeaponRack>());
    loaded->setup_from_save("r2", Json{{"weapon_slots", five}});
    // A short record is padded to the full six slots, so index 5 can be read and is simply empty.
    ASSERT_EQ(loaded->weapon_slots.size(), 6u);
    for (int64_t i = 0; i < 5; ++i) EXPECT_NE(loaded->get_slot_item_at(i), nullptr) << i;
    EXPECT_EQ(loaded->get_slot_item_at(5), nullptr);
}

TEST_F(PlacedContainers, StandAndRackAskForTheirPanelsOnlyAsTarget) {
    PlacedArmorStand* stand = place(std::make_unique<PlacedArmorStand>());
    PlacedWeaponRack* rack = place(std::make_unique<PlacedWeaponRack>());
    std::vector<Node*> stands, racks;
    events->armor_stand_open_requested.connect([&](Node* n) { stands.push_back(n); });
    events->weapon_rack_open_requested.connect([&](Node* n) { racks.push_back(n); });
    // Neither object is a target yet, so both calls must pass without a request.
    stand->interact();
    rack->interact();
    EXPECT_TRUE(stands.empty() && racks.empty());
    stand->can_interact = rack->can_interact = true;
    stand->interact();
    rack->interact();
    // The request carries the object itself, so the listener knows which stand or rack to open;
    // each one raises only its own signal.
    EXPECT_EQ(stands, (std::vector<Node*>{stand}));
    EXPECT_EQ(racks, (std::vector<Node*>{rack}));
    // The casts give both entries one type, which the braced list needs because the stand and the
    // rack are different classes.
    for (Node* n : {static_cast<Node*>(stand), static_cast<Node*>(rack)}) {
        EXPECT_TRUE(n->is_in_group(GameGroups::INTERACTABLE));
        EXPECT_TRUE(n->is_in_group(GameGroups::PLACED_OBJECT));
    }
}

} // namespace
