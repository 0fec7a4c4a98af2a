/*
 * Keeps a list of timed buffs and debuffs and combines it with bonuses from skills, pets, sets and
 * permanent upgrades into the player's combat numbers. Expiry times are measured on a game clock
 * that stands still while the scene tree is paused. A change to the list is completed first and
 * then announced through _changed, which refreshes the owner's stats before it emits
 * buffs_changed. The same list can be written to JSON, read back or copied to another component,
 * and the clock's paused total travels with it.
 */
#include "src/components/player_buff_component.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/player_combat_links.hpp"
#include "src/resources/items/consumables/item_data_consumable_buff.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/services/cached_autoload.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/tool_scene.hpp"

namespace {

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int64_t round_half_away(double v) { return int64_t(std::llround(v)); }

// Rounds up to whole milliseconds, so even a tiny positive duration ends later than `now`.
int64_t expiry_after(int64_t now, double seconds) { return now + int64_t(std::ceil(seconds * 1000.0)); }

// Copies the BuffEntry part of the buff and stamps it with the clock reading that its expiry is to
// be compared with.
BuffStatusSnapshot snapshot_of(const PlayerBuffComponent::ActiveBuff& b, int64_t game_time) {
    BuffStatusSnapshot s;
    static_cast<BuffEntry&>(s) = b;
    s._game_time_msec = game_time;
    return s;
}

} // namespace

PlayerBuffComponent::PlayerBuffComponent() {
    set_name("PlayerBuffComponent");
    // The clock must see pauses begin and end.
    set_process_mode(PROCESS_MODE_ALWAYS);
}

int64_t PlayerBuffComponent::_now_ticks() { return int64_t(Time::get_ticks_msec()); }

// Falls back to the parent when no owner is set; the result can still be null, which callers have
// to handle.
Node* PlayerBuffComponent::_buff_owner() const {
    if (Node* o = get_owner()) return o;
    return get_parent();
}

// ------------------------------------------------------------------------------------------ clock

int64_t PlayerBuffComponent::get_game_time_msec() const {
    // An anchor of 0 or more means a pause is running, and time is frozen at the anchor. With 2000
    // ms already paused and a pause from tick 10000 to 13000, game time reads 8000 throughout;
    // after the resume the total is 5000, and tick 13000 still gives 8000.
    if (_pause_anchor_wall_msec >= 0) return _pause_anchor_wall_msec - _paused_ms_accumulated;
    return _now_ticks() - _paused_ms_accumulated;
}

// Acts only when the pause state differs from the one recorded, so repeated calls in the same
// state change nothing. The length of the pause must be added to the total before the anchor is
// reset to -1.
void PlayerBuffComponent::update_game_clock() {
    SceneTree* tree = get_tree();
    const bool paused = tree != nullptr && tree->is_paused();
    const int64_t t = _now_ticks();
    if (paused && _pause_anchor_wall_msec < 0) {
        _pause_anchor_wall_msec = t;
    } else if (!paused && _pause_anchor_wall_msec >= 0) {
        _paused_ms_accumulated += t - _pause_anchor_wall_msec;
        _pause_anchor_wall_msec = -1;
    }
}

void PlayerBuffComponent::_sync_pause_state_from(const PlayerBuffComponent& other) {
    // Expiry times copied from the other component count on its clock, so they would be off by the
    // difference in paused time without this total.
    _paused_ms_accumulated = other._paused_ms_accumulated;
    SceneTree* tree = get_tree();
    _pause_anchor_wall_msec = (tree != nullptr && tree->is_paused()) ? _now_ticks() : -1;
}

void PlayerBuffComponent::_process(double) {
    // The clock is brought up to date first, so that expiry is tested against the current pause
    // state.
    update_game_clock();
    _drop_expired();
}

// ------------------------------------------------------------------------------------------ changes

void PlayerBuffComponent::_drop_expired() {
    // A buff ends at the very millisecond of its expiry, since only later times are kept. When
    // nothing has run out the method returns without a signal, which makes it cheap to call every
    // frame and before queries. When something has, _changed runs the owner's refresh and the
    // signal handlers from inside this call.
    const int64_t now = get_game_time_msec();
    std::vector<ActiveBuff> kept;
    kept.reserve(_buffs.size());
    for (const ActiveBuff& b : _buffs)
        if (b.expires_at_msec > now) kept.push_back(b);
    if (kept.size() == _buffs.size()) return;
    _buffs = std::move(kept);
    _changed();
}

