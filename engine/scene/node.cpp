#include "engine/scene/node.hpp"

#include <algorithm>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/log.hpp"
#include "engine/scene/child_view_list.hpp"
#include "engine/scene/node_kind_watch.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tween.hpp"

Node::Node() : _name("Node") { _set_is_node(); }

struct Node::Extras {
    // Children by name, made once a node has NAME_INDEX_FROM children and kept from then on.
    std::unique_ptr<std::unordered_map<std::string, Node*, NameHash, std::equal_to<>>> by_name;
    std::unordered_map<std::string, int> next_suffix; // where the search for a free "NameN" resumes
    std::vector<std::pair<std::string, Variant>> meta;
    std::string scene_file_path;
};

Node::Extras& Node::_extra() const {
    if (!_extras) _extras = std::make_unique<Extras>();
    return *_extras;
}

Node* Node::_child_named(std::string_view name) const {
    if (_extras && _extras->by_name) {
        auto found = _extras->by_name->find(name);
        return found == _extras->by_name->end() ? nullptr : found->second;
    }
    for (const auto& c : _children)
        if (c->_name == name) return c.get();
    return nullptr;
}

const std::string& Node::get_scene_file_path() const {
    static const std::string none;
    return _extras ? _extras->scene_file_path : none;
}

void Node::set_scene_file_path(std::string p) {
    if (p.empty() && !_extras) return;
    _extra().scene_file_path = std::move(p);
}

namespace {
// The children a walk of the tree (enter, ready, exit) has still to visit, as weak references: a handler
// on the way may free, move or add any node. One list serves every walk of the thread, each level of a
// walk working on its own end of it and giving it back before it returns, so a walk allocates nothing
// once the list has grown to the deepest walk's size.
std::vector<WeakRef<Node>>& walk_list() {
    static thread_local std::vector<WeakRef<Node>> list;
    return list;
}

// Puts the children on the list, in order or last first; answers where they begin.
size_t walk_push(std::vector<WeakRef<Node>>& list, const std::vector<std::unique_ptr<Node>>& children,
                 bool last_first) {
    const size_t base = list.size();
    if (last_first)
        for (auto it = children.rbegin(); it != children.rend(); ++it) list.emplace_back(it->get());
    else
        for (const auto& c : children) list.emplace_back(c.get());
    return base;
}
// The classes seen not to override an input hook (bit 1: _input, bit 2: _unhandled_input), by their
// type_info (one object per class in the program), for nodes whose class the QM_CLASS line does not name
// (a subclass without one): a node added to a parent, or one the passes could not call (parked, paused,
// its hook turned off), stops counting as a listener once another node of its class showed that the hook
// is the default one.
std::unordered_map<const std::type_info*, uint8_t>& classes_without_input_hooks() {
    static std::unordered_map<const std::type_info*, uint8_t> classes;
    return classes;
}

constexpr uint8_t hook_bit(bool unhandled) { return unhandled ? 2 : 1; }

// A node's lists of its listening children (Node::ListeningChildren) are kept as children come and go, so
// that props and monsters streaming in and out never make a pass look at every child again: a listening
// child added (the last child) goes at the end of a list that holds, one taken away or no longer listening
// leaves it; one that starts to listen makes the list stale (where it stands among the others is not known
// here), to be made afresh by the next pass.
template <class Lists>
void listening_child_gone(Lists* lists, int pass, const Node* child) {
    if (lists == nullptr || !lists->valid[pass]) return;
    auto& list = lists->children[pass];
    if (auto it = std::find(list.begin(), list.end(), child); it != list.end()) list.erase(it);
}

template <class Lists>
void listening_child_count_changed(Lists* lists, int pass, Node* child, bool now_listening) {
    if (lists == nullptr) return;
    if (now_listening)
        lists->valid[pass] = false;
    else
        listening_child_gone(lists, pass, child);
}
} // namespace

