// Where a crowd of monsters stands after some seconds of chasing the player round rocks, to the bit, and what
// it shows on the way: the per-frame work of a crowd (the tree's process lists, the avoidance step, the
// transform caches, the monsters' own frame) may be made cheaper, but every monster must walk, turn, play and
// spark as it did. The expected figures were recorded before the crowd's per-frame work was trimmed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/cpu_particles_2d.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_normal/enemy_normal.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;

namespace {

uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

uint64_t bits_of(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof(b));
    return b;
}

// A 320 x 240 field of walkable cells with four rocks, its navigation map, and `count` monsters as the
// game builds them on a ring round the player.
struct CrowdField {
    World w;
    std::vector<Enemy*> crowd;
    explicit CrowdField(int count) {
        Ref<NavigationMap> map = NavigationServer2D::get(&w.tree)->map_for_world(w.level);
        map->set_cell_size({8, 8});
        for (int y = -30; y < 30; ++y)
            for (int x = -40; x < 40; ++x) {
                const bool rock = (std::abs(x) >= 6 && std::abs(x) <= 8) && (std::abs(y) >= 6 && std::abs(y) <= 8);
                if (!rock) map->set_cell({x, y}, true);
            }
        for (int r = 0; r < 4; ++r) {
            auto* rock = w.level->make_child<StaticBody2D>();
            rock->set_collision_layer(PhysicsLayers::WALLS);
            rock->set_position({(r % 2 == 0 ? -1.0f : 1.0f) * 60.0f, (r < 2 ? -1.0f : 1.0f) * 60.0f});
            auto* shape = rock->make_child<CollisionShape2D>();
            auto box = std::make_shared<RectangleShape2D>();
            box->set_size({20, 20});
            shape->set_shape(box);
        }
        w.target->set_position({0, 0});
        RandomNumberGenerator rng(11);
        for (int i = 0; i < count; ++i) {
            auto e = std::make_unique<EnemyNormal>();
            const float a = float(rng.randf_range(0.0, 6.283)), r = float(rng.randf_range(90.0, 150.0));
            e->set_position({std::cos(a) * r, std::sin(a) * r * 0.8f});
            e->aggro_range = 2000.0;
            crowd.push_back(w.level->add_child(std::move(e)));
        }
    }
};

struct Seen {
    uint64_t digest = 0;  // every monster's position, velocity and state, frame by frame
    int sparking = 0;     // frames x monsters whose hit sparks had a living particle
    int frames_shown = 0; // frames x monsters whose body's animation frame changed
    uint64_t last = 0;    // the positions after the last frame alone
    Vector2 first_at;     // the first monster's end position
};

// 4 s of the crowd chasing the player, who walks a circle; every 20th frame a few monsters are hit.
Seen run_crowd(int count) {
    CrowdField f(count);
    Seen seen;
    std::vector<int> shown(f.crowd.size(), -1);
    for (int frame = 0; frame < 240; ++frame) {
        const float t = float(frame) / 60.0f;
        f.w.target->set_position({std::cos(t) * 30.0f, std::sin(t) * 20.0f});
        if (frame % 20 == 10)
            for (size_t i = size_t(frame / 20) % 5; i < f.crowd.size(); i += 5) f.crowd[i]->take_damage(1, false);
        f.w.tree.step(1);
        for (size_t i = 0; i < f.crowd.size(); ++i) {
            Enemy* e = f.crowd[i];
            const Vector2 p = e->get_global_position();
            seen.digest = mix(mix(mix(seen.digest, bits_of(p.x)), bits_of(p.y)), uint64_t(e->active_state));
            seen.digest = mix(mix(seen.digest, bits_of(e->get_velocity().x)), bits_of(e->get_velocity().y));
            if (e->hit_gpu_particles != nullptr && e->hit_gpu_particles->get_alive_count() > 0) ++seen.sparking;
            auto* body = dynamic_cast<AnimatedSprite2D*>(e->get_node_or_null("Visuals/Body"));
            if (body != nullptr && body->get_frame() != shown[i]) {
                shown[i] = body->get_frame();
                ++seen.frames_shown;
            }
        }
    }
    for (Enemy* e : f.crowd) {
        const Vector2 p = e->get_global_position();
        seen.last = mix(mix(seen.last, bits_of(p.x)), bits_of(p.y));
    }
    seen.first_at = f.crowd.front()->get_global_position();
    return seen;
}

TEST(CrowdSteps, EveryMonsterWalksTurnsPlaysAndSparksAsBefore) {
    struct Case {
        int monsters;
        uint64_t digest;
        int sparking;
        int frames_shown;
        uint64_t last;
        Vector2 first_at;
    };
    const Case cases[] = {
        {1, 0xa3b80bc1a0d6e747ull, 48, 32, 0xcd94bf215b047341ull, {54.2216911f, 39.0180588f}},
        {24, 0xee9d37f4f5bbd38full, 898, 727, 0x55798bd9b2b81452ull, {54.5018196f, 38.3902893f}},
    };
    for (const Case& c : cases) {
        const Seen seen = run_crowd(c.monsters);
        EXPECT_EQ(seen.digest, c.digest) << c.monsters;
        EXPECT_EQ(seen.sparking, c.sparking) << c.monsters;
        EXPECT_EQ(seen.frames_shown, c.frames_shown) << c.monsters;
        EXPECT_EQ(seen.last, c.last) << c.monsters;
        EXPECT_EQ(bits_of(seen.first_at.x), bits_of(c.first_at.x)) << c.monsters;
        EXPECT_EQ(bits_of(seen.first_at.y), bits_of(c.first_at.y)) << c.monsters;
    }
}

} // namespace
