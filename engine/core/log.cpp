/*
 * Sends every log line through log_message, which records it in the innermost live LogCapture and
 * prints it unless that capture keeps it quiet. Captures form a chain through g_capture and
 * _previous, so they must end in the reverse order of their creation.
 */
#include "engine/core/log.hpp"

#include <cstdio>
#include <set>

namespace {
LogCapture* g_capture = nullptr;

// Built on first use, so a warning raised during static initialisation finds it ready.
std::set<std::string, std::less<>>& warnings_said_once() {
    static std::set<std::string, std::less<>> said;
    return said;
}
} // namespace

LogCapture::LogCapture(bool echo) : _previous(g_capture), _echo(echo) { g_capture = this; }

LogCapture::~LogCapture() { g_capture = _previous; }

bool LogCapture::contains(std::string_view needle) const {
    for (const auto& e : _entries)
        if (e.text.find(needle) != std::string::npos) return true;
    return false;
}

bool LogCapture::contains(LogLevel level, std::string_view needle) const {
    for (const auto& e : _entries)
        if (e.level == level && e.text.find(needle) != std::string::npos) return true;
    return false;
}

int LogCapture::count(LogLevel level) const {
    int n = 0;
    for (const auto& e : _entries)
        if (e.level == level) ++n;
    return n;
}

void log_message(LogLevel level, std::string_view text) {
    bool echo = true;
    // Only the innermost capture records and decides on echo; outer ones do not see the line.
    if (g_capture) {
        g_capture->_entries.push_back({level, std::string(text)});
        echo = g_capture->_echo;
    }
    if (!echo) return;
    const char* prefix = level == LogLevel::ERROR ? "ERROR: " : (level == LogLevel::WARNING ? "WARNING: " : "");
    std::FILE* out = level == LogLevel::INFO ? stdout : stderr;
    // The length is passed because a string_view need not end in a null.
    std::fprintf(out, "%s%.*s\n", prefix, int(text.size()), text.data());
    std::fflush(out);
}

void print_line(std::string_view text) { log_message(LogLevel::INFO, text); }
void push_warning(std::string_view text) { log_message(LogLevel::WARNING, text); }
void push_error(std::string_view text) { log_message(LogLevel::ERROR, text); }

bool push_warning_once(std::string_view key, std::string_view text) {
    // The key alone decides: a new text under a known key stays unsaid.
    if (!warnings_said_once().emplace(key).second) return false;
    push_warning(text);
    return true;
}

void reset_warnings_said_once() { warnings_said_once().clear(); }
