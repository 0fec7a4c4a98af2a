/*
 * Checks two bosses, the flying eye and the skull king, both as hostile bosses and as allies
 * summoned by a player. SummonWorld supplies the player side: an Owner at the origin, whose weapon
 * a test can set. A boss starts out hostile, and configure_as_player_ally then changes its
 * targets, masks, groups, loot and, for the king, its stats, so values to compare with must be
 * read before that call. The ally's hunt is driven by _tick_ally_hunt with chosen time steps, and
 * its hits are credited to the owner. The scaling tests use bosses that stand in no tree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_boss_eye/enemy_boss_eye.hpp"
#include "src/scenes/entities/enemies/enemy_boss_skull_king/enemy_boss_skull_king.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;
using State = Enemy::State;

namespace {

// The summoner: a player body that may hold a weapon and remembers its allies.
class Owner : public PlayerBody {
public:
    std::shared_ptr<ItemData> tool;
    std::shared_ptr<ItemData> get_equipped_tool_data() const override { return tool; }
    void _enter_tree() override { add_to_group(GameGroups::PLAYER); }
};

// Moves the base world's target far off to {5000, 5000}, so that it stays out of the way until a
// test places it. The level owns the owner node; the pointer here must not be used once that node
// has been freed.
struct SummonWorld : World {
    Owner* owner = nullptr;
    SummonWorld() {
        target->set_position({5000, 5000});
        owner = level->add_child(std::make_unique<Owner>());
        owner->set_position({0, 0});
    }
    // The position is set before add_child, so the boss enters the tree at its place. The half
    // second after that runs the whole world, so a test that needs an exact spot sets it again
    // afterwards.
    template <class T>
    T* boss_at(Vector2 at) {
        auto b = std::make_unique<T>();
        b->set_position(at);
        T* added = level->add_child(std::move(b));
        tree.advance(0.5);
        return added;
    }
};

// Health is a whole number, so the ratio is rounded to the nearest point: a maximum of 1001 at
// 0.45 gives 450.
void set_health_ratio(Enemy* e, double ratio) {
    HealthComponent* hc = e->health_component;
    hc->set_current_health(int64_t(std::llround(double(hc->get_max_health()) * ratio)));
}

} // namespace

// ----------------------------------------------------------------------------------------- eye

TEST(EyeBoss, RunsThreeDashesOrFiveFromTheEnrageLineAndItsOrbitSignFollowsTheIdsParity) {
    SummonWorld w;
    EnemyBossEye* eye = w.boss_at<EnemyBossEye>({0, 100});
    EXPECT_TRUE(eye->is_boss());
    EXPECT_EQ(eye->get_orbit_sign(), eye->get_instance_id().value % 2 == 0 ? 1 : -1);
    EXPECT_EQ(eye->get_collision_mask(), 0u); // it flies over walls
    struct Case {
        double ratio;
        int dashes;
        double pause;
    };
    // The enrage line is inclusive: 0.46 is calm and 0.45 already enraged. Enraged windups shrink
    // to 0.75 of their length, so the range 0.55 to 0.85 becomes 0.4125 to 0.6375, and the result
    // is held to at least 0.12.
    for (const Case c : {Case{0.46, 3, 0.22}, Case{0.45, 5, 0.14}, Case{0.2, 5, 0.14}}) {
        set_health_ratio(eye, c.ratio);
        EXPECT_EQ(eye->planned_dashes(), c.dashes) << c.ratio;
        EXPECT_DOUBLE_EQ(eye->pause_sec(), c.pause) << c.ratio;
        const double windup = eye->next_windup_sec();
        const double scale = c.dashes == 5 ? 0.75 : 1.0;
        EXPECT_GE(windup, std::max(0.12, 0.55 * scale) - 1e-9);
        EXPECT_LE(windup, 0.85 * scale + 1e-9);
    }
    set_health_ratio(eye, 1.0);
    EXPECT_NEAR(eye->get_effective_charge_speed(), 380.0, 1e-9);
    set_health_ratio(eye, 0.3);
    // Enraged dashes are 18 % faster: 380 x 1.18 = 448.4.
    EXPECT_NEAR(eye->get_effective_charge_speed(), 448.4, 1e-9);
}

TEST(EyeBoss, ARunStartedCalmKeepsItsThreeDashesWhenEnragedMidRun) {
    SummonWorld w;
    EnemyBossEye* eye = w.boss_at<EnemyBossEye>({0, 0});
    w.target->set_position({200, 0});
    eye->set_player(w.target);
    // Equal bounds take the spread out of the windup, and the short dash lets the whole run end
    // well within the 200 frames below.
    eye->charge_windup_min = eye->charge_windup_max = 0.12;
    eye->charge_duration = 0.1;
    eye->attack_cooldown = 0.0;
    eye->switch_state(State::ATTACK);
    ASSERT_EQ(eye->get_planned_charge_dashes(), 3);
    // From here a new plan would have five dashes. The count of finished dashes would then climb
    // to 4, so a highest value of 2 shows that the plan made on entering ATTACK still holds.
    set_health_ratio(eye, 0.3);
    int longest = 0;
    for (int i = 0; i < 200 && eye->active_state == State::ATTACK; ++i) {
        w.tree.step(1);
        longest = std::max(longest, eye->get_dashes_done());
    }
    EXPECT_EQ(longest, 2); // the third dash ends the run
    EXPECT_NE(eye->active_state, State::ATTACK);
    EXPECT_EQ(eye->get_charge_phase(), EnemyBossEye::ChargePhase::NONE);
}

TEST(EyeBoss, DepthScalingTableWithItsFloors) {
    struct Case {
        int64_t depth;
        double hp, dmg, dash, cooldown, windup_min, windup_max;
    };
    // A negative factor means that the exact value is not compared. With n = depth - 1, health
    // fits 1 + 0.5n and damage 1 + 0.25n: depth 10 gives 5.5 and 3.25. Times are divided by 1 +
    // 0.1n down to a floor: at depth 200, 2.6 / 20.9 is about 0.12, so 1.1 holds. Depth 0 counts
    // as 1.
    const Case cases[] = {
        {0, 1.0, 1.0, 380.0, 2.6, 0.55, 0.85},
        {1, 1.0, 1.0, 380.0, 2.6, 0.55, 0.85},
        {10, 5.5, 3.25, 520.0, 2.6 / 1.9, 0.55 / 1.9, 0.85 / 1.9},
        {200, 100.5, -1, 520.0, 1.1, 0.22, 0.36},
        {INT64_MAX, -1, -1, 520.0, 1.1, 0.22, 0.36},
    };
    for (const Case& c : cases) {
        EnemyBossEye eye;
        eye.coin_drop_amount = 0;
        // The eye has not entered a tree, so its health component is looked up through the helper
        // instead of the member used elsewhere.
        HealthComponent* hc = BossConventions::find_health_component(eye);
        const int64_t hp0 = hc->get_max_health();
        const int64_t dmg0 = eye.attack_damage;
        eye.apply_dungeon_depth_scaling(c.depth);
        if (c.hp > 0) {
            EXPECT_EQ(hc->get_max_health(), int64_t(std::llround(double(hp0) * c.hp))) << c.depth;
        }
        if (c.dmg > 0) {
            EXPECT_EQ(eye.attack_damage, int64_t(std::llround(double(dmg0) * c.dmg))) << c.depth;
        }
        EXPECT_GE(hc->get_max_health(), 1);
        EXPECT_GE(eye.attack_damage, 1);
        EXPECT_NEAR(eye.get_effective_charge_speed(), c.dash, 1e-6) << c.depth;
        EXPECT_NEAR(eye.charge_cooldown, c.cooldown, 1e-9) << c.depth;
        EXPECT_NEAR(eye.charge_windup_min, c.windup_min, 1e-9) << c.depth;
        EXPECT_NEAR(eye.charge_windup_max, c.windup_max, 1e-9) << c.depth;
        EXPECT_NEAR(eye.attack_cooldown, 0.55 * eye.charge_cooldown, 1e-9);
        EXPECT_GE(eye.coin_drop_amount, 1);
        EXPECT_NEAR(eye.get_scale().x, 1.35f, 1e-5f);
    }
}

TEST(EyeBoss, AnAllyHuntsNearItsOwnerOnItsLeashAndItsHitsAreTheOwners) {
    SummonWorld w;
    EnemyBossEye* eye = w.boss_at<EnemyBossEye>({56, -8});
    eye->configure_as_player_ally(w.owner, 0);
    EXPECT_TRUE(eye->is_player_ally_summon());
    EXPECT_FALSE(eye->is_boss());
    EXPECT_FALSE(eye->is_in_group(GameGroups::ENEMY));
    EXPECT_TRUE(eye->is_in_group(EnemyBossEye::ALLY_GROUP));
    EXPECT_EQ(eye->coin_drop_amount, 0);
    // No enemy within 200 px of the owner: it targets the owner.
    EXPECT_EQ(eye->get_player(), static_cast<Node2D*>(w.owner));
    // Its dash hits land on enemy hurt areas as the owner's hits; its hurt area is where enemies strike.
    EXPECT_EQ(eye->get_charge_hit_area()->get_attacking_player_field(), w.owner);
    EXPECT_EQ(eye->get_charge_hit_area()->get_collision_mask(), PhysicsLayers::ENEMY_HURT);
    EXPECT_EQ(eye->hurt_area->get_collision_layer(), PhysicsLayers::PLAYER_HURT);
    EXPECT_EQ(eye->get_collision_layer(), 0u);

    DevGrunt* near = w.spawn({150, 0});
    DevGrunt* far = w.spawn({260, 0});
    w.tree.step(1);
    eye->_tick_ally_hunt(0.0);
    EXPECT_EQ(eye->get_player(), static_cast<Node2D*>(near));
    near->set_global_position({240, 0}); // out of the owner's 200 px circle
    eye->_tick_ally_hunt(0.1);
    EXPECT_EQ(eye->get_player(), static_cast<Node2D*>(near)); // retargets only every 0.28 s
    // The two ticks add up to 0.3 s, past the 0.28 s wait, so the target is chosen anew. Both
    // grunts are now outside the circle, at 240 and 260 px, which leaves the owner.
    eye->_tick_ally_hunt(0.2);
    EXPECT_EQ(eye->get_player(), static_cast<Node2D*>(w.owner));
    (void)far;
    // The leash: beyond 200 px it turns back for its owner and stays leashed until within 100 px.
    eye->set_global_position({230, 0});
    eye->_tick_ally_hunt(0.0);
    EXPECT_TRUE(eye->is_ally_leashed());
    EXPECT_FALSE(eye->can_start_attack());
    // 150 px lies between the two limits, where the answer depends on what came before. The gap
    // keeps the eye from flipping between hunting and returning at a single line.
    eye->set_global_position({150, 0});
    eye->_tick_ally_hunt(0.0);
    EXPECT_TRUE(eye->is_ally_leashed());
    eye->set_global_position({90, 0});
    eye->_tick_ally_hunt(0.0);
    EXPECT_FALSE(eye->is_ally_leashed());
}

TEST(EyeBoss, AnAllyFollowsItsOwnerAndLeavesItsSlotAndItselfCleanly) {
    SummonWorld w;
    EnemyBossEye* eye = w.boss_at<EnemyBossEye>({120, 40});
    eye->configure_as_player_ally(w.owner, 0);
    // Configuring the eye as an ally is followed by an explicit registration; this is the slot
    // that must read null once the eye is freed.
    w.owner->register_eye_ally_summon(eye);
    eye->switch_state(State::CHASE);
    w.tree.advance(2.0);
    const Vector2 goal = w.owner->get_global_position() + EnemyBossEye::ALLY_FOLLOW_OFFSET;
    EXPECT_LE(eye->get_global_position().distance_to(goal), 23.0f);
    // Freed without dying (a level swap): the owner's slot is empty, no death, no loot.
    const int deaths = w.deaths;
    eye->queue_free();
    w.tree.flush_end_of_frame();
    EXPECT_EQ(w.owner->get_eye_ally_summon(), nullptr);
    EXPECT_EQ(w.deaths, deaths);
    // An ally whose owner is gone frees itself at its next hunt tick.
    EnemyBossEye* lone = w.boss_at<EnemyBossEye>({60, 0});
    lone->configure_as_player_ally(w.owner, 0);
    // The id is kept because the pointer may dangle once the eye has freed itself; the object
    // database can still answer for an id.
    const ObjectID id = lone->get_instance_id();
    w.owner->queue_free();
    w.tree.flush_end_of_frame();
    w.tree.step(2);
    EXPECT_FALSE(ObjectDB::is_valid(id));
    EXPECT_EQ(w.count_pickups(), 0);
}

// ----------------------------------------------------------------------------------------- skull king

TEST(SkullKingBoss, TheKitRunsWithTheKingsSettings) {
    SummonWorld w;
    EnemyBossSkullKing* king = w.boss_at<EnemyBossSkullKing>({0, 0});
    EXPECT_TRUE(king->is_boss());
    EXPECT_FALSE(king->charge_after_ranged);
    EXPECT_DOUBLE_EQ(king->ranged_attack_range, 360.0);
    EXPECT_DOUBLE_EQ(king->melee_prefer_max_range, 45.0);
    EXPECT_EQ(king->ranged_projectile_count, 3);
    EXPECT_GE(king->coin_drop_amount, 28);
    // 300 px is beyond the melee preference of 45 and within the ranged reach of 360, so a shot is
    // the attack in question.
    w.target->set_position(king->get_global_position() + Vector2(300, 0));
    king->set_player(w.target);
    king->attack_cooldown = 0.0;
    EXPECT_TRUE(king->can_start_attack());
    EXPECT_EQ(king->_fire_projectiles(), 3);
    // The shots are counted among the level's children, so the number returned is compared with
    // what was really spawned.
    int shots = 0;
    for (Node* c : w.level->get_children())
        if (auto* p = dynamic_cast<EnemyProjectile*>(c)) {
            ++shots;
            EXPECT_EQ(p->damage, int64_t(std::llround(double(king->attack_damage) * 0.8)));
            EXPECT_DOUBLE_EQ(p->speed, 230.0);
            EXPECT_TRUE(p->blockable_by_player_attacks); // a hostile king's shots stay ordinary
        }
    EXPECT_EQ(shots, 3);
}

TEST(SkullKingBoss, DepthLengthensTheMeleeIntervalUpTo1Point5) {
    struct Case {
        int64_t depth;
        double interval;
    };
    // attack_speed is the time between strikes, so a larger value is slower. It fits 0.75 x (1 +
    // 0.08n) with n = depth - 1: depth 5 gives 0.75 x 1.32 = 0.99, and depth 14 would give 1.53,
    // so the cap of 1.5 holds.
    for (const Case c :
         {Case{1, 0.75}, Case{5, 0.99}, Case{10, 0.75 * 1.72}, Case{14, 1.5}, Case{120, 1.5}, Case{INT64_MAX, 1.5}}) {
        EnemyBossSkullKing king;
        king.coin_drop_amount = 0;
        king.attack_cooldown = 0.0;
        king.apply_dungeon_depth_scaling(c.depth);
        EXPECT_NEAR(king.attack_speed, c.interval, 1e-9) << c.depth;
        EXPECT_GE(king.attack_cooldown, 0.35);
        EXPECT_TRUE(king.is_boss());
        EXPECT_GE(king.coin_drop_amount, 1);
        EXPECT_GE(king.attack_damage, 1); // an edited save's depth saturates, finite
        EXPECT_GE(BossConventions::find_health_component(king)->get_max_health(), 1);
    }
    // A fresh king, so that dmg0 is the unscaled damage. The damage factor goes on growing at a
    // depth where the interval has long reached its cap.
    EnemyBossSkullKing deep;
    const int64_t dmg0 = deep.attack_damage;
    deep.apply_dungeon_depth_scaling(120);
    EXPECT_EQ(deep.attack_damage, int64_t(std::llround(double(dmg0) * 70.355)));
}

TEST(SkullKingBoss, AnAllyIsScaledByTheStaffsStarAndItsShotsPassWalls) {
    struct Case {
        int64_t star;
        int64_t weapon; // 0: no weapon
        double size;
    };
    // The size fits 1 + star / 3 and stops growing at three stars: 2 stars give 5/3, while 3 and 9
    // both give 2. The row without a weapon shows that the king then keeps the damage of its
    // scene.
    for (const Case c : {Case{0, 40, 1.0}, Case{2, 40, 5.0 / 3.0}, Case{3, 40, 2.0}, Case{9, 0, 2.0}}) {
        SummonWorld w;
        // The weapon has to be in the owner's hand before the king is configured, because the
        // ally's damage is worked out from it during that call.
        if (c.weapon > 0) {
            auto tool = std::make_shared<ItemDataTool>();
            tool->base_damage = c.weapon;
            w.owner->tool = tool;
        }
        EnemyBossSkullKing* king = w.boss_at<EnemyBossSkullKing>({64, -4});
        const int64_t hp0 = king->health_component->get_max_health();
        const int64_t dmg0 = king->attack_damage;
        king->configure_as_player_ally(w.owner, c.star);
        const double m = EquipStarUtil::get_stat_multiplier(c.star);
        EXPECT_NEAR(king->get_scale().x, float(c.size), 1e-4f) << c.star;
        EXPECT_EQ(king->health_component->get_max_health(), int64_t(std::llround(double(hp0) * 50.0 * m))) << c.star;
        EXPECT_EQ(king->attack_damage, c.weapon > 0 ? int64_t(std::llround(double(c.weapon) * 10.0 * m)) : dmg0)
            << c.star;
        EXPECT_TRUE(king->charge_after_ranged);
        EXPECT_FALSE(king->is_in_group(GameGroups::ENEMY));
        EXPECT_EQ(king->coin_drop_amount, 0);
        // The foe stands 150 px from the owner, inside the 200 px hunting circle, so the king
        // takes it as its target.
        DevGrunt* foe = w.spawn({150, 0});
        w.tree.step(1);
        king->_tick_ally_hunt(0.0);
        ASSERT_EQ(king->get_player(), static_cast<Node2D*>(foe));
        // At least one shot must exist, or the loop below would check nothing.
        ASSERT_GE(king->_fire_projectiles(), 1);
        for (Node* n : w.level->get_children())
            if (auto* p = dynamic_cast<EnemyProjectile*>(n)) {
                EXPECT_FALSE(p->blockable_by_player_attacks);
                EXPECT_EQ(p->get_shot_area()->get_collision_mask(), 0u); // walls and bodies no longer stop it
                EXPECT_EQ(p->get_hit_area()->get_collision_mask(), PhysicsLayers::ENEMY_HURT);
                EXPECT_EQ(p->get_hit_area()->get_attacking_player_field(), w.owner);
            }
    }
    // 2 stars and a weapon of 40: 536 damage, 67 x the scene's health.
    EXPECT_EQ(std::llround(40.0 * 10.0 * EquipStarUtil::get_stat_multiplier(2)), 536);
}

TEST(EyeBoss, AnAllysDashHitOnAMonsterCountsAsTheOwnersHit) {
    SummonWorld w;
    EnemyBossEye* eye = w.boss_at<EnemyBossEye>({56, -8});
    eye->configure_as_player_ally(w.owner, 0);
    DevGrunt* foe = w.spawn({70, -8});
    w.tree.step(1);
    const int64_t before = foe->health_component->get_current_health();
    // The mark must be clear beforehand, so that finding it set later can be put down to this one
    // hit.
    ASSERT_FALSE(foe->was_damaged_by_player());
    // The area is switched on at once and the hit handed over directly, so the test needs neither
    // a real dash nor an overlap found by the physics step.
    eye->get_charge_hit_area()->enabled_immediate(true);
    ASSERT_TRUE(foe->hurt_area->apply_hit_from(eye->get_charge_hit_area()));
    EXPECT_LT(foe->health_component->get_current_health(), before);
    EXPECT_TRUE(foe->was_damaged_by_player()); // the kill and its loot rules count for the owner
    // A hostile eye's dash never hurts the monsters.
    EnemyBossEye* foe_eye = w.boss_at<EnemyBossEye>({300, 300});
    // The same kind of eye in the other role: its dash looks for the player's hurt area, and it
    // stays in the enemy group as a boss.
    foe_eye->configure_as_hostile_summon();
    EXPECT_EQ(foe_eye->get_charge_hit_area()->get_collision_mask(), PhysicsLayers::PLAYER_HURT);
    EXPECT_TRUE(foe_eye->is_in_group(GameGroups::ENEMY));
    EXPECT_TRUE(foe_eye->is_boss());
}
