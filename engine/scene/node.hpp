#pragma once
// Nodes: the scene tree's elements. A node owns its children; queue_free() deletes at the end of the frame.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"

class SceneTree;
struct SceneTreeGroup;
struct ChildViewList;
class InputEvent;
class Tween;

class Node : public Object {
    QM_CLASS(Node, Object)
public:
    enum ProcessMode {
        PROCESS_MODE_INHERIT,
        PROCESS_MODE_PAUSABLE,
        PROCESS_MODE_WHEN_PAUSED,
        PROCESS_MODE_ALWAYS,
        PROCESS_MODE_DISABLED
    };

private:
    // What the walks over a subtree and the tree's per-frame loops read (a mode change, a pause, a move,
    // the process lists: whether the node processes, its tree, its effective mode, whether its global
    // transform is cached) comes first, the flags in the bytes left over after the object's own fields,
    // so that all of it shares the node's first cache line with the vtable pointer. A crowd of a thousand
    // monsters has some 13,000 nodes the loops visit each frame, more than a core's cache holds: each
    // further line a visit reads is one more miss.
    bool _process_enabled = true;
    uint16_t _kinds = 0;
    // The effective ProcessMode, cached (MODE_STALE until worked out); small to keep these fields together.
    static constexpr uint8_t MODE_STALE = 0xFF;
    mutable uint8_t _mode_cache = MODE_STALE;
    bool _physics_enabled = true;

protected:
    mutable bool _global_xform_valid = false;

private:
    // This node is in its parent's _xform_children (see there).
    mutable bool _xform_listed = false;
    SceneTree* _tree = nullptr;
    Node* _parent = nullptr;
    std::vector<std::unique_ptr<Node>> _children;
    // The children that hold, at or below them, a cached global transform that a move of this node
    // would make stale: the walk that marks transforms stale goes into these only, so a monster's move
    // reads the few children whose transforms somebody asked for (its hit and hurt areas) and leaves
    // the rest (its sprites, its agent, its health) alone. A canvas item that works its transform out
    // lists itself in its parent, and that parent in its own, on up to the first node already listed,
    // so every node above a listed one is listed too, up to the nearest CanvasLayer (a walk from above
    // a layer never goes into it). The walk takes the entries it passes out of the list.
    mutable std::vector<Node*> _xform_children;
    ProcessMode _process_mode = PROCESS_MODE_INHERIT;

public:
    Node();
    ~Node() override;

    // Names and paths.
    void set_name(std::string name);
    const std::string& get_name() const { return _name; }
    std::string get_path() const; // "/root/Game/Player"; "" outside the tree

    // Children.
    Node* get_parent() const { return _parent; }
    int get_child_count() const { return int(_children.size()); }
    // Negative counts from the end; nullptr when out of range. Inline: the renderer and the physics walk
    // children by index every frame.
    Node* get_child(int index) const {
        const int n = int(_children.size());
        if (index < 0) index += n;
        return index >= 0 && index < n ? _children[size_t(index)].get() : nullptr;
    }
    std::vector<Node*> get_children() const;
    int get_index() const;
    // Adds a child (renaming it "Name2", "Name3"... on a clash) and answers it.
    Node* add_child(std::unique_ptr<Node> child);
    template <class T>
    T* add_child(std::unique_ptr<T> child) {
        return static_cast<T*>(add_child(std::unique_ptr<Node>(std::move(child))));
    }
    template <class T, class... A>
    T* make_child(A&&... args) {
        return add_child(std::make_unique<T>(std::forward<A>(args)...));
    }
    // Detaches a child without freeing it; it keeps its state and does not run _ready again when re-added.
    std::unique_ptr<Node> remove_child(Node* child);
    void move_child(Node* child, int to_index);
    // Moves this node under `new_parent`; Node2D keeps its global transform when asked.
    void reparent(Node* new_parent, bool keep_global_transform = true);
    bool is_ancestor_of(const Node* other) const;

    // "A/B", "../C", "/root/Name". nullptr when missing (get_node also logs).
    Node* get_node(std::string_view path) const;
    Node* get_node_or_null(std::string_view path) const;
    template <class T>
    T* get_node_as(std::string_view path) const {
        return dynamic_cast<T*>(get_node_or_null(path));
    }
    bool has_node(std::string_view path) const { return get_node_or_null(path) != nullptr; }
    Node* find_child(std::string_view name, bool recursive = true) const;
    template <class T>
    T* find_child_of_type(bool recursive = true) const;
    // Owner: the root of the scene instance this node was built in.
    void set_owner(Node* owner) { _owner = WeakRef<Node>(owner); }
    Node* get_owner() const { return _owner.get(); }
    const std::string& get_scene_file_path() const;
    void set_scene_file_path(std::string p);

