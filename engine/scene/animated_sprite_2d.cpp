/*
 * Plays frame animations by turning elapsed time into a frame index plus a progress from 0 to 1
 * within that frame. Playback and manual frame changes both pass through _show_frame(), which
 * compares the new frame with what _draw() last recorded to choose between a cheap in-place redraw
 * and a full one. _rect_for() supplies the rectangle for both that comparison and the drawing, so
 * the two must keep agreeing.
 */
#include "engine/scene/animated_sprite_2d.hpp"

#include <cmath>
#include <cstring>
#include <typeinfo>

namespace {
// Whether the sprite's drawing of `f` records anything: a texture with pixels.
bool draws(const SpriteFrames::Frame* f) {
    return f && f->texture && f->texture->get_width() > 0 && f->texture->get_height() > 0;
}
} // namespace

void AnimatedSprite2D::set_sprite_frames(Ref<SpriteFrames> frames) {
    _frames = std::move(frames);
    _forget_anim();
    if (_frames && !_frames->has_animation(_animation)) {
        auto names = _frames->get_animation_names();
        _animation = names.empty() ? "default" : names.front();
    }
    // The new frames may hold fewer entries, so the index is pulled back into range; an empty
    // animation gives 0.
    _frame = Math::clamp(_frame, 0, std::max(0, _count() - 1));
    _progress = 0.0f;
    queue_redraw();
    sprite_frames_changed.emit();
}

void AnimatedSprite2D::set_animation(const std::string& name) {
    // Setting the current name again neither rewinds nor emits.
    if (name == _animation) return;
    _animation = name;
    _forget_anim();
    _frame = 0;
    _progress = 0.0f;
    queue_redraw();
    animation_changed.emit();
    frame_changed.emit();
}

void AnimatedSprite2D::play(const std::string& name, float custom_speed, bool from_end) {
    std::string target = name.empty() ? _animation : name;
    if (!_frames || !_frames->has_animation(target)) {
        _playing = false;
        return;
    }
    // Zero stands for normal speed; a negative value plays backwards, since its sign carries into
    // the speed _process() computes.
    _custom_speed = custom_speed == 0.0f ? 1.0f : custom_speed;
    bool changed = target != _animation;
    if (changed) set_animation(target);
    // Starting from the end needs the last frame at full progress, so that backward play has the
    // whole frame to run through. The same animation already playing is not moved, and without
    // from_end a stopped one resumes where it stands.
    if (from_end && (changed || !_playing)) set_frame_and_progress(std::max(0, _count() - 1), 1.0f);
    _playing = true;
    _wake_process(false);
}

void AnimatedSprite2D::stop() {
    _playing = false;
    set_frame_and_progress(0, 0.0f);
}

void AnimatedSprite2D::set_frame(int frame) { set_frame_and_progress(frame, 0.0f); }

void AnimatedSprite2D::set_frame_and_progress(int frame, float progress) {
    int f = Math::clamp(frame, 0, std::max(0, _count() - 1));
    bool changed = f != _frame;
    if (changed) _show_frame(f);
    _progress = Math::clamp(progress, 0.0f, 1.0f);
    // Emitted after the progress is stored, so listeners read the new frame and progress together.
    // A change of progress alone emits nothing.
    if (changed) frame_changed.emit();
}

void AnimatedSprite2D::_show_frame(int frame) {
    _frame = frame;
    // A walk cycle's frames are cells of one sheet: the next one covers the rectangle the last drawing
    // covered, and what the renderer keeps of the sprite's bounds (and of its holders') still holds.
    // That is known only of this class's own drawing; a subclass or a draw handler may draw anything.
    bool same_cover = _drawn_known && typeid(*this) == typeid(AnimatedSprite2D) && !draw.has_connections();
    if (same_cover) {
        const SpriteFrames::Frame* now = _frame_at(_frame);
        const bool any = draws(now);
        same_cover = any == _drawn_any;
        if (same_cover && any) {
            const Rect2 r = _rect_for(*now);
            // The comparison is bitwise, so the slightest difference in position or size falls
            // back to the full redraw.
            same_cover = std::memcmp(&r, &_drawn_rect, sizeof(Rect2)) == 0;
        }
    }
    if (same_cover)
        _queue_redraw_in_place();
    else
        queue_redraw();
}

void AnimatedSprite2D::_ready() {
    if (!_autoplay.empty()) play(_autoplay);
}

