/*
 * Assembles a straw target from polygons and collision areas in the constructor, then runs it from
 * _process() with a few countdowns. Damage goes to the health component, whose died signal starts
 * the revive countdown. While that runs, _process() returns before the strike timing. Otherwise a
 * repeating timer opens the strike area for a short window and the next countdown closes it. Hits
 * and knock-back also feed one wobble value that rocks the body.
 */
#include "src/scenes/dev/player_sandbox/training_dummy.hpp"

#include <cmath>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/line_2d.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"

namespace {
// Gives n evenly spaced points of an ellipse whose height is 0.6 of its width, so a circle reads
// as lying on the floor. For r = 26 it reaches 26 to the sides and 15.6 up and down. The first
// point is not repeated at the end.
std::vector<Vector2> ring(float r, int n) {
    std::vector<Vector2> pts;
    for (int i = 0; i < n; ++i) {
        const float a = float(2.0 * Math::PI * i / n);
        pts.push_back({std::cos(a) * r, std::sin(a) * r * 0.6f});
    }
    return pts;
}
} // namespace

TrainingDummy::TrainingDummy() {
    set_name("TrainingDummy");
    set_collision_layer(PhysicsLayers::WALLS);
    make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(5.0f))->set_position({0.0f, -3.0f});

    _strike_ring = make_child<Polygon2D>();
    _strike_ring->set_polygon(ring(STRIKE_RADIUS, 24));
    // Alpha 0 keeps the ring unseen until _set_strike() raises it.
    _strike_ring->set_color(Color(1.0f, 0.35f, 0.2f, 0.0f));
    _strike_ring->set_position({0.0f, -2.0f});

    _body = make_child<Polygon2D>();
    _body->set_name("Body");
    // A straw figure on a post: post, body, arms, head.
    _body->set_polygon({{-1.5f, 0.0f},
                        {1.5f, 0.0f},
                        {1.5f, -8.0f},
                        {6.0f, -9.0f},
                        {9.0f, -16.0f},
                        {5.0f, -17.0f},
                        {4.0f, -22.0f},
                        {3.0f, -26.0f},
                        {-3.0f, -26.0f},
                        {-4.0f, -22.0f},
                        {-5.0f, -17.0f},
                        {-9.0f, -16.0f},
                        {-6.0f, -9.0f},
                        {-1.5f, -8.0f}});
    _body->set_color(Color::from_html("#C9A45C"));
    auto* head = _body->make_child<Polygon2D>();
    head->set_polygon(ring(4.0f, 12));
    head->set_position({0.0f, -29.0f});
    // Undoes the flattening of ring(): 4 * 0.6 * 1.6 is 3.84, against a half width of 4, so the
    // head looks nearly round.
    head->set_scale({1.0f, 1.6f});
    head->set_color(Color::from_html("#E2C27A"));

    _health = make_child<HealthComponent>();
    _health->set_max_health(MAX_HEALTH);

    _hurt = make_child<HurtArea2D>();
    _hurt->set_name("HurtArea2D");
    _hurt->set_collision_layer(PhysicsLayers::ENEMY_HURT);
    _hurt->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2(14.0f, 28.0f)))
        ->set_position({0.0f, -15.0f});

    _strike = make_child<HitArea2D>();
    _strike->set_name("StrikeArea");
    _strike->set_collision_layer(PhysicsLayers::ENEMY_HITS);
    _strike->set_collision_mask(PhysicsLayers::PLAYER_HURT);
    // The hit shape is a true circle centred 8 units up, while the drawn ring is flattened and
    // centred 2 units up. The ring is a cue for the swing, not its exact outline.
    _strike->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(STRIKE_RADIUS))->set_position({0.0f, -8.0f});
    _strike->set_damage(STRIKE_DAMAGE);

    _marker = make_child<Node2D>();
    _marker->set_name("DamageSpawningPoint");
    _marker->set_position({0.0f, -36.0f});

    _bar = make_child<CustomHealthBar>();
    _bar->set_name("HealthBar");
    _bar->set_position({-12.0f, -42.0f});
    _bar->set_size({24.0f, 3.0f});
}

void TrainingDummy::_ready() {
    add_to_group(GameGroups::ENEMY);
    _health->set_current_health(MAX_HEALTH);
    _bar->setup_health_bar(double(MAX_HEALTH));
    _set_strike(false);
    // The signal only starts the countdown; _process() does the greying and the recovery.
    _health->died.connect([this]() { _revive_left = REVIVE_DELAY_SEC; }, this);
}

// The hit area and its ring are switched together here, so a swing can be seen for as long as it
// can hit.
void TrainingDummy::_set_strike(bool on) {
    _strike->enabled_immediate(on);
    Color c = _strike_ring->get_color();
    c.a = on ? 0.35f : 0.0f;
    _strike_ring->set_color(c);
}

void TrainingDummy::_process(double delta) {
    if (_wobble > 0.0) {
        _wobble = std::max(0.0, _wobble - delta);
        // The swing narrows as the time left shrinks: at 0.35 it is at most 0.28 radians. When
        // _wobble reaches 0 the angle is exactly 0, so the body ends upright.
        _body->set_rotation(float(std::sin(_wobble * 40.0) * _wobble * 0.8));
    }
    if (_revive_left > 0.0) {
        _revive_left -= delta;
        _body->set_modulate(Color(0.6f, 0.6f, 0.6f, 0.6f));
        if (_revive_left <= 0.0) {
            _body->set_modulate(Color(1, 1, 1, 1));
            _health->set_current_health(MAX_HEALTH);
            _bar->change_value(double(MAX_HEALTH));
        }
        // The strike timer stands still while the dummy is down and carries on from the same value
        // afterwards.
        return;
    }
    if (_strike_left > 0.0) {
        _strike_left -= delta;
        if (_strike_left <= 0.0) _set_strike(false);
    }
    _strike_timer += delta;
    if (_strike_timer >= STRIKE_INTERVAL_SEC) {
        // Subtracting keeps the overshoot: at 2.016 seconds, 0.016 stays for the next round, so
        // late frames do not stretch the average interval.
        _strike_timer -= STRIKE_INTERVAL_SEC;
        ++_strikes;
        // A new swing: the player's hurt area takes one hit from it.
        _strike->set_meta(HurtArea2D::MELEE_SWING_META, Variant(int64_t(_strikes)));
        // Set after the countdown above has run for this frame, so the area stays on until at
        // least the next _process() call, even when frames are longer than the window.
        _strike_left = STRIKE_WINDOW_SEC;
        _set_strike(true);
    }
}

void TrainingDummy::take_damage(int64_t amount, bool is_critical) {
    // Hits during the revive delay are ignored, so they show no numbers and cause no wobble.
    if (!_health->is_alive()) return;
    _health->take_damage(amount);
    DamageFloaterUtil::spawn_damage(this, _marker, amount, is_critical);
    _bar->change_value(double(_health->get_current_health()));
    _wobble = 0.35;
}

void TrainingDummy::knock_back(Vector2 source_position, double power) {
    (void)source_position;
    // The dummy is a static body, so the push only becomes a longer wobble: power 2 gives 0.4, and
    // from power 6 on it is capped at 0.6.
    _wobble = std::min(0.6, 0.3 + 0.05 * power);
}
