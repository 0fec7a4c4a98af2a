/*
 * Shows a bound backpack's first slots as a row of cells and turns keys, wheel steps, clicks and
 * taps into a pick or a use. Keys, clicks and taps meet in activate_slot, while the wheel only
 * moves the pick. A use leaves as hot_bar_use, which set_inventory_data connects to the backpack,
 * so a backpack has to be bound before a use has effect. Quick use goes its own way: it scans the
 * whole backpack and calls it directly. Highlighting and placement are put off with deferred
 * calls, each guarded by a flag so that one call at a time is pending.
 */
#include "src/scenes/ui/inventory/hot_bar_inventory.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/consumables/item_data_consumable.hpp"
#include "src/resources/items/item_data_placeable.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/placement/placed_object_node.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"

QM_REGISTER_SCENE(HotBarInventory::SCENE_PATH, HotBarInventory)

namespace {
// Quick use against the player manager; with none, nothing can be used and health never counts as full.
class PlayerManagerQuickUseRules : public HotBarInventory::QuickUseRules {
public:
    bool can_use_consumable(const ItemDataConsumable& c) override {
        // The manager is looked up at each call, so these rules can be made in the bar's
        // constructor before a manager exists, and they hold no pointer that could go stale.
        PlayerManager* pm = autoload<PlayerManager>();
        return pm != nullptr && pm->can_use_consumable(c);
    }
    bool is_blocked_at_full_hp(const ItemDataConsumable& c) override {
        PlayerManager* pm = autoload<PlayerManager>();
        return pm != nullptr && pm->is_healing_consumable_blocked_at_full_hp(c);
    }
    bool is_player_hp_full() override {
        PlayerManager* pm = autoload<PlayerManager>();
        return pm != nullptr && pm->is_player_hp_full_for_healing();
    }
    double cooldown_remaining_sec(const ItemDataConsumable& c) override {
        PlayerManager* pm = autoload<PlayerManager>();
        // Zero stands for "no cooldown known"; choose_quick_use leaves such values out when it
        // looks for the smallest one.
        return pm != nullptr ? pm->get_consumable_cooldown_remaining_sec(&c) : 0.0;
    }
};
} // namespace

HotBarInventory::HotBarInventory() : _model(this), _rules(std::make_unique<PlayerManagerQuickUseRules>()) {
    set_name(NODE_NAME);
    GameTheme::apply(this);
    add_theme_stylebox_override("panel", std::make_shared<StyleBoxEmpty>());
    // The panel, the margin and the row ignore the mouse, so a press in the gaps between the cells
    // is not taken by the bar.
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    // Quick use and the keys rest while the game is paused.
    set_process_mode(PROCESS_MODE_PAUSABLE);

    _margin = make_child<MarginContainer>();
    _margin->set_name("Margin");
    _margin->set_margin_all(ROW_MARGIN);
    _margin->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _row = _margin->make_child<HBoxContainer>();
    _row->set_name("Row");
    _row->set_separation(ROW_SEPARATION);
    _row->set_mouse_filter(MOUSE_FILTER_IGNORE);

    _model.set_container(_row);
    // The mark set here is what _cell_index_at reads back for a tap, and the captured index is
    // what a click reports; both have to name the same backpack slot.
    _model.set_cell_setup([this](InventorySlot& cell, int64_t index) {
        cell.set_base_look(GameTheme::HOT_BAR_SLOT);
        cell.marks.hot_bar_index = int(index);
        cell.slot_clicked.connect([this, index](int64_t, int64_t button) { _on_cell_clicked(int(index), button); },
                                  this);
    });
    _model.set_refill([this] {
        // The highlight is put on again after the refresh, at once and not deferred. With nothing
        // picked (-1) there is no highlight to restore.
        _model.refresh();
        if (selected_slot_index >= 0) _apply_highlight();
    });
}

HotBarInventory::~HotBarInventory() = default;

void HotBarInventory::set_quick_use_rules(std::unique_ptr<QuickUseRules> rules) {
    // Null brings the default rules back, so `_rules` is never empty; quick_use dereferences it
    // without a test.
    _rules = rules ? std::move(rules) : std::make_unique<PlayerManagerQuickUseRules>();
}

