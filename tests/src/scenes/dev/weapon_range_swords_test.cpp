// The weapon range's page of the five special swords, played by input events as a person would: the
// katana's next combo right after its finisher, burning dummies, the purple lightning, the vortex pulling
// dummies but not through the wall, the six blades leaving one by one, the swordfish burn key and the
// thorns burst on the dummy that strikes.
#include <gtest/gtest.h>

#include "tests/support/input_events.hpp"

#include <string>
#include <vector>

#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/equip_affix_effects.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/scenes/dev/weapon_range.hpp"
#include "src/scenes/dev/weapon_range_targets.hpp"
#include "src/scenes/effects/burn/lava_sword_weapon_burn.hpp"
#include "src/scenes/effects/burn/lava_swordfish_burn.hpp"
#include "src/scenes/effects/flying_sword/six_sword_blade.hpp"
#include "src/scenes/effects/lightning/purple_lightning_field.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/sword_scene/katana_sword.hpp"
#include "src/scenes/tools/sword_scene/six_flying_swords_controller.hpp"
#include "src/scenes/tools/sword_scene/sword_projectile/shadow_knife_projectile.hpp"
#include "src/scripts/game_camera.hpp"

namespace {

using test_input::key;
using test_input::mouse;

// Wields the special swords one at a time from chosen spots in the range and checks timing,
// movement and damage frame by frame. A test places the player, picks a sword, attacks or uses the
// skill, steps the tree a fixed number of frames and then reads counters or searches the level for
// effect nodes. The positions matter as much as the keys, since they decide which dummies are in
// reach. Frames count as sixtieths of a second throughout, and the virtual clock keeps them
// independent of real time.
class SwordsRangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::use_virtual_clock(true);
        tree.get_root()->make_child<GameEvents>()->set_name(GameEvents::NODE_NAME);
        tree.get_root()->make_child<EquipAffixEffects>();
        range = dynamic_cast<WeaponRangeDevScene*>(
            tree.get_root()->add_child(SceneRegistry::instantiate(WeaponRangeDevScene::SCENE_PATH)));
        ASSERT_NE(range, nullptr);
        tree.step(2);
        player = range->get_player_node();
        ASSERT_NE(player, nullptr);
    }
    void TearDown() override { Time::use_virtual_clock(false); }

    // The camera is snapped to the player at once because pointer positions are worked out through
    // the view: a camera still travelling would make the same world point land elsewhere. The null
    // check covers a player without a camera.
    void wield(Key k, Vector2 at) {
        player->set_global_position(at);
        if (player->camera != nullptr) player->camera->snap_to_player();
        key(k);
        tree.step(2);
    }
    // One right click with a frame for each half, so two frames have already passed when this
    // returns.
    void skill() {
        mouse(MouseButton::RIGHT, true);
        tree.step(1);
        mouse(MouseButton::RIGHT, false);
        tree.step(1);
    }
    // Walks the whole tree below the range with an explicit stack, so an effect is found however
    // deep it hangs. Nodes queued for deletion are not counted, though their children are still
    // visited.
    template <class T>
    int count_in_level() {
        int n = 0;
        std::vector<Node*> stack{range};
        while (!stack.empty()) {
            Node* at = stack.back();
            stack.pop_back();
            if (dynamic_cast<T*>(at) != nullptr && !at->is_queued_for_deletion()) ++n;
            for (Node* c : at->get_children()) stack.push_back(c);
        }
        return n;
    }

    SceneTree tree;
    WeaponRangeDevScene* range = nullptr;
    Player* player = nullptr;
};

TEST_F(SwordsRangeTest, TheKatanasNextComboStartsATenthOfASecondAfterItsFinisher) {
    wield(Key::G, {-110, 10});
    key(Key::J);
    auto* katana = dynamic_cast<KatanaSword*>(player->get_current_tool());
    ASSERT_NE(katana, nullptr);
    int frame = 0;
    int slash3_end = -1, next_slash = -1;
    AnimationPlayer* anim = katana->get_animation_player();
    // Both handlers write to locals of this test, so the tree may be stepped only while its body
    // runs. The checks for -1 keep the first finish and the first slash after it; slashes of the
    // opening combo are ignored.
    anim->animation_finished.connect([&](const std::string& n) {
        if (n == "slash3" && slash3_end < 0) slash3_end = frame;
    });
    anim->animation_started.connect([&](const std::string& n) {
        if (n == "slash" && slash3_end >= 0 && next_slash < 0) next_slash = frame;
    });
    mouse(MouseButton::LEFT, true);
    // The counter rises after the step, so events within one step carry the same number and the
    // gap counts whole frames.
    for (; frame < 240 && next_slash < 0; ++frame) tree.step(1);
    mouse(MouseButton::LEFT, false);
    ASSERT_GE(slash3_end, 0);
    ASSERT_GE(next_slash, 0);
    // Six frames give 0.10 s and nine give 0.15 s, so 6 to 9 pass, while five (0.083 s) are too
    // early.
    const double gap = double(next_slash - slash3_end) / 60.0;
    EXPECT_GE(gap, 0.09);
    EXPECT_LE(gap, 0.15); // not the sword's cooldown
}

TEST_F(SwordsRangeTest, TheLavaSwordSetsTheDummiesItCutsBurning) {
    wield(Key::L, {-110, 10});
    key(Key::J);
    mouse(MouseButton::LEFT, true);
    tree.step(60);
    mouse(MouseButton::LEFT, false);
    // At least one, since a second of swinging may set several dummies alight.
    EXPECT_GE(count_in_level<LavaSwordWeaponBurn>(), 1);
}

