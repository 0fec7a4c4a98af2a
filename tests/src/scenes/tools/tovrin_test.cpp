// The light Tovrin body in a small level with its owner and standing monsters, in real frames: its sides
// (groups, layers, health, tint, label), its hit damage from the staff's item, the hunt for the owner's
// nearest enemy or the owner itself, the walk beside the owner, the strike's timing and damage on both
// sides, and its end (once, whatever ends it).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/ui/label.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_normal/enemy_normal.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/staff_scene/tovrin_staff/tovrin.hpp"
#include "src/scenes/tools/staff_scene/tovrin_staff/tovrin_staff.hpp"
#include "tests/src/components/combat_test_support.hpp"
#include "tests/src/scenes/tools/melee_test_support.hpp"

namespace {

using Side = Tovrin::Allegiance;
using combat_test::health_of;

// Each test gets a fresh fixture with its own tree. `level` and `player` are plain pointers to
// nodes the tree owns, so a test that frees the owner has to clear `player` itself.
class TovrinTest : public ::testing::Test {
protected:
    SceneTree tree;
    Node2D* level = nullptr;
    Player* player = nullptr;
    // The fixed seed makes the damage spread the same on every run.
    RandomNumberGenerator rolls{7};

    void SetUp() override {
        // The generator is shared by all hit areas and points into this fixture, which is why
        // TearDown takes it away again before `rolls` is destroyed.
        HitArea2D::set_roll_generator(&rolls);
        level = tree.get_root()->make_child<Node2D>();
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        // Taken before the node is moved into the level, because `node` is empty afterwards.
        player = dynamic_cast<Player*>(node.get());
        level->add_child(std::move(node));
        player->set_position({100.0f, 50.0f});
        tree.step(1);
    }
    void TearDown() override { HitArea2D::set_roll_generator(nullptr); }

    // Reads the owner's present place on every call, so distances built on it stay right after the
    // owner has been moved or pushed.
    Vector2 owner_at() const { return player->get_global_position(); }
    // An owner that outlasts every strike of a test, and may be struck from now on.
    void toughen_owner() {
        // The maximum is raised before the current health, so the current value is never above it.
        health_of(player)->set_max_health(100000);
        health_of(player)->set_current_health(100000);
        player->set_can_take_damage(true);
    }

    // The scene as a creator makes it: instantiated, added to the level, begun.
    Tovrin* body(Side side, Vector2 at, std::shared_ptr<ItemDataTool> item = nullptr) {
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Tovrin::SCENE_PATH);
        auto* t = dynamic_cast<Tovrin*>(node.get());
        // A scene that is missing or of another type gives null, which callers can assert on, and
        // nothing is added to the level.
        if (t == nullptr) return nullptr;
        // The place is set before the body enters the tree, so it never exists at the level's
        // origin, even for one step.
        t->set_position(at);
        level->add_child(std::move(node));
        // Called once the body is in the level; this is where it learns its owner, its item and
        // its side.
        t->begin(player, std::move(item), side);
        return t;
    }
    // A monster that stands and never strikes.
    EnemyNormal* dummy(Vector2 at) {
        std::unique_ptr<Node> node = SceneRegistry::instantiate(EnemyNormal::SCENE_PATH);
        auto* m = dynamic_cast<EnemyNormal*>(node.get());
        // With no aggro range it stays where it is put, and with no damage its touch cannot blur
        // what a test measures on the owner or the body.
        m->aggro_range = 0.0;
        m->attack_damage = 0;
        m->set_position(at);
        level->add_child(std::move(node));
        // Enough health to outlast every test's strikes.
        health_of(m)->set_max_health(100000);
        health_of(m)->set_current_health(100000);
        return m;
    }
    // The physics steps (of `steps`) at which `hp` dropped, counted from 1.
    std::vector<int> drops_over(HealthComponent* hp, int steps) {
        std::vector<int> at;
        int64_t last = hp->get_current_health();
        for (int i = 1; i <= steps; ++i) {
            tree.step(1);
            // Only a loss counts; a rise just moves the baseline. Two hits within one step would
            // show as one entry.
            if (hp->get_current_health() < last) at.push_back(i);
            last = hp->get_current_health();
        }
        return at;
    }
};

// ------------------------------------------------------------------------------------------ the sides