    // Groups (join order is kept tree-wide).
    void add_to_group(const std::string& group);
    void remove_from_group(const std::string& group);
    bool is_in_group(const std::string& group) const;
    const std::vector<std::string>& get_groups() const { return _groups; }

    // Metadata (a nil value removes the entry). A node holds a few entries at most: they sit in one
    // small array, found by name without building a string.
    void set_meta(std::string_view name, Variant value);
    Variant get_meta(std::string_view name, const Variant& def = Variant()) const;
    // The entry's value in place (valid until the node's metadata changes), or null.
    const Variant* find_meta(std::string_view name) const;
    bool has_meta(std::string_view name) const { return find_meta(name) != nullptr; }
    void remove_meta(std::string_view name) { set_meta(name, Variant()); }

    // Processing.
    void set_process_mode(ProcessMode mode);
    ProcessMode get_process_mode() const { return _process_mode; }
    bool can_process() const; // under the tree's pause state and the inherited process mode
    void set_process(bool enabled);
    bool is_processing() const { return _process_enabled; }
    void set_physics_process(bool enabled);
    bool is_physics_processing() const { return _physics_enabled; }
    void set_process_input(bool enabled) { _input_enabled = enabled; }
    bool is_processing_input() const { return _input_enabled; }
    void set_process_unhandled_input(bool enabled) { _unhandled_input_enabled = enabled; }
    bool is_processing_unhandled_input() const { return _unhandled_input_enabled; }
    void set_process_priority(int priority);
    int get_process_priority() const { return _process_priority; }

    // Lifetime.
    void queue_free();
    bool is_queued_for_deletion() const { return _queued_for_deletion; }
    bool is_inside_tree() const { return _tree != nullptr; }
    bool is_node_ready() const { return _ready_done; }
    // Asks for _ready to run again the next time the node enters the tree.
    void request_ready() { _ready_done = false; }
    SceneTree* get_tree() const { return _tree; }
    Ref<Tween> create_tween();

    // Callbacks for subclasses.
    virtual void _enter_tree() {}
    virtual void _ready() {}
    virtual void _exit_tree() {}
    // A node that does not override these is dropped from the tree's per-frame lists after its first call.
    virtual void _process(double /*delta*/) { _hook_unused(false); }
    virtual void _physics_process(double /*delta*/) { _hook_unused(true); }
    // Input hooks. A node whose class does not override one is left out of that pass from the moment it
    // joins a parent when its class has a QM_CLASS line (the class says so at compile time); otherwise
    // once its default has run (or another node of its class showed the default). An override never
    // calls these.
    virtual void _input(InputEvent& event);
    virtual void _unhandled_input(InputEvent& event);
    // Called when this node's effective process mode changed (not on a node whose own mode keeps it as it
    // was), and when the pause state changed on a node that watches the pause (`_watch_pause()`): a pause
    // tells only those, so pausing a tree of 90,000 props does not walk it. Every node already answers
    // can_process() with the new state.
    virtual void _process_state_changed() {}
    // From now on a change of the pause state calls this node's _process_state_changed() (sound players
    // hold their voices so). Call it once, in the constructor; it lasts the node's life.
    void _watch_pause() { add_to_group(PAUSE_WATCH_GROUP); }
    static constexpr const char* PAUSE_WATCH_GROUP = "_pause_watchers";

    Signal<> tree_entered;
    Signal<> ready;
    Signal<> tree_exiting;
    Signal<> tree_exited;
    Signal<> renamed;
    Signal<Node*> child_entered_tree;
    Signal<Node*> child_exiting_tree;
    // Children were reordered (move_child); containers lay out again.
    Signal<> child_order_changed;

