/*
 * Makes a wrapper item, which pairs a base piece with an affix, read and act like a finished piece
 * of gear. Texts and value are worked out on request from the pristine base, through private
 * helpers that take that base as an argument. The resolve methods duplicate the base, stamp the
 * wrapper's affix, skin, quenching, stars and enhance level on the copy, and then fill in its
 * name, description and value. Using a tool wrapper equips such a copy. Tools and armour share the
 * function templates at the top.
 */
#include "src/resources/items/gear/item_data_affixed.hpp"

#include "engine/core/log.hpp"
#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/gear/gear_math.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/items/item_templates.hpp"

namespace {

template <class T>
std::shared_ptr<T> template_as(const std::string& path, const char* who) {
    // A path that is empty or not an item template's is no error here: the null makes
    // get_pristine_base fall back to the embedded base.
    if (path.empty() || !ItemTemplates::is_item_template_path(path)) return nullptr;
    return ItemTemplates::load_as<T>(path, who);
}

// Gives the name before an affix is added: the pristine base's, then the embedded base's, then the
// wrapper's own, passing over an empty name in the first two.
template <class Base>
std::string pristine_name(const std::shared_ptr<Base>& pristine, const std::shared_ptr<Base>& embedded,
                          const std::string& own) {
    if (pristine != nullptr && !pristine->name.empty()) return pristine->name;
    if (embedded != nullptr && !embedded->name.empty()) return embedded->name;
    return own;
}

// The value of an affixed piece: its pristine template's value through the affix, then its stars.
template <class Affix, class Wrapper, class Base>
int64_t affixed_value(const Wrapper& wrapper, const Base& pristine) {
    const double power = GearMath::finite_power(wrapper.affix_power_mult);
    // The enhance level plays no part in the value.
    return EquipStarUtil::apply_star_to_int(Affix::get_modified_value(pristine.value, wrapper.affix_id, power),
                                            wrapper.star_level);
}

// The icon of a wrapper: its embedded base's picture, else its own.
template <class Base>
std::string base_icon(const std::shared_ptr<Base>& base, const std::string& own) {
    return base != nullptr && !base->texture.empty() ? base->texture : own;
}

// What a wrapper's resolved copy takes over from the wrapper: the affix and its power, the skin, the
// quenching, stars and enhance level; the copy's texts are stamped.
template <class Wrapper, class Copy>
void stamp_affixed_copy(const Wrapper& wrapper, Copy& copy) {
    copy.affix_id = wrapper.affix_id;
    // NaN or an infinity becomes 1.0, but 0.5 stays 0.5.
    copy.affix_power_mult = GearMath::finite_power(wrapper.affix_power_mult);
    // A negative frame means the wrapper has no skin of its own, so the copy keeps the frame it
    // was duplicated with.
    if (wrapper.runtime_skin_frame >= 0) copy.runtime_skin_frame = wrapper.runtime_skin_frame;
    // Makes ItemDataEquip's name and value getters return the stored fields, so that affix and
    // stars are not applied twice. Defence is not scaled here; get_effective_defence still works
    // it out from the affix, stars and enhance level copied over.
    copy.presentation_stamped = true;
    copy.forged_quench_count = wrapper.forged_quench_count;
    copy.forged_quench_bonuses = wrapper.forged_quench_bonuses;
    copy.star_level = wrapper.star_level;
    copy.enhance_level = wrapper.enhance_level;
}

} // namespace

// ---- tools ---------------------------------------------------------------------------------------------

std::shared_ptr<ItemDataTool> ItemDataAffixedTool::get_pristine_base() const {
    auto templ = template_as<ItemDataTool>(template_item_path, "ItemDataAffixedTool");
    return templ != nullptr ? templ : base_tool;
}

// The public getters fetch the pristine base on each call, while resolve_tool fetches it once and
// hands it to the same helpers.
std::string ItemDataAffixedTool::get_full_name() const { return _full_name(get_pristine_base()); }

std::string ItemDataAffixedTool::_full_name(const std::shared_ptr<ItemDataTool>& pristine) const {
    // Without an embedded base the wrapper's own name is used, even if its template could be
    // loaded.
    if (base_tool == nullptr) return name;
    return ToolAffix::format_item_name(pristine_name(pristine, base_tool, name), affix_id);
}

int64_t ItemDataAffixedTool::get_item_value() const { return _item_value(get_pristine_base()); }

int64_t ItemDataAffixedTool::_item_value(const std::shared_ptr<ItemDataTool>& pristine) const {
    if (base_tool == nullptr || pristine == nullptr) return value;
    return affixed_value<ToolAffix>(*this, *pristine);
}

