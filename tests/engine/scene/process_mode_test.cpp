#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/physics_test_support.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"

using namespace physics_test;

namespace {

using Mode = Node::ProcessMode;
constexpr Mode kModes[] = {Node::PROCESS_MODE_INHERIT, Node::PROCESS_MODE_PAUSABLE, Node::PROCESS_MODE_WHEN_PAUSED,
                           Node::PROCESS_MODE_ALWAYS, Node::PROCESS_MODE_DISABLED};

const char* mode_name(Mode m) {
    switch (m) {
    case Node::PROCESS_MODE_INHERIT: return "INHERIT";
    case Node::PROCESS_MODE_PAUSABLE: return "PAUSABLE";
    case Node::PROCESS_MODE_WHEN_PAUSED: return "WHEN_PAUSED";
    case Node::PROCESS_MODE_ALWAYS: return "ALWAYS";
    case Node::PROCESS_MODE_DISABLED: return "DISABLED";
    }
    return "?";
}

// The rule, read off the modes on the way up: the nearest mode other than INHERIT decides.
bool should_process(const Node* n, bool paused) {
    for (; n; n = n->get_parent()) {
        switch (n->get_process_mode()) {
        case Node::PROCESS_MODE_DISABLED: return false;
        case Node::PROCESS_MODE_ALWAYS: return true;
        case Node::PROCESS_MODE_PAUSABLE: return !paused;
        case Node::PROCESS_MODE_WHEN_PAUSED: return paused;
        case Node::PROCESS_MODE_INHERIT: break;
        }
    }
    return !paused;
}

// Counts the notices it gets and, with each, what can_process() answers for `peek`; it watches the pause
// unless told not to.
struct Watcher : Node {
    int notices = 0;
    const Node* peek = nullptr;
    std::vector<bool> peeked;
    explicit Watcher(std::string name, bool watch_pause = true) {
        set_name(std::move(name));
        if (watch_pause) _watch_pause();
    }
    void _process_state_changed() override {
        ++notices;
        if (peek) peeked.push_back(peek->can_process());
    }
};

// Every node answers can_process() by the rule whatever order the modes were set in, before or after
// the nodes entered the tree (under a base with a mode of its own or none), and through every later
// change of a mode above it and of the pause.
TEST(ProcessMode, EveryNodeFollowsTheNearestModeAboveThroughEveryChange) {
    enum Order { TOP_FIRST, MID_FIRST, SET_BEFORE_ENTERING };
    for (Order order : {TOP_FIRST, MID_FIRST, SET_BEFORE_ENTERING})
        for (Mode base_mode : {Node::PROCESS_MODE_INHERIT, Node::PROCESS_MODE_ALWAYS, Node::PROCESS_MODE_DISABLED})
            for (Mode top_mode : kModes)
                for (Mode mid_mode : kModes)
                    for (Mode later_top : kModes)
                        for (bool paused : {false, true}) {
                            SCOPED_TRACE(std::string("order ") + std::to_string(int(order)) + " base " +
                                         mode_name(base_mode) + " top " + mode_name(top_mode) + " mid " +
                                         mode_name(mid_mode) + " then top " + mode_name(later_top) +
                                         (paused ? " paused" : ""));
                            SceneTree tree;
                            Node* base = tree.get_root()->make_child<Node>();
                            base->set_process_mode(base_mode);
                            auto made = std::make_unique<Node>();
                            Node* top = made.get();
                            Node* mid = top->make_child<Node>();
                            Node* leaf = mid->make_child<Node>();
                            Node* side = top->make_child<Node>(); // an INHERIT sibling of mid
                            const Node* all[] = {top, mid, leaf, side};
                            auto check = [&](const char* when) {
                                for (const Node* n : all)
                                    EXPECT_EQ(n->can_process(), should_process(n, tree.is_paused()))
                                        << when << ", node "
                                        << (n == top    ? "top"
                                            : n == mid  ? "mid"
                                            : n == leaf ? "leaf"
                                                        : "side");
                            };
                            if (order != SET_BEFORE_ENTERING) {
                                base->add_child(std::move(made));
                                check("entered");
                            }
                            if (order == MID_FIRST) {
                                mid->set_process_mode(mid_mode);
                                check("mid set");
                                top->set_process_mode(top_mode);
                            } else {
                                top->set_process_mode(top_mode);
                                mid->set_process_mode(mid_mode);
                            }
                            if (order == SET_BEFORE_ENTERING) base->add_child(std::move(made));
                            check("both set");
                            tree.set_paused(paused);
                            check("pause set");
                            top->set_process_mode(later_top);
                            check("top changed");
                            mid->set_process_mode(Node::PROCESS_MODE_INHERIT);
                            check("mid back to INHERIT");
                            tree.set_paused(!paused);
                            check("pause flipped");
                            top->set_process_mode(Node::PROCESS_MODE_INHERIT);
                            check("top back to INHERIT");
                        }
}

// A change of mode reaches the node and the INHERIT nodes that follow it, each told once and only
// once the whole subtree already answers with the new state; a node with its own mode keeps its state
// and is not told; a change that leaves the effective mode as it was tells nobody. A pause tells every
// node that watches it and no other.
TEST(ProcessMode, AChangeTellsExactlyTheNodesWhoseStateFollowsIt) {
    SceneTree tree;
    auto* top = tree.get_root()->make_child<Watcher>("Top");
    auto* mid = top->make_child<Watcher>("Mid");
    auto* leaf = mid->make_child<Watcher>("Leaf");
    auto* own = top->make_child<Watcher>("Own");
    auto* under_own = own->make_child<Watcher>("UnderOwn");
    auto* unwatching = mid->make_child<Watcher>("Unwatching", false);
    own->set_process_mode(Node::PROCESS_MODE_ALWAYS);
    top->peek = leaf;
    Watcher* all[] = {top, mid, leaf, own, under_own, unwatching};
    for (Watcher* w : all) EXPECT_TRUE(w->can_process()); // every cached answer filled
    auto counts = [&] {
        std::vector<int> out;
        for (Watcher* w : all) out.push_back(w->notices);
        return out;
    };
    const std::vector<int> start = counts();

    top->set_process_mode(Node::PROCESS_MODE_DISABLED);
    EXPECT_EQ(counts(), (std::vector<int>{start[0] + 1, start[1] + 1, start[2] + 1, start[3], start[4], start[5] + 1}));
    EXPECT_EQ(top->peeked, std::vector<bool>{false}); // the leaf was already off when the top was told
    EXPECT_FALSE(leaf->can_process());
    EXPECT_TRUE(own->can_process());
    EXPECT_TRUE(under_own->can_process());

    // Nothing changes: the same mode, and a mode whose effect the node already has.
    const std::vector<int> disabled = counts();
    top->set_process_mode(Node::PROCESS_MODE_DISABLED);
    mid->set_process_mode(Node::PROCESS_MODE_DISABLED);
    EXPECT_EQ(counts(), disabled);

    // Back on: the mid keeps its own DISABLED, so only the top hears of it.
    top->set_process_mode(Node::PROCESS_MODE_INHERIT);
    EXPECT_EQ(counts(),
              (std::vector<int>{disabled[0] + 1, disabled[1], disabled[2], disabled[3], disabled[4], disabled[5]}));
    EXPECT_TRUE(top->can_process());
    EXPECT_FALSE(mid->can_process());
    EXPECT_FALSE(leaf->can_process());
    EXPECT_EQ(top->peeked, (std::vector<bool>{false, false}));

    mid->set_process_mode(Node::PROCESS_MODE_INHERIT);
    EXPECT_TRUE(leaf->can_process());
    top->peeked.clear();

    // The pause reaches every node that watches it, those with a mode of their own too, and no other;
    // one that stops processing with it answers so all the same.
    const std::vector<int> before_pause = counts();
    tree.set_paused(true);
    for (size_t i = 0; i < before_pause.size(); ++i)
        EXPECT_EQ(counts()[i], before_pause[i] + (all[i] == unwatching ? 0 : 1)) << all[i]->get_name();
    EXPECT_EQ(top->peeked, std::vector<bool>{false});
    EXPECT_TRUE(under_own->can_process());
    EXPECT_FALSE(unwatching->can_process());
    // A watcher that frees another watcher while told: the freed one is not told, the rest are.
    struct Freer : Watcher {
        Node* victim = nullptr;
        Freer() : Watcher("Freer") {}
        void _process_state_changed() override {
            Watcher::_process_state_changed();
            if (victim) {
                victim->get_parent()->remove_child(victim);
                victim = nullptr;
            }
        }
    };
    auto* freer = top->make_child<Freer>();
    freer->victim = leaf->make_child<Watcher>("Victim");
    const std::vector<int> before_resume = counts();
    tree.set_paused(false);
    EXPECT_EQ(freer->notices, 1);
    for (size_t i = 0; i < before_resume.size(); ++i)
        EXPECT_EQ(counts()[i], before_resume[i] + (all[i] == unwatching ? 0 : 1)) << all[i]->get_name();
}

class ProcessModePhysicsTest : public ::testing::Test {
protected:
    SceneTree tree;
    PhysicsWorld2D* world() { return PhysicsWorld2D::get(&tree); }
    // Whether a point query finds `body` where it stands.
    bool found(CollisionObject2D* body) {
        PhysicsPointQueryParameters2D p;
        p.position = body->get_global_position();
        for (const PhysicsShapeResult& r : world()->intersect_point(p))
            if (r.collider == body) return true;
        return false;
    }
    void expect_in_world(CollisionObject2D* body, bool in, const char* when) {
        EXPECT_EQ(body->is_in_physics(), in) << when << ": " << body->get_name();
        EXPECT_EQ(found(body), in) << when << ": " << body->get_name();
    }
};

// Parking a prop the way the island's pool does takes every body below it out of the collision
// world and restoring it brings them back, round after round; a body below a node that always
// processes stays, and one switched off on its own stays off until it is switched on itself.
TEST_F(ProcessModePhysicsTest, BodiesBelowADisabledNodeLeaveTheWorldAndComeBack) {
    auto* prop = tree.get_root()->make_child<Node2D>();
    auto* trunk = add_with_shape<StaticBody2D>(prop, {0, 0}, box(10, 10));
    trunk->set_name("Trunk");
    auto* holder = prop->make_child<Node2D>();
    auto* deep = add_with_shape<StaticBody2D>(holder, {100, 0}, box(10, 10));
    deep->set_name("Deep");
    auto* always = prop->make_child<Node2D>();
    always->set_process_mode(Node::PROCESS_MODE_ALWAYS);
    auto* kept = add_with_shape<StaticBody2D>(always, {200, 0}, box(10, 10));
    kept->set_name("Kept");
    auto* off = add_with_shape<StaticBody2D>(prop, {300, 0}, box(10, 10));
    off->set_name("Off");
    off->set_process_mode(Node::PROCESS_MODE_DISABLED);
    tree.step(1);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        expect_in_world(trunk, true, "live");
        expect_in_world(deep, true, "live");
        expect_in_world(kept, true, "live");
        expect_in_world(off, false, "live");

        prop->set_visible(false);
        prop->set_process_mode(Node::PROCESS_MODE_DISABLED);
        expect_in_world(trunk, false, "parked");
        expect_in_world(deep, false, "parked");
        expect_in_world(kept, true, "parked");
        expect_in_world(off, false, "parked");
        // The pause neither brings a parked body back nor takes a live one away.
        tree.set_paused(true);
        expect_in_world(trunk, false, "parked, paused");
        expect_in_world(kept, true, "parked, paused");
        tree.set_paused(false);
        tree.step(1);

        prop->set_visible(true);
        prop->set_process_mode(Node::PROCESS_MODE_INHERIT);
    }

