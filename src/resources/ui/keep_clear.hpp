#pragma once
// KeepClear: what lies over the screens without being one of them (the toasts, the pickup feed) keeps
// clear of the boxes of the screens that are open (a question, a chooser, the backpack), so it never
// covers a button the player means to press.

#include <functional>
#include <vector>

#include "engine/core/math.hpp"

class Node;

namespace KeepClear {

// The boxes of the open screens of `context`'s tree, in view pixels (none outside a tree).
std::vector<Rect2> open_boxes(const Node* context);
// The boxes of the topmost screen only: the panel the player is answering now.
std::vector<Rect2> top_boxes(const Node* context);
// Appends the outermost shown panel boxes under `n` (a box inside another belongs to it), leaving out
// full-window ones (a backdrop: its boxes are what it holds).
void collect_boxes(const Node* n, const Rect2& view, std::vector<Rect2>& out);
bool meets_any(const Rect2& rect, const std::vector<Rect2>& boxes);
// The top edge for a column `width` wide from `left` and `height` high: `preferred` when the column meets
// no box there, else right above the boxes it meets, else right below them, inside the view of height
// `view_height`; `preferred` when neither is clear.
float clear_top(float left, float width, float height, float preferred, const std::vector<Rect2>& boxes,
                float view_height);
// Adds under `parent` a node that runs `each_frame` every frame, also while the game is paused.
Node* watch_every_frame(Node* parent, std::function<void()> each_frame);

} // namespace KeepClear
