// Large rasterised pictures are kept on disk in the user folder and read back on later starts; an entry
// that is stale, torn or damaged is never used, and the picture is rasterised and written again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/crypto.hpp"
#include "engine/core/file_safety.hpp"
#include "engine/core/files.hpp"
#include "engine/render/art_disk_cache.hpp"
#include "engine/render/render_test_support.hpp"
#include "engine/render/texture.hpp"
#include "support/small_disk.hpp"

namespace {

// A 320 x 320 picture (large enough to be kept): a left half of `fill`, the right half clear.
std::string half_filled(const char* fill) {
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"320\" height=\"320\" viewBox=\"0 0 8 8\">"
                       "<rect x=\"0\" y=\"0\" width=\"4\" height=\"8\" fill=\"") +
           fill + "\"/></svg>";
}

constexpr const char* SOURCE = "user://kept_art/panel.svg";

class ArtDiskCacheTest : public ::testing::Test {
protected:
    std::string file; // the source's real path, as the loader names it
    void SetUp() override {
        ArtDiskCache::set_enabled(true);
        ASSERT_TRUE(FileAccess::make_dir_recursive("user://kept_art"));
        ASSERT_TRUE(FileAccess::write_text(SOURCE, half_filled("#FF0000")));
        file = FileAccess::globalize(SOURCE);
        FileAccess::remove(ArtDiskCache::entry_path(file, {0, 0}));
        TextureLoader::set_oversample(1);
        TextureLoader::clear_cache();
    }
    void TearDown() override {
        ArtDiskCache::set_enabled(true);
        TextureLoader::set_oversample(1);
        TextureLoader::clear_cache();
    }
    static Image solid(int side, Color c) { return Image(side, side, c); }
};

