/*
 * Recognises the advert time fix and, on use, asks the advert service to clear its block; the
 * target is ignored, so no player is needed.
 */
#include "src/resources/items/rare/item_data_ad_time_fix.hpp"

#include "engine/scene/autoload.hpp"
#include "src/resources/items/rare/special_item_paths.hpp"
#include "src/resources/services/game_notification_hub.hpp"

bool ItemDataAdTimeFix::is_ad_time_fix(const ItemData* item) {
    return SpecialItemPaths::is_kind<ItemDataAdTimeFix>(item, SpecialItemPaths::AD_TIME_FIX);
}

void ItemDataAdTimeFix::use(ItemUseTarget* /*target*/) {
    auto* ads = autoload<AdTimeRepair>(AdTimeRepair::NODE_NAME);
    if (ads == nullptr) {
        GameNotificationHub::toast(MSG_NO_ADS, GameNotificationHub::WARNING, TOAST_SEC);
        return;
    }
    // Both answers count as success; the result only selects the wording.
    GameNotificationHub::toast(ads->clear_time_cheat_block() ? MSG_UNBLOCKED : MSG_RECALIBRATED,
                               GameNotificationHub::SUCCESS, TOAST_SEC);
}
