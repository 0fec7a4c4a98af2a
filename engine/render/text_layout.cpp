/*
 * Turns UTF-8 text into code points and splits it into lines that fit a width. break_text_lines
 * decodes one paragraph at a time into glyphs that remember their byte range and advance, then
 * break_paragraph chooses the cuts and appends the lines. Whether a cut is allowed is decided
 * pairwise from the character classes in TextBreak and the wrap mode. Lines refer to the source by
 * byte offset, so they hold no copy of the text.
 */
#include "engine/render/text_layout.hpp"

namespace Utf8 {

// Needs pos < s.size(), since the lead byte is read unchecked. The lead byte gives the length and
// the top bits, and each continuation byte adds six more: E4 B8 AD goes 0x4, 0x138, 0x4E2D and
// moves pos by 3.
char32_t decode(std::string_view s, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = byte(pos);
    if (c < 0x80) {
        ++pos;
        return c;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t min_value = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
        min_value = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
        min_value = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
        min_value = 0x10000;
    } else {
        ++pos;
        return 0xFFFD;
    }
    // The sequence would run past the end of the text. Only the lead byte is consumed, so the
    // bytes after it are decoded again on their own.
    if (pos + extra >= s.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        unsigned char cc = byte(pos + i);
        if ((cc & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Rejects overlong forms, values beyond Unicode and surrogates. C0 80, for one, yields 0,
    // which is below the two-byte minimum of 0x80.
    if (cp < min_value || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += extra + 1;
    return cp;
}

std::u32string to_u32(std::string_view text) {
    std::u32string out;
    // Each decode consumes at least one byte, so the byte count is an upper bound on the code
    // points.
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) out.push_back(decode(text, pos));
    return out;
}

// The inverse of decode for the values it returns; the size of cp alone picks the number of bytes.
// U+00E9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

size_t length(std::string_view text) {
    size_t n = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        decode(text, pos);
        ++n;
    }
    return n;
}

} // namespace Utf8

namespace TextBreak {

// The ideographic space U+3000 is in these ranges and in is_space too; can_break_between tests
// spaces first, so it is handled as a space.
bool is_cjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x2FDF) || // radicals
           (c >= 0x3000 && c <= 0x303F) || // CJK symbols and punctuation
           (c >= 0x3040 && c <= 0x30FF) || // kana
           (c >= 0x3100 && c <= 0x31FF) || // bopomofo, kana extensions
           (c >= 0x3200 && c <= 0x4DBF) || // enclosed, compatibility, extension A
           (c >= 0x4E00 && c <= 0x9FFF) || // unified ideographs
           (c >= 0xA960 && c <= 0xA97F) || // hangul jamo extended
           (c >= 0xAC00 && c <= 0xD7AF) || // hangul syllables
           (c >= 0xF900 && c <= 0xFAFF) || // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) || // compatibility forms
           (c >= 0xFF00 && c <= 0xFFEF) || // full-width forms
           (c >= 0x20000 && c <= 0x3FFFF); // supplementary ideographs
}

bool is_space(char32_t c) {
    // U+2007 is left out of the range because it is a non-breaking space; the zero-width space
    // U+200B is included, so it offers a break.
    return c == ' ' || c == '\t' || c == 0x3000 || (c >= 0x2000 && c <= 0x200B && c != 0x2007);
}

// Besides punctuation this holds small kana and the long vowel mark, which belong to the character
// before them: "カー" stays together although both characters are CJK.
bool no_break_before(char32_t c) {
    switch (c) {
    case U'，':
    case U'。':
    case U'、':
    case U'！':
    case U'？':
    case U'；':
    case U'：':
    case U'）':
    case U'】':
    case U'」':
    case U'』':
    case U'》':
    case U'〉':
    case U'”':
    case U'’':
    case U'…':
    case U'～':
    case U'·':
    case U'％':
    case U'｝':
    case U'］':
    case U'〕':
    case U'ー':
    case U'ぁ':
    case U'ぃ':
    case U'ぅ':
    case U'ぇ':
    case U'ぉ':
    case U'っ':
    case U'ゃ':
    case U'ゅ':
    case U'ょ':
    case U'ァ':
    case U'ィ':
    case U'ゥ':
    case U'ェ':
    case U'ォ':
    case U'ッ':
    case U'ャ':
    case U'ュ':
    case U'ョ':
    case ',':
    case '.':
    case '!':
    case '?':
    case ';':
    case ':':
    case ')':
    case ']':
    case '}':
    case '%':
    case '\'':
    case '"': return true;
    default: return false;
    }
}

bool no_break_after(char32_t c) {
    switch (c) {
    case U'（':
    case U'【':
    case U'「':
    case U'『':
    case U'《':
    case U'〈':
    case U'“':
    case U'‘':
    case U'｛':
    case U'［':
    case U'〔':
    case '(':
    case '[':
    case '{': return true;
    default: return false;
    }
}

} // namespace TextBreak