    // Switched on while its parent is parked, the body waits for the parent.
    prop->set_process_mode(Node::PROCESS_MODE_DISABLED);
    off->set_process_mode(Node::PROCESS_MODE_INHERIT);
    expect_in_world(off, false, "switched on, parent parked");
    prop->set_process_mode(Node::PROCESS_MODE_INHERIT);
    expect_in_world(off, true, "parent restored");
}

// A body follows the node it is moved under, and a subtree whose mode was set before it entered the
// tree enters with it.
TEST_F(ProcessModePhysicsTest, ABodyFollowsTheModeOfWhereItIsMovedOrEnters) {
    auto* parked = tree.get_root()->make_child<Node2D>();
    parked->set_name("Parked");
    parked->set_process_mode(Node::PROCESS_MODE_DISABLED);
    auto* live = tree.get_root()->make_child<Node2D>();
    live->set_name("Live");
    auto* body = add_with_shape<StaticBody2D>(live, {0, 0}, box(10, 10));
    body->set_name("Body");
    expect_in_world(body, true, "under Live");
    body->reparent(parked);
    expect_in_world(body, false, "moved under Parked");
    body->reparent(live);
    expect_in_world(body, true, "moved back under Live");

    // Taken out of the tree, its cached mode filled there, then put under the parked node.
    std::unique_ptr<Node> out = live->remove_child(body);
    body->set_process_mode(Node::PROCESS_MODE_PAUSABLE);
    body->set_process_mode(Node::PROCESS_MODE_INHERIT);
    parked->add_child(std::move(out));
    expect_in_world(body, false, "out of the tree, then under Parked");

    auto made = std::make_unique<Node2D>();
    made->set_process_mode(Node::PROCESS_MODE_DISABLED);
    auto* inner = add_with_shape<StaticBody2D>(made.get(), {50, 0}, box(10, 10));
    inner->set_name("Inner");
    Node2D* outer = tree.get_root()->add_child(std::move(made));
    expect_in_world(inner, false, "entered disabled");
    outer->set_process_mode(Node::PROCESS_MODE_INHERIT);
    expect_in_world(inner, true, "outer switched on");
}

} // namespace
