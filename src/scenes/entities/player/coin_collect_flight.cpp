/*
 * Turns picked-up coins into flying widgets that head for the on-screen coin counter, and credits
 * amounts directly when no flight is wanted or possible. Pickups collect in a pending list that
 * one deferred flush per frame works through; its entries start a flight, wait in a second queue
 * behind the concurrent limit, or are summed into an instant credit. When a widget leaves the
 * tree, the next queued flight is started. The counter and its layer are looked up once and cached
 * as weak references, which are checked again at every use.
 */
#include "src/scenes/entities/player/coin_collect_flight.hpp"

#include <algorithm>

#include "engine/core/deferred.hpp"
#include "engine/core/time.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/control.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"

namespace {

// Runs `fn` on the owner's flight at the end of the frame, unless the owner has been freed by then.
template <class Fn>
void defer_on(PlayerManager& owner, Fn fn) {
    // Only the weak reference is captured. The flight is fetched from the manager when the call
    // runs, so no pointer to it is held across the frame.
    WeakRef<PlayerManager> self(&owner);
    call_deferred([self, fn]() {
        if (PlayerManager* manager = self.get()) fn(manager->get_coin_flight());
    });
}

} // namespace

// Nothing is credited or shown yet: the amount waits in the pending list until the deferred flush
// or flush_pending_coin_credits takes it.
void CoinCollectFlight::queue_pickup(Vector2 from_canvas, int64_t amount) {
    if (amount <= 0) return;
    _pending_coin_collect_entries.push_back(Entry{from_canvas, amount});
    _schedule_flush();
}

// The flag folds all requests of a frame into one flush: ten pickups queue ten entries but only
// one deferred call.
void CoinCollectFlight::_schedule_flush() {
    if (_coin_collect_flush_scheduled) return;
    _coin_collect_flush_scheduled = true;
    defer_on(_owner, [](CoinCollectFlight& flight) { flight._flush_pending_coin_collect_fx(); });
}

// Counts everything not yet finished: pickups waiting for a flush, flights waiting for a place and
// widgets in the air.
int64_t CoinCollectFlight::_backlog() const {
    return int64_t(_pending_coin_collect_entries.size()) + int64_t(_coin_fly_queue.size()) + _active_coin_fly_count;
}

// Flights are on unless a settings service says otherwise; a missing service counts as enabled.
bool CoinCollectFlight::_fly_enabled() const {
    auto* setting = autoload<CoinFlySetting>(PlayerServiceNames::SETTINGS);
    return setting == nullptr || setting->is_coin_fly_enabled();
}

void CoinCollectFlight::_credit(int64_t amount) {
    if (amount > 0) _owner.add_coins(amount);
}

void CoinCollectFlight::_play_world_coin_gain_sfx() {
    if (auto* audio = autoload<CoinGainSound>(PlayerServiceNames::AUDIO)) audio->play_coin_gain_sfx();
}

// A call that comes too early is dropped, not postponed, and does not move the time stamp, so a
// steady stream of credits still sounds at the throttle interval.
void CoinCollectFlight::_play_world_coin_gain_sfx_throttled() {
    const int64_t now = int64_t(Time::get_ticks_msec());
    if (now - _last_batch_coin_sfx_msec < COIN_BATCH_SFX_THROTTLE_MSEC) return;
    _last_batch_coin_sfx_msec = now;
    _play_world_coin_gain_sfx();
}

