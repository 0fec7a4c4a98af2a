/*
 * Follows a fish from the bite to the butcher's table. A roll loads a pool, gives each entry a
 * whole-number weight and picks one; the catch chance then decides whether it lands, and two
 * further draws place its weight and length within the fish's own ranges. The value, size grade,
 * hook scale, meat amount and butchering time are computed without draws from those two
 * measurements, mostly by turning them into ratios from 0 to 1 and interpolating. Items that are
 * no fish get neutral or zero results along the way, so callers need not sort them out first.
 */
#include "src/resources/fishing/fish_catalog.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/rng.hpp"
#include "engine/scene/autoload.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/fishing/fish_rarity.hpp"
#include "src/resources/items/bait/bait_effects.hpp"
#include "src/resources/items/bait/item_data_bait.hpp"
#include "src/resources/items/fish/item_data_fish.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/quests/quest_definition.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/resources/services/text_format.hpp"

namespace {
double lerp(double a, double b, double t) { return a + (b - a) * t; }

double ratio(double v, double from, double to) {
    // The negated comparison also catches NaN bounds, besides an empty or reversed range. Such
    // input counts as the middle, which avoids a division by zero.
    if (!(to > from) || !std::isfinite(v)) return 0.5;
    return std::clamp((v - from) / (to - from), 0.0, 1.0);
}

// Rounds to the nearest multiple of the step, with halves going up: 1.237 at step 0.01 becomes
// 1.24.
double snap(double x, double step) { return step * std::floor(x / step + 0.5); }

// Names that fail to load are left out and the order of the rest is kept, so the result can be
// shorter than the name list, or empty.
std::vector<std::shared_ptr<ItemData>> load_pool(const char* const* names, size_t count) {
    std::vector<std::shared_ptr<ItemData>> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
        if (auto item = ItemTemplates::load_item(FishCatalog::fish_path(names[i]), "FishCatalog")) out.push_back(item);
    return out;
}

// The live quest service, looked up on every question.
class LiveQuests : public FishQuestSource {
public:
    bool is_active(const std::string& id) const override {
        auto* q = autoload<QuestManager>();
        return q != nullptr && q->get_quest_state(id) == QuestManager::QuestState::ACTIVE;
    }
    bool is_ready(const std::string& id) const override {
        auto* q = autoload<QuestManager>();
        return q != nullptr && q->get_collect_progress(id).ready;
    }
    // An objective without an item adds an empty string, which keeps the positions in step with
    // the objectives. find_quest_boost turns away fish with an empty path, so these entries match
    // nothing.
    bool objective_item_paths(const std::string& id, std::vector<std::string>& out) const override {
        out.clear();
        auto* q = autoload<QuestManager>();
        if (q == nullptr) return false;
        QuestDefinitionRef def = q->get_definition(id);
        if (!def) return false;
        for (const QuestObjective& o : def->objectives)
            out.push_back(o.item ? o.item->get_template_path() : std::string());
        return true;
    }
};
} // namespace

std::vector<std::shared_ptr<ItemData>> FishCatalog::get_all_fish() {
    return load_pool(WATER_FISH.data(), WATER_FISH.size());
}
std::vector<std::shared_ptr<ItemData>> FishCatalog::get_lava_fish() {
    return load_pool(LAVA_FISH.data(), LAVA_FISH.size());
}

const FishQuestSource* FishCatalog::live_quests() {
    // A static object, so the pointer used as a default argument stays valid between calls.
    static const LiveQuests live;
    return &live;
}

FishCatalog::QuestBoost FishCatalog::find_quest_boost(const ItemData* fish, const FishQuestSource* quests) {
    QuestBoost none;
    if (fish == nullptr || quests == nullptr) return none;
    const std::string fish_path_text = fish->get_template_path();
    if (fish_path_text.empty()) return none;
    std::vector<std::string> paths;
    // The index also selects from the boost and catch floor arrays, so the three lists must keep
    // the same order and length. The first quest in list order that wants the fish decides; boosts
    // of several quests do not add up.
    for (size_t i = 0; i < FISHING_GUY_FISH_QUEST_IDS.size(); ++i) {
        const std::string id = FISHING_GUY_FISH_QUEST_IDS[i];
        // A quest whose items the player already holds stops boosting, even while it is still
        // active.
        if (!quests->is_active(id) || quests->is_ready(id)) continue;
        if (!quests->objective_item_paths(id, paths)) continue;
        for (const std::string& p : paths) {
            if (p != fish_path_text) continue;
            // The god fish gets its own pair for this quest: a roll boost of 380 instead of 240
            // and a catch floor of 0.48 instead of 0.5.
            if (id == LEGENDARY_ROD_QUEST_ID && fish_path_text == fish_path(GOD_FISH))
                return {true, FISHING_GUY_LEGENDARY_GOD_FISH_ROLL_BOOST, FISHING_GUY_LEGENDARY_GOD_FISH_CATCH_FLOOR};
            return {true, FISHING_GUY_FISH_QUEST_ROLL_BOOST[i], FISHING_GUY_FISH_QUEST_CATCH_FLOOR[i]};
        }
    }
    return none;
}

