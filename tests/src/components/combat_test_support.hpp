/*
 * Builds both sides of a hit in a scene tree, so that a test can run the damage pipeline and then
 * read what arrived. The fighters keep amounts, sources and flags in lists in the order of the
 * calls, and pass damage on to a HealthComponent when they have one. Fakes that are given the same
 * CallLog also write into it, which shows the order of calls across several objects. The helpers
 * at the end assemble the nodes under fixed child names, and the lookups depend on those names.
 * Logs and recorded nodes are plain pointers that own nothing, so a log must outlive the fakes
 * that write to it.
 */
#pragma once
// Fighters, projectiles and services for the hit pipeline's tests: each fake offers the operations of
// the real thing that the pipeline asks for and writes down every call it gets.

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/combat_links.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/effects/projectile.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/tool_scene.hpp"

namespace combat_test {

using CallLog = std::vector<std::string>;

// An enemy-like owner: takes damage through its health component, can be knocked back.
class FakeFighter : public Enemy {
public:
    // Null by default, and then nothing is logged; the lists below are filled either way.
    CallLog* log = nullptr;
    bool damageable = true;
    std::vector<int64_t> damage_taken;
    // Runs parallel to damage_taken: entry i tells whether hit i was critical.
    std::vector<bool> crit_flags;
    std::vector<std::pair<Vector2, double>> knock_backs;
    // Set by add_fighter; the node itself belongs to the tree. A fighter built by hand returns
    // null from get_hurt_area until this is set.
    HurtArea2D* hurt = nullptr;
    HealthComponent* health = nullptr;

    void note(const std::string& s) {
        if (log) log->push_back(s);
    }
    // Records the amount asked for, which can be more than the health left. The log entry is
    // written before the health component is called, so entries caused by that call come after it.
    void take_damage(int64_t amount, bool is_critical) override {
        note("take_damage");
        damage_taken.push_back(amount);
        crit_flags.push_back(is_critical);
        if (health) health->take_damage(amount);
    }
    // Only recorded: the fighter stays where the test put it.
    void knock_back(Vector2 source, double power) override {
        note("knock_back");
        knock_backs.push_back({source, power});
    }
    bool is_damageable() const override { return damageable; }
    void mark_damaged_by_player() override { note("mark_damaged_by_player"); }
    void notify_damaged_by_player(int64_t dealt, Node*) override {
        // The amount is part of the entry, so a test compares the full text, for example
        // "notify_damaged_by_player 10".
        note("notify_damaged_by_player " + std::to_string(dealt));
    }
    Node2D* get_hurt_area() const override { return hurt; }
};

// A fighter whose take_damage does nothing (towers or props without a health component, or a
// fighter that ignores hits).
class DeafFighter : public Node2D, public CombatDamageTarget {
public:
    // Shows that a hit arrived although no health changed. Being no Enemy, this fighter is reached
    // through the CombatDamageTarget interface.
    int calls = 0;
    void take_damage(int64_t, bool) override { ++calls; }
};

// The player body as the pipeline sees it.
class FakePlayer : public PlayerBody {
public:
    CallLog* log = nullptr;
    HealthComponent* health = nullptr;
    HurtArea2D* hurt = nullptr;
    int64_t flat_bonus = 0;
    bool rolls_critical = false;
    double reduction = 0.0;
    int64_t defence = 0;
    // The arguments of one take_damage call. The attacker is a bare pointer: compare it, but do
    // not follow it once that node may be gone.
    struct Intake {
        int64_t amount;
        double invincible;
        bool ignore;
        Node* attacker;
    };
    std::vector<Intake> intakes;
    std::vector<int64_t> lifesteals;
    std::vector<std::pair<Vector2, double>> knock_backs;

