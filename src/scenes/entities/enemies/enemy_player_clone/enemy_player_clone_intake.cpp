// EnemyPlayerClone's side of the hits it takes and deals: armour and reduction, the invincibility after a
// hit and its blink, the legendary armour affixes it wears (aegis, undying, thorns, holy, poise), the
// boss-set grants and venom, and lifesteal.
#include <algorithm>
#include <cmath>

#include "engine/core/object.hpp"
#include "engine/scene/autoload.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/equip/boss_set_catalog.hpp"
#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/effects/sheet_effect.hpp"
#include "src/scenes/effects/thorns/thorns_effect_vfx.hpp"
#include "src/scenes/entities/enemies/enemy_player_clone/enemy_player_clone.hpp"
#include "src/scenes/entities/player/player_body.hpp"

namespace {
// Five percent rounded up, so any positive value gives at least 1: 1 gives 1, 100 gives 5, 101
// gives 6. Zero stays zero.
int64_t ceil5(int64_t v) { return int64_t(std::ceil(double(v) * 0.05)); }

// A node queued for deletion still exists until it is freed, yet counts as gone here so that no
// new effect is started on it.
bool live(const Node* n) { return n != nullptr && is_instance_valid(n) && !n->is_queued_for_deletion(); }

// The service is looked up only from inside the tree; the null given otherwise makes callers skip
// the weapon affixes.
WeaponAffixEffects* affix_effects(const Node* from) {
    return from->is_inside_tree() ? autoload<WeaponAffixEffects>() : nullptr;
}
} // namespace

// start_invincibility clears can_take_damage and _tick_invincibility sets it again; the base
// class's own conditions apply on top.
bool EnemyPlayerClone::is_damageable() const { return can_take_damage && Enemy::is_damageable(); }

// Flat defence comes off first, then the percentage, and neither step can go below 5 percent of
// what entered it. With 100 damage, 30 defence and 0.2 reduction, 70 is left and then 56. With 200
// defence the first step keeps 5 and the second rounds to 4. Negative input counts as 0 and stays
// 0.
int64_t EnemyPlayerClone::mitigate(int64_t amount) const {
    const int64_t raw = std::max<int64_t>(0, amount);
    const int64_t a = std::max<int64_t>({raw - _defence, ceil5(raw), 0});
    const double r = std::clamp(_equip_damage_reduction + _skill_damage_reduction, 0.0, MAX_DAMAGE_REDUCTION);
    if (r <= 0.0) return a;
    return std::max<int64_t>(std::llround(double(a) * (1.0 - r)), ceil5(a));
}

// The defences answer in a fixed order: invincibility refuses the hit, the aegis shield absorbs
// it, holy turns a deadly one into a revival, and only what gets past them reaches
// Enemy::take_damage.
void EnemyPlayerClone::take_damage(int64_t amount, bool is_critical) {
    if (!is_damageable()) return;
    const int64_t dealt = mitigate(amount);
    // The shield takes the whole hit whatever its size, and its recharge starts from zero. The
    // short invincibility keeps the next blow from landing on the now unshielded clone at once.
    if (_affix_shield_active) {
        _affix_shield_active = false;
        _affix_aegis_timer = 0.0;
        if (_shield_visual != nullptr) _shield_visual->set_visible(false);
        start_invincibility(HIT_INVINCIBLE_SEC);
        return;
    }
    if (dealt <= 0) return;
    const int64_t before = health_component ? health_component->get_current_health() : 0;
    // Works once per collected profile, when the reduced damage would use up all remaining health:
    // at 40 health, 40 triggers it and 39 does not. Without a health component before is 0, so the
    // block that dereferences it is never entered.
    if (_affix_has_holy && !_affix_holy_consumed && before > 0 && dealt >= before) {
        _affix_holy_consumed = true;
        const int64_t max_hp = health_component->get_max_health();
        // At least 1, so a tiny or zero ratio cannot leave the revived clone at no health. A
        // maximum of 250 with a ratio of 0.3 gives 75.
        const int64_t revived =
            std::max<int64_t>(1, std::llround(double(max_hp) * std::clamp(_affix_holy_revive_ratio, 0.0, 1.0)));
        health_component->set_current_health(revived);
        if (health_bar != nullptr) health_bar->change_value(double(revived));
        start_invincibility(_affix_holy_invincible_sec);
        // The effect stays until _tick_invincibility sees the invincibility run out, and is freed
        // there.
        if (_rebirth_visual == nullptr) _rebirth_visual = make_child<RebirthEffect>();
        return;
    }
    // The base call may end in this clone being freed, so the id is kept in a local and checked
    // before any member is touched again.
    const ObjectID id = get_instance_id();
    Enemy::take_damage(dealt, is_critical);
    if (!ObjectDB::is_valid(id)) return;
    if (health_component != nullptr && health_component->get_current_health() > 0)
        start_invincibility(HIT_INVINCIBLE_SEC);
}

