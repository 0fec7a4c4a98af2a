/*
 * Keeps the farm record in step with the clock and the saved profile. A reload reads the record,
 * starts the clock session from its saved anchor and settles the time since; later settlements
 * turn elapsed seconds into eggs and growth or, while the clock is blocked, move the progress
 * stamps along so that this time earns nothing. Changes come back through the record's change
 * notice, which passes them on and saves. _reloaded_once gates the first settlement and the patch
 * handed to the store, as the record must be read before it is written.
 */
#include "src/resources/farm/farm_manager.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/timer.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/farm/farm_links.hpp"
#include "src/resources/farm/farm_livestock_catalog.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"
#include "src/resources/items/rare/item_data_ad_time_fix.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

FarmManager::FarmManager() {
    set_name(NODE_NAME);
    farm.farm_changed.connect([this] { _on_farm_data_changed(); }, this);
    auto timer = std::make_unique<Timer>();
    timer->set_name("DaughterFarmAssistTimer");
    timer->set_wait_time(DAUGHTER_FARM_ASSIST_INTERVAL_SEC);
    timer->set_one_shot(false);
    timer->set_autostart(true);
    _assist_timer = static_cast<Timer*>(add_child(std::move(timer)));
    _assist_timer->timeout.connect([this] { _on_assist_timer(); }, this);
    _own_random.rng.randomize();
}

FarmManager::~FarmManager() = default;

void FarmManager::_ready() {
    // A link may already stand from set_quest_states; connecting again would run the handler twice
    // for one quest.
    if (auto* quests = quest_states(); quests && !_quest_link.is_connected()) {
        _quest_link =
            quests->quest_turned_in_signal().connect([this](const std::string& id) { on_quest_turned_in(id); }, this);
    }
    _register_store_provider();
    // Without a counter that runs through sleep, a resume restarts the clock's session from its anchor.
    Input::get_singleton().app_resumed.connect([] { FarmTrustedTime::restart_after_resume(); }, this);
    WeakRef<FarmManager> weak(this);
    // The first read is deferred, and skipped when something else has caused it by then. The weak
    // reference covers a node freed before the deferred call runs.
    get_tree()->call_deferred([weak] {
        if (FarmManager* self = weak.get(); self && !self->_reloaded_once) self->reload_from_profile();
    });
}

void FarmManager::_exit_tree() { _quest_link.disconnect(); }

void FarmManager::_register_store_provider() {
    auto* store = autoload<ProfileStorageManager>();
    if (store == nullptr) return;
    WeakRef<FarmManager> weak(this);
    // The store gets four callbacks: the patch to write, the reload, a sync before a write, and
    // whether the farm has been read. Each holds a weak reference, so once this node is gone they
    // do nothing or answer an empty patch or false.
    store->register_provider(
        "farm",
        [weak]() {
            FarmManager* self = weak.get();
            return self ? self->get_profile_patch() : Json::object();
        },
        [weak]() {
            if (FarmManager* self = weak.get()) self->reload_from_profile();
        },
        [weak]() {
            if (FarmManager* self = weak.get()) self->_pre_write_sync();
        },
        [weak]() {
            const FarmManager* self = weak.get();
            return self != nullptr && self->is_farm_read();
        });
}

FarmRandom& FarmManager::random() { return _random ? *_random : _own_random; }

void FarmManager::set_quest_states(FarmQuestStates* quests) {
    _quest_link.disconnect();
    _quests_override = quests;
    if (quests != nullptr)
        _quest_link =
            quests->quest_turned_in_signal().connect([this](const std::string& id) { on_quest_turned_in(id); }, this);
}

FarmQuestStates* FarmManager::quest_states() const {
    return _quests_override ? _quests_override : autoload<FarmQuestStates>(FarmQuestStates::NODE_NAME);
}

int64_t FarmManager::now_unix() const { return FarmTrustedTime::now_unix(); }

FarmManager::InventoryList FarmManager::farm_inventories(const InventoryRef& backpack) const {
    if (auto* manager = autoload<PlayerManager>()) return manager->get_farm_item_inventories(backpack);
    return backpack ? InventoryList{backpack} : InventoryList{};
}

