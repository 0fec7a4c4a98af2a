#pragma once
// RaidPlayerSaveCatalog: the three island lords' packaged player saves (res://resources/PlayerSave/) and
// what a clone is built from them: the lord list, a save's difficulty, its weapon pick and its combat
// numbers (`defender_stats`, every key below).
//
// A packaged save is outside data: only the three table files are read (any other name gives no profile
// and a warning), a file over 4 MB or one that is not an object gives none; numbers that are not finite
// or negative count as absent, skill ranks are held to each skill's maximum by the skill tree, entries of
// `equip_slots` past the sixth are ignored and every slot goes through the one slot format. Stat sums
// are 64-bit and saturate; health is at least 1.
//
//   key                              from
//   max_health                       100 + skills + affix health + permanent + pets + boss set, x day x permanent
//   attack_damage                    (weapon damage + flat) x (1 + percent), at least 1
//   attack_flat_total / _percent_    skills + pets + permanent (+ day); the gatling keeps half of both
//   defence                          (worn + skills + pets + boss set) x (1 + pets' damage reduction)
//   speed / sprint_speed             85 / 125 x move factor, held to 1..170 / 1..250
//   attack_speed                     0.38 / max(0.65, weapon speed x boss factor), held to 0.1..0.45
//   attack_range                     gun, bow, staff 240; spear 76 x m; sword 32 x m; other 28 x m; none 26
//   coin_drop_amount                 2 (a save: 2 + 3 x difficulty)

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "src/resources/raid/raid_target_profile.hpp"

class ItemDataTool;

// The pets' bonus totals the stats read (all zero without pets).
struct RaidPetBonuses {
    int64_t attack_flat = 0;
    double attack_percent = 0.0;
    double lifesteal = 0.0;
    double crit_chance = 0.0;
    int64_t defence = 0;
    int64_t max_hp = 0;
    int64_t heal_amount = 0;
    double heal_interval_reduction = 0.0;
    double damage_reduction = 0.0;
};

// The boss-set values the stats read (the merged bonus of the worn sets).
struct RaidBossSetBonuses {
    double attack_speed_mult = 1.0;
    int64_t defence = 0;
    int64_t max_health = 0;
    double move_speed_mult = 1.0;
    double damage_reduction = 0.0;
    double lifesteal_percent = 0.0;
    double health_regen_amount = 0.0;
};

struct RaidLoadoutInputs {
    Json skill_tree_ranks = Json::object();
    int64_t permanent_attack_flat = 0;
    int64_t permanent_max_health_flat = 0;
    double permanent_attack_bonus = 0.0;
    RaidPetBonuses pet_bonuses;
    RaidBossSetBonuses boss_set_bonuses;
    double extra_attack_percent = 0.0;
    double daily_hp_multiplier = 1.0;
    double permanent_hp_multiplier = 1.0;
};

class RaidPlayerSaveCatalog {
public:
    RaidPlayerSaveCatalog() = delete;

    struct LordRow {
        const char* save_file;
        const char* display_name;
        const char* target_id;
    };
    static constexpr const char* SAVE_FOLDER = "res://resources/PlayerSave/";
    static constexpr int64_t MAX_SAVE_BYTES = 4 * 1024 * 1024;
    static constexpr int MAX_EQUIP_SLOTS = 6;
    static constexpr const char* CHALLENGE_PLAYER_SAVE = "player1.json";
    static constexpr const char* CHALLENGE_DISPLAY_NAME = "Tovrin";
    static constexpr const char* CHALLENGE_VELKA_PLAYER_SAVE = "player2.json";
    static constexpr const char* CHALLENGE_VELKA_DISPLAY_NAME = "Velka";
    static constexpr const char* CHALLENGE_MARREK_PLAYER_SAVE = "player3.json";
    static constexpr const char* CHALLENGE_MARREK_DISPLAY_NAME = "Marrek";
    static constexpr int DIFFICULTY_EASY = 1;
    static constexpr int DIFFICULTY_MEDIUM = 2;
    static constexpr int DIFFICULTY_HARD = 3;
    static constexpr double BASE_RUN_SPEED = 85.0;
    static constexpr double BASE_SPRINT_SPEED = 125.0;
    static constexpr int64_t MAX_RUN_SPEED = 170;
    static constexpr int64_t MAX_SPRINT_SPEED = 250;
    static constexpr int64_t NO_WEAPON_DAMAGE = 12;

    static const std::vector<LordRow>& island_lord_challenges_table();
    static const LordRow* find_lord(const std::string& save_file);

    // The table's rows whose save loads as a non-empty object, in table order.
    static std::vector<LordRow> get_island_lord_challenges();
    static RaidTargetProfileRef build_challenge_profile();
    // None for an empty name, a name outside the table, or a save that is no non-empty object.
    static RaidTargetProfileRef build_challenge_profile_by_save_file(const std::string& save_file);
    // The parsed save (read again on every call), or an empty object.
    static Json load_save_json(const std::string& file_name);
    // Profile building from an already parsed save (tests hand their own saves in).
    static RaidTargetProfileRef build_profile_from_save(const Json& save, const std::string& save_file);

    static int difficulty_from_save(const Json& save);
    // The hot bar first, else the best-scoring weapon of the backpack and the warehouse, else the fallback.
    static std::shared_ptr<ItemDataTool> pick_weapon(const Json& save, int difficulty);
    static double weapon_score(const ItemDataTool& tool);
    // The combat weapon a saved slot entry yields (a deep copy), none for anything else.
    static std::shared_ptr<ItemDataTool> combat_weapon_from_entry(const Json& entry);
    static std::shared_ptr<ItemDataTool> _fallback_defender_weapon(int difficulty);
    static double _attack_range_for_weapon(const ItemDataTool* weapon);
    // Whether the weapon's scene is a gun, a bow or a staff.
    static bool is_ranged_weapon(const ItemDataTool* weapon);

    static Json build_defender_stats_from_loadout(const ItemDataTool* weapon, const Json& equip_slots,
                                                  const RaidLoadoutInputs& inputs = {});
    // The inputs a save gives (its skill ranks, pets, boss sets and permanent numbers).
    static RaidLoadoutInputs loadout_inputs_from_save(const Json& save, const Json& equip_slots);
    // The first six entries of the save's `equip_slots`, through the slot format.
    static Json equip_slots_from_save(const Json& save);

    // The pets' totals of a saved `pet_collection`; the pet service installs its reader, without one
    // the pets add nothing.
    using PetBonusReader = std::function<RaidPetBonuses(const Json& pet_collection)>;
    static void set_pet_bonus_reader(PetBonusReader reader);
    static RaidPetBonuses read_pet_bonuses(const Json& pet_collection);
};
