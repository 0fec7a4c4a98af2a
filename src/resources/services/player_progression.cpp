/*
 * Turns kills into XP and XP into levels, with the profile as the sole home of level and XP and
 * with members holding the figures of the current run. A kill reported by GameEvents only adds to
 * the run's counters, which tick_checkpoint copies into the profile from time to time. settle_run
 * closes the run, grants the gathered XP through _grant_xp and writes the settled state. A run
 * left unsettled in the profile is either granted by apply_crash_recovery_if_needed or picked up
 * again by reload_from_profile. Both recognise it by the same pair of flags, so the writers of
 * those flags must keep them in step.
 */
#include "src/resources/services/player_progression.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/object.hpp"
#include "engine/core/time.hpp"
#include "engine/scene/autoload.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/profile_number_read.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {
namespace Read = ProfileNumberRead;

// Stands in for the profile when there is no PlayerManager, so every read falls to its default:
// level 1 and 0 XP. It is static because _profile() hands out a reference that must outlive the
// call.
const Json& empty_profile() {
    static const Json empty = Json::object();
    return empty;
}

int64_t now_msec() { return int64_t(Time::get_ticks_msec()); }
} // namespace

// The flag keeps a node that leaves and re-enters the tree from connecting twice, which would
// count each kill twice. Without GameEvents the flag stays false and the next entry tries again.
void PlayerProgression::_enter_tree() {
    if (_kill_listener_connected) return;
    if (auto* events = autoload<GameEvents>()) {
        events->enemy_died.connect([this](Node* enemy) { _on_enemy_died(enemy); }, this);
        _kill_listener_connected = true;
    }
}

// ------------------------------------------------------------------------------------------------ profile

PlayerManager* PlayerProgression::_manager() const { return autoload<PlayerManager>(); }

const Json& PlayerProgression::_profile() const {
    PlayerManager* pm = _manager();
    if (pm == nullptr) return empty_profile();
    pm->ensure_persisted_profile_loaded();
    return pm->profile_data();
}

int64_t PlayerProgression::level_in(const Json& profile) {
    return Read::bounded_int_at(profile, PROFILE_KEY_PLAYER_LEVEL, 1, 1, Read::MAX_LEVEL_OR_RANK);
}

int64_t PlayerProgression::get_level() const { return level_in(_profile()); }

int64_t PlayerProgression::get_xp() const {
    return Read::bounded_int_at(_profile(), PROFILE_KEY_PLAYER_XP, 0, 0, Read::MAX_AMOUNT);
}

// Linear in the level: 320 for level 1, 520 for level 2, 720 for level 3. The clamp also bounds
// the product, which stays near 2 * 10^11 at the highest stored level.
int64_t PlayerProgression::xp_required_for_level(int64_t level) const {
    int64_t l = level < 0 ? get_level() : level;
    l = std::clamp<int64_t>(l, 1, Read::MAX_LEVEL_OR_RANK);
    return XP_BASE_FOR_LEVEL + (l - 1) * XP_INCREMENT_PER_LEVEL;
}

// Stored XP may already exceed the need, for example 400 XP at level 1 where 320 are needed; this
// then gives 0 instead of -80.
int64_t PlayerProgression::get_xp_to_next_level() const {
    return std::max<int64_t>(0, xp_required_for_level(-1) - get_xp());
}

Json PlayerProgression::get_progression_profile_patch() {
    return Json{{PROFILE_KEY_PLAYER_LEVEL, get_level()}, {PROFILE_KEY_PLAYER_XP, get_xp()}};
}

// The signal goes out even without a manager, and carries what the profile then reads as, not the
// arguments.
void PlayerProgression::_save_level_xp(int64_t level, int64_t xp) {
    if (PlayerManager* pm = _manager())
        pm->merge_profile_and_save(Json{{PROFILE_KEY_PLAYER_LEVEL, std::max<int64_t>(1, level)},
                                        {PROFILE_KEY_PLAYER_XP, std::max<int64_t>(0, xp)}});
    _emit_level_changed();
}

void PlayerProgression::_emit_level_changed() { level_changed.emit(get_level(), get_xp(), get_xp_to_next_level()); }

