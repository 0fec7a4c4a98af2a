// Pointer routing through mouse filters and canvas layers, keyboard focus, pause, and drag and drop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/input/input_map.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/gui.hpp"

namespace {

// Probes append to this as events reach them, so the order of its entries is the order of
// delivery. Tests place controls on numbered canvas layers, feed made-up events through the Input
// singleton, then compare the log with the names expected and the sink's count with the presses
// nobody took. SetUp points it at the fixture's own log and TearDown sets it back to null. Probe
// writes through it without a null check, so presses and keys must be sent between those two
// calls.
std::vector<std::string>* g_log = nullptr;

// Writes its name to the shared log when it is pressed, which makes the route of an event readable
// as a list of names. With consume set it accepts whatever reaches it, motions and releases
// included.
class Probe : public Control {
public:
    explicit Probe(std::string n, MouseFilter f = MOUSE_FILTER_STOP, bool consume = false) : consume(consume) {
        set_name(n);
        set_mouse_filter(f);
    }
    bool consume;
    void _gui_input(InputEvent& e) override {
        // Releases are left out, so a click adds one entry for a probe it reaches, not two.
        if (dynamic_cast<InputEventMouseButton*>(&e) && e.is_pressed()) {
            g_log->push_back(get_name());
            auto& mb = static_cast<InputEventMouseButton&>(e);
            // The position as this control receives it, already in its own coordinates. A press at
            // (115, 65) on a control whose corner is drawn at (110, 60) is stored as (5, 5).
            last_local = mb.position;
        }
        // Unlike the mouse branch this does not look at is_pressed, so a key release delivered
        // here would add a second entry; the key test sends presses alone.
        if (dynamic_cast<InputEventKey*>(&e)) g_log->push_back(get_name() + ":key");
        if (consume) accept_event();
    }
    Vector2 last_local;
};

// Plays the part of the game behind the interface: a press counted here got past the controls
// without being consumed.
class Sink : public Node {
public:
    int unhandled = 0;
    void _unhandled_input(InputEvent& e) override {
        // Presses alone count, so a click that no control takes adds 1 although it sends two
        // events.
        if (e.is_pressed()) ++unhandled;
    }
};

class RoutingTest : public ::testing::Test {
protected:
    // The viewport, the input map and Gui are shared by the whole process, while the tree belongs
    // to one test, so shared state is put back before controls are added.
    void SetUp() override {
        Viewport::main().reset();
        InputMap::get_singleton().load_defaults();
        g_log = &log;
        sink = tree.get_root()->make_child<Sink>();
    }
    void TearDown() override {
        // Gui outlives the fixture. A drag left running by a test that stopped early would
        // otherwise carry over into the next one.
        Gui::get().cancel_drag();
        g_log = nullptr;
    }
    CanvasLayer* layer(int n) {
        auto* l = tree.get_root()->make_child<CanvasLayer>();
        l->set_layer(n);
        return l;
    }
    // Passes the extra arguments on to Probe's constructor. The tree owns the new control, so the
    // pointer returned is valid until that control or its layer is freed. The rectangle is
    // relative to the parent.
    template <class... A>
    Probe* probe(Node* parent, Rect2 r, A&&... args) {
        auto* p = parent->add_child(std::make_unique<Probe>(std::forward<A>(args)...));
        p->set_rect(r);
        return p;
    }
    // Sends press and release at one point without stepping the tree. Events are routed inside
    // parse_input_event, which is why tests can check results straight after.
    void click(Vector2 at, MouseButton b = MouseButton::LEFT) {
        InputEventMouseButton down(b, true, at);
        Input::get_singleton().parse_input_event(down);
        InputEventMouseButton up(b, false, at);
        Input::get_singleton().parse_input_event(up);
    }
    void move(Vector2 to, int mask) {
        // The relative motion is worked out from the position Input holds at the moment, so it
        // depends on the events sent before. The mask tells which buttons are held and has to be
        // given for a drag.
        InputEventMouseMotion m(to, to - Input::get_singleton().get_mouse_position(), mask);
        Input::get_singleton().parse_input_event(m);
    }

