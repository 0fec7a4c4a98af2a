#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/scenes/effects/burn/lava_swordfish_burn.hpp"
#include "src/scenes/entities/enemies/enemy_lava_swordfish/enemy_lava_swordfish.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"
#include "src/scenes/entities/enemies/enemy_skull/enemy_skull.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;
using State = Enemy::State;

namespace {

// After 0.3 s the scale-in is over but the opening attack cooldown is not, so the skull has not
// attacked yet. It may have moved, which is why several tests measure from its actual position.
EnemySkull* ready_skull(World& w, Vector2 at) {
    auto e = std::make_unique<EnemySkull>();
    e->set_position(at);
    EnemySkull* added = w.level->add_child(std::move(e));
    w.tree.advance(0.3);
    return added;
}

// A target with a velocity, as the player body has (the skull leads it).
class Runner : public CharacterBody2D {};

// Skips shots already queued for deletion, so a shot stops counting as soon as it has ended, even
// before the frame's end frees it.
std::vector<EnemyProjectile*> shots_in(World& w) {
    std::vector<EnemyProjectile*> out;
    for (Node* c : w.level->get_children())
        if (auto* p = dynamic_cast<EnemyProjectile*>(c); p != nullptr && !p->is_queued_for_deletion()) out.push_back(p);
    return out;
}

void free_shots(World& w) {
    // Walks a separate list, and the flush then frees the shots at once, so their places under the
    // shared limit are open again.
    for (EnemyProjectile* p : shots_in(w)) p->queue_free();
    w.tree.flush_end_of_frame();
}

// Signed, so swapping the arguments flips the result; callers that want the size alone take the
// absolute value.
double degrees_between(Vector2 a, Vector2 b) { return Math::rad_to_deg(double(a.angle_to(b))); }

} // namespace

TEST(EnemySkullKit, BitesAtEightyPixelsAndVolleysBeyondEvenThroughAWall) {
    struct Case {
        float distance;
        EnemySkull::AttackKind kind;
    };
    // The edge belongs to the bite: 80 px is melee, 81 px already a volley.
    for (const Case c : {Case{80.0f, EnemySkull::AttackKind::MELEE}, Case{81.0f, EnemySkull::AttackKind::RANGED},
                         Case{270.0f, EnemySkull::AttackKind::RANGED}}) {
        World w;
        EnemySkull* s = ready_skull(w, {0, 0});
        w.target->set_position(s->get_global_position() + Vector2(c.distance, 0));
        EXPECT_EQ(s->_pick_attack_kind(), c.kind) << c.distance;
    }
    World w;
    EnemySkull* s = ready_skull(w, {0, 0});
    const Vector2 at = s->get_global_position();
    w.target->set_position(at + Vector2(270, 0));
    auto* wall = w.level->make_child<StaticBody2D>();
    wall->set_collision_layer(Enemy::ENVIRONMENT_COLLISION_MASK);
    wall->set_position(at + Vector2(130, 0));
    auto box = std::make_shared<RectangleShape2D>();
    box->set_size({6, 200});
    wall->make_child<CollisionShape2D>()->set_shape(box);
    w.tree.step(1);
    // Clears the opening cooldown, which would otherwise refuse the attack whatever the distance.
    s->attack_cooldown = 0.0;
    EXPECT_FALSE(s->can_see_player());
    EXPECT_TRUE(s->can_start_attack()); // no line of sight needed
    // Measured afresh, as the skull may have moved during the step. 270 px was in reach; 281 px is
    // not.
    w.target->set_position(s->get_global_position() + Vector2(281, 0));
    EXPECT_FALSE(s->can_start_attack());
}

