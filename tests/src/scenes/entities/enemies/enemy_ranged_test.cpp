/*
 * Puts charging enemies, enemy shots and the shooter through their attacks inside a small
 * simulated world. Most tests build a World, place an enemy or a shot in its level, move the
 * target, run the tree for some frames and then read state, phase or position back. Timing comes
 * from the tree's own steps, so the order of placing, stepping and checking decides what a test
 * proves. Shots are freed by the tree when they end, so tests keep an object id and ask whether
 * that is still valid rather than touch the old pointer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_charger/enemy_charger.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"
#include "src/scenes/entities/enemies/enemy_shooter/enemy_shooter.hpp"
#include "src/scenes/entities/enemies/enemy_sword_fish/enemy_sword_fish.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;
using State = Enemy::State;

namespace {

// The level owns the enemy after add_child; the raw pointer returned is a plain view of it. The
// position is set first, so the enemy enters the tree where it belongs, and half a second then
// passes before the test takes over.
template <class T>
T* ready_kind(World& w, Vector2 at) {
    auto e = std::make_unique<T>();
    e->set_position(at);
    T* added = w.level->add_child(std::move(e));
    w.tree.advance(0.5);
    return added;
}

StaticBody2D* wall_at(World& w, Vector2 at, Vector2 size) {
    auto* wall = w.level->make_child<StaticBody2D>();
    // The layer is taken from the mask the enemies use for their surroundings, so the wall counts
    // as environment to them.
    wall->set_collision_layer(Enemy::ENVIRONMENT_COLLISION_MASK);
    wall->set_position(at);
    auto* shape = wall->make_child<CollisionShape2D>();
    auto box = std::make_shared<RectangleShape2D>();
    box->set_size(size);
    shape->set_shape(box);
    return wall;
}

// ----------------------------------------------------------------------------------------- charge

TEST(EnemyCharge, ChargeSpeedCompoundsUpToItsCap) {
    struct Case {
        double base, max;
        std::vector<double> mults;
        double expected;
    };
    // 250 x 1.1 x 1.1 = 302.5 stays under the cap, while 250 x 2 = 500 is cut to 420. 100 x 5 =
    // 500 ends at 250, well below 420, so a second limit applies there: 2.5 times the base. A
    // multiplier of zero still leaves a speed of 1.
    const Case cases[] = {{250, 420, {1.1, 1.1}, 302.5},
                          {250, 420, {2.0}, 420.0},
                          {100, 420, {5.0}, 250.0},
                          {250, 420, {}, 250.0},
                          {250, 420, {0.0}, 1.0}};
    for (const Case& c : cases) {
        // No world is needed: the speed is worked out from the fields and the multipliers alone.
        EnemyCharger e;
        e.charge_speed = c.base;
        e.max_charge_speed = c.max;
        for (double m : c.mults) e.multiply_charge_speed(m);
        EXPECT_NEAR(e.get_effective_charge_speed(), c.expected, 1e-9) << c.base << " x" << c.mults.size();
    }
}

TEST(EnemyCharge, StartsWithinAThirdOfItsAggroRangeOnlyInSight) {
    World w;
    auto* e = ready_kind<EnemyCharger>(w, {0, 0});
    // The limit is inclusive: 100 px may start an attack, 101 px may not.
    w.target->set_position({100, 0});
    EXPECT_TRUE(e->can_start_attack());
    w.target->set_position({101, 0});
    EXPECT_FALSE(e->can_start_attack());
    // At 60 px the range is no obstacle, so a refusal can come only from the wall standing at 30
    // px between the two.
    w.target->set_position({60, 0});
    wall_at(w, {30, 0}, {4, 40});
    w.tree.step(1);
    EXPECT_FALSE(e->can_start_attack());
}

TEST(EnemyCharge, WindsUpThenDashesAndEndsOnContactWithTheHitAreaOff) {
    World w;
    auto* e = ready_kind<EnemyCharger>(w, {0, 0});
    w.target->set_position({1000, 0});
    e->switch_state(State::IDLE);
    w.target->set_position({90, 0});
    // Equal ends turn the random range into a fixed 0.2 s, so the 0.25 s run below is certain to
    // end in the dash.
    e->charge_windup_min = e->charge_windup_max = 0.2;
    e->switch_state(State::ATTACK);
    EXPECT_EQ(e->get_charge_phase(), EnemyChargeBase::ChargePhase::WINDUP);
    // The full cooldown is set on entering the attack, not when the dash ends.
    EXPECT_DOUBLE_EQ(e->attack_cooldown, e->charge_cooldown);
    w.tree.advance(0.25);
    EXPECT_EQ(e->get_charge_phase(), EnemyChargeBase::ChargePhase::DASH);
    EXPECT_NEAR(e->get_charge_direction().x, 1.0f, 1e-4f);
    // The wall goes up once the dash is under way, 14 px ahead of where the charger is now, so it
    // cannot affect the windup.
    wall_at(w, {e->get_global_position().x + 14.0f, 0}, {4, 60});
    w.tree.advance(0.2);
    EXPECT_NE(e->active_state, State::ATTACK); // the wall ended the dash early
    // Work queued for the frame's end runs before the hit area and the phase are read.
    w.tree.flush_end_of_frame();
    EXPECT_FALSE(e->hit_area->is_switched_on());
    EXPECT_EQ(e->get_charge_phase(), EnemyChargeBase::ChargePhase::NONE);
}

TEST(EnemyCharge, AStaggerMidDashSwitchesTheHitAreaOff) {
    World w;
    auto* e = ready_kind<EnemySwordFish>(w, {0, 0});
    w.target->set_position({90, 0});
    e->charge_windup_min = e->charge_windup_max = 0.05;
    // Five seconds is far longer than the test runs, so the dash cannot end by itself and the
    // stagger alone explains the hit area going off.
    e->charge_duration = 5.0;
    e->switch_state(State::ATTACK);
    w.tree.advance(0.1);
    ASSERT_EQ(e->get_charge_phase(), EnemyChargeBase::ChargePhase::DASH);
    w.tree.flush_end_of_frame();
    // The hit area has to be on here, or the check after the stagger would prove nothing.
    ASSERT_TRUE(e->hit_area->is_switched_on());
    e->take_damage(1, false);
    w.tree.step(1);
    EXPECT_EQ(e->active_state, State::HURT);
    EXPECT_FALSE(e->hit_area->is_switched_on());
}

TEST(EnemyCharge, ASwappedWindupRangeIsPutInOrderAndTheTwoKindsStayApart) {
    World w;
    auto fish = std::make_unique<EnemySwordFish>();
    // The reversed range is set before the fish enters the level. No frame runs before the check,
    // so the order is already put right when add_child returns.
    fish->charge_windup_min = 2.0;
    fish->charge_windup_max = 1.0;
    auto* f = w.level->add_child(std::move(fish));
    EXPECT_LE(f->charge_windup_min, f->charge_windup_max);
    // Both kinds share the charge phases, yet a sword fish must not pass for a charger when code
    // holding an Enemy pointer tests its type.
    EXPECT_EQ(dynamic_cast<EnemyCharger*>(static_cast<Enemy*>(f)), nullptr);
}

// ----------------------------------------------------------------------------------------- shots

class Victim : public Node2D, public CombatDamageTarget {
public:
    // Counts calls, whatever the damage given.
    int hits = 0;
    void take_damage(int64_t, bool) override { ++hits; }
};

// Builds a target a shot can hurt: a health component under its expected name and a hurt area on
// the enemy layer with a 6 px circle. Tests fetch the area by the name given here.
Victim* victim_at(World& w, Vector2 at) {
    auto* v = w.level->make_child<Victim>();
    v->set_position(at);
    v->make_child<HealthComponent>()->set_name(HealthComponent::NODE_NAME);
    auto* hurt = v->make_child<HurtArea2D>();
    hurt->set_name("HurtArea2D");
    hurt->set_collision_layer(PhysicsLayers::ENEMY_HURT);
    auto* shape = hurt->make_child<CollisionShape2D>();
    auto c = std::make_shared<CircleShape2D>();
    c->set_radius(6.0f);
    shape->set_shape(c);
    return v;
}

// Direction and source are set before the shot enters the level, because a shot without a usable
// direction takes its firer's facing on entry.
EnemyProjectile* fire(World& w, Vector2 from, Vector2 dir, Node* source = nullptr) {
    auto p = std::make_unique<EnemyProjectile>();
    p->set_position(from);
    p->direction = dir;
    p->set_source_enemy(source);
    return w.level->add_child(std::move(p));
}

TEST(EnemyShot, FliesAtItsSpeedAndExpiresAfterItsLifetime) {
    World w;
    EnemyProjectile* p = fire(w, {0, 200}, {1, 0});
    // Taken while the shot is alive; the pointer must not be used once the lifetime has run out.
    const ObjectID id = p->get_instance_id();
    w.tree.advance(1.0);
    // One second of flight from x = 0 covers about 75 px, the default speed.
    EXPECT_NEAR(p->get_global_position().x, 75.0f, 2.0f);
    w.tree.set_paused(true);
    w.tree.advance(5.0);
    EXPECT_TRUE(ObjectDB::is_valid(id)); // paused: neither moves nor ages
    w.tree.set_paused(false);
    // Unpaused time now adds up to 3.1 s, past the lifetime; the five paused seconds did not
    // count.
    w.tree.advance(2.1);
    EXPECT_FALSE(ObjectDB::is_valid(id));
}

TEST(EnemyShot, HitsAHurtAreaAndEndsButPassesItsOwnFirer) {
    World w;
    Victim* firer = victim_at(w, {0, 0});
    Victim* other = victim_at(w, {0, 100});
    w.tree.step(1);
    EnemyProjectile* p = fire(w, {0, 50}, {1, 0}, firer);
    w.tree.step(1);
    // The signal handler is called directly, so the result does not depend on the shot's path
    // between the two victims.
    p->_on_area_entered(firer->get_node_as<HurtArea2D>("HurtArea2D"));
    w.tree.flush_end_of_frame();
    EXPECT_EQ(firer->hits, 0);
    EXPECT_FALSE(p->is_finished()); // flies on through its own firer
    const ObjectID id = p->get_instance_id();
    p->_on_area_entered(other->get_node_as<HurtArea2D>("HurtArea2D"));
    // The hit lands within the call, while the shot itself lives on until the flush.
    EXPECT_EQ(other->hits, 1);
    w.tree.flush_end_of_frame();
    EXPECT_FALSE(is_instance_valid(id)) << "the shot ends at the frame's end and is freed with it";
}

TEST(EnemyShot, ABodyStopsItAndAZeroDirectionFliesAlongTheFirersFacing) {
    World w;
    wall_at(w, {30, 0}, {4, 40});
    EnemyProjectile* p = fire(w, {0, 0}, {1, 0});
    const ObjectID id = p->get_instance_id();
    // At 75 px per second the shot would be about 45 px along, beyond the wall at 30 px and far
    // short of its lifetime, so the wall is what ended it.
    w.tree.advance(0.6);
    EXPECT_FALSE(ObjectDB::is_valid(id));

    auto* shooter = ready_kind<EnemyShooter>(w, {0, 300});
    shooter->visuals->set_scale({-1, 1});
    // A NaN component is no more usable than a zero direction, so the shot falls back to the
    // firer's facing: a visuals scale of -1 in x gives (-1, 0).
    EnemyProjectile* q = fire(w, {0, 300}, {std::nanf(""), 0}, shooter);
    EXPECT_EQ(q->direction, Vector2(-1, 0));
}

TEST(EnemyShot, AnUnblockableShotIgnoresPlayerAttacksABlockableOneEnds) {
    World w;
    for (bool blockable : {true, false}) {
        auto p = std::make_unique<EnemyProjectile>();
        p->set_position({0, 500});
        p->blockable_by_player_attacks = blockable;
        EnemyProjectile* shot = w.level->add_child(std::move(p));
        auto* swing = w.target->make_child<HitArea2D>();
        const ObjectID id = shot->get_instance_id();
        // The flag, set before entry, decides whether the shot's own area looks for player attacks
        // at all.
        EXPECT_EQ((shot->get_shot_area()->get_collision_mask() & EnemyProjectile::PLAYER_ATTACK_AREA_MASK) != 0,
                  blockable);
        // The swing is handed over directly, past the mask, so the handler too must ignore it when
        // the shot is unblockable.
        shot->_on_area_entered(swing);
        w.tree.flush_end_of_frame();
        // A blocked shot ends and is freed at the frame's end (read nothing of it afterwards); the other
        // flies on.
        EXPECT_EQ(is_instance_valid(id), !blockable) << blockable;
        if (!blockable) {
            EXPECT_FALSE(shot->is_finished());
        }
    }
}

TEST(EnemyShot, AnUnblockableShotFliesThroughAnInvinciblePlayerAndStillHurtsOneWhoCanBeHurt) {
    // A shot flies at the player's hurt area from 60 px to its left. A blockable one ends on it whether or
    // not it hurts; an unblockable one meets none of the player's areas with its own, so it hurts a player
    // who can be hurt (and is freed by the hurt area) and flies on through an invincible one.
    struct Case {
        bool blockable, invincible;
        bool hurts, flies_on;
    };
    for (const Case& c : {Case{true, false, true, false}, Case{true, true, false, false},
                          Case{false, false, true, false}, Case{false, true, false, true}}) {
        SCOPED_TRACE(std::string(c.blockable ? "blockable" : "unblockable") + ", player " +
                     (c.invincible ? "invincible" : "open to hurt"));
        World w;
        std::unique_ptr<Node> made = SceneRegistry::instantiate(Player::SCENE_PATH);
        // The typed pointer is taken before ownership moves to the level and stays good
        // afterwards, since the object itself does not move.
        auto* player = dynamic_cast<Player*>(made.get());
        ASSERT_NE(player, nullptr);
        player->set_position({0, 300});
        w.level->add_child(std::move(made));
        w.tree.step(2);
        // Lasts 100 s, far beyond the 1.2 s flight.
        if (c.invincible) player->start_invincibility(100.0);
        const int64_t hp = player->health_component->get_current_health();
        // Aims at the hurt area's own position, which need not be the player's origin.
        const Vector2 aim = player->_hurt_area->get_global_position();

        auto p = std::make_unique<EnemyProjectile>();
        p->set_position(aim - Vector2(60, 0));
        p->direction = {1, 0};
        p->speed = 100.0;
        p->blockable_by_player_attacks = c.blockable;
        EnemyProjectile* shot = w.level->add_child(std::move(p));
        const ObjectID id = shot->get_instance_id();
        w.tree.advance(1.2); // 120 px: well past the player when nothing stops it

        EXPECT_EQ(player->health_component->get_current_health() < hp, c.hurts);
        // An assert, so a shot that was unexpectedly freed is not read below.
        ASSERT_EQ(ObjectDB::is_valid(id), c.flies_on);
        if (c.flies_on) {
            // Starting 60 px short and flying 120 px puts the shot about 60 px past the aim point;
            // 40 leaves some slack.
            EXPECT_GT(shot->get_global_position().x, aim.x + 40.0f);
        }
    }
}

// ----------------------------------------------------------------------------------------- shooter

TEST(EnemyShooterRanges, BacksOffStandsOrClosesInByDistance) {
    struct Case {
        float distance;
        int expect; // -1 away, 0 stand, +1 closer
    };
    for (const Case& c : {Case{100, -1}, Case{200, 0}, Case{280, 1}}) {
        World w;
        auto* s = ready_kind<EnemyShooter>(w, {0, 0});
        s->attack_cooldown = 100.0; // no shot in the way
        w.target->set_position({c.distance, 0});
        s->switch_state(State::CHASE);
        // Runs the chase decision once with no time passing, so the pending move shows the choice
        // before the shooter has walked.
        s->_update_state_chase(0.0);
        if (c.expect == 0) {
            EXPECT_FALSE(s->has_pending_move()) << c.distance;
        } else {
            ASSERT_TRUE(s->has_pending_move()) << c.distance;
            const float dx = s->get_pending_move_target().x;
            // The shooter stands near x = 0 with the target to its right, so a positive x means
            // closing in and a negative one backing off.
            EXPECT_EQ(dx > 0.0f ? 1 : -1, c.expect) << c.distance;
            if (c.expect < 0) {
                // Backing off aims 150 px from where it stands, directly away from the target.
                EXPECT_NEAR(dx, s->get_global_position().x - 150.0f, 0.01f);
            }
        }
    }
}

TEST(EnemyShooterRanges, FiresOneShotATenthOfASecondIntoItsAttack) {
    World w;
    auto* s = ready_kind<EnemyShooter>(w, {0, 0});
    w.target->set_position({200, 0});
    s->attack_damage = 17;
    s->switch_state(State::ATTACK);
    // Looks among the level's direct children: a fired shot belongs to the level, not to the
    // shooter.
    auto shots = [&] {
        std::vector<EnemyProjectile*> out;
        for (Node* n : w.level->get_children())
            if (auto* p = dynamic_cast<EnemyProjectile*>(n)) out.push_back(p);
        return out;
    };
    // Three frames are about 0.05 s, before the shot is due; the further 0.1 s carries the attack
    // past that moment.
    w.tree.step(3);
    EXPECT_TRUE(shots().empty());
    w.tree.advance(0.1);
    auto fired = shots();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0]->damage, 17);
    EXPECT_EQ(fired[0]->get_source_enemy(), s);
    EXPECT_GT(fired[0]->direction.x, 0.99f);
}

TEST(EnemyShooterRanges, AStaggerInsideTheFirstTenthFiresNothing) {
    World w;
    auto* s = ready_kind<EnemyShooter>(w, {0, 0});
    w.target->set_position({200, 0});
    s->switch_state(State::ATTACK);
    // The same setup as the firing test but for this hit, and 0.3 s is well past the usual moment
    // of the shot, so an empty level shows that the stagger cancelled it.
    s->take_damage(1, false);
    w.tree.advance(0.3);
    for (Node* n : w.level->get_children()) EXPECT_EQ(dynamic_cast<EnemyProjectile*>(n), nullptr);
}

} // namespace
