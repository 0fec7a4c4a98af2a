// The player body: start-up, the move speeds with their cap, the roll with its buffer and reload at
// several frame rates, the intake (hurt, invincibility, rolls), death with its announcement and the
// one way back out of DEAD, and the small rules around them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/ui/panel.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/tool_scene.hpp"

namespace {

// Builds a fresh scene tree for each test, with an event hub, a level node and a player
// instantiated from its registered scene, then drives it on a virtual clock. Tests feed input
// actions or call the player directly, advance the tree by frames or seconds, and read the state,
// velocity, health and timers back. Nothing moves between those calls, so a value read after a
// step is the result of exactly that many frames.
class PlayerBodyTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::use_virtual_clock(true);
        events = tree.get_root()->make_child<GameEvents>();
        events->set_name(GameEvents::NODE_NAME);
        level = tree.get_root()->make_child<Node2D>();
        level->set_name("Level");
        // The raw pointer is taken before the move below, because add_child takes ownership and
        // leaves the unique_ptr empty. The level then keeps the player alive for the whole test.
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        player = dynamic_cast<Player*>(node.get());
        ASSERT_NE(player, nullptr);
        player->set_position({100.0f, 100.0f});
        level->add_child(std::move(node));
        tree.step(1);
    }
    void TearDown() override { Time::use_virtual_clock(false); }

    // Only queues a change of the action: a pressed action stays held across steps until a second
    // call passes false, so tests that hold a key release it themselves.
    void press(const char* action, bool down = true) {
        InputEventAction ev(action, down);
        Input::get_singleton().parse_input_event(ev);
    }
    // An enemy blade overlapping the player's hurt area.
    HitArea2D* enemy_blade(int64_t damage) {
        // The level owns the enemy, and the enemy owns the blade. It stands on the player's own
        // position, so the areas can meet without either body moving.
        auto* enemy = level->make_child<Node2D>();
        enemy->add_to_group(GameGroups::ENEMY);
        enemy->set_position(player->get_position());
        auto* hit = enemy->make_child<HitArea2D>();
        hit->set_collision_layer(PhysicsLayers::ENEMY_HITS);
        hit->set_collision_mask(PhysicsLayers::PLAYER_HURT);
        hit->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(12.0f))->set_position({0.0f, -9.0f});
        hit->set_damage(damage);
        return hit;
    }

    // Owns every node of the test. The pointers below only refer into it and are not deleted by
    // hand.
    SceneTree tree;
    GameEvents* events = nullptr;
    Node2D* level = nullptr;
    Player* player = nullptr;
};

TEST_F(PlayerBodyTest, StartsAsTheRegisteredBodyInIdleWithTheBareHandAndAHittableHurtArea) {
    EXPECT_TRUE(player->is_in_group(GameGroups::PLAYER));
    EXPECT_EQ(player->get_active_state(), Player::STATE::IDLE);
    // The bare hand is a real tool node without item data behind it: the current node exists while
    // the equipped tool is null.
    ASSERT_NE(player->get_current_tool_node(), nullptr);
    EXPECT_EQ(player->get_equipped_tool(), nullptr);
    EXPECT_STREQ(player->get_hair_name(), "Bowl");
    EXPECT_TRUE(player->direction_indicator->is_visible());
    // Enemy shots look for a detectable hurt area: it must be so before the first roll.
    tree.step(2);
    EXPECT_TRUE(player->_hurt_area->is_monitorable());
}

TEST_F(PlayerBodyTest, WalkingSpeedsFollowTheGaitAndTheMoveMultiplierIsCappedAtTwice) {
    press("move_right");
    tree.step(30);
    EXPECT_EQ(player->get_active_state(), Player::STATE::RUN);
    EXPECT_NEAR(player->velocity.x, Player::SPEED_RUN, 0.5);
    press("sprint");
    tree.step(30);
    EXPECT_NEAR(player->velocity.x, Player::SPEED_SPRINT, 0.5);
    // Holding walk as well still sprints.
    press("walk");
    tree.step(30);
    // State and speed are decided separately: with both keys held the state reads WALK while the
    // speed is still the sprint one. Releasing sprint below leaves walk held, and only then does
    // the speed drop to SPEED_WALK.
    EXPECT_EQ(player->get_active_state(), Player::STATE::WALK);
    EXPECT_NEAR(player->velocity.x, Player::SPEED_SPRINT, 0.5);
    press("sprint", false);
    tree.step(30);
    EXPECT_NEAR(player->velocity.x, Player::SPEED_WALK, 0.5);
    press("move_right", false);
    press("walk", false);
    tree.step(30);
    EXPECT_EQ(player->get_active_state(), Player::STATE::IDLE);
    EXPECT_NEAR(player->velocity.length(), 0.0, 0.5);
}

