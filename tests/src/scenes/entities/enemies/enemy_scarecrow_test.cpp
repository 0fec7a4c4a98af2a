/*
 * Follows a training dummy through its damage measurement, death, return and health override. The
 * dummy reads a millisecond clock that the tests replace, while its states also advance with the
 * tree, so the fixture moves both together. A test hits the dummy, lets time pass and checks the
 * state, the score text and the kill count.
 */
#include <gtest/gtest.h>

#include "src/components/hurt_area_2d.hpp"
#include "src/scenes/entities/enemies/enemy_scarecrow/enemy_scarecrow.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;
using State = Enemy::State;
using Measure = EnemyScarecrow::MeasureState;

namespace {

// Milliseconds, shared by the tests in this file; the fixture sets it back to 1000 for each new
// world.
int64_t g_now = 1000;
int64_t test_clock() { return g_now; }

class Achievements : public Node, public ScarecrowKillCounter {
public:
    int kills = 0;
    void notify_scarecrow_killed() override { ++kills; }
};

struct ScarecrowWorld : World {
    EnemyScarecrow* crow = nullptr;
    Achievements* achievements = nullptr;
    ScarecrowWorld() {
        g_now = 1000;
        // The clock is replaced before the dummy exists, so no time it reads comes from the real
        // one.
        EnemyScarecrow::set_clock_for_tests(test_clock);
        achievements = tree.get_root()->add_child(std::make_unique<Achievements>());
        auto c = std::make_unique<EnemyScarecrow>();
        c->set_position({40, 40});
        crow = level->add_child(std::move(c));
        pass(450); // grows in for 400 ms
    }
    // Runs before the World base is torn down, and keeps the test clock from reaching later tests.
    ~ScarecrowWorld() { EnemyScarecrow::set_clock_for_tests(nullptr); }
    // Moves both clocks on by `ms`, one frame at a time.
    void pass(int64_t ms) {
        // Rounds up to whole 16 ms frames: pass(450) runs 29 frames, which is 464 ms.
        for (int64_t t = 0; t < ms; t += 16) {
            g_now += 16;
            tree.step(1);
        }
    }
};

TEST(EnemyScarecrowScore, NumberFormsOfTheLabel) {
    struct Case {
        double dps;
        const char* text;
    };
    // Below 100 the text has at least one decimal, and small values keep up to two: 3.14159
    // becomes 3.14 but 5 becomes 5.0. 150 has none, and NaN reads as zero.
    for (const Case& c : {Case{57, "57.0"}, Case{5, "5.0"}, Case{150, "150"}, Case{12.34, "12.3"}, Case{5.5, "5.5"},
                          Case{3.14159, "3.14"}, Case{0, "0.0"}, Case{std::nan(""), "0.0"}})
        EXPECT_EQ(EnemyScarecrow::format_dps(c.dps), c.text) << c.dps;
}

TEST(EnemyScarecrowScore, WindowsOfOneSecondAndTheRunningTotal) {
    ScarecrowWorld w;
    EnemyScarecrow* c = w.crow;
    ASSERT_EQ(c->active_state, State::IDLE);
    // Three hits with 208 ms after each come to 624 ms, still inside the one-second window; the
    // next 512 ms close it with 60 damage over one second.
    for (int i = 0; i < 3; ++i) {
        c->take_damage(20, false);
        w.pass(200);
    }
    EXPECT_EQ(c->get_measure_state(), Measure::RECORDING);
    w.pass(500);
    EXPECT_EQ(c->get_measure_state(), Measure::DISPLAY);
    EXPECT_EQ(c->get_score_text(), "DPS: 60.0\n总伤: 60");
    w.pass(1400);
    c->take_damage(20, false);
    EXPECT_EQ(c->get_score_text(), "DPS: 60.0\n总伤: 80"); // the old window's value while the new one runs
    w.pass(5200);                                          // quiet: the session resets and heals
    EXPECT_EQ(c->get_measure_state(), Measure::IDLE);
    // The reset label shows a bare 0, unlike the formatter's 0.0.
    EXPECT_EQ(c->get_score_text(), "DPS: 0\n总伤: 0");
    EXPECT_EQ(c->health_component->get_current_health(), c->health_component->get_max_health());
    EXPECT_EQ(c->active_state, State::IDLE);
}

TEST(EnemyScarecrowDeath, AnOverkillCountsTheRestKillsOnceAndComesBackWithoutLoot) {
    ScarecrowWorld w;
    EnemyScarecrow* c = w.crow;
    c->apply_max_health_override(200);
    c->set_global_position({90, 40}); // knocked about: it comes back where it entered
    c->take_damage(500, false);
    EXPECT_EQ(c->get_total_damage(), 200); // only the health it had counts
    w.pass(16);
    EXPECT_EQ(c->active_state, State::DEAD);
    EXPECT_EQ(w.deaths, 0); // no death event
    w.pass(1000);
    EXPECT_EQ(w.achievements->kills, 1);
    EXPECT_EQ(w.count_pickups(), 0);
    EXPECT_EQ(w.count_corpses(), 0);
    // About 3.6 s after the fatal hit the dummy is growing in again, and it cannot be hurt until
    // that is over.
    w.pass(2600);
    EXPECT_EQ(c->active_state, State::SPAWN);
    EXPECT_EQ(c->get_global_position(), Vector2(40, 40));
    EXPECT_FALSE(c->is_damageable());
    w.pass(450);
    EXPECT_EQ(c->active_state, State::IDLE);
    // The override of 200 outlives the respawn.
    EXPECT_EQ(c->health_component->get_current_health(), 200);
    EXPECT_EQ(w.achievements->kills, 1);
}

// A dummy sent straight to idle while it grows in (the spawning staff places one so) ends its growth at
// once: its hurt area works and a hit counts (it stood there unhittable before).
TEST(EnemyScarecrowSpawn, SentStraightToIdleItCanBeHit) {
    ScarecrowWorld w;
    auto made = std::make_unique<EnemyScarecrow>();
    made->set_position({120, 40});
    EnemyScarecrow* c = w.level->add_child(std::move(made));
    // One frame in, far short of the 400 ms growth, so the dummy is still spawning when it is sent
    // to idle.
    w.pass(16);
    ASSERT_EQ(c->active_state, State::SPAWN);
    c->switch_state(State::IDLE);
    w.pass(16);
    ASSERT_NE(c->hurt_area, nullptr);
    EXPECT_TRUE(c->hurt_area->is_monitorable());
    EXPECT_TRUE(c->is_damageable());
    const int64_t full = c->health_component->get_current_health();
    c->take_damage(5, false);
    EXPECT_EQ(c->health_component->get_current_health(), full - 5);
}

TEST(EnemyScarecrowDeath, TakenOutMidDeathAndRestoredItStaysAliveAndDoesNotRespawnAgain) {
    ScarecrowWorld w;
    EnemyScarecrow* c = w.crow;
    c->take_damage(c->health_component->get_current_health(), false);
    w.pass(16);
    ASSERT_EQ(c->active_state, State::DEAD);
    // The unique_ptr keeps the dummy alive outside the tree for five seconds, longer than a normal
    // respawn takes, so leftover death timing would be overdue when it returns.
    std::unique_ptr<Node> away = w.level->remove_child(c);
    w.pass(5000);
    c = static_cast<EnemyScarecrow*>(w.level->add_child(std::move(away)));
    c->restore_after_training_hide();
    EXPECT_EQ(c->active_state, State::IDLE);
    EXPECT_TRUE(c->is_damageable());
    w.pass(6000);
    EXPECT_EQ(c->active_state, State::IDLE);
    // It left one frame after dying, before the kill was counted, and restoring it must not count
    // the kill late.
    EXPECT_EQ(w.achievements->kills, 0);
}

TEST(EnemyScarecrowHealth, AnOverrideOfZeroOrLessKeepsTheMaximum) {
    ScarecrowWorld w;
    EnemyScarecrow* c = w.crow;
    c->apply_max_health_override(1000000);
    EXPECT_EQ(c->health_component->get_max_health(), 1000000);
    // Neither value may reset or lower the maximum set above.
    c->apply_max_health_override(0);
    c->apply_max_health_override(-5);
    EXPECT_EQ(c->health_component->get_max_health(), 1000000);
    EXPECT_TRUE(c->is_in_group(GameGroups::TRAINING_SCARECROW));
}

} // namespace
