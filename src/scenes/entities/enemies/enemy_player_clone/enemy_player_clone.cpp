/*
 * Spawns a player-like fighter, loads its numbers from a raid profile and sorts it into one of
 * three roles. A spawn function fills in role, weapon and profile before adding the node, because
 * entering the tree reads the loadout once and _ready then applies the role on top of it. The
 * combat numbers work in two steps: a base hit from the weapon, then flat, percent and critical
 * bonuses. Summons and owners are held by weak references, so they may vanish at any moment and
 * each getter can return null.
 */
#include "src/scenes/entities/enemies/enemy_player_clone/enemy_player_clone.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/raid/raid_manager.hpp"
#include "src/resources/raid/raid_player_save_catalog.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/equip/worn_equip_visual.hpp"
#include "src/scripts/enhance_glow_util.hpp"
#include "src/scripts/equip_star_outline_util.hpp"

QM_REGISTER_SCENE(EnemyPlayerClone::SCENE_PATH, EnemyPlayerClone)

const Color EnemyPlayerClone::EVIL_TINT{1.0f, 0.45f, 0.45f, 1.0f};
const Color EnemyPlayerClone::JUSTICE_TINT{0.55f, 1.0f, 0.75f, 1.0f};

namespace {
EnemySceneSpec clone_spec() {
    EnemySceneSpec spec;
    spec.sheet = EnemyPlayerClone::BODY_SHEET;
    spec.max_health = 100;
    spec.body_radius = 5.0f;
    spec.hurt_size = {12.0f, 18.0f};
    spec.hurt_offset = {0.0f, -9.0f};
    spec.top = -28.0f;
    return spec;
}

// Reads one stat leniently: a missing key, a boolean, a string or a non-finite number leaves the
// caller's current value standing.
double num(const Json& stats, const char* key, double current) {
    if (!stats.is_object()) return current;
    auto it = stats.find(key);
    if (it == stats.end() || it->is_boolean() || !it->is_number()) return current;
    const double d = it->get<double>();
    return std::isfinite(d) ? d : current;
}

int64_t whole(double d) {
    // Casting a double beyond the int64 range is undefined, so the value is held just inside it
    // first. Fractions are cut toward zero: 12.9 gives 12 and -3.9 gives -3.
    constexpr double lim = 9.2e18;
    return int64_t(std::trunc(std::clamp(d, -lim, lim)));
}
} // namespace

EnemyPlayerClone::EnemyPlayerClone() : EnemyNormal(clone_spec()) {
    set_name("EnemyPlayerClone");
    corpse_packed.clear();
    // Speed, damage, attack speed and range double as fallbacks: read_stats keeps them wherever
    // the profile has no usable number.
    speed = 85;
    attack_damage = 12;
    attack_speed = 0.38;
    attack_range = 26.0;
    aggro_range = 900.0;
    nav_repath_interval_sec = RAID_DEFENDER_NAV_REPATH_INTERVAL;
    nav_repath_distance_px = RAID_DEFENDER_NAV_REPATH_DISTANCE;
    _rng.randomize();
}

// ---------------------------------------------------------------- creation

EnemyPlayerClone* EnemyPlayerClone::spawn_defender(Node* parent, Vector2 spawn_pos,
                                                   const RaidTargetProfileRef& profile) {
    if (parent == nullptr || !profile) return nullptr;
    auto node = SceneRegistry::instantiate(SCENE_PATH);
    auto* clone = dynamic_cast<EnemyPlayerClone*>(node.get());
    if (clone == nullptr) return nullptr;
    // Role and weapon go in before add_child, since _enter_tree and _ready depend on them.
    clone->_role = Role::DEFENDER;
    clone->_loadout_weapon = profile->defender_weapon;
    clone->set_position(spawn_pos);
    // Ownership moves from this handle to the parent, while the raw clone pointer stays usable. On
    // the early return above, the handle still owns the node and frees it.
    node.release();
    parent->add_child(std::unique_ptr<Node>(clone));
    // The game scene hands a point of the level: the parent (its sorted layer) may sit anywhere.
    clone->set_global_position(spawn_pos);
    if (auto* raid = autoload<RaidManager>()) raid->register_defender(clone);
    return clone;
}

