/*
 * Assembles the axe from the shared melee parts and registers it under two scene paths, the second
 * with a different sprite texture. The constructor creates the sprite, hit area, cooldown timer
 * and animation player, writes the attack and reset clips against them, then hands the nodes to
 * the base class through adopt_nodes(). The overrides below supply the swing's hit window and the
 * wielder's speed factor.
 */
#include "src/scenes/tools/axe_scene/axe.hpp"

#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/melee_tool_parts.hpp"

QM_REGISTER_SCENE(Axe::SCENE_PATH, Axe)

namespace {

// The minotaur's giant axe: the axe with the minotaur's in-hand sheet.
const bool minotaur_axe_registered = [] {
    // Initialising the constant performs the registration. The factory swaps the texture after the
    // Axe constructor has run, so clips, hit shape and cooldown stay the same as the plain axe's.
    SceneRegistry::register_scene(Axe::MINOTAUR_AXE_SCENE_PATH, [] {
        auto tool = std::make_unique<Axe>();
        tool->set_name("MinotaurAxe");
        if (Sprite2D* sprite = tool->get_sprite()) sprite->set_texture(TextureLoader::load(Axe::MINOTAUR_AXE_TEXTURE));
        return std::unique_ptr<Node>(std::move(tool));
    });
    return true;
}();
} // namespace

using namespace MeleeToolParts;

Axe::Axe() {
    set_name("Axe");
    Sprite2D* sprite = add_sprite(this, TEXTURE, SKIN_FRAME_COUNT, Vector2(1.0f, 9.0f));
    sprite->set_rotation(float(Math::deg_to_rad(-45.0)));
    HitArea2D* hit = add_hit_area(this, std::make_shared<RectangleShape2D>(Vector2(16.0f, 18.0f)), Vector2(12.0f, 0.0f),
                                  PhysicsLayers::PLAYER_HIT_MASK);
    Timer* cooldown = add_timer(this, "CooldownTimer", base_cooldown);
    AnimationPlayer* anim = add_animation_player(this);

    // Raised over the shoulder, then one heavy chop through the window.
    auto attack = make_clip(ATTACK_LENGTH);
    // Starts and ends at -45 degrees, the resting angle set above, so repeated swings join without
    // a jump.
    add_rotation_track(*attack, sprite, "Sprite",
                       {{0.0, -45.0f}, {0.22, -130.0f}, {0.28, -90.0f}, {0.34, 10.0f}, {0.39, 40.0f}, {0.5, -45.0f}});
    // Opens just before the -90 degree key at 0.28 s and closes just before the 40 degree key at
    // 0.39 s. get_hit_window() reports the same constants, so change both through HIT_WINDOW.
    add_window_track(*attack, hit, "HitArea2D", HIT_WINDOW.start, HIT_WINDOW.end);
    anim->add_animation(ANIM_ATTACK, attack);
    auto reset = make_clip(0.01);
    add_rotation_track(*reset, sprite, "Sprite", {{0.0, -45.0f}});
    anim->add_animation(ANIM_RESET, reset);

    adopt_nodes(anim, cooldown, nullptr, sprite, hit);
}

double Axe::get_wielder_attack_speed_multiplier() const {
    auto* player = dynamic_cast<PlayerBody*>(get_wielder());
    // The cast also gives null when there is no wielder, which leaves the neutral factor 1.0.
    return player != nullptr ? player->get_attack_speed_multiplier() : 1.0;
}

ToolScene::HitWindow Axe::get_hit_window(const std::string& animation) const {
    return animation == ANIM_ATTACK ? HIT_WINDOW : HitWindow{};
}
