/*
 * Drives the spear and the pickaxe through real scenes, mostly one physics step at a time, and
 * checks what each swing does. A test builds a fresh Range with its own tree, world and wielder,
 * has it hold a tool, then plays or seeks the tool's clips and reads back damage, positions or
 * rock health. Since effects depend on where a step finds the clip, targets and rocks are put in
 * place before the swing starts. The pickaxe tests use Mine, a Range that gives the tool to a
 * plain body and can place rocks exactly under the gather shape.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/scenes/entities/rock/rock.hpp"
#include "src/scenes/tools/melee_test_support.hpp"
#include "src/scenes/tools/pickaxe_scene/pickaxe.hpp"
#include "src/scenes/tools/spear_scene/spear.hpp"

namespace {

using namespace melee_test;

std::shared_ptr<ItemDataTool> spear_item(const char* affix = "", int64_t quenches = 0, int64_t damage = 20) {
    auto item = make_item(Spear::SCENE_PATH, damage);
    item->affix_id = affix;
    item->forged_quench_count = quenches;
    return item;
}

// ------------------------------------------------------------------------------------------------ spear

TEST(Spear, AStageChainsOnlyPastItsComboOpenTimeAndNeverFromTheReturn) {
    Range r;
    Spear* spear = r.hold<Spear>(Spear::SCENE_PATH, spear_item());
    AnimationPlayer* anim = spear->get_animation_player();
    struct Case {
        const char* clip;
        double at;
        bool combo_running;
        bool chains;
    };
    // The cases close in on each opening time: between 0.30 and 0.34 for slash, 0.33 and 0.40 for
    // slash2, 0.80 and 0.85 for slash3. The same 0.34 fails once the combo timer is stopped, and
    // the return and skill clips fail even with the timer running.
    const Case cases[] = {
        {"slash", 0.30, true, false},  {"slash", 0.34, true, true},        {"slash", 0.34, false, false},
        {"slash2", 0.33, true, false}, {"slash2", 0.40, true, true},       {"slash3", 0.80, true, false},
        {"slash3", 0.85, true, true},  {"sword_return", 0.1, true, false}, {"skill", 0.5, true, false}};
    for (const Case& c : cases) {
        anim->play(c.clip);
        anim->seek(c.at, true);
        // The timer is set either way in every case, since all cases share one spear and its state
        // would carry over from the case before.
        if (c.combo_running)
            spear->get_combo_timer()->start();
        else
            spear->get_combo_timer()->stop();
        EXPECT_EQ(spear->can_chain_combo_from_current_swing(), c.chains) << c.clip << " " << c.at;
    }
    // Every stage waits the same cooldown.
    EXPECT_DOUBLE_EQ(spear->get_attack_cooldown_sec(1), spear->get_attack_cooldown_sec(3));
}

TEST(Spear, ABurstIsFiveThrustsAtThreeTimesThePlayersSpeedAndAClonesMultiplierNeverReachesIt) {
    Range r;
    Spear* spear = r.hold<Spear>(Spear::SCENE_PATH, spear_item());
    r.wielder->speed_mult = 1.2;
    ASSERT_TRUE(spear->try_start_skill_burst());
    // 1.2 from the player times 3 for the burst.
    EXPECT_NEAR(spear->get_effective_attack_speed(), 3.6, 1e-9);
    int strikes = 0;
    spear->play_skill_animation();
    // The limit of 10 ends the loop if the burst never does; the count below then fails instead of
    // the test hanging.
    while (spear->is_skill_burst_active() && strikes < 10) {
        r.run_out();
        // The first thrust is played by hand above the loop. After that each finished thrust must
        // ask for the next one, and no new clip starts once the chain is used up.
        if (spear->consume_burst_chain()) spear->play_skill_animation();
        ++strikes;
    }
    EXPECT_EQ(strikes, Spear::SKILL_SHOT_COUNT);
    EXPECT_EQ(spear->get_melee_swing_id(), 5);
    // The clone is a body in the raid defender group without a speed multiplier of its own. The
    // player's 1.2 set earlier must not leak into the speed after the spear changes hands.
    auto* clone = r.world->make_child<CharacterBody2D>();
    clone->add_to_group(GameGroups::RAID_DEFENDER);
    spear->setup(clone, spear_item());
    EXPECT_DOUBLE_EQ(spear->get_effective_attack_speed(), 1.0);
}

struct LungeCase {
    int64_t quenches;
    double expected_speed;
};

// Each opening of a window pushes the wielder one slide move at the lunge speed: 360 px/s (6 px) without
// quenches, 720 px/s (12 px) at fifteen.
TEST(Spear, TheLungePushesOnceAtEveryWindowOpening) {
    for (const LungeCase c : {LungeCase{0, 360.0}, LungeCase{15, 720.0}}) {
        Range r;
        Spear* spear = r.hold<Spear>(Spear::SCENE_PATH, spear_item("spear_lunge", c.quenches));
        EXPECT_NEAR(spear->get_lunge_speed(), c.expected_speed, 1e-6);
        const float x0 = r.wielder->get_global_position().x;
        spear->get_animation_player()->play("slash");
        r.run_out();
        // One step lasts 1/60 s, so 360 px/s moves the wielder 6 px. A second push in the same
        // window would give 12 px, far outside the tolerance of 0.05.
        EXPECT_NEAR(r.wielder->get_global_position().x - x0, float(c.expected_speed / 60.0), 0.05f) << c.quenches;
    }
    Range plain;
    Spear* spear = plain.hold<Spear>(Spear::SCENE_PATH, spear_item());
    EXPECT_DOUBLE_EQ(spear->get_lunge_speed(), 0.0);
}

TEST(Spear, BlossomPhantomsLagByTheirDelayFlankTheAimHitForAFifthAndGoWithARoll) {
    Range r;
    r.wielder->aim = Vector2();
    Spear* spear = r.hold<Spear>(Spear::SCENE_PATH, spear_item("spear_blossom", 0, 50));
    spear->slash3_dash_speed = 0;
    FakeFighter* target = r.add_target_at_window("slash", 0.25);
    r.tree.step(1);
    AnimationPlayer* anim = spear->get_animation_player();
    anim->play("slash");
    r.tree.step(1);
    ASSERT_EQ(spear->get_blossom_clones().size(), 2u);
    std::vector<Spear*> clones;
    // The spear keeps object ids, not pointers, because phantoms can be freed before it. They are
    // resolved once here and checked again before each later use.
    for (ObjectID id : spear->get_blossom_clones()) clones.push_back(dynamic_cast<Spear*>(ObjectDB::get_instance(id)));
    ASSERT_NE(clones[0], nullptr);
    ASSERT_NE(clones[1], nullptr);
    EXPECT_DOUBLE_EQ(clones[0]->get_clone_delay(), 0.05);
    EXPECT_DOUBLE_EQ(clones[1]->get_clone_delay(), 0.10);
    // Which side the first phantom takes is left open, so its size is compared without the sign;
    // the next check asks that the second mirrors it.
    EXPECT_NEAR(std::abs(clones[0]->get_clone_angle_offset()), Math::deg_to_rad(1.0), 1e-9);
    EXPECT_NEAR(clones[0]->get_clone_angle_offset(), -clones[1]->get_clone_angle_offset(), 1e-9);
    const int64_t main_damage = spear->get_hit_area()->damage;
    // A fifth of the main damage, rounded and never below 1: 50 gives 10, while 2 gives 0.4, which
    // rounds to 0 and is raised to 1.
    EXPECT_EQ(clones[0]->get_hit_area()->damage, std::max<int64_t>(1, std::llround(double(main_damage) * 0.2)));
    EXPECT_LT(clones[0]->get_z_index(), spear->get_z_index());
    // Each phantom shows once its lagging position reaches 0.
    for (int i = 0; i < 12; ++i) {
        // Read before the step, so it lags the state checked after it by up to one step of about
        // 0.017 s. The margin of 0.02 leaves out the moment of crossing: with a delay of 0.10 the
        // phantom must be hidden below 0.08 and visible above 0.12.
        const double main_pos = anim->get_current_animation_position();
        r.tree.step(1);
        for (Spear* c : clones) {
            if (!is_instance_valid(c)) continue;
            if (main_pos > c->get_clone_delay() + 0.02) {
                EXPECT_TRUE(c->get_sprite()->is_visible());
            }
            if (main_pos < c->get_clone_delay() - 0.02) {
                EXPECT_FALSE(c->get_sprite()->is_visible());
            }
        }
    }
    r.run_out();
    ASSERT_EQ(target->damage_taken.size(), 3u); // the main thrust and one hit of each phantom
    EXPECT_TRUE(spear->get_blossom_clones().empty());

    // A roll during a thrust takes both phantoms in the same frame.
    anim->play("slash2");
    r.tree.step(2);
    ASSERT_EQ(spear->get_blossom_clones().size(), 2u);
    // The ids are copied before the cancel, because the cancel empties the list at once while the
    // nodes are gone only after the next step.
    const ObjectID a = spear->get_blossom_clones()[0], b = spear->get_blossom_clones()[1];
    spear->cancel_attack(true);
    EXPECT_TRUE(spear->get_blossom_clones().empty());
    r.tree.step(1);
    EXPECT_FALSE(ObjectDB::is_valid(a));
    EXPECT_FALSE(ObjectDB::is_valid(b));
}

// ------------------------------------------------------------------------------------------------ pickaxe

struct Mine : Range {
    Pickaxe* pickaxe = nullptr;
    CharacterBody2D* miner = nullptr;

    // The default speed of 1.0 and the default name both keep the pickaxe on its normal gather
    // window, which the tests with fixed clip times rely on.
    explicit Mine(double speed = 1.0, const char* name = "test") {
        auto item = make_item(Pickaxe::SCENE_PATH, 10, speed);
        item->efficiency = 1.0;
        item->name = name;
        pickaxe = hold<Pickaxe>(Pickaxe::SCENE_PATH);
        miner = world->make_child<CharacterBody2D>();
        // hold() first gives the pickaxe to the Range's wielder; this second setup replaces both
        // holder and item with the miner and the item built above.
        pickaxe->setup(miner, item);
        tree.step(1);
    }

    // A rock whose hurt area sits where the gather shape stands in the middle of its window.
    Rock* add_rock(Vector2 shift = {}) {
        // Poses the pickaxe in the middle of its window to read where the shape will be, so the
        // rock's place follows the clip and needs no fixed coordinates.
        AnimationPlayer* a = pickaxe->get_animation_player();
        const ToolScene::HitWindow w = pickaxe->get_gather_window();
        a->play("attack");
        a->seek((w.start + w.end) * 0.5, true);
        const Vector2 at = pickaxe->get_gather_shape()->get_global_position();
        a->stop();
        // Puts the pickaxe back into its rest pose; otherwise it would stay in mid swing after the
        // measuring.
        a->play("RESET");
        a->seek(0.0, true);
        a->stop();
        auto made = SceneRegistry::instantiate(Rock::SCENE_PATH);
        auto* rock = dynamic_cast<Rock*>(made.get());
        rock->mineral = "Diamond";
        world->add_child(std::move(made));
        // The hurt shape need not sit at the rock's origin, so its offset is measured and taken
        // off. If the shape is due at (20, 0) and the offset is (0, -5), the rock goes to (20, 5).
        const Vector2 hurt_offset = dynamic_cast<Node2D*>(rock->get_hurt_area()->get_child(0))->get_global_position() -
                                    rock->get_global_position();
        rock->set_global_position(at - hurt_offset + shift);
        tree.step(1);
        return rock;
    }

    void swing() {
        // The clip is played directly here, so the speed scale has to be set by hand for the swing
        // to run at the item's speed.
        pickaxe->get_animation_player()->set_speed_scale(pickaxe->get_effective_attack_speed());
        pickaxe->get_animation_player()->play("attack");
        run_out();
    }
};

// Each hit takes one point of stage health from these rocks, so the loss equals the number of
// hits. The full value must be read before the first swing.
int64_t hits_taken(Rock* rock, int64_t full) { return full - rock->get_stage_health(); }

TEST(Pickaxe, FastWindowsFromAnEffectiveSpeedOfThreeOrForThePowerPickaxe) {
    struct Case {
        double speed;
        const char* name;
        bool fast;
    };
    // The limit is inclusive: 3.0 is fast and 2.99 is not. The named pickaxe is fast even at 1.0.
    for (const Case c : {Case{3.0, "test", true}, Case{2.99, "test", false}, Case{1.0, "电动矿镐", true}}) {
        Mine m(c.speed, c.name);
        EXPECT_EQ(m.pickaxe->uses_fast_windows(), c.fast) << c.speed << " " << c.name;
        EXPECT_DOUBLE_EQ(m.pickaxe->get_gather_window().start,
                         c.fast ? Pickaxe::FAST_PICK_GATHER_WINDOW.start : Pickaxe::DEFAULT_GATHER_WINDOW.start);
    }
}

TEST(Pickaxe, TheCrossingTestCountsAWindowPassedBetweenTwoSteps) {
    const ToolScene::HitWindow w = Pickaxe::DEFAULT_GATHER_WINDOW;
    struct Case {
        double prev, pos;
        bool hits;
    };
    // A previous position of -1 stands for no earlier step. From 0.2 the window is not yet reached
    // at 0.222 but is at 0.23, and it is over when a step starts at 0.39. A clip that moved
    // backwards, 0.5 to 0.1, never counts.
    const Case cases[] = {{-1.0, 0.1, false}, {0.1, 0.3, true},  {0.1, 0.5, true},
                          {0.39, 0.5, false}, {0.3, 0.35, true}, {-1.0, 0.5, true},
                          {0.5, 0.1, false},  {0.2, 0.23, true}, {0.2, 0.222, false}};
    for (const Case& c : cases)
        EXPECT_EQ(Pickaxe::animation_segment_hits_window(c.prev, c.pos, w), c.hits) << c.prev << " -> " << c.pos;
}

TEST(Pickaxe, TwoRocksUnderTheShapeAreEachMinedOncePerSwingAndAgainNextSwing) {
    Mine m;
    Rock* a = m.add_rock({-3.0f, 0.0f});
    Rock* b = m.add_rock({3.0f, 0.0f});
    // The health of one rock serves for both, as add_rock gives them the same mineral.
    const int64_t full = a->get_stage_health();
    m.swing();
    EXPECT_EQ(hits_taken(a, full), 1);
    EXPECT_EQ(hits_taken(b, full), 1);
    EXPECT_GE(m.pickaxe->get_rock_queries(), 2); // queried at several steps of the window, one hit each
    m.swing();
    EXPECT_EQ(hits_taken(a, full), 2);
    EXPECT_EQ(m.pickaxe->get_mining_swing_id(), 2);
}

TEST(Pickaxe, ASwingThatSkipsTheWindowBetweenTwoStepsStillMinesOnceAndKeepsItsPose) {
    Mine m;
    Rock* rock = m.add_rock();
    const int64_t full = rock->get_stage_health();
    AnimationPlayer* anim = m.pickaxe->get_animation_player();
    anim->play("attack");
    anim->seek(0.1, true);
    m.tree.step(1);
    // Jump over the whole gather window between two steps.
    anim->seek(0.45, true);
    // This step sees the clip go from about 0.117 to 0.467, so neither end lies in the window and
    // only the crossing test can find it.
    m.tree.step(1);
    EXPECT_EQ(hits_taken(rock, full), 1);
    // Mining for a window already passed must leave the clip where it was, one step after 0.45.
    EXPECT_NEAR(anim->get_current_animation_position(), 0.45 + 1.0 / 60.0, 0.02);
    m.run_out();
    EXPECT_EQ(hits_taken(rock, full), 1);
}

TEST(Pickaxe, ASwingCutShortBeforeItsWindowMinesNothing) {
    Mine m;
    Rock* rock = m.add_rock();
    const int64_t full = rock->get_stage_health();
    AnimationPlayer* anim = m.pickaxe->get_animation_player();
    anim->play("attack");
    m.tree.step(6); // about 0.1 s in, before the window
    ASSERT_LT(anim->get_current_animation_position(), Pickaxe::DEFAULT_GATHER_WINDOW.start);
    m.pickaxe->cancel_attack(true); // a roll
    m.tree.step(4);
    EXPECT_EQ(hits_taken(rock, full), 0);
    EXPECT_EQ(anim->get_current_animation(), "RESET");
    // A swing that ran to its end without a step inside the window mines once in the late query.
    anim->play("attack");
    m.tree.step(1);
    // Placed 1 ms before the end, so the next step finishes the clip. The only step before it was
    // near the start, so none fell inside the window.
    anim->seek(anim->get_current_animation_length() - 0.001, true);
    m.tree.step(3);
    EXPECT_EQ(hits_taken(rock, full), 1);
}

TEST(Pickaxe, AMinedRockTakesNoHit) {
    Mine m;
    Rock* rock = m.add_rock();
    m.tree.step(1);
    // Hiding the visuals is enough to make the rock count as mined, which the next line confirms
    // before the swing is tried.
    rock->get_node_as<Node2D>("Visuals")->hide();
    ASSERT_TRUE(rock->is_mined());
    const int64_t before = rock->get_stage_health();
    m.swing();
    EXPECT_EQ(rock->get_stage_health(), before);
}

} // namespace
