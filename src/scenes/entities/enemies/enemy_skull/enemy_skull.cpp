/*
 * Runs a monster that bites at close range and throws bones from afar, with an optional dash after
 * the throw. Entering attack picks the kind from the distance, and the update then follows either
 * the bite window or the ranged phases ANIM, CHARGE_WINDUP and CHARGE_DASH, both ending in idle.
 * The hit area is switched through one method that remembers its state, and leaving the attack
 * resets all of it. Live bone shots are counted in one list shared by all skulls, so one skull's
 * volley can be cut short by the shots of others.
 */
#include "src/scenes/entities/enemies/enemy_skull/enemy_skull.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"

QM_REGISTER_SCENE(EnemySkull::SCENE_PATH, EnemySkull)

namespace {

constexpr const char* CORPSE = "res://scenes/entities/enemies/enemy_skull/enemy_skull_corpse";

EnemySceneSpec skull_spec() {
    EnemySceneSpec spec;
    spec.sheet = "res://assets/Enemies/enemy_skull/enemy_skull";
    spec.max_health = 70;
    spec.hurt_size = {14.0f, 14.0f};
    // The box is centred 14 px above the origin and is 14 px tall, so it spans y from -21 to -7
    // and leaves the space under the floating skull free.
    spec.hurt_offset = {0.0f, -14.0f};
    spec.avoidance = false;
    return spec;
}

const bool g_scenes = [] {
    EnemySceneKit::register_corpse(CORPSE, "res://assets/Enemies/enemy_skull/corpse");
    // The bone shot: an EnemyProjectile with the skull's look, flying far enough for the 280 px reach.
    SceneRegistry::register_scene(EnemySkull::PROJECTILE_SCENE_PATH, [] {
        auto p = std::make_unique<EnemyProjectile>("res://assets/Enemies/enemy_skull/enemy_skull_projectile",
                                                   Color::from_html("#E8DCC0"));
        p->set_name("EnemySkullProjectile");
        // 210 px/s for 2.2 s carries a shot 462 px. _fire_projectiles replaces this speed with the
        // skull's projectile_speed but leaves the lifetime, so the real reach changes with
        // projectile_speed.
        p->speed = 210.0;
        p->lifetime = 2.2;
        return std::unique_ptr<Node>(std::move(p));
    });
    return true;
}();

// The live bone shots of every skull (instance ids; a shot leaves on its way out of the tree).
std::vector<ObjectID>& bone_shots() {
    // Built on first use and reserved a little past the cap, so ordinary play adds shots without
    // regrowing the vector.
    static std::vector<ObjectID> shots = [] {
        std::vector<ObjectID> v;
        v.reserve(EnemySkull::MAX_ACTIVE_BONE_PROJECTILES + 4);
        return v;
    }();
    return shots;
}

// Replaces NaN and infinity before they reach a min, max or clamp, where a NaN could slip through.
double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

bool attack_playing(AnimationPlayer* a) {
    return a != nullptr && a->is_playing() && a->get_current_animation() == "attack";
}

} // namespace

// ------------------------------------------------------------------------------------------- shot cap

bool EnemySkull::_can_spawn_bone_projectile() { return active_bone_projectile_count() < MAX_ACTIVE_BONE_PROJECTILES; }

// Prunes dead ids before counting, so the result can be compared directly with the cap.
int EnemySkull::active_bone_projectile_count() {
    std::vector<ObjectID>& shots = bone_shots();
    // A shot freed without leaving a tree (its whole tree torn down) is dropped here.
    shots.erase(std::remove_if(shots.begin(), shots.end(), [](ObjectID id) { return !ObjectDB::is_valid(id); }),
                shots.end());
    return int(shots.size());
}

void EnemySkull::_register_bone_projectile(Node* shot) {
    if (shot == nullptr) return;
    const ObjectID id = shot->get_instance_id();
    std::vector<ObjectID>& shots = bone_shots();
    // Registering the same shot twice would count it twice and connect the signal again, so a
    // known id is passed over.
    if (std::find(shots.begin(), shots.end(), id) != shots.end()) return;
    shots.push_back(id);
    shot->tree_exiting.connect([id]() { _on_bone_projectile_freed(id); }, shot);
}

void EnemySkull::_on_bone_projectile_freed(ObjectID shot) {
    std::vector<ObjectID>& shots = bone_shots();
    // Harmless for an id that is no longer listed, such as one already pruned by the count.
    shots.erase(std::remove(shots.begin(), shots.end(), shot), shots.end());
}

// ------------------------------------------------------------------------------------------- set-up

EnemySkull::EnemySkull() : EnemySkull(skull_spec()) {
    set_name("EnemySkull");
    speed = 40;
    attack_damage = 10;
    corpse_packed = CORPSE;
}

