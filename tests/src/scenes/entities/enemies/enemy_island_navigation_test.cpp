#include <gtest/gtest.h>

#include <algorithm>

#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "src/scenes/entities/enemies/enemy_boss_minotaur/enemy_boss_minotaur.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;
using State = Enemy::State;

namespace {

// A grunt whose cached waypoint a test may set.
class Probe : public DevGrunt {
public:
    void set_waypoint(Vector2 p) { _cached_next_path_position = p; }
};

Probe* ready_probe(World& w, Vector2 at) {
    auto p = std::make_unique<Probe>();
    p->set_position(at);
    Probe* added = w.level->add_child(std::move(p));
    w.tree.advance(0.5);
    added->set_global_position(at);
    return added;
}

Ref<NavigationMap> open_map(World& w, int x0 = -40, int x1 = 40, int y0 = -40, int y1 = 40) {
    Ref<NavigationMap> map = NavigationServer2D::get(&w.tree)->map_for_world(w.level);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) map->set_cell({x, y}, true);
    map->force_update();
    return map;
}

StaticBody2D* body_at(World& w, Vector2 at, Vector2 size, bool passable) {
    auto* b = w.level->make_child<StaticBody2D>();
    b->set_collision_layer(Enemy::ENVIRONMENT_COLLISION_MASK);
    b->set_position(at);
    if (passable) b->add_to_group(GameGroups::PASSABLE_PROP);
    auto box = std::make_shared<RectangleShape2D>();
    box->set_size(size);
    b->make_child<CollisionShape2D>()->set_shape(box);
    return b;
}

bool excepted(const Enemy* e, const Node* body) {
    const auto& ids = e->get_island_prop_exceptions();
    return std::find(ids.begin(), ids.end(), body->get_instance_id()) != ids.end();
}

} // namespace

TEST(EnemyIslandMode, BeforeAnyMapItOnlyTurnsAggressiveAndNeitherSnapsNorJumps) {
    World w;
    Probe* p = ready_probe(w, {5, 5});
    p->prepare_island_boss_navigation();
    EXPECT_TRUE(p->is_island_boss_navigation_prepared());
    EXPECT_DOUBLE_EQ(p->aggro_range, Enemy::BOSS_AGGRO_RANGE);
    EXPECT_FALSE(p->navigation_agent->is_avoidance_enabled());
    EXPECT_GE(p->navigation_agent->get_path_max_distance(), 160.0f);
    EXPECT_DOUBLE_EQ(p->nav_repath_interval_sec, 0.3);
    EXPECT_EQ(p->get_island_boss_nav_map_iteration(), 0);
    w.target->set_position({300, 5});
    EXPECT_FALSE(p->_island_jump_to_open_navigation());
    EXPECT_EQ(p->get_global_position(), Vector2(5, 5));
    p->_island_update_path_cache({300, 5});
    EXPECT_FALSE(p->is_island_boss_nav_iteration_dirty());

    // Without a navigation agent the mode is only aggression.
    Probe* q = ready_probe(w, {40, 40});
    q->aggro_range = 100.0;
    q->navigation_agent = nullptr;
    q->prepare_island_boss_navigation();
    EXPECT_DOUBLE_EQ(q->aggro_range, Enemy::BOSS_AGGRO_RANGE);
}

TEST(EnemyIslandMode, SnapsOntoTheMeshWithin160PxAndRePlansWhenTheMapIsRebuilt) {
    World w;
    Ref<NavigationMap> map = open_map(w, 0, 40, 0, 10); // open ground from x = 0, y = 0
    Probe* p = ready_probe(w, {-100, 60});
    p->prepare_island_boss_navigation();
    EXPECT_GE(p->get_global_position().x, 0.0f); // 100 px off the mesh: snapped on
    const int64_t first = p->get_island_boss_nav_map_iteration();
    EXPECT_GT(first, 0);
    map->set_cell({50, 5}, true);
    map->force_update();
    p->_island_update_path_cache({300, 60}); // the 0.5 s check is due at once after preparing
    EXPECT_GT(p->get_island_boss_nav_map_iteration(), first);
    EXPECT_FALSE(p->is_island_boss_nav_iteration_dirty()); // re-planned and cleared

    Probe* far = ready_probe(w, {-400, 60});
    far->prepare_island_boss_navigation();
    EXPECT_EQ(far->get_global_position(), Vector2(-400, 60)); // beyond 160 px: left where it is
}

