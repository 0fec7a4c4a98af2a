#pragma once
// The player's records, kept in the profile: the best island day and dungeon floor, the heaviest fish,
// the island's boss milestones and current day and night, the dungeon floors whose boss was beaten, and
// the rescued NPCs. Records only rise; lists never hold a value twice. Beating an island boss and rescuing
// an NPC are told to the achievement service when it runs.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class InventoryData;
class PlayerProfileAccess;

class IslandRecords {
public:
    static constexpr int64_t FISH_WEIGHT_GRAMS_PER_KG = 1000;
    using InventoryRef = std::shared_ptr<InventoryData>;

    explicit IslandRecords(PlayerProfileAccess& access) : _access(access) {}

    int64_t get_highest_survival_day();
    int64_t get_highest_dungeon_depth();
    void record_survival_day(int64_t day);
    void record_dungeon_depth(int64_t depth);

    // Grams, at least 1 for any positive weight; 0 for none.
    static int64_t fish_weight_kg_to_grams(double weight_kg);
    int64_t get_best_fish_catch_weight_grams();
    double get_best_fish_catch_weight_kg();
    // True when the fish is a new record. It is stored in the live profile at once; with `persist`, also
    // patched for a write, unless a write is being assembled (that write carries it).
    bool record_fish_catch_weight_kg(double weight_kg, bool persist = true);
    // Fish held in the inventories raise the record; a raise schedules a write unless one is assembling.
    void refresh_best_fish_catch_from_inventories(const std::vector<InventoryRef>& inventories);

    std::vector<int64_t> get_cleared_island_boss_milestones();
    int64_t get_pending_island_boss_milestone();
    void set_pending_island_boss_milestone(int64_t milestone_day);
    void clear_pending_island_boss_milestone();
    // False for the milestone whose boss night is under way.
    bool is_island_boss_milestone_cleared(int64_t milestone_day);
    void mark_island_boss_milestone_cleared(int64_t milestone_day);
    void record_current_island_state(int64_t day, bool is_night, bool force_sync = false);
    int64_t get_current_island_day(int64_t fallback = 1);
    bool get_current_island_is_night(bool default_value = true);
    // Day 1 by day, no milestones cleared, none pending.
    void reset_island_world_state();

    std::vector<int64_t> get_cleared_dungeon_boss_depths();
    bool is_dungeon_boss_depth_cleared(int64_t depth);
    void mark_dungeon_boss_depth_cleared(int64_t depth);

    std::vector<std::string> get_rescued_npc_ids();
    bool is_npc_rescued(const std::string& npc_id);
    void mark_npc_rescued(const std::string& npc_id);

private:
    PlayerProfileAccess& _access;
};
