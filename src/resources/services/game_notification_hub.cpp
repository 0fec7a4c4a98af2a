/*
 * Turns short messages into toast panels that stack in one list, fade by tween and then remove
 * themselves. enqueue translates a message and puts it in _pending; a deferred call runs _pump,
 * which mounts the waiting panels and places the list, and the last step of a panel's tween calls
 * _finalize_toast. _active holds the mounted panels oldest first and _tweens holds their tweens
 * under the panel's object id, so code that retires a toast has to update both. Separately,
 * _place_toasts runs every frame and moves, narrows or hides the whole list according to the boxes
 * KeepClear reports.
 */
#include "src/resources/services/game_notification_hub.hpp"
#include "engine/scene/autoload.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/viewport.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tween.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/keep_clear.hpp"
#include "src/resources/ui/ui_style.hpp"

namespace {
constexpr float TOAST_LIST_TOP = 26.0f;         // the list's top edge when nothing is open under it
constexpr float TOAST_LIST_HALF_WIDTH = 130.0f; // the list stands centred, this far to each side
constexpr float TOAST_TEXT_MIN_WIDTH = 200.0f;  // a toast's text in the centred list
constexpr float TOAST_SIDE_MIN_WIDTH = 120.0f;  // the narrowest column a toast may take beside a box

// The list's column in view pixels (the list is anchored at the view's top left: its offsets are its edges).
void place_list(VBoxContainer* list, float left, float width, float top) {
    // Each edge is written only when it differs, because this runs every frame and the list
    // usually stands still.
    if (list->get_offset(Control::SIDE_LEFT) != left) list->set_offset(Control::SIDE_LEFT, left);
    if (list->get_offset(Control::SIDE_RIGHT) != left + width) list->set_offset(Control::SIDE_RIGHT, left + width);
    if (list->get_offset(Control::SIDE_TOP) != top) list->set_offset(Control::SIDE_TOP, top);
}

// Every toast of the list with its text at most `width` wide (its margins aside): a narrow column wraps
// the texts instead of reaching past its edge.
void fit_toasts(VBoxContainer* list, float width) {
    for (Node* n : list->get_children()) {
        auto* toast = dynamic_cast<Control*>(n);
        // The label is found by the name that _build_toast_panel gives it; a child without such a
        // label is skipped.
        auto* text = toast != nullptr ? dynamic_cast<Label*>(toast->find_child("Text", false)) : nullptr;
        if (text == nullptr) continue;
        // What the panel needs beyond its text, taken from the two minimum sizes, so the
        // stylebox's margins are not repeated here as a number.
        const float margins = toast->get_combined_minimum_size().x - text->get_combined_minimum_size().x;
        // With margins of 20, a column of 260 leaves 240 and the text keeps its 200, while a
        // column of 120 leaves 100 and the text wraps there. The floor of 1 keeps the width
        // positive when the margins are wider than the column.
        const float want = std::max(1.0f, std::min(TOAST_TEXT_MIN_WIDTH, width - std::max(0.0f, margins)));
        if (text->get_custom_minimum_size().x != want) text->set_custom_minimum_size({want, 0.0f});
    }
}
} // namespace

GameNotificationHub::GameNotificationHub() {
    set_name(NODE_NAME);
    set_layer(LAYER);
    set_process_mode(PROCESS_MODE_ALWAYS);
    auto* list = make_child<VBoxContainer>();
    list->set_name("ToastList");
    GameTheme::apply(list);
    list->set_anchors_preset(Control::PRESET_TOP_LEFT);
    list->set_separation(4);
    list->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    // This must be set before _place_toasts is called below, which does nothing while the
    // reference is empty.
    _list = WeakRef<VBoxContainer>(list);
    _place_toasts();
    // Placed every frame, again when the view changes size (a frame drawn before the next placement keeps
    // the list inside the new view) and whenever toasts are mounted (a toast raised after this frame's
    // placement is drawn fitted to its column).
    KeepClear::watch_every_frame(this, [this] { _place_toasts(); });
    Viewport::main().size_changed.connect([this] { _place_toasts(); }, this);
}