TEST(EnemyIslandMode, ChasesStraightFrom128PxAndTurnsFromAPathThatLeadsAway) {
    World w;
    open_map(w);
    Probe* p = ready_probe(w, {0, 0});
    p->prepare_island_boss_navigation();
    w.tree.flush_end_of_frame();
    struct Case {
        float distance;
        Vector2 waypoint;
        bool straight;
    };
    const Case cases[] = {
        {200.0f, {0, 16}, true},  // far: straight whatever the path says
        {100.0f, {16, 0}, false}, // the path leads toward the target
        {20.0f, {0, -16}, false}, // within 1.25 x attack range: the path
    };
    for (const Case& c : cases) {
        p->set_waypoint(c.waypoint);
        EXPECT_EQ(p->_island_should_use_direct_chase({c.distance, 0}, c.distance), c.straight) << c.distance;
    }
    // A waypoint leading away (more than about 78 degrees off) twice in a row: straight.
    p->set_waypoint({0, 16});
    EXPECT_FALSE(p->_island_should_use_direct_chase({100, 0}, 100.0));
    EXPECT_TRUE(p->_island_should_use_direct_chase({100, 0}, 100.0));
    EXPECT_EQ(p->get_island_boss_path_miss_frames(), 2);
    // Stuck for 0.35 s: straight at any distance.
    p->set_waypoint({16, 0});
    p->set_island_boss_stuck_time(0.35);
    EXPECT_TRUE(p->_island_should_use_direct_chase({40, 0}, 40.0));
}

TEST(EnemyIslandMode, PassesThroughPropsWithin288PxAndFartherWhileStuckThenRestoresThem) {
    World w;
    Probe* p = ready_probe(w, {0, 0});
    p->prepare_island_boss_navigation();
    // Props of 8 px: their near edge at 276, 296, 396 and 406 px.
    StaticBody2D* at280 = body_at(w, {280, 0}, {8, 8}, true);
    StaticBody2D* at300 = body_at(w, {0, 300}, {8, 8}, true);
    StaticBody2D* at400 = body_at(w, {-400, 0}, {8, 8}, true);
    StaticBody2D* at410 = body_at(w, {0, -410}, {8, 8}, true);
    StaticBody2D* wall = body_at(w, {40, 0}, {8, 8}, false);
    w.tree.step(1);
    p->_refresh_island_passable_props(1.0);
    EXPECT_TRUE(excepted(p, at280));
    EXPECT_FALSE(excepted(p, at300));
    EXPECT_FALSE(excepted(p, wall)); // not a passable prop
    auto listed = [](Enemy* e, Node* b) {
        const std::vector<Node*> ex = e->get_collision_exceptions();
        return std::find(ex.begin(), ex.end(), b) != ex.end();
    };
    EXPECT_TRUE(listed(p, at280));
    p->set_island_boss_stuck_time(0.4);
    p->_refresh_island_passable_props(1.0);
    EXPECT_TRUE(excepted(p, at300));
    EXPECT_TRUE(excepted(p, at400));
    EXPECT_FALSE(excepted(p, at410));
    // The refresh waits its 0.55 s.
    p->set_island_boss_stuck_time(0.0);
    p->_refresh_island_passable_props(0.2);
    EXPECT_TRUE(excepted(p, at400));
    p->_refresh_island_passable_props(0.4);
    EXPECT_FALSE(excepted(p, at400)); // out of range again: collides again
    EXPECT_FALSE(listed(p, at400));
    // Leaving the tree restores every prop.
    std::unique_ptr<Node> away = w.level->remove_child(p);
    EXPECT_TRUE(p->get_island_prop_exceptions().empty());
    EXPECT_FALSE(listed(p, at280));
}