// Takes at most COIN_FLY_MAX_SPAWNS_PER_FRAME entries and leaves the rest for another deferred
// flush. The budget says how many of those taken may fly: with a budget of 2 and amounts 5, 3 and
// 4, the 5 and the 3 fly and the 4 is credited at once.
void CoinCollectFlight::_flush_pending_coin_collect_fx() {
    // Cleared before the work, otherwise the _schedule_flush at the end would see it set and the
    // remaining entries would stay pending.
    _coin_collect_flush_scheduled = false;
    if (_pending_coin_collect_entries.empty()) return;
    // Done before the backlog is measured, so that the budget is based on the shortened queue.
    _drain_coin_fly_queue_if_needed();
    const int64_t batch =
        std::min<int64_t>(int64_t(_pending_coin_collect_entries.size()), COIN_FLY_MAX_SPAWNS_PER_FRAME);
    int64_t budget = batch;
    if (!_fly_enabled()) {
        budget = 0;
    } else if (_backlog() >= COIN_FLY_BACKLOG_SKIP_THRESHOLD) {
        // Even under load a few coins still fly, so the player keeps seeing some feedback.
        budget = COIN_FLY_MAX_VISUAL_WHILE_BACKLOGGED;
    }
    // The batch leaves the pending list before any of it is handled, so _backlog and a
    // flush_pending_coin_credits call made meanwhile cannot count these entries a second time.
    std::vector<Entry> taken(_pending_coin_collect_entries.begin(), _pending_coin_collect_entries.begin() + batch);
    _pending_coin_collect_entries.erase(_pending_coin_collect_entries.begin(),
                                        _pending_coin_collect_entries.begin() + batch);
    int64_t instant = 0;
    for (const Entry& entry : taken) {
        if (entry.amount <= 0) continue;
        if (budget > 0) {
            --budget;
            _enqueue_coin_fly(entry.from_canvas, entry.amount, true);
        } else {
            instant += entry.amount;
        }
    }
    // The amounts without a flight are added up first, giving one wallet change and at most one
    // sound for the whole batch.
    if (instant > 0) {
        _credit(instant);
        _play_world_coin_gain_sfx_throttled();
    }
    if (!_pending_coin_collect_entries.empty()) _schedule_flush();
}

// With `force_visual` the caller has already decided that this coin may fly, as the flush does
// through its budget, so the setting and the backlog are not asked again. The concurrent limit
// still applies, and a coin above it waits in the queue.
void CoinCollectFlight::_enqueue_coin_fly(Vector2 from_canvas, int64_t amount, bool force_visual) {
    if (amount <= 0) return;
    _drain_coin_fly_queue_if_needed();
    if (!force_visual && (!_fly_enabled() || _backlog() >= COIN_FLY_BACKLOG_SKIP_THRESHOLD)) {
        _credit(amount);
        _play_world_coin_gain_sfx_throttled();
        return;
    }
    if (_active_coin_fly_count < COIN_FLY_MAX_CONCURRENT) {
        _start_coin_fly(from_canvas, amount);
        return;
    }
    _coin_fly_queue.push_back(Entry{from_canvas, amount});
    if (!force_visual) _drain_coin_fly_queue_if_needed();
}

// Once the queue passes the threshold, the oldest entries are credited in one sum and only the
// newest COIN_FLY_QUEUE_DRAIN_KEEP stay. If 50 wait and 10 are kept, the first 40 are paid out.
void CoinCollectFlight::_drain_coin_fly_queue_if_needed() {
    if (int64_t(_coin_fly_queue.size()) <= COIN_FLY_QUEUE_DRAIN_THRESHOLD) return;
    // This subtraction is unsigned, so the number kept must not be larger than the drain
    // threshold, or the result could wrap around.
    const size_t remove = _coin_fly_queue.size() - size_t(COIN_FLY_QUEUE_DRAIN_KEEP);
    int64_t sum = 0;
    for (size_t i = 0; i < remove; ++i) sum += std::max<int64_t>(0, _coin_fly_queue[i].amount);
    _coin_fly_queue.erase(_coin_fly_queue.begin(), _coin_fly_queue.begin() + long(remove));
    if (sum > 0) {
        _credit(sum);
        _play_world_coin_gain_sfx_throttled();
    }
}

