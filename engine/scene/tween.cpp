/*
 * Runs tweeners grouped into numbered steps. _append() gives a new tweener its step number, and
 * Tween::step() spends the frame's time on the running step, then carries what is left into the
 * next one within the same call. Tweeners report their unused time through the delta reference.
 * Once a tween is dead nothing revives it, neither play() nor stop().
 */
#include "engine/scene/tween.hpp"

#include <cmath>

#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"

namespace TweenEasing {
namespace {
// Holds just the ease-in shape of each curve; apply() mirrors it for the other eases.
double ease_in(TransitionType trans, double t) {
    switch (trans) {
    case TRANS_LINEAR: return t;
    case TRANS_SINE: return 1.0 - std::cos(t * Math::PI / 2.0);
    case TRANS_QUAD: return t * t;
    case TRANS_CUBIC: return t * t * t;
    case TRANS_QUART: return t * t * t * t;
    case TRANS_QUINT: return t * t * t * t * t;
    case TRANS_EXPO: return t == 0.0 ? 0.0 : std::pow(2.0, 10.0 * (t - 1.0));
    case TRANS_CIRC: return 1.0 - std::sqrt(std::max(0.0, 1.0 - t * t));
    // Dips below zero first: t = 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088, so setters
    // can receive values outside the start and end.
    case TRANS_BACK: {
        const double s = 1.70158;
        return t * t * ((s + 1.0) * t - s);
    }
    case TRANS_ELASTIC: {
        // Pins the ends, since the formula gives about -0.0005 at t = 0.
        if (t == 0.0 || t == 1.0) return t;
        return -std::pow(2.0, 10.0 * (t - 1.0)) * std::sin((t - 1.075) * Math::TAU / 0.3);
    }
    case TRANS_BOUNCE: {
        // The pieces describe the ease-out bounce, so time and result are both flipped: t = 0.5
        // lands in the second piece, b = 0.765625, and the answer is 0.234375.
        double u = 1.0 - t;
        double b;
        if (u < 1 / 2.75)
            b = 7.5625 * u * u;
        else if (u < 2 / 2.75) {
            u -= 1.5 / 2.75;
            b = 7.5625 * u * u + 0.75;
        } else if (u < 2.5 / 2.75) {
            u -= 2.25 / 2.75;
            b = 7.5625 * u * u + 0.9375;
        } else {
            u -= 2.625 / 2.75;
            b = 7.5625 * u * u + 0.984375;
        }
        return 1.0 - b;
    }
    case TRANS_SPRING: {
        double u = 1.0 - t;
        double s =
            (std::sin(u * Math::PI * (0.2 + 2.5 * u * u * u)) * std::pow(1.0 - u, 2.2) + u) * (1.0 + (1.2 * (1.0 - u)));
        return 1.0 - s;
    }
    }
    return t;
}
} // namespace

double apply(TransitionType trans, EaseType ease, double t) {
    t = Math::clamp(t, 0.0, 1.0);
    if (trans == TRANS_LINEAR) return t;
    switch (ease) {
    case EASE_IN: return ease_in(trans, t);
    case EASE_OUT: return 1.0 - ease_in(trans, 1.0 - t);
    case EASE_IN_OUT:
        // Each half runs the curve at double speed and half height. TRANS_QUAD at t = 0.75 gives
        // 0.5 + (1 - 0.25) * 0.5 = 0.875.
        return t < 0.5 ? ease_in(trans, t * 2.0) * 0.5 : 0.5 + (1.0 - ease_in(trans, (1.0 - t) * 2.0)) * 0.5;
    case EASE_OUT_IN:
        return t < 0.5 ? (1.0 - ease_in(trans, 1.0 - t * 2.0)) * 0.5 : 0.5 + ease_in(trans, t * 2.0 - 1.0) * 0.5;
    }
    return t;
}
} // namespace TweenEasing

bool IntervalTweener::step(double& delta) {
    double remaining = _time - _elapsed;
    if (delta < remaining - TWEEN_EPSILON) {
        _elapsed += delta;
        delta = 0.0;
        return false;
    }
    delta -= std::max(0.0, remaining);
    _elapsed = _time;
    return true;
}

bool CallbackTweener::step(double& delta) {
    double remaining = _delay - _elapsed;
    if (delta < remaining - TWEEN_EPSILON) {
        _elapsed += delta;
        delta = 0.0;
        return false;
    }
    delta -= std::max(0.0, remaining);
    _elapsed = _delay;
    // The handler may kill the tween, which is why Tween::step() checks _dead right after a
    // tweener returns.
    if (_fn) _fn();
    return true;
}

IntervalTweener& Tween::tween_interval(double seconds) {
    auto t = std::make_shared<IntervalTweener>(seconds);
    _append(t);
    return *t;
}

