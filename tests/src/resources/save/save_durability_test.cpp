// What keeps a save from being lost: a damaged save moved aside before anything replaces it, a damaged
// backup that never blocks writes, the real cause of a failed write in the log, one game per user folder,
// and a save loop killed at random instants that always leaves one complete version on disk.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/file_safety.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/main/launch_options.hpp"
#include "engine/scene/scene_tree.hpp"
#include "profile_test_support.hpp"
#include "save_fault_test_support.hpp"
#include "src/game_boot.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/game_settings.hpp"

namespace {

using K = ProfileKeys;
constexpr const char* SAVE = K::SAVE_PATH;
constexpr const char* BACKUP = K::BACKUP_SAVE_PATH;

std::string read_all(const std::string& real) {
    std::ifstream in(real, std::ios::binary | std::ios::ate);
    if (!in) return "";
    std::string bytes(size_t(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

void write_real(const std::string& real, const std::string& bytes) {
    std::ofstream out(real, std::ios::binary | std::ios::trunc);
    out << bytes;
}

using save_fault_test::damaged_saves;
using save_fault_test::fail_step_of_names_beginning;
using save_fault_test::files_named;
using save_fault_test::run_in_child;

class SaveDurabilityTest : public ::testing::Test {
protected:
    void TearDown() override {
        tree.reset();
        user.reset();
    }
    // A fresh folder and a fresh store over it.
    void fresh_folder() {
        tree.reset();
        user.reset();
        user = std::make_unique<ScopedUserDir>();
        tree = std::make_unique<SceneTree>();
        toasts.clear();
    }
    void start_store() {
        store = tree->get_root()->make_child<ProfileStorageManager>();
        store->set_toast_handler([this](const std::string& text) { toasts.push_back(text); });
    }
    static Json disk() {
        Json parsed;
        ProfileSaveCodec::read_file_text(SAVE, &parsed);
        return parsed;
    }

    std::unique_ptr<ScopedUserDir> user;
    std::unique_ptr<SceneTree> tree;
    ProfileStorageManager* store = nullptr;
    std::vector<std::string> toasts;
};

// Every kind of bad save, with no backup, a good backup and a damaged one: the game starts with an empty
// profile, the player is told as before, the next write goes ahead, and the damaged bytes are still on
// disk beside the new save afterwards.
TEST_F(SaveDurabilityTest, DamagedSaveIsMovedAsideBeforeTheNextWriteReplacesIt) {
    std::mt19937 random(1234);
    std::string noise(4096, '\0');
    for (char& c : noise) c = char(random() & 0xff);
    noise[0] = 'x'; // never the encrypted file's magic
    const std::string deep = "{\"a\":" + std::string(10000, '[') + std::string(10000, ']') + "}";
    struct BadFile {
        const char* name;
        std::string bytes;
        bool oversized = false; // grown past the codec's read limit
    };
    const BadFile files[] = {
        {"truncated", "{\"coins\": 12, \"inventory_slots\": [nul"},
        {"zero-length", ""},
        {"random bytes", noise},
        {"top-level array", "[{\"coins\": 1}]"},
        {"number out of range", "{\"coins\": 1e400}"},
        {"NaN", "{\"coins\": NaN}"},
        {"bad UTF-8 byte", "{\"name\": \"\xff\", \"coins\": 5}"},
        {"10,000 levels", deep},
        {"over 64 MB", "{\"coins\": 7}", true},
    };
    enum class Backup { NONE, GOOD, DAMAGED };
    for (const BadFile& file : files) {
        for (Backup backup : {Backup::NONE, Backup::GOOD, Backup::DAMAGED}) {
            SCOPED_TRACE(std::string(file.name) + (backup == Backup::NONE   ? ", no backup"
                                                   : backup == Backup::GOOD ? ", good backup"
                                                                            : ", damaged backup"));
            fresh_folder();
            if (backup == Backup::GOOD) {
                ASSERT_TRUE(ProfileSaveCodec::write_file_text(BACKUP, "{\"coins\": 900}"));
            } else if (backup == Backup::DAMAGED) {
                write_real(user->real("player_inventory_save_backup.json"), "{\"coins\": 9");
            }
            const std::string backup_before = read_all(user->real("player_inventory_save_backup.json"));
            write_real(user->real("player_inventory_save.json"), file.bytes);
            if (file.oversized) {
                std::filesystem::resize_file(user->real("player_inventory_save.json"),
                                             std::uintmax_t(ProfileSaveCodec::MAX_FILE_BYTES) + 1);
            }
            const std::string original = read_all(user->real("player_inventory_save.json"));

            start_store();
            LogCapture log;
            EXPECT_TRUE(store->get_profile().empty());
            EXPECT_TRUE(
                log.contains("ProfileStorageManager: Failed to read profile file: user://player_inventory_save.json"));
            if (backup == Backup::GOOD) {
                // The restore is offered and nothing is written meanwhile; the player declines.
                EXPECT_TRUE(store->is_corruption_fallback());
                EXPECT_TRUE(toasts.empty());
                EXPECT_TRUE(damaged_saves().empty());
                store->clear_corruption_fallback();
            } else {
                EXPECT_FALSE(store->is_corruption_fallback());
                EXPECT_FALSE(store->consume_backup_restore_offer());
                EXPECT_EQ(toasts, std::vector<std::string>{ProfileStorageManager::MSG_READ_FAILED});
            }
            EXPECT_TRUE(store->patch_keys(Json{{"coins", 5}}, true));
            EXPECT_EQ(disk()["coins"], 5);

            const std::vector<std::string> aside = damaged_saves();
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_TRUE(log.contains("ProfileStorageManager: the damaged save was moved aside to user://" + aside[0]));
            EXPECT_TRUE(read_all(user->real(aside[0])) == original);
            // The backup is as it was: a declined one kept aside under its own name, any other in place.
            std::string backup_now = user->real("player_inventory_save_backup.json");
            if (backup == Backup::GOOD) {
                for (const std::string& name : files_named(ProfileKeys::DECLINED_BACKUP_PREFIX))
                    backup_now = user->real(name);
            }
            EXPECT_EQ(read_all(backup_now), backup_before);
        }
    }
}

// The save exists and holds a good profile, but the game may not open it (mode 000). That says nothing of
// its bytes: it is neither moved aside nor written over, and the store says why it cannot go on. Run as an
// unprivileged user, since the superuser reads any file.
TEST_F(SaveDurabilityTest, SaveThatCannotBeOpenedIsLeftAsItIs) {
    fresh_folder();
    ASSERT_TRUE(ProfileSaveCodec::write_file_text(SAVE, "{\"coins\": 4321}"));
    const std::string real = user->real("player_inventory_save.json");
    ASSERT_EQ(::chmod(real.c_str(), 0), 0);
    // The unprivileged child must reach the folder and write in it.
    const std::filesystem::path folder = std::filesystem::path(real).parent_path();
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    struct stat above {};
    ASSERT_EQ(::stat(folder.parent_path().c_str(), &above), 0);
    ASSERT_EQ(::chmod(folder.parent_path().c_str(), 0755), 0);
    const int code = run_in_child([&]() -> int {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
        if (std::ifstream(real).good()) return 11; // the file must really be unreadable here
        SceneTree child_tree;
        auto* child_store = child_tree.get_root()->make_child<ProfileStorageManager>();
        std::vector<std::string> shown;
        child_store->set_toast_handler([&shown](const std::string& text) { shown.push_back(text); });
        if (!child_store->get_profile().empty()) return 12;
        const std::string message = child_store->save_read_failure_message();
        if (message.find("player_inventory_save.json") == std::string::npos) return 13;
        if (message.find("没有读取这个文件的权限") == std::string::npos) return 14; // the error in plain words
        if (child_store->patch_keys(Json{{"coins", 1}}, true)) return 15;
        if (!damaged_saves().empty()) return 16;
        return 0;
    });
    ::chmod(folder.parent_path().c_str(), above.st_mode & 07777);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(damaged_saves().empty());
    ::chmod(real.c_str(), 0644);
    EXPECT_EQ(read_all(real), "{\"coins\": 4321}");
}

TEST_F(SaveDurabilityTest, OnlyTheThreeNewestDamagedSavesAreKept) {
    fresh_folder();
    for (int round = 0; round < 5; ++round) {
        write_real(user->real("player_inventory_save.json"), "damaged " + std::to_string(round));
        tree = std::make_unique<SceneTree>();
        start_store();
        store->ensure_loaded();
        ASSERT_TRUE(store->patch_keys(Json{{"round", round}}, true));
    }
    const std::vector<std::string> aside = damaged_saves();
    ASSERT_EQ(aside.size(), 3u);
    EXPECT_EQ(read_all(user->real(aside[0])), "damaged 2");
    EXPECT_EQ(read_all(user->real(aside[1])), "damaged 3");
    EXPECT_EQ(read_all(user->real(aside[2])), "damaged 4");
    for (const std::string& name : aside) {
        // player_inventory_save.damaged-20261231T061509.123Z.json
        EXPECT_EQ(name.size(), std::string("player_inventory_save.damaged-20261231T061509.123Z.json").size()) << name;
        EXPECT_EQ(name.substr(name.size() - 5), ".json") << name;
    }
    EXPECT_EQ(disk()["round"], 4);
}

// A restore replaces the damaged save with the backup: the damaged bytes go aside first.
TEST_F(SaveDurabilityTest, RestoreFromBackupKeepsTheDamagedSaveAside) {
    fresh_folder();
    ASSERT_TRUE(ProfileSaveCodec::write_file_text(BACKUP, "{\"coins\": 900}"));
    write_real(user->real("player_inventory_save.json"), "{\"coins\": 9");
    start_store();
    store->ensure_loaded();
    ASSERT_TRUE(store->is_corruption_fallback());
    ASSERT_TRUE(store->restore_from_backup());
    EXPECT_EQ(store->get_profile()["coins"], 900);
    const std::vector<std::string> aside = damaged_saves();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_all(user->real(aside[0])), "{\"coins\": 9");
}

// A failed write keeps its message and adds the real cause; the toast stays as it was, and the save on
// disk is the last one written.
TEST_F(SaveDurabilityTest, FailedWriteLogsItsRealCause) {
    fresh_folder();
    start_store();
    ASSERT_TRUE(store->patch_keys(Json{{"coins", 1}}, true));
    {
        // The disk is full (here: the file size limit of the process).
        struct rlimit old_limit {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        struct rlimit small = old_limit;
        small.rlim_cur = 4096;
        auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        LogCapture log;
        const bool ok = store->patch_keys(Json{{"coins", 2}, {"filler", std::string(20000, 'x')}}, true);
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(log.contains("ProfileStorageManager: Failed to open profile file for write: "
                                 "user://player_inventory_save.json ("));
        EXPECT_TRUE(log.contains("File too large"));
        EXPECT_EQ(toasts.back(), ProfileStorageManager::MSG_WRITE_FAILED);
        EXPECT_EQ(disk()["coins"], 1);
        EXPECT_FALSE(FileAccess::exists(std::string(SAVE) + ".tmp"));
    }
    {
        // A phone whose device key the system will not hand over (it refuses every open of the key's
        // files) refuses to write an unencrypted save, and makes no key of its own.
        ScopedOsName phone("Android");
        fail_step_of_names_beginning(".profile_save_device_key", "open", EACCES);
        LogCapture log;
        EXPECT_FALSE(store->patch_keys(Json{{"coins", 3}}, true));
        FileSafety::set_step_hook_for_tests(nullptr);
        EXPECT_TRUE(log.contains("ProfileStorageManager: Failed to open profile file for write: "
                                 "user://player_inventory_save.json (the device key could not be read: "));
        EXPECT_EQ(toasts.back(), ProfileStorageManager::MSG_WRITE_FAILED);
    }
    EXPECT_EQ(disk()["coins"], 1);
}

// Two copies of the game on one folder overwrote each other's progress: the second one does not start,
// and says why in the player's language; the first one saves on. Another folder starts as usual.
TEST_F(SaveDurabilityTest, SecondCopyOnAFolderRefusesToStartAndTheFirstSavesOn) {
    fresh_folder();
    ASSERT_TRUE(FileAccess::write_text(GameSettings::SETTINGS_PATH, "{\"language\": \"en\"}"));
    ASSERT_EQ(claim_user_folder(), "");
    ASSERT_EQ(claim_user_folder(), ""); // the lock this process holds

    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const int code = run_in_child([&]() -> int {
        ::close(pipe_fds[0]);
        const std::string message = claim_user_folder();
        if (::write(pipe_fds[1], message.data(), message.size()) != ssize_t(message.size())) return 2;
        ::close(pipe_fds[1]);
        // The real start-up refuses the same way, before any service is made.
        SceneTree child_tree;
        LaunchOptions options;
        const std::string boot = game_boot(child_tree, options);
        if (boot != message) return 3;
        if (child_tree.get_root()->get_child_count() != 0) return 4;
        return 0;
    });
    ::close(pipe_fds[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, size_t(n));
    ::close(pipe_fds[0]);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(message, "The game is already running on this save folder: " + FileAccess::get_user_root());

    start_store();
    EXPECT_TRUE(store->patch_keys(Json{{"coins", 11}}, true));
    EXPECT_EQ(disk()["coins"], 11);

    // A copy on its own folder is not stopped.
    const std::string own = user->real("other_folder");
    EXPECT_EQ(run_in_child([&]() -> int {
                  FileAccess::set_user_root(own);
                  return claim_user_folder().empty() ? 0 : 1;
              }),
              0);
}

// A child process saves in a loop and is killed at a random instant, again and again: every load after a
// kill gives one complete saved version, never an older one than the last load saw, and the folder's lock
// goes with the killed process. QUELMOR_KILL_ROUNDS sets the number of kills (scripts/kill_test runs 1,000).
TEST(SaveKillTest, EveryLoadAfterAKillGivesOneCompleteSavedVersion) {
    int rounds = 50;
    if (const char* env = std::getenv("QUELMOR_KILL_ROUNDS"); env && std::atoi(env) > 0) rounds = std::atoi(env);
    ScopedUserDir dir;
    // The version's filler is a pure function of its number, so a mixed or cut file cannot pass.
    auto filler = [](int64_t n) {
        std::string s(size_t(2000 + (n * 7919) % 30000), 'a');
        for (size_t i = 0; i < s.size(); i += 97) s[i] = char('a' + (n + int64_t(i)) % 26);
        return s;
    };
    std::mt19937 random(20261231);
    int64_t last_seen = 0;
    int bad_loads = 0;
    int lock_refusals = 0;
    for (int round = 0; round < rounds; ++round) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (!claim_user_folder().empty()) ::_exit(3);
            SceneTree tree;
            auto* store = tree.get_root()->make_child<ProfileStorageManager>();
            store->set_toast_handler([](const std::string&) {});
            int64_t n = JsonUtil::get_int(store->get_profile(), "n", 0);
            for (;;) {
                ++n;
                store->patch_keys(Json{{"n", n}, {"filler", filler(n)}}, true);
                if (n % 5 == 0) {
                    store->create_backup();
                    store->patch_keys(Json{{"n", ++n}, {"filler", filler(n)}}); // a debounced write as well
                    tree.flush_end_of_frame();
                }
            }
        }
        ::usleep(useconds_t(2000 + random() % 40000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 3) ++lock_refusals;

        if (!FileAccess::exists(SAVE)) {
            if (last_seen != 0) ++bad_loads; // a save once written never disappears
            continue;
        }
        Json loaded;
        ProfileSaveCodec::read_file_text(SAVE, &loaded);
        const int64_t n = JsonUtil::get_int(loaded, "n", -1);
        if (loaded.empty() || n < last_seen || JsonUtil::get_string(loaded, "filler", "") != filler(n)) {
            ++bad_loads;
            ADD_FAILURE() << "round " << round << ": the save after the kill is not one complete version (n " << n
                          << ", last seen " << last_seen << ")";
        }
        last_seen = std::max(last_seen, n);
        EXPECT_TRUE(damaged_saves().empty()) << "round " << round;
    }
    std::printf("kills: %d, bad loads: %d, last saved version: %lld\n", rounds, bad_loads, (long long)last_seen);
    EXPECT_EQ(bad_loads, 0);
    EXPECT_EQ(lock_refusals, 0);
    EXPECT_GT(last_seen, 0);
}

} // namespace
