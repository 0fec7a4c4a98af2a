#pragma once
// HurtArea2D: the area that receives damage for its owner (the root of the entity scene it belongs to:
// the player, an enemy, a tower...). It applies every hit area that enters it, and every hit that a
// weapon's own sweep hands it, at most once per swing or per physics step; refuses hits from its own
// side, hands the rolled damage to the owner's take_damage and runs the follow-ups of the hit: lifesteal,
// weapon-affix procs, burns, the staff split and knock-back. The owner's health is its direct child
// named "HealthComponent".

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <variant>

#include "engine/core/math.hpp"
#include "engine/physics/area_2d.hpp"

class HealthComponent;
class HitArea2D;

class HurtArea2D : public Area2D {
    QM_CLASS(HurtArea2D, Area2D)
public:
    static constexpr const char* MELEE_SWING_META = "melee_swing_id";
    static constexpr int ANCESTOR_SEARCH_DEPTH = 10;
    static constexpr int ATTACKER_SEARCH_DEPTH = 12;
    // Invincibility the player gets after a hit.
    static constexpr double PLAYER_HIT_INVINCIBLE_SEC = 0.5;
    // How far behind the target the pushed-away source point of a player's melee hit lies.
    static constexpr float PLAYER_MELEE_KNOCKBACK_REACH = 100.0f;

    HurtArea2D() = default;

    void _enter_tree() override;

    // Applies one hit from `area` to the owner; false when the hit was refused.
    bool apply_hit_from(Area2D* area);
    bool was_hit_by_area_this_physics_frame(const Area2D* area) const;
    void apply_knock_back(HitArea2D* area);

    // The entity this area hurts: its scene owner, else its parent.
    Node* get_hurt_owner() const;
    HealthComponent* get_owner_health() const;
    size_t get_hit_record_size() const { return _hit_record.size(); }

    // The pointer in world coordinates, which steers the player's melee knock-back. The engine's input
    // unless replaced (tests); an empty function restores it.
    static void set_pointer_world_position_source(std::function<Vector2()> source);

    // The attacker a hit area speaks for: its clone source, else an enemy projectile's source enemy or
    // the first enemy among its ancestors.
    static Node* resolve_attacker(HitArea2D* area);

private:
    void _player_branch(HitArea2D* area, Node* owner, HealthComponent* health, int64_t hp_before, int64_t amount);
    void _other_branch(HitArea2D* area, Node* owner, HealthComponent* health, int64_t hp_before, int64_t amount,
                       bool is_critical, Node* attacking_player);
    // Which hit area struck which owner, and in which swing (-1: an area without swings).
    struct HitKey {
        uint64_t area = 0;
        uint64_t owner = 0;
        int64_t swing = -1;
        bool operator==(const HitKey&) const = default;
    };
    struct HitKeyHash {
        size_t operator()(const HitKey& k) const {
            size_t h = std::hash<uint64_t>()(k.area);
            h ^= std::hash<uint64_t>()(k.owner) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
            h ^= std::hash<int64_t>()(k.swing) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
            return h;
        }
    };
    static HitKey _hit_key(const HitArea2D* area, const Node* owner, int64_t swing_id);
    static int64_t _swing_id_of(const Area2D* area);
    uint64_t _physics_frame() const;

    // Swing keys hold true, frame keys the physics step number they were recorded in.
    // A key of numbers, not text: every contact of a hit area looks one up.
    std::unordered_map<HitKey, std::variant<bool, uint64_t>, HitKeyHash> _hit_record;
    bool _entered_connected = false;
};
