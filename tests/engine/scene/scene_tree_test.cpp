#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/time.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/timer.hpp"

namespace {
// Records its lifecycle calls into a shared log.
struct Probe : Node {
    std::vector<std::string>* log = nullptr;
    int processed = 0;
    int physics = 0;
    explicit Probe(std::string name, std::vector<std::string>* l = nullptr) : log(l) { set_name(std::move(name)); }
    void _enter_tree() override { note("enter"); }
    void _ready() override { note("ready"); }
    void _exit_tree() override { note("exit"); }
    void _process(double) override { ++processed; }
    void _physics_process(double) override { ++physics; }
    void note(const char* what) {
        if (log) log->push_back(get_name() + ":" + what);
    }
};

TEST(SceneTree, EnterTopDownReadyBottomUpExitBottomUpAndReadyOnlyOnce) {
    std::vector<std::string> log; // outlives the tree, whose teardown still reports exits
    SceneTree tree;
    auto parent = std::make_unique<Probe>("P", &log);
    parent->make_child<Probe>("A", &log);
    parent->make_child<Probe>("B", &log);
    Probe* p = tree.get_root()->add_child(std::move(parent));
    EXPECT_EQ(log, (std::vector<std::string>{"P:enter", "A:enter", "B:enter", "A:ready", "B:ready", "P:ready"}));
    log.clear();
    std::unique_ptr<Node> detached = tree.get_root()->remove_child(p);
    EXPECT_EQ(log, (std::vector<std::string>{"B:exit", "A:exit", "P:exit"}));
    EXPECT_FALSE(detached->is_inside_tree());
    log.clear();
    tree.get_root()->add_child(std::move(detached)); // a detached subtree comes back without a second _ready
    EXPECT_EQ(log, (std::vector<std::string>{"P:enter", "A:enter", "B:enter"}));
}

TEST(SceneTree, PathsNamesAndGroupsInJoinOrder) {
    SceneTree tree;
    Node* game = tree.get_root()->make_child<Node>();
    game->set_name("Game");
    Node* a = game->make_child<Node>();
    a->set_name("Item");
    Node* b = game->make_child<Node>();
    b->set_name("Item"); // clashes get a number
    EXPECT_EQ(b->get_name(), "Item2");
    EXPECT_EQ(b->get_path(), "/root/Game/Item2");
    EXPECT_EQ(a->get_node_or_null("../Item2"), b);
    EXPECT_EQ(a->get_node_or_null("/root/Game"), game);
    EXPECT_EQ(game->get_node_or_null("Missing/Thing"), nullptr);
    b->add_to_group("enemy");
    a->add_to_group("enemy");
    EXPECT_EQ(tree.get_nodes_in_group("enemy"), (std::vector<Node*>{b, a}));
    EXPECT_EQ(tree.get_first_node_in_group("enemy"), b);
    b->queue_free();
    EXPECT_TRUE(b->is_queued_for_deletion());
    tree.step(1);
    EXPECT_EQ(tree.get_nodes_in_group("enemy"), (std::vector<Node*>{a}));
}

// Metadata: set, overwritten, read in place and removed (by a nil value or remove_meta), entries apart;
// a node is found from its id only while it lives, and an object that is not a node never.
TEST(SceneTree, MetadataEntriesAndNodesFoundById) {
    Node node;
    EXPECT_FALSE(node.has_meta("cell"));
    EXPECT_EQ(node.get_meta("cell", Variant(int64_t(7))).as_int(), 7);
    node.set_meta("cell", Variant(Vector2i(3, 4)));
    node.set_meta("pooled_scene", Variant(std::string("res://scenes/a")));
    node.set_meta("cell", Variant(Vector2i(5, 6))); // overwritten, not doubled
    ASSERT_NE(node.find_meta("cell"), nullptr);
    EXPECT_EQ(node.find_meta("cell")->get<Vector2i>(), Vector2i(5, 6));
    EXPECT_EQ(node.get_meta(std::string("pooled_scene")).as_string(), "res://scenes/a");
    EXPECT_FALSE(node.has_meta("cel")); // no prefix matches
    node.set_meta("cell", Variant());
    EXPECT_FALSE(node.has_meta("cell"));
    EXPECT_TRUE(node.has_meta("pooled_scene"));
    node.remove_meta("pooled_scene");
    node.remove_meta("never_set");
    EXPECT_EQ(node.find_meta("pooled_scene"), nullptr);

    auto made = std::make_unique<Node>();
    const ObjectID id = made->get_instance_id();
    EXPECT_EQ(instance_node(id), made.get());
    made.reset();
    EXPECT_EQ(instance_node(id), nullptr);
    Object plain;
    EXPECT_EQ(instance_node(plain.get_instance_id()), nullptr);
    EXPECT_EQ(instance_node(ObjectID()), nullptr);
}

// The newest live tree is the singleton, whatever order trees end in (a first tree ending before a second
// one left the second pointing at it once the second ended).
TEST(SceneTree, TheNewestLiveTreeIsTheSingletonWhateverOrderTreesEndIn) {
    SceneTree* before = SceneTree::get_singleton();
    auto first = std::make_unique<SceneTree>();
    auto second = std::make_unique<SceneTree>();
    EXPECT_EQ(SceneTree::get_singleton(), second.get());
    first.reset();
    EXPECT_EQ(SceneTree::get_singleton(), second.get());
    second.reset();
    EXPECT_EQ(SceneTree::get_singleton(), before);
    auto third = std::make_unique<SceneTree>();
    auto fourth = std::make_unique<SceneTree>();
    fourth.reset();
    EXPECT_EQ(SceneTree::get_singleton(), third.get());
}

TEST(SceneTree, ProcessModesUnderPause) {
    struct Case {
        Node::ProcessMode parent_mode, child_mode;
        bool paused, expect;
    };
    const Case cases[] = {
        {Node::PROCESS_MODE_INHERIT, Node::PROCESS_MODE_INHERIT, false, true},
        {Node::PROCESS_MODE_INHERIT, Node::PROCESS_MODE_INHERIT, true, false},
        {Node::PROCESS_MODE_ALWAYS, Node::PROCESS_MODE_INHERIT, true, true},
        {Node::PROCESS_MODE_ALWAYS, Node::PROCESS_MODE_PAUSABLE, true, false},
        {Node::PROCESS_MODE_INHERIT, Node::PROCESS_MODE_WHEN_PAUSED, true, true},
        {Node::PROCESS_MODE_INHERIT, Node::PROCESS_MODE_WHEN_PAUSED, false, false},
        {Node::PROCESS_MODE_DISABLED, Node::PROCESS_MODE_INHERIT, false, false},
        {Node::PROCESS_MODE_DISABLED, Node::PROCESS_MODE_ALWAYS, true, true},
    };
    for (const auto& c : cases) {
        SceneTree tree;
        Node* parent = tree.get_root()->make_child<Node>();
        parent->set_process_mode(c.parent_mode);
        Probe* child = parent->make_child<Probe>("C");
        child->set_process_mode(c.child_mode);
        tree.set_paused(c.paused);
        tree.step(3);
        EXPECT_EQ(child->processed > 0, c.expect) << int(c.parent_mode) << "/" << int(c.child_mode) << c.paused;
        EXPECT_EQ(child->physics > 0, c.expect);
    }
}

TEST(SceneTree, DeferredCallsRunAtFrameEndInOrderAndQueuedFreeWaits) {
    SceneTree tree;
    std::vector<int> order;
    struct Caller : Node {
        std::vector<int>* order;
        explicit Caller(std::vector<int>* o) : order(o) {}
        void _process(double) override {
            get_tree()->call_deferred([o = order] { o->push_back(2); });
            get_tree()->call_deferred([o = order, t = get_tree()] {
                o->push_back(3);
                t->call_deferred([o] { o->push_back(4); }); // queued while flushing: same frame
            });
            order->push_back(1);
        }
    };
    Caller* c = tree.get_root()->make_child<Caller>(&order);
    tree.step(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    c->set_process(false);

    // queue_free from inside processing: every sibling still runs this frame, then it is gone.
    struct Freer : Node {
        std::vector<WeakRef<Node>> victims;
        void _process(double) override {
            for (auto& v : victims)
                if (Node* n = v.get()) n->queue_free();
        }
    };
    Freer* f = tree.get_root()->make_child<Freer>();
    Probe* a = tree.get_root()->make_child<Probe>("A");
    Probe* b = tree.get_root()->make_child<Probe>("B");
    f->victims = {WeakRef<Node>(a), WeakRef<Node>(b)};
    WeakRef<Probe> wa(a), wb(b);
    tree.step(1);
    EXPECT_EQ(wa.get(), nullptr);
    EXPECT_EQ(wb.get(), nullptr);
    EXPECT_FALSE(is_instance_valid(wa.id()));
}

TEST(SceneTree, FixedPhysicsStepsFollowTheFrameTime) {
    SceneTree tree;
    Probe* p = tree.get_root()->make_child<Probe>("P");
    bool seen_in_physics = false;
    tree.add_physics_step_hook([&](double) { seen_in_physics = tree.is_in_physics_step(); });
    tree.step(30, 1.0 / 30.0); // one second at 30 fps
    EXPECT_EQ(tree.get_physics_frames(), 60u);
    EXPECT_EQ(p->physics, 60);
    EXPECT_EQ(p->processed, 30);
    EXPECT_TRUE(seen_in_physics);
    EXPECT_FALSE(tree.is_in_physics_step());
    tree.set_time_scale(0.5);
    tree.step(60, 1.0 / 60.0);
    EXPECT_EQ(tree.get_physics_frames(), 90u);
}

TEST(SceneTree, TimersOnTheVirtualClockRespectPause) {
    SceneTree tree;
    uint64_t start = Time::get_ticks_msec();
    int fired_always = 0, fired_pausable = 0;
    tree.create_timer(0.5, true)->timeout.connect([&] { ++fired_always; });
    tree.create_timer(0.5, false)->timeout.connect([&] { ++fired_pausable; });
    Timer* repeat = tree.get_root()->make_child<Timer>();
    repeat->set_wait_time(0.25);
    int ticks = 0;
    repeat->timeout.connect([&] { ++ticks; });
    repeat->start();
    tree.set_paused(true);
    const uint64_t start_usec = Time::get_ticks_usec();
    tree.advance(1.0);
    EXPECT_EQ(Time::get_ticks_usec() - start_usec, 1000000u); // 60 frames of 1/60 s, not 60 roundings up
    EXPECT_EQ(fired_always, 1);
    EXPECT_EQ(fired_pausable, 0);
    EXPECT_EQ(ticks, 0); // the timer node pauses with the tree
    tree.set_paused(false);
    tree.advance(1.0);
    EXPECT_EQ(fired_pausable, 1);
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(Time::get_ticks_msec() - start, 2000u);
    repeat->set_one_shot(true);
    repeat->start(0.1);
    tree.advance(1.0);
    EXPECT_EQ(ticks, 5);
    EXPECT_TRUE(repeat->is_stopped());
}

TEST(SceneTree, WeakRefsAndReparentKeepingTheGlobalTransform) {
    SceneTree tree;
    Node2D* a = tree.get_root()->make_child<Node2D>();
    a->set_position({100, 0});
    Node2D* b = tree.get_root()->make_child<Node2D>();
    b->set_position({0, 50});
    b->set_scale({2, 2});
    Node2D* child = a->make_child<Node2D>();
    child->set_position({10, 10});
    EXPECT_EQ(child->get_global_position(), (Vector2{110, 10}));
    child->reparent(b);
    EXPECT_EQ(child->get_parent(), b);
    EXPECT_TRUE(child->get_global_position().is_equal_approx({110, 10}));
    WeakRef<Node2D> weak(child);
    EXPECT_EQ(weak.get(), child);
    std::unique_ptr<Node> gone = b->remove_child(child);
    gone.reset();
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_FALSE(is_instance_valid(weak.id()));
}

TEST(SceneTree, NodeAddedFiresForEverySubtreeMember) {
    SceneTree tree;
    std::vector<std::string> added;
    tree.node_added.connect([&](Node* n) { added.push_back(n->get_name()); });
    auto p = std::make_unique<Probe>("P");
    p->make_child<Probe>("Q");
    tree.get_root()->add_child(std::move(p));
    EXPECT_EQ(added, (std::vector<std::string>{"P", "Q"}));
}
} // namespace

namespace {
TEST(SceneTree, SiblingNamesStayUniqueThroughAddsRenamesAndRemovals) {
    SceneTree tree;
    Node* parent = tree.get_root()->make_child<Node>();
    std::vector<Node*> kids;
    for (int i = 0; i < 3000; ++i) kids.push_back(parent->make_child<Node>());
    std::set<std::string> names;
    for (Node* k : kids) names.insert(k->get_name());
    EXPECT_EQ(names.size(), kids.size());
    EXPECT_EQ(kids[0]->get_name(), "Node");
    EXPECT_EQ(kids[1]->get_name(), "Node2");
    kids[5]->set_name("Node"); // taken: gets a free number instead
    EXPECT_NE(kids[5]->get_name(), "Node");
    EXPECT_EQ(parent->get_node_or_null(kids[5]->get_name()), kids[5]);
    std::unique_ptr<Node> gone = parent->remove_child(kids[0]);
    const std::string old_name = kids[7]->get_name();
    kids[7]->set_name("Node"); // free again
    EXPECT_EQ(kids[7]->get_name(), "Node");
    EXPECT_EQ(parent->find_child("Node", false), kids[7]);
    EXPECT_EQ(parent->get_node_or_null(old_name), nullptr); // and its old name is free now
}
} // namespace

TEST(SceneTreeGroups, MembersKeepTheirJoiningOrderWhileOthersLeaveAndComeBack) {
    SceneTree tree;
    std::vector<Node*> nodes;
    for (int i = 0; i < 100; ++i) {
        Node* n = tree.get_root()->make_child<Node>();
        n->add_to_group("g");
        nodes.push_back(n);
    }
    for (int i = 0; i < 100; i += 2) nodes[size_t(i)]->remove_from_group("g");
    nodes[0]->add_to_group("g"); // back, now the newest member
    nodes[1]->add_to_group("g"); // already a member: nothing changes
    std::vector<Node*> expected;
    for (int i = 1; i < 100; i += 2) expected.push_back(nodes[size_t(i)]);
    expected.push_back(nodes[0]);
    EXPECT_EQ(tree.get_nodes_in_group("g"), expected);
    EXPECT_EQ(tree.get_group_members("g"), expected);
    EXPECT_EQ(tree.get_first_node_in_group("g"), nodes[1]);
    for (Node* n : expected) n->remove_from_group("g");
    EXPECT_FALSE(tree.has_group("g"));
    EXPECT_EQ(tree.get_first_node_in_group("g"), nullptr);
}

namespace {
// Writes its name into a shared list each time it processes.
struct OrderProbe : Node {
    std::vector<std::string>* order;
    OrderProbe(std::string name, std::vector<std::string>* o) : order(o) { set_name(std::move(name)); }
    void _process(double) override { order->push_back(get_name()); }
};

TEST(SceneTree, MovedChildrenProcessInTheirNewTreeOrderAndOthersStayInTheirs) {
    SceneTree tree;
    std::vector<std::string> order;
    Node* root = tree.get_root();
    root->add_child(std::make_unique<OrderProbe>("A", &order));
    Node* holder = root->make_child<Node2D>(); // a plain drawable: processes nothing itself
    holder->add_child(std::make_unique<OrderProbe>("C", &order));
    Node* b = root->add_child(std::make_unique<OrderProbe>("B", &order));
    auto frame = [&] {
        order.clear();
        tree.step(1);
        return order;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(frame(), (Names{"A", "C", "B"}));
    frame(); // the plain nodes' default hooks have run once: they hold no entries now

    root->move_child(b, 0); // a processing node
    EXPECT_EQ(frame(), (Names{"B", "A", "C"}));
    root->move_child(holder, 0); // a branch whose processing node lies below
    EXPECT_EQ(frame(), (Names{"C", "B", "A"}));

    // Branches holding no processing node (drawables put behind their parent, say) leave the order alone,
    // each node still processing once a frame; the drawables themselves stay put where they were moved.
    std::vector<Node*> marks;
    for (int i = 0; i < 3; ++i) {
        marks.push_back(b->make_child<Node2D>());
        b->move_child(marks.back(), 0);
    }
    EXPECT_EQ(frame(), (Names{"C", "B", "A"}));
    EXPECT_EQ(b->get_children(), (std::vector<Node*>{marks[2], marks[1], marks[0]}));
    frame();
    root->move_child(root->get_child(2), 1);
    EXPECT_EQ(frame(), (Names{"C", "A", "B"}));
    for (Node* m : marks) b->move_child(m, -1);
    EXPECT_EQ(frame(), (Names{"C", "A", "B"}));

    // A processing node that enters and moves in the same frame is processed from the next frame on, once,
    // and where it was moved to once the lists are next laid out in tree order.
    Node* d = root->add_child(std::make_unique<OrderProbe>("D", &order));
    root->move_child(d, 0);
    const Names first = frame();
    EXPECT_EQ(std::count(first.begin(), first.end(), "D"), 1);
    EXPECT_EQ(first.size(), 4u);
    root->move_child(root->get_child(1), 3); // C after B: a listed node moves, the lists are laid out again
    EXPECT_EQ(frame(), (Names{"D", "A", "B", "C"}));
}
} // namespace

namespace {
// Four nodes under the root of a tree, each in the groups its case gives it; a case then moves nodes
// between groups and trees, and every group's members are read back in join order by name.
struct GroupWorld {
    std::unique_ptr<SceneTree> tree = std::make_unique<SceneTree>();
    std::vector<Node*> nodes;
    GroupWorld() {
        for (const char* name : {"A", "B", "C", "D"}) {
            Node* n = tree->get_root()->make_child<Node>();
            n->set_name(name);
            nodes.push_back(n);
        }
    }
    std::vector<std::string> members(const std::string& group) const {
        std::vector<std::string> out;
        for (Node* n : tree->get_nodes_in_group(group)) out.push_back(n->get_name());
        std::vector<std::string> unholed;
        for (Node* n : tree->get_group_members(group)) unholed.push_back(n->get_name());
        EXPECT_EQ(out, unholed) << group; // both readers agree
        EXPECT_EQ(tree->has_group(group), !out.empty()) << group;
        return out;
    }
};

using Names = std::vector<std::string>;

struct GroupCase {
    const char* what;
    void (*act)(GroupWorld&);
    Names red, blue;
};

const GroupCase GROUP_CASES[] = {
    {"leaving one group and joining another by a new name joins the new one",
     [](GroupWorld& w) {
         w.nodes[0]->remove_from_group("red");
         w.nodes[0]->add_to_group("blue");
     },
     {"B", "C", "D"},
     {"B", "D", "A"}},
    {"leaving and joining the same group again puts the node last",
     [](GroupWorld& w) {
         w.nodes[1]->remove_from_group("red");
         w.nodes[1]->add_to_group("red");
     },
     {"A", "C", "D", "B"},
     {"B", "D"}},
    {"a node out of the tree leaves its groups and joins them again, last, when it comes back",
     [](GroupWorld& w) {
         Node* root = w.tree->get_root();
         std::unique_ptr<Node> out = root->remove_child(w.nodes[1]);
         root->add_child(std::move(out));
     },
     {"A", "C", "D", "B"},
     {"D", "B"}},
    {"groups joined and left while out of the tree hold when it comes back",
     [](GroupWorld& w) {
         Node* root = w.tree->get_root();
         std::unique_ptr<Node> out = root->remove_child(w.nodes[2]);
         out->remove_from_group("red");
         out->add_to_group("blue");
         root->add_child(std::move(out));
     },
     {"A", "B", "D"},
     {"B", "D", "C"}},
    {"a node freed while a member is gone from every group",
     [](GroupWorld& w) {
         w.tree->get_root()->remove_child(w.nodes[3]); // the returned owner frees it
     },
     {"A", "B", "C"},
     {"B"}},
    {"a second tree's groups of the same names are its own",
     [](GroupWorld& w) {
         SceneTree other;
         Node* moved = other.get_root()->add_child(w.tree->get_root()->remove_child(w.nodes[1]));
         EXPECT_EQ(other.get_nodes_in_group("blue"), (std::vector<Node*>{moved}));
         moved->remove_from_group("blue");
         moved->add_to_group("blue");
         EXPECT_EQ(other.get_nodes_in_group("blue"), (std::vector<Node*>{moved}));
         w.tree->get_root()->add_child(other.get_root()->remove_child(moved));
         EXPECT_FALSE(other.has_group("blue"));
     },
     {"A", "C", "D", "B"},
     {"D", "B"}},
    {"a node kept past its tree's end joins the groups of the tree it enters next",
     [](GroupWorld& w) {
         std::unique_ptr<Node> kept = w.tree->get_root()->remove_child(w.nodes[0]);
         w.tree.reset(); // the next tree may well be made where this one was
         w.tree = std::make_unique<SceneTree>();
         kept->remove_from_group("red");
         kept->add_to_group("red");
         w.nodes = {w.tree->get_root()->add_child(std::move(kept))};
     },
     {"A"},
     {}},
};

TEST(SceneTreeGroups, MembershipFollowsNodesThroughLeavingJoiningAndOtherTrees) {
    for (const GroupCase& c : GROUP_CASES) {
        SCOPED_TRACE(c.what);
        GroupWorld w;
        for (Node* n : w.nodes) n->add_to_group("red");
        w.nodes[1]->add_to_group("blue");
        w.nodes[3]->add_to_group("blue");
        c.act(w);
        EXPECT_EQ(w.members("red"), c.red);
        EXPECT_EQ(w.members("blue"), c.blue);
    }
}

// Members that leave in numbers close the holes they leave (the list is compacted): those that stay, in
// two groups at once, still leave the right place afterwards, and a new member comes after them all.
TEST(SceneTreeGroups, MembersLeaveTheirOwnPlaceAfterTheListWasCompacted) {
    SceneTree tree;
    std::vector<Node*> nodes;
    for (int i = 0; i < 200; ++i) {
        Node* n = tree.get_root()->make_child<Node>();
        n->add_to_group("many");
        if (i % 3 == 0) n->add_to_group("thirds");
        nodes.push_back(n);
    }
    for (int i = 0; i < 150; ++i) nodes[size_t(i)]->remove_from_group("many"); // well past a compaction
    for (int i = 0; i < 150; i += 3) nodes[size_t(i)]->remove_from_group("thirds");
    for (int i = 150; i < 200; i += 2) nodes[size_t(i)]->remove_from_group("many");
    nodes[0]->add_to_group("many");
    std::vector<Node*> many, thirds;
    for (int i = 151; i < 200; i += 2) many.push_back(nodes[size_t(i)]);
    many.push_back(nodes[0]);
    for (int i = 150; i < 200; i += 3) thirds.push_back(nodes[size_t(i)]);
    EXPECT_EQ(tree.get_group_members("many"), many);
    EXPECT_EQ(tree.get_nodes_in_group("thirds"), thirds);
    std::vector<Node*> left;
    for (size_t i = 0; i < many.size(); ++i) {
        if (i % 2 == 0)
            many[i]->remove_from_group("many");
        else
            left.push_back(many[i]);
    }
    EXPECT_EQ(tree.get_nodes_in_group("many"), left);
    EXPECT_EQ(tree.get_nodes_in_group("thirds"), thirds);
}
} // namespace
