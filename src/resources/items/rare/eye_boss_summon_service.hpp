#pragma once
// EyeBossSummonService: summons the eye boss next to the player, as a hostile boss (the summon crystal,
// no limit, no cooldown) or as the player's one ally (the eye toy, 2 s between summons on the wall
// clock, so a pause does not hold the cooldown back). The boss kind itself sets up either role in its
// `configure_as_hostile_summon` / `configure_as_player_ally` hooks (Enemy).

#include "engine/core/math.hpp"

class Enemy;
class PlayerBody;

class EyeBossSummonService {
public:
    static constexpr const char* BOSS_SCENE = "res://scenes/entities/enemies/enemy_boss_eye/enemy_boss_eye";
    // The class the spawned scene must be; anything else is removed again.
    static constexpr const char* BOSS_CLASS = "EnemyBossEye";
    static constexpr Vector2 SPAWN_OFFSET{56.0f, -8.0f};
    static constexpr double TOY_SUMMON_COOLDOWN_SEC = 2.0;
    // Where the ready time of the next ally summon is kept (on the tree's root).
    static constexpr const char* READY_KEY = "eye_ally_summon_ready_msec";

    static constexpr const char* MSG_HOSTILE_REFUSED = "当前无法召唤Vhorrun之眼";
    static constexpr const char* MSG_ALLY_REFUSED = "Vhorrun之眼玩具冷却中";
    static constexpr const char* MSG_FAILED = "召唤失败";
    static constexpr const char* MSG_HOSTILE_DONE = "召唤出了敌对的Vhorrun之眼！";
    static constexpr const char* MSG_ALLY_DONE = "召唤出了友善的Vhorrun之眼！";
    static constexpr double TOAST_SEC = 2.2;

    // False for an invalid player, in the main menu or while the player is dead.
    static bool can_summon_now(PlayerBody* player);
    // can_summon_now, and the ally cooldown is over.
    static bool can_use_toy_now(PlayerBody* player);
    // A new hostile eye boss beside the player (warns and gives none when refused or not created).
    static Enemy* spawn_hostile(PlayerBody* player);
    // Removes the player's eye ally, then summons a new one and starts the cooldown (warns and gives
    // none when refused; a failed spawn starts no cooldown).
    static Enemy* spawn_ally(PlayerBody* player);
};
