#pragma once
// PlacedWeaponRack (scene res://scenes/interactable/placed_weapon_rack/placed_weapon_rack): a rack on the
// home island with six slots for weapons and tools, drawn in one horizontal row with their star outline
// and enhance glow (an affixed weapon with its base weapon's scene). Interacting asks the game scene for
// the weapon rack panel through the event bus. Every change is written into its placed-object record
// through the container service.
//
// Scene: "Sprite", "Visuals" (the weapons' anchors are made under it), a collision box and the interact
// detection zone.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/placement/placed_object_node.hpp"
#include "src/scenes/entities/player/player_body.hpp"

class ItemDataTool;

class PlacedWeaponRack : public StaticBody2D, public PlayerInteractable, public PlacedObjectNode {
    QM_CLASS(PlacedWeaponRack, StaticBody2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/interactable/placed_weapon_rack/placed_weapon_rack";
    static constexpr const char* TEXTURE = "res://assets/Props/weapon_rack/weapon_rack";
    static constexpr const char* MSG_BACKPACK_FULL = "背包已满";
    static constexpr const char* MSG_NOT_A_WEAPON = "该槽位只能放置武器或工具";
    static constexpr const char* MSG_GRAB_FAILED = "无法取出武器";
    static constexpr Vector2 WEAPON_ANCHOR_SCALE{0.45f, 0.45f};
    static constexpr std::array<Vector2, 6> WEAPON_ANCHOR_OFFSETS = {Vector2{-16.0f, -8.0f}, Vector2{-8.0f, -8.0f},
                                                                     Vector2{-2.0f, -8.0f},  Vector2{2.0f, -8.0f},
                                                                     Vector2{8.0f, -8.0f},   Vector2{16.0f, -8.0f}};
    static constexpr float DETECTION_RADIUS = 26.0f;

    std::string placed_id;
    bool can_interact = false;
    std::vector<SlotRef> weapon_slots;

    PlacedWeaponRack();
    void _ready() override;

    void setup_new(const std::string& id, int64_t slot_count = 0) override;
    void setup_from_save(const std::string& id, const Json& record) override;
    bool decides_own_pickup() const override { return true; }
    const std::vector<SlotRef>* placed_weapon_slots() const override { return &weapon_slots; }

    bool can_pickup_placed_object() const override;
    std::shared_ptr<ItemData> get_slot_item_at(int64_t index) const;
    std::shared_ptr<ItemDataTool> get_weapon_at(int64_t index) const;

    std::string set_weapon_from_player_slot(int64_t index, InventoryData* player_inventory, int64_t slot_idx);
    std::string clear_weapon_to_inventory(int64_t index, InventoryData* player_inventory);

    void set_can_interact(bool can) override { can_interact = can; }
    void interact() override;

    // The drawn weapons' anchors by slot (none for an empty or undrawable slot).
    Node2D* get_weapon_anchor(int64_t index) const;
    void refresh_visuals();

private:
    void _persist();

    Node2D* _visuals = nullptr;
    std::array<WeakRef<Node2D>, 6> _anchors;
};
