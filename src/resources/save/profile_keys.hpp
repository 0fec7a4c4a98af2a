#pragma once
// The one list of names the profile store, its migrations and the player manager share: the save and
// backup files, the schema version, every top-level profile key, and the default container sizes and caps.
// The keys that a single service owns (progression, quests, farm, ...) are listed as well, so that every
// top-level key of the profile has one name here; those services alone decide their values.

#include <cstdint>
#include <map>
#include <string>

struct ProfileKeys {
    // Files and schema.
    static constexpr const char* SAVE_PATH = "user://player_inventory_save.json";
    static constexpr const char* BACKUP_SAVE_PATH = "user://player_inventory_save_backup.json";
    static constexpr int64_t SAVE_VERSION = 1;
    // A save that cannot be read is moved aside before anything replaces it, under
    // "player_inventory_save.damaged-<UTC time>.json" beside it; the newest few are kept.
    static constexpr const char* DAMAGED_SAVE_PREFIX = "player_inventory_save.damaged-";
    static constexpr const char* DAMAGED_SAVE_SUFFIX = ".json";
    static constexpr int64_t DAMAGED_SAVES_KEPT = 3;
    // A save in the phone's encrypted layout that the device's key cannot read was written under a key
    // since replaced or lost: it is not a damaged save and is never removed. It is kept aside as
    // "player_inventory_save.other-key-<UTC time>.json", with the old key beside it under the same name
    // and ".key" when the device still has that key.
    static constexpr const char* OTHER_KEY_SAVE_PREFIX = "player_inventory_save.other-key-";
    static constexpr const char* OTHER_KEY_SUFFIX = ".key";
    // The save and the backup of the store account the device was switched away from; no restore offer
    // reads them and nothing removes them.
    static constexpr const char* OTHER_ACCOUNT_SAVE_PREFIX = "player_inventory_save.other-account-";
    static constexpr const char* OTHER_ACCOUNT_BACKUP_PREFIX = "player_inventory_save_backup.other-account-";
    // The backup the player declined to restore (the blank profile started in its place); nothing
    // refreshes, offers or removes it.
    static constexpr const char* DECLINED_BACKUP_PREFIX = "player_inventory_save_backup.declined-";
    // Held by the running game for its whole life, so a second copy never shares the user folder.
    static constexpr const char* USER_FOLDER_LOCK_PATH = "user://.game_running.lock";

    // Sizes and caps.
    static constexpr int64_t DEFAULT_BACKPACK_SIZE = 32;
    static constexpr int64_t DEFAULT_WAREHOUSE_SIZE = 32;
    static constexpr int64_t DEFAULT_PLANTING_BOX_SIZE = 32;
    static constexpr int64_t DEFAULT_PLACED_STORAGE_SLOTS = 16;
    static constexpr int64_t WAREHOUSE_MAX_CAP = 64;
    static constexpr int64_t DUANWU_WAREHOUSE_BONUS_SLOTS = 16;
    static constexpr int64_t DALI_PILL_PERMANENT_ATTACK_MAX = 10;
    // No inventory grows past this many slots: sizes read from a local save or a cloud profile are
    // brought under it (a larger one cannot come from a real game and would exhaust memory).
    static constexpr int64_t MAX_INVENTORY_SLOTS = 1024;
    // Default slot count of a placed storage object by its placeable id; other ids get
    // DEFAULT_PLACED_STORAGE_SLOTS.
    static inline const std::map<std::string, int64_t> PLACED_STORAGE_SLOT_DEFAULTS = {
        {"storage_chest", 32},
        {"legendary_storage_chest", 64},
        {"fish_barrel", 64},
        {"roulette_wheel", 1},
    };
    static const std::map<std::string, int64_t>& placed_storage_slot_defaults() { return PLACED_STORAGE_SLOT_DEFAULTS; }

    // Top-level keys.
    static constexpr const char* VERSION = "version";
    static constexpr const char* GAME_VERSION = "game_version";
    // How many times this profile has been written; the newer of the local save and the cloud copy is the
    // one with the higher count.
    static constexpr const char* SAVE_WRITE_COUNT = "save_write_count";
    // The count is held to 0..this on every read, import and write (it saturates there).
    static constexpr int64_t MAX_SAVE_WRITE_COUNT = 1'000'000'000'000'000;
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

