#pragma once
// FarmManager: the global farm service (node "FarmManager"), alive for the whole run. It owns the one
// FarmData record, offers every farm action (plots, the chicken pen, livestock, expansions, the island
// stewards' assists) and keeps the record in the profile:
//
// - Start: at the end of its first frame it reloads from the profile: the farm clock's session starts
//   from the saved anchor and block flag, the record loads, offline time is settled. A level that opens
//   before that (a process started straight on the home island) settles the farm by reading it first;
//   until the record is read nothing saves it and no starter seeds are given.
// - Saving: every change notice of the record patches "farm_data" (with the clock committed) into the
//   profile through the player manager (no forced write), except while the daughter's assist runs (it
//   saves once at its end) and never during a player-clone challenge. Before every assembled profile
//   write the service patches the key once more with the clock committed then (its pre-write step), so
//   the file always carries the latest anchor.
// - Guard: planting, feeding, placing, livestock feeding, slaughtering and the assists refuse with
//   TIME_ANOMALY_MSG while the clock is blocked or saved entries carry stamps later than the trusted time.
// - Items: every action works on the farm inventories (the registered planting box, then the backpack).
//   Each give that follows a take, or comes before a record change, is all or nothing: when it cannot
//   place everything, the inventories return to how they were (taken units to the slots they came from)
//   and the record is left alone.
//
// It is the store's provider "farm", the game scene's farm service (island-enter assists), the farm time
// fix's repair and the gift service's clock-repair scrolls.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/core/signal.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/node.hpp"
#include "src/resources/farm/farm_catalog.hpp"
#include "src/resources/farm/farm_data.hpp"
#include "src/resources/farm/farm_expand_cost.hpp"
#include "src/resources/farm/farm_random.hpp"
#include "src/resources/items/rare/item_data_farm_time_fix.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/resources/tap_gift/tap_gift_links.hpp"
#include "src/scenes/entities/npc/npc_service_links.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"

class InventoryData;
class Timer;
class FarmQuestStates;

struct FarmPlotView {
    int64_t index = 0;
    bool empty = true;
    bool known_crop = true; // false: the plot holds a crop this version does not know (shown empty)
    std::string crop_id;
    std::string display_name = "未种植";
    int64_t stage = 0;
    double progress = 0.0;
    bool ready = false;
    double time_left_sec = 0.0;
    int64_t planted_at = 0;
    double grow_duration_sec = 0.0;
    std::string stage_texture_path;
    Ref<Texture2D> texture;
    Ref<Texture2D> stage_texture;
    Ref<Texture2D> soil_texture;
};

struct FarmPenSlotView {
    bool valid = false; // false: no such pen or slot (the empty view)
    std::string pen_id;
    int64_t slot = 0;
    std::string display_name;
    bool fed = false;
    double satiety_left_sec = 0.0;
    int64_t pending_qty = 0;
    int64_t max_pending_qty = 0;
    double produce_progress = 0.0;
    double produce_left_sec = 0.0;
    double produce_interval_sec = 0.0;
    int64_t last_produce_at = 0;
    Ref<Texture2D> product_texture;
    Ref<Texture2D> feed_texture;
    std::string feed_item_name;
    int64_t feed_amount = 0;
};

struct FarmLivestockView {
    int64_t slot = 0;
    bool empty = true;
    std::string species;
    std::string display_name;
    double growth_progress = 0.0;
    bool adult = false;
    bool fed = false;
    double satiety_left_sec = 0.0;
    double grow_duration_sec = 0.0;
    Ref<Texture2D> species_icon;
    std::string feed_item_name;
    int64_t feed_amount = 0;
    Ref<Texture2D> feed_texture;
    Ref<Texture2D> meat_texture;
};

struct FarmPlantableEntry {
    std::shared_ptr<FarmCropData> crop;
    int64_t seed_count = 0;
};

struct FarmSlaughterResult {
    bool ok = false;
    std::string reason;
    int64_t meat_amount = 0;
    std::string meat_name;
    std::string species;
};

// Counts per shown name (crops, seeds or baits of one harvest of all plots), in the order in which each
// name first came.
struct FarmHarvestTotals {
    std::vector<std::pair<std::string, int64_t>> counts;

    void add(const std::string& name, int64_t count);
    bool empty() const { return counts.empty(); }
    void clear() { counts.clear(); }
    auto begin() const { return counts.begin(); }
    auto end() const { return counts.end(); }
};

