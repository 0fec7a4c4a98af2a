#pragma once
// What the world chests' contents share: 32 optional slots, the placement of a slot (up to 12 uniform
// draws of a position, then the lowest free one; nothing when all are used) and the gear copies whose
// template path names the template they came from.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class ItemData;
class RandomNumberGenerator;
class SlotData;

namespace ChestSlots {
inline constexpr int SLOT_COUNT = 32;
inline constexpr int PLACE_DRAWS = 12;
using Slots = std::vector<std::shared_ptr<SlotData>>;

struct Chest {
    Slots slots = Slots(SLOT_COUNT);
    std::array<bool, SLOT_COUNT> used{};
};

// Puts `slot` at a free position drawn from `rng`; a missing slot or a full chest places nothing.
void place(Chest& chest, std::shared_ptr<SlotData> slot, RandomNumberGenerator& rng);
// A new slot of `quantity` (at least 1); none for a missing item.
std::shared_ptr<SlotData> slot_of(std::shared_ptr<ItemData> item, int64_t quantity);
// A deep copy of gear whose template path is the path of the affixed wrapper's base, else the source's
// own file path, else its template path; any other item a plain deep copy.
std::shared_ptr<ItemData> duplicate_gear(const std::shared_ptr<ItemData>& item);
} // namespace ChestSlots
