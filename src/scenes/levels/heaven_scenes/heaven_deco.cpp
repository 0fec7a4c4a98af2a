/*
 * Creates a prop's children under fixed names in the constructor, which setup later looks up, so
 * both must use the same names.
 */
#include "src/scenes/levels/heaven_scenes/heaven_deco.hpp"

#include "engine/core/log.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/scene/sprite_2d.hpp"

HeavenDeco::HeavenDeco() {
    set_name("HeavenDeco");
    make_child<Sprite2D>()->set_name("Sprite2D");
    auto* body = make_child<StaticBody2D>();
    body->set_name("StaticBody2D");
    body->make_child<CollisionShape2D>()->set_name("CollisionShape2D");
}

void HeavenDeco::setup(const Ref<Texture2D>& texture, Rect2 region, Vector2i cell, bool, bool) {
    // The group, the cell and the sorting are set before the sprite check, so they hold even when
    // setup stops there.
    add_to_group(PROP_GROUP);
    set_meta(NAV_CELL_META, cell);
    set_y_sort_enabled(true);
    auto* sprite = dynamic_cast<Sprite2D*>(find_child("Sprite2D", false));
    if (sprite == nullptr) {
        push_error("HeavenDeco: the prop has no sprite \"Sprite2D\"");
        return;
    }
    sprite->set_texture(texture);
    sprite->set_region_enabled(true);
    sprite->set_region_rect(region);
    sprite->set_centered(false);
    // With centring off, the offset places the region's top left corner: a 32 by 48 region gets
    // (-16, -48).
    sprite->set_offset(Vector2(-region.size.x / 2.0f, -region.size.y));
    sprite->set_z_as_relative(true);
    if (auto* body = dynamic_cast<StaticBody2D*>(find_child("StaticBody2D", false))) {
        body->set_collision_layer(0);
        body->set_collision_mask(0);
        if (auto* shape = dynamic_cast<CollisionShape2D*>(body->find_child("CollisionShape2D", false)))
            shape->set_disabled(true);
    }
}
