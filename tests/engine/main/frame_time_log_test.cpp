/*
 * Checks the frame time log by reading back the text file it writes. Two tests feed the log
 * hand-picked values directly; the last runs the engine headless and lets it fill the log,
 * switched on through an environment variable. Each works in a temporary directory of its own, so
 * a file found there comes from that test alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/main/frame_time_log.hpp"
#include "engine/main/main_loop.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {
namespace fs = std::filesystem;

fs::path fresh_dir() {
    std::string pattern = (fs::temp_directory_path() / "frame_log_XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and the pointer it returns
    // points into that buffer; the path is copied out before the string dies.
    const char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    return made ? fs::path(made) : fs::temp_directory_path();
}

// A file that can't be opened gives an empty list, so a missing log shows up as a failed
// comparison in the caller.
std::vector<std::string> lines_of(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(FrameTimeLog, KeepsFramesInOrderUpToItsRoomAndCountsTheRest) {
    const fs::path dir = fresh_dir();
    FrameTimeLog log((dir / "frames.txt").string(), 2);
    ASSERT_TRUE(log.enabled());
    log.record(1'500'000'000, 16'700'000, 12'000'000); // 1.5 s on the clock, 16.7 ms of work, 12 presenting
    log.record(1'516'700'000, 250'000, 0);
    // The log has room for two, so this third frame only raises the dropped count, which becomes
    // the closing "# 1 later frames not kept" line.
    log.record(1'533'400'000, 40'000'000, 1'000'000);
    EXPECT_EQ(log.count(), 2u);
    EXPECT_EQ(log.dropped(), 1u);
    std::string why;
    ASSERT_TRUE(log.write(&why)) << why;
    EXPECT_EQ(lines_of(dir / "frames.txt"),
              (std::vector<std::string>{"# frame start_s work_ms present_ms", "0 1.500000 16.700 12.000",
                                        "1 1.516700 0.250 0.000", "# 1 later frames not kept"}));
    fs::remove_all(dir);
}

TEST(FrameTimeLog, OffWritesNothingAndAnUnwritablePathIsReported) {
    const fs::path dir = fresh_dir();
    // An empty path turns the log off: recording keeps nothing, and writing still counts as
    // success.
    FrameTimeLog off("");
    EXPECT_FALSE(off.enabled());
    off.record(1, 2, 1);
    EXPECT_EQ(off.count(), 0u);
    EXPECT_TRUE(off.write());
    EXPECT_TRUE(fs::is_empty(dir));

    FrameTimeLog bad((dir / "no_such_folder" / "frames.txt").string());
    bad.record(1, 2, 1);
    std::string why;
    EXPECT_FALSE(bad.write(&why));
    EXPECT_NE(why.find("no_such_folder"), std::string::npos) << why;
    fs::remove_all(dir);
}

// The main loop itself: with the variable set, a run of N frames leaves N lines, each frame starting after
// the one before it, its present a part of its work.
TEST(FrameTimeLog, TheMainLoopWritesEveryFrameItRanAtExit) {
    const fs::path dir = fresh_dir();
    const fs::path file = dir / "frames.txt";
    ASSERT_EQ(setenv(FrameTimeLog::ENV, file.c_str(), 1), 0);
    GameHooks hooks;
    hooks.boot = [](SceneTree& tree, const LaunchOptions&) {
        tree.get_root()->add_child(std::make_unique<Node>());
        return std::string();
    };
    char arg0[] = "quelmor", arg1[] = "--headless", arg2[] = "--frames", arg3[] = "7";
    char* argv[] = {arg0, arg1, arg2, arg3};
    const int rc = engine_main(4, argv, hooks);
    // Unset before any check can return early, so the variable can't leak into later tests in this
    // process.
    unsetenv(FrameTimeLog::ENV);
    EXPECT_EQ(rc, 0);
    const std::vector<std::string> lines = lines_of(file);
    // One header and seven frames; a ninth line would mean frames were dropped.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "# frame start_s work_ms present_ms");
    double last_start = -1.0;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::istringstream row(lines[i]);
        size_t index = 0;
        double start_s = 0.0, work_ms = -1.0, present_ms = -1.0;
        row >> index >> start_s >> work_ms >> present_ms;
        // Reading the last number may reach the end of the row, which sets eof but not fail.
        ASSERT_FALSE(row.fail()) << lines[i];
        EXPECT_EQ(index, i - 1);
        EXPECT_GE(start_s, last_start) << lines[i];
        EXPECT_GE(present_ms, 0.0) << lines[i];
        EXPECT_GE(work_ms, present_ms) << lines[i];
        last_start = start_s;
    }
    fs::remove_all(dir);
}
} // namespace
