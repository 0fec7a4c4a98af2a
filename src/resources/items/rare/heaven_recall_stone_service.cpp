/*
 * Resets the heaven guard quest's completion count through the quest service and tells the player
 * the outcome; an invalid player ends it silently, and a missing quest service gives a warning
 * with nothing reset.
 */
#include "src/resources/items/rare/heaven_recall_stone_service.hpp"

#include "engine/scene/autoload.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/entities/player/player_body.hpp"

void HeavenRecallStoneService::reset_heaven_invasion_difficulty(PlayerBody* player) {
    if (player == nullptr || !is_instance_valid(player)) return;
    if (auto* quests = autoload<QuestCompletionReset>(QuestCompletionReset::NODE_NAME)) {
        quests->reset_quest_completion_count(QUEST_ID);
        GameNotificationHub::toast(MSG_DONE, GameNotificationHub::SUCCESS, TOAST_SEC);
        return;
    }
    GameNotificationHub::toast(MSG_NO_QUESTS, GameNotificationHub::WARNING, TOAST_SEC);
}