// The toasts stay readable without covering what the player is answering (the open screen's box, or with
// none open what stands marked in the scene: a speech bubble, the menu's title): the list moves right above
// it or below it, or, where the box leaves no room above or below (the phone), into a narrower column
// beside it; it comes back once the way is clear. A box that leaves room nowhere (a card as wide and high
// as the window) has the toasts under it: they are not drawn.
void GameNotificationHub::_place_toasts() {
    VBoxContainer* shown = _list.get();
    if (shown == nullptr) return;
    const Vector2 view = Viewport::main().get_size();
    // Measured with the text widths of the previous placement, since fit_toasts runs at the end.
    // If this call changes the column and the texts wrap differently, a later call works with the
    // new height.
    const float height = shown->get_combined_minimum_size().y;
    // In a view 640 wide the column starts at 320 - 130 = 190 and is 260 wide.
    const float natural_left = view.x * 0.5f - TOAST_LIST_HALF_WIDTH;
    const float natural_width = 2.0f * TOAST_LIST_HALF_WIDTH;
    float left = natural_left, width = natural_width, top = TOAST_LIST_TOP;
    bool clear = true;
    // A list without height covers nothing, so the boxes are not asked for and the list keeps its
    // usual place.
    if (height > 0.0f) {
        const std::vector<Rect2> boxes = KeepClear::top_boxes(shown);
        top = KeepClear::clear_top(left, width, height, TOAST_LIST_TOP, boxes, view.y);
        // clear_top gives the best height it finds, which may still overlap a box, so the result
        // is tested before it is used.
        clear = !KeepClear::meets_any(Rect2(left, top, width, height), boxes);
        if (!clear) {
            const Rect2 side = KeepClear::beside(Rect2(natural_left, TOAST_LIST_TOP, natural_width, height),
                                                 TOAST_SIDE_MIN_WIDTH, boxes, view.x);
            // A width of zero means that no side column was found; the list then goes back to its
            // usual top and is made transparent below.
            if (side.size.x > 0.0f) {
                left = side.position.x;
                width = side.size.x;
                // The side column may meet other boxes than the centred one did, so both the top
                // and the overlap are worked out again for it.
                top = KeepClear::clear_top(left, width, height, TOAST_LIST_TOP, boxes, view.y);
                clear = !KeepClear::meets_any(Rect2(left, top, width, height), boxes);
            } else {
                top = TOAST_LIST_TOP;
            }
        }
    }
    fit_toasts(shown, width);
    place_list(shown, left, width, top);
    // The list's own alpha hides all toasts together, while each panel's alpha belongs to its
    // fade, so neither overwrites the other. The fades keep running under a hidden list, and a
    // toast can therefore expire without having been seen.
    Color m = shown->get_modulate();
    if (const float want = clear ? 1.0f : 0.0f; m.a != want) {
        m.a = want;
        shown->set_modulate(m);
    }
}

GameNotificationHub::~GameNotificationHub() {
    for (auto& [id, tween] : _tweens) tween->kill();
}

void GameNotificationHub::toast(const std::string& message, int kind, double duration_sec) {
    if (GameNotificationHub* hub = autoload<GameNotificationHub>()) hub->enqueue(message, kind, duration_sec);
}

void GameNotificationHub::_ready() { set_process_mode(PROCESS_MODE_ALWAYS); }

void GameNotificationHub::_exit_tree() {
    // Stopping the tweens here keeps their last step from calling _finalize_toast after the hub
    // has left the tree. The map is emptied as well, so the destructor finds nothing left to kill
    // unless toasts were mounted later.
    for (auto& [id, tween] : _tweens) tween->kill();
    _tweens.clear();
    _active.clear();
}

// INFO and any number outside the enum get the neutral light grey.
Color GameNotificationHub::kind_color(int kind) {
    switch (kind) {
    case WARNING: return Color(1.0f, 0.76f, 0.35f, 1.0f);
    case SUCCESS: return Color(0.45f, 0.92f, 0.62f, 1.0f);
    default: return Color(0.88f, 0.9f, 0.94f, 1.0f);
    }
}

