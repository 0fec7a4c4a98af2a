/*
 * Builds a punch from one sprite that slides along x, with the hit circle parented to it so that
 * the blow travels with the fist. The constructor makes the nodes and both clips, then hands the
 * nodes to ToolScene through adopt_nodes. Later the class tells which hit window a clip has and
 * sets the hit area's mask on entering the tree.
 */
#include "src/scenes/tools/hand_scene/hand.hpp"

#include "engine/physics/shape_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/tools/melee_tool_parts.hpp"

QM_REGISTER_SCENE(Hand::SCENE_PATH, Hand)

using namespace MeleeToolParts;

Hand::Hand() {
    set_name("Hand");
    Sprite2D* sprite = add_sprite(this, TEXTURE, 1, Vector2(1.0f, 2.5f));
    sprite->set_position(Vector2(4.0f, 0.0f));
    HitArea2D* hit =
        add_hit_area(sprite, std::make_shared<CircleShape2D>(7.0f), Vector2(3.0f, 0.0f), PhysicsLayers::ENEMY_HURT);
    hit->set_damage(PUNCH_DAMAGE);
    Timer* cooldown = add_timer(this, "CooldownTimer", COOLDOWN_SEC);
    AnimationPlayer* anim = add_animation_player(this);

    auto attack = make_clip(ATTACK_LENGTH);
    // The sprite draws back from x 4 to 1, shoots out to 12 by 0.35 s and stays there until 0.42
    // s. The hit window opens at 0.333 s, when linear interpolation has it at about 10.2, so the
    // blow lands near full reach.
    add_offset_x_track(*attack, sprite, "Sprite",
                       {{0.0, 4.0f}, {0.25, 1.0f}, {0.35, 12.0f}, {0.42, 12.0f}, {0.5, 4.0f}});
    add_window_track(*attack, hit, "Sprite/HitArea2D", HIT_WINDOW.start, HIT_WINDOW.end);
    anim->add_animation(ANIM_ATTACK, attack);
    auto reset = make_clip(0.01);
    add_offset_x_track(*reset, sprite, "Sprite", {{0.0, 4.0f}});
    anim->add_animation(ANIM_RESET, reset);

    adopt_nodes(anim, cooldown, nullptr, sprite, hit);
}

void Hand::_enter_tree() {
    ToolScene::_enter_tree();
    if (_hit_area != nullptr) _hit_area->set_collision_mask(PhysicsLayers::ENEMY_HURT);
}

ToolScene::HitWindow Hand::get_hit_window(const std::string& animation) const {
    return animation == ANIM_ATTACK ? HIT_WINDOW : HitWindow{};
}
