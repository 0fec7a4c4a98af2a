// Enemy: set-up, the state machine, the per-frame and per-step flow, the boss arena and the death flow.

#include "src/scenes/entities/enemies/enemy.hpp"

#include <cmath>
#include <limits>

#include "engine/core/deferred.hpp"
#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/ui/keep_clear.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scripts/game_camera.hpp"
#include "src/scripts/scene_reserve.hpp"

#include "engine/scene/cpu_particles_2d.hpp"

namespace {

// Timers, tweens and deferred calls carry the enemy's id instead of its pointer and come through
// here; the result is null once the enemy has been freed, so each caller tests it.
Enemy* enemy_by_id(ObjectID id) { return dynamic_cast<Enemy*>(ObjectDB::get_instance(id)); }

// A node queued for deletion still exists until the queue is worked off, but counts as gone here,
// so nobody starts to follow or aim at it in its last frame.
bool is_live_node(const Node* n) { return n != nullptr && !n->is_queued_for_deletion(); }

// The player manager, looked up once a frame for the whole crowd: every enemy asks several times a frame
// whether the player is dead, and 300 of them would look the service up by name a thousand times. The
// answer is kept while the frame and the root's children stay the same. The kept manager is still the
// live object it was when its id still names that same object.
PlayerManager* frame_player_manager() {
    // The first five fields are the key, the last two the answer. Process and physics frames are
    // counted apart, so a step of either kind makes the answer stale.
    struct Kept {
        ObjectID root;
        uint64_t process = 0, physics = 0;
        int children = -1;
        ObjectID last_child;
        ObjectID manager_id;
        PlayerManager* manager = nullptr;
    };
    static Kept kept;
    SceneTree* tree = SceneTree::get_singleton();
    Node* root = tree != nullptr ? tree->get_root() : nullptr;
    if (root == nullptr) return nullptr;
    const int children = root->get_child_count();
    // The last child's id notices a root child that was swapped for another while the count stayed
    // the same.
    const ObjectID last = children > 0 ? root->get_child(children - 1)->get_instance_id() : ObjectID();
    if (kept.root == root->get_instance_id() && kept.process == tree->get_process_frames() &&
        kept.physics == tree->get_physics_frames() && kept.children == children && kept.last_child == last) {
        // "No manager" is an answer worth keeping too; without this line a scene that has none
        // would repeat the lookup by name for each enemy.
        if (kept.manager == nullptr) return nullptr;
        // The id is resolved first and only its address compared, so the kept pointer is not
        // dereferenced until it is known to name a live object. A mismatch falls through to a
        // fresh lookup.
        if (ObjectDB::get_instance(kept.manager_id) == static_cast<Object*>(kept.manager) &&
            !kept.manager->is_queued_for_deletion())
            return kept.manager;
    }
    PlayerManager* pm = autoload<PlayerManager>();
    kept = {root->get_instance_id(),
            tree->get_process_frames(),
            tree->get_physics_frames(),
            children,
            last,
            pm != nullptr ? pm->get_instance_id() : ObjectID(),
            pm};
    return pm;
}

// Pickups and damage numbers kept ready in a world with enemies: a burst of deaths takes them instead of
// building all their nodes in its one frame (thirty deaths leave up to ninety coin piles).
constexpr int RESERVED_PICKUPS = 64;
constexpr int RESERVED_DAMAGE_NUMBERS = 32;

} // namespace

Enemy::~Enemy() {
    // The tweens' setters hold raw pointers to child nodes such as visuals and alert_sprite, so
    // none may run on after the enemy is destroyed.
    if (_spawn_tween) _spawn_tween->kill();
    if (alert_tween) alert_tween->kill();
    if (_elite_body_pulse_tween) _elite_body_pulse_tween->kill();
}

Node2D* Enemy::get_hurt_area() const { return hurt_area; }

// ------------------------------------------------------------------------------------------- set-up

Node* Enemy::_find_scene_child(const char* name) const {
    if (Node* n = find_child(name, true)) return n;
    return get_node_or_null(name);
}

