#pragma once
// StaffProjectile (res://scenes/tools/staff_scene/staff_projectile/staff_projectile): the bolt staffs
// fire. It flies, pierces and bounces by the bullet's rules (GunProjectile), with three additions:
//
//   - an explosive kind, the staff's burst shot: it deals no direct hit; the first living enemy's hurt
//     area it meets, or the first body other than the player's, sets off a blast that damages every
//     living enemy within `_explosion_radius` (80 px from the staff) by damage x 2, rolled anew through
//     the owner's outgoing damage for each enemy, then tries one staff split from the blast centre;
//   - the staff-split bookkeeping: the enemy a split bolt spares (its hurt area refuses the bolt, its
//     body does not stop it), whether the bolt may still start a split (once; a piercing skill bolt on
//     every hit), whether its hits may set off the staff-only affixes (afterglow, split);
//   - a raid-defender mode (`setup_for_raid_defender`): a hostile clone's bolt hits the player's hurt
//     layer (hit area layer 512, mask 256; contacts 260) and its blast hurts only the clone's target.
//
// Whose blast: a raid defender's, else an ally summon's (hit area meta "raid_defender_source" with a
// summon), else the hit area's `attacking_player`'s; without a valid one the blast deals nothing and
// splits nothing. The bolt plays its "explosion" animation standing still and is handed back to the pool
// when it ends (at the latest 0.05 s after its length). A staff bolt is never a forced critical.
//
// Hooks for the special staffs' bolts (the skull king's bone bolt derives from it): `configure`,
// `_apply_color_tint`, `_ready`, and `on_exploded` after a blast.

#include <cstdint>

#include "src/scenes/tools/gun_scene/gun_projectile/gun_projectile.hpp"

class AnimationPlayer;
class Sprite2D;

class StaffProjectile : public GunProjectile {
    QM_CLASS(StaffProjectile, GunProjectile)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/staff_scene/staff_projectile/staff_projectile";
    static constexpr const char* TEXTURE = "res://assets/Effects/staff_projectile/staff_projectile";
    static constexpr const char* EXPLOSION_TEXTURE = "res://assets/Effects/explosion/explosion";
    static constexpr const char* ANIM_EXPLOSION = "explosion";
    static constexpr Color TINT_BURST{1.4f, 0.0f, 0.0f, 1.0f};
    static constexpr float EXPLOSION_FRAME_SIZE = 64.0f;
    static constexpr int EXPLOSION_FRAMES = 8;
    static constexpr double EXPLOSION_LENGTH = 0.64;
    static constexpr double EXPLOSION_SAFETY_SEC = 0.05;
    static constexpr double RAID_PLAYER_INVINCIBLE_SEC = 0.5;
    static constexpr uint32_t RAID_CONTACT_MASK = 260;
    static constexpr uint32_t RAID_HIT_LAYER = 512;
    static constexpr uint32_t RAID_HIT_MASK = 256;

    StaffProjectile();

    bool is_gun_projectile() const override { return false; }
    bool is_staff_projectile() const override { return true; }

    // burst: explosive unless skill piercing. The staff passes 80 px and 2.0; split bolts pass no burst,
    // scale 1, no piercing and no modifiers.
    // (It hides the bullet's `configure`: a staff bolt is always set up as a bolt.)
    virtual void configure(bool burst, double scale_mult = 1.35, bool skill_piercing = false,
                           const ProjectileAffixMods& affix_mods = {}, double explosion_radius = 200.0,
                           double explosion_damage_mult = 2.0);
    void set_burst_visual(bool burst, double scale_mult = 1.35);
    // A hostile clone's bolt (after it entered the level).
    void setup_for_raid_defender(Node* clone);
    bool is_raid_defender_mode() const { return _raid_defender_mode; }

    bool get_spawn_critical() const override { return false; }

    // Staff-split bookkeeping.
    bool is_skill_piercing_shot() const { return piercing && !affix_piercing; }
    bool is_explosive_projectile() const override { return _explosive; }
    bool has_exploded() const { return _exploded; }
    bool is_exploding() const { return _explosion_vfx_playing; }
    bool consume_staff_split_trigger() override;
    void set_suppress_staff_exclusive_affixes(bool value) { _suppress_staff_exclusive_affixes = value; }
    bool suppresses_staff_exclusive_affixes() const override { return _suppress_staff_exclusive_affixes; }
    void set_split_exclude_enemy_id(uint64_t id) { _split_exclude_enemy_id = id; }
    void set_split_exclude_enemy(Node* enemy);
    uint64_t get_split_exclude_enemy_id() const { return _split_exclude_enemy_id; }
    bool is_split_excluded_enemy(uint64_t enemy_id) const override;
    // The target or one of its 12 ancestors is the spared enemy.
    bool is_split_excluded_node(Node* target) const;
    uint64_t get_explosion_split_exclude_enemy_id() const { return _explosion_split_exclude_enemy_id; }
    HitArea2D* _get_hit_area() const { return _hit_area; }
    double get_explosion_radius() const { return _explosion_radius; }
    double get_explosion_damage_mult() const { return _explosion_damage_mult; }
    bool has_burst_visual() const { return _burst_visual; }

    // Sets the blast off at `centre` now (contacts call it; tests may too). Once per bolt.
    void _explode_at(Vector2 centre);

    void _ready() override;
    void reset_for_reuse() override;
    void _process(double delta) override;

protected:
    void _apply_color_tint() override;
    void advance(double delta) override;
    bool _on_body_contact(Node* body, const PhysicsRayResult& hit) override;
    // Runs after a blast dealt its damage and tried its split. Default: nothing.
    virtual void on_exploded(Vector2 centre) { (void)centre; }

private:
    void _apply_hit_area_mode();
    void _apply_raid_defender_hit_area();
    // An explosive bolt looks for a living enemy's (raid mode: the player's) hurt area along the motion.
    bool _sweep_for_trigger(Vector2 motion);
    void _raid_sweep(Vector2 motion);
    void _explosion_damage(Vector2 centre);
    void _player_explosion(Vector2 centre);
    void _ally_summon_explosion(Node* summon, Vector2 centre);
    void _raid_defender_explosion(Vector2 centre);
    void _play_explosion_vfx();

    AnimationPlayer* _explosion_player = nullptr;
    Sprite2D* _explosion_sprite = nullptr;
    bool _explosive = false;
    double _explosion_radius = 80.0;
    double _explosion_damage_mult = 2.0;
    bool _exploded = false;
    bool _burst_visual = false;
    bool _explosion_vfx_playing = false;
    double _explosion_time = 0.0;
    bool _suppress_staff_exclusive_affixes = false;
    bool _staff_split_triggered = false;
    uint64_t _split_exclude_enemy_id = 0;
    uint64_t _explosion_split_exclude_enemy_id = 0;
    ObjectID _raid_defender_source;
    bool _raid_defender_mode = false;
    PhysicsShapeQueryParameters2D _trigger_query;
    std::vector<PhysicsShapeResult> _trigger_results;
    std::vector<ObjectID> _blast_targets;
};
