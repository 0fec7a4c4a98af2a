#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/physics/area_2d.hpp"
#include "engine/physics/physics_test_support.hpp"
#include "engine/physics/physics_world_2d.hpp"

using namespace physics_test;

namespace {

class AreaTest : public ::testing::Test {
protected:
    OverlapLog log; // outlives the tree, which reports exits while it tears down
    SceneTree tree;
    Node* root() { return tree.get_root(); }
    void step(int n = 1) { tree.step(n); }
};

// Every way an overlap can end reports the exit once, and only once.
TEST_F(AreaTest, EnterAndExitAreReportedExactlyOnceHoweverTheOverlapEnds) {
    struct Case {
        const char* name;
        std::function<void(Area2D*, StaticBody2D*, SceneTree&)> end;
        bool exit_at_once; // reported during the call, not at the next step
    };
    std::vector<std::unique_ptr<Node>> keep;
    const Case cases[] = {
        {"body moves away",
         [](Area2D*, StaticBody2D* b, SceneTree&) {
             b->set_position({500, 0});
         },
         false},
        {"area moves away",
         [](Area2D* a, StaticBody2D*, SceneTree&) {
             a->set_position({-500, 0});
         },
         false},
        {"body shape disabled", [](Area2D*, StaticBody2D* b, SceneTree&) { shape_of(b)->set_disabled(true); }, false},
        {"area shape disabled", [](Area2D* a, StaticBody2D*, SceneTree&) { shape_of(a)->set_disabled(true); }, false},
        {"monitoring off", [](Area2D* a, StaticBody2D*, SceneTree&) { a->set_monitoring(false); }, false},
        {"layers no longer meet",
         [](Area2D* a, StaticBody2D* b, SceneTree&) {
             a->set_collision_layer(32);
             a->set_collision_mask(8);
             b->set_collision_layer(16);
         },
         false},
        {"body shape removed",
         [&keep](Area2D*, StaticBody2D* b, SceneTree&) { keep.push_back(b->remove_child(shape_of(b))); }, false},
        {"body processing disabled",
         [](Area2D*, StaticBody2D* b, SceneTree&) { b->set_process_mode(Node::PROCESS_MODE_DISABLED); }, true},
        {"body leaves the tree",
         [&keep](Area2D*, StaticBody2D* b, SceneTree&) { keep.push_back(b->get_parent()->remove_child(b)); }, true},
        {"area leaves the tree",
         [&keep](Area2D* a, StaticBody2D*, SceneTree&) { keep.push_back(a->get_parent()->remove_child(a)); }, true},
        {"body freed", [](Area2D*, StaticBody2D* b, SceneTree&) { b->queue_free(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log = OverlapLog();
        Node* scene = root()->make_child<Node>();
        auto* area = add_with_shape<Area2D>(scene, {0, 0}, circle(20));
        area->set_name("Area");
        log.watch(area);
        auto* body = add_with_shape<StaticBody2D>(scene, {200, 0}, box(10, 10));
        body->set_name("Wall");
        step();
        EXPECT_EQ(log.enters, 0);

        body->set_position({10, 0});
        EXPECT_EQ(log.enters, 0); // found in the next overlap pass, not at once
        step();
        EXPECT_EQ(log.events, std::vector<std::string>{"+body Wall"});
        EXPECT_TRUE(area->overlaps_body(body));
        step(3);
        EXPECT_EQ(log.enters, 1);

        c.end(area, body, tree);
        if (c.exit_at_once) {
            EXPECT_EQ(log.exits, 1);
        }
        step(3);
        EXPECT_EQ(log.events, (std::vector<std::string>{"+body Wall", "-body Wall"}));
        scene->queue_free();
        step();
        keep.clear();
        EXPECT_EQ(log.exits, 1);
    }
}

// A change undone before the step (a node set back where it stood, a layer or monitoring switched off
// and on again) reports nothing, and what happens after it is reported as ever: inside or outside,
// whichever of the two made the change.
TEST_F(AreaTest, ChangesUndoneBeforeTheStepReportNothing) {
    struct Case {
        const char* name;
        Vector2 body_at; // where the wall stands: inside the area or just outside
        std::function<void(Node2D*, Area2D*, StaticBody2D*)> undo;
    };
    const Case cases[] = {
        {"area moved away and back, inside",
         {10, 0},
         [](Node2D*, Area2D* a, StaticBody2D*) {
             a->set_position({-500, 0});
             a->set_position({0, 0});
         }},
        {"body moved in and back out",
         {60, 0},
         [](Node2D*, Area2D*, StaticBody2D* b) {
             b->set_position({0, 0});
             b->set_position({60, 0});
         }},
        {"body set where it stands",
         {10, 0},
         [](Node2D*, Area2D*, StaticBody2D* b) {
             b->set_position({10, 0});
         }},
        {"parent moved away and back",
         {10, 0},
         [](Node2D* p, Area2D*, StaticBody2D*) {
             p->set_position({900, 900});
             p->set_position({0, 0});
         }},
        {"monitoring off and on",
         {10, 0},
         [](Node2D*, Area2D* a, StaticBody2D*) {
             a->set_monitoring(false);
             a->set_monitoring(true);
         }},
        {"body layer off and on",
         {10, 0},
         [](Node2D*, Area2D*, StaticBody2D* b) {
             b->set_collision_layer(64);
             b->set_collision_layer(1);
         }},
        {"area mask off and on",
         {10, 0},
         [](Node2D*, Area2D* a, StaticBody2D*) {
             a->set_collision_mask(64);
             a->set_collision_mask(1);
         }},
    };
    for (const Case& c : cases) {
        for (bool area_moves_after : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (area_moves_after ? ", then the area moves" : ", then the body"));
            log = OverlapLog();
            auto* scene = root()->make_child<Node2D>();
            auto* area = add_with_shape<Area2D>(scene, {0, 0}, circle(20));
            area->set_name("Area");
            log.watch(area);
            auto* body = add_with_shape<StaticBody2D>(scene, c.body_at, box(10, 10));
            body->set_name("Wall");
            step(2);
            const bool inside = c.body_at.x < 20.0f;
            const std::vector<std::string> at_start =
                inside ? std::vector<std::string>{"+body Wall"} : std::vector<std::string>{};
            ASSERT_EQ(log.events, at_start);

            c.undo(scene, area, body);
            step(2);
            EXPECT_EQ(log.events, at_start);
            EXPECT_EQ(area->overlaps_body(body), inside);

            // Whichever moves, the overlap flips and is reported.
            if (area_moves_after)
                area->set_position(inside ? Vector2(-300, 0) : c.body_at);
            else
                body->set_position(inside ? Vector2(300, 0) : Vector2(0, 0));
            step();
            std::vector<std::string> flipped = at_start;
            flipped.push_back(inside ? "-body Wall" : "+body Wall");
            EXPECT_EQ(log.events, flipped);
            EXPECT_EQ(area->overlaps_body(body), !inside);
            scene->queue_free();
            step();
        }
    }
}

TEST_F(AreaTest, LayersAndMasksDecideWhoSeesWhom) {
    struct Case {
        const char* name;
        uint32_t a_layer, a_mask;
        bool a_monitoring, a_monitorable;
        uint32_t b_layer, b_mask;
        bool b_monitoring, b_monitorable;
        bool a_sees_b, b_sees_a;
    };
    const Case cases[] = {
        {"a's mask holds b's layer", 1, 2, true, true, 2, 0, true, true, true, true},
        {"b's mask holds a's layer", 1, 0, true, true, 2, 1, true, true, true, true},
        {"no bit in common", 1, 4, true, true, 2, 8, true, true, false, false},
        // A hurt area: layer 256, mask 0, watches but cannot be seen; a hit area masks 256.
        {"hurt area and hit area", 256, 0, true, false, 2, 256, true, true, true, false},
        {"neither monitors", 1, 1, false, true, 1, 1, false, true, false, false},
        {"32nd bit", 0x80000000u, 0, true, true, 1, 0x80000000u, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* scene = root()->make_child<Node>();
        auto* a = add_with_shape<Area2D>(scene, {0, 0}, circle(10), c.a_layer, c.a_mask);
        auto* b = add_with_shape<Area2D>(scene, {5, 0}, circle(10), c.b_layer, c.b_mask);
        a->set_monitoring(c.a_monitoring);
        a->set_monitorable(c.a_monitorable);
        b->set_monitoring(c.b_monitoring);
        b->set_monitorable(c.b_monitorable);
        int a_saw = 0, b_saw = 0;
        a->area_entered.connect([&](Area2D* other) { a_saw += other == b; });
        b->area_entered.connect([&](Area2D* other) { b_saw += other == a; });
        step(2);
        EXPECT_EQ(a_saw, c.a_sees_b ? 1 : 0);
        EXPECT_EQ(b_saw, c.b_sees_a ? 1 : 0);
        EXPECT_EQ(a->overlaps_area(b), c.a_sees_b);
        a->area_entered.disconnect_all();
        b->area_entered.disconnect_all();
        scene->queue_free();
        step();
    }

    // Bodies follow the same rule; an area with mask 0 still sees a body that masks its layer.
    auto* area = add_with_shape<Area2D>(root(), {0, 0}, circle(10), 4, 0);
    auto* body = add_with_shape<StaticBody2D>(root(), {0, 0}, circle(5), 1, 4);
    auto* ignored = add_with_shape<StaticBody2D>(root(), {0, 0}, circle(5), 1, 1);
    step();
    EXPECT_EQ(area->get_overlapping_bodies(), std::vector<Node2D*>{body});
    EXPECT_FALSE(area->overlaps_body(ignored));
}

// A resting area watches a crowd of moving areas walk in together, shuffle about inside it and walk out:
// it reports each mover's enter and exit once, whether the mover watches too (its own walk of the cells
// finds the resting one) or not, and the movers that watch report the resting area in turn.
TEST_F(AreaTest, ARestingAreaSeesACrowdOfMovingAreasComeAndGo) {
    struct Case {
        const char* name;
        bool monitoring;
        uint32_t layer, mask;
        bool rest_sees, mover_sees;
    };
    const Case cases[] = {
        {"a watching mover", true, 1, 1, true, true},
        {"a mover that watches nothing", false, 1, 1, true, false},
        {"a watching mover whose mask holds the resting layer", true, 2, 1, true, true},
        {"a watching mover nothing else concerns", true, 4, 8, false, false},
    };
    auto* scene = root()->make_child<Node2D>();
    auto* rest = add_with_shape<Area2D>(scene, {0, 0}, circle(30), 1, 1);
    rest->set_name("Rest");
    log.watch(rest);
    struct Mover {
        const Case* c;
        Area2D* area;
        int saw_rest = 0;
    };
    std::vector<Mover> movers;
    for (const Case& c : cases)
        for (int copy = 0; copy < 3; ++copy) {
            auto* area = add_with_shape<Area2D>(scene, {400, float(copy) * 4.0f}, circle(5), c.layer, c.mask);
            area->set_monitoring(c.monitoring);
            area->set_name(std::string(c.name) + " " + std::to_string(copy));
            movers.push_back({&c, area});
        }
    for (Mover& m : movers) m.area->area_entered.connect([&m, rest](Area2D* other) { m.saw_rest += other == rest; });
    step(2);
    ASSERT_TRUE(log.events.empty());
    auto expected = [&](const char* sign) {
        std::vector<std::string> out;
        for (const Mover& m : movers)
            if (m.c->rest_sees) out.push_back(std::string(sign) + "area " + m.area->get_name());
        std::sort(out.begin(), out.end());
        return out;
    };
    auto logged = [&]() {
        std::vector<std::string> out = log.events;
        std::sort(out.begin(), out.end());
        return out;
    };
    for (size_t i = 0; i < movers.size(); ++i) movers[i].area->set_position({float(i % 4) * 3.0f, float(i / 4) * 3.0f});
    step();
    EXPECT_EQ(logged(), expected("+"));
    // Shuffling about inside reports nothing new.
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < movers.size(); ++i)
            movers[i].area->set_position({float((i + size_t(round)) % 4) * 3.0f - 5.0f, float(i / 4) * 3.0f});
        step();
    }
    EXPECT_EQ(logged(), expected("+"));
    for (const Mover& m : movers) {
        SCOPED_TRACE(m.area->get_name());
        EXPECT_EQ(rest->overlaps_area(m.area), m.c->rest_sees);
        EXPECT_EQ(m.saw_rest, m.c->mover_sees ? 1 : 0);
    }
    log = OverlapLog();
    for (Mover& m : movers) m.area->set_position({-400, 0});
    step();
    EXPECT_EQ(logged(), expected("-"));
    for (const Mover& m : movers) EXPECT_FALSE(rest->overlaps_area(m.area));
}

TEST_F(AreaTest, SwitchingOnInsideAndScalingAtRunTimeAreNoticed) {
    auto* body = add_with_shape<StaticBody2D>(root(), {0, 0}, box(10, 10));
    body->set_name("Crate");
    auto* area = add_with_shape<Area2D>(root(), {0, 0}, circle(10));
    shape_of(area)->set_disabled(true);
    area->set_monitoring(false);
    log.watch(area);
    step(2);
    EXPECT_EQ(log.enters, 0);

    // A hit window opening over a target that already stands inside.
    area->set_monitoring(true);
    shape_of(area)->set_disabled(false);
    step();
    EXPECT_EQ(log.events, std::vector<std::string>{"+body Crate"});

    // Growing the area (a landing that doubles its scale) reaches a body farther out.
    auto* far = add_with_shape<StaticBody2D>(root(), {22, 0}, box(4, 4));
    far->set_name("Far");
    step();
    EXPECT_EQ(log.enters, 1);
    area->set_scale({2.2f, 2.2f});
    step();
    EXPECT_EQ(log.enters, 2);
    // Editing the shared shape record counts too.
    std::static_pointer_cast<CircleShape2D>(shape_of(area)->get_shape())->set_radius(3.0f);
    step();
    EXPECT_EQ(log.events.back(), "-body Far");
}

TEST_F(AreaTest, ChangesMadeWhileReportingTakeEffectAfterwards) {
    auto* area = add_with_shape<Area2D>(root(), {0, 0}, circle(20));
    log.watch(area);
    auto* a = add_with_shape<StaticBody2D>(root(), {200, 0}, circle(5));
    a->set_name("A");
    auto* b = add_with_shape<StaticBody2D>(root(), {200, 0}, circle(5));
    b->set_name("B");
    std::unique_ptr<Node> removed;
    // On the first enter: stop monitoring, and take the other body out of the tree.
    area->body_entered.connect([&](Node2D* who) {
        area->set_monitoring(false);
        Node2D* other = who == a ? static_cast<Node2D*>(b) : a;
        if (other->get_parent()) removed = other->get_parent()->remove_child(other);
    });
    a->set_position({0, 0});
    b->set_position({0, 0});
    step();
    // The first body entered; the second was removed before its enter was reported, so it
    // is neither reported as entering nor as leaving.
    ASSERT_EQ(log.enters, 1);
    EXPECT_EQ(log.exits, 0);
    step();
    EXPECT_EQ(log.exits, 1); // monitoring off, picked up by the next pass
    step(2);
    EXPECT_EQ(log.enters, 1);
    EXPECT_EQ(log.exits, 1);
}

TEST_F(AreaTest, RawStaticShapesOfOneNodeCountAsOneBody) {
    auto* tiles = root()->make_child<Node2D>();
    tiles->set_name("Walls");
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(tiles);
    ASSERT_NE(world, nullptr);
    RectangleShape2D cell(Vector2(16, 16));
    uint64_t left = world->add_static_shape(tiles, cell, Transform2D::translation({-8, 0}), 4);
    uint64_t right = world->add_static_shape(tiles, cell, Transform2D::translation({8, 0}), 4);
    ASSERT_NE(left, 0u);
    auto* area = add_with_shape<Area2D>(root(), {0, 0}, circle(12), 1, 4);
    log.watch(area);
    step();
    EXPECT_EQ(log.events, std::vector<std::string>{"+body Walls"});
    world->remove_static_shape(left);
    step();
    EXPECT_EQ(log.exits, 0); // still touching the right cell
    world->remove_static_shape(right);
    EXPECT_EQ(log.exits, 1); // removing the last one reports at once
    EXPECT_EQ(world->get_static_shape_count(), 0u);

    // Queries report the owning node as the collider.
    world->add_static_shape(tiles, cell, Transform2D::translation({100, 0}), 4);
    PhysicsRayQueryParameters2D ray;
    ray.from = {0, 0};
    ray.to = {200, 0};
    PhysicsRayResult hit = world->intersect_ray(ray);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.collider, tiles);
    world->remove_static_shapes_of(tiles);
    EXPECT_FALSE(world->intersect_ray(ray).hit);
}

TEST_F(AreaTest, PausedTreeHoldsReportsAndDetachedSubtreeLeavesTheWorld) {
    auto* area = add_with_shape<Area2D>(root(), {0, 0}, circle(10));
    log.watch(area);
    Node2D* island = root()->make_child<Node2D>();
    auto* rock = add_with_shape<StaticBody2D>(island, {100, 0}, circle(5));
    rock->set_name("Rock");
    tree.set_paused(true);
    rock->set_position({0, 0});
    step(3);
    EXPECT_EQ(log.enters, 0);
    tree.set_paused(false);
    step();
    EXPECT_EQ(log.enters, 1);

    // Taken out (a trip away from the island) and back: exit, then enter again.
    std::unique_ptr<Node> detached = root()->remove_child(island);
    EXPECT_EQ(log.exits, 1);
    EXPECT_FALSE(rock->is_in_physics());
    step(2);
    root()->add_child(std::move(detached));
    step();
    EXPECT_EQ(log.events, (std::vector<std::string>{"+body Rock", "-body Rock", "+body Rock"}));
}

} // namespace

