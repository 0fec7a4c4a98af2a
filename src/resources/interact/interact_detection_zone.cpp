/*
 * Builds one passive circular trigger area under an owner, which other areas can detect while it
 * looks for nothing itself.
 */
#include "src/resources/interact/interact_detection_zone.hpp"

#include <memory>

#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"

namespace InteractDetectionZone {

Area2D* build(Node* owner, float radius) {
    if (owner == nullptr || radius <= 0.0f) return nullptr;
    // An existing zone is returned as it is, so calling again with another radius does not resize
    // it.
    if (auto* existing = dynamic_cast<Area2D*>(owner->find_child(NODE_NAME, false))) return existing;
    auto* zone = owner->make_child<Area2D>();
    zone->set_name(NODE_NAME);
    zone->set_collision_layer(PhysicsLayers::INTERACTABLES);
    zone->set_collision_mask(0);
    zone->set_monitoring(false);
    zone->set_monitorable(true);
    zone->add_to_group(GameGroups::INTERACTABLE_ZONE);
    // Stores the instance id, not a pointer, so a reader has to look the owner up.
    zone->set_meta(OWNER_META, Variant(owner->get_instance_id()));
    zone->make_child<CollisionShape2D>()->set_shape(std::make_shared<CircleShape2D>(radius));
    return zone;
}

} // namespace InteractDetectionZone
