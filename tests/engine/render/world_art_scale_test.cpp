// World art is rasterised at the scale the world's picture draws it at (the view's size, stretched into the
// window once), the interface's at the window's scale: the same picture asked for by both is two textures
// once their scales differ, each kept on disk under its own pixels, and a world sprite drawn from its
// smaller pixels looks in the window as it did from the window-scale ones, at its own size, shrunk or grown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/files.hpp"
#include "engine/render/art_disk_cache.hpp"
#include "engine/render/render_test_support.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/sprite_frames.hpp"

namespace {

// A 48 x 48 badge: a ring, a bar across and a dot, edges at every angle (what shows a sampling fault).
constexpr const char* BADGE_FILE = "user://world_art/badge.svg";
constexpr const char* BADGE = "user://world_art/badge"; // as art is named, the extension found by the loader
constexpr const char* BADGE_SVG =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" viewBox=\"0 0 48 48\">"
    "<circle cx=\"24\" cy=\"24\" r=\"20\" fill=\"#2060C0\" stroke=\"#F0D040\" stroke-width=\"4\"/>"
    "<rect x=\"8\" y=\"21\" width=\"32\" height=\"6\" fill=\"#C02020\"/>"
    "<circle cx=\"31\" cy=\"15\" r=\"3\" fill=\"#FFFFFF\"/></svg>";

class WorldArtScaleTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        ASSERT_TRUE(FileAccess::make_dir_recursive("user://world_art"));
        ASSERT_TRUE(FileAccess::write_text(BADGE_FILE, BADGE_SVG));
        ArtDiskCache::set_enabled(false);
        TextureLoader::set_oversample(1);
        TextureLoader::clear_cache();
    }
    void TearDown() override {
        ArtDiskCache::set_enabled(true);
        TextureLoader::set_oversample(1);
        TextureLoader::clear_cache();
        RenderFixture::TearDown();
    }
};

TEST_F(WorldArtScaleTest, WorldArtIsRasterisedAtTheWorldsScaleAndTheInterfacesAtTheWindows) {
    struct Case {
        int window_oversample;
        int world_oversample;
    };
    // A window at up to twice the view, and larger ones (1500 x 900 is three and a bit).
    const Case cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window_oversample);
        TextureLoader::clear_cache();
        TextureLoader::set_oversample(c.window_oversample);
        EXPECT_EQ(TextureLoader::get_world_oversample(), c.world_oversample);
        const Ref<Texture2D> world = TextureLoader::load(BADGE, ArtUse::WORLD);
        const Ref<Texture2D> ui = TextureLoader::load(BADGE);
        EXPECT_TRUE(TextureLoader::is_cached(BADGE, {0, 0}, ArtUse::WORLD));
        // Sizes stay logical; only the stored pixels differ.
        EXPECT_EQ(world->get_size(), Vector2(48, 48));
        EXPECT_EQ(ui->get_size(), Vector2(48, 48));
        EXPECT_EQ(world->get_pixel_size(), Vector2i(48 * c.world_oversample, 48 * c.world_oversample));
        EXPECT_EQ(ui->get_pixel_size(), Vector2i(48 * c.window_oversample, 48 * c.window_oversample));
        // At one scale for both it is one texture, rasterised once.
        EXPECT_EQ(world == ui, c.world_oversample == c.window_oversample);
        EXPECT_EQ(world->get_filter(), c.world_oversample > 1 ? TextureFilter::LINEAR : TextureFilter::NEAREST);
        // A sheet animates in the world unless the interface asks for it.
        ASSERT_TRUE(FileAccess::write_text("user://world_art/badge.frames.json",
                                           R"({"cell": [24, 24], "animations": [{"name": "spin", "frames": 2}]})"));
        const Ref<SpriteFrames> sheet = SpriteFrames::load_sheet(BADGE);
        const Ref<SpriteFrames> shown = SpriteFrames::load_sheet(BADGE, nullptr, ArtUse::INTERFACE);
        ASSERT_TRUE(sheet && shown);
        EXPECT_EQ(sheet->get_frame_texture("spin", 0), world);
        EXPECT_EQ(shown->get_frame_texture("spin", 0), ui);
    }
}

