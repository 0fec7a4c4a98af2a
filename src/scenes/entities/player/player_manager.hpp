/*
 * Puts one node in front of the player's saved and live state: most calls are passed inline to
 * member objects that do the work, and the rest are implemented by the class itself. Members built
 * with `*this` call back for the shared profile, so a change made through one of them is what
 * another reads next. Live state such as the bound player, the coin count and the UI flags sits
 * directly in the class. Scene changes come in two halves, a full save in the old scene and
 * sync_session_after_scene_enter() in the new one.
 */
#pragma once
// PlayerManager: the global service (node "PlayerManager" under the root) between the game and the saved
// player profile. It holds the live player, the coin wallet and its coin flights, the four persistent
// inventories (backpack, equipment, warehouse, planting box) with the guards that keep a save from being
// wiped by inventories not yet filled, world state and records per region, festival counters and
// permanent upgrades, the pause-aware cooldown clock, cloud import and export with store-account binding,
// and every scene change, which saves the whole profile first.
//
// Most families live in parts that this service owns, each in its own file: PersistentInventories
// (registration, payload, restores), InventorySizes, CloudBinding, IslandRecords, RegionWorldState,
// FestivalCounters, PermanentUpgrades, and the clock, cooldowns and coin flight. The operations below keep
// their names and hand over to them; the parts that only read and patch the profile see it through
// PlayerProfileAccess, which this service implements.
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
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/world_region.hpp"
#include "src/scenes/entities/player/cloud_binding.hpp"
#include "src/scenes/entities/player/coin_collect_flight.hpp"
#include "src/scenes/entities/player/combat_cooldowns.hpp"
#include "src/scenes/entities/player/festival_counters.hpp"
#include "src/scenes/entities/player/game_pause_clock.hpp"
#include "src/scenes/entities/player/inventory_sizes.hpp"
#include "src/scenes/entities/player/island_records.hpp"
#include "src/scenes/entities/player/permanent_upgrades.hpp"
#include "src/scenes/entities/player/persistent_inventories.hpp"
#include "src/scenes/entities/player/player_profile_access.hpp"
#include "src/scenes/entities/player/region_world_state.hpp"

// Pointers and references to these classes are enough for the declarations below, so their headers
// stay out of this widely included one. Inline bodies here may pass such a pointer on but cannot
// call through it; code that does belongs in the source file.
class InventoryContainerManager;
class ItemDataConsumable;
class ItemDataTool;
class PersistentInventoryHost;
class PlayerBody;
class ProfileStorageManager;
class StoreServices;

// Callers that know one of the two interfaces reach this object through the methods marked
// `override`, so changing such a signature means changing the interface too. The object must not
// be copied or moved: its parts keep a reference to the service they were built with, and the
// parts of a copy would go on working on the first object.
class PlayerManager : public Node, public PlayerManagerHooks, public PlayerProfileAccess {
    QM_CLASS(PlayerManager, Node)
public:
    static constexpr const char* NODE_NAME = "PlayerManager";

    // The enum has int64_t as its fixed type and converts to it implicitly, which is why
    // `_selected_start_level` takes MIST_JUNGLE without a cast. The conversion works one way: the
    // setter accepts a plain integer, so the type does not keep out a number that is none of
    // these.
    enum StartLevel : int64_t { MIST_JUNGLE = 0, DUNGEON = 1, MY_ISLAND = 2 };

