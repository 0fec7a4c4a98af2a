/*
 * Builds a slot's detection area and lamp, switches the lamp's colour, and tests whether a given
 * marble is in the slot.
 */
#include "src/scenes/minigames/marble_arcade/marble_slot.hpp"

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/line_2d.hpp"
#include "src/scenes/minigames/marble_arcade/marble.hpp"

MarbleSlot::MarbleSlot(int index, Vector2 size) : slot_index(index) {
    set_name("Slot" + std::to_string(index));
    // Raised by half its height, so the origin sits at the slot's foot: a height of 40 covers y
    // from -40 to 0.
    make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(size))->set_position({0, -size.y * 0.5f});
    set_monitorable(false);
    set_monitoring(true);
    // The win light: a lamp across the slot's foot.
    win_light = make_child<Polygon2D>();
    win_light->set_name("WinLight");
    // Leaves 3 units free at each side; a width of 30 gives a lamp from -12 to 12.
    const float half = size.x * 0.5f - 3.0f;
    win_light->set_polygon({{-half, -6}, {half, -6}, {half, -2}, {-half, -2}});
    win_light->set_color(UNLIT);
}

void MarbleSlot::set_lit(bool lit) {
    _lit = lit;
    win_light->set_color(lit ? LIT : UNLIT);
}

bool MarbleSlot::overlaps_marble(Marble* marble) const {
    if (marble == nullptr) return false;
    for (Node2D* body : get_overlapping_bodies())
        if (body == marble) return true;
    // Distance also accepts a marble that the overlap list does not contain.
    return marble->get_global_position().distance_to(get_global_position()) <= CENTRE_REACH;
}
