/*
 * Turns one or more gear pieces into a piece one star higher, and holds the star arithmetic and
 * star texts that go with it. build_from is the hub: it snapshots the materials, takes the
 * template path and star from the first, lets pick_affix_source choose whose affix carries over,
 * then builds from the template through build_with_affix or build_plain. The highest enhance level
 * is written afterwards, and refresh_item_presentation comes last because it derives the displayed
 * fields from the finished data.
 */
#include "src/resources/items/gear/equip_star_util.hpp"

#include <cmath>

#include "engine/core/rng.hpp"
#include "src/resources/items/gear/enhance_economy.hpp"
#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/items/gear/gear_fields.hpp"
#include "src/resources/items/gear/gear_math.hpp"
#include "src/resources/items/gear/gear_text.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"

namespace {

constexpr const char* WHO = "EquipStarUtil";

// A null item gives false here and in is_plain_equip, because a dynamic_cast of null is null.
bool is_plain_tool(const ItemData* item) { return dynamic_cast<const ItemDataTool*>(item) != nullptr; }
bool is_plain_equip(const ItemData* item) { return dynamic_cast<const ItemDataEquip*>(item) != nullptr; }

std::shared_ptr<ItemData> load_template(const std::string& path) {
    // Paths that are empty or not item templates are turned away before the loader sees them. The
    // result can be null, so callers check it.
    if (path.empty() || !ItemTemplates::is_item_template_path(path)) return nullptr;
    return ItemTemplates::load_item(path, WHO);
}

// The affix prefix of a plain piece's own affix, empty for none.
std::string own_prefix(const ItemData* item) {
    // Tools and armour have separate affix catalogs, so the type of the piece decides which one is
    // asked.
    if (auto t = dynamic_cast<const ItemDataTool*>(item)) return ToolAffix::get_prefix(t->affix_id);
    if (auto e = dynamic_cast<const ItemDataEquip*>(item)) return EquipAffix::get_prefix(e->affix_id);
    return "";
}

// An empty prefix counts as no match. plain_base_name relies on this: its loop cuts the prefix off
// while it matches, and cutting nothing would never end.
bool starts_with(const std::string& text, const std::string& prefix) {
    return !prefix.empty() && text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Takes over the wielded scene of `from` where `to` lacks it.
void take_scene(ItemDataTool* to, const ItemDataTool* from) {
    if (to != nullptr && from != nullptr && to->tool_scene_path.empty()) to->tool_scene_path = from->tool_scene_path;
}

// Quench data and enhance level of `source` onto `target`, the bonus list as a copy of its own.
void copy_forge_metadata(ItemData* target, const ItemData* source) {
    if (target == nullptr || source == nullptr) return;
    target->forged_quench_count = source->forged_quench_count;
    target->forged_quench_bonuses = std::vector<double>(source->forged_quench_bonuses);
    target->enhance_level = source->enhance_level;
}

// Builds the piece without any affix, from a duplicate of the template. Affix id and power are
// reset to "" and 1.0 whatever the template holds, while quench data and enhance level come from
// `reference`. Returns null when the template cannot be loaded or is neither a tool nor an armour
// piece.
std::shared_ptr<ItemData> build_plain(const std::string& path, const ItemData* reference, int64_t star) {
    std::shared_ptr<ItemData> templ = load_template(path);
    if (!templ || !(is_plain_tool(templ.get()) || is_plain_equip(templ.get()))) return nullptr;
    std::shared_ptr<ItemData> out = templ->duplicate_item(true);
    out->template_item_path = path;
    out->star_level = star;
    GearFields::set_own_affix_id(out.get(), "");
    GearFields::set_own_affix_power(out.get(), 1.0);
    copy_forge_metadata(out.get(), reference);
    if (auto tool = dynamic_cast<ItemDataTool*>(out.get())) {
        take_scene(tool, static_cast<const ItemDataTool*>(templ.get()));
        out->name = tool->get_display_name();
    } else {
        out->name = static_cast<ItemDataEquip*>(out.get())->get_display_name();
    }
    return out;
}

// The template at `path` supplies the base item and `source` supplies affix, power, skin frame,
// quench data and the shape of the result: a wrapper source gives a new wrapper around a
// duplicated template, a plain source gives a plain duplicate. The path may stem from a different
// material than `source`, hence the type checks, which return null when the template does not fit
// the shape.
std::shared_ptr<ItemData> build_with_affix(const std::string& path, const ItemData* source, int64_t star) {
    const std::string affix = EquipStarUtil::resolve_affix_id(source);
    if (affix.empty()) return build_plain(path, source, star);
    const double power = EquipStarUtil::resolve_affix_power_mult(source);
    const int64_t frame = EquipStarUtil::resolve_skin_frame(source);
    std::shared_ptr<ItemData> templ = load_template(path);
    if (!templ) return nullptr;
    std::shared_ptr<ItemData> out;
    if (dynamic_cast<const ItemDataAffixedEquip*>(source) != nullptr) {
        auto base = std::dynamic_pointer_cast<ItemDataEquip>(templ);
        if (!base) return nullptr;
        auto wrapper = std::make_shared<ItemDataAffixedEquip>();
        // The wrapper gets its own duplicate, so later writes to the base do not reach the loaded
        // template.
        wrapper->base_equip = std::static_pointer_cast<ItemDataEquip>(base->duplicate_item(true));
        out = wrapper;
    } else if (dynamic_cast<const ItemDataAffixedTool*>(source) != nullptr) {
        auto base = std::dynamic_pointer_cast<ItemDataTool>(templ);
        if (!base) return nullptr;
        auto wrapper = std::make_shared<ItemDataAffixedTool>();
        wrapper->base_tool = std::static_pointer_cast<ItemDataTool>(base->duplicate_item(true));
        out = wrapper;
    } else if (is_plain_tool(templ.get()) || is_plain_equip(templ.get())) {
        out = templ->duplicate_item(true);
        if (auto tool = dynamic_cast<ItemDataTool*>(out.get()))
            take_scene(tool, static_cast<ItemDataTool*>(templ.get()));
    } else {
        return nullptr;
    }
    out->template_item_path = path;
    GearFields::set_own_affix_id(out.get(), affix);
    GearFields::set_own_affix_power(out.get(), power);
    // resolve_skin_frame reports -1 when there is no frame to carry over; the new item then keeps
    // what it has.
    if (frame >= 0) GearFields::set_own_runtime_skin_frame(out.get(), frame);
    copy_forge_metadata(out.get(), source);
    out->star_level = star;
    // Needs affix, power, frame, quench data and star in place first, because the displayed fields
    // are worked out from the item as it stands now.
    EquipStarUtil::refresh_item_presentation(out.get());
    return out;
}

// The snapshot whose affix the result takes: the best score, a coin flip between equal ones.
const ItemData* pick_affix_source(const std::vector<std::shared_ptr<ItemData>>& snapshots) {
    const ItemData* best = nullptr;
    double best_score = 0.0;
    for (const auto& s : snapshots) {
        // Materials without an affix never compete, so the result is null only when none of them
        // has one.
        if (EquipStarUtil::resolve_affix_id(s.get()).empty()) continue;
        const double score = EquipStarUtil::affix_source_score(s.get());
        if (best == nullptr) {
            best = s.get();
            best_score = score;
            continue;
        }
        // The scores are sums of doubles, so equality is tested with a margin. For a score of 1.23
        // it is about 0.0000123, far below the 0.001 that separates a wrapper from an equal plain
        // piece.
        const double tolerance = std::max(0.00001, std::fabs(score) * 0.00001);
        if (std::fabs(score - best_score) < tolerance) {
            if (RandomNumberGenerator::global().randf() < 0.5) best = s.get();
        } else if (score > best_score) {
            best = s.get();
            best_score = score;
        }
    }
    return best;
}

} // namespace

int64_t EquipStarUtil::clamp_star(int64_t star_level) { return GearMath::clamp_int(star_level, 0, MAX_STAR); }

// Closed form of adding up get_star_increment_fraction for each star reached. Three stars, if
// MAX_STAR allows them, add BASE, BASE + GROWTH and BASE + 2 * GROWTH, which is 3 * BASE + 3 *
// GROWTH; the formula gives the same, as 3 * 2 / 2 = 3. Change both functions together or the step
// shown and the total drift apart.
double EquipStarUtil::get_stat_multiplier(int64_t star_level) {
    const double s = static_cast<double>(clamp_star(star_level));
    return 1.0 + s * STAR_BONUS_BASE + STAR_BONUS_GROWTH * s * (s - 1.0) / 2.0;
}

double EquipStarUtil::get_total_bonus_percent(int64_t star_level) {
    return (get_stat_multiplier(star_level) - 1.0) * 100.0;
}

// What the step to this star adds on its own: star 1 gives BASE, star 2 gives BASE + GROWTH. There
// is no upper limit here; the percent version returns 0 past MAX_STAR.
double EquipStarUtil::get_star_increment_fraction(int64_t star_level) {
    if (star_level <= 0) return 0.0;
    return STAR_BONUS_BASE + static_cast<double>(star_level - 1) * STAR_BONUS_GROWTH;
}

double EquipStarUtil::get_star_increment_percent(int64_t star_level) {
    if (star_level <= 0 || star_level > MAX_STAR) return 0.0;
    return get_star_increment_fraction(star_level) * 100.0;
}

// Rounds after multiplying and never returns less than 1, so a base value of 0 also comes out as
// 1. apply_star_to_float neither rounds nor applies that minimum.
int64_t EquipStarUtil::apply_star_to_int(int64_t value, int64_t star_level) {
    const int64_t v = GearMath::round_to_int(static_cast<double>(value) * get_stat_multiplier(star_level));
    return v < 1 ? 1 : v;
}

double EquipStarUtil::apply_star_to_float(double value, int64_t star_level) {
    return value * get_stat_multiplier(star_level);
}

int64_t EquipStarUtil::get_star_level(const ItemData* item) {
    return item != nullptr ? clamp_star(item->star_level) : 0;
}

namespace {
// One sign per star; a saved level far out of range must not build an endless row of signs.
std::string star_signs(int64_t star_level) {
    const int64_t signs = star_level < 16 ? star_level : 16;
    std::string stars;
    for (int64_t i = 0; i < signs; ++i) stars += "★";
    return stars;
}
} // namespace

// The leading space belongs to the suffix, so it can be appended directly to a name; without stars
// there is no stray space either.
std::string EquipStarUtil::format_star_suffix(int64_t star_level) {
    if (star_level <= 0) return "";
    return std::string(" ").append(star_signs(star_level));
}

std::string EquipStarUtil::append_star_to_name(const std::string& display_name, int64_t star_level) {
    if (display_name.empty() || star_level <= 0) return display_name;
    return display_name + format_star_suffix(star_level);
}

// Writes the level as a number, so unlike the row of signs it is not shortened: level 20 reads as
// 20 here but draws 16 signs.
std::string EquipStarUtil::format_star_label(int64_t star_level) {
    if (star_level <= 0) return GearText::tr("无★");
    return GearText::int_text(star_level) + "★ ";
}

std::string EquipStarUtil::format_star_stat_line(int64_t star_level) {
    if (star_level <= 0) return "";
    // The percentage is the total over all stars and uses the clamped level, so a level above
    // MAX_STAR shows the bonus of MAX_STAR.
    const int64_t percent = GearMath::round_to_int(get_total_bonus_percent(star_level));
    return GearText::tr_fmt("品质 : %s（属性 +%d%%）", {star_signs(star_level), GearText::int_text(percent)});
}

bool EquipStarUtil::can_star_upgrade_item(const ItemData* item) {
    if (item == nullptr) return false;
    if (!ItemDisplay::is_equip_item(item) && !ItemDisplay::is_tool_item(item)) return false;
    // Compares the stored level unclamped, so a negative level still counts as upgradable.
    return item->star_level < MAX_STAR;
}

// Two items can be matched when they share template path and clamped star; affix, power and
// enhance level are left out of the key, so pieces with different affixes get the same one. An
// empty key means the item has no known template.
std::string EquipStarUtil::get_fusion_match_key(const ItemData* item) {
    if (item == nullptr) return "";
    const std::string path = resolve_template_path(item);
    if (path.empty()) return "";
    return "star_fusion:" + path + ":" + GearText::int_text(clamp_star(item->star_level));
}

std::string EquipStarUtil::get_group_display_name(const ItemData* item) {
    return item != nullptr ? ItemDisplay::get_item_name(item) : "";
}

// Tries the recorded template path first, then the source path of a wrapped base item, then the
// item's own source path. The recorded path wins because built and duplicated items carry it
// explicitly. Can still return an empty string, which stops build_from.
std::string EquipStarUtil::resolve_template_path(const ItemData* item) {
    if (item == nullptr) return "";
    if (!item->template_item_path.empty()) return item->template_item_path;
    if (const ItemData* base = GearFields::wrapper_base(item)) {
        if (!base->get_source_path().empty()) return base->get_source_path();
    }
    return item->get_source_path();
}

std::string EquipStarUtil::resolve_affix_id(const ItemData* item) { return GearFields::resolve_affix_id(item); }

double EquipStarUtil::resolve_affix_power_mult(const ItemData* item) {
    return GearFields::resolve_affix_power_mult(item);
}

// Returns -1 for anything that is neither gear nor a wrapper, and build_with_affix treats a
// negative frame as nothing to copy.
int64_t EquipStarUtil::resolve_skin_frame(const ItemData* item) {
    if (!GearFields::is_gear(item) && !GearFields::is_wrapper(item)) return -1;
    return GearFields::own_runtime_skin_frame(item);
}

void EquipStarUtil::copy_star_from_source(ItemData* target, const ItemData* source) {
    if (target == nullptr || source == nullptr) return;
    target->star_level = clamp_star(source->star_level);
}

// Fills only an empty path, so a path that was recorded earlier is never replaced.
void EquipStarUtil::ensure_template_path(ItemData* item) {
    if (item == nullptr || !item->template_item_path.empty()) return;
    item->template_item_path = resolve_template_path(item);
}

// Makes the private copy that build_from works on. The template path is resolved from the original
// before copying and then written to the copy, so later lookups do not depend on where the copy
// came from.
std::shared_ptr<ItemData> EquipStarUtil::duplicate_material_snapshot(const ItemData* item) {
    if (item == nullptr) return nullptr;
    const std::string path = resolve_template_path(item);
    std::shared_ptr<ItemData> copy = item->duplicate_item(true);
    if (!path.empty()) copy->template_item_path = path;
    if (auto tool = dynamic_cast<ItemDataTool*>(copy.get())) {
        take_scene(tool, static_cast<const ItemDataTool*>(item));
    } else if (auto wrapper = dynamic_cast<ItemDataAffixedTool*>(copy.get())) {
        // The copy shares its wrapped tool with the original (often the packaged template): give it one
        // of its own before anything is written to it.
        if (wrapper->base_tool) {
            auto own = std::static_pointer_cast<ItemDataTool>(wrapper->base_tool->duplicate_item(true));
            // The scene is taken from the original's wrapped tool, in case the duplicate came back
            // without one.
            take_scene(own.get(), static_cast<const ItemDataAffixedTool*>(item)->base_tool.get());
            wrapper->base_tool = own;
        }
    } else if (auto equip_wrapper = dynamic_cast<ItemDataAffixedEquip*>(copy.get())) {
        if (equip_wrapper->base_equip)
            equip_wrapper->base_equip =
                std::static_pointer_cast<ItemDataEquip>(equip_wrapper->base_equip->duplicate_item(true));
    }
    return copy;
}

std::shared_ptr<ItemData> EquipStarUtil::build_upgraded_item(const ItemData* source) {
    if (source == nullptr) return nullptr;
    return build_from(std::vector<const ItemData*>{source});
}

// Ranks materials as affix donors. Power counts in full, each quench adds 0.01 and being a wrapper
// adds 0.001. Power 1.2 with three quenches scores 1.23 plain and 1.231 wrapped, so the wrapper
// wins; power 1.25 without quenches beats both. A power that is not finite counts as 1.0, since it
// could not be compared sensibly, and negative quench counts add nothing.
double EquipStarUtil::affix_source_score(const ItemData* item) {
    if (item == nullptr) return 0.0;
    double score = GearMath::finite_or(resolve_affix_power_mult(item), 1.0);
    score += 0.01 * static_cast<double>(std::max<int64_t>(0, item->forged_quench_count));
    if (GearFields::is_wrapper(item)) score += 0.001;
    return score;
}

std::shared_ptr<ItemData>
EquipStarUtil::build_upgraded_item_from_materials(const std::vector<std::shared_ptr<ItemData>>& materials) {
    std::vector<const ItemData*> list;
    list.reserve(materials.size());
    // These are borrowed pointers, valid while the caller's vector holds the items. Null entries
    // are passed along and dropped by build_from.
    for (const auto& m : materials) list.push_back(m.get());
    return build_from(list);
}

// Returns null when no usable material is left, the first one has no template path, or building
// fails. The materials are only read; the work is done on the snapshots.
std::shared_ptr<ItemData> EquipStarUtil::build_from(const std::vector<const ItemData*>& materials) {
    std::vector<std::shared_ptr<ItemData>> snapshots;
    snapshots.reserve(materials.size());
    for (const ItemData* m : materials) {
        if (m != nullptr) snapshots.push_back(duplicate_material_snapshot(m));
    }
    if (snapshots.empty()) return nullptr;
    // The first non-null material decides which template is built and from which star. `reference`
    // and `source` are raw pointers into `snapshots`, which must outlive them.
    const ItemData* reference = snapshots.front().get();
    const std::string path = resolve_template_path(reference);
    if (path.empty()) return nullptr;
    // The inner clamp repairs a stored level out of range before adding one, the outer keeps a
    // piece at MAX_STAR from going past it. A stored -3 becomes 0 and yields star 1.
    const int64_t star = clamp_star(clamp_star(reference->star_level) + 1);
    const ItemData* source = pick_affix_source(snapshots);
    std::shared_ptr<ItemData> out =
        source != nullptr ? build_with_affix(path, source, star) : build_plain(path, reference, star);
    if (!out) return nullptr;
    // A material carried an affix but the result came out without one: build once more from a source.
    if (resolve_affix_id(out.get()).empty()) {
        const ItemData* again = source != nullptr ? source : pick_affix_source(snapshots);
        if (again != nullptr) {
            if (auto retry = build_with_affix(path, again, star)) out = retry;
        }
    }
    // The enhance level is the highest among all materials, not a sum: 2, 5 and 3 give 5, subject
    // to clamp_level. This replaces the level copied from the single source, while the quench data
    // stays that of the source.
    int64_t enhance = 0;
    for (const auto& s : snapshots) enhance = std::max(enhance, s->enhance_level);
    out->enhance_level = EnhanceEconomy::clamp_level(enhance);
    ensure_template_path(out.get());
    // Repeated although build_with_affix has refreshed already, because the enhance level has
    // changed since.
    refresh_item_presentation(out.get());
    return out;
}

// Finds the name without affix prefix, so a new prefix can be put in front. Wrappers and templates
// return their stored name, other pieces prefer the name of their template, and only when that is
// not available is the prefix cut from the current name.
std::string EquipStarUtil::plain_base_name(const ItemData* item) {
    if (item == nullptr) return "";
    const bool tool = is_plain_tool(item);
    if (!tool && !is_plain_equip(item)) return item->name;
    if (item->is_template()) return item->name;
    if (std::shared_ptr<ItemData> templ = load_template(resolve_template_path(item))) {
        // A template of the other kind is ignored, so a tool never takes its name from an armour
        // template.
        const bool same_kind = tool ? is_plain_tool(templ.get()) : is_plain_equip(templ.get());
        if (same_kind && !templ->name.empty()) return templ->name;
    }
    std::string name = item->name;
    // Repeated prefixes are all removed: with prefix "AB", "ABABSword" becomes "Sword". A name
    // consisting of the prefix alone is kept, so the result does not turn empty.
    const std::string prefix = own_prefix(item);
    while (starts_with(name, prefix) && name.size() > prefix.size()) name = name.substr(prefix.size());
    return name;
}

// Recomputes the stored display fields from the item's current data; call it after changing affix,
// star or enhance level. Wrappers get name, description, icon and value, plain pieces only a name.
void EquipStarUtil::refresh_item_presentation(ItemData* item) {
    if (item == nullptr) return;
    if (auto tool = dynamic_cast<ItemDataAffixedTool*>(item)) {
        // Without a wrapped item the stored fields are left as they are.
        if (tool->base_tool == nullptr) return;
        tool->name = tool->get_full_name();
        tool->description = tool->get_tooltip_description();
        tool->texture = tool->get_icon_texture();
        tool->value = tool->get_item_value();
    } else if (auto equip = dynamic_cast<ItemDataAffixedEquip*>(item)) {
        if (equip->base_equip == nullptr) return;
        equip->name = equip->get_full_name();
        equip->description = equip->get_tooltip_description();
        equip->texture = equip->get_icon_texture();
        equip->value = equip->get_item_value();
    } else if (auto plain_tool = dynamic_cast<ItemDataTool*>(item)) {
        // A stamped presentation and templates keep their name. For other pieces the name is
        // rebuilt from the bare base name, so refreshing again does not pile up prefixes.
        if (plain_tool->presentation_stamped || item->is_template()) return;
        item->name = ToolAffix::format_item_name(plain_base_name(item), plain_tool->affix_id);
    } else if (auto plain_equip = dynamic_cast<ItemDataEquip*>(item)) {
        if (plain_equip->presentation_stamped || item->is_template()) return;
        item->name = EquipAffix::format_item_name(plain_base_name(item), plain_equip->affix_id);
    }
}
