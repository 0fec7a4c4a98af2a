/*
 * Builds the skill tree screen and ties its parts together: header with branch tabs, pannable
 * canvas of links and skill buttons, detail column and reset dialog. The constructor makes the
 * fixed layout; tabs, buttons and link routes follow on the first entry into the scene tree, when
 * the managers are looked up. Pointer events go through _input, whose zoom and position are then
 * copied to the canvas. A button press or a click on a link sets _selected_id and _full_chain,
 * from which the highlight flags, button modes and link colours are derived. Resets run from a
 * request through the dialog to the manager, and the view then refreshes itself.
 */
#include "src/scenes/ui/skill_tree/skill_tree_view.hpp"

#include <algorithm>
#include <limits>

#include "engine/input/input_events.hpp"
#include "engine/render/font.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "src/scenes/ui/skill_tree/skill_detail_panel.hpp"
#include "src/scenes/ui/skill_tree/skill_node_button.hpp"
#include "src/scenes/ui/skill_tree/skill_tree_colors.hpp"

QM_REGISTER_SCENE(SkillTreeView::SCENE_PATH, SkillTreeView)

namespace {
std::string n(int64_t v) { return std::to_string(v); }
std::string tr(const char* key) { return LocaleManager::tr(key); }

constexpr Color BACKDROP_COLOR{0.06f, 0.07f, 0.09f, 0.97f};
constexpr Color VIEWPORT_COLOR{0.09f, 0.1f, 0.13f, 1.0f};
constexpr Color DIALOG_DIM_COLOR{0.0f, 0.0f, 0.0f, 0.45f};
constexpr float SECTION_OUTLINE_WIDTH = 2.0f;
constexpr float SECTION_LIGHTEN = 0.35f;
constexpr float SECTION_OUTLINE_ALPHA = 0.55f;
constexpr Vector2 SECTION_TITLE_OFFSET{12.0f, 22.0f};

// A flat, dim, thinly framed box with round corners.
Ref<StyleBox> placeholder_box() {
    // Opaque: the pane lies over the tree's nodes and the menu behind, which must not show through it.
    auto box = std::make_shared<StyleBoxFlat>(Color(0.1f, 0.11f, 0.14f, 1.0f));
    box->set_border_width_all(1);
    box->border_color = Color(0.3f, 0.32f, 0.38f, 1.0f);
    box->set_corner_radius_all(6);
    box->set_content_margin_all(8);
    return box;
}

// A part that covers its parent and passes the pointer through.
template <typename T>
T* layer(Node* parent, const char* name) {
    T* c = parent->make_child<T>();
    c->set_name(name);
    c->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    return c;
}
} // namespace

// Makes just the layout and stays hidden until open(); the skill buttons wait for _enter_tree.
SkillTreeView::SkillTreeView() {
    set_name("SkillTreeView");
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    _build_layout();
    hide();
}

SkillTreeView::~SkillTreeView() = default;

// Looked up at each use instead of being kept, and may be null, so callers test it.
SkillTreeManager* SkillTreeView::_manager() const { return autoload<SkillTreeManager>(); }

// ================================================================================================ building

