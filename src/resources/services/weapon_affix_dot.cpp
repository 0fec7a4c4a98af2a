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

// The target must not be null. Enemies and players answer with their own health pointer; other
// nodes, or those whose pointer is null, are searched for a child by name, and the result may be
// null.
HealthComponent* health_of_target(Node* target) {
    if (auto* enemy = dynamic_cast<Enemy*>(target); enemy != nullptr && enemy->health_component != nullptr)
        return enemy->health_component;
    if (auto* player = dynamic_cast<Player*>(target); player != nullptr && player->health_component != nullptr)
        return player->health_component;
    return dynamic_cast<HealthComponent*>(target->find_child("HealthComponent", false));
}

// The table keeps ids instead of pointers, and each use looks the object up again, so one that has
// gone in the meantime shows up as null.
HealthComponent* live_health(ObjectID id) { return dynamic_cast<HealthComponent*>(ObjectDB::get_instance(id)); }

// Halves move away from zero: 2.5 becomes 3, and 2.4 becomes 2.
int64_t round_half_away(double x) { return int64_t(std::llround(x)); }

template <class T>
T* live(ObjectID id) {
    return dynamic_cast<T*>(ObjectDB::get_instance(id));
}

// The translated row is itself the printf format, so a row used here must take one int, which is
// why the value is narrowed. The result is cut at 159 bytes.
std::string format_int(const char* key, int64_t value) {
    char text[160];
    std::snprintf(text, sizeof text, LocaleManager::tr(key).c_str(), static_cast<int>(value));
    return text;
}

using DotEntry = WeaponAffixEffects::DotEntry;

// One kind of damage over time: its fields in an entry and its tick interval.
struct DotKind {
    // Pointers to members let restart and run_ticks serve both kinds; e.*kind.timer reads as
    // e.*(kind.timer). The timer holds the full duration and is not counted down by the ticks:
    // above 0 means the effect is running, and the tick count decides when it ends.
    double DotEntry::*timer;
    double DotEntry::*accum;
    int64_t DotEntry::*ticks_done;
    int64_t DotEntry::*tick_damage;
    double DotEntry::*total_ticks;
    double interval;
};

constexpr DotKind POISON{&DotEntry::poison_timer,       &DotEntry::poison_accum,
                         &DotEntry::poison_ticks_done,  &DotEntry::poison_tick_damage,
                         &DotEntry::poison_total_ticks, WeaponAffixEffects::POISON_TICK_INTERVAL};
constexpr DotKind BURN{&DotEntry::burn_timer,       &DotEntry::burn_accum,
                       &DotEntry::burn_ticks_done,  &DotEntry::burn_tick_damage,
                       &DotEntry::burn_total_ticks, WeaponAffixEffects::BURN_TICK_INTERVAL};

// (Re)starts an effect for `duration` seconds at `tick_damage` a tick: the tick count starts anew, and the
// time towards the next tick carries on while the effect was still running.
void restart(DotEntry& e, const DotKind& kind, double duration, int64_t tick_damage) {
    // Must be read before the timer is overwritten on the next line.
    const bool running = e.*kind.timer > 0.0;
    e.*kind.timer = duration;
    e.*kind.ticks_done = 0;
    // Keeping the accumulated time means that repeated hits cannot hold the next tick back: with
    // an interval of 1 second and 0.9 gathered, a new hit still leaves the tick 0.1 seconds away.
    if (!running) e.*kind.accum = 0.0;
    e.*kind.tick_damage = tick_damage;
    // Not rounded: a duration of 3.2 at an interval of 0.5 gives 6.4, so the effect ends with its
    // seventh tick.
    e.*kind.total_ticks = duration / kind.interval;
}

enum class Ticks { RUNNING, DONE, STOPPED };

