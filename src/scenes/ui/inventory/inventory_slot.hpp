#pragma once
// InventorySlot: the square cell that shows one slot record: the item's icon, its count ("x12" above 1),
// the lock badge, the star outline and enhance glow of gear, and on desktop the item tooltip while the
// pointer rests on it. Presses of the left and right buttons are reported through `slot_clicked`; what a
// click means is the owner's business. Every item grid (backpack, containers, shop, equipment bar, hot bar,
// chooser, trash, held stack) is made of these cells, usually through a SlotListModel.
//
// Marks. Owners put marks on a cell; the inventory screen's hit tests find slots by them, and four of them
// change the cell's input rules (see _gui_input). They are typed fields rather than metadata by name, so a
// hit test over a few hundred cells needs no lookups by name:
//   trade_host_inventory + trade_slot_index   grid panels, equipment bar: which slot the cell shows
//   scroll_defer_click                        grid panels in scroll mode: left presses go to the panel
//   is_trash_slot + trash_host_ui             the backpack panel's trash cell
//   hot_bar_index                             hot bar cells, 0 to 7
//   item_select_cell                          the item chooser's cells on phones
//
// Looks come from GameTheme variations: INVENTORY_SLOT (the default), HOT_BAR_SLOT, HOT_BAR_ROW_SLOT (the
// first row of a backpack that keeps its hot bar row) and EQUIP_SLOT.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/panel.hpp"

class InventoryData;
class ItemData;
class Label;
class SlotData;
class TextureRect;

class InventorySlot : public Panel {
    QM_CLASS(InventorySlot, Panel)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/inventory/inventory_slot";
    static constexpr float SLOT_SIZE = 20.0f;
    static constexpr float ICON_SIZE = 16.0f;
    static constexpr const char* QUANTITY_FORMAT = "x%s";
    static constexpr Color SELECTED_MODULATE{1.2f, 1.2f, 0.8f, 1.0f};
    static constexpr Color HOTBAR_ROW_STYLE_MODULATE{1.2f, 1.2f, 1.0f, 1.0f};
    static constexpr const char* LOCK_BADGE_ICON = "res://assets/UI/inventory/lock_badge";
    static constexpr const char* CHECK_MARK_ICON = "res://assets/UI/inventory/check_mark";
    // Shown for a slot that keeps a saved entry this version cannot read: the slot is taken, not empty.
    static constexpr const char* UNREADABLE_ICON = "res://assets/UI/inventory/unreadable";

    struct Marks {
        std::weak_ptr<InventoryData> trade_host_inventory;
        int64_t trade_slot_index = -1;
        bool scroll_defer_click = false;
        bool is_trash_slot = false;
        WeakRef<Control> trash_host_ui;
        int hot_bar_index = -1;
        bool item_select_cell = false;
    };
    Marks marks;

    // What the hover tooltip is made of: the game's ItemTooltip unless a host installs another maker (none
    // puts the ItemTooltip back). The engine's plain text (the item's name and description, from
    // get_tooltip) is what shows where no custom tooltip is made.
    using TooltipMaker = std::unique_ptr<Control> (*)(const std::shared_ptr<ItemData>& item, bool locked,
                                                      const std::shared_ptr<SlotData>& record);
    static void set_tooltip_maker(TooltipMaker maker);
    static TooltipMaker get_tooltip_maker();

    // (position among the parent's children, pointer button)
    Signal<int64_t, int64_t> slot_clicked;

    InventorySlot();

    // None acts as clear_slot(). The record is shown at once, also before the cell enters the tree (its
    // children exist from the start), so a grid fills new cells before they join it. Showing the same
    // record unchanged costs a few compares.
    virtual void set_slot_data(const std::shared_ptr<SlotData>& slot_data);
    virtual void clear_slot();
    void set_check_mark_visible(bool should_show);
    bool is_check_mark_visible() const;
    void set_selected(bool is_selected);
    bool is_selected() const { return _selected; }
    // Swaps the cell's look for the hot bar row look; a call with the state already set does nothing.
    void set_hotbar_row_highlight(bool enabled);
    bool has_hotbar_row_highlight() const { return _hotbar_row; }
    // The look used while the row highlight is off (GameTheme::INVENTORY_SLOT unless an owner changes it).
    void set_base_look(const char* variation);

    const std::shared_ptr<ItemData>& get_item_data() const { return _item; }
    const std::shared_ptr<SlotData>& get_slot_data() const { return _record; }
    bool is_locked() const { return _locked; }
    bool is_tooltip_enabled() const { return _tooltip_enabled; }
    // The count text now shown ("" while hidden).
    std::string get_quantity_text() const;
    bool is_lock_badge_visible() const;
    // The record keeps an unreadable saved entry (the cell shows the unreadable mark).
    bool shows_unreadable_entry() const { return _unreadable; }
    TextureRect* get_icon() const { return _icon; }
    Label* get_quantity_label() const { return _quantity_label; }
    // Any mark that the inventory screen, the hot bar or the chooser reads touches by (phones).
    bool has_touch_owner_mark() const;
    // The cell's position among its parent's children, as `slot_clicked` reports it.
    int64_t get_click_index() const;

    static bool is_phone();

    void _gui_input(InputEvent& event) override;
    std::string get_tooltip(Vector2 local_point) const override;
    std::unique_ptr<Control> _make_custom_tooltip(const std::string& text) override;

protected:
    // The record's item shown on the icon: texture, outline, glow. `star_outline_for_any_item` is the
    // equipment slot's rule (every item), else only gear gets a star rim.
    void _show_item_on_icon(const ItemData* item, bool star_outline_for_any_item);
    void _clear_icon();
    void _set_count(int64_t quantity);
    // Emits slot_clicked for a left or right press; true when it did.
    bool _report_press(InputEvent& event);
    // Marks the event consumed (for the interface manager and for whoever delivered it).
    void _consume(InputEvent& event);

    TextureRect* _icon = nullptr;
    Label* _quantity_label = nullptr;
    // The lock badge and the check mark are made the first time they are shown: most cells never need
    // them, and a grid builds a hundred cells at once.
    TextureRect* _lock_badge = nullptr;
    TextureRect* _check_mark = nullptr;
    void _set_lock_badge_visible(bool visible);

    std::shared_ptr<SlotData> _record;
    std::shared_ptr<ItemData> _item;
    bool _locked = false;
    bool _tooltip_enabled = false;
    bool _selected = false;
    bool _hotbar_row = false;
    bool _unreadable = false;
    bool _cleared = false; // shown empty in the tree: another clear has nothing to do
    const char* _base_look = nullptr;

private:
    bool _same_as_shown(const SlotData& record) const;
    void _show_record(const std::shared_ptr<SlotData>& record);

    // What is shown now, to skip a refill that changes nothing.
    const ItemData* _shown_item = nullptr;
    int64_t _shown_quantity = -1;
    int64_t _shown_star = -1;
    int64_t _shown_enhance = -1;
    std::string _shown_texture;
};