CallbackTweener& Tween::tween_callback(std::function<void()> fn) {
    auto t = std::make_shared<CallbackTweener>(std::move(fn));
    _append(t);
    return *t;
}

Tween& Tween::bind_node(Node* node) {
    // Remembered apart from the weak reference, to tell a tween that was never bound from one
    // whose node is gone.
    _bound = node != nullptr;
    _bound_node = WeakRef<Node>(node);
    return *this;
}

void Tween::_append(std::shared_ptr<Tweener> t) {
    if (auto* eased = dynamic_cast<EasedTweener*>(t.get()))
        eased->set_default_easing(_trans, _has_default_trans, _ease, _has_default_ease);
    // chain() wins over both parallel settings, and the first tweener always opens step 0. Without
    // either, steps count up 0, 1, 2; a joining tweener repeats the last number.
    const bool join = !_entries.empty() && !_chain_next && (_parallel_next || _default_parallel);
    const uint32_t step = _entries.empty() ? 0 : _entries.back().step + (join ? 0 : 1);
    // Most tweens hold one or two tweeners: room for two from the first.
    if (_entries.empty()) _entries.reserve(2);
    _entries.push_back({std::move(t), step, false});
    _parallel_next = false;
    _chain_next = false;
}

void Tween::_start_step(size_t step, size_t first) {
    for (size_t i = first; i < _entries.size() && _entries[i].step == step; ++i) {
        // Loops run the same entries again, so the marks of the previous round must go.
        _entries[i].done = false;
        _entries[i].tweener->start();
    }
}

// Rewinds without killing: a later play() begins again at step 0, because _started is cleared.
void Tween::stop() {
    _running = false;
    _started = false;
    _current = 0;
    _current_first = 0;
    _loops_done = 0;
    _total_elapsed = 0.0;
}

bool Tween::should_process(bool tree_paused) const {
    if (_dead || !_running) return false;
    switch (_pause_mode) {
    case TWEEN_PAUSE_PROCESS: return true;
    case TWEEN_PAUSE_STOP: return !tree_paused;
    case TWEEN_PAUSE_BOUND:
        if (_bound) {
            Node* n = _bound_node.get();
            if (!n) _dead = true; // the node it animates is gone
            return n && n->can_process();
        }
        return !tree_paused;
    }
    return true;
}

bool Tween::step(double delta) {
    if (_dead) return false;
    if (_bound && !_bound_node.get()) {
        _dead = true; // the node it animates is gone
        return false;
    }
    // A paused tween answers true so that it is kept.
    if (!_running) return true;
    if (_entries.empty()) {
        _dead = true;
        finished.emit();
        return false;
    }
    std::shared_ptr<Tween> keep = shared_from_this(); // a handler may drop the last outside reference
    if (!_started) {
        _started = true;
        _current = 0;
        _current_first = 0;
        _start_step(0, 0);
    }
    delta *= _speed;
    _total_elapsed += delta;
    int guard = 0;
    while (!_dead && _running) {
        // By index, read again after each call: a handler may add tweeners to this tween.
        double leftover = delta;
        bool all_done = true;
        size_t next_first = _current_first;
        for (size_t i = _current_first; i < _entries.size() && _entries[i].step == _current; ++i) {
            next_first = i + 1;
            if (_entries[i].done) continue;
            // Each tweener gets its own copy of the time, as they run side by side. The slowest
            // decides what remains: with 0.1 s, leftovers of 0.08 and 0.03 pass 0.03 on.
            double d = delta;
            bool finished_now = _entries[i].tweener->step(d);
            if (_dead) return false;
            if (finished_now) {
                _entries[i].done = true;
                _entries[i].tweener->finished.emit();
                leftover = std::min(leftover, d);
            } else {
                all_done = false;
                leftover = 0.0;
            }
        }
        if (!all_done) break;
        step_finished.emit(int(_current));
        delta = leftover;
        ++_current;
        _current_first = next_first;
        if (_current >= _step_count()) {
            ++_loops_done;
            if (_loops != 0 && _loops_done >= _loops) {
                // Set before the signal, so handlers of finished already see is_valid() as false.
                _dead = true;
                _running = false;
                finished.emit();
                return false;
            }
            loop_finished.emit(_loops_done);
            _current = 0;
            _current_first = 0;
            // An endless loop of zero-length steps would spin forever in one frame.
            if (++guard > 1000 || delta <= 0.0) {
                _start_step(0, 0);
                break;
            }
        }
        // The loop goes round even with no time left, so a callback without delay fires in the
        // same frame as the step before it ends.
        _start_step(_current, _current_first);
    }
    return !_dead;
}