// Healing never brings back the dead: at zero health the call does nothing. The sum is capped at
// maximum health, and the bar is updated here because the health is set directly.
void EnemyPlayerClone::heal(int64_t amount) {
    if (amount <= 0 || health_component == nullptr || health_component->get_current_health() <= 0) return;
    const int64_t hp = std::min(health_component->get_max_health(), health_component->get_current_health() + amount);
    health_component->set_current_health(hp);
    if (health_bar != nullptr) health_bar->change_value(double(hp));
}

// Only a longer protection replaces the running one. With 3 seconds left, a call for 0.5 changes
// nothing; with 0.2 left, it sets the time to 0.5 and starts the blink afresh. The negated
// comparison also turns away NaN.
void EnemyPlayerClone::start_invincibility(double seconds) {
    if (!(seconds > 0.0)) return;
    if (_invincibility_remaining_sec >= seconds) return;
    _invincibility_remaining_sec = seconds;
    _invincibility_total_sec = seconds;
    _invincibility_elapsed = 0.0;
    can_take_damage = false;
    if (visuals != nullptr) visuals->set_self_modulate(Color(1, 1, 1, 1));
}

// Counts the protection down and draws the blink. This is where can_take_damage comes back, so the
// clone stays untouchable if the ticking stops midway.
void EnemyPlayerClone::_tick_invincibility(double delta) {
    if (_invincibility_remaining_sec <= 0.0) return;
    _invincibility_remaining_sec -= delta;
    _invincibility_elapsed += delta;
    if (_invincibility_remaining_sec <= 0.0) {
        _invincibility_remaining_sec = 0.0;
        _invincibility_total_sec = 0.0;
        can_take_damage = true;
        if (visuals != nullptr) visuals->set_self_modulate(Color(1, 1, 1, 1));
        if (_rebirth_visual != nullptr) {
            _rebirth_visual->queue_free();
            _rebirth_visual = nullptr;
        }
        return;
    }
    // The total length picks the pattern, not the time left, so the blink does not change its
    // rhythm partway through.
    const bool long_one = _invincibility_total_sec >= 2.0;
    const double period = long_one ? 0.24 : 0.16, half = period * 0.5;
    const double p = std::fmod(_invincibility_elapsed, period);
    // A triangle wave from 0 up to 1 and back within each period. In the short pattern the half is
    // 0.08 seconds: elapsed 0.04 gives alpha 0.75, 0.08 gives the lowest, 0.5, and 0.16 is opaque
    // again. The long pattern sinks to 0.35.
    const double w = p < half ? p / half : (period - p) / half;
    const float alpha = float(1.0 - (long_one ? 0.65 : 0.5) * w);
    if (visuals != nullptr) visuals->set_self_modulate(Color(1, 1, 1, alpha));
}

// Held weakly, so remembering an attacker does not keep it alive. A null or dying one leaves the
// earlier attacker in place.
void EnemyPlayerClone::set_last_mirror_attacker(Node* attacker) {
    if (live(attacker)) _last_mirror_attacker = WeakRef<Node>(attacker);
}

