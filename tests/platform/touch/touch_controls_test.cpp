// The phone's touch controls driven by synthetic finger events: the virtual joystick's output, zones
// and modes, touch-screen buttons holding their actions, and the on-screen keyboard facts.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/os.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/input/input_map.hpp"
#include "engine/render/image.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/panel.hpp"
#include "platform/touch/on_screen_keyboard.hpp"
#include "platform/touch/touch_screen_button.hpp"
#include "platform/touch/virtual_joystick.hpp"

namespace {

void expect_near(Vector2 got, Vector2 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
}

class TouchControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Viewport::main().reset();
        InputMap::get_singleton().load_defaults();
        hud = tree.get_root()->make_child<CanvasLayer>();
        hud->set_layer(10);
        mobile = hud->make_child<Control>();
        mobile->set_name("Mobile");
        mobile->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
        mobile->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    }
    void TearDown() override {
        OS::set_name_override("");
        OnScreenKeyboard::set(nullptr);
    }
    void down(int finger, Vector2 at) {
        InputEventScreenTouch e(finger, true, at);
        Input::get_singleton().parse_input_event(e);
    }
    void up(int finger, bool canceled = false) {
        InputEventScreenTouch e(finger, false, Input::get_singleton().get_touch_position(finger));
        e.canceled = canceled;
        Input::get_singleton().parse_input_event(e);
    }
    void drag(int finger, Vector2 to) {
        InputEventScreenDrag e(finger, to, to - Input::get_singleton().get_touch_position(finger));
        Input::get_singleton().parse_input_event(e);
    }
    // A joystick at (20, 150) whose base centre is at (70, 200) in the view.
    VirtualJoystick* joystick() {
        auto* j = mobile->make_child<VirtualJoystick>();
        j->set_name("Virtual joystick left");
        j->set_position({20, 150});
        return j;
    }
    TouchScreenButton* button(Node* parent, const std::string& action) {
        auto* b = parent->make_child<TouchScreenButton>();
        b->set_texture_normal(Texture2D::create_from_image(Image(40, 40, Color(1, 1, 1, 1))));
        b->set_action(action);
        return b;
    }

    SceneTree tree;
    CanvasLayer* hud = nullptr;
    Control* mobile = nullptr;
};

// ---- Virtual joystick -----------------------------------------------------------------------------

TEST_F(TouchControlsTest, JoystickOutputIsZeroAtRestInsideTheDeadZoneAndClampedAtTheEdge) {
    VirtualJoystick* j = joystick();
    ASSERT_NE(hud->get_node_or_null("Mobile/Virtual joystick left/Base"), nullptr);
    EXPECT_EQ(j->get_output(), Vector2());
    EXPECT_FLOAT_EQ(j->get_clampzone_size(), 35.0f);
    EXPECT_FLOAT_EQ(j->get_deadzone_size(), 5.0f);

    const Vector2 center(70, 200);
    down(0, center);
    EXPECT_TRUE(j->is_pressed());
    EXPECT_EQ(j->get_output(), Vector2());
    struct Case {
        const char* what;
        Vector2 offset, output;
    };
    const Case cases[] = {
        {"inside the dead zone", {3, -4}, {0, 0}},     {"on the dead zone's edge", {5, 0}, {0, 0}},
        {"half way right", {17.5f, 0}, {0.5f, 0}},     {"full up", {0, -35}, {0, -1}},
        {"diagonal", {21, 28}, {0.6f, 0.8f}},          {"past the clamp zone", {100, 0}, {1, 0}},
        {"far down-left", {-300, 400}, {-0.6f, 0.8f}},
    };
    for (const Case& c : cases) {
        drag(0, center + c.offset);
        expect_near(j->get_output(), c.output, c.what);
        // The tip shows where the stick is, held inside the clamp zone.
        Vector2 tip = j->get_tip()->get_global_rect().get_center() - center;
        EXPECT_LE(tip.length(), 35.0f + 1e-3f) << c.what;
    }
    up(0);
    EXPECT_FALSE(j->is_pressed());
    EXPECT_EQ(j->get_output(), Vector2());
    expect_near(j->get_tip()->get_global_rect().get_center(), center, "tip at rest");
}

