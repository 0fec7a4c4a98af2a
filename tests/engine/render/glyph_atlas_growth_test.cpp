// The glyph atlas starts small and grows when a frame fills it: that frame still draws every glyph
// (the rest go in a second atlas), the next frame adds them all again into one larger atlas before it
// draws, and the picture stays the same throughout.
#include "engine/render/render_test_support.hpp"

#include "engine/render/font.hpp"

namespace {

// Many different large characters: more glyphs than the first atlas holds.
class Page : public Node2D {
public:
    explicit Page(std::string text) : _text(std::move(text)) {}
    void _draw() override {
        TextDrawOptions o;
        o.font_size = 40;
        o.color = Color(1, 1, 0, 1);
        for (size_t line = 0; line * LINE < _text.size(); ++line)
            draw_text({0, float(line) * 44.0f}, _text.substr(line * LINE, LINE), o);
    }
    void set_text(std::string t) {
        _text = std::move(t);
        queue_redraw();
    }
    static constexpr size_t LINE = 3 * 40; // 40 characters of three bytes (UTF-8) a line

private:
    std::string _text;
};

std::string many_characters(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        const char32_t cp = 0x4E00 + char32_t(i) * 7; // common CJK characters, spread out
        s += char(0xE0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
    return s;
}

class GlyphAtlasGrowth : public RenderFixture, public ::testing::WithParamInterface<Backend> {};

INSTANTIATE_TEST_SUITE_P(Backends, GlyphAtlasGrowth, ::testing::Values(Backend::SOFTWARE, Backend::GL), backend_name);

TEST_P(GlyphAtlasGrowth, AFullAtlasGrowsBetweenFramesAndThePictureStays) {
    if (!Font::get_default()) GTEST_SKIP() << "no CJK font on this machine";
    auto* page = add<Page>(root(), many_characters(10));
    TestDevice window(GetParam(), {1920, 1080});
    ASSERT_TRUE(window.get()) << window.error;
    RenderDevice& device = *window.get();
    CanvasRenderer renderer;
    DrawList list;
    auto frame = [&](Image& out) {
        renderer.build(root(), list);
        renderer.render(list, device, 0.0);
        ASSERT_TRUE(device.read_pixels(out));
    };
    Image few;
    frame(few);
    EXPECT_EQ(device.get_glyph_atlas_size(), 512) << "the atlas starts small";
    EXPECT_EQ(device.get_glyph_atlas_count(), 1u);

    page->set_text(many_characters(240));
    const RenderDevice::GlyphStats start = device.get_glyph_stats();
    Image first;
    frame(first);
    const RenderDevice::GlyphStats filled = device.get_glyph_stats();
    const uint64_t count = filled.added - start.added + 10; // the page's glyphs, the first ten included
    EXPECT_EQ(count, 240u) << "every character";
    // The frame that filled the atlas drew the rest from a second one; once drawn, both gave way.
    EXPECT_EQ(device.get_glyph_atlas_count(), 0u);
    EXPECT_EQ(filled.added_mid_batch, 0u);

    Image second;
    frame(second);
    const RenderDevice::GlyphStats regrown = device.get_glyph_stats();
    EXPECT_EQ(device.get_glyph_atlas_count(), 1u) << "the next frame put them in one larger atlas";
    EXPECT_EQ(device.get_glyph_atlas_size(), 1024);
    EXPECT_EQ(regrown.added - filled.added, count) << "every glyph added again, before the frame drew";
    EXPECT_EQ(regrown.added_mid_batch, 0u);

    Image third;
    frame(third);
    EXPECT_EQ(device.get_glyph_stats().added, regrown.added) << "once grown, the glyphs stay where they are";
    EXPECT_EQ(device.get_glyph_atlas_count(), 1u);

    ASSERT_EQ(first.get_width(), second.get_width());
    int yellow = 0, differ = 0;
    for (int y = 0; y < first.get_height(); ++y)
        for (int x = 0; x < first.get_width(); ++x) {
            const Color a = first.get_pixel(x, y), b = second.get_pixel(x, y), c = third.get_pixel(x, y);
            yellow += a.r > 0.7f && a.g > 0.7f && a.b < 0.3f ? 1 : 0;
            differ += a != b || b != c ? 1 : 0;
        }
    EXPECT_GT(yellow, 240 * 20) << "every character is drawn";
    EXPECT_EQ(differ, 0) << "the picture is the same before, while and after the atlas grows";
}

} // namespace
