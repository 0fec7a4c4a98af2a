#pragma once
// EnemySpawnService: places a new enemy of a scene at the player. The debug spawn tool and the boss
// summon services use it.

#include <string>

class Node;
class Node2D;

class EnemySpawnService {
public:
    // Makes the scene at `enemy_scene` and adds it at the player's position under the level's
    // depth-sorted layer, drawn at order 1 and switched straight to IDLE (no spawn scale-in). None for
    // no scene, an invalid player, an instance that is no enemy (freed), or no parent to put it in.
    // The parent: walking up from the player's parent, the first node with a child named "YSort" (that
    // child) or in the group "ysort" (itself); else the player's parent; else the first "ysort" member.
    static Node2D* spawn_enemy_at_player(const std::string& enemy_scene, Node2D* player);
    // The parent rule above; none when nothing fits.
    static Node* find_spawn_parent(Node2D* player);
};