// Fills the child pointers by name and reports whether the six required ones exist. The others
// (hit area, hurt area, particles, alert mark) may stay null, which is why their users test them
// before use.
bool Enemy::_resolve_scene_children() {
    animation_player = dynamic_cast<AnimationPlayer*>(_find_scene_child("AnimationPlayer"));
    hit_gpu_particles = dynamic_cast<CPUParticles2D*>(_find_scene_child("HitGPUParticles"));
    damage_spawning_point = dynamic_cast<Node2D*>(_find_scene_child("DamageSpawningPoint"));
    visuals = dynamic_cast<Node2D*>(_find_scene_child("Visuals"));
    hit_area = dynamic_cast<HitArea2D*>(_find_scene_child("HitArea2D"));
    hurt_area = dynamic_cast<HurtArea2D*>(get_node_or_null("HurtArea2D"));
    navigation_agent = dynamic_cast<NavigationAgent2D*>(_find_scene_child("NavigationAgent2D"));
    alert_sprite = dynamic_cast<Node2D*>(_find_scene_child("AlertSprite"));
    health_component = dynamic_cast<HealthComponent*>(get_node_or_null(HealthComponent::NODE_NAME));
    health_bar = dynamic_cast<CustomHealthBar*>(_find_scene_child("CustomHealthBar"));
    // Takes the first Node2D under Visuals whose name does not contain "Shadow"; a sprite that was
    // already chosen is kept.
    if (visuals != nullptr && _body_sprite == nullptr)
        for (Node* c : visuals->get_children())
            if (auto* s = dynamic_cast<Node2D*>(c); s != nullptr && c->get_name().find("Shadow") == std::string::npos) {
                _body_sprite = s;
                break;
            }

    std::string missing;
    // Collects the names instead of stopping at the first gap, so a single error lists everything
    // the scene lacks.
    auto need = [&missing](const void* p, const char* name) {
        if (p != nullptr) return;
        if (!missing.empty()) missing += ", ";
        missing += name;
    };
    need(animation_player, "AnimationPlayer");
    need(damage_spawning_point, "DamageSpawningPoint");
    need(visuals, "Visuals");
    need(navigation_agent, "NavigationAgent2D");
    need(health_component, "HealthComponent");
    need(health_bar, "CustomHealthBar");
    // set_is_boss may have been called before the bar was known, when it could only store the
    // flag; the mark is made up for here.
    if (_is_boss && health_bar != nullptr) KeepClear::mark_box(health_bar);
    if (missing.empty()) return true;
    push_error("Enemy missing required nodes: " + missing);
    return false;
}

void Enemy::_enter_tree() {
    // Set-up happens once in an enemy's life. On a later entry its state, health and spawn point
    // must survive, so only a missed death clean-up is dealt with.
    if (_set_up) {
        // Back from a detached level: a death wait that ran out meanwhile finishes now.
        if (active_state == State::DEAD && _death_wait_missed && !_death_cleanup_done) {
            _death_wait_missed = false;
            const ObjectID id = get_instance_id();
            // Runs after the entry has finished, and tests everything again because the enemy may
            // have been freed or detached once more by then.
            call_deferred([id]() {
                if (Enemy* e = enemy_by_id(id); e != nullptr && e->is_inside_tree() && e->active_state == State::DEAD)
                    e->_finish_death_cleanup();
            });
        }
        return;
    }
    // Only a failed first attempt gets past the _set_up test with this flag raised; it is not
    // repeated, so the missing-nodes error is logged once.
    if (_resolve_tried) return;
    _resolve_tried = true;
    spawn_point = get_global_position();
    if (!is_live_node(_player.get()))
        if (SceneTree* tree = get_tree())
            set_player(dynamic_cast<Node2D*>(tree->get_first_node_in_group(GameGroups::PLAYER)));

    _damaged_by_player = false;
    if (!_resolve_scene_children()) {
        set_process(false);
        return;
    }
    _set_up = true;
    add_to_group(GameGroups::ENEMY);
    SceneReserve::warm(get_tree(), PICK_UP, RESERVED_PICKUPS);
    SceneReserve::warm(get_tree(), DamageFloaterUtil::LABEL_SCENE, RESERVED_DAMAGE_NUMBERS);
    if (_is_boss) aggro_range = BOSS_AGGRO_RANGE;
    if (navigation_agent != nullptr) {
        _configure_navigation_agent();
        if (!_velocity_callback_connected) {
            _velocity_callback_connected = true;
            navigation_agent->velocity_computed.connect(
                [this](Vector2 v) { _on_navigation_agent_2d_velocity_computed(v); }, this);
        }
    }
    register_base_move_speed();
    _sync_navigation_agent_speed();
    // The bar and the health component are used without a null test; _resolve_scene_children has
    // just guaranteed both.
    health_bar->setup_health_bar(double(health_component->get_max_health()));
    // Comes after the children are resolved, because entering SPAWN shrinks visuals to zero and
    // starts the tween whose callback moves the enemy on to IDLE.
    switch_state(State::SPAWN);
    if (hit_area != nullptr) hit_area->set_damage(attack_damage);
    if (alert_sprite != nullptr) alert_sprite->set_scale({0.0f, 0.0f});
    _last_nav_position = get_global_position();
}

