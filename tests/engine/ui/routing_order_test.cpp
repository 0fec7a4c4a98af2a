// Which control the pointer finds when draw order is not tree order: absolute z indices of nested
// controls, rotated and scaled controls; pinches routed like the wheel; controls under a canvas layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/input/input_map.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/gui.hpp"

namespace {

class Box : public Control {
public:
    Box(std::string n, Rect2 r, MouseFilter f = MOUSE_FILTER_STOP) {
        set_name(n);
        set_mouse_filter(f);
        set_rect(r);
    }
    bool take_pinch = false;
    std::vector<float> pinches;
    void _gui_input(InputEvent& e) override {
        if (auto* p = dynamic_cast<InputEventPinchGesture*>(&e)) {
            pinches.push_back(p->factor);
            if (take_pinch) accept_event();
        }
    }
};

class RoutingOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Viewport::main().reset();
        InputMap::get_singleton().load_defaults();
    }
    CanvasLayer* layer(int n) {
        auto* l = tree.get_root()->make_child<CanvasLayer>();
        l->set_layer(n);
        return l;
    }
    std::string at(Vector2 p) const {
        Control* c = Gui::get().find_control_at(p);
        return c ? c->get_name() : "";
    }

    SceneTree tree;
};

TEST_F(RoutingOrderTest, AbsoluteZLiftsANestedControlAboveItsParentsSiblings) {
    CanvasLayer* l = layer(3);
    auto* panel = l->make_child<Box>("panel", Rect2(0, 0, 100, 100));
    auto* popup = panel->make_child<Box>("popup", Rect2(40, 40, 40, 40));
    auto* cover = l->make_child<Box>("cover", Rect2(50, 50, 100, 100));
    cover->set_z_index(5);
    struct Case {
        int popup_z;
        bool relative;
        const char* expected;
    };
    // Relative: 0 + 10 over 5, 0 + 4 under it. Absolute 99..101 overlay everything of the layer.
    for (Case c : {Case{0, true, "cover"}, Case{4, true, "cover"}, Case{10, true, "popup"}, Case{99, false, "popup"},
                   Case{101, false, "popup"}, Case{3, false, "cover"}}) {
        popup->set_z_index(c.popup_z);
        popup->set_z_as_relative(c.relative);
        EXPECT_EQ(at({60, 60}), c.expected) << c.popup_z << (c.relative ? " relative" : " absolute");
    }
    // The parent's own z counts for a relative child, not for an absolute one.
    popup->set_z_index(2);
    popup->set_z_as_relative(true);
    panel->set_z_index(4);
    EXPECT_EQ(at({60, 60}), "popup");
    popup->set_z_as_relative(false);
    EXPECT_EQ(at({60, 60}), "cover");
    // Outside the overlap each is found where it is; a higher layer still beats any z.
    EXPECT_EQ(at({10, 10}), "panel");
    EXPECT_EQ(at({140, 140}), "cover");
    layer(4)->make_child<Box>("top", Rect2(55, 55, 10, 10));
    popup->set_z_index(101);
    EXPECT_EQ(at({60, 60}), "top");
}

TEST_F(RoutingOrderTest, RotatedAndScaledControlsAreHitWhereTheyAreDrawn) {
    CanvasLayer* l = layer(1);
    auto* bar = l->make_child<Box>("bar", Rect2(100, 100, 60, 10));
    EXPECT_EQ(at({150, 105}), "bar");
    EXPECT_EQ(at({105, 150}), "");
    // A quarter turn about the top-left corner: the bar now hangs down from (100, 100).
    bar->set_rotation(Math::PI * 0.5f);
    EXPECT_EQ(at({150, 105}), "");
    EXPECT_EQ(at({95, 150}), "bar");
    // Scale about the pivot in the middle of the bar, unrotated: twice as wide both ways.
    bar->set_rotation(0.0f);
    bar->set_pivot_offset({30, 5});
    bar->set_scale({2, 2});
    EXPECT_EQ(at({75, 105}), "bar");
    EXPECT_EQ(at({185, 96}), "bar");
    EXPECT_EQ(at({195, 105}), "");
}

TEST_F(RoutingOrderTest, PinchesPassThroughStopControlsUntilOneTakesThem) {
    CanvasLayer* l = layer(1);
    auto* view = l->make_child<Box>("view", Rect2(0, 0, 200, 200));
    auto* node_button = view->make_child<Box>("node", Rect2(70, 70, 60, 60));
    view->take_pinch = true;
    Input& in = Input::get_singleton();
    InputEventScreenTouch a(0, true, {60, 100}), b(1, true, {140, 100});
    in.parse_input_event(a);
    in.parse_input_event(b);
    // The midpoint lies on the node button: it hears the pinch, lets it go, and the view takes it.
    InputEventScreenDrag spread(1, {180, 100}, {40, 0});
    in.parse_input_event(spread);
    ASSERT_EQ(node_button->pinches.size(), 1u);
    ASSERT_EQ(view->pinches.size(), 1u);
    EXPECT_FLOAT_EQ(view->pinches[0], 1.5f);
    in.release_all();
}

TEST_F(RoutingOrderTest, ControlsKnowWhetherACanvasLayerHoldsThem) {
    CanvasLayer* hud = layer(10);
    auto* holder = hud->make_child<Node2D>();
    auto* on_hud = holder->make_child<Box>("counter", Rect2(0, 0, 40, 20));
    auto* in_world = tree.get_root()->make_child<Box>("world counter", Rect2(0, 0, 60, 60));
    EXPECT_EQ(on_hud->get_canvas_layer_node(), hud);
    EXPECT_EQ(in_world->get_canvas_layer_node(), nullptr);
    EXPECT_EQ(Gui::canvas_layer_of(on_hud), 10);
}

} // namespace
