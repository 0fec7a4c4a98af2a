#pragma once
// ItemTooltipContent: the texts of an item tooltip's rows, worked out from the item, the slot that holds
// it and the lock flag, without any node. The tooltip panel (item_tooltip.hpp) shows them; an empty text
// is a hidden row. Every number is held to what a player can read: no "nan", no negative count, stars
// 0 to 3, enhance levels 0 to 15.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.hpp"

class ItemData;
class SlotData;
class ItemTooltipSources;

struct ItemTooltipContent {
    // The kinds in the order they are tested; the first that matches decides the stat rows.
    enum class Kind {
        NONE,
        AFFIXED_TOOL,
        TOOL,
        FOOD,
        BUFF,
        PEEK_EYE,
        CONSUMABLE,
        AFFIXED_EQUIP,
        EQUIP,
        FISH,
        BAIT,
        PLACEABLE,
        OTHER,
    };
    struct SetRow {
        std::string text;
        Color color{1, 1, 1, 1};
    };

    Kind kind = Kind::NONE;
    // A tool kind whose item is a fishing rod.
    bool is_rod = false;
    std::string name;
    std::string type;
    Color type_color{0.7f, 0.7f, 0.75f, 1.0f};
    std::string description;
    bool show_separator = false;
    bool show_stats = false;
    // Armour shows its defence line first in the stats block.
    bool defence_first = false;
    std::string damage;
    std::string speed;
    std::string range;
    std::vector<SetRow> set_rows;
    std::string efficiency;
    std::string defence;
    std::string value;

    // Nothing (kind NONE) without an item.
    static ItemTooltipContent build(const ItemData* item, bool is_locked = false, const SlotData* slot = nullptr);

    // ---- number forms -----------------------------------------------------------------------------
    // A whole number when the time is whole, else to 0.1 ("3", "2.5"); 0 for a time that is not finite
    // or below 0.
    static std::string seconds(double value);
    // Rounded to 0.01 with at least one decimal ("1.0", "1.15"); 0 for non-finite or negative values.
    static std::string to_hundredths(double value);
    static std::string to_tenths(double value);
    // The fraction as a whole percent.
    static std::string percent(double fraction);
};