void HotBarInventory::_enter_tree() {
    PanelContainer::_enter_tree();
    _hub = WeakRef<GameNotificationHub>(autoload<GameNotificationHub>());
    _place_scheduled = false;
    // A zero size differs from a real view's size, so the first _process after each entry into the
    // tree schedules a placement.
    _last_view_size = {};
}

void HotBarInventory::_exit_tree() { PanelContainer::_exit_tree(); }

// ---------------------------------------------------------------- binding and cells

void HotBarInventory::set_inventory_data(const std::shared_ptr<InventoryData>& backpack) {
    // Compared before the bind below, because afterwards the model already holds the new backpack
    // and the two would look equal.
    const bool other = backpack != _model.get_inventory();
    if (other) _use_connection.disconnect();
    _model.bind_inventory(backpack, 0, SLOT_COUNT);
    populate_hot_bar(backpack);
    // Binding the same backpack again keeps the live connection; a second one would use the slot
    // twice for one key press. A null backpack leaves the bar with no connection.
    if (backpack && (other || !_use_connection.is_connected())) {
        // The connection holds the backpack weakly, so the bar's signal does not keep it alive,
        // and a use that comes after it is gone does nothing.
        std::weak_ptr<InventoryData> weak = backpack;
        _use_connection = hot_bar_use.connect(
            [weak](int64_t index) {
                if (auto inv = weak.lock()) inv->use_slot_data(index);
            },
            this);
    }
}

void HotBarInventory::populate_hot_bar(const std::shared_ptr<InventoryData>& backpack) {
    // On the way from set_inventory_data the backpack is already bound, so only the refresh below
    // runs.
    if (backpack != _model.get_inventory()) _model.bind_inventory(backpack, 0, SLOT_COUNT);
    _model.refresh();
    if (selected_slot_index >= 0) _apply_highlight();
}

void HotBarInventory::_apply_highlight() {
    // Cleared first, so that a pick made after this point can schedule a new pass.
    _highlight_scheduled = false;
    const auto& cells = _model.get_cells();
    for (InventorySlot* cell : cells)
        if (!cell->is_queued_for_deletion()) cell->set_selected(false);
    // The pick has no upper limit, so it may lie beyond the cells; then no cell is lit.
    if (InventorySlot* cell = _model.get_cell(selected_slot_index)) cell->set_selected(true);
}

void HotBarInventory::_schedule_highlight() {
    // Several picks in one frame share a single deferred call, which reads the pick when it runs.
    // Picking 2 and then 5 lights only cell 5. Outside the tree there is nothing to defer to, so
    // the highlight is applied at once.
    if (_highlight_scheduled) return;
    SceneTree* tree = get_tree();
    if (tree == nullptr) return _apply_highlight();
    _highlight_scheduled = true;
    WeakRef<HotBarInventory> self(this);
    tree->call_deferred([self] {
        if (auto* bar = self.get()) bar->_apply_highlight();
    });
}

// ---------------------------------------------------------------- selection and activation

void HotBarInventory::select_slot_for_wield(int index) {
    if (index < 0) return;
    // Stored before the signal goes out, so a listener that asks for the selected index already
    // gets the new one. Picking the same slot again is still reported.
    selected_slot_index = index;
    _schedule_highlight();
    hot_bar_selection_changed.emit(index);
}

void HotBarInventory::activate_slot(int index) {
    if (index < 0) return;
    const auto& inv = _model.get_inventory();
    SlotRef record = inv && index < inv->get_slot_count() ? inv->get_slot(index) : nullptr;
    const ItemData* item = record ? record->get_item_data().get() : nullptr;
    // With a weapon picked in slot 0, pressing the key of a consumable in slot 3 leaves the pick
    // at 0 and only emits hot_bar_use(3). An empty slot has no item, fails the cast and is picked.
    if (dynamic_cast<const ItemDataConsumable*>(item) == nullptr) select_slot_for_wield(index);
    const bool keeps_slot = ItemDisplay::is_equip_item(item) || dynamic_cast<const ItemDataPlaceable*>(item) != nullptr;
    // Emitted after the selection, so listeners to the pick have run before the backpack is asked
    // to use the slot.
    if (!keeps_slot) hot_bar_use.emit(index);
}

