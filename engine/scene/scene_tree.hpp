#pragma once
// The scene tree: root, pause, groups, timers, tweens, deferred calls and the frame loop.
// Headless tests drive it with step()/advance(); the main loop drives it with iteration().

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"

class Node;
class InputEvent;
class Tween;

// A group's members in the order they joined. Each member holds its place here (Node's group slots),
// so joining and leaving touch only the member list: a leaving member leaves a hole (null) that the
// readers skip and a compaction closes. A group lives as long as its tree, at a fixed address.
struct SceneTreeGroup {
    const std::string* name = nullptr; // the tree's key for it
    std::vector<Node*> members;
    size_t live = 0;
    size_t holes = 0;
};

class SceneTreeTimer {
public:
    double get_time_left() const { return _time_left; }
    void set_time_left(double t) { _time_left = t; }
    bool is_done() const { return _done; }
    Signal<> timeout;

private:
    friend class SceneTree;
    double _time_left = 0.0;
    bool _process_always = true;
    bool _process_in_physics = false;
    bool _ignore_time_scale = false;
    bool _done = false;
};

class SceneTree {
public:
    static constexpr int PHYSICS_TICKS_PER_SECOND = 60;
    static constexpr double PHYSICS_DELTA = 1.0 / PHYSICS_TICKS_PER_SECOND;
    static constexpr int MAX_PHYSICS_STEPS_PER_FRAME = 8;

    SceneTree();
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    // The most recently created tree still alive.
    static SceneTree* get_singleton();

    Node* get_root() const { return _root.get(); }

    void set_paused(bool paused);
    bool is_paused() const { return _paused; }

    // Groups, in join order.
    std::vector<Node*> get_nodes_in_group(const std::string& group) const;
    // The group's members in join order, without a copy (for per-frame scans); valid until the group
    // changes, so a caller that may free or add nodes while walking takes the copy above instead.
    const std::vector<Node*>& get_group_members(const std::string& group) const;
    Node* get_first_node_in_group(const std::string& group) const;
    bool has_group(const std::string& group) const;
    void call_group(const std::string& group, const std::function<void(Node*)>& fn);

    void call_deferred(std::function<void()> fn);
    Ref<SceneTreeTimer> create_timer(double seconds, bool process_always = true, bool process_in_physics = false,
                                     bool ignore_time_scale = false);
    Ref<Tween> create_tween();

    // Frame loop. iteration() runs one frame of `delta` seconds: fixed 60 Hz physics steps for the time
    // that has built up, then one process step, then the deferred calls and the deletion queue.
    void iteration(double delta);
    // Runs `frames` frames of `delta` each; with the virtual clock on, moves it along too.
    void step(int frames, double delta = 1.0 / 60.0);
    // Runs frames of 1/60 s until `seconds` have passed.
    void advance(double seconds);
    // Runs deferred calls and deletions now (tests).
    void flush_end_of_frame();

    uint64_t get_physics_frames() const { return _physics_frames; }
    uint64_t get_process_frames() const { return _process_frames; }
    bool is_in_physics_step() const { return _in_physics; }
    // True from the start of a frame's physics steps until its process step has counted it (deferred calls
    // and deletions at its end come after): a call made then belongs to frame get_process_frames().
    bool is_in_frame() const { return _in_frame; }
    double get_physics_interpolation_fraction() const { return _physics_accum / PHYSICS_DELTA; }
    void set_time_scale(double s) { _time_scale = s < 0 ? 0 : s; }
    double get_time_scale() const { return _time_scale; }

    // Input: _input on nodes (last child first, deepest first), then the GUI, then _unhandled_input; a
    // pass visits only the nodes that override its hook (and the branches that hold one).
    void push_input(InputEvent& event);
    // The nodes the input passes have entered so far, the root of each pass included: what an event costs.
    uint64_t get_input_nodes_visited() const { return _input_visits; }
    using GuiInputHandler = std::function<bool(InputEvent&)>;
    void set_gui_input_handler(GuiInputHandler handler) { _gui_input = std::move(handler); }

    // Hooks for engine servers (physics, navigation, rendering). Each answers an id for removal.
    int add_physics_step_hook(std::function<void(double)> fn);
    int add_process_hook(std::function<void(double)> fn);
    int add_frame_end_hook(std::function<void()> fn);
    void remove_hook(int id);

    // Scenes by path (SceneRegistry): the current scene is the root's child made from a path.
    bool change_scene_to_file(const std::string& path, std::string* error = nullptr);
    bool reload_current_scene(std::string* error = nullptr);
    Node* get_current_scene() const;
    void set_current_scene(Node* node);