    SceneTree tree;
    Sink* sink = nullptr;
    std::vector<std::string> log;
};

TEST_F(RoutingTest, StopConsumesPassBubblesIgnoreIsSkipped) {
    CanvasLayer* l = layer(1);
    struct Case {
        Control::MouseFilter parent_filter, child_filter;
        std::vector<std::string> expected;
        int unhandled;
    };
    // The point (15, 15) lies in both controls. With stop over pass, the child hears the press, it
    // bubbles to the parent and ends there. With pass over pass it bubbles through both and still
    // reaches the sink, hence two names and a count of 1. An ignoring child is skipped in favour
    // of its parent.
    for (const Case& c : {Case{Control::MOUSE_FILTER_STOP, Control::MOUSE_FILTER_STOP, {"child"}, 0},
                          Case{Control::MOUSE_FILTER_STOP, Control::MOUSE_FILTER_PASS, {"child", "parent"}, 0},
                          Case{Control::MOUSE_FILTER_PASS, Control::MOUSE_FILTER_PASS, {"child", "parent"}, 1},
                          Case{Control::MOUSE_FILTER_STOP, Control::MOUSE_FILTER_IGNORE, {"parent"}, 0},
                          Case{Control::MOUSE_FILTER_IGNORE, Control::MOUSE_FILTER_IGNORE, {}, 1}}) {
        Probe* parent = probe(l, Rect2(0, 0, 100, 100), "parent", c.parent_filter);
        probe(parent, Rect2(10, 10, 20, 20), "child", c.child_filter);
        log.clear();
        sink->unhandled = 0;
        click({15, 15});
        EXPECT_EQ(log, c.expected) << c.parent_filter << "/" << c.child_filter;
        EXPECT_EQ(sink->unhandled, c.unhandled) << c.parent_filter << "/" << c.child_filter;
        // Freeing is deferred until the tree steps; without the step the next pair would share the
        // layer with this one.
        parent->queue_free();
        tree.step(1);
    }
}

TEST_F(RoutingTest, AcceptedEventsStopAndLocalPositionsAreTheControls) {
    CanvasLayer* l = layer(1);
    l->set_offset({100, 50});
    Probe* parent = probe(l, Rect2(0, 0, 100, 100), "parent", Control::MOUSE_FILTER_PASS);
    // Both filters are pass, so what keeps the press from the parent and the sink is the child
    // accepting it.
    Probe* child = probe(parent, Rect2(10, 10, 20, 20), "child", Control::MOUSE_FILTER_PASS, true);
    // Layer offset (100, 50) plus the child's (10, 10) puts its corner at (110, 60), so this press
    // is at (5, 5) inside it.
    click({115, 65});
    EXPECT_EQ(log, (std::vector<std::string>{"child"}));
    EXPECT_EQ(child->last_local, Vector2(5, 5));
    EXPECT_EQ(sink->unhandled, 0);
}

TEST_F(RoutingTest, HigherLayersZAndLaterSiblingsAreOnTop) {
    CanvasLayer* low = layer(5);
    CanvasLayer* high = layer(90);
    probe(high, Rect2(0, 0, 50, 50), "popup");
    probe(low, Rect2(0, 0, 200, 200), "hud");
    // This point lies in both controls and layer 90 wins over layer 5; the next one, (100, 100),
    // is outside the popup and reaches the hud.
    click({10, 10});
    click({100, 100});
    EXPECT_EQ(log, (std::vector<std::string>{"popup", "hud"}));

    log.clear();
    CanvasLayer* l = layer(7);
    Probe* a = probe(l, Rect2(300, 0, 50, 50), "first");
    probe(l, Rect2(300, 0, 50, 50), "second");
    click({310, 10});
    // At equal z the later sibling took the first click. Raising the earlier one to 3 reverses
    // that without changing the tree order.
    a->set_z_index(3);
    click({310, 10});
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));

    log.clear();
    // Hiding the layer takes its controls out of the search, though the popup itself was never
    // hidden.
    high->hide();
    click({10, 10});
    EXPECT_EQ(log, (std::vector<std::string>{"hud"}));
    EXPECT_EQ(Gui::get().find_control_at({10, 10})->get_name(), "hud");
}