void PlayerBuffComponent::_changed() {
    // The refresh runs code outside this component that may free it. The id is taken beforehand
    // and looked up afterwards, so no member is touched once the object is gone.
    const ObjectID self = get_instance_id();
    _owner_refresh();
    if (!ObjectDB::is_valid(self)) return;
    buffs_changed.emit();
}

// Does nothing for an owner outside the player group. The first child that implements
// StatsRefreshable takes over the whole refresh; only without such a child is the body updated
// directly, with the defence bonus set before its stats are refreshed.
void PlayerBuffComponent::_owner_refresh() {
    Node* owner = _buff_owner();
    if (owner == nullptr || !owner->is_in_group(GameGroups::PLAYER)) return;
    for (Node* child : owner->get_children()) {
        if (auto* stats = dynamic_cast<StatsRefreshable*>(child)) {
            stats->refresh();
            return;
        }
    }
    if (auto* body = dynamic_cast<PlayerBody*>(owner)) {
        body->set_defence_buff_bonus(get_defence_bonus());
        body->refresh_stats_from_buffs();
    }
}

// An id already in the list is strengthened in place instead of being added a second time, so
// drinking the same buff twice does not stack it. An empty id is refused with a warning, because
// later lookups go by id.
void PlayerBuffComponent::apply_consumable_buff(const ItemDataConsumableBuff& data) {
    if (data.buff_id.empty()) {
        push_warning("ItemDataConsumableBuff missing buff_id: " + data.name);
        return;
    }
    // Entries that have run out go first, so the new buff cannot merge with the stats of one that
    // is over.
    _drop_expired();
    const int64_t now = get_game_time_msec();
    const int64_t expiry = expiry_after(now, std::max(MIN_BUFF_DURATION_SEC, data.duration_sec));

    // The edits are made on a copy and swapped in at the end, so _buffs is complete by the time
    // _changed lets other code read it.
    std::vector<ActiveBuff> next = _buffs;
    auto it = std::find_if(next.begin(), next.end(), [&](const ActiveBuff& b) { return b.buff_id == data.buff_id; });
    if (it != next.end()) {
        ActiveBuff& e = *it;
        // Must be worked out before the entry's tier is overwritten below. An equal tier counts as
        // not weaker.
        const bool item_not_weaker = ConsumableTier::power(data.tier) >= ConsumableTier::power(e.tier);
        e.merge_stronger(data);
        // A shorter buff never cuts the time left: with 30 s remaining, a new 20 s dose keeps the
        // 30 s.
        e.expires_at_msec = std::max(e.expires_at_msec, expiry);
        e.started_at_msec = now;
        e.duration_sec = data.duration_sec;
        // A weaker item may still lengthen the buff, but the tier, name, description and icon
        // shown stay those of the stronger one.
        if (item_not_weaker) {
            e.tier = data.tier;
            e.display_name = data.name;
            e.description = data.description;
            e.icon = data.texture;
        }
    } else {
        ActiveBuff b;
        b.buff_id = data.buff_id;
        b.tier = data.tier;
        b.expires_at_msec = expiry;
        b.started_at_msec = now;
        b.duration_sec = data.duration_sec;
        b.display_name = data.name;
        b.description = data.description;
        b.icon = data.texture;
        // Copies just the stat modifiers out of the item data; the fields above are set one by one
        // because their names differ or they are computed.
        static_cast<StatModifiers&>(b) = data;
        next.push_back(std::move(b));
    }
    _buffs = std::move(next);
    _changed();
}