// The ticks `delta` brings to the running effect `kind` of table[i]. The entry is looked up anew around
// every tick, as a tick's damage may add entries to the table. `deal(amount)` deals one tick and answers
// whether the loop goes on. Answers STOPPED when deal stopped it, DONE when every tick of the effect is
// done (the caller switches it off), else RUNNING.
template <class Deal>
Ticks run_ticks(std::vector<DotEntry>& table, size_t i, const DotKind& kind, double delta, Deal&& deal) {
    table[i].*kind.accum += delta;
    while (table[i].*kind.accum >= kind.interval) {
        // Time and count are both written before deal runs. If the tick's damage restarts the same
        // effect, restart's count of 0 stands and is not raised afterwards.
        table[i].*kind.accum -= kind.interval;
        table[i].*kind.ticks_done += 1;
        if (!deal(table[i].*kind.tick_damage)) return Ticks::STOPPED;
    }
    // A reference is held only from here on, when no further deal can make the table grow and move
    // its entries.
    const DotEntry& e = table[i];
    return double(e.*kind.ticks_done) >= e.*kind.total_ticks ? Ticks::DONE : Ticks::RUNNING;
}

// The live entry of `target` in `table`, made when there is none.
DotEntry& entry_of(std::vector<DotEntry>& table, Node* target) {
    // Dropped entries are passed over, so a target hit again after being dropped within the same
    // update gets a new entry. The returned reference holds only until the table next grows or is
    // compacted.
    const ObjectID id = target->get_instance_id();
    for (DotEntry& e : table)
        if (!e.dropped && e.target == id) return e;
    DotEntry fresh;
    fresh.target = id;
    if (HealthComponent* h = health_of_target(target)) fresh.health = h->get_instance_id();
    table.push_back(fresh);
    return table.back();
}

// The pointer leads into the table, so it must not be kept across a call that adds or erases
// entries.
const DotEntry* find_entry(const std::vector<DotEntry>& table, const Node* target) {
    if (target == nullptr) return nullptr;
    for (const DotEntry& e : table)
        if (!e.dropped && e.target == target->get_instance_id()) return &e;
    return nullptr;
}

// Dropped entries stay in the table until the update compacts it, so size() would count too many.
size_t live_count(const std::vector<DotEntry>& table) {
    return size_t(std::count_if(table.begin(), table.end(), [](const DotEntry& e) { return !e.dropped; }));
}

void erase_dropped(std::vector<DotEntry>& table) {
    table.erase(std::remove_if(table.begin(), table.end(), [](const DotEntry& e) { return e.dropped; }), table.end());
}

// The amount of one damage-over-time tick on a player body after its armour, or 0 when it takes none
// (no body, not damageable, already dead).
int64_t player_tick_amount(Player* body, int64_t amount) {
    // The armour hook is asked last, so it sees only ticks that can land. A result above 0 also
    // tells the caller that the body and its health component exist.
    if (amount <= 0 || body == nullptr || !body->can_take_damage) return 0;
    HealthComponent* health = body->health_component;
    if (health == nullptr || health->get_current_health() <= 0) return 0;
    if (PlayerArmourAffixHooks* armour = PlayerAffixLinks::armour_affixes())
        amount = armour->process_incoming_damage(body, amount);
    // Armour that takes off more than the tick holds gives 0, not healing.
    return std::max<int64_t>(0, amount);
}

} // namespace

// ------------------------------------------------------------------------------------------ tables

WeaponAffixEffects::DotEntry& WeaponAffixEffects::_enemy_entry(Node* enemy) { return entry_of(_dot_enemies, enemy); }

WeaponAffixEffects::DotEntry& WeaponAffixEffects::_player_entry(Node* player) { return entry_of(_dot_players, player); }

const WeaponAffixEffects::DotEntry* WeaponAffixEffects::find_enemy_dot(const Node* enemy) const {
    return find_entry(_dot_enemies, enemy);
}

const WeaponAffixEffects::DotEntry* WeaponAffixEffects::find_player_dot(const Node* player) const {
    return find_entry(_dot_players, player);
}