TEST_F(RoutingTest, ClippingHidesChildrenOutsideAndHiddenControlsAreSkipped) {
    CanvasLayer* l = layer(1);
    Probe* parent = probe(l, Rect2(0, 0, 50, 50), "parent");
    // Starts at x = 60 in a parent 50 wide, so it lies wholly outside the parent's rectangle.
    // Without clipping it can still be hit there.
    Probe* outside = probe(parent, Rect2(60, 0, 20, 20), "outside");
    click({65, 5});
    parent->set_clip_contents(true);
    click({65, 5});
    outside->hide();
    // Clipping is switched off again so that being hidden is the sole reason the third click
    // misses. The second and third clicks both fall through, which gives the sink its 2.
    parent->set_clip_contents(false);
    click({65, 5});
    EXPECT_EQ(log, (std::vector<std::string>{"outside"}));
    EXPECT_EQ(sink->unhandled, 2);
}

TEST_F(RoutingTest, ThePressedControlKeepsThePointerUntilRelease) {
    CanvasLayer* l = layer(1);
    // Replaces Probe's handler without calling it, so nothing goes to the shared log and the
    // counters alone tell what arrived.
    struct Tracker : Probe {
        using Probe::Probe;
        int motions = 0, releases = 0;
        void _gui_input(InputEvent& e) override {
            if (dynamic_cast<InputEventMouseMotion*>(&e)) ++motions;
            if (auto* mb = dynamic_cast<InputEventMouseButton*>(&e); mb && !mb->pressed) ++releases;
        }
    };
    auto* a = l->add_child(std::make_unique<Tracker>("a"));
    a->set_rect(Rect2(0, 0, 50, 50));
    auto* b = l->add_child(std::make_unique<Tracker>("b"));
    b->set_rect(Rect2(100, 0, 50, 50));
    InputEventMouseButton down(MouseButton::LEFT, true, {10, 10});
    Input::get_singleton().parse_input_event(down);
    // The pointer is now over b with the button still down, yet a gets this motion and the release
    // after it.
    move({110, 10}, MOUSE_BUTTON_MASK_LEFT);
    InputEventMouseButton up(MouseButton::LEFT, false, {110, 10});
    Input::get_singleton().parse_input_event(up);
    EXPECT_EQ(a->motions, 1);
    EXPECT_EQ(a->releases, 1);
    EXPECT_EQ(b->motions, 0);
    EXPECT_EQ(b->releases, 0);
    // The release has ended the hold, so the same kind of motion now goes to the control under the
    // pointer.
    move({120, 10}, 0);
    EXPECT_EQ(b->motions, 1);
    EXPECT_EQ(Gui::get().get_hovered_control(), b);
}

TEST_F(RoutingTest, ControlsThatCannotProcessGetNothingWhilePaused) {
    CanvasLayer* l = layer(1);
    Probe* game = probe(l, Rect2(0, 0, 50, 50), "game");
    CanvasLayer* pl = layer(2);
    // Set on the layer, not on the popup: the control below takes the mode from its parent, so it
    // goes on hearing clicks while the tree is paused.
    pl->set_process_mode(Node::PROCESS_MODE_ALWAYS);
    probe(pl, Rect2(100, 0, 50, 50), "popup");
    tree.set_paused(true);
    click({10, 10});
    click({110, 10});
    EXPECT_EQ(log, (std::vector<std::string>{"popup"}));
    tree.set_paused(false);
    click({10, 10});
    EXPECT_EQ(log.back(), "game");
    (void)game;
}

