/*
 * Draws a lantern post from two polygons and a point light, and gives it a zone by which it can be
 * found as an interactable. set_can_interact() opens or closes the gate that interact() checks,
 * and each accepted interaction flips the lantern.
 */
#include "src/scenes/dev/player_sandbox/training_post.hpp"

#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/line_2d.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"

TrainingPost::TrainingPost() {
    set_name("TrainingPost");
    auto* pole = make_child<Polygon2D>();
    pole->set_polygon({{-1.5f, 0.0f}, {1.5f, 0.0f}, {1.5f, -22.0f}, {-1.5f, -22.0f}});
    pole->set_color(Color::from_html("#6E4A2C"));
    _lamp = make_child<Polygon2D>();
    _lamp->set_polygon({{-4.0f, -22.0f}, {4.0f, -22.0f}, {3.0f, -30.0f}, {-3.0f, -30.0f}});
    _lamp->set_color(Color::from_html("#4A4A55"));
    _light = make_child<PointLight2D>();
    _light->set_texture(PointLight2D::make_radial_texture(128));
    _light->set_color(Color(1.0f, 0.8f, 0.45f, 1.0f));
    _light->set_position({0.0f, -26.0f});
    // Starts off to agree with _lit and with the grey lamp colour above.
    _light->set_enabled(false);
    auto* zone = make_child<Area2D>();
    zone->set_name("InteractZone");
    zone->set_collision_layer(PhysicsLayers::INTERACTABLES);
    // With an empty mask and monitoring off the zone detects nothing itself; it exists to be
    // detected by others.
    zone->set_collision_mask(0);
    zone->set_monitoring(false);
    zone->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(10.0f))->set_position({0.0f, -6.0f});
    zone->add_to_group(GameGroups::INTERACTABLE_ZONE);
}

void TrainingPost::_ready() { add_to_group(GameGroups::INTERACTABLE); }

void TrainingPost::set_can_interact(bool can) {
    _can_interact = can;
    // Factors above 1 brighten red and green while blue drops, which gives the whole post a warm
    // tint. White restores it.
    set_modulate(can ? Color(1.25f, 1.2f, 0.9f, 1.0f) : Color(1, 1, 1, 1));
}

void TrainingPost::interact() {
    // Without the gate a call made while the post is not the chosen target would still switch and
    // count.
    if (!_can_interact) return;
    ++_interactions;
    _lit = !_lit;
    _light->set_enabled(_lit);
    // Light and lamp colour both follow _lit, so they cannot disagree after a switch.
    _lamp->set_color(_lit ? Color::from_html("#FFD36B") : Color::from_html("#4A4A55"));
}
