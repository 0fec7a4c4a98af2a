// The legendary affixes' numbers: power- and quench-scaled getters, quench counts and effect lines.
#include <cmath>

#include "src/resources/items/gear/gear_math.hpp"
#include "src/resources/items/gear/gear_text.hpp"
#include "src/resources/items/gear/tool_affix.hpp"

namespace {

using GearMath::clamp_real;
using GearMath::effective_power;
using GearMath::round_to_int;
using GearText::int_text;

// How far from a whole number a duration may lie and still print without a decimal, so that a
// computed 2.9999999 reads "3".
constexpr double WHOLE_EPSILON = 0.00001;

// 1 + (M - 1) x q / 15 for q clamped to 0..15; exactly 1 at q = 0.
double quench_curve(int64_t quench_count, int64_t max_quench, double top_factor) {
    // Clamping first keeps the factor between 1 and top_factor whatever count comes in. For sword
    // qi at q = 5 the result is 1 + 1.5 x 5 / 15 = 1.5.
    const int64_t q = GearMath::clamp_int(quench_count, 0, max_quench);
    // Leaving here also keeps a max_quench of 0 away from the division below.
    if (q == 0) return 1.0;
    // The casts matter: q / max_quench in integers would be 0 for every count below the maximum.
    return 1.0 + (top_factor - 1.0) * static_cast<double>(q) / static_cast<double>(max_quench);
}

// A straight line from base at power 1 to top at top_power, flat beyond it. Halfway between the
// two powers the double hook chance is 0.1 + (0.5 - 0.1) x 0.5 = 0.3.
double chance_curve(double power, double base, double top, double top_power) {
    const double p = effective_power(power);
    // Hands back the top itself, free of rounding error. The effect line makes the same comparison
    // to choose its wording, so the two have to stay in step.
    if (p >= top_power) return top;
    // The lower bound keeps the division from blowing up when top_power lies barely above 1.
    const double span = top_power - 1.0 > 0.001 ? top_power - 1.0 : 0.001;
    return base + (top - base) * clamp_real((p - 1.0) / span, 0.0, 1.0);
}

// Works backwards from power to quenches: a power that lies five mean bonuses above 1 is taken as
// 5 quenches. It is only an estimate, since real bonuses may differ from the mean.
int64_t estimate_quench(double power) {
    const double mean = ForgeQuality::MEAN_AFFIX_POWER_BONUS;
    // Guards the division below; with a mean this close to 0 the power says nothing about the
    // count.
    if (mean <= 0.001) return 0;
    const double p = GearMath::finite_power(power);
    const double above = p - 1.0 > 0.0 ? p - 1.0 : 0.0;
    return GearMath::clamp_int(round_to_int(above / mean), 0, ForgeQuality::MAX_QUENCH_COUNT);
}

// A count of 0 is a real answer, meaning unquenched, so only a negative count stands for
// "unknown".
int64_t resolve_quench(int64_t quench_count, double power, int64_t max_quench) {
    // The estimate is bounded by ForgeQuality::MAX_QUENCH_COUNT, not by max_quench. A count beyond
    // an affix's own maximum would still be cut back inside quench_curve.
    if (quench_count < 0) return estimate_quench(power);
    return GearMath::clamp_int(quench_count, 0, max_quench);
}

// Rounds to the nearest percent, where format_legendary_chance_pct rounds down: 0.129 reads 13
// here and 12 there.
std::string pct(double ratio) { return int_text(round_to_int(ratio * 100.0)); }

} // namespace

