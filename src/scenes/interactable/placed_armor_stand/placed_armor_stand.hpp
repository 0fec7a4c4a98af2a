#pragma once
// PlacedArmorStand (scene res://scenes/interactable/placed_armor_stand/placed_armor_stand): a stand on the
// home island with six equipment slots (indexed by InventoryDataEquip::SlotKind) that shows the helmet
// and the body armour it holds, with their star outline and enhance glow; the other four pieces are
// stored and saved but not drawn. Interacting asks the game scene for the armour stand panel through the
// event bus. Every change is written into its placed-object record through the container service.
//
// Scene: "Sprite", "Visuals" with "HelmetAnchor" and "ArmorAnchor" (scaled to BODY_ARMOR_ANCHOR_SCALE as
// the stand enters the level), a collision box and the interact detection zone.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/placement/placed_object_node.hpp"
#include "src/scenes/entities/player/player_body.hpp"

class ItemDataEquip;

class PlacedArmorStand : public StaticBody2D, public PlayerInteractable, public PlacedObjectNode {
    QM_CLASS(PlacedArmorStand, StaticBody2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/interactable/placed_armor_stand/placed_armor_stand";
    static constexpr const char* TEXTURE = "res://assets/Props/armor_stand/armor_stand";
    static constexpr const char* MSG_BACKPACK_FULL = "背包已满";
    static constexpr const char* MSG_WRONG_SLOT = "该槽位只能放置对应类型的装备";
    static constexpr const char* MSG_GRAB_FAILED = "无法取出装备";
    static constexpr Vector2 BODY_ARMOR_ANCHOR_SCALE{0.5f, 0.3f};
    static constexpr float DETECTION_RADIUS = 24.0f;

    std::string placed_id;
    bool can_interact = false;
    // The stored gear, six entries (empty ones null).
    std::vector<SlotRef> equip_slots;

    PlacedArmorStand();
    void _ready() override;

    void setup_new(const std::string& id, int64_t slot_count = 0) override;
    void setup_from_save(const std::string& id, const Json& record) override;
    bool decides_own_pickup() const override { return true; }
    const std::vector<SlotRef>* placed_equip_slots() const override { return &equip_slots; }

    bool can_pickup_placed_object() const override;
    std::shared_ptr<ItemData> get_slot_item_at(int64_t kind) const;
    std::shared_ptr<ItemDataEquip> get_equip_at(int64_t kind) const;
    std::shared_ptr<ItemDataEquip> get_helmet_equip() const { return get_equip_at(InventoryDataEquip::HELMET); }
    std::shared_ptr<ItemDataEquip> get_armor_equip() const { return get_equip_at(InventoryDataEquip::ARMOR); }

    // Put in one unit of backpack slot `slot_idx`; "" on success, else the refusal (a translation key).
    std::string set_equip_from_player_slot(int64_t kind, InventoryData* player_inventory, int64_t slot_idx);
    // Take the piece back into the backpack; "" on success or for an empty slot, else the refusal.
    std::string clear_equip_to_inventory(int64_t kind, InventoryData* player_inventory);
    std::string set_helmet_from_player_slot(InventoryData* player_inventory, int64_t slot_idx) {
        return set_equip_from_player_slot(InventoryDataEquip::HELMET, player_inventory, slot_idx);
    }
    std::string set_armor_from_player_slot(InventoryData* player_inventory, int64_t slot_idx) {
        return set_equip_from_player_slot(InventoryDataEquip::ARMOR, player_inventory, slot_idx);
    }
    std::string clear_helmet_to_inventory(InventoryData* player_inventory) {
        return clear_equip_to_inventory(InventoryDataEquip::HELMET, player_inventory);
    }
    std::string clear_armor_to_inventory(InventoryData* player_inventory) {
        return clear_equip_to_inventory(InventoryDataEquip::ARMOR, player_inventory);
    }

    void set_can_interact(bool can) override { can_interact = can; }
    // Asks for the armour stand panel (GameEvents::armor_stand_open_requested) while targeted.
    void interact() override;

    // The drawn pieces (none when nothing is shown for that kind).
    Node* get_helmet_visual() const { return _helmet_visual.get(); }
    Node* get_armor_visual() const { return _armor_visual.get(); }
    Node2D* get_helmet_anchor() const { return _helmet_anchor; }
    Node2D* get_armor_anchor() const { return _armor_anchor; }

    // Frees the drawn pieces and draws the stored helmet and armour again.
    void refresh_visuals();

private:
    void _persist();
    void _show(Node2D* anchor, WeakRef<Node>& shown, int64_t kind);

    Node2D* _visuals = nullptr;
    Node2D* _helmet_anchor = nullptr;
    Node2D* _armor_anchor = nullptr;
    WeakRef<Node> _helmet_visual;
    WeakRef<Node> _armor_visual;
};