// Takes the spec from a derived kind and sets only the name. Speed, attack_damage and
// corpse_packed are set by the default constructor, so a kind coming through here has to set its
// own.
EnemySkull::EnemySkull(const EnemySceneSpec& spec) : EnemyBat(spec) { set_name("EnemySkull"); }

void EnemySkull::_enter_tree() {
    // Taken before the base call so that it sees the flags as they were on entry. A skull that is
    // put back into the tree after its set-up keeps its cooldown and gets no new grace.
    const bool first = !is_set_up() && !_resolve_tried;
    EnemyBat::_enter_tree();
    if (!first) return;
    if (projectile_scene.empty()) projectile_scene = PROJECTILE_SCENE_PATH;
    attack_cooldown = std::max(attack_cooldown, spawn_attack_grace_sec);
}

std::string EnemySkull::_projectile_scene_path() const {
    return projectile_scene.empty() ? std::string(PROJECTILE_SCENE_PATH) : projectile_scene;
}

// Records the charge speed once, as the base for the cap; zero or less means not yet recorded. The
// recorded value is at least 1, so a later call can't record a speed that has already been raised.
void EnemySkull::register_base_charge_speed() {
    if (_base_charge_speed > 0.0) return;
    _base_charge_speed = std::max(1.0, finite_or(charge_speed, 1.0));
}

double EnemySkull::get_effective_charge_speed() {
    register_base_charge_speed();
    // Limits the speed at the time of use too, since charge_speed can be written directly without
    // passing multiply_charge_speed.
    return std::min(charge_speed, std::min(max_charge_speed, _base_charge_speed * MAX_MOVE_SPEED_MULT));
}

void EnemySkull::multiply_charge_speed(double mult) {
    // The base must be recorded before the multiplication, or the cap would grow with each boost.
    // If the base were 100, the factor 2 and max_charge_speed 150, repeated boosts would stop at
    // 150.
    register_base_charge_speed();
    if (!std::isfinite(mult)) return;
    const double cap = std::min(max_charge_speed, _base_charge_speed * MAX_MOVE_SPEED_MULT);
    // The floor of 1 is applied first and the cap last, so the cap wins if the two ever conflict.
    charge_speed = std::min(std::max(1.0, charge_speed * mult), cap);
}

// ------------------------------------------------------------------------------------------- states

bool EnemySkull::can_start_attack() {
    if (_should_ignore_player_combat() || attack_cooldown > 0.0) return false;
    // The longer of the two reaches decides whether to attack; which attack it is gets chosen on
    // entering the state.
    return distance_to_player() <= std::max(ranged_attack_range, attack_range);
}

void EnemySkull::_enter_state_spawn() {
    // The scale-in needs visuals and a tree to run its tween. Without them the state would never
    // end, so it goes straight to idle.
    if (visuals == nullptr || !is_inside_tree()) {
        switch_state(State::IDLE);
        return;
    }
    visuals->set_scale({0.0f, 0.0f});
    // An earlier tween still running would fight this one over the scale.
    if (_spawn_tween) _spawn_tween->kill();
    _spawn_tween = create_tween();
    Node2D* v = visuals;
    _spawn_tween
        ->tween_property<Vector2>([v](Vector2 s) { v->set_scale(s); }, [v]() { return v->get_scale(); },
                                  Vector2(1.0f, 1.0f), SPAWN_SCALE_IN_SEC)
        .set_trans(TweenEasing::TRANS_BACK)
        .set_ease(TweenEasing::EASE_OUT);
    // The callback looks the skull up by id, so it does nothing if the skull is gone when the
    // tween ends.
    const ObjectID id = get_instance_id();
    _spawn_tween->tween_callback([id]() {
        if (auto* s = dynamic_cast<EnemySkull*>(ObjectDB::get_instance(id))) s->_on_spawn_finished();
    });
}

void EnemySkull::_on_spawn_finished() {
    _spawn_scaled_in = true;
    // Taking the larger value means the grace period can lengthen a cooldown but never shorten
    // one.
    attack_cooldown = std::max(attack_cooldown, spawn_attack_grace_sec);
    if (active_state != State::SPAWN) return; // a hit came first: its reaction runs its course
    _resolve_player();
    Node2D* p = get_player();
    if (p != nullptr && !p->is_queued_for_deletion() && distance_to_player() <= aggro_range)
        switch_state(State::CHASE);
    else
        switch_state(State::IDLE);
}

void EnemySkull::move(Vector2 target_position) {
    if (_is_knockback_steering()) return;
    const Vector2 to = target_position - get_global_position();
    const double d = double(to.length());
    // Stops a little inside the reach so that it can attack from where it stands. With a
    // ranged_attack_range of 280 a distant skull halts at 246.4 px, while one already within
    // melee_prefer_max_range closes in to 0.9 of attack_range.
    const double stop = d > melee_prefer_max_range ? ranged_attack_range * 0.88 : attack_range * 0.9;
    if (d <= stop) {
        stop_movement();
        return;
    }
    const Vector2 desired = to.is_zero_approx() ? Vector2() : to.normalized() * float(get_move_speed());
    // The test is on the squared length, so speeds of 1 px/s or less count as standing still.
    if (desired.length_squared() <= 1.0f) {
        stop_movement();
        return;
    }
    _apply_chase_velocity(desired);
}

