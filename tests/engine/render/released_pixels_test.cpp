// A large picture the render device holds whole is not kept a second time in memory: its pixels go once
// uploaded, and come back from the art kept on disk (the same pixels, no picture made again) when
// something reads them later. A picture the cache does not hold keeps its pixels.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/files.hpp"
#include "engine/render/art_disk_cache.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/render_test_support.hpp"
#include "engine/render/texture.hpp"

namespace {

constexpr const char* SOURCE = "user://released_art/backdrop.svg";

// A 640 x 640 backdrop (1.6 MB of pixels, none of them clear): a red left half, a blue right half.
constexpr const char* BACKDROP = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"640\" "
                                 "viewBox=\"0 0 8 8\"><rect x=\"0\" y=\"0\" width=\"4\" height=\"8\" fill=\"#FF0000\"/>"
                                 "<rect x=\"4\" y=\"0\" width=\"4\" height=\"8\" fill=\"#0000FF\"/></svg>";

class ReleasedPixelsTest : public ::testing::Test {
protected:
    std::string file;
    void SetUp() override {
        ArtDiskCache::set_enabled(true);
        ASSERT_TRUE(FileAccess::make_dir_recursive("user://released_art"));
        ASSERT_TRUE(FileAccess::write_text(SOURCE, BACKDROP));
        file = FileAccess::globalize(SOURCE);
        FileAccess::remove(ArtDiskCache::entry_path(file, {640, 640}));
        ArtDiskCache::forget();
        TextureLoader::set_oversample(1);
        TextureLoader::clear_cache();
    }
    void TearDown() override {
        ArtDiskCache::set_enabled(true);
        TextureLoader::clear_cache();
    }
};

TEST_F(ReleasedPixelsTest, AnUploadedPictureLetsItsPixelsGoAndReadsThemBackFromDisk) {
    struct Case {
        const char* what;
        bool cache_on;
        bool released;
    };
    const Case cases[] = {
        {"kept on disk: let go after the upload", true, true},
        {"not on disk: kept in memory", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArtDiskCache::set_enabled(c.cache_on);
        FileAccess::remove(ArtDiskCache::entry_path(file, {640, 640}));
        ArtDiskCache::forget();
        TextureLoader::clear_cache();
        auto device = RenderDevice::create_offscreen({64, 64});
        ASSERT_TRUE(device);
        const Ref<Texture2D> tex = TextureLoader::load(SOURCE, {640, 640});
        ASSERT_TRUE(tex);
        const Image fresh = tex->get_pixels();
        ASSERT_EQ(fresh.get_size(), (Vector2i{640, 640}));
        ASSERT_TRUE(device->get_texture(tex) != nullptr);
        EXPECT_EQ(tex->is_released(), c.released);
        // What drawing asks of it is known without reading the pixels back.
        const uint64_t made = TextureLoader::rasterised_count();
        EXPECT_EQ(tex->get_pixel_size(), (Vector2i{640, 640}));
        EXPECT_FALSE(tex->is_sparse());
        EXPECT_EQ(tex->is_released(), c.released);
        // A later read gives the very pixels, read back rather than made again; the upload stays.
        EXPECT_TRUE(same_pixels(tex->get_pixels(), fresh));
        EXPECT_EQ(TextureLoader::rasterised_count(), made);
        EXPECT_FALSE(tex->is_released());
        const Color right = tex->get_stored_pixel(600, 10);
        EXPECT_GT(right.b, 0.9f);
        EXPECT_LT(right.r, 0.1f);
    }
}

// A small picture (an icon) is not worth a file read: it keeps its pixels.
TEST_F(ReleasedPixelsTest, SmallPicturesKeepTheirPixels) {
    auto device = RenderDevice::create_offscreen({64, 64});
    ASSERT_TRUE(device);
    const Ref<Texture2D> tex = TextureLoader::load(SOURCE, {64, 64});
    ASSERT_TRUE(tex);
    ASSERT_TRUE(device->get_texture(tex) != nullptr);
    EXPECT_FALSE(tex->is_released());
}

} // namespace
