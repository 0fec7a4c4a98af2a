/*
 * Draws one livestock slot and turns touches and button presses on it into signals. setup and
 * refresh read the slot's view and pass it to apply_view, which draws an empty slot itself and
 * leaves an occupied one to _show_state. _process compares the satiety end stored there with the
 * clock and reads the farm only when the displayed second has changed. On an empty card a tap
 * followed by _gui_input and the button both end in place_pressed; on an occupied one the button
 * emits feed_pressed.
 */
#include "src/scenes/ui/farm_workshop/farm_livestock_card.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/farm/farm_livestock_catalog.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/ui/farm_workshop/farm_workshop_ui_util.hpp"

QM_REGISTER_SCENE(FarmLivestockCard::SCENE_PATH, FarmLivestockCard)

using Util = FarmWorkshopUiUtil;
using Catalog = FarmLivestockCatalog;

FarmLivestockCard::FarmLivestockCard() { set_name("FarmLivestockCard"); }

void FarmLivestockCard::setup(int64_t slot) {
    slot_index = slot;
    refresh(true);
}

void FarmLivestockCard::refresh(bool forced) {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr || slot_index < 0) return;
    apply_view(farm->get_livestock_view(slot_index, true), forced);
}

std::string FarmLivestockCard::_growing_status() const {
    // Growth is kept as a share of the whole, so the product is the time already grown: 0.25 of
    // 400 seconds is 100 seconds elapsed.
    const double grow_left = Util::remaining_from_elapsed(_growth_progress * _grow_duration_sec, _grow_duration_sec);
    return LocaleManager::tr_fmt(
        "成长 %s\n饱食 %s", {Util::format_time(grow_left), Util::format_time(std::max(0.0, _status_time_left_sec))});
}

void FarmLivestockCard::apply_view(const FarmLivestockView& view, bool forced) {
    if (view.empty) {
        _is_empty = true;
        _is_fed = false;
        _is_adult = false;
        _empty_tap_active = false;
        _title->set_text(LocaleManager::tr_fmt("栏位 %d", {std::to_string(slot_index + 1)}));
        // If the item cannot be loaded, the previous picture stays.
        if (auto wheat = ItemTemplates::load_item(Catalog::WHEAT, "FarmLivestockCard"))
            _set_icon(ItemDisplay::get_texture(wheat.get()));
        _set_status(LocaleManager::tr("空栏\n点击放置家畜"), Util::COLOR_EMPTY);
        _progress->set_visible(false);
        Util::set_progress_if_changed(_progress, 0.0);
        _action->set_custom_minimum_size({0.0f, EMPTY_ACTION_HEIGHT});
        _set_action(LocaleManager::tr("放置"), true);
        _update_processing();
        return;
    }
    _is_empty = false;
    // The slot was filled while a finger may still be down; with the tap dropped, the release no
    // longer asks to place an animal.
    _empty_tap_active = false;
    // One card can change between empty and occupied, so the button height and the bar hidden by
    // the empty state are restored here and below.
    _action->set_custom_minimum_size({0.0f, ACTION_HEIGHT});
    _title->set_text(view.display_name + " #" + std::to_string(slot_index + 1));
    if (view.species_icon)
        _set_icon(view.species_icon);
    else if (view.meat_texture)
        _set_icon(view.meat_texture);
    _action->set_visible(true);
    _progress->set_visible(true);
    // -1 stands for not fed. _growing_status and the first comparison in _process raise it to 0
    // before using it.
    const double satiety = view.fed ? view.satiety_left_sec : -1.0;
    if (!forced && view.adult == _is_adult && view.fed == _is_fed && view.growth_progress == _growth_progress &&
        (view.adult || !view.fed || satiety == _status_time_left_sec)) {
        Util::set_progress_if_changed(_progress, view.growth_progress);
        return;
    }
    _is_adult = view.adult;
    _is_fed = view.fed;
    _growth_progress = view.growth_progress;
    // A missing duration becomes 1 second, so the remaining time is never worked out from a zero
    // or negative length.
    _grow_duration_sec = view.grow_duration_sec > 0.0 ? view.grow_duration_sec : 1.0;
    _status_time_left_sec = satiety;
    // Kept as a point in time, so _process can find the rest without the farm: 90 seconds left at
    // clock 1000 gives 1090, and at 1030 that leaves 60.
    _satiety_ends_at = Util::now_unix() + std::max(0.0, view.satiety_left_sec);
    _show_state(view);
    _update_processing();
}

