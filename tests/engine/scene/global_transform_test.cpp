// Global transforms are cached: every change that moves an item (its own transform, an ancestor's,
// a new parent, top-level on or off, a control's rect) must reach the cache and the collision world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/physics/physics_test_support.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/control.hpp"

namespace {

// A small scene: a -> plain node -> b -> c, a second parent d, and a control under c.
struct Scene {
    SceneTree tree;
    Node2D* a = nullptr;
    Node* plain = nullptr;
    Node2D* b = nullptr;
    Node2D* c = nullptr;
    Node2D* d = nullptr;
    Control* ctl = nullptr;
    Control* ctl_child = nullptr;
    CanvasLayer* layer = nullptr;
    Node2D* on_layer = nullptr;

    Scene() {
        a = tree.get_root()->make_child<Node2D>();
        a->set_position({100, 0});
        plain = a->make_child<Node>();
        b = plain->make_child<Node2D>();
        b->set_position({10, 0});
        c = b->make_child<Node2D>();
        c->set_position({1, 1});
        d = tree.get_root()->make_child<Node2D>();
        d->set_position({0, 500});
        ctl = c->make_child<Control>();
        ctl->set_position({5, 5});
        ctl_child = ctl->make_child<Control>();
        ctl_child->set_position({2, 0});
        layer = a->make_child<CanvasLayer>();
        on_layer = layer->make_child<Node2D>();
        on_layer->set_position({7, 7});
        read_all();
    }
    // Fills every cache.
    void read_all() const {
        for (const CanvasItem* i : std::vector<const CanvasItem*>{a, b, c, d, ctl, ctl_child, on_layer})
            (void)i->get_global_transform();
    }
};

TEST(GlobalTransformCache, FollowsEveryChangeThatMovesAnItem) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
        Vector2 c, ctl_child, on_layer; // global positions afterwards
    };
    const std::vector<Case> cases = {
        {"nothing", [](Scene&) {}, {111, 1}, {118, 6}, {7, 7}},
        {"root moves, through a plain node",
         [](Scene& s) {
             s.a->set_position({200, 0});
         },
         {211, 1},
         {218, 6},
         {7, 7}},
        {"root moves twice before anyone looks",
         [](Scene& s) {
             s.a->translate({1, 0});
             s.a->translate({1, 0});
         },
         {113, 1},
         {120, 6},
         {7, 7}},
        {"parent turns a quarter",
         [](Scene& s) { s.b->set_rotation(float(Math::PI / 2)); },
         {109, 1},
         {104, 8},
         {7, 7}},
        {"parent doubles",
         [](Scene& s) {
             s.b->set_scale({2, 2});
         },
         {112, 2},
         {126, 12},
         {7, 7}},
        {"whole transform set",
         [](Scene& s) {
             s.b->set_transform(Transform2D(0.0f, {1, 1}, {20, 20}));
         },
         {121, 21},
         {128, 26},
         {7, 7}},
        {"reparented without keeping the transform",
         [](Scene& s) { s.c->reparent(s.d, false); },
         {1, 501},
         {8, 506},
         {7, 7}},
        {"reparented keeping it", [](Scene& s) { s.c->reparent(s.d, true); }, {111, 1}, {118, 6}, {7, 7}},
        {"top level", [](Scene& s) { s.c->set_top_level(true); }, {1, 1}, {8, 6}, {7, 7}},
        {"top level and back",
         [](Scene& s) {
             s.c->set_top_level(true);
             (void)s.ctl_child->get_global_transform();
             s.c->set_top_level(false);
         },
         {111, 1},
         {118, 6},
         {7, 7}},
        {"control moves",
         [](Scene& s) {
             s.ctl->set_position({0, 0});
         },
         {111, 1},
         {113, 1},
         {7, 7}},
        {"control scaled round its pivot",
         [](Scene& s) {
             s.ctl->set_pivot_offset({0, 0});
             s.ctl->set_scale({3, 3});
         },
         {111, 1},
         {122, 6},
         {7, 7}},
        {"the layer's item moves",
         [](Scene& s) {
             s.on_layer->set_position({9, 9});
         },
         {111, 1},
         {118, 6},
         {9, 9}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Scene s;
        k.change(s);
        EXPECT_TRUE(s.c->get_global_position().is_equal_approx(k.c))
            << s.c->get_global_position().x << "," << s.c->get_global_position().y;
        EXPECT_TRUE(s.ctl_child->get_global_transform().origin.is_equal_approx(k.ctl_child))
            << s.ctl_child->get_global_transform().origin.x << "," << s.ctl_child->get_global_transform().origin.y;
        EXPECT_TRUE(s.on_layer->get_global_position().is_equal_approx(k.on_layer));
        // The cache agrees with a fresh walk.
        Transform2D fresh = s.c->get_parent_global_transform() * s.c->get_transform();
        EXPECT_TRUE(fresh.origin.is_equal_approx(s.c->get_global_position()));
    }
}