    // Constants.
    static constexpr const char* PLAYER_PROFILE_SAVE_PATH = ProfileKeys::SAVE_PATH;
    // Most constants here are second names for values defined in ProfileKeys or in a part. Change
    // the value there; a literal put here instead would let this class and its part disagree.
    static constexpr int64_t PLAYER_INVENTORY_SAVE_VERSION = ProfileKeys::SAVE_VERSION;
    static constexpr int64_t FISH_WEIGHT_GRAMS_PER_KG = IslandRecords::FISH_WEIGHT_GRAMS_PER_KG;
    static constexpr int64_t DEFAULT_BACKPACK_SIZE = ProfileKeys::DEFAULT_BACKPACK_SIZE;
    static constexpr int64_t DEFAULT_WAREHOUSE_SIZE = ProfileKeys::DEFAULT_WAREHOUSE_SIZE;
    static constexpr int64_t WAREHOUSE_MAX_CAP = ProfileKeys::WAREHOUSE_MAX_CAP;
    // Written as a literal here, unlike the sizes around it, so it does not follow a change made
    // in ProfileKeys.
    static constexpr int64_t PLANTING_BOX_SLOT_COUNT = 32;
    // The last segment is the resource's own name, not a text for display, so it must match the
    // resource exactly and is not to be translated.
    static constexpr const char* STARTER_LONG_SWORD = "res://resources/tools/weapons/sword/长剑";
    static constexpr int64_t DUANWU_LIMITED_EXCHANGE_MAX = FestivalCounters::DUANWU_LIMITED_EXCHANGE_MAX;
    static constexpr int64_t DUANWU_DALI_PILL_EXCHANGE_MAX = FestivalCounters::DUANWU_DALI_PILL_EXCHANGE_MAX;
    static constexpr int64_t DALI_PILL_PERMANENT_ATTACK_MAX = ProfileKeys::DALI_PILL_PERMANENT_ATTACK_MAX;
    static constexpr int64_t HEAVEN_BUILDING_MAX_LEVEL = RegionWorldState::HEAVEN_BUILDING_MAX_LEVEL;
    static constexpr int64_t STARTING_COINS = 300;
    static constexpr double SAVE_WARNING_TOAST_SEC = 3.5;
    // The coin flight's limits and widget scene (CoinCollectFlight applies them).
    static constexpr int64_t COIN_FLY_MAX_CONCURRENT = CoinCollectFlight::COIN_FLY_MAX_CONCURRENT;
    static constexpr int64_t COIN_FLY_MAX_SPAWNS_PER_FRAME = CoinCollectFlight::COIN_FLY_MAX_SPAWNS_PER_FRAME;
    static constexpr int64_t COIN_FLY_BACKLOG_SKIP_THRESHOLD = CoinCollectFlight::COIN_FLY_BACKLOG_SKIP_THRESHOLD;
    static constexpr int64_t COIN_FLY_QUEUE_DRAIN_THRESHOLD = CoinCollectFlight::COIN_FLY_QUEUE_DRAIN_THRESHOLD;
    static constexpr int64_t COIN_FLY_QUEUE_DRAIN_KEEP = CoinCollectFlight::COIN_FLY_QUEUE_DRAIN_KEEP;
    static constexpr int64_t COIN_FLY_MAX_VISUAL_WHILE_BACKLOGGED =
        CoinCollectFlight::COIN_FLY_MAX_VISUAL_WHILE_BACKLOGGED;
    static constexpr int64_t COIN_BATCH_SFX_THROTTLE_MSEC = CoinCollectFlight::COIN_BATCH_SFX_THROTTLE_MSEC;
    static constexpr const char* COIN_FLY_UI = CoinCollectFlight::COIN_FLY_UI;
    // The keys of the inventory payload, under the names the payload's readers use.
    static constexpr const char* PROFILE_KEY_VERSION = ProfileKeys::VERSION;
    // These strings address values in existing saves. If one is renamed at its definition,
    // whatever was stored under the old name is no longer found, unless the loading code converts
    // it.
    static constexpr const char* PROFILE_KEY_INVENTORY_SLOTS = ProfileKeys::INVENTORY_SLOTS;
    static constexpr const char* PROFILE_KEY_EQUIP_SLOTS = ProfileKeys::EQUIP_SLOTS;
    static constexpr const char* PROFILE_KEY_WAREHOUSE_SLOTS = ProfileKeys::WAREHOUSE_SLOTS;
    static constexpr const char* PROFILE_KEY_PLANTING_BOX_SLOTS = ProfileKeys::PLANTING_BOX_SLOTS;
    static constexpr const char* PROFILE_KEY_BACKPACK_SIZE = ProfileKeys::BACKPACK_SIZE;
    static constexpr const char* PROFILE_KEY_WAREHOUSE_SIZE = ProfileKeys::WAREHOUSE_SIZE;
    static constexpr const char* PROFILE_KEY_COINS = ProfileKeys::COINS;
    static constexpr const char* PROFILE_KEY_PERMANENT_ATTACK_FLAT = ProfileKeys::PERMANENT_ATTACK_FLAT;
    static constexpr const char* PROFILE_KEY_PERMANENT_ATTACK_BONUS = ProfileKeys::PERMANENT_ATTACK_BONUS;
    static constexpr const char* PROFILE_KEY_PERMANENT_ATTACK_PERCENT = ProfileKeys::PERMANENT_ATTACK_PERCENT;
    static constexpr const char* PROFILE_KEY_PERMANENT_MAX_HEALTH_FLAT = ProfileKeys::PERMANENT_MAX_HEALTH_FLAT;
    static constexpr const char* PROFILE_KEY_PERMANENT_MAX_HEALTH_PERCENT = ProfileKeys::PERMANENT_MAX_HEALTH_PERCENT;
    static constexpr const char* PROFILE_KEY_SCARECROW_MAX_HP = ProfileKeys::SCARECROW_MAX_HP;
    static constexpr const char* PROFILE_KEY_AD_MILESTONE_WAREHOUSE_BONUS = ProfileKeys::AD_MILESTONE_WAREHOUSE_BONUS;

    // Player-facing texts (translation keys).
    // The main menu, which a damaged save's fallback may enter without a complete save.
    static constexpr const char* MAIN_MENU_SCENE = "res://scenes/ui/main_menu/main_menu";
    // The source text is also the lookup key, so rewording it here needs the same edit in the
    // translation tables, or the lookup finds nothing.
    static constexpr const char* MSG_SCENE_CHANGE_CANCELLED = "存档未保存成功，已取消切换场景";
    static constexpr const char* MSG_SCENE_RELOAD_CANCELLED = "存档未保存成功，已取消重载场景";

    using InventoryRef = std::shared_ptr<InventoryData>;
    using EquipRef = std::shared_ptr<InventoryDataEquip>;
    using TrashClearCallback = std::shared_ptr<std::function<void()>>;

    PlayerManager();
    ~PlayerManager() override;

    // Until this has run the store has no write hooks from this object. A PlayerManager that is
    // constructed but not yet in the tree therefore contributes neither inventories nor coins to a
    // save.
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

    // ------------------------------------------------------------------------------------------ fields
    bool is_player_dead = false;
    // The public flags and depths here are bare fields. Writing one emits no signal and saves
    // nothing, so code that displays them has to read them again itself.
    bool is_main_menu_context = false;
    bool is_backpack_ui_open = false;
    // Also decides is_movement_input_blocked(), so whoever opens the panel must set this back to
    // false on closing, or the player stays unable to move.
    bool is_player_stats_panel_open = false;
    int64_t boss_challenge_depth = 0;
    int64_t dungeon_start_depth = 0;
    // Holds 300 from construction until another value replaces it, so a reading taken before the
    // profile is applied shows the starting amount rather than the saved one. Assigning the field
    // directly does not emit coins_changed; use add_coins() or try_spend_coins() for changes in
    // play.
    int64_t coins = STARTING_COINS;

    // Signals.
    Signal<Node*> tool_skill_cooldown;
    Signal<double> roll_cooldown_started;
    // The item travels as a raw pointer that the signal does not own. A listener should take what
    // it needs while it is being called and not store the pointer.
    Signal<double, const ItemDataConsumable*> consumable_cooldown_started;
    Signal<int64_t> coins_changed;
    Signal<int64_t> warehouse_size_changed;
    Signal<int64_t> backpack_size_changed;

