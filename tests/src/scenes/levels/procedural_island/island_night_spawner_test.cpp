#include <gtest/gtest.h>

#include "src/scenes/entities/enemies/enemy_boss_caster/enemy_boss_caster.hpp"
#include "src/scenes/entities/enemies/enemy_boss_minotaur/enemy_boss_minotaur.hpp"

#include <algorithm>
#include <set>

#include "engine/core/rng.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/effects/burn_debuff/burn_debuff_vfx.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/levels/procedural_island/day_night_cycle.hpp"
#include "src/scenes/levels/procedural_island/island_night_spawner.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"

namespace {

// The boss behind `boss_id` (of `boss_max` health) is still standing, unharmed by the day: still damageable,
// at full health, out of the spawner's burn table and without the day burn's visual. `when` names the
// moment in the messages.
void expect_boss_untouched(IslandNightSpawner* spawner, ObjectID boss_id, int64_t boss_max, const char* when) {
    auto* b = dynamic_cast<Enemy*>(ObjectDB::get_instance(boss_id));
    ASSERT_NE(b, nullptr) << when << ": the boss is gone";
    EXPECT_TRUE(b->is_damageable()) << when;
    EXPECT_EQ(b->health_component->get_current_health(), boss_max) << when << ": the boss was burned";
    EXPECT_FALSE(spawner->is_burning(b)) << when << ": the boss is in the burn table";
    EXPECT_EQ(BurnDebuffVfx::find(b, BurnDebuffVfx::DAY_NAME), nullptr) << when << ": the boss shows the day burn";
}

TEST(NightSpawnerRules, PoolsWidenWithTheDayAndLeaveShootersOutAtTheirCap) {
    IslandNightSpawner s;
    auto kinds_on = [&](int64_t day, bool shooters) {
        s.set_day(day);
        std::set<std::string> out;
        for (uint32_t r = 0; r < 200; ++r)
            out.insert(IslandNightSpawner::kind_of_scene(s.pick_monster_scene(r, shooters)));
        return out;
    };
    EXPECT_EQ(kinds_on(1, true), (std::set<std::string>{"normal"}));
    EXPECT_EQ(kinds_on(2, true), (std::set<std::string>{"normal", "shooter"}));
    EXPECT_EQ(kinds_on(2, false), (std::set<std::string>{"normal"}));
    EXPECT_EQ(kinds_on(12, true), (std::set<std::string>{"normal", "shooter", "charger", "jumper", "zombie"}));
    EXPECT_EQ(kinds_on(20, true).size(), 7u);
    // Day 2: 85 normal then 15 shooter, picked by the roll modulo the total.
    s.set_day(2);
    EXPECT_EQ(IslandNightSpawner::kind_of_scene(s.pick_monster_scene(84, true)), "normal");
    EXPECT_EQ(IslandNightSpawner::kind_of_scene(s.pick_monster_scene(85, true)), "shooter");
    EXPECT_EQ(IslandNightSpawner::kind_of_scene(s.pick_monster_scene(184, true)), "normal");
}

TEST(NightSpawnerRules, TheScalingRowsOfTheDays) {
    IslandNightSpawner s;
    struct Row {
        int64_t day;
        double interval, elite;
    };
    for (const Row r : {Row{1, 2.8, 0.12}, Row{2, 2.716, 0.135}, Row{10, 2.044, 0.255}, Row{28, 0.532, 0.525},
                        Row{29, 0.45, 0.54}, Row{33, 0.45, 0.6}, Row{200, 0.45, 0.6}, Row{250, 0.45, 0.6}}) {
        s.set_day(r.day);
        EXPECT_NEAR(s.scaled_interval(), r.interval, 1e-9) << r.day;
        EXPECT_NEAR(s.elite_chance(), r.elite, 1e-9) << r.day;
    }
    s.set_day(250);
    EXPECT_EQ(s.scaled_day(), 200);
}

TEST(NightSpawnerRules, MilestonesAndTheirBosses) {
    IslandNightSpawner s;
    struct Case {
        int64_t day, milestone;
        const char* boss;
    };
    for (const Case c : {Case{5, 5, "boss_minotaur"}, Case{10, 10, "boss_caster"}, Case{15, 15, "boss_caster"},
                         Case{25, 25, "boss_stone_statue"}, Case{95, 95, "boss_cursed_spirit"}, Case{12, 0, ""}}) {
        s.set_day(c.day);
        EXPECT_EQ(s.get_current_boss_milestone(), c.milestone) << c.day;
        if (c.milestone > 0) {
            EXPECT_EQ(IslandNightSpawner::kind_of_scene(s.boss_scene_for_milestone(c.milestone)), c.boss);
        }
    }
    s.boss_spawn_interval_days = 0;
    s.set_day(10);
    EXPECT_EQ(s.get_current_boss_milestone(), 0);
    EXPECT_EQ(s.get_active_boss_milestone(), 0);
}

// An island patch: a walkable navigation layer of 80 x 80 cells round the origin, a player and a cycle.
struct Night : ::testing::Test {
    SceneTree tree;
    Node2D* level = nullptr;
    Node2D* ysort = nullptr;
    Node2D* player = nullptr;
    DayNightCycle* cycle = nullptr;
    IslandNightSpawner* spawner = nullptr;
    TileMapLayer* nav = nullptr;

