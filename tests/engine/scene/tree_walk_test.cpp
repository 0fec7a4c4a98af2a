// The tree's walks over a subtree (entering, ready, exiting) when handlers on the way change the tree:
// every node hears its calls once and in order, however the handlers nest other walks; and the watches
// of one kind of node, which hear that kind only.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/node_watch.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {
using Log = std::vector<std::string>;

// Notes its enter, ready and exit, and its signals before and after leaving, in one shared log.
struct Noted : Node {
    Log* log;
    Noted(std::string name, Log* l) : log(l) {
        set_name(std::move(name));
        tree_exiting.connect([this] { note("exiting"); }, this);
        tree_exited.connect([this] { note("exited"); }, this);
    }
    void _enter_tree() override { note("enter"); }
    void _ready() override { note("ready"); }
    void _exit_tree() override { note("exit"); }
    void note(const char* what) { log->push_back(get_name() + ":" + what); }
};

// Root { A { A1 { A1a }, A2 }, B { B1, B2 } }: the nodes by name. Made in the tree, or kept out of it
// (never entered, so not ready yet) in `out`.
struct Forest {
    Log log;
    SceneTree tree;
    Noted *a = nullptr, *a1 = nullptr, *a1a = nullptr, *a2 = nullptr, *b = nullptr, *b1 = nullptr, *b2 = nullptr;
    std::unique_ptr<Node> out_a, out_b;
    explicit Forest(bool in_tree = true) {
        auto sa = std::make_unique<Noted>("A", &log);
        a1 = sa->make_child<Noted>("A1", &log);
        a1a = a1->make_child<Noted>("A1a", &log);
        a2 = sa->make_child<Noted>("A2", &log);
        auto sb = std::make_unique<Noted>("B", &log);
        b1 = sb->make_child<Noted>("B1", &log);
        b2 = sb->make_child<Noted>("B2", &log);
        a = sa.get();
        b = sb.get();
        if (in_tree) {
            tree.get_root()->add_child(std::move(sa));
            tree.get_root()->add_child(std::move(sb));
        } else {
            out_a = std::move(sa);
            out_b = std::move(sb);
        }
        log.clear();
    }
};

// B leaving the tree on its own, as its own walk reports it.
const Log B_LEAVES = {"B:exiting", "B2:exiting", "B2:exit", "B2:exited", "B1:exiting",
                      "B1:exit",   "B1:exited",  "B:exit",  "B:exited"};