size_t WeaponAffixEffects::get_enemy_dot_count() const { return live_count(_dot_enemies); }

size_t WeaponAffixEffects::get_player_dot_count() const { return live_count(_dot_players); }

// ------------------------------------------------------------------------------------------ enemies

void WeaponAffixEffects::_apply_venom(Node* enemy, double power) {
    if (enemy == nullptr || !ObjectDB::is_valid(enemy->get_instance_id())) return;
    DotEntry& e = _enemy_entry(enemy);
    // Rounded per stack before multiplying: with 3.6 a stack, three stacks tick for 3 * 4 = 12,
    // not for 11.
    const int64_t per_stack = round_half_away(ToolAffix::get_legendary_poison_stack_damage(power));
    e.poison_stacks = std::min<int64_t>(e.poison_stacks + 1, ToolAffix::LEGENDARY_POISON_MAX_STACKS);
    // All stacks take on the strength of the latest hit, since the whole tick damage is worked out
    // again from its power. At the stack limit a hit still renews the duration.
    restart(e, POISON, ToolAffix::get_legendary_poison_duration(power), e.poison_stacks * per_stack);
    PoisonDebuffVfx::attach(enemy, AFFIX_POISON_NODE_NAME);
}

void WeaponAffixEffects::_apply_flame(Node* enemy, double power) {
    if (enemy == nullptr || !ObjectDB::is_valid(enemy->get_instance_id())) return;
    // Burns do not stack: a new hit replaces the damage and duration of the running one, even when
    // it is weaker.
    restart(_enemy_entry(enemy), BURN, ToolAffix::get_legendary_burn_duration(power),
            round_half_away(ToolAffix::get_legendary_burn_tick_damage(power)));
    BurnDebuffVfx::attach(enemy, AFFIX_BURN_NODE_NAME);
}

void WeaponAffixEffects::update_damage_over_time(double delta) {
    _update_enemies(delta);
    _update_players(delta);
}

void WeaponAffixEffects::_update_enemies(double delta) {
    // Ticks may append entries while the loop runs. Fixing the count leaves those for the next
    // update, and because entries are only marked here, never erased, index i keeps meaning the
    // same entry.
    const size_t count = _dot_enemies.size();
    for (size_t i = 0; i < count; ++i) {
        if (_dot_enemies[i].dropped) continue;
        // Copied out of the entry, because the lambdas below use the ids after ticks that may have
        // moved the table.
        const ObjectID target_id = _dot_enemies[i].target;
        const ObjectID health_id = _dot_enemies[i].health;
        auto drop = [&](size_t at) {
            if (Node* host = live<Node>(target_id)) {
                PoisonDebuffVfx::remove(host, AFFIX_POISON_NODE_NAME);
                BurnDebuffVfx::remove(host, AFFIX_BURN_NODE_NAME);
            }
            // Only marked; erase_dropped removes it after the loop.
            _dot_enemies[at].dropped = true;
        };
        Node* target = live<Node>(target_id);
        HealthComponent* health = live_health(health_id);
        // An enemy killed by something else, freed or taken out of the tree since the last update
        // loses its effects here, before a tick is dealt.
        if (target == nullptr || !target->is_inside_tree() || health == nullptr || health->get_current_health() <= 0) {
            drop(i);
            continue;
        }
        auto alive_now = [&]() {
            HealthComponent* h = live_health(health_id);
            return live<Node>(target_id) != nullptr && h != nullptr && h->get_current_health() > 0;
        };
        // The ticks of a kind that killed the enemy are still counted, dealing nothing; the burn is not run
        // after a poison tick killed it.
        bool died = false;
        // Answers true in both cases, so run_ticks does not report STOPPED for enemies and only
        // DONE needs handling below.
        auto deal = [&](int64_t amount) {
            if (died) return true;
            // A target that is not a CombatDamageTarget takes no damage, yet its ticks are still
            // counted and the effect runs out as usual.
            if (auto* t = dynamic_cast<CombatDamageTarget*>(live<Node>(target_id))) t->take_damage(amount, false);
            died = !alive_now();
            return true;
        };
        if (_dot_enemies[i].poison_timer > 0.0 && run_ticks(_dot_enemies, i, POISON, delta, deal) == Ticks::DONE) {
            _dot_enemies[i].poison_timer = 0.0;
            // The stacks end with the effect, so the next venom hit starts again at one.
            _dot_enemies[i].poison_stacks = 0;
            if (Node* host = live<Node>(target_id)) PoisonDebuffVfx::remove(host, AFFIX_POISON_NODE_NAME);
        }
        if (!died && _dot_enemies[i].burn_timer > 0.0 && run_ticks(_dot_enemies, i, BURN, delta, deal) == Ticks::DONE) {
            _dot_enemies[i].burn_timer = 0.0;
            if (Node* host = live<Node>(target_id)) BurnDebuffVfx::remove(host, AFFIX_BURN_NODE_NAME);
        }
        // An enemy killed by a tick while an effect still has time left is not dropped here; the
        // health check at the top of the loop does it on the next update.
        if (_dot_enemies[i].poison_timer <= 0.0 && _dot_enemies[i].burn_timer <= 0.0) drop(i);
    }
    erase_dropped(_dot_enemies);
}

