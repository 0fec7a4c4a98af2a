/*
 * Breaks version texts into numbers and orders them. Both parse and parts_after_patch start from
 * pieces_of, which cleans and splits the text; compare puts the two together, the four fixed parts
 * first and the further pieces after. Malformed text is no error: a piece that does not start with
 * a digit reads as 0, except the third, which is scanned for digits and a letter. No state is kept
 * between calls.
 */
#include "src/resources/save/game_version.hpp"

#include <algorithm>
#include <cctype>
#include <limits>
#include <vector>

namespace {

// The result is a view into the caller's characters, so it must not outlive them. The casts keep
// bytes above 127 from reaching isspace as negative values.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Appends one decimal digit, saturating instead of overflowing on absurdly long digit runs.
int64_t push_digit(int64_t value, char digit) {
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    const int d = digit - '0';
    // Tested before multiplying, so the product cannot overflow; a value already at the maximum
    // stays there through further digits.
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

// The dot-separated pieces of a version text, trimmed, lowered and without its leading "v".
std::vector<std::string> pieces_of(std::string_view text) {
    std::string lowered(trim(text));
    for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string_view rest(lowered);
    std::vector<std::string> pieces;
    if (rest.empty()) return pieces;
    if (rest.front() == 'v') rest.remove_prefix(1);
    size_t start = 0;
    while (start <= rest.size()) {
        size_t dot = rest.find('.', start);
        if (dot == std::string_view::npos) dot = rest.size();
        // Empty pieces are dropped and the later ones move up: "1..2" gives 1 and 2, as "1.2"
        // does. The pieces are copies because the lowered text ends with this call.
        if (dot > start) pieces.emplace_back(rest.substr(start, dot - start));
        start = dot + 1;
    }
    return pieces;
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
    const std::vector<std::string> pieces = pieces_of(text);
    if (pieces.empty()) return parts;

    parts[0] = leading_number(pieces[0]);
    if (pieces.size() > 1) parts[1] = leading_number(pieces[1]);
    if (pieces.size() > 2) {
        int64_t patch = 0;
        int64_t suffix = 0;
        for (char c : pieces[2]) {
            // "10a" gives patch 10 and suffix 97, so 1.2.10a ranks above 1.2.10, whose suffix is
            // 0, and below 1.2.11.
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

std::vector<int64_t> GameVersion::parts_after_patch(std::string_view text) {
    const std::vector<std::string> pieces = pieces_of(text);
    std::vector<int64_t> out;
    for (size_t i = 3; i < pieces.size(); ++i) out.push_back(leading_number(pieces[i]));
    return out;
}

int GameVersion::compare(std::string_view a, std::string_view b) {
    const Parts pa = parse(a);
    const Parts pb = parse(b);
    for (size_t i = 0; i < pa.size(); ++i) {
        if (pa[i] < pb[i]) return -1;
        if (pa[i] > pb[i]) return 1;
    }
    // Then every further piece in turn, a missing one counting as 0: 1.0.0.1 is newer than 1.0.0.
    const std::vector<int64_t> ra = parts_after_patch(a);
    const std::vector<int64_t> rb = parts_after_patch(b);
    for (size_t i = 0; i < std::max(ra.size(), rb.size()); ++i) {
        const int64_t x = i < ra.size() ? ra[i] : 0;
        const int64_t y = i < rb.size() ? rb[i] : 0;
        if (x < y) return -1;
        if (x > y) return 1;
    }
    return 0;
}

// Strict: equal versions give false, and so does an empty save version, which reads as all zeros.
bool GameVersion::is_newer_than(std::string_view save_version, std::string_view current_version) {
    return compare(save_version, current_version) > 0;
}
