/*
 * Keeps the rank of every catalog skill in arrays that share one index, and turns those ranks into
 * spent points, unlock checks and bonus sums. Upgrades and resets follow one path: check, pay if
 * there is a price, change the ranks, save them to the profile, signal, then refresh the active
 * player's health and stats. Ranks come in through `_load_ranks`, which runs on entering the tree
 * and on a profile reload, and go out through `get_progression_profile_patch`. The points left are
 * not stored: they are worked out on demand from the player's level and the ranks.
 */
#include "src/resources/services/skill_tree_manager.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

#include "engine/core/object.hpp"
#include "engine/scene/autoload.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/services/boss_set_effects.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/services/profile_number_read.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/tools/axe_scene/axe.hpp"
#include "src/scenes/tools/bow_scene/bow.hpp"
#include "src/scenes/tools/gun_scene/gun.hpp"
#include "src/scenes/tools/pickaxe_scene/pickaxe.hpp"
#include "src/scenes/tools/spear_scene/spear.hpp"
#include "src/scenes/tools/staff_scene/staff.hpp"
#include "src/scenes/tools/sword_scene/sword.hpp"

namespace {
namespace Read = ProfileNumberRead;

// Saved ranks and snapshot ranks both pass through here, so both obey the same limits. The upper
// limit is the shared one, not the `max_rank` of the skill in question.
int64_t read_rank(const Json& v) { return Read::bounded_int(v, 0, 0, Read::MAX_LEVEL_OR_RANK); }

// General skills count for every weapon; a weapon skill counts only while that same kind is
// wielded and `general_only` is off. `_sum` applies the same rule to its columns, so a change here
// has to be made there too.
bool counts_for(const SkillDefinition& d, int64_t kind, bool general_only) {
    if (d.weapon_kind == SkillDefinition::GENERAL) return true;
    return !general_only && kind != SkillDefinition::GENERAL && kind == int64_t(d.weapon_kind);
}
} // namespace

// Fills every per-skill array in catalog order, so one index reaches the same skill in all of
// them. The catalog has to be complete before ranks are loaded, because loading sorts the saved
// ids by whether `_index_by_id` holds them.
SkillTreeManager::SkillTreeManager() {
    _definitions = SkillTreeCatalog::build_definitions();
    _edges = SkillTreeCatalog::build_edges();
    for (size_t i = 0; i < _definitions.size(); ++i) {
        const SkillDefinition& d = *_definitions[i];
        // `emplace` keeps the first entry, so if an id came twice, lookups would reach the earlier
        // record.
        _index_by_id.emplace(d.id, int64_t(i));
        _kinds.push_back(double(d.weapon_kind));
        // The order must match `enum Field` exactly, as the position is the only link between a
        // value and its getter. Two swapped entries would still compile and feed each other's
        // bonus.
        const double values[FIELD_COUNT] = {double(d.max_health_per_rank),
                                            d.attack_flat_per_rank,
                                            d.attack_percent_per_rank,
                                            double(d.defence_per_rank),
                                            d.damage_reduction_percent_per_rank,
                                            d.move_speed_percent_per_rank,
                                            d.skill_cooldown_reduction_percent_per_rank,
                                            d.lifesteal_percent_per_rank,
                                            d.roll_reload_reduction_percent_per_rank,
                                            d.gather_efficiency_per_rank,
                                            d.health_regen_per_rank,
                                            d.crop_speed_percent_per_rank,
                                            d.ranch_speed_percent_per_rank};
        for (int f = 0; f < FIELD_COUNT; ++f) _per_rank[f].push_back(values[f]);
    }
    // Both rank arrays get the catalog's length here and keep it; `_sum` takes its loop bound from
    // `_rank_weights` and reads the other columns up to it.
    _ranks.assign(_definitions.size(), 0);
    _rank_weights.assign(_definitions.size(), 0.0);
}

// Writes the whole number and its real copy together. Changing `_ranks` alone would alter the
// points spent but leave the bonuses at the old rank. The index is not checked, so callers pass
// one that came from the catalog.
void SkillTreeManager::_set_rank(size_t index, int64_t rank) {
    _ranks[index] = rank;
    _rank_weights[index] = double(rank);
}

