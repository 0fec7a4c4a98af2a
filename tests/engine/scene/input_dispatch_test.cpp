// The tree's input passes: _input on every node that has it (last child first, deepest first), then the
// GUI, then _unhandled_input the same way; a handled event stops where it was handled. Only nodes whose
// class has the hook hear a pass, wherever they stand among nodes that have none, and they keep hearing
// through adds, moves, removals, pauses and hooks turned off and on.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input_events.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {

std::vector<std::string>* g_heard = nullptr;

// What a listener does when it hears: note it, maybe handle the event, maybe run a reaction.
struct Hearing {
    bool handle_input = false;
    bool handle_unhandled = false;
    std::function<void()> react;
    void heard(Node* self, const char* pass, InputEvent& e, bool handle) {
        if (g_heard) g_heard->push_back(self->get_name() + ":" + pass);
        if (handle) e.set_handled(true);
        if (react) react();
    }
};

// Hears both passes.
struct Ear : Node2D, Hearing {
    explicit Ear(const std::string& n) { set_name(n); }
    void _input(InputEvent& e) override { heard(this, "in", e, handle_input); }
    void _unhandled_input(InputEvent& e) override { heard(this, "un", e, handle_unhandled); }
};
// Hears the first pass only.
struct InputEar : Node2D, Hearing {
    explicit InputEar(const std::string& n) { set_name(n); }
    void _input(InputEvent& e) override { heard(this, "in", e, handle_input); }
};
// Hears the unhandled pass only.
struct UnhandledEar : Node2D, Hearing {
    explicit UnhandledEar(const std::string& n) { set_name(n); }
    void _unhandled_input(InputEvent& e) override { heard(this, "un", e, handle_unhandled); }
};

// What the rules say the passes hear in the tree as it stands: every node in the order above whose
// class has the pass's hook, that processes and has the hook turned on.
void expected_pass(Node* n, bool unhandled, std::vector<std::string>& out) {
    for (int i = n->get_child_count() - 1; i >= 0; --i) expected_pass(n->get_child(i), unhandled, out);
    const bool has_hook = dynamic_cast<Ear*>(n) != nullptr || (unhandled ? dynamic_cast<UnhandledEar*>(n) != nullptr
                                                                         : dynamic_cast<InputEar*>(n) != nullptr);
    const bool on = unhandled ? n->is_processing_unhandled_input() : n->is_processing_input();
    if (has_hook && on && n->can_process()) out.push_back(n->get_name() + (unhandled ? ":un" : ":in"));
}

std::vector<std::string> expected(SceneTree& tree) {
    std::vector<std::string> out;
    expected_pass(tree.get_root(), false, out);
    expected_pass(tree.get_root(), true, out);
    return out;
}

// A silent branch: `count` plain nodes in a few levels, none with an input hook.
Node* silent_branch(Node* parent, const std::string& name, int count) {
    auto* top = parent->make_child<Node2D>();
    top->set_name(name);
    Node* at = top;
    for (int i = 0; i < count; ++i) {
        Node* made = at->make_child<Node2D>();
        if (i % 10 == 9) at = made;
    }
    return top;
}

class InputDispatch : public ::testing::Test {
protected:
    void SetUp() override { g_heard = &heard; }
    void TearDown() override { g_heard = nullptr; }
    // One key press through the tree's passes; answers what heard it.
    std::vector<std::string> press() {
        heard.clear();
        InputEventKey key(Key::A, true);
        tree.push_input(key);
        handled = key.is_handled();
        return heard;
    }
    SceneTree tree;
    std::vector<std::string> heard;
    bool handled = false;
};

