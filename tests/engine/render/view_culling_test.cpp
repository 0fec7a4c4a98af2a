#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/render_test_support.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/child_view_list.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/panel.hpp"

#include <memory>

namespace {

// Draws a filled rectangle at `offset` from its origin; moving the offset redraws it.
class OffsetRect : public Node2D {
public:
    OffsetRect(Color c, Vector2 offset) : _color(c), _offset(offset) {}
    void set_offset(Vector2 o) {
        _offset = o;
        queue_redraw();
    }
    void _draw() override { draw_rect(Rect2(_offset, {12, 12}), _color); }

private:
    Color _color;
    Vector2 _offset;
};

class ViewCullingTest : public RenderFixture {
protected:
    // The frame drawn with the view cut and with every visible item walked; both must agree to the pixel.
    // The full walk goes first unless `cut_first`: a walk runs the redraws asked for and takes fresh
    // bounds, so only the walk that goes first after a change meets the tree as the change left it.
    void expect_same_frame(const std::string& what, size_t* drawn_culled = nullptr, size_t* drawn_all = nullptr,
                           bool cut_first = false) {
        SCOPED_TRACE(what);
        std::string error;
        auto device = RenderDevice::create_offscreen({Viewport::DEFAULT_WIDTH, Viewport::DEFAULT_HEIGHT}, &error);
        ASSERT_TRUE(device) << error;
        Image pictures[2];
        size_t counts[2] = {0, 0};
        for (int pass = 0; pass < 2; ++pass) {
            const int culling = cut_first ? 1 - pass : pass;
            CanvasRenderer renderer;
            renderer.set_view_culling(culling == 1);
            DrawList list;
            renderer.build(root(), list);
            counts[culling] = list.item_count();
            renderer.render(list, *device, 0.0);
            ASSERT_TRUE(device->read_pixels(pictures[culling]));
        }
        ASSERT_EQ(pictures[0].get_size(), pictures[1].get_size());
        int differing = 0;
        for (int y = 0; y < pictures[0].get_height(); ++y)
            for (int x = 0; x < pictures[0].get_width(); ++x)
                differing += pictures[0].get_pixel_rgba8(x, y) != pictures[1].get_pixel_rgba8(x, y);
        EXPECT_EQ(differing, 0);
        if (drawn_all) *drawn_all = counts[0];
        if (drawn_culled) *drawn_culled = counts[1];
    }
    // Each canvas is drawn lit by the cut walk exactly when the full walk draws it lit (lights of the
    // canvas left out as wholly outside the view still count).
    void expect_lit_alike(const std::string& what) {
        SCOPED_TRACE(what);
        DrawList lists[2];
        for (int culling = 0; culling < 2; ++culling) {
            CanvasRenderer renderer;
            renderer.set_view_culling(culling == 1);
            renderer.build(root(), lists[culling]);
        }
        ASSERT_EQ(lists[0].canvases.size(), lists[1].canvases.size());
        for (size_t i = 0; i < lists[0].canvases.size(); ++i) {
            const CanvasDraw &all = lists[0].canvases[i], &cut = lists[1].canvases[i];
            EXPECT_EQ(all.tinted || !all.lights.empty(), cut.tinted || !cut.lights.empty() || cut.unseen_lights)
                << "canvas " << i;
        }
    }
    void pan_to(Vector2 top_left) { Viewport::main().set_canvas_transform(Transform2D(0.0f, {1, 1}, -top_left)); }
    // The items drawn with the view cut come in the order of the full walk, and leave out most of the world.
    void expect_order_of_full_walk(const std::string& what) {
        SCOPED_TRACE(what);
        std::vector<const CanvasItem*> orders[2];
        for (int culling = 0; culling < 2; ++culling) {
            CanvasRenderer renderer;
            renderer.set_view_culling(culling == 1);
            DrawList list;
            renderer.build(root(), list);
            orders[culling] = list.items_in_order();
        }
        size_t at = 0;
        for (const CanvasItem* item : orders[1]) {
            while (at < orders[0].size() && orders[0][at] != item) ++at;
            ASSERT_LT(at, orders[0].size()) << "an item out of the full walk's order";
            ++at;
        }
        EXPECT_LT(orders[1].size(), orders[0].size());
    }
};

// A colour of its own for each of many items, so that a wrong order or a missing item shows.
Color colour_of(int i) {
    return Color(float(i * 37 % 255) / 255.0f, float(i * 91 % 255) / 255.0f, float(i * 53 % 255) / 255.0f, 1);
}

// A world four screens wide of nested groups (some behind plain nodes, some y-sorted), walked while
// the view pans over it: every frame matches the full walk, and off-screen groups are left out.
TEST_F(ViewCullingTest, APanningViewDrawsWhatTheFullWalkDraws) {
    Node2D* world = add<Node2D>(root());
    world->set_y_sort_enabled(true);
    for (int gy = 0; gy < 6; ++gy)
        for (int gx = 0; gx < 8; ++gx) {
            Node2D* group = add<Node2D>(world);
            group->set_position({float(gx) * 130.0f - 60.0f, float(gy) * 100.0f - 40.0f});
            Node* holder = gx % 2 == 0 ? add<Node>(group) : group; // plain nodes pass placement through
            for (int i = 0; i < 4; ++i) {
                auto* r =
                    add<RectItem>(holder, Color(0.2f * float(i), float(gx) / 8.0f, float(gy) / 6.0f, 1), Vector2(9, 7));
                r->set_position({float(i) * 11.0f, float(i % 2) * 9.0f});
                r->set_rotation(float(gy) * 0.3f);
            }
        }
    size_t culled = 0, all = 0;
    for (int frame = 0; frame < 12; ++frame) {
        pan_to({float(frame) * 45.0f - 100.0f, float(frame) * 17.0f - 60.0f});
        expect_same_frame("frame " + std::to_string(frame), &culled, &all);
    }
    EXPECT_LT(culled, all / 2) << "most of the world lies outside the view";
}

// Everything that can bring a clean off-screen subtree into view is noticed: a child moving in, a
// redraw that draws somewhere else, showing a hidden item, a child moved over from another group, a
// top-level child of an off-screen parent, a parent scaled, a child added or taken away.
TEST_F(ViewCullingTest, ChangesThatBringASubtreeIntoViewAreSeen) {
    struct Case {
        const char* what;
        std::function<void(Node2D* far_group, Node2D* near_group, std::vector<Node2D*>& kids)> change;
    };
    const Case cases[] = {
        {"a child moves into view",
         [](Node2D*, Node2D*, auto& kids) {
             kids[1]->set_position({-900, -880});
         }},
        {"a redraw draws in view",
         [](Node2D*, Node2D*, auto& kids) {
             static_cast<OffsetRect*>(kids[2])->set_offset({-950, -920});
         }},
        {"a hidden child in view is shown",
         [](Node2D*, Node2D*, auto& kids) {
             kids[3]->set_position({-880, -900});
             kids[3]->show();
         }},
        {"a child is moved over to a group in view",
         [](Node2D* far_group, Node2D* near_group, auto& kids) {
             near_group->add_child(far_group->remove_child(kids[0]));
         }},
        {"a top-level child of the far group",
         [](Node2D*, Node2D*, auto& kids) {
             kids[1]->set_top_level(true);
             kids[1]->set_position({30, 30});
         }},
        {"the far group moves into view",
         [](Node2D* far_group, Node2D*, auto&) {
             far_group->set_position({100, 90});
         }},
        {"the far group turns its children into view",
         [](Node2D* far_group, Node2D*, auto& kids) {
             kids[0]->set_position({900, 900});
             far_group->set_rotation(3.1415926f);
         }},
        {"a child is added in view",
         [](Node2D* far_group, Node2D*, auto&) {
             auto* r = far_group->make_child<RectItem>(Color(1, 1, 0, 1), Vector2(20, 20));
             r->set_position({-940, -940});
         }},
        {"a child that reached into view is taken away",
         [](Node2D* far_group, Node2D*, auto& kids) { (void)far_group->remove_child(kids[4]); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto scene = std::make_unique<Node2D>();
        Node2D* near_group = scene->make_child<Node2D>();
        near_group->set_position({50, 50});
        near_group->make_child<RectItem>(Color(0, 0, 1, 1));
        // The far group sits a thousand pixels off; its children are drawn relative to it.
        Node2D* far_group = scene->make_child<Node2D>();
        far_group->set_position({1000, 1000});
        std::vector<Node2D*> kids;
        for (int i = 0; i < 4; ++i) {
            Node2D* k = i == 2 ? static_cast<Node2D*>(far_group->make_child<OffsetRect>(Color(0, 1, 0, 1), Vector2()))
                               : far_group->make_child<RectItem>(Color(1, 0, 0, 1), Vector2(14, 14));
            k->set_position({float(i) * 20.0f, 0.0f});
            kids.push_back(k);
        }
        kids[3]->hide();
        auto* reaching = far_group->make_child<RectItem>(Color(1, 0, 1, 1), Vector2(20, 20));
        reaching->set_position({-960, -960}); // in view, though its group is not
        kids.push_back(reaching);
        if (std::strcmp(c.what, "a child that reached into view is taken away") != 0)
            (void)far_group->remove_child(reaching);
        Node2D* placed = static_cast<Node2D*>(root()->add_child(std::move(scene)));
        pan_to({0, 0});
        expect_same_frame("before");
        expect_same_frame("again, from the cache");
        c.change(far_group, near_group, kids);
        expect_same_frame("after");
        expect_same_frame("after, from the cache");
        placed->queue_free();
        tree.step(1);
    }
}

// Draws a rectangle only while switched on (a bar that shows when hurt, a marker that lights up).
class SwitchedRect : public Node2D {
public:
    explicit SwitchedRect(Color c) : _color(c) {}
    void switch_on() {
        _on = true;
        queue_redraw();
    }
    void _draw() override {
        if (_on) draw_rect(Rect2({-4, -4}, {16, 16}), _color);
    }

private:
    Color _color;
    bool _on = false;
};

// Items in view that drew nothing, or were hidden, when last walked (and so were passed over as
// drawing nothing) are drawn as soon as they do draw: under a parent with a few children and under
// one with many, in front of the parent and behind it.
TEST_F(ViewCullingTest, ItemsThatDrewNothingAreSeenWhenTheyStartToDraw) {
    struct Case {
        const char* what;
        std::function<void(SwitchedRect* empty, Node2D* group, Node2D* hidden)> change;
    };
    const Case cases[] = {
        {"an empty item draws after a redraw", [](SwitchedRect* empty, Node2D*, Node2D*) { empty->switch_on(); }},
        {"an empty group gets a child that draws",
         [](SwitchedRect*, Node2D* group, Node2D*) {
             group->make_child<RectItem>(Color(1, 1, 0, 1), Vector2(18, 18))->set_position({2, 3});
         }},
        {"a hidden item is shown", [](SwitchedRect*, Node2D*, Node2D* hidden) { hidden->show(); }},
        {"a hidden child of an empty group is shown",
         [](SwitchedRect*, Node2D* group, Node2D*) { static_cast<Node2D*>(group->get_child(0))->show(); }},
        {"an empty group's child draws after a redraw",
         [](SwitchedRect*, Node2D* group, Node2D*) { static_cast<SwitchedRect*>(group->get_child(1))->switch_on(); }},
    };
    for (int many = 0; many < 2; ++many)
        for (int behind = 0; behind < 2; ++behind)
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + (many ? ", many children" : ", a few children") +
                             (behind ? ", behind the parent" : ""));
                // Small enough for what is behind it to show, large enough to cover a part of it.
                auto scene = std::make_unique<RectItem>(Color(0, 0, 1, 1), Vector2(20, 20));
                scene->set_position({40, 40});
                RectItem* parent = scene.get();
                auto place = [behind](Node2D* n, Vector2 at) {
                    n->set_position(at);
                    n->set_show_behind_parent(behind == 1);
                };
                auto* empty = parent->make_child<SwitchedRect>(Color(1, 0, 0, 1));
                place(empty, {10, 10});
                Node2D* group = parent->make_child<Node2D>();
                place(group, {30, 12});
                group->make_child<RectItem>(Color(0, 1, 1, 1), Vector2(8, 8))->hide();
                group->make_child<SwitchedRect>(Color(1, 0, 1, 1))->set_position({6, 20});
                auto* hidden = parent->make_child<RectItem>(Color(0, 1, 0, 1), Vector2(14, 14));
                place(hidden, {20, 36});
                hidden->hide();
                // Enough children for the parent to keep their bounds, all of them in view.
                if (many)
                    for (int i = 0; i < ChildViewList::MIN_CHILDREN; ++i)
                        parent->make_child<Node2D>()->set_position({float(i), 50.0f});
                Node* placed = root()->add_child(std::move(scene));
                pan_to({0, 0});
                expect_same_frame("before");
                expect_same_frame("again, from the cache");
                c.change(empty, group, hidden);
                expect_same_frame("after", nullptr, nullptr, true);
                expect_same_frame("after, from the cache");
                placed->queue_free();
                tree.step(1);
            }
}

// Items that draw nothing (a hit box turning with its monster, a marker waiting for its moment) move and
// turn frame after frame; once they draw (or from the start, for one that draws all along) they are drawn
// where they have got to, by the cut walk as by the full one: under a group far off the view and one in
// it, with a few children and with many.
TEST_F(ViewCullingTest, ItemsThatDrawNothingAreDrawnWhereTheyMovedOnceTheyDraw) {
    struct Case {
        const char* what;
        bool draws_from_start;
        std::function<void(SwitchedRect* box, Node2D* hidden_in_box, Node2D* hidden)> start;
    };
    const Case cases[] = {
        {"it drew all along", true, [](SwitchedRect*, Node2D*, Node2D*) {}},
        {"it draws after a redraw", false, [](SwitchedRect* box, Node2D*, Node2D*) { box->switch_on(); }},
        {"it gets a child that draws", false,
         [](SwitchedRect* box, Node2D*, Node2D*) { box->make_child<RectItem>(Color(1, 1, 0, 1), Vector2(9, 5)); }},
        {"its hidden child is shown", false,
         [](SwitchedRect*, Node2D* hidden_in_box, Node2D*) { hidden_in_box->show(); }},
        {"a hidden item that moved along is shown", false,
         [](SwitchedRect*, Node2D*, Node2D* hidden) { hidden->show(); }},
    };
    for (int far = 0; far < 2; ++far)
        for (int many = 0; many < 2; ++many)
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + (far ? ", far group" : ", group in view") +
                             (many ? ", many children" : ", a few children"));
                auto scene = std::make_unique<Node2D>();
                const Vector2 group_at = far ? Vector2(1000, 1000) : Vector2(40, 40);
                scene->set_position(group_at);
                Node2D* group = scene.get();
                group->make_child<RectItem>(Color(0, 0, 1, 1), Vector2(16, 16));
                auto* box = group->make_child<SwitchedRect>(Color(1, 0, 0, 1));
                if (c.draws_from_start) box->switch_on();
                auto* hidden_in_box = box->make_child<RectItem>(Color(0, 1, 1, 1), Vector2(6, 12));
                hidden_in_box->set_position({3, -8});
                hidden_in_box->hide();
                auto* hidden = group->make_child<RectItem>(Color(0, 1, 0, 1), Vector2(7, 7));
                hidden->hide();
                if (many)
                    for (int i = 0; i < ChildViewList::MIN_CHILDREN; ++i)
                        group->make_child<Node2D>()->set_position({float(i) * 3.0f, 0.0f});
                // They start well off the view and come to rest in it, turning as they come.
                const Vector2 from = Vector2(-700, 900) - group_at, to = Vector2(150, 90) - group_at;
                box->set_position(from);
                hidden->set_position(from);
                Node* placed = root()->add_child(std::move(scene));
                pan_to({0, 0});
                expect_same_frame("before");
                expect_same_frame("again, from the cache");
                for (int step = 1; step <= 4; ++step) {
                    const Vector2 at = from + (to - from) * (float(step) / 4.0f);
                    box->set_position(at);
                    box->set_rotation(float(step) * 0.7f);
                    hidden->set_position(at + Vector2(20, 0));
                    hidden->set_rotation(float(step) * -0.4f);
                    expect_same_frame("moving, step " + std::to_string(step), nullptr, nullptr, true);
                }
                c.start(box, hidden_in_box, hidden);
                expect_same_frame("after", nullptr, nullptr, true);
                expect_same_frame("after, from the cache");
                placed->queue_free();
                tree.step(1);
            }
}

