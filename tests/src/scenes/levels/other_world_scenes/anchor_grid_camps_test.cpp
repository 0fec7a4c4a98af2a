// The anchor grid with the camp spawners, the camps and the enemy cullers.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "endless_world_test_support.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/components/health_component.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/other_world_enemy_util.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_camp.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_camp_spawner.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_deep_enemy_culler.hpp"
#include "src/scenes/levels/other_world_scenes/anchor_grid_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_camp.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_camp_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_streamer_base.hpp"
#include "src/scenes/levels/other_world_scenes/world_enemy_culler.hpp"

using namespace endless_test;

namespace {

// Bosses in these tests are made from this scene too; add_enemy only raises the boss flag on it.
constexpr const char* NORMAL = "res://scenes/entities/enemies/enemy_normal/enemy_normal";

// An anchor is the cell rounded down to a multiple of the stride, towards minus infinity and not
// towards zero: with stride 16, -1 goes to -16 and -17 to -32, where plain integer division would
// give 0 and -16. A stride of 0 acts like 1 and leaves (3, 3) where it is.
TEST(AnchorGrid, AnchorsAndKeysOfCells) {
    struct Case {
        Vector2i cell;
        int stride;
        Vector2i anchor;
        const char* key;
    } cases[] = {
        {{-1, -17}, 16, {-16, -32}, "-16,-32"}, {{0, 0}, 16, {0, 0}, "0,0"},        {{31, 15}, 16, {16, 0}, "16,0"},
        {{-96, 5}, 96, {-96, 0}, "-96,0"},      {{47, -48}, 48, {0, -48}, "0,-48"}, {{3, 3}, 0, {3, 3}, "3,3"},
    };
    for (const Case& c : cases) {
        const Vector2i a = AnchorGridSpawner::anchor_of(c.cell, c.stride);
        EXPECT_EQ(a, c.anchor) << c.key;
        EXPECT_EQ(AnchorGridSpawner::key_text(a), c.key);
        Vector2i back;
        // A key has to survive the round trip from anchor to text and back, and blanks around the
        // text are tolerated.
        ASSERT_TRUE(AnchorGridSpawner::parse_key(std::string(" ") + c.key + " ", back)) << c.key;
        EXPECT_EQ(back, a);
    }
    Vector2i ignored;
    // Refused are empty text, one number, three numbers, letters, a wrong separator and a number
    // beyond the range of a 32-bit int.
    for (const char* bad : {"", "12", "1,2,3", "a,b", "1;2", "99999999999,1"})
        EXPECT_FALSE(AnchorGridSpawner::parse_key(bad, ignored)) << bad;
    EXPECT_EQ(AnchorGridSpawner::anchor_seed({5, 6}, 100, 909), AnchorGridSpawner::anchor_seed({5, 6}, 100, 909));
    EXPECT_NE(AnchorGridSpawner::anchor_seed({5, 6}, 100, 909), AnchorGridSpawner::anchor_seed({5, 6}, 101, 909));
    // The largest int64 leaves no headroom for a sum, so this checks that the mixing still ends in
    // a value that is not negative.
    EXPECT_GE(AnchorGridSpawner::anchor_seed({-5, 6}, INT64_MAX, 909), 0);
}

// Adds a level with an enemies root, a camps root and a player to the headless world. The register
// of living boss types is reached through static calls and outlives a test, so it is emptied both
// before and after each one; a boss left in it would keep its type from being picked in the next
// test.
class Camps : public EndlessWorld {
protected:
    Node2D* level = nullptr;
    Node2D* enemies = nullptr;
    Node2D* camps = nullptr;
    TestPlayer* player = nullptr;
    void SetUp() override {
        EndlessWorld::SetUp();
        level = tree->get_root()->make_child<Node2D>();
        enemies = level->make_child<Node2D>();
        enemies->set_name("Enemies");
        camps = level->make_child<Node2D>();
        player = level->make_child<TestPlayer>();
        OtherWorldEnemyUtil::reset_active_bosses();
    }
    void TearDown() override {
        OtherWorldEnemyUtil::reset_active_bosses();
        EndlessWorld::TearDown();
    }
    // The raw pointer is taken before the move and stays valid, since only the ownership passes to
    // the tree. The boss flag is set before the enemy enters; the global position comes after,
    // when the node has parents to resolve it against.
    Enemy* add_enemy(Vector2 at, bool boss = false) {
        auto made = SceneRegistry::instantiate(NORMAL);
        auto* e = dynamic_cast<Enemy*>(made.get());
        e->set_is_boss(boss);
        enemies->add_child(std::move(made));
        e->set_global_position(at);
        return e;
    }
    // Deals exactly the health that is left, so the enemy dies through its health component and
    // its camp hears of a death. WorldEnemyCuller::remove_enemy is the counterpart that takes an
    // enemy away without one.
    static void kill(Enemy* e) {
        auto* h = dynamic_cast<HealthComponent*>(e->get_node_or_null(HealthComponent::NODE_NAME));
        ASSERT_NE(h, nullptr);
        h->take_true_damage(h->get_current_health(), false);
    }
};

// Nine enemies come in batches of at most four: four ordinary ones inside setup, the last three
// and the first boss on the next frame, the second boss on the frame after, so the count reads 4,
// 8, 9.
TEST_F(Camps, SevenOrdinaryAndTwoBossesComeOverThreeFramesInOrder) {
    auto* camp = camps->make_child<JungleCamp>();
    RandomNumberGenerator g(4242);
    camp->setup("48,16", {400, 300}, 1, 5, true, 1, g, enemies, nullptr);
    EXPECT_EQ(camp->get_spawn_depth(), 5);
    EXPECT_EQ(camp->get_spawned_count(), 4);
    tree->step(1);
    EXPECT_EQ(camp->get_spawned_count(), 8);
    tree->step(1);
    EXPECT_EQ(camp->get_spawned_count(), 9);
    const std::vector<Enemy*> live = camp->get_live_enemies();
    ASSERT_EQ(live.size(), 9u);
    for (size_t i = 0; i < 7; ++i) EXPECT_FALSE(live[i]->is_boss()) << i;
    EXPECT_TRUE(live[7]->is_boss());
    EXPECT_TRUE(live[8]->is_boss());
    for (Enemy* e : live) {
        EXPECT_LE(std::abs(e->get_global_position().x - 400.0f), 48.0f);
        EXPECT_LE(std::abs(e->get_global_position().y - 300.0f), 40.0f);
        // The mark is the camp's instance id, which tells these enemies from those of the second
        // camp below, set up with the same key.
        EXPECT_EQ(e->get_meta("deep_jungle_camp").as_object_id(), camp->get_instance_id());
    }

    // The same generator seed: the same kinds at the same places.
    auto* again = camps->make_child<JungleCamp>();
    // A new generator is needed because g has already been drawn from and would go on with other
    // numbers.
    RandomNumberGenerator g2(4242);
    again->setup("48,16", {400, 300}, 1, 5, true, 1, g2, enemies, nullptr);
    tree->step(3);
    const std::vector<Enemy*> second = again->get_live_enemies();
    ASSERT_EQ(second.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(second[i]->get_class(), live[i]->get_class()) << i;
        // Exact equality also needs every enemy to have stayed where it spawned, as the first set
        // has lived through more frames than the second.
        EXPECT_EQ(second[i]->get_global_position(), live[i]->get_global_position()) << i;
    }
}

// The rows fit a depth of day - 1 + tier, at least 1, and 2 + tier ordinary enemies, at most 7.
// Day 10 with tier 3 gives depth 12 and 5 enemies; day 1 with tier 9 gives depth 9 and 7 enemies,
// not 11; day 0 with tier 0 is lifted from -1 to 1.
TEST_F(Camps, DepthAndCountsByTierAndDay) {
    struct Case {
        int64_t day, tier, depth, normals;
    } cases[] = {{1, 0, 1, 2}, {1, 5, 5, 7}, {10, 3, 12, 5}, {1, 9, 9, 7}, {0, 0, 1, 2}};
    for (const Case& c : cases) {
        auto* camp = camps->make_child<JungleCamp>();
        RandomNumberGenerator g(1);
        camp->setup("0,0", {}, c.day, c.tier, false, 0, g, nullptr, nullptr);
        EXPECT_EQ(camp->get_spawn_depth(), c.depth) << c.day << "/" << c.tier;
        // Without an enemies root nothing spawns, and the first batch is used up all the same.
        EXPECT_EQ(camp->get_pending_normals(), std::max<int64_t>(0, c.normals - 4)) << c.day << "/" << c.tier;
        EXPECT_EQ(camp->get_spawned_count(), 0);
    }
    // In this world the depth is 120 plus the tier and no day enters it: tier 7 gives 127.
    for (auto [tier, skulls, depth] : {std::tuple{0, 2, 120}, std::tuple{4, 3, 124}, std::tuple{7, 4, 127}}) {
        auto* camp = camps->make_child<OtherWorldCamp>();
        RandomNumberGenerator g(1);
        camp->setup("0,0", {}, tier, false, 0, g, nullptr, nullptr);
        EXPECT_EQ(camp->get_pending_normals(), 0) << "2 to 4 skulls, all in the first batch";
        EXPECT_EQ(OtherWorldEnemyUtil::normal_count_for_tier(tier), skulls);
        EXPECT_EQ(camp->get_spawn_depth(), depth);
    }
}

// A camp is cleared when its enemies have died, not when they are merely gone. The first camp
// loses both to kills and its key is recorded; the second loses one to the culler, so the death of
// the other records nothing.
TEST_F(Camps, TheLastDeathRecordsTheCampOnceAndACulledEnemyKeepsItUncleared) {
    auto* camp = camps->make_child<JungleCamp>();
    RandomNumberGenerator g(7);
    camp->setup("16,-32", {100, 100}, 1, 0, false, 0, g, enemies, nullptr);
    // Tier 0 gives two ordinary enemies, which fit in the first batch, so no frame has to pass
    // before they are counted.
    ASSERT_EQ(camp->get_spawned_count(), 2);
    std::vector<Enemy*> live = camp->get_live_enemies();
    kill(live[0]);
    EXPECT_FALSE(camp->is_cleared());
    kill(live[1]);
    EXPECT_TRUE(camp->is_cleared());
    EXPECT_EQ(manager->get_region_cleared_camps(PlayerManager::Region::DEEP_JUNGLE),
              std::vector<std::string>{"16,-32"});

    auto* other = camps->make_child<OtherWorldCamp>();
    RandomNumberGenerator g2(7);
    other->setup("32,0", {500, 100}, 0, false, 0, g2, enemies, nullptr);
    live = other->get_live_enemies();
    ASSERT_EQ(live.size(), 2u);
    WorldEnemyCuller::remove_enemy(live[0]);
    kill(live[1]);
    EXPECT_FALSE(other->is_cleared());
    EXPECT_TRUE(manager->get_region_cleared_camps(PlayerManager::Region::OTHER_WORLD).empty());
}

// A boss type may live only once at a time. With three types registered the camp finds none free
// and keeps just its four ordinary enemies; with two registered the next camp has to take the
// third.
TEST_F(Camps, OtherWorldBossesTakeFreeTypesAndACulledOneFreesItsType) {
    OtherWorldEnemyUtil::register_active_boss("boss_skull_king");
    OtherWorldEnemyUtil::register_active_boss("boss_hell_cat");
    OtherWorldEnemyUtil::register_active_boss("boss_cursed_spirit");
    auto* camp = camps->make_child<OtherWorldCamp>();
    RandomNumberGenerator g(3);
    camp->setup("64,64", {300, 300}, 8, true, 0, g, enemies, nullptr);
    tree->step(2);
    EXPECT_EQ(camp->get_spawned_count(), 4) << "every type alive: the boss is dropped";
    // Emptied and refilled with two names, so that boss_hell_cat is the one type left to choose.
    OtherWorldEnemyUtil::reset_active_bosses();
    OtherWorldEnemyUtil::register_active_boss("boss_skull_king");
    OtherWorldEnemyUtil::register_active_boss("boss_cursed_spirit");
    auto* second = camps->make_child<OtherWorldCamp>();
    RandomNumberGenerator g2(3);
    second->setup("80,64", {320, 300}, 8, true, 0, g2, enemies, nullptr);
    tree->step(2);
    Enemy* boss = nullptr;
    for (Enemy* e : second->get_live_enemies())
        if (e->is_boss()) boss = e;
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->get_meta(OtherWorldCamp::BOSS_TYPE_META).as_string(), "boss_hell_cat");
    EXPECT_EQ(boss->dungeon_depth, OtherWorldCamp::depth_for_tier(8));
    EXPECT_EQ(OtherWorldEnemyUtil::active_boss_count("boss_hell_cat"), 1);
    // The id is kept because the pointer must not be used once the boss has been freed.
    const ObjectID boss_id = boss->get_instance_id();
    WorldEnemyCuller::remove_enemy(boss);
    // Checked before the next step: the type has to be free as soon as remove_enemy returns, not
    // when the node is finally freed.
    EXPECT_EQ(OtherWorldEnemyUtil::active_boss_count("boss_hell_cat"), 0);
    tree->step(1);
    EXPECT_FALSE(is_instance_valid(boss_id)) << "culled: freed without dying";
}