TEST_F(RoutingTest, KeysGoToTheFocusedControlAndTabMovesFocus) {
    CanvasLayer* l = layer(1);
    Probe* a = probe(l, Rect2(0, 0, 20, 20), "a");
    Probe* b = probe(l, Rect2(30, 0, 20, 20), "b");
    // Is given no focus mode, unlike the other two, so it neither takes focus on a click nor is a
    // stop for Tab.
    Probe* none = probe(l, Rect2(60, 0, 20, 20), "none");
    a->set_focus_mode(Control::FOCUS_ALL);
    b->set_focus_mode(Control::FOCUS_ALL);
    click({5, 5});
    EXPECT_TRUE(a->has_focus());
    click({65, 5}); // a control that takes no focus leaves it where it is
    EXPECT_TRUE(a->has_focus());
    // The two clicks above logged their names as well; the next comparison is about keys alone.
    log.clear();
    InputEventKey k(Key::Q, true);
    Input::get_singleton().parse_input_event(k);
    EXPECT_EQ(log, (std::vector<std::string>{"a:key"}));
    InputEventKey tab(Key::TAB, true);
    Input::get_singleton().parse_input_event(tab);
    EXPECT_TRUE(b->has_focus());
    InputEventKey back(Key::TAB, true, 1);
    Input::get_singleton().parse_input_event(back);
    EXPECT_TRUE(a->has_focus());
    a->hide();
    // Hiding the owner gives up the focus at once, with no tree step in between.
    EXPECT_EQ(Gui::get().get_focus_owner(), nullptr);
    (void)none;
}

TEST_F(RoutingTest, WheelPassesThroughStopControlsUntilAccepted) {
    CanvasLayer* l = layer(1);
    struct WheelProbe : Probe {
        using Probe::Probe;
        int wheels = 0;
        void _gui_input(InputEvent& e) override {
            auto* mb = dynamic_cast<InputEventMouseButton*>(&e);
            // Counts wheel events without looking at pressed, while click() sends a press and a
            // release. The expected count of 1 therefore also holds that a wheel release is not
            // delivered to the control.
            if (mb && mouse_button_is_wheel(mb->button_index)) {
                ++wheels;
                if (consume) accept_event();
            }
        }
    };
    auto* list = l->add_child(std::make_unique<WheelProbe>("list", Control::MOUSE_FILTER_STOP, true));
    list->set_rect(Rect2(0, 0, 100, 100));
    auto* button = list->add_child(std::make_unique<WheelProbe>("button", Control::MOUSE_FILTER_STOP, false));
    button->set_rect(Rect2(0, 0, 50, 50));
    // Both controls have the stop filter, which would end an ordinary press at the button. The
    // wheel goes on to the list, and the list accepting it keeps it from the sink.
    click({10, 10}, MouseButton::WHEEL_DOWN);
    EXPECT_EQ(button->wheels, 1);
    EXPECT_EQ(list->wheels, 1);
    EXPECT_EQ(sink->unhandled, 0);
}

// A slot that offers its name as drag data and takes drops of names.
class Slot : public Control {
public:
    explicit Slot(std::string n, bool accepts) : accepts(accepts) { set_name(n); }
    bool accepts;
    std::string received;
    int ended = 0;
    bool last_success = false;
    // Asked of the control under the press once the pointer has moved far enough. The preview is
    // handed over with its ownership, and the data returned is a string, which is the type
    // _can_drop_data tests for.
    Variant _get_drag_data(Vector2) override {
        auto preview = std::make_unique<Control>();
        preview->set_custom_minimum_size({8, 8});
        set_drag_preview(std::move(preview));
        return Variant(get_name());
    }
    bool _can_drop_data(Vector2, const Variant& data) override { return accepts && data.is<std::string>(); }
    void _drop_data(Vector2, const Variant& data) override { received = data.as_string(); }
    // Told to the slot the drag came from, whether or not anything was dropped. The counter lets
    // the tests check that it comes once per drag.
    void _drag_ended(bool success) override {
        ++ended;
        last_success = success;
    }
};