void Enemy::_exit_tree() {
    if (!_island_prop_exceptions.empty()) _restore_island_prop_exceptions();
    // The alert and elite tweens end with the exit, but the spawn tween is left alone: its
    // callback makes the step from SPAWN to IDLE, and a later entry does not start it again.
    if (alert_tween) alert_tween->kill();
    alert_tween.reset();
    if (_elite_body_pulse_tween) _elite_body_pulse_tween->kill();
    _elite_body_pulse_tween.reset();
}

// ------------------------------------------------------------------------------------------- per frame

void Enemy::_resolve_player() {
    if (is_live_node(_player.get())) return;
    // The manager's player is preferred and the group search is the fallback. If that finds nobody
    // the player becomes null, distance_to_player turns infinite, and neither a chase nor an
    // attack begins.
    if (auto* pm = frame_player_manager())
        if (auto* body = dynamic_cast<Node2D*>(pm->get_player()); is_live_node(body)) {
            set_player(body);
            return;
        }
    SceneTree* tree = get_tree();
    set_player(tree != nullptr ? dynamic_cast<Node2D*>(tree->get_first_node_in_group(GameGroups::PLAYER)) : nullptr);
}

bool Enemy::_should_ignore_player_combat() const {
    auto* pm = frame_player_manager();
    return pm != nullptr && pm->is_player_dead;
}

void Enemy::_process(double delta) {
    if (!is_live_node(_player.get())) _resolve_player();
    if (_should_ignore_player_combat()) {
        // With the player dead no state update runs and the enemy is put into IDLE, which also
        // closes a running attack through exit_attack_state. DEAD and SPAWN are left out: the
        // first is final, and the second ends by its own tween.
        if (active_state != State::DEAD && active_state != State::SPAWN) {
            pushback_force = Vector2();
            if (active_state != State::IDLE) switch_state(State::IDLE);
        }
    } else {
        switch (active_state) {
        case State::IDLE: _update_state_idle(delta); break;
        case State::CHASE: _update_state_chase(delta); break;
        case State::ATTACK: _update_state_attack(delta); break;
        case State::HURT: _update_state_hurt(delta); break;
        case State::DEAD: set_velocity(Vector2()); break;
        case State::SPAWN: break;
        }
    }
    // Both arena checks come after the state update, so they correct a position that the update
    // has just changed. They also run while the player is dead.
    _boss_arena_check(delta);
    _keep_body_in_arena();
}

