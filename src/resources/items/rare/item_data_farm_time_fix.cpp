/*
 * Runs the farm repair when the item is used and reports the outcome in one toast. The use finds
 * the repair by its node name and passes the returned counts to repair_message, which only builds
 * text and changes no farm state.
 */
#include "src/resources/items/rare/item_data_farm_time_fix.hpp"

#include "engine/scene/autoload.hpp"
#include "src/resources/items/rare/special_item_paths.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"

bool ItemDataFarmTimeFix::is_farm_time_fix(const ItemData* item) {
    return SpecialItemPaths::is_kind<ItemDataFarmTimeFix>(item, SpecialItemPaths::FARM_TIME_FIX);
}

std::string ItemDataFarmTimeFix::repair_message(const FarmTimeRepair::Counts& counts) {
    const struct {
        int64_t count;
        const char* phrase;
    } parts[] = {{counts.cleared_plots, "清除卡死作物 %d 块"},
                 {counts.cleared_pending, "清除鸡舍待收 %d"},
                 {counts.reset_animals, "重置鸡舍栏位 %d"},
                 {counts.reset_livestock, "重置养殖栏位 %d"}};
    std::string phrases;
    for (const auto& part : parts) {
        // Counts of 2, 0, 0 and 1 give the lead, the plots phrase, a comma, the livestock phrase
        // and the tail; a zero adds neither phrase nor comma.
        if (part.count == 0) continue;
        if (!phrases.empty()) phrases += LocaleManager::tr("，");
        phrases += TextFormat::fill(LocaleManager::tr(part.phrase), {std::to_string(part.count)});
    }
    // Four zero counts are no failure: the use still shows this text as a success, without lead
    // and tail.
    if (phrases.empty()) return LocaleManager::tr(MSG_NOTHING_STUCK);
    return LocaleManager::tr(MSG_LEAD) + phrases + LocaleManager::tr(MSG_TAIL);
}

void ItemDataFarmTimeFix::use(ItemUseTarget* /*target*/) {
    auto* farm = autoload<FarmTimeRepair>(FarmTimeRepair::NODE_NAME);
    if (farm == nullptr) {
        GameNotificationHub::toast(MSG_NO_FARM, GameNotificationHub::WARNING, TOAST_SEC);
        return;
    }
    GameNotificationHub::toast(repair_message(farm->clear_time_stuck_products()), GameNotificationHub::SUCCESS,
                               TOAST_SEC);
}
