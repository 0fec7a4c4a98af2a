// The status visuals by their names (burn, poison, thunder), the burning test that the health component
// reads for a burning boss, and the thorns burst: its damage rule, its radius, the mirror clone's half
// and the picture above the attacker.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/combat_test_support.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/effects/burn/lava_sword_weapon_burn.hpp"
#include "src/scenes/effects/burn_debuff/burn_debuff_vfx.hpp"
#include "src/scenes/effects/poison_debuff/poison_debuff_vfx.hpp"
#include "src/scenes/effects/thorns/thorns_effect_vfx.hpp"
#include "src/scenes/effects/thorns/thorns_sprite.hpp"
#include "src/scenes/effects/thunder/thunder_effect_vfx.hpp"
#include "src/scenes/entities/player/player.hpp"

namespace {

using combat_test::FakeFighter;

// Stands in for the mirror clone. The thorns burst gives a fighter that answers true here half the
// reflected damage, where a plain FakeFighter takes it in full.
class MirrorClone : public FakeFighter {
public:
    bool is_mirror_challenge() const override { return true; }
};

// A fresh scene per test: the tree owns the level and the level owns the fighters, so the raw
// pointers handed out stay valid until a node is freed or the World goes out of scope.
struct World {
    SceneTree tree;
    Node2D* level = nullptr;
    World() {
        level = tree.get_root()->make_child<Node2D>();
        level->set_name("Level");
        tree.step(1);
    }
    // Adds a fighter under the level and puts it in the enemy group. The group matters to the
    // thorns tests, because the burst picks its victims by group name.
    template <class T = FakeFighter>
    T* enemy_at(Vector2 at, int64_t health = 1000) {
        T* e = combat_test::add_fighter<T>(level, at, health, 4.0f);
        e->add_to_group(GameGroups::ENEMY);
        return e;
    }
    // Counts direct children only, so a visual inside a container of the host would not show up
    // here. Nodes already queued for deletion are skipped, since they stay in the child list until
    // they are really freed.
    int count_named(Node* under, const char* name) {
        int n = 0;
        for (Node* c : under->get_children())
            if (c->get_name() == name && !c->is_queued_for_deletion()) ++n;
        return n;
    }
};

TEST(StatusVisuals, EachNameIsAVisualOfItsOwnAndOnlyTheAffixAndDayBurnsCount) {
    World w;
    auto* host = w.enemy_at({0, 0});
    BurnDebuffVfx::attach(host, BurnDebuffVfx::AFFIX_BURN_NODE_NAME);
    // The second attach under the same name must find the first visual and leave it, so the count
    // below stays at 1.
    BurnDebuffVfx::attach(host, BurnDebuffVfx::AFFIX_BURN_NODE_NAME);
    EXPECT_EQ(w.count_named(host, BurnDebuffVfx::AFFIX_BURN_NODE_NAME), 1);
    BurnDebuffVfx::attach(host, LavaSwordWeaponBurn::VFX_NODE_NAME);
    EXPECT_EQ(w.count_named(host, LavaSwordWeaponBurn::VFX_NODE_NAME), 1);
    EXPECT_TRUE(BurnDebuffVfx::is_burning(host));
    BurnDebuffVfx::remove(host, BurnDebuffVfx::AFFIX_BURN_NODE_NAME);
    // A frame passes between the removal and the lookup, so the node need not vanish within the
    // call itself.
    w.tree.step(1);
    EXPECT_EQ(BurnDebuffVfx::find(host, BurnDebuffVfx::AFFIX_BURN_NODE_NAME), nullptr);
    EXPECT_NE(BurnDebuffVfx::find(host, LavaSwordWeaponBurn::VFX_NODE_NAME), nullptr);
    EXPECT_FALSE(BurnDebuffVfx::is_burning(host)); // a lava burn alone does not count
    BurnDebuffVfx::attach(host, "PlayerAffixBurnDebuff");
    EXPECT_FALSE(BurnDebuffVfx::is_burning(host));
    BurnDebuffVfx::attach(host, BurnDebuffVfx::DAY_BURN_NODE_NAME);
    // The lava burn and the player affix burn are still on the host and neither counts, so the
    // true answer can come only from the day burn just added.
    EXPECT_TRUE(BurnDebuffVfx::is_burning(host));
    // The burn scene is the flames with a light.
    Node* flames = BurnDebuffVfx::find(host, BurnDebuffVfx::DAY_BURN_NODE_NAME);
    ASSERT_NE(flames, nullptr);
    EXPECT_NE(flames->get_node_or_null("PointLight2D"), nullptr);

    // Poison the same way, under its own names.
    PoisonDebuffVfx::attach(host);
    PoisonDebuffVfx::attach(host);
    EXPECT_EQ(w.count_named(host, PoisonDebuffVfx::AFFIX_POISON_NODE_NAME), 1);
    PoisonDebuffVfx::remove(host, "BossPoisonDebuff"); // another name: nothing
    EXPECT_NE(PoisonDebuffVfx::find(host, PoisonDebuffVfx::AFFIX_POISON_NODE_NAME), nullptr);
    PoisonDebuffVfx::remove(host);
    w.tree.step(1);
    EXPECT_EQ(PoisonDebuffVfx::find(host, PoisonDebuffVfx::AFFIX_POISON_NODE_NAME), nullptr);

    // Invalid hosts pass silently.
    BurnDebuffVfx::attach(nullptr);
    EXPECT_FALSE(BurnDebuffVfx::is_burning(nullptr));
    EXPECT_EQ(ThunderEffectVfx::play(nullptr), nullptr);
}

TEST(StatusVisuals, AVisualGoesUnderTheVisualsAndOneMadeBeforeThemIsStillFound) {
    World w;
    auto* host = w.enemy_at({0, 0});
    BurnDebuffVfx::attach(host, BurnDebuffVfx::AFFIX_BURN_NODE_NAME); // no container yet: the host itself
    // The container arrives after the first burn, so that burn stays a direct child of the host.
    // The lookup therefore has to cover the host as well as the container, or the next attach
    // would add a duplicate.
    auto* visuals = host->make_child<Node2D>();
    visuals->set_name("Visuals");
    EXPECT_TRUE(BurnDebuffVfx::is_burning(host));
    BurnDebuffVfx::attach(host, BurnDebuffVfx::AFFIX_BURN_NODE_NAME);
    EXPECT_EQ(visuals->get_child_count(), 0); // found, so no second copy
    BurnDebuffVfx::attach(host, BurnDebuffVfx::DAY_BURN_NODE_NAME);
    EXPECT_NE(visuals->find_child(BurnDebuffVfx::DAY_BURN_NODE_NAME, false), nullptr);
}

TEST(StatusVisuals, ABurningBossHealsAtHalfOnlyFromTheBurnsThatCount) {
    struct Case {
        const char* visual;
        int64_t healed;
    };
    // Each visual is paired with the health gained from heal(10): 5 under a burn that counts, the
    // full 10 under the lava burn or with no visual at all.
    const Case cases[] = {{BurnDebuffVfx::AFFIX_BURN_NODE_NAME, 5},
                          {BurnDebuffVfx::DAY_BURN_NODE_NAME, 5},
                          {LavaSwordWeaponBurn::VFX_NODE_NAME, 10},
                          {nullptr, 10}};
    for (const Case& c : cases) {
        World w;
        auto* boss = w.enemy_at({0, 0}, 100);
        boss->set_is_boss(true);
        if (c.visual) BurnDebuffVfx::attach(boss, c.visual);
        // Starting at 50 of 100 leaves room for the full 10 points, so the results are 55 or 60
        // and the health cap cannot hide the difference.
        boss->health->set_current_health(50);
        boss->health->heal(10);
        EXPECT_EQ(boss->health->get_current_health(), 50 + c.healed) << (c.visual ? c.visual : "none");
    }
}

TEST(StatusVisuals, EveryThunderProcIsAStrikeOfItsOwnThatRemovesItself) {
    World w;
    auto* host = w.enemy_at({0, 0});
    Node* first = ThunderEffectVfx::play(host);
    Node* second = ThunderEffectVfx::play(host);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Unlike a repeated burn attach, a repeated play must not hand back the strike already
    // running.
    EXPECT_NE(first, second);
    auto* sprite = dynamic_cast<AnimatedSprite2D*>(first);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->is_playing());
    EXPECT_EQ(sprite->get_animation(), ThunderEffectVfx::ANIMATION);
    // The ids are taken while both strikes are alive. After the steps below the pointers may
    // dangle, and only an id can still be checked.
    const ObjectID a = first->get_instance_id(), b = second->get_instance_id();
    w.tree.step(60);
    EXPECT_FALSE(ObjectDB::is_valid(a));
    EXPECT_FALSE(ObjectDB::is_valid(b));
}