void Enemy::_physics_process(double delta) {
    if (active_state == State::DEAD) return;
    if (_island_boss_navigation_prepared &&
        (active_state == State::CHASE || active_state == State::ATTACK || _island_boss_stuck_time > 0.0))
        _refresh_island_passable_props(delta);
    _prune_movement_locks();
    // A lock drops the pending move as well as the push; otherwise the first step after the lock
    // would carry out a target chosen before it.
    if (is_movement_locked() || _should_ignore_player_combat()) {
        pushback_force = Vector2();
        set_velocity(Vector2());
        _has_pending_move = false;
        if (is_movement_locked()) stop_movement();
        return;
    }
    // Loses a share of the push each step, held at zero so a long step cannot turn it round. With
    // a rate of 5, say, a step of 0.1 s keeps 1 - 0.5 = half, and one of 0.25 s gives -0.25, which
    // becomes 0.
    pushback_force = pushback_force * float(std::max(0.0, 1.0 - KNOCKBACK_DECAY_PER_SEC * delta));
    // A step is either walking or knockback. While the push steers, the pending move is neither
    // used nor cleared.
    if (!_is_knockback_steering()) {
        if (_has_pending_move) {
            _has_pending_move = false;
            _apply_movement(_pending_move_target);
        }
        _keep_body_in_arena();
        return;
    }
    set_velocity(pushback_force);
    move_and_slide();
    // Takes back what the slide left of the velocity, so a push into a wall loses its blocked part
    // instead of pressing on in the next step.
    pushback_force = get_velocity();
    _clamp_to_arena();
    _keep_body_in_arena();
}

// ------------------------------------------------------------------------------------------- states

void Enemy::switch_state(State to_state) {
    if (active_state == State::DEAD) return;
    const State previous = active_state;
    // The exit hook runs while active_state still reads ATTACK. The new state is stored before its
    // enter hook, so a hook that switches again starts from the right state.
    if (previous == State::ATTACK && to_state != State::ATTACK) exit_attack_state();
    active_state = to_state;
    if (to_state != State::CHASE) stop_movement();
    switch (to_state) {
    case State::SPAWN: _enter_state_spawn(); break;
    case State::IDLE: _enter_state_idle(previous); break;
    case State::CHASE: _enter_state_chase(); break;
    case State::ATTACK:
        _play_enemy_attack_sfx();
        _enter_state_attack();
        break;
    case State::HURT: _enter_state_hurt(); break;
    case State::DEAD: _enter_state_dead(); break;
    }
}

// Jumps to the end of the scale-in but leaves the state alone. Killing the tween also drops its
// callback, and with it the switch to IDLE, so the caller has to make that switch.
void Enemy::finish_spawn_scale_in() {
    if (_spawn_tween) _spawn_tween->kill();
    _spawn_tween.reset();
    if (visuals != nullptr) visuals->set_scale({1.0f, 1.0f});
    _spawn_scaled_in = true;
}

void Enemy::_enter_state_spawn() {
    if (visuals == nullptr || !is_inside_tree()) return;
    visuals->set_scale({0.0f, 0.0f});
    if (_spawn_tween) _spawn_tween->kill();
    _spawn_tween = create_tween();
    Node2D* v = visuals;
    // Back easing overshoots full size before it settles, which gives the pop.
    _spawn_tween
        ->tween_property<Vector2>([v](Vector2 s) { v->set_scale(s); }, [v]() { return v->get_scale(); },
                                  Vector2(1.0f, 1.0f), SPAWN_SCALE_IN_SEC)
        .set_trans(TweenEasing::TRANS_BACK)
        .set_ease(TweenEasing::EASE_OUT);
    const ObjectID id = get_instance_id();
    _spawn_tween->tween_callback([id]() {
        // An enemy killed during its scale-in keeps DEAD and is not marked as scaled in.
        if (Enemy* e = enemy_by_id(id); e != nullptr && e->active_state != State::DEAD) {
            e->_spawn_scaled_in = true;
            e->switch_state(State::IDLE);
        }
    });
}

void Enemy::_enter_state_idle(State previous_state) {
    (void)previous_state;
    if (alert_sprite != nullptr) alert_sprite->set_scale({0.0f, 0.0f});
    if (animation_player != nullptr) animation_player->play("idle");
}

void Enemy::_enter_state_chase() {
    _sync_walk_animation_speed();
    if (animation_player != nullptr) animation_player->play("walk");
    if (alert_tween) alert_tween->kill();
    alert_tween.reset();
    // is_alerted is raised when the mark pops and no state here clears it, so going back to the
    // chase after an attack does not show the mark again.
    if (!is_alerted && alert_sprite != nullptr) _pop_alert_mark();
}