TEST_F(ArtDiskCacheTest, AnEntryIsReadBackOnlyWhenEveryCheckHolds) {
    struct Case {
        const char* what;
        std::function<void(const std::string& entry)> damage;
        bool read_back;
    };
    auto edit_bytes = [](const std::function<void(Bytes&)>& edit) {
        return [edit](const std::string& entry) {
            Bytes bytes;
            ASSERT_TRUE(FileAccess::read_bytes(entry, bytes));
            edit(bytes);
            ASSERT_TRUE(FileAccess::write_bytes(entry, bytes));
        };
    };
    const Case cases[] = {
        {"untouched", [](const std::string&) {}, true},
        {"the source changed since", [](const std::string&) { FileAccess::write_text(SOURCE, half_filled("#00FF00")); },
         false},
        {"torn: the last pixels missing", edit_bytes([](Bytes& b) { b.resize(b.size() - 100); }), false},
        {"a pixel byte changed", edit_bytes([](Bytes& b) { b[b.size() - 7] ^= 0x5a; }), false},
        {"bytes after the pixels", edit_bytes([](Bytes& b) { b.push_back(0); }), false},
        {"not an entry at all", edit_bytes([](Bytes& b) { b[0] = 'X'; }), false},
        {"the key of another picture", edit_bytes([](Bytes& b) { b[40] ^= 0x01; }), false},
        // The width is the header's first field after its mark: a picture claimed far larger than the file.
        {"a header claiming a larger picture", edit_bytes([](Bytes& b) { b[9] = 0x10; }), false},
        {"emptied", edit_bytes([](Bytes& b) { b.clear(); }), false},
    };
    const Image kept = solid(320, Color(0.2f, 0.4f, 0.6f, 1.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(FileAccess::write_text(SOURCE, half_filled("#FF0000")));
        ArtDiskCache::forget();
        ASSERT_TRUE(ArtDiskCache::store(file, {0, 0}, kept));
        c.damage(ArtDiskCache::entry_path(file, {0, 0}));
        Image out;
        ASSERT_EQ(ArtDiskCache::load(file, {0, 0}, out), c.read_back);
        if (c.read_back) {
            EXPECT_TRUE(same_pixels(out, kept));
        } else {
            EXPECT_TRUE(out.is_empty());
        }
    }
    // Another size of the same source is another entry.
    Image other;
    EXPECT_FALSE(ArtDiskCache::load(file, {640, 640}, other));
}

TEST_F(ArtDiskCacheTest, SmallPicturesAndAnOffSwitchWriteNothing) {
    EXPECT_FALSE(ArtDiskCache::store(file, {8, 8}, solid(8, Color(1, 0, 0, 1))));
    EXPECT_FALSE(FileAccess::exists(ArtDiskCache::entry_path(file, {8, 8})));
    ArtDiskCache::set_enabled(false);
    EXPECT_FALSE(ArtDiskCache::store(file, {0, 0}, solid(320, Color(1, 0, 0, 1))));
    EXPECT_FALSE(FileAccess::exists(ArtDiskCache::entry_path(file, {0, 0})));
    ArtDiskCache::set_enabled(true);
    EXPECT_TRUE(ArtDiskCache::store(file, {0, 0}, solid(320, Color(1, 0, 0, 1))));
    ArtDiskCache::set_enabled(false);
    Image out;
    EXPECT_FALSE(ArtDiskCache::load(file, {0, 0}, out));
}

TEST_F(ArtDiskCacheTest, TexturesRasteriseOnceAcrossStartsAndAgainWhenTheirSourceChanges) {
    for (int over : {1, 2}) {
        SCOPED_TRACE(over);
        TextureLoader::set_oversample(over);
        const Vector2i asked{320, 320}, pixels{320 * over, 320 * over};
        ArtDiskCache::set_enabled(false);
        TextureLoader::clear_cache();
        const Image fresh = TextureLoader::load(SOURCE, asked)->get_pixels();
        ASSERT_EQ(fresh.get_size(), pixels);
        // The first start rasterises and keeps the picture; a later one (an empty cache in memory) reads
        // it back, the same pixels.
        ArtDiskCache::set_enabled(true);
        FileAccess::remove(ArtDiskCache::entry_path(file, pixels));
        TextureLoader::clear_cache();
        EXPECT_TRUE(same_pixels(TextureLoader::load(SOURCE, asked)->get_pixels(), fresh));
        ASSERT_TRUE(FileAccess::exists(ArtDiskCache::entry_path(file, pixels)));
        // What is on disk is what a later start draws: a kept entry of other pixels shows.
        const Image marked = solid(320 * over, Color(0, 0, 1, 1));
        ASSERT_TRUE(ArtDiskCache::store(file, pixels, marked));
        TextureLoader::clear_cache();
        EXPECT_TRUE(same_pixels(TextureLoader::load(SOURCE, asked)->get_pixels(), marked));
        // A changed source is rasterised again, and its new pixels are kept in place of the stale ones.
        ASSERT_TRUE(FileAccess::write_text(SOURCE, half_filled("#00FF00")));
        TextureLoader::clear_cache();
        const Image green = TextureLoader::load(SOURCE, asked)->get_pixels();
        EXPECT_GT(green.get_pixel(2, 160 * over).g, 0.9f);
        EXPECT_LT(green.get_pixel(2, 160 * over).r, 0.1f);
        Image kept;
        ASSERT_TRUE(ArtDiskCache::load(file, pixels, kept));
        EXPECT_TRUE(same_pixels(kept, green));
        ASSERT_TRUE(FileAccess::write_text(SOURCE, half_filled("#FF0000")));
    }
}

// Once the user folder is locked, the cache's files go through the folder that was locked, as the saves' do:
// a copy whose folder was moved away (another copy now stands at its path) keeps writing, reading and, on a
// full disk, giving way in its own folder, and never touches a file of the folder now at its path.
TEST_F(ArtDiskCacheTest, ACopyWhoseFolderWasMovedAwayTouchesNothingOfTheFolderNowAtItsPath) {
    namespace fs = std::filesystem;
    const std::string base = (fs::temp_directory_path() / ("quelmor-art-moved-" + std::to_string(::getpid()))).string();
    const std::string held = base + "/game", moved = base + "/moved";
    fs::remove_all(base);
    fs::create_directories(held);
    // The source lies outside the user folder, so moving the folder leaves it where it is.
    const std::string source = base + "/panel.svg";
    std::ofstream(source) << half_filled("#FF0000");
    FileAccess::set_user_root(held);
    ASSERT_EQ(FileSafety::hold_folder_lock("user://"), FileAccess::LockResult::HELD);
    ArtDiskCache::forget();
    const Image red = solid(320, Color(1, 0, 0, 1));
    ASSERT_TRUE(ArtDiskCache::store(source, {0, 0}, red));

    // The folder moves away; another copy's folder, with a cache of its own, now stands at the path.
    fs::rename(held, moved);
    fs::create_directories(held + "/cache/art");
    const std::string theirs = held + "/cache/art/0000000000000000.px";
    std::ofstream(theirs) << "another copy's entry";
    auto names_in = [](const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> theirs_before = names_in(held + "/cache/art");

    Image out;
    EXPECT_TRUE(ArtDiskCache::load(source, {0, 0}, out)) << "the entry in the folder this copy holds was not read";
    EXPECT_TRUE(same_pixels(out, red));
    EXPECT_TRUE(ArtDiskCache::store(source, {640, 640}, solid(640, Color(0, 1, 0, 1))));
    EXPECT_EQ(names_in(held + "/cache/art"), theirs_before) << "an entry was written into another copy's folder";
    EXPECT_EQ(names_in(moved + "/cache/art").size(), 2u);

    EXPECT_GT(ArtDiskCache::give_way(FileAccess::resolve(ArtDiskCache::FOLDER)), 0);
    EXPECT_TRUE(names_in(moved + "/cache/art").empty());
    EXPECT_TRUE(fs::exists(theirs)) << "giving way removed another copy's file";
    ArtDiskCache::forget();
    std::error_code ec;
    fs::remove_all(base, ec);
}

} // namespace

// The last free room of the user folder's disk is the saves': a picture that would leave less than the
// margin free is not kept, while the same picture on a disk with room is.
TEST_F(ArtDiskCacheTest, NoPictureIsKeptBelowTheFreeSpaceMargin) {
    const Image red = solid(320, Color(1, 0, 0, 1));
    {
        SmallDisk disk(ArtDiskCache::FREE_MARGIN_BYTES / 2);
        if (!disk.ok()) GTEST_SKIP() << disk.why;
        ArtDiskCache::forget();
        EXPECT_FALSE(ArtDiskCache::store(file, {0, 0}, red));
        EXPECT_TRUE(FileAccess::list_dir(ArtDiskCache::FOLDER).empty());
    }
    {
        SmallDisk disk(ArtDiskCache::FREE_MARGIN_BYTES + (int64_t(8) << 20));
        ASSERT_TRUE(disk.ok()) << disk.why;
        ArtDiskCache::forget();
        EXPECT_TRUE(ArtDiskCache::store(file, {0, 0}, red));
        EXPECT_EQ(FileAccess::list_dir(ArtDiskCache::FOLDER).size(), 1u);
    }
    ArtDiskCache::forget();
}
