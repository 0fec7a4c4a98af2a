/*
 * Builds the boss's nodes and runs it outside its attacks: first entry to the tree, depth scaling,
 * the bullets' burn, steering while chasing and the choice of the next attack. The chase first
 * moves the boss, then enters ATTACK once can_start_attack agrees; the entry code there calls
 * _pick_attack_kind, which reads and advances _attack_cycle_index and _special_toggle. Both the
 * chase and the bullet burst steer by the same lane test and share the separation signs and
 * timers. Changes to attack_damage or the bullet cooldown must be followed by arm_attacks, as the
 * first entry and the scaling do.
 */
#include "src/scenes/entities/enemies/enemy_boss_hell_cat/enemy_boss_hell_cat.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_stream_player.hpp"
#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/entities/enemies/boss_scene.hpp"
#include "src/scenes/entities/enemies/enemy_boss_hell_cat/enemy_bullet/hell_cat_bullet.hpp"
#include "src/scenes/entities/enemies/enemy_boss_hell_cat/enemy_projectile/hell_cat_grenade_projectile.hpp"
#include "src/scenes/entities/enemies/enemy_windup.hpp"
#include "src/scenes/entities/player/player.hpp"

QM_REGISTER_SCENE(EnemyBossHellCat::SCENE_PATH, EnemyBossHellCat)

namespace {

// The trailing slash is needed, because the constructor appends the sheet name directly to this
// path.
constexpr const char* ART = "res://assets/Enemies/enemy_boss_hell_cat/";

constexpr BossSceneParts PARTS{
    .name = "EnemyBossHellCat",
    .kind = "enemy_boss_hell_cat",
    .body_scale = 0.75f,
    .body_radius = 12.0f,
    .hurt_size = {40.0f, 30.0f},
    .hurt_offset = {0.0f, -18.0f},
    .hit_radius = 20.0f,
    .hit_reach = 0.0f,
    .max_health = 1200,
    .top = -56.0f,
    .agent_radius = 14.0f,
    .speed = 46,
    .attack_damage = 18,
    .attack_range = 40.0,
    .coin_drop_amount = 30,
    // The gun barrel points left in the art; its +x is the bullets' forward axis.
    .hand_pivot = true,
    .hand_at = {-14.0f, -26.0f},
    .charge_hit_area = true,
    .charge_at = {0.0f, -18.0f},
    .charge_radius = 24.0f,
};

// The landing effect: the blast of the grenades and the statue's dust.
constexpr BossConventions::BossLandingVfxTiming LANDING_TIMING{.length = 0.42,
                                                               .explosion_frames = 5,
                                                               .explosion_step = 0.06,
                                                               .explosion_hide = 0.32,
                                                               .smoke_frames = 4,
                                                               .smoke_step = 0.09};

// A node can be queued for deletion while pointers to it are still set, so a null test alone is
// not enough. The pointer must be null or point to a node that still exists.
bool live(const Node* n) { return n != nullptr && !n->is_queued_for_deletion(); }

} // namespace

// The members set here are plain pointers into the boss's own child nodes, so they are never
// deleted by hand.
EnemyBossHellCat::EnemyBossHellCat() {
    const BossSceneNodes nodes = BossScene::build(*this, PARTS);
    _melee_hit_shape = nodes.melee_hit_shape;
    _charge_hit_area = nodes.charge_hit_area;
    _hand_pivot = nodes.hand_pivot;
    bullet_scene = HellCatBulletProjectile::SCENE_PATH;
    grenade_scene = HellCatGrenadeProjectile::SCENE_PATH;

    // The muzzle hangs under Visuals so that it is mirrored along with the art. Turned by half a
    // circle, its +x axis points left, (-1, 0), as the art does; a negative x scale on Visuals
    // turns it to (1, 0). _fire_bullet reads this axis as the barrel's direction.
    auto* vis = dynamic_cast<Node2D*>(find_child("Visuals", false));
    if (vis != nullptr) {
        _muzzle = vis->make_child<Node2D>();
        _muzzle->set_name("Muzzle");
        _muzzle->set_position({-26.0f, -32.0f});
        _muzzle->set_rotation(float(Math::PI));
    }
    _landing.build(*this, std::string(ART) + "explosion", "res://assets/Enemies/enemy_boss_stone_statue/landing",
                   LANDING_TIMING);
    // Missing sheets are only logged; the boss is still built and can fight.
    if (_landing.player == nullptr) push_error("EnemyBossHellCat: the landing effect's sheets are missing");
}

