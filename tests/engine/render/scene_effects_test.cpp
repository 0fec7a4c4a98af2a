// Scene glow, parallax backgrounds and offscreen sub-views, checked on offscreen pictures.
#include "engine/render/render_test_support.hpp"

#include "engine/render/parallax_background.hpp"
#include "engine/render/sub_viewport.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/world_environment.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/sprite_2d.hpp"

namespace {

const Color RED(1, 0, 0, 1), GREEN(0, 1, 0, 1), WHITE(1, 1, 1, 1), BLACK(0, 0, 0, 1);

class SceneEffectsTest : public RenderFixture {
protected:
    Camera2D* camera(Vector2 at) {
        auto* c = add<Camera2D>(root());
        c->set_position(at);
        c->force_update_scroll();
        return c;
    }
    // Leftmost x on row `y` whose red is above a half, or -1.
    static int first_red(const Image& img, int y, int from = 0) {
        for (int x = from; x < img.get_width(); ++x)
            if (img.get_pixel(x, y).r > 0.5f) return x;
        return -1;
    }
};

TEST_F(SceneEffectsTest, GlowBrightensAroundBrightThingsButNotTheHud) {
    struct Case {
        const char* name;
        float intensity, bloom;
    };
    const Case cases[] = {{"glow", 1.0f, 0.0f}, {"strong glow", 1.5f, 0.0f}, {"bloom only", 0.0f, 0.6f}};
    auto* sprite = add<RectItem>(root(), WHITE, Vector2(16, 16));
    sprite->set_position({200, 120});
    auto* hud = add<CanvasLayer>(root());
    add<RectItem>(hud, WHITE, Vector2(16, 16))->set_position({400, 120});
    Image plain = render();
    auto* env_node = add<WorldEnvironment>(root());
    auto env = std::make_shared<Environment>();
    env_node->set_environment(env);
    env->set_glow_intensity(1.0f);
    // Glow switched off draws as before.
    EXPECT_TRUE(ColorNear(render().get_pixel(221, 128), plain.get_pixel(221, 128)));
    float last = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env->set_glow_enabled(true);
        env->set_glow_intensity(c.intensity);
        env->set_glow_bloom(c.bloom);
        Image out = render();
        // 4 px right of the sprite's edge: dark without glow, lit with it.
        float before = plain.get_pixel(220, 128).r, after = out.get_pixel(220, 128).r;
        EXPECT_LT(before, 0.05f);
        EXPECT_GT(after, before + 0.05f);
        if (c.intensity > 1.0f) {
            EXPECT_GT(after, last); // more intensity, more glow
        }
        last = after;
        EXPECT_TRUE(ColorNear(out.get_pixel(208, 128), WHITE)); // the sprite itself stays white
        // The HUD square neither glows nor is washed out.
        EXPECT_TRUE(ColorNear(out.get_pixel(420, 128), BLACK));
        EXPECT_TRUE(ColorNear(out.get_pixel(408, 128), WHITE));
        // Far from anything bright the picture is unchanged.
        EXPECT_TRUE(ColorNear(out.get_pixel(60, 40), BLACK));
    }
}

TEST_F(SceneEffectsTest, ParallaxLayersFollowTheCameraByTheirMotionScale) {
    auto* bg = add<ParallaxBackground>(root());
    EXPECT_EQ(bg->get_layer(), -100);
    auto* half = add<ParallaxLayer>(bg);
    half->set_motion_scale({0.5f, 0.5f});
    add<RectItem>(half, RED, Vector2(10, 10))->set_position({200, 20});
    auto* fixed = add<ParallaxLayer>(bg);
    fixed->set_motion_scale({0, 0});
    add<RectItem>(fixed, RED, Vector2(10, 10))->set_position({200, 60});
    add<RectItem>(root(), RED, Vector2(10, 10))->set_position({200, 100}); // the world, for comparison
    auto* cam = camera({240, 135});                                        // the world's origin at the view's corner

    Image at_start = render();
    EXPECT_EQ(first_red(at_start, 25), 200);
    EXPECT_EQ(first_red(at_start, 65), 200);
    EXPECT_EQ(first_red(at_start, 105), 200);
    cam->set_position({340, 175});
    cam->force_update_scroll();
    Image moved = render();
    // Row 65 now holds the world square (moved 100 px left and 40 up) and the fixed one (not moved).
    EXPECT_EQ(first_red(moved, 65), 100);
    EXPECT_EQ(first_red(moved, 65, 120), 200);
    EXPECT_EQ(first_red(moved, 5), 150); // half as far: 50 px left and 20 up
    // The layers were placed for game code to read too.
    EXPECT_TRUE(half->get_position().is_equal_approx(Vector2(-50, -20)));
}

