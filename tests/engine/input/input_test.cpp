// Input actions over frames, binding matches, emulated pointer events and window notices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/input/input_map.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {

// Loads the default bindings and records clones of the dispatched events. The Input singleton is
// shared by the tests, so a test that connects to its signals has to disconnect its handlers
// itself.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        InputMap::get_singleton().load_defaults();
        // Each event is only lent to the dispatcher, and key() below even builds it as a local, so
        // the record holds clones that it owns.
        Input::get_singleton().set_event_dispatcher([this](InputEvent& e) { dispatched.push_back(e.clone()); });
    }

    // Feeds one key event straight into Input. No frame passes, so several calls in a row fall
    // into the same frame until the tree is stepped.
    void key(Key k, bool pressed, int mods = 0) {
        InputEventKey e(k, pressed, mods);
        Input::get_singleton().parse_input_event(e);
    }

    SceneTree tree;
    std::vector<std::unique_ptr<InputEvent>> dispatched;
};

// Records what the action looks like during each physics step and process step.
class Probe : public Node {
public:
    // Has to be set before the first step, since every step asks Input about this name.
    std::string action;
    // One entry per step, so the index in each list is the frame number less one.
    std::vector<bool> process_just, physics_just, process_released;
    void _process(double) override {
        process_just.push_back(Input::get_singleton().is_action_just_pressed(action));
        process_released.push_back(Input::get_singleton().is_action_just_released(action));
    }
    void _physics_process(double) override {
        physics_just.push_back(Input::get_singleton().is_action_just_pressed(action));
    }
};

TEST_F(InputTest, JustPressedHoldsForTheNextProcessAndPhysicsStepOnly) {
    auto* probe = tree.get_root()->make_child<Probe>();
    probe->action = "roll";
    // One frame with nothing pressed, then two after the press and two after the release: five
    // entries in each list. Both key events arrive between frames.
    tree.step(1);
    key(Key::SPACE, true);
    EXPECT_TRUE(Input::get_singleton().is_action_pressed("roll"));
    tree.step(2);
    key(Key::SPACE, false);
    tree.step(2);
    // Frame 1 before the press; frame 2 sees it; frame 3 holds; frame 4 sees the release.
    EXPECT_EQ(probe->process_just, (std::vector<bool>{false, true, false, false, false}));
    // The same pattern as in the process list: here every frame runs one physics step, and the
    // press must be visible in exactly one of them.
    EXPECT_EQ(probe->physics_just, (std::vector<bool>{false, true, false, false, false}));
    EXPECT_EQ(probe->process_released, (std::vector<bool>{false, false, false, true, false}));
    EXPECT_FALSE(Input::get_singleton().is_action_pressed("roll"));
}

// No step lies between the two events. The press and the release are kept as marks of their own
// beside the held state, so a tap shorter than a frame is not lost: both marks are set while the
// action already reads as up.
TEST_F(InputTest, PressAndReleaseBetweenFramesStillCountsAsJustPressed) {
    key(Key::E, true);
    key(Key::E, false);
    Input& in = Input::get_singleton();
    EXPECT_TRUE(in.is_action_just_pressed("interact"));
    EXPECT_TRUE(in.is_action_just_released("interact"));
    EXPECT_FALSE(in.is_action_pressed("interact"));
}

// A and the left arrow are both bound to move_left. The action follows whether any of its keys is
// still down, so lifting A alone must not end it.
TEST_F(InputTest, TwoBindingsOfOneActionReleaseOnlyWhenBothAreUp) {
    Input& in = Input::get_singleton();
    key(Key::A, true);
    key(Key::LEFT, true);
    key(Key::A, false);
    EXPECT_TRUE(in.is_action_pressed("move_left"));
    key(Key::LEFT, false);
    EXPECT_FALSE(in.is_action_pressed("move_left"));
    // Echo and doubled presses change nothing.
    key(Key::A, true);
    // Adds an echo and then a second press without a release between them. If presses were merely
    // counted, the single release below would leave the action stuck on.
    InputEventKey echo(Key::A, true);
    echo.echo = true;
    in.parse_input_event(echo);
    key(Key::A, true);
    key(Key::A, false);
    EXPECT_FALSE(in.is_action_pressed("move_left"));
}

