#pragma once
// An area reports what enters and leaves it. It looks (monitoring) at bodies and at areas that
// let themselves be seen (monitorable); a pair counts when either one's mask holds the other's
// layer. Enters and exits are found once per physics step, in the overlap pass after bodies
// have moved, and each is reported exactly once: an exit also follows when a shape is switched
// off, monitoring is switched off, or either node leaves the tree (that exit is reported at once).

#include <vector>

#include "engine/physics/collision_object_2d.hpp"

class Area2D : public CollisionObject2D {
    QM_CLASS(Area2D, CollisionObject2D)
public:
    Area2D() = default;

    PhysicsObjectKind get_physics_kind() const override { return PhysicsObjectKind::AREA; }

    void set_monitoring(bool enabled);
    bool is_monitoring() const { return _monitoring; }
    void set_monitorable(bool enabled);
    bool is_monitorable() const { return _monitorable; }

    // What the area reports as inside it right now (entered, not yet exited), in entry order.
    std::vector<Area2D*> get_overlapping_areas() const;
    std::vector<Node2D*> get_overlapping_bodies() const;
    bool has_overlapping_areas() const { return !get_overlapping_areas().empty(); }
    bool has_overlapping_bodies() const { return !get_overlapping_bodies().empty(); }
    bool overlaps_area(const Node* area) const;
    bool overlaps_body(const Node* body) const;

    Signal<Area2D*> area_entered;
    Signal<Area2D*> area_exited;
    // Bodies: static, character and rigid bodies, and nodes that own raw static shapes (tile layers).
    Signal<Node2D*> body_entered;
    Signal<Node2D*> body_exited;

    bool _is_monitoring() const override { return _monitoring; }
    bool _is_monitorable() const override { return _monitorable; }
    // Called by the world's overlap pass.
    void _report_overlap(Node2D* other, bool other_is_area, bool entered);

private:
    bool _monitoring = true;
    bool _monitorable = true;
};
