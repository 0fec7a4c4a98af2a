/*
 * Builds a night scene wholly in the constructor, from pictures painted in code rather than
 * loaded. The sky is added first and the HUD last, on a canvas layer of its own; between them come
 * the tiles, lights, glowing sprites, beam and trail. Small node classes in the unnamed namespace
 * draw the trail, the text, the panel and the spinner. The constructor keeps pointers to two
 * nodes, the spinner and the carried light, and _process moves just these two from one running
 * clock.
 */
#include "src/scenes/dev/render_showcase.hpp"

#include <cmath>
#include <memory>
#include <vector>

#include "engine/render/parallax_background.hpp"
#include "engine/render/sub_viewport.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/world_environment.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/line_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/tile_map_layer.hpp"

QM_REGISTER_SCENE(RenderShowcaseDevScene::SCENE_PATH, RenderShowcaseDevScene)

namespace {

constexpr int FLOOR_W = 40, FLOOR_H = 24;

// A 16 x 16 tile picture: a flat colour with a darker rim.
Image tile_image(Color fill, Color rim) {
    // The whole image starts in the rim colour and the fill covers pixels 1 to 14 both ways, which
    // leaves a rim one pixel wide.
    Image img(16, 16, rim);
    img.fill_rect(Rect2i(1, 1, 14, 14), fill);
    return img;
}

// A fading, narrowing trail drawn as one triangle strip with vertex colours.
class Trail : public Node2D {
public:
    // Samples 21 points along a sine curve 120 units long and pushes two vertices at each, one
    // above and one below, so sample i owns vertices 2i and 2i + 1. The half-width grows from 1 to
    // 6 and alpha from 0 to 1, so the left end is thin and invisible.
    void _draw() override {
        std::vector<Vector2> pts;
        std::vector<Color> colors;
        for (int i = 0; i <= 20; ++i) {
            float t = float(i) / 20.0f;
            Vector2 c(t * 120.0f, std::sin(t * 6.0f) * 12.0f);
            float w = 1.0f + 5.0f * t;
            pts.push_back(c + Vector2(0, -w));
            pts.push_back(c + Vector2(0, w));
            Color col(0.5f + 0.5f * t, 0.8f, 1.0f, t);
            // The colour goes in twice because colours pair with points by index: 42 points need
            // 42 colours.
            colors.push_back(col);
            colors.push_back(col);
        }
        std::vector<int> idx;
        // Two triangles join each pair of neighbouring samples. For i = 1, a is 2 and the
        // triangles are 2, 3, 4 and 3, 5, 4, which share the edge 3-4. The loop ends one short of
        // the sample count because a + 3 must not pass the last vertex, 41.
        for (int i = 0; i < 20; ++i) {
            int a = i * 2;
            idx.insert(idx.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
        }
        draw_triangles(pts, colors, {}, idx);
    }
};

// The unnamed namespace keeps this class apart from the global Label that other scenes use, so
// both can exist in one program.
class Label : public Node2D {
public:
    explicit Label(std::string text) : _text(std::move(text)) {}
    void _draw() override {
        TextDrawOptions o;
        o.font_size = 10;
        o.outline_size = 1;
        draw_text({0, 0}, _text, o);
    }

private:
    std::string _text;
};

// A small square that turns, to be seen through the live icon.
class Spinner : public Node2D {
public:
    void _draw() override {
        draw_rect(Rect2({-5, -5}, {10, 10}), Color(0.5f, 1.0f, 0.3f, 1));
        draw_circle({0, 0}, 2.0f, Color(1, 1, 1, 1));
    }
};

class Panel : public Node2D {
public:
    void _draw() override { draw_rect(Rect2({0, 0}, {150, 40}), Color(0.05f, 0.05f, 0.08f, 0.85f)); }
};

} // namespace

RenderShowcaseDevScene::RenderShowcaseDevScene() {
    set_name("RenderShowcase");
    set_process(true);

    // Sky below the world: a gradient picture that repeats and drifts at a third of the world's speed.
    auto* sky = make_child<ParallaxBackground>();
    auto* sky_layer = sky->make_child<ParallaxLayer>();
    sky_layer->set_motion_scale({0.3f, 0.3f});
    // The repeat distance equals the picture's size; a larger one would leave gaps between the
    // copies.
    sky_layer->set_mirroring({160, 160});
    Image sky_img(160, 160, Color(0.15f, 0.2f, 0.45f, 1));
    // The stars follow a fixed formula, so each run paints the same sky. Pixel (12, 1) is a star,
    // since 84 + 13 = 97.
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x)
            if ((x * 7 + y * 13) % 97 == 0) sky_img.set_pixel(x, y, Color(1, 1, 0.8f, 1));
    auto* sky_sprite = sky_layer->make_child<Sprite2D>();
    sky_sprite->set_texture(Texture2D::create_from_image(sky_img));
    sky_sprite->set_centered(false);

