/*
 * Turns an item, its lock state and an optional slot record into the texts, colours and flags that
 * ItemTooltip copies into its rows. `build` first settles one Kind, and that choice decides which
 * helper fills the stat fields. The fields are row positions more than meanings: `damage` may
 * carry healing, a building's level or a fish's weight, and an empty field means no row. Fishing,
 * building and peek-eye answers come through ItemTooltipSources. Value, quench detail and type are
 * added after the kind's own rows, and the later steps may switch the stats block or separator
 * back on.
 */
#include "src/scenes/ui/item_tooltip/item_tooltip_content.hpp"

#include <cmath>
#include <cstdio>

#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/equip/boss_set_catalog.hpp"
#include "src/resources/items/consumables/item_data_consumable.hpp"
#include "src/resources/items/consumables/item_data_consumable_buff.hpp"
#include "src/resources/items/consumables/item_data_food.hpp"
#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/gear/forge_quality.hpp"
#include "src/resources/items/gear/gear_text.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/items/item_data_placeable.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/items/material_economy.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip_sources.hpp"

namespace {
using Kind = ItemTooltipContent::Kind;
using GearText::int_text;
using GearText::tr;

constexpr const char* JOIN = " · ";
constexpr int64_t MAX_ENHANCE = 15;

// NaN and infinity become 0, so the "greater than zero" tests below drop them and the rounding
// never has to turn them into an integer.
double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }
std::string count_text(int64_t n) { return int_text(n < 0 ? 0 : n); }

// Skips empty parts, so callers can pass optional lines unchecked: "a", "", "b" gives "a · b" with
// no doubled glue.
std::string join(const std::vector<std::string>& parts, const char* glue = JOIN) {
    std::string out;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += glue;
        out += p;
    }
    return out;
}

// The first match wins, so the order is part of the result. ItemDataFood is also an
// ItemDataConsumableBuff and must be asked first, or food would be shown as a potion. The peek eye
// comes before plain consumables so that its own rows win, and the fish and bait questions reach
// only items that no earlier test claimed. `build` casts statically on the strength of these
// answers.
Kind kind_of(const ItemData* item, const ItemTooltipSources& src) {
    if (dynamic_cast<const ItemDataAffixedTool*>(item)) return Kind::AFFIXED_TOOL;
    if (dynamic_cast<const ItemDataTool*>(item)) return Kind::TOOL;
    if (dynamic_cast<const ItemDataFood*>(item)) return Kind::FOOD;
    if (dynamic_cast<const ItemDataConsumableBuff*>(item)) return Kind::BUFF;
    if (src.is_peek_eye(*item)) return Kind::PEEK_EYE;
    if (dynamic_cast<const ItemDataConsumable*>(item)) return Kind::CONSUMABLE;
    if (dynamic_cast<const ItemDataAffixedEquip*>(item)) return Kind::AFFIXED_EQUIP;
    if (dynamic_cast<const ItemDataEquip*>(item)) return Kind::EQUIP;
    if (src.is_fish(*item)) return Kind::FISH;
    if (src.is_bait(*item)) return Kind::BAIT;
    if (dynamic_cast<const ItemDataPlaceable*>(item)) return Kind::PLACEABLE;
    return Kind::OTHER;
}

bool is_rod_item(const ItemData* item) { return dynamic_cast<const ItemDataFishingRod*>(item) != nullptr; }

// The star level is clamped before formatting, so a stored level outside the range still gives a
// valid line.
std::string star_line(const ItemData& item) {
    return EquipStarUtil::format_star_stat_line(EquipStarUtil::clamp_star(item.star_level));
}

// Zero, negative and non-finite times give an empty text, which leaves the row out.
std::string cooldown_line(double seconds) {
    if (!(finite_or_zero(seconds) > 0.0)) return "";
    return tr("冷却时间 : ") + ItemTooltipContent::seconds(seconds) + tr(" 秒");
}

std::string duration_line(const ItemDataConsumableBuff& buff) {
    return tr("持续 ") + ItemTooltipContent::seconds(buff.duration_sec) + tr(" 秒 · 品级 ") +
           buff.get_tier_display_name();
}

