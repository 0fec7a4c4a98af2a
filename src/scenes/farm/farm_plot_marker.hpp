#pragma once
// FarmPlotMarker (scene res://scenes/farm/farm_plot_marker): one crop plot in the world. It shows the
// soil and the crop's growth picture (pale yellow when ripe, a small pop when the stage changes),
// refreshes once a second and on every farm change, and on interact plants (at once with one kind of
// seed at hand, through the seed popup with several), harvests a ripe crop ("收获 小麦 x3") or tells the
// time left.

#include <string>

#include "engine/core/signal.hpp"
#include "src/scenes/farm/farm_interactable.hpp"

class Sprite2D;
class Timer;
class FarmSeedSelectPopup;
struct FarmPlotView;

class FarmPlotMarker : public FarmInteractable {
    QM_CLASS(FarmPlotMarker, FarmInteractable)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/farm/farm_plot_marker";
    static constexpr float STAGE_POP_SCALE = 1.12f;

    int64_t plot_index = 0;

    FarmPlotMarker();
    void _ready() override;
    void _exit_tree() override;

    void refresh();
    void apply_view(const FarmPlotView& view);
    void interact() override;
    Ref<Texture2D> get_mobile_interact_icon() const override;

    Sprite2D* get_soil_sprite() const { return _soil; }
    Sprite2D* get_crop_sprite() const { return _crop; }
    int64_t get_last_stage() const { return _last_stage; }
    FarmSeedSelectPopup* get_active_popup() const;
    // How many stage pops have played (the dev scene and tests read it).
    int64_t get_stage_pop_count() const { return _stage_pops; }
    // "还需 …": a duration as minutes and seconds (hours from an hour on).
    static std::string format_time_left(double seconds);

private:
    void _plant(const std::string& crop_id, const std::shared_ptr<InventoryData>& backpack);
    void _start_planting(const std::shared_ptr<InventoryData>& backpack);

    Sprite2D* _soil = nullptr;
    Sprite2D* _crop = nullptr;
    Timer* _refresh_timer = nullptr;
    int64_t _last_stage = -1;
    int64_t _stage_pops = 0;
    WeakRef<FarmSeedSelectPopup> _popup;
    Connection _farm_link;
};
