// A size's ASCII advances are measured one character at a time, when first asked for, not all 96 when the
// size is first used. Whatever the order the sizes and characters are asked in (the sizes share one face,
// set to the size asked for), every advance is the glyph's own at that size, as a face opened at that
// size alone gives it.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/font.hpp"

namespace {

// The advance of `c` at `size` from a face of its own, hinted as the game's fonts are.
float own_face_advance(const std::string& file, int size, char32_t c) {
    TTF_Font* face = TTF_OpenFont(file.c_str(), size);
    if (!face) return -1.0f;
    TTF_SetFontHinting(face, TTF_HINTING_LIGHT);
    int advance = 0;
    const bool ok = TTF_GlyphMetrics32(face, Uint32(c), nullptr, nullptr, nullptr, nullptr, &advance) == 0;
    TTF_CloseFont(face);
    return ok ? float(advance) : -1.0f;
}

TEST(FontAsciiAdvances, EachAdvanceIsTheGlyphsOwnWhateverTheOrderOfSizesAndCharacters) {
    Ref<Font> probe = Font::get_default();
    if (!probe) GTEST_SKIP() << "no CJK font on this machine";
    const std::string file = probe->get_file();
    Ref<Font> font = Font::load(file);
    ASSERT_TRUE(font);
    // Sizes interleaved, so a character is often measured right after the face was set to another size.
    const std::vector<int> sizes = {10, 16, 7, 10, 12, 16, 9, 7};
    const std::string chars = "Aw1 .,iMW@~Lv0";
    for (size_t round = 0; round < 2; ++round) {
        for (size_t i = 0; i < sizes.size(); ++i) {
            const int size = sizes[i];
            const char32_t c = char32_t(chars[(i * 5 + round * 3) % chars.size()]);
            EXPECT_EQ(font->get_char_advance(c, size), own_face_advance(file, size, c))
                << "'" << char(c) << "' at " << size;
        }
    }
    // A whole line, measured on a size whose characters were never asked for and on one whose were all.
    Ref<Font> warm = Font::load(file);
    ASSERT_TRUE(warm);
    for (char32_t c = 32; c < 128; ++c) warm->get_char_advance(c, 11);
    const std::string line = "Lv 12 / HP 340 (x2) - Gold: 1,250";
    float expected = 0.0f;
    for (char c : line) expected += own_face_advance(file, 11, char32_t(c));
    EXPECT_EQ(Font::load(file)->get_string_width(line, 11), expected);
    EXPECT_EQ(warm->get_string_width(line, 11), expected);
    // Below the printable range: a tab is two ems of the size, the other control characters nothing.
    EXPECT_EQ(font->get_char_advance(U'\t', 13), 26.0f);
    EXPECT_EQ(font->get_char_advance(U'\x01', 13), 0.0f);
}

} // namespace

namespace {

// The start-up readies the default font on a worker thread; the first text measured waits for it. Run
// in a fresh process (the test binary started again for this test alone), where no font is known yet.
TEST(DefaultFontWorker, TheFirstTextMeasuredAfterTheStartWaitsForTheFontTheWorkerReadied) {
    // (Looked for without opening it as the default: the test body runs again in the fresh process.)
    if (Font::find_default_font_file().empty()) GTEST_SKIP() << "no CJK font on this machine";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Font::prepare_default_in_background();
            Font::prepare_default_in_background(); // already under way: nothing more
            Ref<Font> font = Font::get_default();
            if (!font) std::_Exit(3);
            const std::string file = font->get_file();
            float expected = 0.0f;
            for (char32_t c : {U'背', U'包', U' ', U'L', U'v'}) expected += own_face_advance(file, 10, c);
            const bool same = font->get_string_width("背包 Lv", 10) == expected && Font::get_default() == font &&
                              Font::find_default_font_file() == file;
            std::_Exit(same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
