/*
 * Builds a pickup for an item and quantity, adds it to the parent and throws it at a random speed.
 * Both public functions only choose the angle and the delay and share one helper for the rest. The
 * random draws come in a fixed order, angle first and then speed, so a seeded generator repeats
 * the same drops.
 */
#include "src/scenes/entities/pick_up_object/pickup_spawner.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/scenes/entities/pick_up_object/pick_up.hpp"

namespace PickupSpawner {

namespace {
PickUp* spawn_at_angle(Node* parent, Vector2 position, const std::shared_ptr<ItemData>& item, int64_t quantity,
                       double angle, double delay_sec, RandomNumberGenerator& rng) {
    if (parent == nullptr || item == nullptr || quantity < 1) return nullptr;
    auto pickup = std::make_unique<PickUp>();
    auto slot = std::make_shared<SlotData>(item, 1);
    slot->set_pickup_quantity(quantity); // a drop may hold more than one stack's worth
    // The stack is set before the pickup enters the tree, so _ready already finds an item to draw.
    pickup->set_slot_data(std::move(slot));
    PickUp* added = parent->add_child(std::move(pickup));
    added->set_global_position(position);
    const double speed = rng.randf_range(SPEED_MIN, SPEED_MAX);
    const Vector2 dir{float(std::cos(angle)), float(std::sin(angle))};
    if (delay_sec <= 0.0) {
        added->launch(dir, speed);
        return added;
    }
    // The pickup lies visible at its source until the delay is over and may be freed in that time,
    // hence the weak reference.
    WeakRef<PickUp> weak(added);
    if (SceneTree* tree = added->get_tree())
        tree->create_timer(delay_sec, false)->timeout.connect([weak, dir, speed] {
            if (PickUp* p = weak.get(); p != nullptr && !p->is_queued_for_deletion()) p->launch(dir, speed);
        });
    return added;
}
} // namespace

PickUp* spawn_fanned(Node* parent, Vector2 position, const std::shared_ptr<ItemData>& item, int64_t quantity, int index,
                     int total, RandomNumberGenerator& rng) {
    // Index 1 of 4 gives 1.57 rad, so 1.07 to 2.07 with the jitter, and a delay of 0.05 s. The
    // lower bound on total prevents a division by zero.
    const double angle = (2.0 * M_PI / double(std::max(total, 1))) * double(index) + rng.randf_range(-0.5, 0.5);
    return spawn_at_angle(parent, position, item, quantity, angle, LAUNCH_STAGGER_SEC * std::max(index, 0), rng);
}

PickUp* spawn_scattered(Node* parent, Vector2 position, const std::shared_ptr<ItemData>& item, int64_t quantity,
                        RandomNumberGenerator& rng) {
    return spawn_at_angle(parent, position, item, quantity, rng.randf_range(0.0, 2.0 * M_PI), 0.0, rng);
}

} // namespace PickupSpawner
