#pragma once
// RaidManager (start-up service "RaidManager"): the island-lord challenge. It starts a challenge for the
// island lord's menu by handing the target to the game scene, keeps its own copy of the target and the
// defender clone while it runs, and ends it once: abandoned (no toast), won (toast, `raid_ended`, a 0.2
// chance of the lord's staff as a thrown pickup, the lord's achievement) or lost (toast, `raid_ended`).
// Nothing of a challenge is saved: a restarted game runs none.
//
// Messages are translated first and the lord's translated name is filled in after, so every language
// shows its own text.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/rng.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/resources/farm/farm_links.hpp"
#include "src/resources/raid/raid_target_profile.hpp"
#include "src/scenes/entities/npc/npc_service_links.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"

class Node2D;

class RaidManager : public Node, public GameRaidService, public IslandLordChallengeLink, public FarmChallengeState {
    QM_CLASS(RaidManager, Node)

public:
    static constexpr const char* NODE_NAME = "RaidManager";
    static constexpr double CHALLENGE_STAFF_DROP_CHANCE = 0.2;
    static constexpr double STAFF_LAUNCH_SPEED_MIN = 30.0;
    static constexpr double STAFF_LAUNCH_SPEED_MAX = 55.0;
    static constexpr const char* MSG_CHALLENGE_START = "挑战 {0}";
    static constexpr const char* MSG_CHALLENGE_WON = "已击败 {0}";
    static constexpr const char* MSG_CHALLENGE_LOST = "被 {0} 击败，挑战结束";
    static constexpr const char* MSG_ALREADY_ACTIVE = "已在挑战中";
    static constexpr const char* MSG_NO_TARGET = "无法加载挑战对手";
    static constexpr const char* MSG_CANNOT_START = "无法开始挑战";
    static constexpr const char* NO_NAME = "对手";

    struct StaffDrop {
        const char* save_file;
        const char* staff_path;
        const char* message;
    };
    static const StaffDrop* find_staff_drop(const std::string& save_file);

    RaidManager();

    // ---- the island lord's menu
    bool is_challenge_unlocked() const override { return true; }
    bool is_active() const override { return _active; }
    void start_challenge_by_save_file(const std::string& save_file) override;
    std::vector<Challenge> get_island_lord_challenges() const override;

    // Asks the game scene to start a challenge against `target` (none: nothing).
    void start_challenge(const RaidTargetProfileRef& target);

    // ---- the game scene
    // Accepts the target the game scene was handed: the pending profile of that save, else one built
    // from the save named by `player_save_id`.
    void begin_challenge(const Json& target) override;
    void begin_challenge_profile(const RaidTargetProfileRef& target);
    void end_challenge() override;
    void notify_challenge_lost() override;
    void notify_challenge_started() override;
    void spawn_defender(Node* parent, Vector2 position) override;
    Vector2 get_defender_spawn_offset() const override;
    Signal<>& raid_ended_signal() override { return raid_ended; }

    // ---- the defender
    void register_defender(Node* enemy);
    Node* get_defender() const { return _defender.get(); }
    void notify_challenge_won();

    const RaidTargetProfileRef& get_current_target() const { return _current_target; }
    // The draw of the staff roll, uniform in [0, 1) (tests inject their own).
    void set_drop_roll(std::function<double()> roll) { _drop_roll = std::move(roll); }

    // The profile as the game scene's start hook carries it.
    static Json target_to_json(const RaidTargetProfile& target);

    Signal<const RaidTargetProfileRef&> raid_started;
    Signal<> raid_ended;

private:
    std::string _target_name() const;
    void _free_defender();
    void _clear();
    void _roll_staff_drop(const std::string& save_id, Vector2 origin);

    bool _active = false;
    RaidTargetProfileRef _current_target;
    RaidTargetProfileRef _pending_target;
    WeakRef<Node> _defender;
    RandomNumberGenerator _rng;
    std::function<double()> _drop_roll;
};