    // Older names of the slot lists, read by the cloud normalisation when the current key is missing.
    static constexpr const char* LEGACY_PLAYER_INVENTORY_SLOTS = "player_inventory_slots";
    static constexpr const char* LEGACY_BACKPACK_SLOTS = "backpack_slots";
    static constexpr const char* LEGACY_INVENTORY = "inventory";
    static constexpr const char* LEGACY_EQUIP_INVENTORY_SLOTS = "equip_inventory_slots";
    static constexpr const char* LEGACY_EQUIPMENT_SLOTS = "equipment_slots";
    static constexpr const char* LEGACY_WAREHOUSE_INVENTORY_SLOTS = "warehouse_inventory_slots";
    static constexpr const char* LEGACY_WAREHOUSE = "warehouse";

    // Keys written by the services that own them (through the player manager's patch operation) and
    // gathered by the store's providers at every assembled write. The owning services decide the values.
    // Provider `player_progression`.
    static constexpr const char* PLAYER_LEVEL = "player_level";
    static constexpr const char* PLAYER_XP = "player_xp";
    static constexpr const char* RUN_ACTIVE = "run_active";
    static constexpr const char* RUN_CLEAN_EXIT = "run_clean_exit";
    static constexpr const char* RUN_CHECKPOINT_PENDING_XP = "run_checkpoint_pending_xp";
    static constexpr const char* RUN_CHECKPOINT_KILLS = "run_checkpoint_kills";
    static constexpr const char* RUN_CHECKPOINT_ELAPSED_SEC = "run_checkpoint_elapsed_sec";
    static constexpr const char* RUN_CHECKPOINT_CONTEXT_SCALE = "run_checkpoint_context_scale";
    static constexpr const char* RUN_CHECKPOINT_IS_DUNGEON = "run_checkpoint_is_dungeon";
    // Provider `skill_tree`.
    static constexpr const char* SKILL_TREE_RANKS = "skill_tree_ranks";
    static constexpr const char* SKILL_TREE_RESET_COUNT = "skill_tree_reset_count";
    // Provider `quest`.
    static constexpr const char* QUEST_STATES = "quest_states";
    static constexpr const char* QUEST_COMPLETIONS = "quest_completions";
    // Provider `achievement`.
    static constexpr const char* ACHIEVEMENT_UNLOCKED = "achievement_unlocked";
    static constexpr const char* ACHIEVEMENT_PROGRESS = "achievement_progress";
    static constexpr const char* ACHIEVEMENT_TAP_INCREMENT_REPORTED = "achievement_tap_increment_reported";
    static constexpr const char* ACHIEVEMENT_CONSECUTIVE_SURVIVAL_DAYS = "achievement_consecutive_survival_days";
    static constexpr const char* ACHIEVEMENT_HUB_REENTRY_PENDING = "achievement_hub_reentry_pending";
    static constexpr const char* ACHIEVEMENT_TAP_INCREMENT_REPAIR_V1 = "achievement_tap_increment_repair_v1";
    // Provider `daily_ad`: the 15 values and the 5 claim flags.
    static constexpr const char* DAILY_AD_LAST_TRUSTED_UNIX = "daily_ad_last_trusted_unix";
    static constexpr const char* DAILY_AD_LAST_UTC_DAY = "daily_ad_last_utc_day";
    static constexpr const char* DAILY_AD_DOT_DISMISSED_DAY = "daily_ad_dot_dismissed_day";
    static constexpr const char* DAILY_AD_TIME_CHEAT_BLOCKED = "daily_ad_time_cheat_blocked";
    static constexpr const char* DAILY_AD_FREE_PERMANENT = "daily_ad_free_permanent";
    static constexpr const char* DAILY_AD_XP_WATCH_COUNT = "daily_ad_xp_watch_count";
    static constexpr const char* DAILY_AD_XP_BONUS_PERCENT = "daily_ad_xp_bonus_percent";
    static constexpr const char* DAILY_AD_REFORGE_STONE_WATCH_COUNT = "daily_ad_reforge_stone_watch_count";
    static constexpr const char* DAILY_AD_FREE_USES = "daily_ad_free_uses";
    static constexpr const char* DAILY_AD_RANDOM_BONUS_WATCH_COUNT = "daily_ad_random_bonus_watch_count";
    static constexpr const char* DAILY_AD_PHONE_WHEEL_SPIN_COUNT = "daily_ad_phone_wheel_spin_count";
    static constexpr const char* DAILY_AD_RANDOM_BONUS_GOLD_PERCENT = "daily_ad_random_bonus_gold_percent";
    static constexpr const char* DAILY_AD_RANDOM_BONUS_EQUIP_DROP_PERCENT = "daily_ad_random_bonus_equip_drop_percent";
    static constexpr const char* DAILY_AD_RANDOM_BONUS_ATTACK_PERCENT = "daily_ad_random_bonus_attack_percent";
    static constexpr const char* DAILY_AD_RANDOM_BONUS_HP_PERCENT = "daily_ad_random_bonus_hp_percent";
    static constexpr const char* DAILY_AD_FISHING_CLAIMED = "daily_ad_fishing_claimed";
    static constexpr const char* DAILY_AD_SOUP_CLAIMED = "daily_ad_soup_claimed";
    static constexpr const char* DAILY_AD_FEAST_CLAIMED = "daily_ad_feast_claimed";
    static constexpr const char* DAILY_AD_LEGENDARY_STORAGE_CHEST_CLAIMED = "daily_ad_legendary_storage_chest_claimed";
    static constexpr const char* DAILY_AD_COLLECTOR_CLAIMED = "daily_ad_collector_claimed";
    // Older daily-advert keys that the daily-advert migration still reads.
    static constexpr const char* DAILY_AD_RANDOM_BONUS_TYPE = "daily_ad_random_bonus_type";
    static constexpr const char* DAILY_AD_RANDOM_BONUS_TYPE_DAY = "daily_ad_random_bonus_type_day";
    static constexpr const char* DAILY_AD_RANDOM_BONUS_PERCENT = "daily_ad_random_bonus_percent";
    static constexpr const char* DAILY_AD_RANDOM_BONUS_SWORDFISH_DROP_PERCENT =
        "daily_ad_random_bonus_swordfish_drop_percent";
    static constexpr const char* DAILY_AD_RANDOM_BONUS_CHEST_LEGENDARY_WEAPON_PERCENT =
        "daily_ad_random_bonus_chest_legendary_weapon_percent";
    static constexpr const char* DAILY_AD_MIGRATION_20260703_APPLIED = "daily_ad_migration_20260703_applied";
    // Provider `farm` (besides FARM_DATA).
    static constexpr const char* DAUGHTER_FARM_ASSIST_PLANTING_REQUESTED = "daughter_farm_assist_planting_requested";
    static constexpr const char* DAUGHTER_FARM_ASSIST_LIVESTOCK_REQUESTED = "daughter_farm_assist_livestock_requested";
    static constexpr const char* LADY_LIVESTOCK_ASSIST_REQUESTED = "lady_livestock_assist_requested";
    static constexpr const char* LADY_LIVESTOCK_ASSIST_SPECIES = "lady_livestock_assist_species";
    // Older single flag, read when the two newer ones are missing.
    static constexpr const char* DAUGHTER_FARM_ASSIST_REQUESTED = "daughter_farm_assist_requested";
    // Provider `butchery`.
    static constexpr const char* BUTCHER_LIVESTOCK_ASSIST_REQUESTED = "butcher_livestock_assist_requested";
    static constexpr const char* BUTCHER_FISH_ASSIST_REQUESTED = "butcher_fish_assist_requested";
    static constexpr const char* BUTCHER_FISH_QUEUE = "butcher_fish_queue";
    static constexpr const char* BUTCHER_LIVESTOCK_QUEUE = "butcher_livestock_queue";
    static constexpr const char* BUTCHER_ACTIVE_JOB = "butcher_active_job";
    // Provider `pet`: PET_COLLECTION; `workbench`: WORKBENCH_DATA; `cooking`: COOKING_DATA;
    // `placed_objects`: PLACED_OBJECTS; `forge_session`: FORGE_SESSION; `ad_milestone`:
    // REWARDED_AD_LIFETIME_TOTAL and AD_MILESTONE_CLAIMED_TIER (above).

    // Fields of WORKBENCH_DATA that the load migrations clamp.
    static constexpr const char* WORKBENCH_BOX_TIER = "box_tier";
    static constexpr const char* WORKBENCH_CROP_TIER = "crop_tier";
    static constexpr const char* WORKBENCH_RANCH_TIER = "ranch_tier";
    static constexpr const char* WORKBENCH_LIVESTOCK_TIER = "livestock_tier";
    static constexpr const char* WORKBENCH_CRAFT_COUNTS = "craft_counts";
};
