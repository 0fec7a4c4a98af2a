/*
 * Builds a titled text box with a copy and a close button, then reuses the same controls for each
 * text shown. show_content fills and reveals it, hide_dialog hides it and emits closed. Mouse
 * handling changes together with visibility, so the hidden dialog does not take clicks.
 */
#include "src/scenes/ui/copyable_debug_dialog/copyable_debug_dialog.hpp"

#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/text_edit.hpp"
#include "platform/store/store_services.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"

QM_REGISTER_SCENE(CopyableDebugDialog::SCENE_PATH, CopyableDebugDialog)

CopyableDebugDialog::CopyableDebugDialog() {
    set_name("CopyableDebugDialog");
    GameTheme::apply(this);
    set_theme_type_variation(GameTheme::PANEL);
    set_anchors_preset(PRESET_CENTER);
    auto* column = UiKit::column(this, 6);
    title_label = UiKit::title(column);
    content_text = column->make_child<TextEdit>();
    content_text->set_name("ContentText");
    content_text->set_custom_minimum_size({240, 110});
    auto* row = UiKit::button_row(column);
    copy_button = UiKit::button(row, "CopyButton", "复制");
    close_button = UiKit::button(row, "CloseButton", "关闭");
    copy_button->pressed.connect([this] { copy_content(); }, this);
    close_button->pressed.connect([this] { hide_dialog(); }, this);
}

// The dialog keeps working while the tree is paused, and it starts hidden until show_content is
// called.
void CopyableDebugDialog::_ready() {
    set_process_mode(PROCESS_MODE_ALWAYS);
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
}

void CopyableDebugDialog::show_content(const std::string& title, const std::string& text) {
    title_label->set_text(title);
    content_text->set_text(text);
    show();
    set_mouse_filter(MOUSE_FILTER_STOP);
    content_text->set_caret_line(0);
    // The whole text is selected at once, so it is ready for a manual copy too.
    content_text->select_all();
}

void CopyableDebugDialog::hide_dialog() {
    // Returning early when already hidden means closed is emitted once for each time the dialog
    // was shown.
    if (!is_visible()) return;
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    closed.emit();
}

void CopyableDebugDialog::copy_content() {
    // The text is read from the box, so changes typed there are copied as well. An empty box
    // leaves the clipboard as it was.
    const std::string text = content_text->get_text();
    if (text.empty()) return;
    OS::set_clipboard(text);
    std::shared_ptr<StoreServices> store = StoreServices::get();
    // The log line is the fallback for when the store plugin is absent or reports that it did not
    // show the notice; show_notice is called only with the plugin present.
    if (!store->is_plugin_present() || !store->show_notice(LocaleManager::tr("已复制到剪贴板")))
        print_line("[CopyableDebugDialog] copied to clipboard");
}
