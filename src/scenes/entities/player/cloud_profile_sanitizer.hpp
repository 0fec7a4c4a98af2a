#pragma once
// A downloaded cloud profile is outside input. Before it can become the stored profile every value the
// player manager and the inventories read is brought into its range, wrongly typed values are dropped,
// saved slots may name items only by packaged item template paths, and a profile whose shape no real game
// produces (slot lists longer than any inventory can grow) is refused as a whole.

#include <cstdint>
#include <string>

#include "engine/core/json.hpp"
#include "src/resources/save/profile_keys.hpp"

class CloudProfileSanitizer {
public:
    // Bounds. No inventory grows past MAX_SLOTS; the wallet and the records stay far below the others.
    static constexpr int64_t MAX_SLOTS = ProfileKeys::MAX_INVENTORY_SLOTS;
    static constexpr int64_t MAX_COINS = 1'000'000'000'000;
    static constexpr int64_t MAX_RECORD = 1'000'000'000;
    static constexpr int64_t MAX_STACK_QUANTITY = 1'000'000;
    static constexpr int64_t MAX_LIST_ENTRIES = 10000;
    static constexpr int64_t MAX_KEY_LENGTH = 256;
    static constexpr double MAX_PERCENT = 10000.0;
    static constexpr double MAX_ATTACK_BONUS = 1'000'000.0;
    static constexpr int64_t MAX_HEALTH_FLAT = 10'000'000;
    static constexpr int64_t HEAVEN_MAX_LEVEL = 200;

    struct Result {
        bool ok = false;
        std::string reason;         // why the profile was refused ("" when ok)
        int64_t changed_values = 0; // values clamped, retyped or dropped
        int64_t dropped_slots = 0;  // saved slots emptied because they named no packaged item
    };

    // Sanitises `profile` in place. On refusal the profile is left as it was.
    static Result sanitize(Json& profile);

    // One saved slot list: entries that are not objects, or that name an item by anything but a packaged
    // item template path, become empty slots; quantities are clamped. Answers the number emptied.
    static int64_t sanitize_slot_list(Json& slots);
};
