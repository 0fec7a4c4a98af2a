#pragma once
// EnemyPlayerBurns: where a monster's burning hit hands its burn to the player. The burns themselves
// live with the weapons' effects (the lava sword fish's with the lava swordfish burn of the special
// swords, the bosses' with the weapon affix effects); each is plugged in here by its owner at start-up,
// so the monsters do not depend on the weapons. Without one plugged in, the hit still deals its damage
// and no burn starts.

class Node;

namespace EnemyPlayerBurns {

// Starts (or restarts) a burn of `tick_damage` every 0.3 s for `duration_sec` on the player.
using Attach = void (*)(Node* player, double tick_damage, double duration_sec);

// The lava sword fish's burn.
void set_lava_swordfish_burn(Attach fn);
Attach lava_swordfish_burn();
// A boss's burning shots (the hell cat's bullets): the weapon affixes' enemy attack burn.
void set_enemy_attack_burn(Attach fn);
Attach enemy_attack_burn();

} // namespace EnemyPlayerBurns
