/*
 * Checks the hell cat's attack pattern, its depth scaling and the shots it fires. Pattern tests
 * either call the picker directly, which spends a slot without attacking, or switch into ATTACK
 * and step the tree so that windups, bursts and jumps run on the simulated clock at 60 steps a
 * second. Shot tests place a projectile in the level without a boss and let it meet a Victim,
 * whose hit counter shows how often damage arrived. The burn test needs a real Player and the
 * affix service in the tree instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/entities/enemies/enemy_boss_hell_cat/enemy_boss_hell_cat.hpp"
#include "src/scenes/entities/enemies/enemy_boss_hell_cat/enemy_bullet/hell_cat_bullet.hpp"
#include "src/scenes/entities/enemies/enemy_boss_hell_cat/enemy_projectile/hell_cat_grenade_projectile.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;
using Kind = EnemyBossHellCat::AttackKind;
using State = Enemy::State;

namespace {

// Sets the position twice: once before entering the level, and again after the half second, in
// which the boss may have moved. The tests rely on exact distances to the target. The level owns
// the cat; the caller only borrows it.
EnemyBossHellCat* ready_cat(World& w, Vector2 at, bool boss = true) {
    auto c = std::make_unique<EnemyBossHellCat>();
    c->set_position(at);
    c->set_is_boss(boss);
    EnemyBossHellCat* added = w.level->add_child(std::move(c));
    w.tree.advance(0.5);
    added->set_global_position(at);
    return added;
}

// A player stand-in with a hurt area on the player's hurt layer (or another one).
class Victim : public PlayerBody {
public:
    // Counts calls, not damage. The override leaves the health component alone, so a victim
    // survives however many hits a test delivers.
    int hits = 0;
    void take_damage(int64_t, double, bool, Node*) override { ++hits; }
};

// Builds the parts a shot looks for: the player group, a health component under its expected name
// and a hurt area with a 4 px circle. Passing another layer hides the hurt area from a shape query
// on the player's layer while the node still counts as a player, which is how the grenade's
// distance fallback is tested on its own.
Victim* victim_at(World& w, Vector2 at, uint32_t layer = PhysicsLayers::PLAYER_HURT) {
    auto* v = w.level->make_child<Victim>();
    v->add_to_group(GameGroups::PLAYER);
    v->set_position(at);
    auto* health = v->make_child<HealthComponent>();
    health->set_name(HealthComponent::NODE_NAME);
    health->set_max_health(100);
    health->set_current_health(100);
    auto* hurt = v->make_child<HurtArea2D>();
    hurt->set_name("HurtArea2D");
    hurt->set_collision_layer(layer);
    hurt->make_child<CollisionShape2D>()->set_shape(std::make_shared<CircleShape2D>(4.0f));
    return v;
}

} // namespace

TEST(HellCatPattern, ResolvesEachSlotByDistanceAndAlternatesTheSpecials) {
    World w;
    EnemyBossHellCat* cat = ready_cat(w, {0, 0});
    struct Case {
        float distance;
        std::vector<Kind> kinds;
    };
    // Slots 4 and 7 hold the specials. At 200 px they alternate between charge and jump, at 60 px
    // both are charges, and at 600 px each slot becomes a jump. The ninth pick of the first row
    // shows the pattern wrapping to slot 0.
    const Case cases[] = {
        {200.0f,
         {Kind::BULLET, Kind::BULLET, Kind::GRENADE, Kind::BULLET, Kind::CHARGE, Kind::BULLET, Kind::GRENADE,
          Kind::JUMP, Kind::BULLET}},
        {600.0f, {Kind::JUMP, Kind::JUMP, Kind::JUMP, Kind::JUMP, Kind::JUMP, Kind::JUMP, Kind::JUMP, Kind::JUMP}},
        {60.0f,
         {Kind::BULLET, Kind::BULLET, Kind::GRENADE, Kind::BULLET, Kind::CHARGE, Kind::BULLET, Kind::GRENADE,
          Kind::CHARGE}},
    };
    for (const Case& c : cases) {
        w.target->set_position({c.distance, 0});
        // Remembered per row because index and toggle carry over from one distance to the next.
        const int start = cat->get_attack_cycle_index();
        const bool toggle = cat->get_special_toggle();
        for (size_t i = 0; i < c.kinds.size(); ++i)
            EXPECT_EQ(cat->_pick_attack_kind(), c.kinds[i]) << c.distance << " #" << i;
        EXPECT_EQ(cat->get_attack_cycle_index(), start + int(c.kinds.size()));
        if (c.distance < 85.0f) {
            // Both specials were charges here, so neither used up a turn of the alternation.
            EXPECT_EQ(cat->get_special_toggle(), toggle); // within 85 px no flip
        }
        while (cat->get_attack_cycle_index() % 8 != 0) cat->_pick_attack_kind();
    }
    // The same class engages from 4200 px as a boss and from 500 px as an ordinary enemy.
    EXPECT_DOUBLE_EQ(cat->get_engage_range(), 4200.0);
    EnemyBossHellCat* plain = ready_cat(w, {0, 400}, false);
    EXPECT_DOUBLE_EQ(plain->get_engage_range(), 500.0);
}

TEST(HellCatPattern, ABurstFiresTenFannedBurningBulletsOnTheVirtualClock) {
    World w;
    EnemyBossHellCat* cat = ready_cat(w, {0, 0});
    w.target->set_position({200, 0});
    cat->attack_cooldown = 0.0;
    cat->switch_state(State::ATTACK);
    ASSERT_EQ(cat->get_attack_kind(), Kind::BULLET);
    // The cooldown is set on entering the attack, not when the burst ends.
    EXPECT_DOUBLE_EQ(cat->attack_cooldown, cat->bullet_attack_cooldown);
    w.tree.step(6); // 0.1 s: before the burst starts
    EXPECT_EQ(cat->get_bullet_burst_index(), 0);
    // Eight steps are 0.133 s, so the first bullet leaves between 0.1 s and that moment.
    w.tree.step(2);
    EXPECT_EQ(cat->get_bullet_burst_index(), 1);
    EXPECT_TRUE(cat->is_gun_sound_playing());
    int bullets = 0;
    // At most 2 s; a burst that never left ATTACK would end the loop here instead of hanging the
    // test.
    for (int i = 0; i < 120 && cat->active_state == State::ATTACK; ++i) w.tree.step(1);
    for (Node* c : w.level->get_children())
        if (auto* b = dynamic_cast<HellCatBulletProjectile*>(c)) {
            ++bullets;
            EXPECT_FALSE(b->blockable_by_player_attacks);
            // The source is stored as an object id, not a pointer, so a bullet that outlives its
            // boss holds nothing dangling. The empty default makes a missing entry fail the
            // comparison.
            EXPECT_EQ(b->get_hit_area()->get_meta(HitArea2D::ENEMY_BULLET_BURN_SOURCE_META, Variant()).as_object_id(),
                      cat->get_instance_id());
            // The default is false, so a bullet that was never marked fails here as well.
            EXPECT_TRUE(b->get_hit_area()->get_meta(HitArea2D::SUPPRESS_WEAPON_HIT_AFFIXES_META, false).as_bool());
            EXPECT_EQ(b->damage, cat->get_bullet_damage());
        }
    EXPECT_EQ(bullets, 10);
    EXPECT_FALSE(cat->is_gun_sound_playing()); // the way out of ATTACK stops the gun
}

TEST(HellCatPattern, AGrenadeWindupEndsInChaseWhenTheTargetLeavesRange) {
    World w;
    EnemyBossHellCat* cat = ready_cat(w, {0, 0});
    w.target->set_position({200, 0});
    for (int i = 0; i < 2; ++i) cat->_pick_attack_kind(); // the next slot is the grenade
    cat->attack_cooldown = 0.0;
    cat->switch_state(State::ATTACK);
    ASSERT_EQ(cat->get_attack_kind(), Kind::GRENADE);
    // The target was in grenade range when the attack was chosen and is out of it during the
    // windup; a single step must notice that.
    w.target->set_position({520, 0});
    w.tree.step(1);
    EXPECT_EQ(cat->active_state, State::CHASE);
    // Giving up costs no cooldown, so the cat may attack again as soon as it is in range. The
    // index reads 3: two direct picks plus the abandoned grenade.
    EXPECT_DOUBLE_EQ(cat->attack_cooldown, 0.0);
    EXPECT_EQ(cat->get_attack_cycle_index(), 3); // its slot stays spent
}

TEST(HellCatPattern, AJumpClearsTheWallBitAndEveryWayOutRestoresIt) {
    World w;
    EnemyBossHellCat* cat = ready_cat(w, {0, 0});
    const uint32_t mask = cat->get_collision_mask();
    // Without a wall bit at the start, the check that the jump clears it would pass for nothing.
    ASSERT_NE(mask & Enemy::ENVIRONMENT_COLLISION_MASK, 0u);
    w.target->set_position({600, 0});
    // Equal bounds take the spread out of the windup. Five steps are 0.083 s, just past 0.05 s, so
    // the cat is in the air when the mask is read.
    cat->jump_windup_min = cat->jump_windup_max = 0.05;
    cat->attack_cooldown = 0.0;
    cat->switch_state(State::ATTACK);
    ASSERT_EQ(cat->get_attack_kind(), Kind::JUMP);
    w.tree.step(5);
    ASSERT_EQ(cat->get_attack_phase(), EnemyBossHellCat::AttackPhase::JUMP);
    EXPECT_EQ(cat->get_collision_mask() & Enemy::ENVIRONMENT_COLLISION_MASK, 0u);
    // The player's death cuts the flight short: the mask comes back, the drawing lands.
    cat->switch_state(State::IDLE);
    EXPECT_EQ(cat->get_collision_mask(), mask);
    EXPECT_EQ(cat->visuals->get_position(), Vector2());
    // A full jump lands on its target and blasts with the enlarged shape.
    cat->attack_cooldown = 0.0;
    // Eight picks are one full round and leave the pattern at the same slot. At this distance the
    // kind is a jump in any case.
    for (int i = 0; i < 8; ++i) cat->_pick_attack_kind();
    cat->switch_state(State::ATTACK);
    ASSERT_EQ(cat->get_attack_kind(), Kind::JUMP);
    bool blast_seen = false;
    // The blast is on for only part of the attack, so it is latched each step rather than read
    // once at the end.
    for (int i = 0; i < 200 && cat->active_state == State::ATTACK; ++i) {
        w.tree.step(1);
        blast_seen = blast_seen || cat->is_landing_blast_on();
    }
    EXPECT_TRUE(blast_seen);
    EXPECT_NEAR(cat->get_global_position().distance_to(cat->get_target_jump_position()), 0.0f, 1.0f);
    EXPECT_EQ(cat->get_collision_mask(), mask);
    // A jump aimed at its own spot lasts 0.08 s.
    w.target->set_position(cat->get_global_position());
    EXPECT_FALSE(cat->is_landing_blast_on());
}

TEST(HellCatScaling, DepthTableWithItsFloorsAndCaps) {
    struct Case {
        int64_t depth;
        double hp, dmg, jump, charge, bullet_cd, jump_windup_min;
    };
    // Health grows by half its base per depth: depth 80 gives 1 + 79 × 0.5 = 40.5. Cooldowns and
    // windups divide by 1 + 0.1 per depth until a floor holds: 1.15 / 8.9 would be 0.13, so 0.42
    // stands. Jump speed rises 8 % at depth 2 and stops at 450, while charge speed does not
    // change. A negative hp marks the row whose exact result is not compared.
    const Case cases[] = {
        {1, 1.0, 1.0, 360.0, 480.0, 1.15, 1.0},
        {0, 1.0, 1.0, 360.0, 480.0, 1.15, 1.0},
        {2, 1.5, 1.25, 388.8, 480.0, 1.15 / 1.1, 1.0 / 1.1},
        {80, 40.5, 32.755, 450.0, 480.0, 0.42, 0.52},
        {INT64_MAX, -1.0, -1.0, 450.0, 480.0, 0.42, 0.52},
    };
    for (const Case& c : cases) {
        // A new cat per row, so each starts from unscaled values. It never enters a tree, which
        // shows that scaling works before the scene is set up.
        EnemyBossHellCat cat;
        const int64_t hp0 = BossConventions::find_health_component(cat)->get_max_health();
        const int64_t dmg0 = cat.attack_damage;
        ASSERT_TRUE(cat.apply_dungeon_depth_scaling(c.depth));
        if (c.hp > 0) {
            EXPECT_EQ(BossConventions::find_health_component(cat)->get_max_health(),
                      int64_t(std::llround(double(hp0) * c.hp)))
                << c.depth;
            EXPECT_EQ(cat.attack_damage, int64_t(std::llround(double(dmg0) * c.dmg))) << c.depth;
        } else {
            EXPECT_GE(BossConventions::find_health_component(cat)->get_max_health(), 1);
            EXPECT_GE(cat.attack_damage, 1); // saturated, finite
        }
        EXPECT_NEAR(cat.get_effective_jump_speed(), c.jump, 1e-6) << c.depth;
        EXPECT_NEAR(cat.get_effective_charge_speed(), c.charge, 1e-6) << c.depth;
        EXPECT_NEAR(cat.bullet_attack_cooldown, c.bullet_cd, 1e-9) << c.depth;
        EXPECT_NEAR(cat.jump_windup_min, c.jump_windup_min, 1e-9) << c.depth;
        // The two floors must not cross, or the range the windup is taken from would be inverted.
        EXPECT_LE(cat.jump_windup_min, cat.jump_windup_max);
        EXPECT_DOUBLE_EQ(cat.attack_cooldown, cat.bullet_attack_cooldown);
        EXPECT_NEAR(cat.get_scale().x, 1.4f, 1e-5f);
    }
}

// Tests several points along each step instead of only its end, so a fast bullet cannot skip over
// a small hurt area. A 5 px step needs two intervals to stay within 3 px, hence three tests.
TEST(HellCatShots, TheBulletSweepsEvery3PxAndHitsOnceAndAPlayerSwingLeavesIt) {
    World w;
    Victim* v = victim_at(w, {40, 0});
    // One step first, so the victim's area is known to the physics before the bullet flies.
    w.tree.step(1);
    auto b = std::make_unique<HellCatBulletProjectile>();
    b->set_position({0, 0});
    b->direction = {1, 0};
    b->speed = 300.0; // 5 px a step
    HellCatBulletProjectile* bullet = w.level->add_child(std::move(b));
    // The bullet is freed when it hits, after which its pointer must not be used; the id can still
    // be asked whether the object lives.
    const ObjectID id = bullet->get_instance_id();
    w.tree.step(1);
    EXPECT_EQ(bullet->get_last_sweep_tests(), 3); // 0, 2.5 and 5 px
    auto swing_area = std::make_unique<HitArea2D>();
    swing_area->make_child<CollisionShape2D>()->set_shape(std::make_shared<CircleShape2D>(4.0f));
    auto* swing = w.target->add_child(std::move(swing_area));
    bullet->_on_area_entered(swing);
    // Without the flush a queued deletion would not have happened yet, and the check below would
    // pass even if the swing had destroyed the bullet.
    w.tree.flush_end_of_frame();
    EXPECT_TRUE(ObjectDB::is_valid(id)); // a sword swing leaves it flying
    // At most 35 px remain at 5 px a step, so 20 steps are ample.
    for (int i = 0; i < 20 && ObjectDB::is_valid(id); ++i) w.tree.step(1);
    EXPECT_EQ(v->hits, 1);
    EXPECT_FALSE(ObjectDB::is_valid(id));
}

// The blast finds its victim by shape overlap or, failing that, by distance, with the limit
// between 49 and 51 px. The first row is within reach of both and must still count one hit, not
// two.
TEST(HellCatShots, AGrenadeLandsOnItsTargetAtItsFixedTimeAndBlastsWithOrWithoutAHurtShape) {
    struct Case {
        Vector2 victim;
        uint32_t layer;
        int hits;
    };
    const Case cases[] = {
        {{210, 0}, PhysicsLayers::PLAYER_HURT, 1}, // inside the circle
        {{249, 0}, PhysicsLayers::ENEMY_HURT, 1},  // the circle misses it; 49 px: the fallback hits
        {{251, 0}, PhysicsLayers::ENEMY_HURT, 0},  // 51 px: nothing
    };
    for (const Case& c : cases) {
        World w;
        Victim* v = victim_at(w, c.victim, c.layer);
        w.tree.step(1);
        auto g = std::make_unique<HellCatGrenadeProjectile>();
        g->setup_throw({0, 0}, {200, 0}, 25, nullptr, -1.0, 0.0, -1.0);
        HellCatGrenadeProjectile* gren = w.level->add_child(std::move(g));
        EXPECT_DOUBLE_EQ(gren->get_duration(), 0.58); // a duration of 0 keeps the exported one
        EXPECT_EQ(gren->get_hit_area()->damage, 25);
        w.tree.step(34); // 0.567 s
        EXPECT_TRUE(gren->is_flying());
        EXPECT_LT(gren->get_global_position().y, -1.0f); // still up on its arc
        // Step 35 is 0.583 s, the first one past 0.58 s. The position is compared exactly, so the
        // grenade has to be put on its target rather than left where the arc ended.
        w.tree.step(1);
        EXPECT_TRUE(gren->is_exploded());
        EXPECT_EQ(gren->get_global_position(), Vector2(200, 0));
        EXPECT_EQ(gren->get_blast_hits(), c.hits) << c.victim.x;
        EXPECT_EQ(v->hits, c.hits) << c.victim.x;
    }
    World w;
    auto g = std::make_unique<HellCatGrenadeProjectile>();
    // Too short a flight is raised to the 0.12 s minimum.
    g->flight_duration = 0.05;
    auto* short_one = w.level->add_child(std::move(g));
    EXPECT_DOUBLE_EQ(short_one->get_duration(), 0.12);
}

TEST(HellCatShots, ADamagingBulletBurnsThePlayerThroughTheAffixServiceUnlessTheChanceOrRatioSaysNo) {
    World w;
    auto* affixes = w.tree.get_root()->add_child(std::make_unique<WeaponAffixEffects>());
    (void)affixes;
    std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
    auto* p = dynamic_cast<Player*>(node.get());
    auto equip = std::make_shared<InventoryDataEquip>();
    equip->ensure_slot_count();
    p->set_equip_inventory_data(equip);
    w.level->add_child(std::move(node));
    EnemyBossHellCat* cat = ready_cat(w, {0, 0});
    cat->set_player(p);
    struct Case {
        double ratio, chance;
        bool burns;
    };
    // Either factor at zero prevents the burn. The burning row has to come last: the player is
    // shared by the rows, and a buff already applied would make a later row that expects none
    // fail.
    for (const Case c : {Case{0.0, 1.0, false}, Case{0.25, 0.0, false}, Case{0.25, 1.0, true}}) {
        cat->bullet_burn_damage_ratio = c.ratio;
        cat->bullet_burn_apply_chance = c.chance;
        cat->apply_bullet_burn_to_player(p);
        EXPECT_EQ(p->has_buff(WeaponAffixEffects::PLAYER_BOSS_BURN_DEBUFF_ID), c.burns) << c.ratio << " " << c.chance;
    }
    // A target that is no Player (a statue the boss was aimed at) is never burnt.
    cat->set_player(w.target);
    // Nothing is compared afterwards; the call only has to return without treating the target as a
    // Player.
    cat->apply_bullet_burn_to_player(w.target);
}
