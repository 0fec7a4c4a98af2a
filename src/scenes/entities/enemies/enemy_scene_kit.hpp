#pragma once
// EnemySceneKit: builds the children every monster scene has, so a kind's constructor states only its
// sizes and art: Shadow, Visuals { Body (animated sheet) }, AnimationPlayer (one clip per sheet
// animation, so the player's speed scale drives every frame), HitGPUParticles, DamageSpawningPoint,
// HitArea2D (switched off), HurtArea2D, NavigationAgent2D (avoidance on), AlertSprite, HealthComponent,
// CustomHealthBar and the body's collision shape, on the game's physics layers.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/sprite_frames.hpp"

class AnimatedSprite2D;
class Texture2D;
class AnimationPlayer;
class Enemy;

struct EnemySceneSpec {
    std::string sheet; // res:// path of the sheet (frames file beside it)
    std::string shadow = "res://assets/Enemies/shared/shadow";
    std::string alert = "res://assets/Enemies/shared/alert";
    float body_radius = 5.0f;
    Vector2 hurt_size{12.0f, 14.0f};
    Vector2 hurt_offset{0.0f, -7.0f};
    float hit_radius = 9.0f;
    float hit_reach = 10.0f; // the hit area's centre along its aim
    int64_t max_health = 100;
    float top = -24.0f; // above the head: the number point and the bar
    float agent_radius = 6.0f;
    bool avoidance = true;
};

class EnemySceneKit {
public:
    EnemySceneKit() = delete;
    static void build(Enemy* enemy, const EnemySceneSpec& spec);
    // One clip per animation of the sheet, named alike, of length frames / fps, stepping the sprite's
    // frame; loops as the sheet says.
    static void build_animations(AnimationPlayer* player, AnimatedSprite2D* sprite, const Ref<SpriteFrames>& frames);
    // Registers a kind's corpse scene `scene`: a Corpse showing the texture `sprite`. Answers true, for a
    // registration at load time.
    static bool register_corpse(const char* scene, const char* sprite);
    // Rasterises the art of the monster scene `scene` and of the corpse and death burst it leaves, when
    // a level loads, so its first appearance in play draws from the texture cache. Unknown or empty
    // scenes are passed over.
    static void warm(const std::string& scene);
    // The same, and the art of all three is added to `keep` (see SceneRegistry::warm_and_keep).
    static void warm_and_keep(const std::string& scene, std::vector<Ref<Texture2D>>& keep);
};
