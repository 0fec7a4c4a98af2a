#pragma once

#include "src/resources/items/consumables/item_data_consumable_buff.hpp"

// Food: every cooked dish (and the festival foods). On top of the buff consumable it heals a share of the
// maximum health at once and heals over time in one-second ticks on a timer the player owns (so the ticks
// wait while the player is paused and stop when the player leaves). Its permanent gains are applied by the
// player manager before `use`.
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
    bool heals_over_time() const { return heal_per_sec > 0 && hot_duration_sec > 0.0; }
    // Percent heal, then the base heal and buff, then the heal-over-time ticks.
    void use(ItemUseTarget* target) override;

    static constexpr const char* HOT_TIMER_NAME = "FoodHealOverTime";
};
