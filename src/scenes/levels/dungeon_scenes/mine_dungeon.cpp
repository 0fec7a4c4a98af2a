/*
 * Adapts the inherited dungeon floor to a mine by overriding its planning and room set-up steps.
 * configure_mine stores the settings, generate_dungeon_plan records the exit cell, and
 * _configure_room copies both into a room, so settings and plan must be in place before rooms are
 * made.
 */
#include "src/scenes/levels/dungeon_scenes/mine_dungeon.hpp"

#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/services/locale_manager.hpp"

QM_REGISTER_SCENE(MineDungeonGenerator::SCENE_PATH, MineDungeonGenerator)

MineDungeonGenerator::MineDungeonGenerator() { set_name("MineDungeon"); }

void MineDungeonGenerator::configure_mine(const std::vector<std::string>& mineral_filter, const std::string& label) {
    dungeon_depth = 1;
    mine_combat_disabled = true;
    mine_mine_mode = true;
    mine_rocks_min = 16;
    mine_rocks_max = 24;
    mine_mineral_filter = mineral_filter;
    mine_label = label.empty() ? std::string("矿洞") : label;
}

void MineDungeonGenerator::generate_dungeon_plan() {
    // The returned cell is kept because _configure_room and _is_room_set_apart compare against it.
    _mine_exit_grid_pos = DungeonPlanSteps::grow_mine(dungeon_grid, rng(), MINE_MIN_ROOMS, MINE_MAX_ROOMS);
    assign_special_rooms();
}

BaseRoom* MineDungeonGenerator::_ensure_room_instance(Vector2i cell, bool immediate) {
    BaseRoom* room = ZabrelDungeonGenerator::_ensure_room_instance(cell, immediate);
    if (room == nullptr) return nullptr;
    // Runs on every non-null result, so the room carries the current settings when the caller gets
    // it.
    _configure_room(*room, cell);
    return room;
}

void MineDungeonGenerator::_configure_room(BaseRoom& room, Vector2i cell) const {
    room.combat_disabled = mine_combat_disabled;
    room.mine_mode = mine_mine_mode;
    room.mine_mineral_filter = mine_mineral_filter;
    room.mine_rocks_min = mine_rocks_min;
    room.mine_rocks_max = mine_rocks_max;
    room.is_mine_exit_room = cell == _mine_exit_grid_pos;
}

std::string MineDungeonGenerator::_room_art_variant() const {
    // The bools print as 1 or 0: after configure_mine with minerals a and b this gives
    // "11|16-24|a|b". Mineral order changes the string.
    std::string variant = std::to_string(mine_combat_disabled) + std::to_string(mine_mine_mode) + '|' +
                          std::to_string(mine_rocks_min) + '-' + std::to_string(mine_rocks_max);
    for (const std::string& mineral : mine_mineral_filter) variant += '|' + mineral;
    return variant;
}

void MineDungeonGenerator::_update_layer_label() {
    if (_layer_label != nullptr) _layer_label->set_text(LocaleManager::tr(mine_label));
}
