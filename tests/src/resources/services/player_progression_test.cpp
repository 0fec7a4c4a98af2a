// The player's level and XP over the real profile store and player manager: kill XP by kind, context and
// the two factors, the level curve and its cap, checkpoints, settlement with its forced write, crash
// recovery, resuming on reload, and profile values of the wrong kind or out of range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/time.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/scenes/entities/enemies/dev_grunt/dev_grunt.hpp"
#include "tests/src/scenes/entities/player/player_test_support.hpp"

namespace {

// The advert service as far as kill XP sees it.
class FakeDailyAds : public Node, public DailyXpBonusSource {
    QM_CLASS(FakeDailyAds, Node)
public:
    // The neutral factor until a case sets another: at 1.0 a normal kill at context 1 gives its
    // plain 10 XP.
    double mult = 1.0;
    // No test hands this node to PlayerProgression. Its place under the root and this name are all
    // that links the two.
    FakeDailyAds() { set_name(DailyXpBonusSource::NODE_NAME); }
    double get_xp_gain_multiplier() const override { return mult; }
};

// Each test starts with an event bus and a progression service beside the player manager of
// PlayerWorld, on a clock that moves only when a test advances it. Kills travel through the bus to
// the service, and results are read from the service, the profile or the save on disk.
class ProgressionTest : public player_test::PlayerWorld {
protected:
    GameEvents* events = nullptr;
    PlayerProgression* prog = nullptr;
    // One entry per level_changed emission. The tests look at how many there are, so they clear
    // the list just before the step whose signals they count.
    std::vector<std::tuple<int64_t, int64_t, int64_t>> changes;

    void SetUp() override {
        PlayerWorld::SetUp();
        // The monsters load their real art.
        FileAccess::set_res_root(saved_res_root);
        // Resources cached under the earlier root must go, or a path loaded before would be
        // answered from the cache instead of from the root set above.
        ResourceLoader::clear_cache();
        // The clock has to be virtual before any run begins, because a run's elapsed time is
        // compared with exact advances, such as 61000000 microseconds read back as 61 seconds.
        Time::use_virtual_clock(true);
        events = tree->get_root()->make_child<GameEvents>();
        events->set_name(GameEvents::NODE_NAME);
        start(false);
        prog = tree->get_root()->make_child<PlayerProgression>();
        prog->set_name(PlayerProgression::NODE_NAME);
        prog->level_changed.connect([this](int64_t l, int64_t x, int64_t n) { changes.emplace_back(l, x, n); });
    }
    void TearDown() override {
        // The clock switch is static, so leaving it on would freeze time for later tests in the
        // same process.
        Time::use_virtual_clock(false);
        PlayerWorld::TearDown();
    }

    void set_profile(const Json& patch) { manager->merge_profile_and_save(patch, false); }
    Json profile() { return manager->get_persisted_profile(); }

    // Kills one monster with the enemy bus, as a dying enemy does.
    void kill(bool boss = false, bool elite = false, bool hit = true) {
        // The monster lives only until this method returns and never joins the tree. Whoever
        // listens to the bus must therefore take kind and damage mark during the emission and keep
        // no pointer for later.
        auto enemy = std::make_unique<DevGrunt>();
        // Without this mark the death counts as nobody's kill and gives neither XP nor a kill
        // count, which DeathsThatGiveNothing relies on.
        if (hit) enemy->mark_damaged_by_player();
        enemy->set_is_boss(boss);
        if (elite) enemy->apply_as_elite();
        events->emit_enemy_died(enemy.get());
    }
};

TEST_F(ProgressionTest, KillXpByKindContextAndBothFactors) {
    struct Case {
        const char* what;
        bool boss, elite;
        int64_t context;
        double day, run;
        int64_t xp;
    };
    const Case cases[] = {
        {"normal at 1", false, false, 1, 1.0, 1.0, 10},
        {"elite at 1", false, true, 1, 1.0, 1.0, 25},
        {"boss at 1", true, false, 1, 1.0, 1.0, 80},
        {"a boss that is elite counts as a boss", true, true, 1, 1.0, 1.0, 80},
        {"normal at 10", false, false, 10, 1.0, 1.0, 28},
        {"elite at 5: raw 33, day 39.6 -> 40, run 0.5 -> 20", false, true, 5, 1.2, 0.5, 20},
        {"day half rounds away from zero: 10 x 1.25 = 12.5 -> 13", false, false, 1, 1.25, 1.0, 13},
        {"run factor 0 still counts the kill", false, false, 3, 1.0, 0.0, 0},
        {"a context below 1 counts as 1", false, false, -7, 1.0, 1.0, 10},
    };
    // This test alone adds the bonus node. The other tests run without it and still get plain
    // values, three kills at context 1 making 30, so an absent source acts as a factor of 1.
    auto* ads = tree->get_root()->make_child<FakeDailyAds>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ads->mult = c.day;
        // Beginning again over the run of the previous case resets its counters, which is why each
        // case can expect exactly one kill and the XP of that kill alone.
        prog->begin_run(false, c.context);
        prog->set_xp_multiplier(c.run);
        kill(c.boss, c.elite);
        EXPECT_EQ(prog->get_run_kill_xp(), c.xp);
        EXPECT_EQ(prog->get_run_kills(), 1);
    }
    // The raw values of the example: 33 for the elite at context 5.
    prog->begin_run(false, 5);
    // The arguments are boss, then elite. An elite is worth 25 at context 1 and gains 2 for each
    // further step, so context 5 gives 25 + 4 x 2 = 33. The same step makes a normal kill 10 + 9 x
    // 2 = 28 at context 10.
    EXPECT_EQ(prog->_calc_kill_xp(false, true), 33);
}

