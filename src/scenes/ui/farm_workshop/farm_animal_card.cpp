/*
 * Draws one pen slot as a card and keeps it current between farm updates. setup and refresh fetch
 * a slot view from FarmManager and hand it to apply_view, which picks the hungry, laying or full
 * look and stores the numbers the countdown runs on. _process then moves bar and text from those
 * numbers through _advance_egg, reading the farm again only when satiety runs out or an egg is
 * due. A due egg goes through _settle_egg, which settles the farm and comes back to apply_view
 * with the new view.
 */
#include "src/scenes/ui/farm_workshop/farm_animal_card.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/ui/farm_workshop/farm_workshop_ui_util.hpp"

QM_REGISTER_SCENE(FarmAnimalCard::SCENE_PATH, FarmAnimalCard)

using Util = FarmWorkshopUiUtil;

namespace {
// Feeds both the status and the button text. A missing name falls back to the general word for
// feed, and an amount below 1 is shown as 1, so 0 reads "x1".
std::string feed_need(const FarmPenSlotView& view) {
    const std::string name = view.feed_item_name.empty() ? LocaleManager::tr("饲料") : view.feed_item_name;
    return name + " x" + std::to_string(std::max<int64_t>(1, view.feed_amount));
}
} // namespace

FarmAnimalCard::FarmAnimalCard() { set_name("FarmAnimalCard"); }

void FarmAnimalCard::setup(const std::string& pen, int64_t slot) {
    pen_id = pen;
    slot_index = slot;
    // Settled and forced: the card may have shown another slot before, so nothing kept from that
    // view may stop the redraw.
    refresh(true, true);
}

void FarmAnimalCard::refresh(bool settle, bool forced) {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr || slot_index < 0) return;
    apply_view(farm->get_animal_slot_view(pen_id, slot_index, settle), forced);
}

void FarmAnimalCard::_update_icon(const FarmPenSlotView& view, int64_t pending) {
    const int kind = pending > 0 ? 1 : 0;
    // _icon_kind starts at -1, so the first call sets a picture. After that only the step between
    // no eggs and some eggs does: going from 1 to 2 pending keeps kind 1.
    if (kind == _icon_kind) return;
    _icon_kind = kind;
    _set_icon(kind == 1 ? view.product_texture : view.feed_texture);
}

std::string FarmAnimalCard::_laying_status(double left) const {
    if (_pending_qty > 0)
        return LocaleManager::tr_fmt("待收 %d 个蛋\n产蛋 %s", {std::to_string(_pending_qty), Util::format_time(left)});
    return LocaleManager::tr_fmt("产蛋\n%s", {Util::format_time(left)});
}

void FarmAnimalCard::apply_view(const FarmPenSlotView& view, bool forced) {
    if (!view.valid) return;
    _title->set_text(LocaleManager::tr_fmt("鸡 #%d", {std::to_string(slot_index + 1)}));
    _awaiting_settle_refresh = false;
    const int64_t pending = std::max<int64_t>(0, view.pending_qty);
    const double now = Util::now_unix();
    _max_pending_qty = view.max_pending_qty;
    if (!view.fed) {
        // A new card's fields already match a hungry hen without eggs. Without _shown, an unforced
        // first view of that kind would pass as drawn and be skipped.
        if (!forced && _shown && !_is_fed && pending == _pending_qty) return;
        _shown = true;
        _is_fed = false;
        _track_produce = false;
        _status_show_produce = false;
        _update_icon(view, pending);
        _pending_qty = pending;
        Util::set_progress_if_changed(_progress, 0.0);
        if (pending > 0) {
            _set_status(LocaleManager::tr_fmt("饥饿\n待收 %d 个蛋", {std::to_string(pending)}), Util::COLOR_READY);
            _set_action(LocaleManager::tr("收取"), true);
        } else {
            _set_status(LocaleManager::tr_fmt("饥饿\n需 %s", {feed_need(view)}), Util::COLOR_EMPTY);
            _set_action(LocaleManager::tr_fmt("喂食·%s", {feed_need(view)}), true);
        }
        _update_processing();
        return;
    }
    // Stored before the early return below, because _process needs the new end of satiety even
    // when nothing is redrawn.
    _satiety_ends_at = now + std::max(0.0, view.satiety_left_sec);
    // With a cap of 5, 4 waiting eggs keep the countdown running, while 5 stop it and leave the
    // bar full.
    const bool at_cap = pending >= view.max_pending_qty;
    const double last = double(view.last_produce_at);
    if (!forced && _shown && _is_fed && _track_produce == !at_cap && last == _last_produce_at &&
        view.produce_interval_sec == _produce_interval_sec && pending == _pending_qty) {
        // A full hen keeps her full bar: only a laying one moves on.
        if (!at_cap) _advance_egg();
        return;
    }
    _shown = true;
    _is_fed = true;
    _last_produce_at = last;
    _produce_interval_sec = view.produce_interval_sec;
    _update_icon(view, pending);
    _pending_qty = pending;
    _track_produce = !at_cap;
    _status_show_produce = !at_cap;
    const Color color = pending > 0 ? Util::COLOR_READY : Util::COLOR_GROWING;
    if (pending > 0)
        _set_action(LocaleManager::tr("收取"), true);
    else
        _set_action(LocaleManager::tr("产蛋中"), false);
    // A negative value means no time is written yet, so _advance_egg writes the text at once.
    _status_time_left_sec = -1.0;
    if (at_cap) {
        _set_status(LocaleManager::tr_fmt("待收 %d 个蛋", {std::to_string(pending)}), Util::COLOR_READY);
        Util::set_progress_if_changed(_progress, 1.0);
    } else {
        // Changes the colour and keeps the old text; _advance_egg then writes the countdown, using
        // the fields set above.
        _set_status(_status->get_text(), color);
        _advance_egg();
    }
    _update_processing();
}

