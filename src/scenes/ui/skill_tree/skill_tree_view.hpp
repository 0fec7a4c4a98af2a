#pragma once
// SkillTreeView (scene res://scenes/ui/skill_tree/skill_tree_view): the skill tree screen. Every skill of
// the catalog is a node button on one large canvas that the player pans by dragging and zooms with the wheel
// or a two-finger pinch; the three branch sections are drawn behind the nodes, and a row of branch tabs
// jumps to each branch. Selecting a skill (its node: near highlighting; an edge: its target with the full
// chain) opens it in the detail panel and lights its prerequisite chain and what it unlocks. The header shows
// the skill points and the reset-all button; every reset goes through the confirm dialog, which names its
// coin cost. All rules belong to SkillTreeManager: the view reads them and asks for changes.
//
// The parts, by name: PanViewport (the input area; TreeCanvas inside it is moved and scaled as a whole and
// holds ConnectionsLayer, on which sections and edges are drawn, under NodesLayer with the buttons),
// DetailColumn (SkillDetailPanel and DetailPlaceholder, the one shown exactly while the other is hidden),
// Root/Header/MarginContainer/HeaderRow (with the branch tabs as its second item), SkillPointsLabel,
// ResetSkillsButton, CloseButton and ConfirmResetDialog.
//
// A press that starts on a node button moves the tree as well: the button keeps its own click, and once the
// pointer or finger has gone past the click distance (or a second finger came down) the press is taken from
// the button, so a pan or pinch that began on a node never selects it.
//
// The parts of the work live beside it: SkillTreePanInput (pan, zoom, touches, clamping) and
// SkillTreeEdgeRouting (lanes, paths, drawing and picking of the edges). The view keeps itself current on
// `skills_changed` and `coins_changed`, also while hidden. The node buttons, lanes and hit entries are made
// once, when the view first enters the tree.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"
#include "src/resources/skills/skill_definition.hpp"
#include "src/resources/skills/skill_tree_catalog.hpp"
#include "src/scenes/ui/skill_tree/skill_tree_edge_routing.hpp"
#include "src/scenes/ui/skill_tree/skill_tree_pan_input.hpp"

class Button;
class ColorRect;
class HBoxContainer;
class Label;
class PanelConfirmDialog;
class PanelContainer;
class SkillDetailPanel;
class SkillNodeButton;
class SkillTreeManager;