// ------------------------------------------------------------------------------------------ players

void WeaponAffixEffects::apply_enemy_attack_poison_to_player(Node* player, double stack_damage, double duration,
                                                             int64_t max_stacks) {
    // The cast also turns a null player away, as dynamic_cast of null gives null.
    if (dynamic_cast<Player*>(player) == nullptr || !ObjectDB::is_valid(player->get_instance_id())) return;
    // NaN and infinity are refused before they can reach the rounding to an integer.
    if (!std::isfinite(stack_damage) || stack_damage <= 0.0) return;
    DotEntry& e = _player_entry(player);
    // Any accepted poison costs at least 1 a stack: 0.3 would round to 0 and is raised to 1.
    const int64_t per_stack = std::max<int64_t>(1, round_half_away(stack_damage));
    const int64_t cap = std::max<int64_t>(1, max_stacks);
    // Very short or negative durations become 0.1 seconds; one that is not finite becomes 10, as
    // it would leave the tick total without a usable value.
    const double length = std::isfinite(duration) ? std::max(0.1, duration) : 10.0;
    // With 2 stacks, a cap of 3 and 4 damage a stack, this hit gives 3 stacks and a tick of 12;
    // the next one stays at 3 and only renews the duration. A lower cap from another attack also
    // brings the stacks down.
    e.poison_stacks = std::min(e.poison_stacks + 1, cap);
    restart(e, POISON, length, e.poison_stacks * per_stack);
    PoisonDebuffVfx::attach(player, BOSS_POISON_NODE_NAME);
    // Comes after restart, because the debuff text and time are read from the values it has just
    // set.
    _write_poison_debuff(player, e);
}

void WeaponAffixEffects::apply_enemy_attack_burn_to_player(Node* player, double tick_damage, double duration) {
    if (dynamic_cast<Player*>(player) == nullptr || !ObjectDB::is_valid(player->get_instance_id())) return;
    if (!std::isfinite(tick_damage) || tick_damage <= 0.0) return;
    DotEntry& e = _player_entry(player);
    const double length = std::isfinite(duration) ? std::max(0.1, duration) : 3.0;
    restart(e, BURN, length, std::max<int64_t>(1, round_half_away(tick_damage)));
    // Marks the burn as one that weakens healing and has a debuff entry to take away when it ends.
    e.boss_burn = true;
    BurnDebuffVfx::attach(player, PLAYER_AFFIX_BURN_NODE_NAME);
    _write_boss_burn_debuff(player, e);
}

