// The fishing rod driven by its own "attack" timeline, held by a plain body (no player: it aims along the
// rod and fishes without bait): the hook window's edges, the bite wait by rarity and stars, dry casts,
// the snap, cancelling in each state, the swordfish, the double hook, and the grappling hook's pulls on an
// open level, in a dungeon room and in the sky realm, with a pull cut short that must not leave the holder
// inside a wall without its collision mask; the soul hook's lock, single strike and drag; the drawn line's
// throw arc, its landing and its eased reel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/line_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "engine/scene/timer.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/fishing/fishing_swordfish_service.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/resources/tools/special/enemy_spawn_catalog.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_sword_fish/enemy_sword_fish.hpp"
#include "src/scenes/entities/pick_up_object/pick_up.hpp"
#include "src/scenes/levels/dungeon_scenes/dungeon_room_links.hpp"
#include "src/scenes/levels/fishing_pond/fishing_pond.hpp"
#include "src/scenes/tools/fishing_rod_scene/fishing_rod.hpp"

namespace {

using State = FishingRod::LineState;

class TestRoom : public Node2D, public RoomWorldRectSource {
    QM_CLASS(TestRoom, Node2D)
public:
    Rect2 rect;
    Rect2 get_room_world_rect() const override { return rect; }
};

class FishingRodTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::use_virtual_clock(true);
        ItemTemplates::ensure_kinds_registered();
        level = tree.get_root()->make_child<Node2D>();
        level->set_name("Level");
        tree.set_current_scene(level);
        holder = level->make_child<CharacterBody2D>();
        holder->set_name("Holder");
        holder->set_collision_layer(PhysicsLayers::PLAYER_BODY);
        holder->set_collision_mask(PhysicsLayers::WALLS);
        holder->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(5.0f));
    }
    void TearDown() override {
        Time::use_virtual_clock(false);
        FishingSwordfishService::set_tier_override(0);
    }

    // A rod of `rarity` at `stars`, with `affix`, in the holder's hand pointing east.
    FishingRod* hold_rod(int64_t rarity = 0, int64_t stars = 0, const char* affix = "") {
        auto item = std::make_shared<ItemDataFishingRod>();
        item->rarity = rarity;
        item->star_level = stars;
        item->affix_id = affix;
        item->affix_power_mult = 1.0;
        rod = holder->make_child<FishingRod>();
        rod->set_rng(&rng);
        rod->setup(holder, item);
        tree.step(1);
        return rod;
    }
    void water(Rect2i cells) { FishingPond::add_layer(level, cells, false); }
    void wall(Rect2 r) {
        auto* body = level->make_child<StaticBody2D>();
        body->set_collision_layer(PhysicsLayers::WALLS);
        body->set_position(r.position + r.size * 0.5f);
        body->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(r.size));
    }
    // One whole swing.
    void swing() {
        rod->get_animation_player()->play(ToolScene::ANIM_ATTACK);
        for (int i = 0; i < 60 && rod->get_animation_player()->is_playing(); ++i) tree.step(1);
        tree.step(1);
    }
    // Steps until `done` or `frames` have passed; answers the frames taken, -1 when it never came.
    template <class F>
    int step_until(F done, int frames) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return i;
            tree.step(1);
        }
        return done() ? frames : -1;
    }
    int pickups() const { return int(tree.get_nodes_in_group(GameGroups::PICKUP).size()); }

    SceneTree tree;
    RandomNumberGenerator rng{77};
    Node2D* level = nullptr;
    CharacterBody2D* holder = nullptr;
    FishingRod* rod = nullptr;
};

TEST_F(FishingRodTest, TheHookWindowFollowsTheTimelineInBothKindsOfSwing) {
    hold_rod();
    AnimationPlayer* anim = rod->get_animation_player();
    struct Probe {
        double at;
        bool open;
    };
    const Probe probes[] = {{0.1, false},  {0.208, false},  {0.2084, true}, {0.3, true},
                            {0.486, true}, {0.4862, false}, {0.53, false}};
    for (int pass = 0; pass < 2; ++pass) { // a throw, then a reel
        for (const Probe& p : probes) {
            anim->play(ToolScene::ANIM_ATTACK);
            anim->seek(p.at, true);
            rod->_physics_process(1.0 / 60.0);
            EXPECT_EQ(rod->is_hook_window_open(), p.open) << "pass " << pass << " at " << p.at;
        }
        anim->stop();
        rod->_physics_process(1.0 / 60.0);
        EXPECT_FALSE(rod->is_hook_window_open());
        tree.step(1);
    }
}

