#pragma once
// EnemySpawnCatalog: the spawnable enemies in their fixed picker order, each with its id, its label
// (a key of the translation table; the twelve bosses' begin with "Boss · ") and its scene path. The
// debug spawn tool lists them; the peek eye names a monster kind by them; the summon services spawn
// their bosses from their scenes.
//
// A scene is "loaded" by looking its path up among the registered scene factories. The answer per id
// (the path, or empty when nothing is registered there) is kept for the whole run, so each entry is
// looked up once however often the picker opens.

#include <cstdint>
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
    // The loaded scene of an id: its path when that scene is registered, else empty. A known id is
    // looked up once and its answer (also a failure) cached for the run; an unknown id is not cached.
    static std::string load_scene(const std::string& id);
    // Same as `load_scene` (the name the world-items dev scene and the peek eye use).
    static std::string scene_for_id(const std::string& id) { return load_scene(id); }
    // The label of the first entry whose scene file has `kind` as its base name, else empty.
    static std::string label_for_scene_base_name(const std::string& kind);
    // The base name of a scene path: what follows the last '/', without an extension.
    static std::string scene_base_name(const std::string& scene_path);

    // For tests: how many registry look-ups the cache has made since the run (or the last reset)
    // began, how many ids it holds, and forgetting every answer.
    static int64_t get_load_count();
    static size_t get_cached_count();
    static void reset_cache();
};