void SkillTreeView::_build_layout() {
    GameTheme::apply(this);
    auto* backdrop = make_child<ColorRect>(BACKDROP_COLOR);
    backdrop->set_name("Backdrop");
    backdrop->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    backdrop->set_mouse_filter(MOUSE_FILTER_STOP);

    auto* root = make_child<VBoxContainer>();
    root->set_name("Root");
    root->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_MINSIZE, 4);
    root->set_separation(4);
    root->set_mouse_filter(MOUSE_FILTER_IGNORE);

    auto* header = root->make_child<PanelContainer>();
    header->set_name("Header");
    header->set_theme_type_variation(GameTheme::PANEL);
    auto* margin = header->make_child<MarginContainer>();
    margin->set_name("MarginContainer");
    margin->set_margin_all(0);
    header_row = margin->make_child<HBoxContainer>();
    header_row->set_name("HeaderRow");
    header_row->set_separation(6);
    Label* title = UiKit::label(header_row, TITLE, GameTheme::TITLE_LABEL, "TitleLabel");
    title->set_v_size_flags(SIZE_SHRINK_CENTER);
    skill_points_label = UiKit::label(header_row, "", "", "SkillPointsLabel");
    skill_points_label->set_v_size_flags(SIZE_SHRINK_CENTER);
    skill_points_label->set_meta(LocaleManager::SOURCE_META, std::string());
    reset_skills_button = UiKit::button(header_row, "ResetSkillsButton", "重置技能点", GameTheme::DANGER_BUTTON);
    reset_skills_button->set_meta(LocaleManager::SOURCE_META, std::string());
    reset_skills_button->set_custom_minimum_size({56, 18});
    close_button = UiKit::button(header_row, "CloseButton", "关闭");
    close_button->set_custom_minimum_size({36, 18});

    auto* body = root->make_child<HBoxContainer>();
    body->set_name("Body");
    body->set_separation(4);
    body->set_v_size_flags(SIZE_EXPAND_FILL);
    body->set_mouse_filter(MOUSE_FILTER_IGNORE);

    pan_viewport = body->make_child<ColorRect>(VIEWPORT_COLOR);
    pan_viewport->set_name("PanViewport");
    pan_viewport->set_h_size_flags(SIZE_EXPAND_FILL);
    pan_viewport->set_v_size_flags(SIZE_EXPAND_FILL);
    // The canvas is usually larger than the viewport and moves about in it; clipping keeps panned
    // buttons and links from showing over the header and the detail column.
    pan_viewport->set_clip_contents(true);
    pan_viewport->set_mouse_filter(MOUSE_FILTER_STOP);
    // Links and buttons sit in two layers of one canvas, so a single position and scale moves both
    // and they cannot drift apart.
    tree_canvas = layer<Control>(pan_viewport, "TreeCanvas");
    connections_layer = layer<Control>(tree_canvas, "ConnectionsLayer");
    nodes_layer = layer<Control>(tree_canvas, "NodesLayer");

    detail_column = body->make_child<PanelContainer>();
    detail_column->set_name("DetailColumn");
    detail_column->add_theme_stylebox_override("panel", std::make_shared<StyleBoxEmpty>());
    detail_column->set_custom_minimum_size({DETAIL_COLUMN_MIN_WIDTH, 0});
    detail_column->set_mouse_filter(MOUSE_FILTER_STOP);
    // The panel and the placeholder share the column, and _update_placeholder keeps just one of
    // them visible.
    detail_panel = detail_column->make_child<SkillDetailPanel>();
    detail_placeholder = detail_column->make_child<PanelContainer>();
    detail_placeholder->set_name("DetailPlaceholder");
    detail_placeholder->add_theme_stylebox_override("panel", placeholder_box());
    detail_placeholder->set_mouse_filter(MOUSE_FILTER_IGNORE);
    Label* hint = UiKit::label(detail_placeholder, PLACEHOLDER_TEXT, GameTheme::DIM_LABEL, "PlaceholderLabel");
    hint->set_horizontal_alignment(HorizontalAlignment::CENTER);
    hint->set_vertical_alignment(VerticalAlignment::CENTER);
    hint->set_autowrap_mode(TextWrap::WORD_SMART);

    _dialog_dim = make_child<ColorRect>(DIALOG_DIM_COLOR);
    _dialog_dim->set_name("DialogDim");
    _dialog_dim->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    _dialog_dim->set_mouse_filter(MOUSE_FILTER_STOP);
    _dialog_dim->hide();
    confirm_reset_dialog = make_child<PanelConfirmDialog>();
    confirm_reset_dialog->set_name("ConfirmResetDialog");
    confirm_reset_dialog->set_anchors_and_offsets_preset(PRESET_CENTER);

    // Wiring of the parts made here.
    close_button->pressed.connect([this] { close(); }, this);
    reset_skills_button->pressed.connect([this] { _on_reset_all_pressed(); }, this);
    // The view spends no points here. It selects the skill again with its direct unlocks lit;
    // changed ranks reach the view through skills_changed.
    detail_panel->upgrade_requested.connect([this](const std::string& id) { _select_skill(id, false); }, this);
    detail_panel->reset_requested.connect([this](const std::string& id) { _on_reset_requested(id); }, this);
    detail_panel->close_requested.connect([this] { _clear_selection(); }, this);
    detail_panel->visibility_changed.connect([this] { _update_placeholder(); }, this);
    confirm_reset_dialog->confirmed.connect([this] { _on_confirm_reset(); }, this);
    confirm_reset_dialog->cancelled.connect([this] { _on_cancel_reset(); }, this);
    // The dim layer follows the dialog's visibility rather than its buttons, so code that hides
    // the dialog, such as close(), need not think of the dim layer.
    confirm_reset_dialog->visibility_changed.connect(
        [this] { _dialog_dim->set_visible(confirm_reset_dialog->is_visible()); }, this);
    pan_viewport->gui_input.connect([this](InputEvent& event) { _on_viewport_input(event); }, this);
    // The new size must reach _input first, since that clamps the position which the transform
    // then copies. A centring left waiting by open() is tried last, when the size is known.
    pan_viewport->resized.connect(
        [this] {
            _input.set_viewport_size(pan_viewport->get_size());
            _apply_canvas_transform();
            _run_open_centring();
        },
        this);
    connections_layer->draw.connect([this] { _draw_connections(); }, this);
    // Called from within _input.handle() for clicks and taps alike; the answer decides whether the
    // viewport accepts the event.
    _input.on_click = [this](Vector2 v) { return _on_tree_click(v); };
    _update_placeholder();
}