double ToolAffix::get_legendary_blood_drink_ratio(double power) {
    return clamp_real(LEGENDARY_BLOOD_DRINK_RATIO * effective_power(power), 0.0, LEGENDARY_BLOOD_DRINK_MAX_RATIO);
}
double ToolAffix::get_legendary_poison_stack_damage(double power) {
    return LEGENDARY_POISON_TICK_DAMAGE * effective_power(power);
}
// Built on the per-stack getter, so both values scale together: at power 2 a stack deals 6 and a
// full pile 600.
double ToolAffix::get_legendary_poison_max_tick_damage(double power) {
    return get_legendary_poison_stack_damage(power) * static_cast<double>(LEGENDARY_POISON_MAX_STACKS);
}
double ToolAffix::get_legendary_poison_duration(double) { return LEGENDARY_POISON_DURATION; }
double ToolAffix::get_legendary_burn_tick_damage(double power) {
    return LEGENDARY_BURN_TICK_DAMAGE * effective_power(power);
}
double ToolAffix::get_legendary_burn_duration(double power) { return LEGENDARY_BURN_DURATION * effective_power(power); }
// The interval is fixed while the duration grows, so power buys more ticks: 6.0 / 0.3 = 20 at
// power 2. Rounding matters because 0.3 has no exact binary form, and truncating could lose a
// tick.
int64_t ToolAffix::get_legendary_burn_tick_count(double power) {
    const int64_t n = round_to_int(get_legendary_burn_duration(power) / LEGENDARY_BURN_TICK_INTERVAL);
    // With an effective power of at least 1 the count starts at 10, so this floor only comes into
    // play if the constants change.
    return n < 1 ? 1 : n;
}
int64_t ToolAffix::get_legendary_burn_dps(double power) {
    return round_to_int(get_legendary_burn_tick_damage(power) / LEGENDARY_BURN_TICK_INTERVAL);
}
// Power enters twice, through the damage of a tick and through the number of ticks: 30 x 10 = 300
// at power 1, but 60 x 20 = 1200 at power 2. The tick damage is rounded before the multiplication,
// so the total is a whole number of equal hits.
int64_t ToolAffix::get_legendary_burn_total_damage(double power) {
    return round_to_int(get_legendary_burn_tick_damage(power)) * get_legendary_burn_tick_count(power);
}
double ToolAffix::get_legendary_lightning_damage(double power) {
    return LEGENDARY_LIGHTNING_DAMAGE * effective_power(power);
}
double ToolAffix::get_legendary_lightning_chance(double power) {
    return clamp_real(LEGENDARY_LIGHTNING_CHANCE * effective_power(power), 0.0, 1.0);
}
int64_t ToolAffix::get_legendary_scatter_count(double) { return LEGENDARY_SCATTER_COUNT; }
double ToolAffix::get_legendary_scatter_spread_deg(double) { return LEGENDARY_SCATTER_SPREAD_DEG; }
double ToolAffix::get_legendary_scatter_extra_damage_mult(double) { return LEGENDARY_SCATTER_EXTRA_DAMAGE_MULT; }
int64_t ToolAffix::get_legendary_ricochet_count(double) { return LEGENDARY_RICOCHET_COUNT; }
int64_t ToolAffix::get_legendary_multishot_count(double power) {
    const int64_t n = round_to_int(static_cast<double>(LEGENDARY_MULTISHOT_COUNT) * effective_power(power));
    // The upper bound is also what the effect line compares against to decide whether to mention a
    // maximum.
    return GearMath::clamp_int(n, LEGENDARY_MULTISHOT_COUNT, LEGENDARY_MULTISHOT_MAX_COUNT);
}
double ToolAffix::get_legendary_staff_afterglow_duration(double) { return LEGENDARY_STAFF_AFTERGLOW_DURATION; }
double ToolAffix::get_legendary_staff_afterglow_radius(double power) {
    return LEGENDARY_STAFF_AFTERGLOW_RADIUS * effective_power(power);
}
double ToolAffix::get_legendary_staff_afterglow_tick_ratio(double power) {
    return LEGENDARY_STAFF_AFTERGLOW_TICK_RATIO * effective_power(power);
}
int64_t ToolAffix::get_legendary_staff_split_max_count(double) { return LEGENDARY_STAFF_SPLIT_MAX_COUNT; }
// Moves from 0.5 at power 1 to 1.5 at the top power, with s as the share of the way covered; s =
// 0.5 gives 0.5 + 0.5 x 1.0 = 1.0. Power past the top adds nothing.
double ToolAffix::get_legendary_staff_split_damage_ratio(double power) {
    const double s =
        clamp_real((effective_power(power) - 1.0) / (LEGENDARY_STAFF_SPLIT_MAX_POWER_MULT - 1.0), 0.0, 1.0);
    const double ratio =
        LEGENDARY_STAFF_SPLIT_BASE_RATIO + s * (LEGENDARY_STAFF_SPLIT_DAMAGE_RATIO - LEGENDARY_STAFF_SPLIT_BASE_RATIO);
    return clamp_real(ratio, LEGENDARY_STAFF_SPLIT_BASE_RATIO, LEGENDARY_STAFF_SPLIT_DAMAGE_RATIO);
}
double ToolAffix::get_legendary_fortune_chance(double power) {
    return chance_curve(power, LEGENDARY_FORTUNE_BASE_CHANCE, LEGENDARY_FORTUNE_MAX_CHANCE,
                        LEGENDARY_FORTUNE_MAX_POWER_MULT);
}
double ToolAffix::get_legendary_cleave_chance(double power) {
    return chance_curve(power, LEGENDARY_CLEAVE_BASE_CHANCE, LEGENDARY_CLEAVE_MAX_CHANCE,
                        LEGENDARY_CLEAVE_MAX_POWER_MULT);
}
double ToolAffix::get_legendary_double_hook_chance(double power) {
    return chance_curve(power, LEGENDARY_DOUBLE_HOOK_BASE_CHANCE, LEGENDARY_DOUBLE_HOOK_MAX_CHANCE,
                        LEGENDARY_DOUBLE_HOOK_MAX_POWER_MULT);
}
// Rounded to whole damage: 10 x 1.5 = 15 at power 1.5.
int64_t ToolAffix::get_legendary_soul_hook_damage(double power) {
    const int64_t n = round_to_int(static_cast<double>(LEGENDARY_SOUL_HOOK_BASE_DAMAGE) * effective_power(power));
    return n < 1 ? 1 : n;
}
double ToolAffix::get_legendary_grapple_lock_range(double) { return LEGENDARY_GRAPPLE_LOCK_RANGE; }
double ToolAffix::get_legendary_flying_sword_speed(int64_t) { return LEGENDARY_FLYING_SWORD_SPEED; }
double ToolAffix::get_legendary_flying_sword_target_range(int64_t) { return LEGENDARY_FLYING_SWORD_TARGET_RANGE; }
double ToolAffix::get_legendary_flying_sword_fallback_travel(int64_t) { return LEGENDARY_FLYING_SWORD_FALLBACK_TRAVEL; }
int64_t ToolAffix::get_legendary_spear_blossom_count(int64_t) { return LEGENDARY_SPEAR_BLOSSOM_COUNT; }

