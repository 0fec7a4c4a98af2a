#pragma once
// Rock: a minable rock with a mineral and three stages (big, medium, small). Each pickaxe swing takes
// health off the current stage (one hit per swing, however many times the swing is reported); breaking a
// stage shrinks the rock and drops its yield; breaking the last drops the yield once more and removes it.
// The island streamer sets the mineral from its rock noise; the dungeon keeps unmined rocks through
// `collect_state` / `restore_from`.
//
// Children: "Visuals" { "Small", "Medium", "Big" }, "CollisionShape2D", "HealthComponent", "HurtArea2D"
// { shape }, "NavigationObstacle2D", "PointLight2D", "AnimationPlayer" ("idle"; "mine" from the first hit).

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/json.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "src/scenes/levels/procedural_island/infinite_grassland_streamer.hpp"

class AnimationPlayer;
class Area2D;
class CollisionShape2D;
class HealthComponent;
class HurtArea2D;
class NavigationObstacle2D;
class PointLight2D;
class Sprite2D;
class ToolScene;

class Rock : public StaticBody2D, public MineralProp {
    QM_CLASS(Rock, StaticBody2D)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/rock/rock";
    static constexpr const char* ATLAS = "res://assets/Props/props_atlas";
    static constexpr std::array<const char*, 3> STAGE_NAMES = {"Big", "Medium", "Small"};
    static constexpr int64_t DEFAULT_DURABILITY = 9;
    static constexpr double FREE_DELAY_SEC = 1.0;

    Rock();

    std::string size = "Big";
    std::string mineral = "Rock";
    int64_t rock_drop_amount = 1;

    void set_mineral(const std::string& m) override { mineral = m; }
    void _enter_tree() override;

    // One hit of `pickaxe` (ignored for a second report of the same swing, or when mined).
    void get_hit(ToolScene* pickaxe);
    // One yield, with the fortune of `pickaxe` (default: the last one).
    void drop_rock(ToolScene* pickaxe = nullptr);
    bool is_mined() const;
    Json collect_state() const;
    void restore_from(const Json& state);

    static int64_t total_durability(const std::string& mineral);
    // The full health of stage `index` for a total durability.
    static int64_t stage_health_of(int64_t total, int index);
    int get_stage_index() const { return _stage; }
    int64_t get_stage_health() const { return _stage_health; }
    HealthComponent* get_health_component() const { return _health; }
    HurtArea2D* get_hurt_area() const { return _hurt; }

private:
    void _apply_stage();
    void _ensure_mine_animation();
    void _setup_light();
    void _die();
    void _on_hurt_area_entered(Area2D* area);

    Node2D* _visuals = nullptr;
    std::array<Sprite2D*, 3> _sprites{}; // by stage index: Big, Medium, Small
    CollisionShape2D* _body_shape = nullptr;
    CollisionShape2D* _hurt_shape = nullptr;
    HealthComponent* _health = nullptr;
    HurtArea2D* _hurt = nullptr;
    NavigationObstacle2D* _obstacle = nullptr;
    PointLight2D* _light = nullptr;
    AnimationPlayer* _anim = nullptr;
    int _stage = 0;
    int64_t _stage_health = 0;
    bool _dead = false;
    bool _restored = false;
    bool _light_registered = false;
    std::string _last_swing_key;
    ObjectID _last_pickaxe;
    double _fortune_chance = 0.0;
};
