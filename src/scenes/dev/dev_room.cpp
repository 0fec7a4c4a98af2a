/*
 * Furnishes a test room in code: walls, named layers, a player and an inventory screen.
 * add_level_layers returns the y-sorted node that add_player takes as its parent, and
 * add_inventory_screen reads the two inventories add_player gave the player, so they are called in
 * that order. No state is kept between calls: new nodes go under the parent passed in.
 */
#include "src/scenes/dev/dev_room.hpp"

#include <memory>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/line_2d.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"

namespace DevRoom {

// The top and bottom walls run the full width and the side walls the full height, so they overlap
// in the corners. In a 200 by 100 room with thickness 10, the bottom wall starts at (0, 90),
// measures 200 by 10, and has its body at (100, 95).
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
        // The polygon is laid out about the body's origin, the wall's centre, so its corners lie
        // half the size to either side.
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

ObjectID add_player(Node2D* ysort, std::shared_ptr<InventoryData> backpack, Vector2 at) {
    std::unique_ptr<Node> made = SceneRegistry::instantiate(Player::SCENE_PATH);
    // The cast pointer does not own the node; made does, so the early return destroys whatever was
    // instantiated.
    auto* player = dynamic_cast<Player*>(made.get());
    if (player == nullptr) return {};
    player->set_inventory_data(std::move(backpack));
    auto equip = std::make_shared<InventoryDataEquip>();
    equip->ensure_slot_count();
    player->set_equip_inventory_data(equip);
    player->set_position(at);
    const ObjectID id = player->get_instance_id();
    // The player joins ysort with both inventories and its position already set.
    ysort->add_child(std::move(made));
    return id;
}

InventoryInterface* add_inventory_screen(CanvasLayer* ui, Player* player) {
    std::unique_ptr<Node> made = SceneRegistry::instantiate(InventoryInterface::SCENE_PATH);
    auto* screen = dynamic_cast<InventoryInterface*>(made.get());
    // A null player also gives null, and the screen just made is destroyed with made.
    if (screen == nullptr || player == nullptr) return nullptr;
    ui->add_child(std::move(made));
    screen->set_player_inventory_data(player->get_inventory_data());
    screen->set_equip_inventory_data(player->get_equip_inventory_data());
    screen->set_allow_world_drop(false);
    screen->hide();
    return screen;
}

} // namespace DevRoom