    void quit(int exit_code = 0);
    bool is_quit_requested() const { return _quit; }
    int get_exit_code() const { return _exit_code; }

    Signal<Node*> node_added;
    Signal<Node*> node_removed;
    Signal<> process_frame;
    Signal<> physics_frame;
    Signal<bool> pause_changed;

    // Bookkeeping used by Node.
    void _queue_delete(Node* node);
    void _node_entered(Node* node);
    void _node_exiting(Node* node);
    // The group of that name in this tree, made when first asked (its address holds for the tree's life).
    SceneTreeGroup* _group_named(const std::string& group);
    void _group_join(SceneTreeGroup& group, Node* node, size_t& index);
    void _group_leave(SceneTreeGroup& group, size_t& index);
    // Joins the node to each of its groups, finding a group by name only the first time the node
    // enters this tree (or when it joined one while outside it); leaves them all.
    void _groups_enter(Node* node);
    void _groups_exit(Node* node);
    uint64_t _serial_number() const { return _serial; }
    void _invalidate_process_lists() { _lists_dirty = true; }
    // A node's entry in a per-frame list went stale (its default hook ran): counted towards the next
    // compaction.
    void _note_stale_entry() { ++_stale_entries; }
    // The hook running now rests (Node::_rest_process): its entry is passed over until the node wakes.
    // Asked by any other node, or outside the loops, it changes nothing.
    void _rest_running_entry(const Node* node, bool physics);
    // Takes the resting mark off the node's entry in that list, if it has one.
    void _wake_entry(const Node* node, bool physics);

private:
    struct Hook {
        int id;
        std::function<void(double)> step;
        std::function<void()> end;
    };
    struct Entry {
        Node* node;
        ObjectID id;
        bool resting = false; // the loop passes over it without reading the node
    };

    void _rebuild_process_lists();
    // Brings the lists up to date at the start of a step: a full rebuild when dirty, else the nodes
    // that entered (or were enabled) since are appended and stale entries dropped when many piled up.
    void _sync_process_lists();
    void _compact_process_lists();
    void _physics_step();
    void _process_step(double delta, double real_delta);
    void _update_timers(double delta, double real_delta, bool physics);
    void _update_tweens(double delta, double real_delta, bool physics);
    void _flush_deletions();
    void _dispatch_input(Node* node, InputEvent& event, bool unhandled);

    std::unique_ptr<Node> _root;
    ObjectID _current_scene;
    void _compact_group(SceneTreeGroup& group);

    // Groups are never erased, so their addresses (held by the members) stay valid while the tree lives.
    std::unordered_map<std::string, SceneTreeGroup> _groups;
    // Unique to this tree among all trees made: a node's cached group addresses are its tree's only if
    // the numbers match (a later tree may be made at a dead one's address).
    uint64_t _serial = 0;
    std::vector<Entry> _process_list;
    std::vector<Entry> _physics_list;
    bool _lists_dirty = true;
    // Nodes that entered the tree or were enabled since the last step, appended at the next one.
    std::vector<Entry> _pending_entries;
    size_t _stale_entries = 0;
    // The resting entries of each list (0: process, 1: physics) by node, with their places in the list.
    std::unordered_map<const Node*, size_t> _resting[2];
    // The entry whose hook the loops run now (null between hooks).
    const Node* _running_node = nullptr;
    size_t _running_index = 0;
    bool _running_physics = false;
    // After the lists changed their places (a compaction or a rebuild): the resting entries listed afresh.
    void _relist_resting();
    std::vector<ObjectID> _delete_queue;
    std::vector<Ref<SceneTreeTimer>> _timers;
    std::vector<Ref<Tween>> _tweens;
    std::vector<Hook> _physics_hooks, _process_hooks, _end_hooks;
    int _next_hook = 1;
    GuiInputHandler _gui_input;
    // The children an input pass has still to visit, every level of the pass at its own end of it.
    std::vector<WeakRef<Node>> _input_walk;
    uint64_t _input_visits = 0;
    double _physics_accum = 0.0;
    double _time_scale = 1.0;
    uint64_t _physics_frames = 0;
    uint64_t _process_frames = 0;
    bool _paused = false;
    bool _in_physics = false;
    bool _in_frame = false;
    bool _quit = false;
    // The frame time stepped on the virtual clock, and what of it the clock was given in whole
    // microseconds: each step gives the rounded total less what came before, so the clock keeps to the
    // frames (60 steps of 1/60 s are one second) instead of gaining a rounding a step.
    double _virtual_stepped_sec = 0.0;
    uint64_t _virtual_given_usec = 0;
    int _exit_code = 0;
};