// root
//  |- A (both)            children: silent > A1 (both), A2 (unhandled only)
//  |- Big (300 silent nodes, B (input only) deep inside)
//  |- C (both)
struct Fixture {
    Ear *a = nullptr, *a1 = nullptr, *c = nullptr;
    UnhandledEar* a2 = nullptr;
    InputEar* b = nullptr;
    Node* big = nullptr;
    explicit Fixture(Node* root) {
        a = root->add_child(std::make_unique<Ear>("A"));
        Node* quiet = silent_branch(a, "Quiet", 5);
        a1 = quiet->get_child(0)->add_child(std::make_unique<Ear>("A1"));
        a2 = a->add_child(std::make_unique<UnhandledEar>("A2"));
        big = silent_branch(root, "Big", 300);
        Node* deep = big;
        while (deep->get_child_count() > 0) deep = deep->get_child(deep->get_child_count() - 1);
        b = deep->add_child(std::make_unique<InputEar>("B"));
        silent_branch(deep, "After", 20);
        c = root->add_child(std::make_unique<Ear>("C"));
    }
};

TEST_F(InputDispatch, LastChildFirstDeepestFirstPastNodesWithoutHooks) {
    Fixture f(tree.get_root());
    const std::vector<std::string> order = {"C:in", "B:in", "A1:in", "A:in", "C:un", "A2:un", "A1:un", "A:un"};
    // The first press finds out which nodes listen; later ones go straight to them, in the same order.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(press(), order) << "press " << i;
    EXPECT_FALSE(handled);
}

TEST_F(InputDispatch, AHandledEventStopsWhereItWasHandled) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> arrange;
        bool gui_handles;
        std::vector<std::string> heard;
    };
    const std::vector<Case> cases = {
        {"deep input listener", [](Fixture& f) { f.b->handle_input = true; }, false, {"C:in", "B:in"}},
        {"parent after its children",
         [](Fixture& f) { f.a->handle_input = true; },
         false,
         {"C:in", "B:in", "A1:in", "A:in"}},
        {"the GUI", [](Fixture&) {}, true, {"C:in", "B:in", "A1:in", "A:in", "gui"}},
        {"unhandled listener",
         [](Fixture& f) { f.a2->handle_unhandled = true; },
         false,
         {"C:in", "B:in", "A1:in", "A:in", "gui", "C:un", "A2:un"}},
        {"first of all", [](Fixture& f) { f.c->handle_input = true; }, false, {"C:in"}},
    };
    for (const Case& c : cases) {
        SceneTree fresh;
        Fixture f(fresh.get_root());
        c.arrange(f);
        fresh.set_gui_input_handler([&](InputEvent&) {
            heard.push_back("gui");
            return c.gui_handles;
        });
        for (int i = 0; i < 2; ++i) {
            heard.clear();
            InputEventKey key(Key::A, true);
            fresh.push_input(key);
            EXPECT_EQ(heard, c.heard) << c.name << ", press " << i;
            EXPECT_TRUE(key.is_handled()) << c.name;
        }
    }
}

TEST_F(InputDispatch, ListenersFollowTheTreeThroughAddsMovesAndRemovals) {
    Fixture f(tree.get_root());
    press();
    // A listener added deep in a branch that had none.
    Node* big_inner = f.big->get_child(0);
    auto* d = big_inner->add_child(std::make_unique<Ear>("D"));
    EXPECT_EQ(press(), expected(tree));
    EXPECT_NE(std::find(heard.begin(), heard.end(), "D:in"), heard.end());
    // Moved to the front of the root: it now hears last of the root's children.
    d->reparent(tree.get_root());
    tree.get_root()->move_child(d, 0);
    EXPECT_EQ(press(), expected(tree));
    EXPECT_EQ(heard[heard.size() / 2 - 1], "D:in");
    // The branch holding B taken out of the tree: B hears nothing; put back under A, it hears there.
    std::unique_ptr<Node> big = tree.get_root()->remove_child(f.big);
    EXPECT_EQ(press(), expected(tree));
    EXPECT_EQ(std::find(heard.begin(), heard.end(), "B:in"), heard.end());
    f.a->add_child(std::move(big));
    EXPECT_EQ(press(), expected(tree));
    EXPECT_NE(std::find(heard.begin(), heard.end(), "B:in"), heard.end());
    // A silent node moved under a listener's branch changes nothing; a freed listener is gone.
    silent_branch(f.a1, "More", 30)->reparent(f.c);
    f.a1->queue_free();
    tree.step(1);
    EXPECT_EQ(press(), expected(tree));
    EXPECT_EQ(std::find(heard.begin(), heard.end(), "A1:in"), heard.end());
    EXPECT_EQ(heard.size(), 8u) << ::testing::PrintToString(heard);
}

