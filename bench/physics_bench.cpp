#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_memory.hpp"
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
    node->set_name(std::string("B").append(std::to_string(parent->get_child_count())));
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
// `scale` grows the field's area and every count by that factor (the same density).
void physics_step_level(benchmark::State& state, int scale) {
    bench_memory::MemoryProbe probe;
    const size_t nodes_before = ObjectDB::live_count();
    const float side = 2400.0f * std::sqrt(float(scale));
    {
        SceneTree tree;
        Node* level = tree.get_root()->make_child<Node2D>();
        RandomNumberGenerator rng;
        rng.set_seed(7);
        auto wall_shape = std::make_shared<RectangleShape2D>(Vector2(16, 16));
        for (int g = 0; g < 200 * scale; ++g) {
            Node* group = level->make_child<Node2D>();
            group->set_name("Walls" + std::to_string(g));
            for (int i = 0; i < 100; ++i) {
                Vector2 at(rng.randf_range(0.0f, side), rng.randf_range(0.0f, side));
                add_body<StaticBody2D>(group, at, wall_shape, 4, 0);
            }
        }
        auto walker_shape = std::make_shared<CircleShape2D>(6.0f);
        auto hurt_shape = std::make_shared<CircleShape2D>(8.0f);
        for (int i = 0; i < 300 * scale; ++i) {
            auto walker = std::make_unique<Walker>();
            walker->set_name("Walker" + std::to_string(i));
            walker->set_position({rng.randf_range(0.0f, side), rng.randf_range(0.0f, side)});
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
        for (int i = 0; i < 700 * scale; ++i) {
            Vector2 at(rng.randf_range(0.0f, side), rng.randf_range(0.0f, side));
            add_body<Area2D>(level, at, pickup_shape, 32, 2);
        }
        tree.step(2);
        PhysicsWorld2D* world = PhysicsWorld2D::get(&tree);
        const size_t nodes = ObjectDB::live_count() - nodes_before;
        probe.start_loop();
        for (auto _ : state) {
            for (Walker* w : walkers) w->_physics_process(SceneTree::PHYSICS_DELTA);
            world->step(SceneTree::PHYSICS_DELTA);
        }
        state.counters["objects"] = double(world->get_object_count());
        state.counters["heap_per_node_B"] = double(bench_memory::peak_bytes() - probe.base()) / double(nodes);
        probe.report(state);
    }
    state.counters["walkers"] = double(300 * scale);
    if (scale == 1)
        state.SetLabel("target < 0.5 ms, peak heap < 120 MB, < 3 KB a node");
    else if (scale == 4)
        state.SetLabel("target within 4.5x of BM_PhysicsStepLevel");
    else
        state.SetLabel("target: a walker's step within 1.3x of BM_PhysicsStepLevel's (time / walkers)");
}

void BM_PhysicsStepLevel(benchmark::State& state) { physics_step_level(state, 1); }
BENCHMARK(BM_PhysicsStepLevel)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PhysicsStepLevel4x(benchmark::State& state) { physics_step_level(state, 4); }
BENCHMARK(BM_PhysicsStepLevel4x)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Eight times the field and everything on it: the world-size pair of the level above.
void BM_PhysicsStepLevel8x(benchmark::State& state) { physics_step_level(state, 8); }
BENCHMARK(BM_PhysicsStepLevel8x)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A body that walks one way, sliding along what it meets.
class Slider : public CharacterBody2D {
public:
    void _physics_process(double) override {
        velocity = Vector2(60.0f, 35.0f);
        move_and_slide();
    }
};

// A sparse open world: 20,000 static 16 x 16 boxes and 1,000 static areas (radius 12) at random on
// 8,000 x 8,000 px, and 300 bodies (radius 6) sliding at (60, 35) px/s. One iteration is one whole
// frame through the tree (its physics step and its process step), 300 frames after 60 of warm-up.
void BM_PhysicsAnchorScene(benchmark::State& state) {
    bench_memory::MemoryProbe probe;
    {
        SceneTree tree;
        Node* level = tree.get_root()->make_child<Node2D>();
        RandomNumberGenerator rng;
        rng.set_seed(21);
        auto box = std::make_shared<RectangleShape2D>(Vector2(16, 16));
        for (int i = 0; i < 20000; ++i) {
            Vector2 at(rng.randf_range(0.0f, 8000.0f), rng.randf_range(0.0f, 8000.0f));
            add_body<StaticBody2D>(level, at, box, 1, 0);
        }
        auto disc = std::make_shared<CircleShape2D>(12.0f);
        for (int i = 0; i < 1000; ++i) {
            Vector2 at(rng.randf_range(0.0f, 8000.0f), rng.randf_range(0.0f, 8000.0f));
            add_body<Area2D>(level, at, disc, 8, 2);
        }
        auto body = std::make_shared<CircleShape2D>(6.0f);
        for (int i = 0; i < 300; ++i) {
            Vector2 at(rng.randf_range(0.0f, 8000.0f), rng.randf_range(0.0f, 8000.0f));
            add_body<Slider>(level, at, body, 2, 1);
        }
        tree.step(60);
        probe.start_loop();
        for (auto _ : state) tree.iteration(SceneTree::PHYSICS_DELTA);
        probe.report(state);
    }
    state.SetLabel("target < 0.1 ms a frame");
}
BENCHMARK(BM_PhysicsAnchorScene)->Unit(benchmark::kMillisecond)->Iterations(300);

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
            add_body<StaticBody2D>(group, {rng.randf_range(0.0f, 2400.0f), rng.randf_range(0.0f, 2400.0f)}, wall_shape,
                                   4, 0);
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

} // namespace