struct FarmTimeFixResult {
    int64_t cleared_plots = 0;
    int64_t cleared_pending = 0;
    int64_t reset_animals = 0;
    int64_t reset_livestock = 0;
    bool clock_reset = true;
};

struct FarmLadySpeciesEntry {
    std::shared_ptr<ItemData> item; // the species' meat, as its icon
    int64_t quantity = 1;
    std::string key;
    std::string species;
    std::string display_name;
};

class FarmManager : public Node,
                    public ProfileDataProvider,
                    public GameFarmService,
                    public FarmTimeRepair,
                    public GiftClockRepairScrolls,
                    public FarmAssistLink,
                    public QuestFarmSource {
    QM_CLASS(FarmManager, Node)

public:
    static constexpr const char* NODE_NAME = "FarmManager";
    using InventoryRef = std::shared_ptr<InventoryData>;
    using InventoryList = FarmExpandCost::InventoryList;

    static constexpr const char* STORAGE_FULL_MSG = "种植箱与背包已满";
    static constexpr const char* NO_SEED_MSG = "种植箱与背包中没有对应种子";
    static constexpr const char* NO_CROP_MSG = "种植箱与背包中蔬菜数量不足";
    static constexpr const char* TIME_ANOMALY_MSG = "系统时间异常，种植/养殖/屠宰已暂停";
    static constexpr const char* NO_BACKPACK_MSG = "背包无效";

    static constexpr const char* DAUGHTER_FARM_ASSIST_QUEST_ID = "daughter_farm_steward";
    static constexpr const char* LADY_LIVESTOCK_ASSIST_QUEST_ID = "lady_livestock_steward";
    static constexpr double DAUGHTER_FARM_ASSIST_INTERVAL_SEC = 45.0;
    static constexpr double DAUGHTER_ASSIST_STORAGE_NOTICE_COOLDOWN_SEC = 120.0;
    static constexpr const char* PROFILE_KEY_DAUGHTER_FARM_ASSIST_REQUESTED = "daughter_farm_assist_requested";
    static constexpr const char* PROFILE_KEY_DAUGHTER_PLANTING_ASSIST_REQUESTED =
        "daughter_farm_assist_planting_requested";
    static constexpr const char* PROFILE_KEY_DAUGHTER_LIVESTOCK_ASSIST_REQUESTED =
        "daughter_farm_assist_livestock_requested";
    static constexpr const char* PROFILE_KEY_LADY_LIVESTOCK_ASSIST_REQUESTED = "lady_livestock_assist_requested";
    static constexpr const char* PROFILE_KEY_LADY_LIVESTOCK_ASSIST_SPECIES = "lady_livestock_assist_species";
    static constexpr const char* PROFILE_KEY_FARM_DATA = "farm_data";

    FarmData farm;

    // Read by callers after an action.
    int64_t last_harvest_yield = 0;
    bool last_harvest_seed_granted = false;
    std::string last_harvest_seed_name;
    bool last_harvest_bait_granted = false;
    std::string last_harvest_bait_name;
    FarmHarvestTotals last_harvest_totals;
    FarmHarvestTotals last_harvest_seed_totals;
    FarmHarvestTotals last_harvest_bait_totals;
    int64_t last_collect_qty = 0;

    Signal<> farm_changed;
    Signal<> daughter_farm_assist_preference_changed;
    Signal<> lady_livestock_assist_preference_changed;

    FarmManager();
    ~FarmManager() override;
    void _ready() override;
    void _exit_tree() override;

    // ---------------------------------------------------------------- frame and persistence
    void reload_from_profile() override;
    // Whether the record was read from the profile. Until it is, nothing saves the farm and no starter
    // seeds are granted: a save before the read would replace the player's farm with an empty one.
    bool is_farm_read() const { return _reloaded_once; }
    // Reads the record now when it was not read yet (a level that opens before the deferred read).
    void ensure_farm_read();
    Json get_profile_patch() override;
    void save_farm();
    // How many times the record was patched into the profile (the per-frame budget checks it).
    int64_t get_profile_patch_count() const { return _profile_patches; }
    bool is_time_cheat_blocked();
    std::string get_time_cheat_block_reason();
    void settle_offline();
    void settle_offline_without_assist();
    FarmTimeFixResult clear_time_stuck_farm();
    // FarmTimeRepair.
    Counts clear_time_stuck_products() override;
    // GiftClockRepairScrolls.
    bool is_clock_repair_scroll(const ItemData& item) const override;
    void use_scroll(const ItemData& item) override;
    // The farm inventories for `backpack`: the planting box (when it is not the backpack), then the backpack.
    InventoryList farm_inventories(const InventoryRef& backpack) const;
    int64_t now_unix() const;
    // The generator of every draw (null: the service's own).
    void set_random(FarmRandom* random) { _random = random; }
    FarmRandom& random();
    // The quest states the stewards wait for (null: the quest service's, when it offers them).
    void set_quest_states(FarmQuestStates* quests);
    FarmQuestStates* quest_states() const;

    // ---------------------------------------------------------------- crops and the pen
    double get_crop_grow_duration_sec(const FarmCropData& crop) const;
    double get_egg_interval_sec(const FarmAnimalPenData& pen) const;
    void grant_starter_if_needed(const InventoryRef& backpack);
    FarmPlotView get_plot_view(int64_t index) const;
    std::vector<FarmPlantableEntry> list_plantable_crops(const InventoryRef& backpack) const;
    std::string plant_seed(int64_t index, const std::string& crop_id, const InventoryRef& backpack);
    std::string harvest_plot(int64_t index, const InventoryRef& backpack);
    std::string harvest_all_plots(const InventoryRef& backpack);
    std::string craft_seed_from_crop(const std::string& crop_id, const InventoryRef& backpack);
    std::string craft_seed_from_crop_qty(const std::string& crop_id, const InventoryRef& backpack, int64_t quantity);
    FarmPenSlotView get_animal_slot_view(const std::string& pen_id, int64_t slot, bool settle = true);
    std::string feed_animal_slot(const std::string& pen_id, int64_t slot, const InventoryRef& backpack);
    std::string collect_animal_slot(const std::string& pen_id, int64_t slot, const InventoryRef& backpack);
    std::string collect_animal_products(const std::string& pen_id, const InventoryRef& backpack);

    // ---------------------------------------------------------------- livestock
    int64_t get_livestock_slot_capacity() const { return farm.get_unlocked_livestock_slots(); }
    int64_t get_livestock_count() const { return farm.count_livestock(); }
    double get_livestock_grow_duration_sec(const std::string& species) const;
    double get_livestock_growth_progress(const FarmLivestockEntry& entry) const;
    bool is_livestock_adult(const FarmLivestockEntry& entry) const;
    FarmLivestockView get_livestock_view(int64_t slot, bool settle = true);
    FarmCost get_livestock_place_cost_entries(const std::string& species) const;
    bool can_place_livestock(const std::string& species, const InventoryRef& backpack = nullptr, int64_t slot = -1);
    std::string place_livestock(const std::string& species, const InventoryRef& backpack, int64_t slot = -1);
    std::string feed_livestock(int64_t slot, const InventoryRef& backpack);
    std::vector<FarmLivestockView> list_slaughterable_livestock();
    FarmSlaughterResult slaughter_livestock(int64_t slot, const InventoryRef& backpack);

    // ---------------------------------------------------------------- expansions
    FarmCost get_plot_expand_entries() const;
    FarmCost get_pen_expand_entries(const std::string& pen_id) const;
    FarmCost get_livestock_expand_entries() const;
    bool can_expand_plot(const InventoryRef& backpack = nullptr) const;
    bool can_expand_pen(const std::string& pen_id, const InventoryRef& backpack = nullptr) const;
    bool can_expand_livestock(const InventoryRef& backpack = nullptr) const;
    std::string expand_plot(const InventoryRef& backpack);
    std::string expand_pen(const std::string& pen_id, const InventoryRef& backpack);
    std::string expand_livestock(const InventoryRef& backpack);

    // ---------------------------------------------------------------- the stewards' assists
    bool is_daughter_farm_assist_unlocked() const override;
    bool is_daughter_planting_assist_requested() const override { return _daughter_planting_requested; }
    bool is_daughter_livestock_assist_requested() const override { return _daughter_livestock_requested; }
    bool is_daughter_farm_assist_requested() const {
        return _daughter_planting_requested && _daughter_livestock_requested;
    }
    bool is_daughter_farm_assist_enabled() const;
    void set_daughter_planting_assist_requested(bool on) override;
    void set_daughter_livestock_assist_requested(bool on) override;
    void set_daughter_farm_assist_requested(bool on);
    bool is_lady_livestock_assist_unlocked() const override;
    bool is_lady_livestock_assist_requested() const override { return _lady_requested; }
    bool is_lady_livestock_assist_enabled() const;
    void set_lady_livestock_assist_requested(bool on) override;
    std::vector<std::string> get_lady_livestock_assist_species() const override;
    void set_lady_livestock_assist_species(const std::vector<std::string>& species) override;
    static std::vector<FarmLadySpeciesEntry> lady_assist_species_entries();
    // FarmAssistLink: the characters' view of the stewards' assists (the lady's chooser lists these entries).
    std::vector<ItemSelectEntry> list_lady_assist_species_select_entries() const override;
    std::string get_species_display_name(const std::string& species_id) const override;
    Signal<>& lady_livestock_assist_preference_changed_signal() override {
        return lady_livestock_assist_preference_changed;
    }
    Signal<>& daughter_farm_assist_preference_changed_signal() override {
        return daughter_farm_assist_preference_changed;
    }
    // QuestFarmSource: what the farm quests' minimums read.
    int64_t get_unlocked_plot_count() const override { return farm.unlocked_plot_count; }
    int64_t get_unlocked_pen_slot_count(const std::string& pen_id) const override {
        return farm.get_unlocked_pen_slots(pen_id);
    }
    int64_t get_unlocked_livestock_slot_count() const override { return farm.get_unlocked_livestock_slots(); }
    std::string get_pen_display_name(const std::string& pen_id) const override;
    static std::vector<std::string> normalize_species_list(const Json& value);
    void run_daughter_farm_assist(const InventoryRef& backpack = nullptr);
    void run_lady_livestock_assist(const InventoryRef& backpack = nullptr);
    // GameFarmService: the assist, when enabled, at the end of the frame without a backpack.
    void run_daughter_farm_assist_on_island_enter() override;
    void run_lady_livestock_assist_on_island_enter() override;
    bool is_daughter_assist_running() const { return _daughter_running; }
    Timer* get_assist_timer() const { return _assist_timer; }
    // The quest service's notice of a quest turned in.
    void on_quest_turned_in(const std::string& quest_id);

private:
    // Frame.
    void _on_farm_data_changed();
    void _pre_write_sync();
    void _register_store_provider();
    std::string _time_anomaly_guard();
    void _future_stamp_scan(int64_t now);
    void _settle(bool save_always);
    bool _settle_entries(int64_t now);
    bool _settle_pen_entry(FarmPenEntry& entry, int64_t now, const FarmAnimalPenData& pen, int64_t interval);
    bool _settle_livestock_entry(FarmLivestockEntry& entry, int64_t now, double grow_sec);
    // The livestock's speed bonus now (workbench and skill tree), read once per settlement.
    double _livestock_bonus() const;
    double _grow_sec(const std::string& species, double bonus) const;
    void _pin_progress_clocks_while_blocked(int64_t now);
    void _settle_before_action();
    Json _preference_patch() const;
    void _load_assist_preferences(const Json& profile);
    void _save_keys(const Json& patch);
    // Assists.
    InventoryRef _resolve_assist_backpack(const InventoryRef& backpack) const;
    bool _daughter_harvest_step(const InventoryRef& backpack);
    bool _daughter_replant_step(const InventoryRef& backpack);
    bool _ripe_plot_blocked_by_storage(const InventoryList& inventories);
    bool _daughter_collect_step(const InventoryRef& backpack);
    bool _daughter_feed_step(const InventoryRef& backpack);
    void _lady_place_step(const InventoryRef& backpack);
    void _lady_feed_step(const InventoryRef& backpack);
    void _post_storage_notice();
    void _on_assist_timer();
    void _toast(const std::string& text, int kind, double seconds = 3.0);

    class OwnRandom final : public FarmRandom {
    public:
        int64_t randi_range(int64_t from, int64_t to) override { return rng.randi_range(from, to); }
        double randf() override { return rng.randf(); }
        RandomNumberGenerator rng;
    };
    OwnRandom _own_random;
    FarmRandom* _random = nullptr;
    FarmQuestStates* _quests_override = nullptr;
    Connection _quest_link;
    Timer* _assist_timer = nullptr;
    bool _reloaded_once = false;
    int64_t _profile_patches = 0;
    // What the last patch carried: a save with no change since and the same committed anchor and flag
    // patches nothing (the markers and the spawner settle many times within one second).
    bool _changed_since_patch = true;
    int64_t _patched_anchor = -1;
    bool _patched_blocked = false;

    bool _daughter_running = false;
    double _daughter_storage_notice_at = -999.0;
    bool _daughter_planting_requested = false;
    bool _daughter_livestock_requested = false;
    bool _lady_requested = false;
    std::vector<std::string> _lady_species;
    bool _lady_running = false;
};