class SkillTreeView : public Control {
    QM_CLASS(SkillTreeView, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/skill_tree/skill_tree_view";
    static constexpr const char* FOCUS_SKILL_ID = "mist_heart";
    static constexpr float OPEN_VIEW_SCALE = SkillTreePanInput::OPEN_VIEW_SCALE;
    static constexpr float ZOOM_MIN = SkillTreePanInput::ZOOM_MIN;
    static constexpr float ZOOM_MAX = SkillTreePanInput::ZOOM_MAX;
    static constexpr float ZOOM_STEP = SkillTreePanInput::ZOOM_STEP;
    static constexpr Vector2 NODE_SIZE{96.0f, 44.0f};
    static constexpr Vector2 CONTENT_MARGIN{56.0f, 48.0f};
    static constexpr float VIEWPORT_EDGE_PAD = SkillTreePanInput::VIEWPORT_EDGE_PAD;
    static constexpr float CLICK_DRAG_THRESHOLD = SkillTreePanInput::CLICK_DRAG_THRESHOLD;
    static constexpr float DETAIL_COLUMN_MIN_WIDTH = 200.0f;
    static constexpr int TAB_FONT_SIZE = 10;
    static constexpr int SECTION_TITLE_FONT_SIZE = 14;

    static constexpr Color COLOR_EDGE_UPSTREAM{0.48f, 0.72f, 0.88f, 0.9f};
    static constexpr Color COLOR_EDGE_TO_SELECTED{0.62f, 0.82f, 0.94f, 0.95f};
    static constexpr Color COLOR_EDGE_FROM_SELECTED{0.56f, 0.78f, 0.6f, 0.88f};
    static constexpr Color COLOR_EDGE_DOWNSTREAM{0.52f, 0.76f, 0.58f, 0.82f};
    static constexpr Color COLOR_EDGE_DIMMED{0.5f, 0.5f, 0.5f, 0.1f};

    // Texts (translation keys).
    static constexpr const char* TITLE = "技能树";
    static constexpr const char* PLACEHOLDER_TEXT = "点选一个技能查看详情";

    SkillTreeView();
    ~SkillTreeView() override;

    void open();
    void close();
    // After close (the host takes the view off the screen stack).
    Signal<> closed;

    // ---- Parts ---------------------------------------------------------------------------------------
    Control* pan_viewport = nullptr;
    Control* tree_canvas = nullptr;
    Control* connections_layer = nullptr;
    Control* nodes_layer = nullptr;
    PanelContainer* detail_column = nullptr;
    SkillDetailPanel* detail_panel = nullptr;
    PanelContainer* detail_placeholder = nullptr;
    HBoxContainer* header_row = nullptr;
    Label* skill_points_label = nullptr;
    Button* reset_skills_button = nullptr;
    Button* close_button = nullptr;
    PanelConfirmDialog* confirm_reset_dialog = nullptr;
    std::vector<Button*> branch_tabs;

    // ---- State ---------------------------------------------------------------------------------------
    const std::string& get_selected_skill_id() const { return _selected_id; }
    bool is_full_chain() const { return _full_chain; }
    const std::string& get_pending_single_reset() const { return _pending_single_reset; }
    float get_zoom() const { return _input.get_zoom(); }
    Vector2 get_canvas_position() const { return _input.get_position(); }
    const Rect2& get_content_rect() const { return _input.get_content_rect(); }
    SkillNodeButton* get_node_button(const std::string& skill_id) const;
    size_t get_node_button_count() const { return _buttons.size(); }
    const SkillTreeEdgeRouting& get_routing() const { return _routing; }
    SkillTreePanInput& get_input() { return _input; }
    // Whether edge `index` of the edge list is lit under the current selection, and its colour.
    Color edge_color(size_t index, bool* highlighted = nullptr) const;

    // ---- Operations (public so the tests and benchmarks drive them as the screen's inputs do) ---------
    // Centres a skill (an unknown id: the first definition), at the current zoom or at the open zoom.
    void _focus_on_skill(const std::string& skill_id, bool reset_zoom);
    void _select_skill(const std::string& skill_id, bool full_chain);
    void _clear_selection();
    // A click or tap at a viewport point; answers whether the view took it.
    bool _on_tree_click(Vector2 viewport_point);
    void _on_branch_tab_pressed(int64_t branch);
    void _on_reset_all_pressed();
    void _on_reset_requested(const std::string& skill_id);
    void _on_confirm_reset();
    void _on_cancel_reset();
    void _refresh_all_nodes();
    void _refresh_points_and_reset();
    void _refresh_reset_button();
    void _rebuild_edge_hit_entries();
    std::vector<Vector2> _build_edge_path(const std::string& from_id, const std::string& to_id) const;
    const SkillTreeEdgeRouting::HitEntry* _pick_edge_at_canvas_local(Vector2 point) const;
    // Runs the pending centring of an open once the viewport is laid out.
    void _run_open_centring();

    void _enter_tree() override;
    void _process(double delta) override;

private:
    SkillTreeManager* _manager() const;
    void _build_layout();
    void _build_tree();
    void _build_tabs();
    void _connect_services();
    void _apply_canvas_transform();
    void _on_viewport_input(InputEvent& event);
    void _on_node_input(SkillNodeButton* button, InputEvent& event);
    void _recompute_highlights();
    void _apply_node_modes();
    void _draw_connections();
    void _show_blocked_dialog(const std::string& title, const std::string& reason);
    std::string _cost_sentence(int64_t cost) const;
    void _after_reset();
    void _update_placeholder();

    SkillTreePanInput _input;
    SkillTreeEdgeRouting _routing;
    std::vector<SkillDefinitionRef> _definitions;
    std::vector<SkillTreeCatalog::Edge> _edges;
    std::vector<SkillTreeCatalog::SectionLayout> _sections;
    std::vector<std::string> _section_titles; // translated at each draw's language
    std::vector<SkillNodeButton*> _buttons;   // catalog order
    std::unordered_map<std::string, size_t> _index_by_id;
    ColorRect* _dialog_dim = nullptr;

    bool _built = false;
    bool _skills_connected = false;
    bool _coins_connected = false;
    bool _open_centring_pending = false;
    std::string _selected_id;
    bool _full_chain = false;
    std::string _pending_single_reset;
    // Highlight flags by catalog index.
    std::vector<char> _upstream;
    std::vector<char> _downstream;
    int64_t _selected_index = -1;
};
