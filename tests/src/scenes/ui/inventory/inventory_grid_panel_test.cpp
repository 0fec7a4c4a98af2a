/*
 * Drives the inventory grid panel and the slot list model under it in a live scene tree, checking
 * cell building, scrolling, clicks, the bin, the header buttons and sorting. Most tests share one
 * fixture, which binds an inventory to the panel, records the slot clicks the inventory reports
 * and counts the model's refills. Changes to slots are announced through the inventory and take
 * effect on a later tree step, so tests step the tree before reading cells. Pointer input arrives
 * by three routes: straight to a cell, through the tree's input routing, or as a pointer position
 * set on the panel. The last test uses the model alone, without a panel.
 */
#include <gtest/gtest.h>

#include "engine/input/input_events.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "tests/src/scenes/ui/inventory/inventory_test_support.hpp"

using namespace inv_test;

namespace {
// Holds one panel per test. The refill count and the click list are not reset by a new binding, so
// tests compare with an earlier value or expect running totals.
struct GridTest : TreeFixture {
    InventoryGridPanel* panel = nullptr;
    int refills = 0;
    struct Click {
        int64_t index, button;
    };
    std::vector<Click> clicks;

    void SetUp() override {
        TreeFixture::SetUp();
        panel = add(std::make_unique<InventoryGridPanel>());
        panel->get_model().refreshed.connect([this] { ++refills; });
    }
    // Connects the click recorder before the panel gets the inventory, then steps one frame so
    // that cells and layout exist when the caller reads them. A test may call it again to replace
    // the bound inventory.
    std::shared_ptr<InventoryData> bind(int64_t slots) {
        auto inv = inventory(slots);
        inv->inventory_interact.connect([this](InventoryData*, int64_t i, int64_t b) { clicks.push_back({i, b}); });
        panel->set_inventory_data(inv);
        tree->step(1);
        return inv;
    }
    // Gives the event to the cell's signal listeners first and to the cell's own handler only if
    // no listener marked it handled. Calling both regardless could count one press twice.
    void mouse(InventorySlot* cell, MouseButton button, bool pressed, Vector2 at) {
        InputEventMouseButton e(button, pressed, at);
        cell->gui_input.emit(e);
        if (!e.is_handled()) cell->_gui_input(e);
    }
    // Emits the signal only, with the left button in the mask, so a drag seen here is followed by
    // a listener on the cell and not by the cell's own handler.
    void motion(InventorySlot* cell, Vector2 at) {
        InputEventMouseMotion e(at, {0, 0}, MOUSE_BUTTON_MASK_LEFT);
        cell->gui_input.emit(e);
    }
};
} // namespace

// Scroll mode needs more slots than the threshold: 64 of 64 stays plain, 65 of 64 scrolls. A
// threshold of 0 turns it off even for 100 slots. While scrolling, the layout count is held at the
// threshold.
TEST_F(GridTest, ScrollModeAndTheMeasuredCountFollowTheSlotCount) {
    struct Case {
        int64_t slots;
        int threshold;
        bool scrolls;
        float min_height;
        int layout_count;
    };
    // The minimum height shows the threshold's slots in rows of 8, each row adding 22 with 2 taken
    // off at the end: 64 slots give 8 x 22 - 2 = 174, and 32 slots give 4 x 22 - 2 = 86.
    const Case cases[] = {
        {32, 64, false, 0.0f, 32},  {64, 64, false, 0.0f, 64},  {65, 64, true, 174.0f, 64}, {72, 64, true, 174.0f, 64},
        {80, 64, true, 174.0f, 64}, {100, 0, false, 0.0f, 100}, {100, 32, true, 86.0f, 32},
    };
    for (const Case& c : cases) {
        panel->scroll_slot_threshold = c.threshold;
        bind(c.slots);
        EXPECT_EQ(panel->is_scroll_enabled(), c.scrolls) << c.slots;
        EXPECT_FLOAT_EQ(panel->get_scroll()->get_custom_minimum_size().y, c.min_height) << c.slots;
        EXPECT_EQ(panel->get_visible_slot_count_for_layout(), c.layout_count) << c.slots;
        EXPECT_EQ(panel->get_model().get_cell_count(), c.slots);
    }
}

