/*
 * Builds the farm panel and keeps its four tabs in step with the farm, the inventories, the coins
 * and the player's level. open settles the farm, connects the triggers, then shows and draws the
 * panel; close undoes this and emits closed. A farm change syncs the card grids at once, while
 * button rows and the seed list are marked dirty and rebuilt together in a deferred pass. Card
 * vectors are indexed by slot, and each sync trims, refreshes or adds cards until they match the
 * farm's count.
 */
#include "src/scenes/ui/farm_workshop/farm_workshop.hpp"

#include <algorithm>

#include "engine/input/input_events.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/timer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/farm/farm_catalog.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/farm/farm_seed_select_popup.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/farm_workshop/farm_animal_card.hpp"
#include "src/scenes/ui/farm_workshop/farm_livestock_card.hpp"
#include "src/scenes/ui/farm_workshop/farm_plot_card.hpp"
#include "src/scenes/ui/item_info_popup/item_info_popup.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

QM_REGISTER_SCENE(FarmWorkshop::SCENE_PATH, FarmWorkshop)

namespace {
GridContainer* make_grid(VBoxContainer* content, const char* name) {
    auto* grid = content->make_child<GridContainer>();
    grid->set_name(name);
    grid->set_columns(FarmWorkshop::GRID_COLUMNS);
    grid->add_theme_constant_override("h_separation", 4);
    grid->add_theme_constant_override("v_separation", 4);
    return grid;
}

template <class Card>
Card* instantiate_card(const char* path) {
    // On a match the caller takes ownership and passes the card on to add_child. If the scene is
    // missing or of another type, the result is null and the unique_ptr destroys whatever was
    // made.
    std::unique_ptr<Node> made = SceneRegistry::instantiate(path);
    if (auto* card = dynamic_cast<Card*>(made.get())) {
        made.release();
        return card;
    }
    return nullptr;
}
} // namespace

FarmWorkshop::FarmWorkshop() {
    set_name("FarmWorkshop");
    const UiKit::WorkshopFrame f = UiKit::workshop_frame(this, "农场");
    _dim = f.dim;
    _frame = f.frame;
    _close_button = f.close_button;
    VBoxContainer* column = f.column;
    _tabs = column->make_child<TabContainer>();
    _tabs->set_name("Tabs");
    _tabs->set_v_size_flags(SIZE_EXPAND_FILL);

    VBoxContainer* content = nullptr;
    // Each _make_page call points content at the new page's box, so the grid and row made after it
    // land on that page. The page number is also the tab number, which _ready uses for the titles.
    _pages[0] = _make_page(TAB_PLOTS, content);
    _plot_grid = make_grid(content, "PlotGrid");
    _rows[PLOT_ROW] = UiKit::button_row(content, 4, "PlotExpandRow");
    _pages[1] = _make_page(TAB_PEN, content);
    _pen_grid = make_grid(content, "PenGrid");
    _rows[PEN_ROW] = UiKit::button_row(content, 4, "PenExpandRow");
    _pages[2] = _make_page(TAB_LIVESTOCK, content);
    _livestock_grid = make_grid(content, "LivestockGrid");
    _rows[LIVESTOCK_ROW] = UiKit::button_row(content, 4, "LivestockExpandRow");
    _pages[3] = _make_page(TAB_SEEDS, content);
    _seed_list = content->make_child<VBoxContainer>();
    _seed_list->set_name("SeedList");
    _seed_list->set_separation(3);
    _seed_list->set_h_size_flags(SIZE_EXPAND_FILL);
    for (HBoxContainer* row : _rows) row->set_alignment(BoxContainer::ALIGNMENT_BEGIN);

    _refresh_timer = make_child<Timer>();
    _refresh_timer->set_name("RefreshTimer");
    _refresh_timer->set_wait_time(REFRESH_INTERVAL_SEC);
    // Repeats from open until _tear_down stops it.
    _refresh_timer->set_one_shot(false);
}

// A deferred rebuild may still be queued, and the triggers belong to objects that can outlive the
// panel. Clearing the flag and cutting the hooks keeps both from calling into a destroyed panel.
FarmWorkshop::~FarmWorkshop() {
    *_alive = false;
    _disconnect_triggers();
}

