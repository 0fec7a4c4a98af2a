/*
 * Checks how the dark warrior chooses between a swing and a dash, when each can hurt, and how the
 * dash is aimed and stopped. Tests start from ready_warrior, place a target and enter ATTACK,
 * which picks the attack and sets its cooldown. Some then step the boss directly with a chosen
 * time, while the swing timing test steps the whole tree so that the animation really plays.
 * Attacks that run out must end in IDLE with their hit area switched off.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_boss_dark_warrior/enemy_boss_dark_warrior.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;
using State = Enemy::State;
using Kind = EnemyBossDarkWarrior::AttackKind;
using Phase = EnemyBossDarkWarrior::AttackPhase;

namespace {

// A target that reports a velocity, as the player body does.
class RunningTarget : public CharacterBody2D {
public:
    void _enter_tree() override { add_to_group(GameGroups::PLAYER); }
};

// Instantiates the boss scene and hands it to the level, which owns it from then on. A node of
// another type is reported and destroyed with the local unique_ptr.
EnemyBossDarkWarrior* ready_warrior(World& w) {
    std::unique_ptr<Node> made = SceneRegistry::instantiate(EnemyBossDarkWarrior::SCENE_PATH);
    auto* d = dynamic_cast<EnemyBossDarkWarrior*>(made.get());
    EXPECT_NE(d, nullptr);
    if (d == nullptr) return nullptr;
    d->set_is_boss(true);
    w.level->add_child(std::move(made));
    w.tree.advance(0.4);
    d->stop_movement();
    return d;
}

// Adds a static body on the walls layer, centred on the given point. The step at the end lets the
// tree run once with the wall in place before the boss moves.
void wall(World& w, Vector2 at, Vector2 size) {
    auto* body = w.level->make_child<StaticBody2D>();
    body->set_collision_layer(PhysicsLayers::WALLS);
    body->set_position(at);
    auto* shape = body->make_child<CollisionShape2D>();
    auto box = std::make_shared<RectangleShape2D>();
    box->set_size(size);
    shape->set_shape(box);
    w.tree.step(1);
}

TEST(DarkWarriorChoice, ASwingAtMeleeRangeAndADashOneStepFarther) {
    World w;
    auto* d = ready_warrior(w);
    struct Case {
        float distance;
        Kind kind;
        double cooldown;
    };
    // Melee range includes 88 px; half a pixel more already gives a dash with its longer cooldown.
    for (const Case& c : {Case{10, Kind::MELEE, 0.95}, Case{88, Kind::MELEE, 0.95}, Case{88.5f, Kind::CHARGE, 2.5},
                          Case{900, Kind::CHARGE, 2.5}}) {
        w.target->set_position(d->get_global_position() + Vector2(c.distance, 0));
        d->switch_state(State::ATTACK);
        EXPECT_EQ(d->get_attack_kind(), c.kind) << c.distance;
        EXPECT_DOUBLE_EQ(d->attack_cooldown, c.cooldown) << c.distance;
        if (c.kind == Kind::CHARGE) {
            // The windup is drawn at random from 0.3 to 0.46 s, so only its range can be checked.
            EXPECT_GE(d->get_phase_timer(), 0.3);
            EXPECT_LE(d->get_phase_timer(), 0.46);
        }
        d->switch_state(State::IDLE);
        EXPECT_EQ(d->get_attack_kind(), Kind::NONE);
    }
    // The last row left the dash cooldown of 2.5 s in place, which would block an attack at any
    // distance. With it cleared, the answer depends on range alone, and 4200 px is still included.
    d->attack_cooldown = 0.0;
    w.target->set_position({4200, 0});
    EXPECT_TRUE(d->can_start_attack());
    w.target->set_position({4201, 0});
    EXPECT_FALSE(d->can_start_attack());
}

TEST(DarkWarriorSwing, TheHitWindowIsInClipTimeAtTheAttackSpeed) {
    World w;
    auto* d = ready_warrior(w);
    w.target->set_position({40, 0});
    d->switch_state(State::ATTACK);
    ASSERT_EQ(d->get_attack_phase(), Phase::MELEE);
    ASSERT_GE(d->animation_player->get_animation("attack")->get_length(), 0.48);
    EXPECT_DOUBLE_EQ(d->animation_player->get_speed_scale(), 1.38);
    // The window opens at 0.24 inclusive and closes at 0.48 exclusive in clip time, whatever the
    // playback speed.
    for (auto [at, open] : {std::pair{0.0, false}, std::pair{0.239, false}, std::pair{0.24, true}, std::pair{0.4, true},
                            std::pair{0.48, false}}) {
        d->animation_player->seek(at, true);
        // A zero step applies the window for the sought position, and the flush lets deferred
        // switching of the area take effect before it is read.
        d->_update_state_attack(0.0);
        w.tree.flush_end_of_frame();
        EXPECT_EQ(d->hit_area->is_switched_on(), open) << at;
    }
    // In real time at 1.38 the window opens about 0.174 s after the swing starts.
    d->switch_state(State::IDLE);
    d->switch_state(State::ATTACK);
    double t = 0.0, opened = -1.0;
    while (d->active_state == State::ATTACK && t < 2.0) {
        w.tree.step(1);
        t += 1.0 / 60.0;
        if (opened < 0.0 && d->hit_area->is_switched_on()) opened = t;
    }
    // 0.24 s of clip at speed 1.38 is 0.174 s of real time. The margin of 0.035 is about two
    // frames.
    EXPECT_NEAR(opened, 0.24 / 1.38, 0.035);
    EXPECT_EQ(d->active_state, State::IDLE);
    EXPECT_FALSE(d->hit_area->is_switched_on());
    // The faster playback belongs to the swing only, so the speed must be back to normal once it
    // ends.
    EXPECT_DOUBLE_EQ(d->animation_player->get_speed_scale(), 1.0);
}

TEST(DarkWarriorDash, ItMeetsARunningTargetAQuarterSecondAhead) {
    World w;
    auto* d = ready_warrior(w);
    w.target->queue_free();
    auto* runner = w.level->add_child(std::make_unique<RunningTarget>());
    runner->set_position({300, 0});
    runner->set_velocity({0, 100});
    // The World's usual target is being deleted, so the boss is pointed at the runner explicitly.
    d->set_player(runner);
    d->switch_state(State::ATTACK);
    ASSERT_EQ(d->get_attack_kind(), Kind::CHARGE);
    // One second is longer than any windup up to 0.46 s, so this single step starts the dash.
    d->_update_state_attack(1.0);
    ASSERT_EQ(d->get_attack_phase(), Phase::DASH);
    // The lead is the runner's velocity times 0.38 s times 0.65, or 0.247 s: at 100 px/s the boss
    // aims 24.7 px ahead of the runner.
    const Vector2 aim = Vector2(300, 100 * 0.38f * 0.65f).normalized();
    EXPECT_NEAR(d->get_charge_direction().x, aim.x, 1e-4);
    EXPECT_NEAR(d->get_charge_direction().y, aim.y, 1e-4);
    // The dash covers at most 480 x 0.38 px and ends in IDLE with the dash area off.
    const Vector2 start = d->get_global_position();
    for (int i = 0; i < 60 && d->active_state == State::ATTACK; ++i) {
        d->_update_state_attack(1.0 / 60.0);
        w.tree.flush_end_of_frame();
    }
    EXPECT_EQ(d->active_state, State::IDLE);
    // The full dash is 182.4 px, and the extra 9 px allow for about one more frame, which covers 8
    // px. The lower bound proves that it really travelled.
    EXPECT_LE(d->get_global_position().distance_to(start), 480.0f * 0.38f + 9.0f);
    EXPECT_GT(d->get_global_position().distance_to(start), 150.0f);
    EXPECT_FALSE(d->get_charge_hit_area()->is_switched_on());
}

TEST(DarkWarriorDash, ADashStartedAgainstAWallEndsInItsFirstFrame) {
    World w;
    auto* d = ready_warrior(w);
    wall(w, {20, 0}, {8, 200});
    w.target->set_position({300, 0});
    d->switch_state(State::ATTACK);
    d->_update_state_attack(1.0);
    ASSERT_EQ(d->get_attack_phase(), Phase::DASH);
    // Three frames are 0.05 s against a full dash of 0.38 s, so reaching IDLE here means the wall
    // ended it.
    for (int i = 0; i < 3 && d->active_state == State::ATTACK; ++i) {
        d->_update_state_attack(1.0 / 60.0);
        w.tree.flush_end_of_frame();
    }
    EXPECT_EQ(d->active_state, State::IDLE);
    EXPECT_LT(d->get_global_position().x, 20.0f);
}

TEST(DarkWarriorDepth, Depth31FloorsTheCooldownsAndKeepsTheDashSpeed) {
    World w;
    auto* d = ready_warrior(w);
    d->apply_dungeon_depth_scaling(31);
    // These are the lower limits for the cooldowns of 0.95 and 2.5 s and the windup of 0.3 to 0.46
    // s seen at the start.
    EXPECT_DOUBLE_EQ(d->melee_attack_cooldown, 0.42);
    EXPECT_DOUBLE_EQ(d->charge_cooldown, 0.95);
    EXPECT_DOUBLE_EQ(d->charge_windup_min, 0.14);
    EXPECT_DOUBLE_EQ(d->charge_windup_max, 0.24);
    EXPECT_DOUBLE_EQ(d->get_effective_charge_speed(), 480.0);
    EXPECT_DOUBLE_EQ(d->attack_cooldown, 0.42);
    // Swing and dash use separate hit areas, and scaling must leave both with the boss's current
    // damage.
    EXPECT_EQ(d->hit_area->damage, d->attack_damage);
    EXPECT_EQ(d->get_charge_hit_area()->damage, d->attack_damage);
}

} // namespace
