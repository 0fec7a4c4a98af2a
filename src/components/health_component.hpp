#pragma once
// HealthComponent: the hit points of everything that can be damaged. A positioned node inside the
// entity's scene; the entity (its scene owner, else its parent) is called the owner. It turns a raw hit
// into the damage taken (for the player: damage reduction, then defence, with a 5 % floor), applies true
// damage, heals (at half rate for a burning boss), plays the hit sound and signals every change of health
// and each moment of death, inside the call that changed the health.

#include <cstdint>

#include "engine/core/signal.hpp"
#include "engine/scene/node2d.hpp"

class HealthComponent : public Node2D {
    QM_CLASS(HealthComponent, Node2D)
public:
    static constexpr const char* NODE_NAME = "HealthComponent";
    static constexpr double BOSS_BURN_HEAL_EFFICIENCY = 0.5;
    // The smallest share of a reduced hit that armour lets through (rounded up).
    static constexpr double MIN_DAMAGE_FRACTION = 0.05;

    HealthComponent();

    // The first entry into a tree fills the health to the maximum; later entries keep it.
    void _enter_tree() override;

    int64_t get_max_health() const { return _max_health; }
    // Changes the maximum only; the current health is neither changed nor announced.
    void set_max_health(int64_t value) { _max_health = value; }
    int64_t get_current_health() const { return _current_health; }
    // Clamped to 0..max; a change emits health_changed, and died when it reaches 0 from above.
    void set_current_health(int64_t value);
    bool is_alive() const { return _current_health > 0; }

    int64_t compute_damage_taken(int64_t raw_amount) const;
    void take_damage(int64_t amount, bool play_sfx = true);
    void take_true_damage(int64_t amount, bool play_sfx = true);
    void heal(int64_t heal_value);
    void play_hit_sfx();

    // The entity this component belongs to.
    Node* get_health_owner() const;

    Signal<> died;
    Signal<int64_t, int64_t> health_changed;

private:
    bool _owner_is_burning_boss() const;

    int64_t _max_health = 100;
    int64_t _current_health = 0;
    // Health is filled at the first entry only: a detached level's monsters come back as they left.
    bool _filled = false;
};