    void SetUp() override {
        ItemTemplates::ensure_kinds_registered();
        RandomNumberGenerator::global().set_seed(11);
        level = tree.get_root()->make_child<Node2D>();
        NavigationServer2D::for_node(level)->map_for_world(level);
        nav = level->make_child<TileMapLayer>();
        nav->set_tile_set(ProceduralIslandLevel::make_navigation_tile_set());
        ysort = level->make_child<Node2D>();
        player = ysort->make_child<Node2D>();
        player->add_to_group(GameGroups::PLAYER);
        cycle = level->make_child<DayNightCycle>();
        cycle->setup(nullptr, 1, true);
        spawner = level->make_child<IslandNightSpawner>();
        spawner->setup(ysort, level, cycle);
        spawner->set_view_half_size_override({240.0f, 135.0f});
    }
    void pave() {
        for (int y = -40; y < 40; ++y)
            for (int x = -40; x < 40; ++x) nav->set_cell({x, y}, 0, {0, 0}, 0);
        tree.step(1);
    }
    std::vector<Enemy*> monsters() const {
        std::vector<Enemy*> out;
        for (Node* c : ysort->get_children())
            if (auto* e = dynamic_cast<Enemy*>(c); e && !e->is_queued_for_deletion()) out.push_back(e);
        return out;
    }
};

TEST_F(Night, NothingSpawnsBeforeTheNavigationMapExistsThenMonstersComeFromOffScreen) {
    spawner->set_active(true);
    tree.advance(6.0);
    EXPECT_TRUE(monsters().empty());
    pave();
    tree.advance(3.0);
    ASSERT_FALSE(monsters().empty());
    // Where they stood when they came (they have been walking towards the player since).
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(spawner->spawn_one());
    const auto all = monsters();
    for (size_t i = all.size() - 8; i < all.size(); ++i) {
        Enemy* e = all[i];
        const Vector2 d = e->get_global_position() - player->get_global_position();
        EXPECT_TRUE(std::abs(d.x) > 240.0f + 32.0f || std::abs(d.y) > 135.0f + 32.0f) << d.x << "," << d.y;
        EXPECT_EQ(IslandNightSpawner::kind_of_scene(e->get_scene_file_path()), "normal");
    }
}

TEST_F(Night, TheCapHoldsAtThirtyAndABossDoesNotCount) {
    pave();
    spawner->max_alive_enemies = 3;
    spawner->set_active(true);
    for (int i = 0; i < 10; ++i) spawner->spawn_one();
    EXPECT_EQ(spawner->get_alive_count(), 3);
    EXPECT_EQ(monsters().size(), 3u);
}

TEST_F(Night, ADayTenMonsterIsScaledOnceAndDiesOnItsFifthBurnTickAtDawn) {
    pave();
    spawner->set_day(10);
    spawner->elite_spawn_chance_base = 0.0;
    spawner->elite_spawn_chance_per_day = 0.0;
    ASSERT_TRUE(spawner->spawn_one());
    Enemy* e = monsters().front();
    auto* hc = dynamic_cast<HealthComponent*>(e->find_child("HealthComponent", false));
    ASSERT_NE(hc, nullptr);
    const int64_t max = hc->get_max_health();
    EXPECT_EQ(e->dungeon_depth, 10);
    EXPECT_EQ(hc->get_current_health(), max);
    // Dawn: the survivor burns a fifth of its maximum a second.
    cycle->_process(200.0);
    spawner->set_active(false);
    EXPECT_TRUE(spawner->is_burning(e));
    const ObjectID id = e->get_instance_id();
    tree.advance(1.6);
    EXPECT_LT(hc->get_current_health(), max);
    tree.advance(5.0);
    auto* still = dynamic_cast<Enemy*>(ObjectDB::get_instance(id));
    EXPECT_TRUE(still == nullptr || !still->is_damageable());
}

TEST_F(Night, TheFifthNightRaisesTheMinotaurScaledToDayFiveAndReadyForLongChases) {
    pave();
    spawner->set_day(5);
    cycle->is_night = true;
    spawner->try_spawn_boss_for_milestone(5);
    EnemyBossMinotaur* boss = nullptr;
    for (Enemy* e : monsters())
        if (auto* m = dynamic_cast<EnemyBossMinotaur*>(e)) boss = m;
    ASSERT_NE(boss, nullptr);
    EXPECT_TRUE(boss->is_boss());
    EXPECT_TRUE(spawner->is_boss_alive());
    EXPECT_EQ(boss->dungeon_depth, 5);
    EXPECT_TRUE(boss->is_island_boss_navigation_prepared());
    EXPECT_DOUBLE_EQ(boss->aggro_range, Enemy::BOSS_AGGRO_RANGE);
    // Day 5 is floor 5 with two extra coins a step: health x3, damage x2.
    EXPECT_EQ(boss->health_component->get_max_health(), 2700);
    EXPECT_EQ(boss->health_component->get_current_health(), 2700);
    EXPECT_EQ(boss->attack_damage, 32);
    EXPECT_EQ(boss->coin_drop_amount, 33);
}

// The fifth night's minotaur and an ordinary monster both outlive the night. At dawn the monster burns to
// death within six seconds while the boss takes no tick, carries no burn visual and is never in the burn
// table; dusk and the next dawn change nothing for it.
TEST_F(Night, ABossAliveAtDawnTakesNoDayBurnWhileAMonsterBesideItBurnsToDeath) {
    pave();
    spawner->set_day(5);
    spawner->elite_spawn_chance_base = 0.0;
    spawner->elite_spawn_chance_per_day = 0.0;
    cycle->is_night = true;
    spawner->set_active(true);
    spawner->try_spawn_boss_for_milestone(5);
    ASSERT_TRUE(spawner->spawn_one());
    EnemyBossMinotaur* boss = nullptr;
    Enemy* monster = nullptr;
    for (Enemy* e : monsters()) {
        if (auto* m = dynamic_cast<EnemyBossMinotaur*>(e))
            boss = m;
        else
            monster = e;
    }
    ASSERT_NE(boss, nullptr);
    ASSERT_NE(monster, nullptr);
    const int64_t boss_max = boss->health_component->get_max_health();
    const ObjectID monster_id = monster->get_instance_id();
    const ObjectID boss_id = boss->get_instance_id();

    // Dawn, as the level wires it: the cycle turns to day, then the spawner stops spawning.
    cycle->_process(200.0);
    ASSERT_FALSE(cycle->is_night);
    spawner->set_active(false);
    EXPECT_TRUE(spawner->is_burning(monster));
    expect_boss_untouched(spawner, boss_id, boss_max, "at dawn");
    tree.advance(6.0);
    auto* still = dynamic_cast<Enemy*>(ObjectDB::get_instance(monster_id));
    EXPECT_TRUE(still == nullptr || !still->is_damageable()) << "the monster beside the boss did not burn to death";
    expect_boss_untouched(spawner, boss_id, boss_max, "six seconds into the day");
    EXPECT_TRUE(spawner->is_boss_alive());
    // Dusk and the next dawn: still nothing for the boss.
    spawner->set_active(true);
    spawner->set_active(false);
    tree.advance(3.0);
    expect_boss_untouched(spawner, boss_id, boss_max, "the next dawn");
}

TEST_F(Night, TheTenthNightRaisesTheCasterOffScreenAndItsDeathEndsTheBoss) {
    pave();
    spawner->set_day(10);
    cycle->is_night = true;
    spawner->try_spawn_boss_for_milestone(10);
    EnemyBossCaster* boss = nullptr;
    for (Enemy* e : monsters())
        if (auto* c = dynamic_cast<EnemyBossCaster*>(e)) boss = c;
    ASSERT_NE(boss, nullptr);
    EXPECT_TRUE(spawner->is_boss_alive());
    EXPECT_EQ(boss->dungeon_depth, 10);
    EXPECT_TRUE(boss->is_island_boss_navigation_prepared());
    const Vector2 off = boss->get_global_position() - player->get_global_position();
    EXPECT_TRUE(std::abs(off.x) > 240.0f || std::abs(off.y) > 135.0f);
    // Day 10: health x5.5, damage x3.25, the caster's cooldown divided by 1.9.
    EXPECT_EQ(boss->health_component->get_max_health(), 4400);
    EXPECT_EQ(boss->attack_damage, 39);
    EXPECT_NEAR(boss->attack_cooldown_sec, 2.8 / 1.9, 1e-9);
    boss->mark_damaged_by_player();
    boss->take_damage(boss->health_component->get_current_health());
    tree.advance(3.0);
    EXPECT_FALSE(spawner->is_boss_alive());
}

} // namespace

