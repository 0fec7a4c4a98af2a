#pragma once
// ItemTooltip: the one panel that describes an item anywhere in the game: the hover tooltip of slots and
// item icons, the bottom-pinned tooltip of a tapped slot on phones, the body of the item info popup and the
// details of a cell in the item chooser. A host makes a fresh tooltip, calls `set_tooltip_data` and adds
// it to the scene; on entering the scene it fills its rows once (by the item's kind, see
// item_tooltip_content.hpp), takes the fixed width of 150 and lets every pointer event through. A changed
// item needs a new tooltip.
//
// Showing it: as a hover tooltip (a control answers a new tooltip from `_make_custom_tooltip` and keeps a
// tooltip text of one blank), pinned to the bottom of a phone's screen (`request_mobile_bottom_pin`, add,
// `pin_to_mobile_bottom`), or through ItemInfoPopup.

#include <memory>

#include "engine/ui/control.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip_content.hpp"

class ItemData;
class Label;
class SlotData;
class ItemTooltipSources;

class ItemTooltip : public Control {
    QM_CLASS(ItemTooltip, Control)
public:
    static constexpr float PANEL_WIDTH = 150.0f;
    static constexpr float MARGIN_HORIZONTAL = 8.0f;
    static constexpr float MARGIN_VERTICAL = 8.0f;
    static constexpr float BORDER_VERTICAL = 2.0f;
    static constexpr float SEPARATOR_HEIGHT = 2.0f;
    static constexpr float MOBILE_SCREEN_MARGIN = 12.0f;
    // The share of the screen's width a pinned tooltip may take.
    static constexpr float MOBILE_WIDTH_SHARE = 0.8f;

    ItemTooltip();
    ~ItemTooltip() override;

    // Stores the inputs; call it before the tooltip enters the scene. Without an item nothing is built.
    void set_tooltip_data(std::shared_ptr<ItemData> item, bool is_locked = false,
                          std::shared_ptr<SlotData> slot = nullptr);
    // Pin to the bottom centre of the screen once built.
    void request_mobile_bottom_pin() { _pin_requested = true; }
    bool is_mobile_bottom_pin_requested() const { return _pin_requested; }
    // Places the tooltip at the bottom centre of the screen, at most 80 % of its width; nothing while it
    // is outside the scene.
    void pin_to_mobile_bottom(float margin = MOBILE_SCREEN_MARGIN);
    // Sizes the panel from its visible rows.
    void refresh_layout();

    const std::shared_ptr<ItemData>& get_item() const { return _item; }
    const ItemTooltipContent& get_content() const { return _content; }
    bool is_built() const { return _built; }
    // The rows by their names ("NameLabel", "DamageLabel" ...); null for an unknown name.
    Label* get_row(const std::string& name) const;
    Control* get_separator() const { return _separator; }
    Control* get_stats_block() const { return _stats; }
    Control* get_set_bonus_block() const { return _set_block; }
    float get_width_cap() const { return _width_cap; }

    void _enter_tree() override;
    void _draw() override;

    // The fishing, sky-realm and peek-eye answers (never null: the plain defaults without them). A slot:
    // those subsystems are built after the tooltip and install themselves at start-up.
    static const ItemTooltipSources& sources();
    static void set_sources(const ItemTooltipSources* sources);

private:
    void _build();
    void _apply_content();
    float _layout_column(Control* column, float width);
    void _pin_deferred();

    std::shared_ptr<ItemData> _item;
    std::shared_ptr<SlotData> _slot;
    bool _locked = false;
    bool _built = false;
    bool _pin_requested = false;
    float _width_cap = -1.0f;
    ItemTooltipContent _content;

    Control* _margin = nullptr;
    Control* _column = nullptr;
    Label* _name = nullptr;
    Label* _type = nullptr;
    Label* _desc = nullptr;
    Control* _separator = nullptr;
    Control* _stats = nullptr;
    Label* _damage = nullptr;
    Label* _speed = nullptr;
    Label* _range = nullptr;
    Control* _set_block = nullptr;
    Label* _efficiency = nullptr;
    Label* _defence = nullptr;
    Label* _value = nullptr;
};
