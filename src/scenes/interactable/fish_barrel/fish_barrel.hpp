#pragma once
// FishBarrel (scene res://scenes/interactable/fish_barrel/fish_barrel, item
// res://resources/items/placeables/fish_barrel): a placed container for fish and nothing else. Caught fish
// keep their weight and length in its slots; every change is written into its placed-object record, and
// the butchery finds barrels by the group "fish_barrel". A new barrel has the placeable's slot count (64 by
// default), one rebuilt from its record the larger of 64 and the saved count. "open" and "closed" show the
// lid; opening plays the barrel's sound once.

#include <memory>
#include <string>

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "src/resources/containers/container_ui_hooks.hpp"
#include "src/resources/placement/placed_object_node.hpp"
#include "src/scenes/entities/player/player_body.hpp"

class AnimationPlayer;
class InventoryData;
class Sprite2D;

class FishBarrel : public StaticBody2D,
                   public PlayerInteractable,
                   public ExternalInventoryOwner,
                   public PlacedObjectNode {
    QM_CLASS(FishBarrel, StaticBody2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/interactable/fish_barrel/fish_barrel";
    static constexpr const char* ITEM_PATH = "res://resources/items/placeables/fish_barrel";
    static constexpr const char* TEXTURE = "res://assets/Props/fish_barrel/fish_barrel";
    static constexpr const char* GROUP = "fish_barrel";
    static constexpr const char* PLACEABLE_ID = "fish_barrel";
    static constexpr int64_t DEFAULT_SLOT_COUNT = 64;
    static constexpr const char* REJECT_MESSAGE = "鱼桶只能存放鱼类";
    static constexpr float DETECTION_RADIUS = 22.0f;

    Signal<Node*> toggle_inventory;
    std::shared_ptr<InventoryData> inventory_data;
    std::string placed_id;
    bool can_interact = false;
    bool is_open = false;

    FishBarrel();
    void _ready() override;

    // PlacedObjectNode: placement calls `setup_new`, loading a level `setup_from_save`.
    void setup_new(const std::string& id, int64_t slot_count) override;
    void setup_from_save(const std::string& id, const Json& entry) override;
    std::shared_ptr<InventoryData> placed_inventory() const override { return inventory_data; }

    // PlayerInteractable.
    void set_can_interact(bool can) override { can_interact = can; }
    void interact() override;
    void close_chest() override;
    // ExternalInventoryOwner.
    void open_chest() override;
    std::shared_ptr<InventoryData> get_inventory_data() const override { return inventory_data; }
    void set_inventory_data(std::shared_ptr<InventoryData> inventory) override;
    Signal<Node*>* toggle_inventory_signal() override { return &toggle_inventory; }
    bool can_accept_storage_item(const ItemData& item) const override { return accepts(&item); }
    std::string get_storage_reject_message() const override;
    std::string get_placed_id() const override { return placed_id; }

    static bool accepts(const ItemData* item);
    AnimationPlayer* get_animation_player() const { return _anim; }

private:
    void _bind();
    void _on_inventory_updated();

    Sprite2D* _sprite = nullptr;
    AnimationPlayer* _anim = nullptr;
    std::weak_ptr<InventoryData> _hooked;
    Connection _hook;
};
