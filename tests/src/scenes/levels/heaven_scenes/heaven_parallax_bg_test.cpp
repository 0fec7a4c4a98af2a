// The sky realm's background: the tiled composite each sky shows, shared by the skies alive at once and
// let go with the last one that shows it (its pixels are not kept while the player is in another mode).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/parallax_background.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_parallax_bg.hpp"

namespace {
constexpr int TILE = HeavenParallaxBg::TILE_SIZE;

class HeavenSky : public ::testing::Test {
protected:
    SceneTree tree;

    HeavenParallaxBg* add_sky(int gx, int gy) {
        auto sky = std::make_unique<HeavenParallaxBg>();
        sky->grid_tiles_x = gx;
        sky->grid_tiles_y = gy;
        return tree.get_root()->add_child(std::move(sky));
    }
    void remove(HeavenParallaxBg* sky) { tree.get_root()->remove_child(sky); }

    static Ref<Texture2D> composite_of(HeavenParallaxBg* sky) {
        auto* layer = sky->find_child_of_type<ParallaxLayer>(false);
        if (layer == nullptr) return nullptr;
        auto* sprite = dynamic_cast<Sprite2D*>(layer->find_child("BgComposite", false));
        return sprite != nullptr ? sprite->get_texture() : nullptr;
    }
};

TEST_F(HeavenSky, SkiesAliveTogetherShareTheirGridsCompositeAndTheLastToLeaveLetsItGo) {
    struct Case {
        int gx, gy;           // as set on the background
        int tiles_x, tiles_y; // the grid it is composed of
    };
    const Case cases[] = {{15, 11, 15, 11}, {4, 2, 5, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gx << "x" << c.gy);
        HeavenParallaxBg* first = add_sky(c.gx, c.gy);
        // Another grid's sky alive beside it keeps its own composite.
        HeavenParallaxBg* other = add_sky(7, 7);
        HeavenParallaxBg* second = add_sky(c.gx, c.gy);
        Ref<Texture2D> shown = composite_of(first);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(composite_of(second), shown);
        EXPECT_NE(composite_of(other), shown);
        EXPECT_EQ(shown->get_size(), Vector2(float(c.tiles_x * TILE), float(c.tiles_y * TILE)));
        auto* tmpl = dynamic_cast<Sprite2D*>(first->find_child_of_type<ParallaxLayer>(false)->get_child(0));
        ASSERT_NE(tmpl, nullptr);
        EXPECT_FALSE(tmpl->is_visible());
        // Each cell of the grid is the template tile.
        const Image tile = tmpl->get_texture()->get_image();
        const Image& pixels = shown->get_pixels();
        for (Vector2i at : {Vector2i(3, 5), Vector2i(TILE / 2, TILE - 1)})
            for (Vector2i cell : {Vector2i(0, 0), Vector2i(c.tiles_x - 1, c.tiles_y - 1)})
                EXPECT_EQ(pixels.get_pixel(cell.x * TILE + at.x, cell.y * TILE + at.y), tile.get_pixel(at.x, at.y));

        const std::weak_ptr<Texture2D> watched = shown;
        const std::weak_ptr<Texture2D> others = composite_of(other);
        remove(first);
        EXPECT_FALSE(watched.expired()) << "the second sky still shows it";
        remove(second);
        shown.reset(); // this test's own hold on it
        EXPECT_TRUE(watched.expired()) << "no sky shows it any more";
        EXPECT_FALSE(others.expired()) << "the other grid's sky is still in the tree";

        // The next visit composes it afresh.
        HeavenParallaxBg* again = add_sky(c.gx, c.gy);
        ASSERT_NE(composite_of(again), nullptr);
        EXPECT_EQ(composite_of(again)->get_size(), Vector2(float(c.tiles_x * TILE), float(c.tiles_y * TILE)));
        remove(again);
        remove(other);
        EXPECT_TRUE(others.expired());
    }
}
} // namespace
