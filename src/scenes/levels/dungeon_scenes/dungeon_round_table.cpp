/*
 * Turns the JSON round table into checked rows and answers which monster pool and which boss
 * belong to a depth. The shared table is parsed on first use and kept until the packaged cache is
 * cleared; lookups then work on its vectors. Kinds are read before pools, because a pool's weights
 * are stored by kind index. Boss rows are sorted after reading, which the boss lookup relies on,
 * while pools stay in file order, so the earlier of two overlapping bands wins.
 */
#include "src/scenes/levels/dungeon_scenes/dungeon_round_table.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/packaged_cache.hpp"

namespace {
// A missing, non-numeric or non-finite value gives `def`; a finite one outside the range is moved
// to the nearer end. The finite test comes first because a NaN would pass through clamp unchanged.
double read_real(const Json& obj, const char* key, double def, double lo, double hi) {
    if (!JsonUtil::has(obj, key) || !JsonUtil::is_number(obj[key])) return def;
    const double v = JsonUtil::to_float(obj[key], def);
    if (!std::isfinite(v)) return def;
    return std::clamp(v, lo, hi);
}
// The whole-number twin of read_real: it rounds first and clamps after, so 250 with an upper limit
// of 200 reads as 200.
int64_t read_whole(const Json& obj, const char* key, int64_t def, int64_t lo, int64_t hi) {
    if (!JsonUtil::has(obj, key) || !JsonUtil::is_number(obj[key])) return def;
    return std::clamp(JsonUtil::to_int_rounded(obj[key], def), lo, hi);
}

// Each setting passes its own present value as the default, so the row needs to name just the
// settings it changes and the others keep the struct's values. The limits here are the bounds the
// spawning code gets to work with.
void read_round(const Json& r, DungeonRoundSettings& s) {
    if (!r.is_object()) return;
    constexpr int64_t BIG = int64_t(1) << 40;
    s.number_enemy_by_room =
        read_whole(r, "number_enemy_by_room", s.number_enemy_by_room, 0, DungeonRoundTable::MAX_ROOM_ENEMIES);
    s.max_enemies_per_room =
        read_whole(r, "max_enemies_per_room", s.max_enemies_per_room, 0, DungeonRoundTable::MAX_ROOM_ENEMIES);
    s.max_shooters_per_room =
        read_whole(r, "max_shooters_per_room", s.max_shooters_per_room, 0, DungeonRoundTable::MAX_ROOM_ENEMIES);
    s.enemies_per_depth = read_whole(r, "enemies_per_depth", s.enemies_per_depth, 0, 100);
    s.extra_rolls_per_depth = read_whole(r, "extra_rolls_per_depth", s.extra_rolls_per_depth, 0, 100);
    s.health_multiplier_per_depth = read_real(r, "health_multiplier_per_depth", s.health_multiplier_per_depth, 0, 100);
    s.damage_multiplier_per_depth = read_real(r, "damage_multiplier_per_depth", s.damage_multiplier_per_depth, 0, 100);
    s.damage_late_game_pivot = read_real(r, "damage_late_game_pivot", s.damage_late_game_pivot, 0, 1e6);
    s.damage_late_game_accel = read_real(r, "damage_late_game_accel", s.damage_late_game_accel, 0, 100);
    s.speed_multiplier_per_depth = read_real(r, "speed_multiplier_per_depth", s.speed_multiplier_per_depth, 0, 100);
    s.move_speed_cap_base = read_real(r, "move_speed_cap_base", s.move_speed_cap_base, 0, 100);
    s.move_speed_cap_per_depth = read_real(r, "move_speed_cap_per_depth", s.move_speed_cap_per_depth, 0, 100);
    s.move_speed_cap_max = read_real(r, "move_speed_cap_max", s.move_speed_cap_max, 0, 100);
    s.move_speed_absolute_base = read_real(r, "move_speed_absolute_base", s.move_speed_absolute_base, 0, 1e5);
    s.move_speed_absolute_per_depth =
        read_real(r, "move_speed_absolute_per_depth", s.move_speed_absolute_per_depth, 0, 1e5);
    s.move_speed_absolute_max = read_real(r, "move_speed_absolute_max", s.move_speed_absolute_max, 0, 1e5);
    // Held to 0 .. 1, a fraction taken off the cooldown for each step of depth.
    s.cooldown_multiplier_per_depth =
        read_real(r, "cooldown_multiplier_per_depth", s.cooldown_multiplier_per_depth, 0, 1);
    s.loot_bonus_per_depth = read_whole(r, "loot_bonus_per_depth", s.loot_bonus_per_depth, 0, 1000000);
    s.max_scale_depth = read_whole(r, "max_scale_depth", s.max_scale_depth, 0, BIG);
    s.elite_room_chance_base = read_real(r, "elite_room_chance_base", s.elite_room_chance_base, 0, 1);
    s.elite_room_chance_per_depth = read_real(r, "elite_room_chance_per_depth", s.elite_room_chance_per_depth, 0, 1);
    s.elite_room_chance_max = read_real(r, "elite_room_chance_max", s.elite_room_chance_max, 0, 1);
    s.elite_max_per_room =
        read_whole(r, "elite_max_per_room", s.elite_max_per_room, 0, DungeonRoundTable::MAX_ROOM_ENEMIES);
    s.elite_health_multiplier = read_real(r, "elite_health_multiplier", s.elite_health_multiplier, 0, 1000);
    s.elite_damage_multiplier = read_real(r, "elite_damage_multiplier", s.elite_damage_multiplier, 0, 1000);
    s.elite_speed_multiplier = read_real(r, "elite_speed_multiplier", s.elite_speed_multiplier, 0, 100);
    s.elite_loot_bonus = read_whole(r, "elite_loot_bonus", s.elite_loot_bonus, 0, 1000000);
    // The lower limit is above zero, so an elite cannot be scaled away to nothing or mirrored.
    s.elite_visual_scale = read_real(r, "elite_visual_scale", s.elite_visual_scale, 0.1, 10);
}
} // namespace