// The amount goes one of two ways: to the widget, or straight to the wallet when there is no layer
// in the tree, no registered scene, or a scene whose root is no CoinFlyWidget. A pickup is
// therefore paid even where no counter is on screen.
void CoinCollectFlight::_start_coin_fly(Vector2 from_canvas, int64_t amount) {
    if (amount <= 0) return;
    Node* layer = _get_cached_coin_ui_layer();
    const Vector2 target = _get_cached_coin_ui_canvas_position();
    std::unique_ptr<Node> widget_node;
    if (layer != nullptr && layer->is_inside_tree() && SceneRegistry::has(_fly_scene_path)) {
        widget_node = SceneRegistry::instantiate(_fly_scene_path);
    }
    auto* widget = widget_node ? dynamic_cast<CoinFlyWidget*>(widget_node.get()) : nullptr;
    if (widget == nullptr) {
        _credit(amount);
        _play_world_coin_gain_sfx();
        return;
    }
    // The widget belongs to the UI layer and not to the player manager, so its exit may come after
    // the manager is gone; the weak reference covers that.
    WeakRef<PlayerManager> self(&_owner);
    widget_node->tree_exited.connect(
        [self]() {
            if (PlayerManager* manager = self.get()) manager->get_coin_flight()._on_coin_fly_ui_finished();
        },
        &_owner, CONNECT_ONE_SHOT);
    // The layer takes ownership here and `widget_node` is empty afterwards. `widget` still points
    // at the same node, which is in the tree before start_fly is called.
    layer->add_child(std::move(widget_node));
    ++_active_coin_fly_count;
    widget->start_fly(from_canvas, target, amount);
}

// Runs from the widget's tree_exited signal. The next flight is deferred because starting it adds
// a child to the layer, which should not happen while the tree is still removing one.
void CoinCollectFlight::_on_coin_fly_ui_finished() {
    _active_coin_fly_count = std::max<int64_t>(0, _active_coin_fly_count - 1);
    if (!_coin_fly_queue.empty())
        defer_on(_owner, [](CoinCollectFlight& flight) { flight._start_next_queued_coin_fly(); });
}

// Oldest first, and one start for each finished flight, so the number in the air does not grow
// past the limit through this path. The queue is tested again because it may have been drained or
// credited since the call was deferred.
void CoinCollectFlight::_start_next_queued_coin_fly() {
    if (_coin_fly_queue.empty()) return;
    const Entry next = _coin_fly_queue.front();
    _coin_fly_queue.erase(_coin_fly_queue.begin());
    _start_coin_fly(next.from_canvas, next.amount);
}

// Pays out everything still waiting, in one credit and without a sound. Widgets already flying are
// not included, as their amounts were handed over in start_fly.
void CoinCollectFlight::flush_pending_coin_credits() {
    int64_t sum = 0;
    for (const Entry& entry : _pending_coin_collect_entries) sum += std::max<int64_t>(0, entry.amount);
    _pending_coin_collect_entries.clear();
    // A flush deferred earlier may still run after this; it finds the pending list empty and
    // returns.
    _coin_collect_flush_scheduled = false;
    for (const Entry& entry : _coin_fly_queue) sum += std::max<int64_t>(0, entry.amount);
    _coin_fly_queue.clear();
    _credit(sum);
}

// ---------------------------------------------------------------------------------------------- target

namespace {

// The counter's on-screen rectangle: its own answer, else the rectangle of the control it is.
bool counter_rect(Node* node, Rect2& rect) {
    // The node's own answer is final: a counter that reports itself unusable is rejected and does
    // not fall back to its Control rectangle.
    if (auto* counter = dynamic_cast<CoinCounterTarget*>(node)) {
        if (!counter->is_coin_counter_usable()) return false;
        rect = counter->get_coin_counter_screen_rect();
        return true;
    }
    if (auto* control = dynamic_cast<Control*>(node)) {
        rect = control->get_global_rect();
        return true;
    }
    return false;
}

} // namespace

