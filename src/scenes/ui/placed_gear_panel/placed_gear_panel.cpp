/*
 * Shows the items held by one placed object as a grid of cells and moves items between it and the
 * backpack. The cells must be added through `_add_cell` before `_ready`, which connects them;
 * `open` then binds a backpack and an object until `close`. A press on a filled cell takes the
 * item out, and a press on an empty one opens a chooser whose answer arrives in `on_chosen`. Every
 * change ends in `refresh`, which reads the object again and queues a layout. The object is held
 * weakly, so each action first checks that it still exists.
 */
#include "src/scenes/ui/placed_gear_panel/placed_gear_panel.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input_events.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/ui/item_info_popup/item_info_popup.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"
#include "src/scenes/ui/placed_gear_panel/placed_gear_slot_cell.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

// Pure arithmetic on the sizes passed in, so it can run twice in one layout. A view without area
// or a column count below one returns the untouched defaults.
PlacedGearPanel::Layout PlacedGearPanel::compute_layout(Vector2 view, Vector2 cell, int columns, float h_sep,
                                                        float v_sep, float header_h, float hint_h, float footer_h) {
    Layout out;
    const float W = view.x, H = view.y;
    if (W <= 0.0f || H <= 0.0f || columns <= 0) return out;
    const float max_w = W - 2.0f * VIEWPORT_MARGIN, max_h = H - 2.0f * VIEWPORT_MARGIN;
    // Division rounded up, so a part-filled last row counts: 7 slots in 3 columns give (7 + 2) / 3
    // = 3 rows.
    const int rows = (SLOT_COUNT + columns - 1) / columns;
    const float grid_w = float(columns) * cell.x + h_sep * float(columns - 1);
    const float grid_h = float(rows) * cell.y + v_sep * float(rows - 1);
    // The inner `max` keeps the upper bound from falling below zero in a tiny view; `std::clamp`
    // needs its bounds in order.
    out.panel_w = std::clamp(grid_w + PANEL_MARGIN, 0.0f, std::max(0.0f, max_w));
    // Everything but the grid. The column stacks header, hint, scroll area and action row, and
    // four children have three gaps.
    const float chrome_h = PANEL_MARGIN + header_h + hint_h + footer_h + 3.0f * VBOX_SEPARATION;
    // The grid gives way first when height runs short. With 150 of chrome, a grid of 300 and a
    // limit of 400, the panel is 400 high, the scroll area gets 250, and 300 > 251 turns scrolling
    // on. With a limit of 500 the panel is 450 high and the grid fits.
    out.panel_h = std::min(chrome_h + grid_h, max_h);
    out.scroll_h = std::max(out.panel_h - chrome_h, MIN_SCROLL_HEIGHT);
    // One unit of slack, so rounding in the subtraction above does not bring up a scroll bar for a
    // grid that fits.
    out.scrolls = grid_h > out.scroll_h + 1.0f;
    if (out.scrolls) {
        out.panel_h = std::min(chrome_h + out.scroll_h, max_h);
        out.scroll_h = std::max(out.panel_h - chrome_h, MIN_SCROLL_HEIGHT);
    }
    out.left = (W - out.panel_w) / 2.0f;
    // Centred, but never above the top margin. The `max` keeps the bounds in order when the panel
    // leaves no room for both margins; it then starts at the top margin.
    out.top = std::clamp((H - out.panel_h) / 2.0f, VIEWPORT_MARGIN,
                         std::max(VIEWPORT_MARGIN, H - out.panel_h - VIEWPORT_MARGIN));
    return out;
}

// Only builds the controls. Signals are left to `_ready`, because the cells are not there yet.
PlacedGearPanel::PlacedGearPanel(const char* name, const char* title, int columns) : _columns(columns) {
    set_name(name);
    set_anchors_preset(PRESET_FULL_RECT);
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    auto* box = make_child<PanelContainer>();
    box->set_name("Panel");
    box->set_theme_type_variation(GameTheme::PANEL);
    _panel = box;
    // The kit's panel box keeps PANEL_MARGIN / 2 round its content.
    _column = box->make_child<VBoxContainer>();
    _column->set_name("VBox");
    _column->set_separation(int(VBOX_SEPARATION));
    _header = _column->make_child<HBoxContainer>();
    _header->set_name("Header");
    _header->set_custom_minimum_size({0.0f, HEADER_HEIGHT});
    Label* heading = UiKit::title(_header, title);
    heading->set_h_size_flags(SIZE_EXPAND_FILL);
    _close = UiKit::button(_header, "CloseButton", "关闭", GameTheme::SMALL_BUTTON);
    _hint = UiKit::label(_column, "", GameTheme::DIM_LABEL, "HintLabel");
    _hint->set_custom_minimum_size({0.0f, HINT_HEIGHT});
    _hint->set_autowrap_mode(TextWrap::WORD);
    _scroll = _column->make_child<TouchDragScrollContainer>();
    _scroll->set_name("ContentScroll");
    _scroll->set_horizontal_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
    _scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    _grid = _scroll->make_child<GridContainer>();
    _grid->set_name("SlotsGrid");
    _grid->add_theme_constant_override("h_separation", GRID_H_SEPARATION);
    _grid->add_theme_constant_override("v_separation", GRID_V_SEPARATION);
    _grid->set_columns(columns);
    _action_row = UiKit::button_row(_column, 6, "ActionRow");
    _action_row->set_custom_minimum_size({0.0f, FOOTER_HEIGHT});
    _pickup = UiKit::button(_action_row, "PickupButton", "收起");
}

