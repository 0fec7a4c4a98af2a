#pragma once
// Helpers for the profile tests: a fresh user folder per test and the phone OS name on demand.

#include <atomic>
#include <filesystem>
#include <string>

#include "engine/core/files.hpp"
#include "engine/core/os.hpp"

// Points user:// at a new empty folder for the lifetime of the object.
class ScopedUserDir {
public:
    ScopedUserDir() : _previous(FileAccess::get_user_root()) {
        static std::atomic<int> counter{0};
        _dir = _previous + "/profile_case_" + std::to_string(++counter);
        std::error_code ec;
        std::filesystem::remove_all(_dir, ec);
        std::filesystem::create_directories(_dir, ec);
        FileAccess::set_user_root(_dir);
    }
    ~ScopedUserDir() {
        FileAccess::set_user_root(_previous);
        std::error_code ec;
        std::filesystem::remove_all(_dir, ec);
    }
    ScopedUserDir(const ScopedUserDir&) = delete;
    ScopedUserDir& operator=(const ScopedUserDir&) = delete;

    // The real path of a user:// file.
    std::string real(const std::string& name) const { return _dir + "/" + name; }

private:
    std::string _previous;
    std::string _dir;
};

// Sets the OS name (e.g. "Android") for the lifetime of the object.
class ScopedOsName {
public:
    explicit ScopedOsName(const std::string& name) { OS::set_name_override(name); }
    ~ScopedOsName() { OS::set_name_override(""); }
    ScopedOsName(const ScopedOsName&) = delete;
    ScopedOsName& operator=(const ScopedOsName&) = delete;
};
