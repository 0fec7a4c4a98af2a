#pragma once
// Helpers for the save fault tests: the damaged saves kept beside the save, and a body run in a child
// process so a test can kill it, crash it or see it exit without taking the test run down.

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "src/resources/save/profile_keys.hpp"

namespace save_fault_test {

// The names of the damaged saves kept beside the save, oldest first.
inline std::vector<std::string> damaged_saves() {
    std::vector<std::string> out;
    for (const std::string& name : FileAccess::list_dir("user://"))
        if (name.rfind(ProfileKeys::DAMAGED_SAVE_PREFIX, 0) == 0) out.push_back(name);
    return out;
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