namespace {

// A body that creeps along, each step through move_and_slide, and an area that rests: when the area
// changes just beside the body's way (moves there, starts to monitor there, or is put there) while
// the body is still short of it, the body's arrival a few steps later is reported, once. The world may
// remember which areas lie round a body between steps; what it remembers must not outlive a change.
class Creeper : public CharacterBody2D {
public:
    void _physics_process(double) override {
        velocity = Vector2(60.0f, 0.0f); // a pixel a step
        move_and_slide();
    }
};

TEST(AreaMemoTest, AnAreaChangedBesideACreepingBodysWayNoticesItsArrival) {
    enum class Change { MOVED_THERE, STARTS_TO_MONITOR, PUT_THERE };
    struct Case {
        const char* name;
        Change change;
    };
    const Case cases[] = {
        {"moved there", Change::MOVED_THERE},
        {"starts to monitor there", Change::STARTS_TO_MONITOR},
        {"put there", Change::PUT_THERE},
    };
    // The change comes after 6 to 14 steps of creeping, so that it falls at every point of whatever the
    // world keeps from step to step; the area's edge is then 4 px ahead of the body's.
    const float gap = 4.0f, radius = 5.0f;
    for (const Case& c : cases)
        for (int creep = 6; creep <= 14; ++creep) {
            SCOPED_TRACE(testing::Message() << c.name << ", after " << creep << " steps");
            OverlapLog log;
            SceneTree tree;
            Creeper* body = add_with_shape<Creeper>(tree.get_root(), {0, 0}, circle(radius), 2, 0);
            body->set_name("Creeper");
            // Another area far off, resting all along, so that the areas stay still from step to step.
            add_with_shape<Area2D>(tree.get_root(), {3000, 3000}, circle(radius), 8, 2);
            const Vector2 ahead(float(creep) + 2.0f * radius + gap, 0.0f); // where the body will be then, plus
            Area2D* area = nullptr;
            if (c.change != Change::PUT_THERE) {
                area = add_with_shape<Area2D>(tree.get_root(),
                                              c.change == Change::MOVED_THERE ? Vector2(-900, 900) : ahead,
                                              circle(radius), 8, 2);
                if (c.change == Change::STARTS_TO_MONITOR) area->set_monitoring(false);
                log.watch(area);
            }
            tree.step(creep);
            ASSERT_EQ(log.enters, 0);
            switch (c.change) {
            case Change::MOVED_THERE: area->set_position(ahead); break;
            case Change::STARTS_TO_MONITOR: area->set_monitoring(true); break;
            case Change::PUT_THERE:
                area = add_with_shape<Area2D>(tree.get_root(), ahead, circle(radius), 8, 2);
                log.watch(area);
                break;
            }
            tree.step(1);
            EXPECT_EQ(log.enters, 0) << "the body is still short of the area";
            tree.step(int(gap) + 2);
            EXPECT_EQ(log.events, std::vector<std::string>{"+body Creeper"});
        }
}

} // namespace

