#include "engine/scene/scene_tree.hpp"

#include <algorithm>

#include "engine/core/deferred.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/scene/input_event.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/node_kind_watch.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/tween.hpp"

namespace {
// The live trees, oldest first: the newest is the singleton. Trees may end in any order (a test's
// second tree can outlive the first), so each leaves the list wherever it stands.
std::vector<SceneTree*>& live_trees() {
    static std::vector<SceneTree*> trees;
    return trees;
}
} // namespace

SceneTree::SceneTree() {
    static uint64_t serials = 0;
    _serial = ++serials;
    live_trees().push_back(this);
    _root = std::make_unique<Node>();
    _root->set_name("root");
    _root->set_process_mode(Node::PROCESS_MODE_PAUSABLE);
    _root->_learn_listening_from_class();
    _root->_propagate_enter_tree(this);
    _root->_propagate_ready();
}

SceneTree::~SceneTree() {
    _root->_propagate_exit_tree();
    _root.reset();
    _timers.clear();
    _tweens.clear();
    MessageQueue::clear();
    std::erase(live_trees(), this);
    // After the root: its nodes' leaving is still heard. A later tree made at this address starts unwatched.
    node_kind_watch::forget(this);
}

namespace {
struct KindWatchEntry {
    const SceneTree* tree;
    std::unique_ptr<NodeKindSignals> signals;
};
// A tree or two at a time: a short list, and the last tree asked about answered without a search (every
// node entering or leaving asks).
std::vector<KindWatchEntry>& kind_watches() {
    static std::vector<KindWatchEntry> entries;
    return entries;
}
const SceneTree* g_kind_watch_last_tree = nullptr;
NodeKindSignals* g_kind_watch_last = nullptr;
} // namespace

NodeKindSignals& node_kind_watch::watch(SceneTree* tree, uint16_t kinds) {
    NodeKindSignals* signals = find(tree);
    if (signals == nullptr) {
        kind_watches().push_back({tree, std::make_unique<NodeKindSignals>()});
        signals = kind_watches().back().signals.get();
        g_kind_watch_last_tree = tree;
        g_kind_watch_last = signals;
    }
    signals->kinds = uint16_t(signals->kinds | kinds);
    return *signals;
}

NodeKindSignals* node_kind_watch::find(const SceneTree* tree) {
    if (tree == g_kind_watch_last_tree) return g_kind_watch_last;
    NodeKindSignals* found = nullptr;
    for (const KindWatchEntry& e : kind_watches())
        if (e.tree == tree) found = e.signals.get();
    g_kind_watch_last_tree = tree;
    g_kind_watch_last = found;
    return found;
}

void node_kind_watch::forget(const SceneTree* tree) {
    std::erase_if(kind_watches(), [tree](const KindWatchEntry& e) { return e.tree == tree; });
    g_kind_watch_last_tree = nullptr;
    g_kind_watch_last = nullptr;
}

SceneTree* SceneTree::get_singleton() { return live_trees().empty() ? nullptr : live_trees().back(); }

void SceneTree::set_paused(bool paused) {
    if (_paused == paused) return;
    _paused = paused;
    // Only the nodes that watch the pause are told; a handler may free or add nodes meanwhile.
    auto it = _groups.find(Node::PAUSE_WATCH_GROUP);
    if (it != _groups.end() && it->second.live > 0) {
        std::vector<ObjectID> watchers;
        watchers.reserve(it->second.live);
        for (Node* n : it->second.members)
            if (n != nullptr) watchers.push_back(n->get_instance_id());
        for (ObjectID id : watchers)
            if (auto* n = dynamic_cast<Node*>(ObjectDB::get_instance(id)); n != nullptr && n->_tree == this)
                n->_process_state_changed();
    }
    pause_changed.emit(paused);
}

