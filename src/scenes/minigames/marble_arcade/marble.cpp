/*
 * Moves the marble between held, flying and rested, and tells listeners once when a launch has
 * ended. prepare_at_launch freezes it, launch frees and pushes it, and each physics step then
 * counts how long it has been still. The two flags and the freeze gate both the bounce sound and
 * the counting.
 */
#include "src/scenes/minigames/marble_arcade/marble.hpp"

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/services/audio_manager.hpp"

QM_REGISTER_SCENE(Marble::SCENE_PATH, Marble)

Marble::Marble() {
    set_name("Marble");
    add_to_group(GROUP);
    make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(RADIUS));
    set_mass(0.6f);
    // The board stands upright: the marble falls down the screen, slowly enough to follow.
    set_gravity_scale(0.25f);
    set_physics_material_override(std::make_shared<PhysicsMaterial>(PhysicsMaterial{0.2f, 0.1f}));
    // The board's walls are thin segments, which a fast marble could otherwise cross between two
    // steps.
    set_continuous_collision_detection(true);
    set_contact_monitor(true);
    set_max_contacts_reported(8);
}

void Marble::_ready() {
    body_entered.connect(
        [this](Node2D*) {
            if (!_launched || _rested || is_freeze_enabled()) return;
            if (auto* audio = autoload<AudioManager>()) audio->play_marble_bounce_sfx(get_linear_velocity().length());
        },
        this);
}

void Marble::prepare_at_launch() {
    _launched = false;
    _rested = false;
    _still_steps = 0;
    set_freeze_enabled(true);
    set_linear_velocity({0, 0});
    set_angular_velocity(0.0f);
}

void Marble::launch(Vector2 impulse) {
    _launched = true;
    _rested = false;
    _still_steps = 0;
    set_freeze_enabled(false);
    // Old motion is cleared so that the impulse alone decides the speed.
    set_linear_velocity({0, 0});
    set_angular_velocity(0.0f);
    apply_central_impulse(impulse);
}

void Marble::_physics_process(double) {
    if (!_launched || _rested || is_freeze_enabled()) {
        _still_steps = 0;
        return;
    }
    const bool still =
        (get_linear_velocity().length() < STILL_SPEED && std::abs(get_angular_velocity()) < STILL_ANGULAR_SPEED) ||
        is_sleeping();
    if (!still) {
        // Only an unbroken run counts: one moving step starts it again from zero.
        _still_steps = 0;
        return;
    }
    ++_still_steps;
    // A pause at y 200 needs 50 steps, one at y 400 only 18.
    const int needed = get_global_position().y < BOTTOM_ZONE_Y ? STILL_FRAMES_PEGS : STILL_FRAMES_BOTTOM;
    if (_still_steps < needed) return;
    // Set before the signal, so a handler finds the marble frozen and the next step cannot report
    // again.
    _rested = true;
    set_linear_velocity({0, 0});
    set_angular_velocity(0.0f);
    set_freeze_enabled(true);
    rested.emit();
}

void Marble::_draw() {
    draw_circle({0, 0}, RADIUS + 0.5f, Color::from_html("#1C1A26"));
    draw_circle({0, 0}, RADIUS, Color::from_html("#C9D3E0"));
    draw_circle({-1.2f, -1.2f}, 1.3f, Color::from_html("#F4F7FB"));
}