// Expects a resolved count: 5 quenches give 150 pixels and 15 give 250, while -1 gives the
// unquenched 100.
double ToolAffix::get_legendary_sword_qi_travel_distance(int64_t q) {
    return LEGENDARY_SWORD_QI_TRAVEL_DISTANCE *
           quench_curve(q, LEGENDARY_SWORD_QI_MAX_QUENCH, LEGENDARY_SWORD_QI_MAX_POWER_MULT);
}
double ToolAffix::get_legendary_sword_qi_damage_ratio(int64_t q) {
    return LEGENDARY_SWORD_QI_DAMAGE_RATIO *
           quench_curve(q, LEGENDARY_SWORD_QI_MAX_QUENCH, LEGENDARY_SWORD_QI_MAX_POWER_MULT);
}
double ToolAffix::get_legendary_flying_sword_damage_ratio(int64_t q) {
    return LEGENDARY_FLYING_SWORD_DAMAGE_RATIO *
           quench_curve(q, LEGENDARY_FLYING_SWORD_MAX_QUENCH, LEGENDARY_FLYING_SWORD_MAX_POWER_MULT);
}
// At 5 quenches 18 x (1 + 5 / 15) = 24 pixels, at 15 quenches 36.
double ToolAffix::get_legendary_spear_lunge_dash_px(int64_t q) {
    return LEGENDARY_SPEAR_LUNGE_BASE_DASH_PX *
           quench_curve(q, LEGENDARY_SPEAR_LUNGE_MAX_QUENCH, LEGENDARY_SPEAR_LUNGE_MAX_POWER_MULT);
}
double ToolAffix::get_legendary_spear_blossom_spread_deg(int64_t q) {
    return LEGENDARY_SPEAR_BLOSSOM_SPREAD_DEG *
           quench_curve(q, LEGENDARY_SPEAR_BLOSSOM_MAX_QUENCH, LEGENDARY_SPEAR_BLOSSOM_MAX_POWER_MULT);
}
double ToolAffix::get_legendary_spear_blossom_offset_px(int64_t q) { return get_legendary_spear_blossom_spread_deg(q); }
double ToolAffix::get_legendary_spear_blossom_travel_distance(int64_t q) {
    return get_legendary_spear_blossom_spread_deg(q);
}
double ToolAffix::get_legendary_spear_blossom_damage_ratio(int64_t q) {
    return LEGENDARY_SPEAR_BLOSSOM_DAMAGE_RATIO *
           quench_curve(q, LEGENDARY_SPEAR_BLOSSOM_MAX_QUENCH, LEGENDARY_SPEAR_BLOSSOM_MAX_POWER_MULT);
}

