// The weapon range's special staffs' page played by input events through the real scene: - twice turns
// to the page, F7 wields the cursed staff, a click at the pointer puts a curse circle there that burns
// the dummy under it, the right button's skill places nine more of which eight of the player's stay; F5
// wields the bloodthirsty staff, whose skill drains the nearby dummies through blood beams and heals
// the wounded player.
#include <gtest/gtest.h>

#include "tests/support/input_events.hpp"

#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/dev/weapon_range.hpp"
#include "src/scenes/dev/weapon_range_targets.hpp"
#include "src/scenes/entities/enemies/enemy_boss_cursed_spirit/curse_ground_hazard.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/staff_scene/bloodthirsty_staff/blood_drain_skill_effect.hpp"
#include "src/scenes/tools/staff_scene/bloodthirsty_staff/bloodthirsty_staff.hpp"
#include "src/scenes/tools/staff_scene/cursed_staff/cursed_staff.hpp"

namespace {

using test_input::key;
using test_input::mouse;

// Plays the two special staffs by pointing at a place in the world and clicking, then checks the
// level's nodes, the dummies' damage and the player's health. A world position is turned into view
// coordinates and sent as mouse motion, so the staffs aim by the same pointer a person would move.
// Pointing therefore comes before the click that uses it. Waits on a staff's state are loops with
// a frame limit, so a staff that never gets ready fails the test instead of hanging it.
void point_at(Vector2 world) {
    InputEventMouseMotion motion(Viewport::main().world_to_view(world), {});
    Input::get_singleton().parse_input_event(motion);
}

// The fixture stops at the staffs' page with no staff chosen by it; each test picks its own by a
// function key.
class WeaponRangeStaffsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::use_virtual_clock(true);
        tree.get_root()->make_child<GameEvents>()->set_name(GameEvents::NODE_NAME);
        fx = tree.get_root()->make_child<WeaponAffixEffects>();
        // Set before the scene is created, so chance effects stay out from the start and the
        // damage measured comes from the staff itself.
        fx->set_random_source([] { return 1.0; }); // no chance roll succeeds
        range = dynamic_cast<WeaponRangeDevScene*>(
            tree.get_root()->add_child(SceneRegistry::instantiate(WeaponRangeDevScene::SCENE_PATH)));
        ASSERT_NE(range, nullptr);
        tree.step(2);
        player = range->get_player_node();
        ASSERT_NE(player, nullptr);
        key(Key::MINUS);
        key(Key::MINUS);
        tree.step(2);
        ASSERT_EQ(range->get_page(), WeaponRangeDevScene::STAFFS_PAGE);
    }
    void TearDown() override {
        mouse(MouseButton::LEFT, false);
        mouse(MouseButton::RIGHT, false);
        Time::use_virtual_clock(false);
    }

    // Press and release each get their own frame, so the press is seen as held for one step before
    // it ends.
    void click(MouseButton button) {
        mouse(button, true);
        tree.step(1);
        mouse(button, false);
        tree.step(1);
    }
    // Looks among the player's siblings, where the circles are placed, and leaves out those
    // already queued for deletion. Otherwise a circle just pushed out by the limit could still be
    // counted.
    std::vector<CurseGroundHazard*> circles() const {
        std::vector<CurseGroundHazard*> out;
        for (Node* n : player->get_parent()->get_children())
            if (auto* c = dynamic_cast<CurseGroundHazard*>(n); c != nullptr && !c->is_queued_for_deletion())
                out.push_back(c);
        return out;
    }
    // The dummy nearest to `at`.
    WeaponRangeDummy* dummy_near(Vector2 at) const {
        // Stays null when the range has no dummies, which the caller asserts against. On equal
        // distances the first in the list wins.
        WeaponRangeDummy* best = nullptr;
        for (WeaponRangeDummy* d : range->get_dummies())
            if (best == nullptr ||
                d->get_global_position().distance_to(at) < best->get_global_position().distance_to(at))
                best = d;
        return best;
    }

    SceneTree tree;
    WeaponAffixEffects* fx = nullptr;
    WeaponRangeDevScene* range = nullptr;
    Player* player = nullptr;
};