void Enemy::_pop_alert_mark() {
    if (!is_inside_tree()) return;
    is_alerted = true;
    Node2D* a = alert_sprite;
    auto get = [a]() { return a->get_scale(); };
    auto set = [a](Vector2 s) { a->set_scale(s); };
    // Three steps in a row: 0.3 s growing, 0.2 s held, 0.3 s shrinking, so the mark is gone after
    // 0.8 s.
    alert_tween = create_tween();
    alert_tween->tween_property<Vector2>(set, get, Vector2(1.0f, 1.0f), 0.3)
        .set_trans(TweenEasing::TRANS_BACK)
        .set_ease(TweenEasing::EASE_OUT);
    alert_tween->tween_interval(0.2);
    alert_tween->tween_property<Vector2>(set, get, Vector2(0.0f, 0.0f), 0.3)
        .set_trans(TweenEasing::TRANS_BACK)
        .set_ease(TweenEasing::EASE_IN);
}

void Enemy::_enter_state_attack() { push_warning("Enemy : enter_state_attack need override"); }

void Enemy::_enter_state_hurt() {
    if (animation_player != nullptr) {
        // Stopping first makes a hit that lands during the clip play it from the start. The clip's
        // length is also the length of the state, since _update_state_hurt waits for it to end.
        animation_player->stop();
        animation_player->play("hit");
    }
    GameCamera::shake(1.0f);
}

void Enemy::_update_state_idle(double delta) {
    update_attack_cooldown(delta);
    // The attack is tried before the chase, so a player already in reach is struck without a step
    // of walking. One in reach during the cooldown leads to CHASE, which keeps trying.
    if (can_start_attack())
        switch_state(State::ATTACK);
    else if (distance_to_player() <= aggro_range)
        switch_state(State::CHASE);
}

// There is no way back to IDLE by distance: once begun, this chase goes on even when the player
// leaves aggro_range.
void Enemy::_update_state_chase(double delta) {
    update_facing_direction();
    update_attack_cooldown(delta);
    if (Node2D* p = _player.get(); is_live_node(p)) move(p->get_global_position());
    if (can_start_attack()) switch_state(State::ATTACK);
}

// A kind that attacks overrides this and must leave ATTACK itself through switch_state, since the
// base does nothing here but warn on each update.
void Enemy::_update_state_attack(double delta) {
    (void)delta;
    push_warning("Enemy : update_state_attack need override");
}

void Enemy::_update_state_hurt(double delta) {
    (void)delta;
    // Without an animation player there is no clip to wait for, so HURT ends at its first update.
    if (animation_player == nullptr || !animation_player->is_playing()) switch_state(State::IDLE);
}

bool Enemy::can_start_attack() {
    if (_should_ignore_player_combat()) return false;
    // The sight test stands last, so it is made only when the cooldown and the distance already
    // allow an attack.
    return attack_cooldown <= 0.0 && distance_to_player() <= attack_range && can_see_player();
}

double Enemy::distance_to_player() const {
    Node2D* p = _player.get();
    // Infinity fails each "within range" test, so callers need no separate case for a missing
    // player.
    if (!is_live_node(p)) return std::numeric_limits<double>::infinity();
    return double(get_global_position().distance_to(p->get_global_position()));
}

void Enemy::update_attack_cooldown(double delta) {
    // May end slightly below zero: 0.010 left minus a frame of 0.016 gives -0.006. Readers
    // therefore test for <= 0, and the countdown stops there.
    if (attack_cooldown > 0.0) attack_cooldown -= delta;
}

bool Enemy::is_damageable() const {
    if (active_state == State::DEAD) return false;
    // Covers the gap between health reaching 0 and the switch to DEAD, when further hits must not
    // count. An enemy without a health component can be hit until it is DEAD.
    return health_component == nullptr || health_component->get_current_health() > 0;
}

