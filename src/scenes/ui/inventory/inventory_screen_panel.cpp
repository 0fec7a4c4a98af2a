/*
 * Supplies the default close, which does nothing when the panel reports no node.
 */
#include "src/scenes/ui/inventory/inventory_screen_panel.hpp"

#include "engine/ui/control.hpp"

void InventoryScreenPanel::close_panel() {
    if (Control* control = panel_control()) control->hide();
}