// Zeroes the values and keeps the lengths. Ranks under unknown ids are not touched; a caller that
// wants them gone clears them itself.
void SkillTreeManager::_clear_catalog_ranks() {
    std::fill(_ranks.begin(), _ranks.end(), 0);
    std::fill(_rank_weights.begin(), _rank_weights.end(), 0.0);
}

// The ranks are read again on each entry, but the level listener is connected once. If there is no
// PlayerProgression yet, the flag stays false and the next entry tries again.
void SkillTreeManager::_enter_tree() {
    _load_ranks();
    if (_level_listener_connected) return;
    if (auto* progression = autoload<PlayerProgression>()) {
        // A new level changes the point budget, not the ranks, so listeners are told and nothing
        // is saved.
        progression->level_changed.connect([this](int64_t, int64_t, int64_t) { skills_changed.emit(); }, this);
        _level_listener_connected = true;
    }
}

// ------------------------------------------------------------------------------------------------ ranks

int64_t SkillTreeManager::_index_of(const std::string& skill_id) const {
    auto it = _index_by_id.find(skill_id);
    return it == _index_by_id.end() ? -1 : it->second;
}

// The pointer is borrowed from `_definitions`; callers must not delete it.
const SkillDefinition* SkillTreeManager::get_definition(const std::string& skill_id) const {
    const int64_t i = _index_of(skill_id);
    return i < 0 ? nullptr : _definitions[size_t(i)].get();
}

// An id outside the catalog reads as rank 0, even when `_unknown_ranks` holds a rank for it.
int64_t SkillTreeManager::get_rank(const std::string& skill_id) const {
    const int64_t i = _index_of(skill_id);
    return i < 0 ? 0 : _ranks[size_t(i)];
}

int64_t SkillTreeManager::get_total_ranks_spent() const {
    int64_t total = 0;
    for (int64_t r : _ranks) total += r;
    for (const auto& [id, r] : _unknown_ranks) total += r;
    return total;
}

// Level 1 and below give 0. Level 5 is 4 levels above the first: 4 * 2 + 4 / 5 = 8. Level 6 is 5
// above: 5 * 2 + 5 / 5 = 11, so the first extra point arrives at level 6, not 5.
int64_t SkillTreeManager::skill_point_budget_for_level(int64_t level) {
    const int64_t above = std::max<int64_t>(0, level - 1);
    return above * SKILL_POINTS_PER_LEVEL + above / BONUS_SKILL_POINT_EVERY_N_LEVELS;
}

// Without a PlayerProgression the level counts as 1, which gives no points.
int64_t SkillTreeManager::get_skill_point_budget() const {
    const PlayerProgression* progression = autoload<PlayerProgression>();
    return skill_point_budget_for_level(progression ? progression->get_level() : 1);
}

// Loaded ranks may cost more than the level allows. With 14 spent at level 6 (budget 11) this
// gives 0 rather than -3.
int64_t SkillTreeManager::get_available_skill_points() const {
    return std::max<int64_t>(0, get_skill_point_budget() - get_total_ranks_spent());
}

// ------------------------------------------------------------------------------------------------ unlocks

int64_t SkillTreeManager::_required_prerequisite_rank(const SkillDefinition& def, const std::string& prereq_id) const {
    // A value of 0 or more is used as it stands, and 0 asks for nothing. A negative value means
    // the prerequisite must be at its own maximum rank; if it is not in the catalog either, the
    // need is 0 and it does not block.
    if (def.required_prerequisite_rank >= 0) return def.required_prerequisite_rank;
    const SkillDefinition* pre = get_definition(prereq_id);
    return pre ? pre->max_rank : 0;
}

// Every prerequisite has to reach its rank; one short is enough to fail. A skill without
// prerequisites passes.
bool SkillTreeManager::is_prerequisite_met(const SkillDefinition* def) const {
    if (def == nullptr) return false;
    for (const std::string& p : def->prerequisite_ids)
        if (get_rank(p) < _required_prerequisite_rank(*def, p)) return false;
    return true;
}

