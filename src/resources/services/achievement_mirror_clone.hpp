#pragma once
// A player clone as its death counts for the achievements (the clone offers it): the allied summon of an
// island-lord staff is a justice summon; the last mirror attacker is the one whose hit landed last.

class Node;

class AchievementMirrorClone {
public:
    virtual ~AchievementMirrorClone() = default;
    virtual bool is_justice_summon() const = 0;
    virtual Node* get_last_mirror_attacker() const = 0;
};