void PlacedGearPanel::_add_cell(std::unique_ptr<PlacedGearSlotCell> cell) {
    // Read before the move, which leaves `cell` empty. The grid owns the cell and the map keeps a
    // plain pointer to it. Keys must be unique: a repeated key would replace the map entry while
    // the first cell stayed in the grid.
    const int64_t key = cell->get_key();
    PlacedGearSlotCell* added = _grid->add_child(std::move(cell));
    _cells[key] = added;
}

void PlacedGearPanel::_ready() {
    set_process_mode(PROCESS_MODE_ALWAYS);
    GameTheme::apply(this);
    _close->pressed.connect([this] { close(); }, this);
    _pickup->pressed.connect([this] { pick_up(); }, this);
    Viewport::main().size_changed.connect([this] { _schedule_layout(); }, this);
    // Runs over the cells present now; one added later would not react to presses.
    for (auto& [key, cell] : _cells) {
        cell->pressed.connect([this](int64_t k) { on_cell_pressed(k); }, this);
        _scroll->register_interactive_control(cell);
    }
    _scroll->bind_content_container(_grid);
    _schedule_layout();
    hide();
}

PlacedGearSlotCell* PlacedGearPanel::get_cell(int64_t key) const {
    auto it = _cells.find(key);
    return it == _cells.end() ? nullptr : it->second;
}

void PlacedGearPanel::open(const std::shared_ptr<InventoryData>& backpack, Node* object) {
    // A missing backpack or an object this panel does not accept leaves everything as it was,
    // including a panel that is already open.
    if (!backpack || object == nullptr || !accepts_object(object)) return;
    _inventory = backpack;
    _object = WeakRef<Node>(object);
    if (!_inventory_hook.is_connected())
        _inventory_hook = _inventory->inventory_updated.connect(
            [this](InventoryData*) {
                // Keeps the cells and the pickup button current when the backpack changes by other
                // means while the panel is shown.
                if (is_visible()) refresh();
            },
            this);
    // Paired with the call in `close`; each way of shutting the panel has to go through there, or
    // the block stays on.
    ItemInfoPopup::set_overlay_input_block(this, true);
    show();
    _scroll->set_v_scroll(0.0f);
    refresh();
}

void PlacedGearPanel::close() {
    ItemInfoPopup::hide();
    ItemInfoPopup::set_overlay_input_block(this, false);
    _inventory_hook.disconnect();
    _object.reset();
    hide();
    // Emitted last, so listeners find the panel hidden, the hook disconnected and the object let
    // go.
    closed.emit();
}

// If the object has been freed, each cell is given null and the pickup button is disabled, so the
// panel empties instead of showing old items.
void PlacedGearPanel::refresh() {
    Node* object = _object.get();
    for (auto& [key, cell] : _cells) cell->refresh_item(object ? object_item_at(object, key) : nullptr);
    _pickup->set_disabled(object == nullptr || !object_can_pick_up(object));
    _schedule_layout();
}

void PlacedGearPanel::_toast(const std::string& text) {
    GameNotificationHub::toast(text, GameNotificationHub::WARNING, TOAST_SEC);
}

void PlacedGearPanel::on_cell_pressed(int64_t key) {
    Node* object = _object.get();
    if (object == nullptr || !_inventory) return;
    if (object_item_at(object, key)) {
        // An empty string means success; other text is the reason for the refusal. A full backpack
        // is the one refusal that raises no toast here.
        const std::string refused = object_take_out(object, key, _inventory.get());
        if (refused.empty())
            refresh();
        else if (refused != MSG_BACKPACK_FULL)
            _toast(refused);
        return;
    }
    ItemSelectConfig config;
    // The chooser lists the same backpack that `on_chosen` later takes from, so the slot index it
    // returns fits that inventory.
    config.inventory = _inventory;
    const auto filter = chooser_filter(key);
    config.filter = ItemSelectFilter(std::function<bool(const ItemData&)>(filter));
    config.options["title"] = Variant(chooser_title(key));
    config.options["mode"] = Variant(int64_t(ItemSelectPopup::SINGLE));
    config.options["pause_game"] = Variant(false);
    ItemSelectPopup* chooser = ItemSelectPopup::open(this, config);
    if (chooser == nullptr) return;
    // The answer comes later, when the panel may be gone. The key is copied into the callback, so
    // the item goes to the cell that was pressed.
    WeakRef<PlacedGearPanel> self(this);
    chooser->confirmed.connect([self, key](const std::vector<SelectionEntry>& selection) {
        if (PlacedGearPanel* panel = self.get()) panel->on_chosen(key, selection);
    });
}

