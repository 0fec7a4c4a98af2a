/*
 * Turns the open panels into one scaled row, and turns pointer positions into slots, panels and
 * actions. Requests go through a delayed timer into a layout pass, which measures the shown
 * panels, places them with pure size arithmetic and writes scale and position to a single root
 * node; a change of view size runs the pass directly. Hit tests start from the control the GUI
 * picks and climb its parents, and the trade drop, outside close and scroll code build on that
 * climb. The scale written by the last pass also sizes the finger tolerances, so both halves share
 * the root. `setup_scale_root` must run before any pass has an effect.
 */
#include "src/scenes/ui/inventory/inventory_screen_layout.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/gui.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/scenes/ui/inventory/inventory_click_rules.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_touch_input.hpp"
#include "src/scenes/ui/inventory/inventory_trade_rules.hpp"
#include "src/scenes/ui/inventory/inventory_trash_rules.hpp"

InventoryScreenLayout::InventoryScreenLayout(InventoryInterface& ui) : _ui(ui), _alive(std::make_shared<bool>(true)) {}

// The flag is cleared first because a pending timer is not cancelled here: its callback still
// fires, finds false and leaves the destroyed object alone.
InventoryScreenLayout::~InventoryScreenLayout() {
    *_alive = false;
    _view_size_connection.disconnect();
}

// ---------------------------------------------------------------- layout

Control* InventoryScreenLayout::make_scale_root() {
    // A second call returns the same node, so the screen can ask for the root while building
    // panels and `setup_scale_root` can ask again later.
    if (_scale_root != nullptr) return _scale_root;
    auto root = std::make_unique<Control>();
    root->set_name("ScaleRoot");
    // The root only groups panels and must not be picked itself: `is_control_under_open_panel`
    // counts the root as inside, so a click in a gap between panels would no longer count as
    // outside.
    root->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    _scale_root = _ui.add_child(std::move(root));
    return _scale_root;
}

void InventoryScreenLayout::setup_scale_root() {
    if (_scale_ready) return;
    make_scale_root();
    // A panel placed beside the root (a caller's own) joins it; the floating slot goes last.
    for (Control* panel :
         {_ui.player_inventory, _ui.equip_inventory, _ui.external_inventory, _ui._transaction_ui_root}) {
        // Panels already built inside the root have another parent and are skipped, so only direct
        // children of the screen are moved.
        if (panel == nullptr || panel->get_parent() != &_ui) continue;
        // Ownership passes from the screen to the root through `owned`. The node itself is not
        // recreated, so the raw panel pointers kept elsewhere stay valid.
        std::unique_ptr<Node> owned = _ui.remove_child(panel);
        _scale_root->add_child(std::move(owned));
    }
    if (Control* held = _ui.grabbed_slot; held != nullptr && held->get_parent() == &_ui)
        _ui.move_child(held, _ui.get_child_count() - 1);
    _scale_ready = true;
    if (!_view_size_connection.is_valid()) {
        // The callback holds its own share of the flag, so the flag can still be read after the
        // layout is gone; `this` is touched only once it reads true.
        auto alive = _alive;
        _view_size_connection = Viewport::main().size_changed.connect([this, alive] {
            if (*alive) apply_adaptive_scale();
        });
    }
    schedule_adaptive_scale();
}

// Requests made while a timer is running are dropped, since the pass to come reads the state of
// that later moment anyway. Ten calls in a row cost one pass.
void InventoryScreenLayout::schedule_adaptive_scale() {
    if (_scale_scheduled) return;
    SceneTree* tree = _ui.get_tree();
    // Without a tree there is no timer to wait for. The scheduled flag stays false, so a later
    // call can try again.
    if (tree == nullptr) return;
    _scale_scheduled = true;
    auto alive = _alive;
    Ref<SceneTreeTimer> timer = tree->create_timer(SCHEDULE_DELAY_SEC, true);
    timer->timeout.connect([this, alive] {
        if (*alive) _on_timer();
    });
}

void InventoryScreenLayout::_on_timer() {
    // Cleared before the pass, so that a request made during the pass starts a new timer instead
    // of being swallowed.
    _scale_scheduled = false;
    apply_adaptive_scale();
}