TEST(Thorns, TheReflectedDamageIsTheFlooredShareAndAtLeastOne) {
    struct Case {
        int64_t dealt;
        double ratio;
        int64_t reflected;
    };
    // The share is rounded down, 7 x 0.5 = 3.5 to 3, and a positive share below one is raised, 1 x
    // 0.3 = 0.3 to 1. That minimum does not apply to zero or negative damage, a zero ratio or NaN,
    // which all give 0. Doubling the largest int64_t has to stop at that limit, because converting
    // a double beyond the range is undefined.
    const Case cases[] = {{10, 2.0, 20},
                          {1, 0.3, 1},
                          {7, 0.5, 3},
                          {0, 2.0, 0},
                          {-5, 2.0, 0},
                          {10, 0.0, 0},
                          {10, std::numeric_limits<double>::quiet_NaN(), 0},
                          {std::numeric_limits<int64_t>::max(), 2.0, std::numeric_limits<int64_t>::max()}};
    for (const Case& c : cases)
        EXPECT_EQ(ThornsEffectVfx::compute_reflect_damage(c.dealt, c.ratio), c.reflected)
            << c.dealt << " x " << c.ratio;
}

// Distances run from the attacker at x = 100, not from the host. The fighter at 130 is exactly 30
// px away and is hit, the one at 131 is not.
TEST(Thorns, TheBurstHitsEveryLivingEnemyWithin30PxOfTheAttackersHurtArea) {
    World w;
    auto* host = w.enemy_at({-200, 0}); // any character may carry the picture
    auto* attacker = w.enemy_at({100, 0});
    auto* inside = w.enemy_at({130, 0});
    auto* outside = w.enemy_at({131, 0});
    auto* sleeping = w.enemy_at({110, 0});
    sleeping->damageable = false;
    auto* dead = w.enemy_at({90, 0});
    dead->health->set_current_health(0);
    auto* mirror = w.enemy_at<MirrorClone>({100, 10});
    // The three hits are the attacker, the one inside and the mirror clone. Each is due 10 x 2.0 =
    // 20, which the clone takes as 10.
    EXPECT_EQ(ThornsEffectVfx::apply_reflect_burst(host, 10, 2.0, attacker, GameGroups::ENEMY), 3);
    ASSERT_EQ(attacker->damage_taken.size(), 1u);
    EXPECT_EQ(attacker->damage_taken[0], 20);
    ASSERT_EQ(inside->damage_taken.size(), 1u);
    EXPECT_EQ(inside->damage_taken[0], 20);
    EXPECT_TRUE(outside->damage_taken.empty());
    EXPECT_TRUE(sleeping->damage_taken.empty());
    EXPECT_TRUE(dead->damage_taken.empty());
    ASSERT_EQ(mirror->damage_taken.size(), 1u);
    EXPECT_EQ(mirror->damage_taken[0], 10);

    // The mirror clone's half: 5 -> 2, and a reflected 1 -> 0, the call still made.
    mirror->damage_taken.clear();
    ThornsEffectVfx::apply_reflect_burst(host, 5, 1.0, mirror, GameGroups::ENEMY);
    // The minimum of one comes before the halving and is not applied again: 1 x 0.3 is raised to
    // 1, and half of that rounds down to 0.
    ThornsEffectVfx::apply_reflect_burst(host, 1, 0.3, mirror, GameGroups::ENEMY);
    EXPECT_EQ(mirror->damage_taken, (std::vector<int64_t>{2, 0}));
}

