/*
 * Plays keyed clips over time: an Animation holds tracks and applies or fires them for given
 * times, while an AnimationPlayer keeps the position and moves it. The process hooks, or a caller
 * in manual mode, run advance(), which turns delta into a new position, sets values through the
 * track setters and calls method keys passed going forward. Keys must stay sorted by time, because
 * the searches are binary. Setters, method keys and signal handlers may switch clips or free the
 * player, so a step holds its clip by shared_ptr and checks the player's instance ID between
 * calls.
 */
#include "engine/scene/animation_player.hpp"

#include <algorithm>

#include "engine/core/log.hpp"

namespace {
// Animations are built as a scene is made (a monster, a damage number), a few tracks of a few keys each:
// room for that many tracks, and for that many keys of a track, from the first rather than a growth each.
constexpr size_t FIRST_ROOM = 4;

// Two ints blend to the nearest int, so 0 to 5 at t 0.5 gives 3; an int with a float blends as
// floats. Types with no blend here hold a until t reaches 1.
Variant interpolate(const Variant& a, const Variant& b, double t) {
    if (a.is_number() && b.is_number()) {
        if (a.get_type() == Variant::INT && b.get_type() == Variant::INT)
            return Variant(int64_t(std::llround(Math::lerp(double(a.as_int()), double(b.as_int()), t))));
        return Variant(Math::lerp(a.as_float(), b.as_float(), t));
    }
    if (a.is<Vector2>() && b.is<Vector2>()) return Variant(a.get<Vector2>().lerp(b.get<Vector2>(), float(t)));
    if (a.is<Color>() && b.is<Color>()) return Variant(a.get<Color>().lerp(b.get<Color>(), float(t)));
    return t < 1.0 ? a : b;
}
} // namespace

// The returned index is the handle for the insert and enable calls. Tracks are only appended, so
// it keeps its meaning as more are added.
int Animation::add_value_track(const std::string& path, const std::string& property, Setter setter,
                               Interpolation interp) {
    Track t;
    t.kind = Track::VALUE;
    t.path = path;
    t.property = property;
    t.setter = std::move(setter);
    t.interpolation = interp;
    if (_tracks.empty()) _tracks.reserve(FIRST_ROOM);
    _tracks.push_back(std::move(t));
    return int(_tracks.size()) - 1;
}

int Animation::add_method_track(const std::string& path) {
    Track t;
    t.kind = Track::METHOD;
    t.path = path;
    if (_tracks.empty()) _tracks.reserve(FIRST_ROOM);
    _tracks.push_back(std::move(t));
    return int(_tracks.size()) - 1;
}

// A key at exactly the same time is replaced, so inserting never leaves two values for one time.
// An index out of range is ignored.
void Animation::insert_value_key(int track, double time, Variant value) {
    if (track < 0 || track >= int(_tracks.size())) return;
    auto& keys = _tracks[size_t(track)].value_keys;
    if (keys.empty()) keys.reserve(FIRST_ROOM);
    auto it = std::lower_bound(keys.begin(), keys.end(), time, [](const auto& k, double t) { return k.first < t; });
    if (it != keys.end() && it->first == time)
        it->second = std::move(value);
    else
        keys.insert(it, {time, std::move(value)});
}

// upper_bound places the new key after those of equal time, so calls sharing a time are all kept
// and run in insertion order.
void Animation::insert_method_key(int track, double time, std::function<void()> fn) {
    if (track < 0 || track >= int(_tracks.size())) return;
    auto& keys = _tracks[size_t(track)].method_keys;
    auto it = std::upper_bound(keys.begin(), keys.end(), time, [](double t, const auto& k) { return t < k.first; });
    keys.insert(it, {time, std::move(fn)});
}

// Method tracks have an empty property, so the default argument finds them by path alone. The
// first match wins.
int Animation::find_track(const std::string& path, const std::string& property) const {
    for (size_t i = 0; i < _tracks.size(); ++i)
        if (_tracks[i].path == path && _tracks[i].property == property) return int(i);
    return -1;
}

void Animation::track_set_enabled(int track, bool enabled) {
    if (track >= 0 && track < int(_tracks.size())) _tracks[size_t(track)].enabled = enabled;
}