// Rows are rounded up and separators stand only between cells. For 20 slots in 8 columns: (20 + 7)
// / 8 = 3 rows, width 8 * 20 + 7 * 2 = 174, height 3 * 20 + 2 * 2 = 64. The early return keeps
// zero columns out of the division.
Vector2 InventoryScreenLayout::compute_grid_size(int64_t slot_count, int columns) {
    if (slot_count <= 0 || columns <= 0) return {0.0f, 0.0f};
    const int64_t rows = (slot_count + columns - 1) / columns;
    return {columns * SLOT_SIZE + (columns - 1) * GRID_H_SEP, float(rows) * SLOT_SIZE + float(rows - 1) * GRID_V_SEP};
}

Vector2 InventoryScreenLayout::natural_size(int64_t slot_count, int columns, int64_t visible_count, Vector2 title_block,
                                            float close_overflow) {
    // A scrolling panel is sized by what it shows at once: 16 visible of 40 slots in 8 columns
    // take 2 rows, not 5.
    if (visible_count > 0) slot_count = visible_count;
    const float title_w = title_block.x >= 0.0f ? title_block.x : DEFAULT_TITLE_WIDTH;
    // The two tests differ: a title width of 0 is kept as measured, while a height of 1 or less is
    // replaced by the default.
    const float title_h = title_block.y > 1.0f ? title_block.y : DEFAULT_TITLE_HEIGHT;
    const Vector2 grid = compute_grid_size(slot_count, columns);
    // The wider of title and grid wins. With the default title and the 174 x 64 grid the panel is
    // max(60, 174 + 16) = 190 wide and 64 + 27 + 18 = 109 high, before any close button overflow.
    const float base = std::max(title_w, grid.x + PANEL_MARGIN_X);
    return {base + std::max(0.0f, close_overflow), grid.y + PANEL_MARGIN_Y + title_h};
}

// Picks the slot count from the inventory bound to the panel; the equipment bar has 2 columns, the
// others 8. With nothing bound, no visible count and the default title, the result is 60 x 45,
// plus any overflow.
Vector2 InventoryScreenLayout::measure_panel_natural_size(InventoryScreenPanel* panel) const {
    if (panel == nullptr) return {};
    int64_t count = 0;
    int columns = 8;
    if (panel == _ui._player_panel && _ui._bound_player_inventory)
        count = _ui._bound_player_inventory->get_slot_count();
    if (panel == _ui._equip_panel) {
        columns = 2;
        if (_ui._bound_equip_inventory) count = _ui._bound_equip_inventory->get_slot_count();
    }
    if (panel == _ui._external_panel)
        if (auto external = _ui.get_external_inventory_data()) count = external->get_slot_count();
    if (panel == _ui._transaction_panel && _ui._bound_transaction_inventory)
        count = _ui._bound_transaction_inventory->get_slot_count();
    Vector2 title = panel->measure_title_block();
    // The close button can only report its overflow once the width without it is known, so that
    // width is worked out here first. It has to follow the same formula as `natural_size`, or the
    // overflow would be measured against a different width.
    const float base_title = title.x >= 0.0f ? title.x : DEFAULT_TITLE_WIDTH;
    const Vector2 grid = compute_grid_size(
        panel->get_visible_slot_count_for_layout() > 0 ? panel->get_visible_slot_count_for_layout() : count, columns);
    const float base = std::max(base_title, grid.x + PANEL_MARGIN_X);
    return natural_size(count, columns, panel->get_visible_slot_count_for_layout(), title,
                        panel->close_button_overflow(base));
}

