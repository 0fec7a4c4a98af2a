/*
 * Sizes the tooltip and centres it at the bottom of the view; make builds nothing and returns
 * null.
 */
#include "src/scenes/ui/inventory/inventory_tooltip_pin.hpp"

#include <algorithm>

#include "engine/render/viewport.hpp"
#include "engine/ui/control.hpp"

namespace InventoryTooltipPin {

std::unique_ptr<Control> make(const std::shared_ptr<ItemData>& item, bool locked, const std::shared_ptr<SlotData>& slot) {
    (void)item, (void)locked, (void)slot;
    return nullptr;
}

void pin_to_bottom(Control* tooltip) {
    if (tooltip == nullptr) return;
    const Vector2 view = Viewport::main().get_size();
    Vector2 size = tooltip->get_combined_minimum_size();
    // The width cap is applied last, so it wins: in a 400 wide view a 500 wide tooltip becomes 320
    // and starts at x 40.
    size.x = std::min(std::max(size.x, tooltip->get_size().x), view.x * MAX_WIDTH_FRACTION);
    size.y = std::max(size.y, tooltip->get_size().y);
    tooltip->set_size(size);
    tooltip->set_global_position({(view.x - size.x) * 0.5f, view.y - BOTTOM_MARGIN - size.y});
}

} // namespace InventoryTooltipPin
