/*
 * Builds a tower that restores health around itself at a fixed interval and draws its reach as a
 * disc with a ring. Json stats set the amount and the range, the ready hook picks a random
 * starting phase, and _structure_process calls heal_pass when the interval is full. heal_pass
 * chooses the candidates, while _heal_target decides on distance and missing health. The squared
 * range is kept beside the range and both must change together.
 */
#include "src/scenes/entities/defense_tower/light_healing_tower.hpp"

#include "engine/core/rng.hpp"
#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_statue.hpp"

QM_REGISTER_SCENE(LightHealingTower::SCENE_PATH, LightHealingTower)

LightHealingTower::LightHealingTower() {
    set_name("LightHealingTower");
    EnemySceneSpec spec;
    spec.sheet = "res://assets/Enemies/heaven/light_healing_tower";
    spec.max_health = 80000;
    spec.body_radius = 6.0f;
    spec.hurt_size = {14.0f, 36.0f};
    spec.hurt_offset = {0.0f, -18.0f};
    spec.top = -50.0f;
    spec.avoidance = false;
    build_structure(spec);
}

void LightHealingTower::_apply_kind_stats(const Json& stats) {
    if (stats.contains("heal_per_sec")) _heal_per_sec = stats["heal_per_sec"].get<int64_t>();
    if (stats.contains("heal_range")) _heal_range = stats["heal_range"].get<double>();
    // _heal_target compares against this cached square (100 gives 10000), and _draw uses the plain
    // range, so a new range needs both the recomputation and the redraw.
    _heal_range_sq = _heal_range * _heal_range;
    queue_redraw();
}

void LightHealingTower::_on_building_ready() {
    if (auto* agent = find_child_of_type<NavigationAgent2D>(false)) agent->set_process_mode(PROCESS_MODE_DISABLED);
    // The random phase lets towers that become ready in the same frame heal at different moments.
    _heal_accum = randf_range(0.0, 1.0);
    queue_redraw();
}

void LightHealingTower::_structure_process(double delta) {
    _heal_accum += delta;
    if (_heal_accum < HEAL_TICK_INTERVAL) return;
    // Subtracting keeps the remainder: 0.98 + 0.05 leaves 0.03 for the next interval. One call
    // makes at most one pass, so after a long frame the surplus is worked off in the following
    // frames.
    _heal_accum -= HEAL_TICK_INTERVAL;
    heal_pass();
}

void LightHealingTower::heal_pass() {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return;
    // The known player is preferred while it is in the player group; otherwise the first group
    // member stands in. One player is handled per pass.
    if (auto* player = get_player(); player != nullptr && player->is_in_group(GameGroups::PLAYER))
        _heal_target(player, true);
    else if (auto* first = dynamic_cast<Node2D*>(tree->get_first_node_in_group(GameGroups::PLAYER)))
        _heal_target(first, true);
    static const std::string groups[] = {GameGroups::PLACED_OBJECT, HeavenStatue::STATUE_GROUP};
    for (const std::string& group : groups)
        for (Node* node : tree->get_group_members(group))
            if (auto* target = dynamic_cast<Node2D*>(node); target != nullptr && target != this)
                _heal_target(target, false);
}

void LightHealingTower::_heal_target(Node2D* target, bool is_player) {
    if ((target->get_global_position() - get_global_position()).length_squared() > _heal_range_sq) return;
    HealthComponent* health = nullptr;
    // An Enemy supplies its component directly; other targets, or an Enemy whose member is null,
    // are searched for a direct child of that name.
    if (auto* enemy = dynamic_cast<Enemy*>(target)) health = enemy->health_component;
    if (health == nullptr) health = dynamic_cast<HealthComponent*>(target->find_child("HealthComponent", false));
    if (health == nullptr || health->get_current_health() >= health->get_max_health()) return;
    // Measuring before and after gives the amount really restored, so the number shown can be
    // smaller than _heal_per_sec when little health was missing.
    const int64_t before = health->get_current_health();
    health->heal(_heal_per_sec);
    const int64_t healed = health->get_current_health() - before;
    if (is_player && healed > 0) DamageFloaterUtil::spawn_heal(this, target, healed);
}

void LightHealingTower::_draw() {
    Color disc = RANGE_COLOR;
    disc.a = 0.06f;
    Color ring = RANGE_COLOR;
    ring.a = 0.3f;
    draw_circle(Vector2(), float(_heal_range), disc, true);
    draw_circle(Vector2(), float(_heal_range), ring, false, 2.0f);
}

void LightHealingTower::_on_destroyed() {
    tower_destroyed.emit();
    HeavenBuilding::_on_destroyed();
}