std::vector<Node*> SceneTree::get_nodes_in_group(const std::string& group) const {
    auto it = _groups.find(group);
    if (it == _groups.end()) return {};
    std::vector<Node*> out;
    out.reserve(it->second.live);
    for (Node* n : it->second.members)
        if (n != nullptr) out.push_back(n);
    return out;
}

const std::vector<Node*>& SceneTree::get_group_members(const std::string& group) const {
    static const std::vector<Node*> none;
    auto it = _groups.find(group);
    if (it == _groups.end()) return none;
    // Handed out without holes: closing them costs one pass, and only after members left.
    SceneTreeGroup& g = const_cast<SceneTreeGroup&>(it->second);
    if (g.holes > 0) const_cast<SceneTree*>(this)->_compact_group(g);
    return g.members;
}

Node* SceneTree::get_first_node_in_group(const std::string& group) const {
    auto it = _groups.find(group);
    if (it == _groups.end()) return nullptr;
    for (Node* n : it->second.members)
        if (n != nullptr) return n;
    return nullptr;
}

bool SceneTree::has_group(const std::string& group) const {
    auto it = _groups.find(group);
    return it != _groups.end() && it->second.live > 0;
}

void SceneTree::_compact_group(SceneTreeGroup& group) {
    size_t out = 0;
    for (Node* n : group.members) {
        if (n == nullptr) continue;
        // The member's own slot for this group learns its new place (a node is in a few groups at most).
        for (Node::GroupSlot& slot : n->_group_slots)
            if (slot.group == &group) {
                slot.index = out;
                break;
            }
        group.members[out++] = n;
    }
    group.members.resize(out);
    group.holes = 0;
}

void SceneTree::call_group(const std::string& group, const std::function<void(Node*)>& fn) {
    std::vector<WeakRef<Node>> members;
    for (Node* n : get_nodes_in_group(group)) members.emplace_back(n);
    for (auto& m : members)
        if (Node* n = m.get()) fn(n);
}

void SceneTree::call_deferred(std::function<void()> fn) { MessageQueue::push(std::move(fn)); }

Ref<SceneTreeTimer> SceneTree::create_timer(double seconds, bool process_always, bool process_in_physics,
                                            bool ignore_time_scale) {
    auto t = std::make_shared<SceneTreeTimer>();
    t->_time_left = seconds;
    t->_process_always = process_always;
    t->_process_in_physics = process_in_physics;
    t->_ignore_time_scale = ignore_time_scale;
    _timers.push_back(t);
    return t;
}

Ref<Tween> SceneTree::create_tween() {
    auto t = std::make_shared<Tween>();
    _tweens.push_back(t);
    return t;
}

void SceneTree::_rebuild_process_lists() {
    for (const Entry& e : _process_list)
        if (ObjectDB::is_valid(e.id)) e.node->_in_process_list = false;
    for (const Entry& e : _physics_list)
        if (ObjectDB::is_valid(e.id)) e.node->_in_physics_list = false;
    _pending_entries.clear();
    _stale_entries = 0;
    _process_list.clear();
    _physics_list.clear();
    // Pre-order walk gives tree order; a stable sort by priority keeps it among equals.
    std::vector<Node*> stack{_root.get()};
    std::vector<Node*> order;
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        order.push_back(n);
        for (auto it = n->_children.rbegin(); it != n->_children.rend(); ++it) stack.push_back(it->get());
    }
    for (Node* n : order) {
        if (n->_process_enabled && !n->_process_unused) {
            _process_list.push_back({n, n->get_instance_id()});
            n->_in_process_list = true;
        }
        if (n->_physics_enabled && !n->_physics_unused) {
            _physics_list.push_back({n, n->get_instance_id()});
            n->_in_physics_list = true;
        }
    }
    auto by_priority = [](const Entry& a, const Entry& b) {
        return a.node->_process_priority < b.node->_process_priority;
    };
    std::stable_sort(_process_list.begin(), _process_list.end(), by_priority);
    std::stable_sort(_physics_list.begin(), _physics_list.end(), by_priority);
    _lists_dirty = false;
    // Every entry is new and runs its hook again (a hook with nothing to do rests again at once).
    _relist_resting();
}

