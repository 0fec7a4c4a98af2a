#pragma once
// PlayerManager: the global service (node "PlayerManager" under the root) between the game and the saved
// player profile. It holds the live player, the coin wallet and its coin flights, the four persistent
// inventories (backpack, equipment, warehouse, planting box) with the guards that keep a save from being
// wiped by inventories not yet filled, world state and records per region, festival counters and
// permanent upgrades, the pause-aware cooldown clock, cloud import and export with store-account binding,
// and every scene change, which saves the whole profile first.
//
// The profile is the truth: it belongs to ProfileStorageManager, which this service reaches by its node
// name. Getters load the profile if needed and read it on each call; changes go to it as small patches
// (merge_profile_and_save). The inventories and the wallet reach the profile through the write hooks that
// this service hands the store when it enters the tree. Failures answer false with a log line that begins
// "PlayerManager: "; player-facing failures are WARNING toasts.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/scenes/entities/player/coin_collect_flight.hpp"
#include "src/scenes/entities/player/combat_cooldowns.hpp"
#include "src/scenes/entities/player/game_pause_clock.hpp"

class InventoryContainerManager;
class ItemDataConsumable;
class ItemDataTool;
class PersistentInventoryHost;
class PlayerBodyHooks;
class ProfileStorageManager;
class StoreServices;

class PlayerManager : public Node, public PlayerManagerHooks {
    QM_CLASS(PlayerManager, Node)
public:
    static constexpr const char* NODE_NAME = "PlayerManager";

    enum StartLevel : int64_t { MIST_JUNGLE = 0, DUNGEON = 1, MY_ISLAND = 2 };

