// The window readies a screen's first frame by drawing it once unseen, within one pixel (the device's
// clip limit): every draw is issued, so its glyphs are added and its pictures uploaded, yet next to
// nothing is filled, and the frame drawn after it is the very picture a fresh device draws.
#include "engine/render/render_test_support.hpp"

#include "engine/render/font.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/light_2d.hpp"

namespace {

class Label : public Node2D {
public:
    explicit Label(std::string text) : _text(std::move(text)) {}
    void _draw() override {
        TextDrawOptions o;
        o.font_size = 12;
        o.outline_size = 1;
        o.color = Color(1, 1, 0, 1);
        draw_text({0, 0}, _text, o);
    }

private:
    std::string _text;
};

class UnseenFrame : public RenderFixture, public ::testing::WithParamInterface<Backend> {
protected:
    // A lit world (a white floor under a light, a red pane, a tint) with text in it and in the interface,
    // drawn in a window three times the view: the world at the view's size, stretched once.
    void make_scene() {
        add<RectItem>(root(), Color(1, 1, 1, 1), Vector2(480, 270));
        add<RectItem>(root(), Color(1, 0, 0, 0.5f), Vector2(100, 60))->set_position({300, 40});
        add<CanvasModulate>(root())->set_color(Color(0.2f, 0.2f, 0.3f, 1));
        auto* light = add<PointLight2D>(root());
        light->set_position({240, 135});
        light->set_texture_scale(2.0f);
        add<Label>(root(), "木材 Wood")->set_position({40, 200});
        auto* hud = add<CanvasLayer>(root());
        add<Label>(hud, "背包已满 Full")->set_position({200, 20});
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, UnseenFrame, ::testing::Values(Backend::SOFTWARE, Backend::GL), backend_name);

TEST_P(UnseenFrame, ReadiesTheFrameWithinAPixelAndTheNextFrameIsUnchanged) {
    make_scene();
    const Vector2i window(1440, 810);
    TestDevice readied(GetParam(), window);
    TestDevice fresh(GetParam(), window);
    ASSERT_TRUE(readied.get()) << readied.error;
    ASSERT_TRUE(fresh.get()) << fresh.error;
    CanvasRenderer renderer;
    DrawList list;
    renderer.build(root(), list);

    // The unseen frame: drawn within the corner pixel, the rest of the window left as the clear made it.
    const Rect2i corner(0, 0, 1, 1);
    readied.get()->set_clip_limit(&corner);
    renderer.render(list, *readied.get(), 0.0);
    readied.get()->set_clip_limit(nullptr);
    Image unseen;
    ASSERT_TRUE(readied.get()->read_pixels(unseen));
    for (const Vector2i at : {Vector2i(720, 405), Vector2i(100, 600), Vector2i(1000, 100)})
        EXPECT_EQ(unseen.get_pixel_rgba8(at.x, at.y), 0x000000FFu) << at.x << "," << at.y;
    if (Font::get_default()) {
        EXPECT_GT(readied.get()->get_glyph_stats().added, 0u);
    }

    // The frame shown next adds no glyph (all were added unseen) and is the fresh device's picture.
    const uint64_t glyphs = readied.get()->get_glyph_stats().added;
    renderer.render(list, *readied.get(), 0.0);
    EXPECT_EQ(readied.get()->get_glyph_stats().added, glyphs);
    Image shown, reference;
    ASSERT_TRUE(readied.get()->read_pixels(shown));
    CanvasRenderer other;
    DrawList other_list;
    other.build(root(), other_list);
    other.render(other_list, *fresh.get(), 0.0);
    ASSERT_TRUE(fresh.get()->read_pixels(reference));
    EXPECT_NE(reference.get_pixel_rgba8(720, 405), 0x000000FFu); // the lit floor shows
    EXPECT_EQ(pixel_difference(shown, reference), "");
}

// A clip set while the limit holds is cut to it; once the limit is let go the clip set last holds alone;
// a clear still fills the whole target, and the limit holds after it.
TEST_P(UnseenFrame, AClipIsCutToTheLimitAndHoldsAloneAfterIt) {
    TestDevice device(GetParam(), {64, 64});
    ASSERT_TRUE(device.get()) << device.error;
    RenderDevice& d = *device.get();
    auto square = [&](Color c) {
        const RenderDevice::Vertex v[4] = {{0, 0, c, 0, 0}, {64, 0, c, 0, 0}, {64, 64, c, 0, 0}, {0, 64, c, 0, 0}};
        const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
        d.push_triangles(nullptr, BlendMode::MIX, v, 4, idx, 6);
        d.flush();
    };
    struct Probe {
        int x, y;
        uint32_t rgba;
    };
    auto expect = [&](const char* what, std::initializer_list<Probe> probes) {
        SCOPED_TRACE(what);
        Image out;
        ASSERT_TRUE(d.read_pixels(out));
        for (const Probe& p : probes) EXPECT_EQ(out.get_pixel_rgba8(p.x, p.y), p.rgba) << p.x << "," << p.y;
    };
    const uint32_t black = 0x000000FFu, red = 0xFF0000FFu, blue = 0x0000FFFFu, green = 0x00FF00FFu;
    d.clear(Color(0, 0, 0, 1));
    const Rect2i limit(10, 10, 20, 20), clip(20, 20, 30, 30);
    d.set_clip_limit(&limit);
    d.set_clip(&clip);
    square(Color(1, 0, 0, 1));
    expect("the clip cut to the limit", {{15, 15, black}, {25, 25, red}, {35, 35, black}});
    d.set_clip_limit(nullptr);
    square(Color(0, 0, 1, 1));
    expect("the clip alone", {{15, 15, black}, {25, 25, blue}, {45, 45, blue}, {55, 55, black}});
    d.set_clip(nullptr);
    d.set_clip_limit(&limit);
    d.clear(Color(0, 0, 0, 1));
    expect("a clear under the limit", {{25, 25, black}, {45, 45, black}});
    square(Color(0, 1, 0, 1));
    d.set_clip_limit(nullptr);
    expect("the limit alone", {{5, 5, black}, {15, 15, green}, {29, 29, green}, {35, 35, black}});
}

} // namespace
