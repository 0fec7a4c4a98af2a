#pragma once
// What the game scene asks of the global services that other parts of the game provide (progression,
// quests, the island challenge, pets, placed buildings, achievements, combat effects, the farm). Each
// service implements its interface on its node under the root, under the node name given here; the game
// scene looks it up with `autoload<Interface>(NAME)` and skips the step when it is missing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"

class InventoryData;
class Node;

namespace GameServiceNames {
inline constexpr const char* PROGRESSION = "PlayerProgression";
inline constexpr const char* QUESTS = "QuestManager";
inline constexpr const char* RAID = "RaidManager";
inline constexpr const char* PETS = "PetManager";
inline constexpr const char* PLACED_OBJECTS = "PlacedObjectManager";
inline constexpr const char* ACHIEVEMENTS = "AchievementManager";
inline constexpr const char* WEAPON_AFFIX_EFFECTS = "WeaponAffixEffects";
inline constexpr const char* EQUIP_AFFIX_EFFECTS = "EquipAffixEffects";
inline constexpr const char* FARM = "FarmManager";
} // namespace GameServiceNames

// The run of levels and skill XP.
class GameProgressionService {
public:
    virtual ~GameProgressionService() = default;
    virtual void begin_run(bool is_dungeon, int64_t context_scale) = 0;
    // Grants the run's XP and keeps its summary; `context_scale` -1 keeps the stored one.
    virtual Json settle_run(int64_t context_scale) = 0;
    virtual bool is_run_active() const = 0;
    virtual void tick_checkpoint(double delta) = 0;
    virtual void update_run_context(int64_t context_scale, bool is_dungeon) = 0;
    virtual void flush_run_checkpoint_now() = 0;
    virtual void set_xp_multiplier(double multiplier) = 0;
    virtual Json get_last_settle_summary() const = 0;
};

class GameQuestService {
public:
    virtual ~GameQuestService() = default;
    // A quest id the catalog does not hold counts as completed.
    virtual bool is_quest_completed(const std::string& quest_id) const = 0;
};

// The island challenge against a player clone.
class GameRaidService {
public:
    virtual ~GameRaidService() = default;
    virtual bool is_active() const = 0;
    virtual void begin_challenge(const Json& target) = 0;
    virtual void end_challenge() = 0;
    virtual void notify_challenge_lost() = 0;
    virtual void notify_challenge_started() = 0;
    // The defender clone under `parent` at `position` for the current target.
    virtual void spawn_defender(Node* parent, Vector2 position) = 0;
    // The current target's spawn offset from the player.
    virtual Vector2 get_defender_spawn_offset() const { return {40.0f, 0.0f}; }
    virtual Signal<>& raid_ended_signal() = 0;
};

class GamePetService {
public:
    virtual ~GamePetService() = default;
    virtual void despawn_all() = 0;
    virtual void spawn_active_pets_for_player(Node* player, Node* parent) = 0;
    virtual void apply_pet_bonuses_to_player(Node* player) = 0;
};

// Placed buildings and their records.
class GamePlacedObjectService {
public:
    virtual ~GamePlacedObjectService() = default;
    virtual void spawn_all_in_level(Node* parent, const std::string& realm,
                                    const std::function<void(Node*)>& on_spawn) = 0;
    virtual void clear_runtime_nodes_for_realm(const std::string& realm) = 0;
    virtual void sync_runtime_inventories_to_profile() = 0;
    virtual void save_placed_objects() = 0;
    // An empty text on success, else the translated reason.
    virtual std::string try_pickup_placed_object(const std::string& placed_id,
                                                 const std::shared_ptr<InventoryData>& container,
                                                 const std::shared_ptr<InventoryData>& backpack) = 0;
};

class GameAchievementService {
public:
    virtual ~GameAchievementService() = default;
    virtual void notify_player_death() = 0;
    virtual void notify_returned_to_main_menu() = 0;
};

// The weapon and armour affix effects on the player.
class GameCombatEffects {
public:
    virtual ~GameCombatEffects() = default;
    // Ends poison and burn effects on the player (every tracked player for none).
    virtual void clear_player_poison(Node* player) { (void)player; }
    // Resets revive, shield, regeneration, collector and poise state and reads the equipment again.
    virtual void reset_combat_runtime_state(Node* player) { (void)player; }
};

class GameFarmService {
public:
    virtual ~GameFarmService() = default;
    virtual void run_daughter_farm_assist_on_island_enter() = 0;
    virtual void run_lady_livestock_assist_on_island_enter() = 0;
};