TEST(EnemySkullKit, FansItsVolleyEvenlyAndLeadsAMovingTarget) {
    World w;
    EnemySkull* s = ready_skull(w, {0, 0});
    // Parked far away; the skull is given the runner as its player instead.
    w.target->set_position({2000, 0});
    auto* runner = w.level->make_child<Runner>();
    runner->set_position({200, 0});
    runner->set_velocity({0, 100});
    s->set_player(runner);
    s->ranged_projectile_count = 3;
    s->ranged_projectile_spread_deg = 12.0;
    ASSERT_EQ(s->_fire_projectiles(), 3);
    const std::vector<EnemyProjectile*> shots = shots_in(w);
    ASSERT_EQ(shots.size(), 3u);
    // The aim point leads the runner by 100 px/s x 0.25 s = 25 px.
    const Vector2 aim = (Vector2(200, 25) - s->get_global_position()).normalized();
    // The 12 degrees are the width of the whole fan, so three shots stand 12 / 2 = 6 degrees apart
    // with the middle one on the aim line.
    const double expected[3] = {-6.0, 0.0, 6.0};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(degrees_between(aim, shots[size_t(i)]->direction), expected[i], 0.01) << i;
    EXPECT_EQ(shots[0]->damage, 7); // 10 x 0.7
    EXPECT_DOUBLE_EQ(shots[0]->speed, s->projectile_speed);
    // The dash leads by charge_duration x 0.55 = 0.22 s: 22 px; a statue (no velocity) is aimed at itself.
    EXPECT_NEAR(s->_predict_player_position(s->charge_duration * 0.55).y, 22.0f, 1e-3f);
    w.target->set_position({150, 40});
    s->set_player(w.target);
    EXPECT_EQ(s->_predict_player_position(0.25), Vector2(150, 40));
}

TEST(EnemySkullKit, ASingleShotStrayesWithinItsJitterAndCountsAreHeldToOneToFive) {
    World w;
    EnemySkull* s = ready_skull(w, {0, 0});
    w.target->set_position({200, 0});
    for (int k = 0; k < 20; ++k) {
        ASSERT_EQ(s->_fire_projectiles(), 1);
        // Shots are cleared each round, so the last one in the list is the one just fired.
        const double a = std::abs(degrees_between(Vector2(1, 0), shots_in(w).back()->direction));
        EXPECT_LE(a, 4.2 + 1e-6);
        free_shots(w);
    }
    s->ranged_projectile_count = 40;
    // A count of 40 is held to the maximum and -3 is raised to one shot; the level is emptied
    // between volleys so the shared limit does not interfere.
    EXPECT_EQ(s->_fire_projectiles(), EnemySkull::MAX_PROJECTILE_COUNT);
    free_shots(w);
    s->ranged_projectile_count = -3;
    EXPECT_EQ(s->_fire_projectiles(), 1);
    free_shots(w);
}

TEST(EnemySkullKit, ThirtyBoneShotsAtMostAcrossEverySkull) {
    World w;
    EnemySkull* a = ready_skull(w, {0, 0});
    EnemySkull* b = ready_skull(w, {0, 40});
    w.target->set_position({200, 0});
    a->ranged_projectile_count = 1;
    // No frame runs in between, so the 28 shots neither fly off nor expire while they are counted.
    for (int i = 0; i < 28; ++i) a->_fire_projectiles();
    EXPECT_EQ(EnemySkull::active_bone_projectile_count(), 28);
    b->ranged_projectile_count = 3;
    // Two places are left of thirty, so a volley of three is cut to two, and the next one fires
    // nothing.
    EXPECT_EQ(b->_fire_projectiles(), 2);
    EXPECT_EQ(b->_fire_projectiles(), 0);
    // A shot that leaves the tree frees its place.
    shots_in(w).front()->queue_free();
    w.tree.flush_end_of_frame();
    EXPECT_EQ(b->_fire_projectiles(), 1);
    free_shots(w);
    // The count belongs to the class rather than to one skull, so it must fall back to zero once
    // the shots are gone.
    EXPECT_EQ(EnemySkull::active_bone_projectile_count(), 0);
}

