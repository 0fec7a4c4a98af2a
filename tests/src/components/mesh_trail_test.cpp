/*
 * Checks a trail that records the world positions of the node it follows and turns them into a
 * ribbon of triangles. The fixture drives the whole path: a move, one physics step, a new head
 * point in the history, then a rebuilt mesh. The MeshTrailMeshTest cases skip the tree and hand
 * point lists straight to build_mesh, which makes widths, normals and colours exact. History and
 * mesh are separate state, so a trail that has stopped following can still be faded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/rng.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/mesh_trail_2d.hpp"

namespace {
// `mover` and `trail` are borrowed pointers into nodes that the tree owns; they are valid until
// TearDown resets it.
struct MeshTrailTest : ::testing::Test {
    std::unique_ptr<SceneTree> tree;
    Node2D* mover = nullptr;
    MeshTrail2D* trail = nullptr;

    void SetUp() override {
        tree = std::make_unique<SceneTree>();
        auto* holder = tree->get_root()->make_child<Node2D>();
        holder->set_position({50, 50}); // the trail ignores every transform above it
        mover = holder->make_child<Node2D>();
        trail = mover->make_child<MeshTrail2D>();
        // This first step records the starting point, so each test begins with one history entry
        // at (50, 50) and an empty mesh.
        tree->step(1);
    }
    void TearDown() override { tree.reset(); }
    // Moves the followed node by `by` and runs one physics step.
    void move_and_step(Vector2 by) {
        mover->set_position(mover->get_position() + by);
        tree->step(1);
    }
};

TEST_F(MeshTrailTest, DrawsInWorldSpaceAndNeedsTwoPoints) {
    EXPECT_TRUE(trail->is_top_level());
    EXPECT_EQ(trail->get_z_index(), MeshTrail2D::DRAW_Z_INDEX);
    EXPECT_FALSE(trail->is_z_relative());
    EXPECT_EQ(trail->get_follow(), mover);
    ASSERT_EQ(trail->get_history().size(), 1u);
    EXPECT_EQ(trail->get_history()[0], Vector2(50, 50)) << "world position of the followed node";
    EXPECT_TRUE(trail->get_mesh().empty());
    move_and_step({10, 0});
    ASSERT_EQ(trail->get_history().size(), 2u);
    EXPECT_EQ(trail->get_history()[0], Vector2(60, 50)) << "newest first";
    EXPECT_EQ(trail->get_mesh().vertices.size(), 4u);
    // Each segment is two triangles, 0-1-2 and 3-2-1, that share the edge between vertices 1 and
    // 2. Vertices come in pairs, one pair for each history point.
    EXPECT_EQ(trail->get_mesh().indices, (std::vector<int>{0, 1, 2, 3, 2, 1}));
    // The trail's own position stays at the origin, so vertices given in world coordinates are
    // drawn where they say.
    EXPECT_EQ(trail->get_global_position(), Vector2());
    // After a clear the first step adds the head and still draws nothing.
    trail->clear_trail();
    EXPECT_TRUE(trail->get_history().empty());
    EXPECT_TRUE(trail->get_mesh().empty());
    tree->step(1);
    // A single point has no direction to build a segment from, so the mesh stays empty until the
    // second one arrives.
    EXPECT_EQ(trail->get_history().size(), 1u);
    EXPECT_TRUE(trail->get_mesh().empty());
}

TEST_F(MeshTrailTest, SmallMovesAddNoPointsAndTheListIsCapped) {
    move_and_step({10, 0});
    const auto shape = trail->get_mesh().vertices;
    // Five moves of 0.3 add up to 1.5, still too little for a new point. The head is not dragged
    // along either, or the vertices would differ from `shape`.
    for (int i = 0; i < 5; ++i) move_and_step({0.3f, 0});
    EXPECT_EQ(trail->get_history().size(), 2u);
    EXPECT_EQ(trail->get_mesh().vertices, shape) << "a node that barely moves keeps the shape";
    struct Case {
        int max_points;
        size_t kept;
    };
    // The cap never goes below two points, the least that can form a ribbon: limits of 1 and 0
    // both keep 2.
    for (Case c : {Case{28, 28}, Case{5, 5}, Case{1, 2}, Case{0, 2}}) {
        trail->clear_trail();
        trail->max_points = c.max_points;
        // 40 steps are more than the largest limit of 28, so each case runs into its cap.
        for (int i = 0; i < 40; ++i) move_and_step({3, 0});
        EXPECT_EQ(trail->get_history().size(), c.kept) << c.max_points;
        const size_t n = c.kept;
        EXPECT_EQ(trail->get_mesh().vertices.size(), 2 * n);
        // n points make n - 1 segments of 6 indices: 28 points give 56 vertices and 162 indices.
        EXPECT_EQ(trail->get_mesh().indices.size(), 6 * (n - 1));
    }
}

TEST(MeshTrailMeshTest, RibbonWidthNormalsAndThePointedTail) {
    MeshTrail2D trail;
    trail.head_width = 10.0f;
    trail.tail_width = 4.0f;
    const std::vector<Vector2> points = {{20, 0}, {10, 0}, {0, 0}};
    const MeshTrail2D::Mesh mesh = trail.build_mesh(points);
    ASSERT_EQ(mesh.vertices.size(), 6u);
    // Tangent (1, 0) turns into the normal (0, -1): first vertex above, second below.
    EXPECT_EQ(mesh.vertices[0], Vector2(20, -5));
    EXPECT_EQ(mesh.vertices[1], Vector2(20, 5));
    // Halfway along, the width is midway between 10 and 4, so 7, and each side lies 3.5 from the
    // centre line.
    EXPECT_EQ(mesh.vertices[2], Vector2(10, -3.5f));
    EXPECT_EQ(mesh.vertices[3], Vector2(10, 3.5f));
    // The last pair collapses onto its point, so tail_width of 4 shapes the taper towards the end
    // but is never reached there.
    EXPECT_EQ(mesh.vertices[4], Vector2(0, 0)) << "the oldest point ends the ribbon in a tip";
    EXPECT_EQ(mesh.vertices[5], Vector2(0, 0));
    EXPECT_EQ(mesh.indices, (std::vector<int>{0, 1, 2, 3, 2, 1, 2, 3, 4, 5, 4, 3}));
    // Coinciding points give the tangent (1, 0) instead of an undefined direction.
    const MeshTrail2D::Mesh same = trail.build_mesh({{5, 5}, {5, 5}, {0, 5}});
    // With the tangent (1, 0) the normal is (0, -1), and half the head width of 10 puts the pair
    // at y = 5 - 5 and 5 + 5.
    EXPECT_EQ(same.vertices[0], Vector2(5, 0));
    EXPECT_EQ(same.vertices[1], Vector2(5, 10));
    for (const Vector2& v : same.vertices) EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y));
    EXPECT_TRUE(trail.build_mesh({{1, 1}}).empty());
}

TEST(MeshTrailMeshTest, ColoursFadeToTransparentTailsInBothGradients) {
    MeshTrail2D trail;
    const std::vector<Vector2> points = {{0, 0}, {5, 0}, {10, 0}, {15, 0}};
    MeshTrail2D::Mesh mesh = trail.build_mesh(points);
    EXPECT_FLOAT_EQ(mesh.colors.front().a, 1.0f);
    // The oldest point is fully transparent in both gradients, so the ribbon has no hard end.
    EXPECT_FLOAT_EQ(mesh.colors.back().a, 0.0f);
    EXPECT_FLOAT_EQ(mesh.colors.front().g, 0.346f);
    EXPECT_FLOAT_EQ(mesh.colors.back().b, 1.0f);
    // Hue offset 0 and span 0.5 run the gradient from hue 0 at the head to 0.5 at the tail, with
    // full saturation and value and a head alpha of 0.6.
    trail.configure_pastel_rainbow(0.0f, 0.5f, 1.0f, 1.0f, 0.6f);
    mesh = trail.build_mesh(points);
    EXPECT_FLOAT_EQ(mesh.colors.front().a, 0.6f);
    EXPECT_FLOAT_EQ(mesh.colors.back().a, 0.0f);
    // Hue 0 at full saturation is red; half-way round (hue 0.5) is cyan.
    EXPECT_FLOAT_EQ(mesh.colors.front().r, 1.0f);
    EXPECT_FLOAT_EQ(mesh.colors.front().g, 0.0f);
    EXPECT_NEAR(mesh.colors.back().r, 0.0f, 1e-5f);
    EXPECT_NEAR(mesh.colors.back().g, 1.0f, 1e-5f);
    // Hues past 1 wrap round.
    trail.rainbow_hue_offset = 0.9f;
    trail.rainbow_hue_span = 0.2f;
    EXPECT_NEAR(trail.color_at(1.0f).r, trail.color_at(0.0f).r, 0.7f);
    // The middle of the trail has hue 0.9 + 0.5 * 0.2 = 1.0, which must wrap to 0 and give full
    // red.
    EXPECT_NEAR(trail.color_at(0.5f).r, 1.0f, 1e-5f) << "hue 1.0 is red again";
}

TEST_F(MeshTrailTest, FadeIsClampedAndAppliesAtOnce) {
    move_and_step({10, 0});
    struct Case {
        float asked, stored;
    };
    for (Case c : {Case{2.0f, 1.0f}, Case{-1.0f, 0.0f}, Case{0.5f, 0.5f}}) {
        trail->set_fade_alpha(c.asked);
        EXPECT_FLOAT_EQ(trail->get_fade_alpha(), c.stored);
        // No step runs between the setter and this read, so the setter itself has to rebuild the
        // colours. The default head alpha is 1, which leaves the clamped fade as the result: 2.0
        // gives 1.0.
        EXPECT_FLOAT_EQ(trail->get_mesh().colors.front().a, c.stored) << c.asked;
    }
}

TEST_F(MeshTrailTest, RainbowWithoutArgumentsOnlyPicksARandomHue) {
    // The hue comes from the global generator, so a fixed seed makes both draws repeatable and the
    // final inequality stable.
    RandomNumberGenerator::global().set_seed(11);
    trail->configure_pastel_rainbow();
    EXPECT_TRUE(trail->use_rainbow_gradient);
    EXPECT_FLOAT_EQ(trail->rainbow_hue_span, 0.32f);
    EXPECT_FLOAT_EQ(trail->pastel_saturation, 0.42f);
    EXPECT_FLOAT_EQ(trail->pastel_value, 0.98f);
    EXPECT_FLOAT_EQ(trail->rainbow_head_alpha, 0.78f);
    const float first = trail->rainbow_hue_offset;
    EXPECT_GE(first, 0.0f);
    EXPECT_LT(first, 1.0f);
    trail->configure_pastel_rainbow();
    EXPECT_NE(trail->rainbow_hue_offset, first);
}

TEST_F(MeshTrailTest, DetachedOrOrphanedTrailsKeepTheirLastMesh) {
    move_and_step({10, 0});
    move_and_step({10, 0});
    const auto mesh = trail->get_mesh().vertices;
    // Moved away from its projectile, as a bolt that ends does, then detached.
    auto owned = mover->remove_child(trail);
    // remove_child hands over ownership, which goes on to the root. The root returns a plain node
    // pointer, hence the cast back.
    auto* loose = static_cast<MeshTrail2D*>(tree->get_root()->add_child(std::move(owned)));
    EXPECT_FALSE(loose->is_following()) << "its new parent is no 2D node";
    loose->detach_from_follow();
    mover->set_position({200, 200});
    tree->step(3);
    // The old target jumped far away and three steps ran; a trail still following it would have
    // added points. `mesh` is a copy, so it cannot change along with the trail.
    EXPECT_EQ(loose->get_mesh().vertices, mesh);
    loose->set_fade_alpha(0.25f);
    EXPECT_EQ(loose->get_mesh().vertices, mesh) << "fading rebuilds the same shape";
    EXPECT_FLOAT_EQ(loose->get_mesh().colors.front().a, 0.25f);
}
} // namespace
