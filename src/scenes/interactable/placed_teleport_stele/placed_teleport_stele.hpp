#pragma once
// PlacedTeleportStele (scene res://scenes/interactable/placed_teleport_stele/placed_teleport_stele): the
// building the player places on the own island. Interacting opens the list of destinations (the deep
// jungle, the other world, heaven, each unlocked by progress and locked while an island challenge runs)
// and an entry that picks the stele up again. A chosen destination is checked again and then requested on
// the event bus; the game scene carries it out.

#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "src/resources/placement/placed_object_node.hpp"
#include "src/scenes/entities/player/player_body.hpp"

class PlacedTeleportStele : public StaticBody2D, public PlayerInteractable, public PlacedObjectNode {
    QM_CLASS(PlacedTeleportStele, StaticBody2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/interactable/placed_teleport_stele/placed_teleport_stele";
    static constexpr const char* ITEM_PATH = "res://resources/items/placeables/teleport_stele";
    static constexpr const char* PLACED_OBJECT_GROUP = "placed_object";
    static constexpr const char* MSG_CHALLENGE = "岛屿挑战中无法传送";
    static constexpr const char* MSG_PICKED_UP = "已收起传送石碑";
    static constexpr const char* MSG_CANNOT_PICK_UP = "无法收起";
    static constexpr const char* MSG_BACKPACK_FULL = "背包已满，无法收起";
    static constexpr double TOAST_SEC = 2.2;

    float interact_detection_radius = 40.0f;
    std::string placed_id;
    bool can_interact = false;

    struct Destination {
        std::string id;
        std::string label;
        std::string description;
        bool locked = false;
        std::string reason;
    };

    PlacedTeleportStele();
    void _ready() override;

    void setup_new(const std::string& id, int64_t slot_count) override;
    void setup_from_save(const std::string& id, const Json& record) override;
    bool decides_own_pickup() const override { return true; }
    bool can_pickup_placed_object() const override { return true; }
    void set_can_interact(bool can) override { can_interact = can; }
    void interact() override;

    // The three destinations with their locks as they stand now.
    static std::vector<Destination> destinations();
    // Re-checks and sends the destination's request (warning toasts when it is locked).
    void teleport(const std::string& destination_id);
    void pick_up();
};
