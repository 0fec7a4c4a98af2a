#pragma once
// WorldItems (res://scenes/dev/world_items): a walled room with the player body among the things of the
// world: a plain chest, a placed storage chest, an armour stand and a weapon rack, the pickup feed on the
// HUD, a few standing monsters to peek at, and every special item in a numbered list. Keys: T throws 50
// pickups around the player; G fills the stand (helmet and armour) and the rack (six weapons) from the
// backpack and L empties them again (E at the stand or rack opens its panel); 1-9, 0 and F1-F12 use the
// listed special item on the player; E at a chest opens it beside the backpack in the inventory screen
// (I toggles the screen). The room gives the player inventories of its own, so the saved profile stays.

#include <memory>
#include <string>
#include <vector>

#include "src/scenes/levels/level.hpp"

class ArmorStandPanel;
class Chest;
class InventoryInterface;
class WeaponRackPanel;
class ItemData;
class Label;
class PlacedArmorStand;
class PlacedChest;
class PlacedWeaponRack;
class Player;

class WorldItems : public Level {
    QM_CLASS(WorldItems, Level)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/world_items";
    static constexpr float ROOM_W = 440.0f;
    static constexpr float ROOM_H = 250.0f;
    static constexpr float WALL = 12.0f;
    static constexpr const char* SCREEN_PAUSE = "world_items_screen";

    WorldItems();
    void _ready() override;
    void _unhandled_input(InputEvent& event) override;
    Vector2 get_player_spawn_position() const override { return {220.0f, 150.0f}; }

    Player* get_room_player() const;
    void throw_pickups(int count);
    void fill_stand_and_rack();
    void empty_stand_and_rack();
    void use_special(size_t index);
    // Opens the stand's or rack's panel over the backpack.
    void open_panel_for(Node* object);
    const std::vector<std::string>& special_paths() const { return _specials; }

private:
    void _build_room();
    void _build_hud();
    void _on_toggle(Node* owner);
    void _open_screen();
    void _close_screen();
    void _refresh_notes();

    Chest* _chest = nullptr;
    PlacedChest* _placed = nullptr;
    PlacedArmorStand* _stand = nullptr;
    PlacedWeaponRack* _rack = nullptr;
    Label* _notes = nullptr;
    InventoryInterface* _screen = nullptr;
    ArmorStandPanel* _stand_panel = nullptr;
    WeaponRackPanel* _rack_panel = nullptr;
    ObjectID _player;
    std::vector<std::string> _specials;
    std::vector<std::shared_ptr<ItemData>> _special_items;
};
