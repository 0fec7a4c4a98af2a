/*
 * Attacks by placing cursed circles on the ground in place of projectiles. A normal attack puts
 * one at the aim point when its clip ends. The skill places a group, for which
 * `_skill_cast_active` carries the cast from `try_start_skill_burst` to the clip's end when a
 * player wields the staff; other wielders place theirs at once. Both paths meet in
 * `place_formation`, which adds the radius, the parent node and the side the circle strikes.
 */
#include "src/scenes/tools/staff_scene/cursed_staff/cursed_staff.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/input/input.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_boss_cursed_spirit/curse_ground_hazard.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

QM_REGISTER_SCENE(CursedStaff::SCENE_PATH, CursedStaff)

CursedStaff::CursedStaff() {
    set_name("CursedStaff");
    // No projectile scene is needed, as `shoot_projectile` is overridden to place a circle.
    projectile_scene.clear();
    if (Sprite2D* sprite = get_sprite()) sprite->set_texture(TextureLoader::load(TEXTURE));
}

// Each star adds a third of the base radius: 0 stars keep it, 3 stars double it.
double CursedStaff::get_formation_radius() const {
    const double stars = double(EquipStarUtil::get_star_level(current_tool_data.get()));
    return formation_radius * (1.0 + stars / 3.0);
}

// A missing item or a base of 0 or less falls back to `NO_ITEM_DAMAGE`. The result is at least 1:
// a product of 0.3 rounds to 0 and is raised.
int64_t CursedStaff::get_tick_damage(bool skill) const {
    int64_t d = current_tool_data ? current_tool_data->get_effective_base_damage() : NO_ITEM_DAMAGE;
    if (d <= 0) d = NO_ITEM_DAMAGE;
    const double v = double(d) * (skill ? skill_tick_damage_mult : normal_tick_damage_mult);
    return std::max<int64_t>(1, std::isfinite(v) ? int64_t(std::round(v)) : 1);
}

bool CursedStaff::_strikes_player() const { return WeaponAiWielderUtil::is_raid_defender(get_wielder()); }

// A player's point comes from the mobile aim or the mouse. Other wielders have neither, so theirs
// lies `formation_aim_distance` along the shoot direction from the spawn point.
Vector2 CursedStaff::get_aim_point() const {
    Node* wielder = get_wielder();
    const Vector2 spawn = _get_spawn_global();
    if (dynamic_cast<PlayerBody*>(wielder) != nullptr) {
        auto* player = dynamic_cast<Player*>(wielder);
        if (player != nullptr && Player::_is_mobile_platform()) return player->get_mobile_bow_aim_point(spawn);
        return Input::get_singleton().get_mouse_world_position();
    }
    return spawn + _resolve_defender_shoot_direction(spawn) * float(formation_aim_distance);
}

// Circles go beside the wielder, not under the staff, so they do not move with the weapon. The
// staff's own parent is the last resort when there is no current player.
Node* CursedStaff::_world_node() const {
    Node* wielder = get_wielder();
    if (WeaponAiWielderUtil::is_raid_defender(wielder) || WeaponAiWielderUtil::is_justice_summon(wielder))
        return wielder != nullptr ? wielder->get_parent() : nullptr;
    if (PlayerBody* player = WeaponAiWielderUtil::current_player()) return player->get_parent();
    return get_parent();
}

CurseGroundHazard* CursedStaff::place_formation(Vector2 at, int64_t damage_per_tick, double fuse_sec) {
    // Through the service that places the cursed spirit set's formations: it keeps the player's to 8.
    return WeaponAffixEffects::spawn_player_curse_formation(_world_node(), at, get_formation_radius(), fuse_sec,
                                                            formation_active_sec, damage_per_tick,
                                                            formation_tick_interval, get_wielder(), _strikes_player());
}