// ------------------------------------------------------------------------------------------------ kills

double PlayerProgression::_day_multiplier() const {
    // By its name only: a missing advert service must not cost a walk over every service at each kill.
    auto* ads = autoload<DailyXpBonusSource>(DailyXpBonusSource::NODE_NAME);
    return ads != nullptr ? ads->get_xp_gain_multiplier() : 1.0;
}

// The boss factor wins when both flags are set. Context steps are added after the factor, so they
// are not multiplied: an elite at context scale 3 gives 10 * 2.5 + 2 * 2 = 29, and scale 1 adds
// nothing.
int64_t PlayerProgression::_calc_kill_xp(bool is_boss, bool is_elite) const {
    double base = double(BASE_KILL_XP);
    if (is_boss)
        base *= BOSS_KILL_MULTIPLIER;
    else if (is_elite)
        base *= ELITE_KILL_MULTIPLIER;
    const int64_t steps = std::max<int64_t>(1, _context_scale) - 1;
    return Read::round_amount(base + double(steps) * double(KILL_SCALE_PER_CONTEXT));
}

void PlayerProgression::_on_enemy_died(Node* enemy) {
    if (!_run_active || enemy == nullptr || !is_instance_valid(enemy)) return;
    auto* e = dynamic_cast<Enemy*>(enemy);
    // An enemy the player never damaged gives neither XP nor a counted kill.
    if (e == nullptr || !e->was_damaged_by_player()) return;
    const int64_t raw = _calc_kill_xp(e->is_boss(), e->is_elite());
    // The day factor is rounded before the run factor applies, so the order shows in the result:
    // raw 25 with both factors at 1.5 gives 37.5, rounded to 38, then 57, where a single rounding
    // would give 56.
    const int64_t day_value = raw <= 0 ? 0 : Read::round_amount(double(raw) * _day_multiplier());
    const int64_t xp = std::max<int64_t>(0, Read::round_amount(double(day_value) * _xp_multiplier));
    // Both terms are at most 2^53, so the sum cannot overflow before the cap. A run factor of 0
    // adds no XP here, but the kill still counts.
    _run_kill_xp = std::min(Read::MAX_AMOUNT, _run_kill_xp + xp);
    _run_kills = std::min(Read::MAX_AMOUNT, _run_kills + 1);
}

// ------------------------------------------------------------------------------------------------ grants

int64_t PlayerProgression::_grant_xp(int64_t amount) {
    // Nothing to grant means no save and no level_changed.
    if (amount <= 0) return 0;
    int64_t level = get_level();
    int64_t xp = get_xp() + std::min(amount, Read::MAX_AMOUNT);
    int64_t gained = 0;
    // Each pass pays for one level at that level's own price. From level 1 with 300 XP, a grant of
    // 600 makes 900; paying 320 and then 520 leaves 60 XP at level 3, two levels gained.
    while (xp >= xp_required_for_level(level)) {
        const int64_t need = xp_required_for_level(level);
        // At the top level XP stops one short of the need, 200119 at level 1000, and the rest is
        // dropped. A stored level above the top is not lowered.
        if (MAX_PLAYER_LEVEL > 0 && level >= MAX_PLAYER_LEVEL) {
            xp = std::min(xp, need - 1);
            break;
        }
        xp -= need;
        ++level;
        ++gained;
    }
    _save_level_xp(level, xp);
    return gained;
}

// ------------------------------------------------------------------------------------------------ the run

double PlayerProgression::get_run_elapsed_sec() const {
    return std::max(0.0, double(now_msec() - _start_msec) / 1000.0);
}

void PlayerProgression::begin_run(bool is_dungeon, int64_t initial_context_scale) {
    _run_active = true;
    _run_resumed = false;
    _run_kill_xp = 0;
    _run_kills = 0;
    _start_msec = now_msec();
    _is_dungeon = is_dungeon;
    _context_scale = std::max<int64_t>(1, initial_context_scale);
    _checkpoint_timer = 0.0;
    _last_summary = Json::object();
    _persist_run_flags();
    // Replaces the figures of any earlier run with zeros at once, so a recovery before the first
    // timed checkpoint does not grant them.
    _write_run_checkpoint();
}