    // ------------------------------------------------------------------------------------------ profile access
    void ensure_persisted_profile_loaded() override;
    // A copy of the saved profile (loaded first), for a caller that keeps it.
    Json get_persisted_profile();
    // The saved profile as it stands (loaded first), to read at once and not keep: a write or a load may
    // change it. Reading through it copies nothing.
    const Json& persisted_profile() { return _profile_data(); }
    // Default arguments follow the static type of the call, not the override that runs. A call
    // through PlayerProfileAccess or the other interface uses the default declared there, so that
    // default and this `false` have to agree.
    bool merge_profile_and_save(const Json& patch, bool force_sync = false) override;
    // The live profile (loaded first), for the parts below.
    Json& profile_data() override { return _profile_data(); }
    bool is_profile_assembling_for_write() const override;
    // Takes a whole profile, where merge_profile_and_save() takes a patch, and its default is the
    // opposite: forced unless told otherwise. Passing a small patch here would present it as the
    // complete profile.
    bool save_persisted_profile(const Json& profile, bool force_sync = true);
    void set_profile_autosave_enabled(bool enabled);
    void schedule_profile_autosave() override;
    void flush_profile_autosave_now();
    // One flag decides this. is_backpack_ui_open and is_player_dead are not consulted, so a caller
    // that must stop movement for those has to test them as well.
    bool is_movement_input_blocked() const { return is_player_stats_panel_open; }
    void _notify_save_warning(const std::string& message);
    // Where warning toasts go; unset, they go to the toast hub (GameNotificationHub) when it runs.
    void set_toast_handler(std::function<void(const std::string&, double)> handler) {
        // A single handler is held, so a second call replaces the first. Passing an empty
        // std::function counts as unset and sends the toasts back to the hub. Whatever the handler
        // captures must outlive its registration here.
        _toast_handler = std::move(handler);
    }

    // The write hooks handed to the profile store.
    Json _collect_inventory_patch_for_storage();
    void _on_profile_loaded_from_storage();
    // Values derived from the profile go stale when the profile changes underneath them. Code that
    // resets profile values without going through the part that caches them needs this call
    // afterwards, as reset_island_world_state() does below.
    void _invalidate_profile_caches();

    // ------------------------------------------------------------------------------------------ scene changes
    bool save_complete_profile_before_scene_change();
    // A second name for the same full save, with the same answer. The result still has to be
    // checked: on false the caller should stay in the current scene.
    bool flush_before_scene_change() { return save_complete_profile_before_scene_change(); }
    // Saves the whole profile, then changes the scene at the end of the frame. Answers whether the change
    // was started; a refused save shows MSG_SCENE_CHANGE_CANCELLED and keeps the scene. While the profile
    // store runs on a damaged save's fallback (nothing can be written until the player answers the main
    // menu's backup offer), the change to the main menu goes on without the save, so the offer is reached.
    bool change_scene_to_file(const std::string& scene_path);
    // Returns nothing, unlike change_scene_to_file(), so a caller cannot learn from it whether the
    // save was refused and must not assume that the scene is about to go.
    void reload_current_scene_with_complete_save();
    void sync_session_after_scene_enter();
    void reload_complete_profile_after_scene_enter() { sync_session_after_scene_enter(); }
    void _finish_session_enter_side_effects();
    // A plain flag, not a counter: begin, begin, end leaves the session inactive. Each way out of
    // the challenge, including a defeat or a scene change, has to reach the end call, since
    // nothing in these three methods clears the flag by itself.
    void begin_my_island_challenge_session() { _my_island_challenge_session_active = true; }
    void end_my_island_challenge_session() { _my_island_challenge_session_active = false; }
    bool is_my_island_challenge_session_active() const { return _my_island_challenge_session_active; }

    // ------------------------------------------------------------------------------------------ registration
    void register_player_inventory(const InventoryRef& inventory) override {
        _inventories.register_player_inventory(inventory);
    }
    // Equipment has its own type in the signature, so an ordinary inventory handed in here is
    // rejected by the compiler. The backpack, warehouse and planting box share one type, and
    // mixing those up compiles without complaint.
    void register_equip_inventory(const EquipRef& inventory) override {
        _inventories.register_equip_inventory(inventory);
    }
    void register_warehouse_inventory(const InventoryRef& inventory) override {
        _inventories.register_warehouse_inventory(inventory);
    }
    void register_planting_box_inventory(const InventoryRef& inventory) override {
        _inventories.register_planting_box_inventory(inventory);
    }
    // The unregister calls are not overrides, unlike the register calls. Code that holds just an
    // interface can register an inventory but needs this class to take it out again.
    void unregister_player_inventory(const InventoryRef& inventory) {
        _inventories.unregister_player_inventory(inventory);
    }
    void unregister_equip_inventory(const EquipRef& inventory) { _inventories.unregister_equip_inventory(inventory); }
    void unregister_warehouse_inventory(const InventoryRef& inventory) {
        _inventories.unregister_warehouse_inventory(inventory);
    }
    void unregister_planting_box_inventory(const InventoryRef& inventory) {
        _inventories.unregister_planting_box_inventory(inventory);
    }
    InventoryRef get_registered_player_inventory() const { return _inventories.get_registered_player_inventory(); }
    EquipRef get_registered_equip_inventory() const { return _inventories.get_registered_equip_inventory(); }
    // This getter and the planting box one are not const, while the two above are. They cannot be
    // called through a const PlayerManager, and a caller should not count on them being plain
    // reads.
    InventoryRef get_registered_warehouse_inventory() { return _inventories.get_registered_warehouse_inventory(); }
    InventoryRef get_registered_planting_box_inventory() {
        return _inventories.get_registered_planting_box_inventory();
    }
    // A shared_ptr return type cannot be narrowed in an override the way a raw pointer can, so
    // this must stay exactly the interface's type. EquipRef names the same type.
    std::shared_ptr<InventoryDataEquip> get_active_equip_inventory() const override {
        return _inventories.get_active_equip_inventory();
    }
    // The vector holds shared references, not copies of the slots. Taking items out of an
    // inventory in the list changes the real one, and keeping the list keeps those inventories
    // alive.
    std::vector<InventoryRef> get_farm_item_inventories(const InventoryRef& backpack) {
        return _inventories.get_farm_item_inventories(backpack);
    }
    std::vector<InventoryRef> get_workbench_material_inventories(const InventoryRef& backpack) {
        return _inventories.get_workbench_material_inventories(backpack);
    }
    // The shop's stock has no key among the payload keys above and no parameter in
    // build_inventory_save_payload(), so it stands apart from the four persistent inventories.
    InventoryRef reset_blacksmith_shop_inventory() { return _inventories.reset_blacksmith_shop_inventory(); }
    InventoryRef get_blacksmith_shop_inventory() { return _inventories.get_blacksmith_shop_inventory(); }
    // The callback is kept by identity (the same shared function object unregisters it).
    void register_player_trash_clear_callback(const TrashClearCallback& callback) {
        _inventories.register_player_trash_clear_callback(callback);
    }
    // Hand in the very pointer that was registered. Two std::function objects cannot be compared
    // with each other, so a new callback wrapping the same lambda does not match, and the old one
    // would stay registered with whatever it captured.
    void unregister_player_trash_clear_callback(const TrashClearCallback& callback) {
        _inventories.unregister_player_trash_clear_callback(callback);
    }
    void _clear_registered_player_trash_ui() { _inventories._clear_registered_player_trash_ui(); }
    Node* _resolve_game_persistent_inventory_host() const {
        return _inventories._resolve_game_persistent_inventory_host();
    }
    // The pointer is not owned by the caller and belongs to a live scene, so use it at once and
    // look it up again later instead of storing it.
    PlayerInventoryHolder* _resolve_live_player_from_game_host() const {
        return _inventories._resolve_live_player_from_game_host();
    }
    InventoryRef _resolve_game_persistent_warehouse_inventory() const {
        return _inventories._resolve_game_persistent_warehouse_inventory();
    }
    InventoryRef _resolve_game_persistent_planting_box_inventory() const {
        return _inventories._resolve_game_persistent_planting_box_inventory();
    }
    void _sync_persistent_inventories_from_active_scene() {
        _inventories._sync_persistent_inventories_from_active_scene();
    }
    void _align_save_inventory_registration() { _inventories._align_save_inventory_registration(); }
    bool _has_registered_inventories_for_save() { return _inventories._has_registered_inventories_for_save(); }
    InventoryRef _resolve_save_player_inventory() { return _inventories._resolve_save_player_inventory(); }
    EquipRef _resolve_save_equip_inventory() { return _inventories._resolve_save_equip_inventory(); }
    InventoryRef _resolve_save_warehouse_inventory() { return _inventories._resolve_save_warehouse_inventory(); }
    InventoryRef _resolve_save_planting_box_inventory() { return _inventories._resolve_save_planting_box_inventory(); }

