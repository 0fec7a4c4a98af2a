#pragma once
// An opt-in record of every frame's time in a window, for measuring hitches where a player sees them.
// QUELMOR_FRAME_LOG=FILE (read once at start) makes the main loop keep, for each frame, the steady clock's
// reading when the frame began, how long its work took (events, the tree's iteration and the present,
// not the frame-rate cap's sleep) and how much of that was the present (the draw list handed to the
// renderer and the picture shown: in a window the display driver's share), and write them to FILE when
// the game ends. The room for them is taken
// once when the log opens, so a frame allocates nothing; without the variable the loop does no more than
// one test of a flag. Frames beyond the room are counted, not kept.

#include <cstdint>
#include <string>
#include <vector>

class FrameTimeLog {
public:
    static constexpr const char* ENV = "QUELMOR_FRAME_LOG";
    // An hour at 60 frames a second.
    static constexpr size_t DEFAULT_CAPACITY = 216000;

    // Off when path is empty.
    explicit FrameTimeLog(std::string path, size_t capacity = DEFAULT_CAPACITY);
    // Reads QUELMOR_FRAME_LOG.
    static FrameTimeLog from_environment();

    bool enabled() const { return !_path.empty(); }
    // A frame that began at start_ns on the steady clock and worked for work_ns, present_ns of it in the
    // present.
    void record(int64_t start_ns, int64_t work_ns, int64_t present_ns) {
        if (!enabled()) return;
        if (_count == _frames.size()) {
            ++_dropped;
            return;
        }
        _frames[_count++] = {start_ns, work_ns, present_ns};
    }
    size_t count() const { return _count; }
    size_t dropped() const { return _dropped; }

    // Writes "# frame start_s work_ms present_ms" and one line per frame (the start in seconds on the steady clock,
    // which on Linux is CLOCK_MONOTONIC, so a profiler's samples taken with that clock line up with the
    // frames). Answers false with why set when the file cannot be written; true when off.
    bool write(std::string* why = nullptr) const;

private:
    struct Frame {
        int64_t start_ns;
        int64_t work_ns;
        int64_t present_ns;
    };
    std::string _path;
    std::vector<Frame> _frames;
    size_t _count = 0;
    size_t _dropped = 0;
};
