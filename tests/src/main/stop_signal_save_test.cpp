// The built game as a player's system runs it: started on a user folder with a save, stopped by a signal
// (a terminal closed, Ctrl+C, a logout, a service stop), the save read back afterwards. Every stop signal
// saves as a closed window does, headless and with a window. A save from a newer game stops the start
// with a message and is left byte for byte.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/json.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path game_binary() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path() / "quelmor";
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

struct GameProcess {
    pid_t pid = -1;
    fs::path log;
};

// Starts the game on `user_dir`; its output goes to a log file in the folder's parent.
GameProcess start_game(const fs::path& user_dir, bool headless) {
    GameProcess game;
    game.log = user_dir.parent_path() / "game.log";
    const std::string binary = game_binary().string();
    const std::string user = user_dir.string();
    const std::string log = game.log.string();
    game.pid = ::fork();
    if (game.pid == 0) {
        ::setenv("QUELMOR_USER_DIR", user.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        if (headless) {
            ::execl(binary.c_str(), binary.c_str(), "--headless", static_cast<char*>(nullptr));
        } else {
            ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    return game;
}

// Waits for the process to end; false when it is still running after `limit` (it is then killed).
bool wait_for_exit(pid_t pid, int& status, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(20ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return false;
}

class GameProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(game_binary())) GTEST_SKIP() << "the game is not built beside the tests";
        std::string templ = (fs::temp_directory_path() / "quelmor-signal-XXXXXX").string();
        root = ::mkdtemp(templ.data());
        user = root / "user";
        fs::create_directories(user);
    }
    void TearDown() override {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
    fs::path save() const { return user / "player_inventory_save.json"; }
    fs::path root, user;
};

TEST_F(GameProcessTest, EveryStopSignalSavesAsAClosedWindowDoes) {
    struct Case {
        const char* name;
        int signal_number;
        bool headless;
    };
    const Case cases[] = {
        {"SIGINT headless", SIGINT, true},   {"SIGTERM headless", SIGTERM, true}, {"SIGHUP headless", SIGHUP, true},
        {"SIGQUIT headless", SIGQUIT, true}, {"SIGINT window", SIGINT, false},    {"SIGTERM window", SIGTERM, false},
        {"SIGHUP window", SIGHUP, false},    {"SIGQUIT window", SIGQUIT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(user, ec);
        fs::create_directories(user);
        write_file(save(), R"({"coins":77,"marker":"kept","save_write_count":5,"version":1})");
        GameProcess game = start_game(user, c.headless);
        ASSERT_GT(game.pid, 0);
        // The game holds the folder's lock from its start-up on; the stop handlers are in place by then.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!fs::exists(user / ".game_running.lock") && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        std::this_thread::sleep_for(300ms); // into its first frames
        // What the save counts now: the services' own first writes (a new advert day, say) are done by then.
        Json before;
        const int64_t writes_before =
            JsonUtil::parse(read_file(save()), before) ? JsonUtil::get_int(before, "save_write_count", 5) : 5;
        ASSERT_EQ(::kill(game.pid, c.signal_number), 0);
        int status = 0;
        ASSERT_TRUE(wait_for_exit(game.pid, status, 60s)) << read_file(game.log);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                       << read_file(game.log);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << read_file(game.log);
        }
        Json saved;
        ASSERT_TRUE(JsonUtil::parse(read_file(save()), saved)) << read_file(save());
        // The shutdown wrote once more and kept what the save held.
        EXPECT_GT(JsonUtil::get_int(saved, "save_write_count", 0), writes_before);
        EXPECT_EQ(JsonUtil::get_string(saved, "marker"), "kept");
        EXPECT_EQ(JsonUtil::get_int(saved, "coins", 0), 77);
    }
}

TEST_F(GameProcessTest, ASaveFromANewerGameStopsTheStartAndIsLeftByteForByte) {
    const std::string newer =
        "{\n\t\"coins\": 1234,\n\t\"game_version\": \"v99.0.0\",\n\t\"version\": 2,\n"
        "\t\"inventory_slots\": [{\"item_path\": \"res://x\", \"quantity\": 1, \"future\": 1}]\n}";
    for (bool headless : {true, false}) {
        SCOPED_TRACE(headless ? "headless" : "window");
        write_file(save(), newer);
        GameProcess game = start_game(user, headless);
        int status = 0;
        ASSERT_TRUE(wait_for_exit(game.pid, status, 60s));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0);
        const std::string log = read_file(game.log);
        EXPECT_NE(log.find("v99.0.0"), std::string::npos) << log;
        EXPECT_NE(log.find(QUELMOR_VERSION), std::string::npos) << log;
        EXPECT_EQ(read_file(save()), newer);
    }
}

} // namespace
