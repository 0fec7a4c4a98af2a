#pragma once
// FarmCatalog: the six crops, the chicken pen, the farm's limits and harvest odds. FarmCropData and
// FarmAnimalPenData are the records it hands out, built anew on every call (compare them by id).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ItemData;
class FarmRandom;

struct FarmCropData {
    std::string id;
    std::string display_name; // the Chinese name, also its translation key
    std::shared_ptr<ItemData> crop_item;
    std::shared_ptr<ItemData> seed_item;
    double grow_duration_sec = 120.0;
    int64_t stage_count = 6;
    int64_t unlock_survival_day = 0;
    int64_t unlock_dungeon_depth = 0;
    int64_t unlock_seed_craft_level = 1;

    FarmCropData() = default;
    FarmCropData(std::string id_, std::string name, std::shared_ptr<ItemData> crop, std::shared_ptr<ItemData> seed,
                 double grow_sec, int64_t day = 0, int64_t depth = 0, int64_t seed_craft_level = 1);
};

struct FarmAnimalPenData {
    std::string pen_id;
    std::string display_name;
    std::shared_ptr<ItemData> product_item;
    std::shared_ptr<ItemData> feed_item;
    int64_t feed_amount = 1;
    double produce_interval_sec = 180.0;
    double satiety_duration_sec = 900.0;
    int64_t max_slots = 2;
    int64_t max_pending_qty = 6;

    // The feed's name, or "饲料" without a feed item.
    std::string get_feed_item_name() const;
    // "喂食需要 %s x%d（当前 %d）" with an owned count of 0 or more; "喂食需要 %s x%d，背包不足" for -1.
    std::string format_feed_shortage_message(int64_t owned = -1) const;
};

class FarmCatalog {
public:
    FarmCatalog() = delete;

    static constexpr const char* CROP_WHEAT = "wheat";
    static constexpr const char* CROP_POTATO = "potato";
    static constexpr const char* CROP_CARROT = "carrot";
    static constexpr const char* CROP_ONION = "onion";
    static constexpr const char* CROP_TOMATO = "tomato";
    static constexpr const char* CROP_LETTUCE = "lettuce";
    static constexpr const char* PEN_CHICKEN = "chicken";

    static constexpr int64_t DEFAULT_PLOT_COUNT = 3;
    static constexpr int64_t MAX_PLOT_COUNT = 16;
    static constexpr int64_t DEFAULT_CHICKEN_SLOTS = 2;
    static constexpr int64_t MAX_CHICKEN_SLOTS = 9;
    static constexpr int64_t MAX_CHICKEN_PENDING_EGGS = 6;
    static constexpr double CHICKEN_PRODUCE_INTERVAL_SEC = 180.0;
    static constexpr double CHICKEN_SATIETY_DURATION_SEC = CHICKEN_PRODUCE_INTERVAL_SEC * MAX_CHICKEN_PENDING_EGGS;
    static constexpr int64_t HARVEST_YIELD_MIN = 2;
    static constexpr int64_t HARVEST_YIELD_MAX = 5;
    static constexpr double HARVEST_SEED_RETURN_CHANCE = 0.5;
    static constexpr int64_t STARTER_SEEDS_EACH = 3;
    static constexpr int64_t MAX_SEED_CRAFT_UNLOCK_LEVEL = 80;

    static constexpr const char* MSG_UNKNOWN_CROP = "未知作物";
    static constexpr const char* MSG_SEED_CRAFT_LEVEL = "制种需要等级 %d（当前 %d）";

    static std::vector<std::shared_ptr<FarmCropData>> get_all_crops();
    // The crop with that id, or null.
    static std::shared_ptr<FarmCropData> get_crop(const std::string& crop_id);
    // The crop whose seed (or produce) has the item's template path; null for none.
    static std::shared_ptr<FarmCropData> get_crop_for_seed(const ItemData* item);
    static std::shared_ptr<FarmCropData> get_crop_for_crop_item(const ItemData* item);
    // The player's level reaches the crop's seed-craft level (false without the level service).
    static bool is_crop_unlocked_for_seed_craft(const FarmCropData* crop);
    // "" when seed crafting is open, "未知作物" for none, else the level text.
    static std::string get_seed_craft_block_reason(const FarmCropData* crop);
    static int64_t get_default_pen_slots(const std::string& pen_id);
    static int64_t roll_harvest_yield(FarmRandom& random);
    static std::vector<std::shared_ptr<FarmAnimalPenData>> get_all_pens();
    static std::shared_ptr<FarmAnimalPenData> get_pen(const std::string& pen_id);
    // Whether a pen id is the catalog's (no record built).
    static bool is_known_pen(const std::string& pen_id) { return pen_id == PEN_CHICKEN; }
};