// Controls hung off a node (a bar over a monster) are cut with the view like any item, and every change
// that brings one into view is seen: its holder walks in, it moves, grows, turns, is scaled round its
// pivot, is hidden and shown where it moved, changes colour; under a holder with a few children and
// with many. Bars a container lays out sit beside them all along.
TEST_F(ViewCullingTest, ControlsOverNodesAreSeenWhenTheyComeIntoView) {
    struct Case {
        const char* what;
        std::function<void(Node2D* holder, ColorRect* bar)> change;
    };
    const Case cases[] = {
        {"its holder walks into view",
         [](Node2D* holder, ColorRect*) {
             holder->set_position({200, 120});
         }},
        {"it moves into view",
         [](Node2D*, ColorRect* bar) {
             bar->set_position({-820, -880});
         }},
        {"it grows into view",
         [](Node2D*, ColorRect* bar) {
             bar->set_size({20, 1000});
         }},
        {"it turns into view", [](Node2D*, ColorRect* bar) { bar->set_rotation(3.1415926f); }},
        {"it is scaled round its pivot into view",
         [](Node2D*, ColorRect* bar) {
             bar->set_pivot_offset({0, 0});
             bar->set_scale({-45, -45});
         }},
        {"it is shown where it moved hidden",
         [](Node2D*, ColorRect* bar) {
             bar->hide();
             bar->set_position({-820, -880});
             bar->show();
         }},
        {"it changes colour in view",
         [](Node2D* holder, ColorRect*) {
             holder->set_position({210, 100});
         }},
    };
    for (int many = 0; many < 2; ++many)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (many ? ", many children" : ", a few children"));
            auto scene = std::make_unique<Node2D>();
            Node2D* holder = scene->make_child<Node2D>();
            holder->set_position({1000, 1000});
            holder->make_child<RectItem>(Color(0, 0, 1, 1), Vector2(12, 12));
            auto* bar = holder->make_child<ColorRect>(Color(1, 0, 0, 1));
            bar->set_position({-10, -20});
            bar->set_size({40, 6});
            // A small box of bars near the view's corner, laid out by its container.
            Node2D* boxed = scene->make_child<Node2D>();
            boxed->set_position({30, 200});
            auto* box = boxed->make_child<VBoxContainer>();
            for (int i = 0; i < 3; ++i) {
                auto* b = box->make_child<ColorRect>(colour_of(i));
                b->set_custom_minimum_size({50, 8});
            }
            if (many)
                for (int i = 0; i < ChildViewList::MIN_CHILDREN; ++i)
                    holder->make_child<RectItem>(colour_of(40 + i), Vector2(4, 4))->set_position({float(i) * 5, 30});
            Node* placed = root()->add_child(std::move(scene));
            tree.step(1); // the container lays its bars out
            pan_to({0, 0});
            expect_same_frame("before");
            expect_same_frame("again, from the cache");
            c.change(holder, bar);
            if (std::strcmp(c.what, "it changes colour in view") == 0) {
                expect_same_frame("in view");
                bar->set_color(Color(0, 1, 0, 1));
            }
            expect_same_frame("after", nullptr, nullptr, true);
            expect_same_frame("after, from the cache");
            placed->queue_free();
            tree.step(1);
        }
}