TEST_F(InputDispatch, ModesPauseAndHooksTurnedOffKeepTheirListeners) {
    Fixture f(tree.get_root());
    auto* always = f.big->add_child(std::make_unique<Ear>("Always"));
    always->set_process_mode(Node::PROCESS_MODE_ALWAYS);
    // Listeners that are never called while their branch does not process: they hear once it does again.
    f.a->set_process_mode(Node::PROCESS_MODE_DISABLED);
    f.big->set_process_mode(Node::PROCESS_MODE_DISABLED);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(press(), (std::vector<std::string>{"C:in", "Always:in", "C:un", "Always:un"}));
    f.a->set_process_mode(Node::PROCESS_MODE_INHERIT);
    f.big->set_process_mode(Node::PROCESS_MODE_INHERIT);
    EXPECT_EQ(press(), expected(tree));
    EXPECT_EQ(heard.size(), 10u);

    tree.set_paused(true);
    f.c->set_process_mode(Node::PROCESS_MODE_WHEN_PAUSED);
    EXPECT_EQ(press(), (std::vector<std::string>{"C:in", "Always:in", "C:un", "Always:un"}));
    tree.set_paused(false);
    f.c->set_process_mode(Node::PROCESS_MODE_INHERIT);

    // A hook turned off is skipped in its pass only, and heard again once turned on.
    f.a1->set_process_input(false);
    f.a2->set_process_unhandled_input(false);
    EXPECT_EQ(press(), expected(tree));
    EXPECT_EQ(std::find(heard.begin(), heard.end(), "A1:in"), heard.end());
    EXPECT_NE(std::find(heard.begin(), heard.end(), "A1:un"), heard.end());
    EXPECT_EQ(std::find(heard.begin(), heard.end(), "A2:un"), heard.end());
    f.a1->set_process_input(true);
    f.a2->set_process_unhandled_input(true);
    EXPECT_EQ(press(), expected(tree));
    EXPECT_EQ(heard.size(), 10u);
}

TEST_F(InputDispatch, AListenerChangingTheTreeWhileItHears) {
    Fixture f(tree.get_root());
    press();
    // C, heard first, frees A's whole branch at once and adds a listener at the end of the root: A and
    // its listeners hear nothing more; the new one was not among the root's children when the first
    // pass began, and hears from the second pass on.
    bool done = false;
    f.c->react = [&] {
        if (done) return;
        done = true;
        std::unique_ptr<Node> gone = tree.get_root()->remove_child(f.a);
        gone.reset();
        tree.get_root()->add_child(std::make_unique<Ear>("Late"));
    };
    EXPECT_EQ(press(), (std::vector<std::string>{"C:in", "B:in", "Late:un", "C:un"}));
    EXPECT_EQ(press(), (std::vector<std::string>{"Late:in", "C:in", "B:in", "Late:un", "C:un"}));
}

// Kinds of prop as the game makes them, each class naming itself: one leaves both hooks alone, one hears
// both, one inherits its hooks from its base, one hears the unhandled pass through a hook out of public
// reach. And a kind without the class line, known only once a node of it showed its default hooks.
struct Crate : Node2D {
    QM_CLASS(Crate, Node2D)
};
struct Lantern : Node2D, Hearing {
    QM_CLASS(Lantern, Node2D)
public:
    explicit Lantern(const std::string& n) { set_name(n); }
    void _input(InputEvent& e) override { heard(this, "in", e, handle_input); }
    void _unhandled_input(InputEvent& e) override { heard(this, "un", e, handle_unhandled); }
};
struct GlowingLantern : Lantern {
    QM_CLASS(GlowingLantern, Lantern)
public:
    using Lantern::Lantern;
};
struct ShyLantern : Node2D, Hearing {
    QM_CLASS(ShyLantern, Node2D)
public:
    explicit ShyLantern(const std::string& n) { set_name(n); }

private:
    void _unhandled_input(InputEvent& e) override { heard(this, "un", e, handle_unhandled); }
};
struct Pebble : Node2D {};

