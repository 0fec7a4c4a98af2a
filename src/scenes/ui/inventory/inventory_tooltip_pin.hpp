#pragma once
// The phone tooltip of the inventory screen: the item tooltip for a slot, pinned to the bottom of the view
// (centred, 12 above the bottom edge, at most 80 % of the view wide).

#include <memory>

class Control;
class ItemData;
class SlotData;

namespace InventoryTooltipPin {
constexpr float BOTTOM_MARGIN = 12.0f;
constexpr float MAX_WIDTH_FRACTION = 0.8f;
std::unique_ptr<Control> make(const std::shared_ptr<ItemData>& item, bool locked, const std::shared_ptr<SlotData>& slot);
void pin_to_bottom(Control* tooltip);
} // namespace InventoryTooltipPin
