/*
 * Connects the equipment bar to a SlotListModel that creates, fills and refreshes its cells. The
 * constructor builds the title and the grid and gives the model its callbacks; binding an
 * inventory comes later through `set_inventory_data`. Clicks travel from a cell through the bar to
 * whichever inventory the model holds at that moment.
 */
#include "src/scenes/ui/inventory/equip_inventory.hpp"

#include "engine/core/log.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/ui/inventory/equip_slot.hpp"

QM_REGISTER_SCENE(EquipInventory::SCENE_PATH, EquipInventory)

Ref<Texture2D> EquipInventory::slot_type_icon(int64_t index) {
    if (index < 0 || index >= SLOT_COUNT) return nullptr;
    return TextureLoader::load(SLOT_TYPE_ICONS[size_t(index)], {14, 14});
}

EquipInventory::EquipInventory() : _model(this) {
    set_name("EquipInventory");
    GameTheme::apply(this);
    set_theme_type_variation(GameTheme::PANEL);
    auto* column = make_child<VBoxContainer>();
    column->set_name("Column");
    column->set_separation(3);
    _title_block = column->make_child<Control>();
    _title_block->set_name("Title");
    _title_block->set_custom_minimum_size({0, 18});
    _title_block->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _title_label = _title_block->make_child<Label>(title);
    _title_label->set_name("TitleLabel");
    _title_label->set_theme_type_variation(GameTheme::TITLE_LABEL);
    _title_label->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    _title_label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _title_label->set_vertical_alignment(VerticalAlignment::CENTER);
    _grid = column->make_child<GridContainer>();
    _grid->set_name("ItemGrid");
    _grid->set_columns(GRID_COLUMNS);
    _grid->add_theme_constant_override("h_separation", 2);
    _grid->add_theme_constant_override("v_separation", 2);
    _grid->set_h_size_flags(SIZE_SHRINK_CENTER);

    // The container and the callbacks are set here, before any inventory can be bound, because the
    // model needs them to make its cells.
    _model.set_container(_grid);
    _model.set_timing(SlotListModel::Timing::AT_ONCE);
    _model.set_cell_maker([] { return std::make_unique<EquipSlot>(); });
    // Work done once for a cell goes here. The click connection must not move into the fill
    // callback, which runs again on redraws and would add a further connection each time.
    _model.set_cell_setup([this](InventorySlot& cell, int64_t index) {
        static_cast<EquipSlot&>(cell).set_slot_type_icon(slot_type_icon(index));
        if (InventorySlot::is_phone()) return;
        cell.slot_clicked.connect(
            [this](int64_t i, int64_t button) {
                // The inventory is looked up at the click, not captured, so a cell kept across a
                // rebind reaches the new one, and an unbound bar ignores clicks.
                if (const auto& inv = _model.get_inventory()) inv->on_slot_clicked(i, button);
            },
            this);
    });
    _model.set_cell_fill([this](InventorySlot& cell, int64_t index, const std::shared_ptr<SlotData>&) {
        cell.marks.trade_host_inventory = _model.get_inventory();
        cell.marks.trade_slot_index = index;
    });
}

EquipInventory::~EquipInventory() = default;

void EquipInventory::_enter_tree() {
    PanelContainer::_enter_tree();
    // `title` is a public field that may be changed after construction, so the label reads it
    // again on entering the tree.
    _title_label->set_text(title);
}

void EquipInventory::set_inventory_data(const std::shared_ptr<InventoryData>& inventory_data) {
    auto equip = std::dynamic_pointer_cast<InventoryDataEquip>(inventory_data);
    // A null pointer also ends here, and the earlier binding stays as it was.
    if (!equip) {
        push_error(WRONG_INVENTORY_ERROR);
        return;
    }
    // The slot count is put right before binding, since the model is given the fixed range from 0
    // to SLOT_COUNT.
    equip->ensure_slot_count();
    _model.bind_inventory(equip, 0, SLOT_COUNT);
    _model.refresh();
}

void EquipInventory::clear_inventory_data(const std::shared_ptr<InventoryData>& inventory_data) {
    // A request naming another inventory is ignored, so a late clear for an old one does not
    // unbind its successor. Null clears whatever is bound.
    if (inventory_data && inventory_data != _model.get_inventory()) return;
    _model.unbind();
}

std::shared_ptr<InventoryDataEquip> EquipInventory::get_inventory_data() const {
    return std::dynamic_pointer_cast<InventoryDataEquip>(_model.get_inventory());
}

// The static cast holds because the cell maker creates nothing but EquipSlot.
EquipSlot* EquipInventory::get_cell(int64_t index) const { return static_cast<EquipSlot*>(_model.get_cell(index)); }

// Tests one rectangle enclosing the bar, title and grid, so gaps between them count as inside.
bool EquipInventory::contains_canvas_point(Vector2 canvas_pos) const {
    Rect2 r = get_global_rect();
    r = r.merge(_title_block->get_global_rect());
    r = r.merge(_grid->get_global_rect());
    return r.has_point(canvas_pos);
}