// Looks at prerequisites only: a skill can be unlocked while it is fully ranked or no points are
// left.
bool SkillTreeManager::is_unlocked(const std::string& skill_id) const {
    const SkillDefinition* def = get_definition(skill_id);
    return def != nullptr && is_prerequisite_met(def);
}

bool SkillTreeManager::can_upgrade(const std::string& skill_id) const {
    const SkillDefinition* def = get_definition(skill_id);
    return def != nullptr && is_prerequisite_met(def) && get_rank(skill_id) < def->max_rank &&
           get_available_skill_points() >= 1;
}

// Runs the same checks as `can_upgrade`, so an empty text means the upgrade is allowed. The two
// must change together. The first obstacle found is the one reported, and a skill at its maximum
// says so even if its prerequisites are not met.
std::string SkillTreeManager::get_upgrade_block_reason(const std::string& skill_id) const {
    const SkillDefinition* def = get_definition(skill_id);
    if (def == nullptr) return LocaleManager::tr("未知技能");
    if (get_rank(skill_id) >= def->max_rank) return LocaleManager::tr("已达最高等级");
    if (!is_prerequisite_met(def)) {
        // Gathers every prerequisite that falls short, each with its current and needed rank, such
        // as (1/3).
        std::string missing;
        for (const std::string& p : def->prerequisite_ids) {
            const SkillDefinition* pre = get_definition(p);
            if (pre == nullptr) continue;
            const int64_t need = _required_prerequisite_rank(*def, p);
            if (get_rank(p) >= need) continue;
            if (!missing.empty()) missing += LocaleManager::tr("，");
            missing += LocaleManager::tr_fmt(
                "{0} ({1}/{2})", {pre->get_display_name(), std::to_string(get_rank(p)), std::to_string(need)});
        }
        // Reached when the unmet prerequisites are all outside the catalog: they have no name to
        // show, so the loop skipped them.
        if (missing.empty()) return LocaleManager::tr("尚未解锁");
        return TextFormat::fill(LocaleManager::tr("需要：%s"), {missing});
    }
    if (get_available_skill_points() < 1) return LocaleManager::tr("技能点不足（升级角色可获得）");
    return "";
}

// Spends one point by raising the rank; the point total follows from the ranks, so there is no
// counter to lower. The new rank is in place before the save and the signals, so listeners that
// ask for bonuses or points get the new values. The player's body is refreshed after them.
bool SkillTreeManager::try_upgrade(const std::string& skill_id) {
    if (!can_upgrade(skill_id)) return false;
    const int64_t i = _index_of(skill_id);
    _set_rank(size_t(i), _ranks[size_t(i)] + 1);
    _save_skill_tree_profile();
    skill_upgraded.emit(skill_id, _ranks[size_t(i)]);
    skills_changed.emit();
    _apply_to_active_player();
    return true;
}

// ------------------------------------------------------------------------------------------------ resets

int64_t SkillTreeManager::get_skill_reset_cost() const { return _reset_count * SKILL_RESET_COST_STEP; }

// Without a PlayerManager the wallet counts as empty: a free reset still passes, a priced one is
// refused.
std::string SkillTreeManager::_get_reset_cost_block_reason() const {
    const int64_t cost = get_skill_reset_cost();
    const PlayerManager* pm = autoload<PlayerManager>();
    const int64_t wallet = pm ? pm->coins : 0;
    if (cost > 0 && wallet < cost)
        return TextFormat::fill(LocaleManager::tr("金币不足（需要 %d）"), {std::to_string(cost)});
    return "";
}

// The price depends on `_reset_count`, so it is read and paid before the count goes up. When the
// coins cannot be spent, the count stays as it was and the caller must leave the ranks alone.
bool SkillTreeManager::_commit_reset_payment() {
    const int64_t cost = get_skill_reset_cost();
    if (cost > 0) {
        PlayerManager* pm = autoload<PlayerManager>();
        if (pm == nullptr || !pm->try_spend_coins(cost)) return false;
    }
    // The count stops at the same limit that `_load_ranks` applies when reading it back.
    _reset_count = std::min(Read::MAX_AMOUNT, _reset_count + 1);
    return true;
}

std::string SkillTreeManager::get_skill_reset_block_reason() const {
    if (get_total_ranks_spent() <= 0) return LocaleManager::tr("尚未学习任何技能");
    return _get_reset_cost_block_reason();
}