    // Constants.
    static constexpr const char* PLAYER_PROFILE_SAVE_PATH = ProfileKeys::SAVE_PATH;
    static constexpr int64_t PLAYER_INVENTORY_SAVE_VERSION = ProfileKeys::SAVE_VERSION;
    static constexpr int64_t FISH_WEIGHT_GRAMS_PER_KG = 1000;
    static constexpr int64_t DEFAULT_BACKPACK_SIZE = ProfileKeys::DEFAULT_BACKPACK_SIZE;
    static constexpr int64_t DEFAULT_WAREHOUSE_SIZE = ProfileKeys::DEFAULT_WAREHOUSE_SIZE;
    static constexpr int64_t WAREHOUSE_MAX_CAP = ProfileKeys::WAREHOUSE_MAX_CAP;
    static constexpr int64_t PLANTING_BOX_SLOT_COUNT = 32;
    static constexpr const char* STARTER_LONG_SWORD = "res://resources/tools/weapons/sword/长剑";
    static constexpr int64_t DUANWU_LIMITED_EXCHANGE_MAX = 256;
    static constexpr int64_t DUANWU_DALI_PILL_EXCHANGE_MAX = 10;
    static constexpr int64_t DALI_PILL_PERMANENT_ATTACK_MAX = ProfileKeys::DALI_PILL_PERMANENT_ATTACK_MAX;
    static constexpr int64_t HEAVEN_BUILDING_MAX_LEVEL = 200;
    static constexpr int64_t STARTING_COINS = 300;
    static constexpr double SAVE_WARNING_TOAST_SEC = 3.5;
    // The coin flight's limits and widget scene (CoinCollectFlight applies them).
    static constexpr int64_t COIN_FLY_MAX_CONCURRENT = CoinCollectFlight::COIN_FLY_MAX_CONCURRENT;
    static constexpr int64_t COIN_FLY_MAX_SPAWNS_PER_FRAME = CoinCollectFlight::COIN_FLY_MAX_SPAWNS_PER_FRAME;
    static constexpr int64_t COIN_FLY_BACKLOG_SKIP_THRESHOLD = CoinCollectFlight::COIN_FLY_BACKLOG_SKIP_THRESHOLD;
    static constexpr int64_t COIN_FLY_QUEUE_DRAIN_THRESHOLD = CoinCollectFlight::COIN_FLY_QUEUE_DRAIN_THRESHOLD;
    static constexpr int64_t COIN_FLY_QUEUE_DRAIN_KEEP = CoinCollectFlight::COIN_FLY_QUEUE_DRAIN_KEEP;
    static constexpr int64_t COIN_FLY_MAX_VISUAL_WHILE_BACKLOGGED = CoinCollectFlight::COIN_FLY_MAX_VISUAL_WHILE_BACKLOGGED;
    static constexpr int64_t COIN_BATCH_SFX_THROTTLE_MSEC = CoinCollectFlight::COIN_BATCH_SFX_THROTTLE_MSEC;
    static constexpr const char* COIN_FLY_UI = CoinCollectFlight::COIN_FLY_UI;
    // The profile keys this service reads and writes, under the names other services use too.
    static constexpr const char* PROFILE_KEY_VERSION = ProfileKeys::VERSION;
    static constexpr const char* PROFILE_KEY_INVENTORY_SLOTS = ProfileKeys::INVENTORY_SLOTS;
    static constexpr const char* PROFILE_KEY_EQUIP_SLOTS = ProfileKeys::EQUIP_SLOTS;
    static constexpr const char* PROFILE_KEY_WAREHOUSE_SLOTS = ProfileKeys::WAREHOUSE_SLOTS;
    static constexpr const char* PROFILE_KEY_PLANTING_BOX_SLOTS = ProfileKeys::PLANTING_BOX_SLOTS;
    static constexpr const char* PROFILE_KEY_BACKPACK_SIZE = ProfileKeys::BACKPACK_SIZE;
    static constexpr const char* PROFILE_KEY_WAREHOUSE_SIZE = ProfileKeys::WAREHOUSE_SIZE;
    static constexpr const char* PROFILE_KEY_WAREHOUSE_CAP_64_REPAIRED = ProfileKeys::WAREHOUSE_CAP_64_REPAIRED;
    static constexpr const char* PROFILE_KEY_STARTER_SWORD_GRANTED = ProfileKeys::STARTER_SWORD_GRANTED;
    static constexpr const char* PROFILE_KEY_SAVE_UNIONID = ProfileKeys::SAVE_UNIONID;
    static constexpr const char* PROFILE_KEY_COINS = ProfileKeys::COINS;
    static constexpr const char* PROFILE_KEY_BEST_SURVIVAL_DAY = ProfileKeys::BEST_SURVIVAL_DAY;
    static constexpr const char* PROFILE_KEY_BEST_DUNGEON_DEPTH = ProfileKeys::BEST_DUNGEON_DEPTH;
    static constexpr const char* PROFILE_KEY_BEST_FISH_WEIGHT_GRAMS = ProfileKeys::BEST_FISH_WEIGHT_GRAMS;
    static constexpr const char* PROFILE_KEY_ISLAND_BOSS_MILESTONES_CLEARED = ProfileKeys::ISLAND_BOSS_MILESTONES_CLEARED;
    static constexpr const char* PROFILE_KEY_PENDING_ISLAND_BOSS_MILESTONE = ProfileKeys::PENDING_ISLAND_BOSS_MILESTONE;
    static constexpr const char* PROFILE_KEY_CURRENT_ISLAND_DAY = ProfileKeys::CURRENT_ISLAND_DAY;
    static constexpr const char* PROFILE_KEY_CURRENT_ISLAND_IS_NIGHT = ProfileKeys::CURRENT_ISLAND_IS_NIGHT;
    static constexpr const char* PROFILE_KEY_DUNGEON_BOSS_DEPTHS_CLEARED = ProfileKeys::DUNGEON_BOSS_DEPTHS_CLEARED;
    static constexpr const char* PROFILE_KEY_RESCUED_NPCS = ProfileKeys::RESCUED_NPCS;
    static constexpr const char* PROFILE_KEY_DEEP_JUNGLE_CLEARED_CAMPS = ProfileKeys::DEEP_JUNGLE_CLEARED_CAMPS;
    static constexpr const char* PROFILE_KEY_DEEP_JUNGLE_LOOTED_CHESTS = ProfileKeys::DEEP_JUNGLE_LOOTED_CHESTS;
    static constexpr const char* PROFILE_KEY_DEEP_JUNGLE_CHEST_STATES = ProfileKeys::DEEP_JUNGLE_CHEST_STATES;
    static constexpr const char* PROFILE_KEY_OTHER_WORLD_CLEARED_CAMPS = ProfileKeys::OTHER_WORLD_CLEARED_CAMPS;
    static constexpr const char* PROFILE_KEY_OTHER_WORLD_LOOTED_CHESTS = ProfileKeys::OTHER_WORLD_LOOTED_CHESTS;
    static constexpr const char* PROFILE_KEY_OTHER_WORLD_CHEST_STATES = ProfileKeys::OTHER_WORLD_CHEST_STATES;
    static constexpr const char* PROFILE_KEY_HEAVEN_CLEARED_CAMPS = ProfileKeys::HEAVEN_CLEARED_CAMPS;
    static constexpr const char* PROFILE_KEY_HEAVEN_LOOTED_CHESTS = ProfileKeys::HEAVEN_LOOTED_CHESTS;
    static constexpr const char* PROFILE_KEY_HEAVEN_CHEST_STATES = ProfileKeys::HEAVEN_CHEST_STATES;
    static constexpr const char* PROFILE_KEY_HEAVEN_GATE_OPENED = ProfileKeys::HEAVEN_GATE_OPENED;
    static constexpr const char* PROFILE_KEY_HEAVEN_TOWER_LEVEL = ProfileKeys::HEAVEN_TOWER_LEVEL;
    static constexpr const char* PROFILE_KEY_HEAVEN_WALL_LEVEL = ProfileKeys::HEAVEN_WALL_LEVEL;
    static constexpr const char* PROFILE_KEY_HEAVEN_HEALING_TOWER_LEVEL = ProfileKeys::HEAVEN_HEALING_TOWER_LEVEL;
    static constexpr const char* PROFILE_KEY_SELECTED_CAROUSEL_INDEX = ProfileKeys::SELECTED_CAROUSEL_INDEX;
    static constexpr const char* PROFILE_KEY_SELECTED_START_LEVEL = ProfileKeys::SELECTED_START_LEVEL;
    static constexpr const char* PROFILE_KEY_DUNGEON_MINIMAP_OPEN = ProfileKeys::DUNGEON_MINIMAP_OPEN;
    static constexpr const char* PROFILE_KEY_DUANWU_BACKPACK_EXPAND = ProfileKeys::DUANWU_BACKPACK_EXPAND;
    static constexpr const char* PROFILE_KEY_DUANWU_WAREHOUSE_EXPAND = ProfileKeys::DUANWU_WAREHOUSE_EXPAND;
    static constexpr const char* PROFILE_KEY_DUANWU_PET_FOOD_COUNT = ProfileKeys::DUANWU_PET_FOOD_COUNT;
    static constexpr const char* PROFILE_KEY_DUANWU_DIAMOND_COUNT = ProfileKeys::DUANWU_DIAMOND_COUNT;
    static constexpr const char* PROFILE_KEY_DUANWU_DALI_PILL_COUNT = ProfileKeys::DUANWU_DALI_PILL_COUNT;
    static constexpr const char* PROFILE_KEY_PERMANENT_ATTACK_FLAT = ProfileKeys::PERMANENT_ATTACK_FLAT;
    static constexpr const char* PROFILE_KEY_PERMANENT_ATTACK_BONUS = ProfileKeys::PERMANENT_ATTACK_BONUS;
    static constexpr const char* PROFILE_KEY_PERMANENT_ATTACK_PERCENT = ProfileKeys::PERMANENT_ATTACK_PERCENT;
    static constexpr const char* PROFILE_KEY_PERMANENT_MAX_HEALTH_FLAT = ProfileKeys::PERMANENT_MAX_HEALTH_FLAT;
    static constexpr const char* PROFILE_KEY_PERMANENT_MAX_HEALTH_PERCENT = ProfileKeys::PERMANENT_MAX_HEALTH_PERCENT;
    static constexpr const char* PROFILE_KEY_SCARECROW_MAX_HP = ProfileKeys::SCARECROW_MAX_HP;
    static constexpr const char* PROFILE_KEY_AD_MILESTONE_WAREHOUSE_BONUS = ProfileKeys::AD_MILESTONE_WAREHOUSE_BONUS;
    static constexpr const char* PROFILE_KEY_PET_COLLECTION = ProfileKeys::PET_COLLECTION;
    static constexpr const char* PROFILE_KEY_FARM_DATA = ProfileKeys::FARM_DATA;
    static constexpr const char* PROFILE_KEY_WORKBENCH_DATA = ProfileKeys::WORKBENCH_DATA;
    static constexpr const char* PROFILE_KEY_COOKING_DATA = ProfileKeys::COOKING_DATA;
    static constexpr const char* PROFILE_KEY_PLACED_OBJECTS = ProfileKeys::PLACED_OBJECTS;

