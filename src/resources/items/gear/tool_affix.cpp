/*
 * Holds the table of tool affixes and answers what an affix does to a stat, a price, a name or a
 * description, and which tools may carry it. The modifiers look an id up in the table, scale its
 * factor by the affix power and apply it to the base they are given; an unknown id leaves the base
 * as it was. The kind tests read the tool scene through ToolSceneClassCache, and both the forge
 * check and ItemDataTool's legendary effects build on them. The code keeps no state that changes
 * between calls apart from what the loader and the scene cache hold.
 */
#include "src/resources/items/gear/tool_affix.hpp"

#include <cmath>
#include <unordered_map>

#include "src/resources/items/gear/affix_table.hpp"
#include "src/resources/items/gear/forge_recipe.hpp"
#include "src/resources/items/gear/gear_math.hpp"
#include "src/resources/items/gear/gear_text.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/gear/tool_scene_identity.hpp"
#include "src/resources/items/item_templates.hpp"

namespace {

// Factors this close to 1 count as exactly 1, so floating-point noise neither alters a stat nor
// shows up as a line in the summary.
constexpr double FACTOR_EPSILON = 0.00001;
constexpr uint8_t WEAPON = ToolAffix::TAG_WEAPON;
constexpr uint8_t TOOL = ToolAffix::TAG_TOOL;

// Five of the arguments are plain doubles, so their order matters: damage, speed, range and
// efficiency, then the value factor after the tags. The "heavy" row, 1.3, 0.85, 1.0, 1.0 and 2.2,
// means 30% more damage, 15% less speed and 2.2 times the price at an effective power of 1.
ToolAffix::Definition normal(const char* id, const char* prefix, const char* hint, double damage, double speed,
                             double range, double efficiency, uint8_t tags, double value) {
    ToolAffix::Definition d;
    d.id = id;
    d.prefix = prefix;
    d.hint = hint;
    d.damage_mult = damage;
    d.speed_mult = speed;
    d.range_mult = range;
    d.efficiency_mult = efficiency;
    d.tags = tags;
    d.value_mult = value;
    return d;
}

// Legendary entries share a value factor of 4 and mostly work through their own effects, so damage
// and speed default to 1. An empty forge list means that the affix is not tied to certain recipes.
ToolAffix::Definition legendary(const char* id, const char* prefix, const char* hint, uint8_t tags,
                                std::vector<const char*> forge_ids, double damage = 1.0, double speed = 1.0) {
    ToolAffix::Definition d;
    d.id = id;
    d.prefix = prefix;
    d.hint = hint;
    d.damage_mult = damage;
    d.speed_mult = speed;
    d.tags = tags;
    d.value_mult = 4.0;
    d.legendary = true;
    d.forge_weapon_ids = std::move(forge_ids);
    return d;
}

// Used by both sword affixes; the table takes its own copy when it is first built, which must be
// after this vector exists.
const std::vector<const char*> SWORD_RECIPES = {"w_sword", "w_dagger", "w_machete", "w_cleaver"};

bool is_one(double m) { return std::fabs(m - 1.0) <= FACTOR_EPSILON; }

// The scaled factor of one stat of an entry; 1 for an unknown id.
template <class Field>
double scaled(std::string_view affix_id, double power, Field field) {
    const ToolAffix::Definition* d = ToolAffix::find(affix_id);
    if (d == nullptr) return 1.0;
    return ToolAffix::scale_affix_mult(d->*field, power);
}

double modify_real(double base, std::string_view affix_id, double power, double ToolAffix::Definition::*field,
                   double floor) {
    const ToolAffix::Definition* d = ToolAffix::find(affix_id);
    // A base of 0 or less is returned as it is, so an affix cannot give a stat to a tool that
    // lacks it.
    if (base <= 0.0 || d == nullptr) return base;
    const double factor = ToolAffix::scale_affix_mult(d->*field, power);
    // An unchanged stat skips the floor too. With a floor of 0.1, a base of 0.05 stays 0.05 at
    // factor 1, but with factor 1.25 it becomes 0.0625 and is raised to 0.1.
    if (is_one(factor)) return base;
    const double v = base * factor;
    return v < floor ? floor : v;
}

// Writes a factor as a signed percentage: 1.25 gives "+25%" and 0.85 gives "-15%", where to_string
// supplies the minus sign. A factor of 1.002 rounds to zero and gives "±0%".
std::string delta_text(double factor) {
    const int64_t n = GearMath::round_to_int((factor - 1.0) * 100.0);
    if (n > 0) return std::string("+").append(std::to_string(n)).append("%");
    if (n < 0) return std::to_string(n) + "%";
    return "±0%";
}

std::string join(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += sep;
        out += parts[i];
    }
    return out;
}

