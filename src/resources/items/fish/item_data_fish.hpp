#pragma once
// ItemDataFish: a fish template. A caught fish's weight and length live in its slot (SlotData's
// fish_weight_kg / fish_length_cm), never here; everything else is computed from item and slot.
// A weight or length pair left at the defaults (0.1-1.0 kg, 10-30 cm) means the rarity's own range; a
// configured pair catches from its minimum to twice its maximum. A rarity outside 0..4, and any
// non-finite number in a template, take the defaults.

#include <array>

#include "src/resources/items/item_data.hpp"

class ItemDataFish : public ItemData {
    QM_CLASS(ItemDataFish, ItemData)
    QM_ITEM_CLONE(ItemDataFish)

public:
    static constexpr double DEFAULT_WEIGHT_MIN_KG = 0.1;
    static constexpr double DEFAULT_WEIGHT_MAX_KG = 1.0;
    static constexpr double DEFAULT_LENGTH_MIN_CM = 10.0;
    static constexpr double DEFAULT_LENGTH_MAX_CM = 30.0;
    static constexpr double CONFIGURED_STAT_MAX_MULT = 2.0;

    struct SizeRange {
        double weight_min_kg, weight_max_kg, length_min_cm, length_max_cm;
    };
    static constexpr std::array<SizeRange, 5> RARITY_SIZE_DEFAULTS = {
        SizeRange{0.08, 3.0, 8.0, 65.0}, SizeRange{0.15, 8.0, 12.0, 90.0}, SizeRange{0.4, 25.0, 25.0, 150.0},
        SizeRange{1.0, 80.0, 45.0, 280.0}, SizeRange{2.0, 200.0, 80.0, 550.0}};

    int64_t rarity = 0;
    double roll_weight_mult = 1.0;
    int64_t base_value = 5;
    double weight_min_kg = DEFAULT_WEIGHT_MIN_KG;
    double weight_max_kg = DEFAULT_WEIGHT_MAX_KG;
    double length_min_cm = DEFAULT_LENGTH_MIN_CM;
    double length_max_cm = DEFAULT_LENGTH_MAX_CM;

    void read_template(const Json& data) override;

    static bool is_fish_item(const ItemData* item);
    double get_catch_weight_min_kg() const;
    double get_catch_weight_max_kg() const;
    double get_catch_length_min_cm() const;
    double get_catch_length_max_cm() const;
    bool uses_default_size_range() const;
};