    // Player-facing texts (translation keys).
    static constexpr const char* MSG_SCENE_CHANGE_CANCELLED = "存档未保存成功，已取消切换场景";
    static constexpr const char* MSG_SCENE_RELOAD_CANCELLED = "存档未保存成功，已取消重载场景";

    using InventoryRef = std::shared_ptr<InventoryData>;
    using EquipRef = std::shared_ptr<InventoryDataEquip>;
    using TrashClearCallback = std::shared_ptr<std::function<void()>>;

    PlayerManager();
    ~PlayerManager() override;


    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

    // ------------------------------------------------------------------------------------------ fields
    bool is_player_dead = false;
    bool is_main_menu_context = false;
    bool is_backpack_ui_open = false;
    bool is_player_stats_panel_open = false;
    int64_t boss_challenge_depth = 0;
    int64_t dungeon_start_depth = 0;
    int64_t coins = STARTING_COINS;

    // Signals.
    Signal<Node*> tool_skill_cooldown;
    Signal<double> roll_cooldown_started;
    Signal<double, const ItemDataConsumable*> consumable_cooldown_started;
    Signal<int64_t> coins_changed;
    Signal<int64_t> warehouse_size_changed;
    Signal<int64_t> backpack_size_changed;

    // ------------------------------------------------------------------------------------------ profile access
    void ensure_persisted_profile_loaded() override;
    Json get_persisted_profile();
    bool merge_profile_and_save(const Json& patch, bool force_sync = false);
    bool save_persisted_profile(const Json& profile, bool force_sync = true);
    void set_profile_autosave_enabled(bool enabled);
    void schedule_profile_autosave() override;
    void flush_profile_autosave_now();
    bool is_movement_input_blocked() const { return is_player_stats_panel_open; }
    void _notify_save_warning(const std::string& message);
    // Where warning toasts go; unset, they go to the toast hub (GameNotificationHub) when it runs.
    void set_toast_handler(std::function<void(const std::string&, double)> handler) { _toast_handler = std::move(handler); }

