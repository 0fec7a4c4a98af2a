#pragma once
// The number rules the ranged weapons share: a damage scaled by a factor stays a whole number of at least
// 1, finite and inside int64 whatever the factor (an affix power or a skill factor from a save).

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/scene/node2d.hpp"

namespace RangedShotMath {

// The largest damage a scaled shot may carry (well inside int64, so sums of a few hits stay inside too).
inline constexpr double MAX_DAMAGE = 1.0e15;

// round(damage x factor), at least 1; a factor that is not finite or not above 0 leaves the damage.
inline int64_t scaled_damage(int64_t damage, double factor) {
    if (!std::isfinite(factor) || factor <= 0.0) factor = 1.0;
    const double d = std::round(double(std::max<int64_t>(0, damage)) * factor);
    if (!std::isfinite(d)) return int64_t(MAX_DAMAGE);
    return std::max<int64_t>(1, int64_t(std::min(d, MAX_DAMAGE)));
}

// `global` in the coordinates of `parent` (a shot's position is set before it enters its parent).
inline Vector2 to_local_of(Node* parent, Vector2 global) {
    auto* p = dynamic_cast<Node2D*>(parent);
    return p != nullptr ? p->get_global_transform().xform_inv(global) : global;
}

} // namespace RangedShotMath