TEST_F(FishingRodTest, TheBiteWaitShrinksWithStarsAndRarityAndADryHookNeverBites) {
    struct Case {
        int64_t rarity, stars;
        double lo, hi; // seconds until the bite
    };
    const Case cases[] = {
        {0, 0, 5.0, 10.0}, {4, 3, 5.0 / 3.0, 10.0 / 3.0}, {2, 1, 5.0 * 5 / 6 / 1.25, 10.0 * 5 / 6 / 1.25}};
    water(Rect2i({4, -4}, {16, 8})); // x 64..320
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rarity * 10 + c.stars);
        hold_rod(c.rarity, c.stars);
        swing();
        ASSERT_EQ(rod->get_line_state(), State::ANCHORED);
        ASSERT_TRUE(rod->is_anchor_in_water());
        const int frames = step_until([&] { return rod->is_fish_biting(); }, 60 * 11);
        ASSERT_GE(frames, 0);
        EXPECT_GE(frames / 60.0, c.lo - 0.05);
        EXPECT_LE(frames / 60.0, c.hi + 0.05);
        rod->queue_free();
        tree.step(1);
    }
    hold_rod(4, 3); // no water anywhere east of the holder now
    holder->set_position({0.0f, 200.0f});
    tree.step(1);
    swing();
    ASSERT_EQ(rod->get_line_state(), State::ANCHORED);
    EXPECT_FALSE(rod->is_anchor_in_water());
    EXPECT_EQ(step_until([&] { return rod->is_fish_biting(); }, 60 * 12), -1);
}

TEST_F(FishingRodTest, ReelingBeforeABiteComesBackEmptyAndWalkingAwaySnapsTheLine) {
    water(Rect2i({4, -4}, {16, 8}));
    hold_rod(4, 3);
    rod->set_swordfish_override(-1);
    swing();
    ASSERT_TRUE(rod->is_anchor_in_water());
    swing(); // reeled at once
    EXPECT_EQ(rod->get_line_state(), State::IDLE);
    EXPECT_EQ(pickups(), 0);

    swing();
    EXPECT_LT(rod->get_fish_wait_elapsed(), 0.1); // a new wait from zero
    ASSERT_GE(step_until([&] { return rod->is_fish_biting(); }, 60 * 4), 0);
    holder->set_position({-320.0f, 0.0f});
    tree.step(2);
    EXPECT_EQ(rod->get_line_state(), State::IDLE);
    EXPECT_FALSE(rod->is_fish_biting());
    EXPECT_FALSE(rod->get_line()->is_visible());
}

TEST_F(FishingRodTest, CancellingInEachState) {
    water(Rect2i({4, -4}, {16, 8}));
    hold_rod(4, 3);
    rod->cancel_attack(true); // IDLE stays IDLE
    tree.step(1);
    EXPECT_EQ(rod->get_line_state(), State::IDLE);

    rod->get_animation_player()->play(ToolScene::ANIM_ATTACK);
    tree.step(5);
    ASSERT_EQ(rod->get_line_state(), State::CASTING);
    rod->cancel_attack(true); // a cut throw clears the line
    tree.step(2);
    EXPECT_EQ(rod->get_line_state(), State::IDLE);

    swing();
    ASSERT_EQ(rod->get_line_state(), State::ANCHORED);
    rod->cancel_attack(true); // a resting line stays out
    tree.step(1);
    EXPECT_EQ(rod->get_line_state(), State::ANCHORED);

    ASSERT_GE(step_until([&] { return rod->is_fish_biting(); }, 60 * 4), 0);
    rod->get_animation_player()->play(ToolScene::ANIM_ATTACK);
    tree.step(5);
    ASSERT_EQ(rod->get_line_state(), State::RETRACTING);
    rod->cancel_attack(true); // a cut reel goes back to the resting line, bite and all
    tree.step(2);
    EXPECT_EQ(rod->get_line_state(), State::ANCHORED);
    EXPECT_TRUE(rod->is_fish_biting());
    EXPECT_TRUE(rod->get_cooldown_timer()->is_stopped());
}

