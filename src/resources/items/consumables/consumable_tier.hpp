#pragma once

#include <cstdint>
#include <string>

// The strength scale of consumables, in rising order.
class ConsumableTier {
public:
    enum Tier : int64_t {
        COMMON = 0,
        ADVANCED = 1,
        PREMIUM = 2,
        SACRED = 3,
        DAZZLING = 4,
        MYSTERIOUS = 5,
    };

    // The translated display name; the translation of "未知" outside the table.
    static std::string display_name(int64_t tier);
    // The untranslated display name (the translation key).
    static std::string raw_display_name(int64_t tier);
    static int64_t power(int64_t tier) { return tier; }
    // A saved or templated value as a tier; outside values are kept as they are so that the
    // display name shows them as unknown.
    static Tier from_int(int64_t value) { return static_cast<Tier>(value); }
};
