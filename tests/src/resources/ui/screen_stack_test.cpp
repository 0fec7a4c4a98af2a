// The screen stack: the pause as a stack of reasons, the top screen and the back button, the overlay
// layers in their draw order, and popups on their own layers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/input/input_map.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/control.hpp"
#include "src/resources/ui/screen_stack.hpp"

namespace {
// Each test gets its own tree and with it its own stack. a and b are siblings under one scene
// node, so freeing one of them leaves the other holding its reasons.
struct ScreenStackTest : ::testing::Test {
    SceneTree tree;
    ScreenStack* stack = nullptr;
    Node* scene = nullptr;
    Node* a = nullptr;
    Node* b = nullptr;
    void SetUp() override {
        stack = ScreenStack::of(&tree);
        scene = tree.get_root()->make_child<Node>();
        a = scene->make_child<Node>();
        b = scene->make_child<Node>();
    }
    // A panel that stays under `parent` and is shown through the stack.
    Control* panel(Node* parent) { return parent->make_child<Control>(); }
};

TEST_F(ScreenStackTest, OneStackPerTreeFoundUnderItsNodeName) {
    EXPECT_EQ(ScreenStack::of(a), stack);
    EXPECT_EQ(tree.get_root()->get_node_or_null(ScreenStack::NODE_NAME), stack);
    // The cast picks the overload: of() takes a tree as well as a node, so a bare nullptr would be
    // ambiguous.
    EXPECT_EQ(ScreenStack::of(static_cast<Node*>(nullptr)), nullptr);
    Node loose;
    EXPECT_EQ(ScreenStack::of(&loose), nullptr);
}

TEST_F(ScreenStackTest, NestedReasonsPauseFromTheFirstAndResumeAfterTheLast) {
    stack->push_pause("dialog", a);
    EXPECT_TRUE(tree.is_paused());
    stack->push_pause("popup", b);
    stack->pop_pause("dialog", a);
    EXPECT_TRUE(tree.is_paused());
    // The reasons left are those still held, by name; "dialog" went out first although "popup" was
    // pushed after it.
    EXPECT_EQ(stack->get_pause_reasons(), std::vector<std::string>{"popup"});
    stack->pop_pause("popup", b);
    EXPECT_FALSE(tree.is_paused());
    EXPECT_EQ(stack->get_pause_depth(), 0);
}

TEST_F(ScreenStackTest, APauseThatWasThereBeforeIsNotLifted) {
    // Set directly on the tree before any reason exists, so the stack finds the tree paused and
    // does not become the owner of that pause.
    tree.set_paused(true);
    stack->push_pause("dialog", a);
    stack->push_pause("popup", b);
    stack->pop_pause("popup", b);
    stack->pop_pause("dialog", a);
    EXPECT_TRUE(tree.is_paused());
    EXPECT_FALSE(stack->owns_tree_pause());
    tree.set_paused(false);
    stack->push_pause("dialog", a);
    // The tree was running when this reason came in, so now the stack owns the pause and the
    // matching pop may lift it.
    EXPECT_TRUE(stack->owns_tree_pause());
    stack->pop_pause("dialog", a);
    EXPECT_FALSE(tree.is_paused());
}

TEST_F(ScreenStackTest, OnlyTheHolderOfAReasonGivesItBack) {
    Node loose;
    stack->push_pause("dialog", &loose); // outside the tree: not counted
    stack->push_pause("dialog", nullptr);
    EXPECT_EQ(stack->get_pause_depth(), 0);
    EXPECT_FALSE(tree.is_paused());
    stack->push_pause("dialog", a);
    // A pop needs both the reason and the holder to match. These two calls each get one of them
    // wrong and leave the depth at 1.
    stack->pop_pause("dialog", b); // b holds nothing
    stack->pop_pause("popup", a);  // a holds another reason
    EXPECT_TRUE(tree.is_paused());
    stack->pop_pause("dialog", a);
    stack->pop_pause("dialog", a); // one more than pushed
    EXPECT_EQ(stack->get_pause_depth(), 0);
    EXPECT_FALSE(tree.is_paused());
    // A holder that leaves the tree gives back what it still holds, once.
    stack->push_pause("cut_scene", a);
    // The same holder may hold one reason twice, and each push counts. Leaving the tree has to
    // give back both, or "cut_scene" would still be in the list checked below.
    stack->push_pause("cut_scene", a);
    stack->push_pause("dialog", b);
    a->queue_free();
    // queue_free only marks the node; it is gone after this step.
    tree.step(1);
    EXPECT_EQ(stack->get_pause_reasons(), std::vector<std::string>{"dialog"});
    stack->pop_pause("dialog", b);
    EXPECT_FALSE(tree.is_paused());
}

TEST_F(ScreenStackTest, APanelOpenedAndClosedLeavesThePauseAsItWas) {
    // The ways a shown panel can end: popped properly, freed itself, freed along with the parent
    // it sits in, or, for a popup on the stack's own layer, left behind when the node that opened
    // it is freed.
    enum class Close { POP, FREE_PANEL, FREE_PARENT, FREE_OPENER_OF_POPUP };
    struct Case {
        const char* what;
        bool paused_before;
        Close close;
    };
    const Case cases[] = {
        {"running, closed", false, Close::POP},
        {"paused, closed", true, Close::POP},
        {"running, panel freed", false, Close::FREE_PANEL},
        {"running, freed with its parent", false, Close::FREE_PARENT},
        {"paused, freed with its parent", true, Close::FREE_PARENT},
        {"running, popup's opener freed", false, Close::FREE_OPENER_OF_POPUP},
        {"paused, popup's opener freed", true, Close::FREE_OPENER_OF_POPUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.set_paused(c.paused_before);
        Node* parent = scene->make_child<Node>();
        Control* shown = nullptr;
        // The first value is the pause reason, the second the back action, which is not needed
        // here.
        const ScreenStack::ScreenOptions options{"panel", nullptr};
        if (c.close == Close::FREE_OPENER_OF_POPUP) {
            // Passing the options makes the popup a screen as well, so no push_screen follows. The
            // popup does not sit under its opener, so freeing the opener reaches it only because
            // the stack ties the two together.
            shown = stack->open_popup(parent, std::make_unique<Control>(), ScreenStack::Layer::DIALOGS, "PanelLayer",
                                      &options);
        } else {
            shown = panel(parent);
            stack->push_screen(shown, options);
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(tree.is_paused());
        EXPECT_EQ(stack->get_top_screen(), shown);
        switch (c.close) {
        case Close::POP: stack->pop_screen(shown); break;
        case Close::FREE_PANEL: shown->queue_free(); break;
        // Both cases free the same node. What differs is its link to the panel: a parent in one
        // case, the opener in the other.
        case Close::FREE_PARENT:
        case Close::FREE_OPENER_OF_POPUP: parent->queue_free(); break;
        }
        tree.step(1);
        // The value from before the panel opened: a tree that was running runs again, and one that
        // was paused stays paused.
        EXPECT_EQ(tree.is_paused(), c.paused_before);
        EXPECT_EQ(stack->get_pause_depth(), 0);
        EXPECT_EQ(stack->get_top_screen(), nullptr);
        if (c.close != Close::POP) {
            EXPECT_EQ(stack->get_child_count(), 0) << "the popup's layer went with it";
        }
        // In some cases the parent has been freed already. Otherwise it is removed here, and the
        // step makes sure the next case starts without it.
        if (is_instance_valid(parent)) parent->queue_free();
        tree.step(1);
    }
}

TEST_F(ScreenStackTest, TheBackButtonActsOnTheTopScreenOnly) {
    std::vector<std::string> heard;
    stack->back_unclaimed.connect([&] { heard.push_back("unclaimed"); });
    Control* lower = panel(scene);
    Control* upper = panel(scene);
    stack->push_screen(lower, {"", [&] { heard.push_back("lower"); }});
    // Pushed last, so it is on top and gets the first back request. It pops itself, which uncovers
    // lower for the next one.
    stack->push_screen(upper, {"", [&] {
                                   heard.push_back("upper");
                                   stack->pop_screen(upper);
                               }});
    EXPECT_EQ(stack->get_screen_count(), 2);
    Input::get_singleton().notify_go_back_requested(); // the phone's back key
    EXPECT_EQ(stack->get_top_screen(), lower);
    // lower does not pop itself in its action, so it is heard and still is the top screen
    // afterwards.
    EXPECT_TRUE(stack->go_back());
    // Pushing a screen that is already on the stack replaces its options and adds no second entry:
    // a single pop_screen empties the stack below.
    stack->push_screen(lower, {}); // again, without a back action: the press is swallowed
    EXPECT_TRUE(stack->go_back());
    stack->pop_screen(lower);
    // With no screen left, go_back returns false and back_unclaimed fires, the last word in the
    // list.
    EXPECT_FALSE(stack->go_back());
    EXPECT_EQ(heard, (std::vector<std::string>{"upper", "lower", "unclaimed"}));
}

TEST_F(ScreenStackTest, LayersFollowTheDrawOrderAndNewerPopupsDrawAbove) {
    // Dialogs is asked for before hud on purpose, so that the child order checked below cannot
    // come from the order of creation.
    CanvasLayer* dialogs = stack->get_layer(ScreenStack::Layer::DIALOGS);
    CanvasLayer* hud = stack->get_layer(ScreenStack::Layer::HUD);
    EXPECT_EQ(stack->get_layer(ScreenStack::Layer::HUD), hud);
    EXPECT_EQ(dialogs->get_layer(), 100);
    EXPECT_EQ(dialogs->get_name(), "DialogsLayer");
    Control* root = stack->get_layer_root(ScreenStack::Layer::HUD);
    EXPECT_EQ(root->get_parent(), hud);
    // The root must not take clicks meant for what lies under the layer.
    EXPECT_EQ(root->get_mouse_filter(), Control::MOUSE_FILTER_IGNORE);
    Control* text = stack->open_popup(a, std::make_unique<Control>(), ScreenStack::Layer::TEXT_INPUT, "Text");
    Control* confirm_1 = stack->open_popup(a, std::make_unique<Control>(), ScreenStack::Layer::CONFIRMS, "Confirm1");
    Control* chooser = stack->open_popup(a, std::make_unique<Control>(), ScreenStack::Layer::CHOOSERS, "Chooser");
    Control* confirm_2 = stack->open_popup(a, std::make_unique<Control>(), ScreenStack::Layer::CONFIRMS, "Confirm2");
    std::vector<std::string> order;
    for (Node* child : stack->get_children()) order.push_back(child->get_name());
    // Popups are sorted by kind first and by opening order within a kind: the chooser was opened
    // third but comes before the text input, while Confirm2 follows Confirm1. The four share
    // canvas layer 95, so their place among the children decides which one draws above.
    EXPECT_EQ(order, (std::vector<std::string>{"HudLayer", "Chooser", "Text", "Confirm1", "Confirm2", "DialogsLayer"}));
    for (Control* p : {text, confirm_1, chooser, confirm_2}) {
        auto* layer = dynamic_cast<CanvasLayer*>(p->get_parent());
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->get_layer(), 95);
        // Both the layer and the popup on it go on working while the tree is paused, which a popup
        // with a pause reason brings about itself.
        EXPECT_EQ(layer->get_process_mode(), Node::PROCESS_MODE_ALWAYS);
        EXPECT_EQ(p->get_process_mode(), Node::PROCESS_MODE_ALWAYS);
    }
    EXPECT_EQ(stack->get_top_screen(), nullptr) << "a popup opened without options is no screen";
    // Without a popup there is nothing to show, and the call hands back null.
    EXPECT_EQ(stack->open_popup(a, nullptr, ScreenStack::Layer::CONFIRMS, "None"), nullptr);
}

TEST_F(ScreenStackTest, ProcessAlwaysReachesEveryDescendant) {
    Node* child = a->make_child<Node>();
    Node* grandchild = child->make_child<Node>();
    ScreenStack::apply_process_always(a);
    tree.set_paused(true);
    for (Node* n : {a, child, grandchild}) {
        EXPECT_EQ(n->get_process_mode(), Node::PROCESS_MODE_ALWAYS);
        EXPECT_TRUE(n->can_process());
    }
    // Not under a, so it keeps its own mode and stops with the paused tree.
    EXPECT_FALSE(b->can_process());
}

// A popup lies above whatever opened it: a panel on a canvas layer above the popup's own kind lifts it.
TEST_F(ScreenStackTest, APopupDrawsAboveTheScreenThatOpenedIt) {
    struct Case {
        const char* opener_on;
        int opener_layer; // -1: no canvas layer of its own (the world)
        ScreenStack::Layer kind;
        int expected;
    };
    // The expected layer is the higher of two numbers: the popup kind's own layer and the opener's
    // layer plus one. Action lists have 90, so an opener on 95 gives 96 and one on 90 gives 91,
    // while an opener on 1 would give only 2 and the popup stays on 90.
    const std::vector<Case> cases = {
        {"a menu panel above the stock popups", 95, ScreenStack::Layer::ACTION_LIST, 96},
        {"the same layer as the popup's kind", 90, ScreenStack::Layer::ACTION_LIST, 91},
        {"a low layer", 1, ScreenStack::Layer::ACTION_LIST, 90},
        {"the world", -1, ScreenStack::Layer::CHOOSERS, 95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener_on);
        Node* holder = scene;
        if (c.opener_layer >= 0) {
            auto* layer = scene->make_child<CanvasLayer>();
            layer->set_layer(c.opener_layer);
            holder = layer;
        }
        Control* opener = panel(holder);
        Control* popup = stack->open_popup(opener, std::make_unique<Control>(), c.kind, "Popup");
        auto* popup_layer = dynamic_cast<CanvasLayer*>(popup->get_parent());
        ASSERT_NE(popup_layer, nullptr);
        EXPECT_EQ(popup_layer->get_layer(), c.expected);
        // Freed before the next case, so no earlier popup is around when the next one opens.
        popup->queue_free();
        tree.step(1);
    }
    // The top screen lifts a popup opened from elsewhere (the tree's root) as well.
    auto* menu_layer = scene->make_child<CanvasLayer>();
    menu_layer->set_layer(95);
    Control* menu_panel = panel(menu_layer);
    stack->push_screen(menu_panel, {});
    Control* popup =
        stack->open_popup(tree.get_root(), std::make_unique<Control>(), ScreenStack::Layer::ACTION_LIST, "Species");
    // The root has no canvas layer, so the kind alone would give 90. The 96 comes from the top
    // screen's layer 95 plus one.
    EXPECT_EQ(dynamic_cast<CanvasLayer*>(popup->get_parent())->get_layer(), 96);
}

// Escape goes to the popup on top first (even while the popup pauses the game); what listens beneath
// hears the next press. A popup that stepped back under a screen of its own leaves the key to it.
TEST_F(ScreenStackTest, EscapeClosesThePopupOnTopBeforeAnythingBeneath) {
    struct Listener : Node {
        int heard = 0;
        // Hears only presses that nobody has marked as handled before, so its count shows whether
        // the popup kept the key to itself.
        void _unhandled_input(InputEvent& event) override {
            if (!event.is_action_pressed("escape")) return;
            ++heard;
            event.set_handled(true);
        }
    };
    auto* beneath = scene->make_child<Listener>();
    // The popup pauses the tree. Without this mode the listener would be silent for that reason
    // alone, and its count of 0 would prove nothing.
    beneath->set_process_mode(Node::PROCESS_MODE_ALWAYS);
    auto press = [&] {
        InputEventAction escape("escape", true);
        tree.push_input(escape);
        // The step also lets a popup freed by the press go away before the checks.
        tree.step(1);
    };
    int cancelled = 0;
    Control* popup = stack->open_popup(a, std::make_unique<Control>(), ScreenStack::Layer::ACTION_LIST, "Choice");
    stack->push_screen(popup, {"choosing", [&] {
                                   ++cancelled;
                                   // The pop gives back the pause reason and takes the popup off
                                   // the stack; the node itself is freed separately.
                                   stack->pop_screen(popup);
                                   popup->queue_free();
                               }});
    ASSERT_TRUE(tree.is_paused());
    press();
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(beneath->heard, 0) << "the press reached what lies under the popup";
    EXPECT_FALSE(tree.is_paused());
    // No screen is left now, so the same key passes through to the listener.
    press();
    EXPECT_EQ(beneath->heard, 1);

    // Stepped back: its layer lowered under a screen that shows over it.
    Control* wheel = stack->open_popup(a, std::make_unique<Control>(), ScreenStack::Layer::ROULETTE, "Wheel");
    // This action only counts and leaves the wheel on the stack, so the same screen can be tried
    // lowered and raised.
    stack->push_screen(wheel, {"", [&] { ++cancelled; }});
    auto* wheel_layer = dynamic_cast<CanvasLayer*>(wheel->get_parent());
    // Being the top screen is not enough to get the key: with its layer lowered the wheel is
    // passed over, and the listener's count goes to 2 while cancelled stays at 1.
    wheel_layer->set_layer(wheel_layer->get_layer() - 20);
    press();
    EXPECT_EQ(beneath->heard, 2);
    EXPECT_EQ(cancelled, 1);
    wheel_layer->set_layer(wheel_layer->get_layer() + 20);
    // Back on its old layer the wheel takes the key again: cancelled goes to 2 and the listener
    // hears nothing new.
    press();
    EXPECT_EQ(cancelled, 2);
    EXPECT_EQ(beneath->heard, 2);
}

// The phone's back key on a popup that closes itself on the cancel action: the go-back request that comes
// with the press closes nothing beneath it and reaches no one else (the game's pause menu); the next press
// closes the screen beneath.
TEST_F(ScreenStackTest, TheBackKeySpentOnAPopupClosesNothingBeneath) {
    struct SelfClosing : Control {
        std::function<void()> on_cancel;
        // Input handled here comes before unhandled input, so the popup closes on the key press
        // itself, ahead of the go-back request.
        void _input(InputEvent& event) override {
            // Once on_cancel is empty the popup lets the key pass, although it is still in the
            // tree.
            if (!event.is_action_pressed("ui_cancel") || !on_cancel) return;
            event.set_handled(true);
            on_cancel();
        }
    };
    // The popup listens for the action "ui_cancel", so the back key has to be mapped to an action
    // before it is pressed.
    InputMap::get_singleton().load_defaults();
    Input& in = Input::get_singleton();
    in.set_event_dispatcher(nullptr); // into this tree
    // The third press is claimed by nobody and must end as a signal, not by quitting the program.
    in.set_quit_on_go_back(false);
    std::vector<std::string> heard;
    stack->back_unclaimed.connect([&] { heard.push_back("unclaimed"); });
    Control* lower = panel(scene);
    stack->push_screen(lower, {"", [&] {
                                   heard.push_back("lower");
                                   stack->pop_screen(lower);
                               }});
    auto* popup = static_cast<SelfClosing*>(
        stack->open_popup(a, std::make_unique<SelfClosing>(), ScreenStack::Layer::ACTION_LIST, "Choice"));
    ASSERT_NE(popup, nullptr);
    popup->on_cancel = [&] {
        heard.push_back("popup");
        stack->pop_screen(popup);
        popup->on_cancel = nullptr;
    };
    // The same action closes the popup whether the key or a go-back request reaches it first.
    // "popup" heard twice would mean that one press ran it both ways.
    stack->push_screen(popup, {"", popup->on_cancel});
    // The back key as the phone gives it: the key press, then the system's go-back request.
    auto back = [&] {
        InputEventKey down(Key::BACK, true);
        in.parse_input_event(down);
        // By now the key press has popped the popup and lower is the top screen. The stack has to
        // see that this request belongs to a press already used, or lower would close along with
        // the popup.
        in.notify_go_back_requested();
        InputEventKey up(Key::BACK, false);
        in.parse_input_event(up);
        tree.step(1);
    };
    back();
    EXPECT_EQ(heard, (std::vector<std::string>{"popup"}));
    EXPECT_EQ(stack->get_top_screen(), lower);
    // The popup ignores this press, so the request that comes with it counts and closes lower.
    back();
    EXPECT_EQ(heard, (std::vector<std::string>{"popup", "lower"}));
    back();
    EXPECT_EQ(heard, (std::vector<std::string>{"popup", "lower", "unclaimed"}));
    // The Input singleton outlives this test, so the setting is put back for whatever runs after
    // it.
    in.set_quit_on_go_back(true);
}
} // namespace