// Works in two units: `x` and `content` are unscaled panel units, while `origin`, `top` and `view`
// are view pixels. One 190 x 109 panel in a 640 x 360 view at top 8 has 624 x 344 to fill; 624 /
// 190 = 3.28 is too tall, 344 / 109 = 3.16 fits, the limit makes it 3.0, and the row starts at x =
// 8 + (624 - 570) / 2 = 35.
InventoryScreenLayout::RowPlacement InventoryScreenLayout::place_row(const std::vector<Vector2>& sizes,
                                                                     const std::vector<bool>& tight_before,
                                                                     Vector2 view, float top) {
    RowPlacement row;
    float x = 0.0f, height = 0.0f;
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (i > 0) x += (i < tight_before.size() && tight_before[i]) ? EQUIP_PANEL_GAP : PANEL_GAP;
        row.x.push_back(x);
        x += sizes[i].x;
        height = std::max(height, sizes[i].y);
    }
    // No panels give the default placement, scale 1 at the origin, and no division by an empty
    // content size.
    if (sizes.empty()) return row;
    row.content = {std::max(1.0f, x), std::max(1.0f, height)};
    const float avail_w = std::max(1.0f, view.x - 2.0f * EDGE_PADDING);
    // Keeps at least one pixel of height below the top edge, so a view 360 high allows 8 to 351.
    // The inner max keeps the upper bound from falling under the lower one in tiny views, which
    // `std::clamp` does not permit.
    top = std::clamp(top, EDGE_PADDING, std::max(EDGE_PADDING, view.y - EDGE_PADDING - 1.0f));
    const float avail_h = std::max(1.0f, view.y - top - EDGE_PADDING);
    float scale = avail_w / row.content.x;
    if (row.content.y * scale > avail_h) scale = avail_h / row.content.y;
    row.scale = std::clamp(scale, MIN_SCALE, MAX_SCALE);
    // When the minimum scale leaves the row wider than the view, the max pins it to the left
    // padding, so it runs over on the right rather than on both sides.
    row.origin = {EDGE_PADDING + std::max(0.0f, (avail_w - row.content.x * row.scale) / 2.0f), top};
    return row;
}

std::vector<InventoryScreenPanel*> InventoryScreenLayout::get_visible_panels() const {
    std::vector<InventoryScreenPanel*> out;
    for (InventoryScreenPanel* panel :
         {_ui._player_panel, _ui._equip_panel, _ui._external_panel, _ui._transaction_panel})
        if (_panel_shown(panel)) out.push_back(panel);
    return out;
}

// A pass that finds the screen hidden or not yet set up is dropped, not postponed, so a new
// request is needed once the screen shows.
void InventoryScreenLayout::apply_adaptive_scale() {
    if (!_scale_ready || _scale_root == nullptr || !_ui.is_visible()) return;
    ++_passes;
    // Root and panels go back to neutral transforms first, so that measuring does not start from
    // the scale of the previous pass.
    _scale_root->set_scale({1.0f, 1.0f});
    _scale_root->set_position({0.0f, 0.0f});
    for (InventoryScreenPanel* panel :
         {_ui._player_panel, _ui._equip_panel, _ui._external_panel, _ui._transaction_panel}) {
        if (Control* c = panel != nullptr ? panel->panel_control() : nullptr) {
            c->set_scale({1.0f, 1.0f});
            c->set_rotation(0.0f);
        }
    }
    const std::vector<InventoryScreenPanel*> shown = get_visible_panels();
    std::vector<Vector2> sizes;
    std::vector<bool> tight;
    for (size_t i = 0; i < shown.size(); ++i) {
        sizes.push_back(measure_panel_natural_size(shown[i]));
        // The gap closes only when the backpack is shown directly before the equipment bar. This
        // relies on the fixed order of `get_visible_panels`.
        tight.push_back(i > 0 && shown[i] == _ui._equip_panel && shown[i - 1] == _ui._player_panel);
    }
    for (InventoryScreenPanel* panel :
         {_ui._player_panel, _ui._equip_panel, _ui._external_panel, _ui._transaction_panel})
        if (panel != nullptr && !_panel_shown(panel) && panel->panel_control() != nullptr)
            panel->panel_control()->set_position({HIDDEN_PANEL_X, 0.0f});
    // With no panel open the root keeps the scale 1 set above, and `get_ui_scale_factor` then
    // reports 1.
    if (shown.empty()) return;
    const RowPlacement row = place_row(sizes, tight, Viewport::main().get_size(), get_row_top());
    for (size_t i = 0; i < shown.size(); ++i) {
        Control* c = shown[i]->panel_control();
        // Positions and sizes are set in panel units; the root's scale and origin below turn them
        // into view pixels for all panels together.
        c->set_position({row.x[i], 0.0f});
        c->set_custom_minimum_size(sizes[i]);
        c->set_size(sizes[i]);
    }
    _scale_root->set_scale({row.scale, row.scale});
    _scale_root->set_position(row.origin);
}

void InventoryScreenLayout::keep_below(Control* above, float extra_below) {
    // Held weakly, so the layout neither keeps the control alive nor reads it after it is freed;
    // `get_row_top` then falls back to the padding.
    _kept_readable = WeakRef<Control>(above);
    _kept_readable_extra = std::max(0.0f, extra_below);
    schedule_adaptive_scale();
}

