// A hash that keeps its boxes by id (for things that move every step) answers every query exactly as one
// that keeps them in its cells: the same entries in the same order, through moves within the same cells,
// moves into other cells, growing into the oversized list and back, and removals.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/physics/spatial_hash.hpp"

namespace {

std::vector<uint32_t> overlapping(const SpatialHash2D& hash, const Aabb2D& q) {
    std::vector<uint32_t> out;
    hash.query_overlapping(q, [&](uint32_t id) { out.push_back(id); });
    return out;
}

std::vector<uint32_t> remembered(const SpatialHash2D& hash, const Aabb2D& q, SpatialHash2D::QueryMemo& memo) {
    std::vector<uint32_t> out;
    hash.query_overlapping_remembered(q, 4.0f, memo, [&](uint32_t id) { out.push_back(id); });
    return out;
}

TEST(SpatialHashBoxesTest, BoxesByIdAnswerAsBoxesInCells) {
    SpatialHash2D in_cells(16.0f, true);
    SpatialHash2D by_id(16.0f, false);
    RandomNumberGenerator rng;
    rng.set_seed(11);
    constexpr uint32_t N = 120;
    std::vector<Aabb2D> boxes(N);
    std::vector<bool> present(N, false);
    auto random_box = [&]() {
        const auto x = float(rng.randf_range(0.0f, 300.0f)), y = float(rng.randf_range(0.0f, 300.0f));
        // Mostly small, now and then one across very many cells.
        const float w = rng.randf() < 0.03 ? 400.0f : float(rng.randf_range(1.0f, 30.0f));
        return Aabb2D{x, y, x + w, y + float(rng.randf_range(1.0f, 30.0f))};
    };
    SpatialHash2D::QueryMemo memo_cells, memo_id;
    int moved_within = 0, moved_across = 0;
    for (int round = 0; round < 3000; ++round) {
        const uint32_t id = uint32_t(rng.randi_range(0, int(N) - 1));
        const double roll = rng.randf();
        if (!present[id] || roll < 0.05) {
            boxes[id] = random_box();
            ASSERT_TRUE(in_cells.insert(id, boxes[id]));
            ASSERT_TRUE(by_id.insert(id, boxes[id]));
            present[id] = true;
        } else if (roll < 0.1) {
            in_cells.remove(id);
            by_id.remove(id);
            present[id] = false;
        } else {
            // A small step, as a walking body takes: mostly within the same cells.
            const auto dx = float(rng.randf_range(-1.5f, 1.5f)), dy = float(rng.randf_range(-1.5f, 1.5f));
            const Aabb2D before = boxes[id];
            boxes[id] = {before.min_x + dx, before.min_y + dy, before.max_x + dx, before.max_y + dy};
            const bool same_cells = int(before.min_x / 16.0f) == int(boxes[id].min_x / 16.0f) &&
                                    int(before.max_x / 16.0f) == int(boxes[id].max_x / 16.0f) &&
                                    int(before.min_y / 16.0f) == int(boxes[id].min_y / 16.0f) &&
                                    int(before.max_y / 16.0f) == int(boxes[id].max_y / 16.0f);
            ++(same_cells ? moved_within : moved_across);
            ASSERT_TRUE(in_cells.update(id, boxes[id]));
            ASSERT_TRUE(by_id.update(id, boxes[id]));
        }
        const auto qx = float(rng.randf_range(-20.0f, 320.0f)), qy = float(rng.randf_range(-20.0f, 320.0f));
        const Aabb2D q{qx, qy, qx + float(rng.randf_range(0.0f, 40.0f)), qy + float(rng.randf_range(0.0f, 40.0f))};
        ASSERT_EQ(overlapping(by_id, q), overlapping(in_cells, q)) << "round " << round;
        ASSERT_EQ(remembered(by_id, q, memo_id), remembered(in_cells, q, memo_cells)) << "round " << round;
        // Every answer is right, not only the same: exactly the entries whose boxes overlap.
        std::vector<uint32_t> expected;
        for (uint32_t k = 0; k < N; ++k)
            if (present[k] && boxes[k].overlaps(q)) expected.push_back(k);
        std::vector<uint32_t> got = overlapping(by_id, q);
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got, expected) << "round " << round;
    }
    EXPECT_GT(moved_within, 1000);
    EXPECT_GT(moved_across, 100);
}

} // namespace