int DungeonRoundTable::parse(const std::string& text, DungeonRoundTable& out) {
    // Reset before reading, so a text that fails to parse leaves no rows of an earlier table
    // behind.
    out = DungeonRoundTable();
    Json root;
    std::string error;
    if (!JsonUtil::parse(text, root, &error) || !root.is_object()) {
        push_error("DungeonRoundTable: the round table cannot be read: " + error);
        return 1;
    }
    int skipped = 0;
    for (const Json& k : JsonUtil::get_array(root, "kinds")) {
        const std::string id = JsonUtil::get_string(k, "id");
        const std::string scene = JsonUtil::get_string(k, "scene");
        // Looks the id up among the rows accepted so far, so of two rows with the same id the
        // first one stays.
        if (id.empty() || scene.empty() || out.kind_index(id) >= 0) {
            push_warning("DungeonRoundTable: a kind row without an id or scene (or a repeated id) is skipped");
            ++skipped;
            continue;
        }
        out.kinds.push_back({id, scene});
    }
    for (const Json& p : JsonUtil::get_array(root, "pools")) {
        Pool pool;
        pool.min_depth = std::max<int64_t>(1, JsonUtil::get_int_rounded(p, "min_depth", 1));
        // Without max_depth the band is open: INT64_MAX lets it hold each depth from min_depth on.
        pool.max_depth =
            JsonUtil::has(p, "max_depth") ? JsonUtil::get_int_rounded(p, "max_depth", INT64_MAX) : INT64_MAX;
        if (pool.max_depth < pool.min_depth) {
            push_warning("DungeonRoundTable: a pool row whose band is empty is skipped");
            ++skipped;
            continue;
        }
        // One slot for each accepted kind, zero unless named: with three kinds and a weight of 5
        // for the second, the row becomes {0, 5, 0}. A skipped kind takes no slot, so an index
        // here fits `kinds` and not the rows of the file.
        pool.weights.assign(out.kinds.size(), 0);
        const Json& w = JsonUtil::get_object(p, "weights");
        if (w.is_object())
            for (auto it = w.begin(); it != w.end(); ++it) {
                const int idx = out.kind_index(it.key());
                // Only this weight is dropped: the pool stays, and the skipped count, which is of
                // whole rows, does not rise.
                if (idx < 0) {
                    push_warning("DungeonRoundTable: a weight of an unknown kind is ignored: " + it.key());
                    continue;
                }
                // Negative or non-numeric weights count as 0.
                pool.weights[size_t(idx)] = JsonUtil::is_number(it.value())
                                                ? std::clamp<int64_t>(JsonUtil::to_int_rounded(it.value()), 0, 1000000)
                                                : 0;
            }
        out.pools.push_back(std::move(pool));
    }
    read_round(JsonUtil::get_object(root, "round"), out.round);
    for (const Json& b : JsonUtil::get_array(root, "bosses")) {
        BossBand band;
        band.first_depth = std::max<int64_t>(1, JsonUtil::get_int_rounded(b, "first_depth", 1));
        band.id = JsonUtil::get_string(b, "id");
        band.name_key = JsonUtil::get_string(b, "name_key");
        band.scene = JsonUtil::get_string(b, "scene");
        if (band.scene.empty()) {
            push_warning("DungeonRoundTable: a boss row without a scene is skipped");
            ++skipped;
            continue;
        }
        out.bosses.push_back(std::move(band));
    }
    // Ascending order is what boss_for walks along. The sort is stable, so bands with the same
    // first depth keep their file order and the later one wins the lookup.
    std::stable_sort(out.bosses.begin(), out.bosses.end(),
                     [](const BossBand& a, const BossBand& b) { return a.first_depth < b.first_depth; });
    return skipped;
}

