#pragma once
// Helpers for the save fault tests: the files of the user folder by the start of their names (the damaged
// saves kept beside the save among them), a fault injected at one step of the file layer (an open, a stat,
// a read, a rename) of one file, and a body run in a child process so a test can kill it, crash it or see
// it exit without taking the test run down.

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/file_safety.hpp"
#include "engine/core/files.hpp"
#include "src/resources/save/profile_keys.hpp"

namespace save_fault_test {

// The names of the folder's files that begin with `prefix`, oldest first.
inline std::vector<std::string> files_named(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& name : FileAccess::list_dir("user://"))
        if (name.rfind(prefix, 0) == 0) out.push_back(name);
    return out;
}

// The names of the damaged saves kept beside the save, oldest first.
inline std::vector<std::string> damaged_saves() { return files_named(ProfileKeys::DAMAGED_SAVE_PREFIX); }

// The file layer's hook for these tests: the step `step` (an open, a stat, a read, a rename) of the file
// named `g_step_fault.name` (or, with `prefix`, of every file whose name begins so) fails with `error`,
// `times` more times (-1: every time). A rename's step names the file it renames to.
struct StepFault {
    std::string name;
    const char* step = "open";
    int error = 0;
    int times = -1;
    bool prefix = false;
};
inline StepFault g_step_fault;
// Whether the path's file is named `name`.
inline bool names_file(const char* path, std::string_view name) {
    const std::string_view p(path);
    return p.size() > name.size() && p.substr(p.size() - name.size()) == name && p[p.size() - name.size() - 1] == '/';
}
// Whether the path's file name begins with `prefix`.
inline bool file_name_begins(const char* path, std::string_view prefix) {
    const std::string_view p(path);
    return p.substr(p.find_last_of('/') + 1).rfind(prefix, 0) == 0;
}
inline int fail_named_step(const char* step, const char* path) {
    if (std::strcmp(step, g_step_fault.step) != 0 || g_step_fault.times == 0) return 0;
    if (!(g_step_fault.prefix ? file_name_begins(path, g_step_fault.name) : names_file(path, g_step_fault.name)))
        return 0;
    if (g_step_fault.times > 0) --g_step_fault.times;
    return g_step_fault.error;
}
inline void fail_step_of(std::string name, const char* step, int error, int times = -1) {
    g_step_fault = StepFault{std::move(name), step, error, times};
    FileSafety::set_step_hook_for_tests(fail_named_step);
}
// The same for every file whose name begins with `prefix`.
inline void fail_step_of_names_beginning(std::string prefix, const char* step, int error, int times = -1) {
    g_step_fault = StepFault{std::move(prefix), step, error, times, true};
    FileSafety::set_step_hook_for_tests(fail_named_step);
}
inline void fail_opens_of(std::string name, int error, int times = -1) {
    fail_step_of(std::move(name), "open", error, times);
}

// Runs `body` in a child process and answers its exit code (-1 when it did not exit by itself).
template <typename Fn>
int run_in_child(Fn body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {}
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace save_fault_test
