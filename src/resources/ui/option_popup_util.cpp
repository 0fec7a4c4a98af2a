#include "src/resources/ui/option_popup_util.hpp"

#include "engine/ui/button.hpp"
#include "src/resources/services/locale_manager.hpp"

void OptionPopupUtil::configure_option_button(OptionButton* option) {
    if (!option) return;
    option->set_fit_to_longest_item(true);
    option->set_clip_text(true);
    option->set_text_alignment(HorizontalAlignment::LEFT);
    Vector2 min = option->get_custom_minimum_size();
    min.y = std::max(min.y, 22.0f);
    option->set_custom_minimum_size(min);
    option->add_theme_constant_override("icon_max_width", ICON_MAX_WIDTH);
}

void OptionPopupUtil::add_entry(OptionButton* option, const std::string& label, int id, const Ref<Texture2D>& icon) {
    if (!option) return;
    const std::string text = LocaleManager::tr(label);
    if (icon)
        option->add_icon_item(icon, text, id);
    else
        option->add_item(text, id);
}

void OptionPopupUtil::finalize_entries(OptionButton* option) {
    if (!option) return;
    for (int i = 0; i < option->get_item_count(); ++i) option->set_item_as_checkable(i, false);
}
