/*
 * Turns the packaged level table into costs, chances and penalties for an enhance attempt, and
 * turns an item's level into a stat factor. The table getters all go through `row_at`, which loads
 * and checks the file on first need and gives null for a target without a sound row; each getter
 * then supplies its own neutral answer. The stat functions don't use the table: they work from the
 * clamped level and the bonus constants.
 */
#include "src/resources/items/gear/enhance_economy.hpp"

#include <array>
#include <cmath>
#include <memory>

#include "engine/core/log.hpp"
#include "engine/scene/resource_loader.hpp"
#include "src/resources/items/gear/gear_math.hpp"
#include "src/resources/items/gear/gear_text.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/services/text_format.hpp"

namespace {

// One target level's costs and risks. `failure_level_drop` carries two meanings: a positive number
// is the levels lost, and -1 is a reset to zero. The table is indexed by target, so slot 0 stays
// absent.
struct Row {
    bool present = false;
    int64_t magic_cores = 0;
    int64_t coins = 0;
    double success_rate = 1.0;
    int64_t failure_level_drop = 0;
    double break_rate = 0.0;
};
using Table = std::array<Row, EnhanceEconomy::MAX_ENHANCE_LEVEL + 1>;

// Reads a whole number within lo..hi; 3.0 passes and 3.5 doesn't. The range test is written
// negated so that NaN, which fails every comparison, is refused too. `out` is written only on
// success.
bool whole(const Json& row, const char* key, int64_t lo, int64_t hi, int64_t& out) {
    auto it = row.find(key);
    if (it == row.end() || !it->is_number() || it->is_boolean()) return false;
    const double v = it->get<double>();
    if (!(v >= static_cast<double>(lo) && v <= static_cast<double>(hi)) || v != std::floor(v)) return false;
    out = static_cast<int64_t>(v);
    return true;
}

bool rate(const Json& row, const char* key, double& out) {
    auto it = row.find(key);
    if (it == row.end() || !it->is_number() || it->is_boolean()) return false;
    const double v = it->get<double>();
    if (!(v >= 0.0 && v <= 1.0)) return false;
    out = v;
    return true;
}

Table read_table(const Json* data) {
    Table table{};
    const Json rows = data != nullptr && data->is_object() ? data->value("levels", Json()) : Json();
    if (!rows.is_array()) {
        push_warning(std::string("EnhanceEconomy: no level table at ") + EnhanceEconomy::TABLE_PATH);
        return table;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const Json& row = rows[i];
        Row r;
        int64_t target = 0;
        // The order matters: `target` is checked first, so the index in the last test is within
        // the array. That test refuses a second row for the same target, and the first one stays.
        if (!row.is_object() || !whole(row, "target", 1, EnhanceEconomy::MAX_ENHANCE_LEVEL, target) ||
            !whole(row, "magic_cores", 0, 1000000, r.magic_cores) ||
            !whole(row, "coins", 0, 1000000000000, r.coins) || !rate(row, "success_rate", r.success_rate) ||
            !whole(row, "failure_level_drop", -1, EnhanceEconomy::MAX_ENHANCE_LEVEL, r.failure_level_drop) ||
            !rate(row, "break_rate", r.break_rate) || table[static_cast<size_t>(target)].present) {
            push_warning("EnhanceEconomy: left out malformed level row " + std::to_string(i));
            continue;
        }
        // The row is built aside and stored only after every field has passed, so the table never
        // holds a half-read level.
        r.present = true;
        table[static_cast<size_t>(target)] = r;
    }
    return table;
}

// The row of a target, none outside the table. The packaged file is read once (the loader keeps it).
const Row* row_at(int64_t target_level) {
    if (target_level < 1 || target_level > EnhanceEconomy::MAX_ENHANCE_LEVEL) return nullptr;
    static bool read = false;
    static std::shared_ptr<const Json> read_from;
    static Table table{};
    std::shared_ptr<const Json> data = ResourceLoader::load_json(EnhanceEconomy::TABLE_PATH);
    // `read` is needed besides the pointer comparison: if the first load gives null, it equals the
    // initial `read_from`, and the missing table would never be reported. Holding the document
    // also keeps its address from being reused, so a different pointer does mean a different
    // document.
    if (!read || data != read_from) {
        read = true;
        read_from = data;
        table = read_table(data.get());
    }
    const Row& r = table[static_cast<size_t>(target_level)];
    return r.present ? &r : nullptr;
}

} // namespace

