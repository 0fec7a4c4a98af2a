/*
 * Builds the header, the trash cell and the slot grid of one inventory panel, and turns pointer
 * input into slot clicks, scroll offsets and signals. Binding an inventory hands it to the slot
 * model, which asks for a refill through populate_item_grid; that settles the scroll layout first
 * and then rebuilds or refreshes the cells. The scroll mode chosen there decides how a cell is
 * wired, so a change of mode needs a rebuild. The public show flags are plain data: after changing
 * one directly, call apply_flags to bring the widgets in line. Desktop input and the screen's own
 * scroll calls share one drag record.
 */
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"

QM_REGISTER_SCENE(InventoryGridPanel::SCENE_PATH, InventoryGridPanel)

namespace {
// The click callbacks carry the button as int64_t, so the enum values are converted once here.
constexpr int64_t LEFT = static_cast<int64_t>(MouseButton::LEFT);
constexpr int64_t RIGHT = static_cast<int64_t>(MouseButton::RIGHT);

std::string icon_path(const char* name) { return std::string(InventoryGridPanel::ICON_DIR) + name; }
} // namespace

// The children are created here and their pointers are used without null checks later, so setters
// such as set_panel_title already work before the panel enters the tree.
InventoryGridPanel::InventoryGridPanel() : _model(this) {
    set_name("InventoryGridPanel");
    GameTheme::apply(this);
    set_theme_type_variation(GameTheme::PANEL);

    auto* column = make_child<VBoxContainer>();
    column->set_name("Column");
    column->set_separation(3);

    _header_row = column->make_child<HBoxContainer>();
    _header_row->set_name("HeaderRow");
    _header_row->set_separation(2);
    _header_row->set_custom_minimum_size({0, HEADER_HEIGHT});
    _title_block = _header_row->make_child<Control>();
    _title_block->set_name("Title");
    // The title takes the spare width, which pushes the buttons to the far end of the row.
    _title_block->set_h_size_flags(SIZE_EXPAND_FILL);
    _title_block->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _title_label = _title_block->make_child<Label>(title);
    _title_label->set_name("TitleLabel");
    _title_label->set_theme_type_variation(GameTheme::TITLE_LABEL);
    _title_label->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    _title_label->set_vertical_alignment(VerticalAlignment::CENTER);
    _title_label->set_mouse_filter(MOUSE_FILTER_IGNORE);

    _sort_button = _make_header_button("SortButton", "sort", "整理");
    _pickup_button = _make_header_button("PickupButton", "pickup", "拾取");
    _deposit_button = _make_header_button("DepositExistingButton", "deposit_existing", "存入同类");
    _withdraw_button = _make_header_button("WithdrawAllButton", "withdraw_all", "全部取出");
    _transfer_button = _make_header_button("TransferAllButton", "transfer_all", "全部转移");
    _guide_button = _make_header_button("GuideButton", "guide", "玩法指南");
    _sort_button->pressed.connect([this] { sort_inventory(); }, this);
    _pickup_button->pressed.connect([this] { pickup_requested.emit(); }, this);
    _deposit_button->pressed.connect([this] { deposit_existing_requested.emit(); }, this);
    _withdraw_button->pressed.connect([this] { withdraw_all_requested.emit(); }, this);
    _transfer_button->pressed.connect([this] { transfer_all_requested.emit(); }, this);
    _guide_button->pressed.connect([this] { guide_requested.emit(); }, this);

    _trash_frame = _header_row->make_child<PanelContainer>();
    _trash_frame->set_name("TrashFrame");
    // The empty style replaces the theme's panel style, so the frame draws no border or background
    // around the trash cell.
    _trash_frame->add_theme_stylebox_override("panel", std::make_shared<StyleBoxEmpty>());
    _trash_slot = _trash_frame->make_child<InventorySlot>();
    _trash_slot->set_name("TrashSlot");
    _trash_slot->set_custom_minimum_size({HEADER_HEIGHT, HEADER_HEIGHT});
    _trash_icon_box = _trash_slot->make_child<TextureRect>();
    _trash_icon_box->set_name("TrashIconBox");
    _trash_icon_box->set_texture(TextureLoader::load(icon_path("trash"), {12, 12}));
    _trash_icon_box->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
    _trash_icon_box->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
    _trash_icon_box->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    _trash_icon_box->set_mouse_filter(MOUSE_FILTER_IGNORE);
    // Stays hidden until apply_flags finds show_trash_slot set.
    _trash_frame->hide();

    _grid_frame = column->make_child<PanelContainer>();
    _grid_frame->set_name("GridFrame");
    _grid_frame->add_theme_stylebox_override("panel", std::make_shared<StyleBoxEmpty>());
    _grid_margin = _grid_frame->make_child<MarginContainer>();
    _grid_margin->set_name("GridMargin");
    _grid_margin->set_margin_all(0);
    _scroll = _grid_margin->make_child<ScrollContainer>();
    _scroll->set_name("ItemScroll");
    _scroll->set_horizontal_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
    // Vertical scrolling is off until _apply_scroll_layout has a slot count to judge by.
    _scroll->set_vertical_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
    _grid = _scroll->make_child<GridContainer>();
    _grid->set_name("ItemGrid");
    _grid->set_columns(GRID_COLUMNS);
    _grid->add_theme_constant_override("h_separation", int(GRID_H_SEP));
    _grid->add_theme_constant_override("v_separation", int(GRID_V_SEP));

    // Input on the parts around the cells is reported with index -1: it can start a scroll drag
    // but cannot click a slot.
    for (Control* part :
         {static_cast<Control*>(_scroll), static_cast<Control*>(_grid_frame), static_cast<Control*>(_grid_margin)})
        part->gui_input.connect([this](InputEvent& e) { _on_grid_pointer_input(e, -1); }, this);

    // At the end of the header row: a direct child of the panel would be laid over the whole grid.
    _close_button = _header_row->make_child<Button>();
    _close_button->set_name("CloseButton");
    _close_button->set_theme_type_variation(GameTheme::SMALL_BUTTON);
    _close_button->set_icon(TextureLoader::load(icon_path("close"), {10, 10}));
    _close_button->set_tooltip_text("关闭");
    _close_button->set_custom_minimum_size({16, HEADER_HEIGHT - 2});
    _close_button->set_v_size_flags(SIZE_SHRINK_CENTER);
    _close_button->pressed.connect(
        [] {
            // The autoload is looked up at each press; without a GameEvents node the press does
            // nothing.
            if (auto* events = autoload<GameEvents>()) events->emit_transaction_close();
        },
        this);
    _close_button->hide();

    _model.set_container(_grid);
    _model.set_cell_setup([this](InventorySlot& cell, int64_t index) { _setup_cell(cell, index); });
    _model.set_cell_fill([this](InventorySlot& cell, int64_t index, const std::shared_ptr<SlotData>&) {
        // With the flag set, indices 0 to 7 are highlighted; index 8 starts the second row and is
        // not.
        cell.set_hotbar_row_highlight(organize_preserve_first_row && index < HOT_BAR_ROW_SLOTS);
    });
    // Holds refills back while the panel is hidden or outside the tree; _on_visibility_changed
    // picks up the one left pending.
    _model.set_gate([this] { return is_inside_tree() && is_visible_in_tree(); });
    // Refills come back through populate_item_grid so that the scroll layout and _last_built_count
    // stay in step with the cells.
    _model.set_refill([this] {
        if (const auto& inv = _model.get_inventory()) populate_item_grid(inv);
    });
    visibility_changed.connect([this] { _on_visibility_changed(); }, this);
}

