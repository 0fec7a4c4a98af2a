// Progress bars: a bar's own fill colour, and bars drawn from textures in each fill direction.
#include <gtest/gtest.h>

#include "engine/render/image.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/widgets.hpp"

namespace {

class ProgressBarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Viewport::main().reset();
        layer = tree.get_root()->make_child<CanvasLayer>();
    }
    static Ref<Texture2D> texture(int w, int h) { return Texture2D::create_from_image(Image(w, h, Color(1, 1, 1, 1))); }

    SceneTree tree;
    CanvasLayer* layer = nullptr;
};

TEST_F(ProgressBarsTest, ABarsOwnFillColourLeavesOtherBarsAndTheThemeAlone) {
    auto* health = layer->make_child<ProgressBar>();
    auto* other = layer->make_child<ProgressBar>();
    Color theme_fill = other->get_fill_color();
    auto theme_style = std::dynamic_pointer_cast<StyleBoxFlat>(other->get_theme_stylebox("fill"));
    ASSERT_NE(theme_style, nullptr);

    // What a health bar does each time its value changes: a colour between low and full.
    Color low(0.9f, 0.2f, 0.1f), full(0.3f, 0.8f, 0.3f);
    health->set_value(35);
    health->update_draw_commands();
    health->set_fill_color(low.lerp(full, float(health->get_as_ratio())));
    EXPECT_TRUE(health->is_redraw_pending());
    Color got = health->get_fill_color();
    EXPECT_NEAR(got.r, 0.69f, 1e-5f);
    EXPECT_NEAR(got.g, 0.41f, 1e-5f);
    EXPECT_EQ(other->get_fill_color(), theme_fill);
    EXPECT_EQ(theme_style->bg_color, theme_fill);

    // The own style is a copy of the theme's: same corners, and made once.
    Ref<StyleBoxFlat> own = health->get_own_fill_style();
    EXPECT_EQ(own->corner_radius[0], theme_style->corner_radius[0]);
    EXPECT_EQ(health->get_own_fill_style(), own);
    EXPECT_EQ(health->get_theme_stylebox("fill"), own);

    // A textured theme fill cannot be recoloured: the bar starts from a plain flat style instead.
    auto* textured = layer->make_child<ProgressBar>();
    auto tex_style = std::make_shared<StyleBoxTexture>();
    textured->add_theme_stylebox_override("fill", tex_style);
    textured->set_fill_color(Color(0, 0, 1));
    EXPECT_NE(textured->get_theme_stylebox("fill"), Ref<StyleBox>(tex_style));
    EXPECT_EQ(textured->get_fill_color(), Color(0, 0, 1));
}

TEST_F(ProgressBarsTest, TexturedBarFillsThePartOfTheProgressTextureTheValueCovers) {
    auto* bar = layer->make_child<TextureProgressBar>();
    bar->set_under_texture(texture(40, 8));
    bar->set_progress_texture(texture(50, 10));
    EXPECT_EQ(bar->get_combined_minimum_size(), Vector2(50, 10));
    bar->set_size({100, 20});
    bar->set_value(25);

    struct Case {
        TextureProgressBar::FillMode mode;
        Rect2 dest, source;
    };
    const Case cases[] = {
        {TextureProgressBar::FILL_LEFT_TO_RIGHT, Rect2(0, 0, 25, 20), Rect2(0, 0, 12.5f, 10)},
        {TextureProgressBar::FILL_RIGHT_TO_LEFT, Rect2(75, 0, 25, 20), Rect2(37.5f, 0, 12.5f, 10)},
        {TextureProgressBar::FILL_TOP_TO_BOTTOM, Rect2(0, 0, 100, 5), Rect2(0, 0, 50, 2.5f)},
        {TextureProgressBar::FILL_BOTTOM_TO_TOP, Rect2(0, 15, 100, 5), Rect2(0, 7.5f, 50, 2.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        bar->set_fill_mode(c.mode);
        Rect2 dest, source;
        bar->compute_progress_rects(dest, source);
        EXPECT_EQ(dest, c.dest);
        EXPECT_EQ(source, c.source);
    }

    // Empty, the bar draws only its under texture; full, the progress covers it all. Values outside
    // the range are clamped.
    bar->set_fill_mode(TextureProgressBar::FILL_LEFT_TO_RIGHT);
    bar->set_value(-10);
    bar->update_draw_commands();
    EXPECT_EQ(bar->get_draw_commands().get_bounds(), Rect2(0, 0, 100, 20));
    size_t empty_vertices = bar->get_draw_commands().vertices().size();
    bar->set_value(500);
    bar->update_draw_commands();
    EXPECT_GT(bar->get_draw_commands().vertices().size(), empty_vertices);
    Rect2 dest, source;
    bar->compute_progress_rects(dest, source);
    EXPECT_EQ(dest, Rect2(0, 0, 100, 20));
    EXPECT_EQ(source, Rect2(0, 0, 50, 10));
}

} // namespace
