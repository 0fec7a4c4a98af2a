#pragma once
// EnemySpawnCatalog: the spawnable enemies in their fixed picker order, each with its id, its label
// (a key of the translation table; the twelve bosses' begin with "Boss · ") and its scene path. The
// debug spawn tool lists them; the peek eye names a monster kind by them; the summon services spawn
// their bosses from their scenes.

#include <string>
#include <vector>

class EnemySpawnCatalog {
public:
    struct Entry {
        std::string id;
        std::string label;
        // The registered scene path; empty while no scene of that kind is built into the game.
        std::string scene;
    };

    // Every entry in table order, the scene left empty for a kind whose scene is not registered.
    static std::vector<Entry> get_all_entries();
    // The table itself, scene paths as written whether registered or not.
    static const std::vector<Entry>& table();
    // The scene path of an id when that scene is registered, else empty.
    static std::string scene_for_id(const std::string& id);
    // The label of the first entry whose scene file has `kind` as its base name, else empty.
    static std::string label_for_scene_base_name(const std::string& kind);
    // The base name of a scene path: what follows the last '/', without an extension.
    static std::string scene_base_name(const std::string& scene_path);
};