    // Joined in the constructor, so the player is already in the group when it enters the tree.
    FakePlayer() { add_to_group("player"); }
    void note(const std::string& s) {
        if (log) log->push_back(s);
    }
    void take_damage(int64_t amount, double invincible, bool ignore, Node* attacker) override {
        // Worded differently from FakeFighter's entry, so a shared log tells which side was hit.
        note("player_take_damage");
        intakes.push_back({amount, invincible, ignore, attacker});
        if (health) health->take_damage(amount);
    }
    DamageHitResult compute_outgoing_damage_detailed(int64_t raw) override {
        // The bonus is added before the critical factor: raw 10 with a bonus of 5 makes 15, times
        // 1.5 is 22.5, and llround takes halves away from zero, giving 23.
        DamageHitResult r(raw + flat_bonus, rolls_critical);
        if (rolls_critical) r.damage = int64_t(std::llround(double(r.damage) * 1.5));
        return r;
    }
    // Goes into the list but not into the log, so its place among the other calls cannot be read.
    void knock_back(Vector2 source, double power) override { knock_backs.push_back({source, power}); }
    void apply_lifesteal_from_weapon_damage(int64_t dealt) override {
        note("lifesteal " + std::to_string(dealt));
        lifesteals.push_back(dealt);
    }
    // This and the defence are only handed to whoever asks; take_damage above does not apply them,
    // so an intake holds the amount exactly as passed in.
    double get_damage_reduction_percent() const override { return reduction; }
    int64_t get_total_defence() const override { return defence; }
};

// A player clone: rolls its own damage, heals from hits and procs its weapon affixes; its bullets burn.
class FakeClone : public Enemy, public OutgoingDamageSource {
public:
    CallLog* log = nullptr;
    // Not zero by default, so damage the clone has computed stands out: raw 10 becomes 110.
    int64_t flat_bonus = 100;
    bool summon = false;
    std::vector<int64_t> lifesteals;
    std::vector<Node*> player_proc_staffs;
    std::vector<Node*> enemy_proc_staffs;
    // Runs parallel to enemy_proc_staffs, one entry per call.
    std::vector<bool> enemy_proc_exclusive;
    int bullet_burns = 0;

    void note(const std::string& s) {
        if (log) log->push_back(s);
    }
    DamageHitResult compute_outgoing_damage_detailed(int64_t raw) override { return {raw + flat_bonus, false}; }
    void apply_attack_lifesteal_from_player_hit(int64_t dealt) override {
        note("clone_lifesteal " + std::to_string(dealt));
        lifesteals.push_back(dealt);
    }
    void apply_weapon_hit_affixes_on_player(int64_t, Vector2, Node* staff) override {
        note("clone_player_procs");
        player_proc_staffs.push_back(staff);
    }
    bool is_justice_summon() const override { return summon; }
    void apply_weapon_hit_affixes_on_enemy(Node*, int64_t, Vector2, Node* staff, bool exclusive) override {
        note("clone_enemy_procs");
        enemy_proc_staffs.push_back(staff);
        enemy_proc_exclusive.push_back(exclusive);
    }
    void apply_bullet_burn_to_player(Node*) override { ++bullet_burns; }
};

// Shots stand still in the tests: each places its hit area where the test wants it.
class StillProjectile : public Projectile {
public:
    // A test that wants a moving shot can set the speed again after construction.
    StillProjectile() { speed = 0.0; }
};

class FakeStaffProjectile : public StillProjectile {
public:
    // The instance id of the enemy to leave out; 0 means none, and the query then answers false
    // for every id.
    uint64_t excluded = 0;
    bool suppress = false;
    bool is_staff_projectile() const override { return true; }
    bool is_split_excluded_enemy(uint64_t id) const override { return excluded != 0 && id == excluded; }
    bool suppresses_staff_exclusive_affixes() const override { return suppress; }
};

class FakeCritProjectile : public StillProjectile {
public:
    // Set during construction, so the shot is critical before it enters the tree.
    FakeCritProjectile() { spawn_critical = true; }
};

class FakeElementOrb : public StillProjectile {
public:
    bool allow = true;
    int finished = 0;
    bool allows_staff_split() const override { return allow; }
    // Counts the call in place of the base class's handling, which does not run.
    void finish_after_hit() override { ++finished; }
};

class FakeEnemyProjectile : public StillProjectile {
public:
    WeakRef<Node> source;
    Node* get_source_enemy() const override { return source.get(); }
    bool is_enemy_projectile() const override { return true; }
};

// The lava fish sword: it burns the enemies its hits land on.
class FakeLavaWeapon : public ToolScene {
public:
    CallLog* log = nullptr;
    std::vector<int64_t> lava_burns;
    void apply_lava_burn_to_enemy(Node*, int64_t damage) override {
        if (log) log->push_back("lava_burn " + std::to_string(damage));
        lava_burns.push_back(damage);
    }
};

// The overrides record and do nothing else, so no affix takes effect and the target's numbers come
// from the hit alone.
class FakeWeaponEffects : public WeaponAffixEffects {
public:
    CallLog* log = nullptr;
    std::vector<bool> staff_exclusive;
    std::vector<Vector2> split_positions;
    // Runs parallel to split_positions: both get one entry per split.
    std::vector<uint64_t> split_excluded;
    int ally_splits = 0;

