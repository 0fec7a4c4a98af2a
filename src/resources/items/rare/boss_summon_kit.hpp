#pragma once
// The steps the two boss summon services share: the gate, spawning the boss beside the player, the
// removal of the previous ally and the wall-clock cooldown of ally summons.

#include <cstdint>
#include <string>

#include "engine/core/math.hpp"

class Enemy;
class Node;
class PlayerBody;

namespace BossSummonKit {
// False for an invalid player, in the main menu or while the player is dead.
bool can_summon_now(PlayerBody* player);
// Spawns the boss scene at the player (EnemySpawnService), keeps it only when it is of `boss_class`
// (anything else made is freed) and moves it to the player's position plus `offset`.
Enemy* spawn_boss(PlayerBody* player, const std::string& scene, const char* boss_class, Vector2 offset);
// Frees `registered` when it still exists, then, while the player is in the tree, every member of
// `ally_group`.
void remove_allies(PlayerBody* player, Node* registered, const char* ally_group);
// The ready time of the next ally summon under `key`, in engine milliseconds (0 until the first
// summon). It runs on while the game is paused and lives on the tree's root.
uint64_t ready_msec(const char* key);
void set_ready_msec(const char* key, uint64_t msec);
// Engine milliseconds since start-up, pauses included.
uint64_t now_msec();
} // namespace BossSummonKit
