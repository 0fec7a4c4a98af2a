#pragma once
// FishCatalog, FishEconomy and ButcheryEconomy: which fish exist (the water pool and the lava pool, in
// the order the roll walks them), how a bite picks one (rarity weights, bait, the fishing guy's quest
// boosts), whether a reel lands it, how heavy and long it is, what it is worth, how big it counts, how
// large it hangs on the hook, and how much fish meat butchering it gives in how long. No state; every
// draw comes from the generator the caller hands in.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ItemData;
class ItemDataFish;
class RandomNumberGenerator;
class SlotData;

// What the fish roll asks of the quests (the live quest service by default; tests hand in a fake).
// Asked anew on every lookup.
class FishQuestSource {
public:
    virtual ~FishQuestSource() = default;
    virtual bool is_active(const std::string& quest_id) const = 0;
    // The player already holds everything the quest asks for.
    virtual bool is_ready(const std::string& quest_id) const = 0;
    // False when the quest has no definition; else its objectives' item template paths, in order.
    virtual bool objective_item_paths(const std::string& quest_id, std::vector<std::string>& out) const = 0;
};

struct FishCatchStats {
    bool empty = true;
    double weight_kg = 0.0;
    double length_cm = 0.0;
    int64_t value = 0;
};

class FishCatalog {
public:
    FishCatalog() = delete;
    static constexpr const char* FISH_FOLDER = "res://resources/items/fish/";
    static constexpr std::array<const char*, 39> WATER_FISH = {
        "白条",   "麦穗鱼", "银鱼",   "泥鳅",       "鲫鱼",   "鲤鱼",     "草鱼",   "鲢鱼",     "鳊鱼",    "罗非鱼",
        "翘嘴",   "鲈鱼",   "黄颡鱼", "鲶鱼",       "鳙鱼",   "黑鱼",     "刀鱼",   "青鱼",     "鳜鱼",    "黄鳝",
        "河豚",   "三文鱼", "丁桂鱼", "灯笼鱼",     "银龙鱼", "珍珠石斑", "哲罗鲑", "鲟鱼",     "金枪鱼",  "双髻鲨",
        "红龙鱼", "龙趸",   "冰镜鱼", "深海鹦哥鱼", "皇带鱼", "翻车鱼",   "幽灵鱼", "赤角龙鱼", "沧海神鱼"};
    static constexpr std::array<const char*, 6> LAVA_FISH = {"熔岩小鱼", "火鳞鳗",     "炽热石斑",
                                                             "硫光鲑",   "岩浆灯笼鱼", "炎狱巨鲶"};
    static constexpr std::array<const char*, 9> FISHING_GUY_FISH_QUEST_IDS = {
        "fishing_guy_bass_5",      "fishing_guy_chub_8",        "fishing_guy_fine_rod",
        "fishing_guy_snakehead_6", "fishing_guy_precious_rod",  "fishing_guy_tuna_4",
        "fishing_guy_epic_rod",    "fishing_guy_legendary_rod", "fishing_guy_carp_6"};
    static constexpr std::array<double, 9> FISHING_GUY_FISH_QUEST_ROLL_BOOST = {160.0, 90.0,  85.0,  55.0, 48.0,
                                                                                200.0, 175.0, 240.0, 28.0};
    static constexpr std::array<double, 9> FISHING_GUY_FISH_QUEST_CATCH_FLOOR = {0.72, 0.65, 0.62, 0.6, 0.58,
                                                                                 0.55, 0.52, 0.5,  0.52};
    static constexpr const char* LEGENDARY_ROD_QUEST_ID = "fishing_guy_legendary_rod";
    static constexpr const char* GOD_FISH = "沧海神鱼";
    static constexpr double FISHING_GUY_LEGENDARY_GOD_FISH_ROLL_BOOST = 380.0;
    static constexpr double FISHING_GUY_LEGENDARY_GOD_FISH_CATCH_FLOOR = 0.48;
    static constexpr double BASE_CATCH_CHANCE = 0.5;