// May run again when the view is taken out of the tree and put back. _built keeps tabs and buttons
// from being made twice, while the services are tried each time and guard themselves with their
// own flags.
void SkillTreeView::_enter_tree() {
    Control::_enter_tree();
    if (!_built) {
        _built = true;
        _build_tabs();
        _build_tree();
    }
    _connect_services();
}

void SkillTreeView::_build_tabs() {
    if (header_row == nullptr) return;
    auto* tabs = header_row->make_child<HBoxContainer>();
    tabs->set_name("BranchTabs");
    tabs->set_separation(4);
    tabs->set_h_size_flags(SIZE_EXPAND_FILL);
    // Index 1 is right behind the title. The tabs are made after the other header parts and would
    // otherwise stand behind the close button.
    header_row->move_child(tabs, 1);
    const std::pair<int64_t, const char*> entries[] = {
        {SkillDefinition::SURVIVAL, "生存"}, {SkillDefinition::COMBAT, "战斗"}, {SkillDefinition::AGRICULTURE, "农业"}};
    for (const auto& [branch, text] : entries) {
        Button* tab = UiKit::button(tabs, "BranchTab", text, GameTheme::SMALL_BUTTON);
        // The branch number makes each name distinct, so a tab can be found by name.
        tab->set_name(std::string("BranchTab") + std::to_string(branch));
        tab->add_theme_font_size_override("font_size", TAB_FONT_SIZE);
        tab->set_clip_text(true);
        tab->set_text_alignment(HorizontalAlignment::CENTER);
        tab->set_h_size_flags(SIZE_EXPAND_FILL);
        tab->set_custom_minimum_size({24, 18});
        // A plain copy for the lambda: the loop's binding ends with each round, and C++17 does not
        // let a lambda capture a structured binding.
        const int64_t b = branch;
        tab->pressed.connect([this, b] { _on_branch_tab_pressed(b); }, this);
        branch_tabs.push_back(tab);
    }
}