TouchDragScrollContainer* FarmWorkshop::_make_page(const char* name, VBoxContainer*& content) {
    auto* page = _tabs->make_child<TouchDragScrollContainer>();
    page->set_name(name);
    page->set_horizontal_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
    // Must stay the page's first child: _ready binds get_child(0) as the scrolled content.
    content = page->make_child<VBoxContainer>();
    content->set_name("Content");
    content->set_separation(6);
    content->set_h_size_flags(SIZE_EXPAND_FILL);
    return page;
}

void FarmWorkshop::_ready() {
    set_process_mode(PROCESS_MODE_ALWAYS);
    GameTheme::apply(this);
    for (int i = 0; i < 4; ++i) {
        // The page's node name doubles as the translation key of its title, so renaming a page
        // changes the lookup.
        _tabs->set_tab_title(i, LocaleManager::tr(_pages[i]->get_name()));
        if (Node* content = _pages[i]->get_child(0)) _pages[i]->bind_content_container(dynamic_cast<Control*>(content));
    }
    _close_button->pressed.connect([this] { close(); }, this);
    _tabs->tab_changed.connect(
        [this](int) {
            if (is_visible()) full_refresh(false);
        },
        this);
    _refresh_timer->timeout.connect([this] { on_refresh_timer(); }, this);
    Viewport::main().size_changed.connect([this] { _layout_frame(); }, this);
    _layout_frame();
    set_process(false);
    hide();
}

// The width leaves a margin on each side, the height one margin in all, which _layout_frame splits
// by centring. A screen smaller than the margins gives 0 instead of a negative size, and
// _layout_frame then leaves the frame as it was.
Vector2 FarmWorkshop::frame_size_for(Vector2 screen) {
    return {std::max(0.0f, std::min(PANEL_WIDTH, screen.x - 2.0f * PANEL_SCREEN_MARGIN)),
            std::max(0.0f, std::min(PANEL_MAX_HEIGHT, screen.y - PANEL_SCREEN_MARGIN))};
}

void FarmWorkshop::_layout_frame() {
    const Vector2 screen = Viewport::main().get_size();
    const Vector2 size = frame_size_for(screen);
    if (size.x <= 0.0f || size.y <= 0.0f) return;
    _frame->set_custom_minimum_size(size);
    _frame->set_size(size);
    _frame->set_position({(screen.x - size.x) * 0.5f, (screen.y - size.y) * 0.5f});
}

// Without a backpack there are no sources. Without a PlayerManager the backpack is the only one.
FarmWorkshop::InventoryList FarmWorkshop::farm_item_sources() const {
    if (!_inventory) return {};
    if (auto* pm = autoload<PlayerManager>()) return pm->get_farm_item_inventories(_inventory);
    return {_inventory};
}

// ------------------------------------------------------------------------------------------------ open, close

void FarmWorkshop::open(const InventoryRef& backpack, const InventoryRef& planting_box) {
    _inventory = backpack;
    _planting_box_inventory = planting_box;
    // The caller may leave out the planting box; the registered one then takes its place.
    if (!_planting_box_inventory)
        if (auto* pm = autoload<PlayerManager>()) _planting_box_inventory = pm->get_registered_planting_box_inventory();
    // Cards kept from an earlier opening still hold old views, so they stay inactive until
    // full_refresh has redrawn them.
    _set_cards_active(false);
    if (auto* farm = autoload<FarmManager>()) {
        // Settling comes before the triggers are connected, so its changes reach the cards through
        // the one full_refresh below and not through _on_farm_changed as well.
        farm->settle_offline();
        if (_inventory) farm->grant_starter_if_needed(_inventory);
        if (farm->is_time_cheat_blocked()) _warn(FarmManager::TIME_ANOMALY_MSG);
    }
    _connect_triggers();
    // With false as the starting answer, the first timer tick rebuilds the plot row if a plot is
    // ready by then.
    _ready_answer = false;
    _layout_frame();
    ItemInfoPopup::set_overlay_input_block(this, true);
    // Has to precede full_refresh, which returns at once while the panel is hidden.
    show();
    full_refresh(true);
    _set_cards_active(true);
    _refresh_timer->start(REFRESH_INTERVAL_SEC);
}