    // What a node is, known without a cast: the renderer, the physics world, input routing and group
    // calls ask this every frame. Each engine class adds its bit in its constructor.
    enum NodeKind : uint16_t {
        KIND_CANVAS_ITEM = 1u << 0,
        KIND_NODE_2D = 1u << 1,
        KIND_CONTROL = 1u << 2,
        KIND_CANVAS_LAYER = 1u << 3,
        KIND_COLLISION_OBJECT = 1u << 4,
        KIND_COLLISION_SHAPE = 1u << 5,
        KIND_COLLISION_POLYGON = 1u << 6,
        KIND_TILE_MAP_LAYER = 1u << 7,
        KIND_SUB_VIEWPORT = 1u << 8,
        KIND_WORLD_ENVIRONMENT = 1u << 9,
        KIND_PARALLAX_BACKGROUND = 1u << 10,
        KIND_PARALLAX_LAYER = 1u << 11,
        KIND_CONTAINER = 1u << 12,
    };
    bool is_kind(uint16_t kind) const { return (_kinds & kind) != 0; }

protected:
    void _add_kind(uint16_t kind) { _kinds = uint16_t(_kinds | kind); }
    // For a node whose _process (physics: _physics_process) has nothing to do until something wakes it
    // (an idle emitter, a stopped timer, a player that is not playing or runs on the other hook): called
    // from the hook as the tree runs it, it marks the node's entry in the tree's list for that hook as
    // resting, and the tree's loop passes over it without reading the node (a crowd of a thousand
    // monsters carries a thousand idle hit emitters). _wake_process takes the mark off: the entry keeps
    // its place, so a node woken in a step by a node before it still runs in that step, as it did.
    void _rest_process(bool physics);
    void _wake_process(bool physics);
    // _rest_process for a node of the class `own` itself only: a class built on it may do more in its own
    // hook (and call the base's from there), so it keeps its place in the list.
    void _rest_process_if(const std::type_info& own, bool physics) {
        if (typeid(*this) == own) _rest_process(physics);
    }
    // Canvas items cache their global transform (_global_xform_valid); this marks it stale on this node
    // and on every canvas item below that derives its own from it (not below a CanvasLayer, which starts
    // a new canvas). A node already stale stops the walk: everything below it is stale too. The walk
    // goes only into the children listed in _xform_children, so a body moving every frame leaves its
    // collision shapes and sprites, whose global transforms nobody asks for, untouched.
    void _invalidate_global_transform();
    // Called on each canvas item whose global transform just went stale.
    virtual void _global_transform_invalidated() {}
    // Takes this node out of its parent's _xform_children (it leaves the parent).
    void _unlist_from_parent_xform();
    // Notes on the nodes above that this canvas item has just worked out its global transform.
    void _note_global_transform_cached() const {
        const Node* from = this;
        for (Node* n = _parent; n && !from->_xform_listed && !from->is_kind(KIND_CANVAS_LAYER);
             from = n, n = n->_parent) {
            from->_xform_listed = true;
            n->_xform_children.push_back(const_cast<Node*>(from));
        }
    }
    // What this node or a node below it draws may have changed (a move, a redraw, a child added or
    // taken away): the renderer's cached bounds of this node and of every node above it are stale.
    // The walk goes all the way up, so a clean node's bounds hold for its whole subtree.
    // On the way it marks, in each parent that keeps a list of its children's bounds, the entry of the
    // child it came from.
    void _mark_draw_bounds_dirty() {
        _draw_bounds_dirty = true;
        for (Node *from = this, *n = _parent; n; from = n, n = n->_parent) {
            n->_draw_bounds_dirty = true;
            if (from->_view_slot != NO_VIEW_SLOT) n->_child_view_changed(from->_view_slot);
        }
    }
    // A node's own move changes where its drawing lands in its parent, not its bounds in its own
    // coordinates: only its entry in the parent's list, the parent and those above it are marked.
    void _mark_parent_draw_bounds_dirty() {
        if (!_parent) return;
        if (_view_slot != NO_VIEW_SLOT) _parent->_child_view_changed(_view_slot);
        _parent->_mark_draw_bounds_dirty();
    }
    bool _draw_bounds_dirty = true;
    // This node's entry in its parent's ChildViewList, while the parent keeps one.
    static constexpr uint32_t NO_VIEW_SLOT = UINT32_MAX;
    uint32_t _view_slot = NO_VIEW_SLOT;
    // The renderer's list of this node's children and their bounds (engine/scene/child_view_list.hpp),
    // made for a canvas item with many children; null until then.
    std::unique_ptr<ChildViewList> _child_views;
    // Makes the list (every entry to be walked) unless there is one; answers it.
    ChildViewList& _make_child_views();

    // The first process mode other than INHERIT at or above this node (INHERIT when there is none),
    // cached until a mode above changes or the node moves in the tree.
    ProcessMode _effective_process_mode() const;

    // Hook for reparent(): Node2D and Control carry their global transform across.
    virtual void _reparent_keep_transform(Node* /*new_parent*/) {}

private:
    friend class SceneTree;
    void _propagate_enter_tree(SceneTree* tree);
    void _propagate_ready();
    void _propagate_exit_tree();
    // Tells this node and the INHERIT nodes below that follow it: its effective mode changed.
    void _propagate_process_mode_changed();
    void _invalidate_process_mode();
    // Sets the cache of this node and of the INHERIT nodes below that follow it.
    void _set_effective_process_mode(ProcessMode mode);
    std::string _unique_child_name(const std::string& base) const;
    // The list of children's bounds: a child changed, joined, left; the children were reordered.
    void _child_view_changed(uint32_t slot);
    void _child_view_added(Node* child);
    void _child_view_removed(Node* child);
    void _drop_child_views();