// Repeated application under one id refreshes a single entry rather than stacking. The comparison
// is written as a negation so that a NaN duration is refused along with zero and negative ones.
void PlayerBuffComponent::apply_debuff(const std::string& debuff_id, double duration_sec,
                                       const std::string& display_name, const std::string& description,
                                       const std::string& icon, double move_speed_mult, double damage_reduction_percent,
                                       bool replace_duration) {
    if (debuff_id.empty() || !(duration_sec > 0.0)) return;
    const int64_t now = get_game_time_msec();
    const int64_t expiry = expiry_after(now, duration_sec);
    std::vector<ActiveBuff> next = _buffs;
    auto it = std::find_if(next.begin(), next.end(), [&](const ActiveBuff& b) { return b.buff_id == debuff_id; });
    if (it != next.end()) {
        ActiveBuff& e = *it;
        // With 8 s left and a new duration of 3 s, replace_duration gives 3 s; otherwise the 8 s
        // stay.
        e.expires_at_msec = replace_duration ? expiry : std::max(e.expires_at_msec, expiry);
        e.started_at_msec = now;
        e.duration_sec = duration_sec;
        e.display_name = display_name;
        e.description = description;
        // An empty icon leaves the earlier one in place.
        if (!icon.empty()) e.icon = icon;
        // The lower speed multiplier wins: 0.8 followed by 0.6 gives 0.6, not 0.48.
        e.move_speed_mult = std::min(e.move_speed_mult, move_speed_mult);
        e.damage_reduction_percent = std::max(e.damage_reduction_percent, damage_reduction_percent);
    } else {
        ActiveBuff b;
        b.buff_id = debuff_id;
        b.is_debuff = true;
        b.display_name = display_name;
        b.description = description;
        b.icon = icon;
        b.started_at_msec = now;
        b.duration_sec = duration_sec;
        b.expires_at_msec = expiry;
        b.move_speed_mult = move_speed_mult;
        b.damage_reduction_percent = damage_reduction_percent;
        next.push_back(std::move(b));
    }
    _buffs = std::move(next);
    _changed();
}

void PlayerBuffComponent::remove_debuff(const std::string& debuff_id) {
    if (debuff_id.empty()) return;
    _drop_expired();
    std::vector<ActiveBuff> kept;
    for (const ActiveBuff& b : _buffs)
        if (b.buff_id != debuff_id) kept.push_back(b);
    // An id that is not in the list ends here, without a refresh or signal.
    if (kept.size() == _buffs.size()) return;
    _buffs = std::move(kept);
    _changed();
}

// ------------------------------------------------------------------------------------------ numbers

bool PlayerBuffComponent::is_limited_bonus_weapon_wielded() const {
    auto* body = dynamic_cast<PlayerBody*>(_buff_owner());
    if (body == nullptr) return false;
    const CombatGearRules& rules = CombatGearRules::get();
    // The equipped tool's data is asked first, then the tool node currently in hand; either one is
    // enough to make the limits apply.
    if (auto equipped = body->get_equipped_tool_data();
        equipped && rules.has_limited_combat_bonus_efficiency(*equipped))
        return true;
    if (auto* tool = dynamic_cast<ToolScene*>(body->get_current_tool_node())) {
        if (auto data = tool->get_current_tool_data(); data && rules.has_limited_combat_bonus_efficiency(*data))
            return true;
    }
    return false;
}

// Without a skill tree service the general kind is returned, so callers need no null check of
// their own.
int64_t PlayerBuffComponent::_skill_kind() const {
    auto* skills = cached_autoload<SkillTreeBonusSource>();
    return skills != nullptr ? skills->weapon_kind_from_player(_buff_owner()) : SkillTreeBonusSource::GENERAL;
}

// A missing service, a value that is not an object or an absent key all give 0, which leaves the
// sums it is added to unchanged.
double PlayerBuffComponent::_pet_bonus(const char* key) const {
    auto* pets = cached_autoload<PetBonusSource>();
    if (pets == nullptr) return 0.0;
    const Json& bonuses = pets->get_combined_bonuses();
    return bonuses.is_object() ? JsonUtil::get_float(bonuses, key, 0.0) : 0.0;
}

// Keeps fractions so that compute_damage_detailed can round once, after the percentage. The
// exception is a limited weapon, where the total is rounded before scaling: 7.5 goes in as 8.
double PlayerBuffComponent::get_attack_damage_flat_precise() const {
    double total = 0.0;
    for (const ActiveBuff& b : _buffs) total += double(b.attack_damage_flat);
    if (auto* skills = cached_autoload<SkillTreeBonusSource>()) total += skills->get_attack_flat_bonus(_skill_kind());
    total += _pet_bonus("attack_flat");
    if (auto* upgrades = PlayerCombatServices::permanent_upgrades(this))
        total += upgrades->get_permanent_attack_total();
    if (is_limited_bonus_weapon_wielded())
        return double(ItemDataTool::scale_gatling_flat_bonus(round_half_away(total)));
    return total;
}

