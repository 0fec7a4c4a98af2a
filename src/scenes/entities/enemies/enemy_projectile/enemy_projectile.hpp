#pragma once
// EnemyProjectile: the straight-flying hostile shot of the monsters, the bosses and the player clones.
// A Projectile (it flies in its physics step) that carries two areas: its HitArea2D, which the player's
// hurt area detects, and "ShotArea", which finds what it touches — a hurt area (the hit is applied,
// unless it is the firer's own, and the shot ends), a body (a wall, a prop: the shot ends), or a player
// attack (a blockable shot ends, an unblockable one flies on). It ages only while the game runs and
// frees itself after `lifetime`. Its light goes through the quality budget for owner lights.
//
// The firer sets direction, damage, source_enemy (and speed, blockable_by_player_attacks) before adding
// it to the level. A direction that is zero or not finite flies along the firer's facing.

#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/effects/projectile.hpp"

class Area2D;
class Sprite2D;

class EnemyProjectile : public Projectile {
    QM_CLASS(EnemyProjectile, Projectile)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/enemies/enemy_projectile/enemy_projectile";
    // The layers of the player side's areas: its hurt areas (the player's, the sky realm's towers and walls)
    // and its attacks. An unblockable shot clears them from its shot area's mask, so that area meets none of
    // them: the shot flies through an invincible player and through the player's swings, and it still hurts
    // a player who can be hurt, since the player's hurt area finds the shot's hit area by itself.
    static constexpr uint32_t PLAYER_ATTACK_AREA_MASK = PhysicsLayers::PLAYER_HURT | PhysicsLayers::PLAYER_HITS;
    static constexpr int ANCESTOR_SEARCH_DEPTH = 12;

    // The default look; a kind's shot passes its own sprite and light colour.
    EnemyProjectile();
    EnemyProjectile(const char* texture, Color light_color);

    double lifetime = 3.0;
    bool blockable_by_player_attacks = true;

    void set_source_enemy(Node* source) { _source = WeakRef<Node>(source); }
    Node* get_source_enemy() const override { return _source.get(); }
    bool is_enemy_projectile() const override { return true; }
    HitArea2D* get_hit_area() const override { return _hit_area; }
    Area2D* get_shot_area() const { return _shot_area; }
    double get_lifetime_accum() const { return _lifetime_accum; }

    void _enter_tree() override;
    void _process(double delta) override;

    virtual void _on_area_entered(Area2D* area);
    static bool _is_player_attack_area(Area2D* area);
    virtual void _on_body_entered(Node2D* body);

private:
    void _build(const char* texture, Color light_color);
    void _end_at_frame_end();

    WeakRef<Node> _source;
    HitArea2D* _hit_area = nullptr;
    Area2D* _shot_area = nullptr;
    Sprite2D* _sprite = nullptr;
    double _lifetime_accum = 0.0;
    bool _entered = false;
    bool _ending = false;
};