void SceneTree::_relist_resting() {
    for (int physics = 0; physics < 2; ++physics) {
        _resting[physics].clear();
        const std::vector<Entry>& list = physics ? _physics_list : _process_list;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].resting) _resting[physics][list[i].node] = i;
    }
}

void SceneTree::_rest_running_entry(const Node* node, bool physics) {
    if (node == nullptr || node != _running_node || physics != _running_physics) return;
    std::vector<Entry>& list = physics ? _physics_list : _process_list;
    if (_running_index >= list.size() || list[_running_index].node != node) return;
    list[_running_index].resting = true;
    _resting[physics ? 1 : 0][node] = _running_index;
}

void SceneTree::_wake_entry(const Node* node, bool physics) {
    auto& resting = _resting[physics ? 1 : 0];
    if (resting.empty()) return;
    const auto it = resting.find(node);
    if (it == resting.end()) return;
    std::vector<Entry>& list = physics ? _physics_list : _process_list;
    if (it->second < list.size() && list[it->second].node == node) list[it->second].resting = false;
    resting.erase(it);
}

void SceneTree::_sync_process_lists() {
    if (_lists_dirty) {
        _rebuild_process_lists();
        return;
    }
    for (const Entry& p : _pending_entries) {
        if (!ObjectDB::is_valid(p.id)) continue;
        Node* n = p.node;
        if (n->_tree != this) continue;
        if (n->_process_enabled && !n->_process_unused && !n->_in_process_list) {
            _process_list.push_back(p);
            n->_in_process_list = true;
        }
        if (n->_physics_enabled && !n->_physics_unused && !n->_in_physics_list) {
            _physics_list.push_back(p);
            n->_in_physics_list = true;
        }
    }
    _pending_entries.clear();
    if (_stale_entries > 64 && _stale_entries * 4 > _process_list.size() + _physics_list.size())
        _compact_process_lists();
}

void SceneTree::_compact_process_lists() {
    auto drop = [](std::vector<Entry>& list, bool physics) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [physics](const Entry& e) {
                                      if (!ObjectDB::is_valid(e.id)) return true;
                                      Node* n = e.node;
                                      const bool keep =
                                          n->_tree != nullptr && (physics ? n->_physics_enabled && !n->_physics_unused
                                                                          : n->_process_enabled && !n->_process_unused);
                                      if (!keep) (physics ? n->_in_physics_list : n->_in_process_list) = false;
                                      return !keep;
                                  }),
                   list.end());
    };
    drop(_process_list, false);
    drop(_physics_list, true);
    _stale_entries = 0;
    _relist_resting();
}

void SceneTree::_update_timers(double delta, double real_delta, bool physics) {
    if (_timers.empty()) return;
    std::vector<Ref<SceneTreeTimer>> fired;
    for (auto& t : _timers) {
        if (t->_done || t->_process_in_physics != physics) continue;
        if (_paused && !t->_process_always) continue;
        t->_time_left -= t->_ignore_time_scale ? real_delta : delta;
        if (t->_time_left <= 1e-9) {
            t->_time_left = 0.0;
            t->_done = true;
            fired.push_back(t);
        }
    }
    _timers.erase(std::remove_if(_timers.begin(), _timers.end(), [](const auto& t) { return t->_done; }),
                  _timers.end());
    for (auto& t : fired) t->timeout.emit();
}