// A y-sorted world of hundreds of children (as the island's props and crowd): the children outside the
// view are passed over by their kept bounds, and every change that brings one into view, or changes the
// order of those in it, is seen as the full walk sees it: walkers crossing each other and the props, a
// child hidden and shown, children added and taken away (enough to close the holes they leave), the
// children reordered, children moved over to another crowd and back, a child that shows behind the
// world, a plain node holding items, the world turned and mirrored.
TEST_F(ViewCullingTest, AWorldOfManyChildrenDrawsWhatTheFullWalkDraws) {
    Node2D* world = add<Node2D>(root());
    world->set_y_sort_enabled(true);
    std::vector<RectItem*> props;
    for (int gy = 0; gy < 12; ++gy)
        for (int gx = 0; gx < 20; ++gx) {
            const int i = gy * 20 + gx;
            auto* r = add<RectItem>(world, colour_of(i), Vector2(float(18 + i % 5 * 6), float(14 + i % 3 * 9)));
            r->set_position({float(gx) * 70.0f - 300.0f, float(gy) * 55.0f - 200.0f});
            props.push_back(r);
        }
    Node* holder = add<Node>(world);
    for (int i = 0; i < 3; ++i)
        add<RectItem>(holder, colour_of(900 + i), Vector2(30, 30))->set_position({float(i) * 400.0f, 60.0f});
    auto* behind = add<RectItem>(world, Color(1, 1, 1, 1), Vector2(200, 120));
    behind->set_position({100, 60});
    behind->set_show_behind_parent(true);
    // A second crowd beside the world, that children are moved over to and back.
    Node2D* camp = add<Node2D>(root());
    camp->set_position({200, 150});
    for (int i = 0; i < 40; ++i)
        add<RectItem>(camp, colour_of(800 + i), Vector2(9, 9))
            ->set_position({float(i % 8) * 90.0f - 400.0f, float(i / 8) * 80.0f - 200.0f});
    std::vector<RectItem*> walkers;
    for (int i = 0; i < 12; ++i) {
        auto* w = add<RectItem>(world, colour_of(500 + i), Vector2(16, 24));
        w->set_position({float(i) * 40.0f, float(i % 4) * 30.0f + 20.0f});
        walkers.push_back(w);
    }
    for (int frame = 0; frame < 24; ++frame) {
        pan_to({float(frame % 12) * 37.0f - 150.0f, float(frame % 8) * 23.0f - 90.0f});
        for (size_t i = 0; i < walkers.size(); ++i) {
            const float t = float(frame) * 0.4f + float(i);
            walkers[i]->set_position({float(i) * 40.0f + std::sin(t) * 60.0f, 60.0f + std::cos(t * 1.3f) * 70.0f});
        }
        switch (frame) {
        case 3: props[44]->hide(); break;
        case 5: props[44]->show(); break;
        case 7:
            for (int i = 0; i < 4; ++i)
                add<RectItem>(world, colour_of(700 + i), Vector2(25, 25))->set_position({float(i) * 90.0f, 100.0f});
            break;
        case 9:
            // Most of the world goes: the holes are closed.
            for (size_t i = 0; i < props.size(); ++i)
                if (i % 3 != 2) (void)world->remove_child(props[i]);
            break;
        case 11: world->move_child(walkers[3], 0); break;
        case 13: props[41]->set_position({120, 80}); break;
        case 14: walkers[5]->reparent(camp); break;
        case 15: props[41]->reparent(camp); break;
        case 17: walkers[5]->reparent(world); break;
        case 16: world->set_rotation(0.35f); break;
        case 19:
            world->set_rotation(0.0f);
            world->set_scale({-1.0f, 1.0f});
            world->set_position({300, 0});
            break;
        default: break;
        }
        expect_same_frame("frame " + std::to_string(frame));
        expect_order_of_full_walk("frame " + std::to_string(frame));
    }
}

