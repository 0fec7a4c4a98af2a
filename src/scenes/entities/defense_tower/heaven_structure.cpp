/*
 * Turns the enemy base into a standing target: the entry set-up strips movement, attacks and drops
 * once, and the frame overrides run the structure's hooks in place of the base's. The DEAD state
 * gates both frame hooks and the death path.
 */
#include "src/scenes/entities/defense_tower/heaven_structure.hpp"

#include "engine/scene/animation_player.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"

void HeavenStructure::build_structure(const EnemySceneSpec& spec) { EnemySceneKit::build(this, spec); }

void HeavenStructure::_enter_tree() {
    Enemy::_enter_tree();
    // Entering the tree can happen again, for instance after reparenting; the flag keeps that from
    // refilling the health or running the ready hook twice.
    if (_structure_ready || !is_set_up()) return;
    _structure_ready = true;
    set_is_boss(false);
    coin_drop_amount = 0;
    special_drop_chance_override = -1.0;
    speed = 0;
    aggro_range = 0.0;
    knockback_force = 0.0;
    if (hit_area != nullptr) hit_area->enabled_immediate(false);
    if (_friendly) {
        remove_from_group(GameGroups::ENEMY);
        if (hurt_area != nullptr) {
            hurt_area->set_collision_layer(PhysicsLayers::PLAYER_HURT);
            hurt_area->set_collision_mask(PhysicsLayers::RAID_DEFENDER_HITS);
            hurt_area->set_monitoring(true);
        }
    }
    // Full health comes before _on_structure_ready, so a subclass can replace it there with the
    // maximum of its level.
    if (health_component != nullptr) reset_health(health_component->get_max_health());
    stop_movement();
    switch_state(State::IDLE);
    _on_structure_ready();
}

void HeavenStructure::reset_health(int64_t max_health) {
    if (health_component == nullptr) return;
    health_component->set_max_health(max_health);
    health_component->set_current_health(max_health);
    if (health_bar != nullptr) health_bar->setup_health_bar(double(max_health));
}

void HeavenStructure::_process(double delta) {
    if (active_state == State::DEAD) return;
    // HURT lasts as long as its animation; once that stops, the structure goes back to IDLE here.
    if (active_state == State::HURT && animation_player != nullptr && !animation_player->is_playing())
        switch_state(State::IDLE);
    _structure_process(delta);
}

void HeavenStructure::_physics_process(double delta) {
    if (active_state == State::DEAD) return;
    _structure_physics_process(delta);
}

void HeavenStructure::knock_back(Vector2, double) {}

void HeavenStructure::_finalize_death() {
    // DEAD is set before _on_destroyed, so a second call, even from inside that hook, returns here
    // and the hook runs once.
    if (active_state == State::DEAD) return;
    _set_hurt_area_active(false);
    active_state = State::DEAD;
    _on_destroyed();
    queue_free();
}
