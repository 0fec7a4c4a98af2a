#pragma once
// What an English reader should not meet on the screen: a Chinese character, or a Chinese punctuation mark
// (the marks of U+3000 .. U+303F such as 、。「」【】, the full-width forms U+FF00 .. U+FFEF such as ，：（）,
// and the curly quotes and the ellipsis, which the game's font draws a full character wide). The tours in
// English name every shown text that holds one.

#include <string>
#include <string_view>

namespace english_text {

// The Chinese characters and marks of `text`, as they stand; empty when an English reader meets none.
inline std::string chinese_in(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (len == 3 && i + 2 < text.size()) {
            const char32_t c =
                char32_t(b & 0x0F) << 12 | char32_t(text[i + 1] & 0x3F) << 6 | char32_t(text[i + 2] & 0x3F);
            if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF) ||
                c == 0x2018 || c == 0x2019 || c == 0x201C || c == 0x201D || c == 0x2026)
                out.append(text.substr(i, 3));
        }
        i += len;
    }
    return out;
}

inline bool has_chinese(std::string_view text) { return !chinese_in(text).empty(); }

} // namespace english_text