TEST(EnemySkullKit, WaitsItsGraceAfterTheScaleInAndChasesAtOnce) {
    World w;
    // Within biting distance from the start, so only the cooldown holds the attack back.
    w.target->set_position({60, 0});
    auto e = std::make_unique<EnemySkull>();
    EnemySkull* s = w.level->add_child(std::move(e));
    EXPECT_EQ(s->active_state, State::SPAWN);
    w.tree.advance(0.2);
    EXPECT_EQ(s->active_state, State::CHASE); // no IDLE frame in between
    EXPECT_GE(s->attack_cooldown, 1.3);
    // One second more is still inside a cooldown of at least 1.3 s; the following half second
    // takes it past the end.
    w.tree.advance(1.0);
    EXPECT_NE(s->active_state, State::ATTACK);
    w.tree.advance(0.5);
    EXPECT_EQ(s->active_state, State::ATTACK);
}

TEST(EnemySkullKit, AVolleyLeavesOnceThenDashesAndEveryExitSwitchesTheHitAreaOff) {
    World w;
    EnemySkull* s = ready_skull(w, {0, 0});
    w.target->set_position(s->get_global_position() + Vector2(200, 0));
    free_shots(w);
    s->attack_cooldown = 0.0;
    s->switch_state(State::ATTACK);
    ASSERT_EQ(s->get_attack_kind(), EnemySkull::AttackKind::RANGED);
    EXPECT_DOUBLE_EQ(s->attack_cooldown, s->ranged_attack_cooldown);
    w.tree.step(8); // 0.13 s: not yet
    EXPECT_TRUE(shots_in(w).empty());
    // Twelve frames in all, about 0.2 s: the shot leaves between the eighth and the twelfth.
    w.tree.step(4);
    EXPECT_EQ(shots_in(w).size(), 1u);
    // Runs until the dash begins, with a limit of 60 frames so that a phase that never comes fails
    // the assert instead of hanging.
    for (int i = 0; i < 60 && s->get_ranged_phase() != EnemySkull::RangedPhase::CHARGE_DASH; ++i) w.tree.step(1);
    // The clip ended and the pause passed: dashing at the target.
    ASSERT_EQ(s->get_ranged_phase(), EnemySkull::RangedPhase::CHARGE_DASH);
    EXPECT_EQ(shots_in(w).size(), 1u);
    // The dash gets a frame and a flush before the hit area is expected to be on.
    w.tree.step(1);
    w.tree.flush_end_of_frame();
    EXPECT_TRUE(s->hit_area->is_switched_on());
    // A stagger is the exit tried here; the hit area must go off although the dash had not
    // finished.
    s->take_damage(1, false);
    w.tree.step(1);
    EXPECT_EQ(s->active_state, State::HURT);
    w.tree.flush_end_of_frame();
    EXPECT_FALSE(s->hit_area->is_switched_on());
    // The cooldown ran during the attack too.
    EXPECT_LT(s->attack_cooldown, s->ranged_attack_cooldown - 0.5);
}

TEST(EnemySkullKit, TheBiteWindowIsStrictlyInsideItsEdges) {
    World w;
    EnemySkull* s = ready_skull(w, {0, 0});
    w.target->set_position({40, 0});
    s->attack_cooldown = 0.0;
    s->switch_state(State::ATTACK);
    ASSERT_EQ(s->get_attack_kind(), EnemySkull::AttackKind::MELEE);
    // A shorter clip would end before the window closes, and the upper edge would go untested.
    ASSERT_GT(s->animation_player->get_animation("attack")->get_length(), 0.4);
    // Without this the test would pass even if the hit area never came on.
    bool seen_on = false;
    for (int i = 0; i < 40 && s->active_state == State::ATTACK; ++i) {
        w.tree.step(1);
        w.tree.flush_end_of_frame();
        // Read in the same frame as the switch, so the time belongs to the state being checked.
        const double t = s->animation_player->get_current_animation_position();
        if (s->hit_area->is_switched_on()) {
            seen_on = true;
            EXPECT_GT(t, 0.19);
            EXPECT_LT(t, 0.42);
        }
    }
    EXPECT_TRUE(seen_on);
}

