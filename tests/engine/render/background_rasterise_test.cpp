// While a level loads behind a black screen the pictures it asks for are rasterised by the loader's
// worker thread, not in the frame: rasterise_pending() only hands them over, advance_background() finishes
// the ones made, and a picture read before its turn waits for its own. The pixels are the ones the frame
// would have made, whether rasterised anew or read back from the art kept on disk.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/core/files.hpp"
#include "engine/render/art_disk_cache.hpp"
#include "engine/render/render_test_support.hpp"
#include "engine/render/texture.hpp"

namespace {

constexpr const char* SHEET = "user://background_art/sheet.svg";
constexpr const char* BADGE = "user://background_art/badge.svg";
constexpr Vector2i SHEET_SIZE{1024, 1024};
constexpr Vector2i BADGE_SIZE{96, 96};

// A large sheet that is mostly clear (kept sparse), and a small badge without a clear pixel.
constexpr const char* SHEET_SVG = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"1024\" "
                                  "viewBox=\"0 0 64 64\"><circle cx=\"8\" cy=\"8\" r=\"6\" fill=\"#20A040\"/>"
                                  "<rect x=\"40\" y=\"44\" width=\"12\" height=\"9\" fill=\"#C03020\"/></svg>";
constexpr const char* BADGE_SVG = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"96\" "
                                  "viewBox=\"0 0 4 4\"><rect width=\"4\" height=\"4\" fill=\"#3050E0\"/>"
                                  "<circle cx=\"2\" cy=\"2\" r=\"1.5\" fill=\"#F0D020\"/></svg>";

class BackgroundRasterise : public ::testing::Test {
protected:
    Image sheet_ref, badge_ref;
    bool sheet_sparse = false;