TEST_F(WeaponRangeStaffsTest, TheCursedStaffBurnsACircleAtThePointerAndItsSkillKeepsEight) {
    key(Key::F7);
    tree.step(2);
    auto* staff = dynamic_cast<CursedStaff*>(player->get_current_tool());
    ASSERT_NE(staff, nullptr);
    WeaponRangeDummy* dummy = dummy_near(player->get_global_position() + Vector2(120.0f, 0.0f));
    ASSERT_NE(dummy, nullptr);
    const Vector2 aim = dummy->get_global_position();
    point_at(aim);
    tree.step(1);
    // Read after aiming but before the shot, so the later comparison counts only what the circle
    // adds.
    const int hits_before = dummy->get_hits_taken();
    mouse(MouseButton::LEFT, true);
    // Holds the attack until the first circle appears, for at most 120 frames, or two seconds.
    for (int i = 0; i < 120 && circles().empty(); ++i) tree.step(1);
    mouse(MouseButton::LEFT, false);
    auto placed = circles();
    ASSERT_FALSE(placed.empty());
    EXPECT_LT(placed[0]->get_global_position().distance_to(aim), 1.0f);
    // The same hazard class serves the cursed spirit boss, so a circle from the staff must be
    // marked as not aimed at the player.
    EXPECT_FALSE(placed[0]->targets_player());
    // After its fuse the circle burns the dummy standing in it.
    tree.step(90);
    EXPECT_GT(dummy->get_hits_taken(), hits_before);

    // The skill (right button): nine more when the cast ends, the player's eight stay.
    for (int i = 0; i < 600 && !staff->can_use_skill(); ++i) tree.step(1);
    ASSERT_TRUE(staff->can_use_skill());
    click(MouseButton::RIGHT);
    EXPECT_TRUE(staff->is_skill_burst_active());
    for (int i = 0; i < 240 && staff->is_skill_burst_active(); ++i) tree.step(1);
    EXPECT_FALSE(staff->is_skill_burst_active());
    tree.step(1);
    // Nine new circles alone exceed the limit, so exactly eight shows that the oldest or surplus
    // ones are removed. The service's own list and the nodes in the level must agree.
    EXPECT_EQ(WeaponAffixEffects::live_player_curse_formations(&tree).size(), 8u);
    EXPECT_EQ(circles().size(), 8u);
}

TEST_F(WeaponRangeStaffsTest, TheBloodthirstyStaffsSkillDrainsTheDummiesThroughBeamsAndHeals) {
    key(Key::F5);
    tree.step(2);
    auto* staff = dynamic_cast<BloodthirstyStaff*>(player->get_current_tool());
    ASSERT_NE(staff, nullptr);
    HealthComponent* health = player->health_component;
    ASSERT_NE(health, nullptr);
    // At full health a heal could not be seen, so the player starts at half, for example 50 of
    // 100.
    health->set_current_health(health->get_max_health() / 2);
    const int64_t wounded = health->get_current_health();
    int64_t damage_before = 0;
    for (WeaponRangeDummy* d : range->get_dummies()) damage_before += d->get_damage_taken();
    point_at(player->get_global_position() + Vector2(100.0f, 0.0f));
    click(MouseButton::RIGHT);
    BloodDrainSkillEffect* drain = staff->get_drain();
    ASSERT_NE(drain, nullptr);
    const size_t targets = drain->get_target_count();
    EXPECT_GE(targets, 1u);
    EXPECT_LE(targets, 5u);
    // The beams are checked before the long step, while the effect is fresh; the pointer to it is
    // not used afterwards.
    for (size_t i = 0; i < targets; ++i) EXPECT_NE(drain->get_beam(i), nullptr) << i;
    tree.step(150);
    int64_t damage_after = 0;
    int drained = 0;
    for (WeaponRangeDummy* d : range->get_dummies()) damage_after += d->get_damage_taken();
    EXPECT_GT(damage_after, damage_before);
    // Counts dummies with any damage at all. Since nothing else in this test hurts them, that is
    // the number drained, and it keeps to the same limit of five.
    for (WeaponRangeDummy* d : range->get_dummies()) drained += d->get_damage_taken() > 0 ? 1 : 0;
    EXPECT_GE(drained, 1);
    EXPECT_LE(drained, 5);
    EXPECT_GT(health->get_current_health(), wounded);
}

} // namespace