// Read anew in each pass, so a moved or hidden control takes effect with the next one. A box
// ending at 40 with 10 extra pixels puts the row at 50.
float InventoryScreenLayout::get_row_top() const {
    const Control* above = _kept_readable.get();
    if (above == nullptr || !above->is_visible_in_tree()) return EDGE_PADDING;
    // Its bottom edge in view pixels, whatever layer it stands on.
    return std::max(EDGE_PADDING, above->get_global_rect().end().y + _kept_readable_extra);
}

float InventoryScreenLayout::get_ui_scale_factor() const {
    if (_scale_root == nullptr) return 1.0f;
    return std::max(0.01f, _scale_root->get_scale().x);
}

float InventoryScreenLayout::get_mobile_slot_snap_radius() const {
    // Half the cell pitch of 22 plus 6 is 17 panel units. Finger distances are measured in view
    // pixels, hence the factor: at scale 2 the radius is 34.
    return ((SLOT_SIZE + GRID_H_SEP) * 0.5f + MOBILE_SLOT_SNAP_EXTRA) * get_ui_scale_factor();
}

float InventoryScreenLayout::get_mobile_tap_move_tolerance() const {
    return MOBILE_TAP_MOVE_TOLERANCE * get_ui_scale_factor();
}

bool InventoryScreenLayout::_panel_shown(InventoryScreenPanel* panel) const {
    Control* c = panel != nullptr ? panel->panel_control() : nullptr;
    return c != nullptr && c->is_visible();
}

// ---------------------------------------------------------------- hit tests

InventorySlotHit InventoryScreenLayout::resolve_hovered_inventory_slot(const Control* control) const {
    // The picked control may be a child deep inside a cell, so the climb goes on until some panel
    // recognises slot marks on an ancestor. It ends at the screen or, for a control from
    // elsewhere, at the top of its tree.
    InventorySlotHit hit;
    for (const Node* node = control; node != nullptr && node != &_ui; node = node->get_parent()) {
        const auto* c = dynamic_cast<const Control*>(node);
        if (c == nullptr) continue;
        for (InventoryScreenPanel* panel :
             {_ui._player_panel, _ui._equip_panel, _ui._external_panel, _ui._transaction_panel})
            if (panel != nullptr && panel->read_slot_marks(c, hit)) return hit;
    }
    return {};
}

InventorySlotHit InventoryScreenLayout::resolve_hit_from_hovered_control() const {
    // Uses the mouse position even during a touch, unlike `get_pointer_viewport_position`.
    return resolve_hovered_inventory_slot(get_picked_control(Input::get_singleton().get_mouse_position()));
}

Rect2 InventoryScreenLayout::control_screen_rect(const Control* control) {
    if (control == nullptr) return {};
    const Transform2D xf = control->get_global_transform();
    // Two opposite corners describe the box of an unrotated control; min and abs keep the size
    // positive if an axis is mirrored.
    const Vector2 a = xf.xform(Vector2{0.0f, 0.0f});
    const Vector2 b = xf.xform(control->get_size());
    return Rect2({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::abs(b.x - a.x), std::abs(b.y - a.y)});
}

// Each axis gives 0 inside the rectangle's span, so a point inside has distance 0. For a 20 x 20
// box at (10, 10), the point (34, 33) is 4 and 3 away, distance 5.
float InventoryScreenLayout::point_distance_to_rect(Vector2 point, const Rect2& rect) {
    const float dx = std::max({rect.position.x - point.x, 0.0f, point.x - (rect.position.x + rect.size.x)});
    const float dy = std::max({rect.position.y - point.y, 0.0f, point.y - (rect.position.y + rect.size.y)});
    return std::sqrt(dx * dx + dy * dy);
}