// Lists only what improves the player. Fractions are shown as percentages, and multipliers by
// their distance from 1: an attack speed of 1.25 reads +25%, while 1 or less adds no part.
std::vector<std::string> buff_parts(const StatModifiers& m) {
    std::vector<std::string> out;
    const std::string pct = "%";
    if (m.attack_damage_flat > 0) out.push_back(tr("攻击 +") + int_text(m.attack_damage_flat));
    if (finite_or_zero(m.attack_damage_percent) > 0)
        out.push_back(tr("伤害 +") + ItemTooltipContent::percent(m.attack_damage_percent) + pct);
    if (finite_or_zero(m.attack_speed_mult) > 1)
        out.push_back(tr("攻速 +") + ItemTooltipContent::percent(m.attack_speed_mult - 1) + pct);
    if (finite_or_zero(m.move_speed_mult) > 1)
        out.push_back(tr("移速 +") + ItemTooltipContent::percent(m.move_speed_mult - 1) + pct);
    if (finite_or_zero(m.damage_reduction_percent) > 0)
        out.push_back(tr("减伤 ") + ItemTooltipContent::percent(m.damage_reduction_percent) + pct);
    // Here a smaller number is the better one, so `finite_or_zero` would not do: it would turn NaN
    // into 0, which passes the test and reads as a cut of 100%. A multiplier of 0.8 reads -20%.
    if (std::isfinite(m.skill_cooldown_mult) && m.skill_cooldown_mult < 1)
        out.push_back(tr("战技冷却 -") + ItemTooltipContent::percent(1 - m.skill_cooldown_mult) + pct);
    return out;
}

// Kept apart from `buff_parts` because the two lists can end up in different rows.
std::vector<std::string> extra_parts(const ItemDataConsumableBuff& b) {
    std::vector<std::string> out;
    const std::string pct = "%";
    // Tested with `isfinite` for the same reason as the skill cooldown in `buff_parts`.
    if (std::isfinite(b.roll_reload_mult) && b.roll_reload_mult < 1)
        out.push_back(tr("翻滚恢复 -") + ItemTooltipContent::percent(1 - b.roll_reload_mult) + pct);
    if (finite_or_zero(b.lifesteal_percent) > 0)
        out.push_back(tr("吸血 ") + ItemTooltipContent::percent(b.lifesteal_percent) + pct);
    if (finite_or_zero(b.crit_chance) > 0)
        out.push_back(tr("暴击 ") + ItemTooltipContent::percent(b.crit_chance) + pct);
    if (b.defence_bonus > 0) out.push_back(tr("护甲 +") + int_text(b.defence_bonus));
    if (finite_or_zero(b.use_cooldown_sec) > 0)
        out.push_back(tr("使用冷却 ") + ItemTooltipContent::seconds(b.use_cooldown_sec) + tr(" 秒"));
    return out;
}

std::vector<std::string> heal_parts(const ItemDataFood& f) {
    std::vector<std::string> out;
    if (finite_or_zero(f.heal_percent) > 0)
        out.push_back(tr("恢复 ") + ItemTooltipContent::percent(f.heal_percent) + tr("% 生命值"));
    if (f.heal_value > 0) out.push_back(tr("恢复 ") + int_text(f.heal_value) + tr(" 生命值"));
    // Healing over time needs both a rate and a duration; with either one missing the part is
    // dropped.
    if (f.heal_per_sec > 0 && finite_or_zero(f.hot_duration_sec) > 0)
        out.push_back(tr("每秒恢复 ") + int_text(f.heal_per_sec) + tr(" 生命值，持续 ") +
                      ItemTooltipContent::seconds(f.hot_duration_sec) + tr(" 秒"));
    if (f.permanent_attack_flat > 0) out.push_back(tr("永久攻击 +") + int_text(f.permanent_attack_flat));
    // Shown in tenths, since whole numbers would hide a small bonus: 0.5 reads +0.5.
    if (finite_or_zero(f.permanent_attack_bonus) > 0)
        out.push_back(tr("永久攻击 +") + ItemTooltipContent::to_tenths(f.permanent_attack_bonus));
    if (f.permanent_max_health_flat > 0) out.push_back(tr("永久生命 +") + int_text(f.permanent_max_health_flat));
    return out;
}

