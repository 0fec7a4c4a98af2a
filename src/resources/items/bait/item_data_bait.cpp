/*
 * Covers bait from loading to use: it reads a bait's rarity, turns that tier into roll weights and
 * size bias, words the bonuses for display, and takes the best bait out of an inventory. The
 * effect functions need only the tier number, while the inventory functions find it through the
 * item's type. An unknown tier is neutral: factor 1.0 and bias 0.
 */
#include "src/resources/items/bait/item_data_bait.hpp"

#include <cmath>
#include <cstdio>

#include "engine/core/rng.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/fishing/fish_rarity.hpp"
#include "src/resources/items/bait/bait_effects.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/locale_manager.hpp"

namespace {
// A real in its shortest form with at least one decimal: 1.35, 3.0, 12.0.
std::string short_real(double v) {
    char buf[64];
    // Fifteen significant digits hide the binary tail of a double; seventeen would print 1.35 as
    // 1.3500000000000001.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string out = buf;
    if (out.find('.') == std::string::npos && out.find('e') == std::string::npos) out += ".0";
    return out;
}
} // namespace

void ItemDataBait::read_template(const Json& data) {
    ItemData::read_template(data);
    rarity = JsonUtil::get_int(data, "rarity", rarity);
}

bool ItemDataBait::is_bait_item(const ItemData* item) { return dynamic_cast<const ItemDataBait*>(item) != nullptr; }

// A non-bait item gets the same answer as a common bait, so callers that must tell them apart test
// is_bait_item first.
int64_t ItemDataBait::get_bait_rarity(const ItemData* item) {
    const auto* bait = dynamic_cast<const ItemDataBait*>(item);
    return bait != nullptr ? bait->rarity : FishRarity::COMMON;
}

std::vector<std::shared_ptr<ItemData>> BaitCatalog::get_all_bait() {
    std::vector<std::shared_ptr<ItemData>> out;
    // A path that yields no item is skipped, so the list can be shorter than PATHS and an index in
    // one need not match the other.
    for (const char* path : PATHS)
        if (auto item = ItemTemplates::load_item(path, "BaitCatalog")) out.push_back(item);
    return out;
}

int64_t BaitEffects::adjust_fish_roll_weight(int64_t fish_tier, int64_t base_weight, int64_t bait_tier) {
    double factor = 1.0;
    if (FishRarity::is_known(bait_tier) && FishRarity::is_known(fish_tier))
        factor = FISH_TIER_WEIGHT_MULT[size_t(bait_tier)][size_t(fish_tier)];
    // Bait tier 0 and fish tier 4 turn a weight of 10 into 18. Bait tier 4 and fish tier 0 turn 3
    // into 0.36, which rounds to 0 and is raised to 1, so no fish drops out of the roll.
    return std::max<int64_t>(1, int64_t(std::round(double(base_weight) * factor)));
}

double BaitEffects::get_stat_roll_bias(int64_t bait_tier) {
    const double bias = FishRarity::is_known(bait_tier) ? STAT_ROLL_BIAS[size_t(bait_tier)] : 0.0;
    return std::clamp(bias, 0.0, MAX_STAT_ROLL_BIAS);
}

bool BaitEffects::guarantees_catch(int64_t bait_tier) { return bait_tier == FishRarity::LEGENDARY; }

double BaitEffects::roll_biased_unit(RandomNumberGenerator& rng, int64_t bait_tier) {
    const double u = rng.randf();
    const double bias = get_stat_roll_bias(bait_tier);
    // Moves the roll toward 1 by the bias share of the remaining gap: a roll of 0.5 with bias 0.38
    // gives 0.5 + 0.19 = 0.69. A roll of 0 gives the bias itself, which is therefore the lowest
    // result.
    return u + (1.0 - u) * bias;
}

std::string BaitEffects::format_rarity_bonus_line(int64_t bait_tier) {
    double rare = 1.0, epic = 1.0, legendary = 1.0;
    if (FishRarity::is_known(bait_tier)) {
        const auto& row = FISH_TIER_WEIGHT_MULT[size_t(bait_tier)];
        rare = row[FishRarity::RARE], epic = row[FishRarity::EPIC], legendary = row[FishRarity::LEGENDARY];
    }
    return LocaleManager::tr_fmt("珍贵鱼概率 ×{0} · 史诗 ×{1} · 传说 ×{2}",
                                 {short_real(rare), short_real(epic), short_real(legendary)});
}

std::string BaitEffects::format_catch_bonus_line(int64_t bait_tier) {
    return guarantees_catch(bait_tier) ? LocaleManager::tr("收线必中") : std::string();
}

std::string BaitEffects::format_stat_bonus_line(int64_t bait_tier) {
    // Rounding comes before the cast because a product such as 0.55 * 100 is not exactly 55 in
    // binary.
    const int64_t percent = int64_t(std::round(get_stat_roll_bias(bait_tier) * 100.0));
    return LocaleManager::tr_fmt("体重/体长偏向 +{0}%", {std::to_string(percent)});
}

int64_t BaitInventoryUtil::find_best_bait_slot_index(const InventoryData* inventory) {
    if (inventory == nullptr) return -1;
    int64_t best = -1;
    int64_t best_tier = -1;
    for (size_t i = 0; i < inventory->slot_datas.size(); ++i) {
        const SlotRef& slot = inventory->slot_datas[i];
        if (!slot || !slot->has_item() || slot->get_quantity() < 1) continue;
        if (!ItemDataBait::is_bait_item(slot->get_item_data().get())) continue;
        const int64_t tier = ItemDataBait::get_bait_rarity(slot->get_item_data().get());
        // The strict comparison keeps the earliest slot among equals: tiers 1, 3, 3 in slots 0 to
        // 2 give slot 1. Starting from -1 lets a tier 0 bait win over no bait.
        if (tier > best_tier) {
            best_tier = tier;
            best = int64_t(i);
        }
    }
    return best;
}

std::shared_ptr<ItemData> BaitInventoryUtil::try_consume_best_bait(InventoryData* inventory) {
    const int64_t index = find_best_bait_slot_index(inventory);
    if (index < 0) return nullptr;
    // This is a reference into the inventory, so assigning nullptr below empties the real slot.
    SlotRef& slot = inventory->slot_datas[size_t(index)];
    if (!slot || !ItemDataBait::is_bait_item(slot->get_item_data().get())) return nullptr;
    // Held before the slot may be cleared, so the returned item outlives its last unit.
    std::shared_ptr<ItemData> item = slot->get_item_data();
    const int64_t left = slot->get_quantity() - 1;
    if (left <= 0)
        slot = nullptr;
    else
        slot->set_quantity(left);
    // Sent after the count has changed, so listeners read the new quantity.
    inventory->emit_inventory_updated();
    return item;
}
