/*
 * Shows one item card at a time, above a transparent backdrop, both added as children of a host
 * control. What is open is kept in a state node under the tree's root, through weak references, so
 * a card that goes away with its host reads as closed. toggle() picks between show() and hide();
 * show() closes the earlier card, builds the new one and leaves its placing to a deferred call.
 */
#include "src/scenes/ui/item_info_popup/item_info_popup.hpp"

#include <algorithm>

#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/panel.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip.hpp"

namespace {
// A node queued for deletion still exists for a while, so a weak reference can still find it; here
// it already counts as gone.
bool live(const Node* n) { return n != nullptr && !n->is_queued_for_deletion(); }

// Accepts a left button press or a touch press, not a release. `local` is written only when the
// answer is true, and is in the coordinates of the control that got the event.
bool is_dismiss_press(const InputEvent& e, Vector2& local) {
    if (auto* mb = dynamic_cast<const InputEventMouseButton*>(&e);
        mb && mb->pressed && mb->button_index == MouseButton::LEFT) {
        local = mb->position;
        return true;
    }
    if (auto* t = dynamic_cast<const InputEventScreenTouch*>(&e); t && t->pressed) {
        local = t->position;
        return true;
    }
    return false;
}

// The wheel passes STOP controls in the engine until one takes it.
bool is_wheel(const InputEvent& e) {
    // Wheel turns arrive as mouse button events, so the button index tells them apart from
    // presses.
    auto* mb = dynamic_cast<const InputEventMouseButton*>(&e);
    return mb != nullptr && mouse_button_is_wheel(mb->button_index);
}

Rect2 screen_rect(const Control* c) { return c->get_global_rect(); }
} // namespace

// Queries pass false, so that merely asking whether a card is open adds no node to the tree. Null
// means there is no tree or root, or no state yet.
ItemInfoPopupState* ItemInfoPopupState::of_tree(bool create) {
    SceneTree* tree = SceneTree::get_singleton();
    if (tree == nullptr || tree->get_root() == nullptr) return nullptr;
    Node* root = tree->get_root();
    if (auto* found = dynamic_cast<ItemInfoPopupState*>(root->get_node_or_null(NODE_NAME)); live(found)) return found;
    if (!create) return nullptr;
    return root->add_child(std::make_unique<ItemInfoPopupState>());
}

ItemTooltip* ItemInfoPopup::get_tooltip() {
    ItemInfoPopupState* s = ItemInfoPopupState::of_tree(false);
    if (s == nullptr) return nullptr;
    ItemTooltip* t = s->tooltip.get();
    return live(t) ? t : nullptr;
}

Control* ItemInfoPopup::get_backdrop() {
    ItemInfoPopupState* s = ItemInfoPopupState::of_tree(false);
    if (s == nullptr) return nullptr;
    Control* b = s->backdrop.get();
    return live(b) ? b : nullptr;
}

bool ItemInfoPopup::is_visible() { return get_tooltip() != nullptr; }

bool ItemInfoPopup::is_showing_for(const Control* anchor) {
    ItemInfoPopupState* s = ItemInfoPopupState::of_tree(false);
    // The null test matters: the reference of an anchor that was freed is empty and would
    // otherwise equal a null argument.
    return anchor != nullptr && s != nullptr && is_visible() && s->anchor.get() == anchor;
}

bool ItemInfoPopup::is_point_on_tooltip(Vector2 point) {
    ItemTooltip* t = get_tooltip();
    return t != nullptr && screen_rect(t).has_point(point);
}

// Only the anchor is compared, not the item: a second press on the same anchor closes the card,
// while a press on another anchor moves on to that one.
void ItemInfoPopup::toggle(Control* host, std::shared_ptr<ItemData> item, Control* anchor,
                           std::shared_ptr<SlotData> slot) {
    if (!item || host == nullptr || anchor == nullptr) return;
    if (is_showing_for(anchor)) {
        hide();
        return;
    }
    show(host, std::move(item), anchor, std::move(slot));
}

// Can run from inside the backdrop's own input handler, so the nodes are queued for deletion and
// not destroyed on the spot. The handler is disconnected first, as the backdrop may outlive this
// call. The state node stays for the next showing.
void ItemInfoPopup::hide() {
    ItemInfoPopupState* s = ItemInfoPopupState::of_tree(false);
    if (s == nullptr) return;
    if (Control* b = s->backdrop.get(); live(b)) {
        b->gui_input.disconnect_owner(s);
        b->queue_free();
    }
    if (ItemTooltip* t = s->tooltip.get(); live(t)) t->queue_free();
    s->tooltip.reset();
    s->backdrop.reset();
    s->anchor.reset();
    s->host.reset();
}