void FarmWorkshop::close() {
    // Every close tells the hosts, also a second one in the same escape (the panel's own and its host's).
    // A panel already closed holds nothing to tear down, and the tooltip and the overlay's pointer block
    // may then belong to another panel: only `closed` goes out.
    if (is_visible()) _tear_down();
    closed.emit();
}

void FarmWorkshop::_tear_down() {
    _set_cards_active(false);
    ItemInfoPopup::hide();
    if (FarmSeedSelectPopup* seeds = _active_seed_popup.get()) seeds->close();
    _active_seed_popup.reset();
    if (ActionSelectPopup* species = _active_livestock_popup.get()) {
        // Reference and flag are cleared before cancel, so anything cancel sets off finds no
        // species popup open.
        _active_livestock_popup.reset();
        _species_popup_open = false;
        species->cancel();
    }
    stop_craft_hold();
    _refresh_timer->stop();
    ItemInfoPopup::set_overlay_input_block(this, false);
    _disconnect_triggers();
    hide();
}

void FarmWorkshop::_unhandled_input(InputEvent& event) {
    if (!is_visible_in_tree() || event.is_handled()) return;
    if (event.is_action_pressed("ui_cancel")) {
        // Marked before closing, so another handler that checks is_handled, as this one does, will
        // not act on the same press.
        event.set_handled(true);
        close();
    }
}

FarmSeedSelectPopup* FarmWorkshop::get_active_seed_popup() const { return _active_seed_popup.get(); }
ActionSelectPopup* FarmWorkshop::get_active_livestock_popup() const { return _active_livestock_popup.get(); }

void FarmWorkshop::_set_cards_active(bool active) {
    for (FarmPlotCard* card : _plot_cards) card->set_ui_active(active);
    for (FarmAnimalCard* card : _pen_cards) card->set_ui_active(active);
    for (FarmLivestockCard* card : _livestock_cards) card->set_ui_active(active);
}

// ------------------------------------------------------------------------------------------------ triggers

void FarmWorkshop::_connect_triggers() {
    // The is_connected checks let this run again without doubling a hook; a doubled one would run
    // its handler twice for one change.
    if (_inventory && !_backpack_hook.is_connected())
        _backpack_hook =
            _inventory->inventory_updated.connect([this](InventoryData*) { _on_inventory_updated(); }, this);
    // If the planting box is the backpack itself, the hook above already covers it.
    if (_planting_box_inventory && _planting_box_inventory != _inventory && !_planting_box_hook.is_connected())
        _planting_box_hook = _planting_box_inventory->inventory_updated.connect(
            [this](InventoryData*) { _on_inventory_updated(); }, this);
    if (auto* farm = autoload<FarmManager>(); farm && !_farm_hook.is_connected())
        _farm_hook = farm->farm_changed.connect([this] { _on_farm_changed(); }, this);
    if (auto* pm = autoload<PlayerManager>(); pm && !_coins_hook.is_connected())
        _coins_hook = pm->coins_changed.connect(
            [this](int64_t) {
                // Coins affect only the button rows here, and the level below only the seed
                // crafting.
                if (is_visible()) _schedule_rows_rebuild();
            },
            this);
    if (auto* levels = autoload<PlayerProgression>(); levels && !_level_hook.is_connected())
        _level_hook = levels->level_changed.connect(
            [this](int64_t, int64_t, int64_t) {
                if (is_visible()) _refresh_seed_crafting();
            },
            this);
}

void FarmWorkshop::_disconnect_triggers() {
    _backpack_hook.disconnect();
    _planting_box_hook.disconnect();
    _farm_hook.disconnect();
    _coins_hook.disconnect();
    _level_hook.disconnect();
}

void FarmWorkshop::_on_inventory_updated() {
    if (!is_visible()) return;
    _schedule_rows_rebuild();
    // During a craft hold the seed list stays as it is and only its counts are refreshed;
    // otherwise it is queued for a rebuild.
    if (_craft_holding)
        refresh_seed_craft_counts();
    else
        _schedule_seed_rebuild();
}