// ---- Queue ---------------------------------------------------------------------------------------

void GameNotificationHub::enqueue(const std::string& message, int kind, double duration_sec) {
    // The text is translated now, not when it is shown, so an entry already waiting keeps the
    // language it was queued in. When a 33rd entry arrives the first one is dropped: the newest
    // messages win.
    _pending.push_back({LocaleManager::tr(message), kind, duration_sec});
    while (int(_pending.size()) > MAX_PENDING) _pending.pop_front();
    _schedule_pump();
}

// Each enqueue defers a run of its own. The first run empties the queue and the others find it
// empty and return, so no flag for a pending run is needed. The weak reference covers a hub that
// is freed before the deferred call comes.
void GameNotificationHub::_schedule_pump() {
    WeakRef<GameNotificationHub> self(this);
    auto run = [self] {
        if (GameNotificationHub* hub = self.get()) hub->_run_deferred_pump();
    };
    if (is_inside_tree())
        get_tree()->call_deferred(run);
    else
        call_deferred(run);
}

void GameNotificationHub::_run_deferred_pump() {
    // A nested call returns at once; the loop of the outer _pump picks up whatever was added to
    // the queue in the meantime.
    if (_pumping) return;
    _pumping = true;
    _pump();
    _pumping = false;
}

void GameNotificationHub::_pump() {
    if (_pending.empty()) return;
    // With five entries waiting and nothing shown, the first three are mounted, then the fourth
    // pushes out the first and the fifth the second, so the last three remain after one run.
    while (!_pending.empty()) {
        while (int(_active.size()) >= MAX_VISIBLE) _evict_oldest();
        PendingEntry entry = std::move(_pending.front());
        _pending.pop_front();
        _mount_toast(entry);
    }
    // The new panels change the height of the list, so it is placed again before it is drawn.
    _place_toasts();
}

void GameNotificationHub::_evict_oldest() {
    if (_active.empty()) return;
    // The weak reference is copied before the erase, because its id is still needed to find the
    // tween.
    WeakRef<PanelContainer> oldest = _active.front();
    _active.erase(_active.begin());
    PanelContainer* panel = oldest.get();
    if (!panel) return;
    auto it = _tweens.find(oldest.id().value);
    if (it != _tweens.end()) {
        // Killing the tween is what keeps _finalize_toast from running for a panel that is already
        // being removed here.
        it->second->kill(); // its end step never runs
        _tweens.erase(it);
    }
    panel->remove_meta(TWEEN_META);
    panel->hide(); // gone at once: the list's placement no longer counts it
    panel->queue_free();
}

void GameNotificationHub::_mount_toast(const PendingEntry& entry) {
    PanelContainer* panel = _build_toast_panel(entry);
    // The panel comes back as a raw pointer and is owned from here on, until add_child takes it
    // over. The raw pointer stays usable afterwards because the parent keeps the panel alive.
    std::unique_ptr<Node> owned(panel);
    if (VBoxContainer* list = _list.get())
        list->add_child(std::move(owned));
    else
        add_child(std::move(owned));
    _active.push_back(WeakRef<PanelContainer>(panel));
    // Starts transparent, so the panel does not flash at full strength before the first step of
    // the fade.
    panel->set_modulate(Color(1, 1, 1, 0));
    if (!is_inside_tree()) return;
    WeakRef<PanelContainer> weak(panel);
    // The tween may outlive the panel, for example when something else frees it, so every step
    // looks the panel up again.
    auto set_alpha = [weak](double a) {
        if (PanelContainer* p = weak.get()) p->set_modulate(Color(1, 1, 1, float(a)));
    };
    std::shared_ptr<Tween> tween = get_tree()->create_tween();
    tween->bind_node(this);
    tween->set_pause_mode(Tween::TWEEN_PAUSE_PROCESS);
    tween->tween_method<double>(set_alpha, 0.0, 1.0, FADE_IN_SEC);
    // A negative duration counts as no hold at all. The default of 2.0 seconds gives 0.14 + 2.0 +
    // 0.32 = 2.46 seconds on screen.
    tween->tween_interval(std::max(0.0, entry.duration));
    tween->tween_method<double>(set_alpha, 1.0, 0.0, FADE_OUT_SEC);
    // The last step carries the id and no pointer, so _finalize_toast can still clear the records
    // when the panel itself is gone.
    const ObjectID id = panel->get_instance_id();
    WeakRef<GameNotificationHub> self(this);
    tween->tween_callback([self, id] {
        if (GameNotificationHub* hub = self.get()) hub->_finalize_toast(id);
    });
    _tweens[id.value] = tween;
    panel->set_meta(TWEEN_META, true);
}

