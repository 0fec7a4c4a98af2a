/*
 * Keeps an entity's hit points and sends every change, from damage, healing or the first tree
 * entry, through set_current_health, which clamps and signals. take_damage reduces the hit with
 * compute_damage_taken first, while take_true_damage skips that step. Damage and healing both
 * ignore a component at 0 health, so revival takes a direct set_current_health call. The owner's
 * groups decide whether armour, the burn penalty and which hit sound apply.
 */
#include "src/components/health_component.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/combat_links.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/effects/burn_debuff/burn_debuff_vfx.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"

HealthComponent::HealthComponent() { set_name(NODE_NAME); }

void HealthComponent::_enter_tree() {
    if (_filled) return;
    // Marked before the fill, because listeners run inside it and one that re-adds the node must
    // not cause a second fill.
    _filled = true;
    set_current_health(_max_health);
}

Node* HealthComponent::get_health_owner() const {
    if (Node* o = get_owner()) return o;
    return get_parent();
}

void HealthComponent::set_current_health(int64_t value) {
    const int64_t clamped = std::clamp<int64_t>(value, 0, std::max<int64_t>(0, _max_health));
    if (clamped == _current_health) return;
    const int64_t before = _current_health;
    _current_health = clamped;
    // A listener of health_changed may free this component, so its id is copied first and checked
    // before `died` is touched.
    const ObjectID self = get_instance_id();
    health_changed.emit(_current_health, _max_health);
    if (!ObjectDB::is_valid(self)) return;
    if (before > 0 && _current_health == 0) died.emit();
}

int64_t HealthComponent::compute_damage_taken(int64_t raw_amount) const {
    if (raw_amount <= 0) return 0;
    Node* owner = get_health_owner();
    // Other owners take the raw amount. The Enemy branch below therefore serves only an enemy that
    // is in the player group.
    if (owner == nullptr || !owner->is_in_group(GameGroups::PLAYER)) return raw_amount;

    int64_t reduced = raw_amount;
    int64_t armour = 0;
    if (auto* stats = dynamic_cast<const PlayerBody*>(owner)) {
        // Used as a fraction in spite of its name: 0.25 takes a quarter off the hit.
        const double r = stats->get_damage_reduction_percent();
        if (r > 0.0) reduced = int64_t(std::llround(double(raw_amount) * (1.0 - r)));
        armour = stats->get_total_defence();
    } else if (auto* holder = dynamic_cast<const Enemy*>(owner)) {
        armour = holder->get_defence();
    }
    const int64_t after_armour = reduced - armour;
    // The floor is taken from the reduced hit, not the raw one. A raw 100 with a reduction of 0.5
    // and 60 armour gives 50, then -10 after armour, and a floor of 2.5 rounded up to 3, so 3 is
    // taken.
    const int64_t minimum = int64_t(std::ceil(double(reduced) * MIN_DAMAGE_FRACTION));
    return std::max(minimum, std::max<int64_t>(0, after_armour));
}

void HealthComponent::take_damage(int64_t amount, bool play_sfx) {
    if (_current_health <= 0) return;
    const int64_t taken = compute_damage_taken(amount);
    if (taken <= 0) return;
    if (play_sfx) play_hit_sfx();
    set_current_health(_current_health - taken);
}

void HealthComponent::take_true_damage(int64_t amount, bool play_sfx) {
    if (_current_health <= 0 || amount <= 0) return;
    if (play_sfx) play_hit_sfx();
    set_current_health(_current_health - amount);
}

bool HealthComponent::_owner_is_burning_boss() const {
    Node* owner = get_health_owner();
    if (owner == nullptr || !owner->is_in_group(GameGroups::ENEMY)) return false;
    auto* boss = dynamic_cast<const Enemy*>(owner);
    if (boss == nullptr || !boss->is_boss()) return false;
    return BurnDebuffVfx::is_burning(owner);
}

void HealthComponent::heal(int64_t heal_value) {
    if (_current_health <= 0 || heal_value <= 0) return;
    int64_t amount = heal_value;
    if (_owner_is_burning_boss()) {
        // Halves round away from zero, so a heal of 5 becomes 3 and a heal of 1 stays 1.
        amount = int64_t(std::llround(double(heal_value) * BOSS_BURN_HEAL_EFFICIENCY));
        if (amount <= 0) return;
    }
    // Comparing with the missing health avoids an overflowing sum for a huge heal. At 90 of 100, a
    // heal of 20 exceeds the missing 10 and sets 100.
    set_current_health(amount >= _max_health - _current_health ? _max_health : _current_health + amount);
}

void HealthComponent::play_hit_sfx() {
    auto* audio = is_inside_tree() ? autoload<AudioManager>() : nullptr;
    if (audio == nullptr) return;
    Node* owner = get_health_owner();
    if (owner != nullptr && owner->is_in_group(GameGroups::ENEMY) && !owner->is_in_group(GameGroups::PLAYER))
        audio->play_enemy_hit_sfx();
    else
        audio->play_hit_sfx();
}