TEST_F(TouchControlsTest, FixedModeNeedsTheBaseAndDynamicModeBringsTheBaseToTheFinger) {
    VirtualJoystick* j = joystick();
    j->set_size({200, 120}); // the touch area is larger than the base
    Vector2 base_rest = j->get_base()->get_position();

    // Fixed: beside the base (still on the joystick) nothing happens.
    down(0, {200, 200});
    EXPECT_FALSE(j->is_pressed());
    up(0);
    down(0, {80, 200});
    EXPECT_TRUE(j->is_pressed());
    expect_near(j->get_output(), {10.0f / 35.0f, 0}, "fixed press off centre");
    up(0);

    // Dynamic: the base centres on the finger, the stick starts at rest, and returns on release.
    j->set_joystick_mode(VirtualJoystick::JOYSTICK_DYNAMIC);
    down(0, {200, 200});
    ASSERT_TRUE(j->is_pressed());
    EXPECT_EQ(j->get_output(), Vector2());
    expect_near(j->get_base()->get_global_rect().get_center(), {200, 200}, "base under the finger");
    drag(0, {200, 165});
    expect_near(j->get_output(), {0, -1}, "dynamic push up");
    up(0);
    EXPECT_EQ(j->get_base()->get_position(), base_rest);
    EXPECT_EQ(j->get_output(), Vector2());
    // Off the joystick altogether nothing is taken in either mode.
    down(0, {400, 40});
    EXPECT_FALSE(j->is_pressed());
}

TEST_F(TouchControlsTest, ScaledJoystickWithScaledZonesGivesTheSameOutput) {
    VirtualJoystick* j = joystick();
    // What applying a layout at scale 2 does: scale the control and both zones.
    j->set_scale({2, 2});
    j->set_clampzone_size(VirtualJoystick::DEFAULT_CLAMPZONE_SIZE * 2.0f);
    j->set_deadzone_size(VirtualJoystick::DEFAULT_DEADZONE_SIZE * 2.0f);
    Vector2 center = j->get_base()->get_global_transform_with_canvas().xform(j->get_base()->get_size() * 0.5f);
    expect_near(center, {120, 250}, "base centre at scale 2");
    down(0, center);
    drag(0, center + Vector2(8, 0)); // inside the doubled dead zone
    EXPECT_EQ(j->get_output(), Vector2());
    drag(0, center + Vector2(35, 0));
    expect_near(j->get_output(), {0.5f, 0}, "half way at scale 2");
    up(0);
    // Zones stay sensible whatever they are given.
    j->set_clampzone_size(-4.0f);
    EXPECT_FLOAT_EQ(j->get_clampzone_size(), 1.0f);
    EXPECT_LE(j->get_deadzone_size(), j->get_clampzone_size());
}