void SceneTree::_update_tweens(double delta, double real_delta, bool physics) {
    if (_tweens.empty()) return;
    // The tweens there were when the step began: callbacks may create tweens (they wait for the next
    // step), which may move the list, so each is held by its own reference while it steps.
    const size_t count = _tweens.size();
    for (size_t i = 0; i < count; ++i) {
        const Ref<Tween> t = _tweens[i];
        bool in_physics = t->get_process_mode() == Tween::TWEEN_PROCESS_PHYSICS;
        if (in_physics != physics || !t->is_valid()) continue;
        if (!t->should_process(_paused)) continue;
        t->step(t->ignores_time_scale() ? real_delta : delta);
    }
    _tweens.erase(std::remove_if(_tweens.begin(), _tweens.end(), [](const auto& t) { return !t->is_valid(); }),
                  _tweens.end());
}

void SceneTree::_physics_step() {
    _sync_process_lists();
    _in_physics = true;
    double delta = PHYSICS_DELTA;
    // The list is only rebuilt at the start of a step, so indexing it stays valid while nodes come and go.
    for (size_t i = 0; i < _physics_list.size(); ++i) {
        const Entry e = _physics_list[i];
        if (e.resting) continue; // read without the node
        if (!ObjectDB::is_valid(e.id) || !e.node->_physics_enabled || !e.node->_tree) continue;
        if (!e.node->can_process()) continue;
        // A hook with nothing to do says so itself (Node::_rest_process, or the default hook counting its
        // entry stale): the loop reads nothing of the node after the call, which would be one more cache
        // line a node each frame.
        _running_node = e.node;
        _running_index = i;
        _running_physics = true;
        e.node->_physics_process(delta);
        _running_node = nullptr;
    }
    for (size_t i = 0; i < _physics_hooks.size(); ++i) _physics_hooks[i].step(delta);
    _update_timers(delta, delta / (_time_scale > 0 ? _time_scale : 1.0), true);
    _update_tweens(delta, delta / (_time_scale > 0 ? _time_scale : 1.0), true);
    physics_frame.emit();
    _in_physics = false;
    ++_physics_frames;
    MessageQueue::flush();
}

void SceneTree::_process_step(double delta, double real_delta) {
    _sync_process_lists();
    for (size_t i = 0; i < _process_list.size(); ++i) {
        const Entry e = _process_list[i];
        if (e.resting) continue;
        if (!ObjectDB::is_valid(e.id) || !e.node->_process_enabled || !e.node->_tree) continue;
        if (!e.node->can_process()) continue;
        _running_node = e.node;
        _running_index = i;
        _running_physics = false;
        e.node->_process(delta);
        _running_node = nullptr;
    }
    for (size_t i = 0; i < _process_hooks.size(); ++i) _process_hooks[i].step(delta);
    _update_timers(delta, real_delta, false);
    _update_tweens(delta, real_delta, false);
    process_frame.emit();
}

void SceneTree::iteration(double delta) {
    if (delta < 0) delta = 0;
    _in_frame = true;
    double scaled = delta * _time_scale;
    _physics_accum += scaled;
    int steps = 0;
    while (_physics_accum + 1e-9 >= PHYSICS_DELTA && steps < MAX_PHYSICS_STEPS_PER_FRAME) {
        _physics_accum -= PHYSICS_DELTA;
        _physics_step();
        ++steps;
    }
    if (steps == MAX_PHYSICS_STEPS_PER_FRAME && _physics_accum > PHYSICS_DELTA) _physics_accum = 0.0;
    if (_physics_accum < 0) _physics_accum = 0;
    _process_step(scaled, delta);
    ++_process_frames;
    _in_frame = false;
    for (size_t i = 0; i < _end_hooks.size(); ++i) _end_hooks[i].end();
    flush_end_of_frame();
}

void SceneTree::flush_end_of_frame() {
    // Deferred calls may queue deletions and deletions may queue calls (exit handlers): run both until quiet.
    for (int guard = 0; guard < 64; ++guard) {
        size_t ran = MessageQueue::flush();
        bool deleted = !_delete_queue.empty();
        _flush_deletions();
        if (ran == 0 && !deleted) break;
    }
}

