#pragma once
// TapGiftRewardService: reads the store's gift-code reply and grants its prizes. Static, no state.
//
// The reply is JSON: `error` (0 = accepted), on failure `info.hint` or `message`, on success the prize
// list in `content_obj` or `content` (an array, or a text holding one). A prize is {name, number}; the
// name maps to a reward kind (coins, random gear, random pet eggs, slot expansions, ad-free uses) or an
// item template, by the alias table, a packaged template path, or the item name catalog.
//
// The reply is outside input, so every prize is bounded before it reaches the game: amounts are whole
// numbers from 1 to MAX_PRIZE_AMOUNT (a real is cut toward zero; a non-finite or huge one is refused),
// work done per unit (a roll, an egg, a scroll use) stops after MAX_UNITS_PER_PRIZE units, a path must
// name a packaged item template (ItemTemplates::is_item_template_path), and a slot expansion past
// CloudProfileSanitizer::MAX_SLOTS fails, and a reply grants at most MAX_PRIZES_PER_REPLY prizes. Only an
// `error` that is the number 0 (or none at all) is a success. Prizes are granted one by one as far as each
// fits; a prize that fits in part is listed as granted for what was placed and as not granted for the
// rest; nothing granted is taken back when a later one fails.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"

class InventoryData;

class TapGiftRewardService {
public:
    TapGiftRewardService() = delete;

    static constexpr int64_t GIFT_LOOT_MIN_DEPTH = 5;
    static constexpr const char* INVALID_GIFT_CODE_MESSAGE = "CDK不正确";
    static constexpr const char* DEFAULT_ERROR_MESSAGE = "兑换失败，请稍后重试";
    static constexpr int64_t MAX_PRIZE_AMOUNT = 1000000000;
    static constexpr int64_t MAX_UNITS_PER_PRIZE = 999;
    // A reply grants at most this many prizes; the rest are refused with a log line.
    static constexpr int64_t MAX_PRIZES_PER_REPLY = 100;
    // The code of a reply whose `error` is present but not a whole number: a failure.
    static constexpr int64_t NOT_A_CODE = -1;

    // Texts (translation keys).
    static constexpr const char* SUMMARY_NOTHING = "兑换成功，但未解析到可发放的奖励";
    static constexpr const char* SUMMARY_GRANTED = "获得：";
    static constexpr const char* SUMMARY_FAILED = "未发放：";
    static constexpr const char* FAIL_UNKNOWN = "%s x%d（未识别）";
    static constexpr const char* FAIL_FULL = "%s x%d（背包/仓库已满）";
    static constexpr const char* FAIL_UNAVAILABLE = "%s x%d（当前版本无法发放）";

    struct Target {
        std::string target; // a reward kind, or an item path; "" when unresolved
        std::string display_name;
    };
    struct GrantResult {
        std::vector<std::string> granted;
        std::vector<std::string> failed;
    };

    static const std::vector<std::pair<std::string, std::string>>& reward_aliases();
    static const std::vector<std::string>& pet_egg_item_paths();

    static bool is_offline_gift_context();
    static Json parse_response(const std::string& text);
    static int64_t get_business_error_code(const std::string& text);
    static bool is_response_success(const std::string& text) { return get_business_error_code(text) == 0; }
    static Json parse_prize_entries(const std::string& text);
    static std::string get_error_message(const std::string& text, const std::string& fallback = DEFAULT_ERROR_MESSAGE);
    // 0 for anything that is not a whole number from 1 to MAX_PRIZE_AMOUNT (after cutting a real).
    static int64_t parse_prize_amount(const Json& value);
    static GrantResult grant_prizes(const Json& prizes, const std::shared_ptr<InventoryData>& backpack,
                                    const std::shared_ptr<InventoryData>& warehouse);
    static std::string build_summary(const GrantResult& result);

    static Target _resolve_reward_target(const std::string& name);
};