EnemySkull::AttackKind EnemySkull::_pick_attack_kind() const {
    return distance_to_player() <= melee_prefer_max_range ? AttackKind::MELEE : AttackKind::RANGED;
}

void EnemySkull::_enter_state_attack() {
    set_velocity(Vector2());
    update_facing_direction();
    // The kind is fixed here for the whole attack; a player who moves nearer or farther doesn't
    // change it midway.
    _attack_kind = _pick_attack_kind();
    _projectile_fired = false;
    _ranged_phase = RangedPhase::ANIM;
    _phase_timer = 0.0;
    _charge_direction = Vector2();
    _set_melee_hit_active(false);
    // Set at the start, so the cooldown already runs down while the attack plays.
    attack_cooldown = _attack_kind == AttackKind::MELEE ? attack_speed : ranged_attack_cooldown;
    if (animation_player != nullptr && animation_player->has_animation("attack")) animation_player->play("attack");
}

void EnemySkull::_update_state_attack(double delta) {
    if (_attack_kind == AttackKind::MELEE)
        _update_melee_attack(delta);
    else
        _update_ranged_attack(delta);
}

void EnemySkull::_update_melee_attack(double delta) {
    update_attack_cooldown(delta);
    // Also true when there is no attack clip, in which case the bite ends on its first update
    // without ever switching the hit area on.
    if (!attack_playing(animation_player)) {
        _set_melee_hit_active(false);
        switch_state(State::IDLE);
        return;
    }
    const double t = animation_player->get_current_animation_position();
    // The bite hurts only strictly between the two clip times, so the wind-up and the recovery are
    // harmless.
    _set_melee_hit_active(t > BITE_WINDOW_START && t < BITE_WINDOW_END);
}

void EnemySkull::_update_ranged_attack(double delta) {
    update_attack_cooldown(delta);
    update_facing_direction();
    switch (_ranged_phase) {
    case RangedPhase::ANIM: {
        _set_melee_hit_active(false);
        const bool playing = attack_playing(animation_player);
        // Fires when the clip reaches its mark, or at once if the clip has stopped or was never
        // there, so a long frame that jumps past the end can't lose the volley. The flag keeps it
        // to one volley per attack.
        if (!_projectile_fired &&
            (!playing || animation_player->get_current_animation_position() >= projectile_fire_anim_pos)) {
            _fire_projectiles();
            _projectile_fired = true;
        }
        if (playing) return;
        if (!charge_after_ranged) {
            switch_state(State::IDLE);
            return;
        }
        _ranged_phase = RangedPhase::CHARGE_WINDUP;
        _phase_timer = charge_windup_sec;
        return;
    }
    case RangedPhase::CHARGE_WINDUP:
        _set_melee_hit_active(false);
        // Holds the skull still through the wind-up; the dash direction is chosen only when this
        // time is up.
        set_velocity(Vector2());
        _phase_timer -= delta;
        if (_phase_timer <= 0.0) _begin_ranged_charge_dash();
        return;
    case RangedPhase::CHARGE_DASH: {
        _set_melee_hit_active(true);
        bool touched = false;
        // While knockback steers the body the dash neither moves it nor looks for collisions, but
        // the phase timer below still runs, so knockback shortens the dash.
        if (!_is_knockback_steering()) {
            set_velocity(_charge_direction * float(get_effective_charge_speed()));
            move_and_slide();
            _clamp_to_arena();
            touched = get_slide_collision_count() > 0;
        }
        _phase_timer -= delta;
        // Hitting something ends the dash early; otherwise it lasts charge_duration.
        if (touched || _phase_timer <= 0.0) {
            _set_melee_hit_active(false);
            switch_state(State::IDLE);
        }
        return;
    }
    }
}

Vector2 EnemySkull::_facing_direction() const {
    // A negative x scale on visuals means facing left; without visuals the answer is right.
    return Vector2(visuals != nullptr && visuals->get_scale().x < 0.0f ? -1.0f : 1.0f, 0.0f);
}

