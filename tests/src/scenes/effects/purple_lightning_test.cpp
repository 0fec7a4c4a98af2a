// The purple lightning: a zap's six nearest targets within 200 px, its drawn bolts capped at six under one
// parent, its damage and affix calls per target that lost hit points, the zap base by stars, one zap per
// damaging weapon hit with no nested zaps, the skill's 13 zaps over its field, the pause and the refresh.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/combat_test_support.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/effects/lightning/chain_lightning_effect.hpp"
#include "src/scenes/effects/lightning/purple_lightning_field.hpp"
#include "src/scenes/tools/sword_scene/purple_lightning_sword.hpp"
#include "src/scenes/tools/tool_item_stats.hpp"

namespace {

using combat_test::FakeFighter;
using combat_test::FakePlayer;

// The player with the tool in hand.
class Wielder : public FakePlayer {
public:
    Node* tool = nullptr;
    Node* get_current_tool_node() const override { return tool; }
};

// The weapon affix service, counting the hits reported to it (it calls the wielded tool's hook).
class CountingEffects : public WeaponAffixEffects {
public:
    int reports = 0;
    void apply_player_weapon_hit_effects(Node* player, Node* target, int64_t dealt, bool exclusive,
                                         bool from_curse_formation) override {
        ++reports;
        WeaponAffixEffects::apply_player_weapon_hit_effects(player, target, dealt, exclusive, from_curse_formation);
    }
};

struct Arena {
    SceneTree tree;
    Node2D* level = nullptr;
    Wielder* player = nullptr;
    CountingEffects* effects = nullptr;
    Arena() {
        effects = tree.get_root()->make_child<CountingEffects>();
        level = tree.get_root()->make_child<Node2D>();
        player = level->make_child<Wielder>();
        tree.step(1);
    }
    FakeFighter* enemy_at(Vector2 at, int64_t health = 100000) {
        FakeFighter* e = combat_test::add_fighter<FakeFighter>(level, at, health, 4.0f);
        e->add_to_group(GameGroups::ENEMY);
        combat_test::hurt_of(e)->set_collision_layer(PhysicsLayers::ENEMY_HURT);
        return e;
    }
    PurpleLightningSword* hold(int64_t damage = 100, int64_t stars = 0) {
        auto item = std::make_shared<ItemDataTool>();
        item->name = "紫电剑";
        item->tool_scene_path = PurpleLightningSword::SCENE_PATH;
        item->template_item_path = "res://resources/tools/unique/紫电剑";
        item->base_damage = damage;
        item->star_level = stars;
        std::unique_ptr<Node> made = SceneRegistry::instantiate(PurpleLightningSword::SCENE_PATH);
        auto* sword = dynamic_cast<PurpleLightningSword*>(made.get());
        player->add_child(std::move(made));
        sword->setup(player, item);
        player->tool = sword;
        tree.step(1);
        return sword;
    }
    int bolts() { return ChainLightningEffect::count_under(level); }
};

TEST(PurpleLightning, AZapStrikesTheSixNearestWithin200PxAndTheEdgeCounts) {
    Arena a;
    std::vector<FakeFighter*> near;
    for (float d : {40.0f, 60.0f, 80.0f, 100.0f, 120.0f, 140.0f}) near.push_back(a.enemy_at({d, 0}));
    FakeFighter* seventh = a.enemy_at({0, 190});
    FakeFighter* beyond = a.enemy_at({0, -201});
    EXPECT_EQ(PurpleLightningField::zap(a.player, 30), 6);
    for (FakeFighter* e : near) {
        ASSERT_EQ(e->damage_taken.size(), 1u);
        EXPECT_EQ(e->damage_taken[0], 30);
    }
    EXPECT_TRUE(seventh->damage_taken.empty());
    EXPECT_TRUE(beyond->damage_taken.empty());
    // Alone, an enemy exactly 200 px away is struck.
    Arena b;
    FakeFighter* edge = b.enemy_at({0, 200});
    EXPECT_EQ(PurpleLightningField::zap(b.player, 30), 1);
    EXPECT_EQ(edge->damage_taken.size(), 1u);
}

TEST(PurpleLightning, TheChainRunsFromTheWielderThroughTheTargetsNearestFirst) {
    Arena a;
    a.enemy_at({100, 0});
    a.enemy_at({50, 0});
    PurpleLightningField::zap(a.player, 10);
    ChainLightningEffect* bolt = nullptr;
    for (Node* c : a.level->get_children())
        if (auto* b = dynamic_cast<ChainLightningEffect*>(c)) bolt = b;
    ASSERT_NE(bolt, nullptr);
    ASSERT_EQ(bolt->get_end_points().size(), 3u);
    EXPECT_NEAR(bolt->get_end_points()[1].x, 50.0f, 0.01f);
    EXPECT_NEAR(bolt->get_end_points()[2].x, 100.0f, 0.01f);
    ASSERT_EQ(bolt->get_bolts().size(), 2u);
    EXPECT_EQ(bolt->get_bolts()[0].size(), size_t(ChainLightningEffect::SEGMENTS + 1));
    for (const Vector2& p : bolt->get_bolts()[0]) EXPECT_LE(std::abs(p.y), ChainLightningEffect::JITTER);
    const ObjectID id = bolt->get_instance_id();
    a.tree.step(25); // 0.33 s
    EXPECT_FALSE(ObjectDB::is_valid(id));
}

TEST(PurpleLightning, NoSeventhBoltIsDrawnButItsTargetsAreStillStruck) {
    Arena a;
    FakeFighter* e = a.enemy_at({50, 0});
    for (int i = 0; i < 7; ++i) PurpleLightningField::zap(a.player, 10);
    EXPECT_EQ(a.bolts(), PurpleLightningField::MAX_ACTIVE_BOLTS);
    EXPECT_EQ(e->damage_taken.size(), 7u);
}

TEST(PurpleLightning, OnlyATargetThatLostHitPointsGivesLifestealAndAffixProcs) {
    Arena a;
    FakeFighter* hurt = a.enemy_at({30, 0});
    FakeFighter* shielded = a.enemy_at({60, 0});
    shielded->health = nullptr; // its hit points never drop
    a.player->flat_bonus = 5;
    PurpleLightningField::zap(a.player, 20);
    EXPECT_EQ(hurt->damage_taken, (std::vector<int64_t>{25})); // the wielder's outgoing roll
    EXPECT_EQ(a.player->lifesteals, (std::vector<int64_t>{25}));
    EXPECT_EQ(a.effects->reports, 1);
}

TEST(PurpleLightning, TheZapBaseIsHalfTheWeaponRaisedByStars) {
    // The weapon's damage is its effective damage, its stars included: base damages 100, 87 and 64 make
    // a weapon of 100 at 0, 1 and 3 stars; stars outside 0..3 are held to it.
    struct Case {
        int64_t base_damage;
        int64_t stars;
        int64_t zap;
    };
    const Case cases[] = {{100, 0, 50}, {87, 1, 67}, {64, 3, 100}, {64, 9, 100}, {100, -2, 50}, {1, 0, 1}};
    for (const Case& c : cases) {
        Arena a;
        PurpleLightningSword* sword = a.hold(c.base_damage, c.stars);
        EXPECT_EQ(sword->_get_purple_per_tick_base(), c.zap) << c.base_damage << " at " << c.stars;
    }
    // Two stars: a third more than half of the weapon's damage.
    Arena a;
    PurpleLightningSword* two = a.hold(75, 2);
    const int64_t weapon = ToolItemStats::effective_base_damage(*two->current_tool_data);
    EXPECT_EQ(two->_get_purple_per_tick_base(), int64_t(std::round(double(weapon) * 0.5 * (1.0 + 2.0 / 3.0))));
    PurpleLightningSword bare;
    EXPECT_EQ(bare._get_purple_per_tick_base(), 1);
    // Negative and huge weapons, and affix powers that are not numbers: the base stays at least 1 and
    // within int64; a power below 1 or not finite counts as 1.
    for (int64_t damage : {int64_t(-50), std::numeric_limits<int64_t>::max()}) {
        Arena h;
        const int64_t zap = h.hold(damage, 3)->_get_purple_per_tick_base();
        EXPECT_GE(zap, 1) << damage;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Arena ref;
    PurpleLightningSword* plain = ref.hold(100, 0);
    plain->current_tool_data->affix_id = "sharp";
    const int64_t at_one = plain->_get_purple_per_tick_base();
    for (double power : {nan, -4.0, 0.0}) {
        plain->current_tool_data->affix_power_mult = power;
        EXPECT_EQ(plain->_get_purple_per_tick_base(), at_one) << power;
    }
    plain->current_tool_data->affix_power_mult = inf;
    EXPECT_GE(plain->_get_purple_per_tick_base(), 1);
}

TEST(PurpleLightning, ThreeDamagingBladeHitsGiveThreeZapsAndNoneOfThemZapsAgain) {
    Arena a;
    PurpleLightningSword* sword = a.hold(100);
    std::vector<FakeFighter*> hit;
    for (float x : {20.0f, 24.0f, 28.0f}) hit.push_back(a.enemy_at({x, 0}));
    int zaps = 0;
    a.tree.node_added.connect([&](Node* n) { zaps += dynamic_cast<ChainLightningEffect*>(n) != nullptr ? 1 : 0; });
    for (FakeFighter* e : hit) ASSERT_TRUE(combat_test::hurt_of(e)->apply_hit_from(sword->get_hit_area()));
    EXPECT_EQ(zaps, 3);
    EXPECT_EQ(sword->get_field_zap_depth(), 0);
    // Each enemy: one blade hit and one strike of each of the three zaps.
    for (FakeFighter* e : hit) EXPECT_EQ(e->damage_taken.size(), 4u);
    // A hit that deals nothing reports nothing and zaps nothing.
    FakeFighter* ghost = a.enemy_at({200, 200});
    ghost->health = nullptr;
    combat_test::hurt_of(ghost)->apply_hit_from(sword->get_hit_area());
    EXPECT_EQ(zaps, 3);
}

TEST(PurpleLightning, TheSkillZapsOnceAndItsFieldTwelveTimesOverFiveSeconds) {
    Arena a;
    PurpleLightningSword* sword = a.hold(100);
    FakeFighter* e = a.enemy_at({50, 0});
    ASSERT_TRUE(sword->try_start_skill_burst());
    EXPECT_EQ(e->damage_taken.size(), 1u);
    auto* field = dynamic_cast<PurpleLightningField*>(a.player->find_child(PurpleLightningField::NODE_NAME, false));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->get_base(), 50);
    a.tree.step(6 * 60, 1.0 / 60.0);
    EXPECT_EQ(e->damage_taken.size(), 13u);
    EXPECT_EQ(a.player->find_child(PurpleLightningField::NODE_NAME, false), nullptr);
    // The skill strike never opens the blade.
    EXPECT_TRUE(sword->get_hit_window("skill").empty());
    EXPECT_EQ(sword->get_skill_shot_count(), 1);
}

TEST(PurpleLightning, APausedFieldWaitsAndASecondSkillRestartsTheOneField) {
    Arena a;
    FakeFighter* e = a.enemy_at({50, 0});
    PurpleLightningField* field = PurpleLightningField::spawn(a.player, 10);
    a.tree.step(60, 1.0 / 60.0); // 1 s: two zaps
    EXPECT_EQ(e->damage_taken.size(), 2u);
    a.tree.set_paused(true);
    a.tree.step(120, 1.0 / 60.0);
    EXPECT_EQ(e->damage_taken.size(), 2u);
    EXPECT_NEAR(field->get_elapsed(), 1.0, 0.02);
    a.tree.set_paused(false);
    EXPECT_EQ(PurpleLightningField::spawn(a.player, 40), field);
    EXPECT_EQ(field->get_base(), 40);
    EXPECT_DOUBLE_EQ(field->get_elapsed(), 0.0);
    int fields = 0;
    for (Node* c : a.player->get_children()) fields += dynamic_cast<PurpleLightningField*>(c) != nullptr ? 1 : 0;
    EXPECT_EQ(fields, 1);
    a.tree.step(6 * 60, 1.0 / 60.0);
    EXPECT_EQ(e->damage_taken.size(), 2u + 12u);
    EXPECT_EQ(e->damage_taken.back(), 40);
}

TEST(PurpleLightning, AHostileCloneZapsNothingAndAZapNeverStrikesItsWielder) {
    Arena a;
    PurpleLightningSword* sword = a.hold(100);
    a.player->add_to_group(GameGroups::RAID_DEFENDER);
    FakeFighter* e = a.enemy_at({50, 0});
    sword->on_weapon_hit(e, 10);
    EXPECT_TRUE(e->damage_taken.empty());
    // A wielder in the enemy group is never its own target.
    Arena b;
    FakeFighter* clone = b.enemy_at({0, 0});
    FakeFighter* other = b.enemy_at({30, 0});
    EXPECT_EQ(PurpleLightningField::zap(clone, 10), 1);
    EXPECT_TRUE(clone->damage_taken.empty());
    EXPECT_EQ(other->damage_taken.size(), 1u);
    // A wielder out of the tree gets nothing.
    FakePlayer loose;
    EXPECT_EQ(PurpleLightningField::zap(&loose, 10), 0);
    EXPECT_EQ(PurpleLightningField::spawn(&loose, 10), nullptr);
}

} // namespace
