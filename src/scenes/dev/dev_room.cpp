#include "src/scenes/dev/dev_room.hpp"

#include <memory>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/line_2d.hpp"
#include "engine/scene/node2d.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/resources/services/physics_layers.hpp"

namespace DevRoom {

void add_walls(Node* parent, Vector2 size, float thickness, const char* colour) {
    const Rect2 walls[] = {{{0, 0}, {size.x, thickness}},
                           {{0, size.y - thickness}, {size.x, thickness}},
                           {{0, 0}, {thickness, size.y}},
                           {{size.x - thickness, 0}, {thickness, size.y}}};
    const Color look_colour = Color::from_html(colour);
    for (const Rect2& w : walls) {
        auto* body = parent->make_child<StaticBody2D>();
        body->set_collision_layer(PhysicsLayers::WALLS);
        body->set_position(w.position + w.size * 0.5f);
        body->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(w.size));
        auto* look = body->make_child<Polygon2D>();
        const Vector2 h = w.size * 0.5f;
        look->set_polygon({{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}});
        look->set_color(look_colour);
    }
}

Node2D* add_level_layers(Node* level, bool with_effects) {
    if (with_effects) {
        auto* effects = level->make_child<Node2D>();
        effects->set_name(DamageFloaterUtil::WORLD_EFFECTS_NODE);
        effects->set_z_index(DamageFloaterUtil::FLOATER_Z_INDEX);
    }
    auto* ysort = level->make_child<Node2D>();
    ysort->set_name("YSort");
    ysort->set_y_sort_enabled(true);
    ysort->make_child<Node2D>()->set_name("Enemies");
    level->make_child<Node2D>()->set_name("CorpseLayer");
    return ysort;
}

} // namespace DevRoom