// A sheet for walking sprites: four 16x16 cells side by side in their own colours, and below them one
// wide cell (200x16). "walk" is the four cells; "grow" mixes them with the wide cell, a frame with no
// texture, the whole sheet and a cell whose origin is its corner.
Ref<SpriteFrames> walk_frames() {
    Image sheet(200, 32);
    for (int i = 0; i < 4; ++i) sheet.fill_rect(Rect2i(i * 16, 0, 16, 16), colour_of(950 + i));
    sheet.fill_rect(Rect2i(0, 16, 200, 16), colour_of(960));
    Ref<Texture2D> tex = Texture2D::create_from_image(sheet);
    auto frames = std::make_shared<SpriteFrames>();
    auto cell = [&](const char* anim, Rect2 region, bool corner = false) {
        SpriteFrames::Frame f;
        f.texture = tex;
        f.region = region;
        f.has_origin = corner;
        frames->add_frame(anim, f);
    };
    frames->add_animation("walk");
    frames->add_animation("grow");
    for (int i = 0; i < 4; ++i) cell("walk", Rect2(float(i) * 16.0f, 0, 16, 16));
    cell("grow", Rect2(0, 0, 16, 16));
    cell("grow", Rect2(0, 16, 200, 16));
    cell("grow", Rect2(16, 0, 16, 16));
    frames->add_frame("grow", SpriteFrames::Frame{}); // draws nothing
    cell("grow", Rect2(32, 0, 16, 16));
    cell("grow", Rect2()); // the whole sheet
    cell("grow", Rect2(48, 0, 16, 16), true);
    cell("grow", Rect2(48, 0, 16, 16));
    return frames;
}