TEST_F(TouchControlsTest, JoystickRestsWhenItsInputIsOffHiddenOrTheFingerLiftsUnheard) {
    VirtualJoystick* j = joystick();
    const Vector2 center(70, 200);

    // Input switched off: touches are not taken; switching off mid-push lets go at once.
    j->set_input_enabled(false);
    down(0, center + Vector2(20, 0));
    EXPECT_FALSE(j->is_pressed());
    up(0);
    j->set_input_enabled(true);
    down(0, center);
    drag(0, center + Vector2(35, 0));
    j->set_input_enabled(false);
    EXPECT_EQ(j->get_output(), Vector2());
    up(0);
    j->set_input_enabled(true);

    // Only the first finger steers; a second one on the joystick changes nothing.
    down(0, center);
    drag(0, center + Vector2(0, 35));
    down(1, center + Vector2(-30, 0));
    drag(1, center + Vector2(-35, 0));
    expect_near(j->get_output(), {0, 1}, "second finger ignored");
    up(1);
    EXPECT_TRUE(j->is_pressed());

    // Hidden while pushed.
    j->hide();
    EXPECT_EQ(j->get_output(), Vector2());
    EXPECT_FALSE(j->is_pressed());
    up(0);
    j->show();

    // The game pauses while the stick is pushed; the finger lifts unheard; after the pause it rests.
    j->set_process_mode(Node::PROCESS_MODE_PAUSABLE);
    down(0, center);
    drag(0, center + Vector2(35, 0));
    tree.set_paused(true);
    up(0);
    EXPECT_TRUE(j->is_pressed());
    tree.set_paused(false);
    tree.step(1);
    EXPECT_FALSE(j->is_pressed());
    EXPECT_EQ(j->get_output(), Vector2());
}

TEST_F(TouchControlsTest, TheMouseCanTryTheJoystickOnADesktop) {
    VirtualJoystick* j = joystick();
    Input& in = Input::get_singleton();
    in.set_emulate_mouse_from_touch(false);
    in.set_emulate_touch_from_mouse(true);
    InputEventMouseButton press(MouseButton::LEFT, true, {70, 200});
    in.parse_input_event(press);
    InputEventMouseMotion move({70, 235}, {0, 35}, MOUSE_BUTTON_MASK_LEFT);
    in.parse_input_event(move);
    expect_near(j->get_output(), {0, 1}, "mouse drag down");
    InputEventMouseButton release(MouseButton::LEFT, false, {70, 235});
    in.parse_input_event(release);
    EXPECT_EQ(j->get_output(), Vector2());
}

// ---- Touch-screen buttons -------------------------------------------------------------------------

TEST_F(TouchControlsTest, TouchButtonHoldsItsActionWhileAFingerIsOnIt) {
    TouchScreenButton* b = button(mobile, "attack");
    b->set_position({300, 180});
    int pressed = 0, released = 0;
    b->pressed.connect([&] { ++pressed; });
    b->released.connect([&] { ++released; });
    Input& in = Input::get_singleton();

    down(2, {320, 200});
    EXPECT_TRUE(b->is_pressed());
    EXPECT_EQ(b->get_finger_index(), 2);
    EXPECT_TRUE(in.is_action_pressed("attack"));
    EXPECT_TRUE(in.is_action_just_pressed("attack"));
    tree.step(3);
    // Still held frames later, and when the finger slides off the button.
    drag(2, {10, 10});
    EXPECT_TRUE(in.is_action_pressed("attack"));
    EXPECT_FALSE(in.is_action_just_pressed("attack"));
    // Another finger neither takes it over nor ends the hold.
    down(3, {330, 190});
    up(3);
    EXPECT_TRUE(b->is_pressed());
    up(2);
    EXPECT_FALSE(b->is_pressed());
    EXPECT_FALSE(in.is_action_pressed("attack"));
    EXPECT_TRUE(in.is_action_just_released("attack"));
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(released, 1);

    // The system cancelling the touch lets go too; a press beside the button does nothing.
    down(0, {310, 190});
    up(0, true);
    EXPECT_FALSE(in.is_action_pressed("attack"));
    down(0, {290, 190});
    EXPECT_FALSE(b->is_pressed());
    up(0);
    // Without an action it still reports its pressed state (the attack button is read directly).
    // Finger 1: finger 0 also clicks the emulated mouse, and the left button is bound to "attack".
    b->set_action("");
    down(1, {310, 190});
    EXPECT_TRUE(b->is_pressed());
    EXPECT_FALSE(in.is_action_pressed("attack"));
    // Given an action while held, the action is held from then on.
    b->set_action("skill");
    EXPECT_TRUE(in.is_action_pressed("skill"));
    up(1);
    EXPECT_FALSE(in.is_action_pressed("skill"));
}