void FarmManager::_toast(const std::string& text, int kind, double seconds) {
    GameNotificationHub::toast(text, kind, seconds);
}

// ---------------------------------------------------------------- reload and saving

void FarmManager::reload_from_profile() {
    auto* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    // Set before settling below: _settle would otherwise take the farm for unread and start this
    // reload again.
    _reloaded_once = true;
    manager->ensure_persisted_profile_loaded();
    // The live profile, read in place (a copy of a large profile costs more than the whole read).
    const Json& profile = manager->profile_data();
    const Json value = profile.is_object() && profile.contains(PROFILE_KEY_FARM_DATA) ? profile[PROFILE_KEY_FARM_DATA]
                                                                                      : Json::object();
    int64_t anchor = 0;
    bool blocked = false;
    if (value.is_object()) {
        // A missing, non-numeric or negative anchor becomes 0, and the block counts only when it
        // is stored as a true boolean.
        anchor = std::max<int64_t>(0, JsonUtil::is_number(value.value("time_anchor_unix", Json()))
                                          ? JsonUtil::to_int(value["time_anchor_unix"])
                                          : 0);
        blocked = value.contains("time_cheat_blocked") && value["time_cheat_blocked"].is_boolean() &&
                  value["time_cheat_blocked"].get<bool>();
    }
    FarmTrustedTime::begin_session(anchor, blocked);
    if (FarmTrustedTime::get_time_cheat_blocked_flag() && anchor > FarmTrustedTime::system_unix()) {
        push_warning("FarmManager: the saved farm clock (" + std::to_string(anchor) +
                     ") lies ahead of the device clock; the farm stays paused until the clock is set right or the "
                     "farm time fix is used");
    }
    farm.load_from_dict(value);
    _load_assist_preferences(profile);
    settle_offline();
    farm.time_cheat_blocked = FarmTrustedTime::get_time_cheat_blocked_flag();
}

void FarmManager::ensure_farm_read() {
    if (!_reloaded_once) reload_from_profile();
}

void FarmManager::_on_farm_data_changed() {
    // Set before anyone hears of the change, because save_farm can skip a record that is not
    // marked as changed.
    _changed_since_patch = true;
    farm_changed.emit();
    if (!_daughter_running) save_farm();
}

void FarmManager::save_farm() {
    // The store runs this only once the farm has read its record.
    if (FarmLinks::challenge_active()) return;
    auto* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    farm.time_cheat_blocked = FarmTrustedTime::get_time_cheat_blocked_flag();
    farm.time_anchor_unix = FarmTrustedTime::commit();
    // Nothing is written when record, anchor and block flag all match the last patch. A moved
    // anchor alone is enough to write, as the next reload starts its clock session from it.
    if (!_changed_since_patch && farm.time_anchor_unix == _patched_anchor &&
        farm.time_cheat_blocked == _patched_blocked)
        return;
    Json patch = Json::object();
    patch[PROFILE_KEY_FARM_DATA] = farm.to_dict();
    manager->merge_profile_and_save(patch, false);
    ++_profile_patches;
    _changed_since_patch = false;
    _patched_anchor = farm.time_anchor_unix;
    _patched_blocked = farm.time_cheat_blocked;
}

void FarmManager::_pre_write_sync() {
    // The store runs this only once the farm has read its record.
    if (FarmLinks::challenge_active()) return;
    auto* store = autoload<ProfileStorageManager>();
    if (store == nullptr) return;
    farm.time_cheat_blocked = FarmTrustedTime::get_time_cheat_blocked_flag();
    farm.time_anchor_unix = FarmTrustedTime::commit();
    store->patch_keys(Json{{PROFILE_KEY_FARM_DATA, farm.to_dict()}}, false);
}

Json FarmManager::get_profile_patch() {
    // The patch stays empty until the record is read; otherwise the blank farm in memory could
    // replace the saved one.
    if (!_reloaded_once) return Json::object();
    farm.time_cheat_blocked = FarmTrustedTime::get_time_cheat_blocked_flag();
    farm.time_anchor_unix = FarmTrustedTime::commit();
    Json patch = _preference_patch();
    patch[PROFILE_KEY_FARM_DATA] = farm.to_dict();
    return patch;
}