// Also draws a bar as wide as its frame number says.
class BarredSprite : public AnimatedSprite2D {
public:
    void _draw() override {
        AnimatedSprite2D::_draw();
        draw_rect(Rect2(0, 10, float(get_frame()) * 60.0f, 4), Color(1, 0, 1, 1));
    }
};

// A crowd of holders (a body, its visuals, a sprite on them) across the view's edges steps through
// frames: cells of one size, a wide one, none, the whole sheet, a corner origin. A sprite whose next
// frame reaches into view from outside it is drawn; so are sprites drawn over by a subclass or a draw
// handler. The cut walk goes first after each step.
TEST_F(ViewCullingTest, AnimatedSpritesAreSeenWhateverTheirNextFrameCovers) {
    Ref<SpriteFrames> frames = walk_frames();
    Node2D* world = add<Node2D>(root());
    world->set_y_sort_enabled(true);
    std::vector<AnimatedSprite2D*> sprites;
    for (int i = 0; i < 72; ++i) {
        Node2D* body = add<Node2D>(world);
        body->set_position({float(i % 12) * 61.0f - 130.0f, float(i / 12) * 67.0f - 90.0f});
        Node2D* visuals = add<Node2D>(body);
        AnimatedSprite2D* s = nullptr;
        if (i % 9 == 4)
            s = add<BarredSprite>(visuals);
        else
            s = add<AnimatedSprite2D>(visuals);
        s->set_sprite_frames(frames);
        s->set_animation(i % 3 == 0 ? "walk" : "grow");
        s->set_centered(i % 4 != 1);
        if (i % 5 == 2) s->set_offset({-30.0f, 7.0f});
        s->set_flip_h(i % 7 == 3);
        if (i % 11 == 6) {
            s->draw.connect([s]() { s->draw_rect(Rect2(-float(s->get_frame()) * 40.0f, 0, 8, 8), Color(0, 1, 1, 1)); });
        }
        sprites.push_back(s);
    }
    // Far left of every view, walking cells of one size: only their extra drawing reaches into view.
    for (int i = 0; i < 6; ++i) {
        Node2D* body = add<Node2D>(world);
        body->set_position({-330.0f, float(i) * 40.0f});
        AnimatedSprite2D* s = i % 2 == 0 ? add<BarredSprite>(body) : add<AnimatedSprite2D>(body);
        s->set_sprite_frames(frames);
        s->set_animation("walk");
        if (i % 2 == 1)
            s->draw.connect([s]() { s->draw_rect(Rect2(0, 0, float(s->get_frame()) * 120.0f, 6), Color(0, 1, 1, 1)); });
        sprites.push_back(s);
    }
    for (int step = 0; step < 20; ++step) {
        pan_to({float(step % 5) * 70.0f - 120.0f, float(step % 3) * 40.0f - 40.0f});
        for (size_t i = 0; i < sprites.size(); ++i) {
            AnimatedSprite2D* s = sprites[i];
            const int count = frames->get_frame_count(s->get_animation());
            s->set_frame((step + int(i)) % count);
        }
        expect_same_frame("step " + std::to_string(step), nullptr, nullptr, true);
    }
}