void Enemy::_set_hurt_area_active(bool enabled) {
    if (hurt_area == nullptr) return;
    const ObjectID area_id = hurt_area->get_instance_id();
    // Deferred so the area does not change in the middle of the hit callback that may have led
    // here, and found by id because it can be freed before the call runs. The shape to switch has
    // to be the area's first child.
    call_deferred([area_id, enabled]() {
        auto* area = dynamic_cast<HurtArea2D*>(ObjectDB::get_instance(area_id));
        if (area == nullptr) return;
        area->set_monitoring(enabled);
        if (auto* shape = dynamic_cast<CollisionShape2D*>(area->get_child(0))) shape->set_disabled(!enabled);
    });
}

void Enemy::_play_enemy_attack_sfx() {
    if (auto* audio = autoload<AudioManager>()) audio->play_enemy_attack_sfx();
}

void Enemy::update_facing_direction() {
    Node2D* p = _player.get();
    if (!is_live_node(p) || visuals == nullptr) return;
    const Vector2 target = p->get_global_position();
    const Vector2 here = get_global_position();
    // The picture is only mirrored, while the hit area turns the full way. A player 30 px right
    // and 30 px below gives facing 1 and an angle of about 0.785; one straight above or below
    // counts as right.
    const float facing = target.x >= here.x ? 1.0f : -1.0f;
    // A monster faces the same way and aims the same angle most frames: only a change moves its parts
    // (each move makes the part's subtree work out its placement again).
    const Vector2 scale(facing, 1.0f);
    if (visuals->get_scale() != scale) visuals->set_scale(scale);
    if (_is_elite) _apply_elite_body_sprite_scale(facing);
    if (hit_area != nullptr) {
        const float angle = (target - here).angle();
        if (hit_area->get_rotation() != angle) hit_area->set_rotation(angle);
    }
}

// ------------------------------------------------------------------------------------------- boss arena

void Enemy::set_arena_bounds(Vector2 room_global_pos, Vector2 room_size) {
    _arena_rect = Rect2(room_global_pos, room_size);
    // A random first wait spreads the checks, so bosses given their arenas together do not all
    // test in the same frame.
    if (_is_boss) _boss_bounds_check_timer = randf_range(0.0, BOSS_BOUNDS_CHECK_SEC);
}

Vector2 Enemy::_clamp_point_to_arena(Vector2 point) const {
    if (!has_arena_bounds()) return point;
    const Vector2 lo = _arena_rect.position;
    const Vector2 hi = _arena_rect.end();
    return {std::clamp(point.x, lo.x, hi.x), std::clamp(point.y, lo.y, hi.y)};
}

void Enemy::_clamp_to_arena() {
    if (has_arena_bounds()) set_global_position(_clamp_point_to_arena(get_global_position()));
}

float Enemy::get_drawn_height() const {
    if (health_bar == nullptr) return 0.0f;
    return std::max(0.0f, -health_bar->get_position().y) * std::abs(get_global_transform().get_scale().y);
}

void Enemy::_keep_body_in_arena() {
    if (!_is_boss || !has_arena_bounds() || active_state == State::DEAD) return;
    // The origin must stay a full drawn height below the arena's top, so that the head and the bar
    // remain inside. With the top at 100 and a height of 96, y is at least 196; if the arena ended
    // at 150, the limit would be 150, so a low room does not push the boss out below.
    const float lowest_top = std::min(_arena_rect.position.y + get_drawn_height(), _arena_rect.end().y);
    Vector2 at = get_global_position();
    if (at.y >= lowest_top) return;
    at.y = lowest_top;
    set_global_position(at);
    // Only the upward part is removed, so the boss can still slide sideways along the limit.
    if (Vector2 v = get_velocity(); v.y < 0.0f) set_velocity({v.x, 0.0f});
}

void Enemy::set_is_boss(bool boss) {
    _is_boss = boss;
    // Before the children are resolved there is no bar to mark; _resolve_scene_children does it
    // later from the stored flag.
    if (health_bar == nullptr) return;
    if (boss)
        KeepClear::mark_box(health_bar);
    else
        KeepClear::unmark_box(health_bar);
}

