/*
 * Fills placeholders in one pass from left to right and ends shortened texts with a fitting
 * ellipsis. fill copies whatever is not a valid placeholder one byte at a time, and cut_short
 * relies on ellipsis_after for its mark.
 */
#include "src/resources/services/text_format.hpp"

namespace {
// Length of an older printf-style placeholder at `i` ("%s", "%d", "%.1f", "%.2f"), 0 when there is none.
size_t printf_placeholder_at(std::string_view text, size_t i) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("%s") || rest.starts_with("%d")) return 2;
    if (rest.starts_with("%.1f") || rest.starts_with("%.2f")) return 4;
    return 0;
}
} // namespace

std::string TextFormat::fill(std::string_view text, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(text.size());
    size_t next_sequential = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '{') {
            size_t j = i + 1;
            size_t index = 0;
            bool digits = false;
            // At most nine digits are read, so index cannot overflow; a tenth digit stands where
            // "}" is needed and the text stays literal.
            while (j < text.size() && text[j] >= '0' && text[j] <= '9' && j - i <= 9) {
                index = index * 10 + size_t(text[j] - '0');
                digits = true;
                ++j;
            }
            // One digit may be 0, longer numbers may not start with it: "{0}" and "{10}" pass,
            // "{01}" does not.
            const bool plain = digits && (j - i == 2 || text[i + 1] != '0');
            if (plain && j < text.size() && text[j] == '}' && index < args.size()) {
                out += args[index];
                i = j + 1;
                continue;
            }
        } else if (c == '%') {
            // Tested before the placeholders, so "%%d" gives "%d" and uses up no argument.
            if (text.substr(i).starts_with("%%")) {
                out += '%';
                i += 2;
                continue;
            }
            if (const size_t len = printf_placeholder_at(text, i); len != 0 && next_sequential < args.size()) {
                out += args[next_sequential++];
                i += len;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

std::string_view TextFormat::ellipsis_after(std::string_view kept) {
    // In UTF-8 every byte of a non-ASCII character is 0x80 or above, so the last byte is enough to
    // decide. The cast matters where char is signed.
    return !kept.empty() && static_cast<unsigned char>(kept.back()) < 0x80 ? std::string_view("...")
                                                                           : std::string_view("…");
}

// Blanks go first, so "Iron " becomes "Iron..."; a text of blanks only becomes "…".
std::string TextFormat::cut_short(std::string_view kept) {
    while (!kept.empty() && kept.back() == ' ') kept.remove_suffix(1);
    std::string out(kept);
    out.append(ellipsis_after(kept));
    return out;
}