void SceneTree::step(int frames, double delta) {
    for (int i = 0; i < frames && !_quit; ++i) {
        if (Time::is_virtual_clock() && delta > 0.0) {
            _virtual_stepped_sec += delta;
            const auto total = uint64_t(_virtual_stepped_sec * 1e6 + 0.5);
            Time::advance_virtual_usec(total - std::min(total, _virtual_given_usec));
            _virtual_given_usec = std::max(total, _virtual_given_usec);
        }
        iteration(delta);
    }
}

void SceneTree::advance(double seconds) {
    int frames = int(seconds * 60.0 + 0.5);
    step(frames, 1.0 / 60.0);
}

void SceneTree::_queue_delete(Node* node) { _delete_queue.push_back(node->get_instance_id()); }

void SceneTree::_flush_deletions() {
    while (!_delete_queue.empty()) {
        std::vector<ObjectID> batch;
        batch.swap(_delete_queue);
        for (ObjectID id : batch) {
            Node* n = object_from_id<Node>(id);
            if (!n) continue; // already gone with its parent
            if (n == _root.get()) {
                push_error("SceneTree: the root cannot be freed");
                continue;
            }
            if (Node* parent = n->get_parent()) {
                std::unique_ptr<Node> owned = parent->remove_child(n);
                owned.reset();
            }
            // A parentless node is owned by whoever made it; it stays marked for deletion.
        }
    }
}

void SceneTree::_node_entered(Node* node) {
    // A node that entered (or was enabled) joins at the end of the lists at the next step, in the order
    // of entering (a parent before its children); a priority other than 0 needs the sorted rebuild. One
    // that cannot land in a list (props whose default hooks already ran once) is not even noted.
    if (_lists_dirty || !node->_wants_process_lists()) return;
    if (node->_process_priority != 0) {
        _lists_dirty = true;
        return;
    }
    _pending_entries.push_back({node, node->get_instance_id()});
}

void SceneTree::_node_exiting(Node* node) {
    if (node->get_instance_id() == _current_scene) _current_scene = ObjectID();
    // Its entries stay until a compaction; the loops skip nodes out of the tree. Re-entering keeps them.
    if (node->_in_process_list || node->_in_physics_list) ++_stale_entries;
}

SceneTreeGroup* SceneTree::_group_named(const std::string& group) {
    auto [it, made] = _groups.try_emplace(group);
    if (made) it->second.name = &it->first;
    return &it->second;
}

void SceneTree::_group_join(SceneTreeGroup& group, Node* node, size_t& index) {
    if (index != Node::GroupSlot::NOT_A_MEMBER) return;
    index = group.members.size();
    group.members.push_back(node);
    ++group.live;
}

void SceneTree::_group_leave(SceneTreeGroup& group, size_t& index) {
    if (index == Node::GroupSlot::NOT_A_MEMBER) return;
    group.members[index] = nullptr;
    index = Node::GroupSlot::NOT_A_MEMBER;
    --group.live;
    if (++group.holes > 32 && group.holes * 2 > group.members.size()) _compact_group(group);
}

void SceneTree::_groups_enter(Node* node) {
    const bool known = node->_group_tree_serial == _serial;
    node->_group_tree_serial = _serial;
    if (!known) node->_last_left_group = nullptr;
    for (size_t i = 0; i < node->_groups.size(); ++i) {
        Node::GroupSlot& slot = node->_group_slots[i];
        if (!known || slot.group == nullptr) {
            slot.group = _group_named(node->_groups[i]);
            slot.index = Node::GroupSlot::NOT_A_MEMBER;
        }
        _group_join(*slot.group, node, slot.index);
    }
}

void SceneTree::_groups_exit(Node* node) {
    for (Node::GroupSlot& slot : node->_group_slots)
        if (slot.group != nullptr) _group_leave(*slot.group, slot.index);
}