TEST_F(RoutingTest, DragAndDropBetweenSlots) {
    CanvasLayer* l = layer(1);
    auto* from = l->add_child(std::make_unique<Slot>("sword", false));
    from->set_rect(Rect2(0, 0, 20, 20));
    auto* refuses = l->add_child(std::make_unique<Slot>("locked", false));
    refuses->set_rect(Rect2(100, 0, 20, 20));
    auto* takes = l->add_child(std::make_unique<Slot>("bag", true));
    takes->set_rect(Rect2(200, 0, 20, 20));

    InputEventMouseButton down(MouseButton::LEFT, true, {5, 5});
    Input::get_singleton().parse_input_event(down);
    move({9, 5}, MOUSE_BUTTON_MASK_LEFT); // under the threshold: no drag yet
    EXPECT_FALSE(Gui::get().is_dragging());
    // 100 pixels from the press, where the 4 of the move before were too few. The drag starts in
    // the same motion, and the preview is already at the pointer.
    move({105, 5}, MOUSE_BUTTON_MASK_LEFT);
    ASSERT_TRUE(Gui::get().is_dragging());
    EXPECT_EQ(Gui::get().get_drag_data().as_string(), "sword");
    ASSERT_NE(Gui::get().get_drag_preview(), nullptr);
    EXPECT_EQ(Gui::get().get_drag_preview()->get_position(), Vector2(105, 5));
    move({205, 5}, MOUSE_BUTTON_MASK_LEFT);
    InputEventMouseButton up(MouseButton::LEFT, false, {205, 5});
    Input::get_singleton().parse_input_event(up);
    EXPECT_FALSE(Gui::get().is_dragging());
    EXPECT_EQ(takes->received, "sword");
    // The pointer crossed this slot on its way, but data is delivered where the button is
    // released, not where the drag passes.
    EXPECT_EQ(refuses->received, "");
    EXPECT_TRUE(from->last_success);
    EXPECT_EQ(from->ended, 1);
    EXPECT_TRUE(Gui::get().is_drag_successful());

    // Dropped on a slot that refuses: nothing is dropped, and the drag reports failure.
    InputEventMouseButton down2(MouseButton::LEFT, true, {5, 5});
    Input::get_singleton().parse_input_event(down2);
    move({105, 5}, MOUSE_BUTTON_MASK_LEFT);
    InputEventMouseButton up2(MouseButton::LEFT, false, {105, 5});
    Input::get_singleton().parse_input_event(up2);
    EXPECT_EQ(refuses->received, "");
    // The first drag left this true, so false shows that the second one reported its own result.
    EXPECT_FALSE(from->last_success);
    EXPECT_FALSE(Gui::get().is_drag_successful());
    // The preview is looked for after a step, since its removal need not be complete when the
    // release returns.
    tree.step(1);
    EXPECT_EQ(Gui::get().get_drag_preview(), nullptr);
}

TEST_F(RoutingTest, EscapeCancelsADragAndForceDragStartsOne) {
    CanvasLayer* l = layer(1);
    auto* from = l->add_child(std::make_unique<Slot>("coin", false));
    from->set_rect(Rect2(0, 0, 20, 20));
    auto* takes = l->add_child(std::make_unique<Slot>("bag", true));
    takes->set_rect(Rect2(200, 0, 20, 20));
    // Starts a drag from code with the data given here: no press, no motion and no threshold.
    from->force_drag(Variant("coin"));
    EXPECT_TRUE(Gui::get().is_dragging());
    InputEventKey esc(Key::ESCAPE, true);
    Input::get_singleton().parse_input_event(esc);
    EXPECT_FALSE(Gui::get().is_dragging());
    EXPECT_EQ(takes->received, "");
    // A cancelled drag still reports its end to the source, so a slot can rely on this call to
    // undo what it did at the start.
    EXPECT_EQ(from->ended, 1);
}

TEST_F(RoutingTest, TooltipsAppearAfterHoveringStillAndCustomOnesReplaceThem) {
    CanvasLayer* l = layer(1);
    struct Custom : Probe {
        using Probe::Probe;
        // The caller receives ownership of the control. Its name is what later tells it apart from
        // the ordinary tooltip.
        std::unique_ptr<Control> _make_custom_tooltip(const std::string&) override {
            auto c = std::make_unique<Control>();
            c->set_name("CustomTip");
            return c;
        }
    };
    Probe* plain = probe(l, Rect2(0, 0, 50, 50), "plain");
    plain->set_tooltip_text("治疗药水 Healing potion");
    auto* custom = l->add_child(std::make_unique<Custom>("custom"));
    custom->set_rect(Rect2(100, 0, 50, 50));
    custom->set_tooltip_text(" ");
    move({10, 10}, 0);
    tree.step(10);
    EXPECT_EQ(Gui::get().get_tooltip_control(), nullptr); // not yet
    // 10 steps of rest were too few and 40 in all are enough, so the delay lies between the two.
    tree.step(30);
    ASSERT_NE(Gui::get().get_tooltip_control(), nullptr);
    move({110, 10}, 0);
    tree.step(40);
    ASSERT_NE(Gui::get().get_tooltip_control(), nullptr);
    // A tooltip being there is not proof enough, as the first control had one too; the name shows
    // that this one came from the override.
    EXPECT_EQ(Gui::get().get_tooltip_control()->get_name(), "CustomTip");
    click({110, 10});
    // The press takes the tooltip away immediately, before any tree step.
    EXPECT_EQ(Gui::get().get_tooltip_control(), nullptr);
}