const DungeonRoundTable& DungeonRoundTable::get() {
    static DungeonRoundTable table;
    static bool loaded = false;
    // A static initialiser, so the handler is registered on the first call alone. Clearing empties
    // the same table object: a held reference stays valid, but pointers to its rows do not.
    static const bool forgets = PackagedCache::on_clear([] {
        table = DungeonRoundTable();
        loaded = false;
    });
    (void)forgets;
    // A read that fails (the packaged folder not reachable yet) is tried again on the next use.
    if (!loaded) {
        std::string text, error;
        if (FileAccess::read_text(DATA_PATH, text, &error)) {
            parse(text, table);
            // Set as soon as the text has been read, whatever parse makes of it, so a malformed
            // file is reported once and not parsed again until the cache is cleared.
            loaded = true;
        } else {
            push_error("DungeonRoundTable: " + std::string(DATA_PATH) + " cannot be read: " + error);
        }
    }
    return table;
}

// The index doubles as the position of the kind's weight in each pool, and a linear search is
// enough for a short list.
int DungeonRoundTable::kind_index(const std::string& id) const {
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].id == id) return int(i);
    return -1;
}

// Takes the first band that holds the depth and otherwise the one with the greatest min_depth:
// with bands 1 .. 5 and 6 .. 10, depth 12 gets the second. A depth in a gap between bands falls to
// the deepest one as well.
const DungeonRoundTable::Pool* DungeonRoundTable::pool_for(int64_t scaled_depth) const {
    const int64_t d = std::max<int64_t>(1, scaled_depth);
    const Pool* deepest = nullptr;
    for (const Pool& p : pools) {
        if (d >= p.min_depth && d <= p.max_depth) return &p;
        if (deepest == nullptr || p.min_depth > deepest->min_depth) deepest = &p;
    }
    return deepest;
}

const DungeonRoundTable::BossBand* DungeonRoundTable::boss_for(int64_t depth) const {
    const int64_t d = std::max<int64_t>(1, depth);
    // Begins with the lowest band, so a depth before it still has a boss. With first depths 10, 20
    // and 30, depth 25 ends on 20 and depth 4 stays on 10.
    const BossBand* found = bosses.empty() ? nullptr : &bosses.front();
    for (const BossBand& b : bosses)
        if (b.first_depth <= d) found = &b;
    return found;
}