// The default hooks run only for a node whose class the QM_CLASS line does not name: the class is noted
// for the nodes of it still to come.
void Node::_input(InputEvent& /*event*/) {
    classes_without_input_hooks()[&typeid(*this)] |= hook_bit(false);
    _stop_listening(false);
}

void Node::_unhandled_input(InputEvent& /*event*/) {
    classes_without_input_hooks()[&typeid(*this)] |= hook_bit(true);
    _stop_listening(true);
}

void Node::_stop_listening(bool unhandled) {
    bool& unused = unhandled ? _unhandled_unused : _input_unused;
    if (unused) return;
    unused = true;
    for (Node* n = this; n; n = n->_parent)
        if (--(unhandled ? n->_unhandled_listeners : n->_input_listeners) == 0 && n->_parent)
            listening_child_gone(n->_parent->_listening_children.get(), unhandled ? 1 : 0, n);
}

uint8_t Node::_known_default_input_hooks() const {
    // Known from the class itself when its QM_CLASS line is its own; from nodes of its class seen before
    // otherwise.
    uint8_t hooks = 0;
    const std::type_info& mine = typeid(*this);
    if (_class_default_input_hooks(hooks) == mine) return hooks;
    const auto& classes = classes_without_input_hooks();
    const auto it = classes.find(&mine);
    return it == classes.end() ? 0 : it->second;
}

void Node::_learn_listening_from_class(bool unhandled) {
    if (unhandled ? _unhandled_unused : _input_unused) return;
    if ((_known_default_input_hooks() & hook_bit(unhandled)) != 0) _stop_listening(unhandled);
}

void Node::_learn_listening_from_class() {
    if (_input_unused && _unhandled_unused) return;
    const uint8_t hooks = _known_default_input_hooks();
    if ((hooks & hook_bit(false)) != 0) _stop_listening(false);
    if ((hooks & hook_bit(true)) != 0) _stop_listening(true);
}

void Node::_count_listeners_above(const Node* child, bool joined) {
    const uint32_t input = child->_input_listeners, unhandled = child->_unhandled_listeners;
    if ((input | unhandled) == 0) return;
    for (Node* n = this; n; n = n->_parent) {
        // A count that rises from or falls to zero changes the parent's lists of listening children.
        const bool input_was = n->_input_listeners != 0, unhandled_was = n->_unhandled_listeners != 0;
        if (joined) {
            n->_input_listeners += input;
            n->_unhandled_listeners += unhandled;
        } else {
            n->_input_listeners -= input;
            n->_unhandled_listeners -= unhandled;
        }
        if (n->_parent) {
            ListeningChildren* lists = n->_parent->_listening_children.get();
            if (input_was != (n->_input_listeners != 0)) listening_child_count_changed(lists, 0, n, !input_was);
            if (unhandled_was != (n->_unhandled_listeners != 0))
                listening_child_count_changed(lists, 1, n, !unhandled_was);
        }
    }
}

const std::vector<Node*>& Node::_listening_children_of(bool unhandled) {
    if (!_listening_children) _listening_children = std::make_unique<ListeningChildren>();
    const int pass = unhandled ? 1 : 0;
    std::vector<Node*>& list = _listening_children->children[pass];
    if (!_listening_children->valid[pass]) {
        list.clear();
        for (const auto& c : _children)
            if ((unhandled ? c->_unhandled_listeners : c->_input_listeners) != 0) list.push_back(c.get());
        _listening_children->valid[pass] = true;
    }
    return list;
}

Node::~Node() {
    // Children go first, deepest first, so none of them sees a half-destroyed parent.
    while (!_children.empty()) {
        std::unique_ptr<Node> last = std::move(_children.back());
        _children.pop_back();
        last->_parent = nullptr;
        last.reset();
    }
    if (_tree) {
        // Deleted without leaving the tree first (tree teardown): drop the bookkeeping quietly.
        _tree->_groups_exit(this);
        if (_in_process_list || _in_physics_list) _tree->_invalidate_process_lists();
        _tree = nullptr;
    }
}

