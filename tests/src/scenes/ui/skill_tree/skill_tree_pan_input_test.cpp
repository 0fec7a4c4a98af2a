// The skill tree canvas's clamping and centring by themselves, over the catalog's content rectangle
// (-44, 30)-(2864, 1080): centred when the scaled content is narrower than the viewport less 56 px, held
// within 28 px of the edges otherwise, and nothing at all before the viewport is laid out.
#include <gtest/gtest.h>

#include "engine/input/input_events.hpp"
#include "src/scenes/ui/skill_tree/skill_tree_pan_input.hpp"

namespace {

const Rect2 CONTENT{Vector2{-44, 30}, Vector2{2908, 1050}};

SkillTreePanInput input_over(Vector2 viewport, float zoom) {
    SkillTreePanInput in;
    in.set_content_rect(CONTENT);
    in.set_zoom(zoom);
    in.set_viewport_size(viewport);
    return in;
}

TEST(SkillTreePanInput, SmallContentCentresAndLargeContentStaysWithinTheEdgePad) {
    struct Case {
        Vector2 viewport;
        float zoom;
        Vector2 try_position;
        bool x_centred;
        float want_x;
    } cases[] = {
        // 0.32: 931 px of content; over 987 px it is centred whatever was asked.
        {{988, 500}, 0.32f, {-300, 0}, true, (988 - 28 - 2864 * 0.32f + 28 + 44 * 0.32f) * 0.5f},
        {{988, 500}, 0.32f, {300, 0}, true, (988 - 28 - 2864 * 0.32f + 28 + 44 * 0.32f) * 0.5f},
        // 986 px: no longer centred, the near edge holds.
        {{986, 500}, 0.32f, {300, 0}, false, 28 + 44 * 0.32f},
        // 0.48 in 1000 x 500: it pans, up to each edge pad.
        {{1000, 500}, 0.48f, {-300, 0}, false, -300},
        {{1000, 500}, 0.48f, {300, 0}, false, 28 + 44 * 0.48f},
        {{1000, 500}, 0.48f, {-5000, 0}, false, 1000 - 28 - 2864 * 0.48f},
    };
    for (const Case& c : cases) {
        SkillTreePanInput in = input_over(c.viewport, c.zoom);
        in.set_position(c.try_position);
        in.clamp();
        EXPECT_NEAR(in.get_position().x, c.want_x, 0.01f) << c.viewport.x << " at " << c.zoom;
    }
    // Vertically at 0.48 in 500 px the content (504 px) pans too: the top edge pad holds.
    SkillTreePanInput in = input_over({1000, 500}, 0.48f);
    in.set_position({0, 400});
    in.clamp();
    EXPECT_NEAR(in.get_position().y, 28 - 30 * 0.48f, 0.01f);
}

TEST(SkillTreePanInput, NothingIsCentredOrClampedBeforeTheViewportIsLaidOut) {
    SkillTreePanInput in = input_over({1, 400}, 0.6f);
    in.set_position({-9000, -9000});
    in.centre_on({380, 100}, true);
    EXPECT_FLOAT_EQ(in.get_zoom(), SkillTreePanInput::OPEN_VIEW_SCALE) << "the zoom is set all the same";
    EXPECT_EQ(in.get_position(), (Vector2{-9000, -9000}));
    // Once laid out, centring puts the point in the middle across; down the 504 px of content sit centred
    // in 600 px, wherever the point was.
    in.set_viewport_size({800, 600});
    in.centre_on({1400, 600}, false);
    EXPECT_NEAR(in.get_position().x, 400 - 1400 * 0.48f, 0.01f);
    EXPECT_NEAR(in.get_position().y, ((600 - 28 - 1080 * 0.48f) + (28 - 30 * 0.48f)) * 0.5f, 0.01f);
}

TEST(SkillTreePanInput, AReleaseJustPastThePressCountsOnlyByItsEnds) {
    SkillTreePanInput in = input_over({800, 600}, 0.48f);
    int clicks = 0;
    in.on_click = [&](Vector2) {
        ++clicks;
        return true;
    };
    // Out and back again: only the press and the release count.
    in.handle_mouse_button(InputEventMouseButton(MouseButton::LEFT, true, {100, 100}));
    in.handle_mouse_motion(InputEventMouseMotion({300, 300}, {200, 200}, 1));
    EXPECT_TRUE(in.handle_mouse_button(InputEventMouseButton(MouseButton::LEFT, false, {104, 104})));
    EXPECT_EQ(clicks, 1);
    // A release without a press is no click.
    EXPECT_FALSE(in.handle_mouse_button(InputEventMouseButton(MouseButton::LEFT, false, {104, 104})));
    EXPECT_EQ(clicks, 1);
}

} // namespace