TEST_F(GridTest, GrowingIntoScrollModeRemakesEveryCellGrowingInsideItOnlyAdds) {
    auto inv = bind(64);
    EXPECT_EQ(panel->get_model().get_cells_made(), 64);
    inv->resize_slot_count(72);
    inv->emit_inventory_updated();
    tree->step(1);
    EXPECT_TRUE(panel->is_scroll_enabled());
    // The made count only adds up and is not the number of live cells: crossing the threshold
    // replaces the 64 plain cells with 72 new ones, which gives 136. The next growth, from 72 to
    // 80, adds just 8.
    EXPECT_EQ(panel->get_model().get_cells_made(), 64 + 72);
    EXPECT_TRUE(panel->get_cell(0)->marks.scroll_defer_click);
    inv->resize_slot_count(80);
    inv->emit_inventory_updated();
    tree->step(1);
    EXPECT_EQ(panel->get_model().get_cells_made(), 64 + 72 + 8);
    // A steady change makes no cell at all.
    inv->slot_datas[3] = stack(material(), 4);
    inv->emit_inventory_updated();
    tree->step(1);
    EXPECT_EQ(panel->get_model().get_cells_made(), 64 + 72 + 8);
    EXPECT_EQ(panel->get_cell(3)->get_quantity_text(), "x4");
}

TEST_F(GridTest, ManyChangesInOneFrameRefillOnceAndAHiddenPanelWaits) {
    auto inv = bind(32);
    // Binding has already refilled the grid, so the checks below count from here.
    const int before = refills;
    for (int i = 0; i < 10; ++i) {
        inv->slot_datas[size_t(i)] = stack(material(), 2);
        inv->emit_inventory_updated();
    }
    tree->step(1);
    EXPECT_EQ(refills, before + 1);
    EXPECT_EQ(panel->get_cell(9)->get_quantity_text(), "x2");

    panel->hide();
    inv->slot_datas[20] = stack(material(), 5);
    inv->emit_inventory_updated();
    tree->step(2);
    EXPECT_EQ(refills, before + 1);
    // The change made while hidden is remembered, not lost: the pending mark outlives two frames,
    // and the first step after showing does the one refill that is owed.
    EXPECT_TRUE(panel->is_rebuild_pending());
    panel->show();
    tree->step(1);
    EXPECT_EQ(refills, before + 2);
    EXPECT_EQ(panel->get_cell(20)->get_quantity_text(), "x5");
}

TEST_F(GridTest, EdgeBandSpeeds) {
    struct Case {
        float y;
        double speed;
        bool in_band;
    };
    const float h = 174.0f;
    // The band is 28 deep at both ends and the speed falls evenly from 360 at the edge to 0 at its
    // inner border. At y = 14 that is 360 x (1 - 14 / 28) = 180, negative because it scrolls up.
    // Points beyond the frame are held at full speed. y = 80 lies 80 from the top and 94 from the
    // bottom, so it is in neither band.
    const Case cases[] = {
        {0.0f, -360.0, true}, {14.0f, -180.0, true},    {28.0f, 0.0, true},       {-20.0f, -360.0, true},
        {h, 360.0, true},     {h - 14.0f, 180.0, true}, {h + 30.0f, 360.0, true}, {80.0f, 0.0, false},
    };
    for (const Case& c : cases) {
        bool in_band = false;
        EXPECT_DOUBLE_EQ(InventoryGridPanel::edge_scroll_speed(c.y, h, in_band), c.speed) << c.y;
        EXPECT_EQ(in_band, c.in_band) << c.y;
    }
}