// Picking must not register the type, or the draws would run out of free ones after a few rounds.
// The weights fit 3 : 1 : 1; with the first type alive the other two share equally, 1 : 1. At
// 5,000 draws the standard deviation of a share is about 0.007, so the tolerance of 0.03 is more
// than four of them.
TEST(OtherWorldBossPick, ThreeInFiveSkullKingsAndHalvesWhenHeLives) {
    OtherWorldEnemyUtil::reset_active_bosses();
    RandomNumberGenerator g(99);
    std::map<std::string, int> seen;
    const int n = 5000;
    for (int i = 0; i < n; ++i) ++seen[OtherWorldEnemyUtil::pick_boss_type(120, g).type_id];
    EXPECT_NEAR(seen["boss_skull_king"] / double(n), 0.6, 0.03);
    EXPECT_NEAR(seen["boss_hell_cat"] / double(n), 0.2, 0.03);
    OtherWorldEnemyUtil::register_active_boss("boss_skull_king");
    seen.clear();
    for (int i = 0; i < n; ++i) ++seen[OtherWorldEnemyUtil::pick_boss_type(120, g).type_id];
    EXPECT_EQ(seen["boss_skull_king"], 0);
    EXPECT_NEAR(seen["boss_hell_cat"] / double(n), 0.5, 0.03);
    EXPECT_NEAR(seen["boss_cursed_spirit"] / double(n), 0.5, 0.03);
    OtherWorldEnemyUtil::unregister_active_boss("boss_eye"); // not alive: nothing changes
    EXPECT_EQ(OtherWorldEnemyUtil::active_boss_count("boss_skull_king"), 1);
    OtherWorldEnemyUtil::reset_active_bosses();
}