EnemyPlayerClone* EnemyPlayerClone::spawn_summon(Node* parent, Vector2 spawn_pos, const RaidTargetProfileRef& profile,
                                                 Player* owner, bool justice, int summon_depth) {
    if (parent == nullptr || !profile || owner == nullptr || !is_instance_valid(owner)) return nullptr;
    auto node = SceneRegistry::instantiate(SCENE_PATH);
    auto* clone = dynamic_cast<EnemyPlayerClone*>(node.get());
    if (clone == nullptr) return nullptr;
    clone->_role = justice ? Role::JUSTICE_SUMMON : Role::EVIL_SUMMON;
    clone->_summon_owner = WeakRef<Node>(owner);
    clone->_summon_depth = std::max(0, summon_depth);
    // The copy takes precedence in _read_loadout, so a summon never falls back to the raid's
    // current target.
    clone->_injected_profile = profile->duplicate_profile();
    clone->_loadout_weapon = profile->defender_weapon;
    clone->set_position(spawn_pos);
    node.release();
    parent->add_child(std::unique_ptr<Node>(clone));
    return clone;
}

void EnemyPlayerClone::_enter_tree() {
    // Runs once per clone. Without the flag, taking the node out of the tree and adding it again
    // would reread the stats and refill its health.
    if (!_loaded) {
        _loaded = true;
        if (_role != Role::JUSTICE_SUMMON) add_to_group(GROUP_RAID_DEFENDER);
        set_is_boss(false);
        _read_loadout();
    }
    EnemyNormal::_enter_tree();
}

void EnemyPlayerClone::_ready() {
    EnemyNormal::_ready();
    _setup_player_visuals();
    _collect_equip_affixes_from_profile();
    // Speed effects on a clone are held to twice its run speed, as the player's are.
    speed = _run_move_speed;
    // Comes after the loadout was read in _enter_tree, so the role's changes, such as zero coins
    // for summons, override the profile's values.
    _configure_role();
    prepare_island_boss_navigation();
    // Set again after the base set-up and the navigation call, so these values hold whatever those
    // steps wrote.
    nav_repath_interval_sec = RAID_DEFENDER_NAV_REPATH_INTERVAL;
    nav_repath_distance_px = RAID_DEFENDER_NAV_REPATH_DISTANCE;
    if (navigation_agent != nullptr) navigation_agent->set_radius(float(RAID_DEFENDER_NAV_RADIUS));
    // The clone strikes with its weapon; without one, the enemy base's own swing hits the clone's foes.
    if (hit_area != nullptr) {
        hit_area->enabled_immediate(false);
        const bool bare = get_current_tool() == nullptr;
        const bool ally = _role == Role::JUSTICE_SUMMON;
        // With a weapon in hand both layer and mask are 0, so the body's own area can hit nothing
        // and a swing is not counted twice. Bare-handed, a justice summon strikes enemy hurt areas
        // and the other roles strike the player's.
        hit_area->set_collision_layer(!bare  ? 0
                                      : ally ? PhysicsLayers::PLAYER_HITS
                                             : PhysicsLayers::RAID_DEFENDER_HITS);
        hit_area->set_collision_mask(!bare ? 0 : ally ? PhysicsLayers::ENEMY_HURT : PhysicsLayers::PLAYER_HURT);
        if (bare) WeaponAiWielderUtil::assign_weapon_hit_source(hit_area, this);
    }
}

