#pragma once
// Tweens: timed steps that drive values through setters, with easing, intervals, callbacks, parallel
// groups and loops. Created by SceneTree::create_tween() or Node::create_tween() (bound to the node).

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"

class Node;

namespace TweenEasing {
enum TransitionType {
    TRANS_LINEAR,
    TRANS_SINE,
    TRANS_QUINT,
    TRANS_QUART,
    TRANS_QUAD,
    TRANS_EXPO,
    TRANS_ELASTIC,
    TRANS_CUBIC,
    TRANS_CIRC,
    TRANS_BOUNCE,
    TRANS_BACK,
    TRANS_SPRING
};
enum EaseType { EASE_IN, EASE_OUT, EASE_IN_OUT, EASE_OUT_IN };
// Eased progress for t in [0, 1].
double apply(TransitionType trans, EaseType ease, double t);
} // namespace TweenEasing

template <class T>
T tween_interpolate(const T& a, const T& b, double t) {
    if constexpr (std::is_arithmetic_v<T>)
        return T(a + (b - a) * t);
    else
        return a.lerp(b, float(t));
}

// Steps of 1/60 s do not add up exactly; a step this close to its end counts as finished.
inline constexpr double TWEEN_EPSILON = 1e-9;

class Tweener {
public:
    virtual ~Tweener() = default;
    // Advances by `delta`; answers true when finished and leaves the unused time in `delta`.
    virtual bool step(double& delta) = 0;
    virtual void start() {}
    Signal<> finished;
};

// A tweener with a transition and an ease; the tween's defaults apply to it when it is added.
class EasedTweener : public Tweener {
public:
    void set_default_easing(TweenEasing::TransitionType t, bool has_trans, TweenEasing::EaseType e, bool has_ease) {
        if (has_trans) _trans = t;
        if (has_ease) _ease = e;
    }

protected:
    TweenEasing::TransitionType _trans = TweenEasing::TRANS_LINEAR;
    TweenEasing::EaseType _ease = TweenEasing::EASE_IN_OUT;
};

template <class T>
class PropertyTweener : public EasedTweener {
public:
    PropertyTweener(std::function<void(T)> setter, std::function<T()> getter, T to, double duration)
        : _setter(std::move(setter)), _getter(std::move(getter)), _to(to), _duration(duration) {}

    PropertyTweener& from(T value) {
        _from = value;
        _has_from = true;
        return *this;
    }
    PropertyTweener& from_current() {
        _has_from = false;
        return *this;
    }
    PropertyTweener& as_relative() {
        _relative = true;
        return *this;
    }
    PropertyTweener& set_trans(TweenEasing::TransitionType t) {
        _trans = t;
        return *this;
    }
    PropertyTweener& set_ease(TweenEasing::EaseType e) {
        _ease = e;
        return *this;
    }
    PropertyTweener& set_delay(double d) {
        _delay = d;
        return *this;
    }

    void start() override {
        _elapsed = 0.0;
        _started = false;
    }
    bool step(double& delta) override {
        if (!_started) {
            if (_delay > 0.0) {
                double use = std::min(delta, _delay - _elapsed);
                _elapsed += use;
                delta -= use;
                if (_elapsed < _delay) return false;
                _elapsed = 0.0;
            }
            _started = true;
            if (!_has_from) _from = _getter ? _getter() : T{};
            _target = _relative ? T(_from + _to) : _to;
        }
        double remaining = _duration - _elapsed;
        if (delta < remaining - TWEEN_EPSILON) {
            _elapsed += delta;
            delta = 0.0;
            double p = _duration > 0 ? _elapsed / _duration : 1.0;
            if (_setter) _setter(tween_interpolate(_from, _target, TweenEasing::apply(_trans, _ease, p)));
            return false;
        }
        delta -= std::max(0.0, remaining);
        _elapsed = _duration;
        if (_setter) _setter(_target);
        return true;
    }

private:
    std::function<void(T)> _setter;
    std::function<T()> _getter;
    T _from{};
    T _to{};
    T _target{};
    double _duration;
    double _elapsed = 0.0;
    double _delay = 0.0;
    bool _has_from = false;
    bool _relative = false;
    bool _started = false;
};

class IntervalTweener : public Tweener {
public:
    explicit IntervalTweener(double t) : _time(t) {}
    void start() override { _elapsed = 0.0; }
    bool step(double& delta) override;

private:
    double _time;
    double _elapsed = 0.0;
};

class CallbackTweener : public Tweener {
public:
    explicit CallbackTweener(std::function<void()> fn) : _fn(std::move(fn)) {}
    CallbackTweener& set_delay(double d) {
        _delay = d;
        return *this;
    }
    void start() override { _elapsed = 0.0; }
    bool step(double& delta) override;

private:
    std::function<void()> _fn;
    double _delay = 0.0;
    double _elapsed = 0.0;
};

