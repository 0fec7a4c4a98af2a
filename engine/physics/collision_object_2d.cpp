/*
 * Keeps a scene node's membership of the collision world in step with the tree: the node registers
 * when it is inside the tree with processing enabled, and unregisters when it leaves, is disabled
 * or is destroyed. _slot tells whether it is a member, and each notification checks it first, so
 * edits made outside the world only change the fields here. Inside the world, moves, shape edits
 * and layer or mask edits are passed on as separate marks on that slot.
 */
#include "engine/physics/collision_object_2d.hpp"

#include <algorithm>
#include <string>

#include "engine/core/log.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/scene/scene_tree.hpp"

CollisionObject2D::CollisionObject2D() {
    _add_kind(KIND_COLLISION_OBJECT);
    // Signals rather than the _enter_tree/_exit_tree overrides, so that subclasses that
    // override those without calling up still take part in the world.
    tree_entered.connect([this]() { _update_presence(); }, this);
    tree_exiting.connect(
        [this]() {
            if (_world && _slot != NO_SLOT) _world->_unregister(this);
        },
        this);
}

CollisionObject2D::~CollisionObject2D() {
    // Without this the world would keep a slot for an object that no longer exists.
    if (_world && _slot != NO_SLOT) _world->_unregister(this);
}

bool CollisionObject2D::_process_disabled() const { return _effective_process_mode() == PROCESS_MODE_DISABLED; }

// Acts only when wanted and actual membership differ, so it can be called after any change that
// might matter. With no world to join, the object simply stays out.
void CollisionObject2D::_update_presence() {
    bool want = is_inside_tree() && !_process_disabled();
    if (want && _slot == NO_SLOT) {
        PhysicsWorld2D* world = PhysicsWorld2D::get(get_tree());
        if (!world) return;
        world->_register(this);
    } else if (!want && _slot != NO_SLOT) {
        if (_world) _world->_unregister(this);
    }
}

void CollisionObject2D::_on_transform_changed() {
    if (_world && _slot != NO_SLOT) _world->_mark_moved(_slot);
}

void CollisionObject2D::_global_transform_invalidated() {
    if (_world && _slot != NO_SLOT) _world->_mark_moved(_slot);
}

void CollisionObject2D::_process_state_changed() {
    // Outside the tree there is nothing to settle yet; tree_entered runs the same check later.
    if (is_inside_tree()) _update_presence();
}

void CollisionObject2D::_shapes_changed() {
    if (_world && _slot != NO_SLOT) _world->_mark_shapes_changed(_slot);
}

void CollisionObject2D::_physics_state_changed() {
    if (_world && _slot != NO_SLOT) _world->_mark_state_changed(_slot);
}

void CollisionObject2D::set_collision_layer(uint32_t layer) {
    if (_layer == layer) return;
    _layer = layer;
    _physics_state_changed();
}

void CollisionObject2D::set_collision_mask(uint32_t mask) {
    if (_mask == mask) return;
    _mask = mask;
    _physics_state_changed();
}

namespace {
// Guards the shifts by n - 1 in the callers: 0 or 33 would shift a 32-bit value by -1 or 32, which
// is undefined.
bool valid_layer_number(int n, const char* what) {
    if (n >= 1 && n <= 32) return true;
    push_error(std::string("CollisionObject2D: ") + what + " layer number must be between 1 and 32, got " +
               std::to_string(n));
    return false;
}
} // namespace

void CollisionObject2D::set_collision_layer_value(int layer_number, bool value) {
    if (!valid_layer_number(layer_number, "collision")) return;
    // Layer 3 gives 1u << 2 = 4, so switching it off in a layer value of 5 leaves 1.
    uint32_t bit = 1u << (layer_number - 1);
    set_collision_layer(value ? (_layer | bit) : (_layer & ~bit));
}

bool CollisionObject2D::get_collision_layer_value(int layer_number) const {
    if (!valid_layer_number(layer_number, "collision")) return false;
    return (_layer >> (layer_number - 1)) & 1u;
}

void CollisionObject2D::set_collision_mask_value(int layer_number, bool value) {
    if (!valid_layer_number(layer_number, "mask")) return;
    uint32_t bit = 1u << (layer_number - 1);
    set_collision_mask(value ? (_mask | bit) : (_mask & ~bit));
}

bool CollisionObject2D::get_collision_mask_value(int layer_number) const {
    if (!valid_layer_number(layer_number, "mask")) return false;
    return (_mask >> (layer_number - 1)) & 1u;
}

bool CollisionObject2D::_has_collision_exception(ObjectID id) const {
    return std::find(_exceptions.begin(), _exceptions.end(), id) != _exceptions.end();
}