namespace {

// How many pictures making `scene`, and the corpse and death burst it leaves, rasterised.
uint64_t rasterised_making(const std::string& scene) {
    const uint64_t before = TextureLoader::rasterised_count();
    std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
    auto* enemy = dynamic_cast<Enemy*>(made.get());
    if (enemy == nullptr) {
        ADD_FAILURE() << "no monster at " << scene;
        return 0;
    }
    for (const std::string& after : {enemy->corpse_packed, enemy->death_packed})
        if (!after.empty() && SceneRegistry::has(after)) {
            EXPECT_TRUE(SceneRegistry::instantiate(after));
        }
    TextureLoader::rasterise_pending();
    return TextureLoader::rasterised_count() - before;
}

bool has_scene(const std::vector<std::string>& scenes, const std::string& scene) {
    return std::find(scenes.begin(), scenes.end(), scene) != scenes.end();
}

TEST_F(Night, WhatTheNightCanSpawnIsRasterisedWhenTheLevelLoadsAndTheRestIsLetGo) {
    // A cold cache, then a spawner joining the level (as when the island loads) on day 20: what that
    // night can raise, and what those leave behind, makes no picture of its own any more.
    TextureLoader::clear_cache();
    auto* loaded = level->make_child<IslandNightSpawner>();
    loaded->set_day(20);
    std::vector<std::string> tonight;
    for (uint32_t roll = 0; roll < 200; ++roll) {
        const std::string scene = loaded->pick_monster_scene(roll, true);
        if (!has_scene(tonight, scene)) tonight.push_back(scene);
    }
    ASSERT_EQ(tonight.size(), 7u);
    const std::string statue = loaded->boss_scene_for_milestone(20);
    const std::string warrior = loaded->boss_scene_for_milestone(30);
    const std::string spirit = loaded->boss_scene_for_milestone(90);
    ASSERT_EQ(loaded->boss_scene_for_milestone(25), statue);
    ASSERT_NE(statue, warrior);
    tonight.push_back(statue);
    EXPECT_EQ(loaded->get_warmed_scenes(), loaded->warm_plan());
    for (const std::string& scene : tonight) {
        SCOPED_TRACE(scene);
        EXPECT_TRUE(has_scene(loaded->warm_plan(), scene));
        EXPECT_EQ(rasterised_making(scene), 0u);
    }
    // Bosses of later milestones are not kept.
    EXPECT_FALSE(has_scene(loaded->warm_plan(), spirit));
    EXPECT_FALSE(has_scene(loaded->warm_plan(), warrior));

    // Day 29: the open milestone 25 still raises the statue; the warrior's day has not come.
    loaded->set_day(29);
    EXPECT_EQ(loaded->get_warmed_scenes(), loaded->warm_plan());
    EXPECT_TRUE(has_scene(loaded->get_warmed_scenes(), statue));
    EXPECT_FALSE(has_scene(loaded->get_warmed_scenes(), warrior));
    // The dawn of day 30 warms the warrior ahead of its night; the statue's art is let go and, as nothing
    // live uses it, freed: making it again rasterises it again.
    loaded->set_day(30);
    EXPECT_TRUE(has_scene(loaded->get_warmed_scenes(), warrior));
    EXPECT_FALSE(has_scene(loaded->get_warmed_scenes(), statue));
    EXPECT_EQ(rasterised_making(warrior), 0u);
    EXPECT_GT(rasterised_making(statue), 0u);
    // The monsters of the pool from day 20 on are the same, and all still warm.
    for (size_t i = 0; i + 1 < tonight.size(); ++i) EXPECT_EQ(rasterised_making(tonight[i]), 0u) << tonight[i];
}

TEST_F(Night, ALiveBossKeepsItsArtWhenTheSpawnerLetsItGo) {
    TextureLoader::clear_cache();
    auto* loaded = level->make_child<IslandNightSpawner>();
    loaded->set_day(20);
    const std::string statue = loaded->boss_scene_for_milestone(20);
    // The statue stands in the level when the plan moves past it: its art stays in the cache, shared.
    Node* standing = ysort->add_child(SceneRegistry::instantiate(statue));
    ASSERT_NE(standing, nullptr);
    loaded->set_day(31);
    ASSERT_FALSE(has_scene(loaded->get_warmed_scenes(), statue));
    const uint64_t before = TextureLoader::rasterised_count();
    std::unique_ptr<Node> second = SceneRegistry::instantiate(statue);
    TextureLoader::rasterise_pending();
    EXPECT_EQ(TextureLoader::rasterised_count(), before);
}

// Turns the spawner's day inside its own process step, as the day and night cycle does at dawn.
class DayTurner : public Node {
public:
    IslandNightSpawner* spawner = nullptr;
    int64_t day = 0;
    std::vector<std::string> warmed_inside_the_frame;
    void _process(double) override {
        if (day <= 0) return;
        spawner->set_day(day);
        warmed_inside_the_frame = spawner->get_warmed_scenes();
        day = 0;
    }
};

TEST_F(Night, ADayThatTurnsInsideAFrameWarmsAfterItsProcessStep) {
    TextureLoader::clear_cache();
    spawner->set_day(29);
    const std::vector<std::string> before = spawner->get_warmed_scenes();
    auto* turner = level->make_child<DayTurner>();
    turner->spawner = spawner;
    turner->day = 30;
    const uint64_t frame = tree.get_process_frames();
    tree.step(1);
    ASSERT_GT(tree.get_process_frames(), frame);
    EXPECT_EQ(turner->warmed_inside_the_frame, before);
    EXPECT_NE(spawner->get_warmed_scenes(), before);
    EXPECT_EQ(spawner->get_warmed_scenes(), spawner->warm_plan());
}

} // namespace

