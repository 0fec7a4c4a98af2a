/*
 * Builds the gate as a heaven structure with a wall bar, then heals it in the physics step while
 * it has health left. The heal is measured as the change in current health, and that figure feeds
 * both the getter and the floating number. Destruction reaches listeners through gate_defeated.
 */
#include "src/scenes/levels/heaven_scenes/heaven_gate.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"

QM_REGISTER_SCENE(HeavenGate::SCENE_PATH, HeavenGate)

HeavenGate::HeavenGate() : HeavenStructure(false) {
    set_name("HeavenGate");
    EnemySceneSpec spec;
    spec.sheet = "res://assets/Enemies/heaven/heaven_gate";
    spec.max_health = MAX_HEALTH;
    spec.body_radius = 10.0f;
    spec.hurt_size = {40.0f, 40.0f};
    spec.hurt_offset = {0.0f, -22.0f};
    spec.top = -52.0f;
    spec.avoidance = false;
    build_structure(spec);
    // The bar across the bridge.
    auto* bar = make_child<StaticBody2D>();
    bar->set_name("GateBar");
    bar->set_collision_layer(PhysicsLayers::WALLS);
    bar->set_collision_mask(0);
    _bar_shape = bar->make_child<CollisionShape2D>();
    _bar_shape->set_shape(std::make_shared<RectangleShape2D>(Vector2(BAR_WIDTH, 8.0f)));
    _bar_shape->set_position({0.0f, -4.0f});
}

// Takes the ends in either order and replaces the shape: -30 and 70 give a bar 100 wide centred at
// x 20. Equal ends still leave a width of 1.
void HeavenGate::set_bar_span(float left, float right) {
    if (right < left) std::swap(left, right);
    _bar_shape->set_shape(std::make_shared<RectangleShape2D>(Vector2(std::max(right - left, 1.0f), 8.0f)));
    _bar_shape->set_position({(left + right) * 0.5f, -4.0f});
}

void HeavenGate::_structure_physics_process(double delta) {
    _last_step_heal = 0;
    if (health_component == nullptr || health_component->get_current_health() <= 0) return;
    const int64_t before = health_component->get_current_health();
    // The fraction is dropped, not carried over: a rate of 50 with a delta of 0.01 heals 0.
    health_component->heal(static_cast<int64_t>(std::floor(double(heal_per_second) * delta)));
    _last_step_heal = health_component->get_current_health() - before;
    if (_last_step_heal <= 0) return;
    // Runs down just in steps that healed. It starts at 0, so the first heal shows at once, and
    // the number is that one step's heal, not a sum.
    _floater_countdown -= delta;
    if (_floater_countdown > 0.0) return;
    _floater_countdown = HEAL_FLOATER_INTERVAL;
    DamageFloaterUtil::spawn_heal(this, damage_spawning_point, _last_step_heal);
}

void HeavenGate::_on_destroyed() { gate_defeated.emit(); }