// Kills already counted keep their XP; the new scale applies to later kills and checkpoints.
void PlayerProgression::update_run_context(int64_t context_scale, bool is_dungeon) {
    if (!_run_active) return;
    _context_scale = std::max<int64_t>(1, context_scale);
    _is_dungeon = is_dungeon;
}

void PlayerProgression::set_xp_multiplier(double mult) {
    // NaN is tested first because std::clamp would let it through.
    _xp_multiplier = std::isnan(mult) ? 0.0 : std::clamp(mult, 0.0, 1.0e6);
}

void PlayerProgression::tick_checkpoint(double delta) {
    if (!_run_active || !std::isfinite(delta)) return;
    _checkpoint_timer += delta;
    if (_checkpoint_timer < CHECKPOINT_INTERVAL_SEC) return;
    // Starts again from zero, so time beyond the interval is not carried over.
    _checkpoint_timer = 0.0;
    _write_run_checkpoint();
}

void PlayerProgression::flush_run_checkpoint_now() {
    if (_run_active) _write_run_checkpoint();
}

void PlayerProgression::_persist_run_flags() {
    if (PlayerManager* pm = _manager())
        pm->merge_profile_and_save(Json{{PROFILE_KEY_RUN_ACTIVE, true}, {PROFILE_KEY_RUN_CLEAN_EXIT, false}});
}

void PlayerProgression::_write_run_checkpoint() {
    if (!_run_active) return;
    PlayerManager* pm = _manager();
    if (pm == nullptr) return;
    // Survival XP is 0 for every run; the pending XP is the kill XP.
    pm->merge_profile_and_save(Json{{PROFILE_KEY_RUN_CHECKPOINT_PENDING_XP, _run_kill_xp},
                                    {PROFILE_KEY_RUN_CHECKPOINT_KILLS, _run_kills},
                                    {PROFILE_KEY_RUN_CHECKPOINT_ELAPSED_SEC, get_run_elapsed_sec()},
                                    {PROFILE_KEY_RUN_CHECKPOINT_CONTEXT, _context_scale},
                                    {PROFILE_KEY_RUN_CHECKPOINT_IS_DUNGEON, _is_dungeon}});
}

void PlayerProgression::_persist_settled_run_to_profile(bool force_sync) {
    PlayerManager* pm = _manager();
    if (pm == nullptr) return;
    // The flags and the emptied checkpoint go out in one merge, so neither recovery nor a reload
    // finds this run again. Level and XP are read back from the profile, so any grant must come
    // first.
    pm->merge_profile_and_save(Json{{PROFILE_KEY_PLAYER_LEVEL, get_level()},
                                    {PROFILE_KEY_PLAYER_XP, get_xp()},
                                    {PROFILE_KEY_RUN_ACTIVE, false},
                                    {PROFILE_KEY_RUN_CLEAN_EXIT, true},
                                    {PROFILE_KEY_RUN_CHECKPOINT_PENDING_XP, 0},
                                    {PROFILE_KEY_RUN_CHECKPOINT_KILLS, 0},
                                    {PROFILE_KEY_RUN_CHECKPOINT_ELAPSED_SEC, 0.0},
                                    {PROFILE_KEY_RUN_CHECKPOINT_CONTEXT, 1},
                                    {PROFILE_KEY_RUN_CHECKPOINT_IS_DUNGEON, false}},
                               force_sync);
}

