#pragma once
// BuffDisplayUtil: the texts the buff strip shows for one buff entry: its seconds and its stat lines.

#include <string>
#include <vector>

struct BuffStatusSnapshot;

namespace BuffDisplayUtil {
// Whole seconds without decimals (60 gives "60"), anything else rounded to one decimal ("12.3").
std::string format_duration_sec(double sec);
// One line per stat the entry changes, in a fixed order ("攻击 +5", "移速 -50%", ...). The lines are
// shown as they stand: they are not translation keys.
std::vector<std::string> format_stat_lines(const BuffStatusSnapshot& snapshot);
} // namespace BuffDisplayUtil