TEST(Thorns, ThePictureShowsAboveTheCentreAndNothingHappensWithoutAnAttackerOrATree) {
    World w;
    auto* host = w.enemy_at({0, 0});
    auto* attacker = w.enemy_at({40, 20});
    ThornsEffectVfx::apply_reflect_burst(host, 10, 2.0, attacker, GameGroups::ENEMY);
    ThornsSprite* picture = nullptr;
    // The picture is a child of the level beside the fighters, not of the attacker, so it is
    // searched for there.
    for (Node* c : w.level->get_children())
        if (auto* t = dynamic_cast<ThornsSprite*>(c)) picture = t;
    ASSERT_NE(picture, nullptr);
    EXPECT_NEAR(picture->get_global_position().x, 40.0f, 0.01f);
    // Y grows downward, so 53 px above the attacker's y of 20 is -33.
    EXPECT_NEAR(picture->get_global_position().y, 20.0f - 53.0f, 0.01f);
    EXPECT_EQ(picture->get_z_index(), ThornsEffectVfx::WORLD_Z_INDEX);
    EXPECT_NEAR(picture->get_scale().x, 0.58f, 1e-6f);
    EXPECT_TRUE(picture->is_playing());
    const ObjectID id = picture->get_instance_id();
    w.tree.step(60);
    EXPECT_FALSE(ObjectDB::is_valid(id)); // one play, then gone

    // A burn tick has no attacker; a freed attacker neither.
    EXPECT_EQ(ThornsEffectVfx::apply_reflect_burst(host, 10, 2.0, nullptr, GameGroups::ENEMY), 0);
    // Still the single hit from the first burst; the call without an attacker added none.
    EXPECT_TRUE(attacker->damage_taken.size() == 1u);
    // A host out of the tree.
    FakeFighter loose;
    EXPECT_EQ(ThornsEffectVfx::apply_reflect_burst(&loose, 10, 2.0, attacker, GameGroups::ENEMY), 0);
    // Another group: the picture, no damage.
    EXPECT_EQ(ThornsEffectVfx::apply_reflect_burst(host, 10, 2.0, attacker, "pet"), 0);
    EXPECT_EQ(attacker->damage_taken.size(), 1u);
}

