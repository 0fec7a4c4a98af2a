/*
 * Checks the plain sword by driving a real one on a small test range and reading back its state,
 * its timers and what it puts into the world. The range supplies the wielder, whose aim, velocity,
 * speed and groups the tests set by hand, and the tree that must be stepped before clips or timers
 * move. Skill bursts take a handshake: start the burst, play the clip, let it run out, then
 * consume the chain before playing it again. The spawn tests call the sword's spawn methods
 * directly or let the clips trigger them, then compare counts, damage and range.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/scenes/effects/flying_sword/flying_sword.hpp"
#include "src/scenes/effects/sword_qi/sword_qi.hpp"
#include "src/scenes/tools/melee_test_support.hpp"
#include "src/scenes/tools/sword_scene/sword.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

namespace {

using namespace melee_test;

// The item always carries the sword's own scene path; only the affix, the quench count and the
// damage vary. The defaults give an unquenched item of 20 damage.
std::shared_ptr<ItemDataTool> affixed(const char* affix, int64_t quenches = 0, int64_t damage = 20) {
    auto item = make_item(Sword::SCENE_PATH, damage);
    item->affix_id = affix;
    item->forged_quench_count = quenches;
    return item;
}

// Collects the direct children of `under` that are of type T, not deeper descendants. Nodes
// already queued for deletion are left out, since they stay in the child list until they are
// really freed.
template <class T>
std::vector<T*> spawned(Node* under) {
    std::vector<T*> out;
    for (Node* child : under->get_children())
        if (auto* t = dynamic_cast<T*>(child); t != nullptr && !t->is_queued_for_deletion()) out.push_back(t);
    return out;
}

// Plays `animation` to its end the way the wielder does, and the follow-ups the sword queues.
void play_through(Range& r, Sword* sword, const char* animation) {
    // Playing starts just the first clip; run_out then steps the tree, so clips queued behind it
    // run as well.
    sword->get_animation_player()->play(animation);
    r.run_out();
}

TEST(Sword, ABurstIsThreeSkillStrikesAtTwiceTheSpeedOnTheWieldersClock) {
    Range r;
    Sword* sword = r.hold<Sword>(Sword::SCENE_PATH, make_item(Sword::SCENE_PATH));
    r.wielder->speed_mult = 1.5;
    EXPECT_DOUBLE_EQ(sword->get_effective_attack_speed(), 1.5);
    // Starting the burst sets its state and speed, but the caller still has to play the clip, once
    // now and once more for each chain it consumes.
    ASSERT_TRUE(sword->try_start_skill_burst());
    EXPECT_FALSE(sword->try_start_skill_burst()); // one burst at a time
    // The skill doubles the wielder's speed rather than replacing it: 1.5 x 2 = 3.0.
    EXPECT_DOUBLE_EQ(sword->get_effective_attack_speed(), 3.0);
    int strikes = 0;
    sword->play_skill_animation();
    // The cap of 10 turns a burst that never ends into a failed count instead of a hung test.
    while (sword->is_skill_burst_active() && strikes < 10) {
        r.run_out();
        // True when the strike that just ended is to be followed by another. Reading it clears it,
        // which the second call below proves; otherwise one ended strike could start two.
        if (sword->consume_burst_chain()) {
            EXPECT_FALSE(sword->consume_burst_chain()); // once per strike
            sword->play_skill_animation();
        }
        ++strikes;
    }
    EXPECT_EQ(strikes, Sword::SKILL_SHOT_COUNT);
    EXPECT_FALSE(sword->is_skill_burst_active());
    EXPECT_DOUBLE_EQ(sword->get_effective_attack_speed(), 1.5);
    // Each of the three strikes took a swing id of its own.
    EXPECT_EQ(sword->get_melee_swing_id(), 3);

    // An end of "skill" that no strike awaits counts nothing.
    sword->get_animation_player()->play("skill");
    r.run_out();
    EXPECT_FALSE(sword->is_skill_burst_active());
    EXPECT_FALSE(sword->consume_burst_chain());
}

TEST(Sword, NoSkillWithoutToolDataAndACancelClearsTheBurst) {
    Range r;
    Sword* bare = r.hold<Sword>(Sword::SCENE_PATH);
    EXPECT_FALSE(bare->can_use_skill());
    EXPECT_FALSE(bare->try_start_skill_burst());

    Range armed;
    Sword* sword = armed.hold<Sword>(Sword::SCENE_PATH, make_item(Sword::SCENE_PATH));
    ASSERT_TRUE(sword->try_start_skill_burst());
    // Stage and both timers are put into a running state by hand, so the checks after the cancel
    // cannot pass merely because nothing had started.
    sword->combo_stage = 2;
    sword->get_cooldown_timer()->start();
    sword->get_combo_timer()->start();
    sword->cancel_attack(true);
    EXPECT_FALSE(sword->is_skill_burst_active());
    EXPECT_EQ(sword->combo_stage, 0);
    EXPECT_TRUE(sword->get_cooldown_timer()->is_stopped());
    EXPECT_TRUE(sword->get_combo_timer()->is_stopped());
}

TEST(Sword, SlashEndsInTheReturnAndTheSlashClipsStartTheComboTimer) {
    Range r;
    Sword* sword = r.hold<Sword>(Sword::SCENE_PATH, make_item(Sword::SCENE_PATH));
    AnimationPlayer* anim = sword->get_animation_player();
    std::vector<std::string> started;
    // Connected before the first play, so `started` holds the slash itself at index 0 and the
    // queued follow-up at index 1.
    anim->animation_started.connect([&](const std::string& n) { started.push_back(n); });
    anim->play("slash");
    bool combo_ran = false;
    // Stepped one frame at a time because the combo timer may have stopped again by the end of the
    // clip; `combo_ran` remembers that it ran at some point.
    for (int i = 0; i < 60 && anim->is_playing(); ++i) {
        r.tree.step(1);
        combo_ran = combo_ran || !sword->get_combo_timer()->is_stopped();
    }
    EXPECT_TRUE(combo_ran);
    // Must stop the test on failure, as the next line reads index 1.
    ASSERT_GE(started.size(), 2u);
    EXPECT_EQ(started[1], "sword_return");
    for (const char* a : {"slash2", "slash3", "skill"}) {
        // Forgets the previous clip's names, so a size of 1 means that this clip queued nothing
        // after it.
        started.clear();
        anim->play(a);
        r.run_out();
        EXPECT_EQ(started.size(), 1u) << a;
    }
}

struct DashCase {
    double frame_delta;
    Vector2 aim;
    Vector2 velocity;
    float expected_dx;
};

// One slide move over one physics step: 10 px at 600 px/s whatever the frame rate; along the aim,
// else the movement; a standing wielder without an aim stays.
TEST(Sword, TheFinisherDashIsOneSlideMoveOfOnePhysicsStep) {
    const DashCase cases[] = {{1.0 / 60.0, {1, 0}, {}, 10.0f},
                              {1.0 / 30.0, {1, 0}, {}, 10.0f},
                              {1.0 / 144.0, {1, 0}, {}, 10.0f},
                              {1.0 / 60.0, {}, {50, 0}, 10.0f},
                              {1.0 / 60.0, {}, {}, 0.0f}};
    for (const DashCase& c : cases) {
        Range r;
        Sword* sword = r.hold<Sword>(Sword::SCENE_PATH, make_item(Sword::SCENE_PATH));
        // Runs a frame of the case's length first, so that length is the latest one when the dash
        // is called. A dash measured by the frame would go 20 px at 1/30 s and about 4.2 px at
        // 1/144 s instead of 10.
        r.tree.step(1, c.frame_delta);
        r.wielder->aim = c.aim;
        r.wielder->velocity = c.velocity;
        // Read after the step, so any movement during that frame is not counted as part of the
        // dash.
        const float x0 = r.wielder->get_global_position().x;
        sword->slash3_dash();
        EXPECT_NEAR(r.wielder->get_global_position().x - x0, c.expected_dx, 0.01f) << c.frame_delta;
    }
}

TEST(Sword, AQiSwordSpawnsOneQiAtEveryWindowSixForACombo_AndABurst) {
    Range r;
    Sword* sword = r.hold<Sword>(Sword::SCENE_PATH, affixed("sword_qi"));
    r.wielder->aim = Vector2();
    int seen = 0;
    // Counts entries into the tree rather than children at the end, so a qi that has already flown
    // out and gone is still counted.
    r.tree.node_added.connect([&](Node* n) { seen += dynamic_cast<SwordQi*>(n) != nullptr ? 1 : 0; });
    for (const char* a : {"slash", "slash2", "slash3"}) play_through(r, sword, a);
    EXPECT_EQ(seen, 3);
    ASSERT_TRUE(sword->try_start_skill_burst());
    sword->play_skill_animation();
    for (int i = 0; i < 6 && sword->is_skill_burst_active(); ++i) {
        r.run_out();
        if (sword->consume_burst_chain()) sword->play_skill_animation();
    }
    // Three from the combo plus one from each of the burst's three strikes.
    EXPECT_EQ(seen, 6);
}

TEST(Sword, QiAtFifteenQuenchesFlies250PxAtOnePointEightSevenFiveTimesTheSwing) {
    Range r;
    Sword* sword = r.hold<Sword>(Sword::SCENE_PATH, affixed("sword_qi", 15, 40));
    auto* qi = dynamic_cast<SwordQi*>(sword->spawn_sword_qi());
    ASSERT_NE(qi, nullptr);
    EXPECT_EQ(qi->damage, 75); // round(40 x 0.75 x 2.5)
    EXPECT_DOUBLE_EQ(qi->max_distance, 250.0);
    EXPECT_EQ(qi->get_parent(), r.world);
    // The same 40 damage without quenches gives 40 x 0.75 = 30 and 100 px, so fifteen quenches
    // multiply both damage and reach by 2.5.
    Range plain;
    Sword* s0 = plain.hold<Sword>(Sword::SCENE_PATH, affixed("sword_qi", 0, 40));
    auto* q0 = dynamic_cast<SwordQi*>(s0->spawn_sword_qi());
    ASSERT_NE(q0, nullptr);
    EXPECT_EQ(q0->damage, 30);
    EXPECT_DOUBLE_EQ(q0->max_distance, 100.0);
}

TEST(Sword, NoNinthFlyingSwordAndNoAffixSpawnsForARaidDefender) {
    Range r;
    Sword* sword = r.hold<Sword>(Sword::SCENE_PATH, affixed("flying_sword"));
    for (int i = 0; i < 8; ++i) EXPECT_NE(sword->spawn_flying_sword(), nullptr) << i;
    EXPECT_EQ(FlyingSword::get_active_count(&r.tree), 8);
    EXPECT_EQ(sword->spawn_flying_sword(), nullptr);
    // Ends just the first living blade, which brings the count from 8 to 7 and makes room for one
    // more.
    for (FlyingSword* blade : spawned<FlyingSword>(r.world)) {
        blade->finish();
        break;
    }
    EXPECT_EQ(FlyingSword::get_active_count(&r.tree), 7); // counted off before it is freed
    EXPECT_NE(sword->spawn_flying_sword(), nullptr);

    Range raid;
    raid.wielder->add_to_group(GameGroups::RAID_DEFENDER);
    raid.wielder->remove_from_group(GameGroups::PLAYER);
    auto* clone = raid.world->make_child<CharacterBody2D>();
    clone->add_to_group(GameGroups::RAID_DEFENDER);
    Sword* hostile = raid.hold<Sword>(Sword::SCENE_PATH, affixed("sword_qi"));
    // Hands the sword to the clone with an affixed item, so the null result comes from the
    // wielder's side and not from a missing affix.
    hostile->setup(clone, affixed("sword_qi"));
    EXPECT_EQ(hostile->spawn_sword_qi(), nullptr);
}

TEST(Sword, ReferenceDamageAndDirectionFallBackInOrder) {
    Range r;
    Sword* bare = r.hold<Sword>(Sword::SCENE_PATH);
    // Without an item there is no damage to refer to, and the value falls back to 1.
    EXPECT_EQ(bare->get_sword_qi_reference_damage(), 1);
    Range armed;
    Sword* sword = armed.hold<Sword>(Sword::SCENE_PATH, make_item(Sword::SCENE_PATH, 27));
    EXPECT_EQ(sword->get_sword_qi_reference_damage(), 27);
    // An aim of length 3 must come back as length 1, so the direction never scales the qi's speed
    // or range.
    armed.wielder->aim = Vector2(0.0f, 3.0f);
    EXPECT_NEAR(sword->get_sword_qi_direction().y, 1.0f, 1e-5f);
    armed.wielder->aim = Vector2();
    // Movement counts only once the aim is zero; with both at zero the direction is to the right.
    armed.wielder->velocity = Vector2(-4.0f, 0.0f);
    EXPECT_NEAR(sword->get_sword_qi_direction().x, -1.0f, 1e-5f);
    armed.wielder->velocity = Vector2();
    EXPECT_NEAR(sword->get_sword_qi_direction().x, 1.0f, 1e-5f);
}

} // namespace