void Node::_invalidate_global_transform() {
    if (is_kind(KIND_CANVAS_ITEM)) {
        if (!_global_xform_valid) return;
        _global_xform_valid = false;
        _global_transform_invalidated();
    }
    if (_xform_children.empty()) return;
    // The entries there are now; a hook that works a transform out again lists its node anew behind them.
    const size_t listed = _xform_children.size();
    for (size_t i = 0; i < listed; ++i) {
        Node* c = _xform_children[i];
        c->_xform_listed = false;
        c->_invalidate_global_transform();
    }
    _xform_children.erase(_xform_children.begin(), _xform_children.begin() + std::ptrdiff_t(listed));
}

void Node::_unlist_from_parent_xform() {
    if (!_xform_listed || !_parent) return;
    _xform_listed = false;
    auto& list = _parent->_xform_children;
    if (auto it = std::find(list.begin(), list.end(), this); it != list.end()) list.erase(it);
}

ChildViewList& Node::_make_child_views() {
    if (!_child_views) {
        _child_views = std::make_unique<ChildViewList>();
        _child_views->entries.reserve(_children.size());
        for (const auto& c : _children) _child_view_added(c.get());
    }
    return *_child_views;
}

void Node::_child_view_changed(uint32_t slot) {
    ChildViewList::Entry& e = _child_views->entries[slot];
    if (e.state != ChildViewList::State::HOLE) e.state = ChildViewList::State::WALK;
}

void Node::_child_view_added(Node* child) {
    child->_view_slot = uint32_t(_child_views->entries.size());
    _child_views->entries.push_back({child, Rect2(), 0, 0, ChildViewList::State::WALK});
}

void Node::_child_view_removed(Node* child) {
    ChildViewList& list = *_child_views;
    if (child->_view_slot == NO_VIEW_SLOT) return;
    ChildViewList::Entry& e = list.entries[child->_view_slot];
    e.child = nullptr;
    e.state = ChildViewList::State::HOLE;
    child->_view_slot = NO_VIEW_SLOT;
    if (++list.holes <= 32 || list.holes * 2 <= list.entries.size()) return;
    // Closing the holes moves the entries: each child learns its new place.
    size_t out = 0;
    for (const ChildViewList::Entry& kept : list.entries) {
        if (kept.state == ChildViewList::State::HOLE) continue;
        kept.child->_view_slot = uint32_t(out);
        list.entries[out++] = kept;
    }
    list.entries.resize(out);
    list.holes = 0;
    ++list.generation;
}

void Node::_drop_child_views() {
    if (!_child_views) return;
    for (const auto& c : _children) c->_view_slot = NO_VIEW_SLOT;
    _child_views.reset();
}

void Node::set_name(std::string name) {
    if (name.empty()) name = get_class();
    for (char& c : name)
        if (c == '/' || c == ':' || c == '@' || c == '%' || c == '"') c = '_';
    if (name == _name) return;
    if (_parent) {
        // Names are unique among siblings.
        auto* index = _parent->_extras ? _parent->_extras->by_name.get() : nullptr;
        if (index) index->erase(_name);
        _name.clear(); // not a clash with itself
        name = _parent->_unique_child_name(name);
        if (index) (*index)[name] = this;
    }
    _name = std::move(name);
    renamed.emit();
}

std::string Node::_unique_child_name(const std::string& base) const {
    if (_child_named(base) == nullptr) return base;
    int& next = _extra().next_suffix[base];
    if (next < 2) next = 2;
    for (;; ++next) {
        std::string candidate = base + std::to_string(next);
        if (_child_named(candidate) == nullptr) {
            ++next;
            return candidate;
        }
    }
}

std::string Node::get_path() const {
    if (!_tree) return "";
    std::vector<const Node*> chain;
    for (const Node* n = this; n; n = n->_parent) chain.push_back(n);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) out += "/" + (*it)->_name;
    return out;
}

std::vector<Node*> Node::get_children() const {
    std::vector<Node*> out;
    out.reserve(_children.size());
    for (const auto& c : _children) out.push_back(c.get());
    return out;
}