InventoryGridPanel::~InventoryGridPanel() = default;

// Appends the button to the header row, so the order of calls is the order on screen. It starts
// hidden, and apply_flags shows it if its flag is set.
Button* InventoryGridPanel::_make_header_button(const char* name, const char* icon, const char* tip) {
    auto* b = _header_row->make_child<Button>();
    b->set_name(name);
    b->set_theme_type_variation(GameTheme::SMALL_BUTTON);
    b->set_icon(TextureLoader::load(icon_path(icon), {10, 10}));
    b->set_tooltip_text(tip);
    b->set_custom_minimum_size({16, HEADER_HEIGHT - 2});
    b->set_v_size_flags(SIZE_SHRINK_CENTER);
    b->hide();
    return b;
}

Button* InventoryGridPanel::get_header_button(const char* name) const {
    // The cast gives null for a child that is not a Button, such as "Title", so callers must check
    // the result.
    return dynamic_cast<Button*>(_header_row->find_child(name, false));
}

void InventoryGridPanel::_enter_tree() {
    PanelContainer::_enter_tree();
    _title_label->set_text(title);
    _close_button->set_visible(transaction);
    // Tooltips are not translated by themselves: set them in the current language on entry.
    const std::pair<Button*, const char*> tips[] = {
        {_sort_button, "整理"},         {_pickup_button, "拾取"},       {_deposit_button, "存入同类"},
        {_withdraw_button, "全部取出"}, {_transfer_button, "全部转移"}, {_guide_button, "玩法指南"},
        {_close_button, "关闭"},
    };
    for (const auto& [button, key] : tips) button->set_tooltip_text(LocaleManager::tr(key));
}