    // Floor and walls in one tile set; the wall tile is a full-cell occluder for lights of mask 1.
    Image atlas(32, 16);
    // The atlas holds two cells side by side, floor in column 0 and wall in column 1; the tile
    // coordinates {0, 0} and {1, 0} below depend on this order.
    atlas.blit_rect(tile_image(Color(0.55f, 0.5f, 0.42f, 1), Color(0.45f, 0.4f, 0.33f, 1)), Rect2i(0, 0, 16, 16),
                    {0, 0});
    atlas.blit_rect(tile_image(Color(0.25f, 0.25f, 0.3f, 1), Color(0.15f, 0.15f, 0.2f, 1)), Rect2i(0, 0, 16, 16),
                    {16, 0});
    auto source = std::make_shared<TileSetAtlasSource>();
    source->set_texture(Texture2D::create_from_image(atlas));
    source->create_tile({0, 0});
    source->create_tile({1, 0});
    auto tiles = std::make_shared<TileSet>();
    // This first occlusion layer has index 0, which set_occluder names on the next line. The
    // polygon is measured from the tile's centre, so corners 8 pixels out cover the 16-pixel cell.
    tiles->add_occlusion_layer(1);
    source->get_tile_data({1, 0})->set_occluder(0, {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}});
    int sid = tiles->add_source(source);
    auto* floor = make_child<TileMapLayer>();
    floor->set_tile_set(tiles);
    // The holes run along diagonals from column 3 on: (3, 1) sums to 4 and stays empty, while (0,
    // 4) also sums to 4 but is kept by x < 3.
    for (int y = 0; y < FLOOR_H; ++y)
        for (int x = 0; x < FLOOR_W; ++x)
            if ((x + y) % 9 != 4 || x < 3) floor->set_cell({x, y}, sid, {0, 0}); // gaps show the sky
    auto* walls = make_child<TileMapLayer>();
    walls->set_tile_set(tiles);
    // At 16 pixels a cell this wall spans x 224 to 240 and y 80 to 192. The carried light swings
    // between x 180 and 200, so the wall's shadow falls to the right and shifts with it.
    for (int y = 5; y < 12; ++y) walls->set_cell({14, y}, sid, {1, 0});
    for (int x = 18; x < 24; ++x) walls->set_cell({x, 14}, sid, {1, 0});
    walls->set_cell({9, 15}, sid, {1, 0});
    walls->set_cell({10, 15}, sid, {1, 0});

    // Night.
    make_child<CanvasModulate>()->set_color(Color(0.18f, 0.2f, 0.32f, 1));
    auto* carried = make_child<PointLight2D>();
    carried->set_position({190, 150});
    carried->set_texture_scale(3.5f);
    carried->set_color(Color(1.0f, 0.85f, 0.6f, 1));
    carried->set_shadow_enabled(true);
    carried->set_shadow_color(Color(0, 0, 0, 1));
    _carried_light = carried;
    const Color lamp_colors[] = {Color(1, 0.3f, 0.2f, 1), Color(0.3f, 0.6f, 1, 1), Color(0.5f, 1, 0.4f, 1)};
    for (int i = 0; i < 3; ++i) {
        auto* lamp = make_child<PointLight2D>();
        lamp->set_position({380.0f + 60.0f * float(i), 80.0f + 70.0f * float(i)});
        lamp->set_color(lamp_colors[i]);
        lamp->set_energy(1.2f);
    }

    // Bright things that glow: an unshaded ember and an over-bright crystal.
    Image ember_img(8, 8, Color(1, 0.9f, 0.6f, 1));
    auto* ember = make_child<Sprite2D>();
    ember->set_texture(Texture2D::create_from_image(ember_img));
    ember->set_position({300, 220});
    ember->effects().unshaded = true;
    auto* crystal = make_child<Sprite2D>();
    crystal->set_texture(Texture2D::create_from_image(Image(6, 12, Color(0.5f, 0.8f, 1, 1))));
    crystal->set_position({420, 220});
    // The modulate multiplies the crystal's own colour, taking (0.5, 0.8, 1) to (0.7, 1.12, 1.4)
    // before the night tint.
    crystal->set_modulate(Color(1.4f, 1.4f, 1.4f, 1));
    crystal->effects().glow_amount = 1.0f;
    crystal->effects().glow_color = Color(0.4f, 0.7f, 1, 1);
    crystal->effects().glow_color_2 = Color(1, 0.4f, 0.9f, 1);
    crystal->effects().glow_speed = 0.5f;
    auto* env_node = make_child<WorldEnvironment>();
    auto env = std::make_shared<Environment>();
    env->set_glow_enabled(true);
    env->set_glow_intensity(0.75f);
    env->set_glow_bloom(0.1f);
    env_node->set_environment(env);

    // A beam: a round-capped line with a tiled white gradient, and a trail.
    Image grad(64, 4);
    // Dividing by 63, the last column, makes alpha run from 0.35 to exactly 1. The pixels are
    // white so that the line's own colour decides the hue.
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 4; ++y) grad.set_pixel(x, y, Color(1, 1, 1, 0.35f + 0.65f * float(x) / 63.0f));
    auto* beam = make_child<Line2D>();
    beam->set_points({{250, 60}, {300, 45}, {350, 70}, {400, 50}});
    beam->set_width(8);
    beam->set_default_color(Color(1, 0.25f, 0.3f, 1));
    beam->set_joint_mode(LineJoint::ROUND);
    beam->set_begin_cap_mode(LineCap::ROUND);
    beam->set_end_cap_mode(LineCap::ROUND);
    beam->set_antialiased(true);
    beam->set_texture(Texture2D::create_from_image(grad));
    beam->set_texture_mode(Line2D::LINE_TEXTURE_TILE);
    beam->effects().unshaded = true;
    auto* trail = make_child<Trail>();
    trail->set_position({60, 230});
    trail->effects().unshaded = true;

    auto* cam = make_child<Camera2D>();
    cam->set_position({300, 170});

    // The HUD: untinted by the night, with a live icon of the spinner drawn offscreen.
    auto* hud = make_child<CanvasLayer>();
    hud->set_layer(10);
    auto* panel = hud->make_child<Panel>();
    panel->set_position({6, 6});
    hud->make_child<Label>("HUD 不受夜色影响")->set_position({30, 12});
    auto* view = make_child<SubViewport>();
    view->set_size({16, 16});
    view->set_transparent_background(true);
    _spinner = view->make_child<Spinner>();
    // This is the centre of the 16 x 16 view. The spinner's corners reach about 7.1 pixels from
    // its middle, so they stay inside the view at every angle.
    _spinner->set_position({8, 8});
    auto* icon = hud->make_child<Sprite2D>();
    icon->set_texture(view->get_texture());
    icon->set_centered(false);
    icon->set_position({10, 10});
    icon->set_scale({15.0f / 16.0f, 15.0f / 16.0f});
}

// The spinner turns at 2 radians a second, a full turn in about 3.1 seconds. The light's centre,
// (190, 150), repeats the position set in the constructor, so change both together or the light
// jumps on the first frame.
void RenderShowcaseDevScene::_process(double delta) {
    _time += delta;
    if (_spinner) _spinner->set_rotation(float(_time * 2.0));
    if (_carried_light) _carried_light->set_position({190.0f + float(std::sin(_time)) * 10.0f, 150.0f});
}