// root
//  |- Jungle: 600 crates, lantern L among them, then G (glowing) and S (shy)
//  |- 3 pebbles
// A pass enters the root, the jungle and its listeners only, from the very first event on, however the
// crates stand: processing, parked, their hooks off. The pebbles are entered by the first pass of each
// kind the process runs over them, which learns their class; a pebble made after that is never entered.
TEST(InputDispatchFreshNodes, APassEntersOnlyTheNodesWhoseClassHasItsHook) {
    struct Case {
        const char* name;
        std::function<void(Node*)> arrange_crate;
    };
    const std::vector<Case> cases = {
        {"crates processing", [](Node*) {}},
        {"crates parked", [](Node* c) { c->set_process_mode(Node::PROCESS_MODE_DISABLED); }},
        {"crates' hooks off",
         [](Node* c) {
             c->set_process_input(false);
             c->set_process_unhandled_input(false);
         }},
    };
    for (const Case& c : cases) {
        SceneTree tree;
        std::vector<std::string> heard;
        g_heard = &heard;
        auto* jungle = tree.get_root()->make_child<Node2D>();
        for (int i = 0; i < 600; ++i) {
            c.arrange_crate(jungle->make_child<Crate>());
            if (i == 200) jungle->make_child<Lantern>("L");
        }
        jungle->make_child<GlowingLantern>("G");
        jungle->make_child<ShyLantern>("S");
        for (int i = 0; i < 3; ++i) tree.get_root()->make_child<Pebble>();
        // Entered by each pass: root, jungle, G, L (the input pass); root, jungle, S, G, L (unhandled).
        const std::vector<std::string> order = {"G:in", "L:in", "S:un", "G:un", "L:un"};
        for (int press = 0; press < 3; ++press) {
            if (press == 2) tree.get_root()->make_child<Pebble>();
            heard.clear();
            const uint64_t before = tree.get_input_nodes_visited();
            InputEventKey key(Key::A, press % 2 == 0);
            tree.push_input(key);
            EXPECT_EQ(heard, order) << c.name << ", press " << press;
            const uint64_t entered = tree.get_input_nodes_visited() - before;
            // The pebbles' class is learned by the first passes of the process that enter them.
            if (press == 0)
                EXPECT_TRUE(entered == 9u + 6u || entered == 9u) << c.name << ": " << entered;
            else
                EXPECT_EQ(entered, 9u) << c.name << ", press " << press;
        }
        // A handled event still stops where it was handled: L hears nothing once G took it.
        static_cast<GlowingLantern*>(jungle->get_node("G"))->handle_input = true;
        heard.clear();
        InputEventMouseMotion motion(Vector2(10, 10), Vector2(1, 0));
        tree.push_input(motion);
        EXPECT_EQ(heard, (std::vector<std::string>{"G:in"})) << c.name;
        EXPECT_TRUE(motion.is_handled()) << c.name;
        g_heard = nullptr;
    }
}