InventorySlotHit InventoryScreenLayout::resolve_hit_at_viewport_pos(Vector2 point, float snap_radius_override,
                                                                    bool skip_hovered_pick) const {
    // A direct pick beats snapping. Off phones this is the only source of a hit, so skipping the
    // pick there gives an empty result.
    if (!skip_hovered_pick) {
        InventorySlotHit hit = resolve_hovered_inventory_slot(get_picked_control(point));
        if (!hit.is_empty()) return hit;
    }
    if (!InventoryTouchInput::is_mobile_platform()) return {};
    const float radius = snap_radius_override > 0.0f ? snap_radius_override : get_mobile_slot_snap_radius();
    const Control* best = nullptr;
    float best_distance = radius;
    bool found = false;
    // Kept between calls to reuse its memory. It is emptied for each panel, and its pointers mean
    // nothing after the call.
    thread_local std::vector<Control*> marked;
    for (InventoryScreenPanel* panel :
         {_ui._player_panel, _ui._equip_panel, _ui._external_panel, _ui._transaction_panel}) {
        // A finger on a header button must not snap to a slot of that panel just because the slot
        // is near.
        if (!_panel_shown(panel) || panel->is_pointer_on_header_action_button(point)) continue;
        marked.clear();
        panel->collect_marked_controls(marked);
        for (const Control* c : marked) {
            if (c == nullptr || !c->is_visible()) continue;
            const float d = point_distance_to_rect(point, control_screen_rect(c));
            if (d > radius) continue;
            // `found` lets a control at exactly the radius count, although `best_distance` starts
            // at that value. On a tie the earlier control in panel order stays.
            if (!found || d < best_distance) {
                best = c;
                best_distance = d;
                found = true;
            }
        }
    }
    return found ? resolve_hovered_inventory_slot(best) : InventorySlotHit{};
}

bool InventoryScreenLayout::_owns(const InventoryScreenPanel* panel, const Control* control) const {
    if (panel == nullptr) return false;
    // A panel without a control gives a null root, which the loop never matches, so the answer is
    // false. Visibility is not part of this test.
    const Control* root = const_cast<InventoryScreenPanel*>(panel)->panel_control();
    for (const Node* n = control; n != nullptr && n != &_ui; n = n->get_parent())
        if (n == root) return true;
    return false;
}

// The nearest panel decides before the root is reached, so a control in a hidden panel is not
// counted as inside. Anything else under the root is.
bool InventoryScreenLayout::is_control_under_open_panel(const Control* control) const {
    for (const Node* n = control; n != nullptr && n != &_ui; n = n->get_parent()) {
        for (InventoryScreenPanel* panel :
             {_ui._player_panel, _ui._equip_panel, _ui._external_panel, _ui._transaction_panel})
            if (panel != nullptr && n == panel->panel_control()) return _panel_shown(panel);
        if (n == _scale_root) return true;
    }
    return false;
}

bool InventoryScreenLayout::is_control_under_player_side_panel(const Control* control) const {
    for (const Node* n = control; n != nullptr && n != &_ui; n = n->get_parent())
        for (InventoryScreenPanel* panel : {_ui._player_panel, _ui._equip_panel})
            if (panel != nullptr && n == panel->panel_control()) return _panel_shown(panel);
    return false;
}

bool InventoryScreenLayout::is_control_under_shop_panel(const Control* control) const {
    return _panel_shown(_ui._transaction_panel) && _owns(_ui._transaction_panel, control);
}

bool InventoryScreenLayout::is_pointer_on_open_inventory_panel(Vector2 point) const {
    return is_control_under_open_panel(get_picked_control(point));
}

bool InventoryScreenLayout::is_pointer_on_trade_panel(Vector2 point) const {
    return _ui.has_active_transaction() && is_pointer_on_open_inventory_panel(point);
}

bool InventoryScreenLayout::is_pointer_on_trash_slot(Vector2 point) const {
    InventoryScreenPanel* panel = _ui._player_panel;
    if (!_panel_shown(panel) || !panel->is_trash_slot_shown()) return false;
    // Only the exact pick counts here; a finger merely near the trash slot does not snap to it.
    const InventorySlotHit hit = resolve_hovered_inventory_slot(get_picked_control(point));
    return hit.is_trash;
}

bool InventoryScreenLayout::is_pointer_on_inventory_sort_button(InventoryScreenPanel* panel, Vector2 point) {
    return panel != nullptr && panel->is_pointer_on_header_action_button(point);
}

bool InventoryScreenLayout::is_pointer_on_any_inventory_sort_button(Vector2 point) const {
    for (InventoryScreenPanel* panel : scroll_inventory_panels())
        if (panel != nullptr && is_pointer_on_inventory_sort_button(panel, point)) return true;
    return false;
}

// ---------------------------------------------------------------- the trade drop on a panel area

