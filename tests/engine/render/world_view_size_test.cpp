// The world's canvases are drawn at the view's size and stretched into the window once; the interface is
// drawn at the window's size. On both backends: ground tiles meet without seams at any window size and
// camera position, the stretched world is the view-size picture pixel for pixel, and the interface keeps
// the window's finer pixels.
#include "engine/render/render_test_support.hpp"

#include <cmath>
#include <sstream>

#include "engine/render/world_environment.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/tile_map_layer.hpp"

namespace {

const Color GRASS = Color::from_rgba8(0x4C, 0x9A, 0x3A);
const Color DARK = Color::from_rgba8(0x10, 0x20, 0x08);

class WorldViewSize : public RenderFixture, public ::testing::WithParamInterface<Backend> {
protected:
    // A floor of grass tiles whose neighbours in the atlas are dark, as the island's ground sheet has
    // its grass beside darker soil: a tile drawn a hair off its cell samples the dark edge.
    TileMapLayer* grass_floor(Node* parent, Vector2i cells) {
        Image atlas(48, 16, DARK);
        atlas.fill_rect(Rect2i(16, 0, 16, 16), GRASS);
        auto source = std::make_shared<TileSetAtlasSource>();
        source->set_texture(Texture2D::create_from_image(atlas));
        for (int i = 0; i < 3; ++i) source->create_tile({i, 0});
        auto set = std::make_shared<TileSet>();
        const int id = set->add_source(source);
        auto* layer = add<TileMapLayer>(parent);
        layer->set_tile_set(set);
        for (int y = 0; y < cells.y; ++y)
            for (int x = 0; x < cells.x; ++x) layer->set_cell({x, y}, id, {1, 0});
        return layer;
    }
    // The window pixels the view covers, less a pixel at each side (the rounding of a letterbox edge).
    static Rect2i inner_view_px() {
        const Rect2 r = Viewport::main().get_view_rect_in_window();
        const int x0 = int(std::ceil(r.position.x)) + 1, y0 = int(std::ceil(r.position.y)) + 1;
        const int x1 = int(std::floor(r.end().x)) - 1, y1 = int(std::floor(r.end().y)) - 1;
        return Rect2i(x0, y0, x1 - x0, y1 - y0);
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, WorldViewSize, ::testing::Values(Backend::SOFTWARE, Backend::GL), backend_name);

TEST_P(WorldViewSize, GroundTilesMeetWithoutSeamsAtAnyWindowSize) {
    grass_floor(root(), {60, 40});
    auto* camera = add<Camera2D>(root());
    camera->make_current();
    const Vector2i windows[] = {{960, 600}, {1500, 900}, {1366, 768}, {1280, 720}, {1920, 1080}, {800, 600}};
    const Vector2 centres[] = {{300.0f, 200.0f}, {300.37f, 200.5f}, {301.63f, 199.21f}, {299.5f, 201.75f}};
    for (const Vector2i window : windows) {
        for (const Vector2 centre : centres) {
            std::ostringstream what;
            what << window.x << "x" << window.y << ", camera at " << centre.x << ", " << centre.y;
            SCOPED_TRACE(what.str());
            camera->set_position(centre);
            camera->force_update_scroll();
            const Image out = render_on(GetParam(), root(), window);
            ASSERT_EQ(out.get_size(), window);
            const Rect2i view = inner_view_px();
            int seams = 0;
            Vector2i first{-1, -1};
            for (int y = view.position.y; y < view.end().y; ++y)
                for (int x = view.position.x; x < view.end().x; ++x)
                    if (!ColorNear(out.get_pixel(x, y), GRASS, 0.03f)) {
                        if (seams++ == 0) first = {x, y};
                    }
            EXPECT_EQ(seams, 0) << "first at " << first.x << ", " << first.y << ": "
                                << out.get_pixel(first.x, first.y).to_html();
        }
    }
}

// A night with lights (one shadowed by a wall tile), an unshaded item, a glow and a tinted layer below
// the world: at twice the view's size in the window each view pixel becomes a 2x2 block of the very
// colour the view-size picture has there.
TEST_P(WorldViewSize, TheWorldInTheWindowIsTheViewSizePictureStretched) {
    auto* below = add<CanvasLayer>(root());
    below->set_layer(-3);
    add<RectItem>(below, Color(0.2f, 0.3f, 0.8f, 1), Vector2(480, 40));
    grass_floor(root(), {12, 8})->set_position({40, 60});
    auto* modulate = add<CanvasModulate>(root());
    modulate->set_color(Color(0.25f, 0.3f, 0.45f, 1));
    auto* lamp = add<PointLight2D>(root());
    lamp->set_position({120.5f, 110.25f});
    lamp->set_color(Color(1.0f, 0.8f, 0.5f, 1));
    lamp->set_energy(1.6f);
    auto* torch = add<PointLight2D>(root());
    torch->set_position({300, 150});
    torch->set_texture_scale(0.6f);
    auto* box = add<RectItem>(root(), Color(0.9f, 0.9f, 0.9f, 1), Vector2(30, 18));
    box->set_position({280, 120});
    auto* bright = add<RectItem>(root(), Color(1.4f, 1.3f, 0.6f, 1), Vector2(7, 5));
    bright->set_position({200.25f, 40.75f});
    auto* env_node = add<WorldEnvironment>(root());
    auto env = std::make_shared<Environment>();
    env->set_glow_enabled(true);
    env_node->set_environment(env);

    const Image view = render_on(GetParam(), root());
    const Image window = render_on(GetParam(), root(), {960, 600});
    ASSERT_EQ(view.get_size(), Vector2i(480, 270));
    ASSERT_EQ(window.get_size(), Vector2i(960, 600));
    int differing = 0;
    Vector2i first{-1, -1};
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 960; ++x)
            if (window.get_pixel_rgba8(x, 30 + y) != view.get_pixel_rgba8(x / 2, y / 2) && differing++ == 0)
                first = {x, y};
    EXPECT_EQ(differing, 0) << "first at " << first.x << ", " << first.y << ": window "
                            << window.get_pixel(first.x, 30 + first.y).to_html() << ", view "
                            << view.get_pixel(first.x / 2, first.y / 2).to_html();
}

// The interface is drawn at the window's size: a bar a view pixel and a half wide covers three window
// pixels at twice the size, where the world's own pixels come in pairs.
TEST_P(WorldViewSize, TheInterfaceKeepsTheWindowsPixels) {
    add<RectItem>(root(), GRASS, Vector2(1.5f, 20))->set_position({10, 10});
    auto* hud = add<CanvasLayer>(root());
    add<RectItem>(hud, Color(1, 0, 0, 1), Vector2(1.5f, 20))->set_position({100, 10});
    const Image out = render_on(GetParam(), root(), {960, 600});
    auto width_at = [&](int x0, int y, Color c) {
        int n = 0;
        for (int x = x0 - 4; x < x0 + 8; ++x) n += ColorNear(out.get_pixel(x, y), c) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(width_at(200, 30 + 40, Color(1, 0, 0, 1)), 3); // the interface: 3 window pixels
    EXPECT_EQ(width_at(20, 30 + 40, GRASS) % 2, 0);          // the world: whole view pixels
}

} // namespace