// A wide node (the jungle's YSort: thousands of props beside a few listeners) keeps hearing in order as its
// listeners move, leave and come, including ones that come under a prop or leave one.
TEST(InputDispatchFreshNodes, AWideNodeKeepsItsListenersInOrderThroughChanges) {
    SceneTree tree;
    std::vector<std::string> heard;
    g_heard = &heard;
    auto* jungle = tree.get_root()->make_child<Node2D>();
    std::vector<Crate*> crates;
    for (int i = 0; i < 300; ++i) crates.push_back(jungle->make_child<Crate>());
    auto* l = jungle->make_child<Lantern>("L");
    auto* m = jungle->make_child<Lantern>("M");
    auto press = [&] {
        heard.clear();
        InputEventKey key(Key::A, true);
        tree.push_input(key);
        return heard;
    };
    using Heard = std::vector<std::string>;
    EXPECT_EQ(press(), (Heard{"M:in", "L:in", "M:un", "L:un"}));
    struct Step {
        const char* name;
        std::function<void()> change;
        Heard heard;
    };
    std::unique_ptr<Node> kept;
    Lantern* under_crate = nullptr;
    const std::vector<Step> steps = {
        {"L moved to the end", [&] { jungle->move_child(l, -1); }, {"L:in", "M:in", "L:un", "M:un"}},
        {"a crate moved to the front", [&] { jungle->move_child(crates[150], 0); }, {"L:in", "M:in", "L:un", "M:un"}},
        {"a lantern under a crate",
         [&] { under_crate = crates[10]->add_child(std::make_unique<Lantern>("U")); },
         {"L:in", "M:in", "U:in", "L:un", "M:un", "U:un"}},
        {"crates taken away",
         [&] { kept = jungle->remove_child(crates[200]); },
         {"L:in", "M:in", "U:in", "L:un", "M:un", "U:un"}},
        {"M taken away", [&] { kept = jungle->remove_child(m); }, {"L:in", "U:in", "L:un", "U:un"}},
        {"M back at the end",
         [&] { jungle->add_child(std::move(kept)); },
         {"M:in", "L:in", "U:in", "M:un", "L:un", "U:un"}},
        {"the crate's lantern freed",
         [&] {
             under_crate->queue_free();
             tree.step(1);
         },
         {"M:in", "L:in", "M:un", "L:un"}},
        {"the lantern's pass turned off and on",
         [&] {
             l->set_process_input(false);
             press();
             l->set_process_input(true);
         },
         {"M:in", "L:in", "M:un", "L:un"}},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(press(), step.heard) << step.name;
    }
    g_heard = nullptr;
}

// Kinds without the class line that no other test makes, so their first nodes hear the default hooks.
struct Stone : Node2D {};
struct Moss : Node2D {};

// A wide node's lists are kept, not made again, as its children come and go after it has them: a child of
// a kind not yet known, added beside the listeners, is entered by the first passes only, which learn its
// class and take it out; a listener added after it is heard in its place. Each pass enters the root, the
// wide node and its listeners, nothing else.
TEST(InputDispatchFreshNodes, AWideNodeDropsAChildThatTurnsOutNotToListen) {
    SceneTree tree;
    std::vector<std::string> heard;
    g_heard = &heard;
    auto* jungle = tree.get_root()->make_child<Node2D>();
    for (int i = 0; i < 100; ++i) jungle->make_child<Crate>();
    jungle->make_child<Lantern>("L");
    auto press = [&](uint64_t& entered) {
        heard.clear();
        const uint64_t before = tree.get_input_nodes_visited();
        InputEventKey key(Key::A, true);
        tree.push_input(key);
        entered = tree.get_input_nodes_visited() - before;
        return heard;
    };
    using Heard = std::vector<std::string>;
    uint64_t entered = 0;
    EXPECT_EQ(press(entered), (Heard{"L:in", "L:un"}));
    EXPECT_EQ(entered, 6u);
    jungle->make_child<Stone>();
    jungle->make_child<Crate>();
    jungle->make_child<Moss>();
    EXPECT_EQ(press(entered), (Heard{"L:in", "L:un"}));
    EXPECT_EQ(entered, 6u + 4u) << "the stone and the moss, once in each pass";
    EXPECT_EQ(press(entered), (Heard{"L:in", "L:un"}));
    EXPECT_EQ(entered, 6u);
    jungle->make_child<Lantern>("M");
    jungle->make_child<Stone>(); // known now: never entered
    EXPECT_EQ(press(entered), (Heard{"M:in", "L:in", "M:un", "L:un"}));
    EXPECT_EQ(entered, 8u);
    g_heard = nullptr;
}

} // namespace
