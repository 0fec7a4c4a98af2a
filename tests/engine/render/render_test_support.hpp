#pragma once
// Shared pieces of the render tests: a tree with a fresh viewport, an offscreen device at view size and
// small canvas items that draw fixed shapes.

#include <gtest/gtest.h>

#include <memory>

#include "engine/render/canvas_renderer.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"

// Draws a filled rectangle of `size` at its origin in `color`.
class RectItem : public Node2D {
public:
    RectItem(Color c, Vector2 size = {10, 10}) : _color(c), _size(size) {}
    void _draw() override { draw_rect(Rect2({0, 0}, _size), _color); }

private:
    Color _color;
    Vector2 _size;
};

class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Viewport::main().reset();
        Viewport::main().set_clear_color(Color(0, 0, 0, 1));
    }
    void TearDown() override { Viewport::main().reset(); }

    Node* root() { return tree.get_root(); }
    template <class T, class... A>
    T* add(Node* parent, A&&... args) {
        return parent->make_child<T>(std::forward<A>(args)...);
    }
    // Renders the tree into an offscreen picture of `size` (view size by default).
    Image render(Vector2i size = {Viewport::DEFAULT_WIDTH, Viewport::DEFAULT_HEIGHT}) {
        std::string error;
        auto device = RenderDevice::create_offscreen(size, &error);
        EXPECT_TRUE(device) << error;
        if (!device) return Image();
        CanvasRenderer renderer;
        DrawList list;
        renderer.build(root(), list);
        renderer.render(list, *device, 0.0);
        Image out;
        EXPECT_TRUE(device->read_pixels(out));
        return out;
    }
    std::vector<const CanvasItem*> order() {
        CanvasRenderer renderer;
        DrawList list;
        renderer.build(root(), list);
        return list.items_in_order();
    }

    SceneTree tree;
};

// Colour comparison with a tolerance of a few steps out of 255.
inline ::testing::AssertionResult ColorNear(Color actual, Color expected, float tolerance = 0.02f) {
    if (std::fabs(actual.r - expected.r) <= tolerance && std::fabs(actual.g - expected.g) <= tolerance &&
        std::fabs(actual.b - expected.b) <= tolerance && std::fabs(actual.a - expected.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.to_html() << " want " << expected.to_html();
}
