// Container layout and anchors: sizes and positions for box, grid, margin and centre containers
// with size flags and stretch ratios, and anchored controls following a resized view.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/viewport.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/panel.hpp"

namespace {

// Gives each test its own tree with one canvas layer to hang controls on. The main viewport is
// shared by the whole process, so it is reset before and after each test; otherwise a view resized
// in one test would change the anchored rectangles of the next.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        Viewport::main().reset();
        layer = tree.get_root()->make_child<CanvasLayer>();
    }
    void TearDown() override { Viewport::main().reset(); }
    template <class T>
    T* add_root() {
        return layer->make_child<T>();
    }
    // Makes a leaf with a known minimum size. By default it fills the space it is given but claims
    // no share of the extra; that takes SIZE_EXPAND_FILL.
    static Control* box(Node* parent, Vector2 min, int hflags = Control::SIZE_FILL, int vflags = Control::SIZE_FILL) {
        auto* c = parent->make_child<Control>();
        c->set_custom_minimum_size(min);
        c->set_h_size_flags(hflags);
        c->set_v_size_flags(vflags);
        return c;
    }
    // Containers place their children during a frame, so child rectangles are read only after
    // this. Combined minimum sizes can be read without it.
    void settle() { tree.step(1); }

    SceneTree tree;
    CanvasLayer* layer = nullptr;
};

TEST_F(LayoutTest, HBoxSharesExtraSpaceByStretchRatio) {
    auto* h = add_root<HBoxContainer>();
    h->set_separation(4);
    Control* a = box(h, {20, 10});
    Control* b = box(h, {10, 10}, Control::SIZE_EXPAND_FILL);
    Control* c = box(h, {10, 10}, Control::SIZE_EXPAND_FILL);
    c->set_stretch_ratio(3.0f);
    h->set_size({200, 30});
    settle();
    // 200 - 2*4 separation = 192; 20 fixed; 172 shared 1:3.
    EXPECT_EQ(a->get_rect(), Rect2(0, 0, 20, 30));
    // The ratio divides all the space left for expanding children, their minimums included: 172 /
    // 4 = 43 and 43 * 3 = 129. Sharing only what exceeds the minimums would give 10 + 38 = 48
    // here.
    EXPECT_EQ(b->get_rect(), Rect2(24, 0, 43, 30));
    EXPECT_EQ(c->get_rect(), Rect2(71, 0, 129, 30));
    EXPECT_EQ(h->get_combined_minimum_size(), Vector2(48, 10));
}

TEST_F(LayoutTest, BoxChildShareNeverGoesBelowItsMinimum) {
    auto* v = add_root<VBoxContainer>();
    v->set_separation(0);
    Control* big = box(v, {5, 80}, Control::SIZE_FILL, Control::SIZE_EXPAND_FILL);
    Control* small = box(v, {5, 10}, Control::SIZE_FILL, Control::SIZE_EXPAND_FILL);
    v->set_size({50, 100});
    settle();
    // Equal shares would be 50 each, but big needs 80. It is held at its minimum and small gets
    // what is left, 100 - 80 = 20.
    EXPECT_EQ(big->get_rect(), Rect2(0, 0, 50, 80));
    EXPECT_EQ(small->get_rect(), Rect2(0, 80, 50, 20));
}

TEST_F(LayoutTest, SizeFlagsPlaceChildrenAcrossTheBox) {
    struct Case {
        int flags;
        Rect2 expected;
    };
    for (const Case& k :
         {Case{Control::SIZE_FILL, Rect2(0, 0, 100, 10)}, Case{Control::SIZE_SHRINK_BEGIN, Rect2(0, 0, 30, 10)},
          Case{Control::SIZE_SHRINK_CENTER, Rect2(35, 0, 30, 10)},
          Case{Control::SIZE_SHRINK_END, Rect2(70, 0, 30, 10)}}) {
        auto* v = add_root<VBoxContainer>();
        Control* c = box(v, {30, 10}, k.flags);
        v->set_size({100, 40});
        settle();
        EXPECT_EQ(c->get_rect(), k.expected) << k.flags;
        // The old box is gone before the next case adds its own, so c must not be used after this
        // settle.
        v->queue_free();
        settle();
    }
}

TEST_F(LayoutTest, BoxAlignmentAndHiddenChildren) {
    auto* h = add_root<HBoxContainer>();
    h->set_separation(2);
    h->set_alignment(BoxContainer::ALIGNMENT_CENTER);
    Control* a = box(h, {10, 10});
    Control* hidden = box(h, {50, 10});
    hidden->hide();
    Control* b = box(h, {10, 10});
    h->set_size({100, 10});
    settle();
    // A hidden child takes neither width nor separation: the content is 10 + 2 + 10 = 22 wide and
    // starts at (100 - 22) / 2 = 39. Shown again, it makes 10 + 2 + 50 + 2 + 10 = 74, which starts
    // at 13.
    EXPECT_EQ(a->get_position().x, 39.0f);
    EXPECT_EQ(b->get_position().x, 51.0f);
    EXPECT_EQ(h->get_combined_minimum_size().x, 22.0f);
    hidden->show();
    settle();
    EXPECT_EQ(h->get_combined_minimum_size().x, 74.0f);
    EXPECT_EQ(a->get_position().x, 13.0f);
}

