/*
 * Works out what a held tool does in play: which scene it shows, its stats after affix, stars and
 * enhancement, and the legendary effects it carries. The combat stat getters take a raw field
 * through ToolAffix, then the limited-weapon rule, then EquipStarUtil, and write nothing back to
 * the item. Weapon kind is judged from the tool scene, whose path comes from the item or its
 * template, so the legendary tests for bows, swords, spears and guns depend on that path. The
 * bullet helpers hand over to a list found through the scene tree.
 */
#include "src/resources/items/gear/item_data_tool.hpp"

#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/items/gear/enhance_economy.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/gear/gatling_projectile_list.hpp"
#include "src/resources/items/gear/gear_math.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/items/item_templates.hpp"

namespace {

bool ends_with(const std::string& text, const std::string& tail) {
    // The size test must come first: the sizes are unsigned, so subtracting a longer tail would
    // wrap round to a huge offset.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Matches by the item's own path, its template's path or its name. The suffix test is what still
// recognises an item whose stored name has gained an affix prefix, such as "锋利的加特林" for "加特林".
bool names_item(const ItemDataTool& item, const char* path, const char* name) {
    if (item.get_source_path() == path || item.template_item_path == path) return true;
    return item.name == name || ends_with(item.name, name);
}

} // namespace

void ItemDataTool::use(ItemUseTarget* target) {
    if (target == nullptr) return;
    // shared_from_this needs the item to be owned by a shared_ptr already; calling use on a stack
    // object would throw.
    auto self = std::static_pointer_cast<ItemDataTool>(shared_from_this());
    if (target->is_player()) {
        // A player receives the item in both arguments, while other targets get null as the
        // second.
        target->equip_tool(self, self);
    } else {
        target->equip_tool(self, nullptr);
    }
}

// ---- scene binding ----------------------------------------------------------------------------------

std::shared_ptr<ItemDataTool> ItemDataTool::load_template_tool() const {
    if (template_item_path.empty() || !ItemTemplates::is_item_template_path(template_item_path)) return nullptr;
    auto templ = ItemTemplates::load_as<ItemDataTool>(template_item_path, "ItemDataTool");
    // An item that is its own template counts as having none, since its own fields were no help to
    // the caller in the first place.
    return templ.get() == this ? nullptr : templ;
}

// Tries the item's own path, then the fallback, then the template, and stops at the first that is
// not empty. The result is written into the item, so later calls return early;
// find_tool_scene_path is the variant that leaves the item alone.
void ItemDataTool::ensure_runtime_tool_scene_binding(const ItemDataTool* fallback) {
    if (tool_scene_path.empty() && fallback != nullptr && !fallback->tool_scene_path.empty()) {
        tool_scene_path = fallback->tool_scene_path;
    }
    if (!tool_scene_path.empty()) return;
    auto templ = load_template_tool();
    if (templ != nullptr && !templ->tool_scene_path.empty()) tool_scene_path = templ->tool_scene_path;
}

const std::string& ItemDataTool::find_tool_scene_path() const {
    // The function returns a reference, so the empty answer has to be an object that outlives the
    // call.
    static const std::string NONE;
    if (!tool_scene_path.empty()) return tool_scene_path;
    // The template stays in the loader's cache, so its field outlives this call.
    auto templ = load_template_tool();
    return templ != nullptr ? templ->tool_scene_path : NONE;
}

std::string ItemDataTool::resolve_tool_scene() {
    ensure_runtime_tool_scene_binding();
    // The binding stays on the item even when no scene is registered there; just the answer is
    // empty.
    if (tool_scene_path.empty() || !SceneRegistry::has(tool_scene_path)) return "";
    return tool_scene_path;
}

// ---- identity ---------------------------------------------------------------------------------------

bool ItemDataTool::is_gatling() const { return names_item(*this, GATLING_RESOURCE_PATH, GATLING_NAME); }

bool ItemDataTool::is_electric_pickaxe() const {
    return names_item(*this, ELECTRIC_PICKAXE_RESOURCE_PATH, ELECTRIC_PICKAXE_NAME);
}

// ---- effective values -------------------------------------------------------------------------------

double ItemDataTool::get_affix_power() const { return GearMath::finite_power(affix_power_mult); }

std::string ItemDataTool::get_display_name() const {
    if (presentation_stamped) return name;
    // A refreshed copy stores its name with the prefix already (EquipStarUtil::refresh_item_presentation).
    const std::string prefix = ToolAffix::get_prefix(affix_id);
    // Adding the prefix again would double it. The name must be longer than the prefix, so a name
    // that consists of the prefix alone still goes through the formatter.
    if (!prefix.empty() && name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) return name;
    return ToolAffix::format_item_name(name, affix_id);
}

// The order of steps decides the result. A gatling with base 10 and an affix factor of 1.2 gets
// 12; the limited rule keeps half the gain, giving 11; its own factor 0.82 makes 9.02, rounded to
// 9. Stars and enhancement then work on that 9, so their gains are not halved.
int64_t ItemDataTool::get_effective_base_damage() const {
    const double p = get_affix_power();
    int64_t damage = ToolAffix::modify_damage(base_damage, affix_id, p);
    if (has_limited_combat_bonus_efficiency()) {
        const int64_t capped = GearMath::round_to_int(
            cap_gatling_stat_bonus(static_cast<double>(base_damage), static_cast<double>(damage)));
        // Rounding could bring a small value down to 0, so the limited rule and the gatling factor
        // each keep at least 1.
        damage = capped < 1 ? 1 : capped;
    }
    // The electric pickaxe shares the limited rule above but not this factor.
    if (is_gatling()) {
        const int64_t scaled = GearMath::round_to_int(static_cast<double>(damage) * GATLING_DAMAGE_MULT);
        damage = scaled < 1 ? 1 : scaled;
    }
    damage = EquipStarUtil::apply_star_to_int(damage, star_level);
    return EnhanceEconomy::apply_enhance_to_int(damage, enhance_level, true);
}

double ItemDataTool::get_skill_shot_damage_mult() const { return is_gatling() ? GATLING_SKILL_DAMAGE_MULT : 1.0; }

double ItemDataTool::get_effective_attack_speed() const {
    double v = ToolAffix::modify_attack_speed(attack_speed, affix_id, get_affix_power());
    // The limited rule compares with the raw field, so it has to run before the stars. It also
    // drops losses: speed 1.0 with an affix factor of 0.85 comes back as 1.0 on a limited weapon.
    if (has_limited_combat_bonus_efficiency()) v = cap_gatling_stat_bonus(attack_speed, v);
    return EquipStarUtil::apply_star_to_float(v, star_level);
}

double ItemDataTool::get_effective_range_multiplier() const {
    double v = ToolAffix::modify_range_multiplier(range_multiplier, affix_id, get_affix_power());
    if (has_limited_combat_bonus_efficiency()) v = cap_gatling_stat_bonus(range_multiplier, v);
    return EquipStarUtil::apply_star_to_float(v, star_level);
}

// Follows the same steps as get_effective_range_multiplier, except that a gun stops before the
// stars: its range grows with them while its drawn size does not.
double ItemDataTool::get_effective_visual_scale_multiplier() const {
    double v = ToolAffix::modify_range_multiplier(range_multiplier, affix_id, get_affix_power());
    if (has_limited_combat_bonus_efficiency()) v = cap_gatling_stat_bonus(range_multiplier, v);
    if (ToolAffix::is_gun_weapon_tool(this)) return v;
    return EquipStarUtil::apply_star_to_float(v, star_level);
}

double ItemDataTool::get_effective_efficiency() const {
    // The default efficiency of 0 passes through both the affix and the limited rule unchanged,
    // because each leaves a base of 0 or less alone.
    double v = ToolAffix::modify_efficiency(efficiency, affix_id, get_affix_power());
    if (has_limited_combat_bonus_efficiency()) v = cap_gatling_stat_bonus(efficiency, v);
    return EquipStarUtil::apply_star_to_float(v, star_level);
}

int64_t ItemDataTool::get_effective_value() const {
    // A stamped copy already has affix and stars in its value; applying them again would count
    // them twice.
    if (presentation_stamped) return value;
    return EquipStarUtil::apply_star_to_int(ToolAffix::get_modified_value(value, affix_id, get_affix_power()),
                                            star_level);
}

// ---- legendary affixes ------------------------------------------------------------------------------

int64_t ItemDataTool::_family_quench_count(int64_t (*estimate)(double)) const {
    // A recorded forge count wins over the estimate, which has just the affix power to go by. The
    // caller passes the estimator of its own affix family.
    if (forged_quench_count > 0) return forged_quench_count;
    return estimate(get_affix_power());
}

// Turns a ratio into a hit. A negative reference, the default, means the tool's own effective
// damage, while 0 is taken as a real reference. With ratio 0.5, a reference of 40 gives 20, and a
// reference of 0 gives the minimum of 1.
int64_t ItemDataTool::_legendary_damage(bool has, double ratio, int64_t reference_damage) const {
    if (!has) return 0;
    const int64_t swing = reference_damage >= 0 ? reference_damage : get_effective_base_damage();
    const int64_t v = GearMath::round_to_int(static_cast<double>(swing) * ratio);
    return v < 1 ? 1 : v;
}

bool ItemDataTool::has_legendary_multishot() const {
    // The affix id alone is not enough: the tool scene must also be a bow's, so the same id on a
    // sword grants nothing.
    return affix_id == "multishot" && ToolAffix::is_bow_weapon_tool(this);
}
int64_t ItemDataTool::get_legendary_multishot_count() const {
    // This count follows the affix power directly; a forged quench count has no part in it, unlike
    // the sword and spear families.
    return has_legendary_multishot() ? ToolAffix::get_legendary_multishot_count(get_affix_power()) : 0;
}

bool ItemDataTool::has_legendary_sword_qi() const {
    return affix_id == "sword_qi" && ToolAffix::is_sword_weapon_tool(this);
}
int64_t ItemDataTool::get_legendary_sword_qi_quench_count() const {
    return has_legendary_sword_qi() ? _family_quench_count(&ToolAffix::estimate_sword_qi_quench_count) : 0;
}
int64_t ItemDataTool::get_legendary_sword_qi_damage(int64_t reference_damage) const {
    // Leaving early keeps the ratio from being worked out for a quench count of 0, which here
    // means that the affix is absent.
    if (!has_legendary_sword_qi()) return 0;
    const double ratio = ToolAffix::get_legendary_sword_qi_damage_ratio(get_legendary_sword_qi_quench_count());
    return _legendary_damage(true, ratio, reference_damage);
}

bool ItemDataTool::has_legendary_flying_sword() const {
    return affix_id == "flying_sword" && ToolAffix::is_sword_weapon_tool(this);
}
int64_t ItemDataTool::get_legendary_flying_sword_quench_count() const {
    return has_legendary_flying_sword() ? _family_quench_count(&ToolAffix::estimate_flying_sword_quench_count) : 0;
}
int64_t ItemDataTool::get_legendary_flying_sword_damage(int64_t reference_damage) const {
    if (!has_legendary_flying_sword()) return 0;
    const double ratio = ToolAffix::get_legendary_flying_sword_damage_ratio(get_legendary_flying_sword_quench_count());
    return _legendary_damage(true, ratio, reference_damage);
}

bool ItemDataTool::has_legendary_spear_lunge() const {
    return affix_id == "spear_lunge" && ToolAffix::is_spear_weapon_tool(this);
}
double ItemDataTool::get_legendary_spear_lunge_dash_px() const {
    return has_legendary_spear_lunge()
               ? ToolAffix::get_legendary_spear_lunge_dash_px(get_legendary_spear_quench_count())
               : 0.0;
}
bool ItemDataTool::has_legendary_spear_blossom() const {
    return affix_id == "spear_blossom" && ToolAffix::is_spear_weapon_tool(this);
}
int64_t ItemDataTool::get_legendary_spear_quench_count() const {
    // Lunge and blossom share one count and one estimator. An item holds a single affix id, so at
    // most one of the two tests is true.
    if (!has_legendary_spear_lunge() && !has_legendary_spear_blossom()) return 0;
    return _family_quench_count(&ToolAffix::estimate_spear_quench_count);
}
int64_t ItemDataTool::get_legendary_spear_blossom_count() const {
    return has_legendary_spear_blossom()
               ? ToolAffix::get_legendary_spear_blossom_count(get_legendary_spear_quench_count())
               : 0;
}
double ItemDataTool::get_legendary_spear_blossom_travel_distance() const {
    return has_legendary_spear_blossom()
               ? ToolAffix::get_legendary_spear_blossom_travel_distance(get_legendary_spear_quench_count())
               : 0.0;
}
double ItemDataTool::get_legendary_spear_blossom_offset_px() const {
    return has_legendary_spear_blossom()
               ? ToolAffix::get_legendary_spear_blossom_offset_px(get_legendary_spear_quench_count())
               : 0.0;
}
double ItemDataTool::get_legendary_spear_blossom_spread_deg() const {
    return has_legendary_spear_blossom()
               ? ToolAffix::get_legendary_spear_blossom_spread_deg(get_legendary_spear_quench_count())
               : 0.0;
}
int64_t ItemDataTool::get_legendary_spear_blossom_damage(int64_t reference_damage) const {
    if (!has_legendary_spear_blossom()) return 0;
    const double ratio = ToolAffix::get_legendary_spear_blossom_damage_ratio(get_legendary_spear_quench_count());
    return _legendary_damage(true, ratio, reference_damage);
}

// From here to the grappling hook the id alone decides, with no test of the tool kind, and the
// amounts come from the affix power.
bool ItemDataTool::has_legendary_fortune() const { return affix_id == "fortune"; }
double ItemDataTool::get_legendary_fortune_chance() const {
    return has_legendary_fortune() ? ToolAffix::get_legendary_fortune_chance(get_affix_power()) : 0.0;
}
bool ItemDataTool::has_legendary_cleave() const { return affix_id == "cleave"; }
double ItemDataTool::get_legendary_cleave_chance() const {
    return has_legendary_cleave() ? ToolAffix::get_legendary_cleave_chance(get_affix_power()) : 0.0;
}
bool ItemDataTool::has_legendary_double_hook() const { return affix_id == "double_hook"; }
double ItemDataTool::get_legendary_double_hook_chance() const {
    return has_legendary_double_hook() ? ToolAffix::get_legendary_double_hook_chance(get_affix_power()) : 0.0;
}
bool ItemDataTool::has_legendary_soul_hook() const { return affix_id == "soul_hook"; }
int64_t ItemDataTool::get_legendary_soul_hook_damage() const {
    return has_legendary_soul_hook() ? ToolAffix::get_legendary_soul_hook_damage(get_affix_power()) : 0;
}
bool ItemDataTool::has_legendary_grappling_hook() const { return affix_id == "grappling_hook"; }
double ItemDataTool::get_legendary_grapple_lock_range() const {
    return has_legendary_grappling_hook() ? ToolAffix::get_legendary_grapple_lock_range(get_affix_power()) : 0.0;
}

// Combines the gun's own affix with a granted ricochet. A tool that is not a gun gets the empty
// set, even when a grant exists.
ProjectileAffixMods ItemDataTool::get_legendary_projectile_mods(const GrantedAffixSource* grants) const {
    ProjectileAffixMods mods;
    if (!ToolAffix::is_gun_weapon_tool(this)) return mods;
    const double p = get_affix_power();
    const bool standard_bullet = ToolAffix::tool_uses_gun_projectile(this);
    if (affix_id == "scatter") {
        // Scatter needs some projectile scene to fire but not the standard bullet; pierce and
        // ricochet do need the standard one.
        if (!ToolAffix::resolve_gun_projectile_scene(this).empty()) {
            mods.has_scatter = true;
            mods.scatter_count = ToolAffix::get_legendary_scatter_count(p);
            mods.scatter_spread_deg = ToolAffix::get_legendary_scatter_spread_deg(p);
        }
    } else if (affix_id == "pierce") {
        mods.enemy_piercing = standard_bullet;
    } else if (affix_id == "ricochet" && standard_bullet) {
        mods.has_ricochet = true;
        mods.ricochet_count = ToolAffix::get_legendary_ricochet_count(p);
    }
    // The grant is tested apart from the chain above, so a scatter or piercing gun can gain
    // ricochet as well.
    if (standard_bullet && grants != nullptr && grants->has_granted_affix("ricochet")) {
        const int64_t granted =
            ToolAffix::get_legendary_ricochet_count(grants->get_granted_affix_power_mult("ricochet"));
        const int64_t own = mods.has_ricochet ? mods.ricochet_count : 0;
        mods.has_ricochet = true;
        // The two counts do not add up; the larger wins. An own count of 3 and a granted 5 give 5.
        mods.ricochet_count = own > granted ? own : granted;
    }
    return mods;
}

// ---- limited-weapon rules ---------------------------------------------------------------------------

double ItemDataTool::cap_gatling_bonus_fraction(double bonus) {
    const double b = GearMath::finite_or(bonus, 0.0);
    return GearMath::clamp_real(b, 0.0, GATLING_MAX_COMBAT_BONUS_PERCENT);
}

// Halves the bonus instead of limiting it, so 0.8 becomes 0.4 and 2.0 becomes 1.0. Negative and
// non-finite input gives 0.
double ItemDataTool::scale_gatling_bonus_amount(double bonus) {
    const double b = GearMath::finite_or(bonus, 0.0);
    return (b > 0.0 ? b : 0.0) * GATLING_MAX_COMBAT_BONUS_PERCENT;
}

int64_t ItemDataTool::scale_gatling_flat_bonus(int64_t bonus) {
    const int64_t v = GearMath::round_to_int(static_cast<double>(bonus) * GATLING_MAX_COMBAT_BONUS_PERCENT);
    return v > 0 ? v : 0;
}

double ItemDataTool::scale_gatling_lifesteal_efficiency(double ratio) { return scale_gatling_bonus_amount(ratio); }

double ItemDataTool::cap_gatling_multiplier(double mult) { return 1.0 + cap_gatling_bonus_fraction(mult - 1.0); }

double ItemDataTool::cap_gatling_stat_bonus(double base, double modified) {
    // Without a positive base there is no gain to measure against, so the modified value passes
    // through.
    if (base <= 0.0) return modified;
    const double gain = modified - base;
    // Half the gain is kept, with no upper limit: base 10 raised to 14 gives 12, and raised to 30
    // gives 20. A modified value below the base gives the base.
    return base + GATLING_MAX_COMBAT_BONUS_PERCENT * (gain > 0.0 ? gain : 0.0);
}

// ---- gatling bullets ----------------------------------------------------------------------------------

void ItemDataTool::prepare_gatling_projectile_spawn(SceneTree* tree) {
    // A tree without a list is simply skipped.
    if (GatlingProjectileList* list = GatlingProjectileList::for_tree(tree)) list->prepare_spawn();
}

void ItemDataTool::register_gatling_projectile(Node* bullet) {
    // The validity test has to come before get_tree, which is called on the bullet itself.
    if (bullet == nullptr || !is_instance_valid(bullet)) return;
    if (GatlingProjectileList* list = GatlingProjectileList::for_tree(bullet->get_tree()))
        list->register_bullet(bullet);
}

int64_t ItemDataTool::count_active_gatling_projectiles(SceneTree* tree) {
    if (tree == nullptr) return 0;
    // Counts the nodes in the group, not the entries of the list, so the answer depends on bullets
    // having joined that group.
    return static_cast<int64_t>(tree->get_nodes_in_group(GATLING_PROJECTILE_GROUP).size());
}