// The order of the checks decides the look: an adult stays an adult even while the clock is
// blocked, and a blocked clock hides both the fed and the hungry look.
void FarmLivestockCard::_show_state(const FarmLivestockView& view) {
    if (view.adult) {
        _set_status(LocaleManager::tr("已成年\n前往屠宰台"), Util::COLOR_READY);
        Util::set_progress_if_changed(_progress, 1.0);
        _set_action(LocaleManager::tr("可屠宰"), false);
        return;
    }
    Util::set_progress_if_changed(_progress, view.growth_progress);
    if (FarmTrustedTime::get_time_cheat_blocked_flag()) {
        _set_status(LocaleManager::tr("时间异常\n成长已暂停"), Util::COLOR_EMPTY);
        _set_action(LocaleManager::tr("已暂停"), false);
        return;
    }
    if (view.fed) {
        _set_status(_growing_status(), Util::COLOR_GROWING);
        _set_action(LocaleManager::tr("成长中"), false);
        return;
    }
    const std::shared_ptr<ItemData> feed = Catalog::get_feed_item(view.species);
    const int64_t amount = Catalog::get_feed_amount(view.species);
    const std::string name = feed ? ItemDisplay::get_item_name(feed.get()) : LocaleManager::tr("饲料");
    if (feed)
        if (Ref<Texture2D> picture = ItemDisplay::get_texture(feed.get())) _set_icon(picture);
    _set_status(LocaleManager::tr_fmt("饥饿\n需 %s x%d", {name, std::to_string(amount)}), Util::COLOR_EMPTY);
    // The hungry look is the only one here with the button on, which is why _on_action_pressed can
    // emit feed_pressed for an occupied slot without further checks.
    _set_action(LocaleManager::tr_fmt("喂食·%s", {name + " x" + std::to_string(amount)}), true);
}

void FarmLivestockCard::_process(double /*delta*/) {
    if (!_ui_active || slot_index < 0 || FarmTrustedTime::get_time_cheat_blocked_flag()) return;
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr) return;
    // The card redraws when the shown satiety's whole second passes (and reads the slot only then).
    const double left = std::max(0.0, _satiety_ends_at - Util::now_unix());
    // With 90 shown, 89.4 seconds left still rounds up to 90 and returns; 88.9 gives 89 and goes
    // on to read the slot.
    if (std::ceil(left) == std::ceil(std::max(0.0, _status_time_left_sec))) return;
    const FarmLivestockView view = farm->get_livestock_view(slot_index, false);
    if (view.empty || view.adult) {
        // Either state ends the countdown: once it is drawn, _wants_frames answers false.
        apply_view(view, true);
        return;
    }
    if (view.fed != _is_fed) {
        // Fed or hungry has flipped, so the slot is read again the way refresh reads it before the
        // full redraw.
        apply_view(farm->get_livestock_view(slot_index, true), true);
        return;
    }
    if (!view.fed) return;
    if (std::ceil(view.satiety_left_sec) != std::ceil(_status_time_left_sec)) {
        apply_view(view, false);
        return;
    }
    if (view.growth_progress != _growth_progress) {
        // Only growth has moved, so bar and text are updated without a full redraw.
        _growth_progress = view.growth_progress;
        Util::set_progress_if_changed(_progress, _growth_progress);
        _set_status(_growing_status(), Util::COLOR_GROWING);
    }
}

void FarmLivestockCard::_gui_input(InputEvent& event) {
    if (!_ui_active || !_is_empty || slot_index < 0) return;
    if (auto* touch = dynamic_cast<InputEventScreenTouch*>(&event)) {
        if (touch->pressed) {
            _empty_tap_active = true;
            _empty_tap_index = touch->index;
            _empty_tap_start = touch->position;
            return;
        }
        // Only the finger that began the tap can finish it; releases of other fingers are ignored.
        if (!_empty_tap_active || touch->index != _empty_tap_index) return;
        _empty_tap_active = false;
        // The slop is a straight-line distance of 18 px: 10 across and 10 down is about 14.1 and
        // places, 20 sideways does not.
        if (!touch->canceled && (touch->position - _empty_tap_start).length() <= TAP_SLOP_PX) {
            place_pressed.emit(slot_index);
            accept_event();
        }
        return;
    }
    if (auto* drag = dynamic_cast<InputEventScreenDrag*>(&event)) {
        // Leaving the slop ends the tap for good, so sliding back to the start before letting go
        // places nothing.
        if (_empty_tap_active && drag->index == _empty_tap_index &&
            (drag->position - _empty_tap_start).length() > TAP_SLOP_PX)
            _empty_tap_active = false;
    }
}

void FarmLivestockCard::_on_action_pressed() {
    if (_is_empty) {
        if (slot_index >= 0) place_pressed.emit(slot_index);
        return;
    }
    feed_pressed.emit(slot_index);
}