// Expects the tool whose numbers count, so for an affixed tool `build` passes the resolved copy
// and not the wrapper.
void tool_rows(ItemTooltipContent& c, const ItemDataTool& tool, const ItemTooltipSources& src) {
    const std::string legendary =
        ToolAffix::get_legendary_effect_stats(tool.affix_id, tool.affix_power_mult, tool.forged_quench_count);
    // Rods leave early with their own set of rows: no range and no star row, and a damage row only
    // with the soul hook. Their speed is the tool's speed times the factor of its rarity tier.
    if (is_rod_item(&tool)) {
        c.is_rod = true;
        const int64_t tier = src.rarity_tier(tool);
        c.speed = tr("速度 : ") + ItemTooltipContent::to_hundredths(tool.get_effective_attack_speed() *
                                                                    src.rod_fishing_speed_mult(tier));
        const int64_t star = EquipStarUtil::clamp_star(tool.star_level);
        // Five optional lines share one row, separated by line breaks; `join` drops the empty
        // ones.
        c.efficiency = join({src.rod_speed_bonus_line(tier), src.rod_catch_bonus_line(tier),
                             src.rod_star_catch_bonus_line(star), src.rod_star_bite_time_line(star), legendary},
                            "\n");
        if (tool.has_legendary_soul_hook())
            c.damage = tr("钩击伤害 : ") + count_text(tool.get_legendary_soul_hook_damage());
        return;
    }
    c.damage = tr("伤害 : ") + count_text(tool.get_effective_base_damage());
    c.speed = tr("速度 : ") + ItemTooltipContent::to_hundredths(tool.get_effective_attack_speed());
    c.range = tr("范围 : ") + ItemTooltipContent::to_hundredths(tool.get_effective_range_multiplier());
    // A tool has no armour to show, so the defence row carries its star line.
    c.defence = star_line(tool);
    if (!legendary.empty()) {
        // A legendary effect takes the place of the gathering efficiency; the two are not shown
        // together.
        c.efficiency = legendary;
    } else if (const double eff = finite_or_zero(tool.get_effective_efficiency()); eff > 0) {
        c.efficiency = tr("采集效率 : ") + ItemTooltipContent::to_hundredths(eff);
    }
}

Color entry_color(const std::string& html) {
    // An entry without a colour is shown in white, and nothing is parsed.
    if (html.empty()) return {1, 1, 1, 1};
    return Color::from_html(html);
}

// `equip` supplies the numbers and `handed` the identity for the set lookup. They are the same
// object for plain armour, but differ for an affixed piece, where `equip` is the resolved copy.
void armour_rows(ItemTooltipContent& c, const ItemDataEquip& equip, const ItemData* handed) {
    c.defence_first = true;
    c.defence = tr("护甲 : ") + count_text(equip.get_effective_defence());
    // Without an affix the speed row stays empty and is therefore hidden.
    if (!equip.affix_id.empty()) c.speed = EquipAffix::get_stat_summary(equip.affix_id, equip.affix_power_mult);
    c.range = star_line(equip);
    // The worn count comes from what the player wears now, asked for the item as it was handed over.
    const BossSetCatalog::SetState state = BossSetCatalog::get_equipped_set_state_for_item(handed);
    for (const BossSetCatalog::TooltipEntry& e : BossSetCatalog::format_set_tooltip_entries(handed, state)) {
        if (!e.text.empty()) c.set_rows.push_back({e.text, entry_color(e.color)});
    }
}

