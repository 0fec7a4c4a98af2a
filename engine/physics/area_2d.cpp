/*
 * Answers overlap queries from the physics world's records and turns the world's reports into
 * signals. The area keeps no overlap list itself: queries hand its physics slot to the world, and
 * come back empty or false while it has no world or is not in physics.
 */
#include "engine/physics/area_2d.hpp"

#include "engine/physics/physics_world_2d.hpp"

void Area2D::set_monitoring(bool enabled) {
    // Setting the same value again returns early, so the physics state is not notified for
    // nothing.
    if (_monitoring == enabled) return;
    _monitoring = enabled;
    _physics_state_changed();
}

void Area2D::set_monitorable(bool enabled) {
    if (_monitorable == enabled) return;
    _monitorable = enabled;
    _physics_state_changed();
}

std::vector<Area2D*> Area2D::get_overlapping_areas() const {
    std::vector<Area2D*> out;
    if (!get_physics_world() || !is_in_physics()) return out;
    for (Node2D* n : get_physics_world()->_area_overlaps(_get_physics_slot(), true))
        if (auto* a = dynamic_cast<Area2D*>(n)) out.push_back(a);
    return out;
}

std::vector<Node2D*> Area2D::get_overlapping_bodies() const {
    if (!get_physics_world() || !is_in_physics()) return {};
    return get_physics_world()->_area_overlaps(_get_physics_slot(), false);
}

bool Area2D::overlaps_area(const Node* area) const {
    if (!area || !get_physics_world() || !is_in_physics() || !dynamic_cast<const Area2D*>(area)) return false;
    return get_physics_world()->_area_overlaps_node(_get_physics_slot(), area->get_instance_id());
}

bool Area2D::overlaps_body(const Node* body) const {
    // Areas are turned away here because the world is asked by instance id alone, which does not
    // say which kind was meant.
    if (!body || !get_physics_world() || !is_in_physics() || dynamic_cast<const Area2D*>(body)) return false;
    return get_physics_world()->_area_overlaps_node(_get_physics_slot(), body->get_instance_id());
}

void Area2D::_report_overlap(Node2D* other, bool other_is_area, bool entered) {
    if (other_is_area) {
        // Unchecked cast: the caller must pass other_is_area as true only for a real Area2D.
        auto* area = static_cast<Area2D*>(other);
        if (entered)
            area_entered.emit(area);
        else
            area_exited.emit(area);
    } else if (entered) {
        body_entered.emit(other);
    } else {
        body_exited.emit(other);
    }
}
