/*
 * Decides the outcome of raising an item by one level, and supplies the preview, payment and
 * wording around it. The steps are independent: an attempt neither checks nor takes payment, and
 * it reports in protection_used that a scroll is due without consuming one, so the caller has to
 * join them up. Levels, rates and costs come from EnhanceEconomy for preview, payment and attempt
 * alike, which keeps what is shown in line with what is charged and rolled.
 */
#include "src/resources/forge/enhance_service.hpp"

#include <algorithm>

#include "engine/core/rng.hpp"
#include "engine/scene/autoload.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/gear/enhance_economy.hpp"
#include "src/resources/items/gear/gear_text.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {

// A path that is not an item template gives null, which the callers turn into a plain false: not
// affordable, no scroll, nothing consumed.
std::shared_ptr<ItemData> load(const char* path) {
    if (!ItemTemplates::is_item_template_path(path)) return nullptr;
    return ItemTemplates::load_item(path, "EnhanceService");
}

std::string fill(const char* text, const std::vector<std::string>& args) { return TextFormat::fill(text, args); }

} // namespace

// A missing item is treated as level 0, so it is rolled like an unenhanced one.
EnhanceService::Attempt EnhanceService::try_enhance(const ItemData* item, bool has_protection_scroll) {
    return try_enhance_from(item != nullptr ? item->enhance_level : 0, has_protection_scroll);
}

EnhanceService::Attempt EnhanceService::try_enhance_from(int64_t current_level, bool has_protection_scroll) {
    const int64_t current = EnhanceEconomy::clamp_level(current_level);
    const int64_t target = current + 1;
    Attempt out;
    // With no next level the attempt ends before any draw. It reports FAIL_DROP, but with the
    // level unchanged and a drop of 0.
    if (target > EnhanceEconomy::MAX_ENHANCE_LEVEL || !EnhanceEconomy::has_level(target)) {
        out.result = Result::FAIL_DROP;
        out.new_level = current;
        return out;
    }
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    // Equality counts as success, so a draw that exactly meets the rate still raises the level.
    if (rng.randf_closed() <= EnhanceEconomy::get_success_rate(target)) {
        out.result = Result::SUCCESS;
        out.new_level = target;
        return out;
    }
    // The second draw is made only after a failure at a level that resets. The scroll is looked at
    // after that draw, so it does not alter the odds, only the outcome.
    if (EnhanceEconomy::failure_resets_to_zero(target)) {
        const bool breaks = rng.randf_closed() <= EnhanceEconomy::get_break_rate(target);
        if (breaks && !has_protection_scroll) {
            out.result = Result::BREAK;
            out.new_level = -1;
            // Counts down to the -1 that stands for a break: from level 12 that is 13.
            out.level_dropped = current + 1;
            return out;
        }
        out.result = Result::FAIL_RESET;
        out.new_level = 0;
        out.level_dropped = current;
        // A break without a scroll has already returned above, so if breaks is true here a scroll
        // was held and has done its work. A plain reset leaves it false.
        out.protection_used = breaks;
        return out;
    }
    // The drop is drawn between 1 and the level's limit, and a limit below 1 is raised to 1. With
    // a limit of 3 the loss is 1, 2 or 3.
    const int64_t most = std::max<int64_t>(1, EnhanceEconomy::get_failure_level_drop(target));
    const int64_t drop = std::max<int64_t>(1, rng.randi_range(1, most));
    out.result = Result::FAIL_DROP;
    // The level stops at 0: a drop of 3 from level 1 gives 0, not -2.
    out.new_level = std::max<int64_t>(0, current - drop);
    out.level_dropped = drop;
    return out;
}