void FarmAnimalCard::_advance_egg() {
    if (_produce_interval_sec <= 0.0) {
        Util::set_progress_if_changed(_progress, 0.0);
        return;
    }
    // A laying time ahead of the clock counts as no time passed.
    const double elapsed = std::max(0.0, Util::now_unix() - _last_produce_at);
    const double progress = Util::progress_from_elapsed(elapsed, _produce_interval_sec);
    Util::set_progress_if_changed(_progress, progress);
    if (progress < 1.0) {
        if (!_status_show_produce) return;
        const double left = Util::remaining_from_elapsed(elapsed, _produce_interval_sec);
        // The text changes once per whole second: 12.3 and 12.1 both round up to 13, while 11.9
        // gives 12 and is written.
        if (_status_time_left_sec < 0.0 || std::ceil(left) != std::ceil(_status_time_left_sec)) {
            _status_time_left_sec = left;
            _set_status(_laying_status(left), _pending_qty > 0 ? Util::COLOR_READY : Util::COLOR_GROWING);
        }
        return;
    }
    // Both flags are needed: apply_view clears _awaiting_settle_refresh, so during the draw inside
    // _settle_egg only _in_settle stops a second settlement.
    if (!_awaiting_settle_refresh && !_in_settle) _settle_egg();
}

void FarmAnimalCard::_settle_egg() {
    _awaiting_settle_refresh = true;
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr) {
        // Each way out clears the flag; left set, it would keep _advance_egg from settling this
        // egg on a later frame.
        _awaiting_settle_refresh = false;
        return;
    }
    farm->settle_offline();
    const FarmPenSlotView view = farm->get_animal_slot_view(pen_id, slot_index, false);
    if (!view.valid) {
        _awaiting_settle_refresh = false;
        return;
    }
    // Drawn forced, as the table gives it for the new view; a view whose egg is still due does not settle
    // again within this call (the next frame tries again).
    _in_settle = true;
    apply_view(view, true);
    _in_settle = false;
    _awaiting_settle_refresh = false;
}

void FarmAnimalCard::_process(double /*delta*/) {
    if (!_ui_active || FarmTrustedTime::get_time_cheat_blocked_flag()) return;
    if (_is_fed && Util::now_unix() >= _satiety_ends_at) {
        if (auto* farm = autoload<FarmManager>()) {
            const FarmPenSlotView view = farm->get_animal_slot_view(pen_id, slot_index, false);
            if (view.valid && !view.fed) {
                apply_view(view, false);
                return;
            }
            // Still fed by the farm's account. The next look is at least one second away, so a
            // view that is fed with 0 seconds left is not read again every frame.
            if (view.valid) _satiety_ends_at = Util::now_unix() + std::max(1.0, view.satiety_left_sec);
        }
    }
    if (_track_produce) _advance_egg();
}

void FarmAnimalCard::_on_action_pressed() { action_pressed.emit(pen_id, slot_index); }
