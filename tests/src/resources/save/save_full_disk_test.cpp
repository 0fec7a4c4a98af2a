// A save that meets a full disk: the art cache, which only saves time, gives way, and the save is written.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/render/art_disk_cache.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "support/small_disk.hpp"

namespace {

Json disk_profile() {
    Json parsed;
    ProfileSaveCodec::read_file_text(ProfileKeys::SAVE_PATH, &parsed);
    return parsed;
}

// The art cache as an earlier start left it: `count` entries of `bytes` each.
void leave_art_cache(int count, int64_t bytes) {
    ASSERT_TRUE(FileAccess::make_dir_recursive(ArtDiskCache::FOLDER));
    const std::string folder = FileAccess::globalize(ArtDiskCache::FOLDER);
    for (int i = 0; i < count; ++i) {
        std::ofstream out(folder + "/00000000000000a" + std::to_string(i) + ".px", std::ios::binary);
        out << std::string(size_t(bytes), 'p');
        ASSERT_TRUE(out.good());
    }
}

} // namespace

// The cache filled the disk's room while there was some, then something else took the rest: every
// profile write, forced or handed to the writer thread, still lands, and the cache's files are gone.
TEST(SaveOnAFullDisk, TheArtCacheGivesWayAndTheSaveIsWritten) {
    for (const bool forced : {true, false}) {
        SCOPED_TRACE(forced ? "a forced write" : "a write on the writer thread");
        SmallDisk disk(int64_t(4) << 20);
        if (!disk.ok()) GTEST_SKIP() << disk.why;
        ArtDiskCache::forget();
        {
            SceneTree tree;
            auto* store = tree.get_root()->make_child<ProfileStorageManager>();
            ASSERT_TRUE(store->patch_keys(Json{{"coins", 1}}, true));
            leave_art_cache(3, int64_t(640) << 10);
            disk.fill("other_program_data");
            ASSERT_LT(FileAccess::free_bytes("user://"), int64_t(64) << 10);

            const std::string filler(200000, 'x');
            const bool ok = store->patch_keys(Json{{"coins", 2}, {"filler", filler}}, forced);
            if (!forced) {
                // The debounced write, handed to the writer thread at the end of its frame.
                tree.advance(ProfileStorageManager::PROFILE_DISK_MAX_DELAY_SEC + 1.0);
                store->wait_for_pending_writes();
            }
            tree.step(1);
            EXPECT_TRUE(ok);
            const Json saved = disk_profile();
            EXPECT_EQ(saved["coins"], 2);
            EXPECT_EQ(saved["filler"], filler);
            EXPECT_TRUE(FileAccess::list_dir(ArtDiskCache::FOLDER).empty()) << "the cache gave way";
        }
        ArtDiskCache::forget();
    }
}
