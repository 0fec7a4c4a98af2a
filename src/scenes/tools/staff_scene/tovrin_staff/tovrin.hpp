#pragma once
// Tovrin (res://scenes/tools/staff_scene/tovrin_staff/tovrin): a light summoned body of the first island
// lord. Righteous, it hunts the owner's nearest enemy within 420 px of the owner (else keeps 18 px to the
// owner's right); evil, it is an enemy that chases and strikes its owner. It walks at 95 px/s, strikes
// within 24 px every 0.5 s and ends (`finished`, freed) when its health runs out or its owner is gone.
//
//                 righteous                      evil
//   health        220                            180
//   group enemy   no                             yes, while it lives
//   hurt area     the player's hurt layer        the enemies' hurt layer (the player's attacks)
//   hit area      sweeps the enemies' hurt       sweeps the player's hurt layer
//   hit credited  to the owner                   to nobody
//   label         "正义的Tovrin" (green)          "邪恶的Tovrin" (red)
//
// Hit damage: 18 without an item, else max(8, round(0.55 x the item's effective base damage)).
// The weapon range's stand-in summoner makes it for the lords' staffs (it offers StaffSummonClone).

#include <cstdint>
#include <memory>

#include "engine/core/signal.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "src/components/combat_links.hpp"
#include "src/scenes/tools/staff_scene/lord_summon_staff/lord_clone_summoner.hpp"

class AnimationPlayer;
class HealthComponent;
class HitArea2D;
class HurtArea2D;
class ItemDataTool;
class Label;
class Player;
class Sprite2D;

class Tovrin : public CharacterBody2D, public DamageableTarget, public CombatDamageTarget, public StaffSummonClone {
    QM_CLASS(Tovrin, CharacterBody2D)

public:
    enum class Allegiance { JUSTICE, EVIL };

    static constexpr const char* SCENE_PATH = "res://scenes/tools/staff_scene/tovrin_staff/tovrin";
    static constexpr const char* TEXTURE = "res://assets/Tools/staff_scene/tovrin_body";
    static constexpr const char* GROUP = "tovrin";
    static constexpr double MOVE_SPEED = 95.0;
    static constexpr double ATTACK_RANGE = 24.0;
    static constexpr double ATTACK_COOLDOWN = 0.5;
    static constexpr double AGGRO_RANGE = 420.0;
    static constexpr double RETARGET_INTERVAL = 0.25;
    static constexpr int64_t JUSTICE_MAX_HEALTH = 220;
    static constexpr int64_t EVIL_MAX_HEALTH = 180;
    static constexpr int64_t NO_ITEM_DAMAGE = 18;
    static constexpr int64_t MIN_ITEM_DAMAGE = 8;
    static constexpr double ITEM_DAMAGE_MULT = 0.55;
    static constexpr double STRIKE_SEC = 0.18;
    static constexpr double FOLLOW_OFFSET_X = 18.0;
    static constexpr double FOLLOW_STAND_PX = 28.0;
    static constexpr double OWNER_HIT_INVULNERABLE_SEC = 0.35;
    static const Color JUSTICE_TINT;
    static const Color EVIL_TINT;
    static constexpr const char* JUSTICE_LABEL = "正义的Tovrin";
    static constexpr const char* EVIL_LABEL = "邪恶的Tovrin";

    Tovrin();

    // Starts the body after it was added to the level.
    void begin(Player* owner, std::shared_ptr<ItemDataTool> tool_data, Allegiance allegiance);
    bool is_justice() const { return allegiance == Allegiance::JUSTICE; }
    bool is_damageable() const override;
    void take_damage(int64_t amount, bool is_critical = false) override;
    void finish() { _finish(); }
    bool is_finished() const { return _finished; }

    // The hit damage for an item (none: 18).
    static int64_t hit_damage_for(const ItemDataTool* tool_data);

    Signal<> finished;
    Signal<>& get_summon_finished_signal() override { return finished; }
    bool is_righteous_summon() const override { return is_justice(); }

    Allegiance allegiance = Allegiance::JUSTICE;
    Node2D* get_target() const { return _target.get(); }
    HitArea2D* get_hit_area() const { return _hit_area; }
    HurtArea2D* get_hurt_area() const { return _hurt_area; }
    HealthComponent* get_health() const { return _health; }
    bool is_hit_active() const { return _hit_active; }

    void _physics_process(double delta) override;

private:
    void _sync_damage();
    void _retarget();
    void _move_toward(Vector2 point, double stand_within);
    void _begin_attack();
    void _end_attack();
    void _set_hit_active(bool active);
    void _finish();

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
};