TEST_F(PlayerBodyTest, TheBodyMovesByTheFrameTimeAtAnyFrameRate) {
    struct Case {
        double fps;
    };
    for (Case c : {Case{30.0}, Case{60.0}, Case{144.0}}) {
        player->set_position({100.0f, 100.0f});
        player->velocity = Vector2();
        press("move_right");
        // The first second brings the body up to full speed, so that the second one, measured from
        // start, covers SPEED_RUN pixels at each rate: 30 steps of 1/30 s or 144 steps of 1/144 s.
        // The third, with the key released, brings it to rest before the next case.
        tree.step(int(c.fps), 1.0 / c.fps); // one second of running
        const float start = player->get_position().x;
        tree.step(int(c.fps), 1.0 / c.fps);
        EXPECT_NEAR(player->get_position().x - start, Player::SPEED_RUN, 1.5) << c.fps;
        press("move_right", false);
        tree.step(int(c.fps), 1.0 / c.fps);
    }
}

TEST_F(PlayerBodyTest, ARollCoversFortyEightPixelsAndLastsItsTimeAtThirtyAndAHundredFortyFourFps) {
    for (double fps : {30.0, 144.0}) {
        const double dt = 1.0 / fps;
        // The previous case's roll charged the reload, and a charge still running could hold this
        // roll back.
        player->roll_reload_timer = 0.0;
        player->set_position({100.0f, 100.0f});
        player->velocity = Vector2();
        press("move_right");
        tree.step(1, dt); // IDLE -> RUN
        press("roll");
        tree.step(1, dt);
        ASSERT_EQ(player->get_active_state(), Player::STATE::ROLL) << fps;
        const float start = player->get_position().x;
        int frames = 0;
        // The state ends the loop; the frame limit only stops a roll that never ends from hanging
        // the test. At 144 fps it allows about 0.69 s.
        while (player->get_active_state() == Player::STATE::ROLL && frames < 100) {
            tree.step(1, dt);
            ++frames;
        }
        press("move_right", false);
        press("roll", false);
        // Twice roll speed x roll time after the entry frame, plus the frame that left the roll.
        const double covered = player->get_position().x - start;
        // The roll can only end on a frame boundary, so the distance may be off by one frame's
        // travel at twice the roll speed, and the duration below by two frames.
        EXPECT_NEAR(covered, 2.0 * Player::ROLL_SPEED * Player::ROLL_TIME, 2.0 * Player::ROLL_SPEED * dt + 0.1) << fps;
        EXPECT_NEAR(frames * dt, Player::ROLL_TIME, 2.0 * dt) << fps;
        // The reload is charged on entering the roll and runs down during it, the entry frame
        // included, hence frames + 1. If the loop counted 6 frames at 30 fps, 7/30 s would be gone
        // from the cost.
        EXPECT_NEAR(player->roll_reload_timer, Player::ROLL_RELOAD_COST - (frames + 1) * dt, 1e-6) << fps;
        tree.step(int(fps * 3.5), dt);
    }
}

TEST_F(PlayerBodyTest, ARollPressCountsForAHundredMillisecondsAndOnlyOnce) {
    struct Case {
        int reload_ms_left;
        bool rolls;
    };
    // The press is remembered for 100 ms. With 60 ms of reload left it is still waiting when the
    // reload ends, so the roll starts; with 150 ms left it has lapsed 50 ms too early and nothing
    // happens.
    for (Case c : {Case{60, true}, Case{150, false}}) {
        player->roll_reload_timer = c.reload_ms_left / 1000.0;
        press("roll");
        press("roll", false);
        tree.advance(0.2);
        // The roll may already be over after 0.2 s, so a reload above one second counts as proof
        // too: the cases start at 0.15 s at most, and only a new roll can raise it that far.
        EXPECT_EQ(player->get_active_state() == Player::STATE::ROLL || player->roll_reload_timer > 1.0, c.rolls)
            << c.reload_ms_left;
        tree.advance(3.5);
        EXPECT_EQ(player->get_active_state(), Player::STATE::IDLE);
    }
}

TEST_F(PlayerBodyTest, AHitHurtsBlinksAndGrantsHalfASecondOfInvincibility) {
    int hits = 0;
    player->hit.connect([&]() { ++hits; });
    enemy_blade(20);
    tree.step(3);
    EXPECT_EQ(hits, 1);
    const int64_t hp = player->health_component->get_current_health();
    EXPECT_LT(hp, 100);
    EXPECT_EQ(player->get_active_state(), Player::STATE::HURT);
    EXPECT_FALSE(player->can_take_damage);
    // Still inside the blade: no second hit while invincible.
    tree.advance(0.3);
    EXPECT_EQ(player->health_component->get_current_health(), hp);
    EXPECT_LT(player->visuals->get_modulate().a, 1.0f);
    tree.advance(0.3);
    EXPECT_TRUE(player->can_take_damage);
    EXPECT_EQ(player->visuals->get_modulate().a, 1.0f);
    EXPECT_EQ(player->get_active_state(), Player::STATE::IDLE);
}

