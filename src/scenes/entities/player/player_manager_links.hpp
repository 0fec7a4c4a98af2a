#pragma once
// What the player manager asks of the services around it (the body itself is PlayerBody). Each service
// implements the interfaces that apply to it on its node; the manager finds services by their node name under the root
// and tests for the interface with a dynamic_cast, and skips the work when a service or an interface is
// missing (tests add only what they need).

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/json.hpp"
#include "engine/core/math.hpp"

class InventoryData;
class ItemDataEquip;
class Node;
class PlayerInventoryHolder;

// The game scene as the save host (the node that offers the persistent warehouse).
class PersistentInventoryHost {
public:
    virtual ~PersistentInventoryHost() = default;
    virtual std::shared_ptr<InventoryData> get_persistent_warehouse_inventory() = 0;
    virtual std::shared_ptr<InventoryData> get_persistent_planting_box_inventory() { return nullptr; }
    // The host's live player, none when it has none.
    virtual PlayerInventoryHolder* get_host_player() const { return nullptr; }
    // Binds the live player and registers the four global inventories with the manager before a save.
    virtual void sync_player_manager_save_bindings() {}
};

// A service that lays its live state over a profile copy that is about to be uploaded.
class ProfileExportEnricher {
public:
    virtual ~ProfileExportEnricher() = default;
    virtual Json enrich_profile_for_export(const Json& profile) = 0;
};

// The pet service's pending collection save.
class PetCollectionSaveControl {
public:
    virtual ~PetCollectionSaveControl() = default;
    virtual void flush_pending_collection_save() = 0;
    virtual void cancel_pending_collection_save() = 0;
    virtual void reload_from_profile() = 0;
};

// The daily-advert service before a scene change.
class SceneChangeStateFlush {
public:
    virtual ~SceneChangeStateFlush() = default;
    virtual void flush_state_before_scene_change() = 0;
};

// The advert services after a cloud import.
class AdProgressProfileReload {
public:
    virtual ~AdProgressProfileReload() = default;
    virtual void reload_from_profile_data(const Json& profile) = 0;
};

// The placed-object service around reloads (its loaded flag is PlacedObjectsLoadedFlag).
class PlacedObjectsProfileReload {
public:
    virtual ~PlacedObjectsProfileReload() = default;
    virtual void force_reload_from_profile() = 0;
    virtual void reset_runtime_tracking() = 0;
};

// The achievement notices that the manager raises.
class PlayerAchievementNotices {
public:
    virtual ~PlayerAchievementNotices() = default;
    virtual void notify_npc_rescued() {}
    virtual void notify_island_boss_cleared() {}
    virtual void reconcile_after_inventories_ready() {}
};

// The workbench's live planting box capacity.
class PlantingBoxCapacitySource {
public:
    virtual ~PlantingBoxCapacitySource() = default;
    virtual int64_t get_planting_box_capacity() const = 0;
};

// The boss-set and armour-affix services recompute from the worn gear of the bound body.
class PlayerEquipmentObserver {
public:
    virtual ~PlayerEquipmentObserver() = default;
    virtual void refresh_from_player(Node* player) = 0;
};

// The audio service's coin sound.
class CoinGainSound {
public:
    virtual ~CoinGainSound() = default;
    virtual void play_coin_gain_sfx() = 0;
};

// The graphics setting that switches the coin flight off.
class CoinFlySetting {
public:
    virtual ~CoinFlySetting() = default;
    virtual bool is_coin_fly_enabled() const = 0;
};

// The HUD coin counter (group "coin_ui") as a flight target.
class CoinCounterTarget {
public:
    virtual ~CoinCounterTarget() = default;
    // A visible control inside the tree.
    virtual bool is_coin_counter_usable() const = 0;
    virtual Rect2 get_coin_counter_screen_rect() const = 0;
    // The point the coins fly to (the centre of its icon).
    virtual Vector2 get_collect_global_position() const = 0;
};

// One flying coin icon (the scene at PlayerManager::COIN_FLY_UI). It credits its amount exactly once
// through PlayerManager::add_coins, on arrival or when it leaves the tree before that.
class CoinFlyWidget {
public:
    virtual ~CoinFlyWidget() = default;
    virtual void start_fly(Vector2 from_canvas, Vector2 to_canvas, int64_t amount) = 0;
};

// The peek-eye service: whether the scene holds a monster to inspect, and its notice when not.
class PeekEyeTargets {
public:
    virtual ~PeekEyeTargets() = default;
    virtual bool has_monsters_to_inspect() const = 0;
    virtual void notify_no_targets() = 0;
};

// Node names of the services above, under the scene tree's root.
namespace PlayerServiceNames {
inline constexpr const char* PLAYER_MANAGER = "PlayerManager";
inline constexpr const char* AUDIO = "AudioManager";
inline constexpr const char* SETTINGS = "GameSettings";
inline constexpr const char* PEEK_EYE = "PeekEyeService";
inline constexpr const char* BOSS_SET_EFFECTS = "BossSetEffects";
inline constexpr const char* EQUIP_AFFIX_EFFECTS = "EquipAffixEffects";
} // namespace PlayerServiceNames