TEST_F(ProgressionTest, DeathsThatGiveNothing) {
    prog->begin_run(false, 1);
    prog->set_xp_multiplier(1.0);
    // A run is active and the factor is 1, so the lack of player damage is the sole reason this
    // death gives nothing.
    kill(false, false, /*hit=*/false);
    Node plain;
    events->emit_enemy_died(&plain);
    events->emit_enemy_died(nullptr);
    Node* freed = nullptr;
    {
        auto gone = std::make_unique<DevGrunt>();
        gone->mark_damaged_by_player();
        // The address outlives its object: the monster is destroyed at the closing brace. It had
        // been hit by the player, so if it were still alive its death would count; what is tested
        // is that a listener recognises a node that is gone.
        freed = gone.get();
    }
    events->emit_enemy_died(freed);
    EXPECT_EQ(prog->get_run_kills(), 0);
    EXPECT_EQ(prog->get_run_kill_xp(), 0);
    // Without a run every kill is ignored.
    prog->settle_run();
    kill();
    EXPECT_EQ(prog->get_run_kills(), 0);
}

TEST_F(ProgressionTest, GrantsFollowTheCurveAndTheCap) {
    struct Case {
        const char* what;
        int64_t level, xp, grant;
        int64_t level_after, xp_after, gained;
    };
    // Level n needs 320 + (n - 1) x 200 XP. From level 1, 840 pays 320 and then 520, ending at
    // level 3 with 0. At level 2, 100 + 419 = 519 is one short of 520. At the cap, or above it, XP
    // stops one below the need: 200,119 at level 1000 and 300,119 at level 1500.
    const Case cases[] = {
        {"840 at level 1 is two levels", 1, 0, 840, 3, 0, 2},
        {"short of the need stays", 2, 100, 419, 2, 519, 0},
        {"level 1000 holds 200,119", 1000, 0, 300000, 1000, 200119, 0},
        {"level 999 gains exactly one", 999, 0, int64_t(1) << 50, 1000, 200119, 1},
        {"a stored level above the cap stays", 1500, 0, int64_t(1) << 40, 1500, 320 + 1499 * 200 - 1, 0},
        {"nothing for 0", 4, 7, 0, 4, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_profile({{"player_level", c.level}, {"player_xp", c.xp}});
        // Cleared after the profile is set, so that the count below covers the grant alone.
        changes.clear();
        EXPECT_EQ(prog->_grant_xp(c.grant), c.gained);
        EXPECT_EQ(prog->get_level(), c.level_after);
        EXPECT_EQ(prog->get_xp(), c.xp_after);
        // A grant signals once however many levels it crosses, and also when it crosses none; a
        // grant of 0 does not signal.
        EXPECT_EQ(changes.size(), c.grant > 0 ? 1u : 0u);
    }
    EXPECT_EQ(prog->xp_required_for_level(1), 320);
    // Levels below 1 use the need of level 1, which keeps the formula from going under 320.
    EXPECT_EQ(prog->xp_required_for_level(0), 320);
    EXPECT_EQ(prog->xp_required_for_level(10), 2120);
    EXPECT_EQ(prog->xp_required_for_level(1000), 200120);
}

TEST_F(ProgressionTest, ProfileValuesOfTheWrongKindReadWithDefaultsAndBounds) {
    struct Case {
        const char* what;
        Json level, xp;
        int64_t level_read, xp_read;
    };
    // Values of a wrong kind fall back to level 1 and 0 XP instead of being converted: the text
    // "12" is not 12, and true is not 1 XP. Numbers are cut towards zero and then held between 1
    // and 1,000,000,000 for the level, and between 0 and 2^53 for the XP. The unsigned 2^63 does
    // not fit a signed 64-bit integer, so it must be bounded before it is converted.
    const Case cases[] = {
        {"absent", nullptr, nullptr, 1, 0},
        {"texts", "12", "50", 1, 0},
        {"booleans", true, true, 1, 0},
        {"negative", -4, -9, 1, 0},
        {"reals cut", 7.9, 12.5, 7, 12},
        {"huge reals clamp", 1e300, 1e300, 1000000000, int64_t(1) << 53},
        {"infinite", std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 1000000000, 0},
        {"not a number", std::nan(""), std::nan(""), 1, 0},
        {"huge unsigned", uint64_t(1) << 63, uint64_t(1) << 63, 1000000000, int64_t(1) << 53},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The values go straight into the live profile and no reload follows, so the getters have
        // to read the profile on every call rather than a copy of their own.
        Json& live = manager->profile_data();
        live["player_level"] = c.level;
        live["player_xp"] = c.xp;
        EXPECT_EQ(prog->get_level(), c.level_read);
        EXPECT_EQ(prog->get_xp(), c.xp_read);
        // Even at the highest level read, 1,000,000,000, the need is about 2 x 10^11 and must not
        // wrap below the first level's 320.
        EXPECT_GE(prog->xp_required_for_next_level(), 320);
    }
}

TEST_F(ProgressionTest, CheckpointsEverySixtySecondsDroppingTheRemainder) {
    prog->begin_run(true, 4);
    kill();
    // The fallback of -1 tells a stored 0 from a key that is absent: beginning the run has already
    // written the 0, and the kill leaves it as it is.
    EXPECT_EQ(JsonUtil::get_int(profile(), "run_checkpoint_pending_xp", -1), 0) << "a kill writes nothing";
    prog->tick_checkpoint(59.9);
    EXPECT_EQ(JsonUtil::get_int(profile(), "run_checkpoint_pending_xp", -1), 0);
    // The clock and the checkpoint timer are separate. The ticks add up to 59.9 + 1.1 = 61 and
    // cross the 60 second mark, while the elapsed time saved below comes from the clock, which
    // therefore has to be moved by hand.
    Time::advance_virtual_usec(61000000);
    prog->tick_checkpoint(1.1);
    // The extra second past 60 is thrown away, so the next checkpoint is a full 60 seconds off.
    EXPECT_DOUBLE_EQ(prog->get_checkpoint_timer(), 0.0);
    const Json p = profile();
    // One normal kill at context 4: 10 + 3 x 2 = 16.
    EXPECT_EQ(JsonUtil::get_int(p, "run_checkpoint_pending_xp"), 16);
    EXPECT_EQ(JsonUtil::get_int(p, "run_checkpoint_kills"), 1);
    EXPECT_EQ(JsonUtil::get_int(p, "run_checkpoint_context_scale"), 4);
    EXPECT_TRUE(JsonUtil::get_bool(p, "run_checkpoint_is_dungeon"));
    EXPECT_NEAR(JsonUtil::get_float(p, "run_checkpoint_elapsed_sec"), 61.0, 0.01);
    EXPECT_TRUE(JsonUtil::get_bool(p, "run_active"));
    EXPECT_FALSE(JsonUtil::get_bool(p, "run_clean_exit", true));
    // Without a run nothing ticks or flushes.
    prog->settle_run();
    // A tick of 100 seconds would be enough for a checkpoint if a run were active.
    prog->tick_checkpoint(100.0);
    prog->flush_run_checkpoint_now();
    EXPECT_EQ(JsonUtil::get_int(profile(), "run_checkpoint_pending_xp", -1), 0);
}

TEST_F(ProgressionTest, SettlementGrantsOnceAndWritesTheSettledStateToDisk) {
    set_profile({{"player_level", 1}, {"player_xp", 300}});
    prog->begin_run(false, 1);
    for (int i = 0; i < 3; ++i) kill();
    std::vector<Json> settled;
    prog->run_settled.connect([&](const Json& s) { settled.push_back(s); });
    // The context passed here replaces the run's own in the summary, but the XP was fixed at each
    // kill: three kills at context 1 stay 30. With the 300 already held that is 330, so level 1
    // takes 320 and 10 remain at level 2.
    const Json summary = prog->settle_run(6);
    EXPECT_EQ(JsonUtil::get_int(summary, "total_xp"), 30);
    EXPECT_EQ(JsonUtil::get_int(summary, "kill_xp"), 30);
    EXPECT_EQ(JsonUtil::get_int(summary, "survival_xp"), 0);
    EXPECT_EQ(JsonUtil::get_int(summary, "kills"), 3);
    EXPECT_EQ(JsonUtil::get_int(summary, "context_scale"), 6);
    EXPECT_EQ(JsonUtil::get_int(summary, "levels_gained"), 1);
    EXPECT_FALSE(prog->is_run_active());
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_EQ(prog->get_last_settle_summary(), summary);
    // The forced write put it on disk at once.
    const Json disk = read_save();
    EXPECT_EQ(JsonUtil::get_int(disk, "player_level"), 2);
    EXPECT_EQ(JsonUtil::get_int(disk, "player_xp"), 10);
    // The fallbacks are the opposite of what is expected, so a key absent from the save fails the
    // test.
    EXPECT_FALSE(JsonUtil::get_bool(disk, "run_active", true));
    EXPECT_TRUE(JsonUtil::get_bool(disk, "run_clean_exit", false));
    // A second settlement has no run: empty, no write, no signal; its context is kept for later.
    changes.clear();
    EXPECT_TRUE(prog->settle_run(9).empty());
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(settled.size(), 1u);
    EXPECT_EQ(prog->get_level(), 2);
}

TEST_F(ProgressionTest, BeginningOverALiveRunDropsItWithoutAGrant) {
    prog->begin_run(false, 1);
    kill();
    kill();
    // A context of 0 is raised to 1, as the check below shows.
    prog->begin_run(true, 0);
    EXPECT_EQ(prog->get_run_kill_xp(), 0);
    EXPECT_EQ(prog->get_run_kills(), 0);
    EXPECT_EQ(prog->get_run_context_scale(), 1);
    EXPECT_EQ(JsonUtil::get_int(profile(), "run_checkpoint_pending_xp", -1), 0);
    // The two kills of the dropped run, worth 20 XP, never reach the profile.
    EXPECT_EQ(prog->get_xp(), 0);
    EXPECT_TRUE(prog->get_last_settle_summary().empty());
}

TEST_F(ProgressionTest, CrashRecovery) {
    struct Case {
        const char* what;
        Json flags;
        int64_t granted;
        bool writes;
    };
    const Case cases[] = {
        {"no run flag", Json{{"run_clean_exit", false}, {"run_checkpoint_pending_xp", 50}}, 0, false},
        {"clean exit", Json{{"run_active", true}, {"run_clean_exit", true}, {"run_checkpoint_pending_xp", 50}}, 0,
         false},
        {"unsettled with 0 pending", Json{{"run_active", true}, {"run_clean_exit", false}}, 0, true},
        {"unsettled with 350",
         Json{{"run_active", true}, {"run_clean_exit", false}, {"run_checkpoint_pending_xp", 350}}, 350, true},
        {"a pending text reads as 0",
         Json{{"run_active", true}, {"run_clean_exit", false}, {"run_checkpoint_pending_xp", "9"}}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json& live = manager->profile_data();
        // The cases share one profile, so the flags left by the case before must be removed or "no
        // run flag" would still find one.
        for (const char* k : {"run_active", "run_clean_exit", "run_checkpoint_pending_xp"}) live.erase(k);
        live["player_level"] = 1;
        live["player_xp"] = 0;
        live["probe"] = 1;
        for (auto it = c.flags.begin(); it != c.flags.end(); ++it) live[it.key()] = it.value();
        EXPECT_EQ(prog->apply_crash_recovery_if_needed(), c.granted);
        const Json p = profile();
        // Recovery that acts leaves a clean exit, 0 pending and no active run. The fallbacks of -1
        // and true keep absent keys from passing as that state, and a case that must not write
        // keeps its flags as they were.
        EXPECT_EQ(p.contains("run_clean_exit") && JsonUtil::get_bool(p, "run_clean_exit") &&
                      JsonUtil::get_int(p, "run_checkpoint_pending_xp", -1) == 0 &&
                      !JsonUtil::get_bool(p, "run_active", true),
                  c.writes);
        // 350 XP pays the 320 of level 1 and reaches level 2; the other cases grant nothing.
        EXPECT_EQ(prog->get_level(), c.granted == 350 ? 2 : 1);
        EXPECT_EQ(prog->apply_crash_recovery_if_needed(), 0) << "once";
    }
}

TEST_F(ProgressionTest, ReloadKeepsALiveRunAndResumesAnUnsettledOne) {
    // A live run keeps its XP and time.
    prog->begin_run(false, 3);
    kill();
    Time::advance_virtual_usec(5000000);
    prog->reload_from_profile();
    EXPECT_TRUE(prog->is_run_active());
    EXPECT_EQ(prog->get_run_kill_xp(), 14);
    EXPECT_NEAR(prog->get_run_elapsed_sec(), 5.0, 0.01);
    // The live run has to end here, because a reload keeps a live run and would not look at the
    // checkpoint set next.
    prog->settle_run();

    // No live run, an unsettled run in the profile: resumed from its checkpoint, even one older than this
    // process (a start time before 0).
    set_profile({{"run_active", true},
                 {"run_clean_exit", false},
                 {"run_checkpoint_pending_xp", 120},
                 {"run_checkpoint_kills", 7},
                 {"run_checkpoint_elapsed_sec", 1.0e7},
                 {"run_checkpoint_context_scale", 0},
                 {"run_checkpoint_is_dungeon", true}});
    changes.clear();
    prog->reload_from_profile();
    EXPECT_TRUE(prog->is_run_active());
    EXPECT_EQ(prog->get_run_kill_xp(), 120);
    EXPECT_EQ(prog->get_run_kills(), 7);
    // A stored context of 0 is raised to 1 on resuming, just as when a run begins.
    EXPECT_EQ(prog->get_run_context_scale(), 1);
    EXPECT_TRUE(prog->is_run_dungeon());
    EXPECT_NEAR(prog->get_run_elapsed_sec(), 1.0e7, 1.0);
    EXPECT_EQ(changes.size(), 1u);
    // The resumed run carries the checkpoint's 120 XP into its settlement, with nothing added for
    // the long elapsed time.
    EXPECT_EQ(JsonUtil::get_int(prog->settle_run(), "total_xp"), 120);

    // Nothing unsettled: the run state clears.
    prog->reload_from_profile();
    EXPECT_FALSE(prog->is_run_active());
    EXPECT_EQ(prog->get_run_context_scale(), 1);
}

// A backup restore reloads the profile (resuming its unsettled run) before the menu's recovery grants the
// same checkpoint: the XP comes once, not again at the next settlement.
TEST_F(ProgressionTest, RecoveryAfterAResumeGrantsTheCheckpointOnce) {
    set_profile({{"player_level", 1},
                 {"player_xp", 0},
                 {"run_active", true},
                 {"run_clean_exit", false},
                 {"run_checkpoint_pending_xp", 200}});
    prog->reload_from_profile();
    ASSERT_TRUE(prog->is_run_active());
    // The reload has already put these 200 XP into a live run. Recovery must drop that run as it
    // grants them, or settling it would pay them a second time and leave 400.
    EXPECT_EQ(prog->apply_crash_recovery_if_needed(), 200);
    EXPECT_FALSE(prog->is_run_active());
    EXPECT_TRUE(prog->settle_run().empty());
    EXPECT_EQ(prog->get_xp(), 200);
}

TEST_F(ProgressionTest, PatchHoldsLevelAndXpOnly) {
    set_profile({{"player_level", 5}, {"player_xp", 44}, {"run_active", true}});
    EXPECT_EQ(prog->get_progression_profile_patch(), (Json{{"player_level", 5}, {"player_xp", 44}}));
    // Level 5 needs 320 + 4 x 200 = 1120.
    EXPECT_EQ(prog->get_xp_to_next_level(), 1120 - 44);
}

} // namespace