TEST_F(GridTest, EdgeAutoScrollMovesTheFrameWhileAStackIsHeld) {
    bind(100);
    ScrollContainer* scroll = panel->get_scroll();
    const Rect2 area = scroll->get_global_rect();
    ASSERT_GT(scroll->get_v_scroll_max(), 0.0f);
    // At the bottom edge: 360 units per second for half a second.
    EXPECT_TRUE(panel->try_edge_auto_scroll_from_viewport({area.position.x + 10, area.position.y + area.size.y}, 0.5));
    // 360 x 0.5 = 180, cut to the largest offset when the content is shorter than that.
    EXPECT_FLOAT_EQ(scroll->get_v_scroll(), std::min(180.0f, scroll->get_v_scroll_max()));
    // 28 units inside the top edge: in the band at speed 0.
    const float offset = scroll->get_v_scroll();
    // The result says whether the pointer is in a band, not whether the grid moved, so speed 0
    // still returns true.
    EXPECT_TRUE(panel->try_edge_auto_scroll_from_viewport({area.position.x + 10, area.position.y + 28}, 0.5));
    EXPECT_FLOAT_EQ(scroll->get_v_scroll(), offset);
    // No frame time, or a grid that does not scroll: nothing.
    EXPECT_FALSE(panel->try_edge_auto_scroll_from_viewport({area.position.x + 10, area.position.y}, 0.0));
    bind(32);
    EXPECT_FALSE(panel->try_edge_auto_scroll_from_viewport({area.position.x + 10, area.position.y}, 0.5));
}

// A scrolling grid can't tell a click from a drag at the press, so the left click waits for the
// release. The right button starts no drag and need not wait.
TEST_F(GridTest, DesktopScrollGridClicksOnReleaseDragsAfterEightUnitsAndRightActsAtOnce) {
    bind(100);
    InventorySlot* cell = panel->get_cell(10);
    const Vector2 at = cell->get_global_rect().get_center();
    // Press and release in place: one left click, on release.
    mouse(cell, MouseButton::LEFT, true, at);
    EXPECT_TRUE(clicks.empty());
    mouse(cell, MouseButton::LEFT, false, at);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].index, 10);
    EXPECT_EQ(clicks[0].button, int64_t(MouseButton::LEFT));
    // A right press acts once, at once.
    mouse(cell, MouseButton::RIGHT, true, at);
    mouse(cell, MouseButton::RIGHT, false, at);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[1].button, int64_t(MouseButton::RIGHT));
    // Press, move up 7 units: nothing; 30 units: the grid follows; release: no click.
    panel->get_scroll()->set_v_scroll(0.0f);
    mouse(cell, MouseButton::LEFT, true, at);
    motion(cell, at + Vector2(0, -7));
    EXPECT_FLOAT_EQ(panel->get_scroll()->get_v_scroll(), 0.0f);
    motion(cell, at + Vector2(0, -30));
    // The offset follows the whole distance from the press point: 30, not the 23 moved since the
    // last event.
    EXPECT_FLOAT_EQ(panel->get_scroll()->get_v_scroll(), 30.0f);
    // Moving down past the start does not go below 0.
    motion(cell, at + Vector2(0, 40));
    EXPECT_FLOAT_EQ(panel->get_scroll()->get_v_scroll(), 0.0f);
    mouse(cell, MouseButton::LEFT, false, at + Vector2(0, 40));
    // Still the two clicks from before: once a press has become a drag, its release reports none,
    // even though the grid is back at offset 0.
    EXPECT_EQ(clicks.size(), 2u);
}

// With no scrolling there is no drag to wait for, so the press alone reports the click and no
// release is sent here.
TEST_F(GridTest, DesktopPlainGridReportsPressesThroughTheInventory) {
    bind(32);
    InventorySlot* cell = panel->get_cell(5);
    mouse(cell, MouseButton::LEFT, true, cell->get_global_rect().get_center());
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].index, 5);
    EXPECT_EQ(cell->marks.trade_slot_index, 5);
    EXPECT_FALSE(cell->marks.scroll_defer_click);
}