    // Hashes a name given as a string or a view alike, so a lookup by a path's segment builds no string.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };
    std::string _name;
    // What few nodes need, kept beside the node and made on first use, so that the tens of thousands of
    // nodes a streamed world holds (a tree's shapes, areas, health) carry one pointer for it: the index of
    // the children by name (only for a node with many children: among a few a look along the list is as
    // quick), where the search for a free "NameN" resumes after a clash, metadata and the scene file.
    struct Extras;
    mutable std::unique_ptr<Extras> _extras;
    Extras& _extra() const;
    static constexpr size_t NAME_INDEX_FROM = 16;
    // The child of that name (children's names are unique), or null.
    Node* _child_named(std::string_view name) const;
    std::vector<std::string> _groups;
    // Beside each of _groups: the group in the tree the node was last in, and the node's place among
    // its members while it is in that tree; the group's address is kept across a leave, so a node that
    // leaves and comes back (a pooled prop) finds it again without a lookup by name.
    struct GroupSlot {
        static constexpr size_t NOT_A_MEMBER = size_t(-1);
        SceneTreeGroup* group = nullptr;
        size_t index = NOT_A_MEMBER;
    };
    std::vector<GroupSlot> _group_slots;
    uint64_t _group_tree_serial = 0; // the tree whose groups _group_slots point at
    // The group this node last left in that tree, with its slot, for a quick join again by the same name.
    SceneTreeGroup* _last_left_group = nullptr;
    WeakRef<Node> _owner;
    int _process_priority = 0;
    bool _input_enabled = true;
    bool _unhandled_input_enabled = true;
    bool _queued_for_deletion = false;
    bool _ready_done = false;
    bool _ready_pending = false;
    bool _process_unused = false;
    bool _physics_unused = false;
    // The nodes at and below this one that may hear each input pass: every node until it is known not
    // to override the pass's hook. The tree's passes go only into children that count one, so an event
    // costs what listens, not what exists; adding and removing a child carries its count up the chain.
    uint32_t _input_listeners = 1;
    uint32_t _unhandled_listeners = 1;
    bool _input_unused = false;
    bool _unhandled_unused = false;
    // This node is known not to listen to the pass: it and every node above count one fewer.
    void _stop_listening(bool unhandled);
    // The default hook ran: the node is dropped from that list (counted stale until the tree compacts it).
    void _hook_unused(bool physics);
    // The input hooks this node's class is known to leave as the default (bit 1: _input, 2: unhandled).
    uint8_t _known_default_input_hooks() const;
    // For a node the pass could not call (not processing, its hook off): known from its class, if known.
    void _learn_listening_from_class(bool unhandled);
    // Both passes at once (a node about to join a parent).
    void _learn_listening_from_class();
    // Adds (joined) or takes away the listeners of `child`'s subtree on this node and every node above.
    void _count_listeners_above(const Node* child, bool joined);
    // For a node with many children (the jungle's YSort holds thousands of props beside the player): the
    // children with a listener at or below them, in their order, for each pass, so that a pass entering it
    // looks at those only. Made by the first pass that needs it; a pass's list is made afresh after a
    // child of it that counts a listener joins, leaves or moves, or a child's count falls to or rises from
    // zero. Props without listeners come and go without touching it.
    struct ListeningChildren {
        std::vector<Node*> children[2];
        bool valid[2] = {false, false};
    };
    static constexpr size_t LISTENING_CHILDREN_FROM = 64;
    std::unique_ptr<ListeningChildren> _listening_children;
    void _listening_children_changed(bool unhandled) {
        if (_listening_children) _listening_children->valid[unhandled ? 1 : 0] = false;
    }
    // A child that joins, leaves or moves: the lists of the passes it counts a listener in are stale.
    void _listening_child_changed(const Node* child) {
        if (!_listening_children) return;
        if (child->_input_listeners != 0) _listening_children->valid[0] = false;
        if (child->_unhandled_listeners != 0) _listening_children->valid[1] = false;
    }
    // The pass's list (made afresh when stale).
    const std::vector<Node*>& _listening_children_of(bool unhandled);
    // Whether the tree's process lists hold an entry for this node (kept by SceneTree).
    bool _in_process_list = false;
    bool _in_physics_list = false;
    // Whether the tree's process or physics list would hold this node.
    bool _wants_process_lists() const {
        return (_process_enabled && !_process_unused) || (_physics_enabled && !_physics_unused);
    }
};

template <class T>
T* Node::find_child_of_type(bool recursive) const {
    for (const auto& c : _children)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    if (recursive)
        for (const auto& c : _children)
            if (T* t = c->find_child_of_type<T>(true)) return t;
    return nullptr;
}

// The node behind an id, or null when the id is stale or names an object that is not a node; no cast
// (it runs for every prop a streamed chunk loads or unloads).
inline Node* instance_node(ObjectID id) {
    Object* o = ObjectDB::get_instance(id);
    return o != nullptr && o->is_node() ? static_cast<Node*>(o) : nullptr;
}