void HotBarInventory::_on_cell_clicked(int index, int64_t button) {
    if (!is_visible_in_tree() || button != static_cast<int64_t>(MouseButton::LEFT)) return;
    // Armed before the activation, whose selection signal can set the placement going.
    _arm_placement_click(index);
    activate_slot(index);
    accept_event();
}

void HotBarInventory::_arm_placement_click(int index) {
    const InventoryData* backpack = _model.get_inventory().get();
    SlotRef slot = backpack != nullptr ? backpack->get_slot(index) : nullptr;
    if (!slot || dynamic_cast<const ItemDataPlaceable*>(slot->get_item_data().get()) == nullptr) return;
    // Only the first host found in the group is told. The callers test is_visible_in_tree before
    // they come here, so the tree is there.
    for (Node* node : get_tree()->get_nodes_in_group(GameGroups::GAME))
        if (auto* host = dynamic_cast<PlacementModeHost*>(node)) return host->mark_hotbar_placeable_click_armed();
}

int HotBarInventory::wheel_step_index(int selected, int step, int count) {
    if (count <= 0) return -1;
    if (selected < 0) return step > 0 ? 0 : count - 1;
    // The added count keeps the remainder from being negative. Over 8 cells, 7 with a step of +1
    // gives 0, and 0 with -1 gives -1, then 7. With no pick, a step down starts at 0 and a step up
    // at 7.
    return ((selected + step) % count + count) % count;
}

// ---------------------------------------------------------------- input

bool HotBarInventory::is_input_blocked() const {
    // Being outside the tree counts as blocked, which also keeps get_tree() below from being used
    // there. A host test that was never set blocks nothing.
    if (!is_inside_tree()) return true;
    if (get_tree()->is_paused()) return true;
    return _block_test && _block_test();
}

int HotBarInventory::_cell_index_at(Vector2 view_point) const {
    const auto& cells = _model.get_cells();
    for (size_t i = 0; i < cells.size(); ++i) {
        InventorySlot* cell = cells[i];
        if (!cell->is_visible_in_tree()) continue;
        // The cell's size is in its own units; the transform brings in the bar's scale, so the
        // rectangle can be compared with a touch in view coordinates.
        const Transform2D t = cell->get_global_transform_with_canvas();
        const Vector2 a = t.xform({0, 0});
        const Vector2 b = t.xform(cell->get_size());
        // Taking the smaller corner and the absolute difference keeps the size positive even if
        // the transform mirrors the cell.
        const Rect2 rect(Vector2(std::min(a.x, b.x), std::min(a.y, b.y)),
                         Vector2(std::fabs(b.x - a.x), std::fabs(b.y - a.y)));
        if (rect.has_point(view_point)) return cell->marks.hot_bar_index >= 0 ? cell->marks.hot_bar_index : int(i);
    }
    return -1;
}

void HotBarInventory::_input(InputEvent& event) {
    // Taps on phones are read before any widget sees them; the cells themselves report none there.
    if (!InventorySlot::is_phone()) return;
    auto* touch = dynamic_cast<InputEventScreenTouch*>(&event);
    if (touch == nullptr || !touch->pressed) return;
    if (!is_visible_in_tree() || is_input_blocked()) return;
    const int index = _cell_index_at(touch->position);
    // A tap that misses the cells stays unhandled, so the rest of the game still gets it.
    if (index < 0) return;
    _arm_placement_click(index);
    activate_slot(index);
    event.set_handled();
}

