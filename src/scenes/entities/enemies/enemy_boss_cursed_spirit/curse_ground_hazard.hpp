#pragma once
// CurseGroundHazard: a curse circle on the ground. It warns during a fuse (a ring closing to its
// centre), then damages whoever stands in it at a fixed tick rate for its active time, fades out and
// frees itself. The cursed spirit places it against the player (purple); the curse formation of its boss
// set and the cursed staff place it against enemies (blue) with the player, or the clone wielding the
// staff, as damage source. At the lowest graphics quality it draws statically: no per-frame redraw, no
// fade and no glow. Everything stands still while the game is paused.

#include <cstdint>

#include "engine/scene/node2d.hpp"

class Sprite2D;

class CurseGroundHazard : public Node2D {
    QM_CLASS(CurseGroundHazard, Node2D)
public:
    static constexpr const char* SCENE_PATH =
        "res://scenes/entities/enemies/enemy_boss_cursed_spirit/curse_ground_hazard";
    static constexpr const char* GROUP = "curse_ground_hazard";
    static constexpr int PHASE_FUSE = 0;
    static constexpr int PHASE_ACTIVE = 1;
    static constexpr int PHASE_DONE = 2;
    static constexpr int PHASE_FADE_OUT = 3;
    static constexpr double FADE_OUT_SEC = 0.3;
    static constexpr double LIFETIME_TAIL_SEC = 0.2;
    static constexpr double _BASE_LIGHT_ENERGY = 0.6;
    // The slow of the enemy-targeting mode, for targets that carry a buff component.
    static constexpr const char* CURSE_DEBUFF_ID = "cursed_spirit_ground_curse";
    static constexpr double CURSE_DEBUFF_DURATION_SEC = 2.0;
    static constexpr double CURSE_DEBUFF_MOVE_SPEED_MULT = 0.5;

    CurseGroundHazard();

    // Before the circle enters the level. Non-positive or non-finite values keep their defaults; a
    // positive `damage` replaces the per-tick damage.
    void setup(double radius, double fuse_sec, double active_sec, int64_t damage_per_tick, double tick_interval,
               int64_t damage, bool targets_player = true, Node* damage_source = nullptr);

    void _enter_tree() override;
    void _process(double delta) override;
    void _draw() override;

    int get_phase() const { return _phase; }
    double get_radius() const { return _radius; }
    double get_fuse_sec() const { return _fuse_sec; }
    double get_active_sec() const { return _active_sec; }
    int64_t get_damage_per_tick() const { return _damage_per_tick; }
    double get_tick_interval() const { return _tick_interval; }
    double get_lifetime_total() const { return _lifetime_total; }
    bool is_simplified() const { return _simplified; }
    void set_simplified(bool s) { _simplified = s; }
    bool targets_player() const { return _targets_player; }
    int64_t get_ticks_applied() const { return _ticks_applied; }
    Sprite2D* get_glow() const { return _glow; }
    // The glow's strength this frame (0 when hidden).
    double glow_strength() const;

    // One damage tick on every target of the mode within the radius.
    void _apply_tick();

private:
    void _damage_player(Node2D* target);
    void _damage_enemy(Node2D* target);
    void _update_glow();

    double _radius = 72.0;
    double _fuse_sec = 0.55;
    double _active_sec = 1.6;
    int64_t _damage_per_tick = 14;
    double _tick_interval = 0.5;
    int _phase = PHASE_FUSE;
    double _phase_timer = 0.55;
    double _tick_accum = 0.0;
    double _lifetime = 0.0;
    double _lifetime_total = 0.0;
    bool _targets_player = true;
    WeakRef<Node> _source;
    bool _simplified = false;
    int64_t _ticks_applied = 0;
    Color _outer{0.92f, 0.62f, 1.0f, 1.0f};
    Color _fill{0.6f, 0.3f, 0.95f, 1.0f};
    Color _inner{0.95f, 0.75f, 1.0f, 1.0f};
    Color _glow_color{0.72f, 0.45f, 1.0f, 1.0f};
    Sprite2D* _glow = nullptr;
};
