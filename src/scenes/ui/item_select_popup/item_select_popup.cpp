/*
 * Builds the item chooser, shows it as a screen and turns presses into a selection that is handed
 * back through `confirmed`. `open` fills the whole chooser first, then adds it to the tree and
 * pushes it on the screen stack. `_entries`, `_records` and the cells share one index, so a press
 * on cell i means entry i. Presses change `_selection` and then redraw cells and buttons from it.
 * On desktop the cells report clicks; on phones `_handle_touch` reads the touches and `_process`
 * times the long press.
 */
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/os.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input_events.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/gear/gear_text.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/resources/ui/ui_style.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/item_info_popup/item_info_popup.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

namespace {
// Only the press counts, not the release, so letting go over the backdrop does not cancel the
// chooser.
bool is_backdrop_press(const InputEvent& e) {
    if (auto* mb = dynamic_cast<const InputEventMouseButton*>(&e))
        return mb->pressed && mb->button_index == MouseButton::LEFT;
    if (auto* t = dynamic_cast<const InputEventScreenTouch*>(&e)) return t->pressed;
    return false;
}

// Distance from a point to a rectangle (0 inside).
float distance_to(const Rect2& r, Vector2 p) {
    // On each axis at most one difference is positive, and 0 wins inside. For a rectangle from (0,
    // 0) to (10, 10), the point (13, 14) gives 3 and 4, so the distance is 5.
    const float dx = std::max({r.position.x - p.x, 0.0f, p.x - (r.position.x + r.size.x)});
    const float dy = std::max({r.position.y - p.y, 0.0f, p.y - (r.position.y + r.size.y)});
    return std::sqrt(dx * dx + dy * dy);
}

Button* action_button(HBoxContainer* row, const char* name) {
    auto* b = row->make_child<Button>();
    b->set_name(name);
    b->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    b->set_custom_minimum_size({0, ItemSelectPopup::BUTTON_MIN_HEIGHT});
    b->set_focus_mode(Control::FOCUS_NONE);
    // The chooser may pause the game while it is open, and its buttons have to work during that
    // pause.
    b->set_process_mode(Node::PROCESS_MODE_ALWAYS);
    // A cell's details (the hover tooltip, the phone's card) never lie over the chooser's answers.
    b->set_meta(Gui::TOOLTIP_KEEPS_OFF_META, Variant(true));
    return b;
}
} // namespace

ItemSelectPopup::ItemSelectPopup() : _model(this) {
    set_name("ItemSelectPopup");
    GameTheme::apply(this);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    // Made before the panel, so it is drawn beneath it and takes the presses that miss the panel.
    _dim = make_child<ColorRect>(UiStyle::BACKDROP);
    _dim->set_name("Dim");
    _dim->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    _dim->gui_input.connect(
        [this](InputEvent& e) {
            if (!is_backdrop_press(e)) return;
            e.set_handled(true);
            press_cancel();
        },
        this);
    auto* center = make_child<CenterContainer>();
    center->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    // The container fills the screen above the backdrop; if it took the pointer, presses beside
    // the panel would not reach `_dim`.
    center->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _panel = center->make_child<PanelContainer>();
    _panel->set_name("Panel");
    _panel->set_theme_type_variation(GameTheme::CHOOSER_PANEL);
    _keep_pointer_over(*_panel);
    auto* column = _panel->make_child<VBoxContainer>();
    column->set_name("Column");
    column->set_separation(4);
    // The order in which children are added is their order from top to bottom: title, hint, empty
    // text, list, buttons.
    _title = _add_centred_label(*column, "TitleLabel", GameTheme::TITLE_LABEL);
    _hint = _add_centred_label(*column, "HintLabel", GameTheme::CHOOSER_HINT);
    _empty = _add_centred_label(*column, "EmptyLabel", GameTheme::DIM_LABEL);
    auto scroll = std::make_unique<TouchDragScrollContainer>();
    scroll->set_name("ItemScroll");
    scroll->set_horizontal_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
    _grid = scroll->make_child<GridContainer>();
    _grid->set_name("ItemGrid");
    _grid->add_theme_constant_override("h_separation", 3);
    _grid->add_theme_constant_override("v_separation", 3);
    _scroll = column->add_child(std::move(scroll));
    _buttons = column->make_child<HBoxContainer>();
    _buttons->set_name("ButtonRow");
    _buttons->set_separation(6);
    _model.set_container(_grid);
    _model.set_timing(SlotListModel::Timing::AT_ONCE);
}

