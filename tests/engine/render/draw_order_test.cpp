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
        items.push_back(rect(world, std::string("n").append(std::to_string(i)).c_str()));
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

// A crowd under a y-sorted parent, as a night brings it: each member with a shadow behind it, a bar
// above it (relative z), a mark at an absolute z, half the members sorting their own parts by y,
// members at z indices of their own, ties in y, and
// moves and jumps from frame to frame. One renderer builds every frame (its scratch carries over);
// the order must equal a plain walk of the rules followed by a stable sort on z.
struct CrowdCase {
    const char* name;
    int member_zs; // how many different z indices the members take (many: more than a handful)
    int members;
};

class CrowdDrawOrderTest : public DrawOrderTest, public ::testing::WithParamInterface<CrowdCase> {
protected:
    // The rules, walked plainly: a y-sorted parent's children by their y (ties in tree order), shown
    // behind their parent first, then the parent, then the rest; then everything by z, stable.
    void walk(const Node* node, int parent_z, std::vector<std::pair<int, std::string>>& out) {
        const auto* item = static_cast<const Node2D*>(node);
        if (!item->is_visible()) return;
        const int z = item->is_z_relative() ? parent_z + item->get_z_index() : item->get_z_index();
        std::vector<const Node2D*> kids;
        for (int i = 0; i < node->get_child_count(); ++i)
            kids.push_back(static_cast<const Node2D*>(node->get_child(i)));
        if (item->is_y_sort_enabled())
            std::stable_sort(kids.begin(), kids.end(), [](const Node2D* a, const Node2D* b) {
                return a->get_position().y < b->get_position().y;
            });
        for (const Node2D* k : kids)
            if (k->is_show_behind_parent()) walk(k, z, out);
        if (dynamic_cast<const RectItem*>(item)) out.emplace_back(z, item->get_name());
        for (const Node2D* k : kids)
            if (!k->is_show_behind_parent()) walk(k, z, out);
    }
    std::vector<std::string> expected(const Node* top) {
        std::vector<std::pair<int, std::string>> walked;
        walk(top, 0, walked);
        std::stable_sort(walked.begin(), walked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> out;
        for (auto& w : walked) out.push_back(w.second);
        return out;
    }
};

TEST_P(CrowdDrawOrderTest, DrawnOrderIsTheStableSortOfTheRules) {
    const CrowdCase& c = GetParam();
    auto* world = add<Node2D>(root());
    world->set_y_sort_enabled(true);
    rect(world, "ground")->set_z_index(-1);
    std::vector<RectItem*> members;
    for (int i = 0; i < c.members; ++i) {
        const std::string id = std::to_string(i);
        RectItem* m = rect(world, ("m" + id).c_str());
        m->set_position({float(i % 17) * 12.0f, float((i * 31) % 40) * 5.0f}); // many share a y
        m->set_z_index(i % c.member_zs);
        m->set_y_sort_enabled(i % 2 == 0); // its own parts by their y too
        RectItem* shadow = rect(m, ("shadow" + id).c_str());
        shadow->set_show_behind_parent(true);
        shadow->set_position({0, 4});
        RectItem* bar = rect(m, ("bar" + id).c_str());
        bar->set_z_index(3);
        bar->set_position({0, -8});
        if (i % 3 == 0) {
            RectItem* mark = rect(m, ("mark" + id).c_str());
            mark->set_z_as_relative(false);
            mark->set_z_index(-2);
            mark->set_position({0, float(i % 4) * 4.0f - 8.0f}); // ties with the bar or the shadow
        }
        members.push_back(m);
    }
    CanvasRenderer renderer;
    DrawList list;
    for (int frame = 0; frame < 10; ++frame) {
        SCOPED_TRACE(frame);
        for (size_t i = size_t(frame) % 5; i < members.size(); i += 5) {
            RectItem* m = members[i];
            m->set_position(m->get_position() + Vector2(1.0f, frame % 2 ? 5.0f : -3.0f));
        }
        // One jumps far; one meets another's y exactly.
        members[size_t(frame * 11) % members.size()]->set_position({30.0f, float(frame % 4) * 60.0f});
        members[size_t(frame * 7 + 3) % members.size()]->set_position(
            {60.0f, members[size_t(frame * 5 + 1) % members.size()]->get_position().y});
        renderer.build(root(), list);
        std::vector<std::string> drawn;
        for (const CanvasItem* item : list.items_in_order()) drawn.push_back(item->get_name());
        EXPECT_EQ(drawn, expected(world));
    }
}

INSTANTIATE_TEST_SUITE_P(Crowds, CrowdDrawOrderTest,
                         ::testing::Values(CrowdCase{"one_z", 1, 120}, CrowdCase{"few_zs", 4, 120},
                                           CrowdCase{"many_zs", 40, 120}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