void HotBarInventory::_unhandled_input(InputEvent& event) {
    // Echoes are dropped, so holding a key down does not use a consumable over and over.
    if (event.is_handled() || !event.is_pressed() || event.is_echo()) return;
    // A click in the world that no control took, while the pick is an item used from the hand: the item
    // is used again and the click is spent on it (the tool in hand does not swing).
    if (event.is_action_pressed("attack")) {
        if (_use_pick_on_click()) event.set_handled();
        // An attack press ends here either way; left unhandled, it goes on to the tool in hand.
        return;
    }
    int key_index = -1;
    for (int n = 0; n < SLOT_COUNT && key_index < 0; ++n)
        if (event.is_action_pressed(KEY_ACTIONS[size_t(n)])) key_index = n;
    int step = 0;
    if (key_index < 0) {
        if (event.is_action_pressed("scroll_down"))
            step = 1;
        else if (event.is_action_pressed("scroll_up"))
            step = -1;
        if (step == 0) return;
    }
    // Only a hot bar key or a wheel step gets this far, so the blocking test runs per press, not per motion.
    if (!is_visible_in_tree() || is_input_blocked()) return;
    if (key_index >= 0) {
        activate_slot(key_index);
        event.set_handled();
        return;
    }
    const auto& inv = _model.get_inventory();
    // The wheel turns over the slots that exist: a backpack of 5 slots wraps after index 4, one of
    // 24 after index 7. With no backpack the cells are counted instead.
    const int count = inv ? int(std::min<int64_t>(inv->get_slot_count(), SLOT_COUNT)) : int(_model.get_cell_count());
    const int next = wheel_step_index(selected_slot_index, step, count);
    if (next < 0) return;
    select_slot_for_wield(next);
    event.set_handled();
}

bool HotBarInventory::_use_pick_on_click() {
    if (selected_slot_index < 0 || !is_visible_in_tree() || is_input_blocked()) return false;
    const auto& inv = _model.get_inventory();
    SlotRef record = inv && selected_slot_index < inv->get_slot_count() ? inv->get_slot(selected_slot_index) : nullptr;
    const ItemData* item = record ? record->get_item_data().get() : nullptr;
    if (item == nullptr || !item->is_used_by_click_in_hand()) return false;
    hot_bar_use.emit(selected_slot_index);
    // True means that the use was asked for; the signal brings back no word on whether the
    // backpack carried it out.
    return true;
}

void HotBarInventory::_process(double) {
    static const std::string quick_use_action = QUICK_USE_ACTION; // made once, not every frame
    if (Input::get_singleton().is_action_just_pressed(quick_use_action)) quick_use();
    const Vector2 view = get_viewport_rect().size;
    // While a placement is pending the stored size stays as it is, so a further size change is
    // still noticed once the pending call has run.
    if (view != _last_view_size && !_place_scheduled) {
        _last_view_size = view;
        _place_scheduled = true;
        WeakRef<HotBarInventory> self(this);
        get_tree()->call_deferred([self] {
            if (auto* bar = self.get()) {
                bar->_place_scheduled = false;
                bar->apply_scale_and_place();
            }
        });
    }
}

// ---------------------------------------------------------------- quick use

HotBarInventory::QuickUseChoice HotBarInventory::choose_quick_use(const InventoryData* backpack, QuickUseRules& rules) {
    QuickUseChoice choice;
    if (backpack == nullptr) return choice;
    bool any_healing = false;
    double min_cooldown = std::numeric_limits<double>::infinity();
    for (int64_t i = 0; i < backpack->get_slot_count(); ++i) {
        // The search covers the whole backpack, not just the slots on the bar, and the lowest
        // usable index wins, whatever the strength of the items.
        const SlotRef& slot = backpack->slot_datas[size_t(i)];
        if (!slot || !slot->has_item() || slot->get_quantity() < 1) continue;
        const auto* consumable = dynamic_cast<const ItemDataConsumable*>(slot->get_item_data().get());
        if (consumable == nullptr || !consumable->is_healing_consumable()) continue;
        any_healing = true;
        if (rules.can_use_consumable(*consumable) && !rules.is_blocked_at_full_hp(*consumable)) {
            choice.reason = QuickUseBlockReason::NONE;
            choice.index = i;
            return choice;
        }
        const double remaining = rules.cooldown_remaining_sec(*consumable);
        // Only items that were turned down get this far. With 4.0 and 1.5 seconds left on two of
        // them, 1.5 is kept.
        if (std::isfinite(remaining) && remaining > 0.0) min_cooldown = std::min(min_cooldown, remaining);
    }
    if (!any_healing) return choice;
    // Full health is reported ahead of a cooldown, so a player at full health is not told to wait.
    if (rules.is_player_hp_full()) {
        choice.reason = QuickUseBlockReason::FULL_HP;
        return choice;
    }
    choice.reason = QuickUseBlockReason::COOLDOWN;
    // Infinity means that no blocked item gave a positive cooldown; the reason is still COOLDOWN,
    // with 0 seconds.
    choice.cooldown_sec = std::isfinite(min_cooldown) ? min_cooldown : 0.0;
    return choice;
}

