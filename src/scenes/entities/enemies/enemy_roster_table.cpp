/*
 * Turns the JSON table of world rosters into per-world lists of scenes, depth bands and bosses,
 * makes weighted picks from them, and scales enemies by depth. world() parses the table when a
 * world is first asked for and keeps the result; scene_for() and spawnable_scenes() go through it,
 * while pick_in_band() works on the World it is handed. Two maps hold what was loaded, and both
 * are emptied when the packaged cache is cleared. The scaling functions use none of this data and
 * change the enemy in place.
 */
#include "src/scenes/entities/enemies/enemy_roster_table.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/scene/packaged_cache.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/health_component.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_damage_scaling.hpp"

namespace {

// A std::map keeps its elements in place on insertion, so references handed out by world() survive
// the loading of further worlds.
std::map<std::string, EnemyRosterTable::World>& worlds() {
    static std::map<std::string, EnemyRosterTable::World> w;
    return w;
}

std::map<std::string, std::string>& scene_cache() {
    static std::map<std::string, std::string> c;
    return c;
}

// Registered during static initialization. The paths in scene_cache() come from the tables, so
// both go together. A reference taken from world() before a clear must not be used after it.
const bool g_forgets = PackagedCache::on_clear([] {
    worlds().clear();
    scene_cache().clear();
});

bool known_id(const EnemyRosterTable::World& w, const std::string& id) {
    for (const auto& s : w.scenes)
        if (s.first == id) return true;
    return false;
}

} // namespace

// Adds to `out` without emptying it, so the caller passes a fresh World. Text that does not parse
// leaves `out` as it was and answers 0, the same as a table with no skipped rows.
int EnemyRosterTable::parse_into(const std::string& text, const std::string& world_name, World& out) {
    Json doc;
    std::string error;
    if (!JsonUtil::parse(text, doc, &error) || !doc.is_object()) {
        push_error("EnemyRosterTable: the roster table does not parse: " + error);
        return 0;
    }
    const Json& rows = JsonUtil::get_array(doc, "rows");
    int skipped = 0;
    // Scenes first, so the other rows can be checked against the ids.
    for (const Json& r : rows) {
        if (JsonUtil::get_string(r, "world") != world_name || JsonUtil::get_string(r, "row") != "scene") continue;
        const std::string id = JsonUtil::get_string(r, "id");
        const std::string scene = JsonUtil::get_string(r, "scene");
        if (id.empty() || scene.empty()) {
            push_warning("EnemyRosterTable: a scene row without an id or scene is skipped");
            ++skipped;
            continue;
        }
        out.scenes.emplace_back(id, scene);
    }
    for (const Json& r : rows) {
        if (JsonUtil::get_string(r, "world") != world_name) continue;
        const std::string kind = JsonUtil::get_string(r, "row");
        if (kind == "scene") continue;
        const std::string id = JsonUtil::get_string(r, "id");
        if (!known_id(out, id)) {
            push_warning("EnemyRosterTable: a row of " + world_name + " names the unknown id \"" + id + "\"; skipped");
            ++skipped;
            continue;
        }
        if (kind == "boss") {
            out.bosses.push_back(id);
            continue;
        }
        if (kind != "band") {
            push_warning("EnemyRosterTable: a row of unknown kind \"" + kind + "\" is skipped");
            ++skipped;
            continue;
        }
        const Json& weight = r.contains("weight") ? r["weight"] : Json();
        const double wv = JsonUtil::is_number(weight) ? JsonUtil::to_float(weight, 0.0) : 0.0;
        // The upper limit of 1e9 keeps the rounding below within int64_t and the sums in
        // pick_in_band() far from overflow.
        if (!std::isfinite(wv) || wv <= 0.0 || wv > 1.0e9) {
            push_warning("EnemyRosterTable: the band row of \"" + id + "\" has no weight above 0; skipped");
            ++skipped;
            continue;
        }
        // A missing bound becomes the extreme of int64_t, so a row with only min_depth 5 covers 5
        // and everything deeper.
        const int64_t lo = JsonUtil::has(r, "min_depth") ? JsonUtil::get_int(r, "min_depth") : INT64_MIN;
        const int64_t hi = JsonUtil::has(r, "max_depth") ? JsonUtil::get_int(r, "max_depth") : INT64_MAX;
        Band* band = nullptr;
        // Rows share a band only when both bounds match exactly: 1..10 and 5..10 stay two bands.
        // ids and weights grow in step, which pick_in_band() relies on.
        for (Band& b : out.bands)
            if (b.min_depth == lo && b.max_depth == hi) band = &b;
        if (band == nullptr) {
            out.bands.push_back(Band{lo, hi, {}, {}});
            band = &out.bands.back();
        }
        band->ids.push_back(id);
        // A fraction is rounded but never falls to 0: 2.5 gives 3, 0.2 gives 1.
        band->weights.push_back(std::max<int64_t>(1, int64_t(std::llround(wv))));
    }
    return skipped;
}