// A scale below 1 keeps the run's own. With no active run the answer is an empty object and no
// signal goes out, so a second settlement grants nothing.
Json PlayerProgression::settle_run(int64_t context_scale) {
    if (context_scale >= 1) _context_scale = context_scale;
    if (!_run_active) return Json::object();
    const double elapsed = get_run_elapsed_sec();
    const int64_t survival_xp = 0;
    const int64_t kill_xp = _run_kill_xp;
    const int64_t total = kill_xp + survival_xp;
    const int64_t kills = _run_kills;
    // The run closes before the grant's level_changed goes out, so a listener never sees it half settled.
    _run_active = false;
    _run_resumed = false;
    _run_kill_xp = 0;
    _run_kills = 0;
    _checkpoint_timer = 0.0;
    const int64_t gained = _grant_xp(total);
    _last_summary = Json{{"total_xp", total},          {"kill_xp", kill_xp},
                         {"survival_xp", survival_xp}, {"kills", kills},
                         {"elapsed_sec", elapsed},     {"context_scale", _context_scale},
                         {"is_dungeon", _is_dungeon},  {"levels_gained", gained}};
    _persist_settled_run_to_profile(true);
    // The local copy keeps the signal's argument and the answer intact if a listener begins a run
    // or reloads, since both empty _last_summary.
    const Json summary = _last_summary;
    run_settled.emit(summary);
    return summary;
}

// ------------------------------------------------------------------------------------------------ recovery

int64_t PlayerProgression::apply_crash_recovery_if_needed() {
    const Json& profile = _profile();
    // The defaults of both flags mean "settled", so a profile lacking either key recovers nothing.
    if (!Read::bool_at(profile, PROFILE_KEY_RUN_ACTIVE, false)) return 0;
    if (Read::bool_at(profile, PROFILE_KEY_RUN_CLEAN_EXIT, true)) return 0;
    const int64_t pending =
        Read::bounded_int_at(profile, PROFILE_KEY_RUN_CHECKPOINT_PENDING_XP, 0, 0, Read::MAX_AMOUNT);
    // A run that a profile reload resumed from this very checkpoint is the one being granted now: it ends
    // here, or its next settlement would grant the same XP a second time.
    if (_run_active && _run_resumed) _clear_run_state();
    if (pending > 0) _grant_xp(pending);
    // Runs with nothing pending too, so that the flags are cleared.
    _persist_settled_run_to_profile(true);
    return pending;
}

void PlayerProgression::_clear_run_state() {
    _run_active = false;
    _run_resumed = false;
    _run_kill_xp = 0;
    _run_kills = 0;
    _start_msec = 0;
    _context_scale = 1;
    _is_dungeon = false;
    _checkpoint_timer = 0.0;
}

void PlayerProgression::reload_from_profile() {
    const Json& profile = _profile();
    // A run active in memory wins over the profile's checkpoint, whose figures may be older.
    if (!_run_active) {
        if (Read::bool_at(profile, PROFILE_KEY_RUN_ACTIVE, false) &&
            !Read::bool_at(profile, PROFILE_KEY_RUN_CLEAN_EXIT, true)) {
            _run_active = true;
            _run_kill_xp = Read::bounded_int_at(profile, PROFILE_KEY_RUN_CHECKPOINT_PENDING_XP, 0, 0, Read::MAX_AMOUNT);
            _run_kills = Read::bounded_int_at(profile, PROFILE_KEY_RUN_CHECKPOINT_KILLS, 0, 0, Read::MAX_AMOUNT);
            _context_scale =
                Read::bounded_int_at(profile, PROFILE_KEY_RUN_CHECKPOINT_CONTEXT, 1, 1, Read::MAX_LEVEL_OR_RANK);
            _is_dungeon = Read::bool_at(profile, PROFILE_KEY_RUN_CHECKPOINT_IS_DUNGEON, false);
            // The upper bound keeps the conversion to milliseconds below within 2^53. With 90 s
            // stored and the clock at 5000 ms, the start becomes -85000 and the elapsed time reads
            // 90 s again.
            const double elapsed = Read::bounded_real_at(profile, PROFILE_KEY_RUN_CHECKPOINT_ELAPSED_SEC, 0.0, 0.0,
                                                         double(Read::MAX_AMOUNT) / 1000.0);
            // The run began before this process did when it was resumed: the start may be negative.
            _start_msec = now_msec() - int64_t(elapsed * 1000.0);
            _checkpoint_timer = 0.0;
            _run_resumed = true;
        } else {
            _clear_run_state();
        }
    }
    _last_summary = Json::object();
    // Sent on every reload, even with unchanged values, so listeners follow the profile now in
    // place.
    _emit_level_changed();
}