    // ------------------------------------------------------------------------------------------ payload
    Json build_inventory_save_payload(const InventoryRef& player_inventory, const EquipRef& equip_inventory,
                                      const InventoryRef& warehouse_inventory = nullptr,
                                      const InventoryRef& planting_box_inventory = nullptr) {
        // A two-argument call still passes four positions, with null for the warehouse and the
        // planting box. Null means that no inventory was given, which is a different thing from an
        // inventory whose slots are all empty, and the two must not be confused when the slots are
        // saved.
        return _inventories.build_inventory_save_payload(player_inventory, equip_inventory, warehouse_inventory,
                                                         planting_box_inventory);
    }
    // The payload passed in is const and stays as it was; the guarded version is the return value.
    // Dropping the answer and saving the argument would lose the protection.
    Json _protect_empty_persistent_slots_payload(const Json& payload) {
        return _inventories._protect_empty_persistent_slots_payload(payload);
    }
    Json _build_registered_inventory_payload() { return _inventories._build_registered_inventory_payload(); }
    void _merge_registered_inventories_into_persisted_profile() {
        _inventories._merge_registered_inventories_into_persisted_profile();
    }
    // Equipment comes first here and the backpack second, the reverse of
    // build_inventory_save_payload(). The compiler catches a plain inventory given as equipment,
    // but the last three parameters have the same type, so a backpack passed in the warehouse's
    // place goes unnoticed.
    bool persist_menu_inventories(const EquipRef& equip_inventory, const InventoryRef& player_inventory = nullptr,
                                  const InventoryRef& warehouse_inventory = nullptr,
                                  const InventoryRef& planting_box_inventory = nullptr) {
        return _inventories.persist_menu_inventories(equip_inventory, player_inventory, warehouse_inventory,
                                                     planting_box_inventory);
    }
    // Despite the name, force_sync is false by default. A caller that needs a forced write must
    // pass true, and then has to name the first argument too, if just as nullptr.
    bool persist_player_inventories_immediately(PlayerInventoryHolder* player = nullptr, bool force_sync = false) {
        return _inventories.persist_player_inventories_immediately(player, force_sync);
    }
    bool apply_profile_inventories_from_data(const Json& data) {
        return _inventories.apply_profile_inventories_from_data(data);
    }
    bool apply_persisted_inventory_to_registered() override {
        return _inventories.apply_persisted_inventory_to_registered();
    }
    void reapply_planting_box_slots_from_profile() { _inventories.reapply_planting_box_slots_from_profile(); }
    void reconcile_empty_persistent_containers_from_profile() override {
        _inventories.reconcile_empty_persistent_containers_from_profile();
    }
    void _reconcile_empty_persistent_containers_from_profile() {
        _inventories._reconcile_empty_persistent_containers_from_profile();
    }
    void _heal_empty_persistent_containers_from_profile_if_mismatch() {
        _inventories._heal_empty_persistent_containers_from_profile_if_mismatch();
    }
    bool verify_persistent_inventories_match_profile() override {
        return _inventories.verify_persistent_inventories_match_profile();
    }
    bool _verify_cloud_inventory_restored(const Json& profile) {
        return _inventories._verify_cloud_inventory_restored(profile);
    }
    void _emit_persistent_inventory_refresh() { _inventories._emit_persistent_inventory_refresh(); }
    void _apply_profile_slots_to_inventory(const InventoryRef& inventory, const Json& saved) {
        _inventories._apply_profile_slots_to_inventory(inventory, saved);
    }
    void _apply_profile_slots_to_empty_persistent_containers() {
        _inventories._apply_profile_slots_to_empty_persistent_containers();
    }

