/*
 * Sorts a level node into one kind and answers the yes or no questions from it, so a change in
 * `kind_of` reaches every query here. The level's own answer comes first, then its room grid, then
 * the scene path or node name.
 */
#include "src/scenes/levels/main_scene/game_level_queries.hpp"

#include <string>

#include "src/scenes/levels/main_scene/game.hpp"

namespace GameLevelQueries {

Level::Kind kind_of(const Node* level) {
    if (level == nullptr) return Level::Kind::OTHER;
    if (const auto* lv = dynamic_cast<const Level*>(level)) {
        const Level::Kind kind = lv->get_level_kind();
        if (kind != Level::Kind::OTHER) return kind;
        // A level that reports OTHER but has a grid is a dungeon, whatever its path says.
        if (lv->has_dungeon_grid()) return Level::Kind::DUNGEON;
    }
    const std::string& path = level->get_scene_file_path();
    const std::string& name = level->get_name();
    // The name also catches an island node that carries another path or none.
    if (path == Game::MY_ISLAND_SCENE || name == "MyIslandScene") return Level::Kind::OWN_ISLAND;
    if (path == Game::DEEP_JUNGLE_SCENE || name == "MistJungleDeep") return Level::Kind::DEEP_JUNGLE;
    if (path == Game::DUNGEON_SCENE || path == Game::MINE_SCENE || path == Game::CAVE_SCENE ||
        path == Game::BOSS_CHALLENGE_SCENE)
        return Level::Kind::DUNGEON;
    if (path == Game::OTHER_WORLD_SCENE) return Level::Kind::OTHER_WORLD;
    if (path == Game::HEAVEN_SCENE) return Level::Kind::HEAVEN;
    if (path == Game::OUTER_ISLAND_SCENE) return Level::Kind::OUTER_ISLAND;
    return Level::Kind::OTHER;
}

bool is_dungeon_level_node(const Node* level) { return level != nullptr && kind_of(level) == Level::Kind::DUNGEON; }
bool is_my_island_level(const Node* level) { return level != nullptr && kind_of(level) == Level::Kind::OWN_ISLAND; }
bool is_outer_island_level(const Node* level) {
    return level != nullptr && kind_of(level) == Level::Kind::OUTER_ISLAND;
}
bool is_deep_jungle_level(const Node* level) { return level != nullptr && kind_of(level) == Level::Kind::DEEP_JUNGLE; }
bool is_other_world_level(const Node* level) { return level != nullptr && kind_of(level) == Level::Kind::OTHER_WORLD; }
bool is_heaven_level(const Node* level) { return level != nullptr && kind_of(level) == Level::Kind::HEAVEN; }

bool is_hub_level(const Node* level) {
    // Needed although `kind_of` accepts null: it gives OTHER for null, which counts as a hub
    // below, so without this line no level at all would be a hub.
    if (level == nullptr) return false;
    const Level::Kind kind = kind_of(level);
    return kind == Level::Kind::OUTER_ISLAND || kind == Level::Kind::OWN_ISLAND || kind == Level::Kind::OTHER;
}

} // namespace GameLevelQueries
