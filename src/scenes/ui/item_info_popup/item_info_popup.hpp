#pragma once
// ItemInfoPopup: shows one item's tooltip on demand next to the control the player pressed, where a hover
// tooltip does not serve (phones, item icons whose press shows details). There is one for the whole game:
// showing it anywhere closes it wherever it was shown before. Its state (the tooltip, the dismiss
// backdrop, the anchor and the host) is held weakly on one small node under the tree's root, so a host
// freed without calling `hide` leaves nothing behind: the tooltip went with the host.
//
// A panel toggles it from its item icons (ItemIconCount::info_requested) with itself as host, and calls
// `hide()` when it closes or rebuilds its rows. The backdrop (depth 99) covers the host and takes the
// press that closes the popup; the tooltip (depth 100) lies above it. On phones the tooltip is pinned to
// the bottom centre of the screen.

#include <memory>

#include "engine/core/math.hpp"
#include "engine/scene/node.hpp"

class Control;
class ItemData;
class ItemTooltip;
class SlotData;

class ItemInfoPopup {
public:
    static constexpr int BACKDROP_Z = 99;
    static constexpr int TOOLTIP_Z = 100;
    static constexpr float EDGE_GAP = 8.0f;
    // A tooltip that reports no size yet is placed as if it had this size.
    static constexpr float FALLBACK_WIDTH = 120.0f;
    static constexpr float FALLBACK_HEIGHT = 60.0f;

    // Hides when shown for this anchor, else shows; nothing without item, host or anchor.
    static void toggle(Control* host, std::shared_ptr<ItemData> item, Control* anchor,
                       std::shared_ptr<SlotData> slot = nullptr);
    // Hides any shown popup, then shows the item's tooltip for the anchor (placed at the end of the frame).
    static void show(Control* host, std::shared_ptr<ItemData> item, Control* anchor,
                     std::shared_ptr<SlotData> slot = nullptr);
    // Frees tooltip and backdrop (at the end of the frame); the popup counts as hidden at once.
    static void hide();
    static bool is_showing_for(const Control* anchor);
    static bool is_visible();
    // The point (screen coordinates) lies on the shown tooltip.
    static bool is_point_on_tooltip(Vector2 point);
    // Lets the overlay that carries a panel (the host's parent control) stop the pointer while the panel
    // is open (true) and let it through when it closes (false).
    static void set_overlay_input_block(Control* host, bool block);
    // Places the tooltip above the anchor inside the host (below it when there is no room above); on
    // phones pins it to the bottom of the screen.
    static void position_tooltip(Control* host, Control* anchor);

    // The tooltip shown now (null when hidden).
    static ItemTooltip* get_tooltip();
    static Control* get_backdrop();
};

// The popup's state, one node under the root named "ItemInfoPopupState", made on first use.
class ItemInfoPopupState : public Node {
    QM_CLASS(ItemInfoPopupState, Node)
public:
    static constexpr const char* NODE_NAME = "ItemInfoPopupState";
    ItemInfoPopupState() { set_name(NODE_NAME); }
    // The state of the running tree; made when `create` and the tree has none.
    static ItemInfoPopupState* of_tree(bool create);

    WeakRef<ItemTooltip> tooltip;
    WeakRef<Control> backdrop;
    WeakRef<Control> anchor;
    WeakRef<Control> host;
};
