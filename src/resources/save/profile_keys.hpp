#pragma once
// The one list of names the profile store, its migrations and the player manager share: the save and
// backup files, the schema version, every top-level profile key, and the default container sizes and caps.
// Keys owned by a single service (progression, quests, farm, ...) are named by that service itself.

#include <cstdint>
#include <map>
#include <string>

struct ProfileKeys {
    // Files and schema.
    static constexpr const char* SAVE_PATH = "user://player_inventory_save.json";
    static constexpr const char* BACKUP_SAVE_PATH = "user://player_inventory_save_backup.json";
    static constexpr int64_t SAVE_VERSION = 1;

    // Sizes and caps.
    static constexpr int64_t DEFAULT_BACKPACK_SIZE = 32;
    static constexpr int64_t DEFAULT_WAREHOUSE_SIZE = 32;
    static constexpr int64_t DEFAULT_PLANTING_BOX_SIZE = 32;
    static constexpr int64_t DEFAULT_PLACED_STORAGE_SLOTS = 16;
    static constexpr int64_t WAREHOUSE_MAX_CAP = 64;
    static constexpr int64_t DUANWU_WAREHOUSE_BONUS_SLOTS = 16;
    static constexpr int64_t DALI_PILL_PERMANENT_ATTACK_MAX = 10;
    // Default slot count of a placed storage object by its placeable id; other ids get
    // DEFAULT_PLACED_STORAGE_SLOTS.
    static const std::map<std::string, int64_t>& placed_storage_slot_defaults();

    // Top-level keys.
    static constexpr const char* VERSION = "version";
    static constexpr const char* GAME_VERSION = "game_version";
    // How many times this profile has been written; the newer of the local save and the cloud copy is the
    // one with the higher count.
    static constexpr const char* SAVE_WRITE_COUNT = "save_write_count";
    static constexpr const char* COINS = "coins";
    static constexpr const char* INVENTORY_SLOTS = "inventory_slots";
    static constexpr const char* EQUIP_SLOTS = "equip_slots";
    static constexpr const char* WAREHOUSE_SLOTS = "warehouse_slots";
    static constexpr const char* PLANTING_BOX_SLOTS = "planting_box_slots";
    static constexpr const char* BACKPACK_SIZE = "backpack_size";
    static constexpr const char* WAREHOUSE_SIZE = "warehouse_size";
    static constexpr const char* WAREHOUSE_CAP_64_REPAIRED = "warehouse_cap_64_repaired";
    static constexpr const char* BEST_SURVIVAL_DAY = "best_survival_day";
    static constexpr const char* BEST_DUNGEON_DEPTH = "best_dungeon_depth";
    static constexpr const char* BEST_FISH_WEIGHT_GRAMS = "best_fish_weight_grams";
    static constexpr const char* ISLAND_BOSS_MILESTONES_CLEARED = "island_boss_milestones_cleared";
    static constexpr const char* PENDING_ISLAND_BOSS_MILESTONE = "pending_island_boss_milestone";
    static constexpr const char* CURRENT_ISLAND_DAY = "current_island_day";
    static constexpr const char* CURRENT_ISLAND_IS_NIGHT = "current_island_is_night";
    static constexpr const char* DUNGEON_BOSS_DEPTHS_CLEARED = "dungeon_boss_depths_cleared";
    static constexpr const char* RESCUED_NPCS = "rescued_npcs";
    static constexpr const char* DEEP_JUNGLE_CLEARED_CAMPS = "deep_jungle_cleared_camps";
    static constexpr const char* DEEP_JUNGLE_LOOTED_CHESTS = "deep_jungle_looted_chests";
    static constexpr const char* DEEP_JUNGLE_CHEST_STATES = "deep_jungle_chest_states";
    static constexpr const char* OTHER_WORLD_CLEARED_CAMPS = "other_world_cleared_camps";
    static constexpr const char* OTHER_WORLD_LOOTED_CHESTS = "other_world_looted_chests";
    static constexpr const char* OTHER_WORLD_CHEST_STATES = "other_world_chest_states";
    static constexpr const char* HEAVEN_CLEARED_CAMPS = "heaven_cleared_camps";
    static constexpr const char* HEAVEN_LOOTED_CHESTS = "heaven_looted_chests";
    static constexpr const char* HEAVEN_CHEST_STATES = "heaven_chest_states";
    static constexpr const char* HEAVEN_GATE_OPENED = "heaven_gate_opened";
    static constexpr const char* HEAVEN_TOWER_LEVEL = "heaven_tower_level";
    static constexpr const char* HEAVEN_WALL_LEVEL = "heaven_wall_level";
    static constexpr const char* HEAVEN_HEALING_TOWER_LEVEL = "heaven_healing_tower_level";
    static constexpr const char* SELECTED_CAROUSEL_INDEX = "selected_carousel_index";
    static constexpr const char* SELECTED_START_LEVEL = "selected_start_level";
    static constexpr const char* DUNGEON_MINIMAP_OPEN = "dungeon_minimap_open";
    static constexpr const char* PET_COLLECTION = "pet_collection";
    static constexpr const char* FARM_DATA = "farm_data";
    static constexpr const char* WORKBENCH_DATA = "workbench_data";
    static constexpr const char* COOKING_DATA = "cooking_data";
    static constexpr const char* PLACED_OBJECTS = "placed_objects";
    static constexpr const char* FORGE_SESSION = "forge_session";
    static constexpr const char* DUANWU_BACKPACK_EXPAND = "duanwu_backpack_expand_redeemed";
    static constexpr const char* DUANWU_WAREHOUSE_EXPAND = "duanwu_warehouse_expand_redeemed";
    static constexpr const char* DUANWU_PET_FOOD_COUNT = "duanwu_pet_food_exchange_count";
    static constexpr const char* DUANWU_DIAMOND_COUNT = "duanwu_diamond_exchange_count";
    static constexpr const char* DUANWU_DALI_PILL_COUNT = "duanwu_dali_pill_exchange_count";
    static constexpr const char* PERMANENT_ATTACK_FLAT = "permanent_attack_flat";
    static constexpr const char* PERMANENT_ATTACK_BONUS = "permanent_attack_bonus";
    static constexpr const char* PERMANENT_ATTACK_PERCENT = "permanent_attack_percent";
    static constexpr const char* PERMANENT_MAX_HEALTH_FLAT = "permanent_max_health_flat";
    static constexpr const char* PERMANENT_MAX_HEALTH_PERCENT = "permanent_max_health_percent";
    static constexpr const char* SCARECROW_MAX_HP = "scarecrow_max_hp";
    static constexpr const char* REWARDED_AD_LIFETIME_TOTAL = "rewarded_ad_lifetime_total";
    static constexpr const char* AD_MILESTONE_CLAIMED_TIER = "ad_milestone_claimed_tier";
    static constexpr const char* AD_MILESTONE_WAREHOUSE_BONUS = "ad_milestone_warehouse_bonus";
    static constexpr const char* SAVE_UNIONID = "save_unionid";
    static constexpr const char* STARTER_SWORD_GRANTED = "starter_sword_granted";
};
