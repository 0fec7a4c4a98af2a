#pragma once
// KeepClear: what lies over the screens without being one of them (the toasts, the pickup feed) keeps
// clear of the boxes of the screens that are open (a question, a chooser, the backpack), so it never
// covers a button the player means to press.

#include <functional>
#include <vector>

#include "engine/core/math.hpp"

class Control;
class Node;

namespace KeepClear {

// The boxes of the open screens of `context`'s tree, in view pixels (none outside a tree).
std::vector<Rect2> open_boxes(const Node* context);
// What the player is answering now, which the toasts keep clear of: the boxes of the topmost screen, or
// with no screen open the marked boxes shown in the tree (a speech bubble over a character, the main
// menu's title). A screen's boxes are its panel boxes and the boxes marked inside it (the phone's body).
std::vector<Rect2> top_boxes(const Node* context);
// Marks `box` as a box of what the player reads that is no panel box (a picture framed as a phone, a
// speech bubble standing in the world, a title or a bar of buttons): kept clear of while it shows.
void mark_box(Control* box);
// Takes the mark off again (the box is no longer read as such).
void unmark_box(Control* box);
bool is_marked_box(const Node* n);
// Appends the outermost shown boxes under `n` (panel boxes and marked boxes; a box inside another
// belongs to it), leaving out full-window ones (a backdrop: its boxes are what it holds).
void collect_boxes(const Node* n, const Rect2& view, std::vector<Rect2>& out);
bool meets_any(const Rect2& rect, const std::vector<Rect2>& boxes);
// The top edge for a column `width` wide from `left` and `height` high: `preferred` when the column meets
// no box there, else right above the boxes it meets, else right below them, inside the view of height
// `view_height`; `preferred` when neither is clear.
float clear_top(float left, float width, float height, float preferred, const std::vector<Rect2>& boxes,
                float view_height);
// With no room above or below (a box as high as the view, such as the phone), a column beside the boxes
// that `column` meets over its height: in the wider of the free strips left and right of them, against
// the boxes, as wide as `column` or as the strip allows. Its size.x is 0 when neither strip is at least
// `min_width` wide.
Rect2 beside(const Rect2& column, float min_width, const std::vector<Rect2>& boxes, float view_width);
// Adds under `parent` a node that runs `each_frame` every frame, also while the game is paused.
Node* watch_every_frame(Node* parent, std::function<void()> each_frame);

} // namespace KeepClear