void FarmWorkshop::_on_farm_changed() {
    if (!is_visible()) return;
    // Unforced, so plot and pen cards may skip what they already show. The button rows wait for
    // the deferred pass.
    _sync_plot_grid(false);
    _sync_pen_grid(false);
    _sync_livestock_grid(false);
    _schedule_rows_rebuild();
}

void FarmWorkshop::_schedule_rows_rebuild() {
    _rows_dirty = true;
    // Several requests before the deferred call share one rebuild: three changes in a row queue it
    // once. Outside the tree nothing is queued, but the dirty flag stays for
    // flush_pending_rebuilds.
    if (_rebuild_queued || get_tree() == nullptr) return;
    _rebuild_queued = true;
    // The lambda keeps its own copy of the handle, so it can still read the flag after the panel
    // is gone.
    auto alive = _alive;
    get_tree()->call_deferred([this, alive] {
        if (*alive) _run_pending_rebuilds();
    });
}

void FarmWorkshop::_schedule_seed_rebuild() {
    // Queuing through _schedule_rows_rebuild marks the rows dirty as a side effect, so their flag
    // is put back. Rows that were clean stay clean and only the seeds are rebuilt; rows already
    // waiting still are.
    const bool rows = _rows_dirty;
    _seeds_dirty = true;
    _schedule_rows_rebuild();
    _rows_dirty = rows;
}

void FarmWorkshop::_run_pending_rebuilds() {
    _rebuild_queued = false;
    // The flags are copied and cleared before the work, so a request made during a rebuild counts
    // as new and queues another pass. While hidden the requests are dropped, since open redraws
    // everything.
    const bool rows = _rows_dirty, seeds = _seeds_dirty;
    _rows_dirty = false;
    _seeds_dirty = false;
    if (!is_visible()) return;
    if (rows) _rebuild_all_rows();
    if (seeds) _rebuild_seed_list();
}

void FarmWorkshop::flush_pending_rebuilds() {
    // Draws pending work now. The deferred call already queued then finds clean flags and rebuilds
    // nothing, unless new requests came in between.
    if (_rows_dirty || _seeds_dirty) _run_pending_rebuilds();
}

void FarmWorkshop::full_refresh(bool forced) {
    if (!is_visible()) return;
    _sync_plot_grid(forced);
    _rebuild_row(PLOT_ROW);
    _sync_pen_grid(forced);
    _rebuild_row(PEN_ROW);
    _sync_livestock_grid(forced);
    _rebuild_row(LIVESTOCK_ROW);
    _refresh_seed_crafting();
}

void FarmWorkshop::on_refresh_timer() {
    if (!is_visible()) return;
    // Plot cards run their own countdown and need only the stage picture here. Livestock slots are
    // read again, so cards that take no frames also follow the farm.
    for (FarmPlotCard* card : _plot_cards) card->update_stage_icon();
    for (FarmLivestockCard* card : _livestock_cards) card->refresh(false);
    const bool ready = _any_plot_ready();
    // The row is rebuilt only when the answer flips: the first ready plot triggers it, a second
    // one does not.
    if (ready != _ready_answer) {
        _ready_answer = ready;
        _rebuild_row(PLOT_ROW);
    }
}

bool FarmWorkshop::_any_plot_ready() const {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr) return false;
    for (int64_t i = 0; i < farm->farm.unlocked_plot_count; ++i)
        if (farm->get_plot_view(i).ready) return true;
    return false;
}

// ------------------------------------------------------------------------------------------------ grids

template <class Card>
void FarmWorkshop::_trim_cards(std::vector<Card*>& cards, int64_t count) {
    // Cards go from the end, because a card's place in the vector is its slot number. With 6 cards
    // and a count of 4, slots 5 and 4 go; a negative count acts as 0.
    while (int64_t(cards.size()) > std::max<int64_t>(0, count)) {
        Card* card = cards.back();
        // Taken out before queue_free, so the vector never holds a card waiting for deletion.
        // Hidden and inactive, it does nothing visible until then.
        cards.pop_back();
        card->set_ui_active(false);
        card->hide();
        card->queue_free();
    }
}

