/*
 * Drives the profile store through loading, patching, delayed and forced writes, backups, damaged
 * saves, imports and the Steam cloud copy. Fake services under a scene tree supply patches and
 * count calls, while simulated time fires the timers. Writes may land on another thread, so the
 * disk helpers wait for them before they look. Most checks compare what the store reports with
 * what the file holds, because a refused or failed write must not be reported as done. Building a
 * new store in the same folder stands for a restart of the game.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/core/deferred.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"
#include "platform/steam/steam_client.hpp"
#include "profile_test_support.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_migrations.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/entities/player/cloud_profile_sanitizer.hpp"

namespace {

constexpr const char* SAVE = ProfileKeys::SAVE_PATH;
constexpr const char* BACKUP = ProfileKeys::BACKUP_SAVE_PATH;

// The Steam service's cloud file, kept in a folder.
class FolderCloudService : public Node, public ProfileCloudFile {
public:
    // The store is not handed this node: it only stands under the root with this name. The client
    // is initialised here, so cloud saving is enabled from the start.
    FolderCloudService() : client("user://steam_remote", 76561198000000042ull) {
        set_name("SteamIntegration");
        client.init();
    }
    bool cloud_save_enabled() override { return client.is_running(); }
    bool cloud_file_exists() override { return client.file_exists(name()); }
    std::string cloud_file_read() override {
        Bytes bytes;
        // A failed read and an empty file both come back as an empty string.
        return client.file_read(name(), bytes) ? Crypto::to_string(bytes) : "";
    }
    bool cloud_file_write(const std::string& content) override {
        // Counted before anything can fail, so a count of zero proves that no upload was even
        // tried.
        ++writes;
        return !content.empty() && client.file_write(name(), Crypto::to_bytes(content));
    }
    // The tests write through this same name, so they and the store meet in one file for this user
    // id.
    std::string name() const { return SteamClient::profile_file_name(client.get_user_id()); }
    FolderSteamClient client;
    int writes = 0;
};

// A service that owns part of the profile.
class FakeProvider : public Node, public ProfileDataProvider {
public:
    // The node name matters, as the store's default providers look services up by it.
    explicit FakeProvider(const std::string& name) { set_name(name); }
    Json get_profile_patch() override {
        ++patch_calls;
        return patch;
    }
    void reload_from_profile() override { ++reload_calls; }
    // An empty object by default, so a fake that is given nothing adds no keys to the profile.
    Json patch = Json::object();
    int patch_calls = 0;
    int reload_calls = 0;
};

// The player progression's and the skill tree's contract.
class FakeProgression : public Node, public ProgressionProfileProvider {
public:
    // Offers its patch through a differently named method than FakeProvider, so it covers the
    // store's separate route to these services.
    explicit FakeProgression(const std::string& name) { set_name(name); }
    Json get_progression_profile_patch() override { return patch; }
    void reload_from_profile() override { ++reload_calls; }
    Json patch = Json::object();
    int reload_calls = 0;
};

// The placed-object service: its live containers go into its records before its patch is asked for.
class FakePlacedObjects : public FakeProvider, public PlacedObjectsProfileSync {
public:
    FakePlacedObjects() : FakeProvider("PlacedObjectManager") {}
    void sync_runtime_inventories_to_profile() override {
        ++sync_calls;
        // The patch stays empty until the first sync, and its slot holds the sync count. A saved
        // slots list of [1] therefore proves that one sync ran and that it ran before the patch
        // was fetched.
        patch = Json{{"placed_objects", {{{"id", "p1"}, {"slots", {sync_calls}}}}}};
    }
    int sync_calls = 0;
};

class ProfileStoreTest : public ::testing::Test {
protected:
    void SetUp() override { make_store(); }
    // Hooks and queued messages are reached through class names and not through the fixture, so
    // they are cleared here to keep them from the next test.
    void TearDown() override {
        ProfileMigrations::reset_hooks();
        MessageQueue::clear();
    }

    // Works like a restart: what the old store held in memory is gone and the next load comes from
    // the disk. Hooks, providers and the autosave switch must be set again by the test, while
    // toasts keeps collecting across stores.
    void make_store() {
        if (store) store->queue_free();
        // Carries out the deletion queued above, so the old store is gone before the new one is
        // added to the tree.
        tree.flush_end_of_frame();
        store = tree.get_root()->make_child<ProfileStorageManager>();
        store->set_toast_handler([this](const std::string& text) { toasts.push_back(text); });
    }

    // The save as the disk holds it once the writes handed to the store's writer thread have landed.
    Json disk() const {
        store->wait_for_pending_writes();
        Json parsed;
        ProfileSaveCodec::read_file_text(SAVE, &parsed);
        return parsed;
    }
    bool saved() const {
        store->wait_for_pending_writes();
        return FileAccess::exists(SAVE);
    }
    // Saves through the codec, so the file takes the current platform's form. Use write_raw for
    // content the codec would not produce.
    static void write_disk(const Json& profile) {
        ASSERT_TRUE(ProfileSaveCodec::write_file_text(SAVE, ProfileSaveCodec::stringify_profile(profile)));
    }
    static void write_raw(const char* path, const std::string& bytes) {
        ASSERT_TRUE(FileAccess::write_text(path, bytes));
    }
    // A save without a count reads as 0.
    int64_t disk_writes() const { return JsonUtil::get_int(disk(), ProfileKeys::SAVE_WRITE_COUNT, 0); }
    // Moves the tree's clock, which the store's timers follow, so a minute costs no real minute.
    void seconds(double s) { tree.advance(s); }

    // Declared before the tree, and members are destroyed in reverse order, so the folder outlives
    // the nodes that write into it.
    ScopedUserDir dir;
    SceneTree tree;
    ProfileStorageManager* store = nullptr;
    std::vector<std::string> toasts;
};

TEST_F(ProfileStoreTest, FirstRunCreatesSavesAndReloadsAProfile) {
    int after_load = 0;
    // The three hooks are a collector of extra keys, a source for the coins and a callback after a
    // load. There is no collector here.
    store->set_write_hooks(
        nullptr, [] { return int64_t(300); }, [&] { ++after_load; });
    EXPECT_TRUE(store->get_profile().empty());
    // With no file on disk nothing was loaded, so the callback has not run.
    EXPECT_EQ(after_load, 0);
    EXPECT_FALSE(store->is_save_valid());

    EXPECT_TRUE(store->patch_keys(Json{{"best_survival_day", 4}, {"mystery_key", {1, 2}}}, true));
    EXPECT_TRUE(store->is_save_valid());
    const Json saved = disk();
    EXPECT_EQ(saved["best_survival_day"], 4);
    // The patch holds no coins: the value comes from the hook at the time of writing.
    EXPECT_EQ(saved["coins"], 300);
    EXPECT_EQ(saved["version"], 1);
    EXPECT_EQ(saved["game_version"], QUELMOR_VERSION);
    EXPECT_EQ(saved["save_write_count"], 1);

    make_store();
    store->set_write_hooks(nullptr, nullptr, [&] { ++after_load; });
    EXPECT_EQ(store->get_profile()["mystery_key"], (Json{1, 2}));
    // Both stores share the counter, so 1 means that only the second store, which found a file,
    // ran its callback.
    EXPECT_EQ(after_load, 1);
    // Unknown keys survive the next write as well.
    EXPECT_TRUE(store->flush_full_sync());
    EXPECT_EQ(disk()["mystery_key"], (Json{1, 2}));
    EXPECT_TRUE(toasts.empty());
}

TEST_F(ProfileStoreTest, DebouncedWriteWaitsForFifteenQuietSeconds) {
    store->patch_keys(Json{{"a", 1}});
    seconds(14.9);
    EXPECT_FALSE(saved());
    store->patch_keys(Json{{"a", 2}}); // pushes the write back
    // By now 29.8 seconds have passed since the first change, but only 14.9 since the second, and
    // the wait counts from the latest one.
    seconds(14.9);
    EXPECT_FALSE(saved());
    seconds(0.2);
    EXPECT_EQ(disk()["a"], 2);
}

TEST_F(ProfileStoreTest, ChangesEveryTenSecondsAreWrittenSixtySecondsAfterTheFirst) {
    std::vector<double> write_times;
    int64_t last_count = 0;
    double t = 0;
    seconds(0.5); // off the clock's zero, which the store reads as "no time yet"
    // Each change comes ten seconds after the last and pushes the fifteen-second wait back, so
    // that wait never runs out. Only the limit of sixty seconds can cause the writes seen here.
    for (int step = 0; step < 120; ++step) {
        if (step % 10 == 0) store->patch_keys(Json{{"tick", step}});
        seconds(1.0);
        t += 1.0;
        // Before the first write there is no file to read a count from.
        const int64_t count = saved() ? disk_writes() : 0;
        if (count != last_count) {
            write_times.push_back(t);
            last_count = count;
        }
    }
    ASSERT_EQ(write_times.size(), 2u);
    // The disk is looked at once per simulated second, so a write can be noticed up to a second
    // after it happened.
    EXPECT_NEAR(write_times[0], 60.0, 1.01);
    EXPECT_NEAR(write_times[1], 120.0, 1.01);
}

TEST_F(ProfileStoreTest, SixtySecondCheckPausesWithTheGameButTheDebounceDoesNot) {
    // With autosave off a patch only marks the profile as changed. This leaves the sixty-second
    // check as the one thing that could write it.
    store->set_autosave_enabled(false);
    store->patch_keys(Json{{"a", 1}}); // dirty, no timer
    tree.set_paused(true);
    seconds(70);
    EXPECT_FALSE(saved());
    tree.set_paused(false);
    // A tenth of a second is enough, so the seventy seconds spent paused count towards the age of
    // the change even though the check itself stood still.
    seconds(0.1);
    EXPECT_EQ(disk()["a"], 1);

    store->set_autosave_enabled(true);
    tree.set_paused(true);
    store->patch_keys(Json{{"a", 2}});
    // The tree is still paused here, and the fifteen-second wait runs out all the same.
    seconds(15.1);
    EXPECT_EQ(disk()["a"], 2);
}

TEST_F(ProfileStoreTest, UnforcedWritesOfOneFrameBecomeOneWriteOfTheNewestText) {
    store->write_profile_direct(Json{{"a", 1}}, false);
    store->write_profile_direct(Json{{"a", 2}}, false);
    // An unforced write only queues its text. The frame step below is what hands it on.
    EXPECT_FALSE(saved());
    tree.step(1);
    EXPECT_EQ(disk()["a"], 2);

    // A forced write later in the same frame drops the queued one.
    store->write_profile_direct(Json{{"a", 3}}, false);
    store->write_profile_direct(Json{{"a", 4}}, true);
    EXPECT_EQ(disk()["a"], 4);
    // Were the queued text not dropped, this frame would put 3 back over the forced 4.
    tree.step(1);
    EXPECT_EQ(disk()["a"], 4);

    // A change undone within the frame: the newest text is already on disk, so the queued one is dropped.
    const Json saved = disk();
    // The unforced and the forced way of undoing a change take different paths, and both must
    // discard the queued 5.
    for (bool forced : {false, true}) {
        store->write_profile_direct(Json{{"a", 5}}, false);
        EXPECT_TRUE(store->write_profile_direct(saved, forced));
        tree.step(1);
        EXPECT_EQ(disk(), saved) << forced;
        EXPECT_EQ(store->get_profile(), saved) << forced;
    }
}

TEST_F(ProfileStoreTest, UnchangedForcedFlushSkipsButFullSyncAlwaysWrites) {
    ASSERT_TRUE(store->flush_autosave_now());
    // Deleting the file behind the store's back makes a skipped write visible: the file stays
    // away. That it can be deleted at once also shows that the forced write had landed before the
    // call returned.
    ASSERT_TRUE(FileAccess::remove(SAVE));
    // A skipped write still returns true, because the store considers this text already saved.
    EXPECT_TRUE(store->flush_autosave_now());
    EXPECT_FALSE(saved());
    EXPECT_TRUE(store->flush_full_sync());
    ASSERT_TRUE(FileAccess::remove(SAVE));
    // The second full sync finds nothing changed since the first and must still bring the file
    // back.
    EXPECT_TRUE(store->flush_full_sync());
    EXPECT_TRUE(FileAccess::exists(SAVE));
}

TEST_F(ProfileStoreTest, ALoadedSaveCountsAsWrittenOnlyInTheShapeTheFileHolds) {
    // A save already in the current shape: an autosave that changes nothing is skipped.
    write_disk(Json{{"version", ProfileKeys::SAVE_VERSION},
                    {"game_version", QUELMOR_VERSION},
                    {"save_write_count", 5},
                    {"coins", 10}});
    make_store();
    store->ensure_loaded();
    EXPECT_TRUE(store->flush_autosave_now());
    // The count stays at 5, so nothing was written although the flush reported success.
    EXPECT_EQ(disk_writes(), 5);

    // An older save that the load brings up to date is written in its new shape at the next autosave.
    write_disk(Json{{"save_write_count", 5}, {"coins", 10}});
    make_store();
    store->ensure_loaded();
    EXPECT_TRUE(store->flush_autosave_now());
    tree.flush_end_of_frame();
    // This file had no version. Loading added it in memory, which makes the text differ from the
    // file, and the next flush writes it and raises 5 to 6.
    EXPECT_EQ(disk_writes(), 6);
    EXPECT_EQ(disk()["version"], ProfileKeys::SAVE_VERSION);
}

TEST_F(ProfileStoreTest, HashCollisionNeverSkipsARealChange) {
    // Gives every text the same hash. If the store compared hashes alone, the second patch would
    // look unchanged and be skipped.
    store->set_text_hash_for_tests([](const std::string&) { return int64_t(7); });
    ASSERT_TRUE(store->patch_keys(Json{{"a", 1}}, true));
    ASSERT_TRUE(store->patch_keys(Json{{"a", 2}}, true));
    EXPECT_EQ(disk()["a"], 2);
}

TEST_F(ProfileStoreTest, ProvidersAreCalledInTheirOrdersAndOnlyFillMissingKeys) {
    std::vector<std::string> assembled, reloaded, synced;
    // Each id gets a key of its own and the common key shared, which shows what happens when
    // several sources supply the same key. The last callback answers that the service has read the
    // profile, which allows its sync to run.
    for (const std::string& id : ProfileStorageManager::assemble_order()) {
        store->register_provider(
            id,
            [&assembled, id] {
                assembled.push_back(id);
                return Json{{"owned_by_" + id, id}, {"shared", id}};
            },
            [&reloaded, id] { reloaded.push_back(id); }, [&synced, id] { synced.push_back(id); }, [] { return true; });
    }
    // An id outside the fixed order is accepted but not called when a profile is put together.
    store->register_provider("not_in_any_order", [&] {
        assembled.push_back("stray");
        return Json{{"stray", true}};
    });
    store->set_write_hooks(
        [] {
            return Json{{"inventory_slots", {nullptr}}, {"shared", "collector"}};
        },
        [] { return int64_t(55); });
    // Sets the pet key before the write, so its getter later finds the key present.
    store->patch_keys(Json{{"owned_by_pet", "patched value"}});
    ASSERT_TRUE(store->flush_full_sync());
    // Comparing whole lists proves the order, one call for each id and the absence of the stray
    // provider in a single check.
    EXPECT_EQ(assembled, ProfileStorageManager::assemble_order());
    EXPECT_EQ(synced, ProfileStorageManager::assemble_order());
    const Json saved = disk();
    EXPECT_EQ(saved["owned_by_pet"], "patched value"); // the profile's value wins over the getter
    EXPECT_EQ(saved["owned_by_farm"], "farm");         // a key never written is filled
    EXPECT_EQ(saved["shared"], "collector");           // the collector replaces values
    EXPECT_EQ(saved["coins"], 55);
    EXPECT_FALSE(saved.contains("stray"));

    store->reload_providers_only();
    // Reloading follows an order list of its own, separate from the one used to put a profile
    // together.
    std::vector<std::string> expected_reload = ProfileStorageManager::reload_order();
    EXPECT_EQ(reloaded, expected_reload);
}

// The one rule for every pre-write sync: it runs only once its service has read the profile, by the
// service's own word or, without one, once the store ran its reload since the profile was loaded.
TEST_F(ProfileStoreTest, APreWriteSyncRunsOnlyOnceItsServiceHasReadTheProfile) {
    write_disk(Json{{"version", 1}, {"job", "saved job"}});
    // The first service's own answer to whether it has read the profile. It turns true only when
    // its reload callback runs.
    bool read = false;
    std::vector<std::string> synced;
    store->register_provider(
        "butchery", [] { return Json::object(); }, [&read] { read = true; },
        [&] {
            synced.push_back("butchery");
            // Stands for a service still at its defaults: run too early, this sync would overwrite
            // the saved job.
            store->patch_keys(Json{{"job", "the empty job in memory"}});
        },
        [&read] { return read; });
    // Gives no such answer, so for this one the store must remember whether it has run the reload
    // since the last load.
    store->register_provider(
        "farm", [] { return Json::object(); }, [] {}, [&] { synced.push_back("farm"); });
    ASSERT_TRUE(store->flush_full_sync());
    EXPECT_TRUE(synced.empty());
    EXPECT_EQ(disk()["job"], "saved job");
    store->reload_providers_only();
    ASSERT_TRUE(store->flush_full_sync());
    // The farm comes first although it was registered second.
    EXPECT_EQ(synced, (std::vector<std::string>{"farm", "butchery"})); // the assemble order
    // A new load: the service that answers for itself still has; the other must be reloaded again.
    synced.clear();
    // Makes the store forget its own record of reloads, while the variable read stays true.
    store->invalidate_loaded_state();
    ASSERT_TRUE(store->flush_full_sync());
    EXPECT_EQ(synced, (std::vector<std::string>{"butchery"}));
}

TEST_F(ProfileStoreTest, DefaultProvidersReachServiceNodesByName) {
    // There is no register_provider call here. The node under the root with the right name is all
    // the store gets.
    auto* pets = tree.get_root()->make_child<FakeProvider>("PetManager");
    pets->patch = Json{{"pet_collection", {{"cat", 1}}}};
    ASSERT_TRUE(store->flush_full_sync());
    EXPECT_EQ(disk()["pet_collection"], (Json{{"cat", 1}}));
    EXPECT_EQ(pets->patch_calls, 1);
    EXPECT_TRUE(store->reload_from_disk([] { return true; }));
    EXPECT_EQ(pets->reload_calls, 1);
    // With no callback and a false second argument the call returns false and does not reload the
    // pet service.
    EXPECT_FALSE(store->reload_from_disk(nullptr, false));
    EXPECT_EQ(pets->reload_calls, 1);

    auto* progression = tree.get_root()->make_child<FakeProgression>("PlayerProgression");
    progression->patch = Json{{"player_level", 3}, {"player_xp", 40}};
    auto* skills = tree.get_root()->make_child<FakeProgression>("SkillTreeManager");
    skills->patch = Json{{"skill_tree_ranks", {{"dash", 2}}}, {"skill_tree_reset_count", 0}};
    auto* placed = tree.get_root()->make_child<FakePlacedObjects>();
    ASSERT_TRUE(store->flush_full_sync());
    const Json saved = disk();
    EXPECT_EQ(saved["player_level"], 3);
    EXPECT_EQ(saved["skill_tree_ranks"], (Json{{"dash", 2}}));
    EXPECT_EQ(placed->sync_calls, 1);
    // The value 1 is the sync count that the fake put into its patch, so a getter run before the
    // sync would have left the list out.
    EXPECT_EQ(saved["placed_objects"][0]["slots"], Json{1}); // synced before the getter ran
    store->reload_providers_only();
    EXPECT_EQ(progression->reload_calls, 1);
    EXPECT_EQ(skills->reload_calls, 1);
    EXPECT_EQ(placed->reload_calls, 1);
}

TEST_F(ProfileStoreTest, UnreadableSaveWithBackupEntersFallbackThatNeverClaimsSuccess) {
    write_disk(Json{{"coins", 900}, {"version", 1}});
    ASSERT_TRUE(store->create_backup());
    // Damaged only after the backup was taken, so the backup still holds 900 coins.
    write_raw(SAVE, "{\"coins\": 9");
    int offers = 0;
    store->backup_restore_available.connect([&] { ++offers; });

    LogCapture log;
    // Loading happens on first use, so this call is what finds the damage, enters the fallback and
    // sends the offer.
    EXPECT_TRUE(store->get_profile().empty());
    EXPECT_TRUE(store->is_corruption_fallback());
    EXPECT_EQ(offers, 1);
    EXPECT_TRUE(log.contains("ProfileStorageManager: Failed to read profile file"));

    // Nothing reaches the disk, and the caller (a scene change) is told so.
    EXPECT_FALSE(store->patch_keys(Json{{"coins", 1}}, true));
    EXPECT_FALSE(store->flush_full_sync());
    EXPECT_FALSE(store->write_profile_direct(Json{{"coins", 2}}));
    EXPECT_FALSE(store->import_profile(Json{{"coins", 3}}));
    // Read as raw text, because the codec gives only an empty string for a damaged file and could
    // not show that its bytes are unchanged.
    std::string raw;
    FileAccess::read_text(SAVE, raw);
    EXPECT_EQ(raw, "{\"coins\": 9");
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back(), ProfileStorageManager::MSG_FALLBACK_NOT_SAVED);

    EXPECT_TRUE(store->consume_backup_restore_offer());
    // The offer is handed out once; asking again must not bring the question back.
    EXPECT_FALSE(store->consume_backup_restore_offer());
    EXPECT_TRUE(store->restore_from_backup());
    EXPECT_FALSE(store->is_corruption_fallback());
    EXPECT_EQ(store->get_profile()["coins"], 900);
    EXPECT_EQ(toasts.back(), ProfileStorageManager::MSG_RESTORED);
    // Restoring copies the backup and does not use it up.
    EXPECT_TRUE(store->backup_exists());
}

TEST_F(ProfileStoreTest, DecliningTheRestoreLetsTheNextWriteReplaceTheDamagedSave) {
    write_disk(Json{{"coins", 900}});
    ASSERT_TRUE(store->create_backup());
    write_raw(SAVE, "garbage");
    // Brings the store into the fallback, the state in which declining has a meaning.
    store->ensure_loaded();
    ASSERT_TRUE(store->is_corruption_fallback());
    std::string kept_as;
    // Ends the fallback and reports where the backup went. Until this call a forced write is
    // refused; after it the damaged save may be replaced.
    ASSERT_TRUE(store->clear_corruption_fallback(&kept_as));
    EXPECT_TRUE(store->patch_keys(Json{{"coins", 5}}, true));
    EXPECT_EQ(disk()["coins"], 5);
    // The backup is the player's old progress: kept aside as it was, where no refresh replaces it.
    EXPECT_EQ(kept_as.rfind(std::string("user://") + ProfileKeys::DECLINED_BACKUP_PREFIX, 0), 0u) << kept_as;
    EXPECT_FALSE(store->backup_exists());
    Json backup;
    ProfileSaveCodec::read_file_text(kept_as, &backup);
    EXPECT_EQ(backup["coins"], 900);
}

TEST_F(ProfileStoreTest, BadSaveFilesGiveAnEmptyProfileAndKeepTheBackup) {
    const std::string deep = "{\"a\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
    static const char binary_bytes[] = "\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\xff\xfe";
    // The array contains zero bytes, so its length is passed explicitly. Built from the pointer
    // alone, the string would stop at the first of them.
    const std::string binary(binary_bytes, sizeof binary_bytes - 1);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"truncated", "{\"coins\": 12, \"inventory_slots\": [nul"},
        {"empty", ""},
        {"binary", binary},
        {"array", "[{\"coins\": 1}]"},
        {"deeply nested", deep},
    };
    for (const auto& [name, bytes] : cases) {
        // Each pass starts from a valid save and a new backup, since create_backup refuses a
        // damaged file.
        write_disk(Json{{"coins", 900}});
        ASSERT_TRUE(store->create_backup());
        const std::string backup_before = [] {
            std::string s;
            FileAccess::read_text(BACKUP, s);
            return s;
        }();
        write_raw(SAVE, bytes);
        // The previous store has already loaded a profile, so a new one is needed for the damaged
        // file to be read at all.
        make_store();
        LogCapture log;
        EXPECT_TRUE(store->get_profile().empty()) << name;
        EXPECT_TRUE(store->is_corruption_fallback()) << name;
        EXPECT_TRUE(log.contains("ProfileStorageManager: Failed to read profile file")) << name;
        std::string backup_after;
        FileAccess::read_text(BACKUP, backup_after);
        EXPECT_EQ(backup_after, backup_before) << name;
        // Ends the fallback before the next pass, whose create_backup still runs on this same
        // store.
        store->clear_corruption_fallback();
    }
}

TEST_F(ProfileStoreTest, WronglyTypedSaveLoadsWithDefaults) {
    // The format version as a real number is a number (one that is not a number refuses the save, as a
    // newer format does: the start tests hold that).
    write_disk(Json{{"version", 1.0},
                    {"inventory_slots", "not a list"},
                    {"backpack_size", Json::array()},
                    {"placed_objects", {1, "x", {{"placeable_id", 5}, {"slots", Json::array()}}}},
                    {"workbench_data", {{"box_tier", "high"}}},
                    {"coins", "many"}});
    // Values of the wrong type are replaced one by one and do not fail the whole load. The slots
    // text becomes an empty list, the tier becomes 0, and of the three placed objects only the
    // real object stays, its empty slots filled up to 16.
    const Json p = store->get_profile();
    EXPECT_EQ(p["version"], 1);
    EXPECT_EQ(p["inventory_slots"], Json::array());
    EXPECT_EQ(p["placed_objects"].size(), 1u);
    EXPECT_EQ(p["placed_objects"][0]["slots"].size(), 16u);
    EXPECT_EQ(p["workbench_data"]["box_tier"], 0);
    EXPECT_FALSE(store->is_corruption_fallback());
}

TEST_F(ProfileStoreTest, UnreadableSaveWithoutBackupToldToThePlayer) {
    write_raw(SAVE, "not json");
    EXPECT_TRUE(store->get_profile().empty());
    // The fallback exists to protect a choice between the damaged save and a backup. With no
    // backup there is nothing to choose, so the player is told once and later writes go through.
    EXPECT_FALSE(store->is_corruption_fallback());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0], ProfileStorageManager::MSG_READ_FAILED);
    EXPECT_TRUE(store->patch_keys(Json{{"coins", 1}}, true));
    EXPECT_EQ(disk()["coins"], 1);
}

TEST_F(ProfileStoreTest, FailedForcedWriteReportsFailureAndIsRetried) {
    ASSERT_TRUE(store->patch_keys(Json{{"a", 1}}, true));
    // The path of the temporary file. A folder with content in that place makes each attempt to
    // write the save fail.
    const std::string blocker = dir.real("player_inventory_save.json.tmp");
    std::filesystem::create_directories(blocker + "/x");
    EXPECT_FALSE(store->patch_keys(Json{{"a", 2}}, true));
    EXPECT_EQ(toasts.back(), ProfileStorageManager::MSG_WRITE_FAILED);
    EXPECT_EQ(disk()["a"], 1);
    // Staying marked as changed is what lets a later check try again without a new patch.
    EXPECT_TRUE(store->is_dirty());
    std::filesystem::remove_all(blocker);
    // Long enough for both the fifteen-second wait and the sixty-second check.
    seconds(61);
    EXPECT_EQ(disk()["a"], 2);
}

TEST_F(ProfileStoreTest, PhoneSaveIsEncryptedAndTheBackupStaysAByteCopy) {
    ScopedOsName phone("Android");
    ASSERT_TRUE(store->patch_keys(Json{{"coins", 77}}, true));
    std::string raw;
    FileAccess::read_text(SAVE, raw);
    EXPECT_EQ(raw.rfind("QMENC1", 0), 0u);
    ASSERT_TRUE(store->create_backup());
    Bytes a, b;
    FileAccess::read_bytes(SAVE, a);
    FileAccess::read_bytes(BACKUP, b);
    // Encrypting the profile a second time would use a new IV and give other bytes, so equality
    // proves that the file was copied.
    EXPECT_EQ(a, b);
    make_store();
    EXPECT_EQ(store->get_profile()["coins"], 77);
}

TEST_F(ProfileStoreTest, CreateBackupNeedsASave) {
    EXPECT_FALSE(store->create_backup());
    // An existing but empty file counts as no save.
    write_raw(SAVE, "");
    EXPECT_FALSE(store->create_backup());

    // A damaged save never replaces a good backup.
    write_disk(Json{{"coins", 900}});
    ASSERT_TRUE(store->create_backup());
    write_raw(SAVE, "{\"coins\": 9");
    {
        LogCapture log;
        EXPECT_FALSE(store->create_backup());
        EXPECT_TRUE(log.contains("ProfileStorageManager: the save file is not a readable profile"));
    }
    Json backup;
    ProfileSaveCodec::read_file_text(BACKUP, &backup);
    EXPECT_EQ(backup["coins"], 900);
    // With both files gone, the restore below has nothing to read and must fail for that reason
    // alone.
    ASSERT_TRUE(FileAccess::remove(BACKUP));
    ASSERT_TRUE(FileAccess::remove(SAVE));
    EXPECT_FALSE(store->restore_from_backup());
    // Valid JSON but a list, which is enough for a backup to count as corrupted.
    write_raw(BACKUP, "[1]");
    LogCapture log;
    EXPECT_FALSE(store->restore_from_backup());
    EXPECT_TRUE(log.contains("ProfileStorageManager: Backup file is corrupted, cannot restore."));
}

TEST_F(ProfileStoreTest, BackupAndRestoreWriteFailuresAreReportedAndKeepTheFallback) {
    struct Case {
        const char* name;
        const char* blocked; // a folder put where a file must be written
        // Selects which operation must fail and whether the damaged-save setup is needed first.
        bool restore;
        std::vector<const char*> logs;
    };
    const Case cases[] = {
        {"backup cannot be opened",
         "player_inventory_save_backup.json.tmp",
         false,
         {"ProfileStorageManager: Failed to create backup file: user://player_inventory_save_backup.json"}},
        {"restore temporary file cannot be opened",
         "player_inventory_save.json.tmp",
         true,
         {"ProfileStorageManager: Failed to write restored save."}},
        {"restore rename and direct write fail",
         "player_inventory_save.json",
         true,
         {"ProfileStorageManager: Restore rename failed: ", ", fallback to direct write.",
          "ProfileStorageManager: Restore direct write failed: "}},
    };
    for (const Case& c : cases) {
        // Gives each case a user folder of its own, so the blocking folders of one case do not
        // affect the next.
        ScopedUserDir own_dir;
        make_store();
        write_disk(Json{{"coins", 900}});
        if (c.restore) {
            ASSERT_TRUE(store->create_backup()) << c.name;
            write_raw(SAVE, "damaged");
            store->ensure_loaded();
            ASSERT_TRUE(store->is_corruption_fallback()) << c.name;
            // The third case puts a folder under the save's own name, which works only once the
            // file is gone. The fallback was entered before and does not depend on the file any
            // more.
            ASSERT_TRUE(FileAccess::remove(SAVE)) << c.name;
        }
        std::filesystem::create_directories(own_dir.real(c.blocked) + "/x");
        LogCapture log;
        EXPECT_FALSE(c.restore ? store->restore_from_backup() : store->create_backup()) << c.name;
        for (const char* line : c.logs) EXPECT_TRUE(log.contains(line)) << c.name << ": " << line;
        if (c.restore) {
            // A failed restore must not end the fallback, or the next write would be let through
            // without the player's progress being back.
            EXPECT_TRUE(store->is_corruption_fallback()) << c.name;
        }
    }
}

TEST_F(ProfileStoreTest, WindowCloseWritesAndBackgroundingWritesOnlyOnPhones) {
    store->patch_keys(Json{{"a", 1}});
    store->notify_application_backgrounded();
    // On the desktop, losing the foreground does not write, and the patch is still waiting out its
    // fifteen seconds.
    EXPECT_FALSE(saved());
    // Closing the window does not wait for the timer.
    store->notify_window_close_requested();
    EXPECT_EQ(disk()["a"], 1);
    {
        ScopedOsName phone("iOS");
        store->patch_keys(Json{{"a", 2}});
        store->notify_application_backgrounded();
        EXPECT_EQ(disk()["a"], 2);
    }
}

TEST_F(ProfileStoreTest, ImportWhileAutosaveIsOffWritesForcedAndRunsHooks) {
    std::vector<std::string> calls;
    store->set_write_hooks(nullptr, nullptr, [&] { calls.push_back("after_load"); });
    store->register_provider(
        "pet", [] { return Json::object(); }, [&] { calls.push_back("reload pet"); });
    store->set_autosave_enabled(false);
    // The profile sits inside a data key, and the import takes the inner object. With autosave
    // off, no timer would write it later, so the import has to write at once.
    EXPECT_TRUE(store->import_profile(Json{{"data", {{"inventory_slots", Json::array()}, {"coins", 42}}}}));
    EXPECT_EQ(disk()["coins"], 42);
    EXPECT_EQ(disk()["version"], 1);
    // The callback runs before the services reload, so they read a profile that it has already
    // seen.
    EXPECT_EQ(calls, (std::vector<std::string>{"after_load", "reload pet"}));
}

class ProfileCloudTest : public ProfileStoreTest {
protected:
    void SetUp() override {
        ProfileStoreTest::SetUp();
        // Added after the store was made but before anything is loaded. The store loads on first
        // use, so each test can still prepare the local and the cloud copy.
        cloud = tree.get_root()->make_child<FolderCloudService>();
    }
    // Goes straight to the client and so does not raise the service's own count of writes.
    void write_cloud(const Json& profile) {
        ASSERT_TRUE(cloud->client.file_write(cloud->name(), Crypto::to_bytes(profile.dump())));
    }
    Json read_cloud() {
        Json parsed;
        JsonUtil::parse(cloud->cloud_file_read(), parsed);
        return parsed;
    }
    FolderCloudService* cloud = nullptr;
};

TEST_F(ProfileCloudTest, NewerCloudCopyReplacesTheLocalSave) {
    write_disk(Json{{"coins", 1}, {"save_write_count", 3}});
    write_cloud(Json{{"coins", 2}, {"save_write_count", 7}});
    // The write counts decide: 7 in the cloud beats 3 on the disk.
    EXPECT_EQ(store->get_profile()["coins"], 2);
    EXPECT_EQ(disk()["coins"], 2);
    EXPECT_EQ(read_cloud()["coins"], 2); // written back after the forced write
}

TEST_F(ProfileCloudTest, OlderCloudCopyNeverReplacesNewerLocalProgress) {
    write_disk(Json{{"coins", 500}, {"save_write_count", 9}});
    write_cloud(Json{{"coins", 2}, {"save_write_count", 4}});
    LogCapture log;
    // Here 9 beats 4, so the higher coins come from the higher count and not from a comparison of
    // coins.
    EXPECT_EQ(store->get_profile()["coins"], 500);
    EXPECT_EQ(disk()["coins"], 500);
    EXPECT_TRUE(log.contains("ProfileStorageManager: the local save is newer than the Steam cloud copy"));
    // The next forced write brings the cloud copy up to date.
    ASSERT_TRUE(store->patch_keys(Json{{"coins", 501}}, true));
    EXPECT_EQ(read_cloud()["coins"], 501);
    // Loading kept the local count of 9, and the forced write made it 10 in both places.
    EXPECT_EQ(read_cloud()["save_write_count"], 10);
}

TEST_F(ProfileCloudTest, CloudTextThatIsNoObjectIsPassedOverAndUnforcedWritesAreNotUploaded) {
    write_disk(Json{{"coins", 5}});
    ASSERT_TRUE(cloud->client.file_write(cloud->name(), Crypto::to_bytes("[1,2]")));
    EXPECT_EQ(store->get_profile()["coins"], 5);
    store->patch_keys(Json{{"coins", 6}});
    // Past the fifteen-second wait, so the change reaches the disk, but as an unforced write it
    // must not go to the cloud.
    seconds(16);
    EXPECT_EQ(disk()["coins"], 6);
    EXPECT_EQ(cloud->writes, 0);
    // A local save that cannot be read does not stop a valid cloud copy from being used.
    write_raw(SAVE, "broken");
    // Neither copy has a usable count, yet the readable one is taken because the local text gives
    // no profile to compare it with.
    write_cloud(Json{{"coins", 8}});
    make_store();
    EXPECT_EQ(store->get_profile()["coins"], 8);
}

// Reads past the codec, so tests can compare a save byte for byte even when it is damaged or
// refused.
std::string raw_bytes(const char* path) {
    std::string text;
    FileAccess::read_text(path, text);
    return text;
}

// Finds the copies set aside by their prefix, since the rest of the name is not known to the
// tests.
std::vector<std::string> damaged_saves() {
    std::vector<std::string> found;
    for (const std::string& name : FileAccess::list_dir("user://")) {
        if (name.rfind(ProfileKeys::DAMAGED_SAVE_PREFIX, 0) == 0) found.push_back("user://" + name);
    }
    return found;
}

TEST_F(ProfileStoreTest, ASaveFromANewerGameIsNeverLoadedOrWrittenOver) {
    struct Case {
        const char* name;
        std::string text;
        const char* writer; // what the refusal names
    };
    // In the last case both the format and the game version are newer, and the refusal names the
    // game version.
    const Case cases[] = {
        {"newer format", "{\n\t\"coins\": 40,\n\t\"version\": 2,\n\t\"new_field\": {\"x\": 1}\n}", "save format 2"},
        {"newer game",
         "{\"coins\":40,\"game_version\":\"v99.1.0\",\"version\":1,\"inventory_slots\":[{\"item_path\":"
         "\"res://a\",\"quantity\":1,\"unknown_here\":7}]}",
         "v99.1.0"},
        {"both", "{\"coins\":40,\"game_version\":\"v99.0.0\",\"version\":3}", "v99.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_raw(SAVE, c.text);
        // A usable backup is present on purpose: a newer save is not a damaged one, and restoring
        // over it must be refused too.
        write_raw(BACKUP, "{\"coins\": 1}");
        make_store();
        LogCapture log;
        // Asked before the profile is fetched, so the message must be available without an earlier
        // load by the caller.
        const std::string refusal = store->newer_save_message();
        EXPECT_NE(refusal.find(c.writer), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(QUELMOR_VERSION), std::string::npos) << refusal;
        EXPECT_TRUE(store->get_profile().empty());
        EXPECT_TRUE(store->is_save_from_newer_game());
        EXPECT_FALSE(store->patch_keys(Json{{"coins", 41}}, true));
        // The unforced path: after 61 seconds both the timer and the periodic check have had their
        // chance to write.
        store->patch_keys(Json{{"coins", 42}});
        seconds(61);
        tree.flush_end_of_frame();
        EXPECT_FALSE(store->flush_full_sync());
        store->notify_window_close_requested();
        EXPECT_FALSE(store->import_profile(Json{{"coins", 43}}));
        EXPECT_FALSE(store->write_profile_direct(Json{{"coins", 44}}));
        EXPECT_FALSE(store->restore_from_backup());
        EXPECT_EQ(raw_bytes(SAVE), c.text);
        EXPECT_TRUE(log.contains("newer than this game"));
    }
    // A save of this game or an older one loads as ever.
    write_raw(SAVE, "{\"coins\":40,\"game_version\":\"v0.1.0\",\"version\":1}");
    make_store();
    EXPECT_EQ(store->newer_save_message(), "");
    EXPECT_EQ(store->get_profile()["coins"], 40);
    EXPECT_TRUE(store->patch_keys(Json{{"coins", 41}}, true));
    // The older version in the file is replaced by the running game's at the next write.
    EXPECT_EQ(disk()["game_version"], QUELMOR_VERSION);
}

TEST_F(ProfileStoreTest, TheWriteCountIsHeldOnReadAndSaturatesOnWrite) {
    constexpr int64_t MAX = ProfileKeys::MAX_SAVE_WRITE_COUNT;
    struct Case {
        std::string saved; // the count as the file holds it
        int64_t after_write;
    };
    // Counts too large for the limit are held at it, including the largest signed and unsigned
    // 64-bit values and a real number. Negative numbers and text count as 0, so the first write
    // makes them 1. An ordinary 41 becomes 42, then 43.
    const Case cases[] = {
        {"9223372036854775807", MAX},
        {"18446744073709551615", MAX},
        {"1e300", MAX},
        {std::to_string(MAX), MAX},
        {std::to_string(MAX - 1), MAX},
        {"-9223372036854775808", 1},
        {"-5", 1},
        {"\"7\"", 1},
        {"41", 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        // Written as text so that each number reaches the parser in exactly this spelling.
        write_raw(SAVE, "{\"coins\":5,\"save_write_count\":" + c.saved + "}");
        make_store();
        const int64_t held = JsonUtil::get_int(store->get_profile(), ProfileKeys::SAVE_WRITE_COUNT, 0);
        EXPECT_GE(held, 0);
        EXPECT_LE(held, MAX);
        ASSERT_TRUE(store->patch_keys(Json{{"coins", 6}}, true));
        EXPECT_EQ(disk_writes(), c.after_write);
        ASSERT_TRUE(store->patch_keys(Json{{"coins", 7}}, true));
        // At the limit the count stands still: from MAX - 1 the first write gives MAX and the
        // second gives MAX again.
        EXPECT_EQ(disk_writes(), std::min(MAX, c.after_write + 1));
    }
    // An import holds it too.
    ASSERT_TRUE(store->import_profile(Json{{"coins", 9}, {"save_write_count", INT64_MAX}}));
    EXPECT_EQ(disk_writes(), MAX);
}

TEST_F(ProfileStoreTest, AProfileTooDeepForAReaderIsNeverWrittenAndTheSaveIsKept) {
    write_disk(Json{{"coins", 5}});
    const std::string before = raw_bytes(SAVE);
    Json deep = Json::array();
    // With the innermost array this makes 601 nested lists, well past the 512 levels a reader
    // accepts.
    for (int i = 0; i < 600; ++i) deep = Json::array({deep});
    LogCapture log;
    EXPECT_FALSE(store->patch_keys(Json{{"deep", deep}}, true));
    // The check comes before the file is touched, so the earlier save survives to the last byte.
    EXPECT_EQ(raw_bytes(SAVE), before);
    EXPECT_EQ(toasts.back(), ProfileStorageManager::MSG_VERIFY_FAILED);
    EXPECT_TRUE(log.contains("nests deeper than 512"));
    // The end-of-frame write checks the same.
    store->patch_keys(Json{{"deep", deep}, {"coins", 6}});
    // One second past the wait, so the unforced write is attempted and refused.
    seconds(16);
    tree.flush_end_of_frame();
    store->wait_for_pending_writes();
    EXPECT_EQ(raw_bytes(SAVE), before);
    EXPECT_TRUE(store->is_dirty()); // kept waiting, not claimed as written
    EXPECT_FALSE(FileAccess::exists(std::string(SAVE) + ".tmp"));
}

TEST_F(ProfileStoreTest, ADeepProfileWhoseIndentWouldPassTheReadLimitIsWrittenCompact) {
    // 140,000 numbers 480 levels down: about 1 MB as compact text, past 64 MB with a tab per level.
    Json deep = Json::array();
    for (int i = 0; i < 140000; ++i) deep.push_back(i % 10);
    // The number list, its 480 wrappers and the profile object make 482 levels, still below 512.
    // Indented, each number would take 482 tabs, a digit, a comma and a newline, about 485 bytes,
    // so 140,000 of them come to nearly 68 million.
    for (int i = 0; i < 480; ++i) {
        Json wrapper = Json::array();
        wrapper.push_back(std::move(deep)); // moved, not copied level by level
        deep = std::move(wrapper);
    }
    ASSERT_TRUE(store->patch_keys(Json{{"deep", deep}, {"coins", 5}}, true));
    const int64_t size = FileAccess::file_size(SAVE);
    EXPECT_LT(size, ProfileSaveCodec::MAX_FILE_BYTES);
    // Written is not enough: a new store must be able to read the file back whole.
    make_store();
    const Json back = store->get_profile();
    EXPECT_EQ(back["coins"], 5);
    EXPECT_EQ(back["deep"], deep);
}

TEST_F(ProfileCloudTest, ANewerCloudCopyIsNeitherLoadedNorUploadedOver) {
    write_disk(Json{{"coins", 5}, {"save_write_count", 1}});
    // The count of 8 would normally beat the local 1, so only the newer format version keeps this
    // copy from being loaded.
    const std::string cloud_text = Json{{"coins", 9}, {"save_write_count", 8}, {"version", 2}}.dump();
    ASSERT_TRUE(cloud->client.file_write(cloud->name(), Crypto::to_bytes(cloud_text)));
    EXPECT_EQ(store->get_profile()["coins"], 5);
    ASSERT_TRUE(store->patch_keys(Json{{"coins", 6}}, true));
    EXPECT_EQ(disk()["coins"], 6);
    // The forced write reaches the disk but not the cloud, where the text must stay as it was.
    EXPECT_EQ(cloud->cloud_file_read(), cloud_text);
}

TEST_F(ProfileCloudTest, AHugeLocalCountNeverOverflowsIntoLosingToTheCloudCopy) {
    // The largest signed 64-bit value. Adding one to it would overflow, so it is held at the limit
    // on reading and still beats the cloud's 4.
    write_raw(SAVE, "{\"coins\":500,\"save_write_count\":9223372036854775807}");
    write_cloud(Json{{"coins", 2}, {"save_write_count", 4}});
    EXPECT_EQ(store->get_profile()["coins"], 500);
    ASSERT_TRUE(store->patch_keys(Json{{"coins", 501}}, true));
    EXPECT_EQ(disk_writes(), ProfileKeys::MAX_SAVE_WRITE_COUNT);
    // A restart compares the counts again, now with the saturated number that was written to the
    // file.
    make_store();
    EXPECT_EQ(store->get_profile()["coins"], 501);
}

TEST_F(ProfileCloudTest, ADamagedLocalSaveIsKeptAsideAndTheCloudCopyIsBoundedLikeAnImport) {
    write_raw(SAVE, "{\"coins\": 12, broken");
    // Coins and count both lie far above what the game allows, while the survival day is an
    // ordinary value that must pass through unchanged.
    write_cloud(Json{{"coins", int64_t(1) << 62}, {"save_write_count", int64_t(1) << 62}, {"best_survival_day", 3}});
    store->set_cloud_sanitizer([](Json& profile, std::string* why) {
        const CloudProfileSanitizer::Result result = CloudProfileSanitizer::sanitize(profile);
        // The reason is optional, so the pointer is tested before it is written through.
        if (!result.ok && why) *why = result.reason;
        return result.ok;
    });
    const Json profile = store->get_profile();
    EXPECT_EQ(profile["coins"], CloudProfileSanitizer::MAX_COINS);
    EXPECT_EQ(profile["best_survival_day"], 3);
    EXPECT_LE(JsonUtil::get_int(profile, ProfileKeys::SAVE_WRITE_COUNT, -1), ProfileKeys::MAX_SAVE_WRITE_COUNT);
    EXPECT_EQ(disk()["coins"], CloudProfileSanitizer::MAX_COINS);
    const std::vector<std::string> aside = damaged_saves();
    // Taking the cloud copy replaces the local file, so the damaged one is first moved aside with
    // its bytes intact.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(raw_bytes(aside[0].c_str()), "{\"coins\": 12, broken");
    // A copy the sanitizer refuses is passed over, and the damaged save stays where it is.
    write_raw(SAVE, "also broken");
    Json refused = Json{{"coins", 1}, {"inventory_slots", Json::array()}};
    // The loop includes its upper bound and so adds one slot more than the sanitizer accepts.
    for (int i = 0; i <= CloudProfileSanitizer::MAX_SLOTS; ++i) refused["inventory_slots"].push_back(nullptr);
    write_cloud(refused);
    // Forces a new load in the same store. A store from make_store would have lost the sanitizer
    // set above.
    store->invalidate_loaded_state();
    LogCapture log;
    store->ensure_loaded();
    EXPECT_TRUE(log.contains("the Steam cloud copy is refused"));
    EXPECT_NE(store->get_profile()["coins"], 1);
}

} // namespace

namespace {

TEST(ProfileStoreToastTest, ToastsGoToTheNotificationHubAndAreDroppedWithoutIt) {
    ScopedUserDir dir;
    SceneTree tree;
    // No toast handler is set here, unlike in the fixture, so messages take the default way to the
    // hub.
    auto* store = tree.get_root()->make_child<ProfileStorageManager>();
    ASSERT_TRUE(FileAccess::write_text(ProfileKeys::SAVE_PATH, "broken"));
    store->ensure_loaded(); // no hub yet: the read-failure toast is dropped without error
    auto* hub = tree.get_root()->make_child<GameNotificationHub>();
    ASSERT_EQ(hub->get_name(), "NotificationHub");
    // Blocks the temporary file, so the forced write below fails and produces a warning.
    std::filesystem::create_directories(dir.real("player_inventory_save.json.tmp") + "/x");
    EXPECT_FALSE(store->patch_keys(Json{{"a", 1}}, true));
    // Exactly one message: the earlier read failure was dropped and not held back until a hub
    // appeared.
    ASSERT_EQ(hub->get_pending().size(), 1u);
    EXPECT_EQ(hub->get_pending().front().text, ProfileStorageManager::MSG_WRITE_FAILED);
    EXPECT_EQ(hub->get_pending().front().kind, int(GameNotificationHub::WARNING));
    EXPECT_DOUBLE_EQ(hub->get_pending().front().duration, 3.5);
}

} // namespace
