#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/time.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

namespace {
struct TouchScrollTest : ::testing::Test {
    std::unique_ptr<SceneTree> tree;
    TouchDragScrollContainer* scroll = nullptr;
    VBoxContainer* box = nullptr;
    Button* button = nullptr;
    int fired = 0;

    void SetUp() override {
        tree = std::make_unique<SceneTree>();
        auto owned = std::make_unique<TouchDragScrollContainer>();
        box = owned->make_child<VBoxContainer>(); // built before it joins the tree, as scenes are
        box->set_custom_minimum_size({100, 2000});
        scroll = tree->get_root()->add_child(std::move(owned));
        scroll->set_size({100, 100});
        tree->step(1);
        button = box->make_child<Button>("按钮");
        button->pressed.connect([this] { ++fired; });
        tree->step(1);
    }
    // A press on `target`, as the interface manager would deliver it.
    void press_touch(Control* target) {
        InputEventScreenTouch down(0, true, {10, 10});
        target->gui_input.emit(down);
    }
    void drag(Vector2 rel, Vector2 velocity = {}) {
        InputEventScreenDrag e(0, {10, 10}, rel, velocity);
        scroll->_input(e);
    }
    bool release_touch(bool canceled = false) {
        InputEventScreenTouch up(0, false, {10, 10});
        up.canceled = canceled;
        scroll->_input(up);
        return up.is_handled();
    }
};

// A list whose rows are rebuilt again and again (the advert task list on every change) keeps no entry per
// freed row: the entries stay within twice the live rows, and a drag still switches the current rows off.
TEST_F(TouchScrollTest, RebuiltRowsLeaveNoEntriesBehind) {
    scroll->bind_content_container(box);
    std::vector<Button*> rows;
    for (int rebuild = 0; rebuild < 40; ++rebuild) {
        for (Button* old : rows) old->queue_free();
        rows.clear();
        for (int i = 0; i < 50; ++i) rows.push_back(box->make_child<Button>("行"));
        tree->step(1);
    }
    EXPECT_LE(scroll->get_interactive_entry_count(), 2u * (50u + 1u) + 2u);
    press_touch(rows.back());
    drag({0, -40});
    ASSERT_TRUE(scroll->is_dragging());
    for (Button* row : rows) EXPECT_EQ(row->get_mouse_filter(), Control::MOUSE_FILTER_IGNORE);
    release_touch();
    for (Button* row : rows) EXPECT_NE(row->get_mouse_filter(), Control::MOUSE_FILTER_IGNORE);
}

TEST_F(TouchScrollTest, ThresholdsDependOnWhereThePressStarted) {
    press_touch(button);
    EXPECT_TRUE(scroll->is_tracking());
    EXPECT_TRUE(button->get_meta(TouchDragScrollContainer::BOUND_META, Variant(false)).as_bool());
    drag({0, -20}); // below the 24 px of a button
    EXPECT_FALSE(scroll->is_dragging());
    EXPECT_FALSE(release_touch()); // the release reaches the button
    EXPECT_FLOAT_EQ(scroll->get_v_scroll(), 0.0f);

    press_touch(button);
    drag({0, -20});
    drag({0, -5}); // 25 px: the whole motion scrolls at once
    EXPECT_TRUE(scroll->is_dragging());
    EXPECT_FLOAT_EQ(scroll->get_v_scroll(), 25.0f);
    EXPECT_EQ(button->get_mouse_filter(), Control::MOUSE_FILTER_IGNORE);
    EXPECT_TRUE(release_touch(true)); // consumed, and a cancelled touch does not coast
    EXPECT_FALSE(scroll->is_coasting());
    EXPECT_EQ(button->get_mouse_filter(), Control::MOUSE_FILTER_STOP);

    press_touch(scroll);
    drag({0, -8}); // 8 px on the list itself
    EXPECT_TRUE(scroll->is_dragging());
    drag({0, 40}); // past the top: held at 0
    EXPECT_FLOAT_EQ(scroll->get_v_scroll(), 0.0f);
    release_touch(true);
}

TEST_F(TouchScrollTest, MouseReleaseSpeedIsMeasuredOverTheLastSamples) {
    InputEventMouseButton down(MouseButton::LEFT, true, {10, 300});
    scroll->gui_input.emit(down);
    Vector2 pos{10, 300};
    auto move = [&](float dy) {
        pos.y += dy;
        InputEventMouseMotion m(pos, {0, dy}, MOUSE_BUTTON_MASK_LEFT);
        scroll->_input(m);
    };
    move(-10); // reaches the 8 px threshold: a scroll of 10
    Time::advance_virtual_usec(20000);
    move(-10);
    Time::advance_virtual_usec(20000);
    move(-10);
    EXPECT_NEAR(scroll->compute_release_scroll_velocity().y, 750.0f, 1.0f);
    Time::advance_virtual_usec(500000); // a pause before letting go does not lower it
    EXPECT_NEAR(scroll->compute_release_scroll_velocity().y, 750.0f, 1.0f);
    InputEventMouseButton up(MouseButton::LEFT, false, pos);
    scroll->_input(up);
    EXPECT_TRUE(up.is_handled());
    EXPECT_TRUE(scroll->is_coasting());
}

TEST_F(TouchScrollTest, CoastingDecaysLikeThePhysicsSays) {
    InputEventMouseButton down(MouseButton::LEFT, true, {10, 300});
    scroll->gui_input.emit(down);
    Vector2 pos{10, 300};
    auto move = [&](float dy) {
        pos.y += dy;
        InputEventMouseMotion m(pos, {0, dy}, MOUSE_BUTTON_MASK_LEFT);
        scroll->_input(m);
    };
    for (int i = 0; i < 3; ++i) { // 24 px over 40 ms: 600 px/s
        if (i) Time::advance_virtual_usec(20000);
        move(-8);
    }
    InputEventMouseButton up(MouseButton::LEFT, false, pos);
    scroll->_input(up);
    ASSERT_TRUE(scroll->is_coasting());
    EXPECT_NEAR(scroll->get_inertia_velocity().y, 600.0f, 1.0f);
    const float start = scroll->get_v_scroll();
    int ticks = 0;
    while (scroll->is_coasting() && ticks < 1000) {
        scroll->apply_inertia_step();
        ++ticks;
    }
    EXPECT_EQ(ticks, 64);
    EXPECT_NEAR(scroll->get_v_scroll() - start, 105.0f, 2.0f);

    // A slow release does not coast; a press stops a coasting list at once.
    InputEventMouseButton again(MouseButton::LEFT, true, pos);
    scroll->gui_input.emit(again);
    move(-8);
    Time::advance_virtual_usec(200000);
    move(-0.5f);
    Time::advance_virtual_usec(100000);
    move(-0.5f); // 1 px over 0.1 s at the end: too slow to coast
    InputEventMouseButton up2(MouseButton::LEFT, false, pos);
    scroll->_input(up2);
    EXPECT_FALSE(scroll->is_coasting());
    press_touch(scroll);
    drag({0, -10}, {0, -900});
    release_touch();
    ASSERT_TRUE(scroll->is_coasting());
    press_touch(button);
    EXPECT_FALSE(scroll->is_coasting());
}

TEST_F(TouchScrollTest, ReleaseSpeedTakesTheFingerSpeedOnlyWhenItAgreesAndIsFaster) {
    // One drag step of 10 px: the samples alone give 10 px / 0.008 s = 1250 px/s down the list.
    struct Case {
        Vector2 finger_velocity; // as the platform reports it: the finger moves up, the list down
        float expected;
    };
    const Case cases[] = {
        {{0, 0}, 1250.0f},     // no finger speed: the samples
        {{0, -2000}, 2000.0f}, // same way and faster: the finger
        {{0, -500}, 1250.0f},  // same way but slower: the samples
        {{0, 900}, 1250.0f},   // the other way: the samples
    };
    for (const Case& c : cases) {
        press_touch(scroll);
        drag({0, -10}, c.finger_velocity);
        EXPECT_NEAR(scroll->compute_release_scroll_velocity().y, c.expected, 0.5f) << c.finger_velocity.y;
        release_touch(true);
    }
    // Two samples in the same millisecond are divided by 0.008 s as well.
    press_touch(scroll);
    drag({0, -10});
    drag({0, -10});
    EXPECT_NEAR(scroll->compute_release_scroll_velocity().y, 2500.0f, 0.5f);
    release_touch(true);
}

TEST_F(TouchScrollTest, MotionIsMeasuredInTheListsOwnUnitsUnderAScaledCanvas) {
    auto* layer = tree->get_root()->make_child<CanvasLayer>();
    layer->set_scale({2, 2});
    auto owned = std::make_unique<TouchDragScrollContainer>();
    owned->make_child<VBoxContainer>()->set_custom_minimum_size({100, 2000});
    TouchDragScrollContainer* scaled = layer->add_child(std::move(owned));
    scaled->set_size({100, 100});
    tree->step(1);
    InputEventScreenTouch down(0, true, {10, 10});
    scaled->gui_input.emit(down);
    InputEventScreenDrag e(0, {10, 10}, {0, -40}, {0, -1200});
    scaled->_input(e); // 40 screen pixels are 20 of the list's
    EXPECT_FLOAT_EQ(scaled->get_v_scroll(), 20.0f);
    EXPECT_NEAR(scaled->compute_release_scroll_velocity().y, 2500.0f, 0.5f); // 20 px in one sample
    InputEventScreenTouch up(0, false, {10, 10});
    up.canceled = true;
    scaled->_input(up);
    // The mouse path: positions on the screen, differences in the list's units.
    InputEventMouseButton press(MouseButton::LEFT, true, {10, 100});
    scaled->gui_input.emit(press);
    InputEventMouseMotion m(Vector2(10, 60), {0, -40}, MOUSE_BUTTON_MASK_LEFT);
    scaled->_input(m);
    EXPECT_FLOAT_EQ(scaled->get_v_scroll(), 40.0f);
}

TEST_F(TouchScrollTest, CoastingStopsAtTheEndAndRunsWhilePaused) {
    press_touch(scroll);
    drag({0, -1890}); // near the end (1900)
    release_touch();
    ASSERT_TRUE(scroll->is_coasting());
    scroll->apply_inertia_step();
    EXPECT_FLOAT_EQ(scroll->get_v_scroll(), 1900.0f);
    EXPECT_FALSE(scroll->is_coasting()); // the end stops that axis, and nothing is left

    tree->set_paused(true);
    press_touch(scroll);
    drag({0, 300});
    drag({0, 20}, {0, 900}); // the list moves up at 900 px/s
    const float before = scroll->get_v_scroll();
    release_touch();
    ASSERT_TRUE(scroll->is_coasting());
    tree->advance(0.2);
    EXPECT_LT(scroll->get_v_scroll(), before - 50.0f); // the coasting timer kept running
    tree->set_paused(false);
}
} // namespace
