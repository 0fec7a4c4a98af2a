/*
 * Holds one function pointer per burn: null until set, replaced by each later set, so callers must
 * test before calling.
 */
#include "src/scenes/entities/enemies/enemy_player_burns.hpp"

namespace {
EnemyPlayerBurns::Attach g_lava = nullptr;
EnemyPlayerBurns::Attach g_attack = nullptr;
} // namespace

namespace EnemyPlayerBurns {
void set_lava_swordfish_burn(Attach fn) { g_lava = fn; }
Attach lava_swordfish_burn() { return g_lava; }
void set_enemy_attack_burn(Attach fn) { g_attack = fn; }
Attach enemy_attack_burn() { return g_attack; }
} // namespace EnemyPlayerBurns