// The panel reads the pointer from the override here instead of from events on a cell. The drag
// starts at (50, 60): 4 units away is too little, exactly 8 is enough. Direction doesn't matter
// for starting, but only the vertical part scrolls: 60 - 40 = 20.
TEST_F(GridTest, ScreenDrivenDragCountsStraightLineDistance) {
    bind(100);
    panel->set_pointer_override(true, {50, 60});
    panel->begin_scroll_drag();
    panel->set_pointer_override(true, {54, 60});
    EXPECT_FALSE(panel->update_scroll_drag());
    panel->set_pointer_override(true, {58, 60}); // 8 sideways: a drag, but no scrolling
    EXPECT_TRUE(panel->update_scroll_drag());
    EXPECT_FLOAT_EQ(panel->get_scroll()->get_v_scroll(), 0.0f);
    panel->set_pointer_override(true, {58, 40});
    EXPECT_TRUE(panel->update_scroll_drag());
    EXPECT_FLOAT_EQ(panel->get_scroll()->get_v_scroll(), 20.0f);
    panel->end_scroll_drag();
    EXPECT_FALSE(panel->update_scroll_drag());
    // A grid that does not scroll starts no drag.
    bind(32);
    panel->begin_scroll_drag();
    EXPECT_FALSE(panel->update_scroll_drag());
}

TEST_F(GridTest, TrashKeepsItsOwnCopyAndIgnoresEmptyStacks) {
    panel->show_trash_slot = true;
    panel->apply_flags();
    EXPECT_TRUE(panel->get_trash_slot()->marks.is_trash_slot);
    EXPECT_EQ(panel->grab_trash_data(), nullptr);
    auto first = stack(material("石头"), 5);
    panel->discard_into_trash(first);
    // Lowering the caller's stack after the discard must not reach the bin, which still has to
    // show 5.
    first->set_quantity(1);
    EXPECT_EQ(panel->peek_trash_data()->get_quantity(), 5);
    EXPECT_FALSE(panel->get_trash_icon_box()->is_visible());
    // The bin holds one stack: a new discard replaces the old one instead of merging or being
    // refused.
    panel->discard_into_trash(stack(material("木材"), 2));
    EXPECT_EQ(panel->peek_trash_data()->get_item_data()->name, "木材");
    auto none = stack(material(), 1);
    // A stack of quantity 0 and a null one must both leave the bin's content alone, otherwise an
    // empty discard would wipe what the player could still take back.
    none->set_quantity(0);
    panel->discard_into_trash(none);
    panel->discard_into_trash(nullptr);
    EXPECT_EQ(panel->peek_trash_data()->get_item_data()->name, "木材");
    auto grabbed = panel->grab_trash_data();
    ASSERT_NE(grabbed, nullptr);
    EXPECT_FALSE(panel->has_trash_data());
    EXPECT_TRUE(panel->get_trash_icon_box()->is_visible());
    int64_t pressed = -1;
    panel->trash_slot_interact.connect([&](int64_t b) { pressed = b; });
    InputEventMouseButton e(MouseButton::RIGHT, true, {});
    panel->get_trash_slot()->_gui_input(e);
    EXPECT_EQ(pressed, int64_t(MouseButton::RIGHT));
}

