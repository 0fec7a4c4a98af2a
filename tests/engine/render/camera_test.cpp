// Camera2D: canvas transform, zoom, offset, limits, smoothing and screen/world conversion.
#include "engine/render/render_test_support.hpp"

#include "engine/audio/audio_server.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas_layer.hpp"

namespace {

class CameraTest : public RenderFixture {
protected:
    Camera2D* camera(Vector2 at) {
        auto* c = add<Camera2D>(root());
        c->set_position(at);
        c->force_update_scroll();
        return c;
    }
    Viewport& vp() { return Viewport::main(); }
};

TEST_F(CameraTest, FirstEnabledCameraIsCurrentAndCentresItsPosition) {
    auto* cam = camera({1000, 500});
    EXPECT_TRUE(cam->is_current());
    EXPECT_EQ(vp().world_to_view({1000, 500}), Vector2(240, 135));
    EXPECT_EQ(vp().view_to_world({0, 0}), Vector2(760, 365));
    Rect2 visible = vp().get_world_visible_rect();
    EXPECT_EQ(visible.position, Vector2(760, 365));
    EXPECT_EQ(visible.size, Vector2(480, 270));
    auto* second = camera({0, 0});
    EXPECT_FALSE(second->is_current());
    second->make_current();
    EXPECT_EQ(vp().world_to_view({0, 0}), Vector2(240, 135));
}

TEST_F(CameraTest, ZoomOffsetAndWindowConversion) {
    auto* cam = camera({100, 100});
    cam->set_zoom({2, 2});
    cam->set_offset({10, 0});
    cam->force_update_scroll();
    // Zoom 2 shows 240x135 world pixels; the offset moves the view 10 px right.
    EXPECT_TRUE(vp().world_to_view({110, 100}).is_equal_approx(Vector2(240, 135)));
    EXPECT_TRUE(vp().world_to_view({120, 100}).is_equal_approx(Vector2(260, 135)));
    EXPECT_EQ(cam->get_screen_center_position(), Vector2(110, 100));
    // 1500x900 window: scale 3.125, the picture 843.75 px high with a 28 px bar above.
    vp().set_window_size({1500, 900});
    EXPECT_FLOAT_EQ(vp().get_stretch_scale(), 3.125f);
    EXPECT_LT(vp().window_to_view({750, 450}).distance_to(Vector2(240, 135)), 0.05f);
    EXPECT_LT(vp().window_to_view({0, 28}).distance_to(Vector2(0, 0)), 1e-4f);
    EXPECT_LT(vp().view_to_window({480, 270}).distance_to(Vector2(1500, 871.75f)), 1e-3f);
    // Items report their transform through the canvas.
    auto* item = add<Node2D>(root());
    item->set_position({110, 100});
    EXPECT_TRUE(item->get_global_transform_with_canvas().origin.is_equal_approx(Vector2(240, 135)));
    auto* layer = add<CanvasLayer>(root());
    auto* hud = add<Node2D>(layer);
    hud->set_position({5, 5});
    EXPECT_EQ(hud->get_global_transform_with_canvas().origin, Vector2(5, 5));
}

TEST_F(CameraTest, LimitsClampTheViewAndShakeStillShows) {
    auto* cam = camera({10, 10});
    cam->set_limit_left(0);
    cam->set_limit_top(0);
    cam->set_limit_right(1000);
    cam->set_limit_bottom(1000);
    cam->force_update_scroll();
    EXPECT_EQ(vp().view_to_world({0, 0}), Vector2(0, 0));
    cam->set_position({990, 990});
    cam->force_update_scroll();
    EXPECT_EQ(vp().view_to_world({480, 270}), Vector2(1000, 1000));
    cam->set_offset({3, -2}); // shake at the limit
    cam->force_update_scroll();
    EXPECT_EQ(vp().view_to_world({480, 270}), Vector2(1003, 998));
}

TEST_F(CameraTest, SmoothingFollowsOverTimeAndResets) {
    auto* cam = camera({0, 0});
    cam->set_position_smoothing_enabled(true);
    cam->set_position_smoothing_speed(5.0f);
    tree.step(1);
    cam->set_position({100, 0});
    tree.step(1);
    float x = cam->get_screen_center_position().x;
    EXPECT_GT(x, 0.0f);
    EXPECT_LT(x, 20.0f);
    tree.step(120);
    EXPECT_NEAR(cam->get_screen_center_position().x, 100.0f, 0.5f);
    cam->set_position({500, 0});
    cam->reset_smoothing();
    EXPECT_EQ(cam->get_screen_center_position(), Vector2(500, 0));
}

TEST_F(CameraTest, TheCurrentCameraFeedsTheSoundListenerEveryFrame) {
    AudioServer& audio = AudioServer::get_singleton();
    audio.clear_listener();
    auto* cam = camera({300, 200});
    cam->set_limit_left(0);
    cam->set_limit_top(0);
    cam->set_offset({5, -5});
    tree.step(1);
    // The middle of the screen in the world: the limits push the centre to (300, 200) here, then the offset.
    ASSERT_TRUE(audio.get_listener_position().has_value());
    EXPECT_TRUE(audio.get_listener_position()->is_equal_approx(Vector2(305, 195)));
    cam->set_position({100, 50}); // the top-left limit holds the centre at (240, 135)
    tree.step(1);
    EXPECT_TRUE(audio.get_listener_position()->is_equal_approx(Vector2(245, 130)));
    // A second camera that is not current does not move the listener.
    auto* other = camera({5000, 5000});
    tree.step(1);
    EXPECT_FALSE(other->is_current());
    EXPECT_TRUE(audio.get_listener_position()->is_equal_approx(Vector2(245, 130)));
    // With no camera left there is no listener.
    root()->remove_child(other);
    root()->remove_child(cam);
    EXPECT_FALSE(audio.get_listener_position().has_value());
}

} // namespace