// The three resolve functions differ only in the maximum that caps a given count; for a negative
// one they share the same estimate.
int64_t ToolAffix::resolve_sword_qi_quench_count(int64_t quench_count, double power) {
    return resolve_quench(quench_count, power, LEGENDARY_SWORD_QI_MAX_QUENCH);
}
int64_t ToolAffix::resolve_flying_sword_quench_count(int64_t quench_count, double power) {
    return resolve_quench(quench_count, power, LEGENDARY_FLYING_SWORD_MAX_QUENCH);
}
// Serves both spear affixes with the lunge maximum. The blossom getters clamp again to their own,
// so raising only one of the two constants makes them diverge.
int64_t ToolAffix::resolve_spear_quench_count(int64_t quench_count, double power) {
    return resolve_quench(quench_count, power, LEGENDARY_SPEAR_LUNGE_MAX_QUENCH);
}
int64_t ToolAffix::estimate_sword_qi_quench_count(double power) { return estimate_quench(power); }
int64_t ToolAffix::estimate_flying_sword_quench_count(double power) { return estimate_quench(power); }
int64_t ToolAffix::estimate_spear_quench_count(double power) { return estimate_quench(power); }

int64_t ToolAffix::format_legendary_chance_pct(double chance) {
    // The clamp keeps the cast to an integer below within range.
    const double c = clamp_real(GearMath::finite_or(chance, 0.0), 0.0, 1.0);
    // The small addition makes up for binary error before rounding down: 0.29 x 100 comes out just
    // under 29 and would otherwise read 28. A true 0.295 still reads 29.
    const int64_t n = static_cast<int64_t>(std::floor(c * 100.0 + 0.00001));
    return n > 100 ? 100 : n;
}

std::string ToolAffix::format_duration(double seconds) {
    const double whole = std::round(seconds);
    // Whole values are caught first, so "3" does not become "3.0". A value that only rounds up to
    // a whole one keeps its decimal: 5.97 gives 60 tenths and reads "6.0".
    if (std::fabs(seconds - whole) <= WHOLE_EPSILON) return int_text(round_to_int(whole));
    const int64_t tenths = round_to_int(seconds * 10.0);
    // The sign is split off because / and % on a negative number go wrong here: -12 would print as
    // "-1.-2", and -5 / 10 is 0, which loses the minus. With it split off, -12 tenths read "-1.2".
    const int64_t abs_tenths = tenths < 0 ? -tenths : tenths;
    return std::string(tenths < 0 ? "-" : "") + int_text(abs_tenths / 10) + "." + int_text(abs_tenths % 10);
}

