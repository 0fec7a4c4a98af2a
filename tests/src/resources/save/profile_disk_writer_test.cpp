// The profile store's writer thread: jobs run one at a time in the order handed over, a newer save
// replaces only the last one waiting, a failed write on the thread still reaches the store's retry, log
// line and toast, and everything that reads the save or ends the game waits for a write on its way.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/scene/scene_tree.hpp"
#include "profile_test_support.hpp"
#include "src/resources/save/profile_disk_writer.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_storage_manager.hpp"

namespace {

using namespace std::chrono_literals;
using K = ProfileKeys;
constexpr const char* SAVE = K::SAVE_PATH;
constexpr const char* BACKUP = K::BACKUP_SAVE_PATH;

// Holds the writer inside a job until opened, so that a test can look at what happens while the jobs
// after it wait.
class Gate {
public:
    void enter() {
        std::unique_lock<std::mutex> lock(_mutex);
        _entered = true;
        _changed.notify_all();
        _changed.wait(lock, [this] { return _open; });
    }
    void wait_entered() {
        std::unique_lock<std::mutex> lock(_mutex);
        _changed.wait(lock, [this] { return _entered; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(_mutex);
        _open = true;
        _changed.notify_all();
    }
    // Opens the gate from another thread a little later: whatever waits for the writer meanwhile blocks.
    std::thread open_later() {
        return std::thread([this] {
            std::this_thread::sleep_for(30ms);
            open();
        });
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _entered = false;
    bool _open = false;
};

class GateJob final : public ProfileDiskJob {
public:
    explicit GateJob(std::shared_ptr<Gate> gate) : _gate(std::move(gate)) {}
    void run() override { _gate->enter(); }

private:
    std::shared_ptr<Gate> _gate;
};

// A job that notes its name when it runs and how many jobs run at once; jobs of one `kind` replace each
// other as the save jobs do.
struct RunLog {
    std::mutex mutex;
    std::vector<std::string> order;
    std::atomic<int> inside{0};
    int most_inside = 0;
};

class NamedJob final : public ProfileDiskJob {
public:
    NamedJob(RunLog& log, std::string name, std::string kind)
        : _log(log), _name(std::move(name)), _kind(std::move(kind)) {}
    void run() override {
        const int now = ++_log.inside;
        std::this_thread::sleep_for(1ms);
        {
            std::lock_guard<std::mutex> lock(_log.mutex);
            _log.most_inside = std::max(_log.most_inside, now);
            _log.order.push_back(_name);
        }
        --_log.inside;
    }
    bool replaces(ProfileDiskJob& older) override {
        auto* named = dynamic_cast<NamedJob*>(&older);
        return named != nullptr && !_kind.empty() && named->_kind == _kind;
    }

private:
    RunLog& _log;
    std::string _name;
    std::string _kind;
};

TEST(ProfileDiskWriterTest, JobsRunOneAtATimeInOrderAndANewerOneReplacesOnlyTheLastWaiting) {
    RunLog log;
    ProfileDiskWriter writer;
    auto gate = std::make_shared<Gate>();
    writer.submit(std::make_unique<GateJob>(gate));
    gate->wait_entered();
    // While the gate holds the thread: save 1 waits, the backup after it, then saves 2 and 3 (3 takes
    // 2's place; 1 stays, a backup stands between them).
    writer.submit(std::make_unique<NamedJob>(log, "save 1", "save"));
    writer.submit(std::make_unique<NamedJob>(log, "backup", ""));
    writer.submit(std::make_unique<NamedJob>(log, "save 2", "save"));
    writer.submit(std::make_unique<NamedJob>(log, "save 3", "save"));
    EXPECT_TRUE(writer.busy());
    gate->open();
    writer.wait_idle();
    EXPECT_FALSE(writer.busy());
    EXPECT_EQ(log.order, (std::vector<std::string>{"save 1", "backup", "save 3"}));
    EXPECT_EQ(log.most_inside, 1);
    std::vector<std::unique_ptr<ProfileDiskJob>> finished;
    EXPECT_TRUE(writer.has_finished());
    writer.take_finished(finished);
    EXPECT_EQ(finished.size(), 4u); // the gate and the three that ran
    EXPECT_FALSE(writer.has_finished());

    // Many jobs handed over quickly from the main thread while the thread works through them.
    log.order.clear();
    for (int i = 0; i < 200; ++i) writer.submit(std::make_unique<NamedJob>(log, std::to_string(i), ""));
    writer.wait_idle();
    ASSERT_EQ(log.order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(log.order[size_t(i)], std::to_string(i));
    EXPECT_EQ(log.most_inside, 1);
}

class BackgroundSaveTest : public ::testing::Test {
protected:
    void SetUp() override { make_store(); }
    void TearDown() override { Time::use_virtual_clock(true); }

    void make_store() {
        if (store) store->queue_free();
        tree.flush_end_of_frame();
        store = tree.get_root()->make_child<ProfileStorageManager>();
        store->set_toast_handler([this](const std::string& text) { toasts.push_back(text); });
    }
    // The save as a reader outside the store sees it right now, without waiting for the writer.
    static Json disk_now() {
        Json parsed;
        ProfileSaveCodec::read_file_text(SAVE, &parsed);
        return parsed;
    }
    Json disk() {
        store->wait_for_pending_writes();
        return disk_now();
    }
    // Holds the store's writer until the gate opens. The profile is loaded first: a load waits for the
    // writer.
    std::shared_ptr<Gate> hold_writer() {
        store->ensure_loaded();
        auto gate = std::make_shared<Gate>();
        store->disk_writer_for_tests().submit(std::make_unique<GateJob>(gate));
        gate->wait_entered();
        return gate;
    }
    // A forced write as the level swap makes it: handed over, its answer to `answers`.
    bool forced_in_background(const Json& patch) {
        ProfileStorageManager::BackgroundWrites background([this](bool written) { answers.push_back(written); });
        return store->patch_keys(patch, true);
    }

    ScopedUserDir dir;
    SceneTree tree;
    ProfileStorageManager* store = nullptr;
    std::vector<std::string> toasts;
    std::vector<bool> answers;
};

// A disk that refuses the write (a folder where the temporary file goes) or a text a reader would refuse:
// the write handed to the thread fails there, and the frame's poll brings the same log line and toast as
// a write on the main thread, keeps the change waiting and writes it once the disk takes it again.
TEST_F(BackgroundSaveTest, AWriteThatFailsOnTheThreadReachesTheRetryTheLogAndTheToast) {
    Json deep = Json::array();
    for (int i = 0; i < 600; ++i) deep = Json::array({deep});
    struct Case {
        const char* name;
        bool forced; // the swap's forced write, else the debounced one
        bool too_deep;
        const char* log_line;
        const char* toast;
    };
    const Case cases[] = {
        {"debounced, disk refuses", false, false,
         "ProfileStorageManager: Failed to write profile file deferred: ", ProfileStorageManager::MSG_WRITE_FAILED},
        {"forced, disk refuses", true, false,
         "ProfileStorageManager: Failed to open profile file for write: ", ProfileStorageManager::MSG_WRITE_FAILED},
        {"debounced, too deep", false, true,
         "ProfileStorageManager: Failed to write profile file deferred: ", ProfileStorageManager::MSG_VERIFY_FAILED},
        {"forced, too deep", true, true,
         "ProfileStorageManager: Profile save write verification failed: ", ProfileStorageManager::MSG_VERIFY_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedUserDir own;
        make_store();
        toasts.clear();
        answers.clear();
        ASSERT_TRUE(store->patch_keys(Json{{"coins", 1}}, true));
        const std::string blocker = own.real("player_inventory_save.json.tmp");
        if (!c.too_deep) std::filesystem::create_directories(blocker + "/x");
        const Json change = c.too_deep ? Json{{"coins", 2}, {"deep", deep}} : Json{{"coins", 2}};
        LogCapture log;
        if (c.forced) {
            EXPECT_TRUE(forced_in_background(change)); // handed over
        } else {
            store->patch_keys(change);
            tree.advance(15.2); // the debounce hands it over at the end of its frame
        }
        // The frame's poll takes the answer back.
        for (int i = 0; i < 500 && toasts.empty(); ++i) {
            std::this_thread::sleep_for(2ms);
            tree.step(1);
        }
        EXPECT_EQ(toasts, std::vector<std::string>{c.toast});
        EXPECT_TRUE(log.contains(c.log_line));
        if (c.forced) {
            EXPECT_EQ(answers, std::vector<bool>{false});
        }
        EXPECT_TRUE(store->is_dirty());
        EXPECT_EQ(disk()["coins"], 1);
        EXPECT_FALSE(FileAccess::exists(std::string(SAVE) + ".direct.tmp"));
        // The disk takes writes again (or the change a reader would refuse is undone): the retry writes.
        if (c.too_deep) {
            store->get_profile_mutable().erase("deep");
        } else {
            std::filesystem::remove_all(blocker);
        }
        tree.advance(61);
        EXPECT_EQ(disk()["coins"], 2);
        EXPECT_FALSE(store->is_dirty());
        EXPECT_EQ(toasts.size(), 1u);
    }
}

// Writes handed over faster than the disk takes them: the newest is what stays, whichever way they came,
// and the callers of a write that was replaced before it started hear the newer one's answer.
TEST_F(BackgroundSaveTest, QuickWritesLeaveTheNewestOnDisk) {
    ASSERT_TRUE(store->patch_keys(Json{{"n", 0}}, true));
    std::shared_ptr<Gate> gate = hold_writer();
    EXPECT_TRUE(forced_in_background(Json{{"n", 1}}));
    store->write_profile_direct(Json{{"n", 2}}, false);
    tree.step(1); // the end-of-frame write is handed over behind the forced one
    EXPECT_TRUE(forced_in_background(Json{{"n", 3}}));
    EXPECT_TRUE(forced_in_background(Json{{"n", 4}}));
    EXPECT_EQ(disk_now()["n"], 0); // nothing has landed yet
    gate->open();
    const Json saved = disk();
    EXPECT_EQ(saved["n"], 4);
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true}));
    // A write that changes nothing since the newest handed over is not written again.
    EXPECT_TRUE(store->flush_autosave_now());
    EXPECT_EQ(disk()[K::SAVE_WRITE_COUNT], saved[K::SAVE_WRITE_COUNT]);
    EXPECT_TRUE(toasts.empty());

    // Without a hold: two writes one after the other, in two frames.
    store->write_profile_direct(Json{{"n", 5}}, false);
    tree.step(1);
    store->write_profile_direct(Json{{"n", 6}}, false);
    tree.step(1);
    EXPECT_EQ(disk()["n"], 6);
}

// The game ends while a large write is on its way: closing the window and freeing the store both wait,
// and the file afterwards is one whole profile, the newest.
TEST_F(BackgroundSaveTest, QuitDuringAWriteLeavesACompleteFile) {
    const std::string filler(3 << 20, 'q'); // a few megabytes take a while to write and read back
    for (bool window_close : {true, false}) {
        SCOPED_TRACE(window_close ? "window closed" : "store freed");
        ScopedUserDir own;
        make_store();
        ASSERT_TRUE(store->patch_keys(Json{{"coins", 1}}, true));
        std::shared_ptr<Gate> gate = hold_writer();
        EXPECT_TRUE(forced_in_background(Json{{"coins", 2}, {"filler", filler}}));
        std::thread opener = gate->open_later();
        if (window_close) {
            store->notify_window_close_requested();
        } else {
            store->queue_free();
            tree.flush_end_of_frame();
            store = nullptr;
        }
        opener.join();
        const Json saved = disk_now();
        ASSERT_TRUE(saved.is_object()) << "the file is not one whole profile";
        EXPECT_EQ(saved["coins"], 2);
        EXPECT_EQ(JsonUtil::get_string(saved, "filler"), filler);
        EXPECT_FALSE(FileAccess::exists(std::string(SAVE) + ".tmp"));
        if (window_close) {
            EXPECT_FALSE(store->has_pending_writes());
            EXPECT_EQ(answers, std::vector<bool>{true});
            // The close wrote once more after the write on its way.
            EXPECT_EQ(JsonUtil::get_int(saved, K::SAVE_WRITE_COUNT, 0), 3);
        }
        answers.clear();
    }
    make_store();
}

// What reads the save while a write is on its way reads the new bytes: the load, the backup and the
// check that the save is valid.
TEST_F(BackgroundSaveTest, AReaderDuringAWriteReadsTheNewBytes) {
    enum class Reader { LOAD, BACKUP, VALID };
    for (Reader reader : {Reader::LOAD, Reader::BACKUP, Reader::VALID}) {
        SCOPED_TRACE(int(reader));
        ScopedUserDir own;
        make_store();
        if (reader == Reader::VALID) {
            ASSERT_TRUE(FileAccess::write_text(SAVE, "{\"coins\": 1, broken"));
        } else {
            ASSERT_TRUE(store->patch_keys(Json{{"coins", 1}}, true));
        }
        store->ensure_loaded(); // the damaged save is moved aside: the new one is all there is to read
        std::shared_ptr<Gate> gate = hold_writer();
        EXPECT_TRUE(forced_in_background(Json{{"coins", 2}}));
        std::thread opener = gate->open_later();
        if (reader == Reader::LOAD) {
            EXPECT_TRUE(store->reload_from_disk([] { return true; }, false));
            EXPECT_EQ(store->get_profile()["coins"], 2);
        } else if (reader == Reader::BACKUP) {
            EXPECT_TRUE(store->create_backup());
            Json backup;
            ProfileSaveCodec::read_file_text(BACKUP, &backup);
            EXPECT_EQ(backup["coins"], 2);
        } else {
            EXPECT_TRUE(store->is_save_valid());
        }
        opener.join();
    }
}

// On a phone the thread encrypts with the device key; the first write there makes the key, and the main
// thread's reads of the save use the same key.
TEST_F(BackgroundSaveTest, APhoneSaveIsEncryptedOnTheThreadWithTheOneDeviceKey) {
    ScopedOsName phone("Android");
    store->ensure_loaded();
    ASSERT_FALSE(FileAccess::exists(ProfileSaveCodec::DEVICE_KEY_PATH));
    EXPECT_TRUE(forced_in_background(Json{{"coins", 3}}));
    Bytes key;
    EXPECT_NE(ProfileSaveCodec::get_device_key(key), ProfileSaveCodec::KeyStatus::CANNOT_STORE); // meanwhile
    store->wait_for_pending_writes();
    std::string raw;
    FileAccess::read_text(SAVE, raw);
    EXPECT_EQ(raw.rfind(ProfileSaveCodec::MAGIC, 0), 0u);
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_TRUE(store->reload_from_disk([] { return true; }, false));
    EXPECT_EQ(store->get_profile()["coins"], 3);
    Bytes again;
    EXPECT_EQ(ProfileSaveCodec::get_device_key(again), ProfileSaveCodec::KeyStatus::OK);
    EXPECT_EQ(again, key);
}

// The menu's backup refresh runs on the thread, after the writes handed over before it: it copies a save
// that reads as a profile and is newer than the backup, and never one that does not read.
TEST_F(BackgroundSaveTest, TheBackupRefreshCopiesOnlyANewerReadableSave) {
    namespace fs = std::filesystem;
    enum class Backup { NONE, OLDER, NEWER };
    struct Case {
        const char* name;
        Backup backup;
        bool damaged_save;
        bool copied;
    };
    const Case cases[] = {
        {"no backup", Backup::NONE, false, true},
        {"older backup", Backup::OLDER, false, true},
        {"backup as new", Backup::NEWER, false, false},
        {"damaged save, older backup", Backup::OLDER, true, false},
        {"damaged save, no backup", Backup::NONE, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedUserDir own;
        make_store();
        if (c.backup != Backup::NONE) {
            ASSERT_TRUE(FileAccess::write_text(BACKUP, "{\"coins\": 900}"));
        }
        LogCapture log;
        std::shared_ptr<Gate> gate;
        if (c.damaged_save) {
            ASSERT_TRUE(FileAccess::write_text(SAVE, "{\"coins\": 9"));
        } else if (c.backup == Backup::NONE) {
            // Handed over just before the refresh, and still on its way when the refresh is asked for.
            gate = hold_writer();
            EXPECT_TRUE(forced_in_background(Json{{"coins", 5}}));
        } else {
            ASSERT_TRUE(store->patch_keys(Json{{"coins", 5}}, true));
        }
        if (c.backup != Backup::NONE) {
            const auto save_time = fs::last_write_time(own.real("player_inventory_save.json"));
            fs::last_write_time(own.real("player_inventory_save_backup.json"),
                                c.backup == Backup::OLDER ? save_time - 5s : save_time + 5s);
        }
        const std::string before = [] {
            std::string text;
            FileAccess::read_text(BACKUP, text);
            return text;
        }();
        store->refresh_backup();
        if (gate) gate->open();
        store->wait_for_pending_writes();
        std::string after;
        FileAccess::read_text(BACKUP, after);
        if (c.copied) {
            Json copy;
            ProfileSaveCodec::read_file_text(BACKUP, &copy);
            EXPECT_EQ(copy["coins"], 5);
        } else {
            EXPECT_EQ(after, before);
        }
        if (c.damaged_save) {
            EXPECT_TRUE(log.contains("ProfileSaveCodec: the save data is not a JSON object"));
        }
        EXPECT_FALSE(FileAccess::exists(std::string(BACKUP) + ".tmp"));
    }
}

// The engine clock starts again from zero when a fixed-step run turns to its own clock after the boot: a
// change made during the boot waits for its debounce as any other, and is not written in the first frame
// as if a minute had passed.
TEST_F(BackgroundSaveTest, AChangeFromBeforeTheClockTurnIsNotWrittenAtOnce) {
    Time::use_virtual_clock(false);
    while (Time::get_ticks_msec() < 250) std::this_thread::sleep_for(10ms);
    store->patch_keys(Json{{"anchor", 1}}); // during the boot, on the system's clock
    Time::use_virtual_clock(true);          // from zero
    tree.step(2);
    store->wait_for_pending_writes();
    EXPECT_FALSE(FileAccess::exists(SAVE));
    tree.advance(14.5);
    store->wait_for_pending_writes();
    EXPECT_FALSE(FileAccess::exists(SAVE));
    tree.advance(1.0);
    EXPECT_EQ(disk()["anchor"], 1);
}

} // namespace
