#include "src/scenes/ui/blacksmith_guide_panel/blacksmith_guide_panel.hpp"

#include "engine/scene/input_event.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/forge/blacksmith_guide_content.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/ui/paged_text_view/paged_text_view.hpp"

QM_REGISTER_SCENE(BlacksmithGuidePanel::SCENE_PATH, BlacksmithGuidePanel)

BlacksmithGuidePanel::BlacksmithGuidePanel() {
    set_name("BlacksmithGuidePanel");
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

void BlacksmithGuidePanel::_ready() {
    set_process_mode(PROCESS_MODE_ALWAYS);
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    close_button->pressed.connect([this] { close(); }, this);
    resized.connect([this] { _layout(); }, this);
    title_label->set_text(LocaleManager::tr(TITLE));
    paged_text_view->set_pages(BlacksmithGuideContent::get_pages());
}

void BlacksmithGuidePanel::_layout() {
    // The smaller of 340 x 348 and the view less the margin, centred.
    const Vector2 size = UiKit::fit_modal_panel(this, panel, PANEL_PREFERRED_SIZE, PANEL_EDGE_MARGIN);
    if (size.x <= 0 || size.y <= 0) return;
    panel->set_size(size);
    panel->set_position((get_size() - size) * 0.5f);
}

void BlacksmithGuidePanel::open() {
    title_label->set_text(LocaleManager::tr(TITLE));
    paged_text_view->set_pages(BlacksmithGuideContent::get_pages());
    paged_text_view->go_to_page(0);
    _layout();
    show();
    set_mouse_filter(MOUSE_FILTER_STOP);
    close_button->grab_focus();
}

void BlacksmithGuidePanel::close() {
    if (!is_visible()) return;
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    closed.emit();
}

void BlacksmithGuidePanel::_unhandled_input(InputEvent& event) {
    if (!is_visible()) return;
    if (event.is_action_pressed("ui_cancel") || event.is_action_pressed("escape")) {
        close();
        event.set_handled(true);
    }
}