// Reads definitions and edges from the manager, makes a button per skill, measures the content and
// then routes the links. Without a manager the lists are empty and the canvas keeps its own size
// as content.
void SkillTreeView::_build_tree() {
    SkillTreeManager* manager = _manager();
    for (Node* child : nodes_layer->get_children()) child->queue_free();
    _buttons.clear();
    _index_by_id.clear();
    _definitions = manager ? manager->get_definitions() : std::vector<SkillDefinitionRef>{};
    _edges = manager ? manager->get_edges() : std::vector<SkillTreeCatalog::Edge>{};
    _sections = SkillTreeCatalog::get_section_layouts(_definitions);
    for (size_t i = 0; i < _definitions.size(); ++i) {
        const SkillDefinitionRef& def = _definitions[i];
        // The scene is owned by this pointer until add_child takes it over. The raw button pointer
        // is taken before the move and stays usable because nodes_layer then keeps the button
        // alive.
        std::unique_ptr<Node> made = SceneRegistry::instantiate(SkillNodeButton::SCENE_PATH);
        auto* button = dynamic_cast<SkillNodeButton*>(made.get());
        if (button == nullptr) continue;
        nodes_layer->add_child(std::move(made));
        button->setup(def);
        button->node_pressed.connect([this](const std::string& id) { _select_skill(id, false); }, this);
        button->gui_input.connect([this, button](InputEvent& event) { _on_node_input(button, event); }, this);
        // This number is used for _buttons, _definitions and the highlight flags, and is compared
        // with the ends of the edges, so all of these must keep the same order. If an id occurs
        // twice, emplace keeps the first.
        _index_by_id.emplace(def->id, _buttons.size());
        _buttons.push_back(button);
    }
    Rect2 content({0, 0}, tree_canvas->get_size());
    if (!_definitions.empty()) {
        // The corners start at the opposite extremes, so the first skill replaces both. It has to
        // be lowest(): for float, min() is the smallest positive value and would spoil bounds that
        // lie wholly below zero.
        Vector2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
        Vector2 hi{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
        for (const SkillDefinitionRef& d : _definitions) {
            // The grid position is the centre of a node, so half its size goes to each side.
            lo = {std::min(lo.x, d->grid_position.x - NODE_SIZE.x * 0.5f),
                  std::min(lo.y, d->grid_position.y - NODE_SIZE.y * 0.5f)};
            hi = {std::max(hi.x, d->grid_position.x + NODE_SIZE.x * 0.5f),
                  std::max(hi.y, d->grid_position.y + NODE_SIZE.y * 0.5f)};
        }
        lo = lo - CONTENT_MARGIN;
        hi = hi + CONTENT_MARGIN;
        content = Rect2(lo, hi - lo);
    }
    // The layers start at the origin, so their size is the far corner and not the content's size:
    // content from -50 to 950 gives 950, not 1000. At least 1 is kept for content lying wholly at
    // negative coordinates.
    const Vector2 far{std::max(1.0f, content.position.x + content.size.x),
                      std::max(1.0f, content.position.y + content.size.y)};
    for (Control* c : {tree_canvas, connections_layer, nodes_layer}) c->set_size(far);
    connections_layer->set_position({0, 0});
    nodes_layer->set_position({0, 0});
    _input.set_content_rect(content);
    // One flag per definition. They must have this size before anything is highlighted, because
    // _recompute_highlights and edge_color index them by skill.
    _upstream.assign(_definitions.size(), 0);
    _downstream.assign(_definitions.size(), 0);
    _rebuild_edge_hit_entries();
    connections_layer->queue_redraw();
}

void SkillTreeView::_connect_services() {
    // Each service is listened to once, whenever it is first found.
    if (!_skills_connected)
        if (SkillTreeManager* manager = _manager()) {
            // Ranks may have changed, so modes, states, points and links are all renewed, and the
            // detail panel is filled again if a skill is selected.
            manager->skills_changed.connect(
                [this] {
                    _refresh_all_nodes();
                    _refresh_points_and_reset();
                    connections_layer->queue_redraw();
                    if (!_selected_id.empty()) detail_panel->show_skill(_selected_id);
                },
                this);
            _skills_connected = true;
        }
    if (!_coins_connected)
        if (PlayerManager* pm = autoload<PlayerManager>()) {
            // Coins affect neither highlights nor link colours, so the nodes and the links are
            // left alone.
            pm->coins_changed.connect(
                [this](int64_t) {
                    _refresh_reset_button();
                    if (detail_panel->is_visible() && !_selected_id.empty()) detail_panel->show_skill(_selected_id);
                },
                this);
            _coins_connected = true;
        }
}

// Needs definitions, edges and sections already filled; call it again if any of them is replaced,
// or drawing and picking will use the old routes.
void SkillTreeView::_rebuild_edge_hit_entries() { _routing.rebuild(_definitions, _edges, _sections); }

std::vector<Vector2> SkillTreeView::_build_edge_path(const std::string& from_id, const std::string& to_id) const {
    return _routing.build_edge_path(from_id, to_id);
}

const SkillTreeEdgeRouting::HitEntry* SkillTreeView::_pick_edge_at_canvas_local(Vector2 point) const {
    return _routing.pick(point);
}

// Null for an unknown id. The button belongs to nodes_layer, so the caller must not delete it.
SkillNodeButton* SkillTreeView::get_node_button(const std::string& skill_id) const {
    auto it = _index_by_id.find(skill_id);
    return it == _index_by_id.end() ? nullptr : _buttons[it->second];
}

// ================================================================================================ open, close

void SkillTreeView::open() {
    show();
    detail_panel->hide_panel();
    _selected_id.clear();
    _full_chain = false;
    _update_placeholder();
    _refresh_all_nodes();
    _refresh_points_and_reset();
    connections_layer->queue_redraw();
    // Once the layout has its size: the next frame.
    _open_centring_pending = true;
    set_process(true);
}

void SkillTreeView::close() {
    // Read before hide(), so closed is emitted only if the view was really showing; a second
    // close() is silent.
    const bool was_visible = is_visible();
    hide();
    // The release of a finger or button held now may never arrive at a hidden view, and the drag
    // would still be going at the next open.
    _input.release_all();
    detail_panel->hide_panel();
    confirm_reset_dialog->hide_dialog();
    // Left set, this id would turn a later confirmation of the full reset into a reset of one
    // skill.
    _pending_single_reset.clear();
    _selected_id.clear();
    _full_chain = false;
    _open_centring_pending = false;
    set_process(false);
    _update_placeholder();
    _refresh_all_nodes();
    connections_layer->queue_redraw();
    // Emitted last, so that listeners find the selection, dialog and input already reset.
    if (was_visible) closed.emit();
}

// Tries the centring each frame while it is pending and switches itself off when nothing is left
// to do.
void SkillTreeView::_process(double) {
    if (!_open_centring_pending) {
        set_process(false);
        return;
    }
    _run_open_centring();
}

// Reached from _process and from the viewport's resize, whichever comes first with a usable size;
// the pending flag makes the other one do nothing.
void SkillTreeView::_run_open_centring() {
    if (!_open_centring_pending || !is_visible()) return;
    // Set before the size, because set_viewport_size clamps with the current zoom.
    _input.set_zoom(OPEN_VIEW_SCALE);
    _input.set_viewport_size(pan_viewport->get_size());
    _apply_canvas_transform();
    // Before the viewport is laid out the centring waits (its resize runs it).
    if (!_input.is_laid_out()) return;
    _open_centring_pending = false;
    set_process(false);
    _focus_on_skill(FOCUS_SKILL_ID, true);
}

// ================================================================================================ view

void SkillTreeView::_apply_canvas_transform() {
    tree_canvas->set_position(_input.get_position());
    tree_canvas->set_scale({_input.get_zoom(), _input.get_zoom()});
}

// An unknown id falls back to the first definition, so there is a target whenever any skill
// exists. The size is read afresh since the centre depends on it.
void SkillTreeView::_focus_on_skill(const std::string& skill_id, bool reset_zoom) {
    if (_definitions.empty()) return;
    auto it = _index_by_id.find(skill_id);
    const SkillDefinition& def = *_definitions[it == _index_by_id.end() ? 0 : it->second];
    _input.set_viewport_size(pan_viewport->get_size());
    _input.centre_on(def.grid_position, reset_zoom);
    _apply_canvas_transform();
}

// Keeps the zoom and the selection and moves only the view. A section without a focus skill uses
// the general one, and a branch without a section does nothing.
void SkillTreeView::_on_branch_tab_pressed(int64_t branch) {
    for (const auto& section : _sections) {
        if (section.branch != branch) continue;
        _focus_on_skill(section.focus_skill_id.empty() ? FOCUS_SKILL_ID : section.focus_skill_id, false);
        return;
    }
}

// These events already come in the viewport's own pixels, unlike those in _on_node_input, which
// have to be converted first.
void SkillTreeView::_on_viewport_input(InputEvent& event) {
    if (_input.handle(event)) pan_viewport->accept_event();
    _apply_canvas_transform();
}

void SkillTreeView::_on_node_input(SkillNodeButton* button, InputEvent& event) {
    // The wheel goes on to the viewport by itself; other buttons and keys are the button's alone.
    const auto* mb = dynamic_cast<const InputEventMouseButton*>(&event);
    if (mb != nullptr && mb->button_index != MouseButton::LEFT) return;
    const bool pointer = mb != nullptr || dynamic_cast<const InputEventMouseMotion*>(&event) != nullptr;
    const bool finger = dynamic_cast<const InputEventScreenTouch*>(&event) != nullptr ||
                        dynamic_cast<const InputEventScreenDrag*>(&event) != nullptr;
    if (!pointer && !finger) return;
    // From button space to the screen and back into viewport space, which takes out the canvas
    // zoom. At zoom 0.48, a move of 16 units on the button is 7.68 px and still a click, while 17
    // units are 8.16 px and a drag; unconverted, both would count as drags.
    const Transform2D to_viewport =
        pan_viewport->get_global_transform_with_canvas().affine_inverse() * button->get_global_transform_with_canvas();
    std::unique_ptr<InputEvent> local = event.xformed_by(to_viewport);
    Vector2 at;
    if (const auto* m = dynamic_cast<const InputEventMouse*>(local.get())) at = m->position;
    if (const auto* t = dynamic_cast<const InputEventScreenTouch*>(local.get())) at = t->position;
    if (const auto* d = dynamic_cast<const InputEventScreenDrag*>(local.get())) at = d->position;
    // The answer is dropped and the event not accepted here, so the button goes on handling its
    // own press while the same movement pans the canvas.
    _input.handle(*local);
    _apply_canvas_transform();
    // Asked after the event was handled, so a second finger that has just landed counts. Without
    // this, panning with the pointer on a button would select that skill on release.
    if (button->is_pressing() && _input.is_past_click(at)) button->release_without_firing();
}

// Receives clicks from the viewport and from the buttons' forwarded events. A button wins over a
// link beneath it, and a link wins over the background.
bool SkillTreeView::_on_tree_click(Vector2 v) {
    const Vector2 size = pan_viewport->get_size();
    // A forwarded release can lie beyond the viewport, where parts of the canvas are clipped away
    // and must not react.
    if (v.x < 0 || v.y < 0 || v.x > size.x || v.y > size.y) return false;
    const Vector2 c = _input.to_canvas(v);
    // Button rectangles are in canvas units, hence the converted point. Answering false leaves the
    // skill to the button's own node_pressed signal.
    for (const SkillNodeButton* button : _buttons)
        if (button->is_visible() && button->get_rect().has_point(c)) return false;
    // The hit distance is in canvas units and shrinks with the zoom: 12 units are about 5.8 px at
    // 0.48.
    if (const SkillTreeEdgeRouting::HitEntry* hit = _pick_edge_at_canvas_local(c)) {
        // A link stands for the skill it leads to, and is the one way to get the full chain; a
        // press on a button lights direct unlocks only.
        _select_skill(hit->to_id, true);
        return true;
    }
    // A click on empty canvas drops the selection and counts as taken even if there was none.
    _clear_selection();
    return true;
}

// ================================================================================================ selection

void SkillTreeView::_select_skill(const std::string& skill_id, bool full_chain) {
    _selected_id = skill_id;
    _full_chain = full_chain;
    detail_panel->show_skill(skill_id);
    _update_placeholder();
    _apply_node_modes();
    connections_layer->queue_redraw();
}

void SkillTreeView::_clear_selection() {
    // Both are tested, since the panel can be open without a selection; if neither holds there is
    // nothing to redraw.
    if (_selected_id.empty() && !detail_panel->is_visible()) return;
    detail_panel->hide_panel();
    _selected_id.clear();
    _full_chain = false;
    _update_placeholder();
    _apply_node_modes();
    connections_layer->queue_redraw();
}

void SkillTreeView::_update_placeholder() { detail_placeholder->set_visible(!detail_panel->is_visible()); }

// Derives the selected index and both sets of flags from _selected_id and _full_chain. The flags
// are cleared first, so the early return leaves no marks of an earlier selection. An id without a
// button gives -1, the same as no selection.
void SkillTreeView::_recompute_highlights() {
    std::fill(_upstream.begin(), _upstream.end(), 0);
    std::fill(_downstream.begin(), _downstream.end(), 0);
    auto it = _index_by_id.find(_selected_id);
    _selected_index = it == _index_by_id.end() ? -1 : int64_t(it->second);
    SkillTreeManager* manager = _manager();
    if (_selected_index < 0 || manager == nullptr) return;
    // Ids that have no button in this view are passed over.
    auto mark = [this](const std::vector<std::string>& ids, std::vector<char>& flags) {
        for (const std::string& id : ids) {
            auto found = _index_by_id.find(id);
            if (found != _index_by_id.end()) flags[found->second] = 1;
        }
    };
    mark(manager->get_skill_ids_upstream(_selected_id), _upstream);
    if (_full_chain) {
        mark(manager->get_skill_ids_downstream(_selected_id), _downstream);
    } else {
        // Direct unlocks only: with edges 0-1, 1-2 and 2-3 and skill 1 selected, just 2 is marked.
        // The range test is needed because an edge may name an index outside the definitions.
        for (const auto& [from, to] : _edges)
            if (from == _selected_index && to >= 0 && to < int64_t(_downstream.size())) _downstream[size_t(to)] = 1;
    }
}

// Recomputes the flags, then gives each button one mode; selected is tested before prerequisite,
// and prerequisite before unlock. The second argument separates the two NONE cases: false when
// nothing is selected, true for a skill outside the selected one's chain.
void SkillTreeView::_apply_node_modes() {
    _recompute_highlights();
    using Mode = SkillNodeButton::HighlightMode;
    for (size_t i = 0; i < _buttons.size(); ++i) {
        if (_selected_index < 0)
            _buttons[i]->set_link_highlight(Mode::NONE, false);
        else if (int64_t(i) == _selected_index)
            _buttons[i]->set_link_highlight(Mode::SELECTED);
        else if (_upstream[i])
            _buttons[i]->set_link_highlight(Mode::PREREQ);
        else if (_downstream[i])
            _buttons[i]->set_link_highlight(Mode::UNLOCK);
        else
            _buttons[i]->set_link_highlight(Mode::NONE, true);
    }
}

// For changes of rank or on opening. When just the selection changes, _apply_node_modes alone is
// enough.
void SkillTreeView::_refresh_all_nodes() {
    _apply_node_modes();
    for (SkillNodeButton* button : _buttons) button->refresh_state();
}

// With 2 selected in the chain 0-1-2-3-4, link 0-1 is upstream, 1-2 leads to the selected skill,
// 2-3 leaves it, and 3-4 is lit only with the full chain. A link from 1 straight to 3 stays
// dimmed, as it bypasses the selection. The pointer may be null, and is set to false first so that
// each early return reports an unlit link.
Color SkillTreeView::edge_color(size_t index, bool* highlighted) const {
    if (highlighted) *highlighted = false;
    if (index >= _edges.size() || _selected_index < 0) return COLOR_EDGE_DIMMED;
    const auto [from, to] = _edges[index];
    const int64_t count = int64_t(_upstream.size());
    if (from < 0 || to < 0 || from >= count || to >= count) return COLOR_EDGE_DIMMED;
    const bool up_from = _upstream[size_t(from)], up_to = _upstream[size_t(to)];
    const bool down_from = _downstream[size_t(from)], down_to = _downstream[size_t(to)];
    Color color = COLOR_EDGE_DIMMED;
    if (up_from && up_to)
        color = COLOR_EDGE_UPSTREAM;
    else if (up_from && to == _selected_index)
        color = COLOR_EDGE_TO_SELECTED;
    else if (from == _selected_index && down_to)
        color = COLOR_EDGE_FROM_SELECTED;
    else if (_full_chain && down_from && down_to)
        color = COLOR_EDGE_DOWNSTREAM;
    else
        return COLOR_EDGE_DIMMED;
    if (highlighted) *highlighted = true;
    return color;
}

// Draws the sections first so that they lie beneath the links. Colours come from the flags of the
// last _recompute_highlights, so a change of selection needs a redraw request as well.
void SkillTreeView::_draw_connections() {
    Control& canvas = *connections_layer;
    Ref<Font> font = canvas.get_theme_font();
    for (const auto& section : _sections) {
        canvas.draw_rect(section.rect, section.color);
        const Color outline =
            SkillTreeColors::lightened(section.color, SECTION_LIGHTEN).with_alpha(SECTION_OUTLINE_ALPHA);
        canvas.draw_rect(section.rect, outline, false, SECTION_OUTLINE_WIDTH);
        if (font && !section.title.empty())
            canvas.draw_string(font, section.rect.position + SECTION_TITLE_OFFSET, LocaleManager::tr(section.title),
                               HorizontalAlignment::LEFT, -1.0f, SECTION_TITLE_FONT_SIZE, outline);
    }
    // Without a selection no links are drawn, just the sections.
    if (_selected_index < 0) return;
    // Dimmed links go in the first pass and lit ones in the second, so a lit link is not crossed
    // by a dimmed one that comes later in the list.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < _edges.size(); ++i) {
            const SkillTreeEdgeRouting::HitEntry* entry = _routing.entry_of_edge(i);
            if (entry == nullptr) continue;
            bool lit = false;
            const Color color = edge_color(i, &lit);
            if (lit != (pass == 1)) continue;
            SkillTreeEdgeRouting::draw_path(canvas, entry->path, color);
        }
    }
}

