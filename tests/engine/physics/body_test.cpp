#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/physics_test_support.hpp"

using namespace physics_test;

namespace {

class BodyTest : public ::testing::Test {
protected:
    SceneTree tree;
    Node* root() { return tree.get_root(); }

    CharacterBody2D* character(Vector2 at, float radius = 10.0f) {
        return add_with_shape<CharacterBody2D>(root(), at, circle(radius));
    }
    StaticBody2D* wall(Vector2 centre, Vector2 size, uint32_t layer = 1) {
        return add_with_shape<StaticBody2D>(root(), centre, box(size.x, size.y), layer, 0);
    }
    // Runs move_and_slide once per physics step, like a body's _physics_process would.
    void slide_steps(CharacterBody2D* c, int steps) {
        for (int i = 0; i < steps; ++i) {
            c->move_and_slide();
            tree.step(1);
        }
    }
};

TEST_F(BodyTest, SlidesAlongAWallItMeetsAtAnAngle) {
    StaticBody2D* floor = wall({0, 30}, {400, 20}); // top face at y = 20
    CharacterBody2D* c = character({0, 0});
    c->velocity = {120, 120};
    c->move_and_slide();
    c->velocity = {120, 120};
    slide_steps(c, 30);
    // Blocked downwards at the margin, still moving sideways at the full speed it had along the wall.
    EXPECT_NEAR(c->get_position().y, 10.0f - c->get_safe_margin(), 0.02f);
    EXPECT_GT(c->get_position().x, 60.0f);
    ASSERT_EQ(c->get_slide_collision_count(), 0); // the last moves run along it without touching in

    c->velocity = {120, 120};
    ASSERT_TRUE(c->move_and_slide());
    KinematicCollision2D hit = c->get_slide_collision(0);
    EXPECT_EQ(hit.get_collider(), floor);
    EXPECT_NEAR(hit.normal.x, 0.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, -1.0f, 1e-3f);
    // The part of the velocity into the wall is gone.
    EXPECT_NEAR(c->velocity.y, 0.0f, 1e-3f);
    EXPECT_NEAR(c->velocity.x, 120.0f, 1e-3f);
    EXPECT_EQ(c->get_slide_collision(5).get_collider(), nullptr);
}

TEST_F(BodyTest, StopsHeadOnAndRoundsTheEndOfAWall) {
    wall({-100, 30}, {200, 20}); // from x = -200 to 0
    CharacterBody2D* c = character({-50, 0});
    c->velocity = {0, 200};
    slide_steps(c, 10);
    EXPECT_NEAR(c->get_position().x, -50.0f, 1e-3f); // straight in: no creeping sideways
    EXPECT_NEAR(c->get_position().y, 10.0f - c->get_safe_margin(), 0.02f);

    // Pressed into the wall while moving right: it slides to the end and round the corner.
    for (int i = 0; i < 90; ++i) {
        c->velocity = {150, 60};
        c->move_and_slide();
        tree.step(1);
    }
    EXPECT_GT(c->get_position().x, 40.0f);
    EXPECT_GT(c->get_position().y, 30.0f); // below the wall's top once past its end
}

TEST_F(BodyTest, InnerCornerHoldsAndThinWallsDoNotLetFastBodiesThrough) {
    wall({0, 60}, {200, 10}); // floor, top at 55
    wall({60, 0}, {10, 200}); // right wall, left face at 55
    CharacterBody2D* c = character({0, 0});
    for (int i = 0; i < 60; ++i) {
        c->velocity = {300, 300};
        c->move_and_slide();
        tree.step(1);
    }
    EXPECT_LT(c->get_position().x, 45.0f + 0.01f);
    EXPECT_LT(c->get_position().y, 45.0f + 0.01f);
    EXPECT_GT(c->get_position().x, 44.0f);

    // 6000 px/s covers 100 px a step, far more than the 2 px wall.
    StaticBody2D* thin = wall({300, 0}, {2, 400});
    CharacterBody2D* bullet = character({200, 0}, 3.0f);
    bullet->velocity = {6000, 0};
    ASSERT_TRUE(bullet->move_and_slide());
    EXPECT_LT(bullet->get_position().x, 299.0f - 3.0f + 0.01f);
    EXPECT_EQ(bullet->get_last_slide_collision()->get_collider(), thin);
}

TEST_F(BodyTest, MasksExceptionsAndOtherBodies) {
    StaticBody2D* glass = wall({50, 0}, {10, 100}, 2); // on layer 2 only
    CharacterBody2D* c = character({0, 0});
    c->set_collision_mask(1);
    c->velocity = {600, 0};
    c->move_and_slide();
    EXPECT_NEAR(c->get_position().x, 10.0f, 1e-3f); // passes: the mask does not hold layer 2
    c->set_position({0, 0});
    c->set_collision_mask(3);
    c->move_and_slide();
    EXPECT_LT(c->get_position().x, 35.0f);

    // An exception either way lets it through (passable props).
    c->set_position({0, 0});
    c->add_collision_exception_with(glass);
    c->move_and_slide();
    EXPECT_NEAR(c->get_position().x, 10.0f, 1e-3f);
    EXPECT_EQ(c->get_collision_exceptions(), std::vector<Node*>{glass});
    c->remove_collision_exception_with(glass);

    // Another character blocks, and its velocity is reported.
    CharacterBody2D* other = character({0, 100});
    other->velocity = {5, 0};
    c->set_position({0, 75});
    c->velocity = {0, 600};
    c->move_and_slide();
    EXPECT_NEAR(c->get_position().y, 80.0f - c->get_safe_margin(), 0.02f);
    ASSERT_EQ(c->get_slide_collision_count(), 1);
    EXPECT_EQ(c->get_slide_collision(0).collider, other);
    EXPECT_EQ(c->get_slide_collision(0).collider_velocity, Vector2(5, 0));
}

TEST_F(BodyTest, TestMoveAndMoveAndCollide) {
    StaticBody2D* w = wall({100, 0}, {20, 100});
    CharacterBody2D* c = character({0, 0});
    KinematicCollision2D hit;
    EXPECT_TRUE(c->test_move(c->get_global_transform(), {200, 0}, &hit));
    EXPECT_EQ(hit.get_collider(), w);
    EXPECT_NEAR(hit.travel.x, 80.0f - c->get_safe_margin(), 0.02f);
    EXPECT_FALSE(c->test_move(c->get_global_transform(), {0, 200}));
    EXPECT_FALSE(c->test_move(Transform2D::translation({0, 200}), {200, 0})); // from elsewhere: clear
    EXPECT_EQ(c->get_position(), Vector2(0, 0));                              // nothing moved

    auto col = c->move_and_collide({50, 0});
    EXPECT_FALSE(col.has_value());
    EXPECT_NEAR(c->get_position().x, 50.0f, 1e-4f);
    col = c->move_and_collide({50, 0});
    ASSERT_TRUE(col.has_value());
    EXPECT_NEAR(col->remainder.x, 50.0f - (30.0f - c->get_safe_margin()), 0.02f);

    // Dropped inside the wall, it is pushed out; with recovery counted as a hit, that is reported.
    c->set_position({95, 0});
    EXPECT_TRUE(c->test_move(c->get_global_transform(), Vector2(), nullptr, 0.08f, true));
    c->move_and_collide(Vector2());
    EXPECT_NEAR(c->get_position().x, 90.0f - 10.0f - c->get_safe_margin(), 0.02f); // out by the nearer face
}

// A body that tests the same move from the same place twice must see what changed round it in between:
// the second answer is the one a world built fresh after the change gives. Between the two, the wall it
// is pressed into moves away or deeper, leaves its mask, changes size, or gives its place in the world to
// another wall elsewhere; or a second wall comes. The body is tested sunk into the wall, so the answer
// comes from recovery as well as the sweep.
TEST(BodyMotionMemoTest, ASecondTestFromTheSamePlaceSeesWhatChangedRoundTheBody) {
    struct Wall {
        Vector2 centre;
        Vector2 size;
        uint32_t layer = 1;
    };
    struct Case {
        const char* name;
        std::vector<Wall> before, after;
    };
    const Wall pressed{{14, 0}, {10, 40}};
    const Case cases[] = {
        {"nothing changes", {pressed}, {pressed}},
        {"the wall moves away", {pressed}, {{{40, 0}, {10, 40}}}},
        {"the wall moves deeper", {pressed}, {{{9, 0}, {10, 40}}}},
        {"the wall leaves the body's mask", {pressed}, {{{14, 0}, {10, 40}, 2}}},
        {"the wall grows", {pressed}, {{{14, 0}, {16, 40}}}},
        {"another wall takes the wall's place elsewhere", {pressed}, {{{0, -13}, {40, 10}}}},
        {"a second wall comes", {pressed}, {pressed, {{-13, 0}, {10, 40}}}},
    };
    const Vector2 motion(3.0f, 1.0f);
    auto answer = [&](CharacterBody2D* body, Vector2& recovery) {
        PhysicsMotionResult r;
        body->get_physics_world()->body_test_motion(body, body->get_global_transform(), motion, 0.08f, r, false,
                                                    &recovery);
        return r;
    };
    auto add_wall = [](Node* parent, const Wall& w) {
        return add_with_shape<StaticBody2D>(parent, w.centre, box(w.size.x, w.size.y), w.layer, 0);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneTree fresh_tree;
        CharacterBody2D* fresh = add_with_shape<CharacterBody2D>(fresh_tree.get_root(), {0, 0}, circle(10.0f));
        for (const Wall& w : c.after) add_wall(fresh_tree.get_root(), w);
        Vector2 expected_recovery;
        const PhysicsMotionResult expected = answer(fresh, expected_recovery);

        SceneTree tree;
        CharacterBody2D* body = add_with_shape<CharacterBody2D>(tree.get_root(), {0, 0}, circle(10.0f));
        std::vector<StaticBody2D*> walls;
        for (const Wall& w : c.before) walls.push_back(add_wall(tree.get_root(), w));
        Vector2 recovery;
        answer(body, recovery);
        answer(body, recovery); // asked twice: the second may come from what the first found
        StaticBody2D* first = walls[0];
        const Wall& now = c.after[0];
        if (std::string(c.name) == "another wall takes the wall's place elsewhere") {
            tree.get_root()->remove_child(first); // gone at once: its place in the world waits for the next wall
            add_wall(tree.get_root(), now);
        } else {
            first->set_position(now.centre);
            first->set_collision_layer(now.layer);
            static_cast<RectangleShape2D*>(shape_of(first)->get_shape().get())->set_size(now.size);
            for (size_t i = 1; i < c.after.size(); ++i) add_wall(tree.get_root(), c.after[i]);
        }
        const PhysicsMotionResult got = answer(body, recovery);
        EXPECT_EQ(got.collided, expected.collided);
        EXPECT_EQ(got.travel, expected.travel);
        EXPECT_EQ(got.normal, expected.normal);
        EXPECT_EQ(got.depth, expected.depth);
        EXPECT_EQ(recovery, expected_recovery);
    }
}

// A body standing against a wall, asked the same motion again and again (it pushes into the wall every step):
// after any change round it, or a question asked another way, the answer is the one a world built fresh in
// that state gives. The body stands closer to the wall than its margin and does not move, so the answer
// is the same test asked again from the same place. It is on a layer of its own, as a player or a monster
// is: nothing that moves is on its mask until a body comes.
TEST(BodyMotionMemoTest, ABodyStandingAgainstAWallIsAnsweredAfreshOnceAnythingChanges) {
    struct Wall {
        Vector2 centre;
        Vector2 size{10, 40};
        uint32_t layer = 1;
        Vector2 velocity;
        bool disabled = false;
    };
    struct World {
        std::vector<Wall> walls;
        float radius = 10.0f;
        uint32_t mask = 1;
        bool blocker = false;   // a character body on the mask, sunk into the body
        bool exception = false; // the body leaves the first wall out
        float margin = 0.08f;
        bool recovery_as_collision = false;
    };
    struct Case {
        const char* name;
        World after;
    };
    auto wall_at = [](Vector2 centre) {
        Wall w;
        w.centre = centre;
        return w;
    };
    const Wall pressed = wall_at({15.05f, 0}); // its face 0.05 px from the body, inside the margin: no push, no way in
    const World before{{pressed}};
    auto with = [&](auto change) {
        World w = before;
        change(w);
        return w;
    };
    const Case cases[] = {
        {"nothing changes", before},
        {"the wall moves away", with([](World& w) {
             w.walls[0].centre = {40, 0};
         })},
        {"the wall moves into the body", with([](World& w) {
             w.walls[0].centre = {13, 0};
         })},
        {"the wall leaves the mask", with([](World& w) { w.walls[0].layer = 2; })},
        {"the wall grows", with([](World& w) {
             w.walls[0].size = {12, 40};
         })},
        {"the wall's shape is switched off", with([](World& w) { w.walls[0].disabled = true; })},
        {"the wall reports a velocity", with([](World& w) {
             w.walls[0].velocity = {0, 30};
         })},
        {"the wall gives its place to another elsewhere", with([](World& w) {
             w.walls[0].centre = {-15.05f, 0};
         })},
        {"a second wall comes", with([&](World& w) {
             w.walls.push_back(wall_at({-15.02f, 0}));
         })},
        {"the body grows", with([](World& w) { w.radius = 11.0f; })},
        {"the body's mask changes", with([](World& w) { w.mask = 2; })},
        {"a body comes onto the mask", with([](World& w) { w.blocker = true; })},
        {"the body leaves the wall out", with([](World& w) { w.exception = true; })},
        {"asked with a larger margin", with([](World& w) { w.margin = 0.2f; })},
        {"asked with recovery as a hit", with([](World& w) { w.recovery_as_collision = true; })},
    };
    const Vector2 motion(3.0f, 1.0f);
    auto answer = [&](CharacterBody2D* body, const World& w, Vector2& recovery) {
        PhysicsMotionResult r;
        body->get_physics_world()->body_test_motion(body, body->get_global_transform(), motion, w.margin, r,
                                                    w.recovery_as_collision, &recovery);
        return r;
    };
    auto add_wall = [](Node* parent, const Wall& w, int index) {
        auto* wall = add_with_shape<StaticBody2D>(parent, w.centre, box(w.size.x, w.size.y), w.layer, 0);
        wall->set_name("Wall" + std::to_string(index));
        wall->set_constant_linear_velocity(w.velocity);
        shape_of(wall)->set_disabled(w.disabled);
        return wall;
    };
    auto add_blocker = [](Node* parent) {
        add_with_shape<CharacterBody2D>(parent, {0, 12}, circle(3.0f), 1, 0)->set_name("Blocker");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const World& after = c.after;
        SceneTree fresh_tree;
        auto* fresh =
            add_with_shape<CharacterBody2D>(fresh_tree.get_root(), {0, 0}, circle(after.radius), 2, after.mask);
        std::vector<StaticBody2D*> fresh_walls;
        for (size_t i = 0; i < after.walls.size(); ++i)
            fresh_walls.push_back(add_wall(fresh_tree.get_root(), after.walls[i], int(i)));
        if (after.blocker) add_blocker(fresh_tree.get_root());
        if (after.exception) fresh->add_collision_exception_with(fresh_walls[0]);
        Vector2 expected_recovery;
        const PhysicsMotionResult expected = answer(fresh, after, expected_recovery);

        SceneTree tree;
        auto* body = add_with_shape<CharacterBody2D>(tree.get_root(), {0, 0}, circle(before.radius), 2, before.mask);
        StaticBody2D* first = add_wall(tree.get_root(), before.walls[0], 0);
        Vector2 recovery;
        PhysicsMotionResult standing;
        for (int i = 0; i < 4; ++i) standing = answer(body, before, recovery); // the same question, again and again
        ASSERT_TRUE(standing.collided);
        ASSERT_EQ(standing.travel, Vector2()); // it stays where it stands
        const Wall& now = after.walls[0];
        if (std::string(c.name) == "the wall gives its place to another elsewhere") {
            tree.get_root()->remove_child(first); // gone at once: its place in the world goes to the next wall
            first = add_wall(tree.get_root(), now, 0);
        } else { // only what differs is set: a setter given what a node holds may tell the world all the same
            const Wall& was = before.walls[0];
            if (now.centre != was.centre) first->set_position(now.centre);
            if (now.layer != was.layer) first->set_collision_layer(now.layer);
            if (now.size != was.size)
                static_cast<RectangleShape2D*>(shape_of(first)->get_shape().get())->set_size(now.size);
            if (now.velocity != was.velocity) first->set_constant_linear_velocity(now.velocity);
            if (now.disabled != was.disabled) shape_of(first)->set_disabled(now.disabled);
        }
        for (size_t i = 1; i < after.walls.size(); ++i) add_wall(tree.get_root(), after.walls[i], int(i));
        if (after.radius != before.radius)
            static_cast<CircleShape2D*>(shape_of(body)->get_shape().get())->set_radius(after.radius);
        if (after.mask != before.mask) body->set_collision_mask(after.mask);
        if (after.blocker) add_blocker(tree.get_root());
        if (after.exception) body->add_collision_exception_with(first);
        for (int i = 0; i < 2; ++i) { // asked fresh, then again
            SCOPED_TRACE(i == 0 ? "first answer" : "second answer");
            const PhysicsMotionResult got = answer(body, after, recovery);
            EXPECT_EQ(got.collided, expected.collided);
            EXPECT_EQ(got.travel, expected.travel);
            EXPECT_EQ(got.remainder, expected.remainder);
            EXPECT_EQ(got.fraction, expected.fraction);
            EXPECT_EQ(got.normal, expected.normal);
            EXPECT_EQ(got.position, expected.position);
            EXPECT_EQ(got.depth, expected.depth);
            EXPECT_EQ(got.collider_shape, expected.collider_shape);
            EXPECT_EQ(got.collider_velocity, expected.collider_velocity);
            EXPECT_EQ(got.collider ? got.collider->get_name() : "",
                      expected.collider ? expected.collider->get_name() : "");
            EXPECT_EQ(recovery, expected_recovery);
        }
    }
}

// A body caught in a corner pushes into it every step, sliding from wall to wall as often as a move allows,
// each slide another question from the same place. When the corner changes it moves on as a body
// that never stood there would: the same place, the same slides, bit for bit.
TEST(BodyMotionMemoTest, ABodyCaughtInACornerMovesOnAsAFreshOneWouldWhenTheCornerChanges) {
    struct Case {
        const char* name;
        Vector2 right, floor; // the walls' centres after the change (a far one is as good as gone)
        bool third = false;   // a wall comes on the left, closer than the margin
    };
    // A wall on the right and a floor tilted 10 degrees, each 0.05 px from the body (closer than its margin):
    // pushed into them, the body slides from one to the other four times a move.
    const float tilt = float(Math::deg_to_rad(100.0));
    const Vector2 down(std::cos(tilt), std::sin(tilt));
    const Vector2 right(15.05f, 0), floor = down * 15.05f;
    const Case cases[] = {
        {"nothing changes", right, floor, false},
        {"the wall on the right moves away", {40, 0}, floor, false},
        {"a wall comes on the left", right, floor, true},
        {"the floor goes", right, {0, 400}, false},
    };
    auto add_third = [](SceneTree& tree) {
        add_with_shape<StaticBody2D>(tree.get_root(), {-15.02f, 0}, box(10, 40), 1, 0)->set_name("Left");
    };
    auto build = [&](SceneTree& tree, Vector2 right_at, Vector2 floor_at) {
        auto* body = add_with_shape<CharacterBody2D>(tree.get_root(), {0, 0}, circle(10.0f), 2, 1);
        add_with_shape<StaticBody2D>(tree.get_root(), right_at, box(10, 40), 1, 0)->set_name("Right");
        auto* f = add_with_shape<StaticBody2D>(tree.get_root(), floor_at, box(10, 40), 1, 0);
        f->set_name("Floor");
        f->set_rotation(tilt);
        return body;
    };
    auto slide = [](CharacterBody2D* body) {
        body->set_velocity(Vector2::from_angle(float(Math::deg_to_rad(30.0))) * 60.0f);
        body->move_and_slide();
        std::vector<KinematicCollision2D> slides;
        for (int i = 0; i < body->get_slide_collision_count(); ++i) slides.push_back(body->get_slide_collision(i));
        return slides;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneTree fresh_tree;
        CharacterBody2D* fresh = build(fresh_tree, c.right, c.floor);
        if (c.third) add_third(fresh_tree);
        const std::vector<KinematicCollision2D> expected = slide(fresh);

        SceneTree tree;
        CharacterBody2D* body = build(tree, right, floor);
        for (int i = 0; i < 5; ++i) {
            const std::vector<KinematicCollision2D> stuck = slide(body);
            ASSERT_EQ(stuck.size(), 4u); // pushed from wall to wall, as often as a move allows
            ASSERT_EQ(body->get_global_position(), Vector2());
        }
        auto* right_wall = static_cast<StaticBody2D*>(tree.get_root()->find_child("Right", false));
        auto* floor_wall = static_cast<StaticBody2D*>(tree.get_root()->find_child("Floor", false));
        if (c.right != right) right_wall->set_position(c.right);
        if (c.floor != floor) floor_wall->set_position(c.floor);
        if (c.third) add_third(tree);
        const std::vector<KinematicCollision2D> got = slide(body);
        EXPECT_EQ(body->get_global_position(), fresh->get_global_position());
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("slide " + std::to_string(i));
            EXPECT_EQ(got[i].position, expected[i].position);
            EXPECT_EQ(got[i].normal, expected[i].normal);
            EXPECT_EQ(got[i].travel, expected[i].travel);
            EXPECT_EQ(got[i].remainder, expected[i].remainder);
            EXPECT_EQ(got[i].depth, expected[i].depth);
            EXPECT_EQ(got[i].collider->get_name(), expected[i].collider->get_name());
        }
    }
}