    void apply_player_weapon_hit_effects(Node*, Node*, int64_t dealt, bool exclusive, bool) override {
        if (log) log->push_back("weapon_effects " + std::to_string(dealt));
        staff_exclusive.push_back(exclusive);
    }
    void try_staff_split_from_direct_hit(Node*, Node*, HitArea2D*, Vector2 pos, uint64_t excluded) override {
        if (log) log->push_back("staff_split");
        split_positions.push_back(pos);
        split_excluded.push_back(excluded);
    }
    // Counted only; unlike the two calls above it leaves no log entry.
    void try_ally_summon_staff_split_from_direct_hit(Node*, Node*, Node*, Vector2) override { ++ally_splits; }
};

inline Ref<Shape2D> circle(float r) { return std::make_shared<CircleShape2D>(r); }

// Gives an owner its hurt area and (when max_health > 0) its health component, both owned by it.
template <class T>
T* add_fighter(Node* parent, Vector2 position, int64_t max_health = 100, float radius = 10.0f) {
    // The position is set before the fighter joins the parent, so it enters the tree in its place.
    // Each one gets the same name, so keep the returned pointer to tell several apart.
    auto fighter = std::make_unique<T>();
    fighter->set_name("Fighter");
    fighter->set_position(position);
    T* f = parent->add_child(std::move(fighter));
    auto hurt = std::make_unique<HurtArea2D>();
    // hurt_of finds the area by this name, as health_of does with the health component's.
    hurt->set_name("HurtArea2D");
    hurt->template make_child<CollisionShape2D>(circle(radius));
    // The owner is set before the area is added, so it is already known when the area enters the
    // tree.
    hurt->set_owner(f);
    HurtArea2D* h = f->add_child(std::move(hurt));
    // Compiled only for types that have such a member. DeafFighter has none and still works here;
    // its area is found with hurt_of.
    if constexpr (requires { f->hurt; }) f->hurt = h;
    // With 0 the fighter gets no health component, and a FakeFighter or FakePlayer then records
    // hits without losing health.
    if (max_health > 0) {
        auto health = std::make_unique<HealthComponent>();
        health->set_max_health(max_health);
        health->set_owner(f);
        HealthComponent* hc = f->add_child(std::move(health));
        if constexpr (requires { f->health; }) f->health = hc;
    }
    return f;
}

// Looks the child up by name, so it also serves fighters without a `hurt` member.
inline HurtArea2D* hurt_of(Node* fighter) { return fighter->get_node_as<HurtArea2D>("HurtArea2D"); }
inline HealthComponent* health_of(Node* fighter) { return fighter->get_node_as<HealthComponent>("HealthComponent"); }

// A hit area with its collision shape under `parent`.
inline HitArea2D* add_hit_area(Node* parent, int64_t damage = 10, Vector2 position = {}, float radius = 10.0f) {
    // No owner is set here, unlike in add_fighter; a test that needs one sets it on the returned
    // area. The position is relative to `parent`.
    auto area = std::make_unique<HitArea2D>();
    area->set_name("HitArea2D");
    area->damage = damage;
    area->set_position(position);
    area->make_child<CollisionShape2D>(circle(radius));
    return parent->add_child(std::move(area));
}

// Stores the node's instance id and not a pointer, so the code reading this key must turn the id
// back into a node.
inline void set_meta_node(Node* on, const char* key, Node* node) { on->set_meta(key, node->get_instance_id()); }

} // namespace combat_test
