#include "bench/bench_game_process.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace bench_game {
namespace {

// The high-water mark of a running process's resident memory (VmHWM), in kB; 0 when it cannot be read.
long peak_resident_kb_of(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// The "NAME=" of an environment entry.
std::string name_of(const std::string& entry) { return entry.substr(0, entry.find('=') + 1); }

} // namespace

std::string game_binary() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path() / "quelmor").string();
}

bool run_game_process(const std::string& binary, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, long* max_rss_kb) {
    std::vector<std::string> env_strings = env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const bool replaced =
            std::any_of(env.begin(), env.end(), [&](const std::string& set) { return name_of(set) == name_of(entry); });
        if (!replaced) env_strings.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> arg_strings = {binary};
    arg_strings.insert(arg_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : arg_strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    // Spawned rather than forked: copying this process (whose heap earlier benchmarks grew) is no part of
    // the game's run.
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, binary.c_str(), &quiet, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&quiet);
    if (!started) return false;
    int status = 0;
    struct rusage usage {};
    if (max_rss_kb == nullptr) {
        if (wait4(pid, &status, 0, &usage) != pid) return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // The mark only rises, so the last reading before the process ends is its peak but for the last few
    // milliseconds, in which it only lets memory go.
    long peak_kb = 0;
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (done != 0) return false;
        peak_kb = std::max(peak_kb, peak_resident_kb_of(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    *max_rss_kb = peak_kb > 0 ? peak_kb : usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace bench_game
