// The broad phase's short ways must answer exactly what the plain ones answer: the hash walks and the motion
// test turn boxes away with a test of their own, and a box kept or dropped differently would change which
// walls a body is pushed from and in which order.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/physics/spatial_hash.hpp"

namespace {

// Edges that make a closed test differ from an open one, or a NaN from a number.
std::vector<float> edge_values() {
    const float inf = std::numeric_limits<float>::infinity();
    return {0.0f,
            -0.0f,
            1.0f,
            -1.0f,
            16.0f,
            16.000002f,
            15.999999f,
            inf,
            -inf,
            std::numeric_limits<float>::quiet_NaN(),
            std::numeric_limits<float>::denorm_min(),
            3.0e38f};
}

TEST(BroadPhaseExactTest, BoxesMeetAsTheyOverlap) {
    // Every box whose four sides come from the edge values, against a handful of fixed boxes (and each
    // other's corners), then millions of random ones on a small grid where touching is common.
    const std::vector<float> v = edge_values();
    const std::vector<Aabb2D> fixed = {{0.0f, 0.0f, 16.0f, 16.0f},
                                       {-0.0f, -0.0f, 0.0f, 0.0f},
                                       {16.0f, -1.0f, 16.0f, 1.0f},
                                       {-1.0f, 16.0f, 1.0f, 16.0f},
                                       {1.0f, 1.0f, -1.0f, -1.0f}}; // inside out: meets nothing
    for (float a : v)
        for (float b : v)
            for (float c : v)
                for (float d : v) {
                    const Aabb2D box{a, b, c, d};
                    for (const Aabb2D& f : fixed) {
                        ASSERT_EQ(SpatialHash2D::boxes_meet(box, f), box.overlaps(f))
                            << a << " " << b << " " << c << " " << d;
                        ASSERT_EQ(SpatialHash2D::boxes_meet(f, box), f.overlaps(box));
                    }
                }
    RandomNumberGenerator rng;
    rng.set_seed(11);
    auto coordinate = [&]() { return float(rng.randi_range(-8, 8)) * 0.5f; };
    for (int i = 0; i < 2000000; ++i) {
        const Aabb2D p{coordinate(), coordinate(), coordinate(), coordinate()};
        const Aabb2D q{coordinate(), coordinate(), coordinate(), coordinate()};
        ASSERT_EQ(SpatialHash2D::boxes_meet(p, q), p.overlaps(q));
    }
}

// A crowd wandering over a small field of cells (many meet in a cell; they cross cells, come and go, one now
// and then grows over too many cells for the table), watched by bodies that each ask round themselves every
// step through a memo of their own: each answer must be the walk's own, entry for entry and in its order.
TEST(BroadPhaseExactTest, RememberedCellsAnswerAsTheWalk) {
    struct Case {
        const char* name;
        float cell;
        int entries;
        float field;
        float step; // how far an entry moves at most a step
    };
    const Case cases[] = {
        {"a crowd in few cells", 32.0f, 120, 160.0f, 1.5f},
        {"fast movers crossing cells", 32.0f, 60, 320.0f, 12.0f},
        {"a wide world whose table grows", 8.0f, 400, 1000.0f, 6.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpatialHash2D hash(c.cell, false);
        RandomNumberGenerator rng;
        rng.set_seed(5);
        auto coordinate = [&](float from, float to) { return float(rng.randf_range(from, to)); };
        std::vector<Aabb2D> boxes(size_t(c.entries));
        std::vector<bool> present(size_t(c.entries), false);
        auto box_at = [&](float x, float y, float half) { return Aabb2D{x - half, y - half, x + half, y + half}; };
        for (int id = 0; id < c.entries; ++id) {
            boxes[size_t(id)] = box_at(coordinate(0, c.field), coordinate(0, c.field), coordinate(2, 10));
            present[size_t(id)] = hash.insert(uint32_t(id), boxes[size_t(id)]);
        }
        constexpr int WATCHERS = 24;
        std::vector<SpatialHash2D::CellMemo> memos(WATCHERS);
        std::vector<Vector2> at(WATCHERS);
        for (Vector2& p : at) p = {coordinate(0, c.field), coordinate(0, c.field)};
        size_t answers = 0, met = 0;
        for (int step = 0; step < 400; ++step) {
            for (int id = 0; id < c.entries; ++id) {
                const double roll = rng.randf();
                Aabb2D& b = boxes[size_t(id)];
                if (roll < 0.02) { // leaves, or comes back
                    if (present[size_t(id)])
                        hash.remove(uint32_t(id));
                    else
                        hash.insert(uint32_t(id), b);
                    present[size_t(id)] = !present[size_t(id)];
                    continue;
                }
                if (!present[size_t(id)]) continue;
                if (roll < 0.021) { // too large for cells, then back
                    b = b.max_x - b.min_x > c.field ? box_at(b.min_x, b.min_y, 4) : b.grown(c.cell * 20.0f);
                } else {
                    const Vector2 d(coordinate(-c.step, c.step), coordinate(-c.step, c.step));
                    b = b.translated(d);
                }
                hash.update(uint32_t(id), b);
            }
            for (int w = 0; w < WATCHERS; ++w) {
                at[size_t(w)] += Vector2(coordinate(-c.step, c.step), coordinate(-c.step, c.step));
                // Two questions a step from about the same place, as a body's slides ask.
                for (int ask = 0; ask < 2; ++ask) {
                    const Aabb2D q = box_at(at[size_t(w)].x + float(ask), at[size_t(w)].y, 7.0f);
                    std::vector<uint32_t> walked, remembered;
                    hash.query_overlapping(q, [&](uint32_t id) { walked.push_back(id); });
                    hash.query_overlapping_cells_remembered(q, memos[size_t(w)],
                                                            [&](uint32_t id) { remembered.push_back(id); });
                    ASSERT_EQ(remembered, walked) << "step " << step << " watcher " << w;
                    ++answers;
                    met += walked.size();
                }
            }
        }
        EXPECT_GT(met, answers / 4); // the questions meet entries, not only empty cells
    }
}

} // namespace
