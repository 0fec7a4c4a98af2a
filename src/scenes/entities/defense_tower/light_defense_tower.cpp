/*
 * Builds a tower that adds up frame time and, once the cooldown is full, damages the nearest enemy
 * in range and flashes a line to it. The constructor hands its measurements to build_structure,
 * Json stats may then replace damage, range and cooldown, and the ready hook creates the hidden
 * line. From there each shot runs from _structure_process through _fire, which joins find_target,
 * the damage call and _show_beam. A timer hides the line again.
 */
#include "src/scenes/entities/defense_tower/light_defense_tower.hpp"

#include "engine/scene/line_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/combat_links.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"

QM_REGISTER_SCENE(LightDefenseTower::SCENE_PATH, LightDefenseTower)

LightDefenseTower::LightDefenseTower() {
    set_name("LightDefenseTower");
    EnemySceneSpec spec;
    spec.sheet = "res://assets/Enemies/heaven/light_defense_tower";
    spec.max_health = 120000;
    spec.body_radius = 6.0f;
    spec.hurt_size = {14.0f, 36.0f};
    spec.hurt_offset = {0.0f, -18.0f};
    spec.top = -50.0f;
    spec.avoidance = false;
    build_structure(spec);
}

// A key that is absent leaves the member at its current value, so a partial stats object is fine.
void LightDefenseTower::_apply_kind_stats(const Json& stats) {
    if (stats.contains("damage")) _tower_damage = stats["damage"].get<int64_t>();
    if (stats.contains("attack_range")) _attack_range = stats["attack_range"].get<double>();
    if (stats.contains("attack_cooldown")) _attack_cooldown = stats["attack_cooldown"].get<double>();
}

void LightDefenseTower::_on_building_ready() {
    _beam = make_child<Line2D>();
    _beam->set_name("Beam");
    _beam->set_width(3.0f);
    _beam->set_default_color(Color(1.0f, 0.95f, 0.6f, 1.0f));
    _beam->set_z_index(BEAM_Z_INDEX);
    // Both points must exist from the start because _show_beam overwrites index 0 and 1 and adds
    // none.
    _beam->set_points({Vector2(), Vector2()});
    _beam->set_visible(false);
}

Node2D* LightDefenseTower::find_target() const {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return nullptr;
    const Vector2 here = get_global_position();
    const double range_sq = _attack_range * _attack_range;
    Node2D* best = nullptr;
    // Starting at the squared range makes one comparison serve as range check and nearest search.
    // With range 360 the limit is 129600, and an enemy offset by (216, 288) gives exactly that and
    // still counts.
    double best_sq = range_sq;
    static const std::string enemy_group = GameGroups::ENEMY;
    for (Node* node : tree->get_group_members(enemy_group)) {
        Node2D* enemy = as_node_2d(node);
        if (enemy == nullptr || enemy == this || enemy->is_queued_for_deletion()) continue;
        const double d_sq = (enemy->get_global_position() - here).length_squared();
        if (d_sq <= best_sq) {
            best_sq = d_sq;
            best = enemy;
        }
    }
    return best;
}

void LightDefenseTower::_structure_process(double delta) {
    _attack_accum += delta;
    if (_attack_accum < _attack_cooldown) return;
    // A shot drops any overshoot. A miss parks the sum at the cooldown, so waiting does not pile
    // up several shots.
    _attack_accum = _fire() ? 0.0 : _attack_cooldown;
}

bool LightDefenseTower::_fire() {
    Node2D* target = find_target();
    if (target == nullptr) return false;
    // A target without this interface takes no damage, yet it still gets the beam and uses up the
    // cooldown.
    if (auto* damageable = dynamic_cast<CombatDamageTarget*>(target)) damageable->take_damage(_tower_damage, false);
    _show_beam(target);
    return true;
}

void LightDefenseTower::_show_beam(Node2D* target) {
    if (_beam == nullptr) return;
    const Vector2 from = damage_spawning_point != nullptr ? damage_spawning_point->get_position() : Vector2();
    _beam->set_point_position(0, from);
    _beam->set_point_position(1, to_local(target->get_global_position()));
    _beam->set_visible(true);
    // A shot during a running fade moves the line but starts no second timer, so the first timer
    // hides it.
    if (_beam_fade_active) return;
    _beam_fade_active = true;
    // The timer can outlast the tower, hence the weak reference that is resolved when it fires.
    WeakRef<LightDefenseTower> self(this);
    get_tree()->create_timer(ATTACK_BEAM_LIFE)->timeout.connect([self] {
        if (LightDefenseTower* tower = self.get()) {
            if (tower->_beam != nullptr) tower->_beam->set_visible(false);
            tower->_beam_fade_active = false;
        }
    });
}

void LightDefenseTower::_on_destroyed() {
    tower_destroyed.emit();
    HeavenBuilding::_on_destroyed();
}
