#pragma once
// MyIslandFarmVisuals: the farmland and the chicken pen of the home island. It makes one plot marker per
// unlocked plot in the grid of its "FarmlandRange" (laid out for all 16 plots, so a new plot takes the
// next free cell) and one hen marker per unlocked chicken slot in "RanchRange" (laid out for 9), under
// "Plots" and "Ranch"; it hands out the starter seeds once, refreshes every marker once a second and
// rebuilds the markers when a count changes.

#include <cstdint>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/scene/node2d.hpp"

class FarmPlotMarker;
class FarmRangeAnchor;
class RanchSlotMarker;
class Timer;

class MyIslandFarmVisuals : public Node2D {
    QM_CLASS(MyIslandFarmVisuals, Node2D)
public:
    MyIslandFarmVisuals();
    void _ready() override;
    void _exit_tree() override;

    void rebuild_check();
    void refresh_markers();
    void grant_starter_seeds();

    FarmRangeAnchor* get_farmland_range() const { return _farmland; }
    FarmRangeAnchor* get_ranch_range() const { return _ranch_range; }
    const std::vector<FarmPlotMarker*>& get_plot_markers() const { return _plot_markers; }
    const std::vector<RanchSlotMarker*>& get_slot_markers() const { return _slot_markers; }
    int64_t get_rebuild_count() const { return _rebuilds; }

private:
    void _create_markers(int64_t plots, int64_t slots);
    void _free_markers();

    FarmRangeAnchor* _farmland = nullptr;
    FarmRangeAnchor* _ranch_range = nullptr;
    Node2D* _plots = nullptr;
    Node2D* _ranch = nullptr;
    Timer* _refresh_timer = nullptr;
    std::vector<FarmPlotMarker*> _plot_markers;
    std::vector<RanchSlotMarker*> _slot_markers;
    int64_t _plot_count = -1;
    int64_t _slot_count = -1;
    int64_t _rebuilds = 0;
    Connection _farm_link;
};