// The node has to be in the tree, not about to be freed, visible if it is a canvas item, and more
// than 2 px across the diagonal. A rectangle of 2 x 0 gives 4 and fails, one of 2 x 1 gives 5 and
// passes, so counters not yet laid out are left out.
bool CoinCollectFlight::_is_usable_coin_ui(Node* node) {
    if (node == nullptr || !node->is_inside_tree() || node->is_queued_for_deletion()) return false;
    if (auto* item = dynamic_cast<CanvasItem*>(node); item != nullptr && !item->is_visible_in_tree()) return false;
    Rect2 rect;
    if (!counter_rect(node, rect)) return false;
    return rect.size.x * rect.size.x + rect.size.y * rect.size.y > 4.0f;
}

// The nearest CanvasLayer wins, the node itself included. Without one the node's parent becomes
// the home of the widgets.
Node* CoinCollectFlight::_resolve_coin_fly_layer(Node* node) {
    for (Node* at = node; at != nullptr; at = at->get_parent()) {
        if (dynamic_cast<CanvasLayer*>(at) != nullptr) return at;
    }
    return node != nullptr ? node->get_parent() : nullptr;
}

// The squared diagonal, plus 10000 for a counter under a CanvasLayer. A 60 x 20 counter scores
// 4000, or 14000 on a layer; one of 110 x 50 outside any layer scores 14600 and still beats it, so
// the bonus is a strong preference and not a rule.
double CoinCollectFlight::_coin_ui_pick_score(Node* node) {
    Rect2 rect;
    if (!counter_rect(node, rect)) return 0.0;
    double score = double(rect.size.x) * rect.size.x + double(rect.size.y) * rect.size.y;
    for (Node* at = node; at != nullptr; at = at->get_parent()) {
        if (dynamic_cast<CanvasLayer*>(at) != nullptr) {
            score += 10000.0;
            break;
        }
    }
    return score;
}

// The cached counter is used as long as it is still usable. Otherwise both references are dropped
// together and the group is searched again, so the layer cannot belong to an earlier counter.
Node* CoinCollectFlight::_get_cached_coin_ui() {
    if (Node* cached = _cached_coin_ui.get(); cached != nullptr && _is_usable_coin_ui(cached)) return cached;
    _cached_coin_ui.reset();
    _cached_coin_ui_layer.reset();
    SceneTree* tree = SceneTree::get_singleton();
    if (tree == nullptr) return nullptr;
    Node* best = nullptr;
    double best_score = -1.0;
    for (Node* node : tree->get_nodes_in_group(GameGroups::COIN_UI)) {
        if (!_is_usable_coin_ui(node)) continue;
        const double score = _coin_ui_pick_score(node);
        // Strictly greater, so on equal scores the first node of the group wins. The start value
        // of -1 lets any usable counter be chosen.
        if (score > best_score) {
            best = node;
            best_score = score;
        }
    }
    if (best != nullptr) {
        _cached_coin_ui = WeakRef<Node>(best);
        _cached_coin_ui_layer = WeakRef<Node>(_resolve_coin_fly_layer(best));
    }
    return best;
}

// The layer is good only together with its counter: if either is gone or the counter is no longer
// usable, both are looked up anew, as another counter may sit on another layer.
Node* CoinCollectFlight::_get_cached_coin_ui_layer() {
    Node* layer = _cached_coin_ui_layer.get();
    Node* counter = _cached_coin_ui.get();
    if (layer != nullptr && layer->is_inside_tree() && counter != nullptr && _is_usable_coin_ui(counter)) return layer;
    _cached_coin_ui.reset();
    _cached_coin_ui_layer.reset();
    if (_get_cached_coin_ui() == nullptr) return nullptr;
    return _cached_coin_ui_layer.get();
}

// A counter may name its own landing point; otherwise the centre of its rectangle is used. The
// zero answer for a missing counter is not flown to, because _start_coin_fly then has no layer
// either and credits the amount directly.
Vector2 CoinCollectFlight::_get_cached_coin_ui_canvas_position() {
    Node* node = _get_cached_coin_ui();
    if (auto* counter = dynamic_cast<CoinCounterTarget*>(node)) return counter->get_collect_global_position();
    Rect2 rect;
    if (node != nullptr && counter_rect(node, rect)) return rect.get_center();
    return Vector2{0.0f, 0.0f};
}
