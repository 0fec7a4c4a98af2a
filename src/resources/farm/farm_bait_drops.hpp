#pragma once
// FarmBaitDrops: the fishing bait a harvest may drop: 12 % for any bait, then one row of the table by
// weight (each weight counted as at least 1).

#include <cstdint>
#include <memory>
#include <vector>

class ItemData;
class FarmRandom;

class FarmBaitDrops {
public:
    FarmBaitDrops() = delete;
    static constexpr double HARVEST_BAIT_ANY_CHANCE = 0.12;

    struct Row {
        const char* bait_path;
        int64_t weight;
    };
    static const std::vector<Row>& bait_roll_table();
    // The row index the weighted walk gives for a draw from 1 to the weight sum; the last row when the
    // draw lies beyond every running total.
    static size_t pick_row(const std::vector<Row>& rows, int64_t drawn);
    // One bait or null (no drop, or a bait template that is not packaged).
    static std::shared_ptr<ItemData> roll_harvest_bait(FarmRandom& random);
    // The path a roll gives, empty for no drop.
    static const char* roll_harvest_bait_path(FarmRandom& random);
};