    // ------------------------------------------------------------------------------------------ cloud
    Json get_profile_for_cloud_export() { return _cloud.get_profile_for_cloud_export(); }
    Json normalize_cloud_profile_dict(const Json& raw) { return _cloud.normalize_cloud_profile_dict(raw); }
    // Clamps the permanent values and sanitises the whole downloaded profile; an empty object when the
    // profile is refused.
    Json merge_cloud_profile_with_local(const Json& cloud_profile) {
        // Refusal is reported through the empty object, not through an exception or a null, so
        // test the answer for emptiness before handing it to import_cloud_profile().
        return _cloud.merge_cloud_profile_with_local(cloud_profile);
    }
    bool import_cloud_profile(const Json& profile) { return _cloud.import_cloud_profile(profile); }
    // The default argument is an empty object rather than null, so a call without a snapshot and a
    // call with an empty one look the same to the part.
    bool reload_session_after_cloud_import(const Json& profile_snapshot = Json::object()) {
        return _cloud.reload_session_after_cloud_import(profile_snapshot);
    }
    bool reload_persisted_profile() { return _cloud.reload_persisted_profile(); }
    std::string get_save_unionid() { return _cloud.get_save_unionid(); }
    // Static because it reads just the profile it is given. It can be asked about a downloaded
    // profile before that profile has any connection to the live one, whereas get_save_unionid()
    // speaks for the local save.
    static std::string get_profile_unionid(const Json& profile) { return CloudBinding::get_profile_unionid(profile); }
    std::string get_current_tap_unionid() const { return _cloud.get_current_tap_unionid(); }
    bool local_save_matches_tap_unionid(const std::string& unionid = "") {
        return _cloud.local_save_matches_tap_unionid(unionid);
    }
    bool cloud_save_matches_tap_unionid(const Json& profile, const std::string& unionid = "") const {
        return _cloud.cloud_save_matches_tap_unionid(profile, unionid);
    }
    bool bind_save_unionid_if_empty(const std::string& unionid = "") {
        return _cloud.bind_save_unionid_if_empty(unionid);
    }
    bool clear_local_save_for_account_switch(const std::string& new_unionid = "") {
        return _cloud.clear_local_save_for_account_switch(new_unionid);
    }
    void _clear_registered_persistent_inventories_for_cloud_rehydrate() {
        _cloud._clear_registered_persistent_inventories_for_cloud_rehydrate();
    }
    void _sync_ad_progress_from_profile(const Json& profile) { _cloud._sync_ad_progress_from_profile(profile); }

    // ------------------------------------------------------------------------------------------ sizes
    int64_t get_backpack_size() { return _sizes.get_backpack_size(); }
    int64_t get_warehouse_size() { return _sizes.get_warehouse_size(); }
    int64_t get_planting_box_size() { return _sizes.get_planting_box_size(); }
    // The stored size and the number of slots in a live inventory are two separate values. The
    // apply calls carry the first over to the inventory passed in, so a newly created inventory
    // has to go through them before it can be relied on to have the player's size.
    bool apply_backpack_size_to(const InventoryRef& inventory) override {
        return _sizes.apply_backpack_size_to(inventory);
    }
    bool apply_warehouse_size_to(const InventoryRef& inventory) override {
        return _sizes.apply_warehouse_size_to(inventory);
    }
    bool apply_planting_box_size_to(const InventoryRef& inventory) override {
        return _sizes.apply_planting_box_size_to(inventory);
    }
    // Takes the wanted total, while add_backpack_slots() takes the difference. With a backpack of
    // 20 slots, try_set_backpack_size(25) and add_backpack_slots(5) ask for the same result;
    // mixing them up would ask for 5 slots or for 45.
    bool try_set_backpack_size(int64_t new_size, const InventoryRef& inventory = nullptr) {
        return _sizes.try_set_backpack_size(new_size, inventory);
    }
    bool try_set_warehouse_size(int64_t new_size, const InventoryRef& inventory = nullptr) {
        return _sizes.try_set_warehouse_size(new_size, inventory);
    }
    bool add_backpack_slots(int64_t amount, const InventoryRef& inventory = nullptr) {
        return _sizes.add_backpack_slots(amount, inventory);
    }
    bool add_warehouse_slots(int64_t amount, const InventoryRef& inventory = nullptr) {
        return _sizes.add_warehouse_slots(amount, inventory);
    }
    void repair_persisted_backpack_size() { _sizes.repair_persisted_backpack_size(); }
    void repair_persisted_warehouse_size() override { _sizes.repair_persisted_warehouse_size(); }
    // Static, so it can judge a profile that is not the live one, such as one from the cloud,
    // without loading or changing anything in this service.
    static int64_t _infer_backpack_size_from_profile(const Json& profile) {
        return InventorySizes::_infer_backpack_size_from_profile(profile);
    }
    static int64_t _infer_warehouse_size_from_profile(const Json& profile) {
        return InventorySizes::_infer_warehouse_size_from_profile(profile);
    }
    bool repair_warehouse_size_cap_once() { return _sizes.repair_warehouse_size_cap_once(); }
    // Brings the kept warehouse down to `target` slots without losing an item: items stored past it move
    // into free slots below it, and the warehouse keeps as many slots as it still needs. Answers its size.
    int64_t _trim_registered_warehouse_inventory_to_cap(int64_t target) {
        // The answer may be larger than `target`. Say the target is 50, 48 slots below it are
        // taken and 5 items lie past it: two items move in, three still need room, and the size
        // stays above 50. Callers must go on with the size returned here, not with the one they
        // asked for.
        return _sizes._trim_registered_warehouse_inventory_to_cap(target);
    }
    bool is_starter_sword_granted() { return _sizes.is_starter_sword_granted(); }
    bool grant_starter_sword_if_needed(const InventoryRef& inventory) {
        return _sizes.grant_starter_sword_if_needed(inventory);
    }

    // ------------------------------------------------------------------------------------------ records
    int64_t get_highest_survival_day() { return _records.get_highest_survival_day(); }
    int64_t get_highest_dungeon_depth() { return _records.get_highest_dungeon_depth(); }
    void record_survival_day(int64_t day) { _records.record_survival_day(day); }
    void record_dungeon_depth(int64_t depth) { _records.record_dungeon_depth(depth); }
    // Weights are recorded as whole grams, so two catches compare exactly, and are converted from
    // and to kilograms at the edges. A fish of 2.5 kg is 2500 grams.
    static int64_t fish_weight_kg_to_grams(double weight_kg) {
        return IslandRecords::fish_weight_kg_to_grams(weight_kg);
    }
    int64_t get_best_fish_catch_weight_grams() { return _records.get_best_fish_catch_weight_grams(); }
    double get_best_fish_catch_weight_kg() { return _records.get_best_fish_catch_weight_kg(); }
    bool record_fish_catch_weight_kg(double weight_kg, bool persist = true) {
        return _records.record_fish_catch_weight_kg(weight_kg, persist);
    }
    void refresh_best_fish_catch_from_inventories(const InventoryRef& player_inventory,
                                                  const InventoryRef& equip_inventory = nullptr,
                                                  const InventoryRef& warehouse_inventory = nullptr,
                                                  const InventoryRef& planting_box_inventory = nullptr) {
        // The braced list has four entries whatever the caller passed. A call with just a backpack
        // sends {backpack, null, null, null}, so the receiving code has to accept null entries.
        _records.refresh_best_fish_catch_from_inventories(
            {player_inventory, equip_inventory, warehouse_inventory, planting_box_inventory});
    }