TEST_F(TovrinTest, EachSideJoinsItsGroupsSitsOnItsLayersAndShowsItsHealthTintAndName) {
    namespace L = PhysicsLayers;
    struct Case {
        Side side;
        bool enemy;
        uint32_t body_layer;
        uint32_t hurt_layer;
        uint32_t hit_mask;
        bool credited_to_owner;
        int64_t health;
        Color tint;
        const char* label;
    };
    // The righteous body has no body layer at all and is hurt where the player is; the evil one
    // takes the enemy's layers and hurts the player's. The hurt layer of each side is the hit mask
    // of the other, which is what lets them fight.
    const Case cases[] = {
        {Side::JUSTICE, false, 0u, L::PLAYER_HURT, L::ENEMY_HURT, true, 220, Tovrin::JUSTICE_TINT, "正义的Tovrin"},
        {Side::EVIL, true, L::ENEMY_BODY, L::ENEMY_HURT, L::PLAYER_HURT, false, 180, Tovrin::EVIL_TINT, "邪恶的Tovrin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // About 424 px from the owner, so neither side has anything within reach during the two
        // steps that follow.
        Tovrin* t = body(c.side, owner_at() + Vector2(300.0f, 300.0f));
        ASSERT_NE(t, nullptr);
        tree.step(2); // past the end of the frame it entered the tree in
        EXPECT_EQ(t->is_justice(), c.side == Side::JUSTICE);
        EXPECT_TRUE(t->is_in_group(GameGroups::TOVRIN));
        EXPECT_EQ(t->is_in_group(GameGroups::ENEMY), c.enemy);
        EXPECT_EQ(t->get_collision_layer(), c.body_layer);
        // Walls alone stop it; both sides walk through creatures.
        EXPECT_EQ(t->get_collision_mask(), L::WALLS);
        HurtArea2D* hurt = t->get_hurt_area();
        EXPECT_EQ(hurt->get_collision_layer(), c.hurt_layer);
        // The hurt area is there to be found and looks for nothing itself. The hit area is the
        // reverse: no layer, only a mask.
        EXPECT_EQ(hurt->get_collision_mask(), 0u);
        EXPECT_TRUE(hurt->is_monitoring());
        EXPECT_TRUE(hurt->is_monitorable()) << "shots find only a detectable hurt area";
        HitArea2D* hit = t->get_hit_area();
        EXPECT_EQ(hit->get_collision_layer(), 0u);
        EXPECT_EQ(hit->get_collision_mask(), c.hit_mask);
        // Hits of the righteous body are credited to the owner, while those of the evil body must
        // not be, since the owner is its victim.
        EXPECT_EQ(hit->get_attacking_player_field(), c.credited_to_owner ? player : nullptr);
        EXPECT_FALSE(hit->is_switched_on()) << "nothing to strike 420 px away";
        EXPECT_EQ(t->get_health()->get_max_health(), c.health);
        EXPECT_EQ(t->get_health()->get_current_health(), c.health);
        EXPECT_EQ(t->get_sprite()->get_modulate(), c.tint);
        EXPECT_EQ(t->get_name_label()->get_modulate(), c.tint);
        EXPECT_EQ(t->get_name_label()->get_text(), c.label);
        EXPECT_TRUE(t->is_damageable());
        // Ends this body and lets the frame pass, so the next case starts with no other Tovrin in
        // the level.
        t->finish();
        tree.step(1);
    }
}

// The damage is 0.55 of the item's, with a floor of 8: 40 gives 22, 24 gives 13.2 and so 13, while
// 10 gives 5.5 and is lifted to 8.
TEST_F(TovrinTest, TheHitDamageIsFiftyFivePercentOfTheStaffsDamageAndAtLeastEight) {
    struct Case {
        int64_t base; // -1: no item
        int64_t damage;
    };
    for (const Case& c : {Case{-1, 18}, Case{10, 8}, Case{40, 22}, Case{24, 13}, Case{0, 8}, Case{100, 55}}) {
        SCOPED_TRACE(c.base);
        std::shared_ptr<ItemDataTool> item;
        // A base of 0 is a real item and ends at the floor of 8; only a missing item gives the
        // fixed 18.
        if (c.base >= 0) item = melee_test::make_item(TovrinStaff::SCENE_PATH, c.base);
        Tovrin* t = body(Side::JUSTICE, owner_at() + Vector2(18.0f, 0.0f), item);
        EXPECT_EQ(t->get_hit_area()->damage, c.damage);
        // The share is already in the damage field, so the multiplier has to stay at 1 or it would
        // be applied twice.
        EXPECT_DOUBLE_EQ(t->get_hit_area()->get_outgoing_damage_mult(), 1.0);
        t->finish();
        tree.step(1);
    }
}

// What strikes each side: the player's weapons strike the evil body (an enemy), the monsters' attacks the
// righteous body (which stands where the player does).
TEST_F(TovrinTest, ThePlayersWeaponsStrikeTheEvilBodyAndTheMonstersAttacksTheRighteousOne) {
    struct Case {
        Side side;
        bool struck_by_player;
        bool struck_by_monster;
    };
    // About 233 px from the owner, well beyond the areas' 40 px, so the claws, whose mask includes
    // the player's hurt layer, cannot reach the owner instead of the body.
    const Vector2 at = owner_at() + Vector2(200.0f, 120.0f);
    // A hit area reaching 40 px round `at` on the given layers (its shape in place as it joins the tree,
    // where it takes it).
    auto area_at = [&](Node* holder, uint32_t layer, uint32_t mask) {
        // The area hangs under its holder, which decides whose attack it is, but is placed at `at`
        // in world coordinates.
        HitArea2D* a = combat_test::add_hit_area(holder, 10, {}, 40.0f);
        a->set_collision_layer(layer);
        a->set_collision_mask(mask);
        a->set_global_position(at);
        return a;
    };
    // The player's sword, on the layers of every player weapon; a monster's claws.
    HitArea2D* sword = area_at(player, PhysicsLayers::PLAYER_HITS, PhysicsLayers::PLAYER_HIT_MASK);
    auto* monster = level->make_child<Node2D>();
    // A bare node in the enemy group is enough to hold a monster's attack; no real monster is
    // needed.
    monster->add_to_group(GameGroups::ENEMY);
    HitArea2D* claws = area_at(monster, PhysicsLayers::ENEMY_HITS, PhysicsLayers::PLAYER_HURT);
    // Both areas are switched off before any body exists, so each strike below begins with its own
    // switching on.
    sword->enabled_immediate(false);
    tree.step(1);
    claws->enabled_immediate(false);
    tree.step(1);
    for (const Case& c : {Case{Side::JUSTICE, false, true}, Case{Side::EVIL, true, false}}) {
        SCOPED_TRACE(c.side == Side::JUSTICE ? "righteous" : "evil");
        Tovrin* t = body(c.side, at);
        // Lets the new body settle in the tree before it is struck. Even when it walks, at about
        // 1.6 px a step it stays within the areas' reach for the six steps of a case.
        tree.step(2);
        HealthComponent* hp = t->get_health();
        const int64_t full = hp->get_current_health();
        sword->enabled_immediate(true);
        tree.step(2);
        EXPECT_EQ(hp->get_current_health() < full, c.struck_by_player);
        sword->enabled_immediate(false);
        // A new baseline, because the sword may already have taken health from the evil body; the
        // claws are judged by what they take after it.
        const int64_t after_sword = hp->get_current_health();
        claws->enabled_immediate(true);
        tree.step(2);
        EXPECT_EQ(hp->get_current_health() < after_sword, c.struck_by_monster);
        claws->enabled_immediate(false);
        t->finish();
        tree.step(1);
    }
}

// The two sides fight each other as their layers say: the evil body's strikes hurt the owner and the
// righteous body (which stands where the player's foes strike), the righteous body's strikes hurt the evil
// body (an enemy of the owner's) and never the owner.
TEST_F(TovrinTest, TheRighteousBodyAndTheEvilBodyStrikeWhatTheirSidesStrike) {
    // The owner has to live through two seconds of strikes, since a body ends when its owner is
    // gone.
    toughen_owner();
    Tovrin* good = body(Side::JUSTICE, owner_at() + Vector2(Tovrin::FOLLOW_OFFSET_X, 0.0f));
    Tovrin* bad = body(Side::EVIL, owner_at() + Vector2(-10.0f, 0.0f));
    const int64_t owner_full = health_of(player)->get_current_health();
    // Two seconds leave time for several strikes by both bodies at one every half second.
    tree.step(120);
    EXPECT_EQ(good->get_target(), bad) << "the owner's nearest enemy is the evil body";
    EXPECT_LT(health_of(player)->get_current_health(), owner_full) << "the evil body strikes its owner";
    EXPECT_LT(good->get_health()->get_current_health(), Tovrin::JUSTICE_MAX_HEALTH)
        << "the evil body's strikes reach the righteous body's hurt area";
    EXPECT_LT(bad->get_health()->get_current_health(), Tovrin::EVIL_MAX_HEALTH)
        << "the righteous body's strikes reach the evil body's hurt area";

    // The righteous body striking a monster that stands on the owner: its strikes never reach the owner.
    bad->finish();
    tree.step(60);
    // Makes the owner open to damage again, so its unchanged health below shows that no strike
    // reached it and not that it was protected.
    player->set_can_take_damage(true);
    EnemyNormal* monster = dummy(owner_at() + Vector2(4.0f, 0.0f));
    // The body stands between owner and monster, 2 px from each, so its strike area covers both
    // and the mask alone decides who is hurt.
    good->set_global_position(owner_at() + Vector2(2.0f, 0.0f));
    const int64_t before = health_of(player)->get_current_health();
    tree.step(120);
    // The monster's loss proves that strikes were made; without it the check on the owner would
    // pass for a body that stood idle.
    EXPECT_LT(health_of(monster)->get_current_health(), health_of(monster)->get_max_health());
    EXPECT_EQ(health_of(player)->get_current_health(), before);
}

// ------------------------------------------------------------------------------------------ the chase

TEST_F(TovrinTest, ARighteousBodyHuntsTheEnemyNearestItsOwnerAtNinetyFivePixelsASecond) {
    // The two ways of choosing disagree here: this monster is 120 px from the owner but 400 px
    // from the body, the other 300 px from the owner and 20 px from the body.
    EnemyNormal* near_owner = dummy(owner_at() + Vector2(-120.0f, 0.0f));
    EnemyNormal* near_body = dummy(owner_at() + Vector2(300.0f, 0.0f));
    Tovrin* t = body(Side::JUSTICE, owner_at() + Vector2(280.0f, 0.0f));
    const Vector2 start = t->get_global_position();
    // Sixty steps are one second, so the distance walked equals the speed in pixels per second,
    // here to the left.
    tree.step(60);
    EXPECT_EQ(t->get_target(), near_owner) << "nearest to the owner, not to the body";
    EXPECT_NE(t->get_target(), near_body);
    const Vector2 moved = t->get_global_position() - start;
    EXPECT_NEAR(moved.x, -Tovrin::MOVE_SPEED, 2.0);
    EXPECT_NEAR(moved.y, 0.0, 0.5);
    EXPECT_TRUE(t->get_sprite()->is_flipped_h()) << "it faces left, where it walks";

    // It reaches the monster and strikes it; the hits count as the owner's.
    const int64_t full = health_of(near_owner)->get_current_health();
    // About 305 px remain, a little over three seconds of walking, so five seconds leave time for
    // strikes as well.
    tree.step(300);
    EXPECT_LE(t->get_global_position().distance_to(near_owner->get_global_position()), Tovrin::ATTACK_RANGE);
    EXPECT_LT(health_of(near_owner)->get_current_health(), full);
    EXPECT_TRUE(near_owner->was_damaged_by_player());
    EXPECT_EQ(health_of(near_body)->get_current_health(), health_of(near_body)->get_max_health());
}

TEST_F(TovrinTest, ARighteousBodyWithNoEnemyWithin420PixelsOfItsOwnerStandsAtTheOwnersRightAndNeverStrikes) {
    // Just 10 px past the limit of 420.
    EnemyNormal* far = dummy(owner_at() + Vector2(430.0f, 0.0f));
    Tovrin* t = body(Side::JUSTICE, owner_at() + Vector2(-60.0f, 70.0f));
    bool struck = false;
    // Checked on every step, since a strike is on for a fraction of a second and would be missed
    // by a single look at the end.
    for (int i = 0; i < 180; ++i) {
        tree.step(1);
        struck = struck || t->is_hit_active() || t->get_hit_area()->is_switched_on();
    }
    EXPECT_EQ(t->get_target(), nullptr);
    const Vector2 rest = owner_at() + Vector2(Tovrin::FOLLOW_OFFSET_X, 0.0f);
    EXPECT_LE(t->get_global_position().distance_to(rest), Tovrin::FOLLOW_STAND_PX + 0.5);
    // The lower bound shows that it stops at the edge and does not walk on to the point itself.
    // One step is about 1.6 px, so it comes to rest less than 2 px inside the limit.
    EXPECT_GT(t->get_global_position().distance_to(rest), Tovrin::FOLLOW_STAND_PX - 2.0)
        << "it stops as soon as it is within 28 px";
    EXPECT_FALSE(struck);
    EXPECT_EQ(health_of(far)->get_current_health(), health_of(far)->get_max_health());

    // The owner walks on: the body follows and stands again.
    player->set_global_position(owner_at() + Vector2(0.0f, 150.0f));
    // Two and a half seconds allow about 237 px of walking, enough for the owner's 150 px move.
    tree.step(150);
    EXPECT_LE(t->get_global_position().distance_to(owner_at() + Vector2(Tovrin::FOLLOW_OFFSET_X, 0.0f)),
              Tovrin::FOLLOW_STAND_PX + 0.5);
}

TEST_F(TovrinTest, AnEvilBodyChasesItsOwnerAndLeavesTheMonstersAlone) {
    // The monster is 10 px from the body and the owner 200 px, so a body that went for whatever is
    // nearest would choose wrongly here.
    EnemyNormal* monster = dummy(owner_at() + Vector2(210.0f, 0.0f));
    Tovrin* t = body(Side::EVIL, owner_at() + Vector2(200.0f, 0.0f));
    tree.step(60);
    EXPECT_EQ(t->get_target(), player);
    // One second at 95 px/s leaves it 105 px to the right of the owner.
    EXPECT_NEAR(t->get_global_position().x, owner_at().x + 200.0f - float(Tovrin::MOVE_SPEED), 2.0f);
    EXPECT_TRUE(t->get_sprite()->is_flipped_h());
    // Needed from here on, as the body reaches the owner during the next two seconds and starts
    // striking.
    toughen_owner();
    tree.step(120);
    EXPECT_LE(t->get_global_position().distance_to(owner_at()), Tovrin::ATTACK_RANGE)
        << "it keeps up with its owner, who its strikes push away";
    EXPECT_EQ(health_of(monster)->get_current_health(), health_of(monster)->get_max_health());
}

// ------------------------------------------------------------------------------------------ the strike

TEST_F(TovrinTest, AnEvilBodyHitsItsOwnerAtOnceThenEveryHalfSecondForTheHitDamage) {
    toughen_owner();
    // Base damage 40 gives a hit damage of 22, and 20 px is near enough to strike without walking
    // first.
    Tovrin* t = body(Side::EVIL, owner_at() + Vector2(20.0f, 0.0f), melee_test::make_item(TovrinStaff::SCENE_PATH, 40));
    HealthComponent* hp = health_of(player);
    const int64_t full = hp->get_current_health();
    // One step is enough, so there is no wait before the first strike.
    tree.step(1);
    const int64_t first = full - hp->get_current_health();
    EXPECT_GE(first, 22 - 2) << "the hit damage 22 with its spread, at the strike's start";
    EXPECT_LE(first, 22 + 3);

    // The strike's area is on for 0.18 s of each strike.
    int on_frames = 0;
    // With the step above these make 26 steps, short of the second strike at 30, so only the first
    // strike's on time is counted: 0.18 s x 60 = 10.8 frames.
    for (int i = 0; i < 25; ++i) {
        tree.step(1);
        on_frames += t->get_hit_area()->is_switched_on() ? 1 : 0;
    }
    EXPECT_NEAR(on_frames, Tovrin::STRIKE_SEC * 60.0, 2.0) << "switched on and off at the ends of frames";

    const std::vector<int> drops = drops_over(hp, 180);
    ASSERT_EQ(drops.size(), 6u) << "one hit every 0.5 s over 3 s";
    for (size_t i = 1; i < drops.size(); ++i) {
        // Half a second is 30 steps; the one extra step allowed covers a wait that ends just after
        // a step's boundary.
        EXPECT_GE(drops[i] - drops[i - 1], 30) << "never sooner than 0.5 s";
        EXPECT_LE(drops[i] - drops[i - 1], 31);
    }
}

TEST_F(TovrinTest, ARighteousBodyStrikesAMonsterOnceEveryHalfSecond) {
    EnemyNormal* monster = dummy(owner_at() + Vector2(60.0f, 0.0f));
    // Puts the monster in the tree for a step before the body is placed by its global position.
    tree.step(1);
    // Starts 4 px from the monster, so no walking delays the first strike.
    Tovrin* t = body(Side::JUSTICE, monster->get_global_position() + Vector2(-4.0f, 0.0f));
    const std::vector<int> drops = drops_over(health_of(monster), 180);
    // Has to stop the test when it fails, because front() below must not be called on an empty
    // list. The lower limit also bounds the gaps, which are checked only for being too short.
    ASSERT_GE(drops.size(), 5u);
    ASSERT_LE(drops.size(), 6u);
    EXPECT_LE(drops.front(), 3) << "the first strike lands as soon as its area is on";
    for (size_t i = 1; i < drops.size(); ++i) EXPECT_GE(drops[i] - drops[i - 1], 30);
    EXPECT_TRUE(t->is_damageable());
}

// ------------------------------------------------------------------------------------------ the end

TEST_F(TovrinTest, ItEndsOnceWhenItsHealthRunsOutFinishIsCalledOrItsOwnerIsGone) {
    // The last two ways differ in timing: a queued owner lives until the end of its frame, while a
    // removed one is gone before the body takes another step.
    enum class End { HEALTH, FINISH, OWNER_QUEUED_FREE, OWNER_REMOVED_AND_FREED };
    struct Case {
        const char* name;
        End end;
    };
    for (const Case& c : {Case{"health runs out", End::HEALTH}, Case{"finish twice", End::FINISH},
                          Case{"owner queued for freeing", End::OWNER_QUEUED_FREE},
                          Case{"owner taken out of the level and freed at once", End::OWNER_REMOVED_AND_FREED}}) {
        SCOPED_TRACE(c.name);
        // The cases that free the owner leave `player` null, and the next case then needs a new
        // one. SetUp adds a second level to the same tree and points the fixture at it.
        if (player == nullptr) SetUp(); // a new level and owner
        Tovrin* t = body(Side::EVIL, owner_at() + Vector2(200.0f, 0.0f));
        // `t` must not be used once the body has been freed; the weak reference can still be asked
        // whether it is gone.
        const WeakRef<Tovrin> ref(t);
        int finished = 0;
        // Both flags start at the wrong answer, so they become right only if the signal really
        // comes and finds the body out of its group and not striking.
        bool enemy_at_end = true;
        bool hit_on_at_end = true;
        t->finished.connect([&] {
            ++finished;
            enemy_at_end = t->is_in_group(GameGroups::ENEMY);
            hit_on_at_end = t->is_hit_active();
        });
        tree.step(2);
        ASSERT_EQ(finished, 0);
        switch (c.end) {
        case End::HEALTH:
            // Takes 179 of 180, which shows that one remaining point keeps it alive.
            t->take_damage(Tovrin::EVIL_MAX_HEALTH - 1);
            EXPECT_EQ(finished, 0);
            EXPECT_EQ(t->get_health()->get_current_health(), 1);
            t->take_damage(0); // every hit takes at least 1
            EXPECT_FALSE(t->is_damageable());
            // The body has already ended, so this hit must not raise the signal a second time.
            t->take_damage(50);
            break;
        case End::FINISH:
            t->finish();
            t->finish();
            break;
        case End::OWNER_QUEUED_FREE:
            player->queue_free();
            // Cleared at once because the owner is freed in the step below; this also tells the
            // next case to build a new one.
            player = nullptr;
            tree.step(1);
            break;
        case End::OWNER_REMOVED_AND_FREED:
            level->remove_child(player);
            player = nullptr;
            break;
        }
        // Nobody tells the body that its owner has gone; it finds out in its own physics step, so
        // the signal cannot have come yet.
        if (c.end == End::OWNER_REMOVED_AND_FREED) {
            EXPECT_EQ(finished, 0) << "it ends at its next physics step";
        }
        tree.step(1);
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(enemy_at_end) << "it leaves the enemies as it ends";
        EXPECT_FALSE(hit_on_at_end);
        EXPECT_EQ(ref.get(), nullptr) << "freed at the end of the frame";
        // Further steps give a late second signal time to appear.
        tree.step(5);
        EXPECT_EQ(finished, 1);
    }
}

} // namespace
