// Two-finger pinches, the phone's go-back request, the system cursor switch and the pointer in the
// world.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <vector>

#include "engine/core/os.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/input/input_map.hpp"
#include "engine/input/sdl_input.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {

// Input, InputMap and the main viewport are singletons that outlive each test, so the fixture sets
// them up afresh and lets go of what would otherwise reach the next test. Events go to a recorder
// instead of the tree; tests that need another dispatcher install their own.
class InputGesturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        InputMap::get_singleton().load_defaults();
        Viewport::main().reset();
        // The event is lent by reference and is often a local of the caller, so the recorder keeps
        // a clone of it.
        Input::get_singleton().set_event_dispatcher([this](InputEvent& e) { dispatched.push_back(e.clone()); });
    }
    void TearDown() override {
        // The signal belongs to the singleton, while its handlers capture locals of the test by
        // reference. They must go before another test emits it.
        Input::get_singleton().go_back_requested.disconnect_all();
        Viewport::main().reset();
        OS::set_name_override("");
    }

    void touch(int index, bool down, Vector2 at) {
        InputEventScreenTouch e(index, down, at);
        Input::get_singleton().parse_input_event(e);
    }
    void drag(int index, Vector2 to) {
        // Read before the event is parsed, since parsing moves the finger. The finger has to be
        // down already for the relative step to mean anything.
        Vector2 from = Input::get_singleton().get_touch_position(index);
        InputEventScreenDrag e(index, to, to - from);
        Input::get_singleton().parse_input_event(e);
    }
    // Returns copies in the order they were dispatched, so a result stays usable after the record
    // is cleared.
    std::vector<InputEventPinchGesture> pinches() const {
        std::vector<InputEventPinchGesture> out;
        for (const auto& e : dispatched)
            if (auto* p = dynamic_cast<InputEventPinchGesture*>(e.get())) out.push_back(*p);
        return out;
    }

    SceneTree tree;
    std::vector<std::unique_ptr<InputEvent>> dispatched;
};

