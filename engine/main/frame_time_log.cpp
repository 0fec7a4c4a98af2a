/*
 * Takes its frame storage once at construction and later writes the kept frames as text, with
 * starts in seconds and durations in milliseconds. An empty path turns it off, and `write` then
 * succeeds without opening a file.
 */
#include "engine/main/frame_time_log.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

FrameTimeLog::FrameTimeLog(std::string path, size_t capacity) : _path(std::move(path)) {
    if (enabled()) _frames.resize(capacity);
}

FrameTimeLog FrameTimeLog::from_environment() {
    const char* path = std::getenv(ENV);
    return FrameTimeLog(path != nullptr ? std::string(path) : std::string());
}

bool FrameTimeLog::write(std::string* why) const {
    if (!enabled()) return true;
    std::FILE* f = std::fopen(_path.c_str(), "w");
    if (f == nullptr) {
        if (why) *why = "cannot open " + _path + ": " + std::strerror(errno);
        return false;
    }
    std::fprintf(f, "# frame start_s work_ms present_ms\n");
    for (size_t i = 0; i < _count; ++i)
        std::fprintf(f, "%zu %.6f %.3f %.3f\n", i, double(_frames[i].start_ns) / 1e9, double(_frames[i].work_ns) / 1e6,
                     double(_frames[i].present_ns) / 1e6);
    if (_dropped > 0) std::fprintf(f, "# %zu later frames not kept\n", _dropped);
    // Flushing first brings out errors from buffered writes. `fclose` comes first in the next test
    // so that the file is closed even after a failed flush.
    const bool ok = std::fflush(f) == 0 && !std::ferror(f);
    if (std::fclose(f) != 0 || !ok) {
        if (why) *why = "cannot write " + _path;
        return false;
    }
    return true;
}