void EnemyBossHellCat::_enter_tree() {
    // Read before the base call, so that the test sees the state from before this entry. On later
    // entries the rolls and the set-up below are skipped.
    const bool first = !is_set_up() && !_resolve_tried;
    Enemy::_enter_tree();
    if (!first) return;
    // These signs pick the side to step to when the target is exactly in line and its offset gives
    // none. _lane_separation flips them when their timers run out.
    _x_separation_sign = randf() < 0.5 ? -1.0 : 1.0;
    _y_separation_sign = randf() < 0.5 ? -1.0 : 1.0;
    _x_separation_swap_timer = randf_range(0.6, 1.2);
    _y_separation_swap_timer = randf_range(0.6, 1.2);
    _landing.set_scale(float(jump_landing_vfx_scale));
    EnemyWindup::order_bounds(charge_windup_min, charge_windup_max);
    EnemyWindup::order_bounds(jump_windup_min, jump_windup_max);
    BossConventions::arm_attacks(*this, _charge_hit_area, attack_damage, bullet_attack_cooldown);
}

// The gun clip loops and has no end of its own, so a boss taken out of the tree in mid-burst must
// stop it here.
void EnemyBossHellCat::_exit_tree() {
    _stop_gun_sound();
    Enemy::_exit_tree();
}

// ------------------------------------------------------------------------------------------- scaling

bool EnemyBossHellCat::apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth) {
    // One divisor c shortens the cooldowns and windups, each with its own floor. The results
    // overwrite the fields, so a second call would start from values that are already scaled.
    const double c =
        BossConventions::scale_dashing_boss(*this, depth_scaling, depth, loot_bonus_per_depth, _charge, &_jump)
            .cooldown_divisor;
    bullet_attack_cooldown = BossConventions::scale_cooldown(bullet_attack_cooldown, c, bullet_cooldown_min);
    grenade_attack_cooldown = BossConventions::scale_cooldown(grenade_attack_cooldown, c, grenade_cooldown_min);
    BossConventions::scale_dash_timing(c, charge_cooldown, charge_cooldown_min, charge_windup_min, charge_windup_max,
                                       charge_windup_min_floor, charge_windup_max_floor);
    BossConventions::scale_dash_timing(c, jump_cooldown, jump_cooldown_min, jump_windup_min, jump_windup_max,
                                       jump_windup_min_floor, jump_windup_max_floor);
    // Armed again because attack_damage and bullet_attack_cooldown may differ from the values
    // handed over on first entry.
    BossConventions::arm_attacks(*this, _charge_hit_area, attack_damage, bullet_attack_cooldown);
    return true;
}

// ------------------------------------------------------------------------------------------- burn

void EnemyBossHellCat::apply_bullet_burn_to_player(Node* player) {
    (void)player; // the burn goes to the boss's own target
    // Written as a negated comparison so that NaN is turned away too; the second test catches
    // infinity.
    if (!(bullet_burn_damage_ratio > 0.0) || !std::isfinite(bullet_burn_damage_ratio)) return;
    const double chance =
        std::isfinite(bullet_burn_apply_chance) ? std::clamp(bullet_burn_apply_chance, 0.0, 1.0) : 0.0;
    // A chance of 1 skips the roll, so the burn is certain.
    if (chance < 1.0 && randf() > chance) return;
    Node2D* target = get_player();
    // The boss's target may be some other Node2D, and only a Player can get this burn.
    if (!live(target) || dynamic_cast<Player*>(target) == nullptr) return;
    auto* affixes = autoload<WeaponAffixEffects>();
    if (affixes == nullptr) return;
    // The burn is a share of the full attack_damage, not of the much smaller bullet damage: 18 at
    // a ratio of 0.25 passes 4.5.
    affixes->apply_enemy_attack_burn_to_player(target, double(attack_damage) * bullet_burn_damage_ratio,
                                               bullet_burn_duration);
}

