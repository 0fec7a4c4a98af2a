/*
 * Draws one plot from the view FarmManager gives for `plot_index`, and turns an interact into
 * planting, harvesting or a time-left toast. The timer, the farm's change signal and a successful
 * planting or harvest all lead to `refresh`, which hands a fresh view to `apply_view`. Between
 * refreshes the marker remembers the last stage drawn, which decides whether the crop pops, and a
 * weak reference to an open seed popup. Planting runs from `interact` through `_start_planting` to
 * `_plant`, either directly or once the popup reports a choice.
 */
#include "src/scenes/farm/farm_plot_marker.hpp"
#include "src/scenes/ui/farm_workshop/farm_workshop_ui_util.hpp"

#include <cmath>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/timer.hpp"
#include "engine/scene/tween.hpp"
#include "src/resources/farm/farm_catalog.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/farm/farm_seed_select_popup.hpp"
#include "src/scenes/ui/touch_buttons/mobile_interact_icon_util.hpp"

QM_REGISTER_SCENE(FarmPlotMarker::SCENE_PATH, FarmPlotMarker)

namespace {
const Color RIPE_TINT(1.0f, 1.0f, 0.85f, 1.0f);
}

// The child sprites exist from construction on, so the sprite getters are valid before the marker
// enters the tree.
FarmPlotMarker::FarmPlotMarker() {
    set_name("FarmPlotMarker");
    _soil = make_child<Sprite2D>();
    _soil->set_name("SoilSprite");
    _crop = make_child<Sprite2D>();
    _crop->set_name("CropSprite");
    _crop->set_offset({0.0f, -4.0f});
    _crop->hide();
    _refresh_timer = make_child<Timer>();
    _refresh_timer->set_name("RefreshTimer");
    _refresh_timer->set_wait_time(1.0);
    _refresh_timer->set_autostart(true);
    _refresh_timer->timeout.connect([this] { refresh(); }, this);
}

void FarmPlotMarker::_ready() {
    FarmInteractable::_ready();
    if (auto* farm = autoload<FarmManager>()) _farm_link = farm->farm_changed.connect([this] { refresh(); }, this);
    // The first refresh is deferred, so a `plot_index` set just after the marker was added still
    // counts. The weak reference covers a marker freed before the call runs.
    WeakRef<FarmPlotMarker> weak(this);
    get_tree()->call_deferred([weak] {
        if (FarmPlotMarker* self = weak.get()) self->refresh();
    });
}

void FarmPlotMarker::_exit_tree() {
    _farm_link.disconnect();
    // `close` emits neither popup signal, so nothing gets planted and `_popup` has to be cleared
    // by hand here.
    if (FarmSeedSelectPopup* popup = _popup.get()) popup->close();
    _popup = {};
}

FarmSeedSelectPopup* FarmPlotMarker::get_active_popup() const { return _popup.get(); }

void FarmPlotMarker::refresh() {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr) return;
    apply_view(farm->get_plot_view(plot_index));
}

void FarmPlotMarker::apply_view(const FarmPlotView& view) {
    // A view without a soil texture keeps the soil drawn before.
    if (view.soil_texture) _soil->set_texture(view.soil_texture);
    if (view.empty) {
        _crop->hide();
        _crop->set_modulate(Color(1, 1, 1, 1));
        _last_stage = -1;
        return;
    }
    _crop->set_visible(view.stage_texture != nullptr);
    if (view.stage_texture && _crop->get_texture() != view.stage_texture) _crop->set_texture(view.stage_texture);
    // -1 means no crop has been drawn since the plot was last empty, so a crop's first picture
    // does not pop. Stages 0, 0, 1 after an empty plot give one pop, at the step from 0 to 1.
    if (view.stage != _last_stage && _last_stage != -1) {
        ++_stage_pops;
        Ref<Tween> tween = create_tween();
        Sprite2D* crop = _crop;
        auto set = [crop](Vector2 s) { crop->set_scale(s); };
        auto get = [crop] { return crop->get_scale(); };
        // The steps run one after the other: up to 1.12 in 0.08 s, then back to 1 in 0.1 s.
        tween->tween_property<Vector2>(set, get, Vector2(STAGE_POP_SCALE, STAGE_POP_SCALE), 0.08);
        tween->tween_property<Vector2>(set, get, Vector2(1.0f, 1.0f), 0.1);
    }
    _last_stage = view.stage;
    _crop->set_modulate(view.ready ? RIPE_TINT : Color(1, 1, 1, 1));
}

std::string FarmPlotMarker::format_time_left(double seconds) {
    // The same countdown text as the farm panel's cards.
    return FarmWorkshopUiUtil::format_time(seconds);
}