TEST_F(TouchControlsTest, TouchAreaComesFromTheReplaceableShape) {
    TouchScreenButton* b = button(mobile, "");
    struct Case {
        const char* what;
        Ref<Shape2D> shape;
        bool centered;
        Vector2 offset;
        bool keep_texture;
        Vector2 point;
        bool inside;
    };
    auto circle = [](float r) { return std::make_shared<CircleShape2D>(r); };
    const Case cases[] = {
        {"texture rectangle", nullptr, true, {}, true, {39, 39}, true},
        {"outside the texture", nullptr, true, {}, true, {41, 20}, false},
        {"nothing to press", nullptr, true, {}, false, {0, 0}, false},
        {"circle on the texture centre", circle(20), true, {}, true, {20 + 19, 20}, true},
        {"just outside that circle", circle(20), true, {}, true, {20 + 21, 20}, false},
        {"circle at the origin", circle(20), false, {}, true, {-19, 0}, true},
        {"radius 0 never", circle(0), true, {}, true, {20, 20}, false},
        {"attack circle of a 60 px panel", circle(30), true, {30, 30}, false, {55, 30}, true},
        {"outside the attack circle", circle(30), true, {30, 30}, false, {61, 30}, false},
        {"rectangle", std::make_shared<RectangleShape2D>(Vector2(10, 30)), false, {}, true, {4, -14}, true},
        {"beside the rectangle", std::make_shared<RectangleShape2D>(Vector2(10, 30)), false, {}, true, {6, 0}, false},
        {"capsule end", std::make_shared<CapsuleShape2D>(10.0f, 40.0f), false, {}, true, {0, 19}, true},
        {"capsule corner", std::make_shared<CapsuleShape2D>(10.0f, 40.0f), false, {}, true, {9, 19}, false},
    };
    Ref<Texture2D> tex = b->get_texture_normal();
    for (const Case& c : cases) {
        b->set_texture_normal(c.keep_texture ? tex : nullptr);
        b->set_shape(c.shape);
        b->set_shape_centered(c.centered);
        b->set_shape_offset(c.offset);
        EXPECT_EQ(b->is_point_inside(c.point), c.inside) << c.what;
    }

    // The layout editor swaps in a circle of radius 0 so the button cannot be pressed, then puts the
    // old shape back.
    b->set_texture_normal(tex);
    b->set_shape(circle(20));
    b->set_shape_centered(true);
    b->set_shape_offset({});
    Ref<Shape2D> kept = b->get_shape();
    b->set_shape(circle(0));
    down(0, {20, 20});
    EXPECT_FALSE(b->is_pressed());
    up(0);
    b->set_shape(kept);
    down(0, {20, 20});
    EXPECT_TRUE(b->is_pressed());
    up(0);
}

TEST_F(TouchControlsTest, TouchButtonInsideAScaledPanelScalesItsArea) {
    // The HUD's attack panel: a control at (380, 180), scaled by the layout, holding the button.
    auto* panel = mobile->make_child<Panel>();
    panel->set_name("Attack");
    panel->set_rect(Rect2(380, 180, 60, 60));
    panel->set_scale({1.5f, 1.5f});
    TouchScreenButton* b = button(panel, "attack");
    b->set_texture_normal(nullptr);
    b->set_shape(std::make_shared<CircleShape2D>(30.0f));
    b->set_shape_offset({30, 30});
    // The circle's centre is at 380 + 30 * 1.5 = 425, its radius 45 on screen.
    down(0, {425 + 44, 225});
    EXPECT_TRUE(b->is_pressed());
    up(0);
    down(0, {425 + 46, 225});
    EXPECT_FALSE(b->is_pressed());
    up(0);
}

