/*
 * Builds the staff's nodes and attack clip and turns each volley into one projectile. fire_volley
 * picks the wielder's path, aims, advances the burst count, configures the shot and hands it to
 * the parent node. Special staffs change the result through projectile_scene and the virtual skill
 * queries, which are read anew at each volley.
 */
#include "src/scenes/tools/staff_scene/staff.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/timer.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/gun_scene/gun_projectile/gun_projectile.hpp"
#include "src/scenes/tools/melee_tool_parts.hpp"
#include "src/scenes/tools/ranged_shot_math.hpp"
#include "src/scenes/tools/staff_scene/staff_projectile/staff_projectile.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

QM_REGISTER_SCENE(Staff::SCENE_PATH, Staff)

using namespace MeleeToolParts;

Staff::Staff() {
    set_name("Staff");
    projectile_scene = StaffProjectile::SCENE_PATH;
    Sprite2D* sprite = add_sprite(this, TEXTURE, SKIN_FRAME_COUNT, Vector2(3.0f, 3.0f));
    add_spawn_marker(Vector2(18.0f, 0.0f));
    Timer* cooldown = add_timer(this, "CooldownTimer", COOLDOWN_SEC);
    AnimationPlayer* anim = add_animation_player(this);
    adopt_nodes(anim, cooldown, nullptr, sprite, nullptr);
    // Raised, then thrust forward; the bolt leaves when the clip ends.
    auto attack = make_clip(ATTACK_LENGTH);
    add_rotation_track(*attack, sprite, "Sprite", {{0.0, 0.0f}, {0.15, -25.0f}, {0.3, 8.0f}, {ATTACK_LENGTH, 0.0f}});
    anim->add_animation(ANIM_ATTACK, attack);
    auto reset = make_clip(0.01);
    add_rotation_track(*reset, sprite, "Sprite", {{0.0, 0.0f}});
    anim->add_animation(ANIM_RESET, reset);
    connect_animation_finished();
}

// Only clones that report a spawn position use it; the others fall back to the marker, as the
// player does.
Vector2 Staff::_get_spawn_global() const {
    Node* wielder = get_wielder();
    if (WeaponAiWielderUtil::is_raid_defender(wielder) || WeaponAiWielderUtil::is_justice_summon(wielder)) {
        if (auto* clone = dynamic_cast<AiWeaponWielder*>(wielder);
            clone != nullptr && clone->has_staff_projectile_spawn_pos())
            return clone->get_staff_projectile_spawn_pos();
    }
    return RangedToolScene::_get_spawn_global();
}

Vector2 Staff::_resolve_player_shoot_direction(Vector2 from) const {
    Vector2 target;
    auto* player = dynamic_cast<Player*>(WeaponAiWielderUtil::current_player());
    if (player != nullptr && Player::_is_mobile_platform())
        target = player->get_mobile_bow_aim_point(from);
    else
        target = Input::get_singleton().get_mouse_world_position();
    // A target practically on the spawn point gives no usable direction, so the shot goes right
    // instead of normalizing a near-zero vector.
    const Vector2 d = target - from;
    return d.length_squared() < DIRECTION_EPS2 ? Vector2(1.0f, 0.0f) : d.normalized();
}

// Tries the target first, then the AI's velocity, then the body's own velocity, and takes the
// first that is long enough to normalize.
Vector2 Staff::_resolve_defender_shoot_direction(Vector2 from) const {
    Node* wielder = get_wielder();
    if (auto* enemy = dynamic_cast<Enemy*>(wielder)) {
        if (Node2D* target = enemy->get_player()) {
            const Vector2 d = target->get_global_position() - from;
            if (d.length_squared() > DIRECTION_EPS2) return d.normalized();
        }
    }
    Vector2 velocity;
    if (auto* ai = dynamic_cast<AiWeaponWielder*>(wielder)) velocity = ai->get_ai_velocity();
    if (velocity.length_squared() <= DIRECTION_EPS2)
        if (auto* body = dynamic_cast<CharacterBody2D*>(wielder)) velocity = body->velocity;
    if (velocity.length_squared() > DIRECTION_EPS2) return velocity.normalized();
    return {1.0f, 0.0f};
}

// With the count at 0, three normal volleys run 0 to 1 (normal), 1 to 2 (normal), 2 to 0 (burst).
// A piercing skill shot returns before touching the count, so a skill used between volleys does
// not shift the rhythm.
bool Staff::_consume_burst_shot_state(bool skill_piercing) {
    if (skill_piercing) return false;
    if (_normal_shot_count >= NORMAL_SHOTS_BEFORE_BURST) {
        _normal_shot_count = 0;
        return true;
    }
    ++_normal_shot_count;
    return false;
}