// Distance is applied first, then the head count. The ordinary enemy at 500.5 px goes for
// distance, which leaves 40 ordinary ones and 6 bosses; these are trimmed to 35 and 3. So the
// ordinary ones at 360 to 400 px go, and the bosses at 500, 100 and 80 px.
TEST_F(Camps, CullerTrimsTheFarthestAndRemovesBeyondItsDistance) {
    auto* culler = level->make_child<JungleDeepEnemyCuller>();
    culler->setup(enemies, player);
    EXPECT_EQ(JungleDeepEnemyCuller::active(), culler);
    // Ids, not pointers: the culled ones are freed.
    std::vector<ObjectID> normals;
    for (int i = 0; i < 40; ++i) normals.push_back(add_enemy({float(10 + i * 10), 0.0f})->get_instance_id());
    for (int i = 0; i < 5; ++i) add_enemy({0.0f, float(20 + i * 20)}, true);
    const ObjectID at_edge = add_enemy({0.0f, -500.0f}, true)->get_instance_id();
    const ObjectID beyond = add_enemy({0.0f, -500.5f})->get_instance_id();
    // The pass is called directly, so the test does not wait for the culler's own timing; the step
    // after it lets the removed enemies be freed.
    culler->run_pass();
    tree->step(1);
    EXPECT_FALSE(is_instance_valid(beyond));
    int normal_left = 0, boss_left = 0;
    // An enemy queued for deletion may still be listed as a child, so it is left out of the count.
    for (Node* c : enemies->get_children())
        if (auto* e = dynamic_cast<Enemy*>(c); e && !e->is_queued_for_deletion())
            (e->is_boss() ? boss_left : normal_left)++;
    EXPECT_EQ(normal_left, 35);
    EXPECT_EQ(boss_left, 3);
    // The five farthest ordinary ones went, the nearest stay; the boss at exactly 500 px went as the
    // farthest boss, not for its distance.
    for (int i = 0; i < 35; ++i) EXPECT_TRUE(is_instance_valid(normals[size_t(i)])) << i;
    for (int i = 35; i < 40; ++i) EXPECT_FALSE(is_instance_valid(normals[size_t(i)])) << i;
    EXPECT_FALSE(is_instance_valid(at_edge));
    // The owner that remove_child returns is dropped here, which destroys the culler; active()
    // must not go on pointing at it.
    level->remove_child(culler);
    EXPECT_EQ(JungleDeepEnemyCuller::active(), nullptr);
}

