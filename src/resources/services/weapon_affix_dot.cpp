// WeaponAffixEffects, damage over time: poison stacks and burns on enemies and on player bodies.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/scene/node2d.hpp"
#include "src/components/combat_links.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/components/health_component.hpp"
#include "src/components/player_buff_component.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/effects/burn_debuff/burn_debuff_vfx.hpp"
#include "src/scenes/effects/poison_debuff/poison_debuff_vfx.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_affix_links.hpp"

namespace {

HealthComponent* health_of_target(Node* target) {
    if (auto* enemy = dynamic_cast<Enemy*>(target); enemy != nullptr && enemy->health_component != nullptr)
        return enemy->health_component;
    if (auto* player = dynamic_cast<Player*>(target); player != nullptr && player->health_component != nullptr)
        return player->health_component;
    return dynamic_cast<HealthComponent*>(target->find_child("HealthComponent", false));
}

HealthComponent* live_health(ObjectID id) { return dynamic_cast<HealthComponent*>(ObjectDB::get_instance(id)); }

int64_t round_half_away(double x) { return int64_t(std::llround(x)); }

template <class T>
T* live(ObjectID id) {
    return dynamic_cast<T*>(ObjectDB::get_instance(id));
}

std::string format_int(const char* key, int64_t value) {
    char text[160];
    std::snprintf(text, sizeof text, LocaleManager::tr(key).c_str(), static_cast<int>(value));
    return text;
}

} // namespace

// ------------------------------------------------------------------------------------------ tables

WeaponAffixEffects::DotEntry& WeaponAffixEffects::_enemy_entry(Node* enemy) {
    const ObjectID id = enemy->get_instance_id();
    for (DotEntry& e : _dot_enemies)
        if (!e.dropped && e.target == id) return e;
    DotEntry fresh;
    fresh.target = id;
    if (HealthComponent* h = health_of_target(enemy)) fresh.health = h->get_instance_id();
    _dot_enemies.push_back(fresh);
    return _dot_enemies.back();
}

WeaponAffixEffects::DotEntry& WeaponAffixEffects::_player_entry(Node* player) {
    const ObjectID id = player->get_instance_id();
    for (DotEntry& e : _dot_players)
        if (!e.dropped && e.target == id) return e;
    DotEntry fresh;
    fresh.target = id;
    if (HealthComponent* h = health_of_target(player)) fresh.health = h->get_instance_id();
    _dot_players.push_back(fresh);
    return _dot_players.back();
}

const WeaponAffixEffects::DotEntry* WeaponAffixEffects::find_enemy_dot(const Node* enemy) const {
    if (enemy == nullptr) return nullptr;
    for (const DotEntry& e : _dot_enemies)
        if (!e.dropped && e.target == enemy->get_instance_id()) return &e;
    return nullptr;
}

const WeaponAffixEffects::DotEntry* WeaponAffixEffects::find_player_dot(const Node* player) const {
    if (player == nullptr) return nullptr;
    for (const DotEntry& e : _dot_players)
        if (!e.dropped && e.target == player->get_instance_id()) return &e;
    return nullptr;
}

size_t WeaponAffixEffects::get_enemy_dot_count() const {
    return size_t(
        std::count_if(_dot_enemies.begin(), _dot_enemies.end(), [](const DotEntry& e) { return !e.dropped; }));
}

size_t WeaponAffixEffects::get_player_dot_count() const {
    return size_t(
        std::count_if(_dot_players.begin(), _dot_players.end(), [](const DotEntry& e) { return !e.dropped; }));
}

// ------------------------------------------------------------------------------------------ enemies

void WeaponAffixEffects::_apply_venom(Node* enemy, double power) {
    if (enemy == nullptr || !ObjectDB::is_valid(enemy->get_instance_id())) return;
    DotEntry& e = _enemy_entry(enemy);
    const bool was_poisoned = e.poison_timer > 0.0;
    const double duration = ToolAffix::get_legendary_poison_duration(power);
    const int64_t per_stack = round_half_away(ToolAffix::get_legendary_poison_stack_damage(power));
    e.poison_stacks = std::min<int64_t>(e.poison_stacks + 1, ToolAffix::LEGENDARY_POISON_MAX_STACKS);
    e.poison_tick_damage = e.poison_stacks * per_stack;
    e.poison_timer = duration;
    e.poison_ticks_done = 0;
    if (!was_poisoned) e.poison_accum = 0.0;
    e.poison_total_ticks = duration / POISON_TICK_INTERVAL;
    PoisonDebuffVfx::attach(enemy, AFFIX_POISON_NODE_NAME);
}

