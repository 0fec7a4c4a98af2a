#pragma once
// The nine advert slots of the daily advert module: their kinds, limits, rewards, titles, profile keys and
// placements; the four random daily bonus types; and whether the module exists on this build at all.
// Constants and static functions only. AdSdkConfig holds the two values the advert SDK is started with.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ItemData;

class DailyAdCatalog {
public:
    DailyAdCatalog() = delete;

    enum Slot : int {
        XP_BONUS = 0,
        FISHING_PACK = 1,
        SOUP_PACK = 2,
        FEAST_PACK = 3,
        REFORGE_STONE_PACK = 4,
        DAILY_RANDOM_BONUS = 5,
        LEGENDARY_STORAGE_CHEST_PACK = 6,
        COLLECTOR_BUFF = 7,
        PHONE_WHEEL = 8,
    };
    static constexpr int SLOT_COUNT = 9;
    static bool is_slot(int value) { return value >= 0 && value < SLOT_COUNT; }

    enum RandomBonusType : int { GOLD = 0, EQUIP_DROP = 1, ATTACK = 2, HP = 3 };
    static constexpr std::array<RandomBonusType, 4> RANDOM_BONUS_TYPES = {GOLD, EQUIP_DROP, ATTACK, HP};

    static constexpr std::array<Slot, 5> DAILY_ONCE_SLOTS = {FISHING_PACK, SOUP_PACK, FEAST_PACK,
                                                             LEGENDARY_STORAGE_CHEST_PACK, COLLECTOR_BUFF};

    static constexpr int64_t XP_BONUS_PER_AD_PERCENT = 20;
    static constexpr int64_t XP_BONUS_MAX_PERCENT = 100;
    static constexpr int64_t XP_BONUS_MAX_WATCHES_PER_DAY = 5;
    static constexpr int64_t RANDOM_BONUS_PER_AD_PERCENT = 10;
    static constexpr int64_t RANDOM_BONUS_EQUIP_ATTACK_PER_AD_PERCENT = 5;
    static constexpr int64_t RANDOM_BONUS_MAX_PERCENT = 50;
    static constexpr int64_t RANDOM_BONUS_MAX_WATCHES_PER_DAY = 5;
    static constexpr int64_t REFORGE_STONE_PACK_COUNT = 5;
    static constexpr int64_t REFORGE_STONE_MAX_WATCHES_PER_DAY = 3;
    static constexpr int64_t FISHING_EPIC_BAIT_COUNT = 5;
    static constexpr int64_t FISHING_LEGENDARY_BAIT_COUNT = 5;
    static constexpr int64_t SOUP_PACK_COUNT = 5;
    static constexpr int64_t FEAST_PACK_COUNT = 5;

    // The reward items' templates.
    static constexpr const char* EPIC_BAIT = "res://resources/items/bait/史诗鱼饵";
    static constexpr const char* LEGENDARY_BAIT = "res://resources/items/bait/传说鱼饵";
    static constexpr const char* TONIC_SOUP = "res://resources/items/food/十全大补汤";
    static constexpr const char* MANHAN_FEAST = "res://resources/items/food/满汉全席";
    static constexpr const char* REFORGE_STONE = "res://resources/items/rare/重铸之石";
    static constexpr const char* LEGENDARY_STORAGE_CHEST = "res://resources/items/placeables/legendary_storage_chest";

    static constexpr const char* CONFIG_PATH = "res://resources/adverts/ad_config.json";

    // On Android only (the phone profile of a desktop build included); iOS and desktop hide the module.
    static bool is_module_visible();
    // Tests: stands in for the development editor, where the module shows and a request without an SDK is
    // granted as watched at the end of the frame.
    static void set_editor_simulation_for_tests(bool on);
    static bool is_editor_simulation();

    static bool is_daily_once_slot(int slot);
    static bool is_multi_watch_bonus_slot(int slot) { return slot == XP_BONUS || slot == DAILY_RANDOM_BONUS; }
    static bool is_multi_watch_item_slot(int slot) { return slot == REFORGE_STONE_PACK; }
    static bool is_daily_effect_slot(int slot) { return slot == COLLECTOR_BUFF; }
    static bool is_fullscreen_video_slot(int slot) { return slot == PHONE_WHEEL; }

    // The untranslated title and description ("" for any other value); get_slot_title translates.
    static std::string get_slot_title_key(int slot);
    static std::string get_slot_title(int slot);
    static std::string get_slot_description(int slot);
    // "" for slots without a claim flag.
    static std::string get_daily_claim_profile_key(int slot);

    struct RewardEntry {
        std::shared_ptr<ItemData> item; // the template itself; null when its file is missing
        std::string path;
        int64_t count = 0;
    };
    static std::vector<RewardEntry> get_item_reward_entries(int slot);

    // Placements: digit strings of 1 to 32 digits from the configuration, "" when not configured.
    static std::string get_rewarded_ad_unit_id(int slot);
    static std::string get_fullscreen_ad_unit_id(int slot);

    static int64_t get_random_bonus_per_ad_percent(int type);
    static std::string get_random_bonus_type_short_label(int type); // translated
    static std::string get_random_bonus_percent_profile_key(int type);
    static std::string get_random_bonus_type_title(int type); // "金币获取 +10%", translated
    // Uniform over `available` (all four when empty), from the global generator.
    static RandomBonusType roll_random_bonus_type(const std::vector<RandomBonusType>& available = {});
    // "金币获取 +20%  装备爆率 +0%  ..." in type order; missing reads 0, each clamped to 0..50.
    static std::string format_random_bonus_status(const std::map<int, int64_t>& percents);
    static RandomBonusType clamp_random_bonus_type(int64_t value);
};

class AdSdkConfig {
public:
    AdSdkConfig() = delete;
    // The game's application id on the advert network; "" means the SDK is never started.
    static std::string app_id();
    static std::string app_name();
    // Whether `id` is a placement or application id: 1 to 32 decimal digits.
    static bool is_valid_id(const std::string& id);
};
