#pragma once
// The running game's version text and the ordering of version texts ("v1.2.10a" style).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class GameVersion {
public:
    // Major, minor, patch and suffix (the character code of the first letter a-z of the third piece).
    using Parts = std::array<int64_t, 4>;

    // The version configured for the build, trimmed; "" when none is configured.
    static std::string get_current();
    static Parts parse(std::string_view text);
    // The leading numbers of the pieces after the third ("1.2.3.9.4" gives 9, 4).
    static std::vector<int64_t> parts_after_patch(std::string_view text);
    // -1, 0 or 1 as `a` is older than, equal to or newer than `b`: the four parts, then each further
    // piece in turn (a missing one counts as 0).
    static int compare(std::string_view a, std::string_view b);
    static bool is_newer_than(std::string_view save_version, std::string_view current_version);
};
