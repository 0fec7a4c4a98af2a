// EnemyPlayerClone's side of the hits it takes and deals: armour and reduction, the invincibility after a
// hit and its blink, the legendary armour affixes it wears (aegis, undying, thorns, holy, poise), the
// boss-set grants and venom, and lifesteal.
#include <algorithm>
#include <cmath>

#include "engine/core/object.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/equip/boss_set_catalog.hpp"
#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/scenes/effects/sheet_effect.hpp"
#include "src/scenes/entities/enemies/enemy_player_clone/enemy_player_clone.hpp"
#include "src/scenes/entities/player/player_body.hpp"

namespace {
int64_t ceil5(int64_t v) { return int64_t(std::ceil(double(v) * 0.05)); }
} // namespace

bool EnemyPlayerClone::is_damageable() const { return can_take_damage && Enemy::is_damageable(); }

int64_t EnemyPlayerClone::mitigate(int64_t amount) const {
    const int64_t raw = std::max<int64_t>(0, amount);
    const int64_t a = std::max<int64_t>({raw - _defence, ceil5(raw), 0});
    const double r = std::clamp(_equip_damage_reduction + _skill_damage_reduction, 0.0, MAX_DAMAGE_REDUCTION);
    if (r <= 0.0) return a;
    return std::max<int64_t>(std::llround(double(a) * (1.0 - r)), ceil5(a));
}

void EnemyPlayerClone::take_damage(int64_t amount, bool is_critical) {
    if (!is_damageable()) return;
    const int64_t dealt = mitigate(amount);
    if (_affix_shield_active) {
        _affix_shield_active = false;
        _affix_aegis_timer = 0.0;
        if (_shield_visual != nullptr) _shield_visual->set_visible(false);
        start_invincibility(HIT_INVINCIBLE_SEC);
        return;
    }
    if (dealt <= 0) return;
    const int64_t before = health_component ? health_component->get_current_health() : 0;
    if (_affix_has_holy && !_affix_holy_consumed && before > 0 && dealt >= before) {
        _affix_holy_consumed = true;
        const int64_t max_hp = health_component->get_max_health();
        const int64_t revived =
            std::max<int64_t>(1, std::llround(double(max_hp) * std::clamp(_affix_holy_revive_ratio, 0.0, 1.0)));
        health_component->set_current_health(revived);
        if (health_bar != nullptr) health_bar->change_value(double(revived));
        start_invincibility(_affix_holy_invincible_sec);
        if (_rebirth_visual == nullptr) _rebirth_visual = make_child<RebirthEffect>();
        return;
    }
    _recent_hit_timer = 0.6;
    const ObjectID id = get_instance_id();
    Enemy::take_damage(dealt, is_critical);
    if (!ObjectDB::is_valid(id)) return;
    if (health_component != nullptr && health_component->get_current_health() > 0)
        start_invincibility(HIT_INVINCIBLE_SEC);
}

void EnemyPlayerClone::switch_state(State to_state) {
    // Poise and a roll carry the clone through a hit.
    if (to_state == State::HURT && (_affix_poise_active || _is_rolling)) return;
    EnemyNormal::switch_state(to_state);
}

void EnemyPlayerClone::heal(int64_t amount) {
    if (amount <= 0 || health_component == nullptr || health_component->get_current_health() <= 0) return;
    const int64_t hp = std::min(health_component->get_max_health(), health_component->get_current_health() + amount);
    health_component->set_current_health(hp);
    if (health_bar != nullptr) health_bar->change_value(double(hp));
}