    static std::string fish_path(const char* name) { return std::string(FISH_FOLDER) + name; }
    static std::vector<std::shared_ptr<ItemData>> get_all_fish();
    static std::vector<std::shared_ptr<ItemData>> get_lava_fish();

    // The quest source the rolls use when none is handed in: the live quest service (none without it).
    static const FishQuestSource* live_quests();
    struct QuestBoost {
        bool found = false;
        double roll_boost = 1.0;
        double catch_floor = 0.0;
    };
    static QuestBoost find_quest_boost(const ItemData* fish, const FishQuestSource* quests);

    // The weight one pool entry gets in the roll (rarity, then bait, then the quest boost or the fish's own
    // multiplier above 1).
    static int64_t get_roll_weight(const ItemData* fish, const ItemData* bait, const FishQuestSource* quests);
    // A fish of the pool (none for an empty pool); `bait` counts only when it is a bait item.
    static std::shared_ptr<ItemData> roll_random_fish(RandomNumberGenerator& rng, const ItemData* bait = nullptr,
                                                      bool is_lava = false,
                                                      const FishQuestSource* quests = live_quests());
    // The same over a given pool (the bench and the rod hand one in).
    static std::shared_ptr<ItemData> roll_from_pool(RandomNumberGenerator& rng,
                                                    const std::vector<std::shared_ptr<ItemData>>& pool,
                                                    const ItemData* bait, const FishQuestSource* quests);
    static double get_catch_chance(const ItemData* fish, double base_chance = BASE_CATCH_CHANCE,
                                   double rod_catch_mult = 1.0, const FishQuestSource* quests = live_quests());
    static bool roll_catch_success(RandomNumberGenerator& rng, const ItemData* fish,
                                   double base_chance = BASE_CATCH_CHANCE, double rod_catch_mult = 1.0,
                                   const FishQuestSource* quests = live_quests());
    static FishCatchStats roll_catch_stats(RandomNumberGenerator& rng, const ItemData* fish,
                                           const ItemData* bait = nullptr);
    static void apply_catch_stats(RandomNumberGenerator& rng, SlotData* slot, const ItemData* fish,
                                  const ItemData* bait = nullptr);
    static int64_t get_catch_value(const SlotData* slot);
    static std::string format_weight_kg(double weight_kg);
    static std::string format_length_cm(double length_cm);
    static std::string format_catch_stats(double weight_kg, double length_cm);
};

class FishEconomy {
public:
    FishEconomy() = delete;
    static constexpr double SIZE_VALUE_MIN_MULT = 0.55;
    static constexpr double SIZE_VALUE_MAX_MULT = 1.45;
    static constexpr double HOOK_WEIGHT_SCALE_MIN = 0.75;
    static constexpr double HOOK_WEIGHT_SCALE_MAX = 1.35;

    static int64_t compute_catch_value(const ItemData* fish, double weight_kg, double length_cm);
    static double compute_size_score(const ItemData* fish, double weight_kg, double length_cm);
    static double get_weight_ratio(const ItemData* fish, double weight_kg);
    static double get_length_ratio(const ItemData* fish, double length_cm);
    static double get_hook_sprite_weight_mult(const ItemData* fish, double weight_kg);
    static std::string format_size_grade(double size_score);
    static const char* raw_size_grade(double size_score);
};

class ButcheryEconomy {
public:
    ButcheryEconomy() = delete;
    static constexpr int64_t MEAT_YIELD_MIN = 1;
    static constexpr int64_t MEAT_YIELD_MAX = 6;
    static constexpr double BUTCHERY_TIME_MIN_SEC = 1.5;
    static constexpr double BUTCHERY_TIME_MAX_SEC = 6.0;
    static constexpr const char* FISH_MEAT = "res://resources/items/ingredients/鱼肉";

    static double compute_size_weight_score(const ItemData* item, double weight_kg, double length_cm);
    static double compute_butchery_duration_sec(const ItemData* item, double weight_kg, double length_cm);
    static int64_t compute_meat_amount(const ItemData* item, double weight_kg, double length_cm);
    static std::string format_meat_preview(const ItemData* item, double weight_kg, double length_cm);
};
