// The forged and reforged items, and the plain texts of affixes and quenches.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/gear/forge_quality.hpp"
#include "src/resources/items/gear/forge_recipe.hpp"
#include "src/resources/items/gear/gear_fields.hpp"
#include "src/resources/items/gear/gear_text.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"

namespace {

constexpr const char* WHO = "ForgeQuality";

template <class T>
std::shared_ptr<T> load_packaged(const std::string& path) {
    // The path has to pass the template check before anything is loaded. Null covers an empty
    // path, a refused path and a template of another kind alike, so callers need only one test.
    if (path.empty() || !ItemTemplates::is_item_template_path(path)) return nullptr;
    return ItemTemplates::load_as<T>(path, WHO);
}

// The source's skin frame when set, else -1.
int64_t skin_frame_of(const ItemData* source) {
    // Folds every negative value into -1, so "not set" has a single form in the items built below.
    const int64_t frame = GearFields::own_runtime_skin_frame(source);
    return frame >= 0 ? frame : -1;
}

// A fresh, affix-free copy of the item an owned piece goes back to.
template <class Base>
std::shared_ptr<Base> pristine_base(const ItemData* source) {
    // Tries three sources in order: the packaged template, the base inside a wrapper, and the
    // piece itself. The later ones keep an item reforgeable when its template does not load as
    // Base.
    const std::string path = ForgeQuality::get_reforge_template_path(source);
    std::shared_ptr<Base> out;
    if (auto templ = load_packaged<Base>(path)) {
        out = std::static_pointer_cast<Base>(templ->duplicate_item(true));
        out->template_item_path = path;
    } else if (const ItemData* base = GearFields::wrapper_base(source); dynamic_cast<const Base*>(base) != nullptr) {
        // The dynamic_cast in the condition makes this static cast valid, and it also covers a
        // missing base, since casting a null pointer gives null.
        out = std::static_pointer_cast<Base>(base->duplicate_item(true));
    } else if (dynamic_cast<const Base*>(source) != nullptr) {
        out = std::static_pointer_cast<Base>(source->duplicate_item(true));
    } else {
        return nullptr;
    }
    // Clears the affix on the copy, so the template, the wrapper's base and the owned piece keep
    // theirs. For a piece copied from itself this is what removes the old affix.
    out->affix_id.clear();
    out->affix_power_mult = 1.0;
    return out;
}

// Call it last, once base, affix and power are set, because the name, description, icon and value
// are worked out from them.
void stamp_wrapper(ItemData* item) { EquipStarUtil::refresh_item_presentation(item); }

} // namespace

// The bonuses count only through the affix power: without an affix they are ignored, and neither
// list nor count is written to the new item. apply_quench_metadata is what stores those.
std::shared_ptr<ItemData> ForgeQuality::build_result_item(const ForgeRecipe* recipe, const std::string& affix_id,
                                                          const std::vector<double>& quench_bonuses) {
    if (recipe == nullptr) return nullptr;
    const double power = get_affix_power_mult(quench_bonuses);
    if (recipe->is_weapon) {
        auto base = load_packaged<ItemDataTool>(recipe->base_item_path);
        if (!base) return nullptr;
        if (affix_id.empty()) {
            // A plain product gets a copy of its own because its template path is written next,
            // and the loaded template must stay as it is.
            auto copy = base->duplicate_item(true);
            copy->template_item_path = recipe->base_item_path;
            return copy;
        }
        // The wrapper only reads its base; every field it sets is its own.
        auto wrapper = std::make_shared<ItemDataAffixedTool>();
        wrapper->base_tool = base;
        wrapper->template_item_path = recipe->base_item_path;
        wrapper->affix_id = affix_id;
        wrapper->affix_power_mult = power;
        stamp_wrapper(wrapper.get());
        return wrapper;
    }
    // Everything that is not a weapon recipe is loaded as equipment, with the same two outcomes as
    // above: a plain copy without an affix, a wrapper with one.
    auto base = load_packaged<ItemDataEquip>(recipe->base_item_path);
    if (!base) return nullptr;
    if (affix_id.empty()) {
        auto copy = base->duplicate_item(true);
        copy->template_item_path = recipe->base_item_path;
        return copy;
    }
    auto wrapper = std::make_shared<ItemDataAffixedEquip>();
    wrapper->base_equip = base;
    wrapper->template_item_path = recipe->base_item_path;
    wrapper->affix_id = affix_id;
    wrapper->affix_power_mult = power;
    stamp_wrapper(wrapper.get());
    return wrapper;
}

