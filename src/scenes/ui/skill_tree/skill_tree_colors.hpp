#pragma once
// The colour operations of the skill tree screen's looks.
//   darkened(c, a):    red, green and blue times (1 - a); alpha kept
//   lightened(c, a):   red, green and blue moved the share a of the way toward 1; alpha kept
//   blended(c, w, to): every channel, alpha too, moved the share w of the way toward `to`

#include "engine/core/math.hpp"

namespace SkillTreeColors {
constexpr Color darkened(Color c, float a) { return {c.r * (1.0f - a), c.g * (1.0f - a), c.b * (1.0f - a), c.a}; }
constexpr Color lightened(Color c, float a) {
    return {c.r + (1.0f - c.r) * a, c.g + (1.0f - c.g) * a, c.b + (1.0f - c.b) * a, c.a};
}
constexpr Color blended(Color c, float w, Color to) { return c.lerp(to, w); }
} // namespace SkillTreeColors
