#pragma once
// AfterglowOrb (res://scenes/effects/afterglow/afterglow): the glowing orb the legendary staff affix
// "staff_afterglow" leaves where a staff hit landed. It burns every opponent within its radius each
// 0.2 s for 1 s. There is at most one live orb per kind of source in the whole game: the player's, a
// raid defender's (it burns the player) and an ally summon's; a further hit of that kind moves the live
// orb to the new spot and starts its life and tick clock again. Only WeaponAffixEffects creates and
// refreshes orbs.
//
// Numbers (p = the item's affix power, at least 1): life 1 s, a tick every 0.2 s, radius 8 x p px, tick
// damage max(1, round(base x 0.35 x p)) rolled through the source's outgoing damage. A player tick runs
// the player's lifesteal and the other weapon hit procs with staff-only affixes off, so ticks never make
// or move an orb and never split.

#include <cstdint>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/scene/node2d.hpp"

class AnimatedSprite2D;
class PointLight2D;

class AfterglowOrb : public Node2D {
    QM_CLASS(AfterglowOrb, Node2D)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/effects/afterglow/afterglow";
    static constexpr const char* SHEET = "res://assets/Effects/afterglow/afterglow";
    static constexpr const char* ANIM_RUN = "run";
    static constexpr float DEFAULT_FRAME_SIZE = 16.0f;
    static constexpr double PLAYER_HIT_INVINCIBLE_SEC = 0.5;
    enum class Mode { PLAYER, DEFENDER, ALLY_SUMMON };

    AfterglowOrb();

    // One live orb per kind: refreshed when it lives, else a new one under `parent`. Nothing without a
    // parent or with an invalid source (or, for the defender, target).
    static void spawn_or_refresh(Node* parent, Vector2 position, Node* player, int64_t base_damage, double power);
    static void spawn_or_refresh_for_defender(Node* parent, Vector2 position, Node* defender, Node* player,
                                              int64_t base_damage, double power);
    static void spawn_or_refresh_for_ally_summon(Node* parent, Vector2 position, Node* summon, int64_t base_damage,
                                                 double power);
    // The live orb of a kind in `tree`, none when there is none.
    static AfterglowOrb* get_active(SceneTree* tree, Mode mode);

    void setup(Vector2 position, Node* player, int64_t base_damage, double power);
    void setup_for_defender(Vector2 position, Node* defender, Node* player, int64_t base_damage, double power);
    void setup_for_ally_summon(Vector2 position, Node* summon, int64_t base_damage, double power);
    void refresh(Vector2 position, Node* player, int64_t base_damage, double power) {
        setup(position, player, base_damage, power);
        _apply_visual_scale();
    }
    void refresh_for_defender(Vector2 position, Node* defender, Node* player, int64_t base_damage, double power) {
        setup_for_defender(position, defender, player, base_damage, power);
        _apply_visual_scale();
    }
    void refresh_for_ally_summon(Vector2 position, Node* summon, int64_t base_damage, double power) {
        setup_for_ally_summon(position, summon, base_damage, power);
        _apply_visual_scale();
    }

    Mode get_mode() const { return _mode; }
    double get_radius() const { return _radius; }
    int64_t get_tick_damage() const { return _tick_damage; }
    double get_duration() const { return _duration; }
    double get_elapsed() const { return _elapsed; }
    AnimatedSprite2D* get_sprite() const { return _sprite; }

    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    void _apply_numbers(Vector2 position, int64_t base_damage, double power);
    void _apply_visual_scale();
    void _tick();
    void _tick_enemies(Node* source, bool player_mode);
    void _tick_defender();

    AnimatedSprite2D* _sprite = nullptr;
    PointLight2D* _light = nullptr;
    Mode _mode = Mode::PLAYER;
    ObjectID _player;
    ObjectID _defender_source;
    ObjectID _defender_target;
    ObjectID _ally_summon_source;
    double _duration = 1.0;
    double _tick_interval = 0.2;
    double _radius = 8.0;
    int64_t _tick_damage = 1;
    double _elapsed = 0.0;
    double _tick_accum = 0.0;
    bool _freeing = false;
    std::vector<ObjectID> _scratch;
};