TEST_F(SwordsRangeTest, ThePurpleSkillZapsTheDummiesAndRaisesItsField) {
    wield(Key::T, {96, -30});
    // Summed before the skill, because the first zap can land within the two frames the click
    // itself takes.
    int before = 0;
    for (WeaponRangeDummy* d : range->get_dummies()) before += d->get_hits_taken();
    skill();
    // Looked for right after the click, before the long step, so it shows that the skill raises
    // the field at once.
    EXPECT_NE(player->find_child(PurpleLightningField::NODE_NAME, false), nullptr);
    tree.step(60);
    int after = 0;
    for (WeaponRangeDummy* d : range->get_dummies()) after += d->get_hits_taken();
    EXPECT_GE(after - before, 6 * 3); // the first zap and two of the field, six dummies each
}

TEST_F(SwordsRangeTest, TheVortexDragsTheDummiesOnItsSideOfTheWallAndNotThoseBeyond) {
    // Thrown east from west of the short wall, it lands among the two dummies east of it.
    wield(Key::V, {70, -77});
    auto point_east = [&] {
        InputEventMouseMotion motion(Viewport::main().world_to_view(player->get_global_position() + Vector2(120, 0)),
                                     {});
        Input::get_singleton().parse_input_event(motion);
    };
    // The motion is sent again every frame because the view may shift with the camera; recomputing
    // it keeps the pointer 120 units to the right of the player.
    for (int f = 0; f < 30; ++f) {
        point_east();
        tree.step(1);
    }
    // Taken after the 30 settling frames and just before the throw, so later movement is due to
    // the vortex.
    std::vector<std::pair<WeaponRangeDummy*, Vector2>> start;
    for (WeaponRangeDummy* d : range->get_dummies()) start.push_back({d, d->get_global_position()});
    skill();
    EXPECT_EQ(count_in_level<ShadowKnifeProjectile>(), 1);
    tree.step(120);
    int moved_east = 0, moved_west = 0;
    for (const auto& [d, at] : start) {
        // A shift under one unit counts as standing still, which leaves room for tiny jitters.
        const bool moved = (d->get_global_position() - at).length() >= 1.0f;
        // The starting place decides the side, not where the dummy ends up. With y above the -40
        // line, a start at x 160 counts as east, x 120 as west, and x 150 as neither, the strip
        // around the wall.
        if (at.x > 154.0f && at.y < -40.0f) moved_east += moved ? 1 : 0;
        if (at.x > 100.0f && at.x < 146.0f && at.y < -40.0f) moved_west += moved ? 1 : 0;
    }
    EXPECT_EQ(moved_east, 2);
    EXPECT_EQ(moved_west, 0);
}

TEST_F(SwordsRangeTest, SixBladesLeaveOneByOne) {
    wield(Key::Y, {96, -30});
    skill();
    auto* controller = dynamic_cast<SixFlyingSwordsController*>(range->find_child("SixFlyingSwordsController", true));
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->get_blade_count(), 6);
    int attacking_at_1s = 0, attacking_at_3_2s = 0;
    // With the skill's own two frames this is 62 frames, just past one second, when two blades
    // have left. The 132 below bring it to 194, about 3.2 seconds. All six attacking then also
    // means that the first to leave have not yet finished.
    tree.step(60);
    for (int i = 0; i < 6; ++i) attacking_at_1s += controller->get_blade(i)->is_attacking() ? 1 : 0;
    tree.step(132);
    for (int i = 0; i < 6; ++i) attacking_at_3_2s += controller->get_blade(i)->is_attacking() ? 1 : 0;
    EXPECT_EQ(attacking_at_1s, 2);
    EXPECT_EQ(attacking_at_3_2s, 6);
}

TEST_F(SwordsRangeTest, TheThornsPieceAnswersTheStrikingDummyAndTheBurnKeySetsThePlayerAlight) {
    key(Key::KEY_0);
    WeaponRangeStriker* striker = range->get_striker();
    ASSERT_NE(striker, nullptr);
    // 16 units to the side puts the player within the striker's reach. Health is read after the
    // move and before any step.
    player->set_global_position(striker->get_global_position() + Vector2(16, 0));
    const int64_t hp_before = player->get_current_health();
    // 100 frames are about 1.67 seconds, long enough for the strike at 1.5 and too short for
    // another at that pace.
    tree.step(100); // one strike at 1.5 s
    EXPECT_EQ(striker->get_strikes(), 1);
    EXPECT_LT(player->get_current_health(), hp_before);
    // The burst hurts the striker for twice what the player lost.
    EXPECT_EQ(striker->get_damage_taken(), 2 * (hp_before - player->get_current_health()));

    key(Key::KEY_9);
    tree.step(1);
    auto* burn = dynamic_cast<LavaSwordfishBurn*>(player->find_child(LavaSwordfishBurn::NODE_NAME, false));
    ASSERT_NE(burn, nullptr);
    // 20 x 0.18 is 3.6, which rounds to 4; the floor of 1 matters only for much weaker fish.
    EXPECT_EQ(burn->get_tick_damage(), 4); // a swordfish of 20: max(1, 20 x 0.18) rounded
    EXPECT_TRUE(player->has_buff(LavaSwordfishBurn::DEBUFF_ID));
}

} // namespace