// In is_action_pressed the second argument lets echoes through and the third asks for the same
// modifiers as in the binding. Without the third, extra modifiers are accepted but a missing one
// is not: Shift+Tab matches ui_focus_next, while plain Tab never matches ui_focus_prev.
TEST_F(InputTest, ModifierBindingsAndExactMatches) {
    InputEventKey shift_tab(Key::TAB, true, 1);
    InputEventKey tab(Key::TAB, true);
    EXPECT_TRUE(shift_tab.is_action_pressed("ui_focus_prev", false, true));
    // Exact matching is what keeps Shift+Tab from moving the focus forward and backward at once.
    EXPECT_FALSE(shift_tab.is_action_pressed("ui_focus_next", false, true));
    EXPECT_TRUE(shift_tab.is_action("ui_focus_next")); // not exact: extra modifiers allowed
    EXPECT_TRUE(tab.is_action_pressed("ui_focus_next", false, true));
    EXPECT_FALSE(tab.is_action("ui_focus_prev"));
    InputEventKey echo(Key::ESCAPE, true);
    // An echo of Escape is refused unless it is asked for, so holding the key does not cancel one
    // thing after another.
    echo.echo = true;
    EXPECT_FALSE(echo.is_action_pressed("ui_cancel"));
    EXPECT_TRUE(echo.is_action_pressed("ui_cancel", true));
    InputEventKey up(Key::ESCAPE, false);
    EXPECT_TRUE(up.is_action_released("escape"));
    // The Shift key's own press carries the shift flag and still presses sprint.
    InputEventKey shift(Key::SHIFT, true, 1);
    // An exact match would see a modifier that the binding does not have. The loose match used
    // here accepts the key's own flag.
    EXPECT_TRUE(shift.is_action_pressed("sprint"));
}

TEST_F(InputTest, DefaultMapHasEveryGameAndInterfaceAction) {
    InputMap& map = InputMap::get_singleton();
    // Names are looked up as text, so an action missing from the defaults would give no compile
    // error; this list is what notices it.
    for (const char* name : {"move_left",
                             "move_right",
                             "move_up",
                             "move_down",
                             "sprint",
                             "walk",
                             "roll",
                             "attack",
                             "skill",
                             "parry",
                             "interact",
                             "inventory",
                             "player_stats",
                             "toggle_minimap",
                             "cook",
                             "next_hair",
                             "previous_hair",
                             "escape",
                             "inventory_quick_transfer",
                             "inventory_quick_drop",
                             "hot_bar_1",
                             "hot_bar_2",
                             "hot_bar_3",
                             "hot_bar_4",
                             "hot_bar_5",
                             "hot_bar_6",
                             "hot_bar_7",
                             "hot_bar_8",
                             "scroll_up",
                             "scroll_down",
                             "quick_use_consumable",
                             "ui_accept",
                             "ui_cancel",
                             "ui_up",
                             "ui_down",
                             "ui_left",
                             "ui_right",
                             "ui_focus_next",
                             "ui_focus_prev"}) {
        EXPECT_TRUE(map.has_action(name)) << name;
        // No control enters a parry, so no key waits on it.
        EXPECT_EQ(map.action_get_events(name).empty(), std::string(name) == "parry") << name;
    }
    // The weapon skill: the right mouse button and Q.
    EXPECT_TRUE(map.event_is_action(InputEventMouseButton(MouseButton::RIGHT, true, {}), "skill"));
    EXPECT_TRUE(map.event_is_action(InputEventKey(Key::Q, true), "skill"));
    // Adding to an unknown name is refused and reported by the result; the action is not created
    // on the way.
    EXPECT_FALSE(map.action_add_event("no_such_action", InputEventKey(Key::A, true)));
}

TEST_F(InputTest, MouseBindingsAndWheelSteps) {
    Input& in = Input::get_singleton();
    InputEventMouseButton left(MouseButton::LEFT, true, {10, 20});
    in.parse_input_event(left);
    EXPECT_TRUE(in.is_action_pressed("attack"));
    EXPECT_TRUE(in.is_mouse_button_pressed(MouseButton::LEFT));
    EXPECT_EQ(in.get_mouse_position(), Vector2(10, 20));
    // The mask holds the left button alone, compared as a whole, so any other bit left set would
    // fail here too.
    EXPECT_EQ(in.get_mouse_button_mask(), int(MOUSE_BUTTON_MASK_LEFT));
    // A wheel step is pressed and released at once: just pressed this frame, never held.
    InputEventMouseButton wheel(MouseButton::WHEEL_DOWN, true, {10, 20});
    in.parse_input_event(wheel);
    EXPECT_TRUE(in.is_action_just_pressed("scroll_down"));
    EXPECT_FALSE(in.is_action_pressed("scroll_down"));
    // The event still answers as a press although Input already shows the action as released. Code
    // that wants every wheel step can therefore ask the event itself instead of the held state.
    EXPECT_TRUE(wheel.is_action_pressed("scroll_down"));
}