void food_rows(ItemTooltipContent& c, const ItemDataFood& food) {
    const std::vector<std::string> heals = heal_parts(food);
    // Without a buff id the food's modifiers, duration and extras are not shown, even if those
    // fields are filled.
    if (food.buff_id.empty()) {
        c.damage = heals.empty() ? tr("食物") : join(heals);
        return;
    }
    const std::vector<std::string> buffs = buff_parts(food);
    // The first row shows the healing if there is some, else the buffs, else a general label, so
    // it is not empty for a buff food.
    if (!heals.empty())
        c.damage = join(heals);
    else if (!buffs.empty())
        c.damage = join(buffs);
    else
        c.damage = tr("增益食物");
    c.efficiency = duration_line(food);
    // The buffs go here only when healing took the first row, otherwise they would be shown twice.
    // Food with 20 healing and +5 attack puts the attack in this row; without the healing the
    // attack stands in the first row and this one holds just the extras.
    std::vector<std::string> speed = heals.empty() ? std::vector<std::string>{} : buffs;
    for (std::string& e : extra_parts(food)) speed.push_back(std::move(e));
    c.speed = join(speed);
}

void placeable_rows(ItemTooltipContent& c, const ItemDataPlaceable& placeable, const ItemTooltipSources& src) {
    const int64_t level = src.building_level(placeable.placeable_id);
    c.damage = tr("等级：") + int_text(level);
    const auto stats = src.building_stats(placeable.placeable_id, level);
    // Answers the first finite value under the key. On false `out` is left as it was, so the
    // shared `v` below may be read only after a true answer.
    auto find = [&](const char* key, double& out) {
        for (const auto& [k, v] : stats) {
            if (k == key && std::isfinite(v)) {
                out = v;
                return true;
            }
        }
        return false;
    };
    std::vector<std::string> lines;
    double v = 0;
    // Rounds to the nearest whole number, halves away from zero: 2.5 reads 3.
    auto whole = [](double x) { return int_text(int64_t(std::llround(x))); };
    // The order of these tests is the order of the lines. A stat the source does not list gets no
    // line, and a stat under another key is ignored.
    if (find("max_health", v)) lines.push_back(tr("生命：") + whole(v));
    if (find("damage", v)) lines.push_back(tr("伤害：") + whole(v));
    if (find("attack_range", v)) lines.push_back(tr("射程：") + whole(v));
    // Keeps hundredths, because as a whole number an interval of 0.75 would read 1.
    if (find("attack_cooldown", v))
        lines.push_back(tr("攻击间隔：") + ItemTooltipContent::to_hundredths(v) + tr(" 秒"));
    if (find("heal_per_sec", v)) lines.push_back(tr("每秒治疗：") + whole(v));
    if (find("heal_range", v)) lines.push_back(tr("治疗范围：") + whole(v) + " px");
    c.efficiency = join(lines, "\n");
}

// Takes the first description that is not blank: the template's, then the base piece's, then the
// wrapper's own. Each is trimmed first, so one made of spaces counts as missing.
std::string affixed_equip_flavour(const ItemDataAffixedEquip& wrapper) {
    if (!wrapper.template_item_path.empty() && ItemTemplates::is_item_template_path(wrapper.template_item_path)) {
        // A template that cannot be loaded falls through to the base piece.
        if (auto templ = ItemTemplates::load_item(wrapper.template_item_path, "ItemTooltip")) {
            const std::string d = GearText::trim(templ->description);
            if (!d.empty()) return d;
        }
    }
    if (wrapper.base_equip) {
        const std::string d = GearText::trim(wrapper.base_equip->description);
        if (!d.empty()) return d;
    }
    return GearText::trim(wrapper.description);
}

// The first match wins, so an item that fits several groups takes the colour of the earliest.
// Fish, bait and rods go by rarity, the rest by material group, then by having a category at all,
// and grey is left for the remainder.
Color type_colour_of(const ItemData* item, Kind kind, bool rod, const ItemTooltipSources& src) {
    if (kind == Kind::FISH || kind == Kind::BAIT || rod) return src.rarity_color(src.rarity_tier(*item));
    const ItemDisplayKinds& k = ItemDisplay::kinds();
    if (k.is_ingredient(*item) || !k.ingredient_type_label(*item).empty()) return {1.0f, 0.956863f, 0.839216f, 1.0f};
    if (RareMaterialEconomy::is_rare_material(item)) return {1.0f, 0.784f, 0.471f, 1.0f};
    if (CollectibleEconomy::is_collectible(item)) return {0.95f, 0.82f, 1.0f, 1.0f};
    if (MineralEconomy::is_mineral(item)) return {0.6f, 0.9f, 1.0f, 1.0f};
    if (!item->item_category.empty()) return {0.5f, 0.95f, 0.7f, 1.0f};
    return {0.7f, 0.7f, 0.75f, 1.0f};
}
} // namespace

