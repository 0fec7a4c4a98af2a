/*
 * Answers which enemies can be spawned and under which registered scene, from one fixed table and
 * a cache of registry answers. load_scene checks the cache, then the table, and only then asks
 * SceneRegistry; get_all_entries runs it for each row of a copy of the table. The label look-up
 * goes another way: it compares file names in the table itself and touches neither registry nor
 * cache. Table and cache live in function-local statics, so they are built on first use.
 */
#include "src/resources/tools/special/enemy_spawn_catalog.hpp"

#include <map>

#include "engine/scene/scene_registry.hpp"

namespace {
const std::vector<EnemySpawnCatalog::Entry>& entries() {
    static const std::vector<EnemySpawnCatalog::Entry> table = {
        {"normal", "普通怪", "res://scenes/entities/enemies/enemy_normal/enemy_normal"},
        {"shooter", "射手", "res://scenes/entities/enemies/enemy_shooter/enemy_shooter"},
        {"charger", "冲锋怪", "res://scenes/entities/enemies/enemy_charger/enemy_charger"},
        {"jumper", "跳跃怪", "res://scenes/entities/enemies/enemy_jumper/enemy_jumper"},
        {"zombie", "僵尸", "res://scenes/entities/enemies/enemy_zombie/enemy_zombie"},
        {"giant", "巨人", "res://scenes/entities/enemies/enemy_giant/enemy_giant"},
        {"bat", "蝙蝠", "res://scenes/entities/enemies/enemy_bat/enemy_bat"},
        {"skull", "骷髅头", "res://scenes/entities/enemies/enemy_skull/enemy_skull"},
        {"scarecrow", "稻草人", "res://scenes/entities/enemies/enemy_scarecrow/enemy_scarecrow"},
        {"sword_fish", "剑鱼", "res://scenes/entities/enemies/enemy_sword_fish/enemy_sword_fish"},
        {"lava_sword_fish", "岩浆剑鱼", "res://scenes/entities/enemies/enemy_lava_swordfish/enemy_lava_swordfish"},
        {"boss_minotaur", "Boss · 牛头人", "res://scenes/entities/enemies/enemy_boss_minotaur/enemy_boss_minotaur"},
        {"boss_caster", "Boss · 施法者", "res://scenes/entities/enemies/enemy_boss_caster/enemy_boss_caster"},
        {"boss_stone_statue", "Boss · 石像",
         "res://scenes/entities/enemies/enemy_boss_stone_statue/enemy_boss_stone_statue"},
        {"boss_dark_warrior", "Boss · 暗黑战士",
         "res://scenes/entities/enemies/enemy_boss_dark_warrior/enemy_boss_dark_warrior"},
        {"boss_crystal_knight", "Boss · 水晶骑士",
         "res://scenes/entities/enemies/enemy_boss_crystal_knight/enemy_boss_crystal_knight"},
        {"boss_bloodfiend", "Boss · 嗜血魔君",
         "res://scenes/entities/enemies/enemy_boss_bloodfiend/enemy_boss_bloodfiend"},
        {"boss_corruption", "Boss · 腐化", "res://scenes/entities/enemies/enemy_boss_corruption/enemy_boss_corruption"},
        {"boss_element_mage", "Boss · 元素法师",
         "res://scenes/entities/enemies/enemy_boss_element_mage/enemy_boss_element_mage"},
        {"boss_hell_cat", "Boss · 地狱猫", "res://scenes/entities/enemies/enemy_boss_hell_cat/enemy_boss_hell_cat"},
        {"boss_cursed_spirit", "Boss · 诅咒之灵",
         "res://scenes/entities/enemies/enemy_boss_cursed_spirit/enemy_boss_cursed_spirit"},
        {"boss_skull_king", "Boss · 骷髅王",
         "res://scenes/entities/enemies/enemy_boss_skull_king/enemy_boss_skull_king"},
        {"boss_eye", "Boss · Vhorrun之眼", "res://scenes/entities/enemies/enemy_boss_eye/enemy_boss_eye"},
    };
    return table;
}

// The answers of the look-ups, by id, for the whole run (the table never changes while it runs).
struct SceneCache {
    std::map<std::string, std::string> scene_by_id;
    // Counts registry questions, including those answered with no; cache hits and unknown ids
    // leave it alone.
    int64_t loads = 0;
};

SceneCache& cache() {
    static SceneCache instance;
    return instance;
}

// The pointer leads into the static table, so it stays valid after the call. Null means the id is
// not in the table.
const std::string* table_path(const std::string& id) {
    for (const EnemySpawnCatalog::Entry& e : entries())
        if (e.id == id) return &e.scene;
    return nullptr;
}
} // namespace

const std::vector<EnemySpawnCatalog::Entry>& EnemySpawnCatalog::table() { return entries(); }

std::string EnemySpawnCatalog::load_scene(const std::string& id) {
    SceneCache& c = cache();
    // An empty string found here is a remembered failure and is returned as such. A scene
    // registered after its id was first asked for therefore stays missing until reset_cache.
    if (auto it = c.scene_by_id.find(id); it != c.scene_by_id.end()) return it->second;
    const std::string* path = table_path(id);
    // Leaves before the counter and the cache, so made-up ids cannot fill the map.
    if (path == nullptr || path->empty()) return "";
    ++c.loads;
    const std::string loaded = SceneRegistry::has(*path) ? *path : std::string();
    c.scene_by_id.emplace(id, loaded);
    return loaded;
}

std::vector<EnemySpawnCatalog::Entry> EnemySpawnCatalog::get_all_entries() {
    std::vector<Entry> out = entries();
    // Overwrites the path in the copy only. With a fresh cache the first call makes 23 look-ups,
    // one for each row; a second call makes none and the count stays at 23.
    for (Entry& e : out) e.scene = load_scene(e.id);
    return out;
}

int64_t EnemySpawnCatalog::get_load_count() { return cache().loads; }
size_t EnemySpawnCatalog::get_cached_count() { return cache().scene_by_id.size(); }
// Replaces map and counter together, so the count starts again from 0 along with the answers.
void EnemySpawnCatalog::reset_cache() { cache() = SceneCache{}; }

std::string EnemySpawnCatalog::scene_base_name(const std::string& scene_path) {
    std::string name = scene_path;
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    // The folders are cut off first, so a dot in a folder name does no harm: "a.b/enemy_bat.x"
    // gives "enemy_bat". A name whose only dot comes first is kept whole.
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    return name;
}

// Matches the file name, not the id: "enemy_lava_swordfish" finds a label, "lava_sword_fish" does
// not. The scene need not be registered.
std::string EnemySpawnCatalog::label_for_scene_base_name(const std::string& kind) {
    if (kind.empty()) return "";
    for (const Entry& e : entries())
        if (scene_base_name(e.scene) == kind) return e.label;
    return "";
}