void WeaponAffixEffects::_apply_flame(Node* enemy, double power) {
    if (enemy == nullptr || !ObjectDB::is_valid(enemy->get_instance_id())) return;
    DotEntry& e = _enemy_entry(enemy);
    const bool was_burning = e.burn_timer > 0.0;
    const double duration = ToolAffix::get_legendary_burn_duration(power);
    e.burn_timer = duration;
    e.burn_ticks_done = 0;
    if (!was_burning) e.burn_accum = 0.0;
    e.burn_tick_damage = round_half_away(ToolAffix::get_legendary_burn_tick_damage(power));
    e.burn_total_ticks = duration / BURN_TICK_INTERVAL;
    BurnDebuffVfx::attach(enemy, AFFIX_BURN_NODE_NAME);
}

void WeaponAffixEffects::update_damage_over_time(double delta) {
    _update_enemies(delta);
    _update_players(delta);
}

void WeaponAffixEffects::_update_enemies(double delta) {
    const size_t count = _dot_enemies.size();
    for (size_t i = 0; i < count; ++i) {
        if (_dot_enemies[i].dropped) continue;
        const ObjectID target_id = _dot_enemies[i].target;
        const ObjectID health_id = _dot_enemies[i].health;
        auto drop = [&](size_t at) {
            if (Node* host = live<Node>(target_id)) {
                PoisonDebuffVfx::remove(host, AFFIX_POISON_NODE_NAME);
                BurnDebuffVfx::remove(host, AFFIX_BURN_NODE_NAME);
            }
            _dot_enemies[at].dropped = true;
        };
        Node* target = live<Node>(target_id);
        HealthComponent* health = live_health(health_id);
        if (target == nullptr || !target->is_inside_tree() || health == nullptr || health->get_current_health() <= 0) {
            drop(i);
            continue;
        }
        auto alive_now = [&]() {
            HealthComponent* h = live_health(health_id);
            return live<Node>(target_id) != nullptr && h != nullptr && h->get_current_health() > 0;
        };
        bool died = false;
        if (_dot_enemies[i].poison_timer > 0.0) {
            _dot_enemies[i].poison_accum += delta;
            while (_dot_enemies[i].poison_accum >= POISON_TICK_INTERVAL) {
                _dot_enemies[i].poison_accum -= POISON_TICK_INTERVAL;
                _dot_enemies[i].poison_ticks_done += 1;
                if (!died) {
                    if (auto* t = dynamic_cast<CombatDamageTarget*>(live<Node>(target_id)))
                        t->take_damage(_dot_enemies[i].poison_tick_damage, false);
                    died = !alive_now();
                }
            }
            DotEntry& e = _dot_enemies[i];
            if (double(e.poison_ticks_done) >= e.poison_total_ticks) {
                e.poison_timer = 0.0;
                e.poison_stacks = 0;
                if (Node* host = live<Node>(target_id)) PoisonDebuffVfx::remove(host, AFFIX_POISON_NODE_NAME);
            }
        }
        if (!died && _dot_enemies[i].burn_timer > 0.0) {
            _dot_enemies[i].burn_accum += delta;
            while (_dot_enemies[i].burn_accum >= BURN_TICK_INTERVAL) {
                _dot_enemies[i].burn_accum -= BURN_TICK_INTERVAL;
                _dot_enemies[i].burn_ticks_done += 1;
                if (!died) {
                    if (auto* t = dynamic_cast<CombatDamageTarget*>(live<Node>(target_id)))
                        t->take_damage(_dot_enemies[i].burn_tick_damage, false);
                    died = !alive_now();
                }
            }
            DotEntry& e = _dot_enemies[i];
            if (double(e.burn_ticks_done) >= e.burn_total_ticks) {
                e.burn_timer = 0.0;
                if (Node* host = live<Node>(target_id)) BurnDebuffVfx::remove(host, AFFIX_BURN_NODE_NAME);
            }
        }
        if (_dot_enemies[i].poison_timer <= 0.0 && _dot_enemies[i].burn_timer <= 0.0) drop(i);
    }
    _dot_enemies.erase(
        std::remove_if(_dot_enemies.begin(), _dot_enemies.end(), [](const DotEntry& e) { return e.dropped; }),
        _dot_enemies.end());
}