void ItemInfoPopup::show(Control* host, std::shared_ptr<ItemData> item, Control* anchor,
                         std::shared_ptr<SlotData> slot) {
    // Comes before the checks, so a call with a null item or a host outside the tree still closes
    // the open card. It also clears the state's references, so the new ones are stored after it.
    hide();
    if (!item || host == nullptr || anchor == nullptr || !host->is_inside_tree()) return;
    ItemInfoPopupState* s = ItemInfoPopupState::of_tree(true);
    if (s == nullptr) return;
    s->host = WeakRef<Control>(host);
    s->anchor = WeakRef<Control>(anchor);

    auto made_backdrop = std::make_unique<ColorRect>(Color(0, 0, 0, 0));
    made_backdrop->set_name("ItemInfoBackdrop");
    // Outside the host's own layout (a host may be a container): it covers the host's rectangle. Top
    // level before it joins the tree, so that the pointer finds it as a root of its own.
    made_backdrop->set_top_level(true);
    auto* backdrop = host->add_child(std::move(made_backdrop));
    backdrop->set_global_position(host->get_global_position());
    backdrop->set_size(host->get_size());
    backdrop->set_mouse_filter(Control::MOUSE_FILTER_STOP);
    // Absolute z, so the host's own z index does not shift the backdrop or the card relative to
    // the rest of the screen.
    backdrop->set_z_as_relative(false);
    backdrop->set_z_index(BACKDROP_Z);
    // The card can be dismissed while the tree is paused.
    backdrop->set_process_mode(Node::PROCESS_MODE_ALWAYS);
    // A press beside the card closes it; the wheel goes no further than the backdrop (the list under it
    // does not scroll, the hot bar does not turn): everything else is ignored while the card shows.
    WeakRef<Control> backdrop_ref(backdrop);
    backdrop->gui_input.connect(
        [backdrop_ref](InputEvent& e) {
            Control* b = backdrop_ref.get();
            if (b == nullptr || !is_visible()) return;
            if (is_wheel(e)) {
                e.set_handled(true);
                return;
            }
            Vector2 local;
            if (!is_dismiss_press(e, local)) return;
            // Taken whether or not the card closes, so a press on the card does not reach what
            // lies under it.
            e.set_handled(true);
            // A press on the tooltip itself keeps it open.
            if (!is_point_on_tooltip(b->get_global_transform().xform(local))) hide();
        },
        s);
    // The handler above is owned by the state node, which is the owner that hide() disconnects.
    s->backdrop = WeakRef<Control>(backdrop);

    auto tooltip = std::make_unique<ItemTooltip>();
    tooltip->set_name("ItemInfoTooltip");
    // The popup never shows a lock line: it always hands over an unlocked flag.
    tooltip->set_tooltip_data(std::move(item), false, std::move(slot));
    // Presses on the card fall through to the backdrop, whose handler compares them with the
    // card's rectangle.
    tooltip->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    tooltip->set_top_level(true);
    tooltip->set_z_as_relative(false);
    tooltip->set_z_index(TOOLTIP_Z);
    if (OS::is_phone()) tooltip->request_mobile_bottom_pin();
    ItemTooltip* shown = host->add_child(std::move(tooltip));
    s->tooltip = WeakRef<ItemTooltip>(shown);

    WeakRef<Control> host_ref(host), anchor_ref(anchor);
    WeakRef<ItemTooltip> tooltip_ref(shown);
    // Deferred so that the new card can be laid out before its size is read. If two cards are
    // shown before the call runs, the first callback finds another current card and stops.
    if (SceneTree* tree = host->get_tree())
        tree->call_deferred([host_ref, anchor_ref, tooltip_ref] {
            // Only for the showing that asked for it.
            if (tooltip_ref.get() == nullptr || tooltip_ref.get() != get_tooltip()) return;
            position_tooltip(host_ref.get(), anchor_ref.get());
        });
}

// Centres the card above its anchor, moves it below when there is no room, then keeps it inside
// the host. On a phone the anchor's place is not used.
void ItemInfoPopup::position_tooltip(Control* host, Control* anchor) {
    ItemTooltip* t = get_tooltip();
    if (t == nullptr || host == nullptr || !live(anchor)) return;
    if (OS::is_phone()) {
        t->pin_to_mobile_bottom();
        return;
    }
    t->refresh_layout();
    Vector2 size = t->get_size();
    // The size falls back in steps: the laid-out size, then the minimum size, then a fixed value
    // for whichever side is still zero.
    if (size.x <= 0.0f || size.y <= 0.0f) size = t->get_combined_minimum_size();
    if (size.x <= 0.0f) size.x = FALLBACK_WIDTH;
    if (size.y <= 0.0f) size.y = FALLBACK_HEIGHT;
    const Rect2 a = screen_rect(anchor);
    const Rect2 h = screen_rect(host);
    // An anchor at x 10, 20 wide, with a card 100 wide gives 10 + 10 - 50 = -30; in a host
    // starting at 0 the clamp then moves it to EDGE_GAP.
    float x = a.position.x + a.size.x / 2.0f - size.x / 2.0f;
    float y = a.position.y - size.y - EDGE_GAP;
    // The outer max wins, so a card wider than the host keeps its left edge inside and runs over
    // on the right.
    x = std::max(h.position.x + EDGE_GAP, std::min(x, h.position.x + h.size.x - size.x - EDGE_GAP));
    // With the host's top at 0, an anchor at y 20, 10 high, has no room above for a card 60 high,
    // so the card goes to 30 + EDGE_GAP.
    if (y < h.position.y + EDGE_GAP) y = a.position.y + a.size.y + EDGE_GAP;
    y = std::max(h.position.y + EDGE_GAP, std::min(y, h.position.y + h.size.y - size.y - EDGE_GAP));
    t->set_global_position({x, y});
}

// Acts on the host's parent, and does nothing when that is not a Control. Unblocking sets the
// filter to IGNORE; it does not bring back an earlier value.
void ItemInfoPopup::set_overlay_input_block(Control* host, bool block) {
    if (host == nullptr) return;
    if (auto* overlay = dynamic_cast<Control*>(host->get_parent())) {
        overlay->set_mouse_filter(block ? Control::MOUSE_FILTER_STOP : Control::MOUSE_FILTER_IGNORE);
    }
}
