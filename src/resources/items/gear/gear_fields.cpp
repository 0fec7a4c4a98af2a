/*
 * Reads and writes the affix id, affix power and skin frame of an item whose class is known only
 * at run time. The fields are reached through four separate classes, so the accessors try these in
 * turn with dynamic_cast. The own_ functions touch just the object given, while the resolve_
 * functions also look through a wrapper at its embedded base. A null item fails the casts and so
 * reads as a plain item.
 */
#include "src/resources/items/gear/gear_fields.hpp"

#include "src/resources/items/gear/item_data_affixed.hpp"

// Wrappers derive from ItemData directly, so they do not count as gear here; is_wrapper answers
// for them.
bool GearFields::is_gear(const ItemData* item) {
    return dynamic_cast<const ItemDataTool*>(item) != nullptr || dynamic_cast<const ItemDataEquip*>(item) != nullptr;
}

bool GearFields::is_wrapper(const ItemData* item) {
    return dynamic_cast<const ItemDataAffixedTool*>(item) != nullptr ||
           dynamic_cast<const ItemDataAffixedEquip*>(item) != nullptr;
}

std::string GearFields::own_affix_id(const ItemData* item) {
    if (auto t = dynamic_cast<const ItemDataTool*>(item)) return t->affix_id;
    if (auto e = dynamic_cast<const ItemDataEquip*>(item)) return e->affix_id;
    if (auto at = dynamic_cast<const ItemDataAffixedTool*>(item)) return at->affix_id;
    if (auto ae = dynamic_cast<const ItemDataAffixedEquip*>(item)) return ae->affix_id;
    return "";
}

double GearFields::own_affix_power(const ItemData* item) {
    if (auto t = dynamic_cast<const ItemDataTool*>(item)) return t->affix_power_mult;
    if (auto e = dynamic_cast<const ItemDataEquip*>(item)) return e->affix_power_mult;
    if (auto at = dynamic_cast<const ItemDataAffixedTool*>(item)) return at->affix_power_mult;
    if (auto ae = dynamic_cast<const ItemDataAffixedEquip*>(item)) return ae->affix_power_mult;
    return 1.0;
}

// Stores the power as given, non-finite or below 1 included; a plain item is left as it is.
void GearFields::set_own_affix_power(ItemData* item, double power) {
    if (auto t = dynamic_cast<ItemDataTool*>(item))
        t->affix_power_mult = power;
    else if (auto e = dynamic_cast<ItemDataEquip*>(item))
        e->affix_power_mult = power;
    else if (auto at = dynamic_cast<ItemDataAffixedTool*>(item))
        at->affix_power_mult = power;
    else if (auto ae = dynamic_cast<ItemDataAffixedEquip*>(item))
        ae->affix_power_mult = power;
}

void GearFields::set_own_affix_id(ItemData* item, const std::string& affix_id) {
    if (auto t = dynamic_cast<ItemDataTool*>(item))
        t->affix_id = affix_id;
    else if (auto e = dynamic_cast<ItemDataEquip*>(item))
        e->affix_id = affix_id;
    else if (auto at = dynamic_cast<ItemDataAffixedTool*>(item))
        at->affix_id = affix_id;
    else if (auto ae = dynamic_cast<ItemDataAffixedEquip*>(item))
        ae->affix_id = affix_id;
}

int64_t GearFields::own_runtime_skin_frame(const ItemData* item) {
    if (auto t = dynamic_cast<const ItemDataTool*>(item)) return t->runtime_skin_frame;
    if (auto e = dynamic_cast<const ItemDataEquip*>(item)) return e->runtime_skin_frame;
    if (auto at = dynamic_cast<const ItemDataAffixedTool*>(item)) return at->runtime_skin_frame;
    if (auto ae = dynamic_cast<const ItemDataAffixedEquip*>(item)) return ae->runtime_skin_frame;
    // A negative frame means no skin is set; frame 0 is a real one.
    return -1;
}

void GearFields::set_own_runtime_skin_frame(ItemData* item, int64_t frame) {
    if (auto t = dynamic_cast<ItemDataTool*>(item))
        t->runtime_skin_frame = frame;
    else if (auto e = dynamic_cast<ItemDataEquip*>(item))
        e->runtime_skin_frame = frame;
    else if (auto at = dynamic_cast<ItemDataAffixedTool*>(item))
        at->runtime_skin_frame = frame;
    else if (auto ae = dynamic_cast<ItemDataAffixedEquip*>(item))
        ae->runtime_skin_frame = frame;
}

// The pointer is borrowed from the wrapper's shared pointer, so it is valid only while something
// keeps that base alive. A wrapper without a base gives null too.
const ItemData* GearFields::wrapper_base(const ItemData* item) {
    if (auto at = dynamic_cast<const ItemDataAffixedTool*>(item)) return at->base_tool.get();
    if (auto ae = dynamic_cast<const ItemDataAffixedEquip*>(item)) return ae->base_equip.get();
    return nullptr;
}

std::string GearFields::resolve_affix_id(const ItemData* item) {
    if (is_wrapper(item)) {
        std::string own = own_affix_id(item);
        if (!own.empty()) return own;
        const ItemData* base = wrapper_base(item);
        return base != nullptr ? own_affix_id(base) : std::string();
    }
    if (is_gear(item)) return own_affix_id(item);
    return "";
}

double GearFields::resolve_affix_power_mult(const ItemData* item) {
    if (is_wrapper(item)) {
        // The power has to come from the same object as the id. Say the wrapper has no id and
        // power 2.0, and its base has an id and power 1.5: the answer is 1.5, and with both ids
        // empty it is 1.0.
        if (!own_affix_id(item).empty()) return own_affix_power(item);
        const ItemData* base = wrapper_base(item);
        if (base != nullptr && !own_affix_id(base).empty()) return own_affix_power(base);
        return 1.0;
    }
    // A plain piece gives its power even when its id is empty, unlike a wrapper.
    if (is_gear(item)) return own_affix_power(item);
    return 1.0;
}
