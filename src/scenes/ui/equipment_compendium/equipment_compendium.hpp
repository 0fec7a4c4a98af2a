#pragma once
// EquipmentCompendium (main menu panel "EquipmentCompendium"): every piece of gear the game knows of as
// icons in a scrolling grid, filtered by section, material tier (forgeable sections only) and boss set
// (the set section only). A cell press shows the template item's tooltip beside the cell (and hides it on
// a second press); a press elsewhere hides it first, and the cancel action then closes the panel. The
// entries come from EquipCompendiumCatalog's cached list; the panel only filters them.

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/signal.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/control.hpp"

class GridContainer;
class ItemData;
class Label;
class OptionButton;
class PanelContainer;
class TouchDragScrollContainer;

// One cell: the item's icon and its name beside it. A Chinese name is cut to `max_name_chars`
// characters; a name in letters is kept whole, a little smaller, and wraps onto more lines (three at
// most) where one does not hold it.
class EquipmentCompendiumCell : public Button {
    QM_CLASS(EquipmentCompendiumCell, Button)
public:
    EquipmentCompendiumCell();
    void setup(const std::string& entry_id, std::shared_ptr<ItemData> item);
    const std::string& get_entry_id() const { return _entry_id; }
    const std::shared_ptr<ItemData>& get_item() const { return _item; }
    Label* get_name_label() const { return _name; }
    static constexpr float NAME_LEFT = 23.0f; // the name starts right of the icon
    static constexpr int NAME_FONT_SIZE = 7;
    static constexpr int LETTERS_FONT_SIZE = 6; // a name in letters, up to three lines
    static constexpr int LETTERS_MAX_LINES = 3;
    int max_name_chars = 5;
    // A name as wide as `max_chars` Chinese characters at most stays whole (a Latin letter counts half); a
    // longer one keeps what fits in max_chars - 1 of them (at least one character) and "…" ("..." after a
    // Latin letter).
    static std::string shorten(const std::string& name, int max_chars);
    Signal<std::shared_ptr<ItemData>, Control*> info_requested;

private:
    std::string _entry_id;
    std::shared_ptr<ItemData> _item;
    Label* _name = nullptr;
};

class EquipmentCompendium : public Control {
    QM_CLASS(EquipmentCompendium, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/equipment_compendium/equipment_compendium";
    static inline const Vector2 PANEL_PREFERRED_SIZE{440.0f, 246.0f};
    static constexpr float PANEL_EDGE_MARGIN = 16.0f;
    static constexpr int GRID_COLUMNS = 6;

    EquipmentCompendium();

    void open();
    // Hides a shown panel and emits `closed`.
    void close();
    Signal<> closed;
    void refresh_grid();
    // The lists' values as they filter now (a hidden list does not filter).
    int current_section() const;
    int current_tier() const;
    std::string current_set_id() const;
    int64_t cell_count() const { return int64_t(_cells.size()); }

    PanelContainer* panel = nullptr;            // "Panel"
    OptionButton* category_option = nullptr;    // "CategoryOption"
    OptionButton* tier_option = nullptr;        // "TierOption"
    OptionButton* set_option = nullptr;         // "SetOption"
    Label* count_label = nullptr;               // "CountLabel"
    TouchDragScrollContainer* scroll = nullptr; // "ItemScroll"
    GridContainer* grid = nullptr;              // "ItemGrid"
    Button* close_button = nullptr;             // "CloseButton"

    void _ready() override;
    void _exit_tree() override;
    void _input(InputEvent& event) override;
    void _on_filter_changed();

private:
    void _update_list_visibility();
    std::unordered_map<std::string, EquipmentCompendiumCell*> _cells;
    std::vector<std::string> _set_ids;
};