// ================================================================================================ points, resets

void SkillTreeView::_refresh_points_and_reset() {
    SkillTreeManager* manager = _manager();
    if (manager != nullptr)
        skill_points_label->set_text(
            TextFormat::fill(tr("技能点 %d / %d（已用 %d）"),
                             {n(manager->get_available_skill_points()), n(manager->get_skill_point_budget()),
                              n(manager->get_total_ranks_spent())}));
    _refresh_reset_button();
}

// Disabled only when no ranks are spent or there is no manager. A reset that is blocked keeps the
// button enabled, so that pressing it can show the reason.
void SkillTreeView::_refresh_reset_button() {
    SkillTreeManager* manager = _manager();
    if (manager == nullptr || manager->get_total_ranks_spent() <= 0) {
        reset_skills_button->set_text(tr("重置技能点"));
        reset_skills_button->set_disabled(true);
        return;
    }
    const int64_t cost = manager->get_skill_reset_cost();
    reset_skills_button->set_text(cost == 0 ? tr("重置（免费）") : TextFormat::fill(tr("重置（%d金）"), {n(cost)}));
    reset_skills_button->set_disabled(false);
}

// Starts with a line break, because both reset questions append it to their own text.
std::string SkillTreeView::_cost_sentence(int64_t cost) const {
    return cost == 0 ? tr("\n本次重置免费，确定吗？")
                     : TextFormat::fill(tr("\n本次重置需要 %d 金币，确定吗？"), {n(cost)});
}

