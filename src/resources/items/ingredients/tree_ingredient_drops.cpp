/*
 * Makes two weighted rolls for trees: their health, from buckets cut to the requested range, and
 * the ingredient they drop, whose chance and row weights depend on a health tier taken from
 * RareGatherDrops. Both draw a number below the weight total and take the first entry whose
 * running sum exceeds it.
 */
#include "src/resources/items/ingredients/tree_ingredient_drops.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/items/rare/rare_gather_drops.hpp"

namespace {
double lerp(double a, double b, double t) { return a + (b - a) * t; }
} // namespace

int64_t TreeIngredientDrops::roll_tree_health(RandomNumberGenerator& rng, int64_t lo, int64_t hi) {
    if (hi < lo) std::swap(lo, hi);
    Bucket cut[std::size(HEALTH_BUCKETS)];
    size_t n = 0;
    int64_t total = 0;
    for (const Bucket& b : HEALTH_BUCKETS) {
        // A cut bucket keeps its full weight. The range 8 to 20 leaves 8-10 with 60 and 11-20 with
        // 18, so a draw of 0 to 59 out of 78 picks the first.
        const Bucket c{std::max(b.from, lo), std::min(b.to, hi), b.weight};
        if (c.from > c.to || c.weight <= 0) continue;
        cut[n++] = c;
        total += c.weight;
    }
    // Reached when the range misses every bucket, such as 200 to 300; the draw is then uniform.
    if (n == 0) return std::clamp(rng.randi_range(lo, hi), lo, hi);
    const int64_t r = rng.randi_range(0, total - 1);
    int64_t running = 0;
    for (size_t i = 0; i < n; ++i) {
        running += cut[i].weight;
        if (running > r) return rng.randi_range(cut[i].from, cut[i].to);
    }
    return rng.randi_range(cut[n - 1].from, cut[n - 1].to);
}

double TreeIngredientDrops::get_health_tier(double max_health) { return RareGatherDrops::tree_health_tier(max_health); }

double TreeIngredientDrops::get_drop_chance(double max_health) {
    return lerp(BASE_DROP_CHANCE, MAX_DROP_CHANCE, get_health_tier(max_health));
}

// The 7 is not enforced by the language: one slot is written per DROP_TABLE row, so the caller's
// array must be sized by the table.
void TreeIngredientDrops::row_weights(double max_health, int64_t out[7]) {
    const double h = get_health_tier(max_health);
    // This is a floor, not a ceiling. A tier of 0.1 leaves every row possible, while 0.6 zeroes
    // the common and uncommon rows and leaves lettuce and egg.
    const Tier lowest = h >= 0.78   ? Tier::VERY_RARE
                        : h >= 0.52 ? Tier::RARE
                        : h >= 0.22 ? Tier::UNCOMMON
                                    : Tier::COMMON;
    size_t i = 0;
    for (const Row& row : DROP_TABLE) {
        if (row.tier < lowest) {
            out[i++] = 0;
            continue;
        }
        double scale;
        switch (row.tier) {
        case Tier::UNCOMMON: scale = lerp(0.55, 1.0, h); break;
        case Tier::RARE: scale = lerp(0.3, 1.0, h); break;
        case Tier::VERY_RARE: scale = lerp(0.12, 1.0, h); break;
        default: scale = lerp(0.85, 1.0, h); break;
        }
        // The minimum of 1 keeps an allowed row possible after rounding: at tier 0 the egg's 2 *
        // 0.12 = 0.24 would round to 0.
        out[i++] = std::max<int64_t>(1, int64_t(std::round(double(row.weight) * scale)));
    }
}

std::shared_ptr<ItemData> TreeIngredientDrops::roll_ingredient(RandomNumberGenerator& rng, double max_health) {
    if (rng.randf() > get_drop_chance(max_health)) return nullptr;
    int64_t weights[std::size(DROP_TABLE)];
    row_weights(max_health, weights);
    int64_t total = 0;
    for (int64_t w : weights) total += w;
    if (total <= 0) return nullptr;
    const int64_t r = rng.randi_range(0, total - 1);
    int64_t running = 0;
    size_t pick = std::size(DROP_TABLE) - 1;
    for (size_t i = 0; i < std::size(DROP_TABLE); ++i) {
        running += weights[i];
        if (running > r) {
            pick = i;
            break;
        }
    }
    return ItemTemplates::load_item(DROP_TABLE[pick].item, "TreeIngredientDrops");
}
