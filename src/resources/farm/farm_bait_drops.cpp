/*
 * Draws twice for a harvest: first whether there is bait at all, then which row of the weighted
 * table, whose item template is loaded last.
 */
#include "src/resources/farm/farm_bait_drops.hpp"

#include <algorithm>

#include "src/resources/farm/farm_random.hpp"
#include "src/resources/items/item_templates.hpp"

const std::vector<FarmBaitDrops::Row>& FarmBaitDrops::bait_roll_table() {
    static const std::vector<Row> rows = {
        {"res://resources/items/bait/普通鱼饵", 450}, {"res://resources/items/bait/优良鱼饵", 120},
        {"res://resources/items/bait/珍贵鱼饵", 35},  {"res://resources/items/bait/史诗鱼饵", 8},
        {"res://resources/items/bait/传说鱼饵", 2},
    };
    return rows;
}

size_t FarmBaitDrops::pick_row(const std::vector<Row>& rows, int64_t drawn) {
    // Index 0 is not valid for an empty table, so a caller has to rule that case out before
    // indexing.
    if (rows.empty()) return 0;
    int64_t running = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        running += std::max<int64_t>(1, rows[i].weight);
        // The table's running totals are 450, 570, 605, 613 and 615: a draw of 570 still gives row
        // 1, 571 gives row 2.
        if (running >= drawn) return i;
    }
    return rows.size() - 1;
}

const char* FarmBaitDrops::roll_harvest_bait_path(FarmRandom& random) {
    if (random.randf() > HARVEST_BAIT_ANY_CHANCE) return "";
    const auto& rows = bait_roll_table();
    int64_t total = 0;
    // The floor of 1 must match the one in pick_row, or the draw range and the running totals no
    // longer agree.
    for (const Row& row : rows) total += std::max<int64_t>(1, row.weight);
    return rows[pick_row(rows, random.randi_range(1, total))].bait_path;
}

std::shared_ptr<ItemData> FarmBaitDrops::roll_harvest_bait(FarmRandom& random) {
    const char* path = roll_harvest_bait_path(random);
    if (path[0] == '\0' || !ItemTemplates::template_exists(path)) return nullptr;
    return ItemTemplates::load_item(path, "FarmBaitDrops");
}