// Redraws itself in place (keeping its bounds, as it says) while it grows: a broken promise.
class GrowingInPlace : public Node2D {
public:
    explicit GrowingInPlace(Color c) : _color(c) {}
    void grow(Vector2 size) {
        _size = size;
        _queue_redraw_in_place();
    }
    void _draw() override { draw_rect(Rect2({0, 0}, _size), _color); }

private:
    Color _color;
    Vector2 _size{10, 10};
};

// An item that redraws in place in view but covers other ground than it did: the walk that draws it
// takes its bounds afresh, so when the view then moves off its old bounds, what it covers now is still
// drawn. Under a few holders and in a crowd.
TEST_F(ViewCullingTest, ARedrawInPlaceThatChangesTheBoundsIsTakenInView) {
    for (int crowd : {2, 40}) {
        SCOPED_TRACE(crowd);
        Node2D* group = add<Node2D>(root());
        for (int i = 0; i < crowd; ++i)
            add<RectItem>(group, colour_of(i), Vector2(8, 8))->set_position({float(i) * 30.0f + 1000.0f, 600.0f});
        Node2D* holder = add<Node2D>(group);
        holder->set_position({100, 100});
        auto* item = add<GrowingInPlace>(holder, Color(1, 1, 0, 1));
        pan_to({0, 0});
        expect_same_frame("small, in view");
        item->grow({500, 20});
        expect_same_frame("grown in view", nullptr, nullptr, true);
        pan_to({300, 0}); // the old 10x10 lies beyond the margin, the grown bar still in view
        expect_same_frame("view moved off the old bounds", nullptr, nullptr, true);
        item->grow({10, 10});
        expect_same_frame("shrunk", nullptr, nullptr, true);
        pan_to({0, 0});
        expect_same_frame("back", nullptr, nullptr, true);
        (void)root()->remove_child(group);
    }
}