// The limit is inclusive: 900 px stays and 900.5 px goes. Both values are exact in a float, so
// rounding cannot blur the comparison.
TEST_F(Camps, AnEnemyExactlyAtTheCullDistanceStays) {
    auto* culler = level->make_child<OtherWorldEnemyCuller>();
    culler->setup(enemies, player);
    const ObjectID at = add_enemy({900.0f, 0.0f})->get_instance_id();
    const ObjectID past = add_enemy({900.5f, 0.0f})->get_instance_id();
    culler->run_pass();
    tree->step(1);
    EXPECT_TRUE(is_instance_valid(at));
    EXPECT_FALSE(is_instance_valid(past));
}

// ---------------------------------------------------------------- camp spawners

class CampSpawners : public Camps {
protected:
    FakeChunkWorld* world = nullptr;
    TileMapLayer* ground = nullptr;
    JungleCampSpawner* spawner = nullptr;
    void SetUp() override {
        Camps::SetUp();
        ground = level->make_child<TileMapLayer>();
        world = level->make_child<FakeChunkWorld>();
        // The world knows the player by id before the spawner is set up, so there is a position to
        // measure from at the first evaluation.
        world->player = player->get_instance_id();
        spawner = level->make_child<JungleCampSpawner>();
        spawner->camp_noise_threshold = -1.0; // every anchor passes the noise
        // More than the 2,025 chunks of the widest square loaded below, so this budget does not
        // spread the evaluation over frames and the tests can reason about single steps.
        spawner->camps_per_frame = 5000;
        spawner->setup(world, camps, enemies, nullptr, ground, 1, 0);
        spawner->apply_world_seed(world->seed);
    }
    // Null has two meanings: the anchor is not spawned, or it is spawned without a node, as a
    // cleared camp is. Ask is_spawned as well to tell them apart.
    Node* camp_at(Vector2i anchor) { return spawner->get_spawned_node(anchor); }
};

