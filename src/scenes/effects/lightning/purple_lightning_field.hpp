#pragma once
// PurpleLightningField: the zaps of the purple lightning sword. A zap strikes the six nearest living
// enemies within 200 px of the wielder at once (an enemy exactly 200 px away counts; the wielder itself
// never does), draws one chain of bolts through them while fewer than six bolts show under the wielder's
// parent, and deals each its damage directly (no hit area: no hit rules, no knock-back). Each target
// rolls the wielder's outgoing damage and critical strike on the base; every target that lost hit points
// gives the wielder's lifesteal and runs the player's weapon-hit effects once. The wielder's tool is told
// around the damage (`begin_field_zap` / `end_field_zap`) so the nested weapon-hit calls zap no further.
//
// The field is a node named "PurpleLightningField" under the wielder (at most one; a new skill use
// refreshes it with the new base): it zaps every 0.4 s for 5 s, 12 zaps at a steady frame rate, and
// waits while the game is paused. It is freed when its time is up or its wielder is gone.

#include <cstdint>
#include <vector>

#include "engine/scene/node2d.hpp"

class PurpleLightningField : public Node2D {
    QM_CLASS(PurpleLightningField, Node2D)

public:
    static constexpr double LIFETIME = 5.0;
    static constexpr double TICK_INTERVAL = 0.4;
    static constexpr double RANGE = 200.0;
    static constexpr int MAX_TARGETS = 6;
    static constexpr int MAX_ACTIVE_BOLTS = 6;
    static constexpr const char* NODE_NAME = "PurpleLightningField";

    PurpleLightningField();

    // One zap with base max(1, base); nothing for a wielder that is invalid or out of the tree. Returns
    // how many targets it struck.
    static int zap(Node* owner, int64_t base);
    // Starts the field under the wielder, or refreshes its running one. Returns the field.
    static PurpleLightningField* spawn(Node* owner, int64_t base);

    // Another 5 s from now, the next zap 0.4 s away, the new base.
    void refresh(int64_t base);
    int64_t get_base() const { return _base; }
    double get_elapsed() const { return _elapsed; }

    void _process(double delta) override;

    // The zap's targets round `owner` (nearest first), filled into `out`; exposed for the tests.
    static void collect_targets(Node2D* owner, std::vector<Node2D*>& out);

private:
    ObjectID _owner_id;
    int64_t _base = 1;
    double _elapsed = 0.0;
    double _tick = 0.0;
    bool _done = false;
};
