#pragma once
// Drops fanned out round their source: pickup i of n flies off at angle (2 pi / n) x i plus a jitter of
// +-0.5 rad, at 25 to 50 px/s, launched i x 0.05 s after the first, so wood and ore spread evenly round
// a stump or a rock one after another.

#include <cstdint>
#include <memory>

#include "engine/core/math.hpp"

class ItemData;
class Node;
class PickUp;
class RandomNumberGenerator;

namespace PickupSpawner {
inline constexpr double LAUNCH_STAGGER_SEC = 0.05;
inline constexpr double SPEED_MIN = 25.0;
inline constexpr double SPEED_MAX = 50.0;

// A pickup of `quantity` x `item` added to `parent` at the global `position`; none without a parent or an item.
PickUp* spawn_fanned(Node* parent, Vector2 position, const std::shared_ptr<ItemData>& item, int64_t quantity, int index,
                     int total, RandomNumberGenerator& rng);
// One pickup launched at once in a uniformly random direction (a burst mushroom's drop).
PickUp* spawn_scattered(Node* parent, Vector2 position, const std::shared_ptr<ItemData>& item, int64_t quantity,
                        RandomNumberGenerator& rng);
} // namespace PickupSpawner