TEST_F(CampSpawners, NearAnchorsBecomeCampsFarOnesWaitAndTheCentreStaysEmpty) {
    world->load_square({0, 0}, 3);
    // Pixel (264, 8) is the centre of cell (16, 0), so the player stands right on that anchor.
    // Anchor (48, 48) is then about 920 px away and has to wait as dormant.
    player->set_global_position({float(16 * 16 + 8), 8.0f});
    tree->step(1);
    EXPECT_EQ(camp_at({0, 0}), nullptr) << "the centre never has a camp";
    ASSERT_NE(camp_at({16, 0}), nullptr);
    EXPECT_EQ(camp_at({16, 0})->get_name(), "Camp_16,0");
    EXPECT_TRUE(spawner->is_dormant({48, 48}));
    // Walking to a dormant camp wakes it and its neighbours within the radius, one a frame.
    player->set_global_position({48 * 16 + 8, 48 * 16 + 8});
    const size_t before = spawner->spawned_count();
    tree->step(1);
    EXPECT_EQ(spawner->spawned_count(), before + 1) << "one dormant camp wakes a frame";
    // Neighbours may be woken before the camp under the player, hence several frames before it is
    // looked for.
    tree->step(12);
    EXPECT_NE(camp_at({48, 48}), nullptr);
    EXPECT_FALSE(spawner->is_dormant({48, 48}));
    // A cleared camp in the profile is done at its first evaluation, after a new set-up.
    manager->mark_region_camp_cleared(PlayerManager::Region::DEEP_JUNGLE, "32,32");
    spawner->shutdown();
    EXPECT_EQ(spawner->spawned_count(), 0u);
    spawner->setup(world, camps, enemies, nullptr, ground, 1, 0);
    // The chunks are already loaded and send no second signal, so after the new set-up they have
    // to be gone through by this call.
    spawner->scan_loaded_chunks();
    tree->step(1);
    // The cleared camp takes its place in the spawned set without a node, so its anchor counts as
    // dealt with.
    EXPECT_TRUE(spawner->is_spawned({32, 32}));
    EXPECT_EQ(camp_at({32, 32}), nullptr);
}

