#pragma once
// WorldItems (res://scenes/dev/world_items): a walled room with the player body among the things of the
// world: a plain chest, a placed storage chest, an armour stand and a weapon rack, the pickup feed on the
// HUD, a few standing monsters to peek at, and every special item in a numbered list. Keys: T throws 50
// pickups around the player, F fills the stand (helmet and armour) and the rack (six weapons) from the
// backpack, G empties them again (or E at the stand or rack opens its panel), 1-9 and 0 and the letters shown use the listed special item on the
// player, E interacts (the chests open their lid and list their contents until the inventory screen
// shows them). The room gives the player inventories of its own, so nothing of the saved profile changes.

#include <memory>
#include <string>
#include <vector>

#include "src/scenes/levels/level.hpp"

class ArmorStandPanel;
class Chest;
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
    void _refresh_notes();

    Chest* _chest = nullptr;
    PlacedChest* _placed = nullptr;
    PlacedArmorStand* _stand = nullptr;
    PlacedWeaponRack* _rack = nullptr;
    Label* _notes = nullptr;
    Label* _open_list = nullptr;
    ArmorStandPanel* _stand_panel = nullptr;
    WeaponRackPanel* _rack_panel = nullptr;
    ObjectID _player;
    std::vector<std::string> _specials;
    std::vector<std::shared_ptr<ItemData>> _special_items;
};
