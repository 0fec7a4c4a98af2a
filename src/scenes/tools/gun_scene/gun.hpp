#pragma once
// Gun (res://scenes/tools/gun_scene/gun, and the gatling res://scenes/tools/gun_scene/gatling): the tool
// scene of every firearm; `LaserGun` and `MK14Gun` derive from it. A gun fires when its "attack" ends:
// one bullet (GunProjectile), or with the scatter affix a fan of bullets (-12, 0, +12 degrees, the outer
// ones at half damage). Every fourth normal shot in a row is powered (a forced critical, larger, red).
// The skill is a burst of three piercing shots at twice the attack speed; skill shots keep only the
// scatter pair of the affixes and are never powered. The gatling (ItemDataTool::is_gatling) plays one
// looped firing sound while it fires and keeps at most 150 of its bullets alive (the oldest go first);
// its skill shots deal 0.68 of the damage.
//
// Whose shot: the player's bullets credit the player and go to the player's parent; an ally summon's
// credit the summon and go to the summon's parent, without sound or cap. A raid defender's gun fires
// nothing of its own (its enemy shots are the clone's).

#include <cstdint>
#include <string>

#include "src/scenes/tools/ranged_tool_scene.hpp"

class AudioStreamPlayer;
class GunProjectile;
struct ProjectileAffixMods;

class Gun : public RangedToolScene {
    QM_CLASS(Gun, RangedToolScene)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/gun_scene/gun";
    static constexpr const char* GATLING_SCENE_PATH = "res://scenes/tools/gun_scene/gatling";
    static constexpr const char* TEXTURE = "res://assets/Tools/gun_scene/gun";
    static constexpr const char* GATLING_TEXTURE = "res://assets/Tools/gun_scene/gatling";
    // Guns with in-hand sheets of their own: the caster's AK12 and the elite shooter's fireball gun.
    static constexpr const char* AK12_SCENE_PATH = "res://scenes/tools/gun_scene/ak12";
    static constexpr const char* AK12_TEXTURE = "res://assets/Tools/gun_scene/ak12";
    static constexpr const char* FIREBALL_GUN_SCENE_PATH = "res://scenes/tools/gun_scene/fireball_gun";
    static constexpr const char* FIREBALL_GUN_TEXTURE = "res://assets/Tools/gun_scene/fireball_gun";
    static constexpr const char* MACHINE_GUN_SFX = "机枪声2";
    static constexpr const char* MACHINE_GUN_SFX_NODE = "MachineGunSfx";
    static constexpr int SKIN_FRAME_COUNT = 9;
    static constexpr int SKILL_SHOT_COUNT = 3;
    static constexpr int NORMAL_SHOTS_BEFORE_POWER = 3;
    static constexpr double ATTACK_LENGTH = 0.3;
    static constexpr double COOLDOWN_SEC = 0.7;

    Gun();
    // The texture of the scene's sprite (the gatling has its own).
    explicit Gun(const char* texture);

    AttackToolKind get_attack_tool_kind() const override { return AttackToolKind::GUN; }
    uint32_t get_tool_class_bits() const override { return RangedToolScene::get_tool_class_bits() | GUN; }
    int get_skin_frame_count() const override { return SKIN_FRAME_COUNT; }
    int get_skill_shot_count() const override { return SKILL_SHOT_COUNT; }
    double get_stats_scale(const ItemDataTool& item) const override;

    bool skill_blocks_normal_attacks() const override { return is_skill_burst_active(); }
    bool skill_survives_attack_interrupt() const override { return false; }
    void play_attack_animation() override;
    void finish_attack_visual() override;
    void cancel_attack(bool reset_shot_streak = true) override;
    void shoot_projectile() override;

    bool is_gatling() const;
    bool is_machine_gun_sfx_playing() const;

    double powered_shot_visual_scale = 1.35;
    bool powered_shots_enabled = true;

    void _exit_tree() override;

    // Shared with the variants.
    Vector2 _get_shoot_direction() const;
    ProjectileAffixMods _get_projectile_affix_mods(bool skill_piercing) const;
    // The powered rule: advances or resets the streak; true for a powered shot.
    bool _consume_powered_shot_state(bool skill_piercing);
    // One bullet of a shot (the player's or the summon's way); none when nothing could be fired.
    GunProjectile* _spawn_projectile(Vector2 at, Vector2 dir, bool powered, bool skill_piercing,
                                     const ProjectileAffixMods& mods, double damage_factor = 1.0);
    void _spawn_scatter_volley(Vector2 at, Vector2 aim, bool powered, bool skill_piercing,
                               const ProjectileAffixMods& mods);
    // Fires one shot with the given flags (a volley when the mods scatter).
    void _fire(bool powered, bool skill_piercing, const ProjectileAffixMods& mods);

protected:
    void _start_machine_gun_sfx();
    void _stop_machine_gun_sfx();
    void build_scene(const char* texture);

    AudioStreamPlayer* _machine_gun_sfx = nullptr;
};
