#pragma once
// What the advert panels (the daily adverts and the advert tasks) share: a modal frame whose scrolling
// list takes the height the screen leaves, rows that drag the list once they are built, and the keys that
// close a panel.

#include "engine/core/math.hpp"

class Control;
class InputEvent;
class TouchDragScrollContainer;

namespace AdPanelCommon {

// Fits `frame` to the screen `panel` covers and gives `scroll` the height left after `reserved` (at least
// `min_height`).
void fit_frame(Control* panel, Control* frame, TouchDragScrollContainer* scroll, Vector2 preferred, float edge_margin,
               float min_height, float reserved);
// At the end of the frame, every row of `list` drags `scroll` (nothing once `panel` is gone).
void rows_drag_scroll_later(Control* panel, Control* list, TouchDragScrollContainer* scroll);
// Escape or the cancel action on a shown panel: marks the event handled and answers true.
bool take_close_key(const Control* panel, InputEvent& event);

} // namespace AdPanelCommon