void Enemy::_boss_arena_check(double delta) {
    if (!_is_boss || !has_arena_bounds() || active_state == State::DEAD) return;
    // Runs at intervals and covers all four sides, whereas _keep_body_in_arena guards just the top
    // edge but does so each frame.
    _boss_bounds_check_timer -= delta;
    if (_boss_bounds_check_timer > 0.0) return;
    _boss_bounds_check_timer = BOSS_BOUNDS_CHECK_SEC;
    if (_arena_rect.has_point(get_global_position())) return;
    _clamp_to_arena();
    // Velocity and push are cleared along with the move back, or the same motion would carry the
    // boss out again.
    set_velocity(Vector2());
    pushback_force = Vector2();
}

// ------------------------------------------------------------------------------------------- death

void Enemy::_finalize_death() {
    if (active_state == State::DEAD) return;
    _set_hurt_area_active(false);
    // Announced before the switch, so listeners still find the enemy in its last living state, in
    // place and with its loot not yet dropped.
    if (auto* events = autoload<GameEvents>()) events->emit_enemy_died(this);
    switch_state(State::DEAD);
}

void Enemy::_enter_state_dead() {
    if (auto* audio = autoload<AudioManager>()) audio->play_enemy_death_sfx(this);
    _death_cleanup_done = false;
    _set_hurt_area_active(false);
    // The loot steps can run code that frees this enemy. The id is taken beforehand and tested
    // after each of them, because touching a member of a freed object would be undefined.
    const ObjectID id = get_instance_id();
    _try_drop_special_loot();
    if (!ObjectDB::is_valid(id)) return;
    drop_loot();
    if (!ObjectDB::is_valid(id)) return;
    if (animation_player != nullptr && animation_player->has_animation("death")) animation_player->play("death");
    // From here on the body neither blocks nor is blocked while the death clip plays.
    set_collision_layer(0);
    set_collision_mask(0);
    set_velocity(Vector2());
    if (hit_area != nullptr) hit_area->enabled(false);
    spawn_death_particles();
    _start_death_wait();
}

double Enemy::get_death_wait_sec() const {
    if (animation_player == nullptr || !animation_player->has_animation("death"))
        return DEATH_WAIT_WITHOUT_ANIMATION_SEC;
    const double length = animation_player->get_animation("death")->get_length();
    // The sign of the speed does not matter, and the floor of 0.01 prevents a division by zero. A
    // 1.2 s clip at speed 2 or -2 takes 0.6 s, to which the extra wait is added.
    const double scale = std::max(0.01, std::abs(animation_player->get_speed_scale()));
    return length / scale + DEATH_WAIT_EXTRA_SEC;
}

void Enemy::_start_death_wait() {
    SceneTree* tree = get_tree();
    // No tree means no timer; the flag makes _enter_tree finish the death on the next entry.
    if (tree == nullptr) {
        _death_wait_missed = true;
        return;
    }
    _death_wait_started = true;
    _death_timer = tree->create_timer(get_death_wait_sec(), true);
    const ObjectID id = get_instance_id();
    _death_timer->timeout.connect([id]() {
        if (Enemy* e = enemy_by_id(id)) e->_on_death_wait_over();
    });
}

void Enemy::_on_death_wait_over() {
    _death_timer.reset();
    // The timer belongs to the tree and goes on while the enemy's level is detached, so this can
    // be called on an enemy outside the tree.
    if (active_state != State::DEAD) return;
    if (!is_inside_tree()) {
        // The level is detached (a trip away from the island): finish once it is back.
        _death_wait_missed = true;
        return;
    }
    _finish_death_cleanup();
}

void Enemy::_finish_death_cleanup() {
    // Both the timer and a re-entry can lead here; the flag makes sure that one death leaves one
    // corpse. It is raised before spawn_corpse, so a call made from inside that step is stopped as
    // well.
    if (_death_cleanup_done || !is_inside_tree()) return;
    _death_cleanup_done = true;
    const ObjectID id = get_instance_id();
    spawn_corpse();
    // Looked up again by id in case spawn_corpse has led to this enemy being freed.
    if (Enemy* e = enemy_by_id(id)) e->queue_free();
}
