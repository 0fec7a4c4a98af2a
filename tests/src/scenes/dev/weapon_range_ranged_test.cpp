// The weapon range's ranged page played by input events: - turns the page, the function keys wield the
// bows, guns and staffs, the held mouse button shoots at the dummy the range points at, and the hits
// show on the dummies: bullets and arrows, a staff's blast, splits and afterglow, burning and poisoned
// dummies, and L puts the burn and the poison in the player's buff strip.
#include <gtest/gtest.h>

#include "tests/support/input_events.hpp"

#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/player_buff_component.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/dev/weapon_range.hpp"
#include "src/scenes/dev/weapon_range_targets.hpp"
#include "src/scenes/effects/afterglow/afterglow_orb.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/bow_scene/bow.hpp"
#include "src/scenes/tools/gun_scene/gun.hpp"
#include "src/scenes/tools/gun_scene/laser_gun/laser_gun_projectile.hpp"
#include "src/scenes/tools/staff_scene/staff.hpp"
#include "src/scenes/tools/staff_scene/staff_projectile/staff_projectile.hpp"

namespace {

using test_input::key;
using test_input::mouse_button;

// Fires the ranged weapons through simulated input and looks for their effects in three places:
// the dummies' hit counters, the projectiles placed beside the player in the tree, and the
// damage-over-time entries kept by the affix service. SetUp fixes the random source before the
// scene exists and turns to the ranged page, so a test need only choose a weapon and hold the
// button. Short-lived effects are looked for frame by frame, lasting ones after the shooting has
// stopped.
class WeaponRangeRangedTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::use_virtual_clock(true);
        tree.get_root()->make_child<GameEvents>()->set_name(GameEvents::NODE_NAME);
        fx = tree.get_root()->make_child<WeaponAffixEffects>();
        fx->set_random_source([] { return 0.0; }); // every chance roll succeeds
        range = dynamic_cast<WeaponRangeDevScene*>(
            tree.get_root()->add_child(SceneRegistry::instantiate(WeaponRangeDevScene::SCENE_PATH)));
        ASSERT_NE(range, nullptr);
        tree.step(2);
        key(Key::MINUS);
        key(Key::J);
        tree.step(2);
    }
    // Runs even when an assertion ended the test early, so the button is let go and the real clock
    // restored before the next test.
    void TearDown() override {
        mouse_button(false);
        Time::use_virtual_clock(false);
    }

    // Holds for the given number of frames, then runs two more with the button up. At 60 frames a
    // second, 150 frames are 2.5 seconds of fire.
    void hold_fire(int frames) {
        mouse_button(true);
        tree.step(frames);
        mouse_button(false);
        tree.step(2);
    }
    // A running total over all dummies since the scene began, so callers compare it with an
    // earlier reading.
    int total_hits() const {
        int hits = 0;
        for (WeaponRangeDummy* d : range->get_dummies()) hits += d->get_hits_taken();
        return hits;
    }
    // Null when the player holds another kind of tool or none, so a null check also proves which
    // weapon was wielded.
    template <class T>
    T* wielded() const {
        return dynamic_cast<T*>(range->get_player_node()->get_current_tool());
    }

    SceneTree tree;
    WeaponAffixEffects* fx = nullptr;
    WeaponRangeDevScene* range = nullptr;
};

TEST_F(WeaponRangeRangedTest, TheGunsAndTheBowHitTheDummies) {
    EXPECT_EQ(range->get_page(), 1);
    for (Key k : {Key::F4, Key::F1, Key::F9}) {
        SCOPED_TRACE(int(k));
        key(k);
        tree.step(2);
        // Read anew for each weapon, so the hits of the one before cannot satisfy the check.
        const int before = total_hits();
        hold_fire(150);
        EXPECT_GT(total_hits(), before);
    }
    // The laser's bolts draw trails.
    key(Key::F9);
    tree.step(2);
    // The bolts are searched for while the button is still down, after 20 frames, because they are
    // in the level only for their flight.
    mouse_button(true);
    tree.step(20);
    bool trail = false;
    for (Node* n : range->get_player_node()->get_parent()->get_children())
        if (auto* bolt = dynamic_cast<LaserGunProjectile*>(n); bolt != nullptr && bolt->get_trail() != nullptr)
            trail = true;
    mouse_button(false);
    EXPECT_TRUE(trail);
}

TEST_F(WeaponRangeRangedTest, TheStaffBurstsSplitsAndLeavesAfterglow) {
    key(Key::F12);
    tree.step(2);
    ASSERT_NE(wielded<Staff>(), nullptr);
    bool exploded = false;
    mouse_button(true);
    // Checks after every frame, up to 240 (4 seconds), since a bolt that has burst may be gone a
    // moment later. The loop ends at the first burst, so the splits are counted right after it.
    for (int f = 0; f < 240 && !exploded; ++f) {
        tree.step(1);
        for (Node* n : range->get_player_node()->get_parent()->get_children())
            if (auto* bolt = dynamic_cast<StaffProjectile*>(n); bolt != nullptr && bolt->has_exploded())
                exploded = true;
    }
    mouse_button(false);
    EXPECT_TRUE(exploded);
    EXPECT_GT(fx->count_player_staff_splits(), 0);

    key(Key::N);
    tree.step(2);
    mouse_button(true);
    bool orb = false;
    for (int f = 0; f < 180 && !orb; ++f) {
        tree.step(1);
        // Asks for the player's mode, so an orb of another mode would not count.
        orb = AfterglowOrb::get_active(&tree, AfterglowOrb::Mode::PLAYER) != nullptr;
    }
    mouse_button(false);
    EXPECT_TRUE(orb);
}

// One entry type carries both effects, so each case reads its own field: a burn left from the
// first pass cannot pass for poison in the second. A dummy that was never afflicted may have no
// entry, hence the null check.
TEST_F(WeaponRangeRangedTest, FlameAndVenomLeaveBurningAndPoisonedDummies) {
    struct Case {
        Key key;
        bool burning;
    };
    for (const Case c : {Case{Key::B, true}, Case{Key::U, false}}) {
        key(c.key);
        tree.step(2);
        hold_fire(150);
        bool marked = false;
        for (WeaponRangeDummy* d : range->get_dummies()) {
            const WeaponAffixEffects::DotEntry* e = fx->find_enemy_dot(d);
            if (e != nullptr && (c.burning ? e->burn_timer > 0.0 : e->poison_stacks > 0)) marked = true;
        }
        EXPECT_TRUE(marked) << (c.burning ? "burn" : "poison");
    }
}

TEST_F(WeaponRangeRangedTest, TheDevKeyBurnsAndPoisonsThePlayer) {
    Player* player = range->get_player_node();
    ASSERT_NE(player->buff_component, nullptr);
    key(Key::L);
    EXPECT_TRUE(player->buff_component->has_buff(WeaponAffixEffects::PLAYER_POISON_DEBUFF_ID));
    EXPECT_TRUE(player->buff_component->has_buff(WeaponAffixEffects::PLAYER_BOSS_BURN_DEBUFF_ID));
    // Poison stacks, so the exact count matters: one press gives three. The healing factor of 0.5
    // means the afflicted player receives half of any healing.
    EXPECT_EQ(fx->find_player_dot(player)->poison_stacks, 3);
    EXPECT_DOUBLE_EQ(fx->get_player_healing_mult(player), 0.5);
}

} // namespace