// ----------------------------------------------------------------------------------------- lava fish

namespace {

// A real player in the enemy world, for the burn the lava sword fish sets.
Player* player_in(World& w) {
    std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
    auto* p = dynamic_cast<Player*>(node.get());
    auto equip = std::make_shared<InventoryDataEquip>();
    equip->ensure_slot_count();
    // The equipment is handed over before the player enters the level, so it is in place when the
    // player starts up.
    p->set_equip_inventory_data(equip);
    w.level->add_child(std::move(node));
    w.tree.step(1);
    return p;
}

LavaSwordfishBurn* burn_on(Player* p) {
    // Looks among direct children; with no burn the result is null, because casting a null pointer
    // gives null.
    return dynamic_cast<LavaSwordfishBurn*>(p->find_child(LavaSwordfishBurn::NODE_NAME, false));
}

} // namespace

TEST(EnemyLavaSwordFishBurn, BurnsALivePlayerForItsShareOfAttackAtTheMomentOfTheHit) {
    World w;
    auto fish = std::make_unique<EnemyLavaSwordFish>();
    EnemyLavaSwordFish* f = w.level->add_child(std::move(fish));
    ASSERT_NE(dynamic_cast<EnemySwordFish*>(static_cast<Enemy*>(f)), nullptr);
    // The hit area carries the fish's id, so whatever is hit can find the fish that burns it.
    EXPECT_EQ(f->hit_area->get_meta(HitArea2D::ENEMY_BULLET_BURN_SOURCE_META, Variant()).as_object_id(),
              f->get_instance_id());
    // Not a Player (a spawner may aim it elsewhere): the hit does its damage and no burn starts.
    f->apply_bullet_burn_to_player(w.target);
    EXPECT_EQ(w.target->find_child(LavaSwordfishBurn::NODE_NAME, false), nullptr);
    Player* p = player_in(w);
    f->set_player(p);
    struct Case {
        int64_t attack;
        double tick;
        int64_t rounded;
    };
    // The tick is 18 % of attack and at least 1: 18 gives 3.24, used as 3, while 3 gives 0.54,
    // raised to 1.
    for (const Case c : {Case{18, 3.24, 3}, Case{100, 18.0, 18}, Case{3, 1.0, 1}}) {
        f->attack_damage = c.attack;
        EXPECT_NEAR(f->lava_burn_tick_damage(), c.tick, 1e-9) << c.attack;
        f->apply_bullet_burn_to_player(p);
        ASSERT_NE(burn_on(p), nullptr);
        EXPECT_EQ(burn_on(p)->get_tick_damage(), c.rounded) << c.attack; // restarted, not stacked
        EXPECT_EQ(burn_on(p)->get_total_ticks(), 10);
        EXPECT_EQ(burn_on(p)->get_ticks_done(), 0);
    }
    // Counted by type, since a second burn under another name would escape the lookup by name.
    int burns = 0;
    for (Node* c : p->get_children())
        if (dynamic_cast<LavaSwordfishBurn*>(c) != nullptr) ++burns;
    EXPECT_EQ(burns, 1);
    // An attack of 50 would give a tick of 9, so the old value of 1 shows that no new burn began.
    f->attack_damage = 50;
    f->lava_burn_apply_chance = 0.0;
    f->apply_bullet_burn_to_player(p);
    EXPECT_EQ(burn_on(p)->get_tick_damage(), 1); // never: the last burn stands
    f->lava_burn_apply_chance = 7.0;             // held to 1: always
    f->apply_bullet_burn_to_player(p);
    EXPECT_EQ(burn_on(p)->get_tick_damage(), 9);
}