// The recorded template path wins over file paths, because a copied or built item may have no file
// of its own. Next comes the file of a wrapper's base, then the file of a piece of gear. An empty
// result is possible, and pristine_base then falls back to copying what the item holds.
std::string ForgeQuality::get_reforge_template_path(const ItemData* source) {
    if (source == nullptr) return "";
    if (!source->template_item_path.empty()) return source->template_item_path;
    if (const ItemData* base = GearFields::wrapper_base(source)) {
        if (!base->get_source_path().empty()) return base->get_source_path();
    }
    if (GearFields::is_gear(source)) return source->get_source_path();
    return "";
}

// Reads everything from the source and changes only the new item, so the caller still has the old
// piece if null comes back. As in build_result_item, the bonuses set only the wrapper's power.
std::shared_ptr<ItemData> ForgeQuality::build_reforge_item(const ItemData* source_item, const std::string& affix_id,
                                                           const std::vector<double>& quench_bonuses) {
    if (source_item == nullptr) return nullptr;
    const double power = get_affix_power_mult(quench_bonuses);
    const int64_t frame = skin_frame_of(source_item);
    // A plain piece and its wrapper are separate classes, so both are tested; either leads to the
    // same kind of result.
    const bool tool = dynamic_cast<const ItemDataTool*>(source_item) != nullptr ||
                      dynamic_cast<const ItemDataAffixedTool*>(source_item) != nullptr;
    const bool equip = dynamic_cast<const ItemDataEquip*>(source_item) != nullptr ||
                       dynamic_cast<const ItemDataAffixedEquip*>(source_item) != nullptr;
    std::shared_ptr<ItemData> out;
    if (tool) {
        auto base = pristine_base<ItemDataTool>(source_item);
        if (!base) return nullptr;
        const std::string path = get_reforge_template_path(source_item);
        if (affix_id.empty()) {
            base->template_item_path = path;
            // The skin frame has to be carried over by hand, since a base made from the template
            // knows nothing of the owned piece's look.
            base->runtime_skin_frame = frame;
            out = base;
        } else {
            auto wrapper = std::make_shared<ItemDataAffixedTool>();
            // The base was stripped of its affix, so the new affix and its power sit on the
            // wrapper alone and are not counted twice.
            wrapper->base_tool = base;
            wrapper->template_item_path = path;
            wrapper->affix_id = affix_id;
            wrapper->affix_power_mult = power;
            wrapper->runtime_skin_frame = frame;
            out = wrapper;
        }
    } else if (equip) {
        auto base = pristine_base<ItemDataEquip>(source_item);
        if (!base) return nullptr;
        if (affix_id.empty()) {
            base->template_item_path = source_item->template_item_path;
            base->runtime_skin_frame = frame;
            out = base;
        } else {
            auto wrapper = std::make_shared<ItemDataAffixedEquip>();
            wrapper->base_equip = base;
            wrapper->template_item_path = !source_item->template_item_path.empty()
                                              ? source_item->template_item_path
                                              : get_reforge_template_path(source_item);
            wrapper->affix_id = affix_id;
            wrapper->affix_power_mult = power;
            wrapper->runtime_skin_frame = frame;
            out = wrapper;
        }
    } else {
        return nullptr;
    }
    // Stars and enhance level have to be set before the refresh at the end, which recomputes the
    // name and, for a wrapper, the other texts and the value.
    EquipStarUtil::copy_star_from_source(out.get(), source_item);
    if (out->template_item_path.empty()) out->template_item_path = source_item->template_item_path;
    // Brings a damaged level back into range: 20 becomes 15 and -3 becomes 0.
    out->enhance_level = std::clamp<int64_t>(source_item->enhance_level, 0, 15);
    EquipStarUtil::refresh_item_presentation(out.get());
    return out;
}