bool SkillTreeManager::can_reset_ranks() const {
    return get_total_ranks_spent() > 0 && get_skill_reset_block_reason().empty();
}

// The payment runs only after the check has passed, and the ranks are cleared only after the
// payment, so a refused reset changes nothing.
bool SkillTreeManager::reset_all_ranks() {
    if (!can_reset_ranks() || !_commit_reset_payment()) return false;
    _clear_catalog_ranks();
    _unknown_ranks.clear();
    _after_change();
    return true;
}

// Returns the skill and everything that depends on it, directly or through others. One shared
// prerequisite is enough to pull a skill in. The skill itself comes first, and
// `get_skill_ids_downstream` relies on that.
std::vector<std::string> SkillTreeManager::get_skill_ids_to_reset_from(const std::string& skill_id) const {
    if (_index_of(skill_id) < 0) return {};
    std::vector<std::string> set = {skill_id};
    std::set<std::string> members = {skill_id};
    // Repeats until a pass adds nothing, because a dependant may stand before its prerequisite in
    // the catalog. With the order C (needs B), B (needs A) and a start at A, the first pass adds
    // B, the second adds C and the third ends the loop.
    for (bool added = true; added;) {
        added = false;
        for (const SkillDefinitionRef& d : _definitions) {
            if (members.count(d->id)) continue;
            for (const std::string& p : d->prerequisite_ids)
                if (members.count(p)) {
                    members.insert(d->id);
                    set.push_back(d->id);
                    added = true;
                    break;
                }
        }
    }
    return set;
}

// Walks the prerequisites breadth-first, so direct ones come before more distant ones. The start
// is put in `seen` but not in the result, and `seen` also stops shared prerequisites from
// appearing twice and loops from running on.
std::vector<std::string> SkillTreeManager::get_skill_ids_upstream(const std::string& skill_id) const {
    if (_index_of(skill_id) < 0) return {};
    std::vector<std::string> found;
    std::set<std::string> seen = {skill_id};
    std::deque<std::string> queue = {skill_id};
    while (!queue.empty()) {
        const SkillDefinition* def = get_definition(queue.front());
        queue.pop_front();
        if (def == nullptr) continue; // listed, not followed
        for (const std::string& p : def->prerequisite_ids) {
            if (!seen.insert(p).second) continue;
            found.push_back(p);
            queue.push_back(p);
        }
    }
    return found;
}

std::vector<std::string> SkillTreeManager::get_skill_ids_downstream(const std::string& skill_id) const {
    std::vector<std::string> set = get_skill_ids_to_reset_from(skill_id);
    if (!set.empty()) set.erase(set.begin());
    return set;
}

// One learned rank anywhere in the set is enough. A skill at rank 0 can therefore still be reset
// when something below it has ranks.
std::string SkillTreeManager::get_single_skill_reset_block_reason(const std::string& skill_id) const {
    if (_index_of(skill_id) < 0) return LocaleManager::tr("未知技能");
    for (const std::string& id : get_skill_ids_to_reset_from(skill_id))
        if (get_rank(id) > 0) return _get_reset_cost_block_reason();
    return LocaleManager::tr("该技能及下级尚未学习");
}

bool SkillTreeManager::can_reset_skill_from(const std::string& skill_id) const {
    return get_single_skill_reset_block_reason(skill_id).empty();
}

// Costs the same as a full reset and raises the same count, however few ranks it clears. Ranks
// under unknown ids stay, and go on counting as spent.
bool SkillTreeManager::reset_skill_from(const std::string& skill_id) {
    if (!can_reset_skill_from(skill_id)) return false;
    const std::vector<std::string> set = get_skill_ids_to_reset_from(skill_id);
    if (!_commit_reset_payment()) return false;
    // Every id in the set came from the catalog, so `_index_of` cannot return -1 here.
    for (const std::string& id : set) _set_rank(size_t(_index_of(id)), 0);
    _after_change();
    return true;
}

void SkillTreeManager::_after_change() {
    _save_skill_tree_profile();
    skills_changed.emit();
    _apply_to_active_player();
}