int Node::get_index() const {
    if (!_parent) return -1;
    for (size_t i = 0; i < _parent->_children.size(); ++i)
        if (_parent->_children[i].get() == this) return int(i);
    return -1;
}

Node* Node::add_child(std::unique_ptr<Node> child) {
    if (!child) return nullptr;
    if (child->_parent) {
        push_error("Node: add_child of a node that already has a parent: " + child->_name);
        return nullptr;
    }
    if (child.get() == this || child->is_ancestor_of(this)) {
        push_error("Node: add_child would make a cycle: " + child->_name);
        return nullptr;
    }
    Node* raw = child.get();
    // Known from its class before it counts above: a fresh prop of a kind already seen adds no listener.
    raw->_learn_listening_from_class();
    raw->_name = _unique_child_name(raw->_name.empty() ? raw->get_class() : raw->_name);
    raw->_parent = this;
    _children.push_back(std::move(child));
    if (_extras && _extras->by_name) {
        (*_extras->by_name)[raw->_name] = raw;
    } else if (_children.size() >= NAME_INDEX_FROM) {
        auto index = std::make_unique<std::unordered_map<std::string, Node*, NameHash, std::equal_to<>>>();
        index->reserve(_children.size() * 2);
        for (const auto& c : _children) (*index)[c->_name] = c.get();
        _extra().by_name = std::move(index);
    }
    if (_listening_children) {
        for (int pass = 0; pass < 2; ++pass)
            if (_listening_children->valid[pass] &&
                (pass == 1 ? raw->_unhandled_listeners : raw->_input_listeners) != 0)
                _listening_children->children[pass].push_back(raw);
    } else if (_children.size() >= LISTENING_CHILDREN_FROM) {
        // The lists are made as the level builds, once the children reach the count the passes use them
        // from, rather than by the first key after the level loaded.
        (void)_listening_children_of(false);
        (void)_listening_children_of(true);
    }
    _count_listeners_above(raw, true);
    if (_child_views) _child_view_added(raw);
    _mark_draw_bounds_dirty();
    raw->_invalidate_global_transform();
    raw->_invalidate_process_mode();
    if (_tree) {
        raw->_propagate_enter_tree(_tree);
        child_entered_tree.emit(raw);
        if (is_instance_valid(raw) && raw->_tree) raw->_propagate_ready();
    }
    return raw;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
    if (!child || child->_parent != this) {
        push_error("Node: remove_child of a node that is not a child");
        return nullptr;
    }
    if (_tree) {
        child_exiting_tree.emit(child);
        child->_propagate_exit_tree();
    }
    // From the back: the newest children (a pool's last parked prop) leave first most often.
    auto rit = std::find_if(_children.rbegin(), _children.rend(), [&](const auto& c) { return c.get() == child; });
    if (rit == _children.rend()) return nullptr; // removed by a handler meanwhile
    auto it = std::prev(rit.base());
    std::unique_ptr<Node> out = std::move(*it);
    _children.erase(it);
    for (int pass = 0; pass < 2; ++pass)
        if ((pass == 1 ? out->_unhandled_listeners : out->_input_listeners) != 0)
            listening_child_gone(_listening_children.get(), pass, out.get());
    _count_listeners_above(out.get(), false);
    if (_child_views) _child_view_removed(out.get());
    if (_extras && _extras->by_name) _extras->by_name->erase(out->_name);
    out->_unlist_from_parent_xform();
    out->_parent = nullptr;
    _mark_draw_bounds_dirty();
    out->_invalidate_global_transform();
    out->_invalidate_process_mode();
    return out;
}

