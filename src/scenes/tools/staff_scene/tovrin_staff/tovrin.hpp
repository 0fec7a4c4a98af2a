#pragma once
// Tovrin (res://scenes/tools/staff_scene/tovrin_staff/tovrin): a light summoned body of the first island
// lord, a small fighter with a name label, health, a hurt area and a melee hit area. Righteous, it hunts
// the owner's nearest enemy within 420 px of the owner (else keeps 18 px to the owner's right); evil, it is
// an enemy that chases and strikes its owner. It walks at 95 px/s, strikes within 24 px at most every
// 0.5 s and ends (`finished` once, then freed) when its health runs out, `finish()` is called or its owner
// is gone.
//
//                  righteous                        evil
//   groups         tovrin (never enemy)             tovrin, enemy while it lives
//   body           no layer, mask walls             enemy body layer, mask walls
//   hurt area      player hurt layer: struck by     enemy hurt layer: struck by the player's attacks
//                  what strikes the player
//   hit area       no layer, sweeps enemy hurt      no layer, sweeps player hurt
//   hit credited   to the owner (its damage roll)   to nobody
//   health         220                              180
//   tint, label    green, "正义的Tovrin"             red, "邪恶的Tovrin"
//
// Hit damage: 18 without an item, else max(8, round(0.55 x the item's effective base damage)).
// Nothing in the game makes it: the lords' staffs summon the full player clone. A creator instantiates the
// scene, adds it to the level and calls `begin`; the clone duel dev scene does so on F9 and F10.

#include <cstdint>
#include <memory>

#include "engine/core/signal.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "src/components/combat_links.hpp"

class AnimationPlayer;
class HealthComponent;
class HitArea2D;
class HurtArea2D;
class ItemDataTool;
class Label;
class Player;
class Sprite2D;
class Timer;

class Tovrin : public CharacterBody2D, public DamageableTarget, public CombatDamageTarget {
    QM_CLASS(Tovrin, CharacterBody2D)

public:
    enum class Allegiance { JUSTICE, EVIL };

    static constexpr const char* SCENE_PATH = "res://scenes/tools/staff_scene/tovrin_staff/tovrin";
    static constexpr const char* TEXTURE = "res://assets/Tools/staff_scene/tovrin_body";
    static constexpr const char* SHADOW_TEXTURE = "res://assets/Characters/Human/shadow";
    static constexpr double MOVE_SPEED = 95.0;
    static constexpr double ATTACK_RANGE = 24.0;
    static constexpr double ATTACK_COOLDOWN = 0.5;
    static constexpr double AGGRO_RANGE = 420.0;
    static constexpr double RETARGET_INTERVAL = 0.25;
    static constexpr int64_t JUSTICE_MAX_HEALTH = 220;
    static constexpr int64_t EVIL_MAX_HEALTH = 180;
    static const Color JUSTICE_TINT;
    static const Color EVIL_TINT;
    static constexpr const char* JUSTICE_LABEL = "正义的Tovrin";
    static constexpr const char* EVIL_LABEL = "邪恶的Tovrin";
    // Hit damage without an item, and from an item: its effective base damage x 0.55, at least 8.
    static constexpr int64_t NO_ITEM_DAMAGE = 18;
    static constexpr double ITEM_DAMAGE_MULT = 0.55;
    static constexpr int64_t MIN_ITEM_DAMAGE = 8;
    // A righteous body with nothing to hunt keeps to this point right of its owner, standing within 28 px.
    static constexpr float FOLLOW_OFFSET_X = 18.0f;
    static constexpr double FOLLOW_STAND_PX = 28.0;
    // A chase stops within 1 px of the target; the hit area goes off beyond 1.35 x the attack range.
    static constexpr double CHASE_STAND_PX = 1.0;
    static constexpr double HIT_OFF_RANGE_MULT = 1.35;
    // A strike: the hit area is on for 0.18 s; an evil body's strike lands on its owner at once within
    // 1.15 x the attack range, leaving the owner untouchable for 0.35 s.
    static constexpr double STRIKE_SEC = 0.18;
    static constexpr double OWNER_STRIKE_REACH_MULT = 1.15;
    static constexpr double OWNER_HIT_INVINCIBLE_SEC = 0.35;
    static constexpr int64_t NO_HIT_AREA_DAMAGE = 12;

    Tovrin();

    // Starts the body once it is in the level: who owns it, the staff's item (may be null), its side.
    void begin(Player* owner, std::shared_ptr<ItemDataTool> tool_data, Allegiance new_allegiance);
    bool is_justice() const { return allegiance == Allegiance::JUSTICE; }
    // Not ended, and health above 0.
    bool is_damageable() const override;
    // Takes at least 1 health while damageable; at 0 the body ends. Critical hits count the same.
    void take_damage(int64_t amount, bool is_critical = false) override;
    // Ends the body (once): hit area off, no more physics steps, out of the enemies, `finished`, freed.
    void finish() { _finish(); }
    bool is_finished() const { return _finished; }

    // Emitted once, when the body ends.
    Signal<> finished;

    Allegiance allegiance = Allegiance::JUSTICE;

    Node2D* get_target() const { return _target.get(); }
    bool is_hit_active() const { return _hit_active; }
    HitArea2D* get_hit_area() const { return _hit_area; }
    HurtArea2D* get_hurt_area() const { return _hurt_area; }
    HealthComponent* get_health() const { return _health; }
    Sprite2D* get_sprite() const { return _sprite; }
    Label* get_name_label() const { return _label; }

    void _ready() override;
    void _physics_process(double delta) override;

private:
    void _apply_allegiance();
    void _make_hurt_area_detectable();
    void _keep_hurt_area_detectable();
    void _sync_damage();
    void _retarget();
    // Walks toward `point` at the move speed, standing within `stand_within`; faces where it goes.
    void _move_toward(Vector2 point, double stand_within);
    void _stand();
    void _face(float dx);
    void _begin_attack();
    void _end_attack();
    void _set_hit_active(bool active);
    void _finish();
    void _build_animations();

    WeakRef<Player> _owner_player;
    std::shared_ptr<ItemDataTool> _tool_data;
    double _attack_cd = 0.0;
    double _retarget_cd = 0.0;
    WeakRef<Node2D> _target;
    bool _finished = false;
    bool _begun = false;
    bool _hit_active = false;
    bool _attack_animating = false;

    Sprite2D* _sprite = nullptr;
    Sprite2D* _shadow = nullptr;
    HealthComponent* _health = nullptr;
    HurtArea2D* _hurt_area = nullptr;
    HitArea2D* _hit_area = nullptr;
    Label* _label = nullptr;
    AnimationPlayer* _anim = nullptr;
    Timer* _strike_timer = nullptr;
};