// Flags may have been changed since the constructor ran, so they are applied once more when the
// panel is ready.
void InventoryGridPanel::_ready() { apply_flags(); }

void InventoryGridPanel::_on_visibility_changed() {
    // A refresh requested while the panel was hidden is run now that it shows, deferred so that it
    // does not rebuild cells in the middle of the visibility signal.
    if (_model.is_refresh_pending() && is_visible_in_tree())
        if (SceneTree* tree = get_tree()) {
            // The panel may be freed before the deferred call runs; the weak reference then gives
            // null and the call does nothing.
            WeakRef<InventoryGridPanel> self(this);
            tree->call_deferred([self] {
                if (auto* p = self.get()) p->_flush_dirty_grid_rebuild();
            });
        }
}

// ---------------------------------------------------------------- binding

void InventoryGridPanel::set_inventory_data(const std::shared_ptr<InventoryData>& inventory_data) {
    // Null is ignored and leaves the current binding in place; unbinding is the job of
    // clear_inventory_data.
    if (!inventory_data) return;
    // The same inventory again needs no new binding, just a refresh request.
    if (inventory_data == _model.get_inventory()) {
        _model.request_refresh();
        return;
    }
    _model.bind_inventory(inventory_data);
    // -1 matches no real slot count, so the next populate_item_grid both sets up the layout and
    // rebuilds the cells.
    _last_built_count = -1;
    if (is_inside_tree() && is_visible_in_tree()) {
        populate_item_grid(inventory_data);
    } else {
        // A hidden panel is not filled now; the pending request is served once it becomes visible.
        _model.request_refresh();
    }
}

void InventoryGridPanel::clear_inventory_data(const std::shared_ptr<InventoryData>& inventory_data) {
    // A caller naming an inventory that is no longer bound is ignored, so a late clear cannot
    // remove its successor. Null clears whatever is bound.
    if (inventory_data && inventory_data != _model.get_inventory()) return;
    _model.unbind();
    _last_built_count = -1;
    _scroll_mode = false;
    // Dropping the drag also drops its pending slot, so a release that arrives after unbinding
    // clicks nothing.
    _drag = Drag{};
}

void InventoryGridPanel::_flush_dirty_grid_rebuild() {
    if (!_model.is_refresh_pending() || !_model.get_inventory()) return;
    _model.flush(); // gated on visibility; runs populate_item_grid
}

