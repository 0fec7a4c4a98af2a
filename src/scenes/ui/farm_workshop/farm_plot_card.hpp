#pragma once
// FarmPlotCard (scene res://scenes/ui/farm_workshop/farm_plot_card): one crop plot of the farm panel:
// empty ("播种"), growing (the crop's name and its countdown, "生长中") or ready ("收获"). While growing
// and active it moves its bar and countdown every frame from the trusted farm clock and the view it last
// drew, and asks the farm for the ready view once its time is up. `action_pressed` carries the plot.

#include <cstdint>
#include <string>

#include "engine/core/signal.hpp"
#include "src/scenes/ui/farm_workshop/farm_workshop_card.hpp"

struct FarmPlotView;

class FarmPlotCard : public FarmWorkshopCard {
    QM_CLASS(FarmPlotCard, FarmWorkshopCard)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/farm_workshop/farm_plot_card";

    int64_t plot_index = -1;
    Signal<int64_t> action_pressed;

    FarmPlotCard();
    void _process(double delta) override;

    void setup(int64_t index);
    void refresh(bool forced = false);
    void apply_view(const FarmPlotView& view, bool forced = false);
    void update_stage_icon();
    bool is_tracking_growth() const { return _track_growth; }

protected:
    bool _wants_frames() const override { return _track_growth; }
    void _on_action_pressed() override;

private:
    void _set_tracking(bool on);
    void _apply_stage(const FarmPlotView& view);
    void _advance_growth();

    bool _track_growth = false;
    double _planted_at = 0.0;
    double _grow_duration_sec = 0.0;
    std::string _crop_display_name;
    std::string _crop_id;
    double _status_time_left_sec = -1.0;
    bool _awaiting_ready = false;
    bool _asking_ready = false;
    int64_t _last_stage = -1;
};