Log concat(std::initializer_list<Log> parts) {
    Log out;
    for (const Log& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(SceneTreeWalks, AHandlerThatTakesAnotherSubtreeAwayMidExitLeavesEveryNodeItsCallsInOrder) {
    struct Case {
        const char* name;
        // Runs in A2's tree_exiting (A2 is A's last child: the first the walk visits).
        std::function<void(Forest&, std::vector<std::unique_ptr<Node>>&)> handler;
        Log expected;
    };
    const Log a1_leaves = {"A1:exiting", "A1a:exiting", "A1a:exit", "A1a:exited", "A1:exit", "A1:exited"};
    const Case cases[] = {
        {"another subtree of the tree leaves inside the walk",
         [](Forest& f, auto& kept) { kept.push_back(f.tree.get_root()->remove_child(f.b)); },
         concat({{"A:exiting", "A2:exiting"}, B_LEAVES, {"A2:exit", "A2:exited"}, a1_leaves, {"A:exit", "A:exited"}})},
        {"a sibling still to be visited leaves first, and the walk does not visit it again",
         [](Forest& f, auto& kept) { kept.push_back(f.a->remove_child(f.a1)); },
         concat({{"A:exiting", "A2:exiting"}, a1_leaves, {"A2:exit", "A2:exited", "A:exit", "A:exited"}})},
        {"a sibling still to be visited is freed, and the walk passes over it",
         [](Forest& f, auto&) { f.a->remove_child(f.a1).reset(); },
         concat({{"A:exiting", "A2:exiting"}, a1_leaves, {"A2:exit", "A2:exited", "A:exit", "A:exited"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forest f;
        std::vector<std::unique_ptr<Node>> kept;
        f.a2->tree_exiting.connect([&f, &kept, &c] { c.handler(f, kept); }, f.a2, CONNECT_ONE_SHOT);
        std::unique_ptr<Node> a = f.tree.get_root()->remove_child(f.a);
        EXPECT_EQ(f.log, c.expected);
        EXPECT_FALSE(f.a->is_inside_tree());
        EXPECT_FALSE(f.a2->is_inside_tree());
        f.log.clear();
        kept.clear(); // freed out of the tree: nothing more to hear
        a.reset();
        EXPECT_TRUE(f.log.empty());
    }
}

TEST(SceneTreeWalks, AHandlerThatAddsSubtreesMidEnterLeavesEveryNodeItsCallsInOrder) {
    Forest f(false);
    std::unique_ptr<Node> a = std::move(f.out_a);
    std::unique_ptr<Node> b = std::move(f.out_b);
    // A1 entering brings B into the tree (a walk inside the walk) and gives A a third child, C.
    Noted* c = nullptr;
    auto on_enter = [&] {
        f.tree.get_root()->add_child(std::move(b));
        c = f.a->make_child<Noted>("C", &f.log);
    };
    f.a1->tree_entered.connect(on_enter, f.a1, CONNECT_ONE_SHOT);
    f.tree.get_root()->add_child(std::move(a));
    const Log expected = {// A's walk: A1 enters and brings B (entered and ready at once) and C along.
                          "A:enter", "A1:enter", "B:enter", "B1:enter", "B2:enter", "B1:ready", "B2:ready", "B:ready",
                          "C:enter", "C:ready", "A1a:enter", "A2:enter",
                          // C was not among A's children when the walk began: it is not entered twice.
                          "A1a:ready", "A1:ready", "A2:ready", "A:ready"};
    EXPECT_EQ(f.log, expected);
    ASSERT_NE(c, nullptr);
    for (Node* n : {static_cast<Node*>(f.a1a), static_cast<Node*>(f.b2), static_cast<Node*>(c)})
        EXPECT_TRUE(n->is_inside_tree()) << n->get_name();
}

// A watch of one kind of node hears that kind entering and leaving, anywhere in the tree, and only that
// kind; a watch without a kind hears every node; a stopped watch hears nothing more.
TEST(SceneTreeWalks, AWatchOfOneKindHearsThatKindOnly) {
    SceneTree tree;
    Log heard;
    NodeWatch kinded = watch_nodes_of_type<Node2D>(
        &tree, [&](Node2D* n) { heard.push_back("+" + n->get_name()); },
        [&](Node* n) { heard.push_back("-" + n->get_name()); }, Node::KIND_NODE_2D);
    int every = 0;
    NodeWatch all = watch_nodes_of_type<Node>(
        &tree, [&](Node*) { ++every; }, [&](Node*) { ++every; });
    every = 0; // the root, met when the watch began
    // The node_removed handlers run after the watches of a kind.
    tree.node_removed.connect([&](Node* n) {
        if (n->is_kind(Node::KIND_NODE_2D)) heard.push_back("removed " + n->get_name());
    });
    auto plain = std::make_unique<Node>();
    plain->set_name("Plain");
    Node2D* deep = plain->make_child<Node>()->make_child<Node2D>();
    deep->set_name("Deep");
    Node* added = tree.get_root()->add_child(std::move(plain));
    auto made = std::make_unique<Node2D>();
    made->set_name("Top");
    Node2D* top = tree.get_root()->add_child(std::move(made));
    EXPECT_EQ(heard, (Log{"+Deep", "+Top"}));
    EXPECT_EQ(every, 4);
    heard.clear();
    tree.get_root()->remove_child(added).reset();
    EXPECT_EQ(heard, (Log{"-Deep", "removed Deep"}));
    EXPECT_EQ(every, 7);
    heard.clear();
    kinded.stop();
    all.stop();
    tree.get_root()->remove_child(top).reset();
    EXPECT_EQ(heard, (Log{"removed Top"}));
    EXPECT_EQ(every, 7);
}
} // namespace
