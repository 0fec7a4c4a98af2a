// The floor plan: growth, the boss and merchant rules, doors, the mine corridor and the debug print.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/rng.hpp"
#include "src/scenes/levels/dungeon_scenes/dungeon_plan.hpp"

namespace {

// Builds floor plans from seeded generators and checks them against the rules of the dungeon,
// without a scene tree. Grown plans are checked by property over many seeds, since their shape
// varies; small plans written out by hand pin the exact choice of boss and merchant. Doors are a
// separate step that runs once the rooms are placed, as each mask depends on the neighbours.
// Several checks lean on the plan keeping its rooms in the order they were added.
struct PlanFacts {
    int starts = 0, bosses = 0, merchants = 0, others = 0;
};

// Counts only the four known types. A room of some other type falls into no counter, so the four
// counts no longer add up to the plan's size, and the test that sums them to 15 notices.
PlanFacts facts_of(const DungeonPlan& plan) {
    PlanFacts f;
    for (const auto& [cell, r] : plan.rooms()) {
        if (r.type == RoomType::START)
            ++f.starts;
        else if (r.type == RoomType::BOSS)
            ++f.bosses;
        else if (r.type == RoomType::MERCHANT)
            ++f.merchants;
        else if (r.type == RoomType::NORMAL)
            ++f.others;
    }
    return f;
}

TEST(DungeonPlan, EveryGrownPlanHoldsTheRulesOverManySeeds) {
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        // A generator of its own for each seed, so a failure can be repeated from the seed printed
        // with it.
        RandomNumberGenerator rng(seed);
        DungeonPlan plan;
        DungeonPlanSteps::grow(plan, rng);
        DungeonPlanSteps::calculate_doors(plan);
        ASSERT_EQ(plan.size(), 15u) << seed;
        // The start is the first room placed, so it stands at the front of the list.
        const auto& first = plan.rooms().front();
        EXPECT_EQ(first.first, Vector2i(0, 0)) << seed;
        EXPECT_EQ(first.second.type, RoomType::START) << seed;
        EXPECT_EQ(first.second.distance_from_start, 0) << seed;
        const PlanFacts f = facts_of(plan);
        EXPECT_EQ(f.starts, 1) << seed;
        EXPECT_EQ(f.bosses, 1) << seed;
        EXPECT_LE(f.merchants, 1) << seed;
        EXPECT_EQ(f.starts + f.bosses + f.merchants + f.others, 15) << seed;
        // The boss is the first room placed at the greatest distance.
        int64_t best = 0;
        Vector2i first_best;
        for (const auto& [cell, r] : plan.rooms())
            if (r.distance_from_start > best) best = r.distance_from_start, first_best = cell;
        Vector2i boss;
        ASSERT_TRUE(plan.first_of_type(RoomType::BOSS, boss));
        EXPECT_EQ(boss, first_best) << seed;
        // The merchant sits at distance 2 or more whenever another candidate room could.
        Vector2i merchant;
        if (plan.first_of_type(RoomType::MERCHANT, merchant)) {
            // The merchant was a normal room until it was chosen, so its own distance counts among
            // the candidates. A merchant at distance 1 with a normal room left at distance 3
            // fails; one at distance 1 with no room further out passes.
            bool far_normal_exists = plan.find(merchant)->distance_from_start >= 2;
            for (const auto& [cell, r] : plan.rooms())
                if (r.type == RoomType::NORMAL && r.distance_from_start >= 2) far_normal_exists = true;
            if (far_normal_exists) {
                EXPECT_GE(plan.find(merchant)->distance_from_start, 2) << seed;
            }
        }
        // Doors: a bit exactly where a neighbour is, and the neighbour has the opposite bit.
        for (const auto& [c, r] : plan.rooms()) {
            // Each side with its own bit, the bit its neighbour must carry back, and the step to
            // that neighbour. North is y - 1, as y grows downward.
            const struct {
                int64_t bit, back;
                Vector2i d;
            } sides[4] = {{DoorDir::NORTH, DoorDir::SOUTH, {0, -1}},
                          {DoorDir::EAST, DoorDir::WEST, {1, 0}},
                          {DoorDir::SOUTH, DoorDir::NORTH, {0, 1}},
                          {DoorDir::WEST, DoorDir::EAST, {-1, 0}}};
            for (const auto& s : sides) {
                const DungeonRoomRecord* n = plan.find({c.x + s.d.x, c.y + s.d.y});
                // Checked both ways: a door without a neighbour would lead nowhere, and a
                // neighbour without a door would be cut off on this side.
                EXPECT_EQ((r.door_mask & s.bit) != 0, n != nullptr) << seed;
                if (n) {
                    EXPECT_NE(n->door_mask & s.back, 0) << seed;
                }
            }
        }
    }
}