int64_t PlayerBuffComponent::get_attack_damage_flat() const {
    return round_half_away(get_attack_damage_flat_precise());
}

// The result is a fraction, 0.25 meaning a quarter more damage. Sources add up instead of
// compounding: 0.10 and 0.15 give 0.25.
double PlayerBuffComponent::get_attack_damage_percent() const {
    double total = 0.0;
    for (const ActiveBuff& b : _buffs) total += b.attack_damage_percent;
    if (auto* skills = cached_autoload<SkillTreeBonusSource>())
        total += skills->get_attack_percent_bonus(_skill_kind());
    total += _pet_bonus("attack_percent");
    if (auto* ads = cached_autoload<DailyAttackBonusSource>()) total += ads->get_daily_random_attack_percent_bonus();
    if (auto* upgrades = PlayerCombatServices::permanent_upgrades(this))
        total += upgrades->get_permanent_attack_percent_bonus();
    if (is_limited_bonus_weapon_wielded()) return ItemDataTool::scale_gatling_bonus_amount(total);
    return total;
}

// Buffs compound here: 1.2 and 1.1 give 1.32. The cap for limited weapons applies to the finished
// product, not to each buff.
double PlayerBuffComponent::get_attack_speed_mult() const {
    double m = 1.0;
    for (const ActiveBuff& b : _buffs) m *= b.attack_speed_mult;
    if (is_limited_bonus_weapon_wielded()) return ItemDataTool::cap_gatling_multiplier(m);
    return m;
}

double PlayerBuffComponent::get_crit_chance() const {
    double c = 0.0;
    for (const ActiveBuff& b : _buffs) c += b.crit_chance;
    c += _pet_bonus("crit_chance");
    // The weapon's cap works on the raw sum, before the clamp to a valid probability.
    if (is_limited_bonus_weapon_wielded()) c = ItemDataTool::cap_gatling_bonus_fraction(c);
    return std::clamp(c, 0.0, 1.0);
}

// The sum is clamped to 0..1 before get_lifesteal_percent scales it, so anything above 1 is lost
// first and cannot offset a limited weapon's reduced efficiency.
double PlayerBuffComponent::get_lifesteal_percent_before_gatling() const {
    double v = 0.0;
    for (const ActiveBuff& b : _buffs) v += b.lifesteal_percent;
    if (auto* skills = cached_autoload<SkillTreeBonusSource>()) v += skills->get_lifesteal_percent_bonus(_skill_kind());
    v += _pet_bonus("lifesteal");
    if (auto* sets = cached_autoload<BossSetBonusSource>()) v += sets->get_lifesteal_percent();
    return std::clamp(v, 0.0, 1.0);
}

double PlayerBuffComponent::get_lifesteal_percent() const {
    double v = get_lifesteal_percent_before_gatling();
    if (is_limited_bonus_weapon_wielded()) v = ItemDataTool::scale_gatling_lifesteal_efficiency(v);
    return std::clamp(v, 0.0, 1.0);
}

int64_t PlayerBuffComponent::get_defence_bonus() const {
    int64_t d = 0;
    for (const ActiveBuff& b : _buffs) d += b.defence_bonus;
    if (auto* skills = cached_autoload<SkillTreeBonusSource>()) d += skills->get_defence_bonus();
    // The cast drops the fraction, so a pet bonus of 2.9 adds 2.
    d += int64_t(_pet_bonus("defence"));
    return d;
}

double PlayerBuffComponent::get_move_speed_mult() const {
    double m = 1.0;
    for (const ActiveBuff& b : _buffs) m *= b.move_speed_mult;
    // The skill bonus is a fraction turned into a factor: 0.1 with a 0.5 slow gives 0.5 * 1.1 =
    // 0.55.
    if (auto* skills = cached_autoload<SkillTreeBonusSource>()) m *= 1.0 + skills->get_move_speed_percent_bonus();
    return m;
}