// ------------------------------------------------------------------------------------------------ bonuses

double SkillTreeManager::_sum(Field field, int64_t kind, bool general_only) const {
    // Whole-number fields stay exact: their sums are far below 2^53.
    const double* values = _per_rank[field].data();
    const double* kinds = _kinds.data();
    const double* ranks = _rank_weights.data();
    // With -1.0 the second test in the loop matches no weapon skill, which leaves the general
    // ones. For a wielded kind, a general skill at rank 2 with 1.5 per rank and a matching skill
    // at rank 4 with 0.5 per rank give 3 + 2 = 5.
    const double wielded = (general_only || kind == SkillDefinition::GENERAL) ? -1.0 : double(kind);
    // In catalog order; a skill that does not count adds nothing.
    double total = 0.0;
    const size_t n = _rank_weights.size();
    // The 0.0 in the test stands for `SkillDefinition::GENERAL`, so the general kind has to keep
    // the value 0.
    for (size_t i = 0; i < n; ++i)
        if (kinds[i] == 0.0 || kinds[i] == wielded) total += values[i] * ranks[i];
    return total;
}

// Getters that pass `true` ignore weapon skills, so their result does not change when the player
// switches tools. Those that take a `kind` add the skills of that weapon.
int64_t SkillTreeManager::get_total_max_health_bonus() const { return int64_t(_sum(MAX_HEALTH, GENERAL, true)); }
double SkillTreeManager::get_attack_flat_bonus(int64_t kind) const { return _sum(ATTACK_FLAT, kind, false); }
double SkillTreeManager::get_attack_percent_bonus(int64_t kind) const { return _sum(ATTACK_PERCENT, kind, false); }
int64_t SkillTreeManager::get_defence_bonus() const { return int64_t(_sum(DEFENCE, GENERAL, true)); }
double SkillTreeManager::get_damage_reduction_percent_bonus() const { return _sum(DAMAGE_REDUCTION, GENERAL, true); }
double SkillTreeManager::get_move_speed_percent_bonus() const { return _sum(MOVE_SPEED, GENERAL, true); }
double SkillTreeManager::get_skill_cooldown_reduction_percent_bonus(int64_t kind) const {
    return _sum(SKILL_COOLDOWN, kind, false);
}
double SkillTreeManager::get_lifesteal_percent_bonus(int64_t kind) const { return _sum(LIFESTEAL, kind, false); }
double SkillTreeManager::get_roll_reload_reduction_percent_bonus() const { return _sum(ROLL_RELOAD, GENERAL, true); }
double SkillTreeManager::get_gather_efficiency_bonus(int64_t kind) const { return _sum(GATHER, kind, false); }
double SkillTreeManager::get_health_regen_bonus() const { return _sum(HEALTH_REGEN, GENERAL, true); }
double SkillTreeManager::get_crop_speed_percent_bonus() const { return _sum(CROP_SPEED, GENERAL, true); }
double SkillTreeManager::get_ranch_speed_percent_bonus() const { return _sum(RANCH_SPEED, GENERAL, true); }

// The first matching class wins, so the order matters for a tool that fits several. The rod test
// stands before Staff: a rod built on Staff counts as general and gets no staff bonuses.
SkillTreeManager::WeaponKind SkillTreeManager::weapon_kind_from_tool(const Node* tool) {
    if (tool == nullptr) return SkillDefinition::GENERAL;
    if (dynamic_cast<const Spear*>(tool)) return SkillDefinition::SPEAR;
    if (dynamic_cast<const Sword*>(tool)) return SkillDefinition::SWORD;
    if (dynamic_cast<const Bow*>(tool)) return SkillDefinition::BOW;
    if (dynamic_cast<const Gun*>(tool)) return SkillDefinition::GUN;
    if (dynamic_cast<const Axe*>(tool)) return SkillDefinition::AXE;
    if (dynamic_cast<const Pickaxe*>(tool)) return SkillDefinition::PICKAXE;
    if (dynamic_cast<const FishingRodTool*>(tool)) return SkillDefinition::GENERAL;
    if (dynamic_cast<const Staff*>(tool)) return SkillDefinition::STAFF;
    return SkillDefinition::GENERAL;
}

