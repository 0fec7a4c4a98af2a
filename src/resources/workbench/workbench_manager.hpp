#pragma once
// WorkbenchManager: the global workbench service (node "WorkbenchManager"), alive for the whole run. It
// owns the tier of each upgrade track and the lifetime counts of the limited craft recipes, checks, pays
// and applies upgrades, answers the farm's speed multipliers and the planting box capacity, and keeps
// its record in the profile under "workbench_data" (the store's provider "workbench").
//
// - Start: it follows the player's level (every change emits `workbench_changed`) and loads its record
//   at the end of its first frame; it loads again whenever the workbench panel opens and when the store
//   reloads all providers.
// - Saving: after every upgrade and every recorded craft of a limited recipe (no forced write).
// - The planting box: when the box tier is loaded or raised, the registered planting box is sized by the
//   player manager's rule (never cutting a filled slot).
// - Upgrades are paid by the cost entry rule over the planting box, the backpack and the warehouse; that
//   rule counts and takes locked stacks, unlike a craft's ingredients.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/resources/farm/farm_links.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/resources/workbench/workbench_upgrade_catalog.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"

class InventoryData;
class WorkbenchCraftRecipe;

class WorkbenchManager : public Node,
                         public ProfileDataProvider,
                         public PlantingBoxCapacitySource,
                         public FarmWorkbenchRates {
    QM_CLASS(WorkbenchManager, Node)
public:
    static constexpr const char* NODE_NAME = "WorkbenchManager";
    static constexpr const char* PROFILE_KEY_WORKBENCH_DATA = "workbench_data";
    static constexpr const char* DIAMOND = WorkbenchUpgradeCatalog::DIAMOND;
    using Track = WorkbenchUpgradeCatalog::Track;
    using InventoryRef = std::shared_ptr<InventoryData>;

    static constexpr const char* MSG_MAXED = "已满级";
    static constexpr const char* MSG_NO_NEXT = "无可升级项";
    static constexpr const char* MSG_LEVEL = "需要等级 %d（当前 %d）";
    static constexpr const char* MSG_NO_BACKPACK = "背包无效";
    static constexpr const char* MSG_PAY_FAILED = "材料不足";
    static constexpr const char* MSG_CRAFT_LIMIT = "已达制造上限（仅可制造 %d 个）";

    int64_t box_tier = 0;
    int64_t crop_tier = 0;
    int64_t ranch_tier = 0;
    int64_t livestock_tier = 0;

    Signal<> workbench_changed;

    WorkbenchManager();
    void _ready() override;

    // ---------------------------------------------------------------- profile
    void reload_from_profile() override;
    bool has_read_saved_part() const override { return _loaded_once; }
    Json get_profile_patch() override;
    void save_workbench();
    // The record as saved: all five keys.
    Json to_record() const;
    // Reads a record (bad values held to their ranges) without touching the planting box.
    void load_record(const Json& record);

    // ---------------------------------------------------------------- crafts
    int64_t get_recipe_craft_count(const std::string& recipe_id) const;
    std::string get_recipe_craft_block_reason(const WorkbenchCraftRecipe* recipe) const;
    void record_recipe_craft(const WorkbenchCraftRecipe* recipe);
    const std::map<std::string, int64_t>& get_craft_counts() const { return _craft_counts; }

    // ---------------------------------------------------------------- tracks
    int64_t get_track_tier(int track) const;
    int64_t get_planting_box_capacity() const override;
    double get_crop_speed_multiplier() const override;
    double get_ranch_speed_multiplier() const override;
    double get_livestock_speed_multiplier() const override;
    bool is_track_maxed(int track) const;
    WorkbenchTierDef get_next_tier_def(int track) const;
    bool is_next_tier_unlocked(int track) const;
    std::string get_upgrade_block_reason(int track, const InventoryRef& backpack) const;
    bool can_upgrade(int track, const InventoryRef& backpack) const {
        return get_upgrade_block_reason(track, backpack).empty();
    }
    std::string try_upgrade(int track, const InventoryRef& backpack);
    // What pays an upgrade: the planting box, the backpack, the warehouse (the backpack alone without the
    // player manager).
    static FarmExpandCost::InventoryList material_inventories(const InventoryRef& backpack);

    // The player's level changed (the level service's signal; the dev scene's level key).
    void on_level_changed();

private:
    int64_t* _tier_field(int track);
    void _apply_planting_box_size();

    std::map<std::string, int64_t> _craft_counts;
    bool _loaded_once = false;
    Connection _level_hook;
};