// Thorns answer the player's own hits (and the player's field effects), never a hit made in a weapon skill.
void EnemyPlayerClone::notify_damaged_by_player(int64_t dealt, Node* player) {
    if (dealt <= 0) return;
    // Noted before the thorns conditions, so the attacker is remembered even when nothing is
    // reflected.
    set_last_mirror_attacker(player);
    if (!live(player) || EquipAffixEffects::should_suppress_thorns_for_weapon_skill(player)) return;
    if (!(_affix_thorns_ratio > 0.0)) return;
    const int64_t damage = ThornsEffectVfx::compute_reflect_damage(dealt, _affix_thorns_ratio);
    Vector2 centre = ThornsEffectVfx::resolve_attacker_world_pos(player);
    // A position of about zero is taken as not found, and the effect then plays at the clone's
    // current target if there is one.
    if (centre.is_zero_approx())
        if (Node2D* t = get_player()) centre = t->get_global_position();
    // The player is looked up again by id after the effect has started, so the damage goes only to
    // an object that still exists. A node that is not a PlayerBody gets the effect without the
    // damage.
    const ObjectID attacker_id = player->get_instance_id();
    ThornsEffectVfx::play_at(centre, this);
    if (auto* body = dynamic_cast<PlayerBody*>(ObjectDB::get_instance(attacker_id)))
        body->take_damage(damage, ThornsEffectVfx::PLAYER_INVINCIBLE_SEC, false, this);
}

// Skill lifesteal plus the weapon's blood-drink, at most everything; weapons of limited combat bonuses
// (the gatling, the electric pickaxe) then drink half.
double EnemyPlayerClone::get_combat_lifesteal_ratio() const {
    // A skill value that is not finite counts as none, since a NaN would otherwise spread through
    // the sums below.
    double ratio = std::clamp(std::isfinite(_skill_lifesteal_percent) ? _skill_lifesteal_percent : 0.0, 0.0, 1.0);
    if (_loadout_weapon && _loadout_weapon->affix_id == "blood_drink")
        ratio += ToolAffix::get_legendary_blood_drink_ratio(std::max(1.0, _loadout_weapon->get_affix_power()));
    // The cap comes before the scaling, so a limited weapon drinks its share of the capped ratio
    // and not of the raw sum.
    ratio = std::min(ratio, ToolAffix::LEGENDARY_BLOOD_DRINK_MAX_RATIO);
    if (_loadout_weapon && _loadout_weapon->has_limited_combat_bonus_efficiency())
        ratio = ItemDataTool::scale_gatling_lifesteal_efficiency(ratio);
    return ratio;
}

void EnemyPlayerClone::apply_attack_lifesteal_from_player_hit(int64_t dealt) {
    if (dealt <= 0 || health_component == nullptr || health_component->get_current_health() <= 0) return;
    const double ratio = get_combat_lifesteal_ratio();
    if (!(ratio > 0.0)) return;
    // Fractions are dropped, not saved up: 15 damage at 0.1 heals 1, while 9 damage heals nothing.
    const double amount = std::floor(double(dealt) * ratio);
    // The limit lies just under the largest int64_t, so the cast back from double stays defined.
    if (amount >= 1.0) heal(int64_t(std::min(amount, 9.0e18)));
}

// For the hostile side: the target is always the player from get_player(), and without a loadout
// weapon there are no affixes to apply.
void EnemyPlayerClone::apply_weapon_hit_affixes_on_player(int64_t dealt, Vector2 hit_position, Node* staff_projectile) {
    Node2D* target = get_player();
    if (dealt <= 0 || !live(target) || !_loadout_weapon) return;
    if (WeaponAffixEffects* effects = affix_effects(this))
        effects->apply_defender_weapon_hit_effects(this, target, dealt, hit_position, staff_projectile);
}

// For a justice summon striking other enemies; any other clone leaves at the first check.
void EnemyPlayerClone::apply_weapon_hit_affixes_on_enemy(Node* target, int64_t dealt, Vector2 hit_position,
                                                         Node* staff_projectile, bool staff_exclusive) {
    if (dealt <= 0 || !is_justice_summon() || !live(target)) return;
    // A clone that is not a justice summon remembers who struck it. This stands before the weapon
    // check, so a summon without a weapon is noted as well.
    if (auto* mirror = dynamic_cast<EnemyPlayerClone*>(target); mirror != nullptr && !mirror->is_justice_summon())
        mirror->set_last_mirror_attacker(this);
    if (!_loadout_weapon) return;
    if (WeaponAffixEffects* effects = affix_effects(this))
        effects->apply_ally_summon_weapon_hit_effects(this, target, dealt, hit_position, staff_projectile,
                                                      staff_exclusive);
}

