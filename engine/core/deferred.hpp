#pragma once
// The end-of-frame call queue. The SceneTree flushes it once per frame, after processing.

#include <cstddef>
#include <functional>

class MessageQueue {
public:
    static void push(std::function<void()> fn);
    // Runs queued calls in FIFO order, also those queued while flushing. Answers how many ran.
    static size_t flush();
    static size_t pending();
    static void clear();
};

inline void call_deferred(std::function<void()> fn) { MessageQueue::push(std::move(fn)); }
