/*
 * Summons the eye boss in either of two roles, using the shared kit for checks, spawning and the
 * cooldown. Both paths check first, spawn, then configure the role, and report each outcome by a
 * toast. Only the ally path reads and writes the cooldown and replaces an earlier summon.
 */
#include "src/resources/items/rare/eye_boss_summon_service.hpp"

#include <cmath>

#include "src/resources/items/rare/boss_summon_kit.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"

bool EyeBossSummonService::can_summon_now(PlayerBody* player) { return BossSummonKit::can_summon_now(player); }

bool EyeBossSummonService::can_use_toy_now(PlayerBody* player) {
    // A key never written reads as 0, so the first summon passes.
    return can_summon_now(player) && BossSummonKit::now_msec() >= BossSummonKit::ready_msec(READY_KEY);
}

Enemy* EyeBossSummonService::spawn_hostile(PlayerBody* player) {
    if (!can_summon_now(player)) {
        GameNotificationHub::toast(MSG_HOSTILE_REFUSED, GameNotificationHub::WARNING, TOAST_SEC);
        return nullptr;
    }
    Enemy* boss = BossSummonKit::spawn_boss(player, BOSS_SCENE, BOSS_CLASS, SPAWN_OFFSET);
    if (boss == nullptr) {
        GameNotificationHub::toast(MSG_FAILED, GameNotificationHub::WARNING, TOAST_SEC);
        return nullptr;
    }
    boss->configure_as_hostile_summon();
    GameNotificationHub::toast(MSG_HOSTILE_DONE, GameNotificationHub::WARNING, TOAST_SEC);
    return boss;
}

Enemy* EyeBossSummonService::spawn_ally(PlayerBody* player) {
    // One message covers both reasons for refusal, an unfit player and a running cooldown.
    if (!can_use_toy_now(player)) {
        GameNotificationHub::toast(MSG_ALLY_REFUSED, GameNotificationHub::WARNING, TOAST_SEC);
        return nullptr;
    }
    // Old allies are removed before the spawn, so a failed spawn leaves the player with none.
    BossSummonKit::remove_allies(player, player->get_eye_ally_summon(), GameGroups::EYE_ALLY_SUMMON);
    Enemy* boss = BossSummonKit::spawn_boss(player, BOSS_SCENE, BOSS_CLASS, SPAWN_OFFSET);
    if (boss == nullptr) {
        GameNotificationHub::toast(MSG_FAILED, GameNotificationHub::WARNING, TOAST_SEC);
        return nullptr;
    }
    boss->configure_as_player_ally(player, 0);
    // Registered so that the next summon can find and remove this boss through the player.
    player->register_eye_ally_summon(boss);
    // The end time is stored: a summon at 10000 ms allows the next from 12000 ms.
    BossSummonKit::set_ready_msec(READY_KEY,
                                  BossSummonKit::now_msec() + uint64_t(std::llround(TOY_SUMMON_COOLDOWN_SEC * 1000.0)));
    GameNotificationHub::toast(MSG_ALLY_DONE, GameNotificationHub::SUCCESS, TOAST_SEC);
    return boss;
}