double PlayerBuffComponent::get_roll_reload_mult() const {
    double m = 1.0;
    for (const ActiveBuff& b : _buffs)
        if (b.roll_reload_mult < 1.0) m *= b.roll_reload_mult;
    return std::clamp(m, ROLL_RELOAD_MULT_MIN, 1.0);
}

double PlayerBuffComponent::get_damage_reduction_percent() const {
    double r = 0.0;
    for (const ActiveBuff& b : _buffs) r += b.damage_reduction_percent;
    if (auto* skills = cached_autoload<SkillTreeBonusSource>()) r += skills->get_damage_reduction_percent_bonus();
    // A negative sum becomes 0, so this value alone cannot raise the damage taken.
    return std::clamp(r, 0.0, MAX_DAMAGE_REDUCTION);
}

// Buffs compound first, then the skill tree's reduction is applied under a cap of its own, and
// last the floor for the wielded weapon. A buff of 0.8 with a skill reduction of 0.25, if that is
// within the cap, gives 0.8 * 0.75 = 0.6 before the floor.
double PlayerBuffComponent::get_skill_cooldown_duration_mult() const {
    double m = 1.0;
    for (const ActiveBuff& b : _buffs)
        if (b.skill_cooldown_mult < 1.0) m *= b.skill_cooldown_mult;
    if (auto* skills = cached_autoload<SkillTreeBonusSource>()) {
        const double reduction = std::clamp(skills->get_skill_cooldown_reduction_percent_bonus(_skill_kind()), 0.0,
                                            SKILL_TREE_COOLDOWN_REDUCTION_MAX);
        m *= 1.0 - reduction;
    }
    const double floor = is_limited_bonus_weapon_wielded() ? SKILL_COOLDOWN_MULT_MIN_LIMITED : SKILL_COOLDOWN_MULT_MIN;
    return std::clamp(m, floor, 1.0);
}

// Rounds down but heals at least 1 once there is damage and lifesteal: at 0.1, 25 damage heals 2
// and 5 damage heals 1.
int64_t PlayerBuffComponent::get_lifesteal_heal(int64_t damage_dealt) const {
    if (damage_dealt <= 0) return 0;
    const double pct = get_lifesteal_percent();
    if (pct <= 0.0) return 0;
    return std::max<int64_t>(1, int64_t(std::floor(double(damage_dealt) * pct)));
}

// Flat bonuses are added before the percentage: base 20 with 5 flat and 0.2 gives 25 * 1.2 = 30. A
// critical hit multiplies that rounded number and rounds again. A negative outcome is returned as
// 0.
DamageHitResult PlayerBuffComponent::compute_damage_detailed(int64_t base) {
    _drop_expired();
    const double flat = get_attack_damage_flat_precise();
    const double pct = get_attack_damage_percent();
    int64_t d = round_half_away((double(base) + flat) * (1.0 + pct));
    bool critical = false;
    const double c = get_crit_chance();
    // A generator set on this component takes precedence over the global one.
    RandomNumberGenerator& rng = _rng != nullptr ? *_rng : RandomNumberGenerator::global();
    // No random number is drawn at a chance of 0, so adding or removing crit shifts the sequence
    // that later draws see.
    if (c > 0.0 && rng.randf() < c) {
        critical = true;
        d = round_half_away(double(d) * CRIT_DAMAGE_MULT);
    }
    return {std::max<int64_t>(0, d), critical};
}

// ------------------------------------------------------------------------------------------ queries

double PlayerBuffComponent::get_remaining_sec(const std::string& buff_id) const {
    // This const lookup removes nothing, so an entry may already be past its expiry; the max turns
    // its negative remainder into 0. An unknown id gives 0 as well.
    for (const ActiveBuff& b : _buffs)
        if (b.buff_id == buff_id) return std::max(0.0, double(b.expires_at_msec - get_game_time_msec()) * 0.001);
    return 0.0;
}

bool PlayerBuffComponent::has_buff(const std::string& buff_id) {
    _drop_expired();
    return std::any_of(_buffs.begin(), _buffs.end(), [&](const ActiveBuff& b) { return b.buff_id == buff_id; });
}

