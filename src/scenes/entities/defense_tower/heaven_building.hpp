#pragma once
// HeavenBuilding: what the three heaven defence buildings share (the light defence tower, the healing
// tower, the stone wall). A building is a friendly structure (HeavenStructure) that is also a placed
// object: its record in the placed-object manager carries only the common fields, its stats come from
// HeavenBuildingManager at the level of its kind (every spawn starts at full health), and it follows the
// manager's `building_level_changed` keeping its health fraction. The player manages it through its
// popup (PlacedBuildingInteract): view, move, pick up. Destroyed, it drops its record; the item is lost.
//
// Groups after set-up: the kind's own group, "placed_object" and "interactable"; not "enemy".

#include <cstdint>
#include <string>

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "src/resources/placement/placed_object_node.hpp"
#include "src/scenes/entities/defense_tower/heaven_structure.hpp"
#include "src/scenes/entities/player/player_body.hpp"

class HeavenBuilding : public HeavenStructure, public PlayerInteractable, public PlacedObjectNode {
    QM_CLASS(HeavenBuilding, HeavenStructure)
public:
    static constexpr float INTERACT_RADIUS = 26.0f;

    bool can_interact = false;

    // The kind's placeable id, display name and own group.
    virtual const char* placeable_id() const = 0;
    virtual const char* display_name() const = 0;
    virtual const char* own_group() const = 0;

    void setup_new(const std::string& id, int64_t slot_count) override;
    void setup_from_save(const std::string& id, const Json& record) override;
    bool decides_own_pickup() const override { return true; }
    bool can_pickup_placed_object() const override { return true; }
    const std::string& get_placed_id() const { return _placed_id; }

    void set_can_interact(bool can) override { can_interact = can; }
    // Opens the building's popup while it is the player's target and has a record.
    void interact() override;

    // Applies the stats of a level (the kind's stored level at set-up, the signalled one afterwards).
    void apply_level_stats(int64_t level, bool keep_health_fraction);

protected:
    HeavenBuilding() : HeavenStructure(true) {}
    void _on_structure_ready() override;
    void _on_destroyed() override;
    // The kind's own stats beside the health. Default: nothing.
    virtual void _apply_kind_stats(const Json& stats) { (void)stats; }
    // The kind's own set-up after the common one. Default: nothing.
    virtual void _on_building_ready() {}

    std::string _placed_id;

private:
    Connection _level_connection;
};
