#pragma once

#include "src/resources/items/consumables/item_data_consumable_buff.hpp"

// Food. The cooking code redefines its use (percent heal, heal over time, permanent gains); the
// item model needs its fields for identity, sorting and the pathless saved form.
class ItemDataFood : public ItemDataConsumableBuff {
    QM_CLASS(ItemDataFood, ItemDataConsumableBuff)
    QM_ITEM_CLONE(ItemDataFood)

    double heal_percent = 0.0;
    int64_t heal_per_sec = 0;
    double hot_duration_sec = 0.0;
    int64_t permanent_attack_flat = 0;
    double permanent_attack_bonus = 0.0;
    int64_t permanent_max_health_flat = 0;

    void read_template(const Json& data) override;

    // Healing is the base heal, a percent heal or heal over time.
    bool is_healing_consumable() const override;
    // A food that also grants a permanent gain or a buff may be eaten at full health.
    bool blocks_use_at_full_hp() const override;
    // The largest of the use cooldown, the heal-over-time duration and the buff duration.
    double get_effective_use_cooldown_sec() const override;
    bool has_permanent_gain() const;
};