void Node::move_child(Node* child, int to_index) {
    if (!child || child->_parent != this) return;
    int from = child->get_index();
    int n = int(_children.size());
    if (to_index < 0) to_index += n;
    to_index = std::clamp(to_index, 0, n - 1);
    if (from == to_index) return;
    std::unique_ptr<Node> moving = std::move(_children[size_t(from)]);
    _children.erase(_children.begin() + from);
    _children.insert(_children.begin() + to_index, std::move(moving));
    _listening_child_changed(child);
    // The list follows the children's order; it is made afresh when next needed.
    _drop_child_views();
    _mark_draw_bounds_dirty();
    // The tree's lists hold their nodes in tree order: only a branch holding one of them can reorder them.
    // A branch without any (fresh drawables, say) leaves them as they are, and one that entered since the
    // last step joins at their end either way.
    auto listed = [](const auto& self, const Node* n) -> bool {
        if (n->_in_process_list || n->_in_physics_list) return true;
        for (const auto& c : n->_children)
            if (self(self, c.get())) return true;
        return false;
    };
    if (_tree && listed(listed, child)) _tree->_invalidate_process_lists();
    child_order_changed.emit();
}

void Node::reparent(Node* new_parent, bool keep_global_transform) {
    if (!new_parent || !_parent || new_parent == _parent) return;
    if (keep_global_transform) _reparent_keep_transform(new_parent);
    std::unique_ptr<Node> self = _parent->remove_child(this);
    if (self) new_parent->add_child(std::move(self));
}

bool Node::is_ancestor_of(const Node* other) const {
    for (const Node* n = other ? other->_parent : nullptr; n; n = n->_parent)
        if (n == this) return true;
    return false;
}

