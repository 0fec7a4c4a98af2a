#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/physics/spatial_hash.hpp"

namespace {

Aabb2D box(float x0, float y0, float x1, float y1) { return {x0, y0, x1, y1}; }

template <bool OVERLAP>
std::vector<uint32_t> ask(const SpatialHash2D& hash, const Aabb2D& q) {
    std::vector<uint32_t> out;
    if (OVERLAP)
        hash.query_overlapping(q, [&](uint32_t id) { out.push_back(id); });
    else
        hash.query(q, [&](uint32_t id) { out.push_back(id); });
    return out;
}

std::vector<uint32_t> sorted(std::vector<uint32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Entries spanning several cells, queries starting before, inside and after them: each entry comes
// back exactly once, and only those whose boxes overlap the query when asked so.
TEST(SpatialHashTest, EveryEntryOnceWhateverCellsItAndTheQueryShare) {
    SpatialHash2D hash(10.0f);
    hash.insert(1, box(2, 2, 4, 4));       // one cell
    hash.insert(2, box(5, 5, 35, 6));      // four cells in a row
    hash.insert(3, box(-15, -15, 15, 15)); // a block of cells across the origin
    hash.insert(4, box(0, 0, 5000, 5000)); // too many cells: the oversized list
    struct Case {
        const char* name;
        Aabb2D query;
        std::vector<uint32_t> overlapping;
    };
    const Case cases[] = {
        {"covers everything", box(-50, -50, 50, 50), {1, 2, 3, 4}},
        {"starts inside the long one", box(22, 4, 28, 8), {2, 4}},
        {"ends inside the block", box(-30, -30, -12, -12), {3}},
        {"same cells, boxes apart", box(7, 7, 9, 9), {3, 4}},
        {"a point", box(3, 3, 3, 3), {1, 3, 4}},
        {"far off", box(9000, 9000, 9010, 9010), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sorted(ask<true>(hash, c.query)), c.overlapping);
        // The cell query may answer more, but never twice and never fewer.
        std::vector<uint32_t> all = ask<false>(hash, c.query);
        std::vector<uint32_t> unique = sorted(all);
        unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
        EXPECT_EQ(unique.size(), all.size());
        for (uint32_t id : c.overlapping) EXPECT_NE(std::find(all.begin(), all.end(), id), all.end()) << id;
    }
}

// Moves within the same cells and into others, removal and re-insertion: queries follow the boxes.
TEST(SpatialHashTest, QueriesFollowUpdatesAndRemovals) {
    SpatialHash2D hash(16.0f);
    hash.insert(7, box(1, 1, 3, 3));
    hash.update(7, box(10, 10, 12, 12)); // the same cell, another box
    EXPECT_TRUE(ask<true>(hash, box(0, 0, 4, 4)).empty());
    EXPECT_EQ(ask<true>(hash, box(11, 11, 11, 11)), std::vector<uint32_t>{7});
    hash.update(7, box(40, 40, 90, 42)); // other cells
    EXPECT_TRUE(ask<false>(hash, box(0, 0, 15, 15)).empty());
    EXPECT_EQ(ask<true>(hash, box(80, 41, 81, 41)), std::vector<uint32_t>{7});
    hash.update(7, box(-1000, -1000, 1000, 1000)); // into the oversized list and back out
    EXPECT_EQ(ask<true>(hash, box(500, 500, 501, 501)), std::vector<uint32_t>{7});
    hash.update(7, box(5, 5, 6, 6));
    EXPECT_TRUE(ask<true>(hash, box(500, 500, 501, 501)).empty());
    EXPECT_EQ(ask<true>(hash, box(5, 5, 5, 5)), std::vector<uint32_t>{7});
    hash.remove(7);
    EXPECT_FALSE(hash.contains(7));
    EXPECT_EQ(hash.size(), 0u);
    EXPECT_TRUE(ask<false>(hash, box(-2000, -2000, 2000, 2000)).empty());
    EXPECT_TRUE(hash.insert(7, box(5, 5, 6, 6)));
    EXPECT_EQ(ask<true>(hash, box(5, 5, 5, 5)), std::vector<uint32_t>{7});
    EXPECT_FALSE(hash.insert(SpatialHash2D::MAX_ID + 1, box(0, 0, 1, 1)));
}

// Many entries moving at random (crowded cells, a growing table, a query wider than the populated
// area) answer what a plain scan over the boxes answers.
TEST(SpatialHashTest, MatchesAPlainScanUnderRandomMoves) {
    SpatialHash2D hash(32.0f);
    RandomNumberGenerator rng;
    rng.set_seed(11);
    std::vector<Aabb2D> boxes(3000);
    std::vector<bool> present(boxes.size(), false);
    auto random_box = [&]() {
        const float x = float(rng.randf_range(-500.0, 500.0)), y = float(rng.randf_range(-500.0, 500.0));
        const float w = float(rng.randf_range(0.0, 80.0)), h = float(rng.randf_range(0.0, 80.0));
        return box(x, y, x + w, y + h);
    };
    for (int round = 0; round < 20; ++round) {
        for (uint32_t id = 0; id < boxes.size(); ++id) {
            const double roll = rng.randf();
            if (roll < 0.1f && present[id]) {
                hash.remove(id);
                present[id] = false;
            } else if (roll < 0.6f) {
                boxes[id] = random_box();
                hash.update(id, boxes[id]);
                present[id] = true;
            }
        }
        for (int q = 0; q < 40; ++q) {
            const Aabb2D query = q == 0 ? box(-100000, -100000, 100000, 100000) : random_box();
            std::vector<uint32_t> expected;
            for (uint32_t id = 0; id < boxes.size(); ++id)
                if (present[id] && boxes[id].overlaps(query)) expected.push_back(id);
            ASSERT_EQ(sorted(ask<true>(hash, query)), expected) << "round " << round << ", query " << q;
        }
    }
}

// A crowd packed into a few cells that only shuffles inside them: each move rewrites the entry's own
// copies in place. Removals in between move other entries' copies about within the cells' lists, so
// a copy is never where it was last seen for long; every query still answers each entry's latest box,
// and no entry's box ever lands on another's copy.
TEST(SpatialHashTest, NudgesInPackedCellsMoveOnlyTheirOwnCopies) {
    struct Case {
        const char* name;
        float x0, y0; // the crowd's corner: inside one cell, or across four
        float spread; // how far the crowd reaches from there
    };
    const Case cases[] = {
        {"one cell", 1.0f, 1.0f, 20.0f},
        {"four cells", 20.0f, 20.0f, 24.0f},
        {"boxes spanning a row of cells", 0.5f, 3.0f, 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpatialHash2D hash(32.0f);
        RandomNumberGenerator rng;
        rng.set_seed(5);
        std::vector<Aabb2D> boxes(200);
        std::vector<bool> present(boxes.size(), true);
        // Boxes of at most 4 px keep each entry in the cells it started in while it shuffles.
        auto at = [&](uint32_t id) {
            const float x = c.x0 + float(id % 10) * c.spread / 10.0f, y = c.y0 + float(id / 10 % 4) * 0.5f;
            return box(x, y, x + 2.0f, y + 2.0f);
        };
        for (uint32_t id = 0; id < boxes.size(); ++id) {
            boxes[id] = at(id);
            ASSERT_TRUE(hash.insert(id, boxes[id]));
        }
        for (int round = 0; round < 30; ++round) {
            for (uint32_t id = 0; id < boxes.size(); ++id) {
                const double roll = rng.randf();
                if (roll < 0.05 && present[id]) {
                    hash.remove(id);
                    present[id] = false;
                } else if (roll < 0.1 && !present[id]) {
                    boxes[id] = at(id);
                    hash.insert(id, boxes[id]);
                    present[id] = true;
                } else if (present[id]) {
                    const Aabb2D home = at(id);
                    const float dx = float(rng.randf_range(0.0, 0.9)), dy = float(rng.randf_range(0.0, 0.9));
                    boxes[id] = box(home.min_x + dx, home.min_y + dy, home.max_x + dx, home.max_y + dy);
                    hash.update(id, boxes[id]);
                }
            }
            // Each entry, asked for by its own box shrunk to a point at its middle less a hair, comes back
            // with exactly its neighbours whose latest boxes reach that point.
            for (uint32_t id = 0; id < boxes.size(); ++id) {
                if (!present[id]) continue;
                const float mx = (boxes[id].min_x + boxes[id].max_x) * 0.5f,
                            my = (boxes[id].min_y + boxes[id].max_y) * 0.5f;
                const Aabb2D query = box(mx, my, mx, my);
                std::vector<uint32_t> expected;
                for (uint32_t other = 0; other < boxes.size(); ++other)
                    if (present[other] && boxes[other].overlaps(query)) expected.push_back(other);
                ASSERT_EQ(sorted(ask<true>(hash, query)), expected) << "round " << round << ", entry " << id;
            }
        }
    }
}

// A body crossing an endless world: each cell is used for a while and then left for good. The cell
// table stays the size of what it holds at once, and queries still find what is there.
TEST(SpatialHashTest, AWorldWalkedThroughKeepsItsCellTableSmall) {
    SpatialHash2D hash(64.0f);
    const size_t start_capacity = hash.get_bucket_capacity();
    constexpr uint32_t WALKERS = 40;
    for (int step = 0; step < 20000; ++step) {
        for (uint32_t id = 0; id < WALKERS; ++id) {
            const float x = float(step) * 70.0f, y = float(id) * 70.0f;
            hash.update(id, box(x, y, x + 10.0f, y + 10.0f));
        }
    }
    EXPECT_LE(hash.get_bucket_capacity(), start_capacity * 2) << "emptied cells kept the table growing";
    const float x = 19999.0f * 70.0f;
    EXPECT_EQ(sorted(ask<true>(hash, box(x, 0.0f, x + 10.0f, 10.0f))), std::vector<uint32_t>{0});
    EXPECT_EQ(ask<true>(hash, box(0.0f, 0.0f, 10.0f, 10.0f)), std::vector<uint32_t>{});
}

// Residents packed into a few cells and nudged within them every step, while groups of walkers cross
// fresh cells four to a cell (their cells' lists outgrow the room held in place, are dropped when left
// and their storage taken up by later ones) and the cell table is rebuilt again and again under the
// residents. Every query answers what a plain scan of the latest boxes answers, and a resident removed
// after all those rebuilds leaves no copy behind.
TEST(SpatialHashTest, NudgesAndRemovalsHoldAcrossRebuildsOfTheCellTable) {
    SpatialHash2D hash(32.0f);
    constexpr uint32_t RESIDENTS = 12, GROUPS = 10, PER_GROUP = 4;
    std::vector<Aabb2D> boxes(RESIDENTS + GROUPS * PER_GROUP);
    std::vector<bool> present(boxes.size(), true);
    auto resident_at = [](uint32_t id, int step) {
        const float x = float(id % 4) * 15.0f + 1.0f + float(step % 5) * 0.1f, y = float(id / 4) * 15.0f + 1.0f;
        return box(x, y, x + 6.0f, y + 6.0f);
    };
    RandomNumberGenerator rng;
    rng.set_seed(5);
    for (int step = 0; step < 3000; ++step) {
        for (uint32_t id = 0; id < RESIDENTS; ++id) {
            if (!present[id]) continue;
            boxes[id] = resident_at(id, step);
            hash.update(id, boxes[id]);
        }
        for (uint32_t g = 0; g < GROUPS; ++g)
            for (uint32_t k = 0; k < PER_GROUP; ++k) {
                const uint32_t id = RESIDENTS + g * PER_GROUP + k;
                const float x = 1000.0f + float(step) * 40.0f + float(k) * 3.0f, y = float(g) * 40.0f + 200.0f;
                boxes[id] = box(x, y, x + 2.0f, y + 2.0f);
                hash.update(id, boxes[id]);
            }
        if (step == 2500) {
            hash.remove(3);
            present[3] = false;
        }
        if (step % 97 != 0 && step != 2500) continue;
        const Aabb2D probes[] = {
            box(0.0f, 0.0f, 70.0f, 50.0f),
            box(16.0f, 16.0f, 17.0f, 17.0f),
            boxes[RESIDENTS],
            box(boxes[RESIDENTS].min_x, 0.0f, boxes[RESIDENTS].max_x + 10.0f, 600.0f),
        };
        for (const Aabb2D& q : probes) {
            std::vector<uint32_t> expected;
            for (uint32_t id = 0; id < boxes.size(); ++id)
                if (present[id] && boxes[id].overlaps(q)) expected.push_back(id);
            ASSERT_EQ(sorted(ask<true>(hash, q)), expected) << "step " << step;
        }
        // A nudge of a resident by a random hair, read back at once.
        const auto id = uint32_t(rng.randi_range(0, RESIDENTS - 1));
        if (present[id]) {
            boxes[id] = box(boxes[id].min_x + 0.05f, boxes[id].min_y, boxes[id].max_x + 0.05f, boxes[id].max_y);
            hash.update(id, boxes[id]);
            std::vector<uint32_t> expected;
            for (uint32_t other = 0; other < boxes.size(); ++other)
                if (present[other] && boxes[other].overlaps(boxes[id])) expected.push_back(other);
            ASSERT_EQ(sorted(ask<true>(hash, boxes[id])), expected) << "step " << step << ", nudged " << id;
        }
    }
    EXPECT_FALSE(hash.contains(3));
    EXPECT_EQ(hash.size(), boxes.size() - 1);
}

} // namespace

// A caller that keeps its last walk (a body among walls) must hear what a walk of its cells would say, in
// the same order, however the entries change between its questions: callers drift a little at a time (so
// the kept walk answers most questions) while the hash now rests, now sees one entry move, arrive or
// leave, now many; some entries are large enough to be kept apart from the cells.
TEST(SpatialHashTest, ARememberedQueryAnswersAsAWalkOfItsCellsInTheSameOrder) {
    SpatialHash2D hash(64.0f);
    RandomNumberGenerator rng;
    rng.set_seed(23);
    std::vector<Aabb2D> boxes(1500);
    std::vector<bool> present(boxes.size(), false);
    auto random_box = [&](float size) {
        const float x = float(rng.randf_range(-600.0, 600.0)), y = float(rng.randf_range(-600.0, 600.0));
        return box(x, y, x + float(rng.randf_range(1.0, size)), y + float(rng.randf_range(1.0, size)));
    };
    for (uint32_t id = 0; id < boxes.size(); ++id) {
        boxes[id] = id % 300 == 7 ? random_box(3000.0f) : random_box(20.0f);
        hash.insert(id, boxes[id]);
        present[id] = true;
    }
    struct Caller {
        Aabb2D at;
        SpatialHash2D::QueryMemo memo;
    };
    std::vector<Caller> callers(40);
    for (Caller& c : callers) c.at = random_box(30.0f);
    for (int round = 0; round < 300; ++round) {
        const int kind = round % 6; // three rounds of rest, one move, one arrival or departure, many changes
        const int changes = kind < 3 ? 0 : kind == 5 ? 60 : 1;
        for (int i = 0; i < changes; ++i) {
            const auto id = uint32_t(rng.randi_range(0, int(boxes.size()) - 1));
            if (kind == 4 && present[id]) {
                hash.remove(id);
                present[id] = false;
            } else {
                boxes[id] = random_box(20.0f);
                hash.update(id, boxes[id]);
                present[id] = true;
            }
        }
        for (Caller& c : callers) {
            const Vector2 drift(float(rng.randf_range(-2.0, 2.0)), float(rng.randf_range(-2.0, 2.0)));
            c.at = c.at.translated(drift);
            std::vector<uint32_t> remembered;
            hash.query_overlapping_remembered(c.at, 8.0f, c.memo, [&](uint32_t id) { remembered.push_back(id); });
            ASSERT_EQ(remembered, ask<true>(hash, c.at)) << "round " << round;
        }
    }
}