// ---------------------------------------------------------------------------------- the drawn line

// The line as a throw arc from its first point to its last: 17 points on a half sine that bulges up the
// screen by 0.28 of the span, never less than 22 px nor more than 64 px. Answers the height it found.
double expect_throw_arc(const Line2D* line) {
    const std::vector<Vector2>& points = line->get_points();
    EXPECT_EQ(points.size(), 17u);
    if (points.size() != 17u) return 0.0;
    const Vector2 a = points.front(), b = points.back();
    const double height = std::clamp(double(a.distance_to(b)) * 0.28, 22.0, 64.0);
    Vector2 up = Vector2(-(b - a).y, (b - a).x).normalized();
    if (up.y > 0.0f) up = -up;
    for (size_t i = 0; i < points.size(); ++i) {
        const double t = double(i) / 16.0;
        const Vector2 on_arc = a + (b - a) * float(t) + up * float(std::sin(3.14159265358979 * t) * height);
        EXPECT_LT(points[i].distance_to(on_arc), 0.05f) << "point " << i << " of a span of " << a.distance_to(b);
    }
    return height;
}

TEST_F(FishingRodTest, AThrowArcsUpAsHighAsItsSpanAllowsAndALandedLineMeltsFromItsArcToStraight) {
    // The height rule at the spans where it turns: 22 px up to about 78.6 px, 0.28 of the span, 64 px from
    // about 228.6 px.
    struct Span {
        float length;
        double height;
    };
    for (const Span& c : {Span{50, 22}, Span{78, 22}, Span{100, 28}, Span{200, 56}, Span{228, 63.84}, Span{300, 64}})
        EXPECT_NEAR(FishingRod::arc_height({10, 10}, {10 + c.length, 10}), c.height, 1e-4) << c.length;

    // A throw east, looked at along its timeline: the line from the rod tip to the flying hook is such an
    // arc, low while the hook is near (the 22 px floor), then as high as its span.
    hold_rod();
    AnimationPlayer* anim = rod->get_animation_player();
    anim->play(ToolScene::ANIM_ATTACK);
    std::vector<double> heights;
    for (double at : {0.31, 0.36, 0.43}) {
        anim->seek(at, true);
        rod->_process(0.0);
        ASSERT_EQ(rod->get_line_state(), State::CASTING) << at;
        ASSERT_TRUE(rod->get_line()->is_visible()) << at;
        SCOPED_TRACE(at);
        heights.push_back(expect_throw_arc(rod->get_line()));
        EXPECT_LT(rod->get_line()->get_points()[8].y, rod->get_line()->get_points()[0].y)
            << "the arc does not bulge up";
    }
    EXPECT_DOUBLE_EQ(heights.front(), 22.0);
    EXPECT_GT(heights.back(), 22.0);

    // Where the hook lands the line keeps its throw arc at first, and after half a second it is straight.
    anim->stop();
    rod->_process(0.0);
    ASSERT_EQ(rod->get_line_state(), State::ANCHORED);
    expect_throw_arc(rod->get_line());
    tree.step(33);
    EXPECT_EQ(rod->get_line()->get_point_count(), 2) << "the line is not straight half a second after landing";
}

TEST_F(FishingRodTest, TheReelBringsTheHookInEasedInAndOut) {
    hold_rod();
    swing();
    ASSERT_EQ(rod->get_line_state(), State::ANCHORED);
    tree.step(40);
    const Vector2 anchor = rod->get_line()->get_points().back();
    // Along the reel's part of the timeline (0.139 s to 0.278 s) the hook's share of the way from where it
    // lay to the rod tip follows a cubic ease in and out: 4x^3 in the first half, 1 - (2 - 2x)^3 / 2 after.
    struct Probe {
        double x, share;
    };
    AnimationPlayer* anim = rod->get_animation_player();
    anim->play(ToolScene::ANIM_ATTACK);
    for (const Probe& c : {Probe{0.125, 0.0078125}, Probe{0.25, 0.0625}, Probe{0.5, 0.5}, Probe{0.75, 0.9375},
                           Probe{0.875, 0.9921875}}) {
        anim->seek(FishingRod::LINE_RETRACT_START +
                       c.x * (FishingRod::LINE_RETRACT_END - FishingRod::LINE_RETRACT_START),
                   true);
        rod->_process(0.0);
        ASSERT_EQ(rod->get_line_state(), State::RETRACTING);
        const Vector2 tip = rod->get_line()->get_points().front();
        const Vector2 hook = rod->get_line()->get_points().back();
        const Vector2 way = tip - anchor;
        ASSERT_GT(way.length(), 50.0f);
        EXPECT_NEAR((hook - anchor).dot(way) / way.length_squared(), c.share, 0.002) << "at " << c.x << " of the reel";
        EXPECT_LT((hook - (anchor + way * float(c.share))).length(), 0.5f) << "the hook left the line to the tip";
    }
}

