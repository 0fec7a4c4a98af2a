/*
 * Decides whether gathering yields a rare item, and which one. A chance roll comes first, and a
 * miss returns null before any template is loaded. Wood then draws a second number for a weighted
 * pick, while a mineral's kind names its item directly. The tables are built on first use and
 * shared by later calls.
 */
#include "src/resources/items/rare/rare_gather_drops.hpp"

#include <algorithm>

#include "engine/core/rng.hpp"
#include "src/resources/items/item_templates.hpp"

const std::vector<RareGatherDrops::WeightedPath>& RareGatherDrops::rare_wood_table() {
    static const std::vector<WeightedPath> t = {{ZITAN_WOOD, 68}, {GOLDEN_NANMU_WOOD, 32}};
    return t;
}

const std::map<std::string, double>& RareGatherDrops::mineral_rare_chance() {
    static const std::map<std::string, double> t = {{"Iron", 0.1}, {"Silver", 0.08}, {"Gold", 0.06}, {"Diamond", 0.05}};
    return t;
}

const std::map<std::string, std::string>& RareGatherDrops::mineral_rare_by_type() {
    static const std::map<std::string, std::string> t = {
        {"Iron", ILMENITE}, {"Silver", MOON_SILVER_CRYSTAL}, {"Gold", NATIVE_GOLD}, {"Diamond", DIAMOND_CORE}};
    return t;
}

double RareGatherDrops::tree_health_tier(double tree_max_health) {
    return std::clamp((tree_max_health - 5.0) / (120.0 - 5.0), 0.0, 1.0);
}

double RareGatherDrops::tree_rare_chance(double tree_max_health) {
    // A tree of 62.5 maximum health has tier 0.5 and so a chance of 0.04 + 0.07 * 0.5 = 0.075.
    return TREE_BASE_RARE_CHANCE + (TREE_MAX_RARE_CHANCE - TREE_BASE_RARE_CHANCE) * tree_health_tier(tree_max_health);
}

const char* RareGatherDrops::pick_rare_wood(uint32_t raw) {
    const auto& table = rare_wood_table();
    int64_t total = 0;
    // Weights below 1 count as 1 here and in the second loop alike; the two must match for the
    // running sum to reach the total and pass every roll.
    for (const auto& row : table) total += std::max<int64_t>(1, row.weight);
    int64_t roll = static_cast<int64_t>(raw % static_cast<uint32_t>(total));
    int64_t running = 0;
    for (const auto& row : table) {
        running += std::max<int64_t>(1, row.weight);
        // With weights 68 and 32, a raw 167 rolls 67 and picks the first row; 168 rolls 68 and
        // picks the second.
        if (running > roll) return row.path;
    }
    return table.back().path;
}

std::shared_ptr<ItemData> RareGatherDrops::roll_rare_wood(double tree_max_health) {
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    if (rng.randf_closed() > tree_rare_chance(tree_max_health)) return nullptr;
    return ItemTemplates::load_item(pick_rare_wood(rng.randi()), "RareGatherDrops");
}

std::shared_ptr<ItemData> RareGatherDrops::roll_rare_mineral(const std::string& mineral_kind) {
    auto chance = mineral_rare_chance().find(mineral_kind);
    if (chance == mineral_rare_chance().end()) return nullptr;
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    if (rng.randf_closed() > chance->second) return nullptr;
    // at() throws for a missing key, so each kind in the chance table needs an entry in the item
    // table.
    return ItemTemplates::load_item(mineral_rare_by_type().at(mineral_kind), "RareGatherDrops");
}
