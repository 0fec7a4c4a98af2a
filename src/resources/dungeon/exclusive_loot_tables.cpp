/*
 * Turns rows of JSON into weighted drop lists per enemy key and rolls them when an enemy dies. A
 * roll goes from an enemy's class name to its list, keeps the entries that fit, picks one by
 * weight, tests that one entry's chance and loads its template. The path and item questions answer
 * from two path sets that parse derives from the same rows, so both follow whatever table is in
 * force. That table is shared static state, read lazily, dropped by a cache clear and overridden
 * by a replacement pointer. Entries are passed about as pointers into it, so it must stay
 * unchanged during a roll.
 */
#include "src/resources/dungeon/exclusive_loot_tables.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/scene/packaged_cache.hpp"
#include "src/resources/dungeon/dungeon_loot_tables.hpp"
#include "src/resources/equip/boss_set_catalog.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

namespace {

using DropEntry = ExclusiveLootTables::DropEntry;
using Table = ExclusiveLootTables::Table;

constexpr std::string_view TOOLS_PREFIX = "res://resources/tools/";
constexpr std::string_view EQUIP_PREFIX = "res://resources/equip/";

bool starts_with(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// Borrowed, not owned: the table handed in must outlive its use here, and null means the packaged
// rows.
const Table* g_replacement = nullptr;

// One row; false (skipped) without a usable path.
bool read_entry(const Json& row, DropEntry& out) {
    // On false the entry may be half filled, so callers drop it.
    if (!row.is_object()) return false;
    out.item_path = JsonUtil::get_string(row, "item_path", "");
    if (out.item_path.empty()) return false;
    const double chance = JsonUtil::get_float(row, "chance", 0.0);
    // The finite test has to come before the clamp, which would let NaN through and turn infinity
    // into a certain drop.
    out.chance = std::isfinite(chance) ? std::clamp(chance, 0.0, 1.0) : 0.0;
    out.weight = std::max<int64_t>(1, JsonUtil::get_int(row, "weight", 1));
    out.require_boss = JsonUtil::get_bool(row, "require_boss", false);
    out.require_elite = JsonUtil::get_bool(row, "require_elite", false);
    return true;
}

// The flags only restrict: an entry with neither fits every kill of its key, and one with both
// needs an enemy that is boss and elite at once.
bool eligible(const DropEntry& e, bool is_boss, bool is_elite) {
    return (!e.require_boss || is_boss) && (!e.require_elite || is_elite) && !e.item_path.empty();
}

const std::vector<DropEntry>& entries_of(const std::string& key) {
    // Static, because a reference to it is returned when the key has no list.
    static const std::vector<DropEntry> none;
    const Table& t = ExclusiveLootTables::table();
    auto it = t.drops.find(key);
    return it == t.drops.end() ? none : it->second;
}

RandomNumberGenerator& rng() { return RandomNumberGenerator::global(); }

} // namespace

int ExclusiveLootTables::parse(const std::string& text, Table& out) {
    // Whatever the table held before is gone even if the text turns out to be unreadable, which
    // counts as one skipped row.
    out = Table{};
    Json root;
    std::string error;
    if (!JsonUtil::parse(text, root, &error) || !root.is_object()) {
        push_error("ExclusiveLootTables: the drop rows cannot be read: " + error);
        return 1;
    }
    int skipped = 0;
    for (const Json& row : JsonUtil::get_array(root, "elite_shared")) {
        DropEntry e;
        if (read_entry(row, e))
            out.elite_shared.push_back(std::move(e));
        else
            ++skipped;
    }
    const Json& drops = JsonUtil::get_object(root, "drops");
    for (auto it = drops.begin(); it != drops.end(); ++it) {
        // The list is created before the type test, so a key whose value is no array keeps an
        // empty list and adds one to the skipped count.
        std::vector<DropEntry>& list = out.drops[it.key()];
        if (!it.value().is_array()) {
            ++skipped;
            continue;
        }
        for (const Json& row : it.value()) {
            DropEntry e;
            if (read_entry(row, e))
                list.push_back(std::move(e));
            else
                ++skipped;
        }
    }
    // Runs after all lists are filled. Only rows of drops with require_boss feed the sets;
    // elite_shared rows are left out. A path that one enemy drops as boss-only counts as boss-only
    // everywhere.
    for (const auto& [key, list] : out.drops)
        for (const DropEntry& e : list)
            if (e.require_boss) {
                out.boss_exclusive.insert(e.item_path);
                if (starts_with(e.item_path, TOOLS_PREFIX)) out.boss_weapons.insert(e.item_path);
            }
    if (skipped > 0) push_warning("ExclusiveLootTables: " + std::to_string(skipped) + " drop rows skipped");
    return skipped;
}

const Table& ExclusiveLootTables::table() {
    if (g_replacement != nullptr) return *g_replacement;
    static Table packaged;
    static bool loaded = false;
    // A static initialiser runs once, so the clear callback is registered a single time however
    // often the table is asked for.
    static const bool forgets = PackagedCache::on_clear([] {
        packaged = Table{};
        loaded = false;
    });
    (void)forgets;
    if (!loaded) {
        std::string text, error;
        // After a failed read loaded stays false: this call answers an empty table and the next
        // one tries the file again. Text that was read but does not parse counts as loaded and is
        // not retried until a clear.
        if (FileAccess::read_text(DATA_PATH, text, &error)) {
            parse(text, packaged);
            loaded = true;
        } else {
            push_error("ExclusiveLootTables: " + std::string(DATA_PATH) + " cannot be read: " + error);
        }
    }
    return packaged;
}

void ExclusiveLootTables::set_table_for_tests(const Table* replacement) { g_replacement = replacement; }

ExclusiveLootTables::ItemRef ExclusiveLootTables::_load(const std::string& path) {
    ItemRef item = DungeonLootTables::load_cached(path);
    if (item == nullptr) {
        // Remembers the paths already logged, so a missing template does not fill the log on each
        // roll.
        static std::unordered_set<std::string> reported;
        if (reported.insert(path).second)
            print_line("ExclusiveLootTables: no packaged template at " + path + "; that drop is skipped");
    }
    return item;
}

// ------------------------------------------------------------------------------------------------ rolls

std::string ExclusiveLootTables::resolve_enemy_loot_id(const Enemy* enemy) {
    return enemy == nullptr ? std::string() : enemy->get_class();
}

// With weights 3 and 1, r of 1 to 3 gives the first entry and 4 the second. An r above the total
// falls to the last entry, and an empty list gives null.
const DropEntry* ExclusiveLootTables::pick_weighted_entry(const std::vector<const DropEntry*>& entries, int64_t r) {
    int64_t running = 0;
    for (const DropEntry* e : entries) {
        running += std::max<int64_t>(1, e->weight);
        if (running >= r) return e;
    }
    return entries.empty() ? nullptr : entries.back();
}

namespace {
// Must floor weights the same way as pick_weighted_entry, or the range drawn from would not match
// its running sum.
int64_t total_weight(const std::vector<const DropEntry*>& entries) {
    int64_t total = 0;
    for (const DropEntry* e : entries) total += std::max<int64_t>(1, e->weight);
    return total;
}
} // namespace

ExclusiveLootTables::ItemRef ExclusiveLootTables::try_roll_for_enemy(Enemy* enemy, double bonus) {
    if (enemy == nullptr) return nullptr;
    return try_roll_for(resolve_enemy_loot_id(enemy), enemy->is_boss(), enemy->is_elite(), bonus);
}

ExclusiveLootTables::ItemRef ExclusiveLootTables::try_roll_for(const std::string& key, bool is_boss, bool is_elite,
                                                               double bonus) {
    // An elite that is no boss first tries the shared list. A hit ends the roll, so one kill gives
    // at most one item; a miss or a missing template goes on to the enemy's own list.
    if (is_elite && !is_boss) {
        std::vector<const DropEntry*> shared;
        for (const DropEntry& e : table().elite_shared) shared.push_back(&e);
        if (!shared.empty()) {
            const DropEntry* e = pick_weighted_entry(shared, rng().randi_range(1, total_weight(shared)));
            // The second test matters when the draw is exactly 0.0, which would otherwise pass a
            // chance of zero.
            if (rng().randf() <= e->chance && e->chance > 0.0)
                if (ItemRef item = _load(e->item_path)) return item;
        }
    }
    std::vector<const DropEntry*> pool;
    for (const DropEntry& e : entries_of(key))
        if (eligible(e, is_boss, is_elite)) pool.push_back(&e);
    if (pool.empty()) return nullptr;
    const DropEntry* e = pick_weighted_entry(pool, rng().randi_range(1, total_weight(pool)));
    double chance = e->chance;
    // The bonus raises the chance of the entry already picked, not its odds of being picked. A set
    // piece at 0.1 with a bonus of 0.05 drops at 0.15; a path outside the boss sets and boss
    // weapons stays at 0.1.
    if (std::isfinite(bonus) && bonus > 0.0 && is_boss_drop_rate_bonus_target_path(e->item_path)) chance += bonus;
    chance = std::clamp(chance, 0.0, 1.0);
    if (rng().randf() > chance || chance <= 0.0) return nullptr;
    return _load(e->item_path);
}

ExclusiveLootTables::ItemRef ExclusiveLootTables::roll_guaranteed_boss_equipment(Enemy* enemy) {
    if (enemy == nullptr) return nullptr;
    return roll_guaranteed_for(resolve_enemy_loot_id(enemy));
}

ExclusiveLootTables::ItemRef ExclusiveLootTables::roll_guaranteed_for(const std::string& key) {
    // Neither chance nor the boss and elite flags are looked at here: any entry of the key whose
    // path is boss equipment can come, by weight alone. Null is still possible, with an empty pool
    // or a missing template.
    std::vector<const DropEntry*> pool;
    for (const DropEntry& e : entries_of(key))
        if (is_boss_equipment_path(e.item_path)) pool.push_back(&e);
    if (pool.empty()) return nullptr;
    const DropEntry* e = pick_weighted_entry(pool, rng().randi_range(1, total_weight(pool)));
    return _load(e->item_path);
}

double ExclusiveLootTables::own_drop_chance(const std::string& key, bool is_boss, bool is_elite) {
    // Chances 0.2 and 0.6 with weights 3 and 1 give (0.6 + 0.6) / 4 = 0.3. No bonus is included.
    double sum = 0.0;
    int64_t total = 0;
    for (const DropEntry& e : entries_of(key))
        if (eligible(e, is_boss, is_elite)) {
            sum += e.chance * double(e.weight);
            total += e.weight;
        }
    return total > 0 ? sum / double(total) : 0.0;
}

// ------------------------------------------------------------------------------------------------ paths

bool ExclusiveLootTables::is_boss_exclusive_path(const std::string& path) {
    return !path.empty() && table().boss_exclusive.count(path) != 0;
}

bool ExclusiveLootTables::is_boss_equipment_path(const std::string& path) {
    return is_boss_exclusive_path(path) && (starts_with(path, TOOLS_PREFIX) || starts_with(path, EQUIP_PREFIX));
}

bool ExclusiveLootTables::is_boss_exclusive_item(const ItemData* item) {
    if (item == nullptr) return false;
    // Either path is enough here, so a copy is recognised by its template even when its own path
    // is not in the table.
    if (is_boss_exclusive_path(item->template_item_path)) return true;
    const std::string own = item->get_source_path();
    return !own.empty() && is_boss_exclusive_path(own);
}

bool ExclusiveLootTables::is_boss_equipment_item(const ItemData* item) {
    if (item == nullptr) return false;
    const std::string own = item->get_source_path();
    // Unlike is_boss_exclusive_item, the item's own path decides alone when it has one; the
    // template path is asked only when it is empty.
    if (!own.empty()) return is_boss_equipment_path(own);
    if (!item->template_item_path.empty()) return is_boss_equipment_path(item->template_item_path);
    return false;
}

bool ExclusiveLootTables::is_boss_drop_rate_bonus_target_path(const std::string& path) {
    if (path.empty()) return false;
    // The catalog knows set pieces and set weapons; boss_weapons adds the boss-only tools that
    // belong to no set.
    if (BossSetCatalog::is_boss_set_piece_path(path)) return true;
    return table().boss_weapons.count(path) != 0;
}

bool ExclusiveLootTables::is_boss_exclusive_weapon(const ItemData* item) {
    if (item == nullptr) return false;
    // Finds one path to compare: the item's own, then that of an affixed tool's base, then the
    // template path of a tool. The first that is not empty decides, with no second try if it is
    // not in the table.
    std::string compare = item->get_source_path();
    if (compare.empty()) {
        if (const auto* affixed = dynamic_cast<const ItemDataAffixedTool*>(item)) {
            if (affixed->base_tool != nullptr) compare = affixed->base_tool->get_source_path();
        }
    }
    if (compare.empty()) {
        if (dynamic_cast<const ItemDataTool*>(item) != nullptr) compare = item->template_item_path;
    }
    return !compare.empty() && table().boss_weapons.count(compare) != 0;
}
