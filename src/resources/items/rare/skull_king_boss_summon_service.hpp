#pragma once
// SkullKingBossSummonService: summons the skull king as the player's one ally (the skull king staff's
// skill), 3 s between summons on the wall clock. The boss kind sets itself up in its
// `configure_as_player_ally` hook (Enemy), scaled by the staff's star level.

#include <cstdint>

#include "engine/core/math.hpp"

class Enemy;
class PlayerBody;

class SkullKingBossSummonService {
public:
    static constexpr const char* BOSS_SCENE =
        "res://scenes/entities/enemies/enemy_boss_skull_king/enemy_boss_skull_king";
    static constexpr const char* BOSS_CLASS = "EnemyBossSkullKing";
    static constexpr Vector2 SPAWN_OFFSET{64.0f, -4.0f};
    static constexpr double STAFF_SUMMON_COOLDOWN_SEC = 3.0;
    static constexpr const char* READY_KEY = "skull_king_ally_summon_ready_msec";

    static constexpr const char* MSG_ALLY_REFUSED = "骷髅王法杖技能冷却中";
    static constexpr const char* MSG_FAILED = "召唤失败";
    static constexpr const char* MSG_ALLY_DONE = "召唤出了友善的骷髅王！";
    static constexpr double TOAST_SEC = 2.2;

    static bool can_summon_now(PlayerBody* player);
    static bool can_use_staff_skill_now(PlayerBody* player);
    // The staff passes its item's star level. None means the skill did not start (no skill cooldown,
    // no attack).
    static Enemy* spawn_ally(PlayerBody* player, int64_t star_level = 0);
};
