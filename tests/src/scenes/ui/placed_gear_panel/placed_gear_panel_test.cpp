// The armour stand and weapon rack panels: the layout rule, the cells' press rule, taking out and putting
// in through the object, the pick-up button and closing.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/time.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/interactable/placed_armor_stand/placed_armor_stand.hpp"
#include "src/scenes/interactable/placed_weapon_rack/placed_weapon_rack.hpp"
#include "src/scenes/ui/armor_stand_panel/armor_stand_panel.hpp"
#include "src/scenes/ui/pickup_feed/pickup_feed_ui.hpp"
#include "src/scenes/ui/placed_gear_panel/placed_gear_slot_cell.hpp"
#include "src/scenes/ui/weapon_rack_panel/weapon_rack_panel.hpp"

namespace {

// The stand tests use the helmet and the armour, each of which fits one slot of the stand only.
// The sword fills the rack, and the potion is a filler that occupies backpack slots so that a
// sword taken back finds no room.
constexpr const char* HELMET = "res://resources/equip/helmet/铁盔";
constexpr const char* ARMOR = "res://resources/equip/armor/铁甲";
constexpr const char* SWORD = "res://resources/tools/weapons/sword/长剑";
constexpr const char* POTION = "res://resources/items/consumables/普通治疗药水";

// Pure arithmetic, run without a scene or a viewport. The scene tests below expect the same
// numbers (220 and 210, 216, 12 and 176), so a change to the rule has to be carried into them as
// well.
TEST(PlacedGearPanelLayout, TheRuleInTwoWindows) {
    struct Case {
        const char* what;
        Vector2 view, cell;
        int columns;
        float w, h, left, top, scroll;
        bool scrolls;
    };
    // The stand's width is two cells of 100, one gap of 4 and 16 more, which is 220; the rack's is
    // 192 + 8 + 16 = 216. The stand's scroll area is three rows of 46 with two gaps of 6, which is
    // 150, and 112 for the rest makes 262. Centring gives left (640 - 220) / 2 = 210 and top (360
    // - 262) / 2 = 49. At a view height of 200 the panel is held to 176, 12 from each edge, which
    // leaves 176 - 112 = 64 for the cells, so they scroll.
    const Case cases[] = {
        {"stand 640x360", {640, 360}, {100, 46}, 2, 220, 262, 210, 49, 150, false},
        {"rack 640x360", {640, 360}, {64, 46}, 3, 216, 210, 212, 75, 98, false},
        {"stand 640x200", {640, 200}, {100, 46}, 2, 220, 176, 210, 12, 64, true},
    };
    for (const Case& c : cases) {
        const auto l = PlacedGearPanel::compute_layout(c.view, c.cell, c.columns, 4, 6, 30, 20, 28);
        EXPECT_FLOAT_EQ(l.panel_w, c.w) << c.what;
        EXPECT_FLOAT_EQ(l.panel_h, c.h) << c.what;
        EXPECT_FLOAT_EQ(l.left, c.left) << c.what;
        EXPECT_FLOAT_EQ(l.top, c.top) << c.what;
        EXPECT_FLOAT_EQ(l.scroll_h, c.scroll) << c.what;
        EXPECT_EQ(l.scrolls, c.scrolls) << c.what;
    }
    // A view with no width yet must give a width of zero, not a negative one.
    EXPECT_FLOAT_EQ(PlacedGearPanel::compute_layout({0, 360}, {100, 46}, 2, 4, 6, 30, 20, 28).panel_w, 0.0f);
}

// Builds a small world by hand: the toast hub and a level under the root, and a canvas layer that
// holds the pickup feed and the panel under test. The tree owns these nodes, so the pointers kept
// here are borrowed and last only as long as the tree does.
class Panels : public ::testing::Test {
protected:
    SceneTree tree;
    GameNotificationHub* toasts = nullptr;
    PickupFeedUi* feed = nullptr;
    Node2D* level = nullptr;
    CanvasLayer* ui = nullptr;
    Vector2 saved_view;

