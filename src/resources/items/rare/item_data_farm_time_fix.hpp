#pragma once
// The farm time fix: a consumable (usable in the main menu too, and by the gift service without a target)
// that takes the device's time as the farm's trusted time again and clears what a clock jump left stuck.

#include <cstdint>
#include <string>

#include "src/resources/items/consumables/item_data_consumable.hpp"

// The farm service's repair (node "FarmManager").
class FarmTimeRepair {
public:
    static constexpr const char* NODE_NAME = "FarmManager";
    struct Counts {
        int64_t cleared_plots = 0;
        int64_t cleared_pending = 0;
        int64_t reset_animals = 0;
        int64_t reset_livestock = 0;
    };
    virtual ~FarmTimeRepair() = default;
    // Re-anchors the farm clock, clears crops planted in the future and pulls stuck timers to now; saves.
    virtual Counts clear_time_stuck_products() = 0;
};

class ItemDataFarmTimeFix : public ItemDataConsumable {
    QM_CLASS(ItemDataFarmTimeFix, ItemDataConsumable)
    QM_ITEM_CLONE(ItemDataFarmTimeFix)

public:
    static constexpr const char* MSG_NO_FARM = "农舍系统不可用";
    static constexpr const char* MSG_NOTHING_STUCK = "农舍时间已重新校准，种植/养殖/屠宰已恢复";
    static constexpr const char* MSG_LEAD = "农舍时序已修复：";
    static constexpr const char* MSG_TAIL = "；种植/养殖/屠宰已恢复";
    static constexpr double TOAST_SEC = 3.5;

    static bool is_farm_time_fix(const ItemData* item);
    // The message for a repair's counts (the lead-in, the phrases of the counts that are not 0, the tail).
    static std::string repair_message(const FarmTimeRepair::Counts& counts);
    void use(ItemUseTarget* target) override;
};
