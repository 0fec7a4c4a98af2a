// The follower: where it stands behind the player, how fast it follows, its heals on the physics clock,
// its hiding while the player is dead, and the boss look it takes.
#include "src/scenes/entities/pets/pet_entity.hpp"

#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/health_component.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "tests/src/resources/pets/pet_test_support.hpp"

using namespace pet_test;

namespace {

// The followers under test read their player, so this fixture holds a real Player whose own
// processing is switched off; a test writes its velocity, speed, position and health, and nothing
// else moves it. Both raw pointers name nodes that the tree owns.
class PetEntityTest : public PetWorld {
protected:
    Node2D* level = nullptr;
    Player* player = nullptr;

    void SetUp() override {
        // The virtual clock goes on before the world is built and off only after it is torn down,
        // so every cooldown in between is counted on one clock.
        Time::use_virtual_clock(true);
        PetWorld::SetUp();
        level = tree->get_root()->make_child<Node2D>();
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        // The raw pointer is taken here because the move into add_child leaves node empty.
        player = dynamic_cast<Player*>(node.get());
        level->add_child(std::move(node));
        manager()->set_player(player);
        // This frame runs before the position and health are set, so whatever the player does on
        // its first frame cannot overwrite the values the tests count from.
        tree->step(1);
        // The body stands still under the test's hand: its own state machine would set speed and velocity.
        player->set_process_mode(Node::PROCESS_MODE_DISABLED);
        player->set_global_position({200, 200});
        player->health_component->set_max_health(100);
        // Half health leaves room for heals, and the heal tests count up from this 50.
        player->health_component->set_current_health(50);
    }
    void TearDown() override {
        PetWorld::TearDown();
        Time::use_virtual_clock(false);
    }
    // The setup comes before add_child, so the follower enters the tree already knowing its pet,
    // species, player and slot. It is then put on its own follow point and starts at rest; a test
    // that wants a chase moves it away first.
    PetEntity* spawn(const PetRef& pet, int64_t slot) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(PetEntity::SCENE_PATH);
        auto* follower = dynamic_cast<PetEntity*>(made.get());
        follower->setup(pet, PetCatalog::get_species(pet->species_id), player, slot);
        level->add_child(std::move(made));
        follower->set_global_position(follower->get_follow_world_position());
        return follower;
    }
    int64_t hp() const { return player->health_component->get_current_health(); }
};

} // namespace

TEST_F(PetEntityTest, TwoFollowersStandBehindTheWalkingPlayer) {
    player->velocity = {0, -60}; // walking up: the pets trail below
    PetEntity* first = spawn(make_pet("a", "minotaur_combat", 1), 0);
    PetEntity* second = spawn(make_pet("b", "stone_combat", 1), 1);
    tree->advance(2.0);
    const Vector2 at = player->get_global_position();
    // Slot 0 aims 22 units behind the player and slot 1 another 24 further back. With y growing
    // downwards, a player walking up at (200, 200) has the first goal near (200, 222).
    EXPECT_NEAR(first->get_follow_world_position().distance_to(at), 22.0f, 0.01f);
    EXPECT_NEAR(second->get_follow_world_position().distance_to(at), 46.0f, 0.01f);
    EXPECT_NEAR(first->get_behind_direction().x, 0.0f, 1e-3f);
    EXPECT_NEAR(first->get_behind_direction().y, 1.0f, 1e-3f);
    // The checks above read the goals; this one reads where the bodies really stand after two
    // seconds.
    EXPECT_GT(second->get_global_position().y, first->get_global_position().y);
}

TEST_F(PetEntityTest, TheBehindSideSwingsOverWithinAboutASecond) {
    player->velocity = {60, 0}; // walking right: the pet on the left
    PetEntity* pet = spawn(make_pet("a", "minotaur_combat", 1), 0);
    // No frame has run since the spawn, so a new follower takes its side at once. The smoothing
    // shows only when the heading changes later.
    EXPECT_NEAR(pet->get_behind_direction().x, -1.0f, 1e-3f);
    player->velocity = {0, -60}; // now up
    tree->advance(1.0);
    // A snapped direction would be (0, 1) right away and fail the x check below; a turn that is
    // too slow fails this one.
    EXPECT_GT(pet->get_behind_direction().y, 0.9f);
    EXPECT_LT(pet->get_behind_direction().x, -0.05f) << "smoothed, not snapped";
}

TEST_F(PetEntityTest, AlowPlayerSpeedIsRaisedTo18BeforeTheShare) {
    player->speed = 10.0;
    PetEntity* pet = spawn(make_pet("a", "minotaur_combat", 1), 0);
    // About 300 units of way, of which 1.5 s at 14 units a second covers about 21, so the pet is
    // still at full pace when it is measured.
    pet->set_global_position({200, 500}); // far from where it wants to be
    tree->advance(1.5);
    // The speed of 10 is lifted to 18, and the pet runs at 0.78 of that: 14.04.
    EXPECT_NEAR(pet->velocity.length(), 18.0 * 0.78, 0.05);
    player->velocity = {0, -40}; // actually faster than its speed
    tree->advance(1.5);
    // The velocity of 40 beats both the speed of 10 and the floor of 18, which gives 31.2.
    EXPECT_NEAR(pet->velocity.length(), 40.0 * 0.78, 0.1);
}