    void SetUp() override {
        ArtDiskCache::set_enabled(true);
        ASSERT_TRUE(FileAccess::make_dir_recursive("user://background_art"));
        ASSERT_TRUE(FileAccess::write_text(SHEET, SHEET_SVG));
        ASSERT_TRUE(FileAccess::write_text(BADGE, BADGE_SVG));
        TextureLoader::set_oversample(1);
        TextureLoader::set_background_enabled(true); // as a window turns it on
        forget_disk();
        // What the frame makes without the background.
        const Ref<Texture2D> sheet = TextureLoader::load(SHEET, SHEET_SIZE);
        const Ref<Texture2D> badge = TextureLoader::load(BADGE, BADGE_SIZE);
        TextureLoader::rasterise_pending();
        ASSERT_TRUE(sheet->is_rasterised());
        sheet_sparse = sheet->is_sparse();
        sheet_ref = sheet->get_pixel_region({0, 0, SHEET_SIZE.x, SHEET_SIZE.y});
        badge_ref = badge->get_pixel_region({0, 0, BADGE_SIZE.x, BADGE_SIZE.y});
        forget_disk();
    }
    void TearDown() override {
        while (TextureLoader::is_background_held()) TextureLoader::release_background();
        TextureLoader::clear_cache();
        TextureLoader::set_background_enabled(false);
    }
    void forget_disk() {
        TextureLoader::clear_cache();
        FileAccess::remove(ArtDiskCache::entry_path(FileAccess::globalize(SHEET), SHEET_SIZE));
        FileAccess::remove(ArtDiskCache::entry_path(FileAccess::globalize(BADGE), BADGE_SIZE));
        ArtDiskCache::forget();
    }
    // Frames of the main thread's share until the background is empty; answers how many it took.
    static int finish_by_frames() {
        int frames = 0;
        while (TextureLoader::advance_background(1.0) > 0 && frames < 2000) {
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return frames;
    }
};

TEST_F(BackgroundRasterise, HeldPicturesAreMadeOffTheFrameWithTheFramesPixels) {
    struct Case {
        const char* what;
        bool on_disk; // the art cache holds them already: read back on the main thread
    };
    const Case cases[] = {{"rasterised anew by the worker", false}, {"read back from the art kept on disk", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forget_disk();
        if (c.on_disk) {
            TextureLoader::load(SHEET, SHEET_SIZE);
            TextureLoader::load(BADGE, BADGE_SIZE);
            TextureLoader::rasterise_pending(); // writes the entries
            TextureLoader::clear_cache();
        }
        const uint64_t made_before = TextureLoader::rasterised_count();
        TextureLoader::hold_background();
        const Ref<Texture2D> sheet = TextureLoader::load(SHEET, SHEET_SIZE);
        const Ref<Texture2D> badge = TextureLoader::load(BADGE, BADGE_SIZE);
        EXPECT_EQ(TextureLoader::rasterise_pending(), 2);
        // Handed over, not made in this frame.
        EXPECT_FALSE(sheet->is_rasterised());
        EXPECT_FALSE(badge->is_rasterised());
        EXPECT_EQ(TextureLoader::background_count(), 2u);
        EXPECT_EQ(TextureLoader::rasterised_count(), made_before);
        finish_by_frames();
        TextureLoader::release_background();
        EXPECT_EQ(TextureLoader::background_count(), 0u);
        ASSERT_TRUE(sheet->is_rasterised());
        ASSERT_TRUE(badge->is_rasterised());
        EXPECT_EQ(TextureLoader::rasterised_count(), made_before + 2);
        EXPECT_EQ(sheet->is_sparse(), sheet_sparse);
        EXPECT_TRUE(same_pixels(sheet->get_pixel_region({0, 0, SHEET_SIZE.x, SHEET_SIZE.y}), sheet_ref));
        EXPECT_TRUE(same_pixels(badge->get_pixel_region({0, 0, BADGE_SIZE.x, BADGE_SIZE.y}), badge_ref));
        EXPECT_FALSE(sheet->is_placeholder());
    }
}

TEST_F(BackgroundRasterise, APictureReadBeforeItsTurnWaitsForItsOwnAndTheRestFollow) {
    TextureLoader::hold_background();
    const Ref<Texture2D> sheet = TextureLoader::load(SHEET, SHEET_SIZE);
    const Ref<Texture2D> badge = TextureLoader::load(BADGE, BADGE_SIZE);
    ASSERT_EQ(TextureLoader::rasterise_pending(), 2);
    // The badge is second in the worker's queue: read now, it is finished at once.
    EXPECT_TRUE(same_pixels(badge->get_pixel_region({0, 0, BADGE_SIZE.x, BADGE_SIZE.y}), badge_ref));
    EXPECT_TRUE(badge->is_rasterised());
    EXPECT_EQ(TextureLoader::background_count(), 1u);
    finish_by_frames();
    EXPECT_TRUE(sheet->is_rasterised());
    EXPECT_TRUE(same_pixels(sheet->get_pixel_region({0, 0, SHEET_SIZE.x, SHEET_SIZE.y}), sheet_ref));
    // Emptying the cache finishes whatever is still in the background first.
    const Ref<Texture2D> again = TextureLoader::load(BADGE, {48, 48});
    ASSERT_EQ(TextureLoader::rasterise_pending(), 1);
    TextureLoader::clear_cache();
    EXPECT_TRUE(again->is_rasterised());
    EXPECT_EQ(TextureLoader::background_count(), 0u);
}

TEST_F(BackgroundRasterise, WithoutAHoldPendingPicturesAreMadeAtOnce) {
    TextureLoader::hold_background();
    TextureLoader::hold_background();
    TextureLoader::release_background();
    EXPECT_TRUE(TextureLoader::is_background_held()) << "holds nest";
    TextureLoader::release_background();
    EXPECT_FALSE(TextureLoader::is_background_held());
    const Ref<Texture2D> sheet = TextureLoader::load(SHEET, SHEET_SIZE);
    EXPECT_EQ(TextureLoader::rasterise_pending(), 1);
    EXPECT_TRUE(sheet->is_rasterised());
    EXPECT_EQ(TextureLoader::background_count(), 0u);
    EXPECT_TRUE(same_pixels(sheet->get_pixel_region({0, 0, SHEET_SIZE.x, SHEET_SIZE.y}), sheet_ref));
    // Where no frames are shown (headless, the background not turned on) a hold makes them at once too.
    TextureLoader::set_background_enabled(false);
    TextureLoader::hold_background();
    const Ref<Texture2D> badge = TextureLoader::load(BADGE, BADGE_SIZE);
    EXPECT_EQ(TextureLoader::rasterise_pending(), 1);
    EXPECT_TRUE(badge->is_rasterised());
    EXPECT_EQ(TextureLoader::background_count(), 0u);
    TextureLoader::release_background();
}

} // namespace