// Fills exactly `skill_formation_count` points, living bodies first and random spots for the rest;
// a negative count places nothing.
std::vector<CurseGroundHazard*> CursedStaff::place_skill_formations(Vector2 centre) {
    std::vector<CurseGroundHazard*> placed;
    RandomNumberGenerator& rng = _rng != nullptr ? *_rng : RandomNumberGenerator::global();
    const int count = std::max(0, skill_formation_count);
    std::vector<Vector2> points;
    points.reserve(size_t(count));
    if (_strikes_player()) {
        // A hostile clone's circles hunt the player: the first under the player.
        if (auto* clone = dynamic_cast<Enemy*>(get_wielder());
            clone != nullptr && clone->get_player() != nullptr && count > 0)
            points.push_back(clone->get_player()->get_global_position());
    } else if (SceneTree* tree = get_tree()) {
        std::vector<Node2D*> living;
        for (Node* n : tree->get_group_members(GameGroups::ENEMY))
            if (auto* e = dynamic_cast<Enemy*>(n);
                e != nullptr && e->active_state != Enemy::State::DEAD && !e->is_queued_for_deletion())
                living.push_back(e);
        // Shuffles from the back, swapping each slot with one at or before it, so every order is
        // equally likely and no enemy is picked twice. With five living and a count of 3, three
        // different enemies get a circle; with two living, one point is left to the random fill.
        // Distance plays no part in the choice.
        for (size_t i = living.size(); i > 1; --i)
            std::swap(living[i - 1], living[size_t(rng.randi_range(0, int64_t(i) - 1))]);
        for (size_t i = 0; i < living.size() && int(points.size()) < count; ++i)
            points.push_back(living[i]->get_global_position());
    }
    while (int(points.size()) < count) {
        const double a = rng.randf_range(0.0, Math::TAU);
        // The root spreads points evenly over the disc instead of crowding the centre: a draw of
        // 0.25 lands at half the radius.
        const double d = skill_spawn_radius * std::sqrt(rng.randf());
        points.push_back(centre + Vector2::from_angle(float(a)) * float(d));
    }
    const int64_t dmg = get_tick_damage(true);
    // Fuses grow with the index, so the circles go off in the order of `points`, bodies before
    // random spots. Placements that return null are left out of the result.
    for (int i = 0; i < count; ++i)
        if (CurseGroundHazard* c =
                place_formation(points[size_t(i)], dmg, formation_fuse_sec + double(i) * skill_fuse_stagger_sec))
            placed.push_back(c);
    return placed;
}

bool CursedStaff::try_start_skill_burst() {
    if (!can_use_skill()) return false;
    // Set before the clip starts, since the clip's end reads it to tell a cast from a normal
    // attack.
    _skill_cast_active = true;
    WeaponAiWielderUtil::notify_weapon_skill_used(get_wielder(), current_tool_data.get(), skill_cooldown);
    play_attack_animation();
    // A clone never relays the cast's end: its circles go down now.
    if (dynamic_cast<PlayerBody*>(get_wielder()) == nullptr) place_skill_formations(get_aim_point());
    return true;
}

void CursedStaff::cancel_attack(bool reset_shot_streak) {
    // Left set, the flag would make the next normal attack's end place the skill's circles.
    _skill_cast_active = false;
    Staff::cancel_attack(reset_shot_streak);
}

void CursedStaff::shoot_projectile() {
    _play_shoot_sfx();
    place_formation(get_aim_point(), get_tick_damage(false), formation_fuse_sec);
}

void CursedStaff::on_animation_finished(const std::string& animation) {
    if (animation != ANIM_ATTACK) return;
    if (_skill_cast_active) {
        // Cleared first so that one cast places one group. The player's aim is read here, at the
        // clip's end, so it can still be moved during the cast.
        _skill_cast_active = false;
        if (dynamic_cast<PlayerBody*>(get_wielder()) != nullptr) place_skill_formations(get_aim_point());
        finish_attack_visual();
        return;
    }
    shoot_projectile();
}
