#pragma once
// BurnDebuffVfx: the flames of res://scenes/effects/burn/burn (with its light) on a burning character
// (the host), as static functions without state: the node name of a visual is the only record that it is
// there, and it stays until its caller removes it. Its siblings PoisonDebuffVfx (poison_debuff/) and
// ThunderEffectVfx (thunder/) follow the same rules.
//
// A visual goes under the host's visuals container, so it follows the character's sprite: the host's
// `visuals` member (players and enemies), else its child "Visuals", else the host itself. Each name is a
// visual of its own: a host that burns from two sources carries two flames, and removing one leaves the
// other. Callers pass their own names; the affix burn, the day burn and the affix poison are constants.

#include <string>

class Node;

class BurnDebuffVfx {
public:
    static constexpr const char* SCENE_PATH = "res://scenes/effects/burn/burn";
    static constexpr const char* AFFIX_BURN_NODE_NAME = "AffixBurnDebuff";
    static constexpr const char* DAY_BURN_NODE_NAME = "DayBurnDebuff";
    // Older spellings of the two names.
    static constexpr const char* AFFIX_NAME = AFFIX_BURN_NODE_NAME;
    static constexpr const char* DAY_NAME = DAY_BURN_NODE_NAME;

    // Shows the flames of that name on the host, at most once (a second call neither copies nor restarts).
    static void attach(Node* host, const std::string& name = AFFIX_BURN_NODE_NAME);
    // Frees the flames of that name at the end of the frame; nothing when there are none.
    static void remove(Node* host, const std::string& name = AFFIX_BURN_NODE_NAME);
    // The visual of that name: the host's direct child, else its visuals container's; none without one.
    static Node* find(Node* host, const std::string& name);
    // True when the host carries the affix burn or the day burn (a lava burn does not count): a burning
    // boss heals at half rate by this test.
    static bool is_burning(const Node* host);

    // Where a host's visuals go (see above); none for an invalid host.
    static Node* visuals_container(Node* host);
    // The shared steps of the status visuals, by scene and name.
    static Node* attach_scene(Node* host, const std::string& name, const char* scene, bool light);
    static Node* find_visual(Node* host, const std::string& name);
    static void remove_visual(Node* host, const std::string& name);
};