namespace {

struct Glyph {
    char32_t cp;
    size_t begin; // byte offset
    size_t end;
    float advance;
};

// May a line break fall between glyph a and the glyph b that follows it?
bool can_break_between(char32_t a, char32_t b, TextWrap wrap) {
    if (TextBreak::is_space(b)) return false; // spaces stay on the line they end
    // Comes before the punctuation rules, so this mode may start a line with a closing mark.
    if (wrap == TextWrap::ARBITRARY) return true;
    if (TextBreak::no_break_before(b) || TextBreak::no_break_after(a)) return false;
    if (TextBreak::is_space(a)) return true;
    // One CJK side is enough, so a Latin word may be parted from an ideograph next to it without a
    // space.
    return TextBreak::is_cjk(a) || TextBreak::is_cjk(b);
}

// Fills each line greedily, then cuts at the last allowed break. With advances of 1, a width of 4
// and WORD, "ab cd" overflows at 'd'; the last break is before 'c', so the lines are "ab" (width
// 2, its space trimmed) and "cd".
void break_paragraph(const std::vector<Glyph>& g, size_t para_begin, size_t para_end, float max_width, TextWrap wrap,
                     std::vector<TextLine>& out) {
    const bool wrapping = wrap != TextWrap::OFF && max_width > 0.0f;
    size_t i = 0;
    const size_t n = g.size();
    auto emit = [&](size_t from, size_t to) { // glyph range [from, to), trailing spaces trimmed
        size_t last = to;
        while (last > from && TextBreak::is_space(g[last - 1].cp)) --last;
        TextLine line;
        line.begin = from < n ? g[from].begin : para_end;
        line.end = last > from ? g[last - 1].end : line.begin;
        float w = 0.0f;
        for (size_t k = from; k < last; ++k) w += g[k].advance;
        line.width = w;
        out.push_back(line);
    };
    if (n == 0) {
        out.push_back(TextLine{para_begin, para_begin, 0.0f});
        return;
    }
    if (!wrapping) {
        emit(0, n);
        return;
    }
    while (i < n) {
        size_t line_start = i;
        float width = 0.0f;           // width up to glyph j, spaces included
        size_t last_break = SIZE_MAX; // glyph index where the next line would start
        size_t j = i;
        for (; j < n; ++j) {
            // Recorded before the width test, so a break directly in front of the overflowing
            // glyph still counts.
            if (j > line_start && can_break_between(g[j - 1].cp, g[j].cp, wrap)) last_break = j;
            float next = width + g[j].advance;
            // A space never overflows, as emit trims it from the line end. The first glyph is
            // accepted however wide it is, so every line takes at least one glyph and the outer
            // loop advances.
            if (next > max_width && !TextBreak::is_space(g[j].cp) && j > line_start) {
                break;
            }
            width = next;
        }
        if (j >= n) {
            emit(line_start, n);
            return;
        }
        size_t cut;
        // In ARBITRARY mode last_break equals j here, because the overflowing glyph is not a
        // space. The fallbacks below therefore serve WORD and WORD_SMART, when a single unbroken
        // run is too wide.
        if (last_break != SIZE_MAX && last_break > line_start) {
            cut = last_break;
        } else if (wrap == TextWrap::WORD) {
            // Keep the word whole: run on to the next break opportunity.
            cut = j;
            while (cut < n && !can_break_between(g[cut - 1].cp, g[cut].cp, wrap)) ++cut;
        } else {
            cut = j; // smart/arbitrary: break inside the word
        }
        emit(line_start, cut);
        // Spaces at the cut are dropped instead of opening the next line; if nothing else remains,
        // no empty line is added. Spaces at the start of a paragraph are kept and count towards
        // its width.
        i = cut;
        while (i < n && TextBreak::is_space(g[i].cp)) ++i;
        if (i >= n) return;
    }
}

} // namespace

std::vector<TextLine> break_text_lines(std::string_view text, float max_width, TextWrap wrap,
                                       const std::function<float(char32_t)>& advance) {
    std::vector<TextLine> out;
    std::vector<Glyph> glyphs;
    size_t pos = 0;
    size_t para_begin = 0;
    while (true) {
        // The end of the text closes a paragraph just as '\n' does, so "a\n" gives two lines, the
        // second empty with begin and end at 2.
        bool at_end = pos >= text.size();
        if (at_end || text[pos] == '\n') {
            size_t para_end = pos;
            // A "\r\n" ends the paragraph before the carriage return.
            if (!glyphs.empty() && glyphs.back().cp == '\r') {
                glyphs.pop_back();
                // The carriage return is one byte, so an otherwise empty paragraph ends where it
                // begins.
                para_end = pos - 1;
            }
            break_paragraph(glyphs, para_begin, para_end, max_width, wrap, out);
            glyphs.clear();
            if (at_end) break;
            ++pos;
            para_begin = pos;
            continue;
        }
        size_t begin = pos;
        char32_t cp = Utf8::decode(text, pos);
        // A carriage return gets no width and is not passed to advance; one inside a paragraph
        // stays as a zero-width glyph.
        glyphs.push_back(Glyph{cp, begin, pos, cp == '\r' ? 0.0f : advance(cp)});
    }
    return out;
}