ItemSelectPopup::~ItemSelectPopup() = default;

// Answers null when the parent is missing or outside the tree, or when the screen stack does not
// take the popup. Ownership goes to the stack with `made`; the returned pointer is only a view of
// the popup, so a caller that keeps it must allow for its being freed.
ItemSelectPopup* ItemSelectPopup::open(Node* parent, const ItemSelectConfig& config) {
    if (parent == nullptr || !parent->is_inside_tree()) return nullptr;
    auto made = std::make_unique<ItemSelectPopup>();
    ItemSelectPopup* popup = made.get();
    // Built before it joins the tree: a hundred cells then enter once, with the whole chooser, instead of
    // re-measuring the grid at every cell.
    popup->_setup(config);
    if (!ScreenStack::open_popup_for(parent, std::move(made), ScreenStack::Layer::CHOOSERS, LAYER_NAME)) return nullptr;
    popup->_push_screen();
    // The cells showed their records on entering; their chooser looks (selection, labels) go on top.
    popup->_refresh_looks();
    // Without this the long-press timing in `_process` would stand still while the game is paused.
    ScreenStack::apply_process_always(popup);
    return popup;
}

// Entries without an item are left out, so the result can be shorter than the selection and its
// indices need not match.
std::vector<std::shared_ptr<ItemData>>
ItemSelectPopup::selection_to_items(const std::vector<SelectionEntry>& selection) {
    std::vector<std::shared_ptr<ItemData>> out;
    for (const SelectionEntry& e : selection)
        if (e.item) out.push_back(e.item);
    return out;
}

// The order matters: the initial keys are checked against the listed entries, the select-all
// button depends on whether there are any, and the cells and the confirm button read the
// selection.
void ItemSelectPopup::_setup(const ItemSelectConfig& config) {
    // The options and the lists are copies: later changes by the caller do not reach the chooser, while
    // items and inventories are shared, so a refresh sees the inventories as they are then.
    _config = config;
    _settings = ItemSelectSettings::from_options(_config.options);
    _phone = OS::is_phone();
    set_process(false); // the frame step runs only while a press is under way
    _list_entries();
    _selection.clear();
    _selection.apply_initial(_settings.initial_selected_keys, _entries, _settings);
    _title->set_text(LocaleManager::tr(_settings.title));
    // Only the caller's hint is translated here; `default_hint` already returns translated text.
    _hint->set_text(_settings.hint ? LocaleManager::tr(*_settings.hint) : _settings.default_hint(_phone));
    _hint->set_visible(!_hint->get_text().empty());
    _empty->set_text(LocaleManager::tr(_settings.empty_text));
    _build_buttons();
    _grid->set_columns(_settings.columns);
    _fill_grid();
    _update_confirm_state();
}

void ItemSelectPopup::_push_screen() {
    // The check keeps the popup from being pushed twice.
    if (ScreenStack* stack = ScreenStack::of(this); stack && !stack->has_screen(this)) {
        ScreenStack::ScreenOptions options;
        if (_settings.pause_game) options.pause_reason = PAUSE_REASON;
        // Going back counts as cancelling, so the caller hears `cancelled` just as with the
        // button.
        options.on_back = [this] { press_cancel(); };
        stack->push_screen(this, std::move(options));
    }
}

void ItemSelectPopup::_list_entries() {
    // Given entries win even when the list is empty, and the filter is not applied to them. A
    // refresh then restores the copy taken at opening. With neither entries nor inventories the
    // list is empty.
    if (_config.entries) {
        _entries = *_config.entries;
        return;
    }
    std::vector<std::shared_ptr<InventoryData>> inventories;
    if (_config.inventories)
        inventories = *_config.inventories;
    else if (_config.inventory)
        inventories.push_back(_config.inventory);
    _entries = ItemSelectListing::list_inventory_entries(inventories, _config.filter);
}