void EnemyPlayerClone::_configure_role() {
    // A defender keeps the enemy set-up as it is. Both summon roles lose their coins, and only the
    // justice summon goes on past the evil branch to change sides.
    if (_role == Role::DEFENDER) return;
    add_to_group(GROUP_TOVRIN);
    coin_drop_amount = 0;
    special_drop_chance_override = -1.0;
    if (_role == Role::EVIL_SUMMON) {
        if (visuals) visuals->set_modulate(EVIL_TINT);
        return;
    }
    if (visuals) visuals->set_modulate(JUSTICE_TINT);
    remove_from_group(GameGroups::ENEMY);
    // On no layer, the body is not found by other bodies' masks, yet its own mask still makes it
    // collide with walls and monsters.
    set_collision_layer(0);
    set_collision_mask(PhysicsLayers::WALLS | PhysicsLayers::ENEMY_BODY);
    if (hurt_area != nullptr) {
        hurt_area->set_collision_layer(PhysicsLayers::PLAYER_HURT);
        hurt_area->set_collision_mask(0);
        hurt_area->set_monitoring(true);
    }
    _apply_weapon_damage_and_source();
    auto anchor = std::make_unique<Node2D>();
    anchor->set_name(FOLLOW_ANCHOR_NAME);
    // Top level detaches the anchor from the clone's transform. As an ordinary child it would move
    // along with the clone, which could then never reach it.
    anchor->set_top_level(true);
    _follow_anchor = add_child(std::move(anchor));
    if (Node2D* owner = dynamic_cast<Node2D*>(_summon_owner.get()))
        _follow_anchor->set_global_position(owner->get_global_position() + Vector2(FOLLOW_OFFSET_X, 0.0f));
}

// ---------------------------------------------------------------- the loadout

void EnemyPlayerClone::_read_loadout() {
    // The injected copy wins, then the target of an active raid. A defender has no injected copy,
    // so its stats come from the raid and not from the profile given to spawn_defender, which
    // supplies only the weapon. With neither source the constructor's numbers stay.
    _profile = _injected_profile;
    if (!_profile)
        if (auto* raid = autoload<RaidManager>(); raid != nullptr && raid->is_active())
            _profile = raid->get_current_target();
    if (!_profile) return;
    read_stats(_profile->defender_stats);
}

