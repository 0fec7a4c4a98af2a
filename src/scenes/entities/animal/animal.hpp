#pragma once
// Animal: a livestock animal wandering on the home island, one per occupied livestock slot (the island's
// livestock spawner places and sizes it). It idles for 1.5 to 4 s, walks to a point drawn inside its
// wander rectangle at 28 px/s, and idles again; it is drawn at 0.75 + 0.25 x its growth, so a newborn
// shows at three quarters of its size. While the farm clock is blocked it stands still and plays "idle".
// The four species scenes (farm_animals.hpp) only name their species.
//
// Scene: "Sprite" (the species' 6 x 8 sheet: row 0 idle, row 1 walk) and "AnimationPlayer" with "idle"
// and "walk"; a small body on the animals' own layer that slides along walls.

#include <cstdint>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/rng.hpp"
#include "engine/physics/physics_body_2d.hpp"

class AnimationPlayer;
class Sprite2D;
class FarmRandom;

class Animal : public CharacterBody2D {
    QM_CLASS(Animal, CharacterBody2D)
public:
    enum class WanderState { IDLE, WALK };
    static constexpr float WALK_SPEED = 28.0f;
    static constexpr double IDLE_MIN_SEC = 1.5;
    static constexpr double IDLE_MAX_SEC = 4.0;
    static constexpr float ARRIVE_DISTANCE = 4.0f;
    static constexpr float WALK_ANIM_SPEED = 6.0f;

    std::string species_id;
    int64_t slot_index = -1;
    double growth_progress = 0.0;
    Rect2 wander_bounds{-64.0f, -64.0f, 128.0f, 128.0f};

    explicit Animal(std::string species = "");
    void _ready() override;
    void _physics_process(double delta) override;

    void setup(int64_t slot, const std::string& species, double progress, Rect2 bounds);
    void set_growth_progress(double progress);
    float get_growth_scale() const;

    WanderState get_wander_state() const { return _state; }
    Vector2 get_walk_target() const { return _target; }
    double get_idle_left() const { return _idle_left; }
    bool is_facing_left() const { return _facing_left; }
    AnimationPlayer* get_animation_player() const { return _anim; }
    Sprite2D* get_sprite() const { return _sprite; }
    // The generator of the animal's draws (null: the farm service's, else its own).
    void set_random(FarmRandom* random) { _random = random; }

private:
    void _apply_growth_scale();
    void _begin_idle();
    void _begin_walk();
    void _play(const char* name);
    double _draw_unit();
    Vector2 _draw_point();

    Sprite2D* _sprite = nullptr;
    AnimationPlayer* _anim = nullptr;
    WanderState _state = WanderState::IDLE;
    double _idle_left = 0.0;
    Vector2 _target;
    bool _facing_left = false;
    FarmRandom* _random = nullptr;
    RandomNumberGenerator _own_rng;
};