void ItemSelectPopup::_build_buttons() {
    // An explicit show_select_all wins in MULTIPLE; otherwise the button appears when there are
    // entries. This is settled at opening, as `refresh` does not rebuild the row. Without the
    // button `_select_all` stays null, so its users check for that.
    const bool with_select_all = _settings.mode == MULTIPLE && _settings.show_select_all.value_or(!_entries.empty());
    if (with_select_all) {
        _select_all = action_button(_buttons, "SelectAllButton");
        _select_all->pressed.connect([this] { press_select_all(); }, this);
    }
    _cancel = action_button(_buttons, "CancelButton");
    _cancel->set_text(LocaleManager::tr(_settings.cancel_text));
    _cancel->pressed.connect([this] { press_cancel(); }, this);
    _confirm = action_button(_buttons, "ConfirmButton");
    _confirm->set_text(LocaleManager::tr(_settings.confirm_text));
    _confirm->pressed.connect([this] { press_confirm(); }, this);
}

// Null both for an index out of range and for an entry without an item.
std::shared_ptr<SlotData> ItemSelectPopup::_record_for(int64_t index) const {
    if (index < 0 || index >= int64_t(_records.size())) return nullptr;
    return _records[size_t(index)];
}

void ItemSelectPopup::_fill_grid() {
    _records.clear();
    _records.reserve(_entries.size());
    for (const ItemSelectEntry& e : _entries) {
        if (!e.item) {
            // The null holds the place, so that later records keep the index of their entry.
            _records.push_back(nullptr);
            continue;
        }
        // A record of its own: no lock flag, so the cells show no lock mark.
        auto record = std::make_shared<SlotData>();
        record->set_item_data(e.item);
        // Items that do not stack show as 1, and a stackable entry given with quantity 0 also
        // counts as 1.
        record->set_pickup_quantity(e.item->stackable ? std::max<int64_t>(1, e.quantity) : 1);
        if (!GearText::trim(e.custom_name).empty()) record->custom_name = e.custom_name;
        if (e.has_fish_size) {
            record->fish_weight_kg = e.fish_weight_kg;
            record->fish_length_cm = e.fish_length_cm;
        }
        _records.push_back(std::move(record));
    }
    _empty->set_visible(_entries.empty());
    _scroll->set_visible(!_entries.empty());
    const bool phone = _phone;
    _model.set_cell_setup([this, phone](InventorySlot& cell, int64_t) {
        cell.set_custom_minimum_size({CELL_SIZE, CELL_SIZE});
        cell.set_process_mode(PROCESS_MODE_ALWAYS);
        if (phone) {
            // The chooser reads the touches itself.
            cell.marks.item_select_cell = true;
            cell.set_mouse_filter(MOUSE_FILTER_IGNORE);
            return;
        }
        cell.slot_clicked.connect(
            [this](int64_t index, int64_t button) {
                if (button == int64_t(MouseButton::LEFT)) toggle_entry(index);
            },
            this);
    });
    // Reads `_entries` and `_selection` when it runs, not copies of them, so after a press a
    // refresh of the model is enough to show the new state.
    _model.set_cell_fill([this](InventorySlot& cell, int64_t index, const std::shared_ptr<SlotData>&) {
        const ItemSelectEntry& e = _entries[size_t(index)];
        const bool selected = _selection.contains(e.key);
        cell.set_selected(selected);
        // In SINGLE the selected look alone marks the choice.
        cell.set_check_mark_visible(_settings.mode == MULTIPLE && selected);
        // Replaces the amount in the cell's own label, so it has to be done again at each fill.
        if (!e.cell_label.empty()) {
            if (Label* amount = cell.get_quantity_label()) {
                amount->set_text(e.cell_label);
                amount->set_visible(true);
            }
        }
    });
    _model.bind_records(_records);
    _model.refresh();
    // Dragging anywhere on the grid scrolls the list; on desktop the cells keep their clicks and tooltips.
    _scroll->bind_content_container(_grid);
    _scroll->register_draggable_surface(_grid);
    if (!phone) {
        // Set after the calls above, so that this is the filter the desktop cells end up with.
        for (InventorySlot* cell : _model.get_cells()) cell->set_mouse_filter(MOUSE_FILTER_STOP);
    }
    // The casts keep the fraction for rounding up: 13 entries in 6 columns need 3 rows, where
    // whole division would give 2. 30 entries need 5, but the height stops at 4 and the rest is
    // scrolled to.
    const float rows = std::min(4.0f, std::ceil(float(_entries.size()) / float(_settings.columns)));
    // The 3 added to each cell matches the grid's separation and has to change with it.
    _scroll->set_custom_minimum_size({float(_settings.columns) * (CELL_SIZE + 3.0f), rows * (CELL_SIZE + 3.0f)});
}

// Needed after each change of the selection: the cells show what is chosen, while the buttons
// depend on how many are.
void ItemSelectPopup::_refresh_looks() {
    _model.refresh();
    _update_confirm_state();
}