void GameNotificationHub::_finalize_toast(ObjectID id) {
    _tweens.erase(id.value);
    // Entries whose panel no longer exists are swept out along with the finished one, since they
    // would otherwise count against MAX_VISIBLE.
    _active.erase(std::remove_if(_active.begin(), _active.end(),
                                 [&](const WeakRef<PanelContainer>& w) { return w.id() == id || !w.get(); }),
                  _active.end());
    if (auto* panel = dynamic_cast<PanelContainer*>(ObjectDB::get_instance(id))) {
        panel->remove_meta(TWEEN_META);
        panel->queue_free();
    }
    _schedule_pump();
}

// Returns a panel without a parent; the caller must take ownership of it.
PanelContainer* GameNotificationHub::_build_toast_panel(const PendingEntry& entry) {
    auto* panel = new PanelContainer();
    panel->set_name("Toast");
    panel->add_theme_stylebox_override(
        "panel", UiStyle::box(Color(0.08f, 0.085f, 0.1f, 0.93f), Color(0.42f, 0.44f, 0.52f, 0.85f), 1, 5, 10, 6));
    auto* label = panel->make_child<Label>();
    label->set_name("Text");
    label->set_text(entry.text);
    label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    label->set_vertical_alignment(VerticalAlignment::CENTER);
    label->set_autowrap_mode(TextWrap::WORD_SMART);
    // The width a toast starts with; fit_toasts lowers it when the list has to use a narrow
    // column.
    label->set_custom_minimum_size({TOAST_TEXT_MIN_WIDTH, 0});
    label->add_theme_font_size_override("font_size", 10);
    label->add_theme_color_override("font_color", kind_color(entry.kind));
    // The source text is already translated: keep the automatic localisation away from it.
    label->set_meta(LocaleManager::SOURCE_META, entry.text);
    // Comes after the label is added, so that the recursive call reaches it too and clicks pass
    // through the whole toast.
    panel->set_mouse_filter_recursive(Control::MOUSE_FILTER_IGNORE);
    return panel;
}

std::vector<PanelContainer*> GameNotificationHub::get_active_toasts() const {
    std::vector<PanelContainer*> out;
    // A finished panel is freed later than it is retired, so panels already queued for deletion
    // are left out.
    for (const auto& w : _active)
        if (PanelContainer* p = w.get(); p && !p->is_queued_for_deletion()) out.push_back(p);
    return out;
}

std::string GameNotificationHub::get_toast_text(const Control* panel) {
    if (!panel) return "";
    if (auto* label = dynamic_cast<Label*>(panel->find_child("Text", true))) return label->get_text();
    return "";
}

// ---- Fixed texts -----------------------------------------------------------------------------------

std::string GameNotificationHub::_fmt(const std::string& key, const std::vector<std::string>& args) const {
    return LocaleManager::tr_fmt(key, args);
}

void GameNotificationHub::notify_trade_coin_shortfall(int64_t needed) {
    PlayerManagerHooks* wallet = ItemServices::player_manager();
    // Without a wallet service the message shows a balance of 0.
    const int64_t coins = wallet ? wallet->get_coins() : 0;
    enqueue(_fmt("金币不足（需要 {0}，当前 {1}）", {std::to_string(needed), std::to_string(coins)}), WARNING, 2.6);
}