void EnemyPlayerClone::read_stats(const Json& s) {
    _run_move_speed =
        std::clamp<int64_t>(whole(num(s, "speed", double(speed))), 1, RaidPlayerSaveCatalog::MAX_RUN_SPEED);
    speed = _run_move_speed;
    int64_t sprint = whole(num(s, "sprint_speed", 0.0));
    // An absent or non-positive sprint is derived from the run speed at the ratio 125 to 85: a run
    // of 85 gives 125, and 100 gives 147. The upper limit is applied afterwards.
    if (sprint <= 0) sprint = int64_t(std::llround(double(_run_move_speed) * 125.0 / 85.0));
    _sprint_move_speed = std::clamp<int64_t>(sprint, 1, RaidPlayerSaveCatalog::MAX_SPRINT_SPEED);
    attack_damage = std::max<int64_t>(1, whole(num(s, "attack_damage", double(attack_damage))));
    _attack_flat_total = num(s, "attack_flat_total", 0.0);
    _attack_percent_total = num(s, "attack_percent_total", 0.0);
    // A fraction despite the field's name: 0.25 means a quarter of the hits.
    _crit_chance_percent = std::clamp(num(s, "crit_chance", 0.0), 0.0, 1.0);
    // Used as a cooldown length by the base swing, so a smaller value means faster attacks.
    attack_speed = std::clamp(num(s, "attack_speed", attack_speed), 0.05, 5.0);
    attack_range = std::max(1.0, num(s, "attack_range", attack_range));
    coin_drop_amount = std::max<int64_t>(0, whole(num(s, "coin_drop_amount", double(coin_drop_amount))));
    _weapon_attack_speed_mult = std::max(1.0, num(s, "weapon_attack_speed_mult", 1.0));
    _defence = std::max<int64_t>(0, whole(num(s, "defence", 0.0)));
    _skill_cdr_percent = num(s, "skill_cdr_percent", 0.0);
    _is_ranged_loadout = s.is_object() && s.value("is_ranged", false) == true;
    _retreat_range = num(s, "retreat_range", _retreat_range);
    _optimal_range = num(s, "optimal_range", _optimal_range);
    _strafe_range = num(s, "strafe_range", _strafe_range);
    _skill_damage_reduction = num(s, "skill_damage_reduction_percent", 0.0);
    _skill_lifesteal_percent = num(s, "skill_lifesteal_percent", 0.0);
    _roll_reload_reduction = num(s, "roll_reload_reduction_percent", 0.0);
    _skill_health_regen = num(s, "health_regen", 0.0);
    _ai_skill_cd = 0.0;
    // The weapon set at spawn comes first, then the profile's, then a fallback chosen by
    // difficulty.
    if (!_loadout_weapon && _profile) _loadout_weapon = _profile->defender_weapon;
    if (!_loadout_weapon && _profile)
        _loadout_weapon = RaidPlayerSaveCatalog::_fallback_defender_weapon(_profile->difficulty);
    // NAN serves as the fallback so that an unusable entry counts as absent, while an explicit 0
    // counts as given.
    const bool has_flat =
        s.is_object() && s.contains("attack_flat_total") && std::isfinite(num(s, "attack_flat_total", NAN));
    // Derives the flat bonus so that weapon base plus bonus gives back the profile's attack
    // damage. Damage 40 with a weapon base of 25 gives 15; damage 20 with the same weapon gives
    // the minimum of 1.
    if (!has_flat && _loadout_weapon)
        _attack_flat_total = double(std::max<int64_t>(1, attack_damage - _loadout_weapon->get_effective_base_damage()));
    // The first read happens before the base class's _enter_tree, so the component is looked up by
    // name if the pointer is still empty.
    if (health_component != nullptr ||
        (health_component = dynamic_cast<HealthComponent*>(get_node_or_null("HealthComponent")))) {
        const int64_t hp =
            std::max<int64_t>(1, whole(num(s, "max_health", double(health_component->get_max_health()))));
        // Maximum and current health get the same value: every read leaves the clone at full
        // health.
        health_component->set_max_health(hp);
        health_component->set_current_health(hp);
        if (health_bar != nullptr) health_bar->setup_health_bar(double(hp));
    }
}

// ---------------------------------------------------------------- numbers

int64_t EnemyPlayerClone::_get_defender_hit_base_damage(double factor) const {
    // Without a weapon the profile's attack damage is the base. With one, only the weapon's own
    // damage counts here, as the flat bonus is added in compute_outgoing_damage_detailed.
    if (!_loadout_weapon) return std::max<int64_t>(1, std::llround(double(attack_damage) * factor));
    double base = double(_loadout_weapon->get_effective_base_damage());
    // During a skill burst the shot multiplier is applied and rounded before the factor. Base 25
    // at 1.5 becomes 38, and a factor of 1.35 then gives 51.
    if (_skill_shots_remaining > 0)
        base = double(std::max<int64_t>(1, std::llround(base * _loadout_weapon->get_skill_shot_damage_mult())));
    return std::max<int64_t>(1, std::llround(base * factor));
}

DamageHitResult EnemyPlayerClone::compute_outgoing_damage_detailed(int64_t raw) {
    DamageHitResult out;
    // The percent total is a fraction. A raw 25 with 15 flat and 0.25 percent gives 40 x 1.25 =
    // 50, and a critical hit raises that to 75.
    const double d = (double(raw) + _attack_flat_total) * (1.0 + _attack_percent_total);
    out.damage = std::max<int64_t>(1, std::llround(std::clamp(d, -9.0e18, 9.0e18)));
    // Testing for zero first means a clone without critical chance draws no random number, which
    // leaves a seeded sequence undisturbed.
    if (_crit_chance_percent > 0.0 && _rng.randf() < _crit_chance_percent) {
        out.is_critical = true;
        out.damage = std::llround(double(out.damage) * CRIT_DAMAGE_MULT);
    }
    return out;
}

