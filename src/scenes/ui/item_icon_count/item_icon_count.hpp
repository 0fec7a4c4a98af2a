#pragma once
// ItemIconCount: an item's icon with an amount beside it, with which panels list costs, materials and
// rewards. Hovering it shows the item's tooltip (desktop); pressing the icon asks the panel, through
// `info_requested`, to show the info popup (the panel calls ItemInfoPopup::toggle with itself as host).
// Made from its scene (children "IconButton" and "Amount"); `setup` fills it.

#include <memory>

#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"

class ItemData;
class Label;
class TextureButton;

class ItemIconCount : public HBoxContainer {
    QM_CLASS(ItemIconCount, HBoxContainer)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/item_icon_count/item_icon_count";
    static inline const Color DEFAULT_AMOUNT_COLOR{1.0f, 0.956863f, 0.839216f, 1.0f};
    static inline const Vector2 DEFAULT_ICON_SIZE{10.0f, 10.0f};
    static constexpr int DEFAULT_FONT_SIZE = 12;

    ItemIconCount();

    void setup(std::shared_ptr<ItemData> item, int64_t amount, Color amount_color = DEFAULT_AMOUNT_COLOR,
               Vector2 icon_size = DEFAULT_ICON_SIZE, int font_size = DEFAULT_FONT_SIZE);
    const std::shared_ptr<ItemData>& get_item() const { return _item; }

    // (item, the widget itself): the icon was pressed while an item is set.
    Signal<std::shared_ptr<ItemData>, Control*> info_requested;

    std::unique_ptr<Control> _make_custom_tooltip(const std::string& text) override;

private:
    std::shared_ptr<ItemData> _item;
    bool _wired = false;
};