// ---------------------------------------------------------------- guard and settlement

void FarmManager::_future_stamp_scan(int64_t now) {
    // Raises the block when a stamp is later than now; one equal to now is fine. The scan never
    // clears the block.
    bool future = false;
    for (const auto& p : farm.plots) future = future || p.planted_at > now;
    for (const auto& a : farm.animals) future = future || a.last_produce_at > now;
    for (const auto& l : farm.livestock) future = future || l.born_at > now || l.last_growth_tick > now;
    if (future) FarmTrustedTime::mark_time_cheat_blocked();
}

// More than a getter: it tests the clock again, scans the stamps and writes the outcome to the
// record, so a call can change the state.
bool FarmManager::is_time_cheat_blocked() {
    FarmTrustedTime::reevaluate_anomaly();
    _future_stamp_scan(FarmTrustedTime::now_unix());
    farm.time_cheat_blocked = FarmTrustedTime::get_time_cheat_blocked_flag();
    return farm.time_cheat_blocked;
}

std::string FarmManager::get_time_cheat_block_reason() { return is_time_cheat_blocked() ? TIME_ANOMALY_MSG : ""; }

std::string FarmManager::_time_anomaly_guard() { return get_time_cheat_block_reason(); }

// Lays eggs for whole intervals of fed time and keeps the remainder by moving the stamp only by
// the intervals paid. With interval 300, stamp 1000, feed until 2000, now 2500 and an empty nest
// with room, counting ends at 2000, three eggs are laid and the stamp becomes 1900. With room for
// only two, the stamp goes to 2000 and the surplus is lost. The interval must be at least 1, as it
// divides.
bool FarmManager::_settle_pen_entry(FarmPenEntry& entry, int64_t now, const FarmAnimalPenData& pen, int64_t interval) {
    if (entry.pen_id != pen.pen_id || entry.fed_until == 0) return false;
    bool changed = false;
    // A missing stamp starts at the end of the feed, so this pass lays nothing for the entry.
    if (entry.last_produce_at <= 0) {
        entry.last_produce_at = entry.fed_until;
        changed = true;
    }
    const int64_t end = std::min(now, entry.fed_until);
    if (end <= entry.last_produce_at) return changed;
    const int64_t produced = (end - entry.last_produce_at) / interval;
    if (produced <= 0) return changed;
    const int64_t cap = std::max<int64_t>(1, pen.max_pending_qty);
    // The eggs as the save holds them may lie outside 0..cap; laying counts them as held to it, and a
    // heap above the cap stays as it is until collected.
    const int64_t pending = std::clamp<int64_t>(entry.pending_qty, 0, cap);
    const int64_t room = cap - pending;
    // A full nest still uses up its time; otherwise the first settlement after collecting would
    // lay eggs for the whole time it stood full.
    if (room <= 0) {
        entry.last_produce_at = end;
        return true;
    }
    const int64_t added = std::min(produced, room);
    entry.pending_qty = pending + added;
    entry.last_produce_at += added * interval;
    if (added < produced) entry.last_produce_at = end;
    return true;
}

double FarmManager::_livestock_bonus() const {
    double bonus = 0.0;
    // The bench gives a factor and the skills a fraction, so 1 is taken off the factor and the two
    // are added: 1.2 and 0.05 make 0.25, not 1.2 x 1.05.
    if (auto* bench = FarmLinks::workbench()) bonus += bench->get_livestock_speed_multiplier() - 1.0;
    if (auto* skills = FarmLinks::skills()) bonus += skills->get_ranch_speed_percent_bonus();
    return bonus;
}

double FarmManager::_grow_sec(const std::string& species, double bonus) const {
    const double base = FarmLivestockCatalog::get_grow_duration_sec(species);
    if (base <= 0.0) return 1.0;
    // A bonus shortens the target and leaves the counted seconds alone, so a new bonus also helps
    // growth already made. 7200 s with a bonus of 0.25 become 5760 s; the floors keep the divisor
    // above zero and the result at 1 s or more.
    const double effective = base / std::max(1e-6, 1.0 + bonus);
    return std::isfinite(effective) ? std::max(1.0, effective) : 1.0;
}

