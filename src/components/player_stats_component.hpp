#pragma once
// PlayerStatsComponent: a child of the player body that gathers every source of the player's combat
// numbers into one PlayerStatSnapshot, pushes the defence back into the body and announces the snapshot.
// The body's total defence in damage intake is the snapshot's total_defence. A refresh builds the new
// figures and then stores them; a record handed out before never changes afterwards. While nobody holds
// the stored record but this component (no caller kept one from get_snapshot or stats_changed), the
// figures go into it in place: the player is hit every few frames in a crowd, and each hit refreshes.

#include <cstdint>
#include <memory>

#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/components/player_combat_links.hpp"
#include "src/components/player_stat_snapshot.hpp"

class PlayerBody;

class PlayerStatsComponent : public Node, public StatsRefreshable {
    QM_CLASS(PlayerStatsComponent, Node)
public:
    static constexpr const char* BARE_HAND_TEXT = "徒手";
    static constexpr const char* UNNAMED_WEAPON_TEXT = "武器";

    PlayerStatsComponent();

    void _enter_tree() override;

    // Rebuilds the snapshot, pushes it to the body and emits stats_changed; nothing without a player body.
    void refresh() override;
    std::shared_ptr<const PlayerStatSnapshot> get_snapshot() const { return _snapshot; }
    int64_t get_total_defence() const { return _snapshot->total_defence; }
    // Armour affix and boss-set damage reduction, computed now (0 without a player body).
    double get_equip_damage_reduction_fraction() const;

    Signal<std::shared_ptr<const PlayerStatSnapshot>> stats_changed;

private:
    Node* _stats_owner() const;
    PlayerStatSnapshot _build(Node* owner, PlayerBody& body) const;
    void _connect_sources();

    std::shared_ptr<PlayerStatSnapshot> _snapshot;
    bool _connected = false;
};