std::string ForgeQuality::format_affix_name(const std::string& affix_id, bool is_weapon) {
    // Returns before the prefix lookup, so an item without an affix shows its own translated text
    // instead of a bare noun.
    if (affix_id.empty()) return GearText::tr("无词条");
    const std::string prefix = is_weapon ? ToolAffix::get_prefix(affix_id) : EquipAffix::get_prefix(affix_id);
    // Prefix and base are joined as item names are, in the player's language ("Light Weapon").
    return ItemDisplay::localize_name(prefix + (is_weapon ? "武器" : "装备"));
}

std::string ForgeQuality::format_quench_bonus_pct(double bonus) {
    char text[48];
    // The plus flag prints a sign for gains too, so 0 reads "+0.00%" and -0.05 reads "-5.00%". A
    // bonus that is not finite prints as zero, and snprintf cuts an extremely large number short
    // instead of overrunning the buffer.
    std::snprintf(text, sizeof text, "%+.2f%%", std::isfinite(bonus) ? bonus * 100.0 : 0.0);
    return text;
}

std::string ForgeQuality::format_affix_power_bonus_pct(double power_mult) {
    // Takes the neutral 1 off first, so a power of 1 reads "+0.00%" and 0.9 reads "-10.00%".
    const double pct = std::isfinite(power_mult) ? (power_mult - 1.0) * 100.0 : 0.0;
    char text[48];
    std::snprintf(text, sizeof text, "%+.2f%%", pct);
    return text;
}

namespace {
// Count and percentage come from the same list, so they cannot disagree: {0.2, 0.3} shows 2
// quenches and +50.00%. Callers leave the line out for an empty list.
std::string quench_line(const std::vector<double>& bonuses) {
    return GearText::tr_fmt("淬火×%d 词条强化 %s",
                            {GearText::int_text(static_cast<int64_t>(bonuses.size())),
                             ForgeQuality::format_affix_power_bonus_pct(ForgeQuality::get_affix_power_mult(bonuses))});
}
} // namespace

std::string ForgeQuality::format_item_quench_detail(const ItemData* item) {
    if (item == nullptr) return "";
    // Uses the resolved list rather than the stored fields, so an item that has only a raised
    // power gets a line as well: 1.6 shows 3 quenches and +60.00%. The percentage is the sum of
    // that list, not the power stored on the item.
    const std::vector<double> bonuses = resolve_item_quench_bonuses(item);
    if (bonuses.empty()) return "";
    return quench_line(bonuses);
}

// Takes the bonuses as given, without cleaning or capping them, so the text matches the list the
// caller holds.
std::string ForgeQuality::get_affix_hint(const std::string& affix_id, bool is_weapon,
                                         const std::vector<double>& quench_bonuses) {
    // Without an affix only the hint about the strikes still needed is shown, even when bonuses
    // are passed in.
    if (affix_id.empty())
        return GearText::tr_fmt("尚未获得词条（敲满本段 %d 次后，每次敲击随机获取）",
                                {GearText::int_text(STRIKES_PER_QUENCH)});
    const double power = get_affix_power_mult(quench_bonuses);
    const std::string summary =
        is_weapon ? ToolAffix::get_stat_summary(affix_id, power, static_cast<int64_t>(quench_bonuses.size()))
                  : EquipAffix::get_stat_summary(affix_id, power);
    std::string text = GearText::tr_fmt("当前词条：%s\n%s", {format_affix_name(affix_id, is_weapon), summary});
    if (!quench_bonuses.empty()) text.append("\n").append(quench_line(quench_bonuses));
    return text;
}