// Shows why a reset cannot go ahead, with the coins held, or 0 without a PlayerManager. The last
// argument is false here and true for the two questions that can be confirmed.
void SkillTreeView::_show_blocked_dialog(const std::string& title, const std::string& reason) {
    const PlayerManager* pm = autoload<PlayerManager>();
    const std::string message = reason + "\n" + TextFormat::fill(tr("当前金币：%d"), {n(pm ? pm->coins : 0)});
    confirm_reset_dialog->show_dialog(title, message, "确定重置", false);
}

void SkillTreeView::_on_reset_all_pressed() {
    // An empty id means a reset of everything in _on_confirm_reset, so an id left from an earlier
    // single request has to go first.
    _pending_single_reset.clear();
    SkillTreeManager* manager = _manager();
    if (manager == nullptr || manager->get_total_ranks_spent() <= 0) return;
    const std::string reason = manager->get_skill_reset_block_reason();
    const int64_t cost = manager->get_skill_reset_cost();
    // A reason stops the reset only if it costs something; at cost 0 the normal question is asked
    // even when a reason is given.
    if (!reason.empty() && cost > 0) {
        _show_blocked_dialog("重置技能点", reason);
        return;
    }
    confirm_reset_dialog->show_dialog("重置技能点", tr("将清空所有已学技能并返还全部技能点。") + _cost_sentence(cost),
                                      "确定重置", true);
}