void ItemSelectPopup::_update_confirm_state() {
    if (_select_all) {
        const bool all = _selection.all_selected(_entries, _settings);
        _select_all->set_text(LocaleManager::tr(all ? _settings.deselect_all_text : _settings.select_all_text));
    }
    if (_confirm) _confirm->set_disabled(!_selection.can_confirm(_settings));
}

// Reached only when a limit stopped a selection, so max_select is 0 or more here and the text does
// not show the -1 that stands for no limit.
void ItemSelectPopup::_show_limit_toast() {
    GameNotificationHub::toast(LocaleManager::tr_fmt(LIMIT_TOAST, {std::to_string(_settings.max_select)}),
                               GameNotificationHub::WARNING, LIMIT_TOAST_SEC);
}

void ItemSelectPopup::toggle_entry(int64_t index) {
    if (_closing || index < 0 || index >= int64_t(_entries.size())) return;
    const ItemSelectEntry& e = _entries[size_t(index)];
    // The same test as in the selection's `toggle`, made earlier so that a press on a cell that
    // cannot be chosen leaves an open details card alone.
    if (!e.item || e.key.empty()) return;
    if (_phone) ItemInfoPopup::hide();
    if (_selection.toggle(e, _settings) == ItemSelectSelection::Toggle::AT_LIMIT) _show_limit_toast();
    _refresh_looks();
}

void ItemSelectPopup::press_select_all() {
    if (_closing) return;
    if (_phone) ItemInfoPopup::hide();
    // The button works both ways. With 10 selectable entries and max_select 3, the first press
    // takes the first three and shows the toast; three then count as all, so the label changes and
    // the next press clears them.
    if (_selection.all_selected(_entries, _settings)) {
        _selection.clear();
    } else if (_selection.select_all(_entries, _settings)) {
        _show_limit_toast();
    }
    _refresh_looks();
}

void ItemSelectPopup::press_confirm() {
    // Checked again although the button is disabled below the minimum, because this method can
    // also be called directly.
    if (_closing || !_selection.can_confirm(_settings)) return;
    // Copied before the signal, so a handler that refreshes the chooser does not change the list
    // it is reading.
    const std::vector<SelectionEntry> selection = get_selected_entries();
    // A handler may free the popup. After the emit `this` must not be used until the weak
    // reference has shown that it is still there.
    WeakRef<ItemSelectPopup> self(this);
    confirmed.emit(selection);
    if (ItemSelectPopup* s = self.get(); s && !s->_settings.keep_open_on_confirm) s->_close();
}

void ItemSelectPopup::press_cancel() { _emit_then_close(cancelled); }

void ItemSelectPopup::close_popup() { _close(); }

void ItemSelectPopup::refresh() {
    if (_closing) return;
    // The new list comes first, since `retain` checks the old keys against it and the cells then
    // draw both. Texts, columns and buttons stay as they were. If two keys were chosen with
    // min_select 2 and one item is gone, the confirm button becomes disabled.
    _list_entries();
    _selection.retain(_entries, _settings);
    _fill_grid();
    _update_confirm_state();
}

void ItemSelectPopup::_on_closing() {
    // Forgets the finger still down, so that its release is not read as a tap on a closing
    // chooser.
    _press = {};
    set_process(false);
    ItemInfoPopup::hide();
}

void ItemSelectPopup::_exit_tree() {
    // Closed, or freed with its parent: the details go; the screen stack gives the pause reason back
    // when a screen leaves the tree.
    ItemInfoPopup::hide();
}

// ---- touches (phones) ---------------------------------------------------------------------------------

Vector2 ItemSelectPopup::_scroll_offset() const {
    return {float(_scroll->get_h_scroll()), float(_scroll->get_v_scroll())};
}

// Finds the cell nearest to the finger, allowing a margin of TAP_MOVE_TOLERANCE around each, so a
// touch in the gap between two cells still counts. Within that margin a cell 1 away beats one 2
// away, and at equal distance the lower index wins. Answers -1 when nothing is near enough.
int64_t ItemSelectPopup::_cell_at(Vector2 point) const {
    int64_t best = -1;
    float best_distance = TAP_MOVE_TOLERANCE;
    const std::vector<InventorySlot*>& cells = _model.get_cells();
    for (size_t i = 0; i < cells.size(); ++i) {
        const InventorySlot* cell = cells[i];
        if (cell == nullptr || !cell->is_visible_in_tree()) continue;
        const float d = distance_to(cell->get_global_rect(), point);
        // A cell wins only when strictly nearer than an earlier one.
        if (d > TAP_MOVE_TOLERANCE || (best >= 0 && d >= best_distance)) continue;
        // Tested before `best` is set, so a cell without an item does not take the touch from a
        // neighbour that has one.
        if (i >= _entries.size() || !_entries[i].item) continue;
        best = int64_t(i);
        best_distance = d;
    }
    return best;
}