TEST_F(InputGesturesTest, TwoFingersMovingGivePinchStepsWithRatioAndMidpoint) {
    struct Case {
        const char* what;
        int finger;   // which of the two moves
        Vector2 to;   // where it goes
        // Zero is no real ratio here: it marks the case where no pinch event may come.
        float factor; // distance after / distance before (before: 100)
        Vector2 mid;
    };
    // The fingers start at (50, 100) and (150, 100), 100 apart. Moving the second to (200, 100)
    // makes that 150, so the factor is 1.5 and the midpoint x is (50 + 200) / 2 = 125. In the last
    // case it goes to (50, 200), which is 100 away again: the ratio would be 1 and no step is
    // sent.
    const Case cases[] = {
        {"second spreads", 1, {200, 100}, 1.5f, {125, 100}},
        {"second pinches in", 1, {125, 100}, 0.75f, {87.5f, 100}},
        {"first moves away", 0, {-50, 100}, 2.0f, {50, 100}},
        {"turning about the other finger keeps the distance", 1, {50, 200}, 0.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fingers still down from the case before would count as part of the pair. The recorder is
        // installed again after the reset, so it is in place whatever the reset clears.
        Input::get_singleton().reset();
        Input::get_singleton().set_event_dispatcher([this](InputEvent& e) { dispatched.push_back(e.clone()); });
        touch(0, true, {50, 100});
        touch(1, true, {150, 100});
        // Drops the events of the two landings, so that the front and back of the record below
        // belong to the drag.
        dispatched.clear();
        drag(c.finger, c.to);
        std::vector<InputEventPinchGesture> got = pinches();
        if (c.factor == 0.0f) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_NEAR(got[0].factor, c.factor, 1e-4f);
        EXPECT_NEAR(got[0].position.x, c.mid.x, 1e-3f);
        EXPECT_NEAR(got[0].position.y, c.mid.y, 1e-3f);
        // The drag itself comes first, then the pinch step.
        EXPECT_NE(dynamic_cast<InputEventScreenDrag*>(dispatched.front().get()), nullptr);
        EXPECT_NE(dynamic_cast<InputEventPinchGesture*>(dispatched.back().get()), nullptr);
    }
}

TEST_F(InputGesturesTest, PinchUsesTheFirstTwoFingersDownAndStopsWithOneLeft) {
    Input& in = Input::get_singleton();
    touch(2, true, {0, 0});
    touch(0, true, {100, 0});
    touch(1, true, {300, 0});
    // The order is that of landing, not of finger numbers, and the first two entries, 2 and 0, are
    // the pair.
    EXPECT_EQ(in.get_touch_order(), (std::vector<int>{2, 0, 1}));

    // The third finger is not part of the pinch.
    dispatched.clear();
    drag(1, {400, 0});
    EXPECT_TRUE(pinches().empty());

    // Lifting the first one makes the next two the pair.
    touch(2, false, {0, 0});
    EXPECT_EQ(in.get_touch_order(), (std::vector<int>{0, 1}));
    dispatched.clear();
    // Finger 1 was left at (400, 0) by the earlier drag, although that drag made no pinch. Against
    // finger 0 at (100, 0) the distance grows from 300 to 600, hence the factor 2.
    drag(1, {700, 0});
    ASSERT_EQ(pinches().size(), 1u);
    EXPECT_NEAR(pinches()[0].factor, 2.0f, 1e-4f);
    EXPECT_NEAR(pinches()[0].distance, 600.0f, 1e-3f);

    // One finger alone never pinches; a finger landing on another gives no ratio either.
    touch(1, false, {700, 0});
    dispatched.clear();
    // Puts finger 0 exactly where finger 3 lands next. The distance before the following drag is
    // then 0, and a ratio would divide by it.
    drag(0, {150, 0});
    EXPECT_TRUE(pinches().empty());
    touch(3, true, {150, 0});
    dispatched.clear();
    drag(3, {180, 0});
    EXPECT_TRUE(pinches().empty());
    in.release_all();
    EXPECT_TRUE(in.get_touch_order().empty());
}

TEST_F(InputGesturesTest, PinchReachesTheControlLayerInLocalCoordinates) {
    InputEventPinchGesture g({100, 50}, 1.25f, 40.0f);
    // Scales by 2, then shifts: (100, 50) becomes (200, 100) and then (180, 90). The distance is a
    // length and doubles from 40 to 80 without the shift; the factor is a ratio of two lengths and
    // stays as it was.
    Transform2D to_local(0.0f, Vector2(2, 2), Vector2(-20, -10));
    std::unique_ptr<InputEvent> local = g.xformed_by(to_local);
    auto* p = dynamic_cast<InputEventPinchGesture*>(local.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->position, Vector2(180, 90));
    EXPECT_FLOAT_EQ(p->distance, 80.0f);
    EXPECT_FLOAT_EQ(p->factor, 1.25f);
}

TEST_F(InputGesturesTest, GoBackQuitsUnlessTheGameSwitchedItOff) {
    Input& in = Input::get_singleton();
    int heard = 0;
    in.go_back_requested.connect([&] { ++heard; });
    EXPECT_TRUE(in.is_quit_on_go_back());
    in.notify_go_back_requested();
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(tree.is_quit_requested());

    SceneTree second; // a fresh tree: the first one has been told to quit
    in.set_quit_on_go_back(false);
    in.notify_go_back_requested();
    EXPECT_EQ(heard, 2);
    EXPECT_FALSE(second.is_quit_requested());

    // A listener may switch quitting off while it handles the request.
    in.set_quit_on_go_back(true);
    // This works only if the setting is read after the listeners have run. Read before the signal,
    // it would still say true and the tree would be told to quit.
    in.go_back_requested.connect([&] { in.set_quit_on_go_back(false); });
    in.notify_go_back_requested();
    EXPECT_FALSE(second.is_quit_requested());
}

// A back key press that something handled (a popup closing itself) spends the go-back request that comes
// with it; one nothing handled, an echo, or another key leaves it open; each request clears the mark.
TEST_F(InputGesturesTest, AHandledBackPressSpendsItsGoBackRequest) {
    Input& in = Input::get_singleton();
    // Keeps the requests below from asking the tree to quit, so that only the mark is under test.
    in.set_quit_on_go_back(false);
    bool handle = false;
    in.set_event_dispatcher([&](InputEvent& e) {
        if (handle) e.set_handled(true);
    });
    std::vector<bool> spent_when_heard;
    // Samples the mark while the request is being sent out, which shows that it is cleared after
    // the listeners and not before them.
    in.go_back_requested.connect([&] { spent_when_heard.push_back(in.is_back_press_spent()); });
    struct Case {
        Key key;
        bool echo;
        bool handled;
        bool spent;
    };
    // Only the first case has all three conditions: the back key, a fresh press and a handler.
    // Each of the others breaks one of them and must leave the request open.
    for (const Case& c : {Case{Key::BACK, false, true, true}, Case{Key::BACK, false, false, false},
                          Case{Key::BACK, true, true, false}, Case{Key::ESCAPE, false, true, false}}) {
        SCOPED_TRACE(int(c.key));
        handle = c.handled;
        InputEventKey press(c.key, true);
        press.echo = c.echo;
        in.parse_input_event(press);
        EXPECT_EQ(in.is_back_press_spent(), c.spent);
        in.notify_go_back_requested();
        EXPECT_EQ(spent_when_heard.back(), c.spent) << "the request's listeners hear the press as it was";
        EXPECT_FALSE(in.is_back_press_spent()) << "the request left the mark for the next one";
        // Lets the key go, so the next case starts with a real press and not with a second one of
        // a key still held.
        InputEventKey release(c.key, false);
        in.parse_input_event(release);
    }
    in.set_quit_on_go_back(true);
}

TEST_F(InputGesturesTest, BackKeyIsAGoBackRequestOnPhonesOnly) {
    Input& in = Input::get_singleton();
    in.set_quit_on_go_back(false);
    int heard = 0;
    in.go_back_requested.connect([&] { ++heard; });
    SdlInputTranslator sdl;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_AC_BACK;
    struct Case {
        const char* os;
        int repeat;
        int expected;
    };
    // The same SDL event goes in each time; only the system name and the repeat count differ. A
    // repeat on Android gives nothing, so holding the key does not send a stream of requests.
    for (const Case& c : {Case{"Linux", 0, 0}, Case{"Android", 0, 1}, Case{"Android", 1, 0}, Case{"iOS", 0, 1}}) {
        SCOPED_TRACE(c.os);
        OS::set_name_override(c.os);
        heard = 0;
        e.key.repeat = uint8_t(c.repeat);
        sdl.handle(e);
        EXPECT_EQ(heard, c.expected);
    }
}

TEST_F(InputGesturesTest, CursorSwitchReachesTheBackend) {
    Input& in = Input::get_singleton();
    std::vector<bool> calls;
    in.set_mouse_cursor_visible(false); // before any backend: only remembered
    in.set_cursor_backend([&](bool v) { calls.push_back(v); });
    in.set_mouse_cursor_visible(true);
    in.set_mouse_cursor_visible(false);
    // Installing tells the backend the current state at once.
    EXPECT_EQ(calls, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(in.is_mouse_cursor_visible());
}

TEST_F(InputGesturesTest, MousePositionInTheWorldFollowsTheCamera) {
    Input& in = Input::get_singleton();
    InputEventMouseMotion m({240, 135}, {});
    in.parse_input_event(m);
    // The viewport was reset in SetUp, so world and screen positions agree at first.
    EXPECT_EQ(in.get_mouse_world_position(), Vector2(240, 135));
    // A camera at (1000, 500) centred on the view, zoomed in twice.
    Transform2D canvas(0.0f, Vector2(2, 2), Vector2(240 - 2000, 135 - 1000));
    Viewport::main().set_canvas_transform(canvas);
    Vector2 w = in.get_mouse_world_position();
    EXPECT_NEAR(w.x, 1000.0f, 1e-3f);
    EXPECT_NEAR(w.y, 500.0f, 1e-3f);
    EXPECT_EQ(in.get_mouse_position(), Vector2(240, 135));
}

} // namespace