// Everything is put back to its default first, so a second call starts clean and a missing profile
// leaves the clone without affixes. Worn pieces are read next and boss-set grants last, an order
// that matters because the first source of an affix wins.
void EnemyPlayerClone::_collect_equip_affixes_from_profile() {
    _equip_damage_reduction = 0.0;
    _affix_has_aegis = false;
    _affix_aegis_cooldown_sec = EquipAffix::LEGENDARY_AEGIS_COOLDOWN_SEC;
    _affix_shield_active = false;
    _affix_aegis_timer = 0.0;
    _affix_undying_regen = 0.0;
    _affix_undying_timer = 0.0;
    _affix_thorns_ratio = 0.0;
    _affix_has_holy = false;
    _affix_holy_consumed = false;
    _affix_holy_revive_ratio = EquipAffix::LEGENDARY_HOLY_REVIVE_HP_RATIO;
    _affix_holy_invincible_sec = EquipAffix::LEGENDARY_HOLY_INVINCIBLE_SEC;
    _affix_has_poise = false;
    _affix_poise_duration_sec = EquipAffix::LEGENDARY_POISE_DURATION_SEC;
    _affix_poise_cooldown_sec = EquipAffix::LEGENDARY_POISE_COOLDOWN_SEC;
    _affix_poise_active = false;
    _affix_poise_attack_ready = true;
    _affix_poise_cooldown_timer = 0.0;
    _affix_poise_active_timer = 0.0;
    _boss_set_venom_power_mult = 0.0;
    if (!_profile) return;

    // Takes each affix once: a later piece or grant with the same id neither stacks nor replaces
    // it, even if stronger. Power is raised to at least 1, and a value that is not finite counts
    // as 1. Ids not named here are ignored.
    const auto take = [this](const std::string& id, double power) {
        power = std::max(1.0, std::isfinite(power) ? power : 1.0);
        if (id == "aegis" && !_affix_has_aegis) {
            _affix_has_aegis = true;
            _affix_aegis_cooldown_sec = EquipAffix::get_legendary_aegis_cooldown_sec(power);
        } else if (id == "undying" && _affix_undying_regen <= 0.0) {
            _affix_undying_regen = EquipAffix::get_legendary_undying_regen_amount(power);
        } else if (id == "thorns" && _affix_thorns_ratio <= 0.0) {
            _affix_thorns_ratio = EquipAffix::get_legendary_thorns_reflect_ratio(power);
        } else if (id == "holy" && !_affix_has_holy) {
            _affix_has_holy = true;
            _affix_holy_revive_ratio = EquipAffix::get_legendary_holy_revive_hp_ratio(power);
            _affix_holy_invincible_sec = EquipAffix::get_legendary_holy_invincible_sec(power);
        } else if (id == "poise" && !_affix_has_poise) {
            _affix_has_poise = true;
            _affix_poise_duration_sec = EquipAffix::get_legendary_poise_duration_sec(power);
            _affix_poise_cooldown_sec = EquipAffix::get_legendary_poise_cooldown_sec(power);
        }
    };
    for (const Json& entry : _profile->defender_equip_slots) {
        if (entry.is_null()) continue;
        auto piece = ItemDisplay::resolve_equip(ItemPersistence::deserialize_item(entry));
        if (!piece) continue;
        // Reductions of the pieces add up and are limited only after the set's share has joined:
        // 0.1, 0.15 and 0.05 make 0.3.
        const double dr = piece->get_equip_damage_reduction();
        if (std::isfinite(dr)) _equip_damage_reduction += dr;
        if (!piece->affix_id.empty()) take(piece->affix_id, piece->get_affix_power());
    }
    // The set's reduction comes from the profile's stored stats, not from the catalog bonuses read
    // below; a missing or unusable entry counts as 0.
    double set_dr = 0.0;
    if (_profile->defender_stats.is_object()) {
        auto it = _profile->defender_stats.find("boss_set_damage_reduction_percent");
        if (it != _profile->defender_stats.end() && it->is_number() && std::isfinite(it->get<double>()))
            set_dr = it->get<double>();
    }
    _equip_damage_reduction = std::clamp(_equip_damage_reduction + set_dr, 0.0, MAX_DAMAGE_REDUCTION);
    const BossSetCatalog::Bonus sets =
        BossSetCatalog::get_merged_active_bonuses_from_equip_slots(_profile->defender_equip_slots);
    for (const auto& grant : sets.granted_affixes) {
        // Venom is kept apart from the other affixes and the strongest grant counts: multipliers
        // of 1.5 and 2 leave 2. Zero means no venom, and a grant gives at least 1.
        if (grant.affix_id == "venom")
            _boss_set_venom_power_mult = std::max(_boss_set_venom_power_mult, std::max(1.0, grant.power_mult));
        else
            take(grant.affix_id, grant.power_mult);
    }
    // The clone starts with its shield up instead of waiting out a cooldown. An existing visual is
    // used again, so collecting twice does not add a second one.
    if (_affix_has_aegis) {
        _affix_shield_active = true;
        if (_shield_visual == nullptr) _shield_visual = make_child<ShieldEffect>();
        _shield_visual->set_visible(true);
    }
}