HotBarInventory::QuickUseChoice HotBarInventory::quick_use() {
    const auto& inv = _model.get_inventory();
    QuickUseChoice choice = choose_quick_use(inv.get(), *_rules);
    // NONE is only answered for a backpack that exists, so `inv` needs no test here. The direct
    // call reaches slots beyond the bar and leaves the pick alone.
    if (choice.reason == QuickUseBlockReason::NONE)
        inv->use_slot_data(choice.index);
    else
        _notify(choice);
    return choice;
}

void HotBarInventory::_notify(const QuickUseChoice& choice) {
    GameNotificationHub* hub = _hub.get();
    if (hub == nullptr) return;
    switch (choice.reason) {
    case QuickUseBlockReason::NO_ITEMS: hub->notify_quick_use_no_healing_consumable(); break;
    case QuickUseBlockReason::FULL_HP: hub->notify_quick_use_healing_at_full_hp(); break;
    case QuickUseBlockReason::COOLDOWN: hub->notify_quick_use_healing_on_cooldown(choice.cooldown_sec); break;
    case QuickUseBlockReason::NONE: break;
    }
}

// ---------------------------------------------------------------- scale and place

float HotBarInventory::get_content_width() const {
    float width = 0.0f;
    int cells = 0;
    for (InventorySlot* cell : _model.get_cells()) {
        if (cell->is_queued_for_deletion()) continue;
        // The larger of the two is taken, so a cell that has not been laid out yet still counts
        // with its minimum width.
        width += std::max(cell->get_size().x, cell->get_combined_minimum_size().x);
        ++cells;
    }
    // Gaps lie only between cells. Eight cells 20 wide give 160, plus 7 gaps of 2 and two margins
    // of 4, which is 182, the same as NATURAL_WIDTH.
    if (cells > 1) width += float(ROW_SEPARATION * (cells - 1));
    width += float(ROW_MARGIN * 2);
    if (cells == 0 || width <= 0.0f) return NATURAL_WIDTH;
    return width;
}

void HotBarInventory::apply_scale_and_place() {
    set_scale({1, 1});
    set_pivot_offset({0, 0});
    const float content_w = get_content_width();
    const float content_h = std::max(get_size().y, NATURAL_HEIGHT);
    const float view_w = get_viewport_rect().size.x;
    // The bar grows but never shrinks: with a content width of 182, a view 1280 wide gives 512 /
    // 182, about 2.8, and one 400 wide gives 0.88, raised to 1. The content width is always above
    // zero, so the division holds.
    const float scale = std::max(1.0f, view_w * WIDTH_RATIO / content_w);
    set_anchor(SIDE_LEFT, 0.5f);
    set_anchor(SIDE_RIGHT, 0.5f);
    set_anchor(SIDE_TOP, 1.0f);
    set_anchor(SIDE_BOTTOM, 1.0f);
    set_offset(SIDE_LEFT, -content_w * 0.5f);
    set_offset(SIDE_RIGHT, content_w * 0.5f);
    set_offset(SIDE_TOP, -BOTTOM_MARGIN - content_h);
    set_offset(SIDE_BOTTOM, -BOTTOM_MARGIN);
    // The offsets describe the unscaled bar; with the pivot at its bottom centre, scaling spreads
    // it sideways and upwards while the bottom edge keeps its margin. At scale 2, 182 x 28 covers
    // 364 x 56.
    set_pivot_offset({content_w * 0.5f, content_h});
    set_scale({scale, scale});
}