TEST_F(FishingRodTest, AForcedSwordfishBiteIsAlwaysCaughtAndComesOutScaled) {
    water(Rect2i({4, -4}, {16, 8}));
    hold_rod(0, 0, "double_hook");
    FishingSwordfishService::set_tier_override(50);
    rod->set_swordfish_override(1);
    swing();
    ASSERT_GE(step_until([&] { return rod->is_fish_biting(); }, 60 * 11), 0);
    EXPECT_TRUE(rod->is_swordfish_encounter());
    EXPECT_EQ(rod->get_active_fish(), nullptr);
    swing();
    int swordfish = 0;
    for (Node* n : level->get_children())
        if (auto* fish = dynamic_cast<EnemySwordFish*>(n)) {
            ++swordfish;
            EXPECT_EQ(fish->dungeon_depth, 50);
        }
    EXPECT_EQ(swordfish, 1);
    EXPECT_EQ(pickups(), 0); // a double hook never doubles a swordfish
}

TEST_F(FishingRodTest, ACatchHopsOutBelowTheHolderAndADoubleHookGivesTwoFishOfTheirOwnSizes) {
    water(Rect2i({4, -4}, {16, 8}));
    hold_rod(4, 3, "double_hook");
    rod->set_swordfish_override(-1);
    bool doubled = false;
    for (int attempt = 0; attempt < 30 && !doubled; ++attempt) {
        swing();
        ASSERT_GE(step_until([&] { return rod->is_fish_biting(); }, 60 * 4), 0);
        const int before = pickups();
        swing();
        const int got = pickups() - before;
        ASSERT_LE(got, 2);
        if (got == 2) {
            doubled = true;
            std::vector<PickUp*> fish;
            for (Node* n : tree.get_nodes_in_group(GameGroups::PICKUP)) fish.push_back(static_cast<PickUp*>(n));
            const SlotRef& a = fish[fish.size() - 2]->get_slot_data();
            const SlotRef& b = fish[fish.size() - 1]->get_slot_data();
            ASSERT_TRUE(a && b && a->has_fish_stats() && b->has_fish_stats());
            EXPECT_EQ(a->get_item_data(), b->get_item_data());
            EXPECT_FALSE(a->fish_weight_kg == b->fish_weight_kg && a->fish_length_cm == b->fish_length_cm);
            // A holder that is no player: 8 px below it.
            EXPECT_NEAR(fish.back()->get_global_position().y, holder->get_global_position().y + 8.0f, 6.0f);
        }
    }
    EXPECT_TRUE(doubled);
}

TEST_F(FishingRodTest, AGrapplePullCrossesWallsOnAnOpenLevelAndStopsShortInADungeonRoom) {
    hold_rod(4, 0, "grappling_hook");
    wall(Rect2({60.0f, -30.0f}, {20.0f, 60.0f})); // across the throw
    swing();
    ASSERT_EQ(rod->get_line_state(), State::ANCHORED);
    const Vector2 hook = rod->get_line_anchor();
    ASSERT_GT(hook.x, 100.0f);
    const uint32_t mask = holder->get_collision_mask();
    rod->get_animation_player()->play(ToolScene::ANIM_ATTACK);
    tree.step(3);
    ASSERT_TRUE(rod->is_grapple_pull_active());
    EXPECT_EQ(holder->get_collision_mask(), 0u); // passing through
    for (int i = 0; i < 60 && rod->get_animation_player()->is_playing(); ++i) tree.step(1);
    tree.step(1);
    EXPECT_FALSE(rod->is_grapple_pull_active());
    EXPECT_EQ(holder->get_collision_mask(), mask);
    EXPECT_NEAR(holder->get_global_position().x, hook.x, 1.0f);

    // The same throw in a dungeon room stops at the wall.
    holder->set_global_position({0.0f, 0.0f});
    auto* room = level->make_child<TestRoom>();
    room->rect = Rect2({-200.0f, -100.0f}, {400.0f, 200.0f});
    room->add_to_group("dungeon_room");
    tree.step(1);
    swing();
    swing();
    EXPECT_LT(holder->get_global_position().x, 60.0f);
    EXPECT_EQ(holder->get_collision_mask(), mask);
}