std::vector<BuffStatusSnapshot> PlayerBuffComponent::get_status_snapshots() {
    _drop_expired();
    // One clock reading serves the whole list, so the snapshots agree with each other.
    const int64_t now = get_game_time_msec();
    std::vector<BuffStatusSnapshot> out;
    out.reserve(_buffs.size());
    for (const ActiveBuff& b : _buffs) out.push_back(snapshot_of(b, now));
    return out;
}

// ------------------------------------------------------------------------------------------ carry

Json PlayerBuffComponent::serialize_buffs() {
    // Buffs that have run out are removed before writing, which may itself refresh the owner and
    // emit the signal.
    _drop_expired();
    Json entries = Json::array();
    for (const ActiveBuff& b : _buffs) {
        // These keys are read back by deserialize_buffs, so both sides have to change together.
        Json entry{{"buff_id", b.buff_id},
                   {"tier", int64_t(b.tier)},
                   {"expires_at_msec", b.expires_at_msec},
                   {"started_at_msec", b.started_at_msec},
                   {"duration_sec", b.duration_sec},
                   {"display_name", b.display_name},
                   {"description", b.description},
                   {"icon_path", b.icon},
                   {"is_debuff", b.is_debuff}};
        b.write_json(entry);
        entries.push_back(std::move(entry));
    }
    // The expiry times above are game clock values and only make sense with the paused total they
    // were measured against.
    return Json{{"buffs", entries}, {"paused_ms_accumulated", _paused_ms_accumulated}};
}

void PlayerBuffComponent::deserialize_buffs(const Json& data) {
    // The present list is replaced, not merged, and it ends up empty when the data is neither an
    // object nor an array.
    _buffs.clear();
    Json entries = Json::array();
    if (data.is_object()) {
        // The clock has to be restored before `now` is read below, or the expiry test would
        // compare times from two different clocks.
        _paused_ms_accumulated = JsonUtil::get_int(data, "paused_ms_accumulated", 0);
        SceneTree* tree = get_tree();
        _pause_anchor_wall_msec = (tree != nullptr && tree->is_paused()) ? _now_ticks() : -1;
        if (auto it = data.find("buffs"); it != data.end() && it->is_array()) entries = *it;
    } else if (data.is_array()) {
        // A bare array carries no paused total, so the component's current clock stays as it is.
        entries = data;
    }
    const int64_t now = get_game_time_msec();
    std::vector<ActiveBuff> restored;
    for (const Json& e : entries) {
        if (!e.is_object()) continue;
        ActiveBuff b;
        b.buff_id = JsonUtil::get_string(e, "buff_id", "");
        b.tier = ConsumableTier::from_int(JsonUtil::get_int(e, "tier", 0));
        b.expires_at_msec = JsonUtil::get_int(e, "expires_at_msec", 0);
        b.started_at_msec = JsonUtil::get_int(e, "started_at_msec", 0);
        b.duration_sec = JsonUtil::get_float(e, "duration_sec", 0.0);
        b.display_name = JsonUtil::get_string(e, "display_name", "");
        b.description = JsonUtil::get_string(e, "description", "");
        const std::string icon = JsonUtil::get_string(e, "icon_path", "");
        // An icon whose file does not exist is dropped, while the buff itself is kept.
        if (!icon.empty() && FileAccess::exists(icon)) b.icon = icon;
        b.is_debuff = JsonUtil::get_bool(e, "is_debuff", false);
        b.read_json(e, StatModifiers{});
        // Also discards entries without an expiry, because a missing value reads as 0, unless the
        // clock itself is below 0.
        if (b.expires_at_msec <= now) continue;
        restored.push_back(std::move(b));
    }
    _buffs = std::move(restored);
    // Runs even when nothing was restored, so that stats from the former list do not linger.
    _changed();
}

// Replaces this list with the other component's; null or the component itself is ignored.
void PlayerBuffComponent::copy_state_from(PlayerBuffComponent* other) {
    if (other == nullptr || other == this) return;
    other->_drop_expired();
    // Dropping expired buffs on the other component runs its refresh and signal handlers, which
    // may free it, so it is checked again before being read.
    if (!is_instance_valid(other)) return;
    // The clock comes before _changed, whose listeners may ask for remaining times.
    _sync_pause_state_from(*other);
    _buffs = other->_buffs;
    _changed();
}
