#pragma once
// Chest (scene res://scenes/interactable/chest/chest): a plain chest that shows the inventory its owner
// hands it. Interacting asks for the inventory screen with the chest as its external container (the
// `toggle_inventory` signal, which the container service forwards to the screen host); the screen opens
// the lid when it attaches the chest and closes it when it lets go. The chest saves nothing itself. It is
// the base of the placed storage chest and of the endless worlds' treasure chests; the main menu keeps
// hidden ones as owners of its menu containers.
//
// Scene: "Sprite" (closed and open frames), "AnimationPlayer" with "open" and "closed" (running while the
// game is paused, since the inventory screen pauses it as it opens a chest), a small collision box and the
// interact detection zone.

#include <memory>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "src/resources/containers/container_ui_hooks.hpp"
#include "src/scenes/entities/player/player_body.hpp"

class AnimationPlayer;
class CollisionShape2D;
class InventoryData;
class Sprite2D;

class Chest : public StaticBody2D, public PlayerInteractable, public ExternalInventoryOwner {
    QM_CLASS(Chest, StaticBody2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/interactable/chest/chest";
    static constexpr const char* TEXTURE = "res://assets/Props/chest/chest";
    static constexpr float DEFAULT_DETECTION_RADIUS = 22.0f;

    // The contents shown as external container; a scene may give a default (`default_inventory_path`).
    std::shared_ptr<InventoryData> inventory_data;
    // An inventory template (res://scenes/... ) the chest starts with when none was handed over.
    std::string default_inventory_path;
    bool can_interact = false;
    bool is_open = false;
    float interact_detection_radius = DEFAULT_DETECTION_RADIUS;

    // Emitted by `interact` with the chest itself.
    Signal<Node*> toggle_inventory;

    Chest();
    void _ready() override;

    // PlayerInteractable.
    void set_can_interact(bool can) override { can_interact = can; }
    // Asks for the screen (toggle_inventory) while the player has this chest as target.
    void interact() override;
    // Lid shut ("closed"), no sound; nothing when already shut (the player walking away, the screen letting go).
    void close_chest() override;
    // Lid open ("open") with the chest sound; nothing when already open.
    void open_chest() override;

    // ExternalInventoryOwner.
    std::shared_ptr<InventoryData> get_inventory_data() const override { return inventory_data; }
    void set_inventory_data(std::shared_ptr<InventoryData> inventory) override;
    Signal<Node*>* toggle_inventory_signal() override { return &toggle_inventory; }

    AnimationPlayer* get_animation_player() const { return _anim; }
    Sprite2D* get_sprite() const { return _sprite; }

protected:
    // Builds the sprite from a two-frame sheet (closed, open), the lid clips and the collision box.
    void _build_body(const char* texture, Vector2 box_size);
    // Called when the inventory changes hands (the placed chest binds its save hook). Default: nothing.
    virtual void _on_inventory_assigned() {}

    Sprite2D* _sprite = nullptr;
    AnimationPlayer* _anim = nullptr;
    CollisionShape2D* _box = nullptr;
};