// Chooses the text by id and fills it from the getters, so the numbers shown follow the tuning
// constants. The arguments fill {0}, {1} and so on by position, so their order has to match the
// text.
std::string ToolAffix::get_legendary_effect_stats(std::string_view id, double power, int64_t quench_count) {
    using GearText::tr;
    using GearText::tr_fmt;
    // Normalised once, so that the comparisons with a top power further down use the same value as
    // the getters. Those normalise again, which leaves a power of 1 or more as it is.
    const double p = effective_power(power);
    if (id == "blood_drink") return tr_fmt("吸血效率 {0}%", {pct(get_legendary_blood_drink_ratio(p))});
    if (id == "venom") {
        // Prints the damage per tick as damage per second, which holds while
        // LEGENDARY_POISON_TICK_INTERVAL is 1.0. At power 1: 3 per second for a stack, 300 for 100
        // stacks, lasting 10 seconds.
        return tr_fmt("每次攻击叠加毒伤 {0}/秒，最多 {1} 层（{2}/秒）\n持续 {3} 秒",
                      {int_text(round_to_int(get_legendary_poison_stack_damage(p))),
                       int_text(LEGENDARY_POISON_MAX_STACKS),
                       int_text(round_to_int(get_legendary_poison_max_tick_damage(p))),
                       format_duration(get_legendary_poison_duration(p))});
    }
    if (id == "flame") {
        // At power 1 this shows 100 per second for 3 seconds, 300 in total.
        return tr_fmt("灼烧 {0}/秒，持续 {1} 秒（共 {2} 点）",
                      {int_text(get_legendary_burn_dps(p)), format_duration(get_legendary_burn_duration(p)),
                       int_text(get_legendary_burn_total_damage(p))});
    }
    if (id == "thunder") {
        return tr_fmt("触发概率 {0}%，额外伤害 {1}", {pct(get_legendary_lightning_chance(p)),
                                                      int_text(round_to_int(get_legendary_lightning_damage(p)))});
    }
    if (id == "scatter") {
        const int64_t count = get_legendary_scatter_count(p);
        // One bullet of the volley is the ordinary shot, so the extra ones are count - 1, held at
        // 0 or more should the count ever be lowered.
        return tr_fmt("每次射击发射 {0} 发子弹（额外 {1} 发 {2}% 伤害）",
                      {int_text(count), int_text(count - 1 > 0 ? count - 1 : 0),
                       pct(get_legendary_scatter_extra_damage_mult(p))});
    }
    if (id == "pierce") return tr("可穿透所有敌人");
    if (id == "ricochet") return tr_fmt("可弹射 {0} 次", {int_text(get_legendary_ricochet_count(p))});
    if (id == "multishot") {
        const int64_t count = get_legendary_multishot_count(p);
        // At the cap the note about the maximum is dropped, as it would repeat the current number.
        if (count >= LEGENDARY_MULTISHOT_MAX_COUNT) return tr_fmt("同时射击 {0} 个目标", {int_text(count)});
        return tr_fmt("同时射击 {0} 个目标（最高 {1} 个）", {int_text(count), int_text(LEGENDARY_MULTISHOT_MAX_COUNT)});
    }
    if (id == "sword_qi") {
        // The default count of -1 becomes an estimate here, before any getter sees it. Passed on
        // directly, it would show the values of an unquenched weapon.
        const int64_t q = resolve_sword_qi_quench_count(quench_count, p);
        const std::string travel = int_text(round_to_int(get_legendary_sword_qi_travel_distance(q)));
        const std::string ratio = pct(get_legendary_sword_qi_damage_ratio(q));
        if (q >= LEGENDARY_SWORD_QI_MAX_QUENCH) return tr_fmt("剑气飞行 {0} 像素\n造成 {1}% 挥砍伤害", {travel, ratio});
        return tr_fmt("剑气飞行 {0} 像素，造成 {1}% 伤害", {travel, ratio});
    }
    if (id == "flying_sword") {
        const int64_t q = resolve_flying_sword_quench_count(quench_count, p);
        const std::string most = int_text(LEGENDARY_FLYING_SWORD_MAX_ACTIVE);
        const std::string ratio = pct(get_legendary_flying_sword_damage_ratio(q));
        // Both wordings carry the same two numbers in the same order; only the frame changes at
        // the full quench count.
        if (q >= LEGENDARY_FLYING_SWORD_MAX_QUENCH) {
            return tr_fmt("每次飞出 1 把（最多 {0} 把）\n命中 {1}% 伤害后折返归位", {most, ratio});
        }
        return tr_fmt("每次 1 把，最多 {0} 把\n命中 {1}% 伤害后折返归位", {most, ratio});
    }
    if (id == "staff_afterglow") {
        return tr_fmt("法球持续 {0} 秒，半径 {1} 像素\n每跳 {2}% 伤害",
                      {format_duration(get_legendary_staff_afterglow_duration(p)),
                       int_text(round_to_int(get_legendary_staff_afterglow_radius(p))),
                       pct(get_legendary_staff_afterglow_tick_ratio(p))});
    }
    if (id == "staff_split") {
        // The two counts come straight from the constants, since neither depends on power; only
        // the damage ratio does.
        return tr_fmt("每次分裂 {0} 发法杖弹（{1}% 伤害，同时最多 {2} 发）",
                      {int_text(LEGENDARY_STAFF_SPLIT_MAX_COUNT), pct(get_legendary_staff_split_damage_ratio(p)),
                       int_text(LEGENDARY_STAFF_SPLIT_MAX_ACTIVE)});
    }
    if (id == "spear_lunge") {
        const int64_t q = resolve_spear_quench_count(quench_count, p);
        // The damage factor lives in the affix table, not among the constants here. Should the row
        // be missing, a factor of 1.0 stands in and the line reads 100%.
        const Definition* d = find(id);
        // Power scales the damage while the quench count only selects the wording: a table factor
        // of 1.2 at power 2 shows 140%.
        const std::string damage = pct(scale_affix_mult(d != nullptr ? d->damage_mult : 1.0, p));
        if (q >= LEGENDARY_SPEAR_LUNGE_MAX_QUENCH) return tr_fmt("每段攻击{0}\n伤害 {1}%", {tr("同战技突进"), damage});
        return tr_fmt("每段攻击{0}，伤害 {1}%", {tr("同战技突进"), damage});
    }
    if (id == "spear_blossom") {
        const int64_t q = resolve_spear_quench_count(quench_count, p);
        const Definition* d = find(id);
        const double own = scale_affix_mult(d != nullptr ? d->damage_mult : 1.0, p);
        // The per-thrust ratio is multiplied by the affix's own damage factor, so an own factor of
        // 1.5 shows 0.2 x 1.5 = 30%. The 3 thrusts are written into the text, so a change to
        // LEGENDARY_SPEAR_BLOSSOM_COUNT has to be made here too.
        return tr_fmt("按顺序间隔戳出 3 枪（扇形轮换）\n枪 {0}% 伤害",
                      {pct(get_legendary_spear_blossom_damage_ratio(q) * own)});
    }
    // Describes an affix whose line is a single chance that rises to a top. top_frame has one
    // placeholder and frame has two, matching the arguments passed in the loop.
    struct ChanceLine {
        const char* id;
        double (*chance)(double);
        double top;
        double top_power;
        const char* top_frame;
        const char* frame;
    };
    // top and top_power have to be the constants that the row's getter uses itself; otherwise the
    // line would name a maximum the chance does not reach, or switch wording at the wrong power.
    static const ChanceLine CHANCES[] = {
        {"fortune", &get_legendary_fortune_chance, LEGENDARY_FORTUNE_MAX_CHANCE, LEGENDARY_FORTUNE_MAX_POWER_MULT,
         "双倍掉落概率 {0}%", "双倍掉落概率 {0}%（最高 {1}%）"},
        {"cleave", &get_legendary_cleave_chance, LEGENDARY_CLEAVE_MAX_CHANCE, LEGENDARY_CLEAVE_MAX_POWER_MULT,
         "一击砍倒概率 {0}%", "一击砍倒概率 {0}%（最高 {1}%）"},
        {"double_hook", &get_legendary_double_hook_chance, LEGENDARY_DOUBLE_HOOK_MAX_CHANCE,
         LEGENDARY_DOUBLE_HOOK_MAX_POWER_MULT, "双钩概率 {0}%", "双钩概率 {0}%（最高 {1}%）"},
    };
    for (const ChanceLine& c : CHANCES) {
        // id is a string_view, so this compares the characters and not the addresses.
        if (id != c.id) continue;
        // Calls through a plain function pointer, which carries no default argument, so the power
        // has to be passed. The percent is rounded down, so a chance just short of 100% reads 99.
        const std::string now = int_text(format_legendary_chance_pct(c.chance(p)));
        if (p >= c.top_power) return tr_fmt(c.top_frame, {now});
        return tr_fmt(c.frame, {now, int_text(format_legendary_chance_pct(c.top))});
    }
    if (id == "soul_hook") {
        return tr_fmt("钩击伤害 {0}\n锁定敌人并定身，收杆拉至身前（Boss 免疫定身）",
                      {int_text(get_legendary_soul_hook_damage(p))});
    }
    if (id == "grappling_hook") {
        return tr_fmt("锁定箱子范围 {0} 像素\n收杆将玩家拉至箱子位置（无视阻挡）",
                      {int_text(round_to_int(get_legendary_grapple_lock_range(p)))});
    }
    return "";
}