// D and S give a raw vector of (1, 1), whose length is about 1.41. Normalised it is about (0.71,
// 0.71), so moving diagonally is no faster than moving straight.
TEST_F(InputTest, VectorIsNormalisedAndRespectsTheDeadZone) {
    Input& in = Input::get_singleton();
    key(Key::D, true);
    key(Key::S, true);
    Vector2 v = in.get_vector("move_left", "move_right", "move_up", "move_down");
    EXPECT_NEAR(v.length(), 1.0f, 1e-5f);
    EXPECT_NEAR(v.x, v.y, 1e-5f);
    in.release_all();
    EXPECT_EQ(in.get_vector("move_left", "move_right", "move_up", "move_down"), Vector2());

    struct Case {
        float strength;
        float deadzone;
        float expected;
    };
    // Above the dead zone the rest is stretched back to the full range: strength 0.6 with zone 0.2
    // gives (0.6 - 0.2) / (1 - 0.2) = 0.5, and 1.0 stays 1.0. A strength of 0.1 lies inside the
    // zone and gives 0.
    for (const Case& c :
         {Case{0.1f, 0.2f, 0.0f}, Case{0.6f, 0.2f, 0.5f}, Case{1.0f, 0.2f, 1.0f}, Case{0.5f, 0.0f, 0.5f}}) {
        in.action_press("move_right", c.strength);
        EXPECT_NEAR(in.get_vector("move_left", "move_right", "move_up", "move_down", c.deadzone).x, c.expected, 1e-5f)
            << c.strength;
        // The dead zone belongs to the vector only; the strength of the action itself is reported
        // as it was pressed.
        EXPECT_NEAR(in.get_action_strength("move_right"), c.strength, 1e-5f);
        // Each case needs a fresh press with its own strength, and the axis check after the loop
        // expects nothing to be held.
        in.action_release("move_right");
    }
    EXPECT_FLOAT_EQ(in.get_axis("move_left", "move_right"), 0.0f);
}

TEST_F(InputTest, ActionEventsAndCodePressesDriveState) {
    Input& in = Input::get_singleton();
    // An action event names its action directly and needs no key binding. Its strength of 0.7 is
    // taken over into the state.
    InputEventAction a("attack", true, 0.7f);
    in.parse_input_event(a);
    EXPECT_TRUE(in.is_action_pressed("attack"));
    EXPECT_NEAR(in.get_action_strength("attack"), 0.7f, 1e-5f);
    EXPECT_TRUE(a.is_action_pressed("attack"));
    EXPECT_FALSE(a.is_action("skill"));
    InputEventAction r("attack", false);
    in.parse_input_event(r);
    EXPECT_FALSE(in.is_action_pressed("attack"));
    // An unknown name is ignored: no action comes into being and nothing reads as pressed.
    in.action_press("unknown_action");
    EXPECT_FALSE(in.is_action_pressed("unknown_action"));
}

