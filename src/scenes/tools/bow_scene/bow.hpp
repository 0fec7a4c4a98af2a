#pragma once
// Bow (res://scenes/tools/bow_scene/bow, and the cloud bow res://scenes/tools/bow_scene/cloud_bow that
// fires CloudPierceArrow): "attack" releases the shot from a call key inside the clip. A shot starts at
// the drawn arrow ("Spawn") and goes toward the aim point: the pointer (phones: the phone aim; an ally
// summon: its target, else 64 px to its right), bent toward the enemy nearest the aim line within 28
// degrees so the ballistic arrow lands 16 px past it (aim assist), then scattered in a disc of 14 px
// (jitter). On top of single arrows:
//   - every fourth normal shot is a fan of three arrows 10 degrees apart at equal distance;
//   - with the legendary multishot, a shot is a volley at up to n enemies (the one on the aim line
//     first, then the nearest others), without jitter;
//   - the skill is a burst of five shots at twice the attack speed (the streak stands still).
// The player's arrows credit the player under the player's parent; an ally summon's credit the summon
// under its parent. A raid defender's release fires nothing: its shots are its own enemy projectiles.

#include <cstdint>
#include <vector>

#include "engine/core/rng.hpp"
#include "src/scenes/tools/ranged_tool_scene.hpp"

class Bow : public RangedToolScene {
    QM_CLASS(Bow, RangedToolScene)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/bow_scene/bow";
    static constexpr const char* CLOUD_BOW_SCENE_PATH = "res://scenes/tools/bow_scene/cloud_bow";
    static constexpr const char* TEXTURE = "res://assets/Tools/bow_scene/bow";
    // The crystal knight's bow of the boss set: the bow, with its own in-hand sheet.
    static constexpr const char* CRYSTAL_KNIGHT_BOW_SCENE_PATH = "res://scenes/tools/bow_scene/crystal_knight_bow";
    static constexpr const char* CRYSTAL_KNIGHT_BOW_TEXTURE = "res://assets/Tools/bow_scene/crystal_knight_bow";
    // The piercing cloud bow of the other-world chests: the cloud bow's piercing arrows, its own sheet.
    static constexpr const char* PIERCING_CLOUD_BOW_SCENE_PATH = "res://scenes/tools/bow_scene/piercing_cloud_bow";
    static constexpr const char* PIERCING_CLOUD_BOW_TEXTURE = "res://assets/Tools/bow_scene/piercing_cloud_bow";
    static constexpr int SKIN_FRAME_COUNT = 9;
    static constexpr int SKILL_SHOT_COUNT = 5;
    static constexpr int NORMAL_SHOTS_BEFORE_TRIPLE = 3;
    static constexpr int TRIPLE_VOLLEY_COUNT = 3;
    static constexpr double ATTACK_LENGTH = 0.35;
    static constexpr double RELEASE_KEY_SEC = 0.2;
    static constexpr double COOLDOWN_SEC = 0.3;
    static constexpr float MIN_VOLLEY_REACH = 64.0f;
    static constexpr float MULTISHOT_MIN_RANGE = 280.0f;

    Bow();

    AttackToolKind get_attack_tool_kind() const override { return AttackToolKind::BOW; }
    uint32_t get_tool_class_bits() const override { return RangedToolScene::get_tool_class_bits() | BOW; }
    int get_skin_frame_count() const override { return SKIN_FRAME_COUNT; }
    int get_skill_shot_count() const override { return SKILL_SHOT_COUNT; }

    // The shot of the release key (see above).
    void shoot_projectile() override;
    // Only counts the burst: the release key already fired.
    void on_animation_finished(const std::string& animation) override;

    double aim_spread_radius = 14.0;
    double triple_volley_spread_deg = 10.0;
    double enemy_aim_overshoot = 16.0;
    double enemy_aim_max_angle_deg = 28.0;
    double android_shot_distance_min = 110.0;
    double android_shot_distance_max = 300.0;

    // The parts of a shot (public for the tests).
    Vector2 get_base_aim_point(Vector2 spawn) const;
    Node2D* find_enemy_along_aim(Vector2 spawn, Vector2 aim) const;
    Vector2 extend_aim_past_enemy(Vector2 spawn, Vector2 aim) const;
    Vector2 jitter(Vector2 aim) const;
    // The arrows fired by the last shot (for the tests and the dev range's counter).
    const std::vector<ObjectID>& get_last_volley() const { return _last_volley; }
    // Seeds the jitter (tests).
    void set_random_seed(uint64_t seed);

private:
    bool _can_fire() const;
    Vector2 _enemy_point(Node2D* enemy) const;
    void _triple_volley(Vector2 spawn, Vector2 resolved);
    void _multishot_volley(Vector2 spawn, Vector2 base_aim, Vector2 resolved, int64_t count);
    Node* _spawn_arrow(Vector2 spawn, Vector2 aim);

    std::vector<ObjectID> _last_volley;
    mutable std::vector<Node2D*> _candidates;
    mutable RandomNumberGenerator _rng;
};