// ------------------------------------------------------------------------------------------- facing, aim

void EnemyBossHellCat::update_facing_direction() { BossConventions::face_target(*this); }

// The answer has length 1 even without visuals, when it is left like the art, so callers can use
// it as a fallback direction.
Vector2 EnemyBossHellCat::_facing_axis() const {
    // Mirrored visuals face right.
    return Vector2(visuals != nullptr && visuals->get_scale().x < 0.0f ? 1.0f : -1.0f, 0.0f);
}

// The helper takes a non-const enemy, hence the cast.
Vector2 EnemyBossHellCat::_predict_player_position(double lead_sec) const {
    return BossConventions::predict_target_position(*const_cast<EnemyBossHellCat*>(this), lead_sec);
}

// ------------------------------------------------------------------------------------------- choice

double EnemyBossHellCat::get_engage_range() const {
    // With the default ranges this is at least 500; the aggro share takes over only when
    // aggro_range exceeds about 1190 (500 / 0.42).
    return std::max(
        {bullet_attack_range, grenade_attack_range, charge_attack_range, aggro_range * attack_reengage_range_mult});
}

bool EnemyBossHellCat::can_start_attack() {
    if (_should_ignore_player_combat() || attack_cooldown > 0.0) return false;
    return distance_to_player() <= get_engage_range() && can_see_player();
}

bool EnemyBossHellCat::_in_range_and_sight(double range) { return distance_to_player() <= range && can_see_player(); }

// Only the middle band, both limits included, flips the toggle. With the defaults a distance of 60
// gives a charge and 400 a jump, while 200 gives a charge first, since the toggle starts false,
// and a jump the next time.
EnemyBossHellCat::AttackKind EnemyBossHellCat::_resolve_special(double d) {
    if (d < jump_attack_min_range) return AttackKind::CHARGE;
    if (d > charge_attack_range) return AttackKind::JUMP;
    _special_toggle = !_special_toggle;
    return _special_toggle ? AttackKind::CHARGE : AttackKind::JUMP;
}

EnemyBossHellCat::AttackKind EnemyBossHellCat::_pick_attack_kind() {
    const double d = distance_to_player();
    const int slot = _attack_cycle_index % _PATTERN_LENGTH;
    // The cycle moves on even when the slot's attack is replaced below, so one that is out of
    // reach cannot hold up the pattern.
    ++_attack_cycle_index;
    const bool sight = can_see_player();
    const bool bullet = d <= bullet_attack_range && sight;
    const bool grenade = d <= grenade_attack_range && sight;
    switch (_ATTACK_PATTERN[slot]) {
    case AttackKind::BULLET: return bullet ? AttackKind::BULLET : grenade ? AttackKind::GRENADE : _resolve_special(d);
    case AttackKind::GRENADE: return grenade ? AttackKind::GRENADE : bullet ? AttackKind::BULLET : _resolve_special(d);
    // CHARGE in the pattern stands for either special attack: slot 4 at a distance of 400 becomes
    // a jump. Sight is not asked for here.
    default: return _resolve_special(d);
    }
}

// ------------------------------------------------------------------------------------------- idle, chase

void EnemyBossHellCat::_update_state_idle(double delta) { Enemy::_update_state_idle(delta); }