// True means the event is used up here; false lets it travel on to the buttons, the scroll area or
// the backdrop.
bool ItemSelectPopup::_handle_touch(InputEvent& event) {
    if (auto* t = dynamic_cast<InputEventScreenTouch*>(&event)) {
        if (t->pressed) {
            // Buttons are asked before cells, because the margin around a cell in the last row
            // could otherwise claim a press on a button.
            for (Button* b : {_select_all, _cancel, _confirm})
                if (b != nullptr && b->is_visible_in_tree() && b->get_global_rect().has_point(t->position)) {
                    // The press is the button's: a card still showing closes, and its backdrop (freed at
                    // the end of the frame) lets this press through to the button.
                    if (Control* backdrop = ItemInfoPopup::get_backdrop())
                        backdrop->set_mouse_filter(MOUSE_FILTER_IGNORE);
                    ItemInfoPopup::hide();
                    return false;
                }
            const int64_t hit = _cell_at(t->position);
            if (hit < 0) return false; // the backdrop or the scroll area takes it
            // A new press on a cell replaces the one under way. With a second finger down, the
            // first finger's release no longer matches `_press.finger` and is ignored.
            _press = {};
            _press.active = true;
            _press.cell = hit;
            _press.start = t->position;
            _press.start_msec = Time::get_ticks_msec();
            _press.finger = t->index;
            // Kept so that the release can tell whether the list has scrolled under the finger.
            _press.scroll_start = _scroll_offset();
            set_process(true);
            return true;
        }
        if (!_press.active || t->index != _press.finger) return false;
        // Copied and cleared first, so that `toggle_entry` runs with no press under way.
        const Press press = _press;
        _press = {};
        set_process(false);
        const Vector2 scrolled = _scroll_offset() - press.scroll_start;
        // Adds up both axes without their signs: a scroll of (-2, 3) counts as 5.
        const float scroll_moved = std::fabs(scrolled.x) + std::fabs(scrolled.y);
        // A tap is a release before the long press fired, with neither finger nor list moved too
        // far. `moved` stays set once the finger has strayed, so dragging away and back is no tap;
        // the distance test also covers a release that no drag event came before.
        if (!press.fired && !press.moved && (t->position - press.start).length() <= TAP_MOVE_TOLERANCE &&
            scroll_moved <= SCROLL_MOVE_TOLERANCE) {
            toggle_entry(press.cell);
        }
        // Used up even when it was no tap, because the matching press was taken here too.
        return true;
    }
    if (auto* d = dynamic_cast<InputEventScreenDrag*>(&event)) {
        // Drags are only watched and never used up, so the list can still scroll with them.
        if (_press.active && d->index == _press.finger && (d->position - _press.start).length() > TAP_MOVE_TOLERANCE)
            _press.moved = true;
    }
    return false;
}

void ItemSelectPopup::_process(double) {
    // Switches the frame step off again once there is nothing left to time, including the frame
    // after the details were shown.
    if (!_press.active || _press.moved || _press.fired) {
        set_process(false);
        return;
    }
    // Measured by the clock since the press rather than by adding up frames, so the frame rate
    // does not change how long a press must last.
    if (Time::get_ticks_msec() - _press.start_msec < LONG_PRESS_MSEC) return;
    // Set before the details open, so they open once per press and the release that follows does
    // not toggle the cell.
    _press.fired = true;
    InventorySlot* cell = _model.get_cell(_press.cell);
    const std::shared_ptr<SlotData> record = _record_for(_press.cell);
    if (cell != nullptr && record != nullptr) ItemInfoPopup::show(this, record->get_item_data(), cell, record);
}

void ItemSelectPopup::_popup_input(InputEvent& event) {
    // Off phones nothing is taken here, and the cells report their own clicks through
    // `slot_clicked`.
    if (_phone && _handle_touch(event)) event.set_handled(true);
}