// Lights and tints act past what they draw: a light outside the view still lights what is in it.
TEST_F(ViewCullingTest, LightsOutsideTheViewStillLightIt) {
    auto* tint = add<CanvasModulate>(root());
    tint->set_color(Color(0.1f, 0.1f, 0.1f, 1));
    auto* floor = add<RectItem>(root(), Color(1, 1, 1, 1), Vector2(480, 270));
    (void)floor;
    Node2D* far = add<Node2D>(root());
    far->set_position({-60, 135});
    auto* light = add<PointLight2D>(far);
    light->set_texture_scale(4.0f);
    light->set_energy(2.0f);
    add<RectItem>(far, Color(1, 0, 0, 1));
    expect_same_frame("light just off the left edge");
}

// A light's reach is its texture's square: lights wholly outside it are passed over, and everything that
// makes a far light reach the view is seen. Each case runs on a small world and on one of many children
// (walked through the kept list of their bounds); a canvas whose only light is far off is still drawn
// lit, as the full walk draws it.
TEST_F(ViewCullingTest, FarLightsAreSeenWhenTheyComeToReachTheView) {
    struct Case {
        const char* what;
        std::function<void(PointLight2D* far_light)> change;
    };
    const Case cases[] = {
        {"nothing changes", [](PointLight2D*) {}},
        {"its texture grows to reach the view", [](PointLight2D* l) { l->set_texture_scale(12.0f); }},
        {"a larger texture reaches the view",
         [](PointLight2D* l) { l->set_texture(PointLight2D::make_radial_texture(1600)); }},
        {"it moves into view",
         [](PointLight2D* l) {
             l->set_position({-700, -880});
         }},
        {"it is switched off and on",
         [](PointLight2D* l) {
             l->set_enabled(false);
             l->set_position({-700, -880});
             l->set_enabled(true);
         }},
        {"its energy comes back from nothing",
         [](PointLight2D* l) {
             l->set_energy(0.0f);
             l->set_position({-700, -880});
             l->set_energy(1.5f);
         }},
    };
    for (int tinted = 0; tinted < 2; ++tinted)
        for (int crowd : {0, 60})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + (tinted ? ", tinted" : ", no tint") + ", " + std::to_string(crowd) +
                             " other children");
                auto scene = std::make_unique<Node2D>();
                if (tinted) scene->make_child<CanvasModulate>()->set_color(Color(0.2f, 0.2f, 0.3f, 1));
                auto* floor = scene->make_child<RectItem>(Color(0.8f, 0.6f, 0.4f, 1), Vector2(480, 270));
                (void)floor;
                Node2D* world = scene->make_child<Node2D>();
                world->set_y_sort_enabled(true);
                for (int i = 0; i < crowd; ++i)
                    world->make_child<RectItem>(colour_of(i), Vector2(12, 12))
                        ->set_position({float(i % 10) * 200.0f - 900.0f, float(i / 10) * 150.0f - 400.0f});
                // A prop far off holding its light, as a rock holds its glow.
                Node2D* prop = world->make_child<Node2D>();
                prop->set_position({1000, 1000});
                prop->make_child<RectItem>(Color(0, 1, 0, 1));
                auto* far_light = prop->make_child<PointLight2D>();
                far_light->set_energy(1.5f);
                Node2D* placed = static_cast<Node2D*>(root()->add_child(std::move(scene)));
                pan_to({0, 0});
                expect_same_frame("before");
                expect_same_frame("again, from the cache");
                expect_lit_alike("before");
                c.change(far_light);
                expect_same_frame("after");
                expect_same_frame("after, from the cache");
                expect_lit_alike("after");
                placed->queue_free();
                tree.step(1);
            }
}

} // namespace