bool EnhanceEconomy::has_level(int64_t target_level) { return row_at(target_level) != nullptr; }

// A cost of 0 can mean a free level or a target without a row; `has_level` tells them apart.
int64_t EnhanceEconomy::get_magic_core_cost(int64_t target_level) {
    const Row* r = row_at(target_level);
    return r != nullptr ? r->magic_cores : 0;
}

int64_t EnhanceEconomy::get_gold_cost(int64_t target_level) {
    const Row* r = row_at(target_level);
    return r != nullptr ? r->coins : 0;
}

double EnhanceEconomy::get_success_rate(int64_t target_level) {
    const Row* r = row_at(target_level);
    return r != nullptr ? r->success_rate : 1.0;
}

bool EnhanceEconomy::failure_resets_to_zero(int64_t target_level) {
    const Row* r = row_at(target_level);
    return r != nullptr && r->failure_level_drop < 0;
}

// Hides the -1 marker, so a caller that subtracts this number must ask `failure_resets_to_zero`
// first.
int64_t EnhanceEconomy::get_failure_level_drop(int64_t target_level) {
    const Row* r = row_at(target_level);
    return r != nullptr && r->failure_level_drop > 0 ? r->failure_level_drop : 0;
}

double EnhanceEconomy::get_break_rate(int64_t target_level) {
    const Row* r = row_at(target_level);
    return r != nullptr ? r->break_rate : 0.0;
}

std::string EnhanceEconomy::format_rate(double rate) {
    if (rate >= 1.0) return "100%";
    // NaN and negative rates show as "0%". Positive infinity was already answered with "100%"
    // above.
    if (!std::isfinite(rate) || rate < 0.0) rate = 0.0;
    return GearText::int_text(GearMath::round_to_int(rate * 100.0)) + "%";
}

std::string EnhanceEconomy::format_cost(int64_t target_level) {
    return GearText::tr_fmt("魔核×{0}  {1} 金币", {GearText::int_text(get_magic_core_cost(target_level)),
                                                 GearText::int_text(get_gold_cost(target_level))});
}

std::string EnhanceEconomy::format_failure_penalty(int64_t target_level) {
    if (row_at(target_level) == nullptr) return "无";
    // The reset is tested before the drop because `get_failure_level_drop` gives 0 for reset
    // levels, which would read as no penalty. A break rate of 0.3 shows as 30%.
    if (failure_resets_to_zero(target_level)) {
        const double br = get_break_rate(target_level);
        if (br > 0.0)
            return GearText::tr_fmt("失败归零（{0}% 概率破碎）", {GearText::int_text(GearMath::round_to_int(br * 100.0))});
        return GearText::tr("失败归零");
    }
    const int64_t drop = get_failure_level_drop(target_level);
    if (drop <= 0) return "无";
    if (drop == 1) return "失败-1级";
    return TextFormat::fill("失败-%d级", {GearText::int_text(drop)});
}

int64_t EnhanceEconomy::clamp_level(int64_t enhance_level) {
    return GearMath::clamp_int(enhance_level, 0, MAX_ENHANCE_LEVEL);
}

// Level 7 gives 1.7; level 20 is held to 15 and gives 2.5.
double EnhanceEconomy::get_stat_multiplier(int64_t enhance_level, bool is_weapon) {
    const int64_t level = clamp_level(enhance_level);
    if (level <= 0) return 1.0;
    return 1.0 + (is_weapon ? WEAPON_ENHANCE_BONUS_PER_LEVEL : EQUIP_ENHANCE_BONUS_PER_LEVEL) *
                     static_cast<double>(level);
}

// 12 at +3 is 12 x 1.3 = 15.6, rounded to 16. The floor of 1 applies only once there is a bonus: 0
// stays 0 at level 0 but becomes 1 at +1.
int64_t EnhanceEconomy::apply_enhance_to_int(int64_t value, int64_t enhance_level, bool is_weapon) {
    const double factor = get_stat_multiplier(enhance_level, is_weapon);
    if (factor <= 1.0) return value;
    const int64_t v = GearMath::round_to_int(static_cast<double>(value) * factor);
    return v < 1 ? 1 : v;
}

int64_t EnhanceEconomy::get_enhance_level(const ItemData* item) {
    return item != nullptr ? clamp_level(item->enhance_level) : 0;
}
