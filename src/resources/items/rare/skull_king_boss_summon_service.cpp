/*
 * Replaces the player's skull king ally with a new one, limited by a ready time kept under
 * READY_KEY in the summon kit. spawn_ally passes the gate, clears old allies, spawns the boss,
 * configures it and registers it with the player.
 */
#include "src/resources/items/rare/skull_king_boss_summon_service.hpp"

#include <cmath>

#include "src/resources/items/rare/boss_summon_kit.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"

bool SkullKingBossSummonService::can_summon_now(PlayerBody* player) { return BossSummonKit::can_summon_now(player); }

bool SkullKingBossSummonService::can_use_staff_skill_now(PlayerBody* player) {
    return can_summon_now(player) && BossSummonKit::now_msec() >= BossSummonKit::ready_msec(READY_KEY);
}

Enemy* SkullKingBossSummonService::spawn_ally(PlayerBody* player, int64_t star_level) {
    if (!can_use_staff_skill_now(player)) {
        GameNotificationHub::toast(MSG_ALLY_REFUSED, GameNotificationHub::WARNING, TOAST_SEC);
        return nullptr;
    }
    // Removal runs before the new boss exists, so it cannot take the new one along.
    BossSummonKit::remove_allies(player, player->get_skull_king_ally_summon(), GameGroups::SKULL_KING_ALLY_SUMMON);
    Enemy* boss = BossSummonKit::spawn_boss(player, BOSS_SCENE, BOSS_CLASS, SPAWN_OFFSET);
    if (boss == nullptr) {
        GameNotificationHub::toast(MSG_FAILED, GameNotificationHub::WARNING, TOAST_SEC);
        return nullptr;
    }
    boss->configure_as_player_ally(player, star_level);
    player->register_skull_king_ally_summon(boss);
    // The wait starts only after a successful spawn, so a failed one can be retried at once. The
    // 3.0 s become 3000 ms on top of the present time.
    BossSummonKit::set_ready_msec(READY_KEY, BossSummonKit::now_msec() +
                                                 uint64_t(std::llround(STAFF_SUMMON_COOLDOWN_SEC * 1000.0)));
    GameNotificationHub::toast(MSG_ALLY_DONE, GameNotificationHub::SUCCESS, TOAST_SEC);
    return boss;
}
