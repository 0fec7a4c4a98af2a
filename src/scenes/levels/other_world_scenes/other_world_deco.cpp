/*
 * Prepares a prop in two steps: the constructor makes the child nodes under fixed names, and
 * `setup` finds them again by those names, so a rename must be made in both places. `setup` then
 * gives the sprite its part of the sheet and switches the body's layers and shape off.
 */
#include "src/scenes/levels/other_world_scenes/other_world_deco.hpp"

#include "engine/core/log.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"

QM_REGISTER_SCENE(OtherWorldDeco::SCENE_PATH, OtherWorldDeco)

OtherWorldDeco::OtherWorldDeco() {
    set_name("OtherWorldDeco");
    make_child<Sprite2D>()->set_name("Sprite");
    auto* body = make_child<StaticBody2D>();
    body->set_name("Body");
    auto* shape = body->make_child<CollisionShape2D>();
    shape->set_name("Shape");
    auto rect = std::make_shared<RectangleShape2D>();
    rect->set_size({10.0f, 6.0f});
    shape->set_shape(rect);
}

void OtherWorldDeco::setup(const Ref<Texture2D>& sheet, Rect2 region, Vector2i cell, bool blocks_navigation,
                           bool centered) {
    (void)blocks_navigation;
    (void)centered;
    add_to_group(PROP_GROUP);
    set_meta(NAV_CELL_META, Variant(cell));
    set_y_sort_enabled(true);
    auto* sprite = dynamic_cast<Sprite2D*>(get_node_or_null("Sprite"));
    auto* body = dynamic_cast<StaticBody2D*>(get_node_or_null("Body"));
    auto* shape = body != nullptr ? dynamic_cast<CollisionShape2D*>(body->get_node_or_null("Shape")) : nullptr;
    if (sprite == nullptr) {
        push_error("OtherWorldDeco: the decoration scene has no Sprite child.");
        return;
    }
    sprite->set_texture(sheet);
    sprite->set_region_enabled(true);
    sprite->set_region_rect(region);
    sprite->set_centered(false);
    // With centring off the offset places the region's top left corner: a 16 by 24 region gets
    // (-8, -24), which puts the middle of its bottom edge on the node's own position.
    sprite->set_offset({-region.size.x / 2.0f, -region.size.y});
    if (body != nullptr) {
        // With layer and mask at 0 the body is on no layer and looks for none; the disabled shape
        // below switches it off a second time.
        body->set_collision_layer(0);
        body->set_collision_mask(0);
    }
    if (shape != nullptr) shape->set_disabled(true);
}
