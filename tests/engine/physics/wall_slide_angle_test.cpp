#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/physics_test_support.hpp"

using namespace physics_test;

namespace {

// One move of a body into a floor, at `degrees` off the floor's normal: the first contact stops the move
// when it is more head-on than the body's limit, and otherwise the rest of the move runs along the floor.
struct SlideCase {
    const char* name;
    float limit_degrees; // the body's wall_min_slide_angle; negative keeps the default (15)
    float degrees;       // how far the move leans off straight down
    bool stops;
};

class WallSlideAngleTest : public ::testing::TestWithParam<SlideCase> {};

TEST_P(WallSlideAngleTest, FirstContactStopsOrSlidesByTheLimit) {
    constexpr float PI = 3.14159265f;
    const SlideCase& c = GetParam();
    SceneTree tree;
    add_with_shape<StaticBody2D>(tree.get_root(), {0, 30}, box(600, 20), 1, 0); // top face at y = 20
    auto* body = add_with_shape<CharacterBody2D>(tree.get_root(), {0, 0}, circle(10.0f));
    if (c.limit_degrees >= 0.0f) body->set_wall_min_slide_angle(c.limit_degrees * PI / 180.0f);
    tree.step(1);

    // 40 px in one step: the floor is met after about 10 px straight down.
    const float a = c.degrees * PI / 180.0f;
    body->velocity = Vector2(std::sin(a), std::cos(a)) * 40.0f * 60.0f;
    ASSERT_TRUE(body->move_and_slide());
    const float gap = 10.0f - body->get_safe_margin();
    const float at_contact = gap * std::tan(a);   // x where the body meets the floor
    const float rest = 40.0f - gap / std::cos(a); // what is left of the move there
    EXPECT_NEAR(body->get_position().y, gap, 0.05f);
    if (c.stops)
        EXPECT_NEAR(body->get_position().x, at_contact, 0.05f);
    else
        EXPECT_GT(body->get_position().x, at_contact + 0.5f * rest);
}

INSTANTIATE_TEST_SUITE_P(Cases, WallSlideAngleTest,
                         ::testing::Values(SlideCase{"DefaultJustInside", -1.0f, 14.0f, true},
                                           SlideCase{"DefaultJustOutside", -1.0f, 16.0f, false},
                                           SlideCase{"ThirtyInside", 30.0f, 25.0f, true},
                                           SlideCase{"ThirtyOutside", 30.0f, 35.0f, false},
                                           SlideCase{"NoLimitSlidesEvenNearlyStraight", 0.0f, 3.0f, false},
                                           SlideCase{"HalfATurnStopsEveryHit", 180.0f, 60.0f, true}),
                         [](const ::testing::TestParamInfo<SlideCase>& info) { return info.param.name; });

} // namespace