    // The list is returned by value, so changing it does not mark or unmark anything. For a single
    // day is_island_boss_milestone_cleared() is the direct question.
    std::vector<int64_t> get_cleared_island_boss_milestones() { return _records.get_cleared_island_boss_milestones(); }
    int64_t get_pending_island_boss_milestone() { return _records.get_pending_island_boss_milestone(); }
    // One pending day is held, not a queue: setting day 20 while day 10 is pending leaves 20.
    // Cleared milestones are a list, so the two kinds of state need separate calls to change.
    void set_pending_island_boss_milestone(int64_t milestone_day) {
        _records.set_pending_island_boss_milestone(milestone_day);
    }
    void clear_pending_island_boss_milestone() { _records.clear_pending_island_boss_milestone(); }
    bool is_island_boss_milestone_cleared(int64_t milestone_day) {
        return _records.is_island_boss_milestone_cleared(milestone_day);
    }
    void mark_island_boss_milestone_cleared(int64_t milestone_day) {
        _records.mark_island_boss_milestone_cleared(milestone_day);
    }
    void record_current_island_state(int64_t day, bool is_night, bool force_sync = false) {
        _records.record_current_island_state(day, is_night, force_sync);
    }
    // The fallbacks describe a new island: with nothing recorded, and no arguments given, the
    // player is on day 1 and it is night. A caller that needs to tell this from a real first night
    // has to pass a fallback of its own, such as 0.
    int64_t get_current_island_day(int64_t fallback = 1) { return _records.get_current_island_day(fallback); }
    bool get_current_island_is_night(bool default_value = true) {
        return _records.get_current_island_is_night(default_value);
    }
    // Also rebuilds the region lookups, as it always has.
    void reset_island_world_state() {
        _records.reset_island_world_state();
        // Keep this after the reset. Run first, it could let lookups be built again from the
        // values that the reset is about to change.
        _invalidate_profile_caches();
    }

    std::vector<int64_t> get_cleared_dungeon_boss_depths() { return _records.get_cleared_dungeon_boss_depths(); }
    bool is_dungeon_boss_depth_cleared(int64_t depth) { return _records.is_dungeon_boss_depth_cleared(depth); }
    void mark_dungeon_boss_depth_cleared(int64_t depth) { _records.mark_dungeon_boss_depth_cleared(depth); }

    std::vector<std::string> get_rescued_npc_ids() { return _records.get_rescued_npc_ids(); }
    bool is_npc_rescued(const std::string& npc_id) { return _records.is_npc_rescued(npc_id); }
    void mark_npc_rescued(const std::string& npc_id) { _records.mark_npc_rescued(npc_id); }

    // The streamed regions' world state: one API taking the region (RegionWorldState).
    using Region = WorldRegion;
    // Gives out the part itself, not a copy. It belongs to this service, so the reference must not
    // be kept beyond the service's life.
    RegionWorldState& region_world_state() { return _regions; }
    std::vector<std::string> get_region_cleared_camps(Region region) { return _regions.cleared_camps(region); }
    std::vector<std::string> get_region_looted_chests(Region region) { return _regions.looted_chests(region); }
    bool is_region_camp_cleared(Region region, const std::string& camp_key) {
        return _regions.is_camp_cleared(region, camp_key);
    }
    bool is_region_chest_looted(Region region, const std::string& chest_key) {
        return _regions.is_chest_looted(region, chest_key);
    }
    void mark_region_camp_cleared(Region region, const std::string& camp_key) {
        _regions.mark_camp_cleared(region, camp_key);
    }
    void mark_region_chest_looted(Region region, const std::string& chest_key) override {
        _regions.mark_chest_looted(region, chest_key);
    }
    // Reading and saving are not symmetrical: this answers Json, while save_region_chest_state()
    // takes live slots. Code that reopens a chest has to turn the Json back into slots itself. The
    // region goes with each key, so pass the same pair for saving, reading and clearing.
    Json get_region_chest_state(Region region, const std::string& chest_key) {
        return _regions.chest_state(region, chest_key);
    }
    void save_region_chest_state(Region region, const std::string& chest_key,
                                 const std::vector<SlotRef>& slot_datas) override {
        _regions.save_chest_state(region, chest_key, slot_datas);
    }
    void clear_region_chest_state(Region region, const std::string& chest_key) {
        _regions.clear_chest_state(region, chest_key);
    }
    // Affects the one region named. Starting all regions afresh takes one call for each.
    void reset_region_world_state(Region region) { _regions.reset(region); }

    bool is_heaven_gate_opened() { return _regions.is_heaven_gate_opened(); }
    void mark_heaven_gate_opened() { _regions.mark_heaven_gate_opened(); }
    int64_t get_heaven_tower_level() { return _regions.get_heaven_tower_level(); }
    int64_t get_heaven_wall_level() { return _regions.get_heaven_wall_level(); }
    int64_t get_heaven_healing_tower_level() { return _regions.get_heaven_healing_tower_level(); }
    void set_heaven_tower_level(int64_t level) { _regions.set_heaven_tower_level(level); }
    void set_heaven_wall_level(int64_t level) { _regions.set_heaven_wall_level(level); }
    void set_heaven_healing_tower_level(int64_t level) { _regions.set_heaven_healing_tower_level(level); }

    void set_selected_start_level(int64_t level);
    int64_t get_selected_start_level();
    int64_t get_selected_carousel_index();
    void persist_carousel_selection(int64_t carousel_index, const std::vector<int64_t>& level_modes);
    bool get_dungeon_minimap_panel_open();
    void set_dungeon_minimap_panel_open(bool open);
    void _apply_cached_menu_preferences();