// Without an item the base is 10. The skill multiplier applies to piercing shots only, and the
// result is never below 1.
int64_t Staff::_bolt_damage(bool skill_piercing) const {
    int64_t d = current_tool_data ? current_tool_data->get_effective_base_damage() : 10;
    if (skill_piercing && current_tool_data)
        d = RangedShotMath::scaled_damage(d, current_tool_data->get_skill_shot_damage_mult());
    return std::max<int64_t>(1, d);
}

// Scenes that are neither a staff bolt nor a gun bullet pass through unchanged. The staff bolt is
// tested first.
void Staff::_configure_bolt(Node* shot, bool burst, bool skill_piercing) {
    if (auto* bolt = dynamic_cast<StaffProjectile*>(shot)) {
        bolt->configure(burst, burst_shot_visual_scale, skill_piercing, {}, burst_explosion_radius,
                        burst_shot_damage_mult);
    } else if (auto* bullet = dynamic_cast<GunProjectile*>(shot)) {
        // A bullet scene on a staff flies as the gun's, with the burst as its powered flag.
        bullet->configure(burst, burst_shot_visual_scale, skill_piercing, {}, 1.0);
    }
}

void Staff::shoot_projectile() { fire_volley(); }

// Returns null when there is no scene, no usable wielder or parent, or the scene does not make a
// Projectile. The returned pointer is not owned by the caller: the parent node holds the shot.
Node* Staff::fire_volley() {
    if (projectile_scene.empty()) return nullptr;
    Node* wielder = get_wielder();
    const bool defender = WeaponAiWielderUtil::is_raid_defender(wielder);
    const bool summon = !defender && WeaponAiWielderUtil::is_justice_summon(wielder);
    Node* player = (defender || summon) ? nullptr : WeaponAiWielderUtil::current_player();
    if (!defender && !summon && player == nullptr) return nullptr;
    Node* parent = (defender || summon) ? (wielder != nullptr ? wielder->get_parent() : nullptr) : player->get_parent();
    // A clone must also be an Enemy, since its aim and its bolt's source are taken from it.
    if (parent == nullptr || ((defender || summon) && dynamic_cast<Enemy*>(wielder) == nullptr)) return nullptr;
    _play_shoot_sfx();
    const Vector2 spawn = _get_spawn_global();
    Vector2 dir =
        (defender || summon) ? _resolve_defender_shoot_direction(spawn) : _resolve_player_shoot_direction(spawn);
    if (dir.length_squared() < DIRECTION_EPS2) dir = Vector2(1.0f, 0.0f);

    // Both must hold: a staff whose skill is a cast never marks its shots as piercing.
    const bool skill_piercing = is_skill_burst_active() && skill_uses_attack_projectiles();
    const bool burst = _consume_burst_shot_state(skill_piercing);
    std::unique_ptr<Node> made = make_projectile();
    auto* shot = dynamic_cast<Projectile*>(made.get());
    if (shot == nullptr) return nullptr;
    // The position is written in the parent's space because the shot is not in the tree yet. A
    // clone's shot starts ahead of the hand: from (100, 50) aiming right it starts at (122, 50).
    shot->set_position(
        RangedShotMath::to_local_of(parent, (defender || summon) ? spawn + dir * CLONE_SPAWN_AHEAD_PX : spawn));
    shot->direction = dir;
    // Damage and configuration are set before add_child, so the bolt's _ready finds them and
    // copies the damage into its hit area.
    shot->damage = _bolt_damage(skill_piercing);
    if (defender || summon) {
        // For a clone only staff bolts are configured; any other projectile keeps its scene's own
        // settings.
        if (dynamic_cast<StaffProjectile*>(shot) != nullptr) _configure_bolt(shot, burst, skill_piercing);
    } else {
        _configure_bolt(shot, burst, skill_piercing);
        if (HitArea2D* hit = shot->get_hit_area()) hit->set_attacking_player(player);
    }
    // Ownership moves to the parent here; `shot` stays usable as a plain pointer.
    parent->add_child(std::move(made));
    // Done after the bolt has entered the tree, so that these masks and sources are laid over what
    // _ready set up.
    if (defender) {
        if (auto* bolt = dynamic_cast<StaffProjectile*>(shot)) bolt->setup_for_raid_defender(wielder);
    } else if (summon) {
        if (HitArea2D* hit = shot->get_hit_area()) WeaponAiWielderUtil::assign_weapon_hit_source(hit, wielder);
    }
    return shot;
}
