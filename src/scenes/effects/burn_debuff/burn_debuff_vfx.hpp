#pragma once
// The flames that mark a burning character: a marker node of small flickering fire particles hung under
// the host's visuals (its "Visuals" child, else the host), at most one per name. The affix burn uses
// "AffixBurnDebuff", the island's day burn "DayBurnDebuff".

#include <string>

class Node;

class BurnDebuffVfx {
public:
    static constexpr const char* AFFIX_NAME = "AffixBurnDebuff";
    static constexpr const char* DAY_NAME = "DayBurnDebuff";

    static void attach(Node* host, const std::string& name = AFFIX_NAME);
    static void remove(Node* host, const std::string& name = AFFIX_NAME);
    // A burn marker of either name directly under the host or under its visuals.
    static bool is_burning(const Node* host);
};
