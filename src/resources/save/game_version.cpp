#include "src/resources/save/game_version.hpp"

#include <cctype>
#include <limits>
#include <vector>

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Appends one decimal digit, saturating instead of overflowing on absurdly long digit runs.
int64_t push_digit(int64_t value, char digit) {
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    const int d = digit - '0';
    if (value > (max - d) / 10) return max;
    return value * 10 + d;
}

int64_t leading_number(std::string_view piece) {
    int64_t value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') break;
        value = push_digit(value, c);
    }
    return value;
}

} // namespace

std::string GameVersion::get_current() {
#ifdef QUELMOR_VERSION
    return std::string(trim(QUELMOR_VERSION));
#else
    return "";
#endif
}

GameVersion::Parts GameVersion::parse(std::string_view text) {
    Parts parts{0, 0, 0, 0};
    std::string lowered(trim(text));
    for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string_view rest(lowered);
    if (rest.empty()) return parts;
    if (rest.front() == 'v') rest.remove_prefix(1);

    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t dot = rest.find('.', start);
        if (dot == std::string_view::npos) dot = rest.size();
        if (dot > start) pieces.push_back(rest.substr(start, dot - start));
        start = dot + 1;
    }
    if (pieces.empty()) return parts;

    parts[0] = leading_number(pieces[0]);
    if (pieces.size() > 1) parts[1] = leading_number(pieces[1]);
    if (pieces.size() > 2) {
        int64_t patch = 0;
        int64_t suffix = 0;
        for (char c : pieces[2]) {
            if (c >= '0' && c <= '9')
                patch = push_digit(patch, c);
            else if (suffix == 0 && c >= 'a' && c <= 'z')
                suffix = c;
        }
        parts[2] = patch;
        parts[3] = suffix;
    }
    return parts;
}

int GameVersion::compare(std::string_view a, std::string_view b) {
    const Parts pa = parse(a);
    const Parts pb = parse(b);
    for (size_t i = 0; i < pa.size(); ++i) {
        if (pa[i] < pb[i]) return -1;
        if (pa[i] > pb[i]) return 1;
    }
    return 0;
}

bool GameVersion::is_newer_than(std::string_view save_version, std::string_view current_version) {
    return compare(save_version, current_version) > 0;
}