TEST_F(BodyTest, RigidBodiesBounceRestAndReportContacts) {
    struct Case {
        float bounce;
        float expected_vx;
    };
    for (Case c : {Case{1.0f, -300.0f}, Case{0.5f, -150.0f}, Case{0.0f, 0.0f}}) {
        SCOPED_TRACE(c.bounce);
        Node* scene = root()->make_child<Node>();
        add_with_shape<StaticBody2D>(scene, {100, 0}, box(20, 200));
        auto* ball = add_with_shape<RigidBody2D>(scene, {0, 0}, circle(10));
        ball->set_physics_material_override(std::make_shared<PhysicsMaterial>(PhysicsMaterial{0.0f, c.bounce}));
        ball->set_linear_velocity({300, 0});
        tree.step(30);
        EXPECT_NEAR(ball->get_linear_velocity().x, c.expected_vx, 1.0f);
        EXPECT_LT(ball->get_position().x, 80.0f);
        scene->queue_free();
        tree.step(1);
    }

    // Gravity scale 0 by default: a top-down body does not fall.
    auto* still = add_with_shape<RigidBody2D>(root(), {500, 0}, circle(5));
    tree.step(20);
    EXPECT_EQ(still->get_position(), Vector2(500, 0));

    // With gravity it falls onto a floor, reports the contact once, settles and sleeps.
    add_with_shape<StaticBody2D>(root(), {1000, 100}, box(200, 20)); // top at 90
    auto* marble = add_with_shape<RigidBody2D>(root(), {1000, 0}, circle(8));
    marble->set_gravity_scale(1.0f);
    marble->set_contact_monitor(true);
    marble->set_max_contacts_reported(8);
    int contacts = 0;
    marble->body_entered.connect([&](Node2D*) { ++contacts; });
    tree.step(120);
    EXPECT_NEAR(marble->get_position().y, 82.0f, 0.2f);
    EXPECT_EQ(contacts, 1);
    EXPECT_EQ(marble->get_contact_count(), 1);
    EXPECT_TRUE(marble->is_sleeping());

    // An impulse wakes it; a frozen body stays put.
    marble->apply_central_impulse({0, -200});
    EXPECT_FALSE(marble->is_sleeping());
    EXPECT_NEAR(marble->get_linear_velocity().y, -200.0f, 1e-3f);
    marble->set_freeze_enabled(true);
    Vector2 at = marble->get_position();
    tree.step(10);
    EXPECT_EQ(marble->get_position(), at);
}