// ------------------------------------------------------------------------------------------ players

void WeaponAffixEffects::apply_enemy_attack_poison_to_player(Node* player, double stack_damage, double duration,
                                                             int64_t max_stacks) {
    if (dynamic_cast<Player*>(player) == nullptr || !ObjectDB::is_valid(player->get_instance_id())) return;
    if (!std::isfinite(stack_damage) || stack_damage <= 0.0) return;
    DotEntry& e = _player_entry(player);
    const bool was_poisoned = e.poison_timer > 0.0;
    const int64_t per_stack = std::max<int64_t>(1, round_half_away(stack_damage));
    const int64_t cap = std::max<int64_t>(1, max_stacks);
    const double length = std::isfinite(duration) ? std::max(0.1, duration) : 10.0;
    e.poison_stacks = std::min(e.poison_stacks + 1, cap);
    e.poison_tick_damage = e.poison_stacks * per_stack;
    e.poison_timer = length;
    e.poison_ticks_done = 0;
    if (!was_poisoned) e.poison_accum = 0.0;
    e.poison_total_ticks = length / POISON_TICK_INTERVAL;
    PoisonDebuffVfx::attach(player, BOSS_POISON_NODE_NAME);
    _write_poison_debuff(player, e);
}

void WeaponAffixEffects::apply_enemy_attack_burn_to_player(Node* player, double tick_damage, double duration) {
    if (dynamic_cast<Player*>(player) == nullptr || !ObjectDB::is_valid(player->get_instance_id())) return;
    if (!std::isfinite(tick_damage) || tick_damage <= 0.0) return;
    DotEntry& e = _player_entry(player);
    const bool was_burning = e.burn_timer > 0.0;
    const double length = std::isfinite(duration) ? std::max(0.1, duration) : 3.0;
    e.burn_timer = length;
    e.burn_ticks_done = 0;
    if (!was_burning) e.burn_accum = 0.0;
    e.burn_tick_damage = std::max<int64_t>(1, round_half_away(tick_damage));
    e.burn_total_ticks = length / BURN_TICK_INTERVAL;
    e.boss_burn = true;
    BurnDebuffVfx::attach(player, PLAYER_AFFIX_BURN_NODE_NAME);
    _write_boss_burn_debuff(player, e);
}

void WeaponAffixEffects::apply_weapon_burn_to_player(Node* player, double power_mult) {
    if (dynamic_cast<Player*>(player) == nullptr || !ObjectDB::is_valid(player->get_instance_id())) return;
    if (!std::isfinite(power_mult) || power_mult <= 0.0) return;
    DotEntry& e = _player_entry(player);
    const bool was_burning = e.burn_timer > 0.0;
    const double duration = ToolAffix::get_legendary_burn_duration(power_mult);
    e.burn_timer = duration;
    e.burn_ticks_done = 0;
    if (!was_burning) e.burn_accum = 0.0;
    e.burn_tick_damage = round_half_away(ToolAffix::get_legendary_burn_tick_damage(power_mult));
    e.burn_total_ticks = duration / BURN_TICK_INTERVAL;
    BurnDebuffVfx::attach(player, PLAYER_AFFIX_BURN_NODE_NAME);
}

bool WeaponAffixEffects::is_player_boss_burn_active(Node* player) const {
    const DotEntry* e = find_player_dot(player);
    return e != nullptr && e->boss_burn && e->burn_timer > 0.0;
}

double WeaponAffixEffects::get_player_healing_mult(Node* player) const {
    return is_player_boss_burn_active(player) ? BOSS_BURN_HEALING_MULT : 1.0;
}

