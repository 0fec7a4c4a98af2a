/*
 * Drives the hand, axe, sword and spear scenes in a small simulated world and checks when their
 * hit areas are on, how item stats reach them and what cancelling an attack undoes. The
 * parameterised test plays a clip on the tool's own animation player while a probe collects pairs
 * of playback position and hit-area state, which are then compared with the window the tool
 * reports. The other tests build their own ranges, hold a tool with or without an item and read
 * back damage, timers, scale and skin frame. Where a value settles during a frame, the tree is
 * stepped before the check.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/sprite_2d.hpp"

#include "src/scenes/tools/axe_scene/axe.hpp"
#include "src/scenes/tools/hand_scene/hand.hpp"
#include "src/scenes/tools/melee_test_support.hpp"
#include "src/scenes/tools/spear_scene/spear.hpp"
#include "src/scenes/tools/sword_scene/sword.hpp"

namespace {

using namespace melee_test;

// One run of the window test: the scene to hold, the clip to play in it and the attack speed
// multiplier given to the wielder.
struct WindowCase {
    const char* scene;
    const char* animation;
    double speed;
};

class MeleeWindows : public ::testing::TestWithParam<WindowCase> {};

// The hit area is on exactly while start <= position < end, at every speed; a dummy standing in reach as
// the window opens takes one hit; a second swing hits it again.
TEST_P(MeleeWindows, TheHitAreaFollowsTheWindowAndEachSwingHitsEachTargetOnce) {
    const WindowCase c = GetParam();
    Range r;
    // Building a std::string makes this a comparison of the text, not of two pointers. The hand is
    // held without an item, while the other tools get one made for their scene.
    const bool hand = std::string(c.scene) == Hand::SCENE_PATH;
    ToolScene* tool = hand ? r.hold(c.scene) : r.hold(c.scene, make_item(c.scene));
    r.wielder->speed_mult = c.speed;
    r.wielder->aim = Vector2();
    tool->slash3_dash_speed = 0; // no finisher dash: the dummies stay in reach
    // The multiplier changed after the tool was set up, so the speed is applied again before the
    // window is read.
    tool->apply_attack_speed();
    const ToolScene::HitWindow w = tool->get_hit_window(c.animation);
    ASSERT_FALSE(w.empty());
    FakeFighter* first = r.add_target_at_window(c.animation, w.start);
    // The second dummy is placed for the middle of the window: a window from 0.2 to 0.4 gives 0.3.
    // Together the two show that one swing reaches several targets, each a single time.
    FakeFighter* second = r.add_target_at_window(c.animation, (w.start + w.end) * 0.5);
    auto* probe = r.world->make_child<WindowProbe>();
    probe->tool = tool;
    probe->animation = c.animation;
    r.tree.step(1);

    AnimationPlayer* anim = tool->get_animation_player();
    const double expected_speed = hand ? 1.0 : c.speed;
    // The clip is started straight on the animation player and not through an attack call, so the
    // test sets the playback speed itself: the case's multiplier for item tools, 1.0 for the hand.
    anim->set_speed_scale(expected_speed);
    anim->play(c.animation);
    r.run_out();
    // With no samples the loop below would pass without having compared anything.
    ASSERT_FALSE(probe->samples.empty());
    int on_steps = 0;
    for (const auto& [pos, on] : probe->samples) {
        EXPECT_EQ(on, w.contains(pos)) << c.animation << " at " << pos << " speed " << c.speed;
        on_steps += on ? 1 : 0;
    }
    // At high speed a short window could fall between two steps, and each sample would still agree
    // that the area is off. This demands that the area was seen on at least once.
    EXPECT_GE(on_steps, 1);
    EXPECT_EQ(first->damage_taken.size(), 1u);
    EXPECT_EQ(second->damage_taken.size(), 1u);
    // The id counts swings, not hits: two dummies were struck, yet it stands at 1.
    EXPECT_EQ(tool->get_melee_swing_id(), 1);

    // The same clip runs again on the same tool and dummies, so the second hit shows that the
    // record of struck targets does not outlast a swing.
    anim->play(c.animation);
    r.run_out();
    EXPECT_EQ(first->damage_taken.size(), 2u);
    EXPECT_EQ(tool->get_melee_swing_id(), 2);
}

// A clip at 3.0 covers three times as much of its length in a step as at 1.0, so the fast cases
// put the fewest samples inside the window and strain its edges the hardest.
INSTANTIATE_TEST_SUITE_P(
    Tools, MeleeWindows,
    ::testing::Values(WindowCase{Hand::SCENE_PATH, "attack", 1.0}, WindowCase{Hand::SCENE_PATH, "attack", 3.0},
                      WindowCase{Axe::SCENE_PATH, "attack", 1.0}, WindowCase{Axe::SCENE_PATH, "attack", 2.0},
                      WindowCase{Axe::SCENE_PATH, "attack", 3.0}, WindowCase{Sword::SCENE_PATH, "slash", 1.0},
                      WindowCase{Sword::SCENE_PATH, "slash", 2.0}, WindowCase{Sword::SCENE_PATH, "slash", 3.0},
                      WindowCase{Sword::SCENE_PATH, "slash2", 1.0}, WindowCase{Sword::SCENE_PATH, "slash2", 3.0},
                      WindowCase{Sword::SCENE_PATH, "slash3", 1.0}, WindowCase{Sword::SCENE_PATH, "slash3", 2.0},
                      WindowCase{Sword::SCENE_PATH, "slash3", 3.0}, WindowCase{Sword::SCENE_PATH, "skill", 1.0},
                      WindowCase{Sword::SCENE_PATH, "skill", 3.0}, WindowCase{Spear::SCENE_PATH, "slash", 1.0},
                      WindowCase{Spear::SCENE_PATH, "slash", 3.0}, WindowCase{Spear::SCENE_PATH, "slash2", 2.0},
                      WindowCase{Spear::SCENE_PATH, "slash3", 1.0}, WindowCase{Spear::SCENE_PATH, "slash3", 3.0},
                      WindowCase{Spear::SCENE_PATH, "skill", 1.0}, WindowCase{Spear::SCENE_PATH, "skill", 2.0}));

TEST(MeleeTools, AnimationTracksNeverSwitchTheHitAreaThemselves) {
    Range r;
    Sword* sword = r.hold<Sword>(Sword::SCENE_PATH, make_item(Sword::SCENE_PATH));
    AnimationPlayer* anim = sword->get_animation_player();
    std::shared_ptr<Animation> slash = anim->get_animation("slash");
    const int track = slash->find_track("Sprite/HitArea2D", "monitoring");
    ASSERT_GE(track, 0);
    // The track stays in the clip but is disabled, which leaves the tool as the one that switches
    // the area.
    EXPECT_FALSE(slash->track_is_enabled(track));
    // Outside the window the area stays off even though the clip's own key would switch it on.
    anim->play("slash");
    // The seek applies the clip's values at 0.05 at once, and the step after it gives the tool a
    // frame to act on that position.
    anim->seek(0.05, true);
    r.tree.step(1);
    EXPECT_FALSE(sword->get_hit_area()->is_monitoring());
}

TEST(MeleeTools, SetUpAppliesTheItemsStatsAndKeepsTheSceneNumbersWithoutData) {
    Range r;
    auto item = make_item(Sword::SCENE_PATH, 33, 1.25);
    item->range_multiplier = 1.5;
    Sword* sword = r.hold<Sword>(Sword::SCENE_PATH, item);
    EXPECT_EQ(sword->get_hit_area()->damage, 33);
    EXPECT_DOUBLE_EQ(sword->get_attack_speed(), 1.25);
    EXPECT_FLOAT_EQ(sword->get_scale().x, 1.5f);
    // Attack speed divides both waits: at 1.25 a base of 1.0 s becomes 0.8 s.
    EXPECT_NEAR(sword->get_cooldown_timer()->get_wait_time(), sword->base_cooldown / 1.25, 1e-9);
    EXPECT_NEAR(sword->get_combo_timer()->get_wait_time(), sword->base_combo_time / 1.25, 1e-9);

    // Bad numbers from the item count as 1.0; a speed below 0.1 set directly is kept at 0.1.
    for (double bad : {0.0, -2.0, double(std::nan("")), double(INFINITY)}) {
        auto odd = make_item(Sword::SCENE_PATH, 10, bad);
        odd->range_multiplier = bad;
        // The same sword is set up again, so the new values must replace the old ones and not
        // multiply onto them: the first pass has to come back from speed 1.25 and scale 1.5 to
        // 1.0.
        sword->setup(r.wielder, odd);
        EXPECT_DOUBLE_EQ(sword->get_attack_speed(), 1.0) << bad;
        EXPECT_FLOAT_EQ(sword->get_scale().x, 1.0f) << bad;
    }
    sword->set_attack_speed(0.01);
    EXPECT_DOUBLE_EQ(sword->get_attack_speed(), 0.1);

    Range bare;
    Axe* axe = bare.hold<Axe>(Axe::SCENE_PATH);
    // The scene's own damage is read before the call, since a null item must leave it as it was
    // while the wielder is still recorded.
    const int64_t scene_damage = axe->get_hit_area()->damage;
    axe->setup(bare.wielder, nullptr);
    EXPECT_EQ(axe->get_hit_area()->damage, scene_damage);
    EXPECT_EQ(axe->get_wielder(), bare.wielder);
}

TEST(MeleeTools, AnItemKeepsItsSkinAndAFrameOutsideTheSheetCountsAsUnset) {
    Range r;
    auto item = make_item(Sword::SCENE_PATH);
    Sword* sword = r.hold<Sword>(Sword::SCENE_PATH, item);
    const int64_t skin = item->runtime_skin_frame;
    ASSERT_GE(skin, 0);
    ASSERT_LT(skin, Sword::SKIN_FRAME_COUNT);
    // Five new swords share the one item. The chosen frame lives in the item, so each sword must
    // show it; a fresh choice per sword would probably differ at least once.
    for (int i = 0; i < 5; ++i) {
        Range again;
        Sword* other = again.hold<Sword>(Sword::SCENE_PATH, item);
        EXPECT_EQ(item->runtime_skin_frame, skin);
        EXPECT_EQ(other->get_sprite()->get_frame(), int(skin));
    }
    // A frame past the end of the sheet is replaced by a valid one. The checks ask for the range
    // alone, because which frame comes out is not fixed.
    item->runtime_skin_frame = 42;
    Range odd;
    odd.hold<Sword>(Sword::SCENE_PATH, item);
    EXPECT_GE(item->runtime_skin_frame, 0);
    EXPECT_LT(item->runtime_skin_frame, Sword::SKIN_FRAME_COUNT);
    auto axe_item = make_item(Axe::SCENE_PATH);
    Range chop;
    chop.hold<Axe>(Axe::SCENE_PATH, axe_item);
    EXPECT_EQ(axe_item->runtime_skin_frame, 0);
    (void)sword;
}

TEST(MeleeTools, SetUpBeforeTheTreeAppliesAtTheEndOfTheFrame) {
    Range r;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(Sword::SCENE_PATH);
    // The raw pointer stays usable after the move below, because the wielder then owns the node.
    auto* sword = dynamic_cast<Sword*>(made.get());
    auto item = make_item(Sword::SCENE_PATH, 44);
    sword->setup(r.wielder, item);
    // A negative frame means unset: outside the tree, setup has not yet chosen a skin.
    EXPECT_LT(item->runtime_skin_frame, 0);
    r.wielder->add_child(std::move(made));
    r.tree.step(1);
    EXPECT_EQ(sword->get_hit_area()->damage, 44);
    EXPECT_GE(item->runtime_skin_frame, 0);
}

TEST(MeleeTools, AttackSpeedTwoHalvesTheCooldownAndANonPlayerAxeIgnoresThePlayersMultiplier) {
    Range r;
    Axe* axe = r.hold<Axe>(Axe::SCENE_PATH, make_item(Axe::SCENE_PATH, 10, 2.0));
    EXPECT_NEAR(axe->get_cooldown_timer()->get_wait_time(), axe->base_cooldown / 2.0, 1e-9);
    r.wielder->speed_mult = 1.5;
    // The item's 2.0 times the wielder's 1.5 gives 3.0. The plain body further down has no
    // multiplier to offer, so the item's 2.0 stands alone.
    EXPECT_DOUBLE_EQ(axe->get_effective_attack_speed(), 3.0);
    auto* stranger = r.world->make_child<CharacterBody2D>();
    axe->setup(stranger, make_item(Axe::SCENE_PATH, 10, 2.0));
    EXPECT_DOUBLE_EQ(axe->get_effective_attack_speed(), 2.0);
}

TEST(MeleeTools, CancellingAChopStopsTheCooldownAndSwitchesTheAreaOff) {
    Range r;
    Axe* axe = r.hold<Axe>(Axe::SCENE_PATH, make_item(Axe::SCENE_PATH));
    // Playing the clip directly does not go through the attack call, so the cooldown is started by
    // hand to give the cancel something to stop.
    axe->get_cooldown_timer()->start();
    axe->get_animation_player()->play("attack");
    // Position 0.3 lies inside the chop's window; the step lets the tool switch the area on, which
    // the assertion confirms before the cancel is tried.
    axe->get_animation_player()->seek(0.3, true);
    r.tree.step(1);
    ASSERT_TRUE(axe->is_hit_area_active());
    axe->cancel_attack(true);
    EXPECT_TRUE(axe->get_cooldown_timer()->is_stopped());
    // The timer and the area are checked before any step, so the cancel must act on them at once.
    // The return to the RESET clip is checked one step later.
    EXPECT_FALSE(axe->is_hit_area_active());
    r.tree.step(1);
    EXPECT_EQ(axe->get_animation_player()->get_current_animation(), "RESET");
}

} // namespace