void InventoryGridPanel::populate_item_grid(const std::shared_ptr<InventoryData>& inventory_data) {
    if (!inventory_data) return;
    // An inventory passed in directly is bound first, with the same reset of the count as in
    // set_inventory_data.
    if (inventory_data != _model.get_inventory()) {
        _model.bind_inventory(inventory_data);
        _last_built_count = -1;
    }
    // Must be read before _apply_scroll_layout, which overwrites _scroll_mode; the comparison
    // below depends on the old value.
    const bool was_scrolling = _scroll_mode;
    const int64_t count = inventory_data->get_slot_count();
    // The frame is set up again only when the count changed (a refill after a stack moved leaves it).
    if (count != _last_built_count || scroll_slot_threshold != _layout_threshold) _apply_scroll_layout(count);
    // Cells are wired differently in the two scroll modes, so a switch needs a rebuild. With a
    // threshold of 64, going from 64 to 65 slots turns scrolling on and rebuilds; going from 65 to
    // 70 keeps the mode and refreshes.
    if (was_scrolling != _scroll_mode || _last_built_count == -1)
        _model.rebuild();
    else
        _model.refresh();
    _last_built_count = count;
}

void InventoryGridPanel::_setup_cell(InventorySlot& cell, int64_t index) {
    const std::shared_ptr<InventoryData>& inventory = _model.get_inventory();
    cell.marks.trade_host_inventory = inventory;
    cell.marks.trade_slot_index = index;
    // On a phone the cell gets its marks but no click or drag connection, since either would act
    // on a touch a second time.
    if (InventorySlot::is_phone()) {
        cell.marks.scroll_defer_click = _scroll_mode;
        return; // the screen reads touches itself
    }
    if (_scroll_mode) {
        cell.marks.scroll_defer_click = true;
        // In scroll mode a press may turn out to be a drag, so raw input goes to the drag handler,
        // which sends the click on release. slot_clicked is left unconnected here, or one press
        // could click twice.
        cell.gui_input.connect([this, index](InputEvent& e) { _on_grid_pointer_input(e, index); }, this);
    } else {
        // The connection holds the inventory weakly: it does not keep it alive, and a click after
        // it is gone does nothing.
        std::weak_ptr<InventoryData> weak = inventory;
        cell.slot_clicked.connect(
            [weak](int64_t i, int64_t button) {
                if (auto inv = weak.lock()) inv->on_slot_clicked(i, button);
            },
            this);
    }
}

void InventoryGridPanel::_apply_scroll_layout(int64_t slot_count) {
    // Remembered so that populate_item_grid notices a changed threshold even when the slot count
    // is the same.
    _layout_threshold = scroll_slot_threshold;
    // The count must exceed the threshold: 64 slots at a threshold of 64 do not scroll, 65 do. A
    // threshold of 0 or less turns scrolling off.
    _scroll_mode = scroll_slot_threshold > 0 && slot_count > scroll_slot_threshold;
    if (_scroll_mode) {
        // Rounds up to whole rows: 64 gives 71 / 8 = 8 rows, and 60 gives 67 / 8 = 8 as well.
        // Eight rows need 8 * 20 + 7 * 2 = 174 units, and the eight columns come to the same
        // width.
        const int rows = (scroll_slot_threshold + GRID_COLUMNS - 1) / GRID_COLUMNS;
        const float height = float(rows) * SLOT_SIZE + float(rows - 1) * GRID_V_SEP;
        const float width = GRID_COLUMNS * SLOT_SIZE + (GRID_COLUMNS - 1) * GRID_H_SEP;
        _scroll->set_custom_minimum_size({width, height});
        _scroll->set_vertical_scroll_mode(ScrollContainer::SCROLL_MODE_SHOW_NEVER);
    } else {
        _scroll->set_custom_minimum_size({0, 0});
        _scroll->set_vertical_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
        // An offset left from scroll mode would keep the top rows out of view.
        _scroll->set_v_scroll(0.0f);
    }
    _scroll->set_horizontal_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
}

void InventoryGridPanel::set_panel_title(const std::string& new_title) {
    title = new_title;
    // Titles come as keys of the translation table (a shop's, a station's); other names show as they are.
    _title_label->set_text(LocaleManager::tr(new_title));
}

