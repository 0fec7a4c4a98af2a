/*
 * Keeps one marker node per unlocked plot and chicken slot in step with FarmManager. The
 * constructor builds the fixed children; the markers first appear when _ready calls rebuild_check,
 * which compares the current counts with those it last built for and then either refreshes the
 * markers in place or replaces them all. The farm_changed signal leads to rebuild_check, while the
 * one-second timer goes straight to refresh_markers and so does not notice a new count. The marker
 * vectors hold plain pointers to nodes that live under _plots and _ranch.
 */
#include "src/scenes/farm/my_island_farm_visuals.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/timer.hpp"
#include "src/resources/farm/farm_catalog.hpp"
#include "src/resources/farm/farm_links.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/farm/farm_plot_marker.hpp"
#include "src/scenes/farm/farm_range_anchor.hpp"
#include "src/scenes/farm/ranch_slot_marker.hpp"

MyIslandFarmVisuals::MyIslandFarmVisuals() {
    set_name("MyIslandFarmVisuals");
    set_y_sort_enabled(true);
    _farmland = make_child<FarmRangeAnchor>();
    _farmland->set_name("FarmlandRange");
    _ranch_range = make_child<FarmRangeAnchor>();
    _ranch_range->set_name("RanchRange");
    _plots = make_child<Node2D>();
    _plots->set_name("Plots");
    _plots->set_y_sort_enabled(true);
    _ranch = make_child<Node2D>();
    _ranch->set_name("Ranch");
    _ranch->set_y_sort_enabled(true);
    _refresh_timer = make_child<Timer>();
    _refresh_timer->set_name("RefreshTimer");
    _refresh_timer->set_wait_time(1.0);
    _refresh_timer->set_autostart(true);
    _refresh_timer->timeout.connect([this] { refresh_markers(); }, this);
}

void MyIslandFarmVisuals::_ready() {
    if (auto* farm = autoload<FarmManager>()) {
        // Settling comes before the connection, so nothing it emits reaches this node; the
        // rebuild_check at the end of _ready reads the settled state instead.
        farm->settle_offline();
        _farm_link = farm->farm_changed.connect([this] { rebuild_check(); }, this);
    }
    // The deferred call runs later, when this node may already be gone. The weak reference then
    // yields null and the grant is skipped.
    WeakRef<MyIslandFarmVisuals> weak(this);
    get_tree()->call_deferred([weak] {
        if (MyIslandFarmVisuals* self = weak.get()) self->grant_starter_seeds();
    });
    rebuild_check();
}

void MyIslandFarmVisuals::_exit_tree() { _farm_link.disconnect(); }

void MyIslandFarmVisuals::grant_starter_seeds() {
    auto* farm = autoload<FarmManager>();
    // The tree check matters because of the deferred call: the node can have left the tree by
    // then, and the player lookup below needs get_tree().
    if (farm == nullptr || FarmLinks::challenge_active() || !is_inside_tree()) return;
    auto* holder = dynamic_cast<PlayerInventoryHolder*>(get_tree()->get_first_node_in_group(GameGroups::PLAYER));
    if (holder == nullptr) return;
    if (auto backpack = holder->get_inventory_data()) farm->grant_starter_if_needed(backpack);
}

void MyIslandFarmVisuals::rebuild_check() {
    auto* farm = autoload<FarmManager>();
    // Without a FarmManager the catalogue's default counts stand in, so markers are laid out all
    // the same.
    const int64_t plots = farm ? farm->farm.unlocked_plot_count : FarmCatalog::DEFAULT_PLOT_COUNT;
    const int64_t slots =
        farm ? farm->farm.get_unlocked_pen_slots(FarmCatalog::PEN_CHICKEN) : FarmCatalog::DEFAULT_CHICKEN_SLOTS;
    // Both stored counts start at -1, so the first call builds. Later, going from 4 plots to 5
    // replaces all markers, hens included, while an unchanged pair of counts costs just a refresh.
    if (plots == _plot_count && slots == _slot_count) {
        refresh_markers();
        return;
    }
    _free_markers();
    _create_markers(plots, slots);
    _plot_count = plots;
    _slot_count = slots;
    ++_rebuilds;
}

void MyIslandFarmVisuals::refresh_markers() {
    for (FarmPlotMarker* marker : _plot_markers) marker->refresh();
    for (RanchSlotMarker* marker : _slot_markers) marker->refresh();
}

// queue_free deletes the nodes later, so the vectors are cleared at once; otherwise the next
// refresh_markers could follow pointers to deleted markers.
void MyIslandFarmVisuals::_free_markers() {
    for (FarmPlotMarker* marker : _plot_markers) marker->queue_free();
    for (RanchSlotMarker* marker : _slot_markers) marker->queue_free();
    _plot_markers.clear();
    _slot_markers.clear();
}

void MyIslandFarmVisuals::_create_markers(int64_t plots, int64_t slots) {
    const std::vector<Vector2> plot_positions = _farmland->get_slot_positions(plots, FarmCatalog::MAX_PLOT_COUNT);
    // The second bound covers a range that returns fewer positions than asked for; the surplus
    // plots then get no marker.
    for (int64_t i = 0; i < plots && i < int64_t(plot_positions.size()); ++i) {
        auto* marker = _plots->make_child<FarmPlotMarker>();
        marker->plot_index = i;
        marker->set_name("Plot" + std::to_string(i));
        // The positions are local to the range node, but the marker hangs under _plots, so they go
        // through global space.
        marker->set_global_position(_farmland->to_global(plot_positions[size_t(i)]));
        _plot_markers.push_back(marker);
    }
    const std::vector<Vector2> slot_positions = _ranch_range->get_slot_positions(slots, FarmCatalog::MAX_CHICKEN_SLOTS);
    for (int64_t i = 0; i < slots && i < int64_t(slot_positions.size()); ++i) {
        auto* marker = _ranch->make_child<RanchSlotMarker>();
        marker->slot_index = i;
        marker->set_name("Hen" + std::to_string(i));
        marker->set_global_position(_ranch_range->to_global(slot_positions[size_t(i)]));
        _slot_markers.push_back(marker);
    }
}