    void SetUp() override {
        // The presses are timed on the test clock (an enemy test of the same process may have left it).
        Time::use_virtual_clock(true);
        // The main viewport is shared by the whole process, so its size is kept here and put back
        // in TearDown. The new size is set before any panel exists, because the expected positions
        // are worked out for 640x360.
        saved_view = Viewport::main().get_size();
        Viewport::main().set_size({640, 360});
        toasts = tree.get_root()->add_child(std::make_unique<GameNotificationHub>());
        level = tree.get_root()->make_child<Node2D>();
        ui = tree.get_root()->make_child<CanvasLayer>();
        feed = ui->make_child<PickupFeedUi>();
    }
    void TearDown() override { Viewport::main().set_size(Vector2i(int(saved_view.x), int(saved_view.y))); }

    // Builds a one-piece slot from the JSON form in which items are saved, so the item comes
    // through the same loading path as a stored one.
    static SlotRef slot(const char* path) {
        return ItemPersistence::deserialize_slot(Json{{"item_path", path}, {"quantity", 1}});
    }
    // The resize pads a short list with empty slots, so bag({}, 2) is a backpack with two free
    // places. It would also cut a list longer than size.
    static std::shared_ptr<InventoryData> bag(std::vector<SlotRef> slots, size_t size) {
        auto inv = std::make_shared<InventoryData>();
        inv->slot_datas = std::move(slots);
        inv->slot_datas.resize(size);
        return inv;
    }
    // Hands the press straight to the cell, past the hit test, so the empty position does not
    // matter. No release is sent: the press alone has to act.
    static void click(PlacedGearSlotCell* cell) {
        InputEventMouseButton press(MouseButton::LEFT, true, {});
        cell->_gui_input(press);
    }
};

TEST_F(Panels, TheStandPanelSitsWhereTheRuleSaysAndFillsItsCells) {
    auto* stand = level->add_child(std::make_unique<PlacedArmorStand>());
    stand->setup_new("s1");
    auto* panel = ui->add_child(std::make_unique<ArmorStandPanel>());
    tree.step(1);
    EXPECT_FALSE(panel->is_visible());
    auto backpack = bag({slot(HELMET), slot(ARMOR)}, 4);
    // The setters answer with an empty string on success and with a message on refusal. The helmet
    // goes on before the panel opens, so opening has to show a piece that is already there.
    ASSERT_EQ(stand->set_helmet_from_player_slot(backpack.get(), 0), "");
    panel->open(backpack, stand);
    tree.step(1);
    EXPECT_TRUE(panel->is_visible());
    EXPECT_FLOAT_EQ(panel->get_panel()->get_size().x, 220.0f);
    EXPECT_FLOAT_EQ(panel->get_panel()->get_position().x, 210.0f);
    EXPECT_FALSE(panel->get_last_layout().scrolls);
    EXPECT_NE(panel->get_cell(InventoryDataEquip::HELMET)->get_hint_label()->get_text(), "点击放入");
    EXPECT_EQ(panel->get_cell(InventoryDataEquip::ARMOR)->get_hint_label()->get_text(), "点击放入");
    EXPECT_TRUE(panel->get_pickup_button()->is_disabled());

    // A filled cell takes its piece back; the pick-up button follows the last empty slot.
    click(panel->get_cell(InventoryDataEquip::HELMET));
    // The click acts within the call; no frame is stepped between it and these checks.
    EXPECT_EQ(stand->get_slot_item_at(InventoryDataEquip::HELMET), nullptr);
    EXPECT_FALSE(panel->get_pickup_button()->is_disabled());

    // The chooser's selection puts the armour in; a wrong slot is refused with a toast.
    SelectionEntry chosen;
    // Index 1 holds the armour. The refused try for the helmet slot must leave it there, because
    // the same selection is used again for the armour slot just after.
    chosen.slot_idx = 1;
    panel->on_chosen(InventoryDataEquip::HELMET, {chosen});
    EXPECT_EQ(toasts->get_pending().back().text, PlacedArmorStand::MSG_WRONG_SLOT);
    panel->on_chosen(InventoryDataEquip::ARMOR, {chosen});
    EXPECT_NE(stand->get_slot_item_at(InventoryDataEquip::ARMOR), nullptr);
    EXPECT_TRUE(panel->get_pickup_button()->is_disabled());
    SelectionEntry no_slot;
    panel->on_chosen(InventoryDataEquip::GLOVES, {no_slot}); // no backpack slot: nothing

    int closed = 0;
    // The signal is counted rather than flagged, so a close that announced itself twice would fail
    // here.
    panel->closed.connect([&] { ++closed; });
    panel->close();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(panel->is_visible());
    // Closing lets go of the stand, and that is what makes a late selection from the chooser
    // harmless.
    EXPECT_EQ(panel->get_object(), nullptr);
    chosen.slot_idx = 0;
    panel->on_chosen(InventoryDataEquip::HELMET, {chosen}); // the chooser outlived its panel: nothing
    EXPECT_EQ(stand->get_slot_item_at(InventoryDataEquip::HELMET), nullptr);
}

TEST_F(Panels, APressCountsOncePer180MsAndAFullBackpackShowsOnlyTheFeedRow) {
    auto* rack = level->add_child(std::make_unique<PlacedWeaponRack>());
    rack->setup_new("r1");
    auto* panel = ui->add_child(std::make_unique<WeaponRackPanel>());
    tree.step(1);
    auto backpack = bag({slot(SWORD), slot(SWORD)}, 2);
    // Both swords move to the rack first, and potions then take the two backpack slots. The bag is
    // therefore full of something a sword cannot stack with.
    ASSERT_EQ(rack->set_weapon_from_player_slot(0, backpack.get(), 0), "");
    ASSERT_EQ(rack->set_weapon_from_player_slot(1, backpack.get(), 1), "");
    backpack->slot_datas[0] = slot(POTION);
    backpack->slot_datas[1] = slot(POTION);
    panel->open(backpack, rack);
    tree.step(1);
    EXPECT_FLOAT_EQ(panel->get_panel()->get_size().x, 216.0f);

    PlacedGearSlotCell* cell = panel->get_cell(0);
    int presses = 0;
    cell->pressed.connect([&](int64_t) { ++presses; });
    // Taken as a baseline, so the check below is about toasts added by this press and not about an
    // empty queue.
    const size_t toasts_before = toasts->get_pending().size();
    click(cell);
    EXPECT_EQ(presses, 1);
    EXPECT_NE(rack->get_slot_item_at(0), nullptr); // no room: it stays
    EXPECT_EQ(feed->get_entry_count(), 1);
    EXPECT_EQ(toasts->get_pending().size(), toasts_before); // no toast on top of the feed row
    Time::advance_virtual_usec(179'000);
    click(cell);
    EXPECT_EQ(presses, 1);
    // This makes 179 + 21 = 200 ms since the press that counted, but only 21 ms since the ignored
    // one. The third press counts, so an ignored press does not restart the wait.
    Time::advance_virtual_usec(21'000);
    click(cell);
    EXPECT_EQ(presses, 2);
    // A right press is left alone.
    Time::advance_virtual_usec(500'000);
    // Half a second has passed, so the time limit cannot be the reason this press is not counted;
    // the button is.
    InputEventMouseButton right(MouseButton::RIGHT, true, {});
    cell->_gui_input(right);
    EXPECT_EQ(presses, 2);
    // The panel serves racks only.
    auto* stand = level->add_child(std::make_unique<PlacedArmorStand>());
    // Closed first, because a panel still showing the rack would be visible whether or not it
    // accepted the stand.
    panel->close();
    panel->open(backpack, stand);
    EXPECT_FALSE(panel->is_visible());
}

TEST_F(Panels, TheStandPanelInASmallWindowScrolls) {
    // Replaces the 360 height from SetUp before the panel is made. The stand needs 262 but only
    // 200 - 24 = 176 is available, so this is the scrolling case of the layout table seen on a
    // live panel.
    Viewport::main().set_size({640, 200});
    auto* panel = ui->add_child(std::make_unique<ArmorStandPanel>());
    auto* stand = level->add_child(std::make_unique<PlacedArmorStand>());
    stand->setup_new("s2");
    tree.step(1);
    panel->open(bag({}, 2), stand);
    tree.step(1);
    EXPECT_TRUE(panel->get_last_layout().scrolls);
    EXPECT_FLOAT_EQ(panel->get_panel()->get_position().y, 12.0f);
    EXPECT_FLOAT_EQ(panel->get_panel()->get_size().y, 176.0f);
}

} // namespace