// Adds fed seconds to growth_elapsed; empty slots, grown animals and animals without feed are
// skipped. The sum can end past grow_sec, since the limit is tested only on entry.
bool FarmManager::_settle_livestock_entry(FarmLivestockEntry& entry, int64_t now, double grow_sec) {
    if (entry.species.empty() || entry.growth_elapsed >= grow_sec || entry.fed_until <= 0) return false;
    bool changed = false;
    if (!entry.has_last_growth_tick) {
        const int64_t born = entry.born_at > 0 ? entry.born_at : now;
        // Without a stamp, growth counts from birth while the feed lasts, but a feed already spent
        // counts for nothing. Born at 1000 and fed until 1900, the animal gains 500 s when settled
        // at 1500; settled first at 2500, it starts at 1900 and gains none.
        entry.last_growth_tick = entry.fed_until > born && now > entry.fed_until ? entry.fed_until : born;
        entry.has_last_growth_tick = true;
        changed = true;
    }
    const int64_t end = std::min(now, entry.fed_until);
    if (entry.last_growth_tick <= 0) {
        entry.last_growth_tick = entry.born_at > 0 ? entry.born_at : now;
        changed = true;
    }
    if (end <= entry.last_growth_tick) return changed;
    entry.growth_elapsed += double(end - entry.last_growth_tick);
    entry.last_growth_tick = end;
    return true;
}

bool FarmManager::_settle_entries(int64_t now) {
    bool pen_changed = false, livestock_changed = false;
    for (const auto& pen : FarmCatalog::get_all_pens()) {
        const int64_t interval = std::max<int64_t>(1, int64_t(get_egg_interval_sec(*pen)));
        // The call stands left of the ||, so an earlier change does not stop the remaining entries
        // from being settled.
        for (auto& entry : farm.animals) pen_changed = _settle_pen_entry(entry, now, *pen, interval) || pen_changed;
    }
    const double bonus = _livestock_bonus();
    for (auto& entry : farm.livestock)
        livestock_changed = _settle_livestock_entry(entry, now, _grow_sec(entry.species, bonus)) || livestock_changed;
    // Only livestock raises the change notice here; egg changes are reported through the return
    // value, and _settle saves them.
    if (livestock_changed) farm.mark_changed();
    return pen_changed || livestock_changed;
}

// Blocked time must not be paid out later, so stamps that lag are moved up to now, for pen animals
// no further than their feed. No stamp is moved back, and grown livestock is skipped because it
// has no growth left to count.
void FarmManager::_pin_progress_clocks_while_blocked(int64_t now) {
    bool moved = false;
    for (auto& a : farm.animals) {
        if (a.fed_until <= 0) continue;
        const int64_t pin = std::min(now, a.fed_until);
        if (a.last_produce_at < pin) {
            a.last_produce_at = pin;
            moved = true;
        }
    }
    const double bonus = _livestock_bonus();
    for (auto& l : farm.livestock) {
        if (!l.species.empty() && l.growth_elapsed >= _grow_sec(l.species, bonus)) continue;
        if (l.last_growth_tick < now || !l.has_last_growth_tick) {
            l.last_growth_tick = std::max(l.last_growth_tick, now);
            l.has_last_growth_tick = true;
            moved = true;
        }
    }
    if (moved) farm.mark_changed();
}

void FarmManager::_settle(bool save_always) {
    // The first settlement of a farm not read yet is the read itself (which settles what it read).
    if (!_reloaded_once) {
        ensure_farm_read();
        if (_reloaded_once) return;
    }
    const int64_t now = FarmTrustedTime::now_unix();
    FarmTrustedTime::reevaluate_anomaly();
    _future_stamp_scan(now);
    farm.time_cheat_blocked = FarmTrustedTime::get_time_cheat_blocked_flag();
    // A block raised by this very test froze the clock at the live time; pin to what the clock shows.
    const int64_t pinned_now = FarmTrustedTime::now_unix();
    const int64_t patches = _profile_patches;
    if (farm.time_cheat_blocked) {
        _pin_progress_clocks_while_blocked(pinned_now);
        if (save_always && _profile_patches == patches) save_farm();
        return;
    }
    const bool changed = _settle_entries(now);
    // Egg changes raise no notice, so they are marked here; save_farm could otherwise find nothing
    // new and skip them.
    if (changed) _changed_since_patch = true;
    // A livestock change already saved through the change notice; one patch per settlement is enough.
    if ((save_always || changed) && _profile_patches == patches) save_farm();
}

