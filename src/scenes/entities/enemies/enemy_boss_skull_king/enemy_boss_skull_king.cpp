/*
 * Sets up the skull king on top of the skull's fight and adds a second life as a player's summon.
 * On the first tree entry the king's own numbers replace the skull's, and depth scaling then
 * adjusts them in place. configure_as_player_ally flips _ally.ally_mode, and from then on the
 * idle, chase, attack, movement, projectile and loot overrides branch on that flag before they
 * hand over to EnemySkull. The _ally record is the state they share: the owner, the leash flag and
 * the hunt for a target all go through it.
 */
#include "src/scenes/entities/enemies/enemy_boss_skull_king/enemy_boss_skull_king.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/boss_conventions.hpp"
#include "src/scenes/entities/enemies/boss_scene.hpp"
#include "src/scenes/entities/enemies/enemy_damage_scaling.hpp"
#include "src/scenes/entities/enemies/enemy_loot_links.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_body.hpp"

QM_REGISTER_SCENE(EnemyBossSkullKing::SCENE_PATH, EnemyBossSkullKing)

namespace {

// The skull base builds the kit from kit_spec().
constexpr BossSceneParts PARTS{
    .name = "EnemyBossSkullKing",
    .kind = "enemy_boss_skull_king",
    .body_scale = 0.75f,
    .body_radius = 10.0f,
    .hurt_size = {30.0f, 30.0f},
    .hurt_offset = {0.0f, -32.0f},
    .hit_radius = 16.0f,
    .hit_reach = 12.0f,
    .max_health = 1300,
    .top = -70.0f,
    .agent_radius = 12.0f,
    .avoidance = false,
    .speed = 42,
    .attack_damage = 22,
    .attack_range = 32.0,
    .coin_drop_amount = 28,
};

// The owner's walking speed: the player's own field, the standard run speed for other bodies.
double owner_base_speed(PlayerBody* o) {
    if (auto* p = dynamic_cast<Player*>(o)) return p->speed;
    return PlayerBody::SPEED_RUN;
}

} // namespace

EnemyBossSkullKing::EnemyBossSkullKing() : EnemySkull(BossScene::kit_spec(PARTS)) {
    BossScene::dress(*this, PARTS);
    attack_speed = 0.75;
}

void EnemyBossSkullKing::_enter_tree() {
    // Read before the base call, which may change both flags. The block below must run on the
    // first entry alone, since a second run would overwrite values that scaling or the ally setup
    // has changed since.
    const bool first = !is_set_up() && !_resolve_tried;
    if (first) set_is_boss(true);
    EnemySkull::_enter_tree();
    if (!first) return;
    coin_drop_amount = std::max<int64_t>(coin_drop_amount, 28);
    charge_after_ranged = _ally.ally_mode;
    ranged_attack_range = 360.0;
    melee_prefer_max_range = 45.0;
    ranged_projectile_count = 3;
    ranged_projectile_spread_deg = 14.0;
    projectile_damage_ratio = 0.8;
    projectile_speed = 230.0;
    ranged_attack_cooldown = 1.25;
    // Has to follow the max above, which would otherwise give a king configured as an ally before
    // entering the tree its 28 coins back.
    if (_ally.ally_mode) coin_drop_amount = 0;
}

// ------------------------------------------------------------------------------------------- scaling

bool EnemyBossSkullKing::apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth) {
    // attack_speed and attack_cooldown are scaled from their current values, so a second call
    // compounds on the first.
    register_base_move_speed();
    BossDepthScaling t{depth_hp_mult,
                       depth_damage_mult,
                       health_multiplier_per_depth,
                       damage_multiplier_per_depth,
                       damage_late_game_pivot,
                       damage_late_game_accel,
                       speed_multiplier_per_depth,
                       attack_cooldown_speed_multiplier_per_depth,
                       visual_scale};
    const BossDepthFactors f = BossConventions::depth_factors(t, depth);
    BossConventions::apply_common_scaling(*this, t, f, loot_bonus_per_depth);
    const double c = f.cooldown_divisor;
    // A zero, negative or infinite divisor leaves both timings alone. With c = 1.6 the starting
    // attack_speed of 0.75 becomes 1.2, and an attack_cooldown of 1.0 falls to 0.625; attack_speed
    // meets its cap of 1.5 at c = 2.
    if (c > 0.0 && std::isfinite(c)) {
        // The melee interval is multiplied: deeper kings bite less often, up to attack_cooldown_max.
        attack_speed = std::min(attack_cooldown_max, std::max(0.15, attack_speed * c));
        attack_cooldown = std::max(attack_cooldown_min, attack_cooldown / c);
    }
    // The hit area carries its own damage value, so the scaled attack_damage has to be pushed to
    // it. The lookup covers a call made while hit_area is still null.
    BossConventions::set_hit_damage(hit_area != nullptr ? hit_area : BossConventions::find_melee_hit_area(*this),
                                    attack_damage);
    set_is_boss(true);
    return true;
}