// Makes no draw, so it can be called as often as wanted without disturbing the shared generator.
// At the top level only the reason is filled and the other fields keep their defaults.
EnhanceService::Preview EnhanceService::get_level_preview(int64_t current_level) {
    Preview p;
    const int64_t target = EnhanceEconomy::clamp_level(current_level) + 1;
    if (target > EnhanceEconomy::MAX_ENHANCE_LEVEL || !EnhanceEconomy::has_level(target)) {
        p.reason = GearText::tr_fmt("已达最高强化等级 +%d", {GearText::int_text(EnhanceEconomy::MAX_ENHANCE_LEVEL)});
        return p;
    }
    p.can_enhance = true;
    p.target_level = target;
    p.success_rate = EnhanceEconomy::get_success_rate(target);
    p.magic_core_cost = EnhanceEconomy::get_magic_core_cost(target);
    p.gold_cost = EnhanceEconomy::get_gold_cost(target);
    p.resets_to_zero = EnhanceEconomy::failure_resets_to_zero(target);
    p.break_rate = EnhanceEconomy::get_break_rate(target);
    p.level_drop = EnhanceEconomy::get_failure_level_drop(target);
    return p;
}

// Only reads. The level is checked before its costs are asked for, and a core template that fails
// to load counts as not affordable.
bool EnhanceService::can_afford(const InventoryList& inventories, int64_t target_level) {
    if (target_level < 1 || target_level > EnhanceEconomy::MAX_ENHANCE_LEVEL) return false;
    if (!EnhanceEconomy::has_level(target_level)) return false;
    PlayerManager* manager = autoload<PlayerManager>();
    if (manager == nullptr || manager->coins < EnhanceEconomy::get_gold_cost(target_level)) return false;
    std::shared_ptr<ItemData> core = load(EnhanceEconomy::MAGIC_CORE_PATH);
    if (!core) return false;
    return ForgeInventoryUtil::count_item_across(inventories, core.get()) >=
           EnhanceEconomy::get_magic_core_cost(target_level);
}

bool EnhanceService::consume_materials(const InventoryList& inventories, int64_t target_level) {
    if (!can_afford(inventories, target_level)) return false;
    PlayerManager* manager = autoload<PlayerManager>();
    // Read once and kept, so the refund below is exactly the amount that was spent.
    const int64_t coins = EnhanceEconomy::get_gold_cost(target_level);
    if (manager == nullptr || !manager->try_spend_coins(coins)) return false;
    std::shared_ptr<ItemData> core = load(EnhanceEconomy::MAGIC_CORE_PATH);
    // The check at the top does not replace this result: taking the cores can still fail after the
    // coins are gone.
    if (!core || !ForgeInventoryUtil::try_consume_priority(inventories, core.get(),
                                                           EnhanceEconomy::get_magic_core_cost(target_level))) {
        manager->add_coins(coins);
        return false;
    }
    return true;
}

bool EnhanceService::has_protection_scroll(const InventoryList& inventories) {
    std::shared_ptr<ItemData> scroll = load(EnhanceEconomy::PROTECTION_SCROLL_PATH);
    return scroll && ForgeInventoryUtil::count_item_across(inventories, scroll.get()) >= 1;
}

bool EnhanceService::consume_protection_scroll(const InventoryList& inventories) {
    std::shared_ptr<ItemData> scroll = load(EnhanceEconomy::PROTECTION_SCROLL_PATH);
    return scroll && ForgeInventoryUtil::try_consume_priority(inventories, scroll.get(), 1);
}

std::string EnhanceService::format_enhance_level(int64_t level) {
    if (level <= 0) return "";
    return std::string("+").append(GearText::int_text(level));
}

// Expects the result of try_enhance or try_enhance_from. A reset has two texts, picked by
// protection_used, and a break shows no level, since its -1 is only a marker.
std::string EnhanceService::format_result_text(const Attempt& r, const std::string& item_name) {
    switch (r.result) {
    case Result::SUCCESS: return fill("[%s] 强化成功！→ +%d", {item_name, GearText::int_text(r.new_level)});
    case Result::FAIL_DROP:
        return fill("[%s] 强化失败 → +%d（-%d）",
                    {item_name, GearText::int_text(r.new_level), GearText::int_text(r.level_dropped)});
    case Result::FAIL_RESET:
        return fill(r.protection_used ? "[%s] 强化失败，保护卷生效！→ +0" : "[%s] 强化失败，归零 → +0", {item_name});
    case Result::BREAK: return fill("[%s] 破碎了！", {item_name});
    }
    return "";
}
