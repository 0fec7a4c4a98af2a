/*
 * Shows a portal that ends the running challenge when the player interacts with it.
 * set_raid_active() keeps the flag, the visibility and the processing in step, so switch the
 * portal through it alone.
 */
#include "src/scenes/interactable/raid_exit_portal/raid_exit_portal.hpp"

#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/interact/interact_detection_zone.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/levels/main_scene/game.hpp"

QM_REGISTER_SCENE(RaidExitPortal::SCENE_PATH, RaidExitPortal)

RaidExitPortal::RaidExitPortal() {
    set_name("RaidExitPortal");
    auto* sprite = make_child<Sprite2D>();
    sprite->set_name("Sprite");
    sprite->set_texture(TextureLoader::load("res://assets/Props/portal/portal"));
    sprite->set_offset({0.0f, -8.0f});
}

void RaidExitPortal::_ready() {
    add_to_group(GameGroups::INTERACTABLE);
    add_to_group(GROUP);
    InteractDetectionZone::build(this, interact_detection_radius);
    // Starts switched off, which also undoes an activation made before _ready() ran.
    set_raid_active(false);
}

void RaidExitPortal::set_raid_active(bool active) {
    _active = active;
    set_visible(active);
    // Not processing also takes the detection zone out of play.
    set_process_mode(active ? PROCESS_MODE_INHERIT : PROCESS_MODE_DISABLED);
    // Drops a permission left from before, so a portal switched on again stays unusable until
    // can_interact is set anew.
    if (!active) can_interact = false;
}

void RaidExitPortal::interact() {
    if (!can_interact || !_active || get_tree() == nullptr) return;
    if (auto* game = dynamic_cast<Game*>(get_tree()->get_first_node_in_group(GameGroups::GAME)))
        game->end_player_challenge(false);
}