// ------------------------------------------------------------------------------------------- ally

double EnemyBossSkullKing::combat_radius() const {
    // The smaller of the two distances wins: with the defaults 320 and 220 the king fights within
    // 220, so it isn't sent after a target that the leash would pull it back from.
    return std::min(ally_attack_max_owner_distance, ally_recall_distance);
}

// Turns the king into a summon of owner_player, before or after it enters the tree. The size
// multiplies the current scale, by 4/3 at star 1 and by 2 at star 3, so a repeated call grows it
// again. An owner that isn't a PlayerBody leaves the weak reference empty, and attack_damage then
// keeps its value.
void EnemyBossSkullKing::configure_as_player_ally(Node2D* owner_player, int64_t star_level) {
    const int64_t s = std::clamp<int64_t>(star_level, 0, EquipStarUtil::MAX_STAR);
    if (s > 0) set_scale(get_scale() * float(1.0 + double(s) / 3.0));
    _ally.ally_mode = true;
    _ally.item_summon = true;
    _ally.owner = WeakRef<PlayerBody>(dynamic_cast<PlayerBody*>(owner_player));
    set_is_boss(false);
    _is_elite = false;
    coin_drop_amount = 0;
    special_drop_chance_override = -1.0;
    charge_after_ranged = true;
    ranged_attack_range = std::max(ranged_attack_range, 320.0);
    melee_prefer_max_range = std::min(melee_prefer_max_range, 90.0);
    ranged_projectile_count = std::max(ranged_projectile_count, 2);
    // Holds the first attack back for at least the grace time, without shortening a longer
    // cooldown already running.
    attack_cooldown = std::max(attack_cooldown, spawn_attack_grace_sec);
    if (is_in_group(GameGroups::ENEMY)) remove_from_group(GameGroups::ENEMY);
    if (!is_in_group(ALLY_GROUP)) add_to_group(ALLY_GROUP);
    if (Node2D* body = dynamic_cast<Node2D*>(find_child("Body", true))) body->set_self_modulate(ALLY_TINT);
    _ally.apply_ally_collision(*this);
    const double m = EquipStarUtil::get_stat_multiplier(s);
    // Current health is set along with the maximum, so the summon starts full: 1300 health with m
    // = 1 and the default multiplier of 50 gives 65000. The bar is refreshed only once the node is
    // set up.
    if (HealthComponent* hc = BossConventions::find_health_component(*this); hc != nullptr && ally_health_mult > 0.0) {
        const int64_t max_hp = EnemyDamageScaling::scale_stat(hc->get_max_health(), ally_health_mult * m);
        hc->set_max_health(max_hp);
        hc->set_current_health(max_hp);
        if (is_set_up() && health_bar != nullptr) health_bar->setup_health_bar(double(max_hp));
    }
    if (PlayerBody* o = _ally.get_owner()) {
        auto tool = std::dynamic_pointer_cast<ItemDataTool>(o->get_equipped_tool_data());
        const int64_t weapon = tool != nullptr ? tool->get_effective_base_damage() : 0;
        // Without a tool, or with one that has no base damage, the king keeps its own
        // attack_damage. A weapon of 12 with m = 1 gives 120.
        if (weapon > 0) attack_damage = EnemyDamageScaling::scale_stat(weapon, ally_damage_player_mult * m);
    }
    BossConventions::set_hit_damage(hit_area, attack_damage);
    _tick_ally_hunt(0.0);
    // _exit_hook keeps repeated calls from connecting twice. The lambda holds the owner weakly, so
    // an owner that is freed first is skipped when the king leaves the tree.
    if (!_exit_hook) {
        _exit_hook = true;
        WeakRef<PlayerBody> owner = _ally.owner;
        tree_exiting.connect(
            [this, owner]() {
                if (PlayerBody* o = owner.get()) o->clear_skull_king_ally_summon(this);
            },
            this);
    }
}

void EnemyBossSkullKing::_tick_ally_hunt(double delta) {
    _ally.tick_hunt(*this, delta, ally_recall_distance, combat_radius(), ALLY_HUNT_RETARGET_SEC);
}

void EnemyBossSkullKing::_update_state_idle(double delta) {
    if (_ally.ally_mode) _tick_ally_hunt(delta);
    // Checked after the hunt tick, so that a summon queued for deletion by then doesn't go on to
    // run the base state.
    if (is_queued_for_deletion()) return;
    EnemySkull::_update_state_idle(delta);
}