TEST_F(TouchControlsTest, JoystickAndButtonWorkWithTwoFingersAtOnce) {
    VirtualJoystick* j = joystick();
    TouchScreenButton* b = button(mobile, "attack");
    b->set_position({380, 180});
    down(0, {70, 200});
    down(1, {400, 200});
    drag(0, {70, 165});
    drag(1, {402, 203});
    expect_near(j->get_output(), {0, -1}, "steering while attacking");
    EXPECT_TRUE(Input::get_singleton().is_action_pressed("attack"));
    up(0);
    EXPECT_EQ(j->get_output(), Vector2());
    EXPECT_TRUE(b->is_pressed());
    up(1);
    EXPECT_FALSE(b->is_pressed());
}

TEST_F(TouchControlsTest, TouchButtonLetsGoWhenHiddenFreedOrTheFingerLiftsUnheard) {
    Input& in = Input::get_singleton();
    TouchScreenButton* b = button(mobile, "interact");
    down(0, {10, 10});
    ASSERT_TRUE(b->is_pressed());
    b->hide();
    EXPECT_FALSE(in.is_action_pressed("interact"));
    up(0);
    b->show();

    // A hidden parent: the button lets go on the next frame.
    down(0, {10, 10});
    mobile->hide();
    tree.step(1);
    EXPECT_FALSE(b->is_pressed());
    up(0);
    mobile->show();

    // Paused while held; the finger lifts unheard.
    b->set_process_mode(Node::PROCESS_MODE_PAUSABLE);
    down(0, {10, 10});
    tree.set_paused(true);
    up(0);
    EXPECT_TRUE(in.is_action_pressed("interact"));
    tree.set_paused(false);
    tree.step(1);
    EXPECT_FALSE(in.is_action_pressed("interact"));

    // Freed while held (a scene change).
    down(0, {10, 10});
    b->queue_free();
    tree.step(1);
    EXPECT_FALSE(in.is_action_pressed("interact"));
    up(0);
}

// ---- On-screen keyboard ---------------------------------------------------------------------------

TEST_F(TouchControlsTest, OnScreenKeyboardIsAbsentOnDesktopsAndScriptableInTests) {
    OS::set_name_override("Linux");
    std::shared_ptr<OnScreenKeyboard> kb = OnScreenKeyboard::get();
    EXPECT_NE(std::dynamic_pointer_cast<OnScreenKeyboardAbsent>(kb), nullptr);
    EXPECT_FALSE(kb->is_present());
    EXPECT_EQ(kb->get_height(), 0);
    kb->hide();

    // A phone asks the system; with no display in the tests it has no keyboard, and hiding ends text
    // input.
    OS::set_name_override("Android");
    kb = OnScreenKeyboard::get();
    ASSERT_NE(std::dynamic_pointer_cast<SystemOnScreenKeyboard>(kb), nullptr);
    Input::get_singleton().set_virtual_keyboard_height(300);
    EXPECT_EQ(kb->get_height(), kb->is_present() ? 300 : 0);
    Input::get_singleton().start_text_input(Rect2(0, 0, 10, 10));
    kb->hide();
    EXPECT_FALSE(Input::get_singleton().is_text_input_active());
    EXPECT_EQ(Input::get_singleton().get_virtual_keyboard_height(), 0);

    auto fake = std::make_shared<FakeOnScreenKeyboard>();
    fake->set_height(260);
    OnScreenKeyboard::set(fake);
    EXPECT_EQ(OnScreenKeyboard::get(), fake);
    EXPECT_EQ(OnScreenKeyboard::get()->get_height(), 260);
    OnScreenKeyboard::get()->hide();
    EXPECT_EQ(fake->get_hide_count(), 1);
    EXPECT_EQ(fake->get_height(), 0);
    fake->set_present(false);
    fake->set_height(200);
    EXPECT_EQ(fake->get_height(), 0); // no keyboard, no height
    OnScreenKeyboard::set(nullptr);
    EXPECT_NE(OnScreenKeyboard::get(), fake);
}

} // namespace