std::string ItemDataAffixedTool::get_icon_texture() const { return base_icon(base_tool, texture); }

std::string ItemDataAffixedTool::get_tooltip_description() const { return _tooltip_description(get_pristine_base()); }

std::string ItemDataAffixedTool::_tooltip_description(const std::shared_ptr<ItemDataTool>& pristine) const {
    if (base_tool == nullptr || pristine == nullptr) return description;
    return ToolAffix::build_full_description(pristine.get(), affix_id, GearMath::finite_power(affix_power_mult),
                                             forged_quench_count);
}

std::shared_ptr<ItemDataTool> ItemDataAffixedTool::resolve_tool() const {
    if (base_tool == nullptr) {
        push_error("ItemDataAffixedTool missing base_tool");
        return nullptr;
    }
    // Cannot be null here, since base_tool is set and serves as the fallback.
    auto pristine = get_pristine_base();
    // The writes below go to a duplicate, so the template or embedded base keeps its own name,
    // value and affix.
    auto copy = std::static_pointer_cast<ItemDataTool>(pristine->duplicate_item(true));
    // The wrapper's path wins over the base's source path; if both are empty, the copy keeps the
    // path it came with.
    if (!template_item_path.empty()) {
        copy->template_item_path = template_item_path;
    } else if (!pristine->get_source_path().empty()) {
        copy->template_item_path = pristine->get_source_path();
    }
    copy->ensure_runtime_tool_scene_binding(pristine.get());
    stamp_affixed_copy(*this, *copy);
    // These three are worked out from the pristine base, not from the stamped copy, so that affix
    // and stars count once.
    copy->name = _full_name(pristine);
    copy->description = _tooltip_description(pristine);
    copy->value = _item_value(pristine);
    return copy;
}

void ItemDataAffixedTool::use(ItemUseTarget* target) {
    if (target == nullptr || !target->is_player()) return;
    std::shared_ptr<ItemDataTool> copy = resolve_tool();
    if (copy == nullptr) {
        // A wrapper without its base wields as the bare hand.
        target->equip_hand();
        return;
    }
    target->equip_tool(copy, std::static_pointer_cast<ItemData>(shared_from_this()));
}

// ---- armour --------------------------------------------------------------------------------------------

std::shared_ptr<ItemDataEquip> ItemDataAffixedEquip::get_pristine_base() const {
    auto templ = template_as<ItemDataEquip>(template_item_path, "ItemDataAffixedEquip");
    return templ != nullptr ? templ : base_equip;
}

std::string ItemDataAffixedEquip::get_full_name() const { return _full_name(get_pristine_base()); }

std::string ItemDataAffixedEquip::_full_name(const std::shared_ptr<ItemDataEquip>& pristine) const {
    if (base_equip == nullptr) return name;
    return EquipAffix::format_item_name(pristine_name(pristine, base_equip, name), affix_id);
}

int64_t ItemDataAffixedEquip::get_item_value() const { return _item_value(get_pristine_base()); }

int64_t ItemDataAffixedEquip::_item_value(const std::shared_ptr<ItemDataEquip>& pristine) const {
    if (base_equip == nullptr || pristine == nullptr) return value;
    return affixed_value<EquipAffix>(*this, *pristine);
}

std::string ItemDataAffixedEquip::get_icon_texture() const { return base_icon(base_equip, texture); }

std::string ItemDataAffixedEquip::get_tooltip_description() const { return _tooltip_description(get_pristine_base()); }

std::string ItemDataAffixedEquip::_tooltip_description(const std::shared_ptr<ItemDataEquip>& pristine) const {
    if (base_equip == nullptr || pristine == nullptr) return description;
    // Unlike the tool twin, the armour text takes no quench count.
    return EquipAffix::build_full_description(pristine.get(), affix_id, GearMath::finite_power(affix_power_mult));
}

// Follows the steps of resolve_tool, but sets no template path and binds no scene.
std::shared_ptr<ItemDataEquip> ItemDataAffixedEquip::resolve_equip() const {
    if (base_equip == nullptr) {
        push_error("ItemDataAffixedEquip missing base_equip");
        return nullptr;
    }
    auto pristine = get_pristine_base();
    auto copy = std::static_pointer_cast<ItemDataEquip>(pristine->duplicate_item(true));
    stamp_affixed_copy(*this, *copy);
    copy->name = _full_name(pristine);
    copy->description = _tooltip_description(pristine);
    copy->value = _item_value(pristine);
    return copy;
}
