#pragma once
// Named animation clips built in code: value tracks set properties through setters, method tracks call
// functions at their times. Weapons open and close hit windows from such tracks.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/variant.hpp"
#include "engine/scene/node.hpp"

class Animation {
public:
    enum LoopMode { LOOP_NONE, LOOP_LINEAR };
    enum Interpolation { INTERPOLATION_NEAREST, INTERPOLATION_LINEAR };
    using Setter = std::function<void(const Variant&)>;

    struct Track {
        // What applying the values reads each frame comes first, in the track's first cache line or two:
        // each monster of a crowd plays its own clips, and a frame applies them all.
        enum Kind { VALUE, METHOD } kind = VALUE;
        Interpolation interpolation = INTERPOLATION_NEAREST;
        bool enabled = true;
        Setter setter;
        std::vector<std::pair<double, Variant>> value_keys; // sorted by time
        std::string path;                                   // node path relative to the player's root, for lookups
        std::string property;                               // property name for value tracks, "" for method tracks
        std::vector<std::pair<double, std::function<void()>>> method_keys; // sorted by time
    };

    void set_length(double l) { _length = l > 0 ? l : 0.001; }
    double get_length() const { return _length; }
    void set_loop_mode(LoopMode m) { _loop = m; }
    LoopMode get_loop_mode() const { return _loop; }

    int add_value_track(const std::string& path, const std::string& property, Setter setter,
                        Interpolation interp = INTERPOLATION_NEAREST);
    int add_method_track(const std::string& path);
    void insert_value_key(int track, double time, Variant value);
    void insert_method_key(int track, double time, std::function<void()> fn);
    int find_track(const std::string& path, const std::string& property = "") const;
    void track_set_enabled(int track, bool enabled);
    bool track_is_enabled(int track) const;
    int get_track_count() const { return int(_tracks.size()); }
    Track& track(int i) { return _tracks[size_t(i)]; }
    const Track& track(int i) const { return _tracks[size_t(i)]; }

    // Applies every value track at `time`.
    void apply_values(double time) const;
    // Calls method keys with time in (from, to]; `include_from` also takes keys exactly at `from`.
    void fire_methods(double from, double to, bool include_from) const;

private:
    std::vector<Track> _tracks;
    double _length = 1.0;
    LoopMode _loop = LOOP_NONE;
};

class AnimationPlayer : public Node {
    QM_CLASS(AnimationPlayer, Node)
public:
    enum ProcessCallback { ANIMATION_PROCESS_PHYSICS, ANIMATION_PROCESS_IDLE, ANIMATION_PROCESS_MANUAL };

    AnimationPlayer();
    void add_animation(const std::string& name, std::shared_ptr<Animation> anim);
    bool has_animation(const std::string& name) const { return _anims.count(name) != 0; }
    std::shared_ptr<Animation> get_animation(const std::string& name) const;
    std::vector<std::string> get_animation_list() const;
    void remove_animation(const std::string& name);

    void play(const std::string& name = "", double custom_speed = 1.0, bool from_end = false);
    void play_backwards(const std::string& name = "") { play(name, -1.0, true); }
    // Stops; the pose stays as it is. `keep_state` keeps the position for a later play().
    void stop(bool keep_state = false);
    void pause();
    bool is_playing() const { return _playing; }
    const std::string& get_current_animation() const { return _current; }
    double get_current_animation_position() const { return _position; }
    double get_current_animation_length() const;
    void seek(double seconds, bool update = false);
    void advance(double delta);
    void set_speed_scale(double s) { _speed_scale = s; }
    double get_speed_scale() const { return _speed_scale; }
    void set_autoplay(const std::string& name) { _autoplay = name; }
    void set_process_callback(ProcessCallback c);
    // The node that track paths start from (the player's parent by default).
    void set_root_node(Node* root) { _root = WeakRef<Node>(root); }
    Node* get_root_node() const;

private:
    // What a playing frame reads, first, so that it shares one cache line with the end of the node's
    // own fields: a crowd's monsters each have a player, and the frame reads them all.
    // The animation named _current, held so that a playing frame finds it without a lookup by name.
    std::shared_ptr<Animation> _current_anim;
    double _position = 0.0;
    double _speed_scale = 1.0;
    double _custom_speed = 1.0;
    ProcessCallback _callback = ANIMATION_PROCESS_IDLE;
    bool _playing = false;

public:
    Signal<const std::string&> animation_started;
    Signal<const std::string&> animation_finished;

    void _ready() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;

private:
    std::map<std::string, std::shared_ptr<Animation>> _anims;
    std::string _current;
    std::string _autoplay;
    WeakRef<Node> _root;
};