// Poise goes from ready to active to cooling down and back to ready. An attack makes only the
// first step; _tick_effects makes the others.
void EnemyPlayerClone::_affix_try_trigger_poise_on_attack() {
    if (!_affix_has_poise) return;
    // Every attack while poise lasts puts the outline on again, so parts of the body made since (a gear
    // visual swapped in) carry it too.
    if (_affix_poise_active) {
        _set_poise_outline(true);
        return;
    }
    if (!_affix_poise_attack_ready) return;
    _affix_poise_active = true;
    // Stays false through the active time and the cooldown after it. With a duration of 3 and a
    // cooldown of 10, the next poise can start 13 seconds after this one did.
    _affix_poise_attack_ready = false;
    _affix_poise_active_timer = _affix_poise_duration_sec;
    _affix_poise_cooldown_timer = 0.0;
    _set_poise_outline(true);
}

// Nothing recharges or heals once the clone is dead or out of health, so regeneration cannot undo
// a death.
void EnemyPlayerClone::_tick_effects(double delta) {
    if (active_state == State::DEAD || health_component == nullptr || health_component->get_current_health() <= 0)
        return;
    // The recharge counts only while the shield is down; take_damage set the timer to zero when it
    // broke.
    if (_affix_has_aegis && !_affix_shield_active) {
        _affix_aegis_timer += delta;
        if (_affix_aegis_timer >= _affix_aegis_cooldown_sec) {
            _affix_aegis_timer = 0.0;
            _affix_shield_active = true;
        }
    }
    if (_shield_visual != nullptr) _shield_visual->set_visible(_affix_shield_active);
    // Regeneration (undying and the skill tree's) heals once a second, at least 1; the timer rests at full health.
    const double regen = _affix_undying_regen + (std::isfinite(_skill_health_regen) ? _skill_health_regen : 0.0);
    if (regen > 0.0) {
        if (health_component->get_current_health() >= health_component->get_max_health()) {
            _affix_undying_timer = 0.0;
        } else {
            _affix_undying_timer += delta;
            // A loop, so a long frame pays out each interval it covers and the remainder carries
            // over: with one-second intervals, 2.5 seconds heal twice and keep 0.5.
            while (_affix_undying_timer >= EquipAffix::LEGENDARY_UNDYING_REGEN_INTERVAL_SEC) {
                _affix_undying_timer -= EquipAffix::LEGENDARY_UNDYING_REGEN_INTERVAL_SEC;
                // Small amounts are lifted to 1, since 0.3 would round to 0 and heal nothing.
                heal(std::max<int64_t>(1, std::llround(std::min(regen, 9.0e18))));
            }
        }
    }
    // The cooldown sits in the other branch, so it begins to count on the tick after poise has
    // ended and never overlaps it.
    if (_affix_poise_active) {
        _affix_poise_active_timer -= delta;
        if (_affix_poise_active_timer <= 0.0) {
            _affix_poise_active = false;
            _affix_poise_active_timer = 0.0;
            _affix_poise_cooldown_timer = 0.0;
            _set_poise_outline(false);
        }
    } else if (_affix_has_poise && !_affix_poise_attack_ready) {
        _affix_poise_cooldown_timer += delta;
        if (_affix_poise_cooldown_timer >= _affix_poise_cooldown_sec) {
            _affix_poise_cooldown_timer = 0.0;
            _affix_poise_attack_ready = true;
        }
    }
}