TEST_F(SceneEffectsTest, MirroredLayersRepeatAcrossTheView) {
    auto* bg = add<ParallaxBackground>(root());
    auto* layer = add<ParallaxLayer>(bg);
    layer->set_mirroring({100, 0});
    add<RectItem>(layer, RED, Vector2(10, 10));
    auto* cam = camera({240 + 30, 135});
    Image out = render();
    // Copies every 100 px, shifted 30 px left by the camera: 70, 170, ... and the one cut at the left.
    std::vector<int> starts;
    for (int x = 0; x < 480; ++x)
        if (out.get_pixel(x, 5).r > 0.5f && (x == 0 || out.get_pixel(x - 1, 5).r <= 0.5f)) starts.push_back(x);
    EXPECT_EQ(starts, (std::vector<int>{70, 170, 270, 370, 470}));
    cam->set_position({240 + 30 + 1000, 135}); // far away the view is still covered
    cam->force_update_scroll();
    out = render();
    EXPECT_GT(out.get_pixel(75, 5).r, 0.5f);
    EXPECT_GT(out.get_pixel(475, 5).r, 0.5f);
}

TEST_F(SceneEffectsTest, SubViewportDrawsItsChildrenIntoALiveTexture) {
    auto* view = add<SubViewport>(root());
    view->set_size({16, 16});
    view->set_transparent_background(true);
    auto* inner = add<RectItem>(view, GREEN, Vector2(8, 8));
    inner->set_position({4, 4});
    add<RectItem>(view, Color(1, 0, 0, 0.5f), Vector2(2, 2))->set_position({0, 14});
    // The picture shown four times as big on the screen.
    auto* shown = add<Sprite2D>(root());
    shown->set_texture(view->get_texture());
    shown->set_centered(false);
    shown->set_position({100, 100});
    shown->set_scale({4, 4});

    Image out = render();
    const Image& pic = view->get_texture()->get_pixels();
    ASSERT_EQ(pic.get_size(), Vector2i(16, 16));
    EXPECT_TRUE(ColorNear(pic.get_pixel(8, 8), GREEN));
    EXPECT_LT(pic.get_pixel(1, 1).a, 0.01f);                                   // transparent elsewhere
    EXPECT_TRUE(ColorNear(pic.get_pixel(0, 15), Color(1, 0, 0, 0.5f), 0.03f)); // plain colour, half alpha
    EXPECT_TRUE(ColorNear(out.get_pixel(100 + 8 * 4, 100 + 8 * 4), GREEN));
    EXPECT_TRUE(ColorNear(out.get_pixel(5, 5), BLACK)); // its children are not drawn on the screen
    // Live: a change shows in the next frame.
    inner->set_position({8, 8});
    out = render();
    EXPECT_TRUE(ColorNear(view->get_texture()->get_pixels().get_pixel(5, 5), Color(0, 0, 0, 0)));
    EXPECT_TRUE(ColorNear(out.get_pixel(100 + 14 * 4, 100 + 14 * 4), GREEN));

    // Sizes are clamped, and a disabled view keeps its last picture.
    view->set_size({0, 99999});
    EXPECT_EQ(view->get_size(), Vector2i(1, SubViewport::MAX_SIZE));
    view->set_size({16, 16});
    view->set_update_mode(SubViewport::UPDATE_DISABLED);
    render();
    EXPECT_TRUE(view->get_texture()->get_pixels().is_invisible());
    view->set_update_mode(SubViewport::UPDATE_ONCE);
    render();
    EXPECT_EQ(view->get_update_mode(), SubViewport::UPDATE_DISABLED);
    EXPECT_TRUE(ColorNear(view->get_texture()->get_pixels().get_pixel(12, 12), GREEN));
}