namespace {

// A body moved by its node (no motion test, so the world keeps nothing of its moves) walks through the
// spot of monitoring areas that rest there, while another area moves every step far off. An area is
// seen to meet the body wherever it came to rest, however it came there, and only while it looks.
TEST(RestingWatchersTest, AnAreaIsFoundWhereverItCameToRest) {
    enum class Setup { RESTS_THERE, MOVED_THERE, MOVED_AWAY, STARTS_TO_MONITOR, STOPS_MONITORING, PUT_THERE, TWO };
    struct Case {
        const char* name;
        Setup setup;
        bool seen;
    };
    const Case cases[] = {
        {"rests there from the start", Setup::RESTS_THERE, true},
        {"moved there, then rests", Setup::MOVED_THERE, true},
        {"rested elsewhere first, then moved there", Setup::MOVED_AWAY, true},
        {"starts to monitor while it rests", Setup::STARTS_TO_MONITOR, true},
        {"stops monitoring while it rests", Setup::STOPS_MONITORING, false},
        {"put there while the body walks", Setup::PUT_THERE, true},
        {"two rest there, beside one that cannot see the body", Setup::TWO, true},
    };
    const Vector2 spot(60, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlapLog log, other_log, blind_log;
        SceneTree tree;
        Node* root = tree.get_root();
        auto* roamer = add_with_shape<Area2D>(root, {-3000, 0}, circle(5), 8, 2);
        auto* walker = add_with_shape<CharacterBody2D>(root, {0, 0}, circle(4), 2, 0);
        walker->set_name("Walker");
        float roamed = 0.0f;
        auto step = [&](int n) { // the roamer moves on every step: some area changes in every overlap pass
            for (int i = 0; i < n; ++i) {
                roamer->set_position({-3000.0f, roamed += 2.0f});
                tree.step(1);
            }
        };
        Area2D* area = nullptr;
        auto place = [&](Vector2 at) {
            area = add_with_shape<Area2D>(root, at, circle(6), 8, 2);
            log.watch(area);
        };
        switch (c.setup) {
        case Setup::RESTS_THERE: place(spot); break;
        case Setup::MOVED_THERE: place({60, 400}); break;
        case Setup::MOVED_AWAY: place({20, 0}); break;
        case Setup::STARTS_TO_MONITOR:
            place(spot);
            area->set_monitoring(false);
            break;
        case Setup::STOPS_MONITORING: place(spot); break;
        case Setup::PUT_THERE: break;
        case Setup::TWO: {
            place(spot);
            auto* other = add_with_shape<Area2D>(root, spot + Vector2(2, 1), circle(6), 8, 2);
            other_log.watch(other);
            auto* blind = add_with_shape<Area2D>(root, spot, circle(6), 8, 0);
            blind_log.watch(blind);
            break;
        }
        }
        step(3); // all but the roamer rests
        switch (c.setup) {
        case Setup::MOVED_THERE: area->set_position(spot); break;
        case Setup::MOVED_AWAY: area->set_position(spot); break;
        case Setup::STARTS_TO_MONITOR: area->set_monitoring(true); break;
        case Setup::STOPS_MONITORING: area->set_monitoring(false); break;
        default: break;
        }
        step(2);
        for (int x = 0; x <= 120; x += 2) {
            if (c.setup == Setup::PUT_THERE && x == 20) place(spot);
            walker->set_position({float(x), 0.0f});
            step(1);
        }
        const std::vector<std::string> met{"+body Walker", "-body Walker"};
        EXPECT_EQ(log.events, c.seen ? met : std::vector<std::string>{});
        if (c.setup == Setup::TWO) {
            EXPECT_EQ(other_log.events, met);
            EXPECT_EQ(blind_log.events, std::vector<std::string>{});
        }
    }
}

} // namespace