void WeaponAffixEffects::_write_poison_debuff(Node* player, const DotEntry& e) {
    auto* body = dynamic_cast<Player*>(player);
    if (body == nullptr || body->buff_component == nullptr) return;
    const std::string name =
        e.poison_stacks <= 1 ? LocaleManager::tr(POISON_NAME) : format_int(POISON_NAME_STACKED, e.poison_stacks);
    body->buff_component->apply_debuff(PLAYER_POISON_DEBUFF_ID, std::max(0.1, e.poison_timer), name,
                                       format_int(POISON_DESCRIPTION, e.poison_tick_damage), "", 1.0, 0.0, true);
}

void WeaponAffixEffects::_write_boss_burn_debuff(Node* player, const DotEntry& e) {
    auto* body = dynamic_cast<Player*>(player);
    if (body == nullptr || body->buff_component == nullptr) return;
    body->buff_component->apply_debuff(PLAYER_BOSS_BURN_DEBUFF_ID, std::max(0.1, e.burn_timer),
                                       LocaleManager::tr(BOSS_BURN_NAME),
                                       format_int(BOSS_BURN_DESCRIPTION, e.burn_tick_damage), "", 1.0, 0.0, true);
}

void WeaponAffixEffects::_take_player_off(DotEntry& e) {
    e.dropped = true;
    auto* body = live<Player>(e.target);
    if (body == nullptr) return;
    PoisonDebuffVfx::remove(body, BOSS_POISON_NODE_NAME);
    BurnDebuffVfx::remove(body, PLAYER_AFFIX_BURN_NODE_NAME);
    if (body->buff_component != nullptr) {
        body->buff_component->remove_debuff(PLAYER_POISON_DEBUFF_ID);
        if (e.boss_burn) body->buff_component->remove_debuff(PLAYER_BOSS_BURN_DEBUFF_ID);
    }
    e.boss_burn = false;
}

void WeaponAffixEffects::_apply_player_poison_tick(Node* player, int64_t amount) {
    auto* body = dynamic_cast<Player*>(player);
    if (amount <= 0 || body == nullptr || !body->can_take_damage) return;
    HealthComponent* health = body->health_component;
    if (health == nullptr || health->get_current_health() <= 0) return;
    if (PlayerArmourAffixHooks* armour = PlayerAffixLinks::armour_affixes())
        amount = armour->process_incoming_damage(body, amount);
    if (amount <= 0) return;
    const int64_t before = health->get_current_health();
    if (health->compute_damage_taken(amount) >= before) {
        if (PlayerArmourAffixHooks* armour = PlayerAffixLinks::armour_affixes();
            armour != nullptr && armour->try_holy_revive(body))
            return;
    }
    health->take_damage(amount);
    const int64_t lost = before - health->get_current_health();
    if (lost > 0 && ObjectDB::is_valid(body->get_instance_id())) {
        DamageFloaterUtil::spawn_poison_damage(body, body->damage_spawning_point, lost);
        body->change_health_bar_value(health->get_current_health());
    }
}

void WeaponAffixEffects::_apply_player_burn_tick(Node* player, int64_t amount) {
    auto* body = dynamic_cast<Player*>(player);
    if (amount <= 0 || body == nullptr || !body->can_take_damage) return;
    HealthComponent* health = body->health_component;
    if (health == nullptr || health->get_current_health() <= 0) return;
    if (PlayerArmourAffixHooks* armour = PlayerAffixLinks::armour_affixes())
        amount = armour->process_incoming_damage(body, amount);
    if (amount <= 0) return;
    const int64_t effective = std::min(health->compute_damage_taken(amount), health->get_current_health());
    body->take_damage(effective, PLAYER_BURN_INVINCIBLE_SEC, false, nullptr);
}

