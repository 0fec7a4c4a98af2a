// Night tint, point lights and their shadows: what the light map touches and what stays as drawn.
#include "engine/render/render_test_support.hpp"

#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/tile_map_layer.hpp"

namespace {

const Color WHITE(1, 1, 1, 1);

class LightingTest : public RenderFixture {
protected:
    CanvasModulate* night(Color tint) {
        auto* m = add<CanvasModulate>(root());
        m->set_color(tint);
        return m;
    }
    // A tile layer whose one tile is a full-cell occluder on occlusion layer 0 (light mask `mask`).
    TileMapLayer* occluder_layer(uint32_t mask = 1) {
        auto source = std::make_shared<TileSetAtlasSource>();
        source->set_texture(Texture2D::create_from_image(Image(16, 16, Color(0.3f, 0.3f, 0.3f, 1))));
        source->create_tile({0, 0});
        auto set = std::make_shared<TileSet>();
        EXPECT_EQ(set->add_occlusion_layer(mask), 0);
        source->get_tile_data({0, 0})->set_occluder(0, {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}});
        tile_source = set->add_source(source);
        auto* layer = add<TileMapLayer>(root());
        layer->set_tile_set(set);
        return layer;
    }
    int tile_source = -1;
};

// Drawn on both backends: the offscreen software renderer and the window's GL, which lays the lit canvas
// over in fewer passes and must give the same picture.
class LitDrawing : public LightingTest, public ::testing::WithParamInterface<Backend> {
protected:
    Image draw(Node* top = nullptr) { return render_on(GetParam(), top ? top : root()); }
};

INSTANTIATE_TEST_SUITE_P(Backends, LitDrawing, ::testing::Values(Backend::SOFTWARE, Backend::GL), backend_name);

// The two backends take the two ways of laying a lit canvas over, so the cases above try both.
TEST(LitBackends, OnlyTheWindowsGlLaysPremultipliedColourOverInOnePass) {
    TestDevice software(Backend::SOFTWARE, {64, 64});
    TestDevice gl(Backend::GL, {64, 64});
    ASSERT_TRUE(software.get()) << software.error;
    ASSERT_TRUE(gl.get()) << gl.error;
    EXPECT_FALSE(software.get()->can_blend_premultiplied());
    EXPECT_TRUE(gl.get()->can_blend_premultiplied());
}

TEST_P(LitDrawing, NightTintReachesOnlyTheWorldCanvas) {
    Viewport::main().set_clear_color(Color(0.5f, 0.5f, 0.5f, 1));
    auto* below = add<CanvasLayer>(root());
    below->set_layer(-5);
    add<RectItem>(below, WHITE, Vector2(40, 40));
    auto* world = add<RectItem>(root(), WHITE, Vector2(20, 20));
    world->set_position({100, 100});
    // Half see-through red over the background layer: lit red over untouched white.
    auto* glass = add<RectItem>(root(), Color(1, 0, 0, 0.5f), Vector2(10, 10));
    glass->set_position({20, 20});
    auto* unshaded = add<RectItem>(root(), WHITE, Vector2(10, 10));
    unshaded->set_position({200, 100});
    unshaded->effects().unshaded = true;
    night(Color(0.2f, 0.2f, 0.2f, 1));
    auto* hud = add<CanvasLayer>(root());
    hud->set_layer(5);
    auto* hud_rect = add<RectItem>(hud, WHITE, Vector2(10, 10));
    hud_rect->set_position({300, 10});

    Image out = draw();
    EXPECT_TRUE(ColorNear(out.get_pixel(110, 110), Color(0.2f, 0.2f, 0.2f, 1))); // the world is tinted
    EXPECT_TRUE(ColorNear(out.get_pixel(5, 5), WHITE));                          // the layer below is not
    EXPECT_TRUE(ColorNear(out.get_pixel(25, 25), Color(0.6f, 0.5f, 0.5f, 1)));   // 0.5 white + 0.5 * 0.2 red
    EXPECT_TRUE(ColorNear(out.get_pixel(305, 15), WHITE));                       // HUD
    EXPECT_TRUE(ColorNear(out.get_pixel(205, 105), WHITE));                      // unshaded item
    EXPECT_TRUE(ColorNear(out.get_pixel(400, 200), Color(0.5f, 0.5f, 0.5f, 1))); // the clear colour
}