void FarmWorkshop::_sync_plot_grid(bool forced) {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr) return;
    const int64_t count = farm->farm.unlocked_plot_count;
    _trim_cards(_plot_cards, count);
    for (int64_t i = 0; i < count; ++i) {
        // With 3 cards and a count of 5, cards 0 to 2 are refreshed and 3 and 4 are made. New
        // cards are appended in order, so index and plot number stay equal.
        if (i < int64_t(_plot_cards.size())) {
            _plot_cards[size_t(i)]->refresh(forced);
            continue;
        }
        auto* card = instantiate_card<FarmPlotCard>(FarmPlotCard::SCENE_PATH);
        // Stops instead of skipping, as a gap would shift the later cards to wrong plots; the next
        // sync tries again from here.
        if (card == nullptr) return;
        _plot_grid->add_child(std::unique_ptr<Node>(card));
        card->setup(i);
        card->action_pressed.connect([this](int64_t plot) { on_plot_action(plot); }, this);
        _pages[0]->register_draggable_surface(card);
        _plot_cards.push_back(card);
        // A card made while the panel is open gets activated here, since _set_cards_active reached
        // only those that existed then.
        if (is_visible()) card->set_ui_active(true);
    }
}

void FarmWorkshop::_sync_pen_grid(bool forced) {
    auto* farm = autoload<FarmManager>();
    // Without the chicken pen in the catalog the existing cards are left untouched.
    if (farm == nullptr || FarmCatalog::get_pen(FarmCatalog::PEN_CHICKEN) == nullptr) return;
    const int64_t count = farm->farm.get_unlocked_pen_slots(FarmCatalog::PEN_CHICKEN);
    _trim_cards(_pen_cards, count);
    for (int64_t i = 0; i < count; ++i) {
        if (i < int64_t(_pen_cards.size())) {
            // Existing cards are redrawn without a settle request; only a new card asks for one,
            // through setup.
            _pen_cards[size_t(i)]->refresh(false, forced);
            continue;
        }
        auto* card = instantiate_card<FarmAnimalCard>(FarmAnimalCard::SCENE_PATH);
        if (card == nullptr) return;
        _pen_grid->add_child(std::unique_ptr<Node>(card));
        card->setup(FarmCatalog::PEN_CHICKEN, i);
        card->action_pressed.connect([this](const std::string& pen, int64_t slot) { on_pen_action(pen, slot); }, this);
        _pages[1]->register_draggable_surface(card);
        _pen_cards.push_back(card);
        if (is_visible()) card->set_ui_active(true);
    }
}

void FarmWorkshop::_sync_livestock_grid(bool /*forced*/) {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr) return;
    const int64_t count = farm->get_livestock_slot_capacity();
    _trim_cards(_livestock_cards, count);
    for (int64_t i = 0; i < count; ++i) {
        if (i < int64_t(_livestock_cards.size())) {
            // setup redraws forced, so each sync draws existing livestock cards in full, whatever
            // the argument.
            _livestock_cards[size_t(i)]->setup(i);
            continue;
        }
        auto* card = instantiate_card<FarmLivestockCard>(FarmLivestockCard::SCENE_PATH);
        if (card == nullptr) return;
        _livestock_grid->add_child(std::unique_ptr<Node>(card));
        card->setup(i);
        card->place_pressed.connect([this](int64_t slot) { on_livestock_place(slot); }, this);
        card->feed_pressed.connect([this](int64_t slot) { on_livestock_feed(slot); }, this);
        _pages[2]->register_draggable_surface(card);
        _pages[2]->register_interactive_control(card->get_action_button());
        _livestock_cards.push_back(card);
        if (is_visible()) card->set_ui_active(true);
    }
}

// ------------------------------------------------------------------------------------------------ toasts

void FarmWorkshop::_info(const std::string& text) {
    // Empty text shows no toast, so a message can be passed on without checking it first; _warn
    // keeps the same rule.
    if (!text.empty()) GameNotificationHub::toast(text, GameNotificationHub::INFO, TOAST_SEC);
}

void FarmWorkshop::_warn(const std::string& text) {
    if (!text.empty()) GameNotificationHub::toast(text, GameNotificationHub::WARNING, TOAST_SEC);
}
