#pragma once
// Projectile: the base of everything that flies and hits on its own once launched — arrows, bullets,
// laser bolts, staff bolts, element orbs, sword qi, flying swords and the enemies' shots. It moves in
// its physics step, sweeps its hit area along the motion (so a fast shot never skips a thin target) and
// ends itself when it hits, leaves its range or outlives its time.
//
// The base runs that loop; a kind overrides the hooks:
//   physics step: `advance(delta)` moves it (default: straight along `direction` at `speed`), then
//   `sweep(from, to)` applies hits (default: none), then the range and lifetime checks call `finish()`.
//
// The swept hit lives here once for every kind that sweeps (`sweep_hits`): the hit area's first shape is
// tested at sample points along a motion, at most HIT_SWEEP_STEP_PX apart with both ends included, for
// areas only on the given mask (its own hit area left out), at most SWEEP_MAX_RESULTS each; every hurt
// area found stands for its owner (else itself), and each such target gets `apply_hit_from` at most once
// per flight. A kind that sweeps before it moves calls it from its `advance`. The scratch buffers are
// kept, so a sweep does not allocate once warm.
//
// The player's shots build their hit area once, in the constructor, with `add_player_hit_area`: a child
// "HitArea2D" on the player's hit layer, switched off, holding one "CollisionShape2D" — only the shape,
// the hurt layers it reaches and where it stands differ between kinds.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/physics/physics_world_2d.hpp"
#include "engine/scene/node2d.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/items/gear/tool_scene_identity.hpp"

class HurtArea2D;
class Shape2D;

// The gear rules ask a gun's projectile whether it is the standard bullet (ProjectileSceneIdentity):
// `GunProjectile` answers true.
class Projectile : public Node2D, public ProjectileSceneIdentity {
    QM_CLASS(Projectile, Node2D)

public:
    Projectile() = default;

    void _physics_process(double delta) override;

    // Launch values; a spawner sets them before the projectile enters the tree.
    Vector2 direction{1.0f, 0.0f}; // unit vector
    double speed = 300.0;          // px per second
    int64_t damage = 1;
    double max_distance = 0.0; // 0: no range limit
    double lifetime_sec = 0.0; // 0: no time limit
    bool spawn_critical = false;

    // Read by its hit area when it rolls a hit: a projectile spawned as a critical (a gun's powered shot,
    // staff bolts, orbs) always lands a critical. Default: the launch value.
    virtual bool get_spawn_critical() const { return spawn_critical; }
    bool is_finished() const { return _finished; }
    double get_travelled_distance() const { return _travelled; }

    // ---------------------------------------------------------------- what the hurt areas ask
    // A staff bolt: player hits may split from it, and its wielder's staff-only affixes apply. Default: no.
    virtual bool is_staff_projectile() const { return false; }
    // A staff bolt passes through the enemy it split from (`enemy_id` is that enemy's instance id).
    virtual bool is_split_excluded_enemy(uint64_t enemy_id) const {
        (void)enemy_id;
        return false;
    }
    // Switches the staff-only weapon affixes off for this shot (split bolts, orbs). Default: no.
    virtual bool suppresses_staff_exclusive_affixes() const { return false; }
    // A shot other than a staff bolt that may still start a staff split (the element orb). Default: no.
    virtual bool allows_staff_split() const { return false; }
    // Called at the end of the frame in which a player hit of this shot landed on an enemy. Default:
    // nothing (a shot that ends on its first hit, like the element orb, calls finish() here).
    virtual void finish_after_hit() {}
    // An enemy's shot: the enemy that fired it (it counts as the attacker) and whether the shot is freed
    // once it has hurt the player. Defaults: none, no.
    virtual Node* get_source_enemy() const { return nullptr; }
    virtual bool is_enemy_projectile() const { return false; }

    // The hit area the projectile carries (child "HitArea2D" by convention), none without one.
    virtual HitArea2D* get_hit_area() const { return nullptr; }

    // Ends the flight once: `on_finished()` runs, then the projectile frees itself at the end of the
    // frame unless the hook keeps it (an effect that fades out frees itself later, through `dispose`).
    // A shot taken from the ProjectilePool goes back to the pool instead of being freed.
    void finish();
    // Frees the projectile at the end of the frame, or hands it back to its pool then.
    void dispose();

    // ---------------------------------------------------------------- pooling
    // Puts the projectile back to its launch state before the pool hands it out again. Each kind resets
    // what a flight changed and calls the base. Default: the base's flight state.
    virtual void reset_for_reuse();
    // The pool bucket's scene path the projectile belongs to (none when not pooled).
    void set_pool_path(const std::string* path) { _pool_path = path; }
    const std::string* get_pool_path() const { return _pool_path; }

    // ---------------------------------------------------------------- staff split
    // Whether a hit of this shot may still start a staff split; spends the shot's one split. Default: no.
    virtual bool consume_staff_split_trigger() { return false; }
    // A staff bolt that explodes on contact (its blast splits instead of its direct hit). Default: no.
    virtual bool is_explosive_projectile() const { return false; }

    static constexpr float HIT_SWEEP_STEP_PX = 4.0f;
    static constexpr int SWEEP_MAX_RESULTS = 8;
    // Sweeps the hit area's shape from where it stands along `motion` (see above). Answers the hits that
    // landed; nothing once finished, or without a hit area, shape or physics world.
    int sweep_hits(Vector2 motion, uint32_t mask);
    // Targets (instance ids) this flight has hit.
    const std::vector<uint64_t>& get_hit_targets() const { return _hit_targets; }
    bool has_hit_target(uint64_t id) const;

    // What differs between the player's shots' hit areas (see `add_player_hit_area`).
    using PlayerHitArea = PlayerHitAreaSpec;

protected:
    // The shot's hit area (the shared builder of the player's hit areas, under this shot).
    HitArea2D* add_player_hit_area(const PlayerHitArea& spec) { return ::add_player_hit_area(this, spec); }

    // A blade held at its spawn point for its first frames before it shows (the sword qi, the flying
    // sword): counts a placing frame in `frame` and answers whether it may show now: from the second
    // frame when it stands within `epsilon` of `spawn` and within `max_owner_distance` of `owner` (or has
    // none), from the third in any case.
    bool placed_long_enough(int& frame, Vector2 spawn, Node* owner, float epsilon, float max_owner_distance);

    // Moves the projectile for one physics step. Default: straight along `direction`.
    virtual void advance(double delta);
    // Applies the hits along the step's motion from `from` to `to` (global positions). Default: none.
    virtual void sweep(Vector2 from, Vector2 to) {
        (void)from;
        (void)to;
    }
    // Called once when the flight ends; return true to keep the node (it then frees itself). Default: free.
    virtual bool on_finished() { return false; }
    // Called by `sweep_hits` after a hit landed on `target` (the hurt area's owner, else the area).
    // Default: nothing.
    virtual void on_sweep_hit(Node* target) { (void)target; }

    bool _finished = false;
    bool _dispose_pending = false;
    const std::string* _pool_path = nullptr;
    double _travelled = 0.0;
    double _age = 0.0;
    std::vector<uint64_t> _hit_targets;

private:
    PhysicsShapeQueryParameters2D _sweep_query;
    std::vector<PhysicsShapeResult> _sweep_results;
};
