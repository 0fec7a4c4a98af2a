// Global transforms are cached: every change that moves an item (its own transform, an ancestor's,
// a new parent, top-level on or off, a control's rect) must reach the cache and the collision world.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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

} // namespace
