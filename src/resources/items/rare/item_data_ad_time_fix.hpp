#pragma once
// The advert time fix: a consumable (usable in the main menu too, and by the gift service without a
// target) that lifts the advert clock-rollback block.

#include "src/resources/items/consumables/item_data_consumable.hpp"

// The daily advert service's repair (node "DailyAdManager").
class AdTimeRepair {
public:
    static constexpr const char* NODE_NAME = "DailyAdManager";
    virtual ~AdTimeRepair() = default;
    // Lifts the block, takes the current time and day as the last seen ones and saves; true when a block
    // was lifted.
    virtual bool clear_time_cheat_block() = 0;
};

class ItemDataAdTimeFix : public ItemDataConsumable {
    QM_CLASS(ItemDataAdTimeFix, ItemDataConsumable)
    QM_ITEM_CLONE(ItemDataAdTimeFix)

public:
    static constexpr const char* MSG_NO_ADS = "广告系统不可用";
    static constexpr const char* MSG_UNBLOCKED = "广告时序已修复，广告奖励已恢复";
    static constexpr const char* MSG_RECALIBRATED = "广告时间已重新校准，广告奖励可用";
    static constexpr double TOAST_SEC = 3.5;

    static bool is_ad_time_fix(const ItemData* item);
    void use(ItemUseTarget* target) override;
};