    // The write hooks handed to the profile store.
    Json _collect_inventory_patch_for_storage();
    void _on_profile_loaded_from_storage();
    void _invalidate_profile_caches();

    // ------------------------------------------------------------------------------------------ scene changes
    bool save_complete_profile_before_scene_change();
    bool flush_before_scene_change() { return save_complete_profile_before_scene_change(); }
    void change_scene_to_file(const std::string& scene_path);
    void reload_current_scene_with_complete_save();
    void sync_session_after_scene_enter();
    void reload_complete_profile_after_scene_enter() { sync_session_after_scene_enter(); }
    void _finish_session_enter_side_effects();
    void begin_my_island_challenge_session() { _my_island_challenge_session_active = true; }
    void end_my_island_challenge_session() { _my_island_challenge_session_active = false; }
    bool is_my_island_challenge_session_active() const { return _my_island_challenge_session_active; }

    // ------------------------------------------------------------------------------------------ registration
    void register_player_inventory(const InventoryRef& inventory) override;
    void register_equip_inventory(const EquipRef& inventory) override;
    void register_warehouse_inventory(const InventoryRef& inventory) override;
    void register_planting_box_inventory(const InventoryRef& inventory) override;
    void unregister_player_inventory(const InventoryRef& inventory);
    void unregister_equip_inventory(const EquipRef& inventory);
    void unregister_warehouse_inventory(const InventoryRef& inventory);
    void unregister_planting_box_inventory(const InventoryRef& inventory);
    InventoryRef get_registered_player_inventory() const;
    EquipRef get_registered_equip_inventory() const;
    InventoryRef get_registered_warehouse_inventory();
    InventoryRef get_registered_planting_box_inventory();
    std::shared_ptr<InventoryDataEquip> get_active_equip_inventory() const override;
    std::vector<InventoryRef> get_farm_item_inventories(const InventoryRef& backpack);
    std::vector<InventoryRef> get_workbench_material_inventories(const InventoryRef& backpack);
    InventoryRef reset_blacksmith_shop_inventory();
    InventoryRef get_blacksmith_shop_inventory();
    // The callback is kept by identity (the same shared function object unregisters it).
    void register_player_trash_clear_callback(const TrashClearCallback& callback) { _player_trash_clear_callback = callback; }
    void unregister_player_trash_clear_callback(const TrashClearCallback& callback);
    void _clear_registered_player_trash_ui();
    Node* _resolve_game_persistent_inventory_host() const;
    PlayerInventoryHolder* _resolve_live_player_from_game_host() const;
    InventoryRef _resolve_game_persistent_warehouse_inventory() const;
    InventoryRef _resolve_game_persistent_planting_box_inventory() const;
    void _sync_persistent_inventories_from_active_scene();
    void _align_save_inventory_registration();
    bool _has_registered_inventories_for_save();
    InventoryRef _resolve_save_player_inventory();
    EquipRef _resolve_save_equip_inventory();
    InventoryRef _resolve_save_warehouse_inventory();
    InventoryRef _resolve_save_planting_box_inventory();

