#pragma once
// DamageFloaterUtil: the one place that spawns floating combat numbers over an entity. It decides whether
// numbers are shown at all (the game setting can switch them off), which node holds them (the level's
// "WorldEffects" node, else the host's parent) and where they start (the marker, else 14 px above the
// host). The label is styled at the end of the frame; the start point is taken now, so a number spawned
// on an entity freed in the same frame still appears where it was hit.

#include <cstdint>

#include "engine/core/math.hpp"

class DamageLabelUi;
class Node;
class Node2D;

class DamageFloaterUtil {
public:
    static constexpr const char* LABEL_SCENE = "res://scenes/ui/damage_label/damage_label";
    static constexpr Vector2 DEFAULT_OFFSET{0.0f, -14.0f};
    static constexpr int FLOATER_Z_INDEX = 128;
    static constexpr const char* WORLD_EFFECTS_NODE = "WorldEffects";
    static constexpr const char* SPAWN_ANCHOR_META = "spawn_anchor";

    DamageFloaterUtil() = delete;

    // Each returns the new label, or null when no number is shown. `marker` may be null.
    static DamageLabelUi* spawn_damage(Node* host, Node* marker, int64_t amount, bool is_critical = false);
    static DamageLabelUi* spawn_heal(Node* host, Node* marker, int64_t amount);
    static DamageLabelUi* spawn_poison_damage(Node* host, Node* marker, int64_t amount);

    // Whether numbers are shown: the settings service's answer, true without one.
    static bool is_display_enabled(const Node* host);
    // The node that holds a host's numbers.
    static Node* resolve_spawn_parent(Node* host);
    // Where a number starts.
    static Vector2 resolve_start_point(Node* host, Node* marker);

private:
    enum class Kind { DAMAGE, HEAL, POISON };
    static DamageLabelUi* _spawn(Node* host, Node* marker, int64_t amount, bool is_critical, Kind kind);
};