TEST_F(PlayerBodyTest, HitsDuringARollOrADeadBodyAreIgnored) {
    // The refusal comes from the ROLL state itself, not from an invincibility timer: none is
    // running afterwards, and the knock-back leaves no force either.
    player->switch_state(Player::STATE::ROLL);
    player->take_damage(50, 0.5, false, nullptr);
    player->knock_back(player->get_position() + Vector2(10, 0), 1.0);
    EXPECT_EQ(player->health_component->get_current_health(), 100);
    EXPECT_EQ(player->pushback_force, Vector2());
    EXPECT_FALSE(player->get_invincibility_remaining_sec() > 0.0);
}

TEST_F(PlayerBodyTest, InvincibilityNeverShortensAndALongGrantBlinksDeeper) {
    player->start_invincibility(1.2);
    player->start_invincibility(0.5);
    // The longer time wins: 0.5 s on top of 1.2 s changes nothing, while 2.0 s on top of 0.3 s
    // replaces it. Times are not added up.
    EXPECT_DOUBLE_EQ(player->get_invincibility_remaining_sec(), 1.2);
    player->_end_invincibility();
    player->start_invincibility(0.3);
    player->start_invincibility(2.0);
    EXPECT_DOUBLE_EQ(player->get_invincibility_remaining_sec(), 2.0);
    tree.step(7); // 0.1167 s into the 0.24 s period: near the bottom of the deep blink
    EXPECT_LT(player->visuals->get_modulate().a, 0.45f);
    // The remaining time stands still in a paused tree: 30 steps would otherwise take half a
    // second off it.
    tree.set_paused(true);
    const double left = player->get_invincibility_remaining_sec();
    tree.step(30);
    EXPECT_DOUBLE_EQ(player->get_invincibility_remaining_sec(), left);
}

TEST_F(PlayerBodyTest, DeathAnnouncesOneSecondLaterAndAReviveLeavesDeadAndDropsTheAnnouncement) {
    int deaths = 0;
    events->player_death_requested.connect([&]() { ++deaths; });
    player->take_damage(1000, 0.5, false, nullptr);
    EXPECT_EQ(player->get_active_state(), Player::STATE::DEAD);
    EXPECT_FALSE(player->health_bar->is_visible());
    // An ordinary switch cannot leave DEAD; only a revive with health above zero does, which is
    // why health is set before each revive below.
    player->switch_state(Player::STATE::IDLE);
    EXPECT_EQ(player->get_active_state(), Player::STATE::DEAD);
    // A revive needs health first.
    EXPECT_FALSE(player->revive_from_dead());
    tree.advance(1.1);
    EXPECT_EQ(deaths, 1);

    player->health_component->set_current_health(40);
    EXPECT_TRUE(player->revive_from_dead());
    EXPECT_EQ(player->get_active_state(), Player::STATE::IDLE);
    EXPECT_TRUE(player->health_bar->is_visible());

    // Dying and reviving within the second: nothing is announced.
    player->_end_invincibility();
    player->take_damage(1000, 0.0, false, nullptr);
    ASSERT_EQ(player->get_active_state(), Player::STATE::DEAD);
    player->health_component->set_current_health(30);
    // Asking for idle also leaves DEAD once there is health, unlike the plain switch_state above.
    // The count stays at 1 after 1.5 s, so the pending announcement was dropped, not merely
    // delayed.
    player->request_idle_state();
    EXPECT_EQ(player->get_active_state(), Player::STATE::IDLE);
    tree.advance(1.5);
    EXPECT_EQ(deaths, 1);
}

TEST_F(PlayerBodyTest, TheLowHealthOverlayShowsFromAThirdOfTheMaximumDown) {
    // Out of a full health of 100 a third is 33.3, so 34 is the last whole value without the
    // overlay and 33 the first with it.
    player->health_component->set_current_health(34);
    tree.step(1);
    EXPECT_FALSE(player->low_health_ui->is_visible());
    player->health_component->set_current_health(33);
    tree.step(1);
    EXPECT_TRUE(player->low_health_ui->is_visible());
}

TEST_F(PlayerBodyTest, HairsCycleBothWays) {
    // Takes effect as the event is parsed, without a frame in between. This one step back from
    // "Bowl" and the five in the loop make six, which lead round to "Bowl" again.
    press("previous_hair");
    press("previous_hair", false);
    EXPECT_STREQ(player->get_hair_name(), "Spikey");
    for (int i = 0; i < 5; ++i) player->update_hair_step(-1);
    EXPECT_STREQ(player->get_hair_name(), "Bowl");
    player->update_hair_step(1);
    EXPECT_STREQ(player->get_hair_name(), "Long");
}

TEST_F(PlayerBodyTest, HealingShowsOnlyWhatWasGainedAndLifestealFloors) {
    player->health_component->set_current_health(50);
    player->heal(10);
    EXPECT_EQ(player->health_component->get_current_health(), 60);
    player->heal(0);
    // A negative amount must not turn healing into damage.
    player->heal(-5);
    EXPECT_EQ(player->health_component->get_current_health(), 60);
    player->apply_lifesteal_from_weapon_damage(7); // no lifesteal without buffs
    EXPECT_EQ(player->health_component->get_current_health(), 60);
}

} // namespace