    // ------------------------------------------------------------------------------------------ payload
    Json build_inventory_save_payload(const InventoryRef& player_inventory, const EquipRef& equip_inventory,
                                      const InventoryRef& warehouse_inventory = nullptr,
                                      const InventoryRef& planting_box_inventory = nullptr);
    Json _protect_empty_persistent_slots_payload(const Json& payload);
    Json _build_registered_inventory_payload();
    void _merge_registered_inventories_into_persisted_profile();
    bool persist_menu_inventories(const EquipRef& equip_inventory, const InventoryRef& player_inventory = nullptr,
                                  const InventoryRef& warehouse_inventory = nullptr,
                                  const InventoryRef& planting_box_inventory = nullptr);
    bool persist_player_inventories_immediately(PlayerInventoryHolder* player = nullptr, bool force_sync = false);
    bool apply_profile_inventories_from_data(const Json& data);
    bool apply_persisted_inventory_to_registered() override;
    void reapply_planting_box_slots_from_profile();
    void reconcile_empty_persistent_containers_from_profile() override;
    void _reconcile_empty_persistent_containers_from_profile() { reconcile_empty_persistent_containers_from_profile(); }
    void _heal_empty_persistent_containers_from_profile_if_mismatch();
    bool verify_persistent_inventories_match_profile() override;
    bool _verify_cloud_inventory_restored(const Json& profile);
    void _emit_persistent_inventory_refresh();
    void _apply_profile_slots_to_inventory(const InventoryRef& inventory, const Json& saved);
    void _apply_profile_slots_to_empty_persistent_containers();

    // ------------------------------------------------------------------------------------------ cloud
    Json get_profile_for_cloud_export();
    Json normalize_cloud_profile_dict(const Json& raw);
    // Clamps the permanent values and sanitises the whole downloaded profile; an empty object when the
    // profile is refused.
    Json merge_cloud_profile_with_local(const Json& cloud_profile);
    bool import_cloud_profile(const Json& profile);
    bool reload_session_after_cloud_import(const Json& profile_snapshot = Json::object());
    bool reload_persisted_profile();
    std::string get_save_unionid();
    static std::string get_profile_unionid(const Json& profile);
    std::string get_current_tap_unionid() const;
    bool local_save_matches_tap_unionid(const std::string& unionid = "");
    bool cloud_save_matches_tap_unionid(const Json& profile, const std::string& unionid = "") const;
    bool bind_save_unionid_if_empty(const std::string& unionid = "");
    bool clear_local_save_for_account_switch(const std::string& new_unionid = "");
    void _clear_registered_persistent_inventories_for_cloud_rehydrate();
    void _sync_ad_progress_from_profile(const Json& profile);

    // ------------------------------------------------------------------------------------------ sizes
    int64_t get_backpack_size();
    int64_t get_warehouse_size();
    int64_t get_planting_box_size();
    bool apply_backpack_size_to(const InventoryRef& inventory) override;
    bool apply_warehouse_size_to(const InventoryRef& inventory) override;
    bool apply_planting_box_size_to(const InventoryRef& inventory) override;
    bool try_set_backpack_size(int64_t new_size, const InventoryRef& inventory = nullptr);
    bool try_set_warehouse_size(int64_t new_size, const InventoryRef& inventory = nullptr);
    bool add_backpack_slots(int64_t amount, const InventoryRef& inventory = nullptr);
    bool add_warehouse_slots(int64_t amount, const InventoryRef& inventory = nullptr);
    void repair_persisted_backpack_size();
    void repair_persisted_warehouse_size() override;
    static int64_t _infer_backpack_size_from_profile(const Json& profile);
    static int64_t _infer_warehouse_size_from_profile(const Json& profile);
    bool repair_warehouse_size_cap_once();
    // Brings the kept warehouse down to `target` slots without losing an item: items stored past it move
    // into free slots below it, and the warehouse keeps as many slots as it still needs. Answers its size.
    int64_t _trim_registered_warehouse_inventory_to_cap(int64_t target);
    bool is_starter_sword_granted();
    bool grant_starter_sword_if_needed(const InventoryRef& inventory);

    // ------------------------------------------------------------------------------------------ records
    int64_t get_highest_survival_day();
    int64_t get_highest_dungeon_depth();
    void record_survival_day(int64_t day);
    void record_dungeon_depth(int64_t depth);
    static int64_t fish_weight_kg_to_grams(double weight_kg);
    int64_t get_best_fish_catch_weight_grams();
    double get_best_fish_catch_weight_kg();
    bool record_fish_catch_weight_kg(double weight_kg, bool persist = true);
    void refresh_best_fish_catch_from_inventories(const InventoryRef& player_inventory,
                                                  const InventoryRef& equip_inventory = nullptr,
                                                  const InventoryRef& warehouse_inventory = nullptr,
                                                  const InventoryRef& planting_box_inventory = nullptr);

