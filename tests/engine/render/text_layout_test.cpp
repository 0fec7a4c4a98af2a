// Line breaking: Chinese wraps between characters (respecting punctuation), other scripts at spaces.
#include <gtest/gtest.h>

#include "engine/render/font.hpp"
#include "engine/render/text_layout.hpp"

namespace {

// Every character 1 unit wide, CJK 2 units.
float advance(char32_t c) { return TextBreak::is_cjk(c) ? 2.0f : 1.0f; }

std::vector<std::string> lines_of(const std::string& text, float width, TextWrap wrap) {
    std::vector<std::string> out;
    for (const TextLine& l : break_text_lines(text, width, wrap, advance))
        out.push_back(text.substr(l.begin, l.end - l.begin));
    return out;
}

struct BreakCase {
    const char* text;
    float width;
    TextWrap wrap;
    std::vector<std::string> lines;
};

TEST(TextLayoutTest, BreaksLinesByScript) {
    const std::vector<BreakCase> cases = {
        {"hello world", 20, TextWrap::WORD_SMART, {"hello world"}},
        {"hello world", 8, TextWrap::WORD_SMART, {"hello", "world"}},
        {"hello  big world", 9, TextWrap::WORD_SMART, {"hello", "big world"}},
        {"abcdefghij", 4, TextWrap::WORD_SMART, {"abcd", "efgh", "ij"}},
        {"abcdefghij xy", 4, TextWrap::WORD, {"abcdefghij", "xy"}},
        {"abcdef", 4, TextWrap::ARBITRARY, {"abcd", "ef"}},
        {"hello world", 3, TextWrap::OFF, {"hello world"}},
        {"one\ntwo three", 6, TextWrap::WORD_SMART, {"one", "two", "three"}},
        {"", 10, TextWrap::WORD_SMART, {""}},
        {"a\n\nb", 10, TextWrap::WORD_SMART, {"a", "", "b"}},
        // Chinese: between any two characters, 2 units each.
        {"背包已满无法拾取", 6, TextWrap::WORD_SMART, {"背包已", "满无法", "拾取"}},
        {"背包已满无法拾取", 6, TextWrap::WORD, {"背包已", "满无法", "拾取"}},
        // Closing punctuation never starts a line: "，" pulls the character before it down.
        {"背包已，满了", 6, TextWrap::WORD_SMART, {"背包", "已，满", "了"}},
        // Opening punctuation never ends a line.
        {"金币（需要", 6, TextWrap::WORD_SMART, {"金币", "（需要"}},
        // Mixed: latin words stay whole next to Chinese.
        {"购买hello世界", 8, TextWrap::WORD_SMART, {"购买", "hello世", "界"}},
    };
    for (const BreakCase& c : cases) {
        EXPECT_EQ(lines_of(c.text, c.width, c.wrap), c.lines) << "text: " << c.text << " width " << c.width;
    }
}

TEST(TextLayoutTest, LineWidthsLeaveOutTrailingSpaces) {
    auto lines = break_text_lines("ab cd  ", 3, TextWrap::WORD_SMART, advance);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].width, 2.0f);
    EXPECT_EQ(lines[1].width, 2.0f);
}

TEST(TextLayoutTest, Utf8DecodingSurvivesBadBytes) {
    EXPECT_EQ(Utf8::to_u32("中a"), std::u32string(U"中a"));
    EXPECT_EQ(Utf8::to_u32(std::string("\xE4\xB8", 2)), std::u32string(U"\uFFFD\uFFFD"));
    EXPECT_EQ(Utf8::to_u32(std::string("\xC0\xAF")), std::u32string(U"\uFFFD\uFFFD")); // overlong
    EXPECT_EQ(Utf8::length("背包a"), 3u);
}

TEST(TextLayoutTest, RealFontMeasuresAndWraps) {
    Ref<Font> font = Font::get_default();
    if (!font) GTEST_SKIP() << "no CJK font on this machine";
    EXPECT_TRUE(font->has_char(U'背'));
    float w = font->get_string_width("背包", 10);
    EXPECT_GT(w, 15.0f);
    EXPECT_LT(w, 25.0f);
    EXPECT_GT(font->get_height(10), 9.0f);
    Vector2 one = font->get_multiline_string_size("背包已满，无法拾取物品。", 10, -1);
    Vector2 wrapped = font->get_multiline_string_size("背包已满，无法拾取物品。", 10, 45);
    EXPECT_FLOAT_EQ(one.y, font->get_height(10));
    EXPECT_GT(wrapped.y, one.y * 2.5f);
    EXPECT_LE(wrapped.x, 45.0f);
    // A second size opens its own face and measures bigger.
    EXPECT_GT(font->get_string_width("背包", 16), w);
}

} // namespace