// A panel that the press opened over the control under the resting pointer: that control's tooltip is
// not drawn over the panel, and the panel is what the pointer hovers.
TEST_F(RoutingTest, ATooltipIsNotDrawnOverAPanelThatCameUpOverItsControl) {
    CanvasLayer* menu = layer(1);
    Probe* entry = probe(menu, Rect2(0, 0, 50, 50), "entry");
    entry->set_tooltip_text("技能树 Skill tree");
    CanvasLayer* panels = layer(5);
    Probe* panel = probe(panels, Rect2(0, 0, 200, 200), "panel");
    // Hidden while the pointer arrives and presses, so the entry is what gets hovered and clicked
    // first.
    panel->hide();
    move({10, 10}, 0);
    click({10, 10});
    panel->show(); // the press opened it
    // Longer than the 40 steps after which a resting pointer gets its tooltip in the test above.
    // No motion is sent, so the hovered control has to change by itself once the panel is shown.
    tree.step(60);
    EXPECT_EQ(Gui::get().get_tooltip_control(), nullptr);
    EXPECT_EQ(Gui::get().get_hovered_control(), panel);
}

// A see-through backdrop (a press on it closes its card) hands the wheel on to the list under it; an
// ordinary stop control on top does not.
TEST_F(RoutingTest, TheWheelPassesASeeThroughBackdropToTheListUnderIt) {
    struct WheelProbe : Probe {
        using Probe::Probe;
        int wheels = 0;
        void _gui_input(InputEvent& e) override {
            auto* mb = dynamic_cast<InputEventMouseButton*>(&e);
            if (mb && mouse_button_is_wheel(mb->button_index)) {
                ++wheels;
                if (consume) accept_event();
            }
        }
    };
    for (const bool see_through : {true, false}) {
        SCOPED_TRACE(see_through ? "see-through" : "opaque");
        CanvasLayer* l = layer(1);
        auto* list = l->add_child(std::make_unique<WheelProbe>("list", Control::MOUSE_FILTER_STOP, true));
        list->set_rect(Rect2(0, 0, 100, 100));
        auto made = std::make_unique<WheelProbe>("backdrop", Control::MOUSE_FILTER_STOP, false);
        made->set_top_level(true); // before it joins the tree: a root of its own
        // The backdrop is the list's child in the tree, but being top level it does not bubble the
        // wheel to its parent as the button in the earlier wheel test does. That is why the opaque
        // round leaves the list at 0.
        auto* backdrop = list->add_child(std::move(made));
        backdrop->set_rect(Rect2(0, 0, 200, 200));
        backdrop->set_z_index(50);
        // The mark is the sole difference between the two rounds. Position, filter and z stay the
        // same.
        if (see_through) backdrop->set_meta(Gui::WHEEL_PASSES_META, Variant(true));
        click({10, 10}, MouseButton::WHEEL_DOWN);
        // The backdrop hears the wheel in both rounds; the mark decides whether the list hears it
        // afterwards.
        EXPECT_EQ(backdrop->wheels, 1);
        EXPECT_EQ(list->wheels, see_through ? 1 : 0);
        // Takes list and backdrop away with their layer, so the second round's click cannot meet
        // the first round's controls.
        l->queue_free();
        tree.step(1);
    }
}

} // namespace