void GameNotificationHub::notify_trade_purchase(const std::string& item_name, int64_t quantity, int64_t paid) {
    const std::string name = item_name.empty() ? "物品" : item_name;
    // Any quantity of 1 or less uses the form without a count, which is also shown slightly
    // shorter.
    if (quantity > 1)
        enqueue(_fmt("购买成功：{0} ×{1}（{2} 金币）", {name, std::to_string(quantity), std::to_string(paid)}), SUCCESS,
                2.2);
    else
        enqueue(_fmt("购买成功：{0}（{1} 金币）", {name, std::to_string(paid)}), SUCCESS, 2.0);
}

void GameNotificationHub::notify_trade_sell(const std::string& item_name, int64_t quantity, int64_t earned) {
    const std::string name = item_name.empty() ? "物品" : item_name;
    if (quantity > 1)
        enqueue(_fmt("出售成功：{0} ×{1}（+{2} 金币）", {name, std::to_string(quantity), std::to_string(earned)}),
                SUCCESS, 2.2);
    else
        enqueue(_fmt("出售成功：{0}（+{1} 金币）", {name, std::to_string(earned)}), SUCCESS, 2.0);
}

void GameNotificationHub::notify_trade_no_drop_merchant_to_world() {
    enqueue("交易中不能把商人货架上的物品丢在地上", WARNING, 2.4);
}
void GameNotificationHub::notify_trade_invalid_container_pair() {
    enqueue("交易中只能与商人、背包或装备栏交换物品（不能放进箱子等处）", WARNING, 2.6);
}
void GameNotificationHub::notify_trade_merchant_bag_full() { enqueue("商人背包已满，无法再收购。", WARNING, 2.6); }
void GameNotificationHub::notify_trade_merchant_slot_cannot_take_sell() {
    enqueue("该格放不下：请拖到商人空格，或能与物品整堆合并的格子。", WARNING, 2.7);
}
void GameNotificationHub::notify_trade_buy_bad_target_slot() {
    enqueue("该装备栏格无法放置此物品，请放到对应栏位或背包。", WARNING, 2.6);
}
void GameNotificationHub::notify_inventory_quick_transfer_no_space() {
    enqueue("没有可用的空格或整堆合并位放置物品。", WARNING, 2.6);
}
void GameNotificationHub::notify_inventory_full() { enqueue("背包已满，无法拾取物品。", WARNING, 2.4); }

void GameNotificationHub::notify_cooking_success(const std::string& item_name, int64_t quantity) {
    const std::string name = item_name.empty() ? "食物" : item_name;
    if (quantity > 1)
        enqueue(_fmt("烹饪成功：{0} ×{1}", {name, std::to_string(quantity)}), SUCCESS, 2.2);
    else
        enqueue(_fmt("烹饪成功：{0}", {name}), SUCCESS, 2.0);
}

void GameNotificationHub::notify_quick_use_no_healing_consumable() { enqueue("背包中没有回血物品。", WARNING, 2.2); }
void GameNotificationHub::notify_quick_use_healing_at_full_hp() {
    enqueue("生命值已满，无法使用回血物品。", WARNING, 2.2);
}

void GameNotificationHub::notify_quick_use_healing_on_cooldown(double remaining_sec) {
    // Rounded up, so 2.3 seconds left reads as 3 and the message does not promise too little. At
    // 0.05 seconds or less the number is left out, where rounding up would still claim a whole
    // second.
    if (remaining_sec > 0.05)
        enqueue(_fmt("回血物品冷却中（{0} 秒）。", {std::to_string(int64_t(std::ceil(remaining_sec)))}), WARNING, 2.2);
    else
        enqueue("回血物品冷却中。", WARNING, 2.2);
}

void GameNotificationHub::notify_world_drop_forbidden() { enqueue("此处无法丢弃物品", WARNING, 2.4); }

void GameNotificationHub::notify_progression_crash_recovery(int64_t xp_granted) {
    // Nothing was granted, so there is nothing to announce.
    if (xp_granted <= 0) return;
    enqueue(_fmt("检测到上次异常退出，已补偿经验 +{0}", {std::to_string(xp_granted)}), SUCCESS, 3.5);
}
