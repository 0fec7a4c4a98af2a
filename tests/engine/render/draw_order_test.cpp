// Draw order: canvas layers, z index, tree order, y-sort, behind-parent and top-level items.
#include "engine/render/render_test_support.hpp"

#include "engine/scene/canvas_layer.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class DrawOrderTest : public RenderFixture {
protected:
    RectItem* rect(Node* parent, const char* name) {
        auto* r = add<RectItem>(parent, Color(1, 1, 1, 1));
        r->set_name(name);
        return r;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const CanvasItem* c : order()) out.push_back(c->get_name());
        return out;
    }
};

TEST_F(DrawOrderTest, LayersThenZThenTreeOrder) {
    auto* hud = add<CanvasLayer>(root());
    hud->set_layer(10);
    rect(hud, "hud");
    auto* back = add<CanvasLayer>(root());
    back->set_layer(-1);
    rect(back, "background");
    auto* a = rect(root(), "a");
    rect(root(), "b");
    auto* c = rect(root(), "c");
    c->set_z_index(-1);
    a->set_z_index(2);
    rect(a, "a_child"); // relative z: 2 as well, after its parent
    // Absolute z 0: with b, and before it in tree order (a's subtree comes first).
    auto* abs_child = rect(a, "a_abs");
    abs_child->set_z_as_relative(false);
    abs_child->set_z_index(0);
    EXPECT_EQ(names(), (std::vector<std::string>{"background", "c", "a_abs", "b", "a", "a_child", "hud"}));

    // Renumbering a layer at run time moves it.
    hud->set_layer(-5);
    EXPECT_EQ(names().front(), "hud");
}

TEST_F(DrawOrderTest, YSortOrdersChildrenWithTheirSubtrees) {
    auto* world = add<Node2D>(root());
    world->set_y_sort_enabled(true);
    auto* low = rect(world, "low");
    low->set_position({0, 50});
    rect(low, "low_child");
    auto* high = rect(world, "high");
    high->set_position({0, 10});
    auto* mid = rect(world, "mid");
    mid->set_position({0, 30});
    auto* tie = rect(world, "tie");
    tie->set_position({5, 30}); // same y as mid: tree order decides
    EXPECT_EQ(names(), (std::vector<std::string>{"high", "mid", "tie", "low", "low_child"}));

    high->set_position({0, 100});
    EXPECT_EQ(names().back(), "high");
}

// The renderer keeps each y-sorted parent's order from frame to frame and mends it: the answer must
// match a fresh sort through moves, ties, added and removed children, frame after frame.
TEST_F(DrawOrderTest, YSortStaysRightAcrossFramesOfMovesAndTreeEdits) {
    auto* world = add<Node2D>(root());
    world->set_y_sort_enabled(true);
    std::vector<RectItem*> items;
    for (int i = 0; i < 100; ++i) {
        items.push_back(rect(world, ("n" + std::to_string(i)).c_str()));
        items.back()->set_position({0, float((i * 37) % 100)});
    }
    auto expected = [&]() {
        std::vector<std::pair<float, std::string>> keyed;
        for (int i = 0; i < world->get_child_count(); ++i) {
            auto* c = static_cast<Node2D*>(world->get_child(i));
            keyed.emplace_back(c->get_position().y, c->get_name());
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> out;
        for (auto& k : keyed) out.push_back(k.second);
        return out;
    };
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(frame);
        // A few small steps, one long jump, ties with neighbours.
        for (size_t i = size_t(frame) % 7; i < items.size(); i += 7)
            items[i]->set_position(items[i]->get_position() + Vector2(0, frame % 2 ? 1.0f : -2.0f));
        items[size_t(frame * 13) % items.size()]->set_position({0, float(frame % 3) * 50.0f});
        if (frame == 4) world->move_child(world->get_child(0), -1);
        if (frame == 6) items.push_back(rect(world, "late"));
        if (frame == 8) {
            std::unique_ptr<Node> gone = world->remove_child(items[3]);
            items.erase(items.begin() + 3);
        }
        EXPECT_EQ(names(), expected());
    }
}

TEST_F(DrawOrderTest, BehindParentHiddenAndTopLevel) {
    auto* parent = rect(root(), "parent");
    parent->set_position({100, 0});
    auto* behind = rect(parent, "behind");
    behind->set_show_behind_parent(true);
    rect(parent, "front");
    auto* hidden = rect(parent, "hidden");
    hidden->hide();
    rect(hidden, "under_hidden");
    auto* top = rect(parent, "top");
    top->set_top_level(true);
    top->set_position({5, 5});
    EXPECT_EQ(names(), (std::vector<std::string>{"behind", "parent", "front", "top"}));

    CanvasRenderer r;
    DrawList list;
    r.build(root(), list);
    for (const DrawItem& d : list.canvases[0].items) {
        if (d.item == top) {
            EXPECT_EQ(d.xform.origin, Vector2(5, 5));
        }
        if (d.item->get_name() == "front") {
            EXPECT_EQ(d.xform.origin, Vector2(100, 0));
        }
    }
}

TEST_F(DrawOrderTest, ModulateAndRedrawsAreTakenEachBuild) {
    auto* parent = rect(root(), "parent");
    parent->set_modulate(Color(0.5f, 1, 1, 1));
    auto* child = rect(parent, "child");
    child->set_self_modulate(Color(1, 0.5f, 1, 1));
    CanvasRenderer r;
    DrawList list;
    r.build(root(), list);
    ASSERT_EQ(list.canvases[0].items.size(), 2u);
    EXPECT_TRUE(list.canvases[0].items[1].modulate.is_equal_approx(Color(0.5f, 0.5f, 1, 1)));

    // _draw runs once until queue_redraw.
    struct Counter : Node2D {
        int draws = 0;
        void _draw() override {
            ++draws;
            draw_circle({0, 0}, 3, Color(1, 1, 1, 1));
        }
    };
    auto* counter = add<Counter>(root());
    r.build(root(), list);
    r.build(root(), list);
    EXPECT_EQ(counter->draws, 1);
    counter->queue_redraw();
    r.build(root(), list);
    EXPECT_EQ(counter->draws, 2);
}

} // namespace