// The pickup button and the bin are switched on before each preset, so a false in those columns
// shows that something turned them off. For the player row the pickup button is hidden by the
// explicit call, not shown to be the preset's work.
TEST_F(GridTest, PresetsSwitchTheHeaderButtonsAndTrash) {
    struct Case {
        const char* preset;
        bool sort, deposit, withdraw, transfer, pickup, trash;
    };
    const Case cases[] = {
        {"player", false, false, false, true, false, true},
        {"external", true, true, true, false, false, false},
        {"trade", false, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        auto* p = add(std::make_unique<InventoryGridPanel>());
        p->show_trash_slot = true;
        p->set_pickup_button_visible(true);
        // Copied into a string so that the comparisons below look at the text and not at the
        // pointers.
        const std::string preset = c.preset;
        if (preset == "player") {
            p->set_pickup_button_visible(false);
            p->apply_player_container_preset();
        }
        if (preset == "external") p->apply_external_container_preset();
        if (preset == "trade") p->apply_trade_container_preset();
        EXPECT_EQ(p->get_header_button("SortButton")->is_visible(), c.sort) << c.preset;
        EXPECT_EQ(p->get_header_button("DepositExistingButton")->is_visible(), c.deposit) << c.preset;
        EXPECT_EQ(p->get_header_button("WithdrawAllButton")->is_visible(), c.withdraw) << c.preset;
        EXPECT_EQ(p->get_header_button("TransferAllButton")->is_visible(), c.transfer) << c.preset;
        EXPECT_EQ(p->get_header_button("PickupButton")->is_visible(), c.pickup) << c.preset;
        EXPECT_EQ(p->get_trash_frame()->is_visible(), c.trash) << c.preset;
    }
}

TEST_F(GridTest, SortKeepsTheHotBarRowAndReturnsAScrolledGridToTheTop) {
    panel->organize_preserve_first_row = true;
    panel->show_organize_button = true;
    panel->apply_flags();
    auto inv = bind(100);
    inv->slot_datas[0] = stack(material("石头"), 3);
    inv->slot_datas[90] = stack(material("木材"), 3);
    // The slots were written directly, so the panel has to be told before the step can refill the
    // cells.
    inv->emit_inventory_updated();
    tree->step(1);
    for (int64_t i = 0; i < 10; ++i) EXPECT_EQ(panel->get_cell(i)->has_hotbar_row_highlight(), i < 8) << i;
    panel->get_scroll()->set_v_scroll(40.0f);
    panel->get_sort_button()->pressed.emit();
    tree->step(1);
    EXPECT_EQ(inv->get_slot(0)->get_item_data()->name, "石头"); // the kept row did not move
    // Slots 0 to 7 are the kept row, so sorting starts at slot 8 and the stack from slot 90 lands
    // there.
    EXPECT_EQ(inv->get_slot(8)->get_item_data()->name, "木材");
    EXPECT_FLOAT_EQ(panel->get_scroll()->get_v_scroll(), 0.0f);
    // Sorting what is already sorted keeps the offset.
    panel->get_scroll()->set_v_scroll(40.0f);
    // Nothing moves this time, and a player who has scrolled down must not be thrown back to the
    // top.
    panel->sort_inventory();
    EXPECT_FLOAT_EQ(panel->get_scroll()->get_v_scroll(), 40.0f);
}

TEST_F(GridTest, ClearingUnbindsAndAnotherInventoryStartsOver) {
    auto first = bind(40);
    panel->clear_inventory_data(first);
    EXPECT_EQ(panel->get_visible_slot_count_for_layout(), 0);
    // The old inventory can outlive the binding. Its later updates must no longer mark the panel
    // for a rebuild.
    first->emit_inventory_updated();
    EXPECT_FALSE(panel->is_rebuild_pending());
    const int64_t made = panel->get_model().get_cells_made();
    bind(40);
    // The second inventory has the same size, yet all 40 cells are made anew: cells are not
    // carried over from one inventory to another.
    EXPECT_EQ(panel->get_model().get_cells_made(), made + 40);
    EXPECT_EQ(panel->get_last_built_count(), 40);
}

TEST_F(GridTest, ThroughTheInterfaceRoutingAScrollingGridClicksOnceScrollsByWheelAndDrag) {
    bind(100);
    InventorySlot* cell = panel->get_cell(9);
    const Vector2 at = cell->get_global_rect().get_center();
    // Takes temporaries, which a non-const reference would refuse; inside the lambda the named
    // event can be passed on to the tree as an ordinary reference.
    auto send = [&](InputEvent&& e) { tree->push_input(e); };
    // A right press acts once, at once; its release adds nothing.
    send(InputEventMouseButton(MouseButton::RIGHT, true, at));
    send(InputEventMouseButton(MouseButton::RIGHT, false, at));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].index, 9);
    EXPECT_EQ(clicks[0].button, int64_t(MouseButton::RIGHT));
    // A left press and release in place: one left click.
    send(InputEventMouseButton(MouseButton::LEFT, true, at));
    send(InputEventMouseButton(MouseButton::LEFT, false, at));
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[1].button, int64_t(MouseButton::LEFT));
    // The wheel over a cell scrolls the frame.
    send(InputEventMouseButton(MouseButton::WHEEL_DOWN, true, at));
    send(InputEventMouseButton(MouseButton::WHEEL_DOWN, false, at));
    tree->step(1);
    EXPECT_GT(panel->get_scroll()->get_v_scroll(), 0.0f);
    // A drag from a cell scrolls and clicks nothing.
    panel->get_scroll()->set_v_scroll(0.0f);
    tree->step(1);
    // Read after the offset is back at 0 and the tree has stepped, so the point matches where the
    // cell now stands. Cell 40 is in the sixth row of 8, inside the visible eight.
    const Vector2 from = panel->get_cell(40)->get_global_rect().get_center();
    send(InputEventMouseButton(MouseButton::LEFT, true, from));
    send(InputEventMouseMotion(from + Vector2(0, -20), {0, -20}, MOUSE_BUTTON_MASK_LEFT));
    send(InputEventMouseButton(MouseButton::LEFT, false, from + Vector2(0, -20)));
    EXPECT_FLOAT_EQ(panel->get_scroll()->get_v_scroll(), 20.0f);
    EXPECT_EQ(clicks.size(), 2u);
}

