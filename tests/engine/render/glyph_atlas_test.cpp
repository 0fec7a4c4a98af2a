// Glyphs a frame draws go into the atlas before its first triangle is batched, never while triangles
// wait (which cut the batch and, on GL, made the driver finish everything queued before the atlas
// changed); on both backends, for text in the world, in the interface and in an offscreen view.
#include "engine/render/render_test_support.hpp"

#include "engine/render/font.hpp"
#include "engine/scene/canvas_layer.hpp"

namespace {

// Coloured text over a coloured square, so glyphs come between other triangles in the batch.
class Caption : public Node2D {
public:
    Caption(std::string text, int size, int outline) : _text(std::move(text)), _size(size), _outline(outline) {}
    void _draw() override {
        draw_rect(Rect2({-2, -2}, {60, 20}), Color(0.2f, 0.2f, 0.6f, 1));
        TextDrawOptions o;
        o.font_size = _size;
        o.outline_size = _outline;
        o.color = Color(1, 1, 0, 1);
        draw_text({0, 0}, _text, o);
        draw_rect(Rect2({0, 18}, {40, 2}), Color(1, 0, 0, 1));
    }
    void set_text(std::string t) {
        _text = std::move(t);
        queue_redraw();
    }

private:
    std::string _text;
    int _size, _outline;
};

class GlyphAtlas : public RenderFixture, public ::testing::WithParamInterface<Backend> {};

INSTANTIATE_TEST_SUITE_P(Backends, GlyphAtlas, ::testing::Values(Backend::SOFTWARE, Backend::GL), backend_name);

TEST_P(GlyphAtlas, AFramesNewGlyphsAreAddedBeforeItDraws) {
    if (!Font::get_default()) GTEST_SKIP() << "no CJK font on this machine";
    auto* world = add<Caption>(root(), "木材 Wood 12", 10, 1);
    world->set_position({20, 20});
    auto* hud = add<CanvasLayer>(root());
    auto* label = add<Caption>(hud, "背包已满 Full", 12, 0);
    label->set_position({200, 100});
    struct Case {
        const char* what;
        Vector2i window;
        const char* hud_text; // new glyphs in the interface this frame
        bool adds;            // the frame adds glyphs
    };
    const Case cases[] = {
        {"the first frame at view size", {480, 270}, "背包已满 Full", true},
        {"the same frame again", {480, 270}, "背包已满 Full", false},
        {"new text in the interface", {480, 270}, "金币不足 Gold", true},
        {"a larger window: new sizes of every glyph", {1500, 900}, "金币不足 Gold", true},
        {"the larger window again", {1500, 900}, "金币不足 Gold", false},
    };
    TestDevice small(GetParam(), {480, 270});
    TestDevice large(GetParam(), {1500, 900});
    ASSERT_TRUE(small.get()) << small.error;
    ASSERT_TRUE(large.get()) << large.error;
    CanvasRenderer renderer;
    DrawList list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        label->set_text(c.hud_text);
        RenderDevice& device = c.window.x == 480 ? *small.get() : *large.get();
        const RenderDevice::GlyphStats before = device.get_glyph_stats();
        renderer.build(root(), list);
        renderer.render(list, device, 0.0);
        const RenderDevice::GlyphStats after = device.get_glyph_stats();
        EXPECT_EQ(after.added > before.added, c.adds);
        EXPECT_EQ(after.added_mid_batch, before.added_mid_batch);
        // The text is there: yellow glyph pixels over the blue square, in the world and the interface.
        Image out;
        ASSERT_TRUE(device.read_pixels(out));
        const Viewport& vp = Viewport::main();
        auto yellow_in = [&](Rect2 view_rect) {
            int n = 0;
            const Vector2 a = vp.view_to_window(view_rect.position), b = vp.view_to_window(view_rect.end());
            const Rect2i r(int(a.x), int(a.y), int(b.x - a.x), int(b.y - a.y));
            for (int y = r.position.y; y < r.end().y; ++y)
                for (int x = r.position.x; x < r.end().x; ++x) {
                    const Color p = out.get_pixel(x, y);
                    n += p.r > 0.7f && p.g > 0.7f && p.b < 0.3f ? 1 : 0;
                }
            return n;
        };
        EXPECT_GT(yellow_in(Rect2(20, 20, 56, 16)), 10);
        EXPECT_GT(yellow_in(Rect2(200, 100, 56, 16)), 10);
    }
}

} // namespace
