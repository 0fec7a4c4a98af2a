#pragma once
// WorldEnemyCuller: keeps an endless world's enemy population small. A few times a second it removes the
// enemies the player has left beyond `cull_distance_pixels` and, when more remain than the limits allow,
// the ones farthest from the player (ordinary enemies and bosses counted apart). A culled enemy simply
// vanishes at the end of the frame: no death, no kill, no loot; its camp forgets it first. Only direct
// children of the enemies root that are enemies are touched.
//
// Subclasses: JungleDeepEnemyCuller (deep jungle) and OtherWorldEnemyCuller (other world, sky realm).

#include <cstdint>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/scene/node.hpp"

class Enemy;
class Node2D;

class WorldEnemyCuller : public Node {
    QM_CLASS(WorldEnemyCuller, Node)
public:
    double cull_distance_pixels = 900.0;
    int max_normal_enemies = 20;
    int max_boss_enemies = 5;
    double check_interval_sec = 0.35; // at least 0.05 is used

    WorldEnemyCuller();
    void setup(Node2D* enemies_root, Node2D* player);
    void _process(double delta) override;

    // One maintenance pass now (the countdown is not touched).
    void run_pass();
    // Removes an enemy as the culler does (its camp forgets it; freed at the end of the frame).
    static void remove_enemy(Enemy* enemy);
    // The world's camp back-references a culler looks for.
    static constexpr const char* JUNGLE_CAMP_META = "deep_jungle_camp";
    static constexpr const char* OTHER_WORLD_CAMP_META = "other_world_camp";

protected:
    Node2D* _resolve_player();
    void _collect(std::vector<Enemy*>& normals, std::vector<Enemy*>& bosses, bool cull_far);

    ObjectID _root_id, _player_id;
    double _countdown = 0.0;
    double _cull_distance2 = 0.0;
    std::vector<Enemy*> _normals_scratch, _bosses_scratch;
};

class OtherWorldEnemyCuller : public WorldEnemyCuller {
    QM_CLASS(OtherWorldEnemyCuller, WorldEnemyCuller)
public:
    OtherWorldEnemyCuller() { set_name("EnemyCuller"); }
};