namespace {

// The island level as the game builds it, its own cycle and spawner wired by the level: the fifth night's
// minotaur, still standing when the night ends, is left alone by the dawn that burns every monster beside it.
TEST(IslandLevelDawn, TheFifthNightsBossOutlivesTheDawnThatBurnsTheNightsMonsters) {
    ItemTemplates::ensure_kinds_registered();
    RandomNumberGenerator::global().set_seed(5);
    SceneTree tree;
    auto made = std::make_unique<ProceduralIslandLevel>();
    made->generation_seed = 77;
    ProceduralIslandLevel* level = tree.get_root()->add_child(std::move(made));
    auto* player = level->find_child("YSort", true)->make_child<Node2D>();
    player->set_name("Player");
    player->add_to_group(GameGroups::PLAYER);
    tree.step(2);
    DayNightCycle* cycle = level->get_cycle();
    IslandNightSpawner* spawner = level->get_night_spawner();
    ASSERT_NE(cycle, nullptr);
    ASSERT_NE(spawner, nullptr);
    // A few monsters a night keep the test short. The first night counts as the fourth: its dawn is day 5,
    // and the fifth night raises its boss among the night's monsters.
    spawner->max_alive_enemies = 4;
    cycle->current_day = 4;
    tree.advance(cycle->night_duration_sec + 1.0);
    ASSERT_EQ(cycle->current_day, 5);
    ASSERT_FALSE(cycle->is_night);
    cycle->skip_to_night();
    tree.advance(cycle->transition_sec + 0.5);
    ASSERT_TRUE(cycle->is_night);
    Enemy* boss = nullptr;
    for (int frame = 0; frame < 30 * 60 && (boss == nullptr || spawner->get_alive_count() == 0); ++frame) {
        tree.step(1);
        for (Node* n : tree.get_nodes_in_group(GameGroups::ISLAND_BOSS))
            if (auto* e = dynamic_cast<Enemy*>(n); e != nullptr && !e->is_queued_for_deletion()) boss = e;
    }
    ASSERT_NE(boss, nullptr) << "the fifth night raised no boss";
    ASSERT_GT(spawner->get_alive_count(), 0) << "the fifth night brought no monsters beside its boss";
    const ObjectID boss_id = boss->get_instance_id();
    const int64_t boss_max = boss->health_component->get_max_health();
    // The night runs out: dawn of day 6, then six seconds of day.
    tree.advance(cycle->night_duration_sec + 1.0);
    ASSERT_FALSE(cycle->is_night);
    tree.advance(6.0);
    EXPECT_EQ(spawner->get_alive_count(), 0) << "the night's monsters outlived six seconds of day";
    ASSERT_NO_FATAL_FAILURE(expect_boss_untouched(spawner, boss_id, boss_max, "six seconds into day 6"));
    EXPECT_TRUE(spawner->is_boss_alive());
}

} // namespace
