#include "src/scenes/dev/weapon_range_targets.hpp"

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"

namespace {
const Color INK = Color::from_html("#1C1A26");
const Color STRAW = Color::from_html("#E3C16F");
const Color STRAW_SHADE = Color::from_html("#B8862A");
const Color POST = Color::from_html("#6E4A2C");
const Color CLOTH = Color::from_html("#B8553A");
} // namespace

WeaponRangeDummy::WeaponRangeDummy() {
    set_name("Dummy");
    set_collision_layer(PhysicsLayers::ENEMY_BODY);
    set_collision_mask(PhysicsLayers::WALLS);
    auto* body_shape = make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(4.0f));
    body_shape->set_position(Vector2(0.0f, -3.0f));

    _health = make_child<HealthComponent>();
    _health->set_name("HealthComponent");
    _health->set_max_health(MAX_HEALTH);
    _health->set_current_health(MAX_HEALTH);

    _hurt = make_child<HurtArea2D>();
    _hurt->set_name("HurtArea2D");
    _hurt->set_collision_layer(PhysicsLayers::ENEMY_HURT);
    _hurt->set_collision_mask(0);
    auto* hurt_shape = _hurt->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2(12.0f, 18.0f)));
    hurt_shape->set_position(Vector2(0.0f, -10.0f));
}

void WeaponRangeDummy::_ready() {
    add_to_group(GameGroups::ENEMY);
    _active_state = State::IDLE;
}

Node2D* WeaponRangeDummy::get_hurt_area() const { return _hurt; }

void WeaponRangeDummy::take_damage(int64_t amount, bool is_critical) {
    ++_hits;
    _damage += amount;
    _health->take_damage(amount, false);
    if (_health->get_current_health() < MAX_HEALTH / 2) _health->set_current_health(MAX_HEALTH);
    DamageFloaterUtil::spawn_damage(this, nullptr, amount, is_critical);
    _flash = 0.12f;
    queue_redraw();
}

void WeaponRangeDummy::_process(double delta) {
    if (_flash <= 0.0f) return;
    _flash -= float(delta);
    queue_redraw();
}

void WeaponRangeDummy::_draw() {
    const bool lit = _flash > 0.0f;
    draw_rect(Rect2(-1.0f, -6.0f, 2.0f, 6.0f), POST, true);
    draw_circle(Vector2(0.0f, -0.5f), 4.0f, Color(0.0f, 0.0f, 0.0f, 0.3f), true);
    draw_rect(Rect2(-5.0f, -17.0f, 10.0f, 11.0f), lit ? Color(1, 1, 1, 1) : STRAW, true);
    draw_rect(Rect2(-5.0f, -17.0f, 10.0f, 11.0f), INK, false, 1.0f);
    draw_rect(Rect2(-5.0f, -11.0f, 10.0f, 2.0f), CLOTH, true);
    draw_circle(Vector2(0.0f, -20.0f), 3.5f, lit ? Color(1, 1, 1, 1) : STRAW_SHADE, true);
    draw_circle(Vector2(0.0f, -20.0f), 3.5f, INK, false, 1.0f);
}