// Bad settings are corrected when read, not refused when set: strides of 0 and -16 are used as 1,
// a NaN tier stride as 28 and a negative top tier as 0.
TEST(CampSpawnerSettings, AreHeldToTheirRanges) {
    OtherWorldCampSpawner s;
    s.camp_sample_stride_tiles = 0;
    s.tier_stride_tiles = std::nan("");
    s.max_tier = -5;
    EXPECT_EQ(s.used_stride(), 1);
    EXPECT_EQ(s.used_tier_stride(), 28.0);
    EXPECT_EQ(s.used_max_tier(), 0);
    JungleCampSpawner j;
    j.camp_sample_stride_tiles = -16;
    EXPECT_EQ(j.used_stride(), 1);
    // A finite value is clamped, 7 to 1; a value that is not finite takes the last argument
    // instead, so infinity gives 0.58 and not the upper bound.
    EXPECT_EQ(WorldSettings::clamp_finite(7.0, -1.0, 1.0, 0.3), 1.0);
    EXPECT_EQ(WorldSettings::clamp_finite(INFINITY, 0.0, 1.0, 0.58), 0.58);
    EXPECT_EQ(WorldSettings::finite_or(std::nan(""), 450.0), 450.0);
}

TEST_F(CampSpawners, AFullDormantMapDropsNewFarCandidates) {
    spawner->max_dormant_camps = 4;
    // 17 x 17 = 289 chunks are offered to a map of four. They span -2,048 to 2,304 px on both
    // axes, so the player at -5,000 is far from all of them and none may spawn.
    world->load_square({0, 0}, 8);
    player->set_global_position({-5000, -5000});
    tree->step(1);
    EXPECT_LE(spawner->dormant_count(), 4u);
    EXPECT_EQ(spawner->spawned_count(), 0u);
    // Nothing near the player to prune: the queue drained, the rest was dropped and comes back later.
    EXPECT_EQ(spawner->pending_count(), 0u);
}

// The deep jungle keeps a window of 45 x 45 chunks loaded; dormant camps beyond four activation radii
// are dropped every 30 frames. A player walking out inside the window finds camps there all the same.
TEST_F(CampSpawners, WalkingOutInsideTheLoadedWindowStillMeetsCamps) {
    // The player is still at the origin, and radius 22 makes the 45 x 45 window. Cell 192 lies in
    // chunk 12, well inside it.
    world->load_square({0, 0}, 22);
    tree->step(40); // evaluated, the map filled, the far candidates dropped, pruned
    const Vector2i target{192, 0};
    ASSERT_FALSE(spawner->is_spawned(target));
    ASSERT_FALSE(spawner->is_dormant(target));
    // 3,000 px east: no chunk loads there (the window already holds it).
    const size_t chunks_before = world->chunks.size();
    player->set_global_position({192 * 16 + 8, 8});
    tree->step(3);
    // With no new chunk there was no new signal, so the camp can only come from the spawner going
    // over the loaded chunks again.
    EXPECT_EQ(world->chunks.size(), chunks_before);
    EXPECT_NE(camp_at(target), nullptr);
}

TEST_F(CampSpawners, ShutdownStopsOnceAndTheSignalNoLongerReachesIt) {
    world->load_square({0, 0}, 1);
    player->set_global_position({16 * 16 + 8, 8});
    tree->step(1);
    ASSERT_GT(spawner->spawned_count(), 0u);
    const size_t camps_before = size_t(camps->get_child_count());
    spawner->shutdown();
    // No step in between: the camps have to leave their root within shutdown itself.
    EXPECT_LT(size_t(camps->get_child_count()), camps_before);
    spawner->shutdown();
    // Nine more chunks are signalled. A spawner still connected would queue their anchors, so an
    // empty queue shows that shutdown cut the connection; the second shutdown just before must do
    // no harm.
    world->load_square({5, 5}, 1);
    EXPECT_EQ(spawner->pending_count(), 0u);
    tree->step(1);
    EXPECT_EQ(spawner->spawned_count(), 0u);
}

} // namespace