// Reads the inventory's current count, not the last built one, so the answer is right even while a
// refill is pending. At a threshold of 64, 100 slots give 64 and 40 give 40.
int InventoryGridPanel::get_visible_slot_count_for_layout() const {
    const auto& inv = _model.get_inventory();
    if (!inv) return 0;
    const int64_t count = inv->get_slot_count();
    if (scroll_slot_threshold > 0 && count > scroll_slot_threshold) return scroll_slot_threshold;
    return int(count);
}

// ---------------------------------------------------------------- presets

void InventoryGridPanel::apply_player_container_preset() {
    // A new threshold takes effect at the next populate_item_grid. Apart from it and the transfer
    // flag, this preset leaves the settings as the owner made them.
    scroll_slot_threshold = SCROLL_VIEWPORT_SLOTS;
    show_transfer_all_button = true;
    apply_flags();
}

// show_guide_button is not touched, so a guide button turned on earlier stays.
void InventoryGridPanel::apply_external_container_preset() {
    scroll_slot_threshold = SCROLL_VIEWPORT_SLOTS;
    show_organize_button = true;
    show_deposit_existing_button = true;
    show_withdraw_all_button = true;
    show_transfer_all_button = false;
    show_pickup_button = false;
    organize_preserve_first_row = false;
    show_trash_slot = false;
    apply_flags();
}

void InventoryGridPanel::apply_trade_container_preset() {
    scroll_slot_threshold = SCROLL_VIEWPORT_SLOTS;
    show_organize_button = false;
    show_deposit_existing_button = false;
    show_withdraw_all_button = false;
    show_transfer_all_button = false;
    show_guide_button = false;
    organize_preserve_first_row = false;
    show_trash_slot = false;
    apply_flags();
}

void InventoryGridPanel::set_pickup_button_visible(bool visible_flag) {
    show_pickup_button = visible_flag;
    // Sets this one button directly; other changed flags wait for apply_flags.
    _pickup_button->set_visible(visible_flag);
}

void InventoryGridPanel::set_guide_button_visible(bool visible_flag) {
    show_guide_button = visible_flag;
    apply_flags();
}

// May be called any number of times; it copies the flags to the widgets and updates cells that
// already exist.
void InventoryGridPanel::apply_flags() {
    _sort_button->set_visible(show_organize_button);
    _pickup_button->set_visible(show_pickup_button);
    _deposit_button->set_visible(show_deposit_existing_button);
    _withdraw_button->set_visible(show_withdraw_all_button);
    _transfer_button->set_visible(show_transfer_all_button);
    _guide_button->set_visible(show_guide_button);
    _trash_frame->set_visible(show_trash_slot);
    // The trash cell is wired the first time it is shown. Without the guard, each further call
    // would add a connection and one click would emit trash_slot_interact several times.
    if (show_trash_slot && !_trash_wired) {
        _trash_wired = true;
        _trash_slot->marks.is_trash_slot = true;
        _trash_slot->marks.trash_host_ui = WeakRef<Control>(this);
        _trash_slot->slot_clicked.connect([this](int64_t, int64_t button) { trash_slot_interact.emit(button); }, this);
    }
    if (show_trash_slot) _refresh_trash_display();
    // The row highlight follows the flag at the next refill.
    if (_model.get_cell_count() > 0) {
        // Cells already built are updated at once, with the same index rule as the model's fill
        // callback.
        for (int64_t i = 0; i < _model.get_cell_count(); ++i)
            _model.get_cell(i)->set_hotbar_row_highlight(organize_preserve_first_row && i < HOT_BAR_ROW_SLOTS);
    }
}

// ---------------------------------------------------------------- trash

void InventoryGridPanel::discard_into_trash(const std::shared_ptr<SlotData>& stack) {
    // An empty stack is ignored and leaves the earlier trash as it was.
    if (!stack || !stack->has_item() || stack->get_quantity() < 1) return;
    // The trash keeps a copy, so the caller still holds its stack and has to remove it itself.
    // Whatever was in the trash before is replaced.
    _trash = stack->duplicate_deep();
    _refresh_trash_display();
}

