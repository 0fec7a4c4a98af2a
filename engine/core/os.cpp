/*
 * Answers questions about the process and its host from environment variables, build macros, SDL
 * and the file system. The only state kept here is a name override, the last clipboard text set
 * and a count of vibration requests, none of it behind a lock. The phone test goes through the
 * name lookup, so an override changes both answers.
 */
#include "engine/core/os.hpp"

#include <cstdlib>
#include <filesystem>

#include <SDL.h>

namespace {
std::string g_name_override;
std::string g_clipboard_fallback;
int g_vibrations = 0;
} // namespace

std::string OS::get_name() {
    if (!g_name_override.empty()) return g_name_override;
    // An empty variable counts as unset and falls through to the platform name.
    if (const char* n = std::getenv("QUELMOR_OS_NAME"); n && *n) return n;
#if defined(_WIN32)
    return "Windows";
#elif defined(__APPLE__)
    return "macOS";
#else
    return "Linux";
#endif
}

void OS::set_name_override(std::string name) { g_name_override = std::move(name); }

bool OS::is_phone() {
    std::string n = get_name();
    return n == "Android" || n == "iOS";
}

std::string OS::get_environment(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? v : "";
}

bool OS::has_environment(const std::string& name) { return std::getenv(name.c_str()) != nullptr; }

std::string OS::get_version() {
#ifdef QUELMOR_VERSION
    return QUELMOR_VERSION;
#else
    return "";
#endif
}

std::string OS::get_version_text() {
    std::string v = get_version();
    return v.empty() ? "v1.0.0" : "v" + v;
}

void OS::vibrate_handheld(int duration_ms, double) {
    if (duration_ms < 1) return;
    ++g_vibrations;
}

int OS::get_vibration_count() { return g_vibrations; }

std::string OS::get_clipboard() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        // SDL allocates this text, so it is copied out before being released with SDL_free.
        char* text = SDL_GetClipboardText();
        std::string out = text ? text : "";
        SDL_free(text);
        return out;
    }
    return g_clipboard_fallback;
}

void OS::set_clipboard(const std::string& text) {
    // Stored even when SDL has video, so a read made while video is down still finds it.
    g_clipboard_fallback = text;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetClipboardText(text.c_str());
}

bool OS::is_debug_build() {
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

std::string OS::get_executable_dir() {
    std::error_code ec;
    // The error_code overload reports a missing link without throwing, which leads on to SDL's
    // answer.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path().string();
    if (char* base = SDL_GetBasePath()) {
        // Trimming matches the form parent_path() gives: "/opt/game/" becomes "/opt/game", while a
        // lone "/" stays.
        std::string dir = base;
        SDL_free(base);
        while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
        return dir;
    }
    return "";
}