class Tween : public std::enable_shared_from_this<Tween> {
public:
    enum TweenPauseMode { TWEEN_PAUSE_BOUND, TWEEN_PAUSE_STOP, TWEEN_PAUSE_PROCESS };
    enum TweenProcessMode { TWEEN_PROCESS_PHYSICS, TWEEN_PROCESS_IDLE };

    // A value driven through a setter from its current value (read through `getter`) to `to`.
    template <class T>
    PropertyTweener<T>& tween_property(std::function<void(T)> setter, std::function<T()> getter, T to,
                                       double duration) {
        auto t = std::make_shared<PropertyTweener<T>>(std::move(setter), std::move(getter), to, duration);
        _append(t);
        return *t;
    }
    // A value driven from `from` to `to` (tween_method).
    template <class T>
    PropertyTweener<T>& tween_method(std::function<void(T)> setter, T from, T to, double duration) {
        auto t = std::make_shared<PropertyTweener<T>>(std::move(setter), nullptr, to, duration);
        t->from(from);
        _append(t);
        return *t;
    }
    IntervalTweener& tween_interval(double seconds);
    CallbackTweener& tween_callback(std::function<void()> fn);

    Tween& set_parallel(bool parallel = true) {
        _default_parallel = parallel;
        return *this;
    }
    // The next tweener runs together with the previous one.
    Tween& parallel() {
        _parallel_next = true;
        return *this;
    }
    // The next tweener starts a new step (after all of the current one).
    Tween& chain() {
        _chain_next = true;
        return *this;
    }
    Tween& set_loops(int loops = 0) {
        _loops = loops;
        return *this;
    } // 0 = endless
    Tween& set_trans(TweenEasing::TransitionType t) {
        _trans = t;
        _has_default_trans = true;
        return *this;
    }
    Tween& set_ease(TweenEasing::EaseType e) {
        _ease = e;
        _has_default_ease = true;
        return *this;
    }
    Tween& set_speed_scale(double s) {
        _speed = s;
        return *this;
    }
    Tween& set_pause_mode(TweenPauseMode m) {
        _pause_mode = m;
        return *this;
    }
    Tween& set_process_mode(TweenProcessMode m) {
        _process_mode = m;
        return *this;
    }
    Tween& set_ignore_time_scale(bool ignore = true) {
        _ignore_time_scale = ignore;
        return *this;
    }
    Tween& bind_node(Node* node);

    void kill() {
        _dead = true;
        _running = false;
    }
    void pause() { _running = false; }
    void play() {
        if (!_dead) _running = true;
    }
    void stop();
    bool is_running() const { return _running && !_dead; }
    bool is_valid() const { return !_dead; }
    int get_loops_left() const { return _loops == 0 ? -1 : _loops - _loops_done; }
    double get_total_elapsed_time() const { return _total_elapsed; }

    // Advances the tween; answers false once it is finished or killed (the tree drops it).
    bool step(double delta);
    // Whether the tree should advance it this frame, given the pause state.
    bool should_process(bool tree_paused) const;
    TweenProcessMode get_process_mode() const { return _process_mode; }
    bool ignores_time_scale() const { return _ignore_time_scale; }

    Signal<> finished;
    Signal<int> loop_finished;
    Signal<int> step_finished;

private:
    void _append(std::shared_ptr<Tweener> t);
    // Starts every tweener of step `step`, whose first entry is `first`.
    void _start_step(size_t step, size_t first);
    size_t _step_count() const { return _entries.empty() ? 0 : size_t(_entries.back().step) + 1; }

    // The tweeners in one list, in order, each with the step it belongs to (the tweeners of a step run
    // side by side, the steps one after another): one allocation for the whole tween, not two per step.
    struct Entry {
        std::shared_ptr<Tweener> tweener;
        uint32_t step = 0;
        bool done = false;
    };
    std::vector<Entry> _entries;
    size_t _current = 0;       // the step running
    size_t _current_first = 0; // its first entry
    int _loops = 1;
    int _loops_done = 0;
    double _speed = 1.0;
    double _total_elapsed = 0.0;
    TweenEasing::TransitionType _trans = TweenEasing::TRANS_LINEAR;
    TweenEasing::EaseType _ease = TweenEasing::EASE_IN_OUT;
    bool _has_default_trans = false;
    bool _has_default_ease = false;
    TweenPauseMode _pause_mode = TWEEN_PAUSE_BOUND;
    TweenProcessMode _process_mode = TWEEN_PROCESS_IDLE;
    bool _ignore_time_scale = false;
    bool _default_parallel = false;
    bool _parallel_next = false;
    bool _chain_next = false;
    bool _running = true;
    mutable bool _dead = false;
    bool _started = false;
    bool _bound = false;
    WeakRef<Node> _bound_node;
};