int64_t FishCatalog::get_roll_weight(const ItemData* entry, const ItemData* bait, const FishQuestSource* quests) {
    const auto* fish = dynamic_cast<const ItemDataFish*>(entry);
    // An entry that is no fish is weighed as a common one.
    const int64_t tier = fish != nullptr ? fish->rarity : FishRarity::COMMON;
    int64_t weight = FishRarity::get_roll_weight(tier);
    if (ItemDataBait::is_bait_item(bait))
        weight = BaitEffects::adjust_fish_roll_weight(tier, weight, ItemDataBait::get_bait_rarity(bait));
    const QuestBoost boost = find_quest_boost(entry, quests);
    // The quest boost replaces the fish's own multiplier instead of stacking with it. A weight of
    // 2 under a boost of 160 becomes 320.
    if (boost.found) return std::max<int64_t>(1, int64_t(std::round(double(weight) * boost.roll_boost)));
    if (fish != nullptr && fish->roll_weight_mult > 1.0)
        return std::max<int64_t>(1, int64_t(std::round(double(weight) * fish->roll_weight_mult)));
    return weight;
}

std::shared_ptr<ItemData> FishCatalog::roll_random_fish(RandomNumberGenerator& rng, const ItemData* bait, bool is_lava,
                                                        const FishQuestSource* quests) {
    // The pool is loaded anew for each roll; a caller that already holds one can go to
    // roll_from_pool directly.
    return roll_from_pool(rng, is_lava ? get_lava_fish() : get_all_fish(), bait, quests);
}

std::shared_ptr<ItemData> FishCatalog::roll_from_pool(RandomNumberGenerator& rng,
                                                      const std::vector<std::shared_ptr<ItemData>>& pool,
                                                      const ItemData* bait, const FishQuestSource* quests) {
    if (pool.empty()) return nullptr;
    int64_t weights[64];
    std::vector<int64_t> big;
    // Pools of up to 64 entries use the stack array and need no allocation. For larger ones the
    // resize must run before data() is taken, as it may move the storage.
    int64_t* w = pool.size() <= 64 ? weights : (big.resize(pool.size()), big.data());
    int64_t total = 0;
    for (size_t i = 0; i < pool.size(); ++i) {
        w[i] = get_roll_weight(pool[i].get(), bait, quests);
        total += w[i];
    }
    // Without a positive total there is no range to draw from, so each entry gets the same chance.
    if (total <= 0) return pool[size_t(rng.randi_range(0, int64_t(pool.size()) - 1))];
    // Weights 5, 3 and 2 give a total of 10: draws 1 to 5 pick the first entry, 6 to 8 the second,
    // 9 and 10 the third. An entry of weight 0 adds no step and is passed over.
    const int64_t r = rng.randi_range(1, total);
    int64_t running = 0;
    for (size_t i = 0; i < pool.size(); ++i) {
        running += w[i];
        if (running >= r) return pool[i];
    }
    return pool.back();
}

double FishCatalog::get_catch_chance(const ItemData* fish, double base_chance, double rod_catch_mult,
                                     const FishQuestSource* quests) {
    if (!std::isfinite(base_chance)) base_chance = BASE_CATCH_CHANCE;
    if (!std::isfinite(rod_catch_mult)) rod_catch_mult = 1.0;
    const auto* f = dynamic_cast<const ItemDataFish*>(fish);
    // Other items skip the rarity factor and the 0.95 cap, so they can reach a full 1.0.
    if (f == nullptr) return std::clamp(base_chance * rod_catch_mult, 0.0, 1.0);
    const double m = FishRarity::get_catch_chance_multiplier(f->rarity);
    const double low = base_chance * m * 0.6;
    // A rod multiplier under 0.6 counts as 0.6, and the cap is applied last. With base 0.5 and a
    // rarity factor of 1, a rod of 0.3 gives 0.3 and a rod of 2.0 gives 0.95.
    double chance = std::min(std::max(base_chance * m * rod_catch_mult, low), 0.95);
    const QuestBoost boost = find_quest_boost(fish, quests);
    // The quest floor only raises the chance; a better one is left alone.
    if (boost.found) chance = std::max(chance, boost.catch_floor);
    return chance;
}

