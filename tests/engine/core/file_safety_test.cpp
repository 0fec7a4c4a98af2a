// The file layer's answers that a save relies on: a missing file told from one that cannot be read, the
// size limit, a read that sees the whole file; a folder lock that a deleted file cannot undo and that
// knows when its folder was replaced; and the test hook that fails a chosen step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/file_safety.hpp"
#include "engine/core/files.hpp"

namespace {

namespace fs = std::filesystem;

class FileSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        _previous = FileAccess::get_user_root();
        _dir = (fs::temp_directory_path() / ("quelmor-file-safety-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string();
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        FileAccess::set_user_root(_dir);
    }
    void TearDown() override {
        FileSafety::set_step_hook_for_tests(nullptr);
        FileAccess::set_user_root(_previous);
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }
    std::string _previous;
    std::string _dir;
};

TEST_F(FileSafetyTest, AReadTellsMissingFromUnreadableFromTooLarge) {
    struct Case {
        const char* name;
        const char* path;
        int injected; // an errno value the open meets, or 0
        FileSafety::ReadStatus expected;
    };
    ASSERT_TRUE(FileAccess::write_atomic("user://save.json", std::string(200000, 'a') + "end"));
    fs::create_directories(_dir + "/folder.json");
    const Case cases[] = {
        {"there", "user://save.json", 0, FileSafety::ReadStatus::OK},
        {"missing", "user://none.json", 0, FileSafety::ReadStatus::MISSING},
        {"no right to it", "user://save.json", EACCES, FileSafety::ReadStatus::FAILED},
        {"too many open files", "user://save.json", EMFILE, FileSafety::ReadStatus::FAILED},
        {"a folder in its place", "user://folder.json", 0, FileSafety::ReadStatus::FAILED},
    };
    static int injected = 0;
    FileSafety::set_step_hook_for_tests(
        [](const char* step, const char*) { return std::strcmp(step, "open") == 0 ? injected : 0; });
    for (const Case& c : cases) {
        injected = c.injected;
        Bytes out;
        std::string error;
        EXPECT_EQ(FileSafety::read_file(c.path, out, &error), c.expected) << c.name;
        if (c.expected == FileSafety::ReadStatus::OK) {
            EXPECT_EQ(out.size(), 200003u) << c.name;
            EXPECT_EQ(std::string(out.end() - 3, out.end()), "end") << c.name;
        }
        if (c.injected != 0) {
            EXPECT_NE(error.find(std::strerror(c.injected)), std::string::npos) << error;
        }
        // The plain read says only yes or no.
        EXPECT_EQ(FileAccess::read_bytes(c.path, out), c.expected == FileSafety::ReadStatus::OK) << c.name;
    }
    injected = 0;
    Bytes out;
    EXPECT_EQ(FileSafety::read_file("user://save.json", out, nullptr, 1000), FileSafety::ReadStatus::TOO_LARGE);
    EXPECT_TRUE(out.empty());
}

TEST_F(FileSafetyTest, AFolderLockHoldsWhenAFileGoesAndKnowsWhenItsFolderWasReplaced) {
    ASSERT_EQ(FileSafety::hold_folder_lock("user://"), FileAccess::LockResult::HELD);
    ASSERT_EQ(FileSafety::hold_folder_lock("user://"), FileAccess::LockResult::HELD); // already this process's
    EXPECT_TRUE(FileSafety::folder_lock_intact("user://"));
    // A file inside deleted: the lock is the folder's, it stays.
    ASSERT_TRUE(FileAccess::write_atomic("user://x.txt", "x"));
    ASSERT_TRUE(FileAccess::remove("user://x.txt"));
    EXPECT_TRUE(FileSafety::folder_lock_intact("user://"));
    // The folder deleted, then made again under the same name: another folder.
    fs::remove_all(_dir);
    EXPECT_FALSE(FileSafety::folder_lock_intact("user://"));
    fs::create_directories(_dir);
    EXPECT_FALSE(FileSafety::folder_lock_intact("user://"));
    // A folder this process never locked is nobody's concern here.
    fs::create_directories(_dir + "/other");
    EXPECT_TRUE(FileSafety::folder_lock_intact("user://other"));
}

// Once the user folder is locked, every call on a user:// path goes through the folder that was locked:
// while it stands, files and sub-folders are made, read, listed, renamed and removed as ever; once it is
// deleted, or deleted and made again, nothing reaches the new folder and nothing makes the folder anew.
TEST_F(FileSafetyTest, ALockedFoldersCallsGoToTheFolderThatWasLocked) {
    ASSERT_EQ(FileSafety::hold_folder_lock("user://"), FileAccess::LockResult::HELD);
    ASSERT_TRUE(FileAccess::write_atomic("user://save.json", "mine"));
    ASSERT_TRUE(FileAccess::write_text("user://cache/art/a.px", "px"));
    std::string text;
    ASSERT_TRUE(FileAccess::read_text("user://cache/art/a.px", text));
    EXPECT_EQ(text, "px");
    EXPECT_EQ(FileAccess::list_dir("user://"), (std::vector<std::string>{"cache", "save.json"}));
    EXPECT_EQ(FileAccess::list_dir("user://", true), (std::vector<std::string>{"cache/art/a.px", "save.json"}));
    EXPECT_TRUE(FileAccess::rename("user://save.json", "user://kept.json"));
    EXPECT_TRUE(FileAccess::exists("user://kept.json"));
    EXPECT_EQ(FileAccess::file_size("user://kept.json"), 4);
    EXPECT_TRUE(FileAccess::dir_exists("user://cache/art"));
    EXPECT_TRUE(FileAccess::remove("user://kept.json"));
    EXPECT_FALSE(FileAccess::exists("user://kept.json"));

    for (const bool made_again : {true, false}) {
        SCOPED_TRACE(made_again ? "deleted and made again" : "deleted");
        fs::remove_all(_dir);
        if (made_again) {
            fs::create_directories(_dir);
            std::ofstream(_dir + "/save.json") << "another copy's";
        }
        std::string error;
        EXPECT_FALSE(FileAccess::write_atomic("user://save.json", "mine", &error));
        EXPECT_FALSE(FileAccess::write_text("user://settings.json", "mine"));
        EXPECT_FALSE(FileAccess::make_dir_recursive("user://cache/art"));
        EXPECT_FALSE(FileAccess::read_text("user://save.json", text)) << "read another folder's file";
        EXPECT_TRUE(FileAccess::list_dir("user://").empty());
        EXPECT_FALSE(FileAccess::remove("user://save.json"));
        if (made_again) {
            std::ifstream in(_dir + "/save.json");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "another copy's");
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(_dir)) names.push_back(entry.path().filename().string());
            EXPECT_EQ(names, std::vector<std::string>{"save.json"});
        } else {
            EXPECT_FALSE(fs::exists(_dir)) << "a write made the deleted folder anew";
        }
    }
}

TEST_F(FileSafetyTest, TheHookFailsTheStepItNamesAndTheOldFileStays) {
    ASSERT_TRUE(FileAccess::write_atomic("user://save.json", "old"));
    for (const char* failing : {"open", "write", "flush", "rename"}) {
        static const char* step_to_fail = nullptr;
        step_to_fail = failing;
        FileSafety::set_step_hook_for_tests(
            [](const char* step, const char*) { return std::strcmp(step, step_to_fail) == 0 ? EIO : 0; });
        std::string error;
        EXPECT_FALSE(FileAccess::write_atomic("user://save.json", "new", &error)) << failing;
        EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos) << failing << ": " << error;
        FileSafety::set_step_hook_for_tests(nullptr);
        std::string text;
        ASSERT_TRUE(FileAccess::read_text("user://save.json", text));
        EXPECT_EQ(text, "old") << failing;
        EXPECT_FALSE(FileAccess::exists("user://save.json.tmp")) << failing;
    }
}

} // namespace