TEST_F(FishingRodTest, InTheSkyRealmAPullThatWouldEndOffTheGroundIsRefused) {
    hold_rod(4, 0, "grappling_hook");
    auto* heaven = level->make_child<Node2D>();
    heaven->add_to_group(GameGroups::HEAVEN);
    TileMapLayer* ground = FishingPond::add_layer(heaven, Rect2i({-4, -4}, {6, 8}), false); // x -64..32
    ground->set_name("Ground");
    ground->remove_from_group("fishing_water");
    tree.step(1);
    swing();
    swing();
    EXPECT_NEAR(holder->get_global_position().x, 0.0f, 0.5f);
    EXPECT_FALSE(rod->is_grapple_pull_active());
}

TEST_F(FishingRodTest, APullCutShortLeavesTheHolderOutsideWallsWithItsMaskBack) {
    hold_rod(4, 0, "grappling_hook");
    wall(Rect2({50.0f, -30.0f}, {70.0f, 60.0f}));
    swing();
    ASSERT_GT(rod->get_line_anchor().x, 118.0f);
    const uint32_t mask = holder->get_collision_mask();
    rod->get_animation_player()->play(ToolScene::ANIM_ATTACK);
    tree.step(1);
    ASSERT_TRUE(rod->is_grapple_pull_active());
    // Half way through the reel the holder is inside the wall.
    rod->get_animation_player()->seek(0.19, true);
    tree.step(1);
    ASSERT_GT(holder->get_global_position().x, 55.0f);
    ASSERT_LT(holder->get_global_position().x, 115.0f);
    rod->cancel_attack(true); // hit mid-pull
    tree.step(1);
    EXPECT_FALSE(rod->is_grapple_pull_active());
    EXPECT_EQ(holder->get_collision_mask(), mask);
    const float x = holder->get_global_position().x;
    EXPECT_TRUE(x <= 50.0f - 5.0f + 0.5f || x >= 120.0f + 5.0f - 0.5f) << x;
    // The line went back to resting: the next reel is an ordinary one.
    EXPECT_EQ(rod->get_line_state(), State::ANCHORED);
}

} // namespace

namespace {

class SoulHookTest : public FishingRodTest {
protected:
    Enemy* monster(Vector2 at, bool boss = false) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(EnemySpawnCatalog::scene_for_id("zombie"));
        auto* enemy = dynamic_cast<Enemy*>(made.get());
        if (enemy == nullptr) return nullptr;
        enemy->set_position(at);
        enemy->aggro_range = 0.0;
        enemy->attack_range = 0.0;
        enemy->speed = 0;
        enemy->set_is_boss(boss);
        level->add_child(std::move(made));
        return enemy;
    }
    int64_t health(Enemy* e) { return e->health_component ? e->health_component->get_current_health() : -1; }
};

TEST_F(SoulHookTest, TheThrowLocksTheBestEnemyInFrontStrikesItOnceAndTheReelDragsIt) {
    hold_rod(0, 0, "soul_hook");
    Enemy* behind = monster({-60.0f, 0.0f}); // nearer, but behind: its distance + 160
    Enemy* ahead = monster({150.0f, 10.0f});
    Enemy* too_far = monster({400.0f, 0.0f});
    ASSERT_TRUE(behind && ahead && too_far);
    tree.step(30); // past the monsters' spawn
    const int64_t before = health(ahead);
    swing();
    ASSERT_EQ(rod->get_line_state(), State::ANCHORED);
    EXPECT_EQ(rod->get_soul_hook_lock_target(), ahead);
    EXPECT_FALSE(rod->is_anchor_in_water());
    const int64_t after_throw = health(ahead);
    EXPECT_LT(after_throw, before);
    tree.step(30);
    EXPECT_EQ(health(ahead), after_throw); // one strike per throw
    EXPECT_EQ(health(behind), health(too_far));

    swing(); // the reel drags it to 44 px in front of the holder
    EXPECT_NEAR(ahead->get_global_position().distance_to(holder->get_global_position()), 44.0f, 6.0f);
    EXPECT_EQ(rod->get_line_state(), State::IDLE);
}

