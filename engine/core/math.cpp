/*
 * Converts colours to and from hexadecimal text. One parser serves both from_html and
 * html_is_valid, so the two agree on what counts as valid.
 */
#include "engine/core/math.hpp"

#include <cstdio>

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool parse_html(std::string_view html, Color& out) {
    if (!html.empty() && html[0] == '#') html.remove_prefix(1);
    // Checked after the optional '#' is dropped; a four-digit form with alpha is refused.
    if (html.size() != 3 && html.size() != 6 && html.size() != 8) return false;
    for (char c : html)
        if (hex_digit(c) < 0) return false;
    auto pair = [&](size_t i) { return hex_digit(html[i]) * 16 + hex_digit(html[i + 1]); };
    // Multiplying by 17 doubles a digit: 'a' is 10, and 10 * 17 = 170 is 0xaa.
    if (html.size() == 3) {
        out = Color::from_rgba8(hex_digit(html[0]) * 17, hex_digit(html[1]) * 17, hex_digit(html[2]) * 17);
        return true;
    }
    out = Color::from_rgba8(pair(0), pair(2), pair(4), html.size() == 8 ? pair(6) : 255);
    return true;
}
} // namespace

Color Color::from_html(std::string_view html, Color fallback) {
    Color c;
    return parse_html(html, c) ? c : fallback;
}

bool Color::html_is_valid(std::string_view html) {
    Color c;
    return parse_html(html, c);
}

std::string Color::to_html(bool with_alpha) const {
    // Clamping keeps each channel to two digits; 0.5 gives 127.5, which rounds to 128 and prints
    // as "80".
    auto to8 = [](float v) { return int(std::lround(Math::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    char buf[16];
    if (with_alpha)
        std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", to8(r), to8(g), to8(b), to8(a));
    else
        std::snprintf(buf, sizeof buf, "%02x%02x%02x", to8(r), to8(g), to8(b));
    return buf;
}
