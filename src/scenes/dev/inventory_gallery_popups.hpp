#pragma once
// The inventory gallery's pages of the item popups (res://scenes/dev/inventory_gallery): the shop panel of
// page 1, page 2 (one tooltip of each kind of item the game has) and page 3 (rows of item icons with their
// info popup, and the item chooser: several items, at most 3).

#include "engine/core/math.hpp"

class Control;
class TransactionUi;

namespace InventoryGalleryPopups {
// A shop panel with sample goods at `at` inside `scene`.
TransactionUi* add_shop_panel(Control* scene, Vector2 at);
void build_tooltip_page(Control* scene);
void build_icon_and_chooser_page(Control* scene);
} // namespace InventoryGalleryPopups
