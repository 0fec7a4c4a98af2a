// Where a crowd of sliding bodies ends up after some seconds among walls, to the bit: any change to how
// the world gathers, recovers, sweeps or reports a hit must leave every body where it ended before. The
// expected figures were recorded with the engine as it stood before its broad phase and record layout
// were reworked.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/rng.hpp"
#include "tests/engine/physics/physics_test_support.hpp"

using namespace physics_test;

namespace {

struct Crowd {
    const char* name;
    uint64_t seed;
    float side;       // the square field's side, px
    int walls;        // 16 x 16 static boxes
    int walkers;      // radius 6, colliding with walls and with each other
    bool bump_others; // walkers collide with walkers
    int pickups;      // monitoring areas (radius 10) that see walkers
    float speed;      // px/s
    int steps;
    // Recorded before the rework: a digest of every walker's end position (bits), the hits of all of them,
    // the pickups' enter reports, and the first walkers' end positions.
    uint64_t digest;
    int hits;
    int enters;
    std::vector<Vector2> first;
};

uint32_t bits_of(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof(b));
    return b;
}

std::string hex(float f) {
    char text[48];
    std::snprintf(text, sizeof(text), "%a", double(f));
    return text;
}

class StepPositions : public ::testing::TestWithParam<Crowd> {};

TEST_P(StepPositions, EveryBodyEndsWhereItEndedBefore) {
    const Crowd& c = GetParam();
    SceneTree tree;
    Node* level = tree.get_root()->make_child<Node2D>();
    RandomNumberGenerator rng;
    rng.set_seed(c.seed);
    Ref<Shape2D> wall = box(16, 16);
    for (int i = 0; i < c.walls; ++i)
        add_with_shape<StaticBody2D>(level, {rng.randf_range(0.0f, c.side), rng.randf_range(0.0f, c.side)}, wall, 4, 0);
    Ref<Shape2D> disc = circle(6.0f);
    std::vector<TurningWalker*> walkers;
    for (int i = 0; i < c.walkers; ++i) {
        auto* w = add_with_shape<TurningWalker>(level, {rng.randf_range(0.0f, c.side), rng.randf_range(0.0f, c.side)},
                                                disc, 2, c.bump_others ? (4u | 2u) : 4u);
        w->set_name("Walker" + std::to_string(i));
        w->heading = Vector2::from_angle(rng.randf_range(0.0f, 6.28f)) * c.speed;
        walkers.push_back(w);
    }
    int enters = 0;
    Ref<Shape2D> pickup = circle(10.0f);
    for (int i = 0; i < c.pickups; ++i) {
        auto* a = add_with_shape<Area2D>(level, {rng.randf_range(0.0f, c.side), rng.randf_range(0.0f, c.side)}, pickup,
                                         32, 2);
        a->body_entered.connect([&enters](Node2D*) { ++enters; });
    }
    tree.step(c.steps);

    uint64_t digest = 1469598103934665603ULL;
    auto mix = [&digest](uint32_t v) {
        digest ^= v;
        digest *= 1099511628211ULL;
    };
    int hits = 0;
    for (TurningWalker* w : walkers) {
        mix(bits_of(w->get_global_position().x));
        mix(bits_of(w->get_global_position().y));
        hits += w->hits;
    }
    std::string got;
    for (size_t i = 0; i < walkers.size() && i < c.first.size(); ++i) {
        const Vector2 p = walkers[i]->get_global_position();
        char pair[112];
        std::snprintf(pair, sizeof(pair), "{%af, %af}, ", double(p.x), double(p.y));
        got.append(pair);
        EXPECT_EQ(bits_of(p.x), bits_of(c.first[i].x)) << c.name << " walker " << i << " x " << hex(p.x);
        EXPECT_EQ(bits_of(p.y), bits_of(c.first[i].y)) << c.name << " walker " << i << " y " << hex(p.y);
    }
    EXPECT_EQ(digest, c.digest) << c.name << ": digest 0x" << std::hex << digest << std::dec << ", hits " << hits
                                << ", enters " << enters << ", first " << got;
    EXPECT_EQ(hits, c.hits) << c.name;
    EXPECT_EQ(enters, c.enters) << c.name;
    // The crowd did meet things: a table of bodies that never touched anything would guard nothing.
    EXPECT_GT(hits, c.walkers) << c.name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Crowds, StepPositions,
    ::testing::Values(
        // Walls close enough to overlap each other, walkers bumping into each other too.
        Crowd{"dense", 7, 600.0f, 1250, 40, true, 45, 90.0f, 300,
              0x2aa67c5b11515b8fULL, 5974, 14,
              {{0x1.68d482p+7f, 0x1.0d3748p+9f}, {0x1.fb9048p+6f, 0x1.45a8cap+7f},
               {0x1.7ddbb2p+6f, 0x1.0bd61cp+8f}, {0x1.f2ba8ep+8f, 0x1.e8606p+5f}}},
        // Few walls far apart, bodies passing one another: most moves meet nothing.
        Crowd{"sparse", 21, 1600.0f, 800, 60, false, 40, 120.0f, 300,
              0xb957c12ba334fb84ULL, 384, 13,
              {{0x1.55c41p+9f, 0x1.acc17ep+6f}, {0x1.2891e6p+10f, 0x1.8cbc5p+9f},
               {0x1.b50056p+9f, 0x1.89fddcp+9f}, {0x1.ee0844p+9f, 0x1.8b7626p+9f}}}),
    [](const ::testing::TestParamInfo<Crowd>& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
