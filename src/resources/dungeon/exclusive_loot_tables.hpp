#pragma once
// ExclusiveLootTables: the drops that belong to one kind of enemy (each boss's weapons, armour set and pet
// eggs, the extras of some elites, the swordfish swords) and the one drop every ordinary elite shares,
// read once from the rows of res://resources/dungeon/exclusive_drops.json. It rolls them on a death and
// tells boss-only items apart by path (the boss drop pity, the forge's reforge price, the world chests).
//
// An enemy's table key is the class name its own class declares (Object::get_class, which every kind
// overrides): a skull king is looked up as EnemyBossSkullKing, not as the skull it derives from. A key
// that is absent means an empty list. One entry is picked by weight per kill and only that entry is
// rolled. Rows are tamed as they are read: chances are held to 0 .. 1 (not finite: 0), a weight below 1
// counts 1, a row without a path is skipped. A path without a packaged template gives no drop (logged
// once per path).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Enemy;
class ItemData;

class ExclusiveLootTables {
public:
    using ItemRef = std::shared_ptr<ItemData>;
    static constexpr const char* DATA_PATH = "res://resources/dungeon/exclusive_drops.json";

    struct DropEntry {
        std::string item_path;
        double chance = 0.0;
        int64_t weight = 1;
        bool require_boss = false;
        bool require_elite = false;
    };
    struct Table {
        std::vector<DropEntry> elite_shared;
        std::unordered_map<std::string, std::vector<DropEntry>> drops;
        // Built from `drops` after a parse.
        std::unordered_set<std::string> boss_exclusive;
        std::unordered_set<std::string> boss_weapons;
    };

    // The packaged rows, read on first use.
    static const Table& table();
    // Reads a rows text into `out`; answers the rows skipped. An unreadable text leaves `out` empty.
    static int parse(const std::string& text, Table& out);
    // Replaces the packaged rows (tests); none goes back to the packaged ones.
    static void set_table_for_tests(const Table* replacement);

    // ---- rolls ------------------------------------------------------------------------------------------
    static std::string resolve_enemy_loot_id(const Enemy* enemy);
    static ItemRef try_roll_for_enemy(Enemy* enemy, double boss_set_chance_bonus = 0.0);
    // The same roll for a key and flags (the dev scene rolls a thousand without enemies).
    static ItemRef try_roll_for(const std::string& key, bool is_boss, bool is_elite, double boss_set_chance_bonus);
    static ItemRef roll_guaranteed_boss_equipment(Enemy* enemy);
    static ItemRef roll_guaranteed_for(const std::string& key);
    // The weighted pick: each entry weighs max(1, weight); the first whose running sum reaches r (1 .. total).
    static const DropEntry* pick_weighted_entry(const std::vector<const DropEntry*>& entries, int64_t r);
    // The chance that one kill of the key gives its own drop (the weighted mean of the eligible entries'
    // chances); the shared elite drop is not counted.
    static double own_drop_chance(const std::string& key, bool is_boss, bool is_elite);

    // ---- questions by path --------------------------------------------------------------------------------
    static bool is_boss_exclusive_path(const std::string& path);
    static bool is_boss_exclusive_item(const ItemData* item);
    static bool is_boss_equipment_path(const std::string& path);
    static bool is_boss_equipment_item(const ItemData* item);
    static bool is_boss_drop_rate_bonus_target_path(const std::string& path);
    static bool is_boss_exclusive_weapon(const ItemData* item);

private:
    static ItemRef _load(const std::string& path);
};