// The affix name inside a summary frame: the translated prefix without one trailing "的".
std::string affix_name(const ToolAffix::Definition& d) {
    std::string name = GearText::tr(d.prefix);
    static const std::string DE = "\xE7\x9A\x84"; // the suffix 的 of every prefix
    // The whole UTF-8 sequence is compared before it is cut, so no character is split: "锋利的"
    // becomes "锋利", and a translated prefix without that ending stays whole.
    if (name.size() >= DE.size() && name.compare(name.size() - DE.size(), DE.size(), DE) == 0) {
        name.erase(name.size() - DE.size());
    }
    return name;
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The facts of the item's tool scene, none without a scene.
const ToolSceneClassCache::Info* scene_info_of(const ItemDataTool* item) {
    if (item == nullptr) return nullptr;
    const std::string& path = item->find_tool_scene_path();
    if (path.empty()) return nullptr;
    const ToolSceneClassCache::Info& info = ToolSceneClassCache::lookup(path);
    return info.exists ? &info : nullptr;
}

// A kind test by the scene path folder (when given) and the root's class bit.
bool scene_is(const std::string& path, const char* folder, uint32_t bit) {
    if (path.empty()) return false;
    // The folder is a cheap text test, made before the scene is looked up. When a folder is given,
    // both it and the class bit must agree.
    if (folder != nullptr && !contains(path, folder)) return false;
    const ToolSceneClassCache::Info& info = ToolSceneClassCache::lookup(path);
    return info.exists && (info.tool_class_bits & bit) != 0;
}

bool item_scene_is(const ItemDataTool* item, const char* folder, uint32_t bit) {
    return item != nullptr && scene_is(item->find_tool_scene_path(), folder, bit);
}

// Pickaxe, axe and fishing rod: the item's own scene, else its template's scene.
bool item_or_template_scene_is(const ItemDataTool* item, const char* folder, uint32_t bit) {
    if (item == nullptr) return false;
    // find_tool_scene_path already turns to the template when the item has no path. The second try
    // below therefore matters for an item whose own scene fails the test while its template's
    // scene passes.
    if (scene_is(item->find_tool_scene_path(), folder, bit)) return true;
    auto templ = item->load_template_tool();
    return templ != nullptr && scene_is(templ->find_tool_scene_path(), folder, bit);
}

} // namespace