TEST_F(BodyTest, RigidBodiesTradeMomentumAndDoNotTunnel) {
    auto* a = add_with_shape<RigidBody2D>(root(), {0, 0}, circle(10));
    auto* b = add_with_shape<RigidBody2D>(root(), {100, 0}, circle(10));
    auto elastic = std::make_shared<PhysicsMaterial>(PhysicsMaterial{0.0f, 0.5f});
    a->set_physics_material_override(elastic);
    b->set_physics_material_override(elastic);
    a->set_linear_velocity({200, 0});
    tree.step(30);
    // Equal masses, full bounce between them: the moving one stops and the other goes on.
    EXPECT_NEAR(a->get_linear_velocity().x, 0.0f, 2.0f);
    EXPECT_NEAR(b->get_linear_velocity().x, 200.0f, 2.0f);

    add_with_shape<StaticBody2D>(root(), {600, 300}, box(2, 400));
    auto* fast = add_with_shape<RigidBody2D>(root(), {400, 300}, circle(2));
    fast->set_linear_velocity({9000, 0});
    tree.step(3);
    EXPECT_LT(fast->get_position().x, 600.0f);
}

// A hit reports which of the collider's shapes it met: its place among the collider's shape children,
// counting disabled ones, whether the collider has one shape or several, and again after they change.
TEST_F(BodyTest, AHitReportsTheShapeItMetAmongTheCollidersShapes) {
    struct Case {
        const char* name;
        int in_front;    // shape children before the one on the body's way, off its way
        bool one_behind; // and one more after it
    };
    const Case cases[] = {
        {"the only one", 0, false},
        {"the first of two", 0, true},
        {"behind one", 1, false},
        {"behind three, with one after", 3, true},
        {"behind three hundred", 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneTree world;
        auto* wall = world.get_root()->make_child<StaticBody2D>();
        wall->set_position({30, 0});
        wall->set_collision_mask(0);
        std::vector<CollisionShape2D*> front;
        for (int i = 0; i < c.in_front; ++i) {
            front.push_back(wall->make_child<CollisionShape2D>(box(4, 4)));
            front.back()->set_position({0, 300});
            front.back()->set_disabled(true);
        }
        wall->make_child<CollisionShape2D>(box(10, 100));
        if (c.one_behind) wall->make_child<CollisionShape2D>(box(4, 4))->set_position({0, -300});
        auto* body = add_with_shape<CharacterBody2D>(world.get_root(), {0, 0}, circle(10.0f));
        auto met = [&]() {
            body->set_position({0, 0});
            world.step(1);
            body->velocity = {1200, 0};
            body->move_and_slide();
            EXPECT_EQ(body->get_slide_collision_count(), 1);
            const KinematicCollision2D hit = body->get_slide_collision(0);
            EXPECT_EQ(hit.collider, wall);
            return hit.collider_shape;
        };
        EXPECT_EQ(met(), c.in_front) << "the ones in front disabled";
        for (CollisionShape2D* f : front) f->set_disabled(false);
        EXPECT_EQ(met(), c.in_front) << "the ones in front enabled";
        for (CollisionShape2D* f : front) wall->remove_child(f);
        EXPECT_EQ(met(), 0) << "the ones in front gone";
    }
}

// A moving body meets the bodies of the dynamic hash on its mask however they came onto it, while only
// areas were there before (a crowd walking past the hurt areas of trees on the wall layer).
TEST(BodyDynamicMaskTest, ABodyComingOntoTheMaskAmongAreasBlocks) {
    enum class Arrival { THERE_FROM_THE_START, SWITCHED_ONTO_THE_LAYER, ADDED_LATER, RIGID_SWITCHED_ONTO_THE_LAYER };
    struct Case {
        const char* name;
        Arrival arrival;
    };
    const Case cases[] = {
        {"there from the start", Arrival::THERE_FROM_THE_START},
        {"switched onto the layer where it stands", Arrival::SWITCHED_ONTO_THE_LAYER},
        {"added after the first moves", Arrival::ADDED_LATER},
        {"a rigid body switched onto the layer", Arrival::RIGID_SWITCHED_ONTO_THE_LAYER},
    };
    constexpr uint32_t WALLS = 4, ELSEWHERE = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneTree tree;
        Node* root = tree.get_root();
        // Areas on the mover's mask layer, on its way and round it: never in its way.
        for (int i = 0; i < 5; ++i) add_with_shape<Area2D>(root, {float(20 * i), 0.0f}, circle(6.0f), WALLS, 0);
        auto* mover = add_with_shape<CharacterBody2D>(root, {0, 0}, circle(5.0f), 2, WALLS);
        CollisionObject2D* blocker = nullptr;
        switch (c.arrival) {
        case Arrival::THERE_FROM_THE_START:
            blocker = add_with_shape<CharacterBody2D>(root, {100, 0}, box(10, 100), WALLS, 0);
            break;
        case Arrival::SWITCHED_ONTO_THE_LAYER:
            blocker = add_with_shape<CharacterBody2D>(root, {100, 0}, box(10, 100), ELSEWHERE, 0);
            break;
        case Arrival::RIGID_SWITCHED_ONTO_THE_LAYER: {
            auto* rigid = add_with_shape<RigidBody2D>(root, {100, 0}, box(10, 100), ELSEWHERE, 0);
            rigid->set_freeze_enabled(true);
            blocker = rigid;
            break;
        }
        case Arrival::ADDED_LATER: break;
        }
        // Two steps through the areas first (what the world keeps of the mover's moves is then in place).
        tree.step(1);
        mover->velocity = {300, 0};
        for (int i = 0; i < 2; ++i) {
            mover->move_and_slide();
            tree.step(1);
            EXPECT_EQ(mover->get_slide_collision_count(), 0) << "areas do not block";
        }
        ASSERT_NEAR(mover->get_position().x, 10.0f, 1e-3f);
        if (c.arrival == Arrival::ADDED_LATER)
            blocker = add_with_shape<CharacterBody2D>(root, {100, 0}, box(10, 100), WALLS, 0);
        else if (c.arrival != Arrival::THERE_FROM_THE_START)
            blocker->set_collision_layer(WALLS);
        Node2D* met = nullptr; // the first thing the mover meets (it stops there: a head-on hit)
        for (int i = 0; i < 40 && !met; ++i) {
            mover->move_and_slide();
            if (mover->get_slide_collision_count() > 0) met = mover->get_slide_collision(0).collider;
            tree.step(1);
        }
        EXPECT_EQ(met, blocker);
        EXPECT_NEAR(mover->get_position().x, 90.0f - mover->get_safe_margin(), 0.05f);
    }
}

} // namespace
