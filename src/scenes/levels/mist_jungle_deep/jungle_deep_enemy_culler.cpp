/*
 * Registers the culler set up last in one static slot, which camps look up through active(). The
 * slot holds an id, not a pointer, so a freed culler can't be reached through it.
 */
#include "src/scenes/levels/mist_jungle_deep/jungle_deep_enemy_culler.hpp"

namespace {
ObjectID& active_id() {
    static ObjectID id;
    return id;
}
} // namespace

JungleDeepEnemyCuller::JungleDeepEnemyCuller() {
    set_name("EnemyCuller");
    cull_distance_pixels = 500.0;
    max_normal_enemies = 35;
    max_boss_enemies = 3;
}

void JungleDeepEnemyCuller::setup(Node2D* enemies_root, Node2D* player) {
    WorldEnemyCuller::setup(enemies_root, player);
    active_id() = get_instance_id();
}

JungleDeepEnemyCuller* JungleDeepEnemyCuller::active() {
    auto* c = dynamic_cast<JungleDeepEnemyCuller*>(instance_node(active_id()));
    return c != nullptr && c->is_inside_tree() ? c : nullptr;
}

void JungleDeepEnemyCuller::prepare_spawns(int, int) { _collect(_normals_scratch, _bosses_scratch, true); }

void JungleDeepEnemyCuller::_exit_tree() {
    // A culler set up later may already own the slot, so only the registered one clears it.
    if (active_id() == get_instance_id()) active_id() = ObjectID();
    WorldEnemyCuller::_exit_tree();
}