// Built once, on the first call, and constant after that, which keeps the pointers from find
// valid. The ids are also compared as literals in this file and in ItemDataTool, so renaming one
// means changing those places too. The factors are the values at an effective power of 1.
const std::vector<ToolAffix::Definition>& ToolAffix::definitions() {
    static const std::vector<Definition> table = {
        normal("sharp", "锋利的", "刃口锋利，伤害更高。", 1.2, 1.0, 1.0, 1.0, WEAPON | TOOL, 2.0),
        normal("light", "轻盈的", "重量更轻，出手更快。", 1.0, 1.25, 1.0, 1.0, WEAPON | TOOL, 1.8),
        normal("extended", "延展的", "攻击距离更远。", 1.0, 1.0, 1.2, 1.0, WEAPON, 1.7),
        normal("heavy", "沉重的", "势大力沉，伤害更高但略慢。", 1.3, 0.85, 1.0, 1.0, WEAPON, 2.2),
        normal("swift", "迅捷的", "出手极快，但伤害略低。", 0.9, 1.35, 1.0, 1.0, WEAPON, 2.0),
        normal("vicious", "凶残的", "嗜血凶刃，伤害显著提升。", 1.28, 1.0, 1.0, 1.0, WEAPON, 2.4),
        normal("balanced", "均衡的", "各项战斗属性小幅提升。", 1.1, 1.1, 1.08, 1.0, WEAPON, 1.7),
        normal("precise", "精准的", "更易命中要害，伤害与射程提升。", 1.12, 1.0, 1.15, 1.0, WEAPON, 2.2),
        normal("sturdy", "坚固的", "结构结实，采集效率更高。", 1.0, 1.0, 1.0, 1.25, TOOL, 1.7),
        normal("handy", "趁手的", "握感舒适，采集更快。", 1.0, 1.1, 1.0, 1.2, TOOL, 1.6),
        normal("refined", "精炼的", "做工精良，采集与战斗兼备。", 1.1, 1.0, 1.0, 1.15, TOOL | WEAPON, 2.0),
        legendary("blood_drink", "饮血的", "每次攻击按造成伤害恢复生命。", WEAPON, {}),
        legendary("venom", "淬毒的", "攻击使敌人中毒，每次攻击叠加毒伤（最多100层）；", WEAPON, {}),
        legendary("flame", "灼烧的", "攻击附带火焰灼烧。", WEAPON, {}),
        legendary("thunder", "雷击的", "攻击时有概率降下雷霆造成额外伤害。", WEAPON, {}),
        legendary("scatter", "散射的", "每次射击扇形散射 3 发子弹；两侧额外子弹造成 50% 伤害。", WEAPON, {"w_gun"}),
        legendary("pierce", "穿透的", "子弹可穿透所有敌人。", WEAPON, {"w_gun"}),
        legendary("ricochet", "弹射的", "子弹可在地形间弹射。", WEAPON, {"w_gun"}),
        legendary("multishot", "多重射击的", "每次射击同时瞄准多个敌人；", WEAPON, {"w_bow"}),
        legendary("sword_qi", "剑气的", "攻击时飞出剑气远程斩击敌人；", WEAPON, SWORD_RECIPES),
        legendary("flying_sword", "飞剑的", "攻击时飞出飞剑追踪敌人，命中穿透后折返归位；", WEAPON, SWORD_RECIPES),
        legendary("staff_afterglow", "余晖的", "攻击敌人在其位置留下法球，持续灼烧范围内敌人。", WEAPON, {"w_staff"}),
        legendary("staff_split", "分裂的", "击中敌人后分裂 3 发；分裂伤害随强化提升，最高 150%，场上最多 15 发。",
                  WEAPON, {"w_staff"}),
        legendary("spear_lunge", "突进的", "每段攻击突进，并提升伤害；", WEAPON, {"w_spear"}, 1.5, 1.05),
        legendary("spear_blossom", "梨花的", "每次攻击按固定间隔顺序轮换戳出三枪（扇形展开）；", WEAPON, {"w_spear"},
                  1.2),
        legendary("fortune", "时运的", "采矿时有概率获得双倍掉落。", TOOL, {"w_pickaxe"}),
        legendary("cleave", "顺劈的", "砍树时有概率一击砍倒树木。", TOOL, {"w_axe"}),
        legendary("double_hook", "双钩的", "有概率同时钓起两条鱼。", TOOL, {"w_fishing_rod"}),
        legendary("soul_hook", "勾魂的",
                  "攻击时鱼钩会锁定敌人；勾中后造成伤害并定身，收杆时将其拉至身前（Boss 免疫定身，可被拉扯）。", TOOL,
                  {"w_fishing_rod"}),
        legendary("grappling_hook", "抓钩的", "可锁定箱子；勾中后收杆将玩家拉扯至箱子位置（无视地形阻挡）。", TOOL,
                  {"w_fishing_rod"}),
    };
    return table;
}

// Gives null for an unknown id, including the id of an item without an affix; the callers that
// read the entry check for that.
const ToolAffix::Definition* ToolAffix::find(std::string_view affix_id) {
    return AffixTable::find(definitions(), affix_id);
}

