/*
 * Registers three gun scenes and runs two timed weapon skills on top of the base Gun's shooting
 * cycle. Starting a skill sets a flag, books its end on a scene tree timer and reports the use
 * with its cooldown. While the flag is up, one gun doubles its attack speed and the other swaps
 * its normal shot for a forced critical. Shots leave when the attack animation finishes, and
 * leaving the tree ends a running skill before the base class cleans up.
 */
#include "src/scenes/tools/gun_scene/laser_gun/laser_gun.hpp"

#include <algorithm>

#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/scenes/tools/gun_scene/laser_gun/laser_gun_projectile.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

QM_REGISTER_SCENE(LaserGun::SCENE_PATH, LaserGun)
QM_REGISTER_SCENE(MK14Gun::SCENE_PATH, MK14Gun)

namespace {

// The hell cat's laser gun: the laser gun with the hell cat's in-hand sheet.
const bool hell_cat_laser_gun_registered = [] {
    SceneRegistry::register_scene(LaserGun::HELL_CAT_LASER_GUN_SCENE_PATH, [] {
        auto tool = std::make_unique<LaserGun>();
        tool->set_name("HellCatLaserGun");
        if (Sprite2D* sprite = tool->get_sprite())
            sprite->set_texture(TextureLoader::load(LaserGun::HELL_CAT_LASER_GUN_TEXTURE));
        return std::unique_ptr<Node>(std::move(tool));
    });
    // The returned value carries no information; initialising a namespace constant with it makes
    // the registration run during static initialisation.
    return true;
}();
} // namespace

// ------------------------------------------------------------------------------------------ laser gun

LaserGun::LaserGun() : Gun(TEXTURE) {
    set_name("LaserGun");
    projectile_scene = LaserGunProjectile::SCENE_PATH;
    powered_shots_enabled = false;
}

bool LaserGun::can_use_skill() const {
    // A running overload refuses a second start, and the null test has to come before the tool
    // data is handed on below.
    if (_overload_active || !current_tool_data) return false;
    return WeaponAiWielderUtil::can_use_weapon_skill(get_wielder(), current_tool_data.get());
}

bool LaserGun::try_start_skill_burst() {
    if (!can_use_skill()) return false;
    _overload_active = true;
    // The flag is raised before the speed is applied, because get_effective_attack_speed reads it.
    apply_attack_speed();
    if (is_inside_tree()) {
        // A real-time timer: it also runs while the game is paused.
        const ObjectID self = get_instance_id();
        // The callback holds the instance id instead of the pointer, so a gun freed before the
        // timeout resolves to null. A duration below 0.1 s is raised to 0.1 s.
        get_tree()->create_timer(std::max(0.1, overload_duration_sec), true)->timeout.connect([self] {
            auto* gun = dynamic_cast<LaserGun*>(ObjectDB::get_instance(self));
            if (gun != nullptr && gun->is_inside_tree()) gun->_end_overload();
        });
    }
    WeaponAiWielderUtil::notify_weapon_skill_used(get_wielder(), current_tool_data.get(), skill_cooldown);
    return true;
}

double LaserGun::get_effective_attack_speed() const {
    // With an attack speed of 1.5 and a wielder multiplier of 1.2 this gives 1.8 normally and 3.6
    // during the overload.
    return _attack_speed * (_overload_active ? OVERLOAD_ATTACK_SPEED_MULT : 1.0) *
           get_wielder_attack_speed_multiplier();
}

void LaserGun::_end_overload() {
    _overload_active = false;
    apply_attack_speed();
}

void LaserGun::cancel_attack(bool reset_shot_streak) { Gun::cancel_attack(reset_shot_streak && !_overload_active); }

void LaserGun::on_animation_finished(const std::string& animation) {
    if (animation == ANIM_ATTACK) shoot_projectile();
}

void LaserGun::shoot_projectile() { Gun::shoot_projectile(); }

void LaserGun::_exit_tree() {
    _end_overload();
    Gun::_exit_tree();
}

// ------------------------------------------------------------------------------------------ MK14

MK14Gun::MK14Gun() : Gun(TEXTURE) {
    set_name("MK14Gun");
    skill_cooldown = SKILL_COOLDOWN_SEC;
}

void MK14Gun::_enter_tree() {
    // Written again on each entry, so a cooldown changed since construction is back at 20 s before
    // the base class enters.
    skill_cooldown = SKILL_COOLDOWN_SEC;
    Gun::_enter_tree();
}

bool MK14Gun::can_use_skill() const {
    if (_crit_barrage_active || !current_tool_data) return false;
    return WeaponAiWielderUtil::can_use_weapon_skill(get_wielder(), current_tool_data.get());
}

bool MK14Gun::try_start_skill_burst() {
    if (!can_use_skill()) return false;
    _crit_barrage_active = true;
    // Starting and ending both raise the token. If the first barrage gets 1 and is ended early,
    // the token becomes 2 and the next barrage gets 3, so the first timer, still holding 1, no
    // longer matches.
    ++_barrage_token;
    if (is_inside_tree()) {
        // A real-time timer bound to this barrage: it ends only the barrage that started it.
        const ObjectID self = get_instance_id();
        const int64_t token = _barrage_token;
        get_tree()->create_timer(std::max(0.1, crit_barrage_duration_sec), true)->timeout.connect([self, token] {
            auto* gun = dynamic_cast<MK14Gun*>(ObjectDB::get_instance(self));
            if (gun != nullptr && gun->_crit_barrage_active && gun->_barrage_token == token) gun->end_crit_barrage();
        });
    }
    WeaponAiWielderUtil::notify_weapon_skill_used(get_wielder(), current_tool_data.get(), skill_cooldown);
    return true;
}

void MK14Gun::end_crit_barrage() {
    _crit_barrage_active = false;
    ++_barrage_token;
}

double MK14Gun::get_effective_attack_speed() const { return _attack_speed * get_wielder_attack_speed_multiplier(); }

void MK14Gun::cancel_attack(bool reset_shot_streak) { Gun::cancel_attack(reset_shot_streak && !_crit_barrage_active); }

void MK14Gun::on_animation_finished(const std::string& animation) {
    if (animation == ANIM_ATTACK) shoot_projectile();
}

void MK14Gun::shoot_projectile() {
    if (!_crit_barrage_active) {
        Gun::shoot_projectile();
        return;
    }
    // Every barrage shot is a forced critical with the normal shot's affixes; the count stands still.
    _fire(true, false, _get_projectile_affix_mods(false));
}

void MK14Gun::_exit_tree() {
    // The test keeps the token unchanged when no barrage is running.
    if (_crit_barrage_active) end_crit_barrage();
    Gun::_exit_tree();
}
