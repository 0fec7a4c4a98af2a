#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {

template <class T>
T* add_body(Node* parent, Vector2 at, Ref<Shape2D> shape, uint32_t layer, uint32_t mask) {
    auto node = std::make_unique<T>();
    node->set_name("B" + std::to_string(parent->get_child_count()));
    node->set_position(at);
    node->set_collision_layer(layer);
    node->set_collision_mask(mask);
    node->template make_child<CollisionShape2D>(std::move(shape));
    return parent->add_child(std::move(node));
}

// A walker that moves and slides every physics step, with a hurt area riding along.
class Walker : public CharacterBody2D {
public:
    Vector2 heading;
    void _physics_process(double) override {
        velocity = heading;
        move_and_slide();
        if (get_slide_collision_count() > 0) heading = -heading.rotated(0.7f);
    }
};

// A level of 20,000 wall and prop bodies on a 2,400 x 2,400 px field, 300 walkers among them and
// 1,000 areas: 300 hurt areas carried by the walkers, 700 pickups and triggers lying around.
// One iteration is one physics step: every walker's move_and_slide, then the world's step (rigid
// bodies, the overlap pass, ray casts). The scene tree's own walk over its nodes is left out.
void BM_PhysicsStepLevel(benchmark::State& state) {
    SceneTree tree;
    Node* level = tree.get_root()->make_child<Node2D>();
    RandomNumberGenerator rng;
    rng.set_seed(7);
    auto wall_shape = std::make_shared<RectangleShape2D>(Vector2(16, 16));
    for (int g = 0; g < 200; ++g) {
        Node* group = level->make_child<Node2D>();
        group->set_name("Walls" + std::to_string(g));
        for (int i = 0; i < 100; ++i) {
            Vector2 at(rng.randf_range(0.0f, 2400.0f), rng.randf_range(0.0f, 2400.0f));
            add_body<StaticBody2D>(group, at, wall_shape, 4, 0);
        }
    }
    auto walker_shape = std::make_shared<CircleShape2D>(6.0f);
    auto hurt_shape = std::make_shared<CircleShape2D>(8.0f);
    for (int i = 0; i < 300; ++i) {
        auto walker = std::make_unique<Walker>();
        walker->set_name("Walker" + std::to_string(i));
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
        level->add_child(std::move(walker));
    }
    std::vector<Walker*> walkers;
    for (Node* n : level->get_children())
        if (auto* w = dynamic_cast<Walker*>(n)) walkers.push_back(w);
    auto pickup_shape = std::make_shared<CircleShape2D>(10.0f);
    for (int i = 0; i < 700; ++i) {
        Vector2 at(rng.randf_range(0.0f, 2400.0f), rng.randf_range(0.0f, 2400.0f));
        add_body<Area2D>(level, at, pickup_shape, 32, 2);
    }
    tree.step(2);
    PhysicsWorld2D* world = PhysicsWorld2D::get(&tree);
    for (auto _ : state) {
        for (Walker* w : walkers) w->_physics_process(SceneTree::PHYSICS_DELTA);
        world->step(SceneTree::PHYSICS_DELTA);
    }
    state.counters["objects"] = double(world->get_object_count());
}
BENCHMARK(BM_PhysicsStepLevel)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RayAcrossLevel(benchmark::State& state) {
    SceneTree tree;
    Node* level = tree.get_root()->make_child<Node2D>();
    RandomNumberGenerator rng;
    rng.set_seed(3);
    auto wall_shape = std::make_shared<RectangleShape2D>(Vector2(16, 16));
    for (int g = 0; g < 200; ++g) {
        Node* group = level->make_child<Node2D>();
        group->set_name("Walls" + std::to_string(g));
        for (int i = 0; i < 100; ++i)
            add_body<StaticBody2D>(group, {rng.randf_range(0.0f, 2400.0f), rng.randf_range(0.0f, 2400.0f)}, wall_shape, 4, 0);
    }
    PhysicsWorld2D* world = PhysicsWorld2D::get(&tree);
    PhysicsRayQueryParameters2D q;
    q.collision_mask = 4;
    for (auto _ : state) {
        q.from = {rng.randf_range(0.0f, 2400.0f), rng.randf_range(0.0f, 2400.0f)};
        q.to = q.from + Vector2::from_angle(rng.randf_range(0.0f, 6.28f)) * 300.0f;
        benchmark::DoNotOptimize(world->intersect_ray(q));
    }
}
BENCHMARK(BM_RayAcrossLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
