/*
 * Keeps one block per active entry, keyed by buff id, and matches them to the bound component's
 * snapshots in sync(). Control starts in _enter_tree(), which hides the strip and schedules
 * try_bind(); from then on the component's buffs_changed signal drives sync(). Component and
 * blocks are held by object id rather than by pointer, so each use looks them up again and finds
 * nothing once they are freed.
 */
#include "src/scenes/ui/buff_status_ui/buff_status_ui.hpp"

#include <memory>
#include <set>
#include <vector>

#include "engine/core/deferred.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/player_buff_component.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/buff_status_ui/buff_status_block.hpp"

BuffStatusUi::BuffStatusUi() {
    set_name("BuffStatusUi");
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    block_scene = BuffStatusBlock::SCENE_PATH;
    auto* rows = make_child<VBoxContainer>();
    rows->set_name("Rows");
    rows->set_separation(2);
    rows->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _buffs_row = rows->make_child<HBoxContainer>();
    _buffs_row->set_name("BuffsRow");
    _debuffs_row = rows->make_child<HBoxContainer>();
    _debuffs_row->set_name("DebuffsRow");
    for (HBoxContainer* row : {_buffs_row, _debuffs_row}) {
        row->set_separation(2);
        row->set_mouse_filter(MOUSE_FILTER_IGNORE);
        row->hide();
    }
}

PlayerBuffComponent* BuffStatusUi::live_buff_component() {
    PlayerManager* pm = autoload<PlayerManager>();
    if (pm == nullptr) return nullptr;
    auto* player = dynamic_cast<Node*>(pm->get_player());
    // A player that is being freed counts as none, so the strip does not bind to a component about
    // to go.
    if (player == nullptr || !is_instance_valid(player) || player->is_queued_for_deletion()) return nullptr;
    for (Node* child : player->get_children())
        if (auto* buffs = dynamic_cast<PlayerBuffComponent*>(child)) return buffs;
    return nullptr;
}

PlayerBuffComponent* BuffStatusUi::get_bound_component() const {
    return dynamic_cast<PlayerBuffComponent*>(ObjectDB::get_instance(_component_id));
}

bool BuffStatusUi::is_bound() const { return get_bound_component() != nullptr; }

void BuffStatusUi::_enter_tree() {
    hide();
    WeakRef<BuffStatusUi> self(this);
    // Both callbacks hold a weak reference, as the strip may be gone when they run. The timer
    // binds only if the strip is still unbound by then.
    call_deferred([self] {
        if (BuffStatusUi* ui = self.get()) ui->try_bind();
    });
    if (SceneTree* tree = get_tree()) {
        Ref<SceneTreeTimer> retry = tree->create_timer(BIND_RETRY_SEC, true);
        retry->timeout.connect(
            [self] {
                BuffStatusUi* ui = self.get();
                if (ui != nullptr && !ui->is_bound()) ui->try_bind();
            },
            this);
    }
}

void BuffStatusUi::_exit_tree() { _unbind(); }

void BuffStatusUi::_unbind() {
    // There is nothing to disconnect from once the component is freed, but the stored id and
    // connection are cleared in either case.
    if (PlayerBuffComponent* old = get_bound_component()) old->buffs_changed.disconnect(_changed_conn);
    _changed_conn = Connection();
    _component_id = ObjectID();
}

void BuffStatusUi::try_bind() {
    PlayerBuffComponent* buffs = live_buff_component();
    if (buffs == nullptr) return;
    // Already bound to this component: its connection stays and no extra sync runs.
    if (buffs->get_instance_id() == _component_id) return;
    _unbind();
    _component_id = buffs->get_instance_id();
    _changed_conn = buffs->buffs_changed.connect([this] { sync(); }, this);
    sync();
}

void BuffStatusUi::rebind_player() {
    // Unbinding first clears the stored id, so try_bind() binds and syncs even if the component is
    // the same as before. Without a component to bind, sync() finds no live block, as the queued
    // ones do not count, and hides the strip.
    _unbind();
    for (auto& [id, block_id] : _blocks_by_id)
        if (auto* block = dynamic_cast<BuffStatusBlock*>(ObjectDB::get_instance(block_id))) block->queue_free();
    _blocks_by_id.clear();
    try_bind();
    if (!is_bound()) sync();
}

BuffStatusBlock* BuffStatusUi::find_block(const std::string& buff_id) const {
    auto it = _blocks_by_id.find(buff_id);
    if (it == _blocks_by_id.end()) return nullptr;
    auto* block = dynamic_cast<BuffStatusBlock*>(ObjectDB::get_instance(it->second));
    // A block queued for deletion is reported as missing, so sync() makes a new one rather than
    // updating one that is about to go.
    return block != nullptr && !block->is_queued_for_deletion() ? block : nullptr;
}

bool BuffStatusUi::_row_has_live_block(const HBoxContainer* row) {
    for (Node* child : row->get_children())
        if (dynamic_cast<BuffStatusBlock*>(child) != nullptr && !child->is_queued_for_deletion()) return true;
    return false;
}

void BuffStatusUi::sync() {
    PlayerBuffComponent* buffs = get_bound_component();
    // With no bound component the blocks are left as they are and only the visibility is worked
    // out.
    if (buffs != nullptr) {
        // May drop an expired entry and run a nested sync first; this one then goes on with the fresh list.
        std::vector<BuffStatusSnapshot> snapshots = buffs->get_status_snapshots();
        std::set<std::string> live;
        for (BuffStatusSnapshot& snapshot : snapshots) {
            live.insert(snapshot.buff_id);
            HBoxContainer* target = snapshot.is_debuff ? _debuffs_row : _buffs_row;
            if (snapshot.icon.empty() && !fallback_icon.empty()) snapshot.icon = fallback_icon;
            if (BuffStatusBlock* block = find_block(snapshot.buff_id)) {
                block->update_from_snapshot(snapshot);
                // An entry that changed between buff and debuff keeps its block but moves to the
                // other row.
                if (block->get_parent() != target) block->reparent(target, false);
                continue;
            }
            _blocks_by_id.erase(snapshot.buff_id);
            if (block_scene.empty()) continue;
            std::unique_ptr<Node> made = SceneRegistry::instantiate(block_scene);
            if (dynamic_cast<BuffStatusBlock*>(made.get()) == nullptr) continue; // freed here
            auto* block = static_cast<BuffStatusBlock*>(target->add_child(std::move(made)));
            block->setup(snapshot);
            _blocks_by_id[snapshot.buff_id] = block->get_instance_id();
        }
        // Blocks whose id is not in the fresh list have ended: with blocks a, b, c and live a, c
        // only b goes. erase() supplies the next iterator, as the erased one can no longer be
        // advanced.
        for (auto it = _blocks_by_id.begin(); it != _blocks_by_id.end();) {
            if (live.count(it->first) != 0) {
                ++it;
                continue;
            }
            if (auto* block = dynamic_cast<Node*>(ObjectDB::get_instance(it->second))) block->queue_free();
            it = _blocks_by_id.erase(it);
        }
    }
    const bool any_buff = _row_has_live_block(_buffs_row);
    const bool any_debuff = _row_has_live_block(_debuffs_row);
    _buffs_row->set_visible(any_buff);
    _debuffs_row->set_visible(any_debuff);
    set_visible(any_buff || any_debuff);
}
