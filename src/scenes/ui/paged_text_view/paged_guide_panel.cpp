/*
 * Builds the frame of a guide panel and switches it between hidden and shown, while the derived
 * guide supplies the pages, the layout and an optional closing step. Visibility and the mouse
 * filter change together, so a hidden panel takes no pointer input.
 */
#include "src/scenes/ui/paged_text_view/paged_guide_panel.hpp"

#include "engine/scene/input_event.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/ui/paged_text_view/paged_text_view.hpp"

// The title pointer is stored without copying the text and translated again on each opening, so
// the string must outlive the panel; a literal does.
PagedGuidePanel::PagedGuidePanel(const char* node_name, const char* title) : _title(title) {
    set_name(node_name);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    panel = make_child<PanelContainer>();
    panel->set_name("Panel");
    panel->set_theme_type_variation(GameTheme::PANEL);
    auto* column = UiKit::column(panel, 4);
    title_label = UiKit::title(column, title, "TitleLabel");
    paged_text_view = column->make_child<PagedTextView>();
    paged_text_view->set_v_size_flags(SIZE_EXPAND_FILL);
    auto* row = UiKit::button_row(column, 6);
    close_button = UiKit::button(row, "CloseButton", "关闭");
}

void PagedGuidePanel::_ready() {
    set_process_mode(PROCESS_MODE_ALWAYS);
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    close_button->pressed.connect([this] { close(); }, this);
    resized.connect([this] { _layout(); }, this);
    title_label->set_text(LocaleManager::tr(_title));
    // The pages are fetched here and not in the constructor, because _pages is pure virtual and
    // the derived part does not exist yet while the base is being constructed.
    paged_text_view->set_pages(_pages());
}

void PagedGuidePanel::open() {
    title_label->set_text(LocaleManager::tr(_title));
    paged_text_view->set_pages(_pages());
    paged_text_view->go_to_page(0);
    _layout();
    show();
    set_mouse_filter(MOUSE_FILTER_STOP);
    close_button->grab_focus();
}

void PagedGuidePanel::close() {
    // Makes a second close harmless: closed is emitted once for each opening.
    if (!is_visible()) return;
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    // The guide's own step runs before the signal, so listeners find the panel hidden and that
    // step done.
    _on_closed();
    closed.emit();
}

void PagedGuidePanel::_unhandled_input(InputEvent& event) {
    if (!is_visible()) return;
    if (event.is_action_pressed("ui_cancel") || event.is_action_pressed("escape")) {
        close();
        event.set_handled(true);
    }
}