void WeaponAffixEffects::apply_weapon_burn_to_player(Node* player, double power_mult) {
    if (dynamic_cast<Player*>(player) == nullptr || !ObjectDB::is_valid(player->get_instance_id())) return;
    if (!std::isfinite(power_mult) || power_mult <= 0.0) return;
    // Weapon and boss burns share one set of burn fields, so this replaces the damage and duration
    // of either. It does not touch boss_burn and writes no debuff. A tick damage that rounds to 0
    // is discarded later by player_tick_amount.
    restart(_player_entry(player), BURN, ToolAffix::get_legendary_burn_duration(power_mult),
            round_half_away(ToolAffix::get_legendary_burn_tick_damage(power_mult)));
    BurnDebuffVfx::attach(player, PLAYER_AFFIX_BURN_NODE_NAME);
}

bool WeaponAffixEffects::is_player_boss_burn_active(Node* player) const {
    const DotEntry* e = find_player_dot(player);
    // Both parts are needed: the flag tells which kind of burn it is, the timer whether one is
    // running.
    return e != nullptr && e->boss_burn && e->burn_timer > 0.0;
}

double WeaponAffixEffects::get_player_healing_mult(Node* player) const {
    // A null player or one without an entry heals at the full 1.0.
    return is_player_boss_burn_active(player) ? BOSS_BURN_HEALING_MULT : 1.0;
}

void WeaponAffixEffects::_write_poison_debuff(Node* player, const DotEntry& e) {
    auto* body = dynamic_cast<Player*>(player);
    if (body == nullptr || body->buff_component == nullptr) return;
    // The stack count appears in the name only from the second stack on.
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
    // Marked first, so a body that is already gone still gets its entry removed. The entry stays
    // in place until the table is compacted, which lets this run from inside the update loop.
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
    // After this check body and its health component are known to be there, so they are used below
    // without tests.
    amount = player_tick_amount(body, amount);
    if (amount <= 0) return;
    HealthComponent* health = body->health_component;
    const int64_t before = health->get_current_health();
    // A tick that would kill gives the armour's revive its chance first. When it succeeds the tick
    // is dropped whole, with no damage and no number shown.
    if (health->compute_damage_taken(amount) >= before) {
        if (PlayerArmourAffixHooks* armour = PlayerAffixLinks::armour_affixes();
            armour != nullptr && armour->try_holy_revive(body))
            return;
    }
    // Poison goes straight to the health component and not through the body's take_damage as burns
    // do, so the damage number and health bar have to be updated here.
    health->take_damage(amount);
    // Measured from the health itself, so the number shown is what was really lost: from 10 down
    // to 4 shows 6.
    const int64_t lost = before - health->get_current_health();
    if (lost > 0 && ObjectDB::is_valid(body->get_instance_id())) {
        DamageFloaterUtil::spawn_poison_damage(body, body->damage_spawning_point, lost);
        body->change_health_bar_value(health->get_current_health());
    }
}

void WeaponAffixEffects::_apply_player_burn_tick(Node* player, int64_t amount) {
    auto* body = dynamic_cast<Player*>(player);
    amount = player_tick_amount(body, amount);
    if (amount <= 0) return;
    HealthComponent* health = body->health_component;
    // Capped at the health left: a tick worth 9 on a body with 5 health passes on 5.
    const int64_t effective = std::min(health->compute_damage_taken(amount), health->get_current_health());
    body->take_damage(effective, PLAYER_BURN_INVINCIBLE_SEC, false, nullptr);
}

