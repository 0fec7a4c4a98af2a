#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_panel.hpp"

#include <algorithm>

#include "engine/scene/input_event.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_content.hpp"
#include "src/scenes/ui/paged_text_view/paged_text_view.hpp"

QM_REGISTER_SCENE(GameplayGuidePanel::SCENE_PATH, GameplayGuidePanel)

GameplayGuidePanel::GameplayGuidePanel() {
    set_name("GameplayGuidePanel");
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    panel = make_child<PanelContainer>();
    panel->set_name("Panel");
    panel->set_theme_type_variation(GameTheme::PANEL);
    auto* column = UiKit::column(panel, 4);
    title_label = UiKit::title(column, TITLE, "TitleLabel");
    paged_text_view = column->make_child<PagedTextView>();
    paged_text_view->set_v_size_flags(SIZE_EXPAND_FILL);
    auto* row = UiKit::button_row(column, 6);
    close_button = UiKit::button(row, "CloseButton", "关闭");
}

void GameplayGuidePanel::_ready() {
    set_process_mode(PROCESS_MODE_ALWAYS);
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    close_button->pressed.connect([this] { close(); }, this);
    resized.connect([this] { _layout(); }, this);
    title_label->set_text(LocaleManager::tr(TITLE));
    paged_text_view->set_pages(GameplayGuideContent::get_pages());
}

void GameplayGuidePanel::_layout() {
    const Vector2 view = get_size();
    const Vector2 room{std::max(0.0f, view.x - 2 * PANEL_EDGE_MARGIN), std::max(0.0f, view.y - 2 * PANEL_EDGE_MARGIN)};
    const Vector2 size{std::min(PANEL_PREFERRED_SIZE.x, room.x), std::min(PANEL_PREFERRED_SIZE.y, room.y)};
    panel->set_custom_minimum_size({0, 0});
    panel->set_position((view - size) * 0.5f);
    panel->set_size(size);
}

void GameplayGuidePanel::open() {
    title_label->set_text(LocaleManager::tr(TITLE));
    paged_text_view->set_pages(GameplayGuideContent::get_pages());
    paged_text_view->go_to_page(0);
    _layout();
    show();
    set_mouse_filter(MOUSE_FILTER_STOP);
    close_button->grab_focus();
}

void GameplayGuidePanel::close() {
    if (!is_visible()) return;
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    GameplayGuideContent::mark_intro_dismissed();
    closed.emit();
}

void GameplayGuidePanel::_unhandled_input(InputEvent& event) {
    if (!is_visible()) return;
    if (event.is_action_pressed("ui_cancel") || event.is_action_pressed("escape")) {
        close();
        event.set_handled(true);
    }
}
