/*
 * Runs a ranged monster whose chase state holds a distance band and whose attack state fires a
 * single delayed shot. Chase moves it and switches to attack once cooldown, range and sight allow;
 * entering attack starts the cooldown, the clip and a timer that calls shoot_projectile. The
 * attack update then waits for both a minimum time and the end of the clip before going back to
 * idle.
 */
#include "src/scenes/entities/enemies/enemy_shooter/enemy_shooter.hpp"

#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/scenes/effects/enemy_death_burst/enemy_death_burst.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"
#include "src/scenes/entities/enemies/enemy_windup.hpp"

QM_REGISTER_SCENE(EnemyShooter::SCENE_PATH, EnemyShooter)

namespace {

constexpr const char* CORPSE = "res://scenes/entities/enemies/enemy_shooter/enemy_shooter_corpse";

EnemySceneSpec shooter_spec() {
    EnemySceneSpec spec;
    spec.sheet = "res://assets/Enemies/enemy_shooter/enemy_shooter";
    spec.max_health = 60;
    return spec;
}

// The initialiser runs at load time, which is what puts the corpse scene in the registry; the
// constant's value itself carries nothing.
const bool g_corpse = EnemySceneKit::register_corpse(CORPSE, "res://assets/Enemies/enemy_shooter/corpse");

Enemy* enemy_by_id(ObjectID id) { return dynamic_cast<Enemy*>(ObjectDB::get_instance(id)); }

} // namespace

EnemyShooter::EnemyShooter() {
    set_name("EnemyShooter");
    EnemySceneKit::build(this, shooter_spec());
    // The kit's build must come first, since it makes the Visuals node looked up here. As a child
    // of Visuals the pivot follows that node's transform, so mirroring Visuals also moves the
    // muzzle to the other side.
    _hand_pivot = get_node_as<Node2D>("Visuals")->make_child<Node2D>();
    _hand_pivot->set_name("HandPivot");
    _hand_pivot->set_position({8.0f, -8.0f});
    speed = 28;
    death_packed = EnemyDeathBurst::SCENE_PATH;
    corpse_packed = CORPSE;
}

bool EnemyShooter::can_start_attack() {
    if (_should_ignore_player_combat()) return false;
    return attack_cooldown <= 0.0 && distance_to_player() <= shooter_attack_range && can_see_player();
}

void EnemyShooter::_update_state_chase(double delta) {
    update_facing_direction();
    update_attack_cooldown(delta);
    Node2D* p = get_player();
    if (p == nullptr || p->is_queued_for_deletion()) return;
    const double d = distance_to_player();
    // With the default ranges, a player at 100 px is backed away from, one at 180 px is faced
    // standing still and one at 300 px is approached. Exactly 120 or 250 px counts as standing.
    if (d < retreat_range) {
        const Vector2 away = get_global_position() - p->get_global_position();
        // Standing exactly on the player gives no direction to flee, so it goes left instead of
        // normalising a zero vector.
        const Vector2 dir = away.is_zero_approx() ? Vector2(-1.0f, 0.0f) : away.normalized();
        move(get_global_position() + dir * float(RETREAT_STEP_PX));
    } else if (d > shooter_attack_range) {
        move(p->get_global_position());
    } else {
        stop_movement();
    }
    // Asked in every band, so a shooter that is backing away can break off to fire.
    if (can_start_attack()) switch_state(State::ATTACK);
}

void EnemyShooter::_enter_state_idle(State previous_state) { Enemy::_enter_state_idle(previous_state); }

void EnemyShooter::_update_state_idle(double delta) { Enemy::_update_state_idle(delta); }

void EnemyShooter::_enter_state_attack() {
    EnemyWindup::pop_alert(*this);
    attack_cooldown = attack_speed;
    set_velocity(Vector2());
    _attack_timer = ATTACK_MIN_SEC;
    if (animation_player != nullptr && animation_player->has_animation("attack")) animation_player->play("attack");
    if (SceneTree* tree = get_tree()) {
        const ObjectID id = get_instance_id();
        // The timer carries the instance id, not a pointer, because the enemy may be freed before
        // it runs out. The state check drops the shot if the enemy has left the attack by then.
        tree->create_timer(SHOT_DELAY_SEC, true)->timeout.connect([id]() {
            auto* s = dynamic_cast<EnemyShooter*>(enemy_by_id(id));
            if (s != nullptr && s->active_state == State::ATTACK) s->shoot_projectile();
        });
    }
}

std::string EnemyShooter::_projectile_scene_packed() const {
    return projectile_scene.empty() ? std::string(EnemyProjectile::SCENE_PATH) : projectile_scene;
}

void EnemyShooter::shoot_projectile() {
    Node2D* p = get_player();
    Node* parent = get_parent();
    if (p == nullptr || p->is_queued_for_deletion() || parent == nullptr) return;
    std::unique_ptr<Node> node = SceneRegistry::instantiate(_projectile_scene_packed());
    auto* shot = dynamic_cast<EnemyProjectile*>(node.get());
    // A scene that is missing or isn't an EnemyProjectile fires nothing; the unique_ptr frees
    // whatever was made.
    if (shot == nullptr) return;
    // Aim is taken from the hand, not the body, so the straight path passes through the player's
    // current position.
    const Vector2 from = _hand_pivot != nullptr ? _hand_pivot->get_global_position() : get_global_position();
    const Vector2 to = p->get_global_position() - from;
    shot->set_position(from);
    shot->set_source_enemy(this);
    shot->direction = to.is_zero_approx() ? Vector2() : to.normalized();
    shot->damage = attack_damage;
    auto* added = static_cast<EnemyProjectile*>(parent->add_child(std::move(node)));
    // set_position above is relative to the parent, so the global position is set again once the
    // shot is in the tree, in case the parent is moved or scaled.
    added->set_global_position(from);
}

void EnemyShooter::_update_state_attack(double delta) {
    set_velocity(Vector2());
    update_facing_direction();
    _attack_timer -= delta;
    if (_attack_timer > 0.0) return;
    // Without an attack clip the state ends on the 0.4 s minimum alone; with a longer clip it
    // waits for the clip to finish.
    if (animation_player == nullptr || !animation_player->is_playing() ||
        animation_player->get_current_animation() != "attack")
        switch_state(State::IDLE);
}

void EnemyShooter::exit_attack_state() {
    set_velocity(Vector2());
    EnemyWindup::shrink_alert(*this);
}