void WeaponAffixEffects::_update_players(double delta) {
    // While this is set, clear_player_poison only marks entries; erasing them from within a tick
    // would shift or remove entries this loop still indexes.
    _updating_players = true;
    const size_t count = _dot_players.size();
    for (size_t i = 0; i < count; ++i) {
        if (_dot_players[i].dropped) continue;
        const ObjectID id = _dot_players[i].target;
        // Looks the body up again at each call, so one freed by a tick counts as having no health.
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
        // A tick that leaves the body without health takes it off at once: nothing more runs on it.
        auto survived = [&]() {
            if (health_left() > 0) return true;
            _take_player_off(_dot_players[i]);
            return false;
        };
        auto poison = [&](int64_t amount) {
            _apply_player_poison_tick(live<Player>(id), amount);
            return survived();
        };
        auto burn = [&](int64_t amount) {
            _apply_player_burn_tick(live<Player>(id), amount);
            return survived();
        };
        if (_dot_players[i].poison_timer > 0.0) {
            const Ticks ticks = run_ticks(_dot_players, i, POISON, delta, poison);
            // The entry has already been taken off by survived, so the burn must not run on it.
            if (ticks == Ticks::STOPPED) continue;
            if (ticks == Ticks::DONE) {
                // Fetched only after run_ticks, since the ticks may have moved the table.
                DotEntry& e = _dot_players[i];
                e.poison_timer = 0.0;
                e.poison_stacks = 0;
                if (auto* b = live<Player>(id)) {
                    PoisonDebuffVfx::remove(b, BOSS_POISON_NODE_NAME);
                    if (b->buff_component != nullptr) b->buff_component->remove_debuff(PLAYER_POISON_DEBUFF_ID);
                }
            }
        }
        if (_dot_players[i].burn_timer > 0.0) {
            const Ticks ticks = run_ticks(_dot_players, i, BURN, delta, burn);
            if (ticks == Ticks::STOPPED) continue;
            if (ticks == Ticks::DONE) {
                DotEntry& e = _dot_players[i];
                e.burn_timer = 0.0;
                if (auto* b = live<Player>(id)) {
                    BurnDebuffVfx::remove(b, PLAYER_AFFIX_BURN_NODE_NAME);
                    // Read before boss_burn is cleared below; a plain weapon burn has no debuff of
                    // its own to remove.
                    if (e.boss_burn && b->buff_component != nullptr)
                        b->buff_component->remove_debuff(PLAYER_BOSS_BURN_DEBUFF_ID);
                }
                e.boss_burn = false;
            }
        }
        // Marking is enough here: each effect took its visuals and debuff away when it finished.
        if (_dot_players[i].poison_timer <= 0.0 && _dot_players[i].burn_timer <= 0.0) _dot_players[i].dropped = true;
    }
    _updating_players = false;
    erase_dropped(_dot_players);
}

void WeaponAffixEffects::clear_player_poison(Node* player) {
    if (player == nullptr) {
        for (DotEntry& e : _dot_players)
            if (!e.dropped) {
                // A freed body is only dropped: nothing is touched on it.
                e.boss_burn = true;
                // boss_burn has just been raised so that this call removes the boss burn debuff as
                // well, whichever kind of burn was running.
                _take_player_off(e);
            }
        // During an update the entries stay, marked as dropped, and the update erases them at its
        // end.
        if (!_updating_players) _dot_players.clear();
        return;
    }
    for (DotEntry& e : _dot_players)
        if (!e.dropped && e.target == player->get_instance_id()) e.dropped = true;
    // A tick that killed the player clears it from inside the update, which compacts the table itself.
    if (!_updating_players) erase_dropped(_dot_players);
    // Visuals and debuffs are removed even when no entry was found, so leftovers on the body go
    // too.
    auto* body = dynamic_cast<Player*>(player);
    if (body == nullptr) return;
    PoisonDebuffVfx::remove(body, BOSS_POISON_NODE_NAME);
    BurnDebuffVfx::remove(body, PLAYER_AFFIX_BURN_NODE_NAME);
    if (body->buff_component != nullptr) {
        body->buff_component->remove_debuff(PLAYER_POISON_DEBUFF_ID);
        body->buff_component->remove_debuff(PLAYER_BOSS_BURN_DEBUFF_ID);
    }
}