    std::vector<int64_t> get_cleared_island_boss_milestones();
    int64_t get_pending_island_boss_milestone();
    void set_pending_island_boss_milestone(int64_t milestone_day);
    void clear_pending_island_boss_milestone();
    bool is_island_boss_milestone_cleared(int64_t milestone_day);
    void mark_island_boss_milestone_cleared(int64_t milestone_day);
    void record_current_island_state(int64_t day, bool is_night, bool force_sync = false);
    int64_t get_current_island_day(int64_t fallback = 1);
    bool get_current_island_is_night(bool default_value = true);
    void reset_island_world_state();

    std::vector<int64_t> get_cleared_dungeon_boss_depths();
    bool is_dungeon_boss_depth_cleared(int64_t depth);
    void mark_dungeon_boss_depth_cleared(int64_t depth);

    std::vector<std::string> get_rescued_npc_ids();
    bool is_npc_rescued(const std::string& npc_id);
    void mark_npc_rescued(const std::string& npc_id);

    // The three streamed regions.
    enum class Region { DEEP_JUNGLE, OTHER_WORLD, HEAVEN };
    std::vector<std::string> get_region_cleared_camps(Region region);
    std::vector<std::string> get_region_looted_chests(Region region);
    bool is_region_camp_cleared(Region region, const std::string& camp_key);
    bool is_region_chest_looted(Region region, const std::string& chest_key);
    void mark_region_camp_cleared(Region region, const std::string& camp_key);
    void mark_region_chest_looted(Region region, const std::string& chest_key);
    Json get_region_chest_state(Region region, const std::string& chest_key);
    void save_region_chest_state(Region region, const std::string& chest_key, const std::vector<SlotRef>& slot_datas);
    void clear_region_chest_state(Region region, const std::string& chest_key);
    void reset_region_world_state(Region region);

    std::vector<std::string> get_deep_jungle_cleared_camps() { return get_region_cleared_camps(Region::DEEP_JUNGLE); }
    std::vector<std::string> get_deep_jungle_looted_chests() { return get_region_looted_chests(Region::DEEP_JUNGLE); }
    bool is_deep_jungle_camp_cleared(const std::string& k) { return is_region_camp_cleared(Region::DEEP_JUNGLE, k); }
    bool is_deep_jungle_chest_looted(const std::string& k) { return is_region_chest_looted(Region::DEEP_JUNGLE, k); }
    void mark_deep_jungle_camp_cleared(const std::string& k) { mark_region_camp_cleared(Region::DEEP_JUNGLE, k); }
    void mark_deep_jungle_chest_looted(const std::string& k) override { mark_region_chest_looted(Region::DEEP_JUNGLE, k); }
    Json get_deep_jungle_chest_state(const std::string& k) { return get_region_chest_state(Region::DEEP_JUNGLE, k); }
    void save_deep_jungle_chest_state(const std::string& k, const std::vector<SlotRef>& s) override {
        save_region_chest_state(Region::DEEP_JUNGLE, k, s);
    }
    void clear_deep_jungle_chest_state(const std::string& k) { clear_region_chest_state(Region::DEEP_JUNGLE, k); }
    void reset_deep_jungle_world_state() { reset_region_world_state(Region::DEEP_JUNGLE); }

    std::vector<std::string> get_other_world_cleared_camps() { return get_region_cleared_camps(Region::OTHER_WORLD); }
    std::vector<std::string> get_other_world_looted_chests() { return get_region_looted_chests(Region::OTHER_WORLD); }
    bool is_other_world_camp_cleared(const std::string& k) { return is_region_camp_cleared(Region::OTHER_WORLD, k); }
    bool is_other_world_chest_looted(const std::string& k) { return is_region_chest_looted(Region::OTHER_WORLD, k); }
    void mark_other_world_camp_cleared(const std::string& k) { mark_region_camp_cleared(Region::OTHER_WORLD, k); }
    void mark_other_world_chest_looted(const std::string& k) override { mark_region_chest_looted(Region::OTHER_WORLD, k); }
    Json get_other_world_chest_state(const std::string& k) { return get_region_chest_state(Region::OTHER_WORLD, k); }
    void save_other_world_chest_state(const std::string& k, const std::vector<SlotRef>& s) override {
        save_region_chest_state(Region::OTHER_WORLD, k, s);
    }
    void clear_other_world_chest_state(const std::string& k) { clear_region_chest_state(Region::OTHER_WORLD, k); }
    void reset_other_world_world_state() { reset_region_world_state(Region::OTHER_WORLD); }

