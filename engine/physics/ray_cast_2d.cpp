/*
 * Ties a ray node to the physics world of the scene tree it sits in. Entering the tree registers
 * the ray, and leaving it unregisters the ray and wipes the last result. A cast packs the global
 * transform and the settings into one query and stores the answer, so a changed setting shows in
 * the getters only after the next cast.
 */
#include "engine/physics/ray_cast_2d.hpp"

#include <algorithm>

#include "engine/physics/collision_object_2d.hpp"

RayCast2D::RayCast2D() {
    tree_entered.connect(
        [this]() {
            _world = PhysicsWorld2D::get(get_tree());
            if (_world) _world->_register_ray(this);
        },
        this);
    tree_exiting.connect(
        [this]() {
            if (_world) _world->_unregister_ray(this);
            _world = nullptr;
            _result = PhysicsRayResult();
        },
        this);
}

RayCast2D::~RayCast2D() {
    // Leaving the tree sets _world to null, so this acts only on a ray destroyed while still
    // registered.
    if (_world) _world->_unregister_ray(this);
}

void RayCast2D::set_collision_mask_value(int layer_number, bool value) {
    if (layer_number < 1 || layer_number > 32) return;
    // Layers count from 1 and bits from 0: layer 3 gives 1u << 2 = 4.
    uint32_t bit = 1u << (layer_number - 1);
    _mask = value ? (_mask | bit) : (_mask & ~bit);
}

bool RayCast2D::get_collision_mask_value(int layer_number) const {
    if (layer_number < 1 || layer_number > 32) return false;
    return (_mask >> (layer_number - 1)) & 1u;
}

void RayCast2D::add_exception(const Node* node) {
    if (!node) return;
    if (std::find(_exceptions.begin(), _exceptions.end(), node->get_instance_id()) == _exceptions.end())
        _exceptions.push_back(node->get_instance_id());
}

void RayCast2D::remove_exception(const Node* node) {
    if (!node) return;
    auto it = std::find(_exceptions.begin(), _exceptions.end(), node->get_instance_id());
    if (it != _exceptions.end()) _exceptions.erase(it);
}

Node2D* RayCast2D::get_collider() const {
    if (!_result.hit) return nullptr;
    return object_from_id<Node2D>(_result.collider_id);
}

void RayCast2D::force_raycast_update() {
    if (!_world) {
        _result = PhysicsRayResult();
        return;
    }
    PhysicsRayQueryParameters2D q;
    Transform2D xf = get_global_transform();
    q.from = xf.origin;
    q.to = xf.xform(_target);
    q.collision_mask = _mask;
    q.exclude = _exceptions;
    q.collide_with_areas = _areas;
    q.collide_with_bodies = _bodies;
    q.hit_from_inside = _from_inside;
    if (_exclude_parent) {
        for (Node* n = get_parent(); n; n = n->get_parent())
            if (dynamic_cast<CollisionObject2D*>(n)) {
                // Goes into the query alone, so _exceptions keeps just what callers added.
                q.exclude.push_back(n->get_instance_id());
                break;
            }
    }
    _result = _world->intersect_ray(q);
}

void RayCast2D::_world_update() {
    if (_enabled) force_raycast_update();
}
