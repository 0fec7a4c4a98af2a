/*
 * Turns the text of a gift reply into granted prizes and a summary for the player.
 * `parse_prize_entries` gives a list only when the reply's error code is 0; `grant_prizes` then
 * resolves each name to a target, and `grant_single` picks the grant function for it. The
 * resulting Grant carries the label, reason and missing count that `grant_prizes` turns into the
 * granted and failed texts for `build_summary`. Prizes are handled in list order, so earlier ones
 * take inventory space first, and units already placed stay placed when a prize stops halfway.
 */
#include "src/resources/tap_gift/tap_gift_reward_service.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/scene/autoload.hpp"
#include "platform/store/store_services.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_name_catalog.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/platform_config/platform_config.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/tap_gift/tap_gift_links.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {
using Inv = std::shared_ptr<InventoryData>;

// Strips ASCII whitespace at both ends. A text of nothing but whitespace gives an empty one, which
// callers treat as no name.
std::string trim(const std::string& s) {
    const char* ws = " \t\r\n\f\v";
    size_t a = s.find_first_not_of(ws);
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(ws);
    return s.substr(a, b - a + 1);
}

std::string file_stem(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Translates the pattern before filling it, so `key` must be the pattern with its placeholders
// still in place; the arguments are inserted as they come.
std::string fill(const char* key, const std::vector<std::string>& args) {
    return TextFormat::fill(LocaleManager::tr(key), args);
}

std::string join(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

// Offers one slot to the backpack, then to the warehouse.
bool try_pick_up(const std::shared_ptr<SlotData>& slot, const Inv& backpack, const Inv& warehouse) {
    // The early return keeps a slot from being stored twice: the warehouse sees it only if the
    // backpack is null or has refused it. With both null the answer is false.
    if (backpack && backpack->pick_up_slot_data(slot)) return true;
    return warehouse && warehouse->pick_up_slot_data(slot);
}

// The outcome of one prize. When `ok` is true, `label` is the text to show as granted; when it is
// false, `label` names the prize that failed and may be empty, in which case `grant_prizes` falls
// back to the name in the reply.
struct Grant {
    Grant() = default;
    Grant(bool ok_, std::string label_, std::string reason_)
        : ok(ok_), label(std::move(label_)), reason(std::move(reason_)) {}
    bool ok = false;
    std::string label;
    // Picks the failure line in `grant_prizes`, where a value other than "unknown" and
    // "unavailable" gives the inventory-full line.
    std::string reason; // "unknown", "inventory_full", "unavailable"
    // A prize that fitted only in part: the label of what was granted, and how many units were not.
    std::string granted_part;
    // 0 on a failed prize means that no part was granted and the whole amount is missing.
    int64_t missing = 0;
};

// What a partly granted prize reports: the granted part's label and the units that were not granted.
Grant partial(Grant failed, std::string granted_label, int64_t missing) {
    // `ok` stays false, so a partly granted prize still goes down the failure path of
    // `grant_prizes`, which lists both parts.
    failed.granted_part = std::move(granted_label);
    failed.missing = missing;
    return failed;
}

// Rolls and stores one piece at a time and stops at the first that cannot be rolled or stored.
// With an amount of 5 and room for 2, the two pieces stay in the inventory, the label names them
// and 3 are reported missing.
Grant grant_random_affixed(const char* kind_label, const std::string& display, int64_t amount, const Inv& backpack,
                           const Inv& warehouse) {
    GiftAffixedRoller* roller = TapGiftLinks::affixed_roller();
    // The roll depth is the highest of the gift minimum, 1 and the player's deepest dungeon;
    // without a player manager the gift minimum stands alone.
    int64_t depth = TapGiftRewardService::GIFT_LOOT_MIN_DEPTH;
    if (PlayerManager* manager = autoload<PlayerManager>())
        depth = std::max(depth, std::max<int64_t>(1, manager->get_highest_dungeon_depth()));
    std::vector<std::string> names;
    // Bounds the loop, since the amount comes from the reply. Units above the limit are not
    // dropped silently: the check after the loop reports them as missing.
    const int64_t units = std::min(amount, TapGiftRewardService::MAX_UNITS_PER_PRIZE);
    const std::string kind = LocaleManager::tr(kind_label);
    auto label = [&kind](const std::vector<std::string>& got) {
        if (got.size() == 1) return fill("%s（%s）", {kind, got.front()});
        return fill("%s x%d（%s）", {kind, std::to_string(got.size()), join(got, LocaleManager::tr("、"))});
    };
    // Reads `names` at the moment of the call, so the same exit serves both cases: a plain failure
    // while nothing has been stored, a partial grant afterwards.
    auto stop = [&](Grant failed) {
        return names.empty() ? failed : partial(std::move(failed), label(names), amount - int64_t(names.size()));
    };
    for (int64_t i = 0; i < units; ++i) {
        // The untranslated label decides between weapon and armour, so `grant_single` must pass
        // exactly this spelling; any other label rolls armour.
        std::shared_ptr<ItemData> item =
            roller ? roller->roll_procedural_affixed_drop(std::string(kind_label) == "随机武器", depth) : nullptr;
        if (!item) {
            if (!roller) push_warning("TapGiftRewardService: no dungeon loot tables to roll random gear");
            return stop({false, display, "inventory_full"});
        }
        if (!try_pick_up(std::make_shared<SlotData>(item, 1), backpack, warehouse))
            return stop({false, display, "inventory_full"});
        names.push_back(item->name);
    }
    if (units < amount) return stop({false, display, "inventory_full"});
    return {true, label(names), ""};
}

// Draws each egg independently, so one prize can give the same egg several times. It stops and
// reports partial grants in the same way as `grant_random_affixed`.
Grant grant_random_pet_egg(const std::string& display, int64_t amount, const Inv& backpack, const Inv& warehouse) {
    const auto& paths = TapGiftRewardService::pet_egg_item_paths();
    std::vector<std::string> names;
    const int64_t units = std::min(amount, TapGiftRewardService::MAX_UNITS_PER_PRIZE);
    auto label = [](const std::vector<std::string>& got) {
        if (got.size() == 1) return fill("随机宠物蛋（%s）", {got.front()});
        return fill("随机宠物蛋 x%d（%s）", {std::to_string(got.size()), join(got, LocaleManager::tr("、"))});
    };
    auto stop = [&]() {
        const Grant failed{false, display, "inventory_full"};
        return names.empty() ? failed : partial(failed, label(names), amount - int64_t(names.size()));
    };
    for (int64_t i = 0; i < units; ++i) {
        // The upper bound is included: with 36 paths the draw runs from 0 to 35. The path list
        // must therefore never be empty.
        const std::string& path =
            paths[size_t(RandomNumberGenerator::global().randi_range(0, int64_t(paths.size()) - 1))];
        if (!ItemTemplates::template_exists(path)) return stop();
        std::shared_ptr<ItemData> tmpl = ItemTemplates::load_item(path, "TapGiftRewardService");
        if (!tmpl) return stop();
        // Each egg goes into its slot as its own deep copy, so the loaded template itself is not
        // handed to an inventory.
        auto copy = std::dynamic_pointer_cast<ItemData>(tmpl->duplicate(true));
        if (!copy) return stop();
        if (!try_pick_up(std::make_shared<SlotData>(copy, 1), backpack, warehouse)) return stop();
        names.push_back(copy->name);
    }
    if (units < amount) return stop();
    return {true, label(names), ""};
}

Grant grant_item_by_path(const std::string& path, const std::string& display, int64_t amount, const Inv& backpack,
                         const Inv& warehouse) {
    // The path may come from the reply, so it must be an existing item template before anything is
    // loaded from it.
    if (!ItemTemplates::is_item_template_path(path) || !ItemTemplates::template_exists(path))
        return {false, display, "inventory_full"};
    std::shared_ptr<ItemData> item = ItemTemplates::load_item(path, "TapGiftRewardService");
    if (!item) return {false, display, "inventory_full"};
    const std::string shown = ItemDisplay::get_item_name(item.get());
    // A clock repair scroll is used at once, one use for each unit, and takes no inventory space.
    // While the farm service is absent the scroll is stored like any other item.
    if (GiftClockRepairScrolls* scrolls = TapGiftLinks::clock_repair_scrolls();
        scrolls && scrolls->is_clock_repair_scroll(*item)) {
        const int64_t units = std::min(amount, TapGiftRewardService::MAX_UNITS_PER_PRIZE);
        for (int64_t i = 0; i < units; ++i) scrolls->use_scroll(*item);
        const std::string used = fill("%s x%d（已自动使用）", {shown, std::to_string(units)});
        if (units < amount) return partial({false, shown, "inventory_full"}, used, amount - units);
        return {true, used, ""};
    }
    ForgeInventoryUtil::InventoryList list;
    if (backpack) list.push_back(backpack);
    if (warehouse) list.push_back(warehouse);
    // The list order makes the backpack fill before the warehouse. The number placed decides the
    // outcome: of 10 units with 7 placed, 7 are shown as granted and 3 as missing.
    const int64_t placed = ForgeInventoryUtil::give_priority(list, item, amount);
    if (placed <= 0) return {false, shown, "inventory_full"};
    const std::string given = fill("%s x%d", {shown, std::to_string(placed)});
    if (placed < amount) return partial({false, shown, "inventory_full"}, given, amount - placed);
    return {true, given, ""};
}

// Grants all the slots or none. The limit check compares the amount alone first, so the sum with
// the current size is only formed for an amount that is itself within the limit.
Grant grant_expansion(bool backpack_kind, int64_t amount, const Inv& backpack, const Inv& warehouse) {
    const char* label = backpack_kind ? "背包扩容" : "仓库扩容";
    PlayerManager* manager = autoload<PlayerManager>();
    if (manager == nullptr) return {false, LocaleManager::tr(label), "inventory_full"};
    const int64_t current = backpack_kind ? manager->get_backpack_size() : manager->get_warehouse_size();
    // An expansion past the largest inventory a save may hold fails before anything is resized.
    if (amount > ProfileKeys::MAX_INVENTORY_SLOTS || current + amount > ProfileKeys::MAX_INVENTORY_SLOTS)
        return {false, LocaleManager::tr(label), "inventory_full"};
    const bool ok =
        backpack_kind ? manager->add_backpack_slots(amount, backpack) : manager->add_warehouse_slots(amount, warehouse);
    if (!ok) return {false, LocaleManager::tr(label), "inventory_full"};
    return {true, fill(backpack_kind ? "背包扩容 +%d格" : "仓库扩容 +%d格", {std::to_string(amount)}), ""};
}

// Keywords are compared before the target is taken as an item path, so a new kind of prize needs
// its branch above the last line as well as an alias in `reward_aliases`.
Grant grant_single(const TapGiftRewardService::Target& t, int64_t amount, const Inv& backpack, const Inv& warehouse) {
    const std::string& target = t.target;
    // An empty target is how `_resolve_reward_target` says that it found nothing. The label stays
    // empty so that the failure shows the name from the reply.
    if (target.empty()) return {false, "", "unknown"};
    if (target == "coins") {
        if (PlayerManager* manager = autoload<PlayerManager>())
            manager->add_coins(amount);
        else
            return {false, t.display_name, "unavailable"};
        return {true, fill("金币 x%d", {std::to_string(amount)}), ""};
    }
    if (target == "random_weapon") return grant_random_affixed("随机武器", t.display_name, amount, backpack, warehouse);
    if (target == "random_equip") return grant_random_affixed("随机装备", t.display_name, amount, backpack, warehouse);
    if (target == "random_pet_egg") return grant_random_pet_egg(t.display_name, amount, backpack, warehouse);
    if (target == "warehouse_expand") return grant_expansion(false, amount, backpack, warehouse);
    if (target == "backpack_expand") return grant_expansion(true, amount, backpack, warehouse);
    if (target == "ad_free" || target == "ad_free_permanent") {
        // Without the advert service nothing changes, so the prize is not granted.
        GiftAdFreeGrants* ads = TapGiftLinks::ad_free_grants();
        if (ads == nullptr) return {false, t.display_name, "unavailable"};
        if (target == "ad_free") {
            ads->add_ad_free_uses(amount);
            return {true, fill("免广告 x%d", {std::to_string(amount)}), ""};
        }
        // A permanent grant has no quantity, so the amount is not used here.
        ads->set_ad_free_permanent(true);
        return {true, LocaleManager::tr("永久免广告"), ""};
    }
    return grant_item_by_path(target, t.display_name, amount, backpack, warehouse);
}
} // namespace

// Searched from top to bottom with an exact comparison, and the alias that matched becomes the
// display name. Several spellings may share one target. A target is either a keyword that
// `grant_single` knows or an item path.
const std::vector<std::pair<std::string, std::string>>& TapGiftRewardService::reward_aliases() {
    static const std::vector<std::pair<std::string, std::string>> aliases = {
        {"金币", "coins"},
        {"coins", "coins"},
        {"coin", "coins"},
        {"铜钱", "coins"},
        {"随机武器", "random_weapon"},
        {"随机装备", "random_equip"},
        {"随机宠物蛋", "random_pet_egg"},
        {"仓库扩容", "warehouse_expand"},
        {"背包扩容", "backpack_expand"},
        {"免广告", "ad_free"},
        {"永久免广告", "ad_free_permanent"},
        {"永久去广告", "ad_free_permanent"},
        {"钻石", "res://resources/items/diamond"},
        {"储物箱", "res://resources/items/placeables/storage_chest"},
        {"农舍时序修复卷", "res://resources/items/rare/农舍时序修复卷"},
        {"农舍时序修复券", "res://resources/items/rare/农舍时序修复卷"},
        {"广告时序修复卷", "res://resources/items/rare/广告时序修复卷"},
        {"广告时序修复券", "res://resources/items/rare/广告时序修复卷"},
    };
    return aliases;
}

// The draw takes its range from the size of this list, so an added path joins it without further
// changes. Each of the 36 paths has the same chance, and so each of the nine species has 4 in 36.
const std::vector<std::string>& TapGiftRewardService::pet_egg_item_paths() {
    // Species in their order, each with its four variants (war, spirit, shield, mixed).
    static const std::vector<std::string> paths = {
        "res://resources/items/pets/eggs/牛头人战宠蛋",   "res://resources/items/pets/eggs/牛头人灵宠蛋",
        "res://resources/items/pets/eggs/牛头人盾宠蛋",   "res://resources/items/pets/eggs/牛头人混宠蛋",
        "res://resources/items/pets/eggs/火莽战宠蛋",     "res://resources/items/pets/eggs/火莽灵宠蛋",
        "res://resources/items/pets/eggs/火莽盾宠蛋",     "res://resources/items/pets/eggs/火莽混宠蛋",
        "res://resources/items/pets/eggs/石像鬼战宠蛋",   "res://resources/items/pets/eggs/石像鬼灵宠蛋",
        "res://resources/items/pets/eggs/石像鬼盾宠蛋",   "res://resources/items/pets/eggs/石像鬼混宠蛋",
        "res://resources/items/pets/eggs/暗黑战宠蛋",     "res://resources/items/pets/eggs/暗黑灵宠蛋",
        "res://resources/items/pets/eggs/暗黑盾宠蛋",     "res://resources/items/pets/eggs/暗黑混宠蛋",
        "res://resources/items/pets/eggs/水晶骑士战宠蛋", "res://resources/items/pets/eggs/水晶骑士灵宠蛋",
        "res://resources/items/pets/eggs/水晶骑士盾宠蛋", "res://resources/items/pets/eggs/水晶骑士混宠蛋",
        "res://resources/items/pets/eggs/嗜血魔君战宠蛋", "res://resources/items/pets/eggs/嗜血魔君灵宠蛋",
        "res://resources/items/pets/eggs/嗜血魔君盾宠蛋", "res://resources/items/pets/eggs/嗜血魔君混宠蛋",
        "res://resources/items/pets/eggs/腐化领主战宠蛋", "res://resources/items/pets/eggs/腐化领主灵宠蛋",
        "res://resources/items/pets/eggs/腐化领主盾宠蛋", "res://resources/items/pets/eggs/腐化领主混宠蛋",
        "res://resources/items/pets/eggs/元素法师战宠蛋", "res://resources/items/pets/eggs/元素法师灵宠蛋",
        "res://resources/items/pets/eggs/元素法师盾宠蛋", "res://resources/items/pets/eggs/元素法师混宠蛋",
        "res://resources/items/pets/eggs/地狱猫战宠蛋",   "res://resources/items/pets/eggs/地狱猫灵宠蛋",
        "res://resources/items/pets/eggs/地狱猫盾宠蛋",   "res://resources/items/pets/eggs/地狱猫混宠蛋",
    };
    return paths;
}

// Answers true unless everything the platform needs is there: the plugin and its native part on
// Android, and on iOS also the enabled TapSDK setting. Any other platform counts as offline even
// with the plugin present.
bool TapGiftRewardService::is_offline_gift_context() {
    std::shared_ptr<StoreServices> store = StoreServices::get();
    if (!store->is_plugin_present()) return true;
    if (PlatformConfig::is_ios()) return !(store->is_native_part_present() && PlatformConfig::tapsdk_enabled());
    if (PlatformConfig::is_android()) return !store->is_native_part_present();
    return true;
}

// Every failure gives an empty object, so callers can look up keys without checking the type. A
// reply of "{}" cannot be told apart from an unreadable one.
Json TapGiftRewardService::parse_response(const std::string& text) {
    Json out;
    if (text.empty() || !JsonUtil::parse(text, out) || !out.is_object()) return Json::object();
    return out;
}

namespace {
int64_t error_code_of(const Json& reply) {
    using Gift = TapGiftRewardService;
    // A reply without an "error" key counts as a success.
    auto it = reply.find("error");
    if (it == reply.end()) return 0;
    // Only the number 0 is a success: a code that is not a number ("40001", true, null) or not a whole
    // number is a failure, never a success.
    if (!JsonUtil::is_number(*it)) return Gift::NOT_A_CODE;
    // 40001.0 passes as 40001 and 0.0 as 0, while 0.5 is answered with NOT_A_CODE.
    if (it->is_number_float()) {
        const double v = it->get<double>();
        if (!std::isfinite(v) || v != std::trunc(v)) return Gift::NOT_A_CODE;
    }
    return JsonUtil::to_int(*it, Gift::NOT_A_CODE);
}
} // namespace

// Empty or unreadable text also gives 0, because the empty object that stands for it has no
// "error" key. A caller that must tell the two apart has to check the text itself, as
// `get_error_message` does.
int64_t TapGiftRewardService::get_business_error_code(const std::string& text) {
    return error_code_of(parse_response(text));
}

namespace {
// A reply's prize list keeps its first MAX_PRIZES_PER_REPLY entries; the rest are refused with a log line.
Json bounded_prizes(Json prizes) {
    // Applied both when the reply is parsed and when the prizes are granted, so a list passed
    // straight to `grant_prizes` is bounded too. A list already cut passes the second time without
    // another log line.
    const size_t limit = size_t(TapGiftRewardService::MAX_PRIZES_PER_REPLY);
    if (!prizes.is_array() || prizes.size() <= limit) return prizes;
    push_warning("TapGiftRewardService: the gift reply lists " + std::to_string(prizes.size()) +
                 " prizes; only the first " + std::to_string(limit) + " are granted, the other " +
                 std::to_string(prizes.size() - limit) + " are refused");
    prizes.erase(prizes.begin() + std::ptrdiff_t(limit), prizes.end());
    return prizes;
}

// An array in "content_obj" wins, even an empty one. Otherwise "content" may be an array or a
// string holding JSON, where a single object becomes a list of one: "{\"name\":\"coins\"}" gives
// one entry. Every other form gives an empty list.
Json prize_list(const Json& reply) {
    auto obj = reply.find("content_obj");
    if (obj != reply.end() && obj->is_array()) return *obj;
    auto content = reply.find("content");
    if (content == reply.end()) return Json::array();
    if (content->is_array()) return *content;
    if (content->is_string()) {
        Json inner;
        if (!JsonUtil::parse(content->get<std::string>(), inner)) return Json::array();
        if (inner.is_array()) return inner;
        if (inner.is_object()) return Json::array({inner});
    }
    return Json::array();
}
} // namespace

Json TapGiftRewardService::parse_prize_entries(const std::string& text) {
    const Json reply = parse_response(text);
    // The code is checked first, so prizes listed in a reply that reports an error are not
    // granted.
    if (error_code_of(reply) != 0) return Json::array();
    return bounded_prizes(prize_list(reply));
}

// An empty result means the reply reports success. For an error the hint under "info" comes before
// "message", and `fallback` is used when neither holds any text.
std::string TapGiftRewardService::get_error_message(const std::string& text, const std::string& fallback) {
    if (text.empty()) return fallback;
    const Json reply = parse_response(text);
    // Text that gives no usable object is shown as it is when the caller has no fallback, so the
    // player still sees something.
    if (reply.empty()) return fallback.empty() ? text : fallback;
    if (get_business_error_code(text) == 0) return "";
    if (reply.contains("info") && reply["info"].is_object()) {
        // The reply is const, and `[]` on a const Json requires the key to exist, so each lookup
        // is preceded by `contains`.
        const Json& hint = reply["info"].contains("hint") ? reply["info"]["hint"] : Json();
        if (hint.is_string() && !hint.get<std::string>().empty()) return hint.get<std::string>();
    }
    if (reply.contains("message") && reply["message"].is_string() && !reply["message"].get<std::string>().empty())
        return reply["message"].get<std::string>();
    return fallback;
}

// 0 stands for an amount that is refused, which `grant_prizes` skips. Numbers and texts of plain
// digits are accepted: 2.9 gives 2, " +5 " gives 5, and "-5", "2.5" and "1e3" give 0.
int64_t TapGiftRewardService::parse_prize_amount(const Json& value) {
    double v = 0.0;
    if (JsonUtil::is_number(value)) {
        // Integers are compared as integers. An unsigned value above INT64_MAX is held at
        // INT64_MAX, because converting it could turn it negative; the range check then decides.
        if (value.is_number_integer()) {
            const int64_t i = value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT64_MAX)
                                  ? INT64_MAX
                                  : value.get<int64_t>();
            return i >= 1 && i <= MAX_PRIZE_AMOUNT ? i : 0;
        }
        v = value.get<double>();
    } else if (value.is_string()) {
        const std::string s = trim(value.get<std::string>());
        // With at most 12 characters, all digits after an optional sign, `std::stod` can neither
        // throw nor lose precision.
        if (s.empty() || s.size() > 12) return 0;
        size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
        if (i == s.size()) return 0;
        for (size_t k = i; k < s.size(); ++k)
            if (s[k] < '0' || s[k] > '9') return 0;
        v = std::stod(s);
    } else {
        return 0;
    }
    // A huge or non-finite amount must never be cast to an integer.
    if (!std::isfinite(v) || v < 1.0 || v >= double(MAX_PRIZE_AMOUNT) + 1.0) return 0;
    // Cuts off the fraction after the range check, whose upper bound lies one above the maximum so
    // that the maximum plus a half still counts as the maximum.
    return int64_t(std::trunc(v));
}