bool Animation::track_is_enabled(int track) const {
    return track >= 0 && track < int(_tracks.size()) && _tracks[size_t(track)].enabled;
}

// Looks for the last key at or before time and the one after it. Before the first key the first
// value applies, after the last key the last one. With linear keys at 0.2 and 0.6, time 0.3 gives
// f = 0.25.
void Animation::apply_values(double time) const {
    for (const auto& t : _tracks) {
        if (t.kind != Track::VALUE || !t.enabled || !t.setter || t.value_keys.empty()) continue;
        const auto& keys = t.value_keys;
        auto next =
            std::upper_bound(keys.begin(), keys.end(), time, [](double tm, const auto& k) { return tm < k.first; });
        if (next == keys.begin()) {
            t.setter(keys.front().second);
            continue;
        }
        auto prev = next - 1;
        if (next == keys.end() || t.interpolation == INTERPOLATION_NEAREST) {
            t.setter(prev->second);
            continue;
        }
        double span = next->first - prev->first;
        double f = span > 0 ? (time - prev->first) / span : 1.0;
        t.setter(interpolate(prev->second, next->second, f));
    }
}

// Leaving out from lets consecutive steps meet without firing a key twice: a key at 0.2 runs in
// the step 0.1 to 0.2, not in 0.2 to 0.3. Calls run track by track, by time within each track.
void Animation::fire_methods(double from, double to, bool include_from) const {
    // Collect first: a call may change the animation.
    std::vector<std::function<void()>> calls;
    for (const auto& t : _tracks) {
        if (t.kind != Track::METHOD || !t.enabled) continue;
        for (const auto& [time, fn] : t.method_keys)
            if ((time > from || (include_from && time == from)) && time <= to) calls.push_back(fn);
    }
    for (auto& fn : calls)
        if (fn) fn();
}

AnimationPlayer::AnimationPlayer() { set_name("AnimationPlayer"); }

void AnimationPlayer::add_animation(const std::string& name, std::shared_ptr<Animation> anim) {
    if (!anim) return;
    // Replacing the current clip keeps the position. This copy has to come before the map takes
    // anim by move.
    if (name == _current) _current_anim = anim;
    _anims[name] = std::move(anim);
}

// _current keeps the name, but without a clip the next advance() just clears _playing and emits no
// animation_finished.
void AnimationPlayer::remove_animation(const std::string& name) {
    _anims.erase(name);
    if (name == _current) _current_anim.reset();
}

std::shared_ptr<Animation> AnimationPlayer::get_animation(const std::string& name) const {
    auto it = _anims.find(name);
    return it == _anims.end() ? nullptr : it->second;
}

std::vector<std::string> AnimationPlayer::get_animation_list() const {
    std::vector<std::string> out;
    for (const auto& [n, a] : _anims) out.push_back(n);
    return out;
}

Node* AnimationPlayer::get_root_node() const {
    if (Node* r = _root.get()) return r;
    return get_parent();
}

double AnimationPlayer::get_current_animation_length() const {
    return _current_anim ? _current_anim->get_length() : 0.0;
}

void AnimationPlayer::play(const std::string& name, double custom_speed, bool from_end) {
    std::string target = name.empty() ? _current : name;
    auto anim = get_animation(target);
    if (!anim) {
        push_warning("AnimationPlayer: no animation named " + target);
        return;
    }
    // Only an empty name can resume: with the clip paused at 0.4, play() goes on from 0.4, while
    // naming the same clip starts it over. A resume ignores from_end but takes the new speed.
    bool resume = target == _current && !_playing && _position > 0.0 && name.empty();
    bool restart = !resume;
    _current = target;
    _current_anim = anim;
    _custom_speed = custom_speed;
    if (restart) _position = from_end ? anim->get_length() : 0.0;
    _playing = true;
    if (_callback != ANIMATION_PROCESS_MANUAL) _wake_process(_callback == ANIMATION_PROCESS_PHYSICS);
    animation_started.emit(_current);
    if (restart) {
        ObjectID self = get_instance_id();
        anim->apply_values(_position);
        if (!ObjectDB::is_valid(self)) return;
        // An empty range with include_from fires just the keys at the starting position, which the
        // first advance() leaves out.
        anim->fire_methods(_position, _position, true);
    }
}

