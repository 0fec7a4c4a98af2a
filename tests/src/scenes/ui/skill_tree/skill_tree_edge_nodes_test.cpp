// The skill tree's outermost nodes: dragged by the mouse as far as the tree goes toward each side, at the open
// zoom and at both zoom limits, the nodes on that side lie inside the visible part of the pan viewport across
// that side, so none of them stays cut by the viewport's edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/scene/canvas_layer.hpp"
#include "skill_tree_test_support.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/ui/skill_tree/skill_node_button.hpp"
#include "src/scenes/ui/skill_tree/skill_tree_view.hpp"

namespace {

class SkillTreeEdgeNodesTest : public skill_tree_test::SkillViewWorld {
protected:
    void SetUp() override {
        SkillViewWorld::SetUp();
        view->open();
        tree->step(2);
    }

    // The part of the viewport a player sees: its rectangle on screen.
    Rect2 visible() const { return view->pan_viewport->get_global_rect(); }

    // Strokes of the mouse across the middle of the viewport, each pressed, moved in small steps and released,
    // until the tree stops following.
    void drag_toward(Vector2 direction) {
        const Rect2 v = visible();
        const Vector2 centre = v.get_center();
        const Vector2 stroke = direction * (std::min(v.size.x, v.size.y) * 0.4f);
        for (int i = 0; i < 40; ++i) {
            const Vector2 before = view->get_canvas_position();
            const Vector2 from = centre - stroke;
            mouse(MouseButton::LEFT, true, from);
            for (int s = 1; s <= 8; ++s) motion(from + stroke * (2.0f * float(s) / 8.0f), stroke * 0.25f);
            mouse(MouseButton::LEFT, false, from + stroke * 2.0f);
            tree->step(1);
            if (view->get_canvas_position().distance_to(before) < 0.01f) return;
        }
    }

    // The buttons that lie farthest toward `direction` (within half a node of the farthest).
    // Toward a corner only the single farthest.
    std::vector<SkillNodeButton*> outermost(Vector2 direction, bool single) const {
        std::vector<SkillNodeButton*> all;
        for (Node* n : view->nodes_layer->get_children())
            if (auto* b = dynamic_cast<SkillNodeButton*>(n)) all.push_back(b);
        auto reach = [&](SkillNodeButton* b) {
            // Toward a side or a corner: the farthest along the direction.
            return b->get_definition()->grid_position.dot(direction);
        };
        float best = -1e9f;
        SkillNodeButton* farthest = nullptr;
        for (SkillNodeButton* b : all)
            if (reach(b) > best) {
                best = reach(b);
                farthest = b;
            }
        if (single) return {farthest};
        std::vector<SkillNodeButton*> out;
        for (SkillNodeButton* b : all)
            if (reach(b) >= best - SkillNodeButton::NODE_SIZE.y * 0.5f) out.push_back(b);
        return out;
    }
};

TEST_F(SkillTreeEdgeNodesTest, DraggedToEachSideTheOutermostNodesShowWhole) {
    ASSERT_FALSE(view->get_node_button("mist_heart") == nullptr);
    const float zooms[] = {SkillTreeView::OPEN_VIEW_SCALE, SkillTreeView::ZOOM_MAX, SkillTreeView::ZOOM_MIN};
    // The tree is dragged the other way from the side it should show: dragging right shows the left side.
    const Vector2 sides[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (float zoom : zooms) {
        view->get_input().set_zoom(zoom);
        view->get_input().clamp();
        for (const Vector2& drag : sides) {
            drag_toward(drag);
            const Rect2 v = visible();
            const bool corner = drag.x != 0 && drag.y != 0;
            for (SkillNodeButton* b : outermost(-drag, corner)) {
                const Rect2 r = b->get_global_rect();
                // Toward a side the row or column there lies inside across that side (it may be longer than
                // the view along it); toward a corner the corner's node lies wholly inside.
                const bool inside_x = r.position.x >= v.position.x && r.end().x <= v.end().x;
                const bool inside_y = r.position.y >= v.position.y && r.end().y <= v.end().y;
                EXPECT_TRUE((drag.x == 0 || inside_x) && (drag.y == 0 || inside_y))
                    << b->skill_id << " at zoom " << zoom << " dragged (" << drag.x << ", " << drag.y << "): node "
                    << r.position.x << "," << r.position.y << " " << r.size.x << "x" << r.size.y << " view "
                    << v.position.x << "," << v.position.y << " " << v.size.x << "x" << v.size.y;
            }
        }
    }
}

} // namespace