    std::vector<std::string> get_heaven_cleared_camps() { return get_region_cleared_camps(Region::HEAVEN); }
    std::vector<std::string> get_heaven_looted_chests() { return get_region_looted_chests(Region::HEAVEN); }
    void mark_heaven_camp_cleared(const std::string& k) { mark_region_camp_cleared(Region::HEAVEN, k); }
    void mark_heaven_chest_looted(const std::string& k) override { mark_region_chest_looted(Region::HEAVEN, k); }
    Json get_heaven_chest_state(const std::string& k) { return get_region_chest_state(Region::HEAVEN, k); }
    void save_heaven_chest_state(const std::string& k, const std::vector<SlotRef>& s) override {
        save_region_chest_state(Region::HEAVEN, k, s);
    }
    void clear_heaven_chest_state(const std::string& k) { clear_region_chest_state(Region::HEAVEN, k); }
    void reset_heaven_world_state() { reset_region_world_state(Region::HEAVEN); }

    bool is_heaven_gate_opened();
    void mark_heaven_gate_opened();
    int64_t get_heaven_tower_level();
    int64_t get_heaven_wall_level();
    int64_t get_heaven_healing_tower_level();
    void set_heaven_tower_level(int64_t level);
    void set_heaven_wall_level(int64_t level);
    void set_heaven_healing_tower_level(int64_t level);

    void set_selected_start_level(int64_t level);
    int64_t get_selected_start_level();
    int64_t get_selected_carousel_index();
    void persist_carousel_selection(int64_t carousel_index, const std::vector<int64_t>& level_modes);
    bool get_dungeon_minimap_panel_open();
    void set_dungeon_minimap_panel_open(bool open);
    void _apply_cached_menu_preferences();

    // ------------------------------------------------------------------------------------------ festival, upgrades
    bool is_duanwu_backpack_expand_redeemed();
    bool is_duanwu_warehouse_expand_redeemed();
    void mark_duanwu_backpack_expand_redeemed();
    void mark_duanwu_warehouse_expand_redeemed();
    int64_t get_duanwu_pet_food_exchange_count();
    int64_t get_duanwu_diamond_exchange_count();
    int64_t get_duanwu_dali_pill_exchange_count();
    bool can_duanwu_exchange_pet_food();
    bool can_duanwu_exchange_diamond();
    bool can_duanwu_exchange_dali_pill();
    bool increment_duanwu_pet_food_exchange_count();
    bool increment_duanwu_diamond_exchange_count();
    bool increment_duanwu_dali_pill_exchange_count();

    int64_t get_permanent_attack_flat();
    double get_permanent_attack_bonus();
    double get_permanent_attack_total();
    double get_permanent_attack_percent();
    double get_permanent_attack_percent_bonus();
    int64_t get_permanent_max_health_flat();
    double get_permanent_max_health_percent();
    double get_permanent_max_health_multiplier();
    bool can_add_permanent_attack_flat(int64_t amount = 1);
    bool is_permanent_attack_food_blocked_at_cap(const ItemDataConsumable* cons);
    bool add_permanent_attack_flat(int64_t amount, bool save_now = true);
    bool add_permanent_attack_bonus(double amount, bool save_now = true);
    bool add_permanent_max_health_flat(int64_t amount, bool save_now = true);
    bool add_permanent_attack_percent(double amount, bool save_now = true);
    bool add_permanent_max_health_percent(double amount, bool save_now = true);
    static int64_t _clamp_permanent_attack_flat(int64_t value);
    int64_t get_scarecrow_max_hp();
    bool set_scarecrow_max_hp(int64_t value);
    int64_t get_ad_milestone_warehouse_bonus();
    bool add_ad_milestone_warehouse_bonus(int64_t amount, bool save_now = true);

    // ------------------------------------------------------------------------------------------ clock, cooldowns
    int64_t get_game_time_msec() const;
    void _update_pause_clock();
    static std::string weapon_skill_lock_key(const ItemDataTool* tool_data) {
        return CombatCooldowns::weapon_skill_lock_key(tool_data);
    }
    bool can_use_weapon_skill_for(const ItemDataTool* tool_data) const;
    double get_weapon_skill_cooldown_remaining_by_key(const std::string& key) const;
    double get_weapon_skill_cooldown_remaining_sec(const ItemDataTool* tool_data) const;
    void notify_weapon_skill_used(const ItemDataTool* tool_data, double cooldown_seconds);
    void emit_tool_skill_cooldown(Node* current_tool) { tool_skill_cooldown.emit(current_tool); }
    void emit_roll_cooldown(double duration_sec) { roll_cooldown_started.emit(duration_sec); }
    static std::string consumable_cooldown_key(const ItemDataConsumable* cons) {
        return CombatCooldowns::consumable_cooldown_key(cons);
    }
    bool can_use_consumable(const ItemDataConsumable& cons) override;
    void notify_consumable_use_blocked(const ItemDataConsumable& cons) override;
    bool is_healing_consumable_blocked_at_full_hp(const ItemDataConsumable& cons) override;
    bool is_player_hp_full_for_healing() const;
    double get_consumable_cooldown_remaining_sec(const ItemDataConsumable* cons) const;
    double get_consumable_cooldown_remaining_by_key(const std::string& key) const;
    void notify_consumable_used(const ItemDataConsumable& cons) override;
    double get_managed_cooldown_remaining_by_key(const std::string& kind_key) const;
    void reset_combat_cooldowns() { _cooldowns.reset(); }