void FarmManager::settle_offline() { _settle(true); }
void FarmManager::settle_offline_without_assist() { _settle(false); }

void FarmManager::_settle_before_action() {
    // During a _daughter_running or _lady_running pass, a settlement asks for a save only when it
    // changed something.
    if (_daughter_running || _lady_running)
        settle_offline_without_assist();
    else
        settle_offline();
}

// ---------------------------------------------------------------- the time fix

FarmTimeFixResult FarmManager::clear_time_stuck_farm() {
    // Makes the device clock the new anchor and brings stamps that lie ahead of it back in line.
    // The session restarts before now is read, so the comparisons below use the new clock.
    FarmTimeFixResult result;
    const int64_t sys = std::max<int64_t>(0, FarmTrustedTime::system_unix());
    farm.time_anchor_unix = sys;
    farm.time_cheat_blocked = false;
    FarmTrustedTime::begin_session(sys, false);
    FarmTrustedTime::clear_time_cheat_blocked();
    const int64_t now = FarmTrustedTime::now_unix();
    farm.begin_batch_mutations();
    const size_t before = farm.plots.size();
    std::erase_if(farm.plots, [now](const FarmPlotEntry& p) { return p.planted_at > now; });
    result.cleared_plots = int64_t(before - farm.plots.size());
    for (auto& a : farm.animals) {
        bool changed = false;
        // Remembered because pending_qty is zeroed next, while the laying stamp must restart
        // whenever eggs were dropped. With now 1000, two eggs and stamp 950, the eggs go, the
        // stamp becomes 1000 and the animal counts once.
        const bool had_pending = a.pending_qty > 0;
        if (had_pending) {
            result.cleared_pending += a.pending_count();
            a.pending_qty = 0;
            changed = true;
        }
        // Feed that is still running also ends after now, so it is dropped too and the animal has
        // to be fed again.
        if (a.fed_until > now) {
            a.fed_until = 0;
            changed = true;
        }
        if (a.last_produce_at > now || had_pending) {
            if (a.last_produce_at != now) changed = true;
            a.last_produce_at = now;
        }
        if (changed) ++result.reset_animals;
    }
    // Growth already made is kept; only feed and stamps are touched.
    for (auto& l : farm.livestock) {
        bool changed = false;
        if (l.fed_until > now) {
            l.fed_until = 0;
            changed = true;
        }
        if (l.last_growth_tick > now) {
            l.last_growth_tick = now;
            changed = true;
        }
        if (l.born_at > now) {
            l.born_at = now;
            changed = true;
        }
        if (changed) ++result.reset_livestock;
    }
    farm.end_batch_mutations();
    // The anchor is set before the notice, because the notice leads to the save. It goes out even
    // if no entry changed, so that the lifted block can be saved as well.
    farm.time_anchor_unix = FarmTrustedTime::commit();
    farm.mark_changed();
    return result;
}

FarmTimeRepair::Counts FarmManager::clear_time_stuck_products() {
    const FarmTimeFixResult r = clear_time_stuck_farm();
    Counts counts;
    counts.cleared_plots = r.cleared_plots;
    counts.cleared_pending = r.cleared_pending;
    counts.reset_animals = r.reset_animals;
    counts.reset_livestock = r.reset_livestock;
    return counts;
}

bool FarmManager::is_clock_repair_scroll(const ItemData& item) const {
    return ItemDataFarmTimeFix::is_farm_time_fix(&item) || ItemDataAdTimeFix::is_ad_time_fix(&item);
}

void FarmManager::use_scroll(const ItemData& item) {
    if (!is_clock_repair_scroll(item)) return;
    // The item is const here, so use runs on a copy.
    Ref<ItemData> copy = item.duplicate_item(true);
    if (copy) copy->use(nullptr);
}