bool FishCatalog::roll_catch_success(RandomNumberGenerator& rng, const ItemData* fish, double base_chance,
                                     double rod_catch_mult, const FishQuestSource* quests) {
    return rng.randf() < get_catch_chance(fish, base_chance, rod_catch_mult, quests);
}

FishCatchStats FishCatalog::roll_catch_stats(RandomNumberGenerator& rng, const ItemData* fish, const ItemData* bait) {
    const auto* f = dynamic_cast<const ItemDataFish*>(fish);
    if (f == nullptr) return {};
    double wu, lu;
    if (ItemDataBait::is_bait_item(bait)) {
        const int64_t tier = ItemDataBait::get_bait_rarity(bait);
        // Weight is drawn before length in both branches. Swapping them would change the results
        // of a seeded generator.
        wu = BaitEffects::roll_biased_unit(rng, tier);
        lu = BaitEffects::roll_biased_unit(rng, tier);
    } else {
        wu = rng.randf();
        lu = rng.randf();
    }
    FishCatchStats out;
    out.empty = false;
    out.weight_kg = snap(lerp(f->get_catch_weight_min_kg(), f->get_catch_weight_max_kg(), wu), 0.01);
    out.length_cm = snap(lerp(f->get_catch_length_min_cm(), f->get_catch_length_max_cm(), lu), 0.1);
    // Uses the rounded measurements, the same numbers a slot stores, so get_catch_value later
    // arrives at the same value.
    out.value = FishEconomy::compute_catch_value(fish, out.weight_kg, out.length_cm);
    return out;
}

// Writes just the two measurements; the value is not stored but recomputed by get_catch_value. For
// an item that is no fish both are set to 0, which clears what an earlier catch left in the slot.
void FishCatalog::apply_catch_stats(RandomNumberGenerator& rng, SlotData* slot, const ItemData* fish,
                                    const ItemData* bait) {
    if (slot == nullptr || fish == nullptr) return;
    const FishCatchStats stats = roll_catch_stats(rng, fish, bait);
    slot->fish_weight_kg = stats.empty ? 0.0 : stats.weight_kg;
    slot->fish_length_cm = stats.empty ? 0.0 : stats.length_cm;
}

int64_t FishCatalog::get_catch_value(const SlotData* slot) {
    if (slot == nullptr || !slot->has_item() || !slot->has_fish_stats()) return 0;
    return FishEconomy::compute_catch_value(slot->get_item_data().get(), slot->fish_weight_kg, slot->fish_length_cm);
}

// Two decimals match the 0.01 step of the rolled weight, as the single decimal for length matches
// its 0.1 step.
std::string FishCatalog::format_weight_kg(double weight_kg) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f kg", weight_kg);
    return buf;
}

std::string FishCatalog::format_length_cm(double length_cm) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.1f cm", length_cm);
    return buf;
}

std::string FishCatalog::format_catch_stats(double weight_kg, double length_cm) {
    // Not translated: the butchery cell puts it into a translated text of its own.
    return TextFormat::fill("体重 %s · 体长 %s", {format_weight_kg(weight_kg), format_length_cm(length_cm)});
}

// ---------------------------------------------------------------------------------------------- economy

double FishEconomy::get_weight_ratio(const ItemData* fish, double weight_kg) {
    const auto* f = dynamic_cast<const ItemDataFish*>(fish);
    if (f == nullptr) return 0.5;
    return ratio(weight_kg, f->get_catch_weight_min_kg(), f->get_catch_weight_max_kg());
}

double FishEconomy::get_length_ratio(const ItemData* fish, double length_cm) {
    const auto* f = dynamic_cast<const ItemDataFish*>(fish);
    if (f == nullptr) return 0.5;
    return ratio(length_cm, f->get_catch_length_min_cm(), f->get_catch_length_max_cm());
}