void WeaponAffixEffects::_update_players(double delta) {
    _updating_players = true;
    const size_t count = _dot_players.size();
    for (size_t i = 0; i < count; ++i) {
        if (_dot_players[i].dropped) continue;
        const ObjectID id = _dot_players[i].target;
        auto health_left = [&]() {
            auto* b = live<Player>(id);
            HealthComponent* h = b != nullptr ? b->health_component : nullptr;
            return h != nullptr ? h->get_current_health() : int64_t(0);
        };
        auto* body = live<Player>(id);
        if (body == nullptr || !body->is_inside_tree() || body->health_component == nullptr || health_left() <= 0) {
            _take_player_off(_dot_players[i]);
            continue;
        }
        bool gone = false;
        if (_dot_players[i].poison_timer > 0.0) {
            _dot_players[i].poison_accum += delta;
            while (_dot_players[i].poison_accum >= POISON_TICK_INTERVAL) {
                _dot_players[i].poison_accum -= POISON_TICK_INTERVAL;
                _dot_players[i].poison_ticks_done += 1;
                _apply_player_poison_tick(live<Player>(id), _dot_players[i].poison_tick_damage);
                if (health_left() <= 0) {
                    _take_player_off(_dot_players[i]);
                    gone = true;
                    break;
                }
            }
            if (gone) continue;
            DotEntry& e = _dot_players[i];
            if (double(e.poison_ticks_done) >= e.poison_total_ticks) {
                e.poison_timer = 0.0;
                e.poison_stacks = 0;
                if (auto* b = live<Player>(id)) {
                    PoisonDebuffVfx::remove(b, BOSS_POISON_NODE_NAME);
                    if (b->buff_component != nullptr) b->buff_component->remove_debuff(PLAYER_POISON_DEBUFF_ID);
                }
            }
        }
        if (_dot_players[i].burn_timer > 0.0) {
            _dot_players[i].burn_accum += delta;
            while (_dot_players[i].burn_accum >= BURN_TICK_INTERVAL) {
                _dot_players[i].burn_accum -= BURN_TICK_INTERVAL;
                _dot_players[i].burn_ticks_done += 1;
                _apply_player_burn_tick(live<Player>(id), _dot_players[i].burn_tick_damage);
                if (health_left() <= 0) {
                    _take_player_off(_dot_players[i]);
                    gone = true;
                    break;
                }
            }
            if (gone) continue;
            DotEntry& e = _dot_players[i];
            if (double(e.burn_ticks_done) >= e.burn_total_ticks) {
                e.burn_timer = 0.0;
                if (auto* b = live<Player>(id)) {
                    BurnDebuffVfx::remove(b, PLAYER_AFFIX_BURN_NODE_NAME);
                    if (e.boss_burn && b->buff_component != nullptr)
                        b->buff_component->remove_debuff(PLAYER_BOSS_BURN_DEBUFF_ID);
                }
                e.boss_burn = false;
            }
        }
        if (_dot_players[i].poison_timer <= 0.0 && _dot_players[i].burn_timer <= 0.0) _dot_players[i].dropped = true;
    }
    _updating_players = false;
    _dot_players.erase(
        std::remove_if(_dot_players.begin(), _dot_players.end(), [](const DotEntry& e) { return e.dropped; }),
        _dot_players.end());
}

void WeaponAffixEffects::clear_player_poison(Node* player) {
    if (player == nullptr) {
        for (DotEntry& e : _dot_players)
            if (!e.dropped) {
                // A freed body is only dropped: nothing is touched on it.
                e.boss_burn = true;
                _take_player_off(e);
            }
        if (!_updating_players) _dot_players.clear();
        return;
    }
    for (DotEntry& e : _dot_players)
        if (!e.dropped && e.target == player->get_instance_id()) e.dropped = true;
    // A tick that killed the player clears it from inside the update, which compacts the table itself.
    if (!_updating_players)
        _dot_players.erase(
            std::remove_if(_dot_players.begin(), _dot_players.end(), [](const DotEntry& e) { return e.dropped; }),
            _dot_players.end());
    auto* body = dynamic_cast<Player*>(player);
    if (body == nullptr) return;
    PoisonDebuffVfx::remove(body, BOSS_POISON_NODE_NAME);
    BurnDebuffVfx::remove(body, PLAYER_AFFIX_BURN_NODE_NAME);
    if (body->buff_component != nullptr) {
        body->buff_component->remove_debuff(PLAYER_POISON_DEBUFF_ID);
        body->buff_component->remove_debuff(PLAYER_BOSS_BURN_DEBUFF_ID);
    }
}
