#pragma once
// PlayerProgression: the global service (node "PlayerProgression") that owns the player's level and XP.
// Both live only in the profile and are read from it by key on every request; nothing is cached.
//
// XP comes from kills during a run. A run is one stay in the game scene: the game scene begins it after
// every set-up and settles it on death, on reload and on the way back to the main menu. Kill XP gathers in
// memory, is mirrored into the profile as a checkpoint every 60 s and becomes levels only at settlement.
// When the program ends without a settlement, the next visit of the main menu grants the last checkpoint
// (crash recovery); a profile reload that finds an unsettled run resumes it instead.
//
// The game scene, the main menu and the profile store reach it through their interfaces
// (GameProgressionService, MenuProgressionSource, ProgressionProfileProvider); the skill tree reads
// `get_level` and listens to `level_changed`.

#include <cstdint>
#include "src/resources/farm/farm_links.hpp"

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"
#include "src/scenes/ui/main_menu/menu_store_links.hpp"

class PlayerManager;

// Today's advert XP bonus (node "DailyAdManager"), a factor on kill XP. Without it the factor is 1.
class DailyXpBonusSource {
public:
    static constexpr const char* NODE_NAME = "DailyAdManager";
    virtual ~DailyXpBonusSource() = default;
    virtual double get_xp_gain_multiplier() const = 0;
};

class PlayerProgression : public Node,
                          public GameProgressionService,
                          public MenuProgressionSource,
                          public ProgressionProfileProvider,
                          public FarmPlayerLevel {
    QM_CLASS(PlayerProgression, Node)

public:
    static constexpr const char* NODE_NAME = "PlayerProgression";

    static constexpr const char* PROFILE_KEY_PLAYER_LEVEL = "player_level";
    static constexpr const char* PROFILE_KEY_PLAYER_XP = "player_xp";
    static constexpr const char* PROFILE_KEY_RUN_ACTIVE = "run_active";
    static constexpr const char* PROFILE_KEY_RUN_CLEAN_EXIT = "run_clean_exit";
    static constexpr const char* PROFILE_KEY_RUN_CHECKPOINT_PENDING_XP = "run_checkpoint_pending_xp";
    static constexpr const char* PROFILE_KEY_RUN_CHECKPOINT_KILLS = "run_checkpoint_kills";
    static constexpr const char* PROFILE_KEY_RUN_CHECKPOINT_ELAPSED_SEC = "run_checkpoint_elapsed_sec";
    static constexpr const char* PROFILE_KEY_RUN_CHECKPOINT_CONTEXT = "run_checkpoint_context_scale";
    static constexpr const char* PROFILE_KEY_RUN_CHECKPOINT_IS_DUNGEON = "run_checkpoint_is_dungeon";

    static constexpr double CHECKPOINT_INTERVAL_SEC = 60.0;
    static constexpr int64_t BASE_KILL_XP = 10;
    static constexpr double ELITE_KILL_MULTIPLIER = 2.5;
    static constexpr double BOSS_KILL_MULTIPLIER = 8.0;
    static constexpr int64_t KILL_SCALE_PER_CONTEXT = 2;
    static constexpr int64_t XP_BASE_FOR_LEVEL = 320;
    static constexpr int64_t XP_INCREMENT_PER_LEVEL = 200;
    static constexpr int64_t MAX_PLAYER_LEVEL = 1000;
    // The level a profile holds, read the one way every reader reads it: at least 1, at most the bound of
    // a stored level (ProfileNumberRead::MAX_LEVEL_OR_RANK), 1 when missing or no number. The profile's
    // load step stores it back in this form, so nothing writes another value back.
    static int64_t level_in(const Json& profile);

    static constexpr const char* MSG_CRASH_RECOVERY = "检测到上次异常退出，已补偿经验 +{0}";

    PlayerProgression() = default;

    void _enter_tree() override;

    // (level, xp, xp_to_next), read back from the profile: after every grant and after a reload.
    Signal<int64_t, int64_t, int64_t> level_changed;
    // The summary, after the settled state has been written.
    Signal<const Json&> run_settled;

    // ---------------------------------------------------------------- levels
    int64_t get_level() const override;
    int64_t get_xp() const override;
    // The XP needed to pass the current level.
    int64_t xp_required_for_next_level() const override { return xp_required_for_level(-1); }
    // The XP needed to pass `level`; a negative level means the current one, 0 counts as 1.
    int64_t xp_required_for_level(int64_t level) const;
    int64_t get_xp_to_next_level() const;
    Signal<int64_t, int64_t, int64_t>* level_changed_signal() override { return &level_changed; }

    // ---------------------------------------------------------------- the run
    bool is_run_active() const override { return _run_active; }
    void begin_run(bool is_dungeon, int64_t initial_context_scale) override;
    void update_run_context(int64_t context_scale, bool is_dungeon) override;
    void set_xp_multiplier(double mult) override;
    void tick_checkpoint(double delta) override;
    void flush_run_checkpoint_now() override;
    Json settle_run(int64_t context_scale = -1) override;
    Json get_last_settle_summary() const override { return _last_summary; }
    // Grants the checkpoint of a run the profile shows unsettled and writes the settled state; answers the
    // XP granted. A run that a reload resumed from that checkpoint ends with it.
    int64_t apply_crash_recovery_if_needed() override;

    // Run figures for the dev scene and tests.
    int64_t get_run_kill_xp() const { return _run_kill_xp; }
    int64_t get_run_kills() const { return _run_kills; }
    int64_t get_run_context_scale() const { return _context_scale; }
    bool is_run_dungeon() const { return _is_dungeon; }
    double get_checkpoint_timer() const { return _checkpoint_timer; }
    double get_xp_multiplier() const { return _xp_multiplier; }
    double get_run_elapsed_sec() const;

    // ---------------------------------------------------------------- profile provider "player_progression"
    Json get_progression_profile_patch() override;
    void reload_from_profile() override;

    // The kill listener on GameEvents::enemy_died (public for the benchmarks and tests).
    void _on_enemy_died(Node* enemy);
    // The XP of one kill before the day and run factors: base by kind plus the context steps.
    int64_t _calc_kill_xp(bool is_boss, bool is_elite) const;
    // Grants `amount` as levels; answers the levels gained.
    int64_t _grant_xp(int64_t amount);

private:
    PlayerManager* _manager() const;
    const Json& _profile() const;
    double _day_multiplier() const;
    void _save_level_xp(int64_t level, int64_t xp);
    void _emit_level_changed();
    void _persist_run_flags();
    void _write_run_checkpoint();
    void _persist_settled_run_to_profile(bool force_sync);
    void _clear_run_state();

    bool _run_active = false;
    bool _run_resumed = false; // resumed by a profile reload, not begun here
    int64_t _run_kill_xp = 0;
    int64_t _run_kills = 0;
    int64_t _start_msec = 0;
    int64_t _context_scale = 1;
    bool _is_dungeon = false;
    double _checkpoint_timer = 0.0;
    double _xp_multiplier = 1.0;
    Json _last_summary = Json::object();
    bool _kill_listener_connected = false;
};