TEST(Thorns, AgainstPlayersTheBurstHurtsThoseThatMayBeHurtWithHalfASecondOfGrace) {
    World w;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(Player::SCENE_PATH);
    // The typed pointer is taken before ownership moves to the level, and it stays usable because
    // the level keeps the node alive.
    auto* player = dynamic_cast<Player*>(made.get());
    ASSERT_NE(player, nullptr);
    player->set_position({0, 0});
    w.level->add_child(std::move(made));
    w.tree.step(1);
    auto* clone = w.enemy_at({0, -10});
    const int64_t before = player->health_component->get_current_health();
    EXPECT_EQ(ThornsEffectVfx::apply_reflect_burst(clone, 4, 2.0, player, GameGroups::PLAYER, clone), 1);
    // The reflected amount is 4 x 2.0 = 8, but the test asks just for a drop, so it does not
    // depend on how the player works out the final loss.
    EXPECT_LT(player->health_component->get_current_health(), before);
    EXPECT_FALSE(player->can_take_damage);
    // No frame runs between the two bursts, so the player is still in its grace time and is not
    // counted as hit.
    EXPECT_EQ(ThornsEffectVfx::apply_reflect_burst(clone, 4, 2.0, player, GameGroups::PLAYER, clone), 0);
}

} // namespace
