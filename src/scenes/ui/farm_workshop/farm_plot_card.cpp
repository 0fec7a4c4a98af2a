/*
 * Draws one crop plot and runs its countdown. apply_view shows the empty, ready or growing state
 * of a farm view and, for a growing plot, stores the planting time and duration. _process calls
 * _advance_growth, which works out bar and text from these and the clock. Once the time is up it
 * asks the farm through refresh, so control returns to apply_view, and two flags keep that circle
 * from repeating within one call.
 */
#include "src/scenes/ui/farm_workshop/farm_plot_card.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/ui/farm_workshop/farm_workshop_ui_util.hpp"

QM_REGISTER_SCENE(FarmPlotCard::SCENE_PATH, FarmPlotCard)

using Util = FarmWorkshopUiUtil;

FarmPlotCard::FarmPlotCard() { set_name("FarmPlotCard"); }

void FarmPlotCard::setup(int64_t index) {
    plot_index = index;
    refresh(false);
}

void FarmPlotCard::refresh(bool forced) {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr || plot_index < 0) return;
    apply_view(farm->get_plot_view(plot_index), forced);
}

void FarmPlotCard::_set_tracking(bool on) {
    // The flag changes first, because _wants_frames answers with it.
    _track_growth = on;
    _update_processing();
}

void FarmPlotCard::apply_view(const FarmPlotView& view, bool forced) {
    _title->set_text(LocaleManager::tr_fmt("地块 %d", {std::to_string(plot_index + 1)}));
    _awaiting_ready = false;
    if (view.empty) {
        // -1 means no stage is drawn, so the next crop's picture is set even if its stage number
        // equals the last one drawn.
        _last_stage = -1;
        _crop_id.clear();
        _set_tracking(false);
        _set_icon(view.soil_texture);
        _set_status(LocaleManager::tr("未种植"), Util::COLOR_EMPTY);
        Util::set_progress_if_changed(_progress, 0.0);
        _set_action(LocaleManager::tr("播种"), true);
        return;
    }
    _crop_display_name = view.display_name;
    _crop_id = view.crop_id;
    if (view.ready) {
        _set_tracking(false);
        _set_status(LocaleManager::tr_fmt("%s\n可收获", {_crop_display_name}), Util::COLOR_READY);
        _last_stage = -1;
        _apply_stage(view);
        Util::set_progress_if_changed(_progress, 1.0);
        _set_action(LocaleManager::tr("收获"), true);
        return;
    }
    const double planted = double(view.planted_at);
    if (!forced && _track_growth && view.crop_id == _crop_id && planted == _planted_at &&
        view.grow_duration_sec == _grow_duration_sec) {
        _apply_stage(view);
        _advance_growth();
        return;
    }
    _planted_at = planted;
    _grow_duration_sec = view.grow_duration_sec;
    _last_stage = -1;
    _apply_stage(view);
    // Tracking goes on before _advance_growth, which may turn it off again if the time is already
    // up; in the reverse order a finished plot would go on tracking.
    _set_tracking(true);
    _set_status(_status->get_text(), Util::COLOR_GROWING);
    _set_action(LocaleManager::tr("生长中"), false);
    // Negative makes _advance_growth write the countdown at once, replacing the old text
    // recoloured above.
    _status_time_left_sec = -1.0;
    _advance_growth();
}

void FarmPlotCard::_apply_stage(const FarmPlotView& view) {
    if (view.stage == _last_stage) return;
    _last_stage = view.stage;
    _set_icon(view.stage_texture);
}

void FarmPlotCard::_advance_growth() {
    if (_grow_duration_sec <= 0.0) {
        Util::set_progress_if_changed(_progress, 0.0);
        return;
    }
    const double elapsed = std::max(0.0, Util::now_unix() - _planted_at);
    const double progress = Util::progress_from_elapsed(elapsed, _grow_duration_sec);
    Util::set_progress_if_changed(_progress, progress);
    if (progress < 1.0) {
        const double left = Util::remaining_from_elapsed(elapsed, _grow_duration_sec);
        // Rewritten once per whole second: 60.4 and 60.1 both round up to 61, 59.9 gives 60.
        if (_status_time_left_sec < 0.0 || std::ceil(left) != std::ceil(_status_time_left_sec)) {
            _status_time_left_sec = left;
            _set_status(_crop_display_name + "\n" + Util::format_time(left), Util::COLOR_GROWING);
        }
        return;
    }
    // This flag alone cannot stop a repeat, since the refresh below runs apply_view, which clears
    // it. If that view is still growing, apply_view tracks again and comes back here; tracking
    // goes off once more and _asking_ready ends the round.
    if (_awaiting_ready) return;
    _awaiting_ready = true;
    _set_tracking(false);
    // The farm's view decides; should it still call the plot growing, the card waits for the next sync
    // instead of asking again within the same call.
    if (_asking_ready) return;
    _asking_ready = true;
    refresh(false);
    _asking_ready = false;
}

// Changes the picture only. The per-frame countdown never reads the stage, so FarmWorkshop calls
// this from its timer. A growing view is ignored while the card is not tracking, as the card then
// shows another state.
void FarmPlotCard::update_stage_icon() {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr || plot_index < 0) return;
    const FarmPlotView view = farm->get_plot_view(plot_index);
    if (view.empty) return;
    if (view.ready) {
        _last_stage = -1;
        _apply_stage(view);
    } else if (_track_growth) {
        _apply_stage(view);
    }
}

void FarmPlotCard::_process(double /*delta*/) {
    if (!_ui_active || !_track_growth) return;
    _advance_growth();
}

void FarmPlotCard::_on_action_pressed() { action_pressed.emit(plot_index); }
