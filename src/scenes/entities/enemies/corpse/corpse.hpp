#pragma once
// Corpse: what a dead monster leaves behind, a small rigid body showing its sprite. Walking bodies shove
// it as they pass; after its lifetime it dissolves and is freed. CorpseManager keeps at most twenty.
//
// A corpse registers with CorpseManager on every entry into the tree and leaves the list on exit, so one
// whose level is detached (the outer island during a trip) does not count meanwhile. Its lifetime keeps
// running while the level is away; one that ran out then dissolves as soon as it is back.
//
// Children: "Sprite2D" (required; the dissolve acts on it) and "CollisionShape2D".

#include <string>

#include "engine/physics/physics_body_2d.hpp"
#include "engine/scene/tween.hpp"

class Sprite2D;
class CollisionShape2D;
class SceneTreeTimer;

class Corpse : public RigidBody2D {
    QM_CLASS(Corpse, RigidBody2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/enemies/corpse/corpse";
    static constexpr int MAX_CONTACTS = 4;

    // Builds the sprite and a small box shape; a kind's corpse scene sets the texture.
    Corpse();
    ~Corpse() override;

    std::string corpse_sprite; // texture path; empty keeps the sprite's own
    double push_impulse = 50.0;
    bool use_player_velocity = true;
    double auto_free_after_seconds = 60.0; // 0 or less: never dissolves by itself
    bool lifetime_process_always = true;
    double dissolve_duration = 3.0; // 0 or less: freed at once when the lifetime ends
    double dissolve_noise_scale = 16.0;

    void _enter_tree() override;
    void _exit_tree() override;

    // The shove of a touching body (also called by the contact signal).
    void shove_from(Node2D* body);
    // Ends the lifetime now: no collisions, frozen, then the dissolve (or freed).
    void begin_dissolve();
    bool is_dissolving() const { return _dissolving; }
    bool is_lifetime_over() const { return _lifetime_over; }
    Sprite2D* get_sprite() const { return _sprite; }

private:
    void _on_lifetime_timeout();

    Sprite2D* _sprite = nullptr;
    CollisionShape2D* _shape = nullptr;
    bool _prepared = false;
    bool _lifetime_started = false;
    bool _lifetime_over = false;
    bool _dissolving = false;
    Ref<SceneTreeTimer> _lifetime_timer;
    Ref<Tween> _dissolve_tween;
};