// Hands the stack over to the caller and leaves the trash empty; the result is null if there was
// none. The display is refreshed after the member is emptied, so the icon comes back.
std::shared_ptr<SlotData> InventoryGridPanel::grab_trash_data() {
    std::shared_ptr<SlotData> out = std::move(_trash);
    _trash.reset();
    _refresh_trash_display();
    return out;
}

void InventoryGridPanel::clear_trash() {
    _trash.reset();
    _refresh_trash_display();
}

// Stricter than a null check on peek_trash_data: a stack whose quantity has dropped to 0 counts as
// no trash.
bool InventoryGridPanel::has_trash_data() const { return _trash && _trash->has_item() && _trash->get_quantity() > 0; }

void InventoryGridPanel::_refresh_trash_display() {
    if (has_trash_data()) {
        _trash_slot->set_slot_data(_trash);
        _trash_icon_box->hide();
    } else {
        _trash_slot->clear_slot();
        _trash_icon_box->show();
    }
}

// ---------------------------------------------------------------- pointer tests

void InventoryGridPanel::set_pointer_override(bool active, Vector2 canvas_pos) {
    // Affects the tests and drags that read _pointer_canvas. Desktop input events and methods that
    // use a passed canvas position do not look at it.
    _pointer_override = active;
    _pointer_override_pos = canvas_pos;
}

Vector2 InventoryGridPanel::_pointer_canvas() const {
    if (_pointer_override) return _pointer_override_pos;
    return Input::get_singleton().get_mouse_position();
}

bool InventoryGridPanel::_pointer_on(const Control* control, bool flag) const {
    // The flag is checked besides visibility, so a button whose flag was just cleared stops
    // matching even before apply_flags hides it.
    if (!flag || control == nullptr || !control->is_visible_in_tree()) return false;
    return control->get_global_rect().has_point(_pointer_canvas());
}

// As in the other button tests, the argument is ignored; the position comes from _pointer_canvas.
bool InventoryGridPanel::is_pointer_on_sort_button(Vector2) const {
    return _pointer_on(_sort_button, show_organize_button);
}
bool InventoryGridPanel::is_pointer_on_pickup_button(Vector2) const {
    return _pointer_on(_pickup_button, show_pickup_button);
}
bool InventoryGridPanel::is_pointer_on_deposit_existing_button(Vector2) const {
    return _pointer_on(_deposit_button, show_deposit_existing_button);
}
bool InventoryGridPanel::is_pointer_on_withdraw_all_button(Vector2) const {
    return _pointer_on(_withdraw_button, show_withdraw_all_button);
}
bool InventoryGridPanel::is_pointer_on_transfer_all_button(Vector2) const {
    return _pointer_on(_transfer_button, show_transfer_all_button);
}
// Covers the five action buttons; the guide button, the close button and the trash cell do not
// count.
bool InventoryGridPanel::is_pointer_on_header_action_button(Vector2 point) const {
    return is_pointer_on_sort_button(point) || is_pointer_on_pickup_button(point) ||
           is_pointer_on_deposit_existing_button(point) || is_pointer_on_withdraw_all_button(point) ||
           is_pointer_on_transfer_all_button(point);
}

// The parts are tested besides the panel's own rectangle, so a point on a part that reaches beyond
// that rectangle still counts.
bool InventoryGridPanel::contains_canvas_point(Vector2 canvas_pos) const {
    if (_header_row->is_visible_in_tree() && _header_row->get_global_rect().has_point(canvas_pos)) return true;
    if (_grid_frame->is_visible_in_tree() && _grid_frame->get_global_rect().has_point(canvas_pos)) return true;
    if (show_trash_slot && _trash_frame->is_visible_in_tree() && _trash_frame->get_global_rect().has_point(canvas_pos))
        return true;
    return get_global_rect().has_point(canvas_pos);
}

bool InventoryGridPanel::contains_viewport_point(Vector2) const { return contains_canvas_point(_pointer_canvas()); }

// ---------------------------------------------------------------- scrolling