TEST_F(SceneEffectsTest, OpaqueSubViewportTakesItsClearColour) {
    auto* view = add<SubViewport>(root());
    view->set_size({8, 4});
    view->set_clear_color(Color(0, 0, 1, 1));
    render();
    EXPECT_TRUE(ColorNear(view->get_texture()->get_pixels().get_pixel(7, 3), Color(0, 0, 1, 1)));
}

} // namespace

namespace {

class PathDrawTest : public RenderFixture {};

// A line whose texture repeats along it (the drain beam's tiled gradient) draws every repeat, and a
// polygon whose texture coordinates leave the texture still draws (clamped) without losing its batch.
TEST_F(PathDrawTest, TiledLineTexturesAndOutOfRangeCoordinatesStillDraw) {
    Image grad(8, 4);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 4; ++y) grad.set_pixel(x, y, Color(1, 1, 1, 0.25f + 0.75f * float(x) / 7.0f));
    class Beam : public Node2D {
    public:
        Ref<Texture2D> tex;
        void _draw() override {
            draw_path_commands().draw_path({{10, 20}, {200, 20}, {300, 60}}, {Color(1, 0, 0, 1)}, 8, false,
                                           LineJoint::ROUND, LineCap::ROUND, LineCap::ROUND, tex, true, true);
        }
    };
    class Quad : public Node2D {
    public:
        Ref<Texture2D> tex;
        void _draw() override {
            draw_colored_polygon({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, Color(1, 1, 1, 1),
                                 {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, tex);
        }
    };
    auto tex = Texture2D::create_from_image(grad);
    auto* beam = add<Beam>(root());
    beam->tex = tex;
    auto* quad = add<Quad>(root());
    quad->tex = Texture2D::create_from_image(Image(4, 4, Color(0, 0, 1, 1)));
    quad->set_position({100, 150});

    Image out = render();
    // Along the straight part every 16 px (one repeat of 8 x 4 at width 8) has a bright end.
    for (int x = 20; x < 190; x += 16) {
        float best = 0.0f;
        for (int k = 0; k < 16; ++k) best = std::max(best, out.get_pixel(x + k, 20).r);
        EXPECT_GT(best, 0.8f) << x;
    }
    EXPECT_GT(out.get_pixel(250, 40).r, 0.2f); // the second segment too
    EXPECT_GT(out.get_pixel(110, 160).b, 0.9f);
}

} // namespace

namespace {

class MeshCullTest : public RenderFixture {};

// Big meshes are culled triangle by triangle: what reaches the view must still be drawn, including a
// triangle whose corners all lie outside it, while vertex colours are kept.
TEST_F(MeshCullTest, BigMeshesKeepEveryTriangleThatReachesTheView) {
    class Mesh : public Node2D {
    public:
        void _draw() override {
            std::vector<Vector2> pts;
            std::vector<Color> colors;
            std::vector<int> idx;
            for (int i = 0; i < 40; ++i) { // small triangles in a row, half of them left of the view
                float x = -400.0f + float(i) * 20.0f;
                pts.insert(pts.end(), {{x, 10}, {x + 10, 10}, {x, 20}});
                Color c = i % 2 ? Color(1, 0, 0, 1) : Color(0, 0, 1, 1);
                colors.insert(colors.end(), {c, c, c});
            }
            // One huge triangle round the whole view, corners far outside.
            pts.insert(pts.end(), {{-2000, 100}, {3000, 100}, {240, 5000}});
            colors.insert(colors.end(), 3, Color(0, 1, 0, 1));
            for (int i = 0; i < int(pts.size()); ++i) idx.push_back(i);
            draw_triangles(pts, colors, {}, idx);
        }
    };
    add<Mesh>(root());
    Image out = render();
    EXPECT_TRUE(ColorNear(out.get_pixel(2, 12), Color(0, 0, 1, 1)));   // triangle 20 at x 0
    EXPECT_TRUE(ColorNear(out.get_pixel(22, 12), Color(1, 0, 0, 1)));  // triangle 21
    EXPECT_TRUE(ColorNear(out.get_pixel(382, 12), Color(1, 0, 0, 1))); // the last one
    EXPECT_TRUE(ColorNear(out.get_pixel(240, 200), Color(0, 1, 0, 1)));
    EXPECT_TRUE(ColorNear(out.get_pixel(5, 260), Color(0, 1, 0, 1)));
    EXPECT_TRUE(ColorNear(out.get_pixel(240, 50), Color(0, 0, 0, 1)));
}

} // namespace
