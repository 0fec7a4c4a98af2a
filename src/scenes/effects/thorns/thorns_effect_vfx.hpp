#pragma once
// ThornsEffectVfx: the thorns answer of the armour affix, as static functions. When the wearer is hurt,
// a burst at the attacker's position hits every opponent within the thorns radius (30 px, the attacker
// included) for the damage the wearer lost times the reflect ratio, and shows the thorns picture there.
//
//   compute_reflect_damage    0 for no damage or no ratio, else max(1, floor(dealt x ratio))
//   apply_reflect_burst       the whole burst: centre, picture first, then the damage
//   play_at                   the picture alone, 53 px above a world point, in the host's world
//   resolve_attacker_world_pos  the burst centre of an attacker (its hurt area), zero for none
//
// Targets "enemy": every damageable member of the group with health left whose hurt area lies within
// the radius (squared distance at most 900) takes the damage, a mirror-challenge clone half of it (so a
// reflected 1 becomes 0 against it). Targets "player": every player that may be hurt, with 0.5 s of
// invincibility and `thorns_source` as the attacker. Any other group only sees the picture.

#include <cstdint>

#include "engine/core/math.hpp"

class Node;

class ThornsEffectVfx {
public:
    static constexpr const char* SCENE_PATH = "res://scenes/effects/thorns/thorns";
    static constexpr Vector2 WORLD_POSITION_OFFSET{0.0f, -53.0f};
    static constexpr Vector2 WORLD_SCALE{0.58f, 0.58f};
    static constexpr int WORLD_Z_INDEX = 18;
    static constexpr double MIRROR_CHALLENGE_THORNS_MULT = 0.5;
    static constexpr double PLAYER_INVINCIBLE_SEC = 0.5;
    // How far a target's hurt area may sit from its body's origin (the largest bosses' reach well inside it).
    static constexpr double HURT_AREA_SLACK_PX = 128.0;

    static int64_t compute_reflect_damage(int64_t damage_dealt, double reflect_ratio);
    // Returns how many targets it struck (a mirror clone struck for 0 counts).
    static int apply_reflect_burst(Node* vfx_host, int64_t damage_dealt, double reflect_ratio, Node* attacker,
                                   const char* target_group, Node* thorns_source = nullptr);
    // The new picture, or none.
    static Node* play_at(Vector2 world_position, Node* scene_host);
    static Vector2 resolve_attacker_world_pos(Node* attacker);
};