void EnemyBossSkullKing::_update_state_chase(double delta) {
    if (_ally.ally_mode) _tick_ally_hunt(delta);
    if (is_queued_for_deletion()) return;
    EnemySkull::_update_state_chase(delta);
}

// An ally refreshes its target first, with a zero delta so that no hunt time passes, and then
// judges the leash, the target and the cooldown on that fresh choice.
bool EnemyBossSkullKing::can_start_attack() {
    if (!_ally.ally_mode) return EnemySkull::can_start_attack();
    if (_should_ignore_player_combat()) return false;
    _tick_ally_hunt(0.0);
    if (_ally.leashed || _ally.distance_to_owner(*this) > ally_recall_distance) return false;
    if (!_ally.target_is_huntable(*this, combat_radius()) || attack_cooldown > 0.0) return false;
    return distance_to_player() <= std::max(ranged_attack_range, attack_range);
}

void EnemyBossSkullKing::move(Vector2 target_position) {
    if (!_ally.ally_mode || !_ally.has_owner()) {
        EnemySkull::move(target_position);
        return;
    }
    // The leash is brought up to date before the branch reads it. Having the owner as the current
    // target means there is no enemy to chase, so the king walks back to its place beside the
    // owner.
    _ally.update_leash(*this, ally_recall_distance);
    PlayerBody* o = _ally.get_owner();
    if (_ally.leashed || get_player() == o || !_ally.target_is_huntable(*this, combat_radius())) {
        _follow_owner();
        return;
    }
    EnemySkull::move(target_position);
    // The step just taken may have crossed the recall distance. Leashing here, and making the
    // owner the target, stops the chase in this frame instead of the next.
    if (_ally.distance_to_owner(*this) > ally_recall_distance) {
        _ally.leashed = true;
        set_player(o);
        stop_movement();
    }
}

void EnemyBossSkullKing::_follow_owner() {
    PlayerBody* o = _ally.get_owner();
    if (o == nullptr) return;
    const Vector2 goal = o->get_global_position() + ALLY_FOLLOW_OFFSET;
    const double d = double(goal.distance_to(get_global_position()));
    const double arrive = std::clamp(d / ALLY_ARRIVE_SLOWDOWN_DIST, 0.0, 1.0);
    // Close enough to stand still. The early return also keeps the division by d below away from
    // zero.
    if (d <= 2.0) {
        _apply_chase_velocity(Vector2(), -1.0, ALLY_FOLLOW_SMOOTH);
        return;
    }
    // A resting owner still counts as moving at a quarter of the base speed. For an owner running
    // at 100 and a king with speed 42, follow is max(42, 120) = 120, or 204 when leashed; 35 px
    // from the goal the arrival factor of 0.5 halves that. The factor comes last so that it brakes
    // the leashed catch-up too.
    const double owner_speed = std::max(double(o->get_velocity().length()), owner_base_speed(o) * 0.25);
    double follow = std::max(double(get_move_speed()), owner_speed * ALLY_FOLLOW_SPEED_MULT);
    if (_ally.leashed) follow *= ALLY_LEASHED_CATCHUP_MULT;
    follow *= arrive;
    const Vector2 dir = (goal - get_global_position()) / float(d);
    _apply_chase_velocity(dir * float(follow), follow, ALLY_FOLLOW_SMOOTH);
}

void EnemyBossSkullKing::_configure_spawned_projectile(Node* shot) {
    if (!_ally.ally_mode) return;
    auto* p = dynamic_cast<EnemyProjectile*>(shot);
    if (p == nullptr) return;
    p->blockable_by_player_attacks = false;
    // Clearing the layer, the mask and both monitoring flags takes the shot's own area out of
    // collision, so walls no longer stop it. Hits then come from the hit area below, which is set
    // up as the owner's and given the damage before it is enabled.
    if (Area2D* area = p->get_shot_area()) {
        area->set_collision_layer(0);
        area->set_collision_mask(0);
        area->set_monitoring(false);
        area->set_monitorable(false);
    }
    if (HitArea2D* hit = p->get_hit_area()) {
        BossAllySummon::make_ally_hit_area(hit, _ally.get_owner());
        hit->set_damage(p->damage);
        hit->enabled(true);
    }
}

// ------------------------------------------------------------------------------------------- loot

void EnemyBossSkullKing::drop_loot() {
    // The coin amount is already zero for a summon; returning here also skips whatever else the
    // base would drop.
    if (_ally.ally_mode || _ally.item_summon) return;
    EnemySkull::drop_loot();
}

void EnemyBossSkullKing::_try_drop_special_loot() {
    if (_ally.ally_mode) return;
    EnemySkull::_try_drop_special_loot();
}