void SkillTreeView::_on_reset_requested(const std::string& skill_id) {
    // Remembered for _on_confirm_reset, as the answer comes later through the dialog's signal. The
    // returns that open no dialog clear it again.
    _pending_single_reset = skill_id;
    SkillTreeManager* manager = _manager();
    if (manager == nullptr) {
        _pending_single_reset.clear();
        return;
    }
    const std::string reason = manager->get_single_skill_reset_block_reason(skill_id);
    const int64_t cost = manager->get_skill_reset_cost();
    if (!reason.empty() && cost > 0) {
        _show_blocked_dialog("重置技能", reason);
        return;
    }
    const SkillDefinition* def = manager->get_definition(skill_id);
    if (def == nullptr) {
        _pending_single_reset.clear();
        return;
    }
    std::string message = TextFormat::fill(tr("将重置「%s」"), {def->get_display_name()});
    std::vector<std::string> ranked;
    // Only skills with ranks are named, since the others lose nothing by the reset.
    for (const std::string& id : manager->get_skill_ids_to_reset_from(skill_id))
        if (manager->get_rank(id) > 0)
            if (const SkillDefinition* d = manager->get_definition(id)) ranked.push_back(d->get_display_name());
    // With fewer than two names there is nothing to add to the skill already named above, and the
    // sentence goes straight on to the refund.
    if (ranked.size() >= 2) {
        message += tr("及依赖它的下级技能：\n");
        const std::string sep = tr("、");
        // The separator goes before each name but the first, so three names get two separators.
        for (size_t i = 0; i < ranked.size(); ++i) message += (i ? sep : "") + ranked[i];
    }
    message += tr("\n并返还对应技能点。") + _cost_sentence(cost);
    confirm_reset_dialog->show_dialog("重置技能", message, "确定重置", true);
}

