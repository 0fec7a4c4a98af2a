// The two scenes the physics benchmarks time, stepped for two seconds: every body must end where it ended
// with the engine as it stood before its separations, motion tests and hash upkeep were made cheaper, to
// the bit, with as many contacts and area reports. A faster way that moves one body by one bit anywhere
// changes the digest.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/rng.hpp"
#include "tests/engine/physics/physics_test_support.hpp"

using namespace physics_test;

namespace {

struct Digest {
    uint64_t value = 1469598103934665603ULL;
    void mix(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof(bits));
        value ^= bits;
        value *= 1099511628211ULL;
    }
};

// Slides one way along whatever it meets (the open world's bodies).
class Slider : public CharacterBody2D {
public:
    int hits = 0;
    void _physics_process(double) override {
        velocity = Vector2(60.0f, 35.0f);
        move_and_slide();
        hits += get_slide_collision_count();
    }
};

// 20,000 walls in groups of 100 on 2,400 x 2,400 px, 300 walkers bumping into walls and each other with a
// hurt area each, 700 pickups watching the walkers (as BM_PhysicsStepLevel builds it).
TEST(BenchScenePositionsTest, WalledLevelEndsAsBefore) {
    SceneTree tree;
    Node* level = tree.get_root()->make_child<Node2D>();
    RandomNumberGenerator rng;
    rng.set_seed(7);
    Ref<Shape2D> wall = box(16, 16);
    for (int g = 0; g < 200; ++g) {
        Node* group = level->make_child<Node2D>();
        for (int i = 0; i < 100; ++i) {
            // Built as the benchmark builds it, down to the order the two coordinates are drawn in.
            Vector2 at(rng.randf_range(0.0f, 2400.0f), rng.randf_range(0.0f, 2400.0f));
            add_with_shape<StaticBody2D>(group, at, wall, 4, 0);
        }
    }
    Ref<Shape2D> walker_shape = circle(6.0f);
    Ref<Shape2D> hurt_shape = circle(8.0f);
    std::vector<TurningWalker*> walkers;
    for (int i = 0; i < 300; ++i) {
        auto walker = std::make_unique<TurningWalker>();
        walker->set_position({rng.randf_range(0.0f, 2400.0f), rng.randf_range(0.0f, 2400.0f)});
        walker->set_collision_layer(2);
        walker->set_collision_mask(4 | 2);
        walker->make_child<CollisionShape2D>(walker_shape);
        walker->heading = Vector2::from_angle(rng.randf_range(0.0f, 6.28f)) * 90.0f;
        auto* hurt = walker->make_child<Area2D>();
        hurt->set_collision_layer(256);
        hurt->set_collision_mask(0);
        hurt->set_monitorable(false);
        hurt->make_child<CollisionShape2D>(hurt_shape);
        walkers.push_back(level->add_child(std::move(walker)));
    }
    int reports = 0;
    Ref<Shape2D> pickup = circle(10.0f);
    for (int i = 0; i < 700; ++i) {
        Vector2 at(rng.randf_range(0.0f, 2400.0f), rng.randf_range(0.0f, 2400.0f));
        auto* a = add_with_shape<Area2D>(level, at, pickup, 32, 2);
        a->body_entered.connect([&reports](Node2D*) { ++reports; });
        a->body_exited.connect([&reports](Node2D*) { ++reports; });
    }
    tree.step(2);
    PhysicsWorld2D* world = PhysicsWorld2D::get(&tree);
    for (int step = 0; step < 120; ++step) {
        for (TurningWalker* w : walkers) w->_physics_process(SceneTree::PHYSICS_DELTA);
        world->step(SceneTree::PHYSICS_DELTA);
    }
    Digest digest;
    int hits = 0;
    for (TurningWalker* w : walkers) {
        digest.mix(w->get_global_position().x);
        digest.mix(w->get_global_position().y);
        hits += w->hits;
    }
    EXPECT_EQ(digest.value, 0x2498c1e904d853ddULL) << std::hex << digest.value;
    EXPECT_EQ(hits, 21092);
    EXPECT_EQ(reports, 444);
}

// 20,000 boxes and 1,000 areas at random on 8,000 x 8,000 px and 300 bodies sliding among them, stepped as
// whole frames through the tree after a second of warm-up (as BM_PhysicsAnchorScene builds it).
TEST(BenchScenePositionsTest, OpenWorldEndsAsBefore) {
    SceneTree tree;
    Node* level = tree.get_root()->make_child<Node2D>();
    RandomNumberGenerator rng;
    rng.set_seed(21);
    Ref<Shape2D> wall = box(16, 16);
    for (int i = 0; i < 20000; ++i) {
        Vector2 at(rng.randf_range(0.0f, 8000.0f), rng.randf_range(0.0f, 8000.0f));
        add_with_shape<StaticBody2D>(level, at, wall, 1, 0);
    }
    int reports = 0;
    Ref<Shape2D> disc = circle(12.0f);
    for (int i = 0; i < 1000; ++i) {
        Vector2 at(rng.randf_range(0.0f, 8000.0f), rng.randf_range(0.0f, 8000.0f));
        auto* a = add_with_shape<Area2D>(level, at, disc, 8, 2);
        a->body_entered.connect([&reports](Node2D*) { ++reports; });
        a->body_exited.connect([&reports](Node2D*) { ++reports; });
    }
    Ref<Shape2D> body = circle(6.0f);
    std::vector<Slider*> sliders;
    for (int i = 0; i < 300; ++i) {
        Vector2 at(rng.randf_range(0.0f, 8000.0f), rng.randf_range(0.0f, 8000.0f));
        sliders.push_back(add_with_shape<Slider>(level, at, body, 2, 1));
    }
    tree.step(60);
    for (int frame = 0; frame < 120; ++frame) tree.iteration(SceneTree::PHYSICS_DELTA);
    Digest digest;
    int hits = 0;
    for (Slider* s : sliders) {
        digest.mix(s->get_global_position().x);
        digest.mix(s->get_global_position().y);
        hits += s->hits;
    }
    EXPECT_EQ(digest.value, 0xec7ec3278fbdf150ULL) << std::hex << digest.value;
    EXPECT_EQ(hits, 25058);
    EXPECT_EQ(reports, 61);
}

} // namespace