bool ToolAffix::has_affix(std::string_view affix_id) { return find(affix_id) != nullptr; }

bool ToolAffix::is_legendary_affix(std::string_view affix_id) { return AffixTable::is_legendary(find(affix_id)); }

// Entries may carry both tags: "refined" answers true for weapon and tool, "sturdy" for tool
// alone. A tag text other than these two gives false.
bool ToolAffix::affix_applies_to(std::string_view affix_id, std::string_view tag) {
    const Definition* d = find(affix_id);
    if (d == nullptr) return false;
    if (tag == "weapon") return (d->tags & TAG_WEAPON) != 0;
    if (tag == "tool") return (d->tags & TAG_TOOL) != 0;
    return false;
}

std::string ToolAffix::get_prefix(std::string_view affix_id) { return AffixTable::prefix(find(affix_id)); }

std::string ToolAffix::get_hint(std::string_view affix_id) {
    const Definition* d = find(affix_id);
    // The hint is returned as the table has it; get_stat_summary is where it gets translated.
    return d != nullptr ? d->hint : "";
}

std::string ToolAffix::format_item_name(const std::string& base_name, std::string_view affix_id) {
    return AffixTable::item_name(find(affix_id), base_name);
}

// Power stretches the distance from 1, not the factor itself. A factor of 1.2 at an effective
// power of 1.5 gives 1.3, and 0.85 at 2 gives 0.7, so drawbacks grow along with benefits. A
// drawback stretched far enough would go below 0, which the minimums in the modify functions
// catch.
double ToolAffix::scale_affix_mult(double table_factor, double power) {
    if (is_one(table_factor)) return 1.0;
    return 1.0 + (table_factor - 1.0) * GearMath::effective_power(power);
}

// Damage 10 with a scaled factor of 1.2 gives 12. An affix can lower a positive damage to 1 but
// not to 0, and a base of 0 or less stays as it is.
int64_t ToolAffix::modify_damage(int64_t base_damage, std::string_view affix_id, double power) {
    const Definition* d = find(affix_id);
    if (base_damage <= 0 || d == nullptr) return base_damage;
    const double factor = scale_affix_mult(d->damage_mult, power);
    if (is_one(factor)) return base_damage;
    const int64_t v = GearMath::round_to_int(static_cast<double>(base_damage) * factor);
    return v < 1 ? 1 : v;
}

double ToolAffix::modify_attack_speed(double base, std::string_view affix_id, double power) {
    // The floor of 0.1 keeps a slowed tool from reaching a speed of zero or less.
    return modify_real(base, affix_id, power, &Definition::speed_mult, 0.1);
}

double ToolAffix::modify_range_multiplier(double base, std::string_view affix_id, double power) {
    return modify_real(base, affix_id, power, &Definition::range_mult, 0.1);
}

double ToolAffix::modify_efficiency(double base, std::string_view affix_id, double power) {
    // Efficiency may drop all the way to 0, unlike speed and range, which stop at 0.1.
    return modify_real(base, affix_id, power, &Definition::efficiency_mult, 0.0);
}

int64_t ToolAffix::get_modified_value(int64_t base_value, std::string_view affix_id, double power) {
    const Definition* d = find(affix_id);
    if (base_value <= 0 || d == nullptr) return base_value;
    // A legendary factor of 4 on a value of 100 gives 400 at an effective power of 1 and 700 at 2,
    // since the 3 above 1 is what doubles.
    const int64_t v = GearMath::round_to_int(static_cast<double>(base_value) * scale_affix_mult(d->value_mult, power));
    return v < 1 ? 1 : v;
}

std::string ToolAffix::build_full_description(const ItemDataTool* base_item, std::string_view affix_id, double power,
                                              int64_t quench_count) {
    if (base_item == nullptr) return "";
    std::vector<std::string> lines;
    // Trimming comes first so that a description of blanks alone adds no line. Collecting the
    // lines before joining them avoids a stray line break when either part is empty.
    const std::string description = GearText::trim(base_item->description);
    if (!description.empty()) lines.push_back(GearText::tr(description));
    const std::string summary = get_stat_summary(affix_id, power, quench_count);
    if (!summary.empty()) lines.push_back(summary);
    return join(lines, "\n");
}

