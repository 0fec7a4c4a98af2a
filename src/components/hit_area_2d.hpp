#pragma once
// HitArea2D: the area that carries damage. Weapons, enemy attacks, projectiles and effect scenes own
// one and switch it on while their attack can land; the hurt area it enters asks it for the damage roll
// (base damage with a small spread, the wielder's bonuses and critical strike, a spawn critical, then
// the outgoing factor).
//
// Metadata others put on it: "melee_swing_id" (int, one swing of a melee weapon), "raid_defender_source"
// (the clone that fights with it, as an object id), "suppress_weapon_hit_affixes" (bool),
// "player_weapon_burn_source" and "enemy_bullet_burn_source" (object ids).

#include <cstdint>
#include <unordered_set>

#include "engine/core/object.hpp"
#include "engine/physics/area_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "src/components/damage_hit_result.hpp"

class RandomNumberGenerator;

class HitArea2D : public Area2D {
    QM_CLASS(HitArea2D, Area2D)
public:
    static constexpr double CRIT_DAMAGE_MULT = 1.5;
    static constexpr int ANCESTOR_SEARCH_DEPTH = 10;
    static constexpr const char* RAID_DEFENDER_SOURCE_META = "raid_defender_source";
    static constexpr const char* SUPPRESS_WEAPON_HIT_AFFIXES_META = "suppress_weapon_hit_affixes";
    static constexpr const char* PLAYER_WEAPON_BURN_SOURCE_META = "player_weapon_burn_source";
    static constexpr const char* ENEMY_BULLET_BURN_SOURCE_META = "enemy_bullet_burn_source";
    // The nudge that makes the physics engine test the overlaps of a newly enabled area again.
    static constexpr float BUMP_DISTANCE = 0.0001f;

    HitArea2D() = default;

    int64_t damage = 10;
    double knockback_power = 1.0;

    void _enter_tree() override;

    // One roll of this area's hit.
    DamageHitResult get_damage_detailed() const;
    int64_t get_damage() const { return get_damage_detailed().damage; }
    void set_damage(int64_t amount) { damage = amount; }
    // Kept within 0..1.
    void set_outgoing_damage_mult(double mult);
    double get_outgoing_damage_mult() const { return _outgoing_damage_mult; }

    // The player on whose side this area fights when it lives outside the player's node tree.
    void set_attacking_player(Node* player) { _attacking_player = WeakRef<Node>(player); }
    Node* get_attacking_player_field() const { return _attacking_player.get(); }
    // The player on whose side it fights: the field, else the first ancestor in the group "player".
    Node* _find_attacking_player() const;
    // The clone named under "raid_defender_source" when it still exists and rolls outgoing damage.
    Node* _find_raid_defender_source() const;

    // Ricochet segments: while on, a target takes at most one hit per segment.
    void set_ricochet_segment_dedupe_enabled(bool value);
    bool uses_ricochet_segment_dedupe() const { return _ricochet_dedupe; }
    bool has_damaged_target_in_segment(uint64_t target_id) const;
    void mark_damaged_target_in_segment(uint64_t target_id);
    void begin_ricochet_segment() { _segment_targets.clear(); }

    // Switch the area on or off at the end of the frame; the immediate form applies at once unless a hit
    // is being dispatched or the engine is inside a physics step.
    void enabled(bool turn_on);
    void enabled_immediate(bool turn_on);
    bool is_switched_on() const { return is_monitoring() && is_monitorable(); }

    Node* get_collision_shape() const { return _collision_shape.get(); }

    // The generator of the damage spread; the global one unless a test sets another (null restores it).
    static void set_roll_generator(RandomNumberGenerator* rng);

private:
    void _apply_enabled(bool turn_on);
    void _bump();

    double _outgoing_damage_mult = 1.0;
    WeakRef<Node> _attacking_player;
    WeakRef<Node> _collision_shape;
    bool _ricochet_dedupe = false;
    std::unordered_set<uint64_t> _segment_targets;
};

// What differs between the hit areas of the player's weapons and shots (see add_player_hit_area).
struct PlayerHitAreaSpec {
    Ref<Shape2D> shape;
    uint32_t mask = 0;          // the hurt layers it reaches
    Vector2 area_offset{};      // the area's place on its parent
    Vector2 shape_offset{};     // the shape's place on the area (forward of a shot's body)
    bool shape_enabled = false; // the shape stays on while the area is off (a kind that queries it)
};

// Adds the child "HitArea2D" under `parent`: on PLAYER_HITS with `spec.mask`, neither monitoring nor
// monitorable, with one child "CollisionShape2D" holding `spec.shape`, disabled unless
// `spec.shape_enabled`. The weapon or shot switches it on while its attack can land.
HitArea2D* add_player_hit_area(Node* parent, const PlayerHitAreaSpec& spec);

// The node named by an object id kept in a node's metadata, when it still exists.
Node* combat_meta_node(const Node* node, const char* key);