// The first room listed becomes the start, all others are normal, and the listed order is the
// order of placing, which decides ties. Distances are taken as given, not worked out from the
// cells.
DungeonPlan plan_of(std::initializer_list<std::pair<Vector2i, int64_t>> rooms) {
    DungeonPlan plan;
    bool first = true;
    for (const auto& [cell, distance] : rooms) {
        plan.add(cell, {first ? RoomType::START : RoomType::NORMAL, distance, 0});
        first = false;
    }
    return plan;
}

TEST(DungeonPlan, SpecialRoomsFollowTheirRulesOnSmallPlans) {
    struct Case {
        const char* name;
        DungeonPlan plan;
        Vector2i boss;
        std::set<std::pair<int, int>> merchant_choices; // empty: no merchant
    };
    // In the first case (2, 0) and (0, 1) are both at distance 2: the earlier becomes the boss,
    // which leaves (0, 1) as the only normal room at distance 2 and so the merchant. In the second
    // the boss takes the only such room, and either room at distance 1 will do.
    Case cases[] = {
        {"a tie at the greatest distance goes to the room placed first",
         plan_of({{{0, 0}, 0}, {{1, 0}, 1}, {{2, 0}, 2}, {{0, 1}, 2}, {{0, 2}, 1}}),
         {2, 0},
         {{0, 1}}},
        {"no normal room at distance 2: any normal room",
         plan_of({{{0, 0}, 0}, {{1, 0}, 1}, {{-1, 0}, 1}, {{0, 1}, 2}}),
         {0, 1},
         {{1, 0}, {-1, 0}}},
        {"only a start and a boss: no merchant", plan_of({{{0, 0}, 0}, {{1, 0}, 1}}), {1, 0}, {}},
    };
    for (Case& c : cases) {
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            // A fresh copy for every seed, since the rooms' types are changed in place.
            DungeonPlan plan = c.plan;
            RandomNumberGenerator rng(seed);
            DungeonPlanSteps::assign_special_rooms(plan, rng);
            Vector2i boss, merchant;
            ASSERT_TRUE(plan.first_of_type(RoomType::BOSS, boss)) << c.name;
            EXPECT_EQ(boss, c.boss) << c.name;
            const bool has_merchant = plan.first_of_type(RoomType::MERCHANT, merchant);
            EXPECT_EQ(has_merchant, !c.merchant_choices.empty()) << c.name;
            if (has_merchant) {
                EXPECT_EQ(c.merchant_choices.count({merchant.x, merchant.y}), 1u) << c.name;
            }
        }
    }
}

TEST(DungeonPlan, RecordsReadFromSavedFormTakeSafeDefaults) {
    struct Case {
        const char* text;
        const char* type;
        int64_t distance;
        int64_t mask;
    };
    // Values of the wrong kind fall back to the defaults, 4.0 is read as 4, a negative distance
    // becomes 0, and a mask of 255 keeps only its four door bits, 15.
    const Case cases[] = {
        {R"({})", "Normal", 0, 0},
        {R"({"type": 5, "door_mask": "east"})", "Normal", 0, 0},
        {R"({"type": "Boss", "distance_from_start": 4.0, "door_mask": 10})", "Boss", 4, 10},
        {R"({"type": "Merchant", "distance_from_start": -3, "door_mask": 255})", "Merchant", 0, 15},
        {R"([1, 2])", "Normal", 0, 0},
    };
    for (const Case& c : cases) {
        Json j;
        ASSERT_TRUE(JsonUtil::parse(c.text, j)) << c.text;
        const DungeonRoomRecord r = DungeonRoomRecord::from_json(j);
        EXPECT_EQ(r.type, c.type) << c.text;
        EXPECT_EQ(r.distance_from_start, c.distance) << c.text;
        EXPECT_EQ(r.door_mask, c.mask) << c.text;
    }
}