void AnimationPlayer::stop(bool keep_state) {
    _playing = false;
    if (!keep_state) _position = 0.0;
}

void AnimationPlayer::pause() { _playing = false; }

// Moves the position without firing method keys or changing whether the player runs. Values change
// only when update is set.
void AnimationPlayer::seek(double seconds, bool update) {
    std::shared_ptr<Animation> anim = _current_anim;
    if (!anim) return;
    _position = Math::clamp(seconds, 0.0, anim->get_length());
    if (update) anim->apply_values(_position);
}

void AnimationPlayer::advance(double delta) {
    if (!_playing) return;
    // A copy: a method key may replace or remove the animation while it plays.
    std::shared_ptr<Animation> anim = _current_anim;
    if (!anim) {
        _playing = false;
        return;
    }
    ObjectID self = get_instance_id();
    double speed = _speed_scale * _custom_speed;
    double len = anim->get_length();
    double from = _position;
    double to = from + delta * speed;
    if (speed >= 0) {
        if (to >= len) {
            // A wrapping step is split at the end of the clip. With length 1.0, going from 0.9 to
            // 1.15 fires (0.9, 1.0], then 0 to 0.15 with 0 included, so a key at 0 runs on the new
            // lap.
            if (anim->get_loop_mode() == Animation::LOOP_LINEAR) {
                anim->fire_methods(from, len, false);
                if (!ObjectDB::is_valid(self)) return;
                double wrapped = std::fmod(to, len);
                anim->fire_methods(0.0, wrapped, true);
                if (!ObjectDB::is_valid(self)) return;
                _position = wrapped;
                anim->apply_values(_position);
                return;
            }
            _position = len;
            anim->apply_values(len);
            if (!ObjectDB::is_valid(self)) return;
            anim->fire_methods(from, len, false);
            // A method key may have freed or stopped the player or put another clip in place; the
            // end reached here is then no longer its to announce.
            if (!ObjectDB::is_valid(self) || !_playing || anim != _current_anim) return;
            // Cleared before the signal, so that a handler calling play() is not undone
            // afterwards. The name is copied because such a call changes _current while the signal
            // is still passing it by reference.
            _playing = false;
            std::string finished_name = _current;
            animation_finished.emit(finished_name);
            return;
        }
        _position = to;
        anim->apply_values(_position);
        if (!ObjectDB::is_valid(self)) return;
        anim->fire_methods(from, to, false);
        return;
    }
    // Backwards.
    if (to <= 0.0) {
        // Going below 0 comes back in from the end: -0.25 with length 1.0 becomes 0.75. Backward
        // steps apply values but fire no method keys.
        if (anim->get_loop_mode() == Animation::LOOP_LINEAR) {
            _position = Math::fposmod(to, len);
            anim->apply_values(_position);
            return;
        }
        _position = 0.0;
        anim->apply_values(0.0);
        if (!ObjectDB::is_valid(self)) return;
        _playing = false;
        std::string finished_name = _current;
        animation_finished.emit(finished_name);
        return;
    }
    _position = to;
    anim->apply_values(_position);
}

// An autoplay name without a clip is passed over silently, where play() would log a warning.
void AnimationPlayer::_ready() {
    if (!_autoplay.empty() && has_animation(_autoplay)) play(_autoplay);
}

// The player advances on one of the two hooks: the other rests until the player is switched over to it,
// and the one it runs on rests while nothing plays (until play()).
void AnimationPlayer::_process(double delta) {
    if (_callback == ANIMATION_PROCESS_IDLE && _playing)
        advance(delta);
    else
        _rest_process_if(typeid(AnimationPlayer), false);
}

void AnimationPlayer::_physics_process(double delta) {
    if (_callback == ANIMATION_PROCESS_PHYSICS && _playing)
        advance(delta);
    else
        _rest_process_if(typeid(AnimationPlayer), true);
}

// Only the newly chosen hook is woken; the other goes to rest by itself the next time it runs. In
// manual mode the caller has to drive advance().
void AnimationPlayer::set_process_callback(ProcessCallback c) {
    _callback = c;
    if (c != ANIMATION_PROCESS_MANUAL) _wake_process(c == ANIMATION_PROCESS_PHYSICS);
}
