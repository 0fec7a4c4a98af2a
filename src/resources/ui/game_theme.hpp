#pragma once
// GameTheme: the one look of the game's panels, as a Theme set on the root of each UI layer (the screen
// stack does it for its layers and popups; a panel that may be shown anywhere sets it on its own root).
// Controls under it need no style calls: a Label, Button, OptionButton or PanelContainer takes the kit's
// look by its type, and a control that plays a part states it with one type variation:
//   TITLE_LABEL   a panel's heading (11 px, warm yellow)
//   DIM_LABEL     hints and secondary lines (8 px, grey-blue)
//   SMALL_BUTTON  the compact buttons of dense panels (8 px)
//   DANGER_BUTTON an operation that destroys or spends something (red text)
//   PANEL         the kit's slate box with its border, on a PanelContainer or Panel
//   TOOLTIP_PANEL the item tooltip's dark box (1 px border); its rows: TOOLTIP_NAME (the item's name),
//                 TOOLTIP_TEXT (type, stats, value), TOOLTIP_DESC (the description, set-bonus rows)
//   CHOOSER_PANEL the item chooser's box; CHOOSER_HINT its hint line
// Inventory cells (InventorySlot and its kin) draw their "panel" box from one of:
//   INVENTORY_SLOT    a grid cell: dark well with a thin border
//   HOT_BAR_SLOT      a hot bar cell: the same well, a little more opaque over the world
//   HOT_BAR_ROW_SLOT  a backpack cell of the kept hot bar row: the cell's well darkened by 0.18
//   EQUIP_SLOT        an equipment bar cell
//   SLOT_COUNT_LABEL  the small outlined count in a cell's corner
// Body labels are 9 px in the kit's light text, buttons 9 px slate with a lighter hover.

#include "engine/core/object.hpp"
#include "engine/ui/theme.hpp"

class Control;

namespace GameTheme {
inline constexpr const char* TITLE_LABEL = "TitleLabel";
inline constexpr const char* DIM_LABEL = "DimLabel";
inline constexpr const char* SMALL_BUTTON = "SmallButton";
inline constexpr const char* DANGER_BUTTON = "DangerButton";
inline constexpr const char* PANEL = "GamePanel";
inline constexpr const char* TOOLTIP_PANEL = "ItemTooltipPanel";
inline constexpr const char* TOOLTIP_NAME = "ItemTooltipName";
inline constexpr const char* TOOLTIP_TEXT = "ItemTooltipText";
inline constexpr const char* TOOLTIP_DESC = "ItemTooltipDesc";
inline constexpr const char* CHOOSER_PANEL = "ItemSelectPanel";
inline constexpr const char* CHOOSER_HINT = "ItemSelectHint";
inline constexpr const char* INVENTORY_SLOT = "InventorySlot";
inline constexpr const char* HOT_BAR_SLOT = "HotBarSlot";
inline constexpr const char* HOT_BAR_ROW_SLOT = "HotBarRowSlot";
inline constexpr const char* EQUIP_SLOT = "EquipSlot";
inline constexpr const char* SLOT_COUNT_LABEL = "SlotCountLabel";
inline constexpr int SLOT_COUNT_FONT_SIZE = 7;

inline constexpr int BODY_FONT_SIZE = 9;
inline constexpr int TITLE_FONT_SIZE = 11;
inline constexpr int DIM_FONT_SIZE = 8;
inline constexpr int SMALL_BUTTON_FONT_SIZE = 8;
inline constexpr float PANEL_MARGIN = 8.0f;

// The shared theme (built once).
const Ref<Theme>& get();
// Sets the theme on `root` (a layer root or a panel's own root).
void apply(Control* root);
} // namespace GameTheme