void PlacedGearPanel::on_chosen(int64_t key, const std::vector<SelectionEntry>& selection) {
    Node* object = _object.get();
    // Checked again because the object may have vanished, or the panel been closed, while the
    // chooser was open. Only the first selected entry is used.
    if (selection.empty() || object == nullptr || !_inventory) return;
    const int64_t slot_idx = selection.front().slot_idx;
    if (slot_idx < 0) return;
    const std::string refused = object_put_in(object, key, _inventory.get(), slot_idx);
    if (!refused.empty()) _toast(refused);
    // Runs after a refusal too, so the cells show what the object really holds.
    refresh();
}

// Asks the pickup service to move the whole object into the backpack. Without an object,
// inventory, service or placed id it does nothing.
void PlacedGearPanel::pick_up() {
    Node* object = _object.get();
    auto* service = autoload<PlacedObjectPickupService>(PlacedObjectPickupService::NODE_NAME);
    if (object == nullptr || !_inventory || service == nullptr) return;
    const std::string id = object_placed_id(object);
    if (id.empty()) return;
    const std::string refused = service->try_pickup_placed_object(id, nullptr, _inventory);
    if (refused.empty()) {
        // No refresh on success: closing lets go of the object, and the panel has nothing left to
        // show.
        close();
        return;
    }
    // The reason is compared both as the raw key and in the current language, so either form is
    // recognised. A full inventory again gets no toast from this panel.
    if (refused == PlacedObjectPickupService::MSG_PICKUP_INVENTORY_FULL ||
        refused == LocaleManager::tr(PlacedObjectPickupService::MSG_PICKUP_INVENTORY_FULL))
        return;
    _toast(refused);
}

void PlacedGearPanel::_input(InputEvent& event) {
    // The panel stays in the tree while hidden and must not swallow the cancel press then.
    if (!is_visible_in_tree()) return;
    if (event.is_action_pressed("ui_cancel")) {
        event.set_handled(true);
        close();
    }
}

void PlacedGearPanel::_schedule_layout() {
    // Several requests before the deferred call share one layout, for example a refresh and a
    // resize in the same frame.
    if (_layout_queued) return;
    _layout_queued = true;
    WeakRef<PlacedGearPanel> self(this);
    call_deferred([self] {
        if (PlacedGearPanel* panel = self.get()) {
            // Cleared before the layout runs, so a request raised during it queues another pass
            // instead of being lost.
            panel->_layout_queued = false;
            panel->apply_layout_now();
        }
    });
}

void PlacedGearPanel::apply_layout_now() {
    if (!is_inside_tree() || _panel == nullptr) return;
    // Set before measuring, because the hint's height depends on its text.
    _hint->set_text(LocaleManager::tr(hint_text()));
    Vector2 cell = default_cell_size();
    // One cell stands for all of them, so the grid is measured as if the cells were equal in size.
    if (!_cells.empty()) cell = _cells.begin()->second->get_combined_minimum_size();
    const float h_sep = _grid ? float(_grid->get_theme_constant("h_separation")) : 4.0f;
    const float v_sep = _grid ? float(_grid->get_theme_constant("v_separation")) : 6.0f;
    const float header_h = _header ? _header->get_combined_minimum_size().y : 30.0f;
    const float footer_h = _action_row ? _action_row->get_combined_minimum_size().y : 28.0f;
    // The hint's width is set first: its height follows from the wrap at that width.
    const Layout pre =
        compute_layout(get_viewport_rect().size, cell, _columns, h_sep, v_sep, header_h, HINT_HEIGHT, footer_h);
    _hint->set_custom_minimum_size({std::max(0.0f, pre.panel_w - PANEL_MARGIN), HINT_HEIGHT});
    const float hint_h = _hint->get_combined_minimum_size().y;
    // The second pass uses the measured hint height. If the text wraps to two lines, the extra
    // height is taken from the scroll area once the panel has reached its limit.
    _layout = compute_layout(get_viewport_rect().size, cell, _columns, h_sep, v_sep, header_h, hint_h, footer_h);
    // With no usable view size the controls keep their previous layout.
    if (_layout.panel_w <= 0.0f) return;
    _scroll->set_custom_minimum_size({0.0f, _layout.scroll_h});
    _scroll->set_vertical_scroll_mode(_layout.scrolls ? ScrollContainer::SCROLL_MODE_AUTO
                                                      : ScrollContainer::SCROLL_MODE_DISABLED);
    _panel->set_custom_minimum_size({_layout.panel_w, _layout.panel_h});
    _panel->set_position({_layout.left, _layout.top});
    _panel->set_size({_layout.panel_w, _layout.panel_h});
}