// Tries the aliases first, then a literal item path, then the item name catalog. Without a match
// both fields are empty, which `grant_single` reports as unknown.
TapGiftRewardService::Target TapGiftRewardService::_resolve_reward_target(const std::string& name) {
    const std::string trimmed = trim(name);
    const std::string normalised = ItemNameCatalog::normalize_name(name);
    // The trimmed name goes through the whole alias table before the normalised one is tried, so a
    // match on the spelling as sent takes precedence.
    for (const std::string* key : {&trimmed, &normalised}) {
        if (key->empty()) continue;
        for (const auto& [alias, target] : reward_aliases()) {
            if (alias == *key) return {target, alias};
        }
    }
    if (trimmed.rfind("res://", 0) == 0) {
        // Outside input names a path: only a packaged item template may be granted by it.
        if (ItemTemplates::is_item_template_path(trimmed)) return {trimmed, file_stem(trimmed)};
        return {"", ""};
    }
    if (!normalised.empty()) {
        const std::string found = ItemNameCatalog::find_item_path_by_name(normalised);
        if (!found.empty() && ItemTemplates::is_item_template_path(found)) return {found, normalised};
    }
    return {"", ""};
}

TapGiftRewardService::GrantResult TapGiftRewardService::grant_prizes(const Json& prizes, const Inv& backpack,
                                                                     const Inv& warehouse) {
    GrantResult result;
    if (!prizes.is_array()) return result;
    const Json bounded = bounded_prizes(prizes);
    for (const Json& entry : bounded) {
        // An entry that is not an object, has no name or has an unusable amount is passed over and
        // appears in neither list. A reply made up of such entries ends in the "nothing" summary.
        if (!entry.is_object()) continue;
        const std::string raw =
            entry.contains("name") && entry["name"].is_string() ? entry["name"].get<std::string>() : "";
        const std::string name = trim(raw);
        const int64_t amount = parse_prize_amount(entry.contains("number") ? entry["number"] : Json());
        if (name.empty() || amount < 1) continue;
        const Target target = _resolve_reward_target(name);
        Grant g = grant_single(target, amount, backpack, warehouse);
        if (g.ok) {
            result.granted.push_back(g.label);
            continue;
        }
        // A prize that fitted in part is listed twice: what was granted, and the units that were not.
        if (!g.granted_part.empty()) result.granted.push_back(g.granted_part);
        // If 7 of 10 units fitted, the granted list has the 7 and this line reports 3; if nothing
        // fitted, `missing` is 0 and the full 10 are reported.
        const int64_t missing = g.missing > 0 ? g.missing : amount;
        const std::string label = g.label.empty() ? name : g.label;
        const char* line = g.reason == "unknown"       ? FAIL_UNKNOWN
                           : g.reason == "unavailable" ? FAIL_UNAVAILABLE
                                                       : FAIL_FULL;
        result.failed.push_back(fill(line, {label, std::to_string(missing)}));
    }
    return result;
}

// Gives one line for what was granted and one for what failed, leaving out a line whose list is
// empty. The entries are already translated, so only the headings and the separator are translated
// here.
std::string TapGiftRewardService::build_summary(const GrantResult& result) {
    if (result.granted.empty() && result.failed.empty()) return LocaleManager::tr(SUMMARY_NOTHING);
    std::vector<std::string> lines;
    if (!result.granted.empty())
        lines.push_back(LocaleManager::tr(SUMMARY_GRANTED) + join(result.granted, LocaleManager::tr("、")));
    if (!result.failed.empty())
        lines.push_back(LocaleManager::tr(SUMMARY_FAILED) + join(result.failed, LocaleManager::tr("、")));
    return join(lines, "\n");
}
