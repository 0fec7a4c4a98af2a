// Touch input of the inventory screen on phones: long press, taps and double taps, the tap tolerance, the
// stack split and the direct swap.
#include "inventory_screen_test_support.hpp"

#include "engine/core/os.hpp"
#include "engine/core/time.hpp"

using namespace item_test;
using namespace inv_screen_test;

namespace {

class TouchInput : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        OS::set_name_override("Android");
        tree->advance(0.2);
    }
    void TearDown() override {
        OS::set_name_override("");
        ScreenTest::TearDown();
    }
    void press(Vector2 at, int finger = 0) {
        InputEventScreenTouch e(finger, true, at);
        ui->touch_input().handle_input(e);
    }
    void release(Vector2 at, int finger = 0) {
        InputEventScreenTouch e(finger, false, at);
        ui->touch_input().handle_input(e);
    }
    void drag(Vector2 at, int finger = 0) {
        InputEventScreenDrag e(finger, at, {});
        ui->touch_input().handle_input(e);
    }
    // Runs frames until `msec` have passed since `since`.
    void wait_until(int64_t since, int64_t msec) {
        while (InventoryTouchInput::now_msec() - since < msec) tree->step(1);
    }
    void set_scale(float scale) {
        // Backpack 190 wide and the bar 60: a view 250 x scale + 16 wide gives that scale.
        Viewport::main().set_size(Vector2i(int(250.0f * scale + 16.0f), int(109.0f * scale + 16.0f) + 40));
        ui->screen_layout().apply_adaptive_scale();
    }
};

TEST_F(TouchInput, ALongPressGrabsAndAShortOneDoesNot) {
    backpack->slot_datas[0] = slot(IRON, 1);
    const Vector2 at = backpack_panel->cell_centre(0);
    int64_t start = InventoryTouchInput::now_msec();
    press(at);
    wait_until(start, 200);
    EXPECT_FALSE(held());
    release(at);
    EXPECT_FALSE(held());
    // A tap shows the item's tooltip pinned above the held stack; the long press closes it.
    ASSERT_NE(ui->touch_input().get_mobile_tooltip(), nullptr);
    EXPECT_EQ(ui->touch_input().get_mobile_tooltip()->get_z_index(), InventoryInterface::MOBILE_TOOLTIP_Z_INDEX);
    tree->advance(0.5);

    start = InventoryTouchInput::now_msec();
    press(at);
    wait_until(start, 220);
    tree->step(1);
    ASSERT_TRUE(held());
    EXPECT_EQ(ui->touch_input().get_mobile_tooltip(), nullptr);
    release(at); // lifting in place puts the stack back
    EXPECT_FALSE(held());
    EXPECT_EQ(qty(backpack, 0), 1);
}

TEST_F(TouchInput, TheTapToleranceFollowsTheScale) {
    backpack->slot_datas[0] = slot(IRON, 1);
    struct Case {
        float scale;
        bool grabs;
    };
    for (const Case& c : std::vector<Case>{{1.0f, false}, {2.0f, true}}) {
        SCOPED_TRACE(c.scale);
        set_scale(c.scale);
        EXPECT_NEAR(ui->touch_input().touch_active ? 0.0f : ui->screen_layout().get_mobile_tap_move_tolerance(),
                    14.0f * c.scale, 0.01f);
        const Vector2 at = backpack_panel->cell_centre(0);
        const int64_t start = InventoryTouchInput::now_msec();
        press(at);
        drag(at + Vector2{15.0f, 0.0f});
        wait_until(start, 240);
        EXPECT_EQ(held() != nullptr, c.grabs);
        release(at);
        EXPECT_FALSE(held());
    }
}

TEST_F(TouchInput, ADoubleTapQuickTransfers) {
    FakeChest* chest = open_chest(2);
    tree->advance(0.2);
    struct Case {
        int64_t gap;
        bool moves;
    };
    for (const Case& c : std::vector<Case>{{300, false}, {250, true}}) {
        SCOPED_TRACE(c.gap);
        backpack->slot_datas.assign(8, nullptr);
        chest->inventory->slot_datas.assign(2, nullptr);
        backpack->slot_datas[0] = slot(IRON, 3);
        const Vector2 at = backpack_panel->cell_centre(0);
        press(at);
        release(at);
        const int64_t first = InventoryTouchInput::now_msec();
        wait_until(first, c.gap - 10);
        press(at);
        wait_until(first, c.gap);
        release(at);
        EXPECT_EQ(qty(chest->inventory, 0) == 3, c.moves);
        tree->advance(0.5); // the next case starts afresh
    }
}

TEST_F(TouchInput, HoldingACarriedStackStillSplitsIt) {
    backpack->slot_datas[0] = slot(IRON, 10);
    const Vector2 at = backpack_panel->cell_centre(0);
    const int64_t start = InventoryTouchInput::now_msec();
    press(at);
    wait_until(start, 1200);
    EXPECT_EQ(held_qty(), 10);
    EXPECT_FALSE(ui->touch_input().mobile_split_mode);
    wait_until(start, 1240);
    EXPECT_TRUE(ui->touch_input().mobile_split_mode);
    wait_until(start, 1560);
    // Units drop back into the emptied source slot every 100 ms.
    EXPECT_GE(qty(backpack, 0), 2);
    EXPECT_LE(qty(backpack, 0), 4);
    EXPECT_EQ(qty(backpack, 0) + held_qty(), 10);
    // After a split, lifting over a slot with another item sends the rest back instead of swapping.
    backpack->slot_datas[5] = slot(COAL, 2);
    release(backpack_panel->cell_centre(5));
    EXPECT_FALSE(held());
    EXPECT_EQ(qty(backpack, 5), 2);
    EXPECT_EQ(total_units(*backpack), 12);
}

TEST_F(TouchInput, MovingEarlyArmsNoSplit) {
    backpack->slot_datas[0] = slot(IRON, 10);
    const Vector2 at = backpack_panel->cell_centre(0);
    const int64_t start = InventoryTouchInput::now_msec();
    press(at);
    wait_until(start, 240);
    ASSERT_TRUE(held());
    drag(at + Vector2{6.0f, 0.0f});
    wait_until(start, 1600);
    EXPECT_FALSE(ui->touch_input().mobile_split_mode);
    EXPECT_EQ(held_qty(), 10);
    release(at);
}

// Dropping onto another item swaps directly; when the source slot meanwhile holds another stack of equal
// identity and quantity (a sort pressed mid-carry), no swap may overwrite it.
TEST_F(TouchInput, TheDirectSwapNeverOverwritesAnotherStack) {
    backpack->slot_datas[0] = slot(IRON, 4);
    backpack->slot_datas[1] = slot(COAL, 2);
    const Vector2 at = backpack_panel->cell_centre(0);
    int64_t start = InventoryTouchInput::now_msec();
    press(at);
    wait_until(start, 240);
    ASSERT_EQ(held_qty(), 4);
    release(backpack_panel->cell_centre(1));
    EXPECT_FALSE(held());
    EXPECT_EQ(backpack->get_slot(0)->get_item_data()->name, "煤炭");
    EXPECT_EQ(backpack->get_slot(1)->get_item_data()->name, "铁矿石");

    start = InventoryTouchInput::now_msec();
    press(backpack_panel->cell_centre(1));
    wait_until(start, 240);
    ASSERT_EQ(held_qty(), 4);
    backpack->slot_datas[1] = slot(IRON, 4); // the look-alike
    release(backpack_panel->cell_centre(0));
    EXPECT_EQ(total_units(*backpack) + held_qty(), 10);
}

} // namespace