void EnemyPlayerClone::start_invincibility(double seconds) {
    if (!(seconds > 0.0)) return;
    if (_invincibility_remaining_sec >= seconds) return;
    _invincibility_remaining_sec = seconds;
    _invincibility_total_sec = seconds;
    _invincibility_elapsed = 0.0;
    can_take_damage = false;
    if (visuals != nullptr) visuals->set_self_modulate(Color(1, 1, 1, 1));
}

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
    const bool long_one = _invincibility_total_sec >= 2.0;
    const double period = long_one ? 0.24 : 0.16, half = period * 0.5;
    const double p = std::fmod(_invincibility_elapsed, period);
    const double w = p < half ? p / half : (period - p) / half;
    const float alpha = float(1.0 - (long_one ? 0.65 : 0.5) * w);
    if (visuals != nullptr) visuals->set_self_modulate(Color(1, 1, 1, alpha));
}

void EnemyPlayerClone::notify_damaged_by_player(int64_t dealt, Node* player) {
    set_last_mirror_attacker(player);
    if (dealt <= 0 || _affix_thorns_ratio <= 0.0) return;
    // Thorns send the hit back to the player who struck.
    if (auto* body = dynamic_cast<PlayerBody*>(player); body != nullptr && is_instance_valid(body))
        body->take_damage(std::max<int64_t>(1, int64_t(std::floor(double(dealt) * _affix_thorns_ratio))), 0.0, false,
                          this);
}

double EnemyPlayerClone::get_combat_lifesteal_ratio() const { return std::max(0.0, _skill_lifesteal_percent); }

void EnemyPlayerClone::apply_attack_lifesteal_from_player_hit(int64_t dealt) {
    if (dealt <= 0) return;
    const double ratio = get_combat_lifesteal_ratio();
    if (ratio <= 0.0) return;
    heal(std::max<int64_t>(1, std::llround(double(dealt) * ratio)));
}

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
        const double dr = piece->get_equip_damage_reduction();
        if (std::isfinite(dr)) _equip_damage_reduction += dr;
        if (!piece->affix_id.empty()) take(piece->affix_id, piece->get_affix_power());
    }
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
        if (grant.affix_id == "venom")
            _boss_set_venom_power_mult = std::max(_boss_set_venom_power_mult, std::max(1.0, grant.power_mult));
        else
            take(grant.affix_id, grant.power_mult);
    }
    if (_affix_has_aegis) {
        _affix_shield_active = true;
        if (_shield_visual == nullptr) _shield_visual = make_child<ShieldEffect>();
        _shield_visual->set_visible(true);
    }
}

void EnemyPlayerClone::_affix_try_trigger_poise_on_attack() {
    if (!_affix_has_poise || _affix_poise_active || !_affix_poise_attack_ready) return;
    _affix_poise_active = true;
    _affix_poise_attack_ready = false;
    _affix_poise_active_timer = _affix_poise_duration_sec;
    _affix_poise_cooldown_timer = 0.0;
    _set_poise_outline(true);
}

void EnemyPlayerClone::_tick_effects(double delta) {
    if (active_state == State::DEAD || health_component == nullptr || health_component->get_current_health() <= 0)
        return;
    if (_affix_has_aegis && !_affix_shield_active) {
        _affix_aegis_timer += delta;
        if (_affix_aegis_timer >= _affix_aegis_cooldown_sec) {
            _affix_aegis_timer = 0.0;
            _affix_shield_active = true;
        }
    }
    if (_shield_visual != nullptr) _shield_visual->set_visible(_affix_shield_active);
    if (_affix_undying_regen > 0.0) {
        _affix_undying_timer += delta;
        while (_affix_undying_timer >= EquipAffix::LEGENDARY_UNDYING_REGEN_INTERVAL_SEC) {
            _affix_undying_timer -= EquipAffix::LEGENDARY_UNDYING_REGEN_INTERVAL_SEC;
            heal(std::max<int64_t>(1, std::llround(_affix_undying_regen)));
        }
    }
    if (_skill_health_regen > 0.0) {
        _regen_accum += _skill_health_regen * delta;
        if (_regen_accum >= 1.0) {
            const int64_t whole = int64_t(_regen_accum);
            _regen_accum -= double(whole);
            heal(whole);
        }
    }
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
