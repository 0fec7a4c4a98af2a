// Renders small scenes offscreen and checks a few pixels (no golden pictures).
#include "engine/render/render_test_support.hpp"

#include <filesystem>

#include "engine/core/files.hpp"

#include "engine/core/log.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/render/font.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/world_environment.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/sprite_2d.hpp"

namespace {

// Nothing in these tests but the letterbox one sets a background colour, so BLACK is also what
// they expect wherever no item was drawn.
const Color RED(1, 0, 0, 1), GREEN(0, 1, 0, 1), BLUE(0, 0, 1, 1), BLACK(0, 0, 0, 1);

class ScreenshotTest : public RenderFixture {};

TEST_F(ScreenshotTest, ShapesSpritesAndLayersLandWhereExpected) {
    auto* r = add<RectItem>(root(), RED, Vector2(20, 20));
    r->set_position({10, 10});
    // A 4x4 texture, left half green, right half blue, drawn 4x as big.
    Image img(4, 4, GREEN);
    img.fill_rect(Rect2i(2, 0, 2, 4), BLUE);
    // Sprites are centred on their position by default, so 4 px at scale 4 cover 92 to 107 on both
    // axes around (100, 100), with green up to 99 and blue from 100. The probes at 93, 106 and 109
    // fall just inside the two halves and just past the right edge.
    auto* s = add<Sprite2D>(root());
    s->set_texture(Texture2D::create_from_image(img));
    s->set_position({100, 100});
    s->set_scale({4, 4});
    // An overlay layer covers part of the red square even though the world item is later in the tree.
    auto* layer = add<CanvasLayer>(root());
    layer->set_layer(5);
    auto* over = add<RectItem>(layer, BLUE, Vector2(5, 5));
    over->set_position({10, 10});
    // Moving the layer to the front of the tree means tree order alone would paint the red square
    // over it. Blue at (12, 12) can then come only from the layer number.
    root()->move_child(layer, 0);

    Image out = render();
    ASSERT_EQ(out.get_size(), Vector2i(480, 270));
    // The overlay covers 10 to 14 and the red square 10 to 29, so (20, 20) sees the red alone.
    EXPECT_TRUE(ColorNear(out.get_pixel(20, 20), RED));
    EXPECT_TRUE(ColorNear(out.get_pixel(12, 12), BLUE)); // overlay on top
    EXPECT_TRUE(ColorNear(out.get_pixel(35, 35), BLACK));
    EXPECT_TRUE(ColorNear(out.get_pixel(93, 100), GREEN)); // centred sprite, left half
    EXPECT_TRUE(ColorNear(out.get_pixel(106, 100), BLUE));
    EXPECT_TRUE(ColorNear(out.get_pixel(109, 100), BLACK));
}

TEST_F(ScreenshotTest, ViewIsStretchedUniformlyAndCentredInTheWindow) {
    auto* r = add<RectItem>(root(), RED, Vector2(10, 10));
    r->set_position({0, 0});
    // 960x600: scale 2, the 540 px high picture sits 30 px below the top.
    Image out = render({960, 600});
    // At scale 2 the 10 px square fills x 0 to 19 and y 30 to 49 of the window. (19, 49) is
    // therefore its last pixel, and (21, 51) lies just outside on both axes.
    EXPECT_TRUE(ColorNear(out.get_pixel(5, 35), RED));
    EXPECT_TRUE(ColorNear(out.get_pixel(19, 49), RED));
    EXPECT_TRUE(ColorNear(out.get_pixel(21, 51), BLACK));
    EXPECT_TRUE(ColorNear(out.get_pixel(5, 10), BLACK)); // letterbox bar
}

// The bars around the view stay black over any background colour, with the scene glow (which draws the
// world into a picture of its own first) and without, on both backends.
class LetterboxDrawing : public ScreenshotTest, public ::testing::WithParamInterface<Backend> {};

INSTANTIATE_TEST_SUITE_P(Backends, LetterboxDrawing, ::testing::Values(Backend::SOFTWARE, Backend::GL), backend_name);

TEST_P(LetterboxDrawing, BarsStayBlackAroundTheBackgroundColour) {
    const Color sky(0.2f, 0.4f, 0.6f, 1);
    // The clear colour belongs to the main viewport and not to the tree, so one call serves every
    // case below.
    Viewport::main().set_clear_color(sky);
    add<RectItem>(root(), RED, Vector2(10, 10));
    auto* env_node = add<WorldEnvironment>(root());
    // The test keeps its own pointer to the environment, so the loop can switch the glow on the
    // same object without attaching it again.
    auto env = std::make_shared<Environment>();
    env_node->set_environment(env);
    struct Case {
        const char* name;
        bool glow;
        Vector2i window;
        // All three are window pixels, counted after scaling and centring, not view coordinates.
        Vector2i bar, view, square; // a pixel in a bar, in the open view, in the square
    };
    // The 480x270 view is scaled by the smaller of the two ratios. For 1200x540 these are 2.5 and
    // 2, so the picture is 960 px wide with 120 px bars left and right, and the red square starts
    // at x = 120. For 960x600 the bars are rows 0 to 29 and 570 to 599. The glow cases probe the
    // opposite bar from the plain ones, so both sides get covered.
    const Case cases[] = {
        {"bars above and below", false, {960, 600}, {5, 10}, {500, 300}, {5, 35}},
        {"bars above and below, glow", true, {960, 600}, {480, 590}, {500, 300}, {5, 35}},
        {"bars left and right", false, {1200, 540}, {60, 270}, {600, 270}, {125, 5}},
        {"bars left and right, glow", true, {1200, 540}, {1140, 270}, {600, 270}, {125, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env->set_glow_enabled(c.glow);
        Image out = render_on(GetParam(), root(), c.window);
        ASSERT_EQ(out.get_size(), c.window);
        // This holds to the normal tolerance with glow on as well, so light spilling from the view
        // into a bar would fail here.
        EXPECT_TRUE(ColorNear(out.get_pixel(c.bar.x, c.bar.y), BLACK));
        // The glow brightens the bright background a little; it never darkens it.
        const Color open = out.get_pixel(c.view.x, c.view.y);
        // With glow only a lower bound is checked, 0.02 under the sky colour, because the amount
        // of brightening is not fixed here. Without glow the colour must match.
        if (c.glow)
            EXPECT_TRUE(open.r >= sky.r - 0.02f && open.g >= sky.g - 0.02f && open.b >= sky.b - 0.02f)
                << open.to_html();
        else
            EXPECT_TRUE(ColorNear(open, sky));
        // The wider tolerance leaves room for the glow cases, which share this check.
        EXPECT_TRUE(ColorNear(out.get_pixel(c.square.x, c.square.y), RED, 0.05f));
    }
}

TEST_F(ScreenshotTest, ModulateMultipliesDownTheTreeAndAboveOneBrightens) {
    auto* parent = add<RectItem>(root(), Color(0.5f, 0.5f, 0.5f, 1), Vector2(10, 10));
    // The modulate applies to the parent and is inherited: the parent gives 0.5 * (1, 0.5, 1) *
    // (1, 1, 0) = (0.5, 0.25, 0).
    parent->set_modulate(Color(1, 0.5f, 1, 1));
    parent->set_self_modulate(Color(1, 1, 0, 1)); // only the parent's own square loses blue
    // The child takes the parent's modulate but not its self modulate, so it keeps its blue: 0.5 *
    // (1, 0.5, 1) = (0.5, 0.25, 0.5). Its position is relative to the parent, which stands at the
    // origin.
    auto* child = add<RectItem>(parent, Color(0.5f, 0.5f, 0.5f, 1), Vector2(10, 10));
    child->set_position({20, 0});
    auto* bright = add<RectItem>(root(), Color(0.4f, 0.4f, 0.4f, 1), Vector2(10, 10));
    bright->set_position({40, 0});
    // Factors above one must reach the multiplication unclamped: 0.4 * 2 = 0.8, where a clamped
    // factor would leave red at 0.4. The base of 0.4 keeps all the products below 1, so saturation
    // cannot hide a wrong factor.
    bright->set_modulate(Color(2.0f, 1.0f, 1.5f, 1));

    Image out = render();
    EXPECT_TRUE(ColorNear(out.get_pixel(5, 5), Color(0.5f, 0.25f, 0.0f, 1)));
    EXPECT_TRUE(ColorNear(out.get_pixel(25, 5), Color(0.5f, 0.25f, 0.5f, 1)));
    EXPECT_TRUE(ColorNear(out.get_pixel(45, 5), Color(0.8f, 0.4f, 0.6f, 1)));
}

TEST_F(ScreenshotTest, CameraMovesTheWorldButNotOverlayLayers) {
    auto* world = add<RectItem>(root(), RED, Vector2(10, 10));
    world->set_position({300, 200});
    auto* cam = add<Camera2D>(root());
    // The middle of the 480x270 view is (240, 135), so the world shifts by (-60, -65) and the
    // square covers 240 to 249 by 135 to 144. (245, 140) is inside it and (235, 130) is just
    // before its corner.
    cam->set_position({300, 200}); // the square's corner comes to the middle of the view
    auto* layer = add<CanvasLayer>(root());
    auto* hud = add<RectItem>(layer, GREEN, Vector2(10, 10));
    // If the camera moved this layer too, the square would land at (-60, -65), outside the
    // picture, and (5, 5) would be black.
    hud->set_position({0, 0});

    Image out = render();
    EXPECT_TRUE(ColorNear(out.get_pixel(245, 140), RED));
    EXPECT_TRUE(ColorNear(out.get_pixel(235, 130), BLACK));
    EXPECT_TRUE(ColorNear(out.get_pixel(5, 5), GREEN));
}

TEST_F(ScreenshotTest, NightTintDarkensAndPointLightsBrightenAroundThemselves) {
    // A white ground over the whole view makes each world pixel show the light falling on it
    // directly, as white times the light is the light itself.
    auto* ground = add<RectItem>(root(), Color(1, 1, 1, 1), Vector2(480, 270));
    (void)ground;
    auto* tint = add<CanvasModulate>(root());
    tint->set_color(Color(0.2f, 0.2f, 0.4f, 1));
    auto* light = add<PointLight2D>(root());
    light->set_position({100, 100});
    light->set_color(Color(1, 0.8f, 0.4f, 1));
    light->set_energy(1.0f);
    // The overlay square is as white as the ground under it, so at (1, 1) only the missing tint
    // tells them apart: the ground there would read about (0.2, 0.2, 0.4).
    auto* hud_layer = add<CanvasLayer>(root());
    add<RectItem>(hud_layer, Color(1, 1, 1, 1), Vector2(4, 4));

    Image out = render();
    // This pixel is about 335 px from the light, beyond its reach, so the tint alone remains.
    EXPECT_TRUE(ColorNear(out.get_pixel(400, 250), Color(0.2f, 0.2f, 0.4f, 1)));
    Color lit = out.get_pixel(100, 100);
    // These are loose lower bounds, well above the 0.2 of the tint, so the test does not depend on
    // the exact falloff of the light.
    EXPECT_GT(lit.r, 0.8f);
    EXPECT_GT(lit.g, 0.7f);
    // The overlay layer is drawn after the world's light map and stays untouched.
    EXPECT_TRUE(ColorNear(out.get_pixel(1, 1), Color(1, 1, 1, 1)));
}

TEST_F(ScreenshotTest, HitFlashAndOutlineAreDrawOptions) {
    Image img(8, 8, Color(0.2f, 0.2f, 0.2f, 1));
    // Both sprites share this texture. The grey expected inside the outlined one also shows that
    // the flash stays with the sprite it was set on.
    auto tex = Texture2D::create_from_image(img);
    auto* flashed = add<Sprite2D>(root());
    flashed->set_texture(tex);
    flashed->set_centered(false);
    flashed->set_position({10, 10});
    // An amount of 1 replaces the picture's colour entirely, so the dark grey must come out as
    // pure white.
    flashed->effects().flash_amount = 1.0f;
    flashed->effects().flash_color = Color(1, 1, 1, 1);
    auto* outlined = add<Sprite2D>(root());
    outlined->set_texture(tex);
    outlined->set_centered(false);
    outlined->set_position({40, 10});
    // The picture is opaque right up to its border, so the outline has to be drawn outside the
    // texture's rectangle. With the sprite starting at x = 40, a 1 px outline fills x = 39, and x
    // = 37 must stay black.
    outlined->effects().outline_width = 1.0f;
    outlined->effects().outline_color = RED;

    Image out = render();
    EXPECT_TRUE(ColorNear(out.get_pixel(13, 13), Color(1, 1, 1, 1)));
    EXPECT_TRUE(ColorNear(out.get_pixel(43, 13), Color(0.2f, 0.2f, 0.2f, 1)));
    EXPECT_TRUE(ColorNear(out.get_pixel(39, 13), RED));
    EXPECT_TRUE(ColorNear(out.get_pixel(37, 13), BLACK));
}

TEST_F(ScreenshotTest, ASilhouetteDrawsOnlyTheOpaquePixelsInItsColour) {
    // Left half opaque grey, right half clear: the silhouette paints the left half and leaves the right.
    Image img(8, 8, Color(0, 0, 0, 0));
    img.fill_rect(Rect2i(0, 0, 4, 8), Color(0.2f, 0.2f, 0.2f, 1));
    auto* s = add<Sprite2D>(root());
    s->set_texture(Texture2D::create_from_image(img));
    s->set_centered(false);
    s->set_position({10, 10});
    s->effects().silhouette = true;
    // The probes at x = 12 and x = 16 are picture columns 2 and 6, one opaque and one clear. Green
    // in the first shows that the grey of the texture is replaced, not tinted.
    s->effects().silhouette_color = GREEN;
    auto* flowing = add<Sprite2D>(root());
    flowing->set_texture(Texture2D::create_from_image(img));
    flowing->set_centered(false);
    flowing->set_position({40, 10});
    flowing->effects().silhouette = true;
    flowing->effects().silhouette_color = RED;
    flowing->effects().silhouette_color_2 = BLUE;
    // A flowing silhouette blends its two colours, and the test does not assume which blend a
    // pixel gets. Any mix of red and blue has parts that add up to 1, such as 0.7 + 0.3, so the
    // sum is checked and green must stay near zero.
    flowing->effects().silhouette_flow_speed = 2.0f;

    Image out = render();
    EXPECT_TRUE(ColorNear(out.get_pixel(12, 13), GREEN));
    EXPECT_TRUE(ColorNear(out.get_pixel(16, 13), BLACK));
    const Color mixed = out.get_pixel(42, 13); // somewhere between red and blue, never green or grey
    EXPECT_NEAR(mixed.r + mixed.b, 1.0f, 0.03f);
    EXPECT_LT(mixed.g, 0.02f);
}

TEST_F(ScreenshotTest, DissolveCutsAwayTheSpriteWithTheAmount) {
    Image img(32, 32, Color(1, 1, 1, 1));
    auto tex = Texture2D::create_from_image(img);
    auto* s = add<Sprite2D>(root());
    s->set_texture(tex);
    // Uncentred at the origin, the sprite covers exactly the 32x32 pixels that are counted below.
    s->set_centered(false);
    // Each call changes the same sprite and renders the tree again, so the counts differ only
    // through the amount.
    auto count_lit = [&](float amount) {
        s->effects().dissolve_amount = amount;
        // A zero edge width keeps the edge effect out of the count, leaving pixels either kept or
        // cut.
        s->effects().dissolve_edge_width = 0.0f;
        Image out = render();
        int lit = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) lit += out.get_pixel(x, y).r > 0.5f;
        return lit;
    };
    EXPECT_EQ(count_lit(0.0f), 32 * 32);
    int half = count_lit(0.5f);
    // Which pixels go is left open. At half the amount at least 101 of the 1024 must remain and at
    // least 101 must be gone, which rules out a sprite that vanishes all at once.
    EXPECT_GT(half, 100);
    EXPECT_LT(half, 32 * 32 - 100);
    EXPECT_EQ(count_lit(1.0f), 0);
}

TEST_F(ScreenshotTest, TextDrawsGlyphPixelsInTheTextColour) {
    // Without a default font there is nothing to draw or measure, so the test is skipped instead
    // of failing.
    if (!Font::get_default()) GTEST_SKIP() << "no CJK font on this machine";
    class TextItem : public Node2D {
    public:
        void _draw() override {
            TextDrawOptions o;
            o.font_size = 16;
            o.color = Color(0, 1, 0, 1);
            draw_text({0, 0}, "中文 Text", o);
        }
    };
    add<TextItem>(root());
    Image out = render();
    int green = 0, other = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x) {
            Color c = out.get_pixel(x, y);
            // Smoothed glyph edges are dimmer green, such as (0, 0.4, 0), and count as neither
            // kind. Only a pixel with real red or blue in it counts as a wrong colour.
            if (c.g > 0.6f && c.r < 0.2f)
                ++green;
            else if (c.r > 0.2f || c.b > 0.2f)
                ++other;
        }
    EXPECT_GT(green, 40);
    EXPECT_EQ(other, 0);
    // Nothing right of the measured width.
    float w = Font::get_default()->get_string_width("中文 Text", 16);
    // The 3 px margin allows for rounding and soft edges: a measured width of 70.4 would start the
    // scan at x = 73.
    for (int y = 0; y < 20; ++y)
        for (int x = int(w) + 3; x < 120; ++x) EXPECT_LT(out.get_pixel(x, y).g, 0.1f) << x << "," << y;
}

TEST_F(ScreenshotTest, MissingTextureLogsOnceAndDrawsThePlaceholder) {
    // The cache outlives a single test, so it is emptied to make sure the first load below really
    // looks for the file and logs.
    TextureLoader::clear_cache();
    LogCapture log;
    auto a = TextureLoader::load("res://assets/no/such/picture");
    auto b = TextureLoader::load("res://assets/no/such/picture");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->is_placeholder());
    EXPECT_EQ(a, b);
    // The count is taken before the next path is asked for, so it covers just the two loads of the
    // same name: the second must be answered without another message.
    EXPECT_EQ(log.count(LogLevel::ERROR), 1);
    EXPECT_TRUE(log.contains("res://assets/no/such/picture"));
    // Paths leaving the data folder are refused the same way.
    auto c = TextureLoader::load("res://../../etc/passwd.png");
    EXPECT_TRUE(c->is_placeholder());

