#pragma once
// PlacedChest (scenes res://scenes/interactable/placed_chest/placed_chest and legendary_placed_chest): the
// storage chest the player places on the home island. It is a Chest whose inventory belongs to its
// placed-object record: placement calls `setup_new`, loading the island `setup_from_save`, and every
// change of its contents is written back into the record through the container service. A name given
// with the nameplate shows above it ("NameLabel", hidden while empty).

#include <cstdint>
#include <string>

#include "engine/core/json.hpp"
#include "src/resources/placement/placed_object_node.hpp"
#include "src/scenes/interactable/chest/chest.hpp"

class Label;

class PlacedChest : public Chest, public PlacedObjectNode {
    QM_CLASS(PlacedChest, Chest)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/interactable/placed_chest/placed_chest";
    static constexpr const char* LEGENDARY_SCENE_PATH = "res://scenes/interactable/placed_chest/legendary_placed_chest";
    static constexpr const char* TEXTURE = "res://assets/Props/chest/placed_chest";
    static constexpr const char* LEGENDARY_TEXTURE = "res://assets/Props/chest/legendary_placed_chest";
    static constexpr const char* DEFAULT_PLACEABLE_ID = "storage_chest";
    static constexpr int LABEL_Z_INDEX = 5;
    static constexpr int LABEL_FONT_SIZE = 8;
    // A saved label longer than this is shown cut (the nameplate never writes a longer one).
    static constexpr size_t MAX_LABEL_LENGTH = 16;

    std::string placed_id;

    explicit PlacedChest(bool legendary = false);
    void _ready() override;

    // A new empty inventory of `slot_count` slots (at least 1) for the record `id`.
    void setup_new(const std::string& id, int64_t slot_count) override;
    // The inventory, slot count and label from the record.
    void setup_from_save(const std::string& id, const Json& entry) override;
    std::shared_ptr<InventoryData> placed_inventory() const override { return inventory_data; }
    // Shows the text above the chest (hidden when empty); the nameplate writes it into the record.
    void set_label(const std::string& text);
    const std::string& get_label() const { return _label_text; }
    Label* get_name_label() const { return _name_label; }
    bool is_legendary() const { return _legendary; }
    // The record id (the inventory screen's pick-up button).
    std::string get_placed_id() const override { return placed_id; }

protected:
    void _on_inventory_assigned() override;

private:
    void _refresh_label();
    void _bind_change_hook();
    void _on_inventory_updated();

    bool _legendary = false;
    std::string _label_text;
    Label* _name_label = nullptr;
    // The inventory the save hook is bound to (bound at most once per inventory).
    std::weak_ptr<InventoryData> _hooked;
    Connection _hook;
};