std::string ItemTooltipContent::seconds(double value) {
    value = finite_or_zero(value);
    if (value < 0) value = 0;
    const double whole = std::round(value);
    // The small tolerance lets a value such as 2.9999999 read "3" instead of "3.0". Others keep
    // one decimal: 2.54 reads "2.5".
    if (std::fabs(value - whole) < 1e-6) return int_text(int64_t(whole));
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", std::round(value * 10.0) / 10.0);
    return text;
}

// Negative and non-finite input reads "0.0". 1.256 reads "1.26".
std::string ItemTooltipContent::to_hundredths(double value) {
    value = finite_or_zero(value);
    if (value < 0) value = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", std::round(value * 100.0) / 100.0);
    std::string s = text;
    // "1.50" reads "1.5", "1.00" reads "1.0".
    if (s.size() >= 2 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
    return s;
}

// Unlike `seconds`, this keeps the decimal on whole numbers: 2 reads "2.0".
std::string ItemTooltipContent::to_tenths(double value) {
    value = finite_or_zero(value);
    if (value < 0) value = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", std::round(value * 10.0) / 10.0);
    return text;
}

std::string ItemTooltipContent::percent(double fraction) {
    const double p = finite_or_zero(fraction) * 100.0;
    // Rounds instead of cutting off: 0.29 times 100 comes out slightly under 29 in floating point
    // and would otherwise read 28. Negative fractions read 0.
    return int_text(int64_t(std::llround(p < 0 ? 0 : p)));
}

ItemTooltipContent ItemTooltipContent::build(const ItemData* item, bool is_locked, const SlotData* slot) {
    ItemTooltipContent c;
    // No item gives the default content, with no lookups made.
    if (item == nullptr) return c;
    const ItemTooltipSources& src = ItemTooltip::sources();
    c.kind = kind_of(item, src);

    // Name, then the enhance level as it stands on the forge's sign.
    c.name = slot != nullptr ? ItemDisplay::get_slot_display_name(slot) : ItemDisplay::get_item_name(item);
    // Clamped for display only, the item is not changed: a stored 20 reads +15, and a negative
    // level adds nothing to the name.
    const int64_t enhance =
        item->enhance_level < 0 ? 0 : (item->enhance_level > MAX_ENHANCE ? MAX_ENHANCE : item->enhance_level);
    if (enhance > 0) c.name += " +" + int_text(enhance);

    std::string description = item->description;
    const auto* affixed_tool = dynamic_cast<const ItemDataAffixedTool*>(item);
    const auto* affixed_equip = dynamic_cast<const ItemDataAffixedEquip*>(item);
    // The wrapper is asked for its text only while it has a base; without one, the item's own
    // description stays.
    if (affixed_tool && affixed_tool->base_tool) description = affixed_tool->get_tooltip_description();
    if (affixed_equip) description = affixed_equip_flavour(*affixed_equip);
    // Translated first, so the lock detail is added to the finished text and does not become part
    // of the lookup.
    c.description = ItemLockUtil::append_locked_detail(tr(description), is_locked);

    // A wrapper whose base is gone shows its name and description only.
    if ((affixed_tool && affixed_tool->base_tool == nullptr) ||
        (affixed_equip && affixed_equip->base_equip == nullptr)) {
        // Leaving here also skips value, quench detail and type, and keeps the resolve calls below
        // from running on a wrapper without its base.
        return c;
    }

    // A first guess from the kind alone; the fish case and the steps after the switch may still
    // change both flags.
    c.show_stats = c.kind != Kind::OTHER;
    c.show_separator = c.show_stats;
    switch (c.kind) {
    case Kind::AFFIXED_TOOL:
        // The resolved copy lives as long as this statement, which is enough because the rows are
        // written before it ends. If there is none, the stat rows stay empty.
        if (auto copy = affixed_tool->resolve_tool()) tool_rows(c, *copy, src);
        break;
    case Kind::TOOL: tool_rows(c, static_cast<const ItemDataTool&>(*item), src); break;
    case Kind::FOOD: food_rows(c, static_cast<const ItemDataFood&>(*item)); break;
    case Kind::BUFF: {
        const auto& buff = static_cast<const ItemDataConsumableBuff&>(*item);
        const std::vector<std::string> parts = buff_parts(buff);
        c.damage = parts.empty() ? tr("增益药水") : join(parts);
        c.efficiency = duration_line(buff);
        c.speed = join(extra_parts(buff));
        break;
    }
    case Kind::PEEK_EYE:
        c.damage = tr("效果：窥探当前场景怪物属性");
        c.efficiency = cooldown_line(src.peek_eye_cooldown_sec(*item));
        break;
    case Kind::CONSUMABLE: {
        const auto& cons = static_cast<const ItemDataConsumable&>(*item);
        if (cons.heal_value > 0) c.damage = tr("恢复 ") + int_text(cons.heal_value) + tr(" 生命值");
        c.efficiency = cooldown_line(cons.use_cooldown_sec);
        break;
    }
    case Kind::AFFIXED_EQUIP:
        // The copy gives the numbers, while the wrapper itself goes along for the set lookup.
        if (auto copy = affixed_equip->resolve_equip()) armour_rows(c, *copy, item);
        break;
    case Kind::EQUIP: armour_rows(c, static_cast<const ItemDataEquip&>(*item), item); break;
    case Kind::FISH:
        // Size belongs to the single catch, so it comes from the slot record and not from the
        // item. Without a record that holds it there is nothing to list.
        if (slot != nullptr && slot->has_fish_stats()) {
            c.damage = GearText::tr_fmt("重量：%s", {src.format_weight_kg(slot->fish_weight_kg)});
            c.speed = GearText::tr_fmt("长度：%s", {src.format_length_cm(slot->fish_length_cm)});
            c.efficiency =
                GearText::tr_fmt("尺寸：%s", {src.size_grade(*item, slot->fish_weight_kg, slot->fish_length_cm)});
        } else {
            c.show_stats = false;
        }
        break;
    case Kind::BAIT: {
        const int64_t tier = src.rarity_tier(*item);
        c.damage = src.bait_rarity_bonus_line(tier);
        const std::string catch_line = src.bait_catch_bonus_line(tier);
        // The glue is added together with the catch line, so a missing one leaves no trailing
        // separator.
        c.efficiency = src.bait_stat_bonus_line(tier) + (catch_line.empty() ? "" : JOIN + catch_line);
        break;
    }
    case Kind::PLACEABLE: placeable_rows(c, static_cast<const ItemDataPlaceable&>(*item), src); break;
    case Kind::OTHER:
    case Kind::NONE: break;
    }

    // Value: a fish of recorded size is valued by its size.
    const int64_t value = slot != nullptr ? ItemDisplay::get_slot_value(slot) : ItemDisplay::get_value(item);
    // An item worth nothing gets no value row.
    if (value > 0) c.value = tr("价值 : ") + int_text(value);
    // With no stats above it, the line is drawn only if a value follows, so it does not end the
    // panel with nothing below.
    if (c.kind == Kind::FISH && !c.show_stats) c.show_separator = !c.value.empty();
    if (c.kind == Kind::OTHER) c.show_separator = ItemDisplay::get_value(item) > 0;

    // Must come after the flags are settled: a quench detail turns the block and the line on even
    // for a kind without stats. It goes below whatever the range row already holds, such as
    // armour's star line.
    const std::string quench = ForgeQuality::format_item_quench_detail(item);
    if (!quench.empty()) {
        c.show_separator = true;
        c.show_stats = true;
        c.range = c.range.empty() ? quench : c.range + "\n" + quench;
    }

    c.type = ItemDisplay::get_type_detail_label(item);
    c.type_color = type_colour_of(item, c.kind, is_rod_item(item), src);
    return c;
}