    auto* s = add<Sprite2D>(root());
    s->set_texture(a);
    s->set_centered(false);
    // At scale 2, window pixel 9 shows placeholder pixel 4, which lies in the cell next to the one
    // holding pixel 0. Magenta at (9, 9) confirms that the cells alternate on both axes.
    s->set_scale({2, 2});
    Image out = render();
    EXPECT_TRUE(ColorNear(out.get_pixel(1, 1), Color(1, 0, 1, 1))); // magenta corner cell
    EXPECT_TRUE(ColorNear(out.get_pixel(9, 1), BLACK));             // next cell
    EXPECT_TRUE(ColorNear(out.get_pixel(9, 9), Color(1, 0, 1, 1)));
}

TEST_F(ScreenshotTest, APictureThatFailedToLoadIsReadOnTheNextAskOnceItsFileIsThere) {
    TextureLoader::clear_cache();
    for (Vector2i size : {Vector2i{0, 0}, Vector2i{16, 16}}) {
        // Each round has its own name, late_picture_0 and late_picture_16, so the file and cache
        // entry of one size cannot answer for the other.
        const std::string path = "user://late_picture_" + std::to_string(size.x);
        LogCapture log;
        auto missing = TextureLoader::load(path, size);
        ASSERT_TRUE(missing->is_placeholder()) << size.x;
        EXPECT_EQ(TextureLoader::load(path, size), missing) << "still missing: the same placeholder";
        EXPECT_EQ(log.count(LogLevel::ERROR), 1) << size.x;
        // The picture is asked for without an extension, and the loader has to find the .svg by
        // itself.
        ASSERT_TRUE(FileAccess::write_text(path + ".svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" "
                                                          "height=\"8\"><rect width=\"8\" height=\"8\" "
                                                          "fill=\"#FF0000\"/></svg>"));
        // Path and size are the same as before. A placeholder cached for good would be returned
        // here and fail the next check.
        auto found = TextureLoader::load(path, size);
        ASSERT_FALSE(found->is_placeholder()) << size.x;
        EXPECT_TRUE(ColorNear(found->get_image().get_pixel(2, 2), RED)) << size.x;
        EXPECT_EQ(TextureLoader::load(path, size), found) << "kept once read";
        EXPECT_EQ(log.count(LogLevel::ERROR), 1) << size.x;
        std::error_code ec;
        // The file is removed so that the next run starts with it missing again. The error code
        // form does not throw if the removal fails, and globalize gives the real path that the
        // filesystem library needs.
        std::filesystem::remove(FileAccess::globalize(path + ".svg"), ec);
    }
    // Entries for files that have just been deleted must not be left for later tests.
    TextureLoader::clear_cache();
}

