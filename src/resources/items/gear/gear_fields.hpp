#pragma once

#include <cstdint>
#include <string>

class ItemData;

// Uniform access to the affix fields that tools, equipment and the two affixed wrappers each
// carry. Plain items answer the neutral values.
class GearFields {
public:
    static bool is_gear(const ItemData* item);
    static bool is_wrapper(const ItemData* item);
    // The item's own fields.
    static std::string own_affix_id(const ItemData* item);
    static double own_affix_power(const ItemData* item);
    static void set_own_affix_power(ItemData* item, double power);
    static void set_own_affix_id(ItemData* item, const std::string& affix_id);
    static int64_t own_runtime_skin_frame(const ItemData* item);
    static void set_own_runtime_skin_frame(ItemData* item, int64_t frame);
    // The wrapper's own affix id, else its base's; a plain piece's own id; else empty.
    static std::string resolve_affix_id(const ItemData* item);
    // The wrapper's power when its id is set, else the base's when the base's id is set; a plain
    // piece's own power; else 1.0.
    static double resolve_affix_power_mult(const ItemData* item);
    // The base template of a wrapper, else none.
    static const ItemData* wrapper_base(const ItemData* item);
};
