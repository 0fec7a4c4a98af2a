#pragma once
// A sprite playing the named animations of a SpriteFrames: frames advance at the animation's fps times
// the speed scale (and the speed given to play), each frame lasting its relative duration. A looping
// animation wraps (animation_looped); one that does not stops on its last frame and emits
// animation_finished. Negative speeds play backwards.

#include "engine/scene/node2d.hpp"
#include "engine/scene/sprite_frames.hpp"

class AnimatedSprite2D : public Node2D {
    QM_CLASS(AnimatedSprite2D, Node2D)
public:
    void set_sprite_frames(Ref<SpriteFrames> frames);
    Ref<SpriteFrames> get_sprite_frames() const { return _frames; }
    void set_animation(const std::string& name); // keeps playing state, restarts at frame 0
    const std::string& get_animation() const { return _animation; }
    void set_autoplay(const std::string& name) { _autoplay = name; }
    const std::string& get_autoplay() const { return _autoplay; }

    // "" plays the current animation; from_end starts on the last frame.
    void play(const std::string& name = "", float custom_speed = 1.0f, bool from_end = false);
    void play_backwards(const std::string& name = "") { play(name, -1.0f, true); }
    void pause() { _playing = false; }
    void stop(); // back to frame 0
    bool is_playing() const { return _playing; }

    void set_frame(int frame); // resets the progress
    int get_frame() const { return _frame; }
    void set_frame_progress(float p) { _progress = Math::clamp(p, 0.0f, 1.0f); }
    float get_frame_progress() const { return _progress; }
    void set_frame_and_progress(int frame, float progress);
    void set_speed_scale(float s) { _speed_scale = s; }
    float get_speed_scale() const { return _speed_scale; }
    float get_playing_speed() const { return _playing ? _speed_scale * _custom_speed : 0.0f; }

    void set_centered(bool c) { _set_and_redraw(_centered, c); }
    bool is_centered() const { return _centered; }
    void set_offset(Vector2 o) { _set_and_redraw(_offset, o); }
    Vector2 get_offset() const { return _offset; }
    void set_flip_h(bool f) { _set_and_redraw(_flip_h, f); }
    bool is_flipped_h() const { return _flip_h; }
    void set_flip_v(bool f) { _set_and_redraw(_flip_v, f); }
    bool is_flipped_v() const { return _flip_v; }

    // The current frame's rectangle in the sprite's coordinates.
    Rect2 get_rect() const;
    // Size of frame 0 of the current animation.
    Vector2 get_frame_zero_size() const;

    void _ready() override;
    void _process(double delta) override;
    void _draw() override;

    Signal<> animation_finished;
    Signal<> animation_looped;
    Signal<> animation_changed;
    Signal<> frame_changed;
    Signal<> sprite_frames_changed;

private:
    // The current animation of the frames, or null; kept while the frames, their version and the
    // animation's name stay, so a frame change looks nothing up by name.
    const SpriteFrames::Animation* _anim() const {
        if (!_frames) return nullptr;
        if (_anim_of != _frames.get() || _anim_version != _frames->get_version()) {
            _anim_cache = _frames->find_animation(_animation);
            _anim_of = _frames.get();
            _anim_version = _frames->get_version();
        }
        return _anim_cache;
    }
    void _forget_anim() { _anim_of = nullptr; }
    int _count() const {
        const SpriteFrames::Animation* a = _anim();
        return a ? int(a->frames.size()) : 0;
    }
    const SpriteFrames::Frame* _frame_at(int index) const {
        const SpriteFrames::Animation* a = _anim();
        return a && index >= 0 && index < int(a->frames.size()) ? &a->frames[size_t(index)] : nullptr;
    }
    bool _looping() const {
        const SpriteFrames::Animation* a = _anim();
        return a && a->loop;
    }
    // Moves to `frame` (progress untouched) and asks for the redraw it needs: one in place when the
    // new frame covers the rectangle the last drawing covered.
    void _show_frame(int frame);
    Rect2 _rect_for(const SpriteFrames::Frame& f) const;

    Ref<SpriteFrames> _frames;
    std::string _animation = "default";
    std::string _autoplay;
    int _frame = 0;
    float _progress = 0.0f;
    float _speed_scale = 1.0f;
    float _custom_speed = 1.0f;
    bool _playing = false;
    bool _centered = true;
    Vector2 _offset;
    bool _flip_h = false;
    bool _flip_v = false;
    // What the last _draw() recorded: whether it drew the frame, and where.
    bool _drawn_known = false;
    bool _drawn_any = false;
    Rect2 _drawn_rect;
    mutable const SpriteFrames* _anim_of = nullptr;
    mutable uint64_t _anim_version = 0;
    mutable const SpriteFrames::Animation* _anim_cache = nullptr;
};
