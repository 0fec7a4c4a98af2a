#pragma once
// MineDungeonGenerator (scene res://scenes/levels/dungeon_scenes/mine_dungeon): the peaceful variant of
// the dungeon floor that a mine scroll opens: a corridor of 10 to 15 rooms running east from the start
// room, full of torches and rocks of the mine's ores, without monsters, boss or merchant, and with the way
// back to the main menu in the far (exit) room. Building, culling, unloading and restoring rooms are the
// floor's own.

#include <string>
#include <vector>

#include "src/scenes/levels/dungeon_scenes/zabrel_dungeon_generator.hpp"

class MineDungeonGenerator : public ZabrelDungeonGenerator {
    QM_CLASS(MineDungeonGenerator, ZabrelDungeonGenerator)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/levels/dungeon_scenes/mine_dungeon";
    static constexpr int MINE_MIN_ROOMS = 10;
    static constexpr int MINE_MAX_ROOMS = 15;

    MineDungeonGenerator();

    std::vector<std::string> mine_mineral_filter;
    int64_t mine_rocks_min = 12;
    int64_t mine_rocks_max = 18;
    bool mine_combat_disabled = true;
    bool mine_mine_mode = true;
    std::string mine_label = "矿洞";

    // The game scene's set-up of a new mine: floor 1, combat off, 16 to 24 rocks, the ores and the title.
    void configure_mine(const std::vector<std::string>& mineral_filter, const std::string& label) override;

    Vector2i get_mine_exit_cell() const { return _mine_exit_grid_pos; }

    void generate_dungeon_plan() override;
    void assign_special_rooms() override {}
    BaseRoom* _ensure_room_instance(Vector2i cell, bool immediate) override;
    void _configure_room(BaseRoom& room, Vector2i cell) const override;
    bool _is_room_set_apart(Vector2i cell) const override { return cell == _mine_exit_grid_pos; }
    std::string _room_art_variant() const override;
    void _update_layer_label() override;

private:
    Vector2i _mine_exit_grid_pos{0, 0};
};