TEST_P(LitDrawing, ACanvasLayerWithItsOwnTintLeavesTheWorldAlone) {
    add<RectItem>(root(), WHITE, Vector2(480, 270));
    auto* layer = add<CanvasLayer>(root());
    layer->set_layer(2);
    auto* tinted = add<RectItem>(layer, WHITE, Vector2(10, 10));
    tinted->set_position({50, 50});
    add<CanvasModulate>(layer)->set_color(Color(1, 0, 0, 1));

    Image out = draw();
    EXPECT_TRUE(ColorNear(out.get_pixel(55, 55), Color(1, 0, 0, 1)));
    EXPECT_TRUE(ColorNear(out.get_pixel(100, 100), WHITE));
}

TEST_P(LitDrawing, ALightReachesSeeThroughItemsAsItReachesOpaqueOnes) {
    auto* below = add<CanvasLayer>(root());
    below->set_layer(-5);
    add<RectItem>(below, WHITE, Vector2(480, 270));
    // Opaque white left of the light, half see-through red right of it, the light between them.
    add<RectItem>(root(), WHITE, Vector2(200, 270));
    auto* glass = add<RectItem>(root(), Color(1, 0, 0, 0.5f), Vector2(200, 270));
    glass->set_position({280, 0});
    night(Color(0.1f, 0.1f, 0.1f, 1));
    auto* light = add<PointLight2D>(root());
    light->set_position({240, 135});
    light->set_texture_scale(3.0f); // 384 px across

    Image out = draw();
    ASSERT_FALSE(out.is_empty());
    // At the same distance from the light: the opaque white shows the light map itself, the glass shows
    // half the white below plus half its red times that light.
    const Color light_map = out.get_pixel(190, 135);
    ASSERT_GT(light_map.r, 0.3f);
    EXPECT_TRUE(ColorNear(out.get_pixel(290, 135), Color(0.5f + 0.5f * light_map.r, 0.5f, 0.5f, 1), 0.03f));
    // Out of the light's reach only the tint is left.
    EXPECT_TRUE(ColorNear(out.get_pixel(5, 5), Color(0.1f, 0.1f, 0.1f, 1)));
    EXPECT_TRUE(ColorNear(out.get_pixel(475, 5), Color(0.55f, 0.5f, 0.5f, 1)));
}