TEST_F(WorldArtScaleTest, EachScaleIsKeptOnDiskUnderItsOwnPixels) {
    ArtDiskCache::set_enabled(true);
    TextureLoader::set_oversample(4);
    const std::string file = FileAccess::globalize(BADGE_FILE);
    const Vector2i window_px{192, 192}, world_px{96, 96};
    FileAccess::remove(ArtDiskCache::entry_path(file, window_px));
    FileAccess::remove(ArtDiskCache::entry_path(file, world_px));
    // What an earlier start kept at the window's scale: marked, so a world texture made from it would show.
    ASSERT_TRUE(ArtDiskCache::store(file, window_px, Image(192, 192, Color(0, 1, 0, 1))));
    const Ref<Texture2D> world = TextureLoader::load(BADGE, ArtUse::WORLD);
    ASSERT_EQ(world->get_pixel_size(), world_px);
    // Inside the ring, above the bar: the badge's blue.
    EXPECT_LT(world->get_stored_pixel(48, 24).g, 0.5f) << "the window-scale entry was read for world art";
    EXPECT_GT(world->get_stored_pixel(48, 24).b, 0.5f);
    // The world's pixels are kept beside the window's, and read back by a later start.
    ASSERT_TRUE(FileAccess::exists(ArtDiskCache::entry_path(file, world_px)));
    const Image fresh = world->get_pixels();
    TextureLoader::clear_cache();
    const uint64_t made = TextureLoader::rasterised_count();
    EXPECT_TRUE(same_pixels(TextureLoader::load(BADGE, ArtUse::WORLD)->get_pixels(), fresh));
    EXPECT_TRUE(same_pixels(TextureLoader::load(BADGE)->get_pixels(), Image(192, 192, Color(0, 1, 0, 1))));
    EXPECT_EQ(TextureLoader::rasterised_count(), made + 2); // both read back, neither rasterised
}

class WorldArtPictureTest : public WorldArtScaleTest, public ::testing::WithParamInterface<Backend> {
protected:
    // The badge as a window of 1500 x 900 shows it: a sprite in the world (drawn into the view's picture
    // and stretched), at `scale`, from art of the given use.
    static Image badge_in_window(Backend backend, ArtUse use, float scale) {
        SceneTree tree;
        auto* sprite = tree.get_root()->make_child<Sprite2D>();
        sprite->set_texture(TextureLoader::load(BADGE, use));
        sprite->set_position({240, 135});
        sprite->set_scale({scale, scale});
        return render_on(backend, tree.get_root(), {1500, 900});
    }
};

TEST_P(WorldArtPictureTest, AWorldSpriteLooksInTheWindowAsItDidFromWindowScaleArt) {
    TextureLoader::set_oversample(int(std::ceil(1500.0f / 480.0f - 0.01f)));
    for (const float scale : {1.0f, 0.66f, 2.0f}) {
        SCOPED_TRACE(scale);
        const Image before = badge_in_window(GetParam(), ArtUse::INTERFACE, scale);
        const Image now = badge_in_window(GetParam(), ArtUse::WORLD, scale);
        ASSERT_EQ(before.get_size(), now.get_size());
        ASSERT_FALSE(before.is_empty());
        // Inside the badge every pixel is as it was; along its edges a pixel may be blended a little
        // otherwise (the smooth sampler meets the edge's coverage at other points, a fifth of a step at
        // most), never turned to a neighbour's colour as art too coarse for its drawn size would be.
        int drawn = 0, edged = 0;
        float worst = 0.0f;
        for (int y = 0; y < now.get_height(); ++y) {
            for (int x = 0; x < now.get_width(); ++x) {
                const Color a = before.get_pixel(x, y), b = now.get_pixel(x, y);
                if (a.r + a.g + a.b > 0.0f) ++drawn;
                const float d = std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
                worst = std::max(worst, d);
                if (d > 0.02f) ++edged;
            }
        }
        ASSERT_GT(drawn, 100);
        EXPECT_LT(worst, 0.3f);
        EXPECT_LT(edged, drawn / 4) << edged << " of " << drawn << " pixels changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, WorldArtPictureTest, ::testing::Values(Backend::SOFTWARE, Backend::GL),
                         backend_name);

} // namespace