// Legendary entries give their hint and effect figures, the others a list of changed stats. The
// legendary branch returns before the stat loop, so that loop does not list factors such as the
// 1.5 damage of "spear_lunge". With nothing to say the result is empty, not a bare frame.
std::string ToolAffix::get_stat_summary(std::string_view affix_id, double power, int64_t quench_count) {
    const Definition* d = find(affix_id);
    if (d == nullptr) return "";
    const std::string name = affix_name(*d);
    std::vector<std::string> parts;
    if (d->legendary) {
        if (d->hint[0] != '\0') parts.push_back(GearText::tr(d->hint));
        const std::string stats = get_legendary_effect_stats(affix_id, power, quench_count);
        if (!stats.empty()) parts.push_back(stats);
        if (parts.empty()) return "";
        return GearText::tr_fmt("传说词条「{0}」：{1}", {name, join(parts, "--")});
    }
    struct Part {
        const char* label;
        double Definition::*field;
    };
    // The array order is the display order, and each label is paired with the field it describes.
    // For "balanced" at an effective power of 1 the parts are +10% damage, +10% speed and +8%
    // range; efficiency stays at 1 and is left out.
    static const Part STAT_PARTS[] = {{"伤害 ", &Definition::damage_mult},
                                      {"攻速 ", &Definition::speed_mult},
                                      {"范围 ", &Definition::range_mult},
                                      {"采集效率 ", &Definition::efficiency_mult}};
    for (const Part& p : STAT_PARTS) {
        const double factor = scaled(affix_id, power, p.field);
        if (std::fabs(factor - 1.0) > FACTOR_EPSILON) parts.push_back(GearText::tr(p.label) + delta_text(factor));
    }
    if (parts.empty()) return "";
    return GearText::tr_fmt("词条「{0}」：{1}", {name, join(parts, "--")});
}

// ---- tool kinds -------------------------------------------------------------------------------

bool ToolAffix::is_gun_weapon_tool(const ItemDataTool* item) {
    // Guns, bows and staffs must have a scene in their own folder as well as the right class bit,
    // so moving such a scene elsewhere changes the answer.
    return item_scene_is(item, "/gun_scene/", ToolSceneIdentity::GUN);
}

bool ToolAffix::is_bow_weapon_tool(const ItemDataTool* item) {
    return item_scene_is(item, "/bow_scene/", ToolSceneIdentity::BOW);
}

bool ToolAffix::is_staff_weapon_tool(const ItemDataTool* item) {
    return item_scene_is(item, "/staff_scene/", ToolSceneIdentity::STAFF);
}

bool ToolAffix::is_sword_weapon_tool(const ItemDataTool* item) {
    // No folder is given for swords and spears, so their scenes may lie anywhere and the class bit
    // alone decides.
    return item_scene_is(item, nullptr, ToolSceneIdentity::SWORD);
}

bool ToolAffix::is_spear_weapon_tool(const ItemDataTool* item) {
    return item_scene_is(item, nullptr, ToolSceneIdentity::SPEAR);
}

bool ToolAffix::is_pickaxe_tool(const ItemDataTool* item) {
    // Tools for gathering also get the template's scene as a second chance, which the weapon tests
    // above do not offer.
    return item_or_template_scene_is(item, "/pickaxe_scene/", ToolSceneIdentity::PICKAXE);
}

bool ToolAffix::is_axe_tool(const ItemDataTool* item) {
    return item_or_template_scene_is(item, "/axe_scene/", ToolSceneIdentity::AXE);
}

bool ToolAffix::is_fishing_rod_tool(const ItemDataTool* item) {
    if (item == nullptr) return false;
    // The item's type settles most directly what it is. The template's type comes next, for a
    // plain tool made from a rod template, and the scenes are the last resort.
    if (dynamic_cast<const ItemDataFishingRod*>(item) != nullptr) return true;
    auto templ = item->load_template_tool();
    if (templ != nullptr && dynamic_cast<const ItemDataFishingRod*>(templ.get()) != nullptr) return true;
    return item_or_template_scene_is(item, "/fishing_rod_scene/", ToolSceneIdentity::FISHING_ROD);
}