TEST(EnemyIslandMode, StuckItTriesTheSixWaysInOrderThenJumpsOntoTheMesh) {
    World w;
    open_map(w);
    Probe* p = ready_probe(w, {0, 0});
    p->prepare_island_boss_navigation();
    w.tree.flush_end_of_frame();
    w.target->set_position({200, 0});
    const float speed = float(p->get_move_speed());
    // Nothing blocks: straight at the target.
    EXPECT_EQ(p->_island_unstuck_direction({speed, 0}), Vector2(speed, 0));
    // A tall wall just ahead blocks the target's way and both diagonals: the first side is taken.
    body_at(w, {9, 0}, {4, 200}, false);
    w.tree.step(1);
    p->set_global_position({0, 0});
    const Vector2 out = p->_island_unstuck_direction({speed, 0});
    EXPECT_NEAR(out.x, 0.0f, 1e-4f);
    EXPECT_NEAR(out.y, -speed, 1e-4f); // side = the perpendicular (y, -x) of the wanted way

    // No progress for 0.35 s starts the recovery, 0.8 s the jump 56 px toward the target.
    p->switch_state(State::CHASE);
    p->set_island_boss_stuck_time(0.34);
    p->_tick_island_boss_stuck_recovery(p->get_global_position(), {speed, 0});
    EXPECT_GE(p->get_island_boss_stuck_time(), 0.35);
    EXPECT_EQ(p->get_island_boss_path_miss_frames(), 2);
    p->set_global_position({-100, 0});
    p->set_island_boss_stuck_time(0.79);
    p->_tick_island_boss_stuck_recovery(p->get_global_position(), {speed, 0});
    EXPECT_NEAR(p->get_island_boss_stuck_time(), 0.175, 1e-9);
    EXPECT_NEAR(p->get_global_position().x, -44.0f, 8.0f); // the mesh point nearest 56 px ahead
    // Out of CHASE and ATTACK the stuck time resets.
    p->switch_state(State::IDLE);
    p->_tick_island_boss_stuck_recovery(p->get_global_position(), {speed, 0});
    EXPECT_DOUBLE_EQ(p->get_island_boss_stuck_time(), 0.0);
}

TEST(EnemyIslandMode, TheNightBossesTakeTheWholeModeThroughTheirOwnHook) {
    World w;
    open_map(w);
    auto m = std::make_unique<EnemyBossMinotaur>();
    m->set_is_boss(true);
    m->set_position({0, 0});
    EnemyBossMinotaur* minotaur = w.level->add_child(std::move(m));
    w.tree.advance(0.5);
    StaticBody2D* tree = body_at(w, {100, 0}, {8, 8}, true);
    w.tree.step(1);
    minotaur->prepare_island_boss_navigation();
    EXPECT_TRUE(minotaur->is_island_boss_navigation_prepared());
    EXPECT_GT(minotaur->get_island_boss_nav_map_iteration(), 0);
    minotaur->_refresh_island_passable_props(1.0);
    EXPECT_TRUE(excepted(minotaur, tree));
}

// The home island has no navigation map: its agent plans no path and answers the enemy's own position.
// Within 1.25 x the attack range the mode trusted that "path" and walked the enemy back and forth on the
// spot, short of a target standing in the open (the island lord's clone stood beside a player it never hit).
TEST(EnemyIslandMode, ClosesInOnATargetInTheOpenWithOrWithoutAMap) {
    struct Case {
        float distance;
        bool map;
    };
    const Case cases[] = {
        {24.0f, false}, {27.0f, false}, {27.5f, false}, {40.0f, false}, {120.0f, false},
        {24.0f, true},  {27.0f, true},  {40.0f, true},  {120.0f, true},
    };
    for (const Case& c : cases) {
        World w;
        if (c.map) open_map(w);
        Probe* p = ready_probe(w, {0, 0});
        w.target->set_position({c.distance, 0});
        p->prepare_island_boss_navigation();
        double closest = double(c.distance);
        for (int frame = 0; frame < 300; ++frame) {
            w.tree.step(1);
            closest = std::min(closest, p->distance_to_player());
        }
        EXPECT_LE(closest, p->attack_range) << c.distance << " px, " << (c.map ? "on a map" : "no map");
    }
}