    // ------------------------------------------------------------------------------------------ festival, upgrades
    bool is_duanwu_backpack_expand_redeemed() { return _festival.is_duanwu_backpack_expand_redeemed(); }
    bool is_duanwu_warehouse_expand_redeemed() { return _festival.is_duanwu_warehouse_expand_redeemed(); }
    void mark_duanwu_backpack_expand_redeemed() { _festival.mark_duanwu_backpack_expand_redeemed(); }
    void mark_duanwu_warehouse_expand_redeemed() { _festival.mark_duanwu_warehouse_expand_redeemed(); }
    int64_t get_duanwu_pet_food_exchange_count() { return _festival.get_duanwu_pet_food_exchange_count(); }
    int64_t get_duanwu_diamond_exchange_count() { return _festival.get_duanwu_diamond_exchange_count(); }
    int64_t get_duanwu_dali_pill_exchange_count() { return _festival.get_duanwu_dali_pill_exchange_count(); }
    // Asking does not reserve an exchange. Between this answer and the increment the count may
    // change, so hand over the goods on the increment's own true answer and treat this query as a
    // means to enable or grey out a button.
    bool can_duanwu_exchange_pet_food() { return _festival.can_duanwu_exchange_pet_food(); }
    bool can_duanwu_exchange_diamond() { return _festival.can_duanwu_exchange_diamond(); }
    bool can_duanwu_exchange_dali_pill() { return _festival.can_duanwu_exchange_dali_pill(); }
    bool increment_duanwu_pet_food_exchange_count() { return _festival.increment_duanwu_pet_food_exchange_count(); }
    bool increment_duanwu_diamond_exchange_count() { return _festival.increment_duanwu_diamond_exchange_count(); }
    bool increment_duanwu_dali_pill_exchange_count() { return _festival.increment_duanwu_dali_pill_exchange_count(); }

    int64_t get_permanent_attack_flat() { return _upgrades.get_permanent_attack_flat(); }
    double get_permanent_attack_bonus() { return _upgrades.get_permanent_attack_bonus(); }
    double get_permanent_attack_total() { return _upgrades.get_permanent_attack_total(); }
    double get_permanent_attack_percent() { return _upgrades.get_permanent_attack_percent(); }
    double get_permanent_attack_percent_bonus() { return _upgrades.get_permanent_attack_percent_bonus(); }
    int64_t get_permanent_max_health_flat() { return _upgrades.get_permanent_max_health_flat(); }
    double get_permanent_max_health_percent() { return _upgrades.get_permanent_max_health_percent(); }
    double get_permanent_max_health_multiplier() { return _upgrades.get_permanent_max_health_multiplier(); }
    bool can_add_permanent_attack_flat(int64_t amount = 1) { return _upgrades.can_add_permanent_attack_flat(amount); }
    // Takes a pointer where most use checks take a reference, so the caller may be holding no item
    // at all.
    bool is_permanent_attack_food_blocked_at_cap(const ItemDataConsumable* cons) {
        return _upgrades.is_permanent_attack_food_blocked_at_cap(cons);
    }
    // Saving is on by default, so several upgrades added in a row ask for a save each time. A
    // caller that passes false for the earlier ones has to see to it that a save follows.
    bool add_permanent_attack_flat(int64_t amount, bool save_now = true) {
        return _upgrades.add_permanent_attack_flat(amount, save_now);
    }
    bool add_permanent_attack_bonus(double amount, bool save_now = true) {
        return _upgrades.add_permanent_attack_bonus(amount, save_now);
    }
    bool add_permanent_max_health_flat(int64_t amount, bool save_now = true) {
        return _upgrades.add_permanent_max_health_flat(amount, save_now);
    }
    bool add_permanent_attack_percent(double amount, bool save_now = true) {
        return _upgrades.add_permanent_attack_percent(amount, save_now);
    }
    bool add_permanent_max_health_percent(double amount, bool save_now = true) {
        return _upgrades.add_permanent_max_health_percent(amount, save_now);
    }
    // Static and free of side effects on this object: it answers the clamped number and stores
    // nothing, so the caller must use the result.
    static int64_t _clamp_permanent_attack_flat(int64_t value) {
        return PermanentUpgrades::clamp_permanent_attack_flat(value);
    }
    int64_t get_scarecrow_max_hp() { return _upgrades.get_scarecrow_max_hp(); }
    bool set_scarecrow_max_hp(int64_t value) { return _upgrades.set_scarecrow_max_hp(value); }
    int64_t get_ad_milestone_warehouse_bonus() { return _upgrades.get_ad_milestone_warehouse_bonus(); }
    bool add_ad_milestone_warehouse_bonus(int64_t amount, bool save_now = true) {
        return _upgrades.add_ad_milestone_warehouse_bonus(amount, save_now);
    }

    // ------------------------------------------------------------------------------------------ clock, cooldowns
    int64_t get_game_time_msec() const;
    // Advancing the clock is separate from reading it. get_game_time_msec() is const and shows the
    // clock as of the last update, so cooldown checks made between two updates see the same time.
    void _update_pause_clock();
    // Weapon skill cooldowns are found by this string, not by the item object. Two items that give
    // the same key share one cooldown, and the remaining time can still be asked for by key once
    // the item is gone.
    static std::string weapon_skill_lock_key(const ItemDataTool* tool_data) {
        return CombatCooldowns::weapon_skill_lock_key(tool_data);
    }
    bool can_use_weapon_skill_for(const ItemDataTool* tool_data) const;
    double get_weapon_skill_cooldown_remaining_by_key(const std::string& key) const;
    double get_weapon_skill_cooldown_remaining_sec(const ItemDataTool* tool_data) const;
    // The duration is in seconds while the clock counts whole milliseconds: a skill with 1.5
    // seconds is blocked for 1500 on the clock. Passing milliseconds here would make the cooldown
    // a thousand times too long.
    void notify_weapon_skill_used(const ItemDataTool* tool_data, double cooldown_seconds);
    // Tells listeners and does nothing else. The lock that can_use_weapon_skill_for() checks comes
    // from notify_weapon_skill_used(), so emitting this signal alone shows a cooldown that blocks
    // nothing.
    void emit_tool_skill_cooldown(Node* current_tool) { tool_skill_cooldown.emit(current_tool); }
    // As with the tool signal, no cooldown is recorded here. Whoever performs the roll has to
    // enforce the wait.
    void emit_roll_cooldown(double duration_sec) { roll_cooldown_started.emit(duration_sec); }
    static std::string consumable_cooldown_key(const ItemDataConsumable* cons) {
        return CombatCooldowns::consumable_cooldown_key(cons);
    }
    // Intended as the first of two steps: ask here, apply the item, then call
    // notify_consumable_used(). Without the last call no cooldown is recorded, and the next
    // question is answered as if the item had not been used.
    bool can_use_consumable(const ItemDataConsumable& cons) override;
    void notify_consumable_use_blocked(const ItemDataConsumable& cons) override;
    bool is_healing_consumable_blocked_at_full_hp(const ItemDataConsumable& cons) override;
    bool is_player_hp_full_for_healing() const;
    double get_consumable_cooldown_remaining_sec(const ItemDataConsumable* cons) const;
    double get_consumable_cooldown_remaining_by_key(const std::string& key) const;
    void notify_consumable_used(const ItemDataConsumable& cons) override;
    double get_managed_cooldown_remaining_by_key(const std::string& kind_key) const;
    // Clears the recorded cooldowns but leaves the pause clock running on. Winding the clock back
    // as well would upset anything else that had noted a time from get_game_time_msec().
    void reset_combat_cooldowns() { _cooldowns.reset(); }