void InventoryGridPanel::_set_v_scroll_clamped(float offset) {
    // std::clamp requires its upper bound not to be below the lower one, so a negative maximum is
    // raised to 0.
    const float max_offset = std::max(0.0f, _scroll->get_v_scroll_max());
    // Offsets are cut to whole units: 37.8 becomes 37.
    _scroll->set_v_scroll(std::trunc(std::clamp(offset, 0.0f, max_offset)));
}

void InventoryGridPanel::begin_scroll_drag(Vector2) {
    if (!_scroll_mode) return;
    _drag = Drag{};
    _drag.active = true;
    // The start comes from _pointer_canvas, not from the argument, so update_scroll_drag must
    // measure from the same source.
    _drag.start = _pointer_canvas();
    _drag.start_offset = _scroll->get_v_scroll();
    _drag.screen_driven = true;
}

bool InventoryGridPanel::update_scroll_drag(Vector2) {
    if (!_scroll_mode || !_drag.active) return false;
    const Vector2 now = _pointer_canvas();
    // Travel counts in any direction here: 6 across and 6 down is about 8.5 and starts the drag.
    // Once started, it goes on even if the pointer returns close to the start.
    if (!_drag.moved && (now - _drag.start).length() < DRAG_SCROLL_THRESHOLD) return false;
    _drag.moved = true;
    // The content follows the pointer: from offset 40, moving up by 20 gives 40 - (-20) = 60.
    // Working from the start offset keeps rounding from adding up over many moves.
    _set_v_scroll_clamped(_drag.start_offset - (now.y - _drag.start.y));
    return true;
}

void InventoryGridPanel::end_scroll_drag() { _drag = Drag{}; }

// Speed grows linearly towards the edge and stays at the maximum beyond it. For h = 174, y = 14
// gives t = 0.5 and -180, y = 160 gives +180, and y = 87 lies in neither band. The top band is
// tested first, so it wins where the bands overlap in an area less than 56 high.
double InventoryGridPanel::edge_scroll_speed(float y, float h, bool& in_band) {
    in_band = true;
    if (y <= EDGE_SCROLL_MARGIN) {
        if (y < 0.0f) return -EDGE_SCROLL_MAX_SPEED;
        const double t = std::clamp(double(std::max(y, 0.0f)) / EDGE_SCROLL_MARGIN, 0.0, 1.0);
        return -EDGE_SCROLL_MAX_SPEED * (1.0 - t);
    }
    if (y >= h - EDGE_SCROLL_MARGIN) {
        if (y > h) return EDGE_SCROLL_MAX_SPEED;
        const double t = std::clamp(double(h - y) / EDGE_SCROLL_MARGIN, 0.0, 1.0);
        return EDGE_SCROLL_MAX_SPEED * (1.0 - t);
    }
    in_band = false;
    return 0.0;
}

bool InventoryGridPanel::try_edge_auto_scroll_from_viewport(Vector2 canvas_pos, double delta, float) {
    // Written as a negated comparison so that a NaN delta is rejected along with zero and negative
    // ones.
    if (!_scroll_mode || !(delta > 0.0)) return false;
    if (!contains_canvas_point(canvas_pos)) return false;
    const Vector2 local = _scroll->to_local(canvas_pos);
    const Vector2 size = _scroll->get_size();
    // A scroll area without height has no bands to measure.
    if (size.y <= 0.0f) return false;
    if (local.x < -EDGE_SCROLL_MARGIN || local.x > size.x + EDGE_SCROLL_MARGIN) return false;
    // The pointer may overshoot the list by up to 42 units above or below, for instance onto the
    // header, and still scroll at full speed while it is over the panel.
    const float reach = EDGE_SCROLL_MARGIN * 1.5f;
    if (local.y < -reach || local.y > size.y + reach) return false;
    bool in_band = false;
    const double speed = edge_scroll_speed(local.y, size.y, in_band);
    if (!in_band) return false;
    if (_scroll->get_vertical_scroll_mode() == ScrollContainer::SCROLL_MODE_DISABLED) return false;
    // At y = 0 and a delta of 0.1 the step is -36, so offset 50 becomes 14. The result is true
    // even if the offset was already at its limit.
    _set_v_scroll_clamped(float(_scroll->get_v_scroll() + speed * delta));
    return true;
}