TEST_F(LayoutTest, GridColumnsTakeTheWidestCellAndExpandingColumnsShare) {
    auto* g = add_root<GridContainer>();
    g->set_columns(3);
    g->add_theme_constant_override("h_separation", 2);
    g->add_theme_constant_override("v_separation", 3);
    Control* c0 = box(g, {10, 8});
    Control* c1 = box(g, {20, 8}, Control::SIZE_EXPAND_FILL);
    Control* c2 = box(g, {10, 8});
    Control* c3 = box(g, {16, 12});
    Control* c4 = box(g, {5, 5});
    // A column is as wide as its widest cell (16 from c3, 20 from c1, 10 from c2) and a row as
    // high as its highest (8, then 12). Two gaps of 2 and one of 3 come on top.
    EXPECT_EQ(g->get_combined_minimum_size(), Vector2(16 + 20 + 10 + 4, 8 + 12 + 3));
    g->set_size({100, 23});
    settle();
    EXPECT_EQ(c0->get_rect(), Rect2(0, 0, 16, 8));
    EXPECT_EQ(c1->get_rect(), Rect2(18, 0, 70, 8)); // 100 - 16 - 10 - 4
    EXPECT_EQ(c2->get_rect(), Rect2(90, 0, 10, 8));
    EXPECT_EQ(c3->get_rect(), Rect2(0, 11, 16, 12));
    // c4 has no expand flag of its own, but c1 widens the whole column and c4 fills its cell, 70
    // by 12.
    EXPECT_EQ(c4->get_rect(), Rect2(18, 11, 70, 12));
}

TEST_F(LayoutTest, MarginAndCenterContainers) {
    auto* m = add_root<MarginContainer>();
    m->add_theme_constant_override("margin_left", 3);
    m->add_theme_constant_override("margin_top", 4);
    m->add_theme_constant_override("margin_right", 5);
    m->add_theme_constant_override("margin_bottom", 6);
    auto* center = m->make_child<CenterContainer>();
    Control* inner = box(center, {20, 10});
    EXPECT_EQ(m->get_combined_minimum_size(), Vector2(28, 20));
    m->set_size({108, 60});
    settle();
    // The margins take 3 + 5 from the width and 4 + 6 from the height, leaving 100 by 50. The
    // inner box is then centred at (100 - 20) / 2 = 40 and (50 - 10) / 2 = 20.
    EXPECT_EQ(center->get_rect(), Rect2(3, 4, 100, 50));
    EXPECT_EQ(inner->get_rect(), Rect2(40, 20, 20, 10));
    // A child growing makes the containers above it grow too.
    inner->set_custom_minimum_size({200, 10});
    settle();
    // The width has to grow to 200 + 3 + 5 = 208, while the height stays at 60, well above its
    // minimum of 20.
    EXPECT_EQ(m->get_size(), Vector2(208, 60));
    EXPECT_EQ(inner->get_rect(), Rect2(0, 20, 200, 10));
}

TEST_F(LayoutTest, PanelContainerKeepsContentInsideItsStyleMargins) {
    auto* p = add_root<PanelContainer>();
    auto sb = std::make_shared<StyleBoxFlat>(Color(0, 0, 0));
    sb->set_content_margin_all(5);
    p->add_theme_stylebox_override("panel", sb);
    Control* c = box(p, {10, 10});
    p->set_size({40, 30});
    settle();
    EXPECT_EQ(c->get_rect(), Rect2(5, 5, 30, 20));
    EXPECT_EQ(p->get_combined_minimum_size(), Vector2(20, 20));
}

TEST_F(LayoutTest, AnchorsFollowAResizedView) {
    auto* full = add_root<Control>();
    full->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    auto* corner = full->make_child<Control>();
    corner->set_custom_minimum_size({40, 20});
    // The last argument is the gap to the anchored edges: x = 480 - 40 - 8 = 432 and y = 270 - 20
    // - 8 = 242.
    corner->set_anchors_and_offsets_preset(Control::PRESET_BOTTOM_RIGHT, Control::PRESET_MODE_MINSIZE, 8);
    auto* centred = full->make_child<Control>();
    centred->set_custom_minimum_size({100, 50});
    centred->set_anchors_and_offsets_preset(Control::PRESET_CENTER);
    EXPECT_EQ(full->get_rect(), Rect2(0, 0, 480, 270));
    EXPECT_EQ(corner->get_rect(), Rect2(432, 242, 40, 20));
    EXPECT_EQ(centred->get_rect(), Rect2(190, 110, 100, 50));

    // No settle is needed here: anchored rectangles follow the view as soon as its size is set.
    Viewport::main().set_size({270, 520});
    EXPECT_EQ(full->get_rect(), Rect2(0, 0, 270, 520));
    EXPECT_EQ(corner->get_rect(), Rect2(222, 492, 40, 20));
    EXPECT_EQ(centred->get_rect(), Rect2(85, 235, 100, 50));

    // set_size keeps the anchors: the right edge follows the parent again after a resize.
    auto* bar = full->make_child<Control>();
    bar->set_anchor(Control::SIDE_RIGHT, 1.0f);
    bar->set_offset(Control::SIDE_RIGHT, -10);
    bar->set_offset(Control::SIDE_BOTTOM, 12);
    EXPECT_EQ(bar->get_rect(), Rect2(0, 0, 260, 12));
    // Connected after the bar is set up, so only the coming change of the view is counted, and
    // that must give a single signal.
    int resized = 0;
    bar->resized.connect([&] { ++resized; });
    Viewport::main().set_size({480, 270});
    EXPECT_EQ(bar->get_rect(), Rect2(0, 0, 470, 12));
    EXPECT_EQ(resized, 1);
}