int64_t InventoryScreenLayout::find_trade_buy_target_index(const std::shared_ptr<InventoryData>& destination,
                                                           const SlotData& stack) const {
    // Stacks that can merge are sought through the whole inventory before any empty slot. With
    // slot 0 empty and a mergeable stack in slot 1, the answer is 1. A null inventory gives -1, as
    // does one without a place.
    if (!destination) return -1;
    for (int64_t i = 0; i < destination->get_slot_count(); ++i) {
        const SlotRef& slot = destination->slot_datas[size_t(i)];
        if (slot && slot->has_item() && slot->can_merge_with(stack) &&
            InventoryTradeRules::trade_buy_can_place_at(destination.get(), i, &stack))
            return i;
    }
    for (int64_t i = 0; i < destination->get_slot_count(); ++i)
        if (InventoryClickRules::is_empty_position(destination->slot_datas[size_t(i)]) &&
            InventoryTradeRules::trade_buy_can_place_at(destination.get(), i, &stack))
            return i;
    return -1;
}

int64_t InventoryScreenLayout::find_trade_sell_target_index(const std::shared_ptr<InventoryData>& shop,
                                                            const SlotData& stack) const {
    if (!shop) return -1;
    // One pass only: the first slot that is empty or can merge wins, so an empty slot 0 is taken
    // before a mergeable slot 1. The empty test stands first because `slot` is dereferenced after
    // it.
    for (int64_t i = 0; i < shop->get_slot_count(); ++i) {
        const SlotRef& slot = shop->slot_datas[size_t(i)];
        if (InventoryClickRules::is_empty_position(slot) || (slot->has_item() && slot->can_merge_with(stack))) return i;
    }
    return -1;
}

// Returning true means the release is used up, even if it only led to a notice; false leaves it to
// the caller. Goods from the shop go to the player's side, the player's own goes to the shop, and
// any other direction is refused.
bool InventoryScreenLayout::try_trade_drop_on_panel_area(Vector2 point) {
    SlotRef held = _ui.grabbed_slot_data;
    if (!held || !_ui.has_active_transaction()) return false;
    InventoryTradeRules& trade = _ui.trade_rules();
    const Control* picked = get_picked_control(point);
    if (trade.cursor_holds_shop_merchandise()) {
        if (!is_control_under_player_side_panel(picked)) return false;
        // The backpack is tried before the equipment bar, whichever of the two the finger is over.
        for (const std::shared_ptr<InventoryData>& destination :
             {_ui._bound_player_inventory, std::static_pointer_cast<InventoryData>(_ui._bound_equip_inventory)}) {
            const int64_t index = find_trade_buy_target_index(destination, *held);
            if (index >= 0) {
                // The drop is carried out as a left click on the chosen slot, so it takes the same
                // path as an ordinary click.
                _ui.click_rules().on_inventory_interact(destination, index, InventoryClickRules::BUTTON_LEFT);
                return true;
            }
        }
        trade.notify_trade_buy_bad_target_slot();
        return true;
    }
    if (!trade.cursor_grab_is_player_property()) return false;
    if (!is_control_under_shop_panel(picked)) return false;
    // Checked before looking for room, so a locked item goes back and never reaches the shop's
    // slots.
    if (held->is_locked) {
        _ui.click_rules().notify_item_locked_forbidden();
        _ui.click_rules().return_grabbed_to_source_or_player();
        return true;
    }
    const auto& shop = _ui._bound_transaction_inventory;
    if (!InventoryTradeRules::shop_can_accept_sell_stack_anywhere(shop.get(), held.get())) {
        trade.notify_trade_shop_bag_full();
        return true;
    }
    const int64_t index = find_trade_sell_target_index(shop, *held);
    // Even after the general check above, the search can come back with -1, which must not be
    // passed on as a slot index.
    if (index < 0) {
        trade.notify_trade_shop_bag_full();
        return true;
    }
    _ui.click_rules().on_inventory_interact(shop, index, InventoryClickRules::BUTTON_LEFT);
    return true;
}

// ---------------------------------------------------------------- closing from input

bool InventoryScreenLayout::try_close_on_outside_click() {
    return try_close_on_outside_click(Input::get_singleton().get_mouse_position());
}

// While trading, neither the `close_on_outside_click` setting nor the tooltip is consulted. The
// signal only asks for the close; true tells the caller that the click was used.
bool InventoryScreenLayout::try_close_trade_on_outside_click(Vector2 point) {
    if (is_pointer_on_open_inventory_panel(point)) return false;
    _ui.force_close.emit(InventoryInterface::FORCE_CLOSE_REASON_OUTSIDE);
    return true;
}