    // ------------------------------------------------------------------------------------------ coins
    void add_coins(int64_t amount) override;
    bool try_spend_coins(int64_t amount);
    Signal<int64_t>* coins_changed_signal() override { return &coins_changed; }
    int64_t get_coins() const override { return coins; }
    void play_coin_collect_fx(Vector2 from_world_pos, int64_t amount = 1);
    void flush_pending_coin_credits() { _coin_flight.flush_pending_coin_credits(); }
    void _apply_cached_coins();
    CoinCollectFlight& get_coin_flight() { return _coin_flight; }

    // ------------------------------------------------------------------------------------------ live player
    PlayerInventoryHolder* get_player() const override;
    void set_player(PlayerInventoryHolder* player) override;
    // The body's extra hooks, none without a valid bound body.
    PlayerBodyHooks* get_player_body() const;
    void refresh_defence_from_equipment();
    void use_slot_data(const std::shared_ptr<SlotData>& slot_data) override;
    bool should_block_inventory_open() const;
    void mark_inventory_closed_this_frame();
    void reset_combat_engagement_state(PlayerInventoryHolder* p = nullptr);
    Vector2 get_global_position() const;

private:
    ProfileStorageManager* _store() const;
    InventoryContainerManager* _containers() const;
    bool _session_active() const;
    bool _hydrated() const;
    Json& _profile_data();
    static Json& _empty_profile();
    // A copy of one profile value (null when absent); loads first.
    Json _profile_value(const char* key);
    // Stores the patch in the loaded profile now and as an unforced patch.
    void _store_patch(const Json& patch);
    bool _holder_valid(PlayerInventoryHolder* holder) const;
    PlayerInventoryHolder* _valid_player() const;
    // The bound body, else the first node of the group "player".
    PlayerBodyHooks* _target_body() const;
    void _plain_set_player(PlayerInventoryHolder* player);
    void _disconnect_equip_inventory_signal();
    void _on_equip_inventory_updated();

    bool _apply_size_to(const InventoryRef& inventory, int64_t size);
    bool _try_set_size(bool backpack, int64_t new_size, const InventoryRef& given);

    int64_t _get_clamped_int(const char* key, int64_t lo, int64_t hi, int64_t def);
    double _get_floor_float(const char* key, double lo, double def);
    std::vector<int64_t> _read_int_list(const char* key);
    std::vector<std::string> _read_text_list(const char* key);
    bool _increment_counter(const char* key, int64_t cap);
    bool _add_permanent_float(const char* key, double amount, bool save_now);

    std::set<std::string>* _region_lookup(Region region, bool camps, bool** ready);
    Vector2 _world_to_screen(Vector2 world) const;

    // Live player.
    PlayerInventoryHolder* _player = nullptr;
    WeakRef<Object> _player_object;
    std::weak_ptr<InventoryDataEquip> _equip_inv_signal_source;
    Connection _equip_inv_connection;
    int64_t _inventory_close_frame = -1;

    // Registration.
    InventoryRef _registered_player_inventory;
    EquipRef _registered_equip_inventory;
    InventoryRef _registered_warehouse_inventory;
    InventoryRef _registered_planting_box_inventory;
    TrashClearCallback _player_trash_clear_callback;

    // Region lookups.
    std::set<std::string> _deep_jungle_cleared_camp_lookup, _deep_jungle_looted_chest_lookup;
    std::set<std::string> _other_world_cleared_camp_lookup, _other_world_looted_chest_lookup;
    bool _deep_jungle_cleared_camp_lookup_ready = false, _deep_jungle_looted_chest_lookup_ready = false;
    bool _other_world_cleared_camp_lookup_ready = false, _other_world_looted_chest_lookup_ready = false;

    int64_t _selected_start_level = MIST_JUNGLE;
    bool _my_island_challenge_session_active = false;

    GamePauseClock _pause_clock;
    CombatCooldowns _cooldowns;
    CoinCollectFlight _coin_flight{*this};
    std::function<void(const std::string&, double)> _toast_handler;
    bool _hooks_registered = false;
    mutable WeakRef<Node> _current_camera;
};