// Both the player and the tool are checked for being alive before they are used. A node that is
// not a PlayerBody also gives GENERAL.
SkillTreeManager::WeaponKind SkillTreeManager::player_weapon_kind(Node* player) {
    if (player == nullptr || !is_instance_valid(player)) return SkillDefinition::GENERAL;
    auto* body = dynamic_cast<PlayerBody*>(player);
    Node* tool = body ? body->get_current_tool_node() : nullptr;
    if (tool == nullptr || !is_instance_valid(tool)) return SkillDefinition::GENERAL;
    return weapon_kind_from_tool(tool);
}

// Works on the given map alone and leaves the manager's own ranks untouched. Gathering, crop and
// ranch bonuses are not part of the result.
Json SkillTreeManager::compute_bonuses_from_rank_snapshot(const Json& ranks, int64_t weapon_kind) const {
    int64_t hp = 0, defence = 0;
    double atk = 0, atk_pct = 0, move = 0, cdr = 0, ls = 0, dr = 0, roll = 0, regen = 0;
    if (ranks.is_object()) {
        for (auto it = ranks.begin(); it != ranks.end(); ++it) {
            const int64_t i = _index_of(it.key());
            if (i < 0) continue;
            const int64_t r = read_rank(*it);
            const SkillDefinition& d = *_definitions[size_t(i)];
            // The weapon rule is applied per skill, not per field: a skill that matches
            // `weapon_kind` adds to all the sums, health and defence included.
            if (r == 0 || !counts_for(d, weapon_kind, false)) continue;
            const double rd = double(r);
            hp += d.max_health_per_rank * r;
            defence += d.defence_per_rank * r;
            atk += d.attack_flat_per_rank * rd;
            atk_pct += d.attack_percent_per_rank * rd;
            move += d.move_speed_percent_per_rank * rd;
            cdr += d.skill_cooldown_reduction_percent_per_rank * rd;
            ls += d.lifesteal_percent_per_rank * rd;
            dr += d.damage_reduction_percent_per_rank * rd;
            roll += d.roll_reload_reduction_percent_per_rank * rd;
            regen += d.health_regen_per_rank * rd;
        }
    }
    return Json{{"max_health_bonus", hp},
                {"attack_flat", atk},
                {"attack_percent", atk_pct},
                {"defence", defence},
                {"move_speed_percent", move},
                {"skill_cdr_percent", cdr},
                {"lifesteal_percent", ls},
                {"damage_reduction_percent", dr},
                {"roll_reload_reduction_percent", roll},
                {"health_regen", regen}};
}

// ------------------------------------------------------------------------------------------------ health

void SkillTreeManager::apply_to_health_component(HealthComponent* health, int64_t base_max) {
    if (health == nullptr) return;
    PlayerManager* pm = autoload<PlayerManager>();
    PlayerInventoryHolder* holder = pm ? pm->get_player() : nullptr;
    Node* player = dynamic_cast<Node*>(holder);
    const bool player_valid = player != nullptr && is_instance_valid(player);
    auto* sets = autoload<BossSetEffects>();
    // The set effects are brought up to date with the player's gear before their health bonus is
    // read below; otherwise the sum could use the gear worn earlier.
    if (sets && player_valid) sets->refresh_from_player(player);
    // All flat parts are added first and the factors come after, so a factor also scales the flat
    // bonuses. A flat sum of 200 with a day's factor of 1.1 and a permanent factor of 1.5 gives
    // 220, then 330. Each step rounds to a whole number.
    int64_t m = base_max + get_total_max_health_bonus();
    if (auto* pets = autoload<PetMaxHealthSource>()) m += pets->get_total_max_hp_bonus();
    if (sets) m += sets->get_max_health_bonus();
    m += player_valid ? EquipAffix::sum_equipped_max_health_bonus(holder) : 0;
    if (pm) m += pm->get_permanent_max_health_flat();
    if (auto* ads = autoload<DailyHealthBonusSource>())
        m = Read::round_amount(double(m) * ads->get_daily_random_hp_multiplier());
    if (pm) m = Read::round_amount(double(m) * pm->get_permanent_max_health_multiplier());
    // A maximum of 0 would leave no health to keep.
    m = std::max<int64_t>(1, m);
    // Read before the new maximum is set, since the share needs the old one: 50 of 100 with a new
    // maximum of 220 becomes 110. Taking the old maximum as at least 1 avoids a division by zero.
    const int64_t current = health->get_current_health();
    const double ratio = double(current) / double(std::max<int64_t>(1, health->get_max_health()));
    // The clamp keeps the result within the new maximum even if current health was above the old
    // one. A body at 0 stays at 0, so a change of skills does not revive it.
    int64_t next = std::clamp<int64_t>(Read::round_amount(ratio * double(m)), 0, m);
    // A living body stays alive: a share that rounds to 0 keeps 1 health.
    if (current > 0) next = std::max<int64_t>(1, next);
    // The maximum goes in first, so the component already holds the new limit when the current
    // health arrives.
    health->set_max_health(m);
    health->set_current_health(next);
}

