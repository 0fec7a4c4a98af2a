#pragma once
// PetEntity: the base of the `Pet` role, the pet that walks behind the player inside a level (scene
// res://scenes/entities/pets/pet_entity, group "pet"). The pet manager makes one per active pet at each
// level entry, calls `setup` before adding it to the level's sorted layer and frees it at the next
// transition. A follower has no combat of its own: its bonuses reach the player through the manager.
//
// Each physics step it trails the player 22 px (slot 0) or 46 px (slot 1) behind, on the side away from
// the player's movement, else away from the aim (that side is smoothed at a rate of 3 per second, the
// velocity at 10), at 0.78 of the player's speed (at least 18 px/s, or the player's actual speed when
// that is faster), sliding along walls and props only. It faces as the player does, wears a small copy
// of its species' boss (body tinted by role) and, for healing species, heals the player at the
// species' interval (the first heal after half of it). While the player is dead or gone it is hidden,
// idle, and its heal cooldown stands still.
//
// Hooks for a later kind of pet (each documented where it is declared): `_install_visuals` builds the
// look once at the end of the frame of `setup`; `_heal_player` restores the player's health.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "src/resources/pets/pet_records.hpp"

class AnimatedSprite2D;
class AnimationPlayer;
class Node2D;
class PetSpeciesData;
class Player;
class PlayerManager;

class PetEntity : public CharacterBody2D {
    QM_CLASS(PetEntity, CharacterBody2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/pets/pet_entity";
    static constexpr const char* DEFAULT_BOSS_VISUAL_SOURCE =
        "res://scenes/entities/enemies/enemy_boss_minotaur/enemy_boss_minotaur";
    static constexpr const char* PLACEHOLDER_SPRITE = "res://assets/Enemies/pets/pet_placeholder";
    static constexpr double FOLLOW_SPEED_MULT = 0.78;
    static constexpr double MIN_FOLLOW_SPEED = 18.0;
    static constexpr double STOP_DISTANCE = 8.0;
    static constexpr double FOLLOW_DISTANCE = 22.0;
    static constexpr double FOLLOW_SPACING = 24.0;
    static constexpr double BEHIND_DIR_SMOOTH = 3.0;
    static constexpr double MOVE_SMOOTH = 10.0;

    PetEntity();
    ~PetEntity() override;

    void setup(const PetRef& pet, const std::shared_ptr<PetSpeciesData>& species, Player* player, int64_t slot);
    Vector2 get_follow_world_position() const;

    int64_t follow_slot = 0;
    const PetRef& get_pet() const { return _pet; }
    const std::shared_ptr<PetSpeciesData>& get_species() const { return _species; }
    Vector2 get_behind_direction() const { return _behind; }
    double get_heal_cooldown() const { return _heal_cooldown; }
    bool is_visuals_installed() const { return _installed; }
    Node2D* get_visuals() const { return _visuals; }
    AnimatedSprite2D* get_body_sprite() const { return _body; }
    AnimationPlayer* get_animation_player() const { return _anim; }
    const std::string& get_current_animation() const { return _current_anim; }
    bool is_facing_right() const { return _facing_right; }
    // The tint of a species' role (white without a species).
    static Color role_tint(const PetSpeciesData* species);

    void _physics_process(double delta) override;

protected:
    // Builds the follower's look from its species' boss scene (a temporary instance whose Shadow, Visuals
    // and animation player are moved over before it is freed). Called once, at the end of the frame in
    // which `setup` ran. Default: the boss copy described above.
    virtual void _install_visuals();
    // Restores `amount` health to the player. Default: Player::heal (healing multiplier, the green number).
    virtual void _heal_player(int64_t amount);

private:
    Player* _live_player() const;
    bool _can_heal();
    void _refresh_heal_numbers();
    Vector2 _desired_behind() const;
    void _update_facing();
    void _play(const char* name);
    void _tick_heal(double delta);

    WeakRef<Player> _player;
    WeakRef<PlayerManager> _manager;
    bool _heal_known = false;
    int64_t _heal_level = 0;
    int64_t _heal_stars = 0;
    int64_t _heal_amount = 0;
    double _heal_interval = 0.0;
    PetRef _pet;
    std::shared_ptr<PetSpeciesData> _species;
    Vector2 _behind{0.0f, 1.0f};
    double _heal_cooldown = 0.0;
    Node2D* _visuals = nullptr;
    AnimatedSprite2D* _body = nullptr;
    AnimationPlayer* _anim = nullptr;
    Node2D* _placeholder = nullptr;
    std::string _current_anim;
    bool _installed = false;
    bool _facing_right = false;
};