// Returns a reference to the item's field, the scene's facts or the static empty string, so
// callers should not hold on to it while the item changes.
const std::string& ToolAffix::resolve_gun_projectile_scene(const ItemDataTool* item) {
    static const std::string NONE;
    if (item == nullptr) return NONE;
    // A projectile set on the item wins over the one its scene names, and no gun test is made in
    // that case.
    if (!item->projectile_scene.empty()) return item->projectile_scene;
    const ToolSceneClassCache::Info* info = scene_info_of(item);
    if (info == nullptr || (info->tool_class_bits & ToolSceneIdentity::GUN) == 0) return NONE;
    return info->projectile_scene_path;
}

bool ToolAffix::tool_uses_gun_projectile(const ItemDataTool* item) {
    const std::string& path = resolve_gun_projectile_scene(item);
    if (path.empty()) return false;
    const ToolSceneClassCache::Info& info = ToolSceneClassCache::lookup(path);
    // This asks about the projectile scene, not the gun's own. A gun that fires some other kind of
    // projectile gives false here, yet can still support scatter.
    return info.exists && info.is_gun_projectile;
}

bool ToolAffix::is_gun_affix_supported(std::string_view affix_id, const ItemDataTool* item) {
    if (!is_gun_weapon_tool(item)) return false;
    if (affix_id == "scatter") return !resolve_gun_projectile_scene(item).empty();
    if (affix_id == "pierce" || affix_id == "ricochet") return tool_uses_gun_projectile(item);
    // Other ids have no needs of their own beyond the item being a gun; the table is not consulted
    // here.
    return true;
}

// Allows an affix when it has no forge list, when the recipe's id is on the list, or when the
// recipe's base item is of a kind that the list names. The tags play no part here;
// affix_applies_to answers for those.
bool ToolAffix::is_affix_allowed_for_forge(std::string_view affix_id, const ForgeRecipe* recipe) {
    const Definition* d = find(affix_id);
    if (d == nullptr) return false;
    // This comes before the null test on purpose of order: an affix without a list is allowed even
    // when there is no recipe.
    if (d->forge_weapon_ids.empty()) return true;
    if (recipe == nullptr) return false;
    for (const char* id : d->forge_weapon_ids) {
        if (recipe->id == id) return true;
    }
    // From here the base item decides, so a recipe with some other id still accepts "fortune" if
    // its base is a pickaxe.
    if (recipe->base_item_path.empty()) return false;
    auto base = ItemTemplates::load_as<ItemDataTool>(recipe->base_item_path, "ToolAffix");
    if (base == nullptr) return false;
    // A string_view makes the comparisons below look at the text; == between two plain char
    // pointers would compare addresses.
    for (std::string_view id : d->forge_weapon_ids) {
        bool pass = false;
        // The gun test takes the affix id too, because guns differ in what they support: one
        // without the standard bullet may get "scatter" but not "pierce". An id with no branch in
        // this chain leaves pass false, so a new kind in the table needs its own branch here.
        if (id == "w_gun")
            pass = is_gun_affix_supported(affix_id, base.get());
        else if (id == "w_bow")
            pass = is_bow_weapon_tool(base.get());
        else if (id == "w_sword" || id == "w_dagger" || id == "w_machete" || id == "w_cleaver")
            pass = is_sword_weapon_tool(base.get());
        else if (id == "w_staff")
            pass = is_staff_weapon_tool(base.get());
        else if (id == "w_spear")
            pass = is_spear_weapon_tool(base.get());
        else if (id == "w_pickaxe")
            pass = is_pickaxe_tool(base.get());
        else if (id == "w_axe")
            pass = is_axe_tool(base.get());
        else if (id == "w_fishing_rod")
            pass = is_fishing_rod_tool(base.get());
        // One matching kind is enough, so the order of the list affects just how soon the loop
        // ends.
        if (pass) return true;
    }
    return false;
}
