// The skill tree screen driven by pointer and touch events: every open at the open zoom on mist_heart, tabs
// that keep the zoom, the zoom limits, clicks against drags, empty clicks, node and edge selection with their
// highlights and drawn edges, the pinch hand-over tap, the reset dialogs' texts and the view keeping up with
// the skill tree service while hidden.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/input/input.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "skill_tree_test_support.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "src/scenes/ui/skill_tree/skill_detail_panel.hpp"
#include "src/scenes/ui/skill_tree/skill_node_button.hpp"
#include "src/scenes/ui/skill_tree/skill_tree_view.hpp"

namespace {

using Mode = SkillNodeButton::HighlightMode;

// Fixture of the view tests. Its helpers turn canvas points into view points and back, so a test
// can aim events at something drawn on the canvas wherever pan and zoom have put it.
class SkillTreeViewTest : public skill_tree_test::SkillViewWorld {
protected:
    void open() {
        view->open();
        // The tree is stepped before anything reads geometry, because the helpers below work from
        // the viewport's global rect and size as they are after opening.
        tree->step(2);
    }
    Vector2 viewport_origin() const { return view->pan_viewport->get_global_rect().position; }
    Vector2 viewport_size() const { return view->pan_viewport->get_size(); }
    // The view point over a canvas point.
    Vector2 at_canvas(Vector2 c) const {
        // A canvas point is scaled first and shifted by the pan after that. At zoom 0.48, two
        // canvas points 100 apart lie 48 px apart in the view.
        return viewport_origin() + view->get_canvas_position() + c * view->get_zoom();
    }
    Vector2 canvas_under_centre() const {
        // Reverses at_canvas for the middle of the viewport: take off the pan, then divide by the
        // zoom. The viewport's origin drops out because the point is already relative to it.
        return (viewport_size() * 0.5f - view->get_canvas_position()) / view->get_zoom();
    }
    Vector2 grid(const char* id) const { return view->get_node_button(id)->get_definition()->grid_position; }
    // A view point over empty canvas (no node, no edge within reach), with room for a release `slack` px to
    // the right that is empty as well.
    Vector2 empty_point(float slack = 9.0f) const {
        const float z = view->get_zoom();
        const Vector2 size = viewport_size();
        // Scans in view pixels, in steps of 5 and 20 px clear of the borders. A candidate counts
        // only if both it and the point `slack` px to its right are empty; points between the two
        // are not tested. The result holds for the current pan and zoom only, so search again
        // after either changes.
        for (float y = 20; y < size.y - 20; y += 5)
            for (float x = 20; x < size.x - 20 - slack; x += 5) {
                bool clear = true;
                for (float dx : {0.0f, slack}) {
                    const Vector2 c = (Vector2{x + dx, y} - view->get_canvas_position()) / z;
                    if (view->get_routing().pick(c) != nullptr) clear = false;
                    // Node rects are in canvas units, like c, and are grown by 2 so that a point
                    // right at a node's border is not taken as empty. The cast relies on the node
                    // layer holding nothing but Controls.
                    for (Node* n : view->nodes_layer->get_children())
                        if (static_cast<Control*>(n)->get_rect().grow(2).has_point(c)) clear = false;
                }
                if (clear) return viewport_origin() + Vector2{x, y};
            }
        // ADD_FAILURE marks the test as failed but does not stop it, so the caller goes on with
        // the zero vector.
        ADD_FAILURE() << "no empty canvas in view";
        return {};
    }
    void wheel(bool up, Vector2 at, float factor = 1.0f) {
        // One notch is a press and a release of the wheel button. Only one of the two may change
        // the zoom, or the expected values would be off by a second factor of 1.08.
        mouse(up ? MouseButton::WHEEL_UP : MouseButton::WHEEL_DOWN, true, at, factor);
        mouse(up ? MouseButton::WHEEL_UP : MouseButton::WHEEL_DOWN, false, at, factor);
    }
    void set_zoom(float z) {
        // Writes the zoom straight into the input state instead of sending wheel events, so a case
        // can start from an exact value such as 1.1 that whole steps from 0.48 would not hit.
        view->get_input().set_zoom(z);
        view->get_input().clamp();
    }
};

TEST_F(SkillTreeViewTest, BuildsOnceWithEveryNodeTheCanvasAndTheHitEntries) {
    EXPECT_EQ(view->get_node_button_count(), 68u);
    EXPECT_EQ(view->nodes_layer->get_child_count(), 68);
    // The far corner of this rect is the canvas size checked next: -44 + 2908 = 2864 and 30 + 1050
    // = 1080. The content's left edge lies 44 units left of the canvas origin.
    EXPECT_EQ(view->get_content_rect(), Rect2(Vector2{-44, 30}, Vector2{2908, 1050}));
    EXPECT_EQ(view->tree_canvas->get_size(), (Vector2{2864, 1080}));
    // One hit entry per edge. The edge colour test leans on this when it looks up an entry for
    // every edge index and reads it without a null check.
    EXPECT_EQ(view->get_routing().get_hit_entries().size(), skills->get_edges().size());
    EXPECT_EQ(view->header_row->get_child(1)->get_name(), "BranchTabs");
    EXPECT_GE(view->detail_column->get_size().x, SkillTreeView::DETAIL_COLUMN_MIN_WIDTH);
}

TEST_F(SkillTreeViewTest, EveryOpenSetsTheOpenZoomOnMistHeartAndTabsKeepTheZoom) {
    open();
    EXPECT_FLOAT_EQ(view->get_zoom(), 0.48f);
    EXPECT_NEAR(canvas_under_centre().x, grid("mist_heart").x, 0.01f);
    const Vector2 first = view->get_canvas_position();

    const Vector2 centre = viewport_origin() + viewport_size() * 0.5f;
    wheel(true, centre);
    wheel(true, centre);
    const float zoomed = view->get_zoom();
    // Two notches from the open zoom: 0.48 * 1.08 = 0.5184, then * 1.08 = 0.5599.
    EXPECT_NEAR(zoomed, 0.48f * 1.08f * 1.08f, 1e-4f);
    // The combat tab centres blade_awakening at the zoom that is set.
    click(view->branch_tabs[1]);
    EXPECT_FLOAT_EQ(view->get_zoom(), zoomed);
    EXPECT_NEAR(canvas_under_centre().x, grid("blade_awakening").x, 0.01f);

    // Closing and opening again must bring back the first pan as well as the zoom, so neither the
    // wheel steps nor the jump to the combat tab may outlive the close.
    view->close();
    open();
    EXPECT_FLOAT_EQ(view->get_zoom(), 0.48f);
    EXPECT_EQ(view->get_canvas_position(), first);
}

TEST_F(SkillTreeViewTest, TheWheelStepsOncePerEventWithinTheZoomLimits) {
    open();
    const Vector2 centre = viewport_origin() + viewport_size() * 0.5f;
    // A step in multiplies by 1.08 and a step out divides by it, and the result is then held to
    // 0.32..1.15. From 0.5 that gives 0.54 or 0.463, whatever factor the event carries.
    struct Case {
        float from;
        bool up;
        float factor;
        float want;
    } cases[] = {
        {1.1f, true, 1.0f, 1.15f},        // not 1.188
        {0.33f, false, 1.0f, 0.32f},      // not 0.3056
        {0.5f, true, 4.0f, 0.5f * 1.08f}, // a fast wheel's factor still makes one step
        {0.5f, false, 0.1f, 0.5f / 1.08f},
    };
    for (const Case& c : cases) {
        set_zoom(c.from);
        wheel(c.up, centre, c.factor);
        EXPECT_NEAR(view->get_zoom(), c.want, 1e-5f) << c.from;
    }
    // The canvas point under the pointer stays put while the zoom is inside its limits.
    set_zoom(0.6f);
    // The pointer is kept away from the centre on purpose: at the centre, a zoom that ignored the
    // pointer and scaled about the middle of the viewport would pass too. One step from 0.6 gives
    // 0.648, well inside the limits.
    const Vector2 pointer = viewport_origin() + Vector2{100, 120};
    const Vector2 before = (pointer - viewport_origin() - view->get_canvas_position()) / view->get_zoom();
    wheel(true, pointer);
    const Vector2 after = (pointer - viewport_origin() - view->get_canvas_position()) / view->get_zoom();
    EXPECT_NEAR(after.x, before.x, 0.01f);
    EXPECT_NEAR(after.y, before.y, 0.01f);
}

TEST_F(SkillTreeViewTest, APressAndReleaseEightPixelsApartIsAClickAndFartherIsADrag) {
    open();
    struct Case {
        float apart;
        bool clears;
    } cases[] = {{8.0f, true}, {8.1f, false}};
    for (const Case& c : cases) {
        // The selection is made afresh on each pass, since the 8.0 case clears it and the 8.1 case
        // needs one that can survive.
        view->_select_skill("mist_body", false);
        // The slack of 9 px is more than the longest move of 8.1 px, so the release also lands on
        // empty canvas and distance alone decides. The point is searched again on each pass
        // because the previous one panned the tree.
        const Vector2 from = empty_point(9.0f);
        const Vector2 before = view->get_canvas_position();
        mouse(MouseButton::LEFT, true, from);
        motion(from + Vector2{c.apart, 0}, {c.apart, 0});
        // Panning follows from the first motion.
        EXPECT_NEAR(view->get_canvas_position().x, before.x + c.apart, 0.01f) << c.apart;
        // The release decides between click and drag, with 8 px still a click. The pan made on the
        // way is not held back until then, so even a click can shift the tree by a few pixels.
        mouse(MouseButton::LEFT, false, from + Vector2{c.apart, 0});
        EXPECT_EQ(view->get_selected_skill_id().empty(), c.clears) << c.apart;
        EXPECT_EQ(view->detail_panel->is_visible(), !c.clears) << c.apart;
    }
}

TEST_F(SkillTreeViewTest, ADragThatStartsOnANodePansAndLeavesTheNodeUnpressed) {
    open();
    SkillNodeButton* heart = view->get_node_button("mist_heart");
    const Vector2 from = heart->get_global_rect().get_center();
    const Vector2 before = view->get_canvas_position();
    mouse(MouseButton::LEFT, true, from);
    // Four motions of 5 px add up to 20, past the 8 px click limit. The node travels with the
    // canvas, so at the release the pointer is still over its centre; without the pan taking over,
    // that release would count as a press of the node.
    for (int i = 1; i <= 4; ++i) motion(from + Vector2{5.0f * float(i), 0}, {5, 0});
    EXPECT_NEAR(view->get_canvas_position().x, before.x + 20, 0.01f);
    mouse(MouseButton::LEFT, false, from + Vector2{20, 0});
    EXPECT_TRUE(view->get_selected_skill_id().empty()) << "a pan is no press of the node under it";
    // A finger does the same.
    touch(0, true, heart->get_global_rect().get_center());
    const Vector2 finger = heart->get_global_rect().get_center();
    // A single 15 px move is enough to make a drag. The check below can still compare with the
    // first `before`, because the mouse drag moved the tree along x only.
    drag(0, finger + Vector2{0, -15});
    touch(0, false, finger + Vector2{0, -15});
    EXPECT_NEAR(view->get_canvas_position().y, before.y - 15, 0.01f) << "the tree follows the finger up";
    EXPECT_TRUE(view->get_selected_skill_id().empty());
}

TEST_F(SkillTreeViewTest, AnEmptyClickClearsASelectionAndOtherwiseChangesNothing) {
    open();
    // Found once and used for both empty clicks. That works because neither clicking nor selecting
    // a node here moves the canvas or changes the zoom.
    const Vector2 empty = empty_point();
    click(empty);
    EXPECT_TRUE(view->get_selected_skill_id().empty());
    EXPECT_FALSE(view->detail_panel->is_visible());
    EXPECT_TRUE(view->detail_placeholder->is_visible());

    click(view->get_node_button("mist_heart"));
    EXPECT_EQ(view->get_selected_skill_id(), "mist_heart");
    EXPECT_TRUE(view->detail_panel->is_visible());
    EXPECT_FALSE(view->detail_placeholder->is_visible());
    click(empty);
    EXPECT_TRUE(view->get_selected_skill_id().empty());
    EXPECT_FALSE(view->detail_panel->is_visible());
    EXPECT_TRUE(view->detail_placeholder->is_visible());
    EXPECT_EQ(view->get_node_button("mist_heart")->get_highlight_mode(), Mode::NONE);
    EXPECT_FALSE(view->get_node_button("mist_body")->is_dimmed());

    // A release just past the viewport's edge is no click on the tree: the selection stays.
    view->_select_skill("mist_body", false);
    const Rect2 area = view->pan_viewport->get_global_rect();
    // The press is 2 px inside the right edge and the release 5 px further right, so 3 px outside.
    // Five pixels is within the click distance, which leaves the release position as the only
    // reason to keep the selection.
    const Vector2 inside{area.position.x + area.size.x - 2, area.position.y + area.size.y - 2};
    mouse(MouseButton::LEFT, true, inside);
    mouse(MouseButton::LEFT, false, inside + Vector2{5, 0});
    EXPECT_EQ(view->get_selected_skill_id(), "mist_body");
}

TEST_F(SkillTreeViewTest, ANodeLightsItsDrawnTargetsAndAnEdgeItsTargetsWholeChain) {
    open();
    // mist_heart's node: near highlighting, only its drawn targets light as unlocks.
    click(view->get_node_button("mist_heart"));
    ASSERT_EQ(view->get_selected_skill_id(), "mist_heart");
    // How a skill is selected sets the mode: a click on a node lights its near surroundings, a
    // click on an edge lights the full chain of the edge's target.
    EXPECT_FALSE(view->is_full_chain());
    // In both tables a node is dimmed exactly when its mode is NONE. mist_breath hangs from
    // mist_body, two edges away from mist_heart, so near highlighting leaves it dark.
    struct Case {
        const char* id;
        Mode mode;
        bool dimmed;
    } near[] = {{"mist_heart", Mode::SELECTED, false}, {"mist_body", Mode::UNLOCK, false},
                {"farm_gateway", Mode::UNLOCK, false}, {"blade_awakening", Mode::UNLOCK, false},
                {"mist_breath", Mode::NONE, true},     {"sword_art", Mode::NONE, true}};
    for (const Case& c : near) {
        EXPECT_EQ(view->get_node_button(c.id)->get_highlight_mode(), c.mode) << c.id;
        EXPECT_EQ(view->get_node_button(c.id)->is_dimmed(), c.dimmed) << c.id;
    }

    // The edge mist_heart -> mist_body, clicked in the middle of its path: mist_body with its full chain.
    const std::vector<Vector2> path = view->_build_edge_path("mist_heart", "mist_body");
    // Points 2 and 3 are read next, so a shorter path has to end the test here. Their midpoint
    // lies on the segment between them, in canvas units, and needs at_canvas before it can be
    // clicked.
    ASSERT_GE(path.size(), 4u);
    const Vector2 on_edge = (path[2] + path[3]) * 0.5f;
    click(at_canvas(on_edge));
    ASSERT_EQ(view->get_selected_skill_id(), "mist_body");
    EXPECT_TRUE(view->is_full_chain());
    // survivor_crown is what shows the full chain: it is reached from mist_body only by way of
    // bear_blood among the edges tested here. thorn_skin branches off mist_heart beside mist_body,
    // so it is neither a prerequisite nor an unlock and stays dimmed.
    const Case full[] = {{"mist_body", Mode::SELECTED, false},
                         {"mist_heart", Mode::PREREQ, false},
                         {"mist_breath", Mode::UNLOCK, false},
                         {"survivor_crown", Mode::UNLOCK, false},
                         {"thorn_skin", Mode::NONE, true}};
    for (const Case& c : full) {
        EXPECT_EQ(view->get_node_button(c.id)->get_highlight_mode(), c.mode) << c.id;
        EXPECT_EQ(view->get_node_button(c.id)->is_dimmed(), c.dimmed) << c.id;
    }
}

TEST_F(SkillTreeViewTest, EdgeColoursFollowTheFirstRuleThatFitsAndLitEdgesAreDrawnOverDimmedOnes) {
    open();
    const auto& edges = skills->get_edges();
    // Turns two skill ids into the edge's index, which the service's edge list, entry_of_edge and
    // edge_color share. An unknown pair records a failure and gives 0.
    auto index_of = [&](const char* from, const char* to) {
        for (size_t i = 0; i < edges.size(); ++i)
            if (view->get_routing().entry_of_edge(i)->from_id == from &&
                view->get_routing().entry_of_edge(i)->to_id == to)
                return i;
        ADD_FAILURE() << from << ">" << to;
        return size_t(0);
    };
    auto color_of = [&](const char* from, const char* to) { return view->edge_color(index_of(from, to)); };
    // Nothing selected: no edge is drawn at all, only the sections.
    auto edge_vertices = [&] {
        // The draw commands are rebuilt by hand so that the vertices match the current selection
        // without a step of the tree. The lambda returns the index of the first dimmed and of the
        // first lit vertex, with -1 for none; a later vertex is painted over an earlier one.
        view->connections_layer->update_draw_commands();
        int dimmed = -1, lit = -1, i = 0;
        for (const CanvasVertex& v : view->connections_layer->get_draw_commands().vertices()) {
            const Color c = v.color;
            // Only red and green are compared, so a difference in blue or alpha alone would not
            // keep a vertex from matching.
            if (dimmed < 0 && c.r == SkillTreeView::COLOR_EDGE_DIMMED.r && c.g == SkillTreeView::COLOR_EDGE_DIMMED.g)
                dimmed = i;
            if (lit < 0 && c.r == SkillTreeView::COLOR_EDGE_TO_SELECTED.r &&
                c.g == SkillTreeView::COLOR_EDGE_TO_SELECTED.g)
                lit = i;
            ++i;
        }
        return std::pair<int, int>{dimmed, lit};
    };
    EXPECT_EQ(edge_vertices(), (std::pair<int, int>{-1, -1}));

    view->_select_skill("mist_breath", true);
    struct Case {
        const char* from;
        const char* to;
        Color want;
    } cases[] = {
        {"mist_heart", "mist_body", SkillTreeView::COLOR_EDGE_UPSTREAM},
        {"mist_body", "mist_breath", SkillTreeView::COLOR_EDGE_TO_SELECTED},
        {"mist_heart", "thorn_skin", SkillTreeView::COLOR_EDGE_DIMMED},
    };
    for (const Case& c : cases) EXPECT_EQ(color_of(c.from, c.to), c.want) << c.from << ">" << c.to;
    // From the selected skill onwards, near and full chain.
    view->_select_skill("mist_body", false);
    EXPECT_EQ(color_of("mist_body", "bear_blood"), SkillTreeView::COLOR_EDGE_FROM_SELECTED);
    EXPECT_EQ(color_of("bear_blood", "survivor_crown"), SkillTreeView::COLOR_EDGE_DIMMED);
    view->_select_skill("mist_body", true);
    // The same edge was dimmed two lines up. Only the full chain flag has changed, and with it the
    // edge beyond bear_blood counts as downstream of mist_body.
    EXPECT_EQ(color_of("bear_blood", "survivor_crown"), SkillTreeView::COLOR_EDGE_DOWNSTREAM);

    const auto [dimmed, lit] = edge_vertices();
    // Checked first because a missing dimmed edge gives -1, and then any lit index would pass the
    // order check below.
    EXPECT_GE(dimmed, 0);
    EXPECT_GT(lit, dimmed) << "the lit edges lie over the dimmed ones";
}

TEST_F(SkillTreeViewTest, TouchesPanPinchAndHandThePanToTheFingerLeft) {
    open();
    view->_select_skill("mist_body", false);
    // The slack covers b, which lies 30 px to the right. The spot where finger 1 ends up, 60 px
    // from a, is not covered and is checked by itself once the zoom has changed.
    const Vector2 a = empty_point(40.0f);
    const Vector2 b = a + Vector2{30, 0};
    // Bad input first: a finger that moves or lifts without having come down changes nothing.
    const Vector2 before = view->get_canvas_position();
    drag(5, a + Vector2{10, 10});
    touch(5, false, a);
    EXPECT_EQ(view->get_canvas_position(), before);
    EXPECT_FALSE(view->get_selected_skill_id().empty());

    touch(0, true, a);
    touch(1, true, b);
    EXPECT_TRUE(view->get_input().is_pinching());
    drag(1, b + Vector2{30, 0}); // twice the distance
    // The finger distance grows from 30 to 60 px, so the zoom doubles from 0.48 to 0.96, still
    // under the limit of 1.15. A wheel step from there would show as 1.0368.
    EXPECT_NEAR(view->get_zoom(), 0.96f, 1e-4f);
    // The mouse is ignored while fingers are down.
    wheel(true, a);
    EXPECT_NEAR(view->get_zoom(), 0.96f, 1e-4f);
    // Finger 0 lifts: finger 1 takes the pan from where it rests, and lifting it there is a tap.
    touch(0, false, a);
    EXPECT_EQ(view->get_input().get_pan_touch(), 1);
    EXPECT_FALSE(view->get_input().is_pinching());
    const Vector2 rest = b + Vector2{30, 0};
    const Vector2 target = (rest - viewport_origin() - view->get_canvas_position()) / view->get_zoom();
    // The pinch has moved other canvas under the resting finger. With an edge there the tap would
    // select that edge's target instead of clearing, so the test stops if one is in reach.
    ASSERT_EQ(view->get_routing().pick(target), nullptr) << "the finger rests over empty canvas";
    // The lift is 7 px from where the finger rested when it took over the pan, within the 8 px
    // limit. Measured from b, where it first came down, it would be about 31 px and count as a
    // drag.
    touch(1, false, rest + Vector2{0, 7});
    EXPECT_TRUE(view->get_selected_skill_id().empty()) << "the tap cleared the selection";
    EXPECT_EQ(view->get_input().get_touch_count(), 0u);
}

// As on a phone: the input singleton makes a pointer press and release of every first finger.
TEST_F(SkillTreeViewTest, OnAPhoneAFingerTapsANodeAndAFingerPanFromANodeSelectsNothing) {
    open();
    // A precondition of the whole test: the lambdas below send touch events only, and the pointer
    // events for the node button have to come from this emulation.
    ASSERT_TRUE(Input::get_singleton().is_emulating_mouse_from_touch());
    auto finger = [](bool pressed, Vector2 at) {
        InputEventScreenTouch e(0, pressed, at);
        Input::get_singleton().parse_input_event(e);
    };
    auto slide = [](Vector2 at, Vector2 rel) {
        InputEventScreenDrag e(0, at, rel);
        Input::get_singleton().parse_input_event(e);
    };
    SkillNodeButton* body = view->get_node_button("mist_body");
    const Vector2 on_body = body->get_global_rect().get_center();
    finger(true, on_body);
    finger(false, on_body + Vector2{2, 1});
    EXPECT_EQ(view->get_selected_skill_id(), "mist_body") << "a tap on a node is the node's press";

    view->_clear_selection();
    SkillNodeButton* heart = view->get_node_button("mist_heart");
    const Vector2 on_heart = heart->get_global_rect().get_center();
    const Vector2 before = view->get_canvas_position();
    finger(true, on_heart);
    // Five slides of 4 px: the first two stay within the 8 px limit and the third, at 12, passes
    // it. The expected shift of exactly 20 px also shows that the movement is applied once.
    for (int i = 1; i <= 5; ++i) slide(on_heart + Vector2{0, -4.0f * float(i)}, {0, -4});
    finger(false, on_heart + Vector2{0, -20});
    EXPECT_NEAR(view->get_canvas_position().y, before.y - 20, 0.01f);
    EXPECT_TRUE(view->get_selected_skill_id().empty()) << "the pan took the press from the node";
}

TEST_F(SkillTreeViewTest, TwoFingersOnOnePointStartThePinchAtEightPixels) {
    open();
    const Vector2 p = viewport_origin() + viewport_size() * 0.5f;
    // Both fingers start at distance zero, which gives no ratio to scale by. The zoom therefore
    // stays at 0.48 until they are 8 px apart, and that distance becomes the base: at 12 px it is
    // 0.48 * 12 / 8 = 0.72.
    touch(0, true, p);
    touch(1, true, p);
    drag(1, p + Vector2{8, 0});
    EXPECT_NEAR(view->get_zoom(), 0.48f, 1e-5f);
    drag(1, p + Vector2{12, 0});
    EXPECT_NEAR(view->get_zoom(), 0.72f, 1e-5f);
}

TEST_F(SkillTreeViewTest, TheFirstResetIsFreeAndAfterItTheButtonShowsTheNextCost) {
    // Ranks 3 + 2 use 5 of the 19 points, which leaves the 14 in the label. There are no coins,
    // yet the button is enabled because this reset costs nothing.
    script_profile(10, Json{{"mist_heart", 3}, {"mist_body", 2}}, 0, 0);
    open();
    EXPECT_EQ(view->skill_points_label->get_text(), "技能点 14 / 19（已用 5）");
    EXPECT_EQ(view->reset_skills_button->get_text(), "重置（免费）");
    EXPECT_FALSE(view->reset_skills_button->is_disabled());
    click(view->reset_skills_button);
    PanelConfirmDialog* dialog = view->confirm_reset_dialog;
    ASSERT_TRUE(dialog->is_visible());
    EXPECT_EQ(dialog->title_label->get_text(), "重置技能点");
    EXPECT_EQ(dialog->message_label->get_text(), "将清空所有已学技能并返还全部技能点。\n本次重置免费，确定吗？");
    EXPECT_EQ(dialog->confirm_button->get_text(), "确定重置");
    click(dialog->confirm_button);
    EXPECT_EQ(skills->get_total_ranks_spent(), 0);
    EXPECT_EQ(view->reset_skills_button->get_text(), "重置技能点");
    EXPECT_TRUE(view->reset_skills_button->is_disabled());
    EXPECT_EQ(view->skill_points_label->get_text(), "技能点 19 / 19（已用 0）");
    // The upgrade goes straight to the service, not through the view. It gives the button
    // something to reset again, and the label must change to the paid price without a click or a
    // reopen.
    ASSERT_TRUE(skills->try_upgrade("mist_heart"));
    EXPECT_EQ(view->reset_skills_button->get_text(), "重置（500金）");
}

TEST_F(SkillTreeViewTest, ResetDialogsNameTheirSkillsAndRefuseWithoutTheCoins) {
    script_profile(10, Json{{"mist_heart", 3}, {"thorn_skin", 3}, {"lumber_axe", 1}, {"mist_body", 2}}, 1, 100);
    open();
    PanelConfirmDialog* dialog = view->confirm_reset_dialog;
    // Too few coins for a reset-all: the reason and the coins, and no way to confirm.
    click(view->reset_skills_button);
    ASSERT_TRUE(dialog->is_visible());
    EXPECT_EQ(dialog->message_label->get_text(), "金币不足（需要 500）\n当前金币：100");
    EXPECT_TRUE(dialog->confirm_button->is_disabled());
    click(dialog->cancel_button);
    EXPECT_FALSE(dialog->is_visible());

    set_coins(2000);
    // The message names dependants only if they have ranks. mist_body leads on to other skills,
    // but none of them is learned, so it stands alone; thorn_skin has lumber_axe at rank 1 and
    // lists both.
    struct Case {
        const char* skill;
        const char* message;
    } cases[] = {
        {"mist_body", "将重置「强化体魄」\n并返还对应技能点。\n本次重置需要 500 金币，确定吗？"},
        {"thorn_skin", "将重置「硬化皮肤」及依赖它的下级技能：\n硬化皮肤、伐木先手\n并返还对应技能点。\n本次重置需要 "
                       "500 金币，确定吗？"},
    };
    for (const Case& c : cases) {
        view->_select_skill(c.skill, false);
        click(view->detail_panel->reset_button);
        ASSERT_TRUE(dialog->is_visible()) << c.skill;
        EXPECT_EQ(dialog->title_label->get_text(), "重置技能");
        EXPECT_EQ(dialog->message_label->get_text(), c.message);
        // The skill id is kept while the dialog is open and dropped on cancel, so it cannot carry
        // over into the next dialog.
        EXPECT_EQ(view->get_pending_single_reset(), c.skill);
        click(dialog->cancel_button);
        EXPECT_TRUE(view->get_pending_single_reset().empty());
    }
    // Confirmed: the skill and its dependant go, the rest stays, the panel shows the skill again.
    view->_select_skill("thorn_skin", false);
    click(view->detail_panel->reset_button);
    click(dialog->confirm_button);
    EXPECT_EQ(skills->get_rank("thorn_skin"), 0);
    EXPECT_EQ(skills->get_rank("lumber_axe"), 0);
    EXPECT_EQ(skills->get_rank("mist_body"), 2);
    // One charge of 500 from 2000 covers both skills; the dependant is not charged separately. The
    // next reset then costs 1000.
    EXPECT_EQ(wallet->coins, 1500);
    EXPECT_EQ(view->detail_panel->get_skill_id(), "thorn_skin");
    EXPECT_EQ(view->reset_skills_button->get_text(), "重置（1000金）");
    // A reset whose coins went meanwhile is refused and changes nothing.
    click(view->reset_skills_button);
    // The dialog opened with 1500 coins against a price of 1000, so confirming was allowed. The
    // coins are then taken away with the dialog still up, which means the price has to be checked
    // again at the confirm.
    ASSERT_FALSE(dialog->confirm_button->is_disabled());
    set_coins(0);
    click(dialog->confirm_button);
    EXPECT_EQ(skills->get_rank("mist_body"), 2);
    EXPECT_FALSE(dialog->is_visible());
}

TEST_F(SkillTreeViewTest, HiddenOrShownTheViewFollowsTheServiceAndCloseDropsEverything) {
    script_profile(5, Json::object(), 0, 0);
    // While hidden: an upgrade elsewhere reaches the node and the label.
    ASSERT_TRUE(skills->try_upgrade("mist_heart"));
    EXPECT_EQ(view->get_node_button("mist_heart")->get_text(), "迷雾之心\n1/3");
    EXPECT_EQ(view->skill_points_label->get_text(), "技能点 7 / 8（已用 1）");

    open();
    view->_select_skill("mist_heart", false);
    click(view->reset_skills_button);
    // A selection, an open dialog and a finger that never lifts are all in place when the view
    // closes. A touch left in the count would matter at the next open, since the mouse is ignored
    // while fingers are down.
    touch(3, true, viewport_origin() + Vector2{50, 50});
    ASSERT_TRUE(view->confirm_reset_dialog->is_visible());
    view->close();
    EXPECT_FALSE(view->is_visible());
    EXPECT_FALSE(view->confirm_reset_dialog->is_visible());
    EXPECT_FALSE(view->detail_panel->is_visible());
    EXPECT_TRUE(view->detail_placeholder->is_visible());
    EXPECT_TRUE(view->get_selected_skill_id().empty());
    EXPECT_EQ(view->get_input().get_touch_count(), 0u);
    // mist_body was lit as an unlock of mist_heart, so this checks that closing clears the
    // neighbours' highlights too.
    EXPECT_EQ(view->get_node_button("mist_body")->get_highlight_mode(), Mode::NONE);
}

} // namespace
