/*
 * Runs the shop panel's life from the event bus: a trade request sets the title, binds the goods
 * and shows the panel, and a close request releases and hides it. The remembered inventory is what
 * the grid must release before it takes another or closes. The remaining calls look the grid up
 * anew and pass the question on. A cancel press does not close the panel here but asks the bus to
 * end the trade.
 */
#include "src/scenes/ui/inventory/transaction_ui.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/input_event.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"

QM_REGISTER_SCENE(TransactionUi::SCENE_PATH, TransactionUi)

TransactionUi::TransactionUi() {
    set_name("TransactionUi");
    GameTheme::apply(this);
    // The wrapper itself takes no pointer events, so it does not catch presses in the area around
    // its grid.
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    auto grid = std::make_unique<InventoryGridPanel>();
    grid->set_name(INVENTORY_PANEL_PATH);
    grid->title = "商店";
    // The close button asks the bus to end the trade.
    grid->transaction = true;
    grid->apply_trade_container_preset();
    add_child(std::move(grid));
    // Hidden before the handler below is connected, so this first change does not run it.
    hide();
    // The grid refills only while it is visible: goods bound while the panel was hidden show when it shows.
    visibility_changed.connect(
        [this] {
            // The signal also comes when the panel is hidden, and a shown panel can still sit
            // under a hidden parent; neither case may refill.
            if (!is_visible_in_tree()) return;
            if (InventoryGridPanel* g = get_inventory_panel()) g->_flush_dirty_grid_rebuild();
        },
        this);
}

// Looked up on each call instead of stored, so a grid that was removed or is queued for deletion
// reads as null and the callers take their fallback.
InventoryGridPanel* TransactionUi::get_inventory_panel() const {
    auto* grid = dynamic_cast<InventoryGridPanel*>(get_node_or_null(INVENTORY_PANEL_PATH));
    return grid != nullptr && !grid->is_queued_for_deletion() ? grid : nullptr;
}

// Connected on entering and disconnected on leaving the tree, so a panel that is taken out and put
// back does not answer a request twice.
void TransactionUi::_enter_tree() {
    if (auto* events = autoload<GameEvents>()) {
        events->transaction_requested.connect(
            [this](const std::string& title, Ref<InventoryData> inventory) {
                _on_transaction_requested(title, inventory);
            },
            this);
        events->transaction_close_requested.connect([this] { close(); }, this);
    }
}

void TransactionUi::_exit_tree() {
    if (auto* events = autoload<GameEvents>()) {
        events->transaction_requested.disconnect_owner(this);
        events->transaction_close_requested.disconnect_owner(this);
    }
}

// Showing comes last: it triggers the visibility handler, which flushes the grid when the title
// and the goods are already in place.
void TransactionUi::_on_transaction_requested(const std::string& title,
                                              const std::shared_ptr<InventoryData>& inventory) {
    if (InventoryGridPanel* grid = get_inventory_panel()) grid->set_panel_title(title); // an empty title too
    set_inventory_data(inventory);
    show();
}

// Without a grid nothing changes, and the remembered inventory stays as it was. Binding the same
// goods again releases them first and binds them anew.
void TransactionUi::set_inventory_data(const std::shared_ptr<InventoryData>& inventory_data) {
    InventoryGridPanel* grid = get_inventory_panel();
    if (grid == nullptr) return;
    // The grid is told which inventory to release, so this must come before the member is
    // overwritten.
    if (_bound_inventory) grid->clear_inventory_data(_bound_inventory);
    _bound_inventory = inventory_data;
    grid->apply_trade_container_preset();
    grid->set_inventory_data(inventory_data);
}

// Forgets the goods and hides even when the grid is gone. A second call finds nothing bound and
// only hides again.
void TransactionUi::close() {
    if (InventoryGridPanel* grid = get_inventory_panel(); grid != nullptr && _bound_inventory) {
        grid->clear_inventory_data(_bound_inventory);
    }
    _bound_inventory.reset();
    hide();
}

int TransactionUi::get_visible_slot_count_for_layout() const {
    const InventoryGridPanel* grid = get_inventory_panel();
    return grid != nullptr ? grid->get_visible_slot_count_for_layout() : 0;
}

bool TransactionUi::is_scroll_enabled() const {
    const InventoryGridPanel* grid = get_inventory_panel();
    return grid != nullptr && grid->is_scroll_enabled();
}

// Without a grid the wrapper's own rectangle decides, as in contains_canvas_point().
bool TransactionUi::contains_viewport_point(Vector2 point) const {
    if (const InventoryGridPanel* grid = get_inventory_panel()) return grid->contains_viewport_point(point);
    return get_global_rect().has_point(point);
}

bool TransactionUi::contains_canvas_point(Vector2 point) const {
    if (const InventoryGridPanel* grid = get_inventory_panel()) return grid->contains_canvas_point(point);
    return get_global_rect().has_point(point);
}

bool TransactionUi::is_pointer_on_sort_button(Vector2 point) const {
    const InventoryGridPanel* grid = get_inventory_panel();
    return grid != nullptr && grid->is_pointer_on_sort_button(point);
}

void TransactionUi::begin_scroll_drag(Vector2 point) {
    if (InventoryGridPanel* grid = get_inventory_panel()) grid->begin_scroll_drag(point);
}

bool TransactionUi::update_scroll_drag(Vector2 point) {
    InventoryGridPanel* grid = get_inventory_panel();
    return grid != nullptr && grid->update_scroll_drag(point);
}

void TransactionUi::end_scroll_drag() {
    if (InventoryGridPanel* grid = get_inventory_panel()) grid->end_scroll_drag();
}

bool TransactionUi::try_edge_auto_scroll_from_viewport(Vector2 point, double delta, float scale) {
    InventoryGridPanel* grid = get_inventory_panel();
    return grid != nullptr && grid->try_edge_auto_scroll_from_viewport(point, delta, scale);
}

// Reacts only while the panel is really on screen, so a hidden shop leaves both actions to other
// handlers.
void TransactionUi::_unhandled_input(InputEvent& event) {
    if (!is_visible_in_tree()) return;
    if (!event.is_action_pressed("ui_cancel") && !event.is_action_pressed("inventory")) return;
    // Marked before the bus is told, so that the press that ends the trade is not also taken by a
    // later handler.
    event.set_handled(true);
    if (auto* events = autoload<GameEvents>()) events->emit_transaction_close();
}
