/*
 * Builds a row of an icon button and an amount label, then fills it from an item. The constructor
 * makes the two named children, and setup() finds them by those names, so the names must match.
 * Tooltip and press both read the item stored last, which lets one row be filled again and again.
 */
#include "src/scenes/ui/item_icon_count/item_icon_count.hpp"

#include <algorithm>

#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip.hpp"

QM_REGISTER_SCENE(ItemIconCount::SCENE_PATH, ItemIconCount)

namespace {
// The icon takes the hover from its row, so it answers the row's tooltip.
class IconButton : public TextureButton {
public:
    // Works only while the button is a direct child of the row; under another parent it gives no
    // tooltip.
    std::unique_ptr<Control> _make_custom_tooltip(const std::string& text) override {
        auto* row = dynamic_cast<ItemIconCount*>(get_parent());
        return row != nullptr ? row->_make_custom_tooltip(text) : nullptr;
    }
};
} // namespace

ItemIconCount::ItemIconCount() {
    set_name("ItemIconCount");
    set_separation(2);
    auto* icon = add_child(std::make_unique<IconButton>());
    icon->set_name("IconButton");
    // Lets the icon size passed to setup() decide the button's size instead of the texture's own.
    icon->set_ignore_texture_size(true);
    icon->set_v_size_flags(SIZE_SHRINK_CENTER);
    auto* amount = make_child<Label>();
    amount->set_name("Amount");
    amount->set_v_size_flags(SIZE_SHRINK_CENTER);
    amount->set_meta(LocaleManager::SOURCE_META, std::string()); // a number
}

// May be called repeatedly: the item, texts and sizes are replaced each time, while the press
// handler is connected only once. A null item clears the icon but still shows the amount.
void ItemIconCount::setup(std::shared_ptr<ItemData> item, int64_t amount, Color amount_color, Vector2 icon_size,
                          int font_size) {
    _item = std::move(item);
    auto* icon = dynamic_cast<TextureButton*>(get_node_or_null("IconButton"));
    auto* label = dynamic_cast<Label*>(get_node_or_null("Amount"));
    if (icon == nullptr || label == nullptr) return;
    icon->set_texture_normal(_item ? ItemDisplay::get_texture(_item.get()) : nullptr);
    label->set_text(std::to_string(amount));
    label->add_theme_color_override("font_color", amount_color);
    label->add_theme_font_size_override("font_size", font_size);
    icon->set_custom_minimum_size(icon_size);
    const Vector2 min = get_custom_minimum_size();
    // The height only grows: a row minimum of 16 stays 16 for an icon 10 high, becomes 24 for one
    // 24 high, and stays 24 afterwards.
    set_custom_minimum_size({min.x, std::max(min.y, icon_size.y)});
    if (_wired) return;
    _wired = true;
    set_mouse_filter(MOUSE_FILTER_PASS);
    // One blank, so that the platform asks for the custom tooltip.
    set_tooltip_text(" ");
    icon->set_focus_mode(FOCUS_NONE);
    icon->set_tooltip_text(" ");
    icon->pressed.connect(
        [this] {
            // The item is read at the time of the press, so a later setup() needs no new
            // connection, and a row without an item stays silent.
            if (_item) info_requested.emit(_item, this);
        },
        this);
}

std::unique_ptr<Control> ItemIconCount::_make_custom_tooltip(const std::string&) {
    if (!_item) return nullptr;
    auto tooltip = std::make_unique<ItemTooltip>();
    tooltip->set_tooltip_data(_item, false, nullptr);
    return tooltip;
}