TEST_F(PetEntityTest, AHealerHealsHalfAnIntervalInThenEveryInterval) {
    // caster_support: an 8 s interval at level 1 and 2 HP a tick.
    const auto species = PetCatalog::get_species("caster_support");
    // All the times below are built on these 8 seconds, so a changed species stops the test here
    // instead of failing on health.
    ASSERT_DOUBLE_EQ(species->get_heal_interval_sec(1, 0), 8.0);
    const int64_t tick = species->get_heal_tick_amount(1, 0);
    spawn(make_pet("h", "caster_support", 1), 0);
    // The first heal is due at 4 s, half of 8. The checks at 3.9 s and 4.1 s bracket it.
    tree->advance(3.9);
    EXPECT_EQ(hp(), 50);
    tree->advance(0.2);
    EXPECT_EQ(hp(), 50 + tick);
    // The second heal is due at 4 + 8 = 12 s, between the checks at 11.8 s and 12.2 s.
    tree->advance(7.7); // 11.8 s
    EXPECT_EQ(hp(), 50 + tick);
    tree->advance(0.4); // 12.2 s
    EXPECT_EQ(hp(), 50 + 2 * tick);
    // At full health the tick passes and the next try comes a whole interval later.
    player->health_component->set_current_health(100);
    // This runs to 20.2 s, past the tick due at 20 s, which finds full health. The next is due at
    // 28 s: at 27.7 s the health is still 10, at 28.3 s it has risen.
    tree->advance(8.0);
    player->health_component->set_current_health(10);
    tree->advance(7.5);
    EXPECT_EQ(hp(), 10);
    tree->advance(0.6);
    EXPECT_EQ(hp(), 10 + tick);
}

TEST_F(PetEntityTest, HiddenAndFrozenWhileThePlayerIsDead) {
    PetEntity* healer = spawn(make_pet("h", "caster_support", 1), 0);
    PetEntity* mixed = spawn(make_pet("m", "minotaur_hybrid", 1), 1);
    EXPECT_DOUBLE_EQ(healer->get_heal_cooldown(), 4.0);
    EXPECT_DOUBLE_EQ(mixed->get_heal_cooldown(), 0.0) << "a mixed pet that heals 0 gets no first delay";
    tree->advance(1.0);
    manager()->is_player_dead = true;
    // Ten seconds would be enough for the 3 s left on the cooldown if it kept running.
    tree->advance(10.0);
    EXPECT_FALSE(healer->is_visible());
    EXPECT_NEAR(healer->get_heal_cooldown(), 3.0, 0.05) << "the cooldown stands still";
    EXPECT_EQ(hp(), 50);
    manager()->is_player_dead = false;
    // Just over the 3 s that were left, so the heal comes from the resumed cooldown and not from a
    // new one.
    tree->advance(3.1);
    EXPECT_TRUE(healer->is_visible());
    EXPECT_GT(hp(), 50);
}

TEST_F(PetEntityTest, TheBossLookIsCopiedScaledTintedAndFacing) {
    player->velocity = {60, 0};                                          // walking right
    PetEntity* left_art = spawn(make_pet("a", "minotaur_combat", 1), 0); // the minotaur looks left
    PetEntity* right_art = spawn(make_pet("b", "caster_combat", 1), 1);  // the caster looks right: flipped
    tree->step(2);
    for (PetEntity* pet : {left_art, right_art}) {
        ASSERT_TRUE(pet->is_visuals_installed());
        ASSERT_NE(pet->get_visuals(), nullptr);
        ASSERT_NE(pet->get_body_sprite(), nullptr);
        ASSERT_NE(pet->get_animation_player(), nullptr);
        EXPECT_NE(pet->find_child("Shadow", false), nullptr);
        // The placeholder has to go once the copied look is in, or both would be drawn.
        EXPECT_EQ(pet->find_child("PlaceholderSprite", false), nullptr);
        EXPECT_NEAR(pet->get_scale().x, 0.32f, 1e-6f);
        EXPECT_TRUE(pet->get_animation_player()->has_animation("idle"));
        for (const std::string& name : pet->get_animation_player()->get_animation_list())
            EXPECT_TRUE(name == "idle" || name == "walk") << name << ": the boss's other clips stay behind";
        const Color tint = pet->get_body_sprite()->get_modulate();
        EXPECT_NEAR(tint.g, 0.92f, 1e-3f);
        EXPECT_NEAR(tint.b, 0.82f, 1e-3f);
    }
    // Both pets must face right with the player. Art that looks left is mirrored with an x scale
    // of -1, and art that looks right keeps 1.
    EXPECT_FLOAT_EQ(left_art->get_visuals()->get_scale().x, -1.0f);
    EXPECT_FLOAT_EQ(right_art->get_visuals()->get_scale().x, 1.0f);
    EXPECT_EQ(left_art->get_current_animation(), "idle") << "standing at its spot";
    // Two hundred units from the player, the pet has too far to go to be back at its spot within
    // half a second.
    left_art->set_global_position({200, 400});
    tree->advance(0.5);
    EXPECT_EQ(left_art->get_current_animation(), "walk");
}