const EnemyRosterTable::World& EnemyRosterTable::world(const std::string& name) {
    auto& all = worlds();
    auto it = all.find(name);
    if (it != all.end()) return it->second;
    // A table that cannot be read gives an empty roster for this ask and is read again on the next (its
    // trouble said once); a table read is kept.
    static World unread;
    static bool reported = false;
    std::string text;
    if (!FileAccess::read_text(DATA_PATH, text)) {
        if (!reported) push_error(std::string("EnemyRosterTable: cannot read ") + DATA_PATH);
        reported = true;
        unread = World{};
        return unread;
    }
    reported = false;
    World w;
    parse_into(text, name, w);
    return all.emplace(name, std::move(w)).first->second;
}

// Only a hit is cached. An id whose scene is not registered yet is looked up afresh on the next
// call, so it is found once the scene is there.
std::string EnemyRosterTable::scene_for(const std::string& world_name, const std::string& id) {
    const std::string key = world_name + "/" + id;
    auto& cache = scene_cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    for (const auto& s : world(world_name).scenes)
        if (s.first == id && SceneRegistry::has(s.second)) {
            cache.emplace(key, s.second);
            return s.second;
        }
    return "";
}

std::vector<std::string> EnemyRosterTable::spawnable_scenes(const std::string& world_name,
                                                            const std::vector<std::string>& more_ids) {
    const World& w = world(world_name);
    std::vector<std::string> scenes;
    auto add = [&](const std::string& id) {
        std::string scene = scene_for(world_name, id);
        if (!scene.empty() && std::find(scenes.begin(), scenes.end(), scene) == scenes.end())
            scenes.push_back(std::move(scene));
    };
    for (const Band& b : w.bands)
        for (const std::string& id : b.ids) add(id);
    for (const std::string& id : w.bosses) add(id);
    for (const std::string& id : more_ids) add(id);
    return scenes;
}

std::string EnemyRosterTable::pick_in_band(const World& w, int64_t depth, RandomNumberGenerator& rng) {
    // Both bounds are inclusive, and the first band that holds the depth decides, even where a
    // later one overlaps it.
    for (const Band& b : w.bands) {
        if (depth < b.min_depth || depth > b.max_depth) continue;
        int64_t total = 0;
        for (int64_t wt : b.weights) total += wt;
        if (total <= 0) return "";
        const int64_t roll = rng.randi_range(0, total - 1);
        int64_t run = 0;
        // Weights 3 and 1 give a total of 4 and rolls 0 to 3: rolls 0, 1 and 2 stop at the first
        // id (run 3), roll 3 goes on to the second (run 4).
        for (size_t i = 0; i < b.ids.size(); ++i) {
            run += b.weights[i];
            if (run > roll) return b.ids[i];
        }
        return b.ids.back();
    }
    return "";
}

void EnemyRosterTable::apply_depth_scaling(Node* node, int64_t depth) {
    auto* enemy = dynamic_cast<Enemy*>(node);
    if (enemy == nullptr) return;
    enemy->register_base_move_speed();
    // Depth 1 and below add nothing, though the base speed is registered by then. Depth 11 gives a
    // bonus of 10: speed factor 1.5, health factor 2.5 and 20 more coins.
    const int64_t bonus = std::max<int64_t>(0, depth - 1);
    if (bonus == 0) return;
    const double damage_factor = EnemyDamageScaling::damage_multiplier(double(bonus), 0.15, 30.0, 0.005);
    const double speed_factor = 1.0 + 0.05 * double(bonus);
    enemy->set_move_speed_mult_cap(EnemyDamageScaling::move_speed_mult_cap(depth, 200, 1.0, 0.004, 1.35));
    enemy->set_absolute_move_speed_cap(
        int64_t(std::round(EnemyDamageScaling::move_speed_absolute_cap(depth, 200, 40.0, 0.35, 72.0))));
    enemy->multiply_move_speed(speed_factor);
    enemy->attack_damage = EnemyDamageScaling::scale_stat(enemy->attack_damage, damage_factor);
    // Comparing with half the limit avoids doubling a bonus so large that 2 * bonus would
    // overflow.
    const int64_t coin_bonus =
        bonus > EnemyDamageScaling::MAX_SCALED_STAT / 2 ? EnemyDamageScaling::MAX_SCALED_STAT : 2 * bonus;
    enemy->coin_drop_amount = std::max<int64_t>(1, EnemyDamageScaling::add_stat(enemy->coin_drop_amount, coin_bonus));
    if (auto* health = dynamic_cast<HealthComponent*>(enemy->get_node_or_null(HealthComponent::NODE_NAME))) {
        const int64_t max_hp = EnemyDamageScaling::scale_stat(health->get_max_health(), 1.0 + 0.15 * double(bonus));
        health->set_max_health(max_hp);
        health->set_current_health(max_hp);
    }
}

void EnemyRosterTable::apply_boss_scaling(Node* node, int64_t depth) {
    auto* enemy = dynamic_cast<Enemy*>(node);
    if (enemy == nullptr) return;
    enemy->set_is_boss(true);
    // The boss flag is already set when either scaling runs. The ordinary one is applied only when
    // the boss answers false, so the two do not stack.
    if (!enemy->apply_dungeon_depth_scaling(depth)) apply_depth_scaling(enemy, depth);
}
