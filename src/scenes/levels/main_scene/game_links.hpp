#pragma once
// What the game scene asks of the screens and panels it hosts. Each panel implements the interface that
// applies to it on its node; the game scene finds the node by its name under "UI" and skips the step
// when the node or the interface is missing, so a test builds only what it looks at.

#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "src/resources/containers/container_ui_hooks.hpp"

class InventoryData;
class InventoryDataEquip;
class Node;
class SlotData;

// The backpack screen ("InventoryInterface"): the player's backpack and equipment, an external container
// or a shop beside them. It keeps working while the game is paused.
class GameInventoryScreen : public InventoryScreenHooks {
public:
    virtual void set_player_inventory_data(const std::shared_ptr<InventoryData>& backpack) = 0;
    virtual void set_equip_inventory_data(const std::shared_ptr<InventoryDataEquip>& equip) = 0;
    virtual void clear_player_trash() {}
    virtual void set_close_on_outside_click(bool close) { (void)close; }
    virtual bool has_active_transaction() const { return false; }
    // Rebuilds the grids marked dirty (after the screen was shown). Default: nothing.
    virtual void flush_dirty_grid_rebuild() {}
    // Inventory, escape or cancel pressed while shown (reason 0), a click outside (reason 1), an external
    // container out of reach (reason 0).
    virtual Signal<int>& force_close_signal() = 0;
    // Puts a held stack down before the screen is hidden; false when it could go nowhere (the screen then
    // stays open). Default: nothing is held.
    virtual bool settle_held_stack() { return true; }
    // A slot the player threw out of the screen (already taken out of its inventory).
    virtual Signal<std::shared_ptr<SlotData>>& drop_slot_data_signal() = 0;
};

// The hot bar ("HotBarInventory").
class GameHotBar {
public:
    virtual ~GameHotBar() = default;
    virtual void set_inventory_data(const std::shared_ptr<InventoryData>& backpack) = 0;
    // Selects a slot for wielding and reports it through the selection signal.
    virtual void select_slot_for_wield(int index) = 0;
    virtual int get_selected_slot_index() const = 0;
    virtual Signal<int>& hot_bar_selection_changed_signal() = 0;
};

// A workshop or stand panel opened over the level (forge, farm, cooking, workbench, armor stand, weapon
// rack). `open` gets the backpack, the planting box (farm, cooking) and the stand or rack node.
class GameWorkshopPanel {
public:
    virtual ~GameWorkshopPanel() = default;
    virtual void open_workshop(const std::shared_ptr<InventoryData>& backpack,
                               const std::shared_ptr<InventoryData>& planting_box, Node* target) = 0;
    virtual void close_workshop() = 0;
    virtual Signal<>& closed_signal() = 0;
    // The forge's "shop" button; none for the other panels.
    virtual Signal<>* open_shop_requested_signal() { return nullptr; }
    // The forge re-reads the owned materials after a trade. Default: nothing.
    virtual void refresh_material_display() {}
};

// The dungeon minimap ("DungeonMinimap").
class GameDungeonMinimap {
public:
    virtual ~GameDungeonMinimap() = default;
    virtual bool is_bound() const = 0;
    virtual void toggle_panel() = 0;
    virtual void unbind() = 0;
    virtual void bind_dungeon(Node* dungeon_root, Node* player) = 0;
};