double EnemyPlayerClone::get_attack_speed_multiplier() const {
    double m = _weapon_attack_speed_mult;
    // For such weapons the part above 1 is capped at 0.5: a multiplier of 1.8 becomes 1.5, while
    // 1.3 stays.
    if (_loadout_weapon && _loadout_weapon->has_limited_combat_bonus_efficiency())
        m = 1.0 + std::min(std::max(0.0, m - 1.0), 0.5);
    return std::max(0.1, m);
}

double EnemyPlayerClone::get_skill_cooldown_multiplier() const {
    // A reduction of 0.3 turns a 10 second cooldown into 7. Anything above 0.5 counts as 0.5, and
    // a negative value does not lengthen the cooldown.
    return 1.0 - std::clamp(_skill_cdr_percent, 0.0, 0.5);
}

void EnemyPlayerClone::notify_ai_weapon_skill_used(double cooldown_seconds) {
    // can_ai_use_weapon_skill refuses until this has run down to zero.
    _ai_skill_cd = std::max(0.0, cooldown_seconds * get_skill_cooldown_multiplier());
}

Node* EnemyPlayerClone::get_summon_owner() const { return _summon_owner.get(); }

void EnemyPlayerClone::register_tovrin_summon(Node* summon) {
    // A new summon replaces the remembered one without ending it. A null or invalid node leaves
    // the slot as it was.
    if (summon != nullptr && is_instance_valid(summon)) _tovrin_summon = WeakRef<Node>(summon);
}

void EnemyPlayerClone::clear_tovrin_summon(Node* summon) {
    // A summon may clear the slot only while it is the one held there, so a late call from a
    // replaced summon cannot drop its successor. Null clears the slot unconditionally.
    if (summon != nullptr && summon != _tovrin_summon.get()) return;
    _tovrin_summon = WeakRef<Node>();
}

Node* EnemyPlayerClone::get_tovrin_summon() const { return _tovrin_summon.get(); }

Vector2 EnemyPlayerClone::get_effective_aim() const {
    if (Node2D* t = get_player(); t != nullptr) {
        const Vector2 d = t->get_global_position() - get_global_position();
        // Tested on the squared length, so a target within about 0.001 px is treated as being on
        // the same spot, where no direction can be normalised. The aim then falls back to the side
        // the body faces, and finally to the right.
        if (d.length_squared() > 1e-6f) return d.normalized();
    }
    if (visuals != nullptr && std::fabs(visuals->get_scale().x) > 0.01f)
        return {visuals->get_scale().x > 0 ? 1.0f : -1.0f, 0.0f};
    return {1.0f, 0.0f};
}

Vector2 EnemyPlayerClone::get_staff_projectile_spawn_pos() const {
    if (_hand_pivot != nullptr) return _hand_pivot->get_global_position();
    return get_global_position();
}

void EnemyPlayerClone::update_facing_direction() {
    Node2D* t = get_player();
    // With no target, or one about to be deleted, the last facing is kept.
    if (t == nullptr || t->is_queued_for_deletion()) return;
    const Vector2 to = t->get_global_position() - get_global_position();
    // The body's hit area always turns toward the target; the body flips only once the target stands
    // more than the dead zone to a side, so a target right above or below does not make it flicker.
    if (hit_area != nullptr && hit_area->get_rotation() != to.angle()) hit_area->set_rotation(to.angle());
    if (visuals == nullptr || std::fabs(to.x) < FACING_FLIP_HYSTERESIS) return;
    // Only the sign of x changes, and get_effective_aim reads it back. A target 20 px to the left
    // turns the body left, while one 10 px to the left lies inside the dead zone and changes
    // nothing.
    visuals->set_scale({to.x >= 0.0f ? 1.0f : -1.0f, 1.0f});
}