void EnemySkull::_begin_ranged_charge_dash() {
    Vector2 dir(1.0f, 0.0f);
    Node2D* p = get_player();
    if (p != nullptr && !p->is_queued_for_deletion()) {
        // Leads the player by 0.55 of the dash time, so a charge_duration of 0.6 s aims 0.33 s
        // ahead, subject to the limit in _predict_player_position. The direction is then locked
        // and the dash doesn't home.
        const Vector2 to = _predict_player_position(charge_duration * 0.55) - get_global_position();
        dir = to.length_squared() > 0.001f ? to.normalized() : _facing_direction();
    }
    _charge_direction = dir;
    _ranged_phase = RangedPhase::CHARGE_DASH;
    _phase_timer = charge_duration;
    if (animation_player != nullptr && animation_player->has_animation("walk")) animation_player->play("walk");
}

Vector2 EnemySkull::_predict_player_position(double lead_sec) const {
    Node2D* p = get_player();
    // Returning its own position gives callers a zero offset, which sends them to
    // _facing_direction.
    if (p == nullptr || p->is_queued_for_deletion()) return get_global_position();
    const Vector2 at = p->get_global_position();
    auto* body = dynamic_cast<CharacterBody2D*>(p);
    if (body == nullptr) return at;
    const double lead = std::clamp(finite_or(lead_sec, 0.0), 0.0, TARGET_LEAD_MAX_SEC);
    // A player at x 100 moving right at 80 px/s with a lead of 0.25 s is expected at x 120. A
    // target that isn't a CharacterBody2D has no velocity to read and is aimed at where it stands.
    return at + body->get_velocity() * float(lead);
}

void EnemySkull::_set_melee_hit_active(bool active) {
    // Only on a change: a switch is queued to the end of the frame.
    if (hit_area == nullptr || active == _melee_hit_on) return;
    hit_area->enabled(active);
    _melee_hit_on = active;
}

// Returns how many shots were really added, which can be fewer than asked for, or 0 without a
// parent.
int EnemySkull::_fire_projectiles() {
    Node* parent = get_parent();
    const std::string scene = _projectile_scene_path();
    if (parent == nullptr || scene.empty()) return 0;
    const Vector2 from =
        damage_spawning_point != nullptr ? damage_spawning_point->get_global_position() : get_global_position();
    const Vector2 to = _predict_player_position(projectile_lead_sec) - get_global_position();
    const Vector2 base = to.length_squared() > 0.001f ? to.normalized() : _facing_direction();
    const int n = std::clamp(ranged_projectile_count, 1, MAX_PROJECTILE_COUNT);
    const double spread = Math::deg_to_rad(std::max(0.0, finite_or(ranged_projectile_spread_deg, 0.0)));
    const double dmg = double(attack_damage) * finite_or(projectile_damage_ratio, 0.0);
    // Clamped before rounding because llround has no defined result for values beyond 64 bits. A
    // damage of 10 at a ratio of 0.75 gives 7.5 and rounds to 8; a zero or unusable ratio still
    // deals 1.
    const int64_t damage = std::max<int64_t>(1, int64_t(std::llround(std::clamp(dmg, -4.0e18, 4.0e18))));
    int fired = 0;
    for (int i = 0; i < n; ++i) {
        // Checked before each shot, since each one registered below counts towards the cap.
        if (!_can_spawn_bone_projectile()) break;
        double angle = double(base.angle());
        // Several shots fan out evenly around the aim: three over 30 degrees leave at -15, 0 and
        // +15. A single shot instead strays at random by up to 0.35 of the spread, here 10.5
        // degrees either way.
        if (spread > 0.0 && n > 1)
            angle += (double(i) / double(n - 1) - 0.5) * spread;
        else if (spread > 0.0)
            angle += randf_range(-0.35 * spread, 0.35 * spread);
        std::unique_ptr<Node> node = SceneRegistry::instantiate(scene);
        auto* shot = dynamic_cast<Node2D*>(node.get());
        if (shot == nullptr) continue;
        // Registered before it enters the tree, so its exit is already being listened for when it
        // does.
        _register_bone_projectile(shot);
        if (auto* ep = dynamic_cast<EnemyProjectile*>(shot)) {
            ep->set_source_enemy(this);
            ep->direction = Vector2(float(std::cos(angle)), float(std::sin(angle)));
            ep->damage = damage;
            ep->speed = projectile_speed;
        }
        shot->set_position(from);
        parent->add_child(std::move(node));
        shot->set_global_position(from);
        ++fired;
        // Called last, when the shot is in the tree at its final position and has its damage and
        // direction.
        _configure_spawned_projectile(shot);
    }
    return fired;
}

void EnemySkull::exit_attack_state() {
    // Switched off without asking _melee_hit_on, so the area is off after any exit, also one
    // forced in the middle of a bite or dash. The flag is then set to match, or the next switch-on
    // could be skipped.
    if (hit_area != nullptr) hit_area->enabled(false);
    _melee_hit_on = false;
    set_velocity(Vector2());
    _attack_kind = AttackKind::MELEE;
    _ranged_phase = RangedPhase::ANIM;
    _phase_timer = 0.0;
    _charge_direction = Vector2();
    _projectile_fired = false;
}