TEST_F(SoulHookTest, ADragStopsAtAWallAndACutReelLetsABossGo) {
    hold_rod(0, 0, "soul_hook");
    Enemy* boss = monster({160.0f, 0.0f}, true);
    ASSERT_NE(boss, nullptr);
    wall(Rect2({110.0f, -40.0f}, {10.0f, 80.0f}));
    tree.step(30);
    swing();
    ASSERT_EQ(rod->get_soul_hook_lock_target(), boss);
    rod->get_animation_player()->play(ToolScene::ANIM_ATTACK);
    tree.step(3);
    ASSERT_TRUE(rod->is_soul_hook_pull_active());
    rod->cancel_attack(true); // hit during the drag: the boss is no longer held
    tree.step(1);
    EXPECT_FALSE(rod->is_soul_hook_pull_active());
    EXPECT_FALSE(boss->is_movement_locked());
    swing(); // reel again: the body stops at the wall
    EXPECT_GT(boss->get_global_position().x, 120.0f);
}

} // namespace

namespace {

HealthComponent* health_of(Enemy* e) {
    return e->health_component ? e->health_component
                               : dynamic_cast<HealthComponent*>(e->find_child("HealthComponent", false));
}

TEST_F(FishingRodTest, SwordfishSpawnsAreScaledAndASceneOfAnotherClassGivesNone) {
    FishingSwordfishService::set_tier_override(1);
    std::unique_ptr<Node> plain_made = SceneRegistry::instantiate(FishingSwordfishService::ENEMY_SCENE);
    auto* plain = dynamic_cast<Enemy*>(plain_made.get());
    ASSERT_NE(plain, nullptr);
    const int64_t scene_health = health_of(plain)->get_max_health();
    const int64_t scene_damage = plain->attack_damage;

    Enemy* fish = FishingSwordfishService::spawn_at({40.0f, 0.0f}, level);
    ASSERT_NE(fish, nullptr);
    EXPECT_EQ(health_of(fish)->get_max_health(), scene_health); // tier 1 keeps the scene's values
    EXPECT_EQ(fish->attack_damage, scene_damage);
    EXPECT_EQ(fish->get_z_index(), 1);
    Enemy* lava = FishingLavaSwordfishService::spawn_at({80.0f, 0.0f}, level);
    ASSERT_NE(lava, nullptr);
    EXPECT_FLOAT_EQ(lava->get_scale().x, 1.3f);
    std::unique_ptr<Node> lava_plain_made = SceneRegistry::instantiate(FishingLavaSwordfishService::ENEMY_SCENE);
    auto* lava_plain = dynamic_cast<Enemy*>(lava_plain_made.get());
    ASSERT_NE(lava_plain, nullptr);
    EXPECT_EQ(health_of(lava)->get_max_health(), health_of(lava_plain)->get_max_health() * 10);
    EXPECT_EQ(lava->attack_damage, lava_plain->attack_damage * 5);
    EXPECT_EQ(FishingSwordfishService::spawn_at({0, 0}, nullptr), nullptr);

    // A scene that makes something else: none, and nothing is left in the level.
    const int children = level->get_child_count();
    SceneRegistry::register_scene(FishingSwordfishService::ENEMY_SCENE, [] { return std::make_unique<Node2D>(); });
    EXPECT_EQ(FishingSwordfishService::spawn_at({0, 0}, level), nullptr);
    tree.step(1);
    EXPECT_EQ(level->get_child_count(), children);
    SceneRegistry::register_scene(FishingSwordfishService::ENEMY_SCENE,
                                  [] { return std::make_unique<EnemySwordFish>(); });
}

} // namespace
