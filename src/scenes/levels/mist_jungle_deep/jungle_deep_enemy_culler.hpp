#pragma once
// JungleDeepEnemyCuller: the deep jungle's enemy culler (see WorldEnemyCuller): 500 px, 35 ordinary
// enemies and 3 bosses. The culler set up last and still in the tree is `active()`; a camp asks it to
// clear the far enemies (`prepare_spawns`) just before it spawns its own.

#include "src/scenes/levels/other_world_scenes/world_enemy_culler.hpp"

class JungleDeepEnemyCuller : public WorldEnemyCuller {
    QM_CLASS(JungleDeepEnemyCuller, WorldEnemyCuller)
public:
    JungleDeepEnemyCuller();
    void setup(Node2D* enemies_root, Node2D* player);
    // Removes every enemy beyond the cull distance at once (the counts are not used).
    void prepare_spawns(int normals_to_add, int bosses_to_add);
    static JungleDeepEnemyCuller* active();
    void _exit_tree() override;
};