void EnemyBossHellCat::_update_state_chase(double delta) {
    update_facing_direction();
    update_attack_cooldown(delta);
    Node2D* p = get_player();
    if (!live(p)) return;
    bool row = false, column = false;
    // Leaving the target's row or column comes before keeping the distance.
    if (_in_lane(row, column)) {
        _lane_separation(1.0, delta);
    } else {
        // Passing either limit is enough to close in, so the smaller one decides. With the
        // defaults the boss backs off below 115, stands from 115 to 220 and approaches beyond
        // that.
        const double d = distance_to_player();
        if (d < retreat_range) {
            const Vector2 away = get_global_position() - p->get_global_position();
            move(get_global_position() + (away.is_zero_approx() ? _facing_axis() * -1.0f : away.normalized()) * 150.0f);
        } else if (d > bullet_attack_range || d > preferred_range) {
            move(p->get_global_position());
        } else {
            stop_movement();
        }
    }
    if (can_start_attack()) switch_state(State::ATTACK);
}

// Without a live target row and column are left untouched, so callers set them to false first. An
// offset of (100, 10) is in the row only (10 <= 18, 100 > 28); close to the target both can be
// true.
bool EnemyBossHellCat::_in_lane(bool& row, bool& column) const {
    Node2D* p = get_player();
    if (!live(p)) return false;
    const Vector2 off = p->get_global_position() - get_global_position();
    row = std::abs(off.y) <= y_lane_align_tolerance;
    column = std::abs(off.x) <= x_lane_align_tolerance;
    return row || column;
}

void EnemyBossHellCat::_slide(Vector2 v) {
    // Compares the squared length, so speeds below about 0.03 are dropped and the old velocity
    // stays as it was.
    if (v.length_squared() <= 0.001f) return;
    set_velocity(v);
    move_and_slide();
    _clamp_to_arena();
}

void EnemyBossHellCat::_lane_separation(double f, double delta) {
    Node2D* p = get_player();
    // _slide would overwrite the velocity while a knockback is steering the body.
    if (!live(p) || _is_knockback_steering()) return;
    bool row = false, column = false;
    _in_lane(row, column);
    const double v = double(get_move_speed()) * f;
    const Vector2 off = p->get_global_position() - get_global_position();
    // Steps away from the target: an offset of +10 gives -1. Within 0.01 there is no side to
    // choose, so the stored sign is used and flipped every 0.8 to 1.4 s; the timer runs only in
    // that case.
    auto sign_on = [delta](float offset, double& stored, double& timer) {
        if (std::abs(offset) > 0.01f) return offset > 0.0f ? -1.0 : 1.0;
        timer -= delta;
        if (timer <= 0.0) {
            stored = -stored;
            timer = randf_range(0.8, 1.4);
        }
        return stored;
    };
    Vector2 vel;
    // Each axis moves only if its lane is occupied. At a move speed of 46 and f = 1, being in both
    // gives 57.5 across and 62.1 down or up, a diagonal step.
    if (column)
        vel.x = float(sign_on(off.x, _x_separation_sign, _x_separation_swap_timer) * v * x_lane_align_speed_mult);
    if (row) vel.y = float(sign_on(off.y, _y_separation_sign, _y_separation_swap_timer) * v * y_lane_align_speed_mult);
    _slide(vel);
}

// The chase's distance rules for use during the burst, but with the velocity set directly and
// scaled by f.
void EnemyBossHellCat::_combat_positioning(double f, double delta) {
    Node2D* p = get_player();
    if (!live(p) || _is_knockback_steering()) return;
    bool row = false, column = false;
    if (_in_lane(row, column)) {
        _lane_separation(f, delta);
        return;
    }
    const double d = distance_to_player();
    const float v = float(double(get_move_speed()) * f);
    // The offset cannot be zero here while the lane tolerances are not negative, since the lane
    // branch would have taken it.
    const Vector2 to = (p->get_global_position() - get_global_position()).normalized();
    // Inside the comfortable band the boss drifts the way it faces instead of standing;
    // _update_bullet has just turned it toward the target.
    if (d < retreat_range)
        _slide(to * -v);
    else if (d > bullet_attack_range || d > preferred_range)
        _slide(to * v);
    else
        _slide(_facing_axis() * (0.85f * v));
}