TEST_F(ScreenshotTest, SvgIsRasterisedAtTheAskedSize) {
    ASSERT_TRUE(FileAccess::write_text(
        "user://box.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\" viewBox=\"0 0 8 8\">"
                          "<rect x=\"0\" y=\"0\" width=\"4\" height=\"8\" fill=\"#FF0000\"/></svg>"));
    auto natural = TextureLoader::load("user://box");
    ASSERT_FALSE(natural->is_placeholder());
    EXPECT_EQ(natural->get_size(), Vector2(8, 8));
    // The same path at another size must be drawn anew, not answered with the 8x8 picture loaded
    // above. At 32x32 the drawing is scaled by 4, so red fills x 0 to 15 and the rest stays clear:
    // 5 is inside, 25 outside.
    auto big = TextureLoader::load("user://box", {32, 32});
    EXPECT_EQ(big->get_size(), Vector2(32, 32));
    Image pic = big->get_image();
    EXPECT_TRUE(ColorNear(pic.get_pixel(5, 16), RED));
    EXPECT_LT(pic.get_pixel(25, 16).a, 0.1f);
}

TEST_F(ScreenshotTest, TheFrameIsSavedAsAPngOrUncompressedAsABmpWithTheSamePixels) {
    auto* r = add<RectItem>(root(), RED, Vector2(20, 20));
    r->set_position({10, 10});
    // Half-transparent blue over the background adds a blended value to the frame, so the files
    // are compared on more than full and zero channels.
    auto* half = add<RectItem>(root(), Color(0, 0, 1, 0.5f), Vector2(20, 20));
    half->set_position({40, 10});
    std::string error;
    // The device is created here instead of through render() because saving needs it alive after
    // the frame is drawn.
    auto device = RenderDevice::create_offscreen({480, 270}, &error);
    ASSERT_TRUE(device) << error;
    CanvasRenderer renderer;
    DrawList list;
    renderer.build(root(), list);
    renderer.render(list, *device, 0.0);
    Image frame;
    // This copy is the reference for both files. Nothing is drawn after it, so each save must hold
    // the same pixels.
    ASSERT_TRUE(device->read_pixels(frame));
    struct Case {
        const char* path;
        const char* mark; // the file's first bytes
    };
    for (const Case c : {Case{"user://frame.png", "\x89PNG"}, Case{"user://frame.bmp", "BM"}}) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(device->save_frame(c.path, &error)) << error;
        std::string bytes;
        ASSERT_TRUE(FileAccess::read_text(c.path, bytes));
        // Searching backwards from position 0 can match only at the very start, so 0 means the
        // file begins with the mark and any other result means it does not.
        EXPECT_EQ(bytes.rfind(c.mark, 0), 0u);
        Image back;
        ASSERT_TRUE(Image::load(c.path, back, &error)) << error;
        ASSERT_EQ(back.get_size(), frame.get_size());
        // Differences are summed and checked once, as a check for each of the 129600 pixels could
        // flood the output. The comparison is on exact 8-bit values, with no tolerance.
        int differing = 0;
        for (int y = 0; y < frame.get_height(); ++y)
            for (int x = 0; x < frame.get_width(); ++x)
                differing += back.get_pixel_rgba8(x, y) != frame.get_pixel_rgba8(x, y);
        EXPECT_EQ(differing, 0);
    }
    // A folder that is not there is an error, not a silent success.
    EXPECT_FALSE(device->save_frame("user://no_such_folder/frame.bmp", &error));
    EXPECT_FALSE(error.empty());
    // What stands at a path that cannot be written is left as it was: here an empty folder of that name.
    ASSERT_TRUE(FileAccess::make_dir_recursive("user://taken.bmp"));
    // The failure above left its text in the string, so without clearing it the next check for a
    // message would pass even if none were written.
    error.clear();
    EXPECT_FALSE(device->save_frame("user://taken.bmp", &error));
    EXPECT_FALSE(error.empty());
    // Saving straight from an image must refuse the path just as saving through the device does,
    // and the folder has to survive both attempts.
    EXPECT_FALSE(frame.save_bmp("user://taken.bmp", &error));
    EXPECT_TRUE(FileAccess::dir_exists("user://taken.bmp"));
}

} // namespace
