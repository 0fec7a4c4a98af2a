#pragma once
// A ray from the node's position to target_position (local coordinates), cast once per physics
// step at the end of the world's step, or at once with force_raycast_update().

#include <vector>

#include "engine/physics/physics_world_2d.hpp"
#include "engine/scene/node2d.hpp"

class RayCast2D : public Node2D {
    QM_CLASS(RayCast2D, Node2D)
public:
    RayCast2D();
    ~RayCast2D() override;

    void set_enabled(bool e) { _enabled = e; }
    bool is_enabled() const { return _enabled; }
    void set_target_position(Vector2 p) { _target = p; }
    Vector2 get_target_position() const { return _target; }
    void set_collision_mask(uint32_t m) { _mask = m; }
    uint32_t get_collision_mask() const { return _mask; }
    void set_collision_mask_value(int layer_number, bool value);
    bool get_collision_mask_value(int layer_number) const;
    // The nearest collision object above the ray is left out (on by default).
    void set_exclude_parent_body(bool e) { _exclude_parent = e; }
    bool get_exclude_parent_body() const { return _exclude_parent; }
    void set_collide_with_areas(bool c) { _areas = c; }
    bool is_collide_with_areas_enabled() const { return _areas; }
    void set_collide_with_bodies(bool c) { _bodies = c; }
    bool is_collide_with_bodies_enabled() const { return _bodies; }
    void set_hit_from_inside(bool h) { _from_inside = h; }
    bool is_hit_from_inside_enabled() const { return _from_inside; }

    void add_exception(const Node* node);
    void remove_exception(const Node* node);
    void clear_exceptions() { _exceptions.clear(); }

    void force_raycast_update();
    // The last cast hit something that still exists.
    bool is_colliding() const { return _result.hit && is_instance_valid(_result.collider_id); }
    // nullptr when nothing was hit or the collider has been freed since.
    Node2D* get_collider() const;
    ObjectID get_collider_id() const { return _result.collider_id; }
    int get_collider_shape() const { return _result.shape; }
    Vector2 get_collision_point() const { return _result.position; }
    Vector2 get_collision_normal() const { return _result.normal; }

    // Called by the world once per physics step.
    void _world_update();

private:
    PhysicsWorld2D* _world = nullptr;
    PhysicsRayResult _result;
    std::vector<ObjectID> _exceptions;
    Vector2 _target{0.0f, 50.0f};
    uint32_t _mask = 1;
    bool _enabled = true;
    bool _exclude_parent = true;
    bool _areas = false;
    bool _bodies = true;
    bool _from_inside = false;
};
