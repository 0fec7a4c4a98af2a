#pragma once
// The player's pets as records: one owned pet (PetInstanceData), one egg lying in an incubation slot
// (PetEggInstanceData), and the text helpers the pet rules share (translation with the Chinese text as
// the fallback, the id scheme). The records are small shared values: the collection, the workshop's
// selection and a follower in the world may hold the same pet, so a change made through one is seen
// by all.
//
// Ids are "<microseconds since start>_<random 32-bit number>", compared whole and never parsed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"

class PetSpeciesData;

namespace PetText {
// The translation of `key`, else the key itself.
std::string tr(const std::string& key);
// The translation of `key` with its {0}-style (or printf-style) placeholders filled by `args`.
std::string fmt(const std::string& key, const std::vector<std::string>& args);
// A fresh id "%d_%d" (monotonic microseconds, random unsigned 32-bit number).
std::string new_id();
// A number without a trailing ".0" (12.75 stays, 13.0 becomes "13").
std::string number(double value);
} // namespace PetText

class PetInstanceData {
public:
    // A saved level or XP beyond these is held at them: no sum over a collection can overflow.
    static constexpr int64_t LEVEL_CEILING = 100000;
    static constexpr int64_t XP_CEILING = int64_t(1) << 50;
    static constexpr int64_t MAX_STAR = 3;

    std::string instance_id;
    std::string species_id;
    int64_t level = 1;
    // Every XP point the pet holds, counted from level 1 (a running total).
    int64_t current_xp = 0;
    std::string nickname;
    int64_t star_level = 0;

    // The nickname, else the species' display name translated, else the species id, else "宠物".
    std::string get_display_name(const PetSpeciesData* species = nullptr) const;
    Json to_dict() const;
    // Any shape: missing keys take their defaults, levels at least 1, XP at least 0, stars 0..3, reals
    // cut toward zero, numbers beyond the ceilings held at them.
    static std::shared_ptr<PetInstanceData> from_dict(const Json& data);
};

class PetEggInstanceData {
public:
    std::string egg_id;
    std::string species_id;

    Json to_dict() const;
    static std::shared_ptr<PetEggInstanceData> from_dict(const Json& data);
};

using PetRef = std::shared_ptr<PetInstanceData>;
using PetEggRef = std::shared_ptr<PetEggInstanceData>;