TEST_F(InputTest, TouchEmulatesMouseAndMouseCanEmulateTouch) {
    Input& in = Input::get_singleton();
    InputEventScreenTouch down(0, true, {30, 40});
    in.parse_input_event(down);
    // Touch first, then the pointer moving there and a left press.
    ASSERT_EQ(dispatched.size(), 3u);
    EXPECT_NE(dynamic_cast<InputEventScreenTouch*>(dispatched[0].get()), nullptr);
    auto* move = dynamic_cast<InputEventMouseMotion*>(dispatched[1].get());
    ASSERT_NE(move, nullptr);
    // The flag tells a made-up pointer event from a real one, so code that handles both touch and
    // mouse can avoid acting twice on one finger.
    EXPECT_TRUE(move->emulated);
    auto* press = dynamic_cast<InputEventMouseButton*>(dispatched[2].get());
    ASSERT_NE(press, nullptr);
    EXPECT_TRUE(press->pressed && press->emulated);
    EXPECT_TRUE(in.is_touch_pressed(0));
    EXPECT_EQ(in.get_mouse_position(), Vector2(30, 40));
    // A second finger does not move the pointer.
    InputEventScreenTouch second(1, true, {100, 100});
    in.parse_input_event(second);
    EXPECT_EQ(in.get_mouse_position(), Vector2(30, 40));
    EXPECT_EQ(in.get_touch_indices(), (std::vector<int>{0, 1}));
    // Lifts both fingers, so that the mouse, which plays finger 0 below, does not find that finger
    // already down.
    in.release_all();

    // The mouse as finger 0, with or without the finger's own pointer emulation (the phone profile on a
    // desktop has both): the finger first, then the mouse event it comes from, as a finger's come; the
    // emulated finger makes no pointer event of its own.
    for (bool pointer_from_touch : {false, true}) {
        SCOPED_TRACE(pointer_from_touch ? "both ways" : "mouse to touch only");
        // Cleared in each round, because the checks below read the record by fixed positions from
        // 0 to 5.
        dispatched.clear();
        in.set_emulate_mouse_from_touch(pointer_from_touch);
        in.set_emulate_touch_from_mouse(true);
        InputEventMouseButton mb(MouseButton::LEFT, true, {5, 6});
        in.parse_input_event(mb);
        // A motion while the left button is held, from (5, 6) to (9, 6), so the emulated finger
        // drags by (4, 0).
        InputEventMouseMotion mm({9, 6}, {4, 0}, MOUSE_BUTTON_MASK_LEFT);
        in.parse_input_event(mm);
        InputEventMouseButton up(MouseButton::LEFT, false, {9, 6});
        in.parse_input_event(up);
        // Three mouse events with one finger event each make six. With both emulations on, a
        // finger event that produced a pointer event again would raise this number, or never come
        // to an end.
        ASSERT_EQ(dispatched.size(), 6u);
        auto* touch = dynamic_cast<InputEventScreenTouch*>(dispatched[0].get());
        ASSERT_NE(touch, nullptr);
        EXPECT_TRUE(touch->pressed && touch->emulated);
        EXPECT_EQ(touch->index, 0);
        EXPECT_NE(dynamic_cast<InputEventMouseButton*>(dispatched[1].get()), nullptr);
        auto* drag = dynamic_cast<InputEventScreenDrag*>(dispatched[2].get());
        ASSERT_NE(drag, nullptr);
        EXPECT_EQ(drag->relative, Vector2(4, 0));
        EXPECT_NE(dynamic_cast<InputEventMouseMotion*>(dispatched[3].get()), nullptr);
        auto* lift = dynamic_cast<InputEventScreenTouch*>(dispatched[4].get());
        ASSERT_NE(lift, nullptr);
        EXPECT_FALSE(lift->pressed);
        EXPECT_NE(dynamic_cast<InputEventMouseButton*>(dispatched[5].get()), nullptr);
        // The last position stays readable after the finger is lifted; only the pressed state
        // goes.
        EXPECT_EQ(in.get_touch_position(0), Vector2(9, 6));
        EXPECT_FALSE(in.is_touch_pressed(0));
    }
}

// A key let go while another window has the focus sends no release here. Losing the focus
// therefore has to release everything, or the player would keep walking up after coming back.
TEST_F(InputTest, LosingFocusReleasesEverythingAndNoticesReachListeners) {
    Input& in = Input::get_singleton();
    key(Key::W, true);
    int resized = 0, closed = 0;
    Vector2i size;
    in.window_resized.connect([&](Vector2i s) {
        ++resized;
        size = s;
    });
    in.close_requested.connect([&] { ++closed; });
    // Both levels must be cleared, the action and the key under it. A key still marked as down
    // could hold its action or make the next real press look like a repeated one.
    in.notify_focus(false);
    EXPECT_FALSE(in.is_action_pressed("move_up"));
    EXPECT_FALSE(in.is_key_pressed(Key::W));
    in.notify_window_resized({800, 600});
    in.notify_close_requested();
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(size, Vector2i(800, 600));
    EXPECT_EQ(closed, 1);
    // These handlers capture locals by reference and sit in signals of the singleton, which
    // outlives the test, so they have to go before it returns.
    in.window_resized.disconnect_all();
    in.close_requested.disconnect_all();
}

TEST_F(InputTest, TextInputSwitchesTheBackend) {
    Input& in = Input::get_singleton();
    std::vector<bool> calls;
    // Records only on and off, not the rectangle. Installing this backend makes no call by itself,
    // unlike the cursor backend, which hears the current state at once: the list holds just the
    // start and the first stop.
    in.set_text_input_backend([&](bool on, const Rect2&) { calls.push_back(on); });
    in.start_text_input({{1, 2}, {3, 4}});
    EXPECT_TRUE(in.is_text_input_active());
    in.stop_text_input();
    in.stop_text_input(); // already off: the backend is not told twice
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

TEST_F(InputTest, EventsReachNodesThroughTheTree) {
    // Counts presses that arrive as unhandled input. Asking the event, not Input, ties the count
    // to this one delivery.
    struct Sink : Node {
        int keys = 0;
        void _unhandled_input(InputEvent& e) override {
            if (e.is_action_pressed("escape")) ++keys;
        }
    };
    // Takes away the fixture's recorder, which would receive the event in place of the tree. With
    // no dispatcher set, the key goes through the tree to the node below its root.
    Input::get_singleton().set_event_dispatcher(nullptr);
    auto* sink = tree.get_root()->make_child<Sink>();
    // The event is delivered while it is parsed: the count is already 1 below, with no step of the
    // tree in between.
    key(Key::ESCAPE, true);
    EXPECT_EQ(sink->keys, 1);
}

} // namespace
