/*
 * Declares the building as the meeting point of three roles: the player interacts with it, the
 * inventory screen uses it as an external container, and the placement code sets it up and reads
 * its contents. All three work on the same inventory_data, so an item put in through the screen is
 * at once the roulette's stake.
 */
#pragma once
// RouletteWheel (scene res://scenes/interactable/roulette_wheel/roulette_wheel): the roulette building the
// player places on the home island. Its deposit is one slot that takes only common minerals and is saved
// in its placed-object record; interacting opens the roulette game.

#include <memory>
#include <string>

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "src/resources/containers/container_ui_hooks.hpp"
#include "src/resources/placement/placed_object_node.hpp"
#include "src/scenes/entities/player/player_body.hpp"

class InventoryData;
class Sprite2D;

class RouletteWheel : public StaticBody2D,
                      public PlayerInteractable,
                      public ExternalInventoryOwner,
                      public PlacedObjectNode {
    QM_CLASS(RouletteWheel, StaticBody2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/interactable/roulette_wheel/roulette_wheel";
    static constexpr const char* TEXTURE = "res://assets/Props/roulette_wheel/roulette_wheel";
    static constexpr const char* PLACEABLE_ID = "roulette_wheel";
    static constexpr const char* GROUP = "roulette_wheel";

    // Shared with whoever holds the container; replace it through set_inventory_data() so the
    // change hook follows.
    std::shared_ptr<InventoryData> inventory_data;
    // Empty until a setup method runs, and while it is empty changes are not reported.
    std::string placed_id;
    // Set from outside through set_can_interact(); interact() does nothing while it is false.
    bool can_interact = false;
    // Emitted with the wheel itself as the argument when the roulette's deposit button is pressed.
    Signal<Node*> toggle_inventory;

    RouletteWheel();
    void _ready() override;

    void set_can_interact(bool can) override { can_interact = can; }
    void interact() override;
    std::shared_ptr<InventoryData> get_inventory_data() const override { return inventory_data; }
    void set_inventory_data(std::shared_ptr<InventoryData> inventory) override;
    Signal<Node*>* toggle_inventory_signal() override { return &toggle_inventory; }
    bool can_accept_storage_item(const ItemData& item) const override;
    std::string get_storage_reject_message() const override;
    std::string get_placed_id() const override { return placed_id; }

    void setup_new(const std::string& id, int64_t slot_count) override;
    void setup_from_save(const std::string& id, const Json& entry) override;
    std::shared_ptr<InventoryData> placed_inventory() const override { return inventory_data; }
    void clear_deposit();

private:
    void _bind_change_hook();
    // The inventory that _hook listens to. Weak, so it does not keep a replaced inventory alive.
    std::weak_ptr<InventoryData> _hooked;
    // Kept so the old connection can be cut when the inventory changes.
    Connection _hook;
};
