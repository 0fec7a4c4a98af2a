/*
 * Keeps one process-wide queue of callbacks, which push fills and flush drains.
 */
#include "engine/core/deferred.hpp"

#include <deque>

namespace {
std::deque<std::function<void()>>& queue() {
    static std::deque<std::function<void()>> q;
    return q;
}
} // namespace

void MessageQueue::push(std::function<void()> fn) {
    if (fn) queue().push_back(std::move(fn));
}

size_t MessageQueue::flush() {
    size_t ran = 0;
    auto& q = queue();
    while (!q.empty()) {
        // Taken off the queue before it runs, because the call may itself push to or clear the
        // queue.
        std::function<void()> fn = std::move(q.front());
        q.pop_front();
        fn();
        ++ran;
    }
    return ran;
}

size_t MessageQueue::pending() { return queue().size(); }

void MessageQueue::clear() { queue().clear(); }