double FishEconomy::compute_size_score(const ItemData* fish, double weight_kg, double length_cm) {
    if (!ItemDataFish::is_fish_item(fish)) return 0.0;
    // Weight and length count equally: ratios of 1.0 and 0.5 give 0.75.
    return std::clamp((get_weight_ratio(fish, weight_kg) + get_length_ratio(fish, length_cm)) / 2.0, 0.0, 1.0);
}

int64_t FishEconomy::compute_catch_value(const ItemData* fish, double weight_kg, double length_cm) {
    if (fish == nullptr) return 0;
    const auto* f = dynamic_cast<const ItemDataFish*>(fish);
    // Other items keep their plain value, floored at 0, whatever measurements are passed.
    if (f == nullptr) return std::max<int64_t>(0, fish->value);
    // The multiplier runs from 0.55 to 1.45. A score of 0.5 gives 1.0, so a middling fish is worth
    // its base value times the rarity factor.
    const double size_mult =
        lerp(SIZE_VALUE_MIN_MULT, SIZE_VALUE_MAX_MULT, compute_size_score(fish, weight_kg, length_cm));
    const double v =
        double(std::max<int64_t>(1, f->base_value)) * FishRarity::get_value_multiplier(f->rarity) * size_mult;
    // A fish is worth at least 1, even if a small base value would round down to 0.
    return std::max<int64_t>(1, int64_t(std::round(v)));
}

double FishEconomy::get_hook_sprite_weight_mult(const ItemData* fish, double weight_kg) {
    // Length plays no part here. An item that is no fish has ratio 0.5 and so hangs at 1.05.
    return lerp(HOOK_WEIGHT_SCALE_MIN, HOOK_WEIGHT_SCALE_MAX, get_weight_ratio(fish, weight_kg));
}

const char* FishEconomy::raw_size_grade(double s) {
    // The bounds are tested from the top down and belong to the higher grade, so 0.75 already
    // gives the second one. The order of the tests must stay descending.
    if (s >= 0.92) return "特大";
    if (s >= 0.75) return "大型";
    if (s >= 0.5) return "中型";
    if (s >= 0.25) return "小型";
    return "幼体";
}

// The raw grade text serves as the translation key.
std::string FishEconomy::format_size_grade(double size_score) { return LocaleManager::tr(raw_size_grade(size_score)); }

// ---------------------------------------------------------------------------------------------- butchery

double ButcheryEconomy::compute_size_weight_score(const ItemData* item, double weight_kg, double length_cm) {
    if (!ItemDataFish::is_fish_item(item)) return 0.5;
    // The size score already holds half of the weight ratio, so weight counts 0.725 in total and
    // length 0.275. A fish at full weight and minimum length scores 0.725.
    return std::clamp(FishEconomy::compute_size_score(item, weight_kg, length_cm) * 0.55 +
                          FishEconomy::get_weight_ratio(item, weight_kg) * 0.45,
                      0.0, 1.0);
}

double ButcheryEconomy::compute_butchery_duration_sec(const ItemData* item, double weight_kg, double length_cm) {
    // A score of 0.725 takes about 4.76 seconds. An item that is no fish scores 0.5 and gets 3.75
    // seconds, though compute_meat_amount gives it no meat.
    return lerp(BUTCHERY_TIME_MIN_SEC, BUTCHERY_TIME_MAX_SEC, compute_size_weight_score(item, weight_kg, length_cm));
}

int64_t ButcheryEconomy::compute_meat_amount(const ItemData* item, double weight_kg, double length_cm) {
    if (!ItemDataFish::is_fish_item(item)) return 0;
    const double m =
        lerp(double(MEAT_YIELD_MIN), double(MEAT_YIELD_MAX), compute_size_weight_score(item, weight_kg, length_cm));
    // Rounds to the nearest whole piece, halves upward: score 0.5 gives 3.5 and so 4 pieces, score
    // 0.725 gives 4.625 and so 5.
    return std::clamp<int64_t>(int64_t(std::round(m)), MEAT_YIELD_MIN, MEAT_YIELD_MAX);
}

// The amount involves no draw, so the preview shows what compute_meat_amount returns for the same
// measurements.
std::string ButcheryEconomy::format_meat_preview(const ItemData* item, double weight_kg, double length_cm) {
    // Not translated: the butchery cell puts it into a translated tooltip of its own.
    return TextFormat::fill("预计获得鱼肉 x%d", {std::to_string(compute_meat_amount(item, weight_kg, length_cm))});
}