void InventoryGridPanel::_on_grid_pointer_input(InputEvent& event, int64_t slot_index) {
    // Without scroll mode the cells click through slot_clicked, and on a phone the screen handles
    // touches, so neither case may pass here.
    if (!_scroll_mode || InventorySlot::is_phone()) return;
    const std::shared_ptr<InventoryData>& inv = _model.get_inventory();
    Vector2 pos;
    bool press = false, release = false, motion = false;
    if (auto* mb = dynamic_cast<InputEventMouseButton*>(&event)) {
        if (mb->button_index == MouseButton::RIGHT) {
            // The right button acts on press, since it does not take part in dragging. Over the
            // frame, with index -1, it does nothing.
            if (mb->pressed && slot_index >= 0 && inv) {
                inv->on_slot_clicked(slot_index, RIGHT);
                event.set_handled();
            }
            return;
        }
        if (mb->button_index != MouseButton::LEFT) return;
        pos = mb->global_position;
        press = mb->pressed;
        release = !mb->pressed;
    } else if (auto* mm = dynamic_cast<InputEventMouseMotion*>(&event)) {
        // Moving the mouse without the left button held must not scroll.
        if ((mm->button_mask & MOUSE_BUTTON_MASK_LEFT) == 0) return;
        pos = mm->global_position;
        motion = true;
    } else if (auto* st = dynamic_cast<InputEventScreenTouch*>(&event)) {
        // Touch input is reduced to the same press, release and motion states, so the drag logic
        // below exists once.
        pos = st->position;
        press = st->pressed;
        release = !st->pressed;
    } else if (auto* sd = dynamic_cast<InputEventScreenDrag*>(&event)) {
        pos = sd->position;
        motion = true;
    } else {
        return;
    }
    if (press) {
        _drag = Drag{};
        _drag.active = true;
        _drag.start = pos;
        _drag.start_offset = _scroll->get_v_scroll();
        // The press only records the slot; whether it was a click is known at release. From the
        // frame this is -1, which allows a drag but no click.
        _drag.pending_index = slot_index;
        if (slot_index >= 0) event.set_handled();
        return;
    }
    if (motion && _drag.active) {
        // Only vertical travel counts here: 10 across and 3 down is still a click. When the
        // threshold is passed, the list moves by the full distance since the press.
        const float dy = pos.y - _drag.start.y;
        if (_drag.moved || std::fabs(dy) >= DRAG_SCROLL_THRESHOLD) {
            _drag.moved = true;
            _set_v_scroll_clamped(_drag.start_offset - dy);
        }
        if (_drag.moved || slot_index >= 0) event.set_handled();
        return;
    }
    if (release) {
        const bool moved = _drag.moved;
        // The drag is copied and reset before the click is sent, because on_slot_clicked raises a
        // signal whose handlers may call back into this panel and must not find a drag still
        // running.
        const Drag ended = _drag;
        _drag = Drag{};
        // The click goes to the slot where the press began, whatever index the release carries. A
        // release without a recorded press clicks nothing.
        if (ended.active && !moved && ended.pending_index >= 0 && inv) inv->on_slot_clicked(ended.pending_index, LEFT);
        if (moved || slot_index >= 0) event.set_handled();
    }
}

void InventoryGridPanel::sort_inventory() {
    const std::shared_ptr<InventoryData>& inv = _model.get_inventory();
    if (!inv) return;
    // The first-row rule reaches the inventory as a slot count: 8 with the flag set, otherwise 0.
    const bool changed = inv->organize_slots(organize_preserve_first_row ? HOT_BAR_ROW_SLOTS : 0);
    // The view returns to the top only if the sort changed something, so sorting a tidy inventory
    // keeps the scroll position.
    if (changed && _scroll_mode) _scroll->set_v_scroll(0.0f);
}