TEST(DungeonPlan, CellsAndTilesRoundTowardMinusInfinity) {
    // Plain truncation would put -0.5 in cell 0, and the rooms on both sides of the origin would
    // share it.
    EXPECT_EQ(DungeonPlan::cell_of({-0.5f, -0.5f}), Vector2i(-1, -1));
    // A cell is 432 by 272: 431.9 is still in column 0, while 272 already opens row 1.
    EXPECT_EQ(DungeonPlan::cell_of({431.9f, 272.0f}), Vector2i(0, 1));
    EXPECT_EQ(DungeonPlan::tile_of({-1.0f, 15.9f}), Vector2i(-1, 0));
    // 2 * 432 + 216 = 1080 and -272 + 136 = -136.
    EXPECT_EQ(DungeonPlan::cell_centre({2, -1}), Vector2(1080.0f, -136.0f));
}

TEST(DungeonPlan, TheMineIsAStraightCorridorEastWithItsExitAtTheFarEnd) {
    std::set<size_t> sizes;
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        RandomNumberGenerator rng(seed);
        DungeonPlan plan;
        const Vector2i exit = DungeonPlanSteps::grow_mine(plan, rng);
        DungeonPlanSteps::calculate_doors(plan);
        ASSERT_GE(plan.size(), 10u);
        ASSERT_LE(plan.size(), 15u);
        sizes.insert(plan.size());
        const int n = int(plan.size());
        for (int i = 0; i < n; ++i) {
            const auto& [cell, r] = plan.rooms()[size_t(i)];
            EXPECT_EQ(cell, Vector2i(i, 0));
            EXPECT_EQ(r.type, i == 0 ? RoomType::START : RoomType::NORMAL);
            // The first room opens only east, the last only west, and those between open both
            // ways.
            EXPECT_EQ(r.door_mask, (i > 0 ? DoorDir::WEST : 0) | (i < n - 1 ? DoorDir::EAST : 0));
        }
        EXPECT_EQ(exit, Vector2i(n - 1, 0));
    }
    // Together with the bounds checked above, six different sizes can only be 10, 11, 12, 13, 14
    // and 15.
    EXPECT_EQ(sizes.size(), 6u); // every count from 10 to 15 occurs
}

TEST(DungeonPlan, TheDebugPrintDrawsEachRowWithTheOriginIncluded) {
    DungeonPlan plan;
    // The rooms are added out of reading order, so the rows must come from the cells and not from
    // the order of adding.
    plan.add({0, 0}, {RoomType::START, 0, 0});
    plan.add({1, 1}, {RoomType::BOSS, 2, 0});
    plan.add({1, 0}, {RoomType::MERCHANT, 1, 0});
    plan.add({2, 1}, {RoomType::NORMAL, 3, 0});
    const std::vector<std::string> lines = DungeonPlanSteps::console_lines(plan);
    // Six lines of heading, the last of them the title, then one line for each of the rows y = 0
    // and y = 1.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "[#] = salle normale");
    EXPECT_EQ(lines[5], "--- Plan du Donjon ---");
    // Columns run from x = 0 to x = 2 in both rows, so the empty cell (2, 0) is drawn as a dot and
    // the columns stay in line.
    EXPECT_EQ(lines[6], "[S][M] . ");
    EXPECT_EQ(lines[7], " . [B][#]");
    EXPECT_EQ(DungeonPlanSteps::console_lines(DungeonPlan()), std::vector<std::string>{"Le donjon est vide."});
}

} // namespace
