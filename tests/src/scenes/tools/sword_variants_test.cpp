// The sword variants' own rules: the katana's (and the shadow knife's) early third-slash window and its
// finisher cooldown at every speed, the lava sword's burn source, the variants' skill windows and burst
// lengths, and what a hostile clone's use of the purple, knife and six-swords skills makes (nothing).
#include <gtest/gtest.h>

#include "src/scenes/tools/melee_test_support.hpp"
#include "src/scenes/tools/sword_scene/fish_sword_lava.hpp"
#include "src/scenes/tools/sword_scene/katana_sword.hpp"
#include "src/scenes/tools/sword_scene/purple_lightning_sword.hpp"
#include "src/scenes/tools/sword_scene/shadow_knife.hpp"
#include "src/scenes/tools/sword_scene/six_flying_swords_controller.hpp"
#include "src/scenes/tools/sword_scene/six_flying_swords_sword.hpp"

namespace {

using namespace melee_test;

// The wait is 0.1 s divided by the attack speed: 0.05 s at speed 2. A speed of 0.01 is first
// raised to 0.1, which makes the wait 1.0 s and not 10 s.
TEST(SwordVariants, TheFinisherRestartsTheCooldownAtOneTenthOfASecondOverTheSpeed) {
    struct Case {
        const char* scene;
        double item_speed;
        double wait;
    };
    const Case cases[] = {{KatanaSword::SCENE_PATH, 1.0, 0.1},
                          {KatanaSword::SCENE_PATH, 2.0, 0.05},
                          {FishSwordLava::SCENE_PATH, 1.0, 0.1},
                          {ShadowKnife::SCENE_PATH, 2.0, 0.05},
                          {KatanaSword::SCENE_PATH, 0.01, 1.0}}; // the speed floor of 0.1
    for (const Case& c : cases) {
        Range r;
        ToolScene* tool = r.hold(c.scene, make_item(c.scene, 20, c.item_speed));
        ASSERT_NE(tool, nullptr) << c.scene;
        // The method gives the unscaled value, 0.1 s for stage 3 at every item speed in the table;
        // the speed comes in when the timer is started. Stage 1 keeps the tool's base cooldown.
        EXPECT_DOUBLE_EQ(tool->get_attack_cooldown_sec(3), 0.1);
        EXPECT_DOUBLE_EQ(tool->get_attack_cooldown_sec(1), tool->base_cooldown);
        // The clip is played directly and not reached through a combo, so the stage that the end
        // of "slash3" reacts to has to be set here.
        tool->combo_stage = 3;
        // Read right after the tool's own reaction to the end of "slash3".
        double left = -1.0;
        // Neither -1 is a value the tool can leave behind, so a signal that never arrives fails
        // the checks below.
        int stage = -1;
        Timer* cd = tool->get_cooldown_timer();
        // This listener is connected after the tool's own, so it sees the timer restarted and the
        // stage reset. It reads the time left inside the signal because later steps would already
        // have run the timer down.
        tool->get_animation_player()->animation_finished.connect([&](const std::string& a) {
            // Ends of other clips, such as a queued return, must not overwrite the reading.
            if (a != "slash3") return;
            left = cd->is_stopped() ? 0.0 : cd->get_time_left();
            stage = tool->combo_stage;
        });
        tool->get_animation_player()->play("slash3");
        r.run_out(2000);
        EXPECT_EQ(stage, 0) << c.scene;
        EXPECT_NEAR(left, c.wait, 1e-6) << c.scene << " at " << c.item_speed;
    }
}

TEST(SwordVariants, TheThirdSlashCutsEarlyOnlyForTheKatanaKinds) {
    // Seconds within the clip, one sixth to one third; every row flagged early must have exactly
    // this window.
    const ToolScene::HitWindow early{0.16666667, 0.33333334};
    // The two flags are independent: the shadow knife cuts early but has no skill window, while
    // the plain sword has a skill window but cuts at its usual time.
    struct Case {
        const char* scene;
        bool early_slash3;
        bool skill_window;
    };
    const Case cases[] = {{KatanaSword::SCENE_PATH, true, true},
                          {FishSwordLava::SCENE_PATH, true, true},
                          {ShadowKnife::SCENE_PATH, true, false},
                          {PurpleLightningSword::SCENE_PATH, false, false},
                          {SixFlyingSwordsSword::SCENE_PATH, false, false},
                          {Sword::SCENE_PATH, false, true}};
    for (const Case& c : cases) {
        Range r;
        ToolScene* tool = r.hold(c.scene, make_item(c.scene));
        const ToolScene::HitWindow w = tool->get_hit_window("slash3");
        // Kinds without the early cut must share the plain sword's window exactly.
        const ToolScene::HitWindow expected = c.early_slash3 ? early : Sword::SLASH3_WINDOW;
        EXPECT_DOUBLE_EQ(w.start, expected.start) << c.scene;
        EXPECT_DOUBLE_EQ(w.end, expected.end) << c.scene;
        // An empty window means that the blade stays shut for the whole skill clip, so such a
        // skill has to do its work by other means than the swing.
        EXPECT_EQ(!tool->get_hit_window("skill").empty(), c.skill_window) << c.scene;
        // The class is a set of bits, so the test asks for the sword bit and allows others beside
        // it.
        EXPECT_TRUE(tool->get_tool_class_bits() & ToolSceneIdentity::SWORD) << c.scene;
    }
    // The live window of the katana's third slash, sampled step by step.
    Range r;
    ToolScene* katana = r.hold(KatanaSword::SCENE_PATH, make_item(KatanaSword::SCENE_PATH));
    // The probe collects pairs of clip time and whether the blade was on. It needs its tool and
    // clip name before the clip starts, or the first samples would be missed.
    auto* probe = r.world->make_child<WindowProbe>();
    probe->tool = katana;
    probe->animation = "slash3";
    katana->get_animation_player()->play("slash3");
    r.run_out();
    for (const auto& [t, on] : probe->samples) {
        // Samples within 0.02 s of either edge are not judged, since a step of 1/60 s (about 0.017
        // s) can fall on either side of it. The blade must be on from about 0.187 to 0.313 s and
        // off after about 0.353 s.
        if (t > early.start + 0.02 && t < early.end - 0.02) {
            EXPECT_TRUE(on) << t;
        }
        if (t > early.end + 0.02) {
            EXPECT_FALSE(on) << t;
        }
    }
}

TEST(SwordVariants, TheLavaSwordNamesItselfAsItsBladesBurnSource) {
    Range r;
    auto* lava = r.hold<FishSwordLava>(FishSwordLava::SCENE_PATH, make_item(FishSwordLava::SCENE_PATH));
    // The burn source is found through metadata on the hit area that points back to the sword
    // node. The katana, which shares the early cut, carries no such entry.
    EXPECT_EQ(combat_meta_node(lava->get_hit_area(), HitArea2D::PLAYER_WEAPON_BURN_SOURCE_META), lava);
    Range k;
    auto* katana = k.hold<KatanaSword>(KatanaSword::SCENE_PATH, make_item(KatanaSword::SCENE_PATH));
    EXPECT_FALSE(katana->get_hit_area()->has_meta(HitArea2D::PLAYER_WEAPON_BURN_SOURCE_META));
}

TEST(SwordVariants, APurpleSkillIsOneStrikeAndASecondSixSwordsSkillChangesNothing) {
    Range r;
    auto* purple =
        r.hold<PurpleLightningSword>(PurpleLightningSword::SCENE_PATH, make_item(PurpleLightningSword::SCENE_PATH));
    ASSERT_TRUE(purple->try_start_skill_burst());
    purple->play_skill_animation();
    r.run_out();
    EXPECT_FALSE(purple->is_skill_burst_active());
    // With a single strike there is nothing to chain, so the burst is over as soon as the first
    // clip has run out.
    EXPECT_FALSE(purple->consume_burst_chain());
    EXPECT_EQ(purple->get_melee_swing_id(), 0); // the strike never opened the blade

    Range s;
    auto* six =
        s.hold<SixFlyingSwordsSword>(SixFlyingSwordsSword::SCENE_PATH, make_item(SixFlyingSwordsSword::SCENE_PATH, 30));
    ASSERT_TRUE(six->try_start_skill_burst());
    // The second call also reports success although the first squadron is still there, so true
    // does not mean that a new one was made; the count below shows that.
    ASSERT_TRUE(six->try_start_skill_burst());
    int squadrons = 0;
    // The squadron's controller is added directly under the world, not under the sword, so the
    // world's own children are what is counted.
    for (Node* c : s.world->get_children()) squadrons += dynamic_cast<SixFlyingSwordsController*>(c) != nullptr ? 1 : 0;
    EXPECT_EQ(squadrons, 1);
    Range bare;
    auto* unarmed = bare.hold<SixFlyingSwordsSword>(SixFlyingSwordsSword::SCENE_PATH);
    // A sword without an item refuses the skill.
    EXPECT_FALSE(unarmed->try_start_skill_burst());
}

TEST(SwordVariants, AHostileClonesVariantSkillsMakeNothing) {
    Range r;
    // Leaving the player group completes the change of side; a wielder in both groups would be a
    // different case.
    r.wielder->add_to_group(GameGroups::RAID_DEFENDER);
    r.wielder->remove_from_group(GameGroups::PLAYER);
    auto* six =
        r.hold<SixFlyingSwordsSword>(SixFlyingSwordsSword::SCENE_PATH, make_item(SixFlyingSwordsSword::SCENE_PATH));
    // The sword holds a valid item, so the null result comes from the wielder's side.
    EXPECT_EQ(six->summon_squadron(), nullptr);
    auto* target = r.add_target({30, 0});
    Range p;
    p.wielder->add_to_group(GameGroups::RAID_DEFENDER);
    auto* purple =
        p.hold<PurpleLightningSword>(PurpleLightningSword::SCENE_PATH, make_item(PurpleLightningSword::SCENE_PATH));
    EXPECT_FALSE(purple->zap_once());
    EXPECT_TRUE(target->damage_taken.empty());
}

} // namespace
