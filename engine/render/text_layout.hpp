#pragma once
// Line breaking and text layout helpers, independent of any font backend.
//
// Chinese, Japanese and Korean text may wrap between any two characters (never before closing
// punctuation such as "，" or "。", never after opening punctuation such as "（"); other scripts wrap
// at spaces. A word wider than the line is broken between characters only in the smart mode.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class HorizontalAlignment : uint8_t { LEFT, CENTER, RIGHT, FILL };
enum class VerticalAlignment : uint8_t { TOP, CENTER, BOTTOM, FILL };

// How text wraps inside a width.
enum class TextWrap : uint8_t {
    OFF,        // only explicit line breaks
    ARBITRARY,  // between any two characters
    WORD,       // at spaces and between CJK characters; an over-long word stays whole
    WORD_SMART, // as WORD, but a word that does not fit on a line of its own is broken
};

namespace Utf8 {
// Decodes one code point at `pos` and advances it; invalid bytes decode as U+FFFD one byte at a time.
char32_t decode(std::string_view text, size_t& pos);
std::u32string to_u32(std::string_view text);
void append(std::string& out, char32_t cp);
size_t length(std::string_view text); // number of code points
} // namespace Utf8

namespace TextBreak {
bool is_cjk(char32_t cp);          // ideographs, kana, hangul, CJK and full-width punctuation
bool is_space(char32_t cp);        // breakable white space (not the no-break space)
bool no_break_before(char32_t cp); // closing punctuation: "，。！？）」" ...
bool no_break_after(char32_t cp);  // opening punctuation: "（「《" ...
} // namespace TextBreak

// One laid-out line: the bytes [begin, end) of the source text, trailing spaces excluded.
struct TextLine {
    size_t begin = 0;
    size_t end = 0;
    float width = 0.0f; // advance width of the line in logical pixels
};

// Breaks `text` into lines no wider than `max_width` (ignored when <= 0 or wrap is OFF). `advance`
// gives the width of one code point. '\n' always breaks; an empty text gives one empty line.
std::vector<TextLine> break_text_lines(std::string_view text, float max_width, TextWrap wrap,
                                       const std::function<float(char32_t)>& advance);