TEST_P(LitDrawing, OccludersCastShadowsForLightsThatAskForThem) {
    struct Case {
        const char* name;
        bool shadow;
        uint32_t light_mask;
        Color shadow_color;
        float min_share, max_share; // shadowed brightness above the tint, as a share of the lit one
    };
    const Case cases[] = {
        {"no shadows", false, 1, Color(0, 0, 0, 1), 0.9f, 1.1f},
        {"black shadow", true, 1, Color(0, 0, 0, 1), 0.0f, 0.05f},
        {"default shadow colour", true, 1, Color(0, 0, 0, 0), 0.0f, 0.05f},
        {"grey shadow keeps half", true, 1, Color(0.5f, 0.5f, 0.5f, 1), 0.4f, 0.6f},
        {"other light mask", true, 2, Color(0, 0, 0, 1), 0.9f, 1.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneTree fresh;
        Node* r = fresh.get_root();
        r->make_child<RectItem>(WHITE, Vector2(480, 270));
        r->make_child<CanvasModulate>()->set_color(Color(0.1f, 0.1f, 0.1f, 1));
        // A wall two cells wide from y 80 to 192, x 128 to 160.
        auto source = std::make_shared<TileSetAtlasSource>();
        source->set_texture(Texture2D::create_from_image(Image(16, 16, Color(0.3f, 0.3f, 0.3f, 1))));
        source->create_tile({0, 0});
        source->get_tile_data({0, 0})->set_occluder(0, {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}});
        auto set = std::make_shared<TileSet>();
        set->add_occlusion_layer(1);
        int sid = set->add_source(source);
        auto* walls = r->make_child<TileMapLayer>();
        walls->set_tile_set(set);
        for (int y = 5; y < 12; ++y)
            for (int x = 8; x < 10; ++x) walls->set_cell({x, y}, sid, {0, 0});
        auto* light = r->make_child<PointLight2D>();
        light->set_position({100, 135});
        light->set_texture_scale(3.0f); // 384 px across
        light->set_shadow_enabled(c.shadow);
        light->set_shadow_color(c.shadow_color);
        light->set_shadow_item_cull_mask(c.light_mask);

        Image out = draw(r);
        ASSERT_FALSE(out.is_empty());
        // The same distance from the light on either side of the wall.
        float lit = out.get_pixel(30, 135).r - 0.1f;
        float behind = out.get_pixel(170, 135).r - 0.1f;
        ASSERT_GT(lit, 0.2f);
        EXPECT_GE(behind / lit, c.min_share) << "lit " << lit << " behind " << behind;
        EXPECT_LE(behind / lit, c.max_share) << "lit " << lit << " behind " << behind;
        // Past the wall's top end the light passes.
        EXPECT_GT(out.get_pixel(140, 20).r, 0.15f);
    }
}

TEST_F(LightingTest, SharedEdgesOfNeighbouringOccludersAreDropped) {
    TileMapLayer* layer = occluder_layer();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) layer->set_cell({x, y}, tile_source, {0, 0});
    CanvasRenderer renderer;
    DrawList list;
    renderer.build(root(), list);
    ASSERT_EQ(list.canvases.size(), 1u);
    ASSERT_EQ(list.canvases[0].occluders.size(), 1u);
    std::vector<Vector2> edges;
    CanvasRenderer::collect_occluder_edges(list.canvases[0], 1, Rect2({-100, -100}, {300, 300}), edges);
    EXPECT_EQ(edges.size(), 12u * 2u); // the block's outline: three cell sides on each of its four sides
    for (const Vector2& p : edges) {
        bool on_outline = p.x == 0 || p.x == 48 || p.y == 0 || p.y == 48;
        EXPECT_TRUE(on_outline) << p.x << "," << p.y;
    }
    // A light whose mask misses the occlusion layer sees no edges; a light far away neither.
    edges.clear();
    CanvasRenderer::collect_occluder_edges(list.canvases[0], 2, Rect2({-100, -100}, {300, 300}), edges);
    EXPECT_TRUE(edges.empty());
    CanvasRenderer::collect_occluder_edges(list.canvases[0], 1, Rect2({1000, 1000}, {50, 50}), edges);
    EXPECT_TRUE(edges.empty());
}

TEST_F(LightingTest, OcclusionLayerMasksAreKeptPerLayer) {
    TileSet set;
    EXPECT_EQ(set.add_occlusion_layer(), 0);
    EXPECT_EQ(set.add_occlusion_layer(4), 1);
    EXPECT_EQ(set.get_occlusion_layer_light_mask(0), 1u);
    EXPECT_EQ(set.get_occlusion_layer_light_mask(1), 4u);
    set.set_occlusion_layer_light_mask(0, 3);
    EXPECT_EQ(set.get_occlusion_layer_light_mask(0), 3u);
    EXPECT_EQ(set.get_occlusion_layer_light_mask(7), 0u);
    set.set_occlusion_layer_light_mask(7, 1); // unknown layer: ignored
    EXPECT_EQ(set.get_occlusion_layers_count(), 2);
}

} // namespace
