#pragma once
// Base of areas and bodies. Its shapes are its direct CollisionShape2D and CollisionPolygon2D
// children. It takes part in its tree's collision world while it is inside the tree and its
// processing is not switched off (process mode DISABLED, itself or inherited).

#include <cstdint>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/scene/node2d.hpp"

class PhysicsWorld2D;

enum class PhysicsObjectKind : uint8_t { AREA, STATIC, CHARACTER, RIGID };

class CollisionObject2D : public Node2D {
    QM_CLASS(CollisionObject2D, Node2D)
public:
    static constexpr uint32_t NO_SLOT = 0xFFFFFFFFu;

    CollisionObject2D();
    ~CollisionObject2D() override;

    // The layers this object is on, and the layers it looks at.
    void set_collision_layer(uint32_t layer);
    uint32_t get_collision_layer() const { return _layer; }
    void set_collision_mask(uint32_t mask);
    uint32_t get_collision_mask() const { return _mask; }
    // Layer numbers 1..32; other numbers log an error and change nothing.
    void set_collision_layer_value(int layer_number, bool value);
    bool get_collision_layer_value(int layer_number) const;
    void set_collision_mask_value(int layer_number, bool value);
    bool get_collision_mask_value(int layer_number) const;

    // True while the object is part of its tree's collision world.
    bool is_in_physics() const { return _slot != NO_SLOT; }
    PhysicsWorld2D* get_physics_world() const { return _world; }

    virtual PhysicsObjectKind get_physics_kind() const = 0;

    // Engine-internal.
    uint32_t _get_physics_slot() const { return _slot; }
    void _set_physics_slot(PhysicsWorld2D* world, uint32_t slot) {
        _world = world;
        _slot = slot;
    }
    virtual bool _is_monitoring() const { return false; }
    virtual bool _is_monitorable() const { return false; }
    virtual Vector2 _get_physics_velocity() const { return Vector2(); }
    bool _has_collision_exception(ObjectID id) const;
    bool _has_collision_exceptions() const { return !_exceptions.empty(); }
    // A child shape changed (added, removed, edited, moved, switched on or off).
    void _shapes_changed();

protected:
    void _on_transform_changed() override;
    // A moving ancestor (or a new place in the tree) moves the object too.
    void _global_transform_invalidated() override;
    void _process_state_changed() override;
    // Layers, masks or monitoring changed: the world reads them again at its next sync.
    void _physics_state_changed();

    std::vector<ObjectID> _exceptions;

private:
    void _update_presence();
    bool _process_disabled() const;

    PhysicsWorld2D* _world = nullptr;
    uint32_t _slot = NO_SLOT;
    uint32_t _layer = 1;
    uint32_t _mask = 1;
};
