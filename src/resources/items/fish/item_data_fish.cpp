/*
 * Reads a fish template and answers which weights and lengths a catch may have. The weight pair
 * and the length pair are judged separately: a pair still at its defaults is replaced by the row
 * of the fish's rarity, and another pair is used as configured. The getters work this out on each
 * call from the fields that `read_template` filled, so nothing is cached.
 */
#include "src/resources/items/fish/item_data_fish.hpp"

#include <cmath>

#include "src/resources/fishing/fish_rarity.hpp"

namespace {
bool near(double a, double b) { return std::fabs(a - b) <= 1e-5 * std::max(1.0, std::fabs(b)); }

double finite_or(double v, double def) { return std::isfinite(v) ? v : def; }

// The rarity is checked before it becomes an array index; null tells the getters to fall back on
// the fields.
const ItemDataFish::SizeRange* rarity_row(int64_t rarity) {
    return FishRarity::is_known(rarity) ? &ItemDataFish::RARITY_SIZE_DEFAULTS[size_t(rarity)] : nullptr;
}
} // namespace

void ItemDataFish::read_template(const Json& data) {
    ItemData::read_template(data);
    // Each field is passed as its own fallback, so a key absent from the template keeps the value
    // the field already has.
    rarity = JsonUtil::get_int(data, "rarity", rarity);
    roll_weight_mult = finite_or(JsonUtil::get_float(data, "roll_weight_mult", roll_weight_mult), 1.0);
    base_value = JsonUtil::get_int(data, "base_value", base_value);
    weight_min_kg = finite_or(JsonUtil::get_float(data, "weight_min_kg", weight_min_kg), DEFAULT_WEIGHT_MIN_KG);
    weight_max_kg = finite_or(JsonUtil::get_float(data, "weight_max_kg", weight_max_kg), DEFAULT_WEIGHT_MAX_KG);
    length_min_cm = finite_or(JsonUtil::get_float(data, "length_min_cm", length_min_cm), DEFAULT_LENGTH_MIN_CM);
    length_max_cm = finite_or(JsonUtil::get_float(data, "length_max_cm", length_max_cm), DEFAULT_LENGTH_MAX_CM);
}

bool ItemDataFish::is_fish_item(const ItemData* item) { return dynamic_cast<const ItemDataFish*>(item) != nullptr; }

// Needs all four numbers at their defaults. A fish with only its weight configured gives false
// here, yet its length still comes from the rarity row.
bool ItemDataFish::uses_default_size_range() const {
    return near(weight_min_kg, DEFAULT_WEIGHT_MIN_KG) && near(weight_max_kg, DEFAULT_WEIGHT_MAX_KG) &&
           near(length_min_cm, DEFAULT_LENGTH_MIN_CM) && near(length_max_cm, DEFAULT_LENGTH_MAX_CM);
}

double ItemDataFish::get_catch_weight_min_kg() const {
    const bool dflt = near(weight_min_kg, DEFAULT_WEIGHT_MIN_KG) && near(weight_max_kg, DEFAULT_WEIGHT_MAX_KG);
    if (dflt) {
        if (const SizeRange* row = rarity_row(rarity)) return row->weight_min_kg;
    }
    return weight_min_kg;
}

double ItemDataFish::get_catch_weight_max_kg() const {
    const bool dflt = near(weight_min_kg, DEFAULT_WEIGHT_MIN_KG) && near(weight_max_kg, DEFAULT_WEIGHT_MAX_KG);
    if (dflt) {
        if (const SizeRange* row = rarity_row(rarity)) return row->weight_max_kg;
    }
    // Also reached by a default pair whose rarity has no row: 1.0 kg then becomes 2.0 kg.
    return weight_max_kg * CONFIGURED_STAT_MAX_MULT;
}

double ItemDataFish::get_catch_length_min_cm() const {
    const bool dflt = near(length_min_cm, DEFAULT_LENGTH_MIN_CM) && near(length_max_cm, DEFAULT_LENGTH_MAX_CM);
    if (dflt) {
        if (const SizeRange* row = rarity_row(rarity)) return row->length_min_cm;
    }
    return length_min_cm;
}

double ItemDataFish::get_catch_length_max_cm() const {
    const bool dflt = near(length_min_cm, DEFAULT_LENGTH_MIN_CM) && near(length_max_cm, DEFAULT_LENGTH_MAX_CM);
    if (dflt) {
        if (const SizeRange* row = rarity_row(rarity)) return row->length_max_cm;
    }
    return length_max_cm * CONFIGURED_STAT_MAX_MULT;
}
