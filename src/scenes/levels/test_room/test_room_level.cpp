/*
 * Builds a rectangular room centred on the origin, with solid walls set up once in the constructor
 * and the floor and walls painted separately in _draw. Both work from the same three size
 * constants, so collision and picture stay aligned when these change.
 */
#include "src/scenes/levels/test_room/test_room_level.hpp"

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"

QM_REGISTER_SCENE(TestRoomLevel::SCENE_PATH, TestRoomLevel)

namespace {
void add_wall(Node* parent, Vector2 centre, Vector2 size) {
    auto* body = parent->make_child<StaticBody2D>();
    body->set_name("Wall");
    body->set_position(centre);
    body->set_collision_layer(PhysicsLayers::WALLS);
    // A wall looks for nothing itself; bodies that scan the wall layer run into it.
    body->set_collision_mask(0);
    auto* shape = body->make_child<CollisionShape2D>();
    shape->set_shape(std::make_shared<RectangleShape2D>(size));
}
} // namespace

TestRoomLevel::TestRoomLevel() {
    set_name("TestRoom");
    auto* corpses = make_child<Node2D>();
    corpses->set_name("CorpseLayer");
    auto* ysort = make_child<Node2D>();
    ysort->set_name("YSort");
    ysort->set_y_sort_enabled(true);
    ysort->add_to_group(GameGroups::YSORT);
    auto* enemies = ysort->make_child<Node2D>();
    enemies->set_name("Enemies");
    enemies->set_y_sort_enabled(true);
    auto* walls = make_child<Node2D>();
    walls->set_name("Walls");
    const float w = ROOM_WIDTH, h = ROOM_HEIGHT;
    // Centres lie half a thickness outside the room, so the inner faces sit on its edge: here -144
    // - 8 = -152, covering y -160 to -144. The two extra thicknesses close the corners.
    add_wall(walls, {0, -h / 2 - WALL / 2}, {w + 2 * WALL, WALL});
    add_wall(walls, {0, h / 2 + WALL / 2}, {w + 2 * WALL, WALL});
    add_wall(walls, {-w / 2 - WALL / 2, 0}, {WALL, h});
    add_wall(walls, {w / 2 + WALL / 2, 0}, {WALL, h});
    set_z_index(-1);
}

void TestRoomLevel::_draw() {
    const float w = ROOM_WIDTH, h = ROOM_HEIGHT;
    // Stone floor in a checker of two greys, then the walls' tops and their darker front faces.
    const Color a = Color::from_html("#4A4F5A"), b = Color::from_html("#444953");
    constexpr float tile = 32.0f;
    for (float y = -h / 2; y < h / 2; y += tile)
        for (float x = -w / 2; x < w / 2; x += tile) {
            // Shifting by half the room keeps both sums at zero or above, so the cast rounds the
            // same way throughout and no colour repeats at the centre.
            const bool odd = (int((x + w / 2) / tile) + int((y + h / 2) / tile)) % 2 != 0;
            draw_rect(Rect2(x, y, std::min(tile, w / 2 - x), std::min(tile, h / 2 - y)), odd ? a : b);
        }
    const Color top = Color::from_html("#7A7F8C"), face = Color::from_html("#2E313A");
    draw_rect(Rect2(-w / 2 - WALL, -h / 2 - WALL, w + 2 * WALL, WALL), top);
    // Lies over the floor's first 6 units; the side walls, drawn later, cover its ends.
    draw_rect(Rect2(-w / 2 - WALL, -h / 2, w + 2 * WALL, 6), face);
    draw_rect(Rect2(-w / 2 - WALL, h / 2, w + 2 * WALL, WALL), top);
    draw_rect(Rect2(-w / 2 - WALL, -h / 2, WALL, h), top);
    draw_rect(Rect2(w / 2, -h / 2, WALL, h), top);
}
