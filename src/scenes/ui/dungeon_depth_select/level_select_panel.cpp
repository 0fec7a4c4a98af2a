#include "src/scenes/ui/dungeon_depth_select/level_select_panel.hpp"

#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/panel.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/loading_screen/loading_screen.hpp"
#include "src/scenes/ui/main_menu/menu_store_links.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

LevelSelectPanel::LevelSelectPanel(const char* node_name, const char* title, const char* list_name) {
    set_name(node_name);
    GameTheme::apply(this);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    UiKit::Modal modal = UiKit::modal(this);
    _frame = modal.panel;
    auto* column = UiKit::column(_frame, 5);
    UiKit::title(column, title);
    _scroll = column->make_child<TouchDragScrollContainer>();
    _scroll->set_name("TouchDragScrollContainer");
    _scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    _scroll->set_h_size_flags(SIZE_EXPAND_FILL);
    _list = _scroll->make_child<VBoxContainer>();
    _list->set_name(list_name);
    _list->set_separation(3);
    _list->set_h_size_flags(SIZE_EXPAND_FILL);
    auto* buttons = UiKit::button_row(column);
    _close_button = UiKit::button(buttons, "CloseButton", "关闭");
    _close_button->pressed.connect([this] { close(); }, this);
}

void LevelSelectPanel::_ready() {
    set_process_mode(PROCESS_MODE_ALWAYS);
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    _transition = false;
}

void LevelSelectPanel::open() {
    UiKit::fit_modal_panel(this, _frame, PANEL_PREFERRED_SIZE, PANEL_EDGE_MARGIN);
    _rebuild_list();
    show();
    set_mouse_filter(MOUSE_FILTER_STOP);
    if (_close_button->is_visible_in_tree()) _close_button->grab_focus();
}

void LevelSelectPanel::close() {
    if (!is_visible()) return;
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    closed.emit();
}

void LevelSelectPanel::_unhandled_input(InputEvent& event) {
    if (!is_visible()) return;
    if (event.is_action_pressed("ui_cancel") || event.is_action_pressed("escape")) {
        event.set_handled(true);
        close();
    }
}

void LevelSelectPanel::_rebuild_list() {
    // The old rows hide at once and go at the end of the frame (a row's own press may be what rebuilds).
    for (Node* row : _list->get_children()) {
        if (auto* control = dynamic_cast<Control*>(row)) control->hide();
        row->queue_free();
    }
    for (const Row& row : build_rows()) {
        Button* button = UiKit::button(_list, "DepthButton", row_text(row));
        button->set_custom_minimum_size(ROW_MIN_SIZE);
        const int64_t depth = row.depth;
        button->pressed.connect([this, depth] { choose(depth); }, this);
    }
    _scroll->bind_content_container(_list);
}

void LevelSelectPanel::choose(int64_t depth) {
    if (_transition) return;
    _transition = true;
    store_choice(depth);
    _start_game_scene();
}

void LevelSelectPanel::_start_game_scene() {
    SceneTree* tree = get_tree();
    if (tree == nullptr) {
        _transition = false;
        return;
    }
    tree->set_paused(false);
    tree->set_time_scale(1.0);
    if (auto* pm = autoload<PlayerManager>()) pm->flush_before_scene_change();
    if (LoadingScreen::is_transitioning()) {
        // Another start is already covering the screen: this one is not taken.
        _transition = false;
        return;
    }
    auto screen = std::make_unique<LoadingScreen>();
    screen->target_scene = game_scene;
    // The achievements hear of a start from the menu only once it goes ahead: a start refused (by the
    // save before the change) is no visit. The menu and this panel are gone by then.
    screen->scene_changed.connect([] { MenuStoreLinks::notify_level_enter_from_menu(); });
    WeakRef<LevelSelectPanel> weak(this);
    WeakRef<Node> scene_at_start(tree->get_current_scene());
    screen->tree_exited.connect([weak, scene_at_start] {
        LevelSelectPanel* panel = weak.get();
        if (panel == nullptr || panel->is_queued_for_deletion() || !panel->is_inside_tree()) return;
        SceneTree* t = panel->get_tree();
        // The change was refused: the menu that holds the panel is still current.
        if (t != nullptr && t->get_current_scene() == scene_at_start.get()) panel->_transition = false;
    });
    tree->get_root()->add_child(std::move(screen));
}