void AnimatedSprite2D::_process(double delta) {
    // A sprite that does not play (a monster's body, whose frames its animation player sets) rests until
    // play().
    if (!_playing) {
        _rest_process_if(typeid(AnimatedSprite2D), false);
        return;
    }
    if (!_frames) return;
    const int count = _count();
    if (count == 0) return;
    float fps = _anim()->fps;
    float speed = fps * _speed_scale * _custom_speed;
    if (speed == 0.0f) return;
    double remaining = delta;
    // Limits one call to 1000 frame steps when a long delta meets very short frames; the time left
    // over is dropped. _playing is tested on each pass because a signal handler may stop the
    // sprite.
    int guard = 0;
    while (remaining > 0.0 && _playing && guard++ < 1000) {
        const SpriteFrames::Frame* current = _frame_at(_frame);
        // The lower bound keeps a zero duration from dividing by zero, and a missing frame counts
        // as duration 1.
        float dur = std::max(1e-4f, current ? current->duration : 1.0f);
        double rate = double(speed) / dur; // progress per second
        if (rate > 0) {
            // Time left in this frame. At speed 10 and duration 1, a delta of 0.25 from progress 0
            // uses 0.1 s on each of two frames, and the last 0.05 s leaves the third at progress
            // 0.5.
            double to_end = (1.0 - _progress) / rate;
            if (remaining < to_end) {
                _progress += float(remaining * rate);
                break;
            }
            remaining -= to_end;
            if (_frame + 1 < count) {
                _show_frame(_frame + 1);
                // Progress is reset before the signal, so a handler sees the start of the new
                // frame and its own changes are not overwritten afterwards.
                _progress = 0.0f;
                frame_changed.emit();
            } else if (_looping()) {
                _show_frame(0);
                _progress = 0.0f;
                animation_looped.emit();
                frame_changed.emit();
            } else {
                _progress = 1.0f;
                _playing = false;
                animation_finished.emit();
            }
        } else {
            // Backward play mirrors the branch above: rate is negative, so at progress 0.5 and
            // rate -10 the frame's start is 0.05 s away.
            double to_start = _progress / -rate;
            if (remaining < to_start) {
                _progress += float(remaining * rate);
                break;
            }
            remaining -= to_start;
            if (_frame > 0) {
                _show_frame(_frame - 1);
                // A frame entered backwards begins at its end.
                _progress = 1.0f;
                frame_changed.emit();
            } else if (_looping()) {
                _show_frame(count - 1);
                _progress = 1.0f;
                animation_looped.emit();
                frame_changed.emit();
            } else {
                _progress = 0.0f;
                _playing = false;
                animation_finished.emit();
            }
        }
    }
}

Rect2 AnimatedSprite2D::_rect_for(const SpriteFrames::Frame& f) const {
    Vector2 size =
        (f.region.size.x > 0 && f.region.size.y > 0) ? f.region.size : (f.texture ? f.texture->get_size() : Vector2());
    Vector2 pos = _offset;
    if (f.has_origin) {
        Vector2 o = f.origin;
        // The origin is mirrored within the frame so it stays on the same point of the picture:
        // with width 16, an origin x of 4 becomes 12.
        if (_flip_h) o.x = size.x - o.x;
        if (_flip_v) o.y = size.y - o.y;
        pos -= o;
    } else if (_centered) {
        pos -= size * 0.5f;
    }
    return Rect2(pos, size);
}

Rect2 AnimatedSprite2D::get_rect() const {
    const SpriteFrames::Frame* f = _frame_at(_frame);
    return f ? _rect_for(*f) : Rect2();
}

Vector2 AnimatedSprite2D::get_frame_zero_size() const {
    return _frames ? _frames->get_frame_size(_animation, 0) : Vector2();
}

void AnimatedSprite2D::_draw() {
    const SpriteFrames::Frame* f = _frame_at(_frame);
    // Recorded before the early return, so that having drawn nothing is also known and a following
    // empty frame can take the in-place path.
    _drawn_known = true;
    _drawn_any = draws(f);
    if (_drawn_any) _drawn_rect = _rect_for(*f);
    if (!f || !f->texture) return;
    Rect2 src = (f->region.size.x > 0 && f->region.size.y > 0) ? f->region : Rect2({0, 0}, f->texture->get_size());
    if (_flip_h) {
        // A negative size that starts from the far edge reads the source mirrored: x 32 with width
        // 16 becomes x 48 with width -16. The destination rectangle keeps its positive size.
        src.position.x += src.size.x;
        src.size.x = -src.size.x;
    }
    if (_flip_v) {
        src.position.y += src.size.y;
        src.size.y = -src.size.y;
    }
    draw_texture_rect_region(f->texture, _rect_for(*f), src);
}