void FarmPlotMarker::interact() {
    if (!can_interact) return;
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr) return;
    const std::shared_ptr<InventoryData> backpack = _find_backpack();
    if (!backpack) {
        _warn("无法访问背包");
        return;
    }
    const FarmPlotView view = farm->get_plot_view(plot_index);
    if (view.empty) {
        _start_planting(backpack);
        return;
    }
    if (view.ready) {
        // The view was taken before the harvest, so the name does not depend on what
        // `harvest_plot` leaves in the plot.
        const std::string name = view.display_name.empty() ? LocaleManager::tr("蔬菜") : view.display_name;
        // An empty string means success; other text is the reason for the refusal and is shown to
        // the player.
        const std::string refused = farm->harvest_plot(plot_index, backpack);
        if (!refused.empty()) {
            _warn(refused);
            return;
        }
        Ref<Tween> tween = create_tween();
        Sprite2D* crop = _crop;
        WeakRef<FarmPlotMarker> weak(this);
        tween->tween_property<Vector2>([crop](Vector2 s) { crop->set_scale(s); }, [crop] { return crop->get_scale(); },
                                       Vector2(0.0f, 0.0f), 0.15);
        tween->tween_callback([weak, crop] {
            if (FarmPlotMarker* self = weak.get()) {
                // `apply_view` changes the scale just for a stage pop, so without this reset the
                // next crop would stay shrunk to nothing.
                crop->set_scale({1.0f, 1.0f});
                self->refresh();
            }
        });
        std::string text =
            TextFormat::fill(LocaleManager::tr("收获 {0} x{1}"), {name, std::to_string(farm->last_harvest_yield)});
        if (farm->last_harvest_seed_granted)
            text += TextFormat::fill(LocaleManager::tr("，{0} x1"), {farm->last_harvest_seed_name});
        if (farm->last_harvest_bait_granted)
            text += TextFormat::fill(LocaleManager::tr("，{0} x1"), {farm->last_harvest_bait_name});
        _info(text);
        return;
    }
    _info(TextFormat::fill(LocaleManager::tr("还需 %s"), {format_time_left(view.time_left_sec)}));
}

// Relies on `interact` having found a farm, as the pointer is not tested again here.
void FarmPlotMarker::_start_planting(const std::shared_ptr<InventoryData>& backpack) {
    auto* farm = autoload<FarmManager>();
    const std::vector<FarmPlantableEntry> options = farm->list_plantable_crops(backpack);
    if (options.empty()) {
        _warn("种植箱与背包中没有种子");
        return;
    }
    if (options.size() == 1) {
        _plant(options.front().crop->id, backpack);
        return;
    }
    // A second interact while the choice is open must not stack another popup on it.
    if (_popup.get() != nullptr) return;
    FarmSeedSelectPopup* popup = FarmSeedSelectPopup::show_popup(this, options);
    if (popup == nullptr) return;
    _popup = WeakRef<FarmSeedSelectPopup>(popup);
    WeakRef<FarmPlotMarker> weak(this);
    // The choice comes later, so the handler holds the marker weakly and looks the backpack up
    // again instead of keeping the one `interact` found.
    popup->crop_selected.connect(
        [weak](std::string crop_id) {
            FarmPlotMarker* self = weak.get();
            if (self == nullptr) return;
            self->_popup = {};
            if (auto bag = self->_find_backpack()) self->_plant(crop_id, bag);
        },
        this);
    popup->cancelled.connect(
        [weak] {
            if (FarmPlotMarker* self = weak.get()) self->_popup = {};
        },
        this);
}

// Shared by the direct path and the popup path. A refusal leaves the picture alone; success
// redraws at once rather than at the next timer tick.
void FarmPlotMarker::_plant(const std::string& crop_id, const std::shared_ptr<InventoryData>& backpack) {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr) return;
    const std::string refused = farm->plant_seed(plot_index, crop_id, backpack);
    if (!refused.empty()) {
        _warn(refused);
        return;
    }
    const auto crop = FarmCatalog::get_crop(crop_id);
    _info(TextFormat::fill(LocaleManager::tr("已播种 %s"), {LocaleManager::tr(crop ? crop->display_name : "作物")}));
    refresh();
}

// The icon mirrors what `interact` would do: a hand for a ripe crop, a seed or the plant icon for
// an empty plot, the growth picture otherwise. The hand also stands in for a missing farm or
// picture.
Ref<Texture2D> FarmPlotMarker::get_mobile_interact_icon() const {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr) return MobileInteractIconUtil::load_icon(MobileInteractIconUtil::HAND_ICON);
    const FarmPlotView view = farm->get_plot_view(plot_index);
    if (view.ready) return MobileInteractIconUtil::load_icon(MobileInteractIconUtil::HAND_ICON);
    if (view.empty) {
        if (auto backpack = _find_backpack()) {
            const auto options = farm->list_plantable_crops(backpack);
            // One option is what `interact` plants without asking, so its seed can be shown; with
            // several the choice is still open and the plant icon is used.
            if (options.size() == 1 && options.front().crop->seed_item)
                return ItemDisplay::get_texture(options.front().crop->seed_item.get());
        }
        return MobileInteractIconUtil::load_icon(MobileInteractIconUtil::PLANT_ICON);
    }
    return view.stage_texture ? view.stage_texture
                              : MobileInteractIconUtil::load_icon(MobileInteractIconUtil::HAND_ICON);
}
