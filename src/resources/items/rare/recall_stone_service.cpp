/*
 * Resets the saved state through the player manager, then rewinds the running level through the
 * game scene. The two halves are independent: if one of the objects is not found, the other half
 * still runs.
 */
#include "src/resources/items/rare/recall_stone_service.hpp"

#include "engine/scene/autoload.hpp"
#include "src/resources/items/rare/travel_scroll_kit.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/main_scene/game.hpp"

void RecallStoneService::reset_mist_jungle(PlayerBody* player) {
    // An invalid player ends the call before any reset, and without the toast.
    if (player == nullptr || !is_instance_valid(player)) return;
    if (PlayerManager* manager = autoload<PlayerManager>()) {
        manager->reset_island_world_state();
        manager->region_world_state().reset(WorldRegion::DEEP_JUNGLE);
    }
    if (Game* game = TravelScrollKit::game_for(player)) {
        game->rewind_mist_jungle();
        game->rewind_deep_jungle();
    }
    GameNotificationHub::toast(MSG_DONE, GameNotificationHub::SUCCESS, TOAST_SEC);
}