Node* Node::get_node_or_null(std::string_view path) const {
    const Node* current = this;
    if (path.empty()) return nullptr;
    if (path[0] == '/') {
        if (!_tree) return nullptr;
        current = nullptr;
        path.remove_prefix(1);
        // First segment names the root.
        size_t slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        Node* root = _tree->get_root();
        if (first != root->get_name()) return nullptr;
        current = root;
        if (slash == std::string_view::npos) return const_cast<Node*>(current);
        path.remove_prefix(slash + 1);
    }
    while (!path.empty() && current) {
        size_t slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        if (seg == "..") {
            current = current->_parent;
        } else if (seg == "." || seg.empty()) {
            // stay
        } else if (seg[0] == '%') {
            // Scene-unique name: first descendant of the owning instance with that name.
            const Node* scope = current->get_owner() ? current->get_owner() : current;
            current = scope->find_child(seg.substr(1), true);
        } else {
            current = current->_child_named(seg);
        }
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Node*>(current);
}

Node* Node::get_node(std::string_view path) const {
    Node* n = get_node_or_null(path);
    if (!n) push_error("Node: node not found: " + std::string(path) + " (from " + _name + ")");
    return n;
}

Node* Node::find_child(std::string_view name, bool recursive) const {
    if (Node* found = _child_named(name)) return found;
    if (recursive)
        for (const auto& c : _children)
            if (Node* found = c->find_child(name, true)) return found;
    return nullptr;
}

void Node::add_to_group(const std::string& group) {
    if (is_in_group(group)) return;
    GroupSlot slot;
    if (_tree) {
        // In the tree the slots are the tree's: a group just left is joined again without a lookup.
        slot.group = _last_left_group != nullptr && *_last_left_group->name == group ? _last_left_group
                                                                                     : _tree->_group_named(group);
    }
    _groups.push_back(group);
    _group_slots.push_back(slot);
    if (_tree) _tree->_group_join(*_group_slots.back().group, this, _group_slots.back().index);
}

void Node::remove_from_group(const std::string& group) {
    auto it = std::find(_groups.begin(), _groups.end(), group);
    if (it == _groups.end()) return;
    const auto at = size_t(it - _groups.begin());
    GroupSlot slot = _group_slots[at];
    _groups.erase(it);
    _group_slots.erase(_group_slots.begin() + std::ptrdiff_t(at));
    if (slot.group == nullptr) return;
    if (_tree) _tree->_group_leave(*slot.group, slot.index);
    _last_left_group = slot.group;
}

bool Node::is_in_group(const std::string& group) const {
    return std::find(_groups.begin(), _groups.end(), group) != _groups.end();
}

void Node::set_meta(std::string_view name, Variant value) {
    if (value.is_nil() && !_extras) return;
    auto& meta = _extra().meta;
    auto it = std::find_if(meta.begin(), meta.end(), [name](const auto& e) { return e.first == name; });
    if (value.is_nil()) {
        if (it != meta.end()) meta.erase(it);
    } else if (it != meta.end()) {
        it->second = std::move(value);
    } else {
        meta.emplace_back(std::string(name), std::move(value));
    }
}

const Variant* Node::find_meta(std::string_view name) const {
    if (!_extras) return nullptr;
    for (const auto& e : _extras->meta)
        if (e.first == name) return &e.second;
    return nullptr;
}

Variant Node::get_meta(std::string_view name, const Variant& def) const {
    const Variant* v = find_meta(name);
    return v != nullptr ? *v : def;
}

void Node::set_process_mode(ProcessMode mode) {
    if (_process_mode == mode) return;
    const ProcessMode before = _effective_process_mode();
    _process_mode = mode;
    const ProcessMode after = mode != PROCESS_MODE_INHERIT ? mode
                              : _parent                    ? _parent->_effective_process_mode()
                                                           : PROCESS_MODE_INHERIT;
    // The same effective mode (INHERIT to PAUSABLE under a pausable parent...) changes nothing here or below.
    if (after == before) return;
    // Only this node and the INHERIT nodes that lean on it change; a node below with its own mode
    // keeps it, and so does everything under it. All of them are fresh before the first is told.
    _set_effective_process_mode(after);
    if (_tree) _propagate_process_mode_changed();
}

Node::ProcessMode Node::_effective_process_mode() const {
    if (_mode_cache == MODE_STALE) {
        _mode_cache = uint8_t(_process_mode != PROCESS_MODE_INHERIT ? _process_mode
                              : _parent                             ? _parent->_effective_process_mode()
                                                                    : PROCESS_MODE_INHERIT);
    }
    return ProcessMode(_mode_cache);
}

void Node::_set_effective_process_mode(ProcessMode mode) {
    _mode_cache = uint8_t(mode);
    for (const auto& c : _children)
        if (c->_process_mode == PROCESS_MODE_INHERIT) c->_set_effective_process_mode(mode);
}

void Node::_invalidate_process_mode() {
    // A node with its own mode does not lean on the nodes above. A node whose cache is already stale
    // has every cache below it that leans on it stale too.
    if (_process_mode != PROCESS_MODE_INHERIT || _mode_cache == MODE_STALE) return;
    _mode_cache = MODE_STALE;
    for (const auto& c : _children) c->_invalidate_process_mode();
}

bool Node::can_process() const {
    if (!_tree) return false;
    bool paused = _tree->is_paused();
    switch (_effective_process_mode()) {
    case PROCESS_MODE_DISABLED: return false;
    case PROCESS_MODE_ALWAYS: return true;
    case PROCESS_MODE_PAUSABLE: return !paused;
    case PROCESS_MODE_WHEN_PAUSED: return paused;
    case PROCESS_MODE_INHERIT: break;
    }
    return !paused;
}

void Node::set_process(bool enabled) {
    if (_process_enabled == enabled) return;
    _process_enabled = enabled;
    // A disabled node keeps its entry (the loop skips it); an enabled one joins the lists at the next step.
    if (_tree && enabled) _tree->_node_entered(this);
}

void Node::_hook_unused(bool physics) {
    (physics ? _physics_unused : _process_unused) = true;
    // Its entry is stale from now on: the tree drops it once enough piled up.
    if (_tree && (physics ? _in_physics_list : _in_process_list)) _tree->_note_stale_entry();
}

void Node::_rest_process(bool physics) {
    if (_tree) _tree->_rest_running_entry(this, physics);
}

void Node::_wake_process(bool physics) {
    if (_tree) _tree->_wake_entry(this, physics);
}

void Node::set_physics_process(bool enabled) {
    if (_physics_enabled == enabled) return;
    _physics_enabled = enabled;
    if (_tree && enabled) _tree->_node_entered(this);
}

void Node::set_process_priority(int priority) {
    if (_process_priority == priority) return;
    _process_priority = priority;
    if (_tree) _tree->_invalidate_process_lists();
}

void Node::queue_free() {
    if (_queued_for_deletion) return;
    _queued_for_deletion = true;
    for (auto& c : _children) c->_queued_for_deletion = true;
    SceneTree* tree = _tree ? _tree : SceneTree::get_singleton();
    if (tree) tree->_queue_delete(this);
}

Ref<Tween> Node::create_tween() {
    SceneTree* tree = _tree ? _tree : SceneTree::get_singleton();
    if (!tree) {
        push_error("Node: create_tween needs a scene tree");
        return std::make_shared<Tween>();
    }
    Ref<Tween> t = tree->create_tween();
    t->bind_node(this);
    return t;
}

void Node::_propagate_enter_tree(SceneTree* tree) {
    _tree = tree;
    tree->_groups_enter(this);
    tree->_node_entered(this);
    ObjectID self = get_instance_id();
    _enter_tree();
    if (!ObjectDB::is_valid(self)) return;
    tree_entered.emit();
    if (!ObjectDB::is_valid(self)) return;
    if (NodeKindSignals* watched = node_kind_watch::find(tree); watched && is_kind(watched->kinds)) {
        watched->added.emit(this);
        if (!ObjectDB::is_valid(self) || _tree != tree) return;
    }
    tree->node_added.emit(this);
    if (!ObjectDB::is_valid(self) || _tree != tree) return;
    // The children as they stand now: handlers may add, move or free children while we walk.
    if (!_children.empty()) {
        std::vector<WeakRef<Node>>& list = walk_list();
        const size_t base = walk_push(list, _children, false);
        for (size_t i = base, end = list.size(); i < end; ++i)
            if (Node* c = list[i].get(); c && c->_parent == this && !c->_tree) c->_propagate_enter_tree(tree);
        list.resize(base);
    }
    if (!_ready_done) _ready_pending = true;
}

void Node::_propagate_ready() {
    if (!_children.empty()) {
        std::vector<WeakRef<Node>>& list = walk_list();
        const size_t base = walk_push(list, _children, false);
        for (size_t i = base, end = list.size(); i < end; ++i)
            if (Node* c = list[i].get(); c && c->_tree) c->_propagate_ready();
        list.resize(base);
    }
    if (_ready_pending && _tree) {
        _ready_pending = false;
        _ready_done = true;
        ObjectID self = get_instance_id();
        _ready();
        if (ObjectDB::is_valid(self)) ready.emit();
    }
}

void Node::_propagate_exit_tree() {
    if (!_tree) return;
    ObjectID self = get_instance_id();
    tree_exiting.emit();
    if (!ObjectDB::is_valid(self)) return;
    // Last child first, as they stood once this node's handlers ran.
    if (!_children.empty()) {
        std::vector<WeakRef<Node>>& list = walk_list();
        const size_t base = walk_push(list, _children, true);
        for (size_t i = base, end = list.size(); i < end; ++i)
            if (Node* c = list[i].get()) c->_propagate_exit_tree();
        list.resize(base);
    }
    SceneTree* tree = _tree;
    _exit_tree();
    if (!ObjectDB::is_valid(self)) return;
    tree->_node_exiting(this);
    tree->_groups_exit(this);
    _tree = nullptr;
    _ready_pending = false;
    if (NodeKindSignals* watched = node_kind_watch::find(tree); watched && is_kind(watched->kinds)) {
        watched->removed.emit(this);
        if (!ObjectDB::is_valid(self)) return;
    }
    tree->node_removed.emit(this);
    if (ObjectDB::is_valid(self)) tree_exited.emit();
}

void Node::_propagate_process_mode_changed() {
    _process_state_changed();
    for (const auto& c : _children)
        if (c->_process_mode == PROCESS_MODE_INHERIT) c->_propagate_process_mode_changed();
}