bool InventoryScreenLayout::try_close_on_outside_click(Vector2 point) {
    // With a stack on the cursor an outside click is not a request to close, so this comes before
    // both the trade and the plain path.
    if (_ui._close_input_blocked || _ui.grabbed_slot_data) return false;
    if (_ui.has_active_transaction()) return try_close_trade_on_outside_click(point);
    if (!_ui.close_on_outside_click || !_ui.is_visible()) return false;
    if (is_pointer_on_open_inventory_panel(point)) return false;
    // The tooltip may lie outside the panels. A tap on it hides the tooltip alone and is used up,
    // so the screen stays open.
    if (_ui.touch_input().is_touch_on_mobile_tooltip(point)) {
        _ui.touch_input().hide_mobile_tooltip();
        return true;
    }
    _ui.force_close.emit(InventoryInterface::FORCE_CLOSE_REASON_OUTSIDE);
    return true;
}

// ---------------------------------------------------------------- scrolling

std::array<InventoryScreenPanel*, 3> InventoryScreenLayout::scroll_inventory_panels() const {
    // The equipment bar is left out, so it takes no part in drag or edge scrolling. Callers must
    // expect a null entry.
    return {_ui._player_panel, _ui._external_panel,
            _panel_shown(_ui._transaction_panel) ? _ui._transaction_panel : nullptr};
}

InventoryScreenPanel* InventoryScreenLayout::get_scrollable_panel_at_viewport(Vector2 point) const {
    const Control* picked = get_picked_control(point);
    for (InventoryScreenPanel* panel : scroll_inventory_panels())
        if (_panel_shown(panel) && panel->is_scroll_enabled() && _owns(panel, picked)) return panel;
    return nullptr;
}

bool InventoryScreenLayout::should_block_inventory_scroll_for_item_touch() const {
    const InventoryTouchInput& touch = _ui.touch_input();
    // In these states the finger belongs to an item, and scrolling the list with the same movement
    // would shift the slots under it.
    return _ui.grabbed_slot_data != nullptr || touch.touch_long_press_fired || touch.touch_dragging;
}

bool InventoryScreenLayout::try_begin_inventory_scroll_drag(Vector2 point) {
    if (should_block_inventory_scroll_for_item_touch()) return false;
    InventoryScreenPanel* panel = get_scrollable_panel_at_viewport(point);
    if (panel == nullptr) return false;
    panel->begin_scroll_drag(point);
    // The panel is remembered so that later moves go to it even when the finger leaves its area.
    _scroll_drag_panel = panel;
    return true;
}

bool InventoryScreenLayout::try_update_inventory_scroll_drag(Vector2 point) {
    // Being blocked pauses the updates but does not end the drag; `end_inventory_scroll_drag`
    // still has to be called.
    if (_scroll_drag_panel == nullptr || should_block_inventory_scroll_for_item_touch()) return false;
    return _scroll_drag_panel->update_scroll_drag(point);
}

void InventoryScreenLayout::end_inventory_scroll_drag() {
    if (_scroll_drag_panel != nullptr) _scroll_drag_panel->end_scroll_drag();
    _scroll_drag_panel = nullptr;
}

void InventoryScreenLayout::update_drag_edge_auto_scroll(double delta) {
    // Runs only while a stack is held, the very state that blocks finger scrolling, so slots out
    // of view can be reached during a drag.
    if (!_ui.grabbed_slot_data || delta <= 0.0) return;
    const Vector2 point = get_pointer_viewport_position();
    const float scale = get_ui_scale_factor();
    for (InventoryScreenPanel* panel : scroll_inventory_panels())
        if (_panel_shown(panel) && panel->is_scroll_enabled())
            panel->try_edge_auto_scroll_from_viewport(point, delta, scale);
}

// ---------------------------------------------------------------- the pointer

Control* InventoryScreenLayout::get_picked_control(Vector2 point) const {
    // Outside the tree nothing is picked, and the tests built on this then see no control. The GUI
    // is not limited to this screen, so callers check the parents to learn where a control
    // belongs.
    if (!_ui.is_inside_tree()) return nullptr;
    return Gui::get().find_control_at(point);
}

Vector2 InventoryScreenLayout::get_pointer_viewport_position() const {
    const InventoryTouchInput& touch = _ui.touch_input();
    // A tracked finger takes priority on phones; without one the mouse position is used there too.
    if (InventoryTouchInput::is_mobile_platform() && touch.touch_active) return touch.touch_current_viewport_pos;
    return Input::get_singleton().get_mouse_position();
}