TEST(SlotListModelTest, AFirstBuildOfManyCellsKeepsWhatTheFillStepSets) {
    // Declared before the model so that it is destroyed after it; the model is given plain
    // pointers to controls this tree owns.
    SceneTree tree;
    auto* owner = tree.get_root()->make_child<Control>();
    auto* grid = owner->make_child<GridContainer>();
    SlotListModel model(owner);
    model.set_container(grid);
    std::vector<std::shared_ptr<SlotData>> records;
    for (int i = 0; i < 40; ++i) records.push_back(stack(material(), 1));
    model.bind_records(records);
    model.set_cell_fill([](InventorySlot& cell, int64_t index, const std::shared_ptr<SlotData>&) {
        // The records have quantity 1, so a default quantity text written after this step would
        // replace the level text and fail the check on cell 39.
        cell.get_quantity_label()->set_text("Lv." + std::to_string(index));
        cell.get_quantity_label()->show();
        cell.set_check_mark_visible(index % 2 == 0);
    });
    model.refresh();
    ASSERT_EQ(model.get_cell_count(), 40);
    // Whatever the first build does with the container, it must end up under its owner with its
    // cells in the tree.
    EXPECT_EQ(grid->get_parent(), owner);
    EXPECT_TRUE(model.get_cell(39)->is_inside_tree());
    EXPECT_EQ(model.get_cell(39)->get_quantity_text(), "Lv.39");
    EXPECT_TRUE(model.get_cell(38)->is_check_mark_visible());
    // Given records are read again at each refill; a smaller list frees cells from the end.
    records.resize(10);
    model.bind_records(records);
    model.refresh();
    EXPECT_EQ(model.get_cell_count(), 10);
    // Shrinking to 10 makes no new cells: the first 10 stay in use and the count of made cells
    // remains 40.
    EXPECT_EQ(model.get_cells_made(), 40);
}