TEST_F(LayoutTest, MinimumSizeWinsOverAnchorsAndPivotTransformsAroundIt) {
    auto* c = add_root<Control>();
    c->set_custom_minimum_size({50, 50});
    c->set_size({10, 10});
    EXPECT_EQ(c->get_size(), Vector2(50, 50));
    c->set_position({100, 100});
    c->set_pivot_offset({25, 25});
    c->set_scale({2, 2});
    // Scaled around its centre: the top-left corner moves up-left by half the size.
    EXPECT_EQ(c->get_global_rect(), Rect2(75, 75, 100, 100));
    // The pivot lies at 100 + 25 = 125 in the parent and is the one point scaling leaves in place,
    // so it maps back to (25, 25).
    EXPECT_EQ(c->to_local({125, 125}), Vector2(25, 25));
}

// A box that a tall first layout grew (a centring box over wrapped text measured before its width was
// known) returns to its anchored rectangle once its minimum shrinks, so what it centres sits in the view.
TEST_F(LayoutTest, AMinimumThatShrinksGivesTheGrownSizeBack) {
    auto* center = add_root<CenterContainer>();
    center->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT, Control::PRESET_MODE_KEEP_SIZE);
    Control* content = box(center, {100, 600});
    settle();
    // The minimum of 600 wins over the 270 the anchors allow.
    EXPECT_EQ(center->get_size().y, 600.0f);
    content->set_custom_minimum_size({100, 100});
    settle();
    EXPECT_EQ(center->get_size(), Viewport::main().get_size());
    // With the view back at 270 high, this is (270 - 100) / 2 = 85. Had the box kept its 600, the
    // content would sit at 250.
    EXPECT_EQ(content->get_global_rect().position.y, std::floor((Viewport::main().get_size().y - 100.0f) * 0.5f));
}

TEST_F(LayoutTest, SubtreeBuiltOutsideTheTreeIsMeasuredWhenItEnters) {
    auto box_owner = std::make_unique<VBoxContainer>();
    VBoxContainer* v = box_owner.get();
    v->set_separation(0);
    EXPECT_EQ(v->get_combined_minimum_size(), Vector2()); // measured while still empty
    for (int i = 0; i < 3; ++i) box(v, {10, 20});
    // The minimum was already asked for while the box was empty, so a result kept from then would
    // leave it at zero size. Entering has to count the three children: 3 * 20 = 60.
    layer->add_child(std::move(box_owner));
    settle();
    EXPECT_EQ(v->get_size(), Vector2(10, 60));
    EXPECT_EQ(v->get_child_count(), 3);
}

// A control that enters with its parent tells the parent only when entering changed its size; here a
// row inside the subtree takes a wider separation from a theme above the place it enters, so the sizes
// above it must still follow.
TEST_F(LayoutTest, SubtreeWhoseInnerRowGrowsOnEnteringResizesItsContainers) {
    auto* holder = add_root<Control>();
    auto theme = std::make_shared<Theme>();
    theme->set_constant("separation", "HBoxContainer", 7);
    holder->set_theme(theme);
    auto box_owner = std::make_unique<VBoxContainer>();
    VBoxContainer* v = box_owner.get();
    auto* row = v->make_child<HBoxContainer>();
    box(row, {10, 5});
    box(row, {10, 5});
    // Measured before the theme applies. It has to differ from 27, or the checks below would pass
    // without any growth on entering.
    const float outside = row->get_combined_minimum_size().x;
    holder->add_child(std::move(box_owner));
    // 10 + 7 + 10 = 27. These checks come before settle on purpose: the new minimum must have
    // reached the outer box by the time add_child returns.
    EXPECT_EQ(row->get_combined_minimum_size().x, 27.0f);
    EXPECT_NE(outside, 27.0f);
    EXPECT_EQ(v->get_combined_minimum_size(), Vector2(27, 5));
    EXPECT_EQ(v->get_size(), Vector2(27, 5));
    settle();
    EXPECT_EQ(row->get_size(), Vector2(27, 5));
    EXPECT_EQ(static_cast<Control*>(row->get_child(1))->get_position(), Vector2(17, 0));
}

} // namespace