// Chooses by _pending_single_reset: an id resets from that skill, an empty one resets everything.
// If the manager answers false the view is left as it was.
void SkillTreeView::_on_confirm_reset() {
    SkillTreeManager* manager = _manager();
    if (manager == nullptr) return;
    bool done = false;
    if (!_pending_single_reset.empty()) {
        // Copied and cleared before the call, so the request is used up whether or not the reset
        // succeeds, and listeners running during it find no pending id.
        const std::string id = _pending_single_reset;
        _pending_single_reset.clear();
        done = manager->reset_skill_from(id);
    } else {
        done = manager->reset_all_ranks();
    }
    if (done) _after_reset();
}

// Keeps the selection if its panel is open, filling it with the new ranks; otherwise selection and
// panel are both cleared.
void SkillTreeView::_after_reset() {
    if (detail_panel->is_visible() && !_selected_id.empty()) {
        detail_panel->show_skill(_selected_id);
    } else {
        detail_panel->hide_panel();
        _selected_id.clear();
        _full_chain = false;
    }
    _update_placeholder();
    _refresh_all_nodes();
    _refresh_points_and_reset();
    connections_layer->queue_redraw();
    // The view returns to the starting skill, at the current zoom, only if nothing is selected; a
    // player looking at a skill is not moved away from it.
    if (_selected_id.empty()) _focus_on_skill(FOCUS_SKILL_ID, false);
}

// Without this, a cancelled single reset would still be pending and would decide what the next
// confirmation does.
void SkillTreeView::_on_cancel_reset() { _pending_single_reset.clear(); }