// The very same bits (a -0 told from a 0).
bool same_bits(const Transform2D& a, const Transform2D& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_bits(Vector2 a, Vector2 b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A setter given exactly what a node holds leaves it be and tells no one; anything else, down to the last
// bit of one coordinate or the sign of a zero, is taken and told. Either way the node's cached matrix is
// the one its position, rotation and scale give, and its child's cached global transform is the one a
// fresh walk gives. The node stands at (5, -2), unturned, scaled (3, 2), under a parent at (100, 50).
TEST(Node2DSetters, TakeEveryOtherValueAndLeaveTheSameOneBe) {
    const float ulp_x = std::nextafter(5.0f, 6.0f), ulp_y = std::nextafter(-2.0f, -3.0f);
    const float tiny_turn = std::nextafter(0.0f, 1.0f);
    struct Case {
        const char* name;
        std::function<void(Node2D&)> set;
        Vector2 position;
        float rotation;
        Vector2 scale;
        int told; // transform_changed emissions
    };
    const std::vector<Case> cases = {
        {"the same position",
         [](Node2D& n) {
             n.set_position({5, -2});
         },
         {5, -2},
         0.0f,
         {3, 2},
         0},
        {"the same rotation", [](Node2D& n) { n.set_rotation(0.0f); }, {5, -2}, 0.0f, {3, 2}, 0},
        {"the same scale",
         [](Node2D& n) {
             n.set_scale({3, 2});
         },
         {5, -2},
         0.0f,
         {3, 2},
         0},
        {"its own transform", [](Node2D& n) { n.set_transform(n.get_transform()); }, {5, -2}, 0.0f, {3, 2}, 0},
        {"its own global transform",
         [](Node2D& n) { n.set_global_transform(n.get_global_transform()); },
         {5, -2},
         0.0f,
         {3, 2},
         0},
        {"its own global position",
         [](Node2D& n) { n.set_global_position(n.get_global_position()); },
         {5, -2},
         0.0f,
         {3, 2},
         0},
        {"moved and turned by nothing",
         [](Node2D& n) {
             n.translate({0, 0});
             n.rotate(0.0f);
         },
         {5, -2},
         0.0f,
         {3, 2},
         0},
        {"x a bit further",
         [&](Node2D& n) {
             n.set_position({ulp_x, -2});
         },
         {ulp_x, -2},
         0.0f,
         {3, 2},
         1},
        {"y a bit further",
         [&](Node2D& n) {
             n.set_position({5, ulp_y});
         },
         {5, ulp_y},
         0.0f,
         {3, 2},
         1},
        {"turned by the least there is", [&](Node2D& n) { n.set_rotation(tiny_turn); }, {5, -2}, tiny_turn, {3, 2}, 1},
        {"turned to a negative zero", [](Node2D& n) { n.set_rotation(-0.0f); }, {5, -2}, -0.0f, {3, 2}, 1},
        {"mirrored",
         [](Node2D& n) {
             n.set_scale({-3, 2});
         },
         {5, -2},
         0.0f,
         {-3, 2},
         1},
        {"y scale a bit larger",
         [](Node2D& n) {
             n.set_scale({3, std::nextafter(2.0f, 3.0f)});
         },
         {5, -2},
         0.0f,
         {3, std::nextafter(2.0f, 3.0f)},
         1},
        {"a transform moved a bit",
         [&](Node2D& n) {
             n.set_transform(Transform2D(0.0f, {3, 2}, {ulp_x, -2}));
         },
         {ulp_x, -2},
         0.0f,
         {3, 2},
         1},
        {"the same value twice after a change",
         [&](Node2D& n) {
             n.set_position({ulp_x, -2});
             n.set_position({ulp_x, -2});
             n.set_scale({-3, 2});
             n.set_scale({-3, 2});
         },
         {ulp_x, -2},
         0.0f,
         {-3, 2},
         2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SceneTree tree;
        auto* parent = tree.get_root()->make_child<Node2D>();
        parent->set_position({100, 50});
        auto* node = parent->make_child<Node2D>();
        node->set_position({5, -2});
        node->set_scale({3, 2});
        auto* child = node->make_child<Node2D>();
        child->set_position({1, 1});
        (void)child->get_global_transform();
        int told = 0;
        node->transform_changed.connect([&told]() { ++told; });
        k.set(*node);
        EXPECT_EQ(told, k.told);
        EXPECT_TRUE(same_bits(node->get_position(), k.position));
        EXPECT_TRUE(same_bits(node->get_rotation(), k.rotation));
        EXPECT_TRUE(same_bits(node->get_scale(), k.scale));
        EXPECT_TRUE(same_bits(node->get_transform(), Transform2D(k.rotation, k.scale, k.position)));
        EXPECT_TRUE(same_bits(child->get_global_transform(),
                              parent->get_transform() * node->get_transform() * child->get_transform()));
    }
    // A node never turned nor scaled holds the plain identity; given its default rotation or scale, its
    // matrix is worked out from its fields like any other.
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        Node2D fresh;
        fresh.set_position({5, -2});
        if (which == 0) fresh.set_rotation(0.0f);
        if (which == 1) fresh.set_scale({1, 1});
        if (which == 2) fresh.set_transform(Transform2D(0.0f, {1, 1}, {5, -2}));
        EXPECT_TRUE(same_bits(fresh.get_transform(), Transform2D(0.0f, {1, 1}, {5, -2})));
    }
}

// Collision objects learn of ancestor moves through the stale transform; a record synced for
// some other reason (a layer change) must still hear of the next move.
TEST(GlobalTransformCache, CollisionObjectsFollowTheirAncestors) {
    using namespace physics_test;
    SceneTree tree;
    auto* holder = tree.get_root()->make_child<Node2D>();
    auto* group = holder->make_child<Node>();
    auto* body = add_with_shape<StaticBody2D>(group, {0, 0}, circle(4.0f));
    PhysicsWorld2D* world = PhysicsWorld2D::get(&tree);
    auto hits_at = [&](Vector2 p) {
        PhysicsPointQueryParameters2D q;
        q.position = p;
        return world->intersect_point(q).size();
    };
    tree.step(1);
    EXPECT_EQ(hits_at({0, 0}), 1u);
    holder->set_position({100, 0});
    holder->set_position({200, 0}); // twice before the world looks
    EXPECT_EQ(hits_at({0, 0}), 0u);
    EXPECT_EQ(hits_at({200, 0}), 1u);
    body->set_collision_layer(3); // synced for its layers only
    tree.step(1);
    holder->set_position({300, 0});
    EXPECT_EQ(hits_at({300, 0}), 1u);
    // Moved under another parent.
    auto* other = tree.get_root()->make_child<Node2D>();
    other->set_position({-50, -50});
    body->reparent(other, false);
    EXPECT_EQ(hits_at({300, 0}), 0u);
    EXPECT_EQ(hits_at({-50, -50}), 1u);
    other->rotate(0.5f);
    other->set_scale({2, 2});
    EXPECT_EQ(hits_at({-50, -50}), 1u);
    EXPECT_EQ(hits_at({-50 + 7.0f, -50}), 1u); // the circle grew to radius 8
}

// A control's transform follows every turn, scale, pivot and position given it, bit for bit the one
// worked out afresh, however often it was asked for before (each step keeps what the last one left).
TEST(ControlTransform, FollowsEveryTurnScaleAndPivot) {
    SceneTree tree;
    auto* ctl = tree.get_root()->make_child<Control>();
    ctl->set_position({40, 30});
    ctl->set_size({20, 10});
    auto fresh = [ctl]() {
        const Transform2D rs(ctl->get_rotation(), ctl->get_scale(), Vector2());
        const Vector2 pivot = ctl->get_pivot_offset();
        return Transform2D(rs.x, rs.y, ctl->get_position() + pivot - rs.basis_xform(pivot));
    };
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"as placed", [] {}},
        {"turned", [ctl] { ctl->set_rotation(0.4f); }},
        {"scaled",
         [ctl] {
             ctl->set_scale({2, 1});
         }},
        {"scaled in y alone",
         [ctl] {
             ctl->set_scale({2, 3});
         }},
        {"pivot moved",
         [ctl] {
             ctl->set_pivot_offset({10, 5});
         }},
        {"moved",
         [ctl] {
             ctl->set_position({-7, 2});
         }},
        {"turned back", [ctl] { ctl->set_rotation(0.0f); }},
        {"turned to a negative zero", [ctl] { ctl->set_rotation(-0.0f); }},
        {"scale back",
         [ctl] {
             ctl->set_scale({1, 1});
         }},
        {"turned the other way", [ctl] { ctl->set_rotation(-1.2f); }},
        {"mirrored",
         [ctl] {
             ctl->set_scale({-1, 1});
         }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        for (int ask = 0; ask < 2; ++ask) {
            const Transform2D got = ctl->get_transform(), want = fresh();
            EXPECT_EQ(std::memcmp(&got, &want, sizeof(Transform2D)), 0);
        }
    }
}

// The global transform worked out from scratch with the rules the items use, reading no cache.
Transform2D fresh_global(const CanvasItem* item) {
    const Transform2D local = item->get_transform();
    if (item->is_kind(Node::KIND_CONTROL)) {
        // A control looks up through canvas items only, to the nearest control or 2D node.
        if (item->is_top_level()) return local;
        for (const Node* n = item->get_parent(); n && n->is_kind(Node::KIND_CANVAS_ITEM); n = n->get_parent())
            if (n->is_kind(Node::KIND_CONTROL | Node::KIND_NODE_2D))
                return fresh_global(static_cast<const CanvasItem*>(n)) * local;
        return local;
    }
    Transform2D parent;
    if (!item->is_top_level())
        for (const Node* n = item->get_parent(); n && !n->is_kind(Node::KIND_CANVAS_LAYER); n = n->get_parent())
            if (n->is_kind(Node::KIND_CANVAS_ITEM)) {
                parent = fresh_global(static_cast<const CanvasItem*>(n));
                break;
            }
    return parent * local;
}

// Moves, turns, looks, new parents, top level on and off, nodes coming and going, in a random order over a
// tree of 2D nodes, plain nodes, controls, canvas layers and small static bodies: after every step each
// item looked at has, bit for bit, the cached global transform worked out from scratch, and the collision
// world finds each body where it now stands (it hears of every move through its ancestors). Looking at
// every item after each step fills every cache; looking at a few leaves most stale and some cached, deep
// below stale ones, as a frame leaves a monster's sprites and its hit boxes.
void check_random_changes(bool look_at_every_item) {
    using namespace physics_test;
    for (uint64_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomNumberGenerator rng(seed);
        SceneTree tree;
        PhysicsWorld2D* world = PhysicsWorld2D::get(&tree);
        std::vector<Node*> nodes{tree.get_root()};
        auto pick = [&](size_t from = 0) {
            return nodes[size_t(rng.randi_range(int64_t(from), int64_t(nodes.size()) - 1))];
        };
        auto coordinate = [&] { return float(rng.randf_range(-50.0, 50.0)); };
        auto add_node = [&] {
            Node* parent = pick();
            Node* made = nullptr;
            switch (rng.randi_range(0, 5)) {
            case 0: made = parent->make_child<Node>(); break;
            case 1: made = parent->make_child<Control>(); break;
            case 2: made = parent->make_child<CanvasLayer>(); break;
            case 3: made = add_with_shape<StaticBody2D>(parent, {coordinate(), coordinate()}, circle(1.0f)); break;
            default: made = parent->make_child<Node2D>(); break;
            }
            nodes.push_back(made);
        };
        for (int i = 0; i < 30; ++i) add_node();
        auto within = [](const Node* n, const Node* top) {
            for (; n; n = n->get_parent())
                if (n == top) return true;
            return false;
        };
        for (int step = 0; step < 1500; ++step) {
            while (nodes.size() < 12) add_node(); // a removal may have taken a large subtree
            Node* n = pick(1);
            auto* item = as_canvas_item(n);
            auto* node_2d = as_node_2d(n);
            switch (rng.randi_range(0, 9)) {
            case 0:
            case 1:
                if (node_2d) node_2d->set_position({coordinate(), coordinate()});
                if (auto* control = dynamic_cast<Control*>(n)) control->set_position({coordinate(), coordinate()});
                break;
            case 2:
                if (node_2d) node_2d->set_rotation(float(rng.randf_range(-3.0, 3.0)));
                break;
            case 3:
            case 4:
            case 5: // looks, which fills caches down the way
                if (item) (void)item->get_global_transform();
                break;
            case 6: {
                Node* to = pick();
                if (!within(to, n)) n->reparent(to, rng.randi_range(0, 1) == 1);
                break;
            }
            case 7:
                if (item) item->set_top_level(!item->is_top_level());
                break;
            case 8: add_node(); break;
            default: {
                std::unique_ptr<Node> gone = n->get_parent()->remove_child(n); // with everything below it
                std::erase_if(nodes, [&](Node* m) { return within(m, n); });
            } break;
            }
            for (size_t at = 0; at < nodes.size(); ++at) {
                Node* m = nodes[at];
                if (!look_at_every_item && rng.randi_range(0, 7) != 0) continue;
                const auto* ci = as_canvas_item(m);
                if (!ci) continue;
                const Transform2D expected = fresh_global(ci);
                ASSERT_TRUE(same_bits(ci->get_global_transform(), expected))
                    << "step " << step << ": " << m->get_class() << " at " << ci->get_global_transform().origin.x << ","
                    << ci->get_global_transform().origin.y << ", expected " << expected.origin.x << ","
                    << expected.origin.y;
                if (m->is_kind(Node::KIND_COLLISION_OBJECT)) {
                    PhysicsPointQueryParameters2D q;
                    q.position = expected.origin;
                    bool found = false;
                    for (const PhysicsShapeResult& r : world->intersect_point(q)) found |= r.collider == m;
                    ASSERT_TRUE(found) << "step " << step << ": a body the world does not find where it stands";
                }
            }
        }
    }
}

TEST(GlobalTransformCache, HoldsThroughAnyOrderOfChangesAndLooks) { check_random_changes(true); }

TEST(GlobalTransformCache, HoldsWhenOnlyAFewItemsAreLookedAt) { check_random_changes(false); }

} // namespace