// Without a living player body that has a health component, nothing happens here; the rank change
// itself is already saved and signalled by then.
void SkillTreeManager::_apply_to_active_player() {
    PlayerManager* pm = autoload<PlayerManager>();
    auto* body = pm ? dynamic_cast<PlayerBody*>(pm->get_player()) : nullptr;
    if (body == nullptr || !is_instance_valid(body) || !body->has_health_component()) return;
    body->apply_skill_tree_max_health();
    if (body->has_stats_component()) body->refresh_stats();
    body->refresh_stats_from_buffs();
}

// ------------------------------------------------------------------------------------------------ profile

Json SkillTreeManager::_ranks_json() const {
    // Catalog skills at rank 0 are left out, which loses nothing because `_load_ranks` zeroes all
    // ranks before reading. An id is either in the catalog or unknown, so the two loops do not
    // overwrite each other.
    Json ranks = Json::object();
    for (const auto& [id, r] : _unknown_ranks) ranks[id] = r;
    for (size_t i = 0; i < _definitions.size(); ++i)
        if (_ranks[i] > 0) ranks[_definitions[i]->id] = _ranks[i];
    return ranks;
}

// Ranks and reset count travel in one patch, so a reset and the higher price that follows it are
// saved together.
Json SkillTreeManager::get_progression_profile_patch() {
    return Json{{PROFILE_KEY_SKILL_RANKS, _ranks_json()}, {PROFILE_KEY_SKILL_RESET_COUNT, _reset_count}};
}

// Everything is cleared first, so ranks from an earlier profile cannot survive, and without a
// PlayerManager the tree is simply empty.
void SkillTreeManager::_load_ranks() {
    _clear_catalog_ranks();
    _unknown_ranks.clear();
    _reset_count = 0;
    PlayerManager* pm = autoload<PlayerManager>();
    if (pm == nullptr) return;
    // Has to come before `profile_data` is read, so that the saved profile is there to read from.
    pm->ensure_persisted_profile_loaded();
    _read_saved_part = true;
    const Json& profile = pm->profile_data();
    const Json& ranks = JsonUtil::get_object(profile, PROFILE_KEY_SKILL_RANKS);
    for (auto it = ranks.begin(); it != ranks.end(); ++it) {
        // A saved rank above the skill's `max_rank` is kept as it is: it counts in full for points
        // and bonuses, and `can_upgrade` refuses to raise it further.
        const int64_t r = read_rank(*it);
        const int64_t i = _index_of(it.key());
        if (i >= 0)
            _set_rank(size_t(i), r);
        else
            _unknown_ranks[it.key()] = r;
    }
    _reset_count = Read::bounded_int_at(profile, PROFILE_KEY_SKILL_RESET_COUNT, 0, 0, Read::MAX_AMOUNT);
}

// Without a PlayerManager nothing is written, and the ranks live on in memory only.
void SkillTreeManager::_save_skill_tree_profile() {
    if (PlayerManager* pm = autoload<PlayerManager>()) pm->merge_profile_and_save(get_progression_profile_patch());
}

// The signal follows the load, so listeners see the new ranks. Unlike an upgrade or a reset, this
// neither saves nor refreshes the player's body.
void SkillTreeManager::reload_from_profile() {
    _load_ranks();
    skills_changed.emit();
}