void SceneTree::_dispatch_input(Node* node, InputEvent& event, bool unhandled) {
    // Last child first, deepest first: what is drawn on top hears first. Only the children with a
    // listener at or below them are visited; they are held as weak references, as a handler on the way
    // may free, move or add any node. The list is shared by every level of the pass (and by a pass
    // started from inside a handler), each level working on its own end of it.
    ++_input_visits;
    const size_t base = _input_walk.size();
    if (node->_children.size() >= Node::LISTENING_CHILDREN_FROM) {
        // Thousands of props beside a few listeners: only the listening ones are looked at.
        const std::vector<Node*>& listening = node->_listening_children_of(unhandled);
        for (auto it = listening.rbegin(); it != listening.rend(); ++it) _input_walk.emplace_back(*it);
    } else {
        for (auto it = node->_children.rbegin(); it != node->_children.rend(); ++it) {
            Node* c = it->get();
            if ((unhandled ? c->_unhandled_listeners : c->_input_listeners) != 0) _input_walk.emplace_back(c);
        }
    }
    const size_t end = _input_walk.size();
    for (size_t i = base; i < end && !event.is_handled(); ++i)
        if (Node* c = _input_walk[i].get()) _dispatch_input(c, event, unhandled);
    _input_walk.resize(base);
    if (event.is_handled() || (unhandled ? node->_unhandled_unused : node->_input_unused)) return;
    if (!node->can_process() || !(unhandled ? node->_unhandled_input_enabled : node->_input_enabled)) {
        node->_learn_listening_from_class(unhandled);
        return;
    }
    if (unhandled)
        node->_unhandled_input(event);
    else
        node->_input(event);
}

void SceneTree::push_input(InputEvent& event) {
    _dispatch_input(_root.get(), event, false);
    if (event.is_handled()) return;
    if (_gui_input && _gui_input(event)) event.set_handled(true);
    if (event.is_handled()) return;
    _dispatch_input(_root.get(), event, true);
}

int SceneTree::add_physics_step_hook(std::function<void(double)> fn) {
    int id = _next_hook++;
    _physics_hooks.push_back({id, std::move(fn), nullptr});
    return id;
}

int SceneTree::add_process_hook(std::function<void(double)> fn) {
    int id = _next_hook++;
    _process_hooks.push_back({id, std::move(fn), nullptr});
    return id;
}

int SceneTree::add_frame_end_hook(std::function<void()> fn) {
    int id = _next_hook++;
    _end_hooks.push_back({id, nullptr, std::move(fn)});
    return id;
}

void SceneTree::remove_hook(int id) {
    for (auto* list : {&_physics_hooks, &_process_hooks, &_end_hooks})
        list->erase(std::remove_if(list->begin(), list->end(), [id](const Hook& h) { return h.id == id; }),
                    list->end());
}

Node* SceneTree::get_current_scene() const { return object_from_id<Node>(_current_scene); }

void SceneTree::set_current_scene(Node* node) { _current_scene = node ? node->get_instance_id() : ObjectID(); }

bool SceneTree::change_scene_to_file(const std::string& path, std::string* error) {
    std::unique_ptr<Node> scene = SceneRegistry::instantiate(path, error);
    if (!scene) return false;
    // The swap happens at the end of the frame, like any structural change made mid-frame.
    auto holder = std::make_shared<std::unique_ptr<Node>>(std::move(scene));
    MessageQueue::push([this, holder]() {
        if (Node* old = get_current_scene()) {
            std::unique_ptr<Node> gone = old->get_parent()->remove_child(old);
            gone.reset();
        }
        Node* added = _root->add_child(std::move(*holder));
        set_current_scene(added);
    });
    return true;
}

bool SceneTree::reload_current_scene(std::string* error) {
    Node* cur = get_current_scene();
    if (!cur || cur->get_scene_file_path().empty()) {
        if (error) *error = "SceneTree: no current scene to reload";
        return false;
    }
    return change_scene_to_file(cur->get_scene_file_path(), error);
}

void SceneTree::quit(int exit_code) {
    _quit = true;
    _exit_code = exit_code;
}