    // ------------------------------------------------------------------------------------------ coins
    void add_coins(int64_t amount) override;
    // The answer decides whether the goods may be handed over. Comparing get_coins() with the
    // price beforehand does not replace checking it.
    bool try_spend_coins(int64_t amount);
    // Points at this object's own member, so the caller must not delete it and must disconnect or
    // drop it before the service goes away.
    Signal<int64_t>* coins_changed_signal() override { return &coins_changed; }
    int64_t get_coins() const override { return coins; }
    void play_coin_collect_fx(Vector2 from_world_pos, int64_t amount = 1);
    // A collected coin's credit can wait in the flight, and get_coins() reads the wallet field
    // alone. Flush before a step that needs the full total, such as a purchase or leaving the
    // scene.
    void flush_pending_coin_credits() { _coin_flight.flush_pending_coin_credits(); }
    void _apply_cached_coins();
    CoinCollectFlight& get_coin_flight() { return _coin_flight; }

    // ------------------------------------------------------------------------------------------ live player
    PlayerInventoryHolder* get_player() const override;
    void set_player(PlayerInventoryHolder* player) override;
    // The body's extra hooks, none without a valid bound body.
    PlayerBody* get_player_body() const;
    void refresh_defence_from_equipment();
    void use_slot_data(const std::shared_ptr<SlotData>& slot_data) override;
    bool should_block_inventory_open() const;
    // Works together with should_block_inventory_open(): the frame noted here lets the same key
    // press that closed the inventory be kept from opening it again.
    void mark_inventory_closed_this_frame();
    void reset_combat_engagement_state(PlayerInventoryHolder* p = nullptr);
    Vector2 get_global_position() const;

private:
    // The store is looked up, not held, so the answer can be null while that node is not in the
    // tree. Check it before each use instead of keeping it from an earlier call.
    ProfileStorageManager* _store() const;
    InventoryContainerManager* _containers() const;
    bool _session_active() const;
    bool _hydrated() const;
    Json& _profile_data();
    // One shared object given out by mutable reference. Anything written into it would be read by
    // the next caller as if it were profile data, so it must stay empty.
    static Json& _empty_profile();
    // A copy of one profile value (null when absent); loads first.
    Json _profile_value(const char* key);
    // Stores the patch in the loaded profile now and as an unforced patch.
    void _store_patch(const Json& patch);
    bool _holder_valid(PlayerInventoryHolder* holder) const;
    PlayerInventoryHolder* _valid_player() const;
    // The bound body, else the first node of the group "player".
    PlayerBody* _target_body() const;
    void _plain_set_player(PlayerInventoryHolder* player);
    void _disconnect_equip_inventory_signal();
    void _on_equip_inventory_updated();

    // Const, yet it may need to renew the remembered camera; that is why `_current_camera` is
    // mutable.
    Vector2 _world_to_screen(Vector2 world) const;

    // The parts that hold the bodies of most families above; they reach this service's private helpers.
    friend class PersistentInventories;
    // Friendship goes to three parts. The others that are built with `*this` can use just the
    // public interface, so a private helper one of them needs has to be made available through
    // PlayerProfileAccess.
    friend class InventorySizes;
    friend class CloudBinding;

    // Live player.
    PlayerInventoryHolder* _player = nullptr;
    // The raw pointer above neither owns the player nor notices when it is freed. This weak
    // reference to the same object is what can tell, so the two must be set and cleared together,
    // and the pointer tested through _valid_player() before use.
    WeakRef<Object> _player_object;
    // Weak, so listening for changes does not keep an old equipment inventory alive after its
    // owner has dropped it. The connection below belongs to this source: disconnect it before
    // binding another, or one change could be handled for two inventories.
    std::weak_ptr<InventoryDataEquip> _equip_inv_signal_source;
    Connection _equip_inv_connection;
    // Starts at -1, which no frame count from zero can equal, so opening is not blocked before the
    // first close.
    int64_t _inventory_close_frame = -1;

    int64_t _selected_start_level = MIST_JUNGLE;
    bool _my_island_challenge_session_active = false;

    // Neither the clock nor the cooldowns are given a reference to the service, so the current
    // time has to be passed from one to the other by the methods above.
    GamePauseClock _pause_clock;
    CombatCooldowns _cooldowns;
    // From here on the parts are built in the order written, each receiving a service whose later
    // members do not exist yet. Their constructors may store the reference but must not call back
    // through it. Destruction runs in reverse: the toast handler is gone before the parts are,
    // while the signals and `coins`, declared earlier, still exist.
    CoinCollectFlight _coin_flight{*this};
    PersistentInventories _inventories{*this};
    InventorySizes _sizes{*this};
    CloudBinding _cloud{*this};
    IslandRecords _records{*this};
    RegionWorldState _regions{*this};
    FestivalCounters _festival{*this};
    PermanentUpgrades _upgrades{*this};
    std::function<void(const std::string&, double)> _toast_handler;
    bool _hooks_registered = false;
    // Remembers the camera between conversions without keeping it alive. After a scene change it
    // can be empty, so it has to be checked and looked up again.
    mutable WeakRef<Node> _current_camera;
};
