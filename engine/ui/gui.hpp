#pragma once
// The interface manager: routes input to controls, tracks the pointer, keyboard focus, hover,
// tooltips and drag and drop, and knows the size of the view the controls are laid out in.
//
// Routing: a pointer event goes to the topmost control under the pointer that does not ignore it
// (canvas layers by layer number, then effective z index, absolute or relative, then tree order:
// the order controls are drawn in). A control with the STOP filter
// consumes the event; with PASS it goes on to the parent control; IGNORE controls never receive it.
// The wheel and two-finger pinches go on through STOP controls until a control accepts them. While a
// button is held the control that took the press keeps the pointer. Keys, text and actions go to the
// focused control and its parents. Events that no control consumed reach _unhandled_input.
//
// Controls only receive input while they can process, so popups set to run while paused keep working
// while the game stands still.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"

class Control;
class InputEvent;
class Node;
class SceneTree;

class Gui {
public:
    static constexpr float DRAG_THRESHOLD = 10.0f; // pixels a press moves before a drag starts
    static constexpr uint64_t TOOLTIP_DELAY_MSEC = 500;

    static Gui& get();

    // Layer number a node draws on (0 when under no canvas layer); and whether that layer is shown.
    static int canvas_layer_of(const Node* node, bool* layer_visible = nullptr);
    // Lays every root control out again (the view changed size).
    void relayout_roots();

    // Routes one event; answers true when a control consumed it. The scene tree calls this between
    // _input and _unhandled_input.
    bool input(InputEvent& event);

    // The topmost control under a view point that takes pointer events; null when none.
    Control* find_control_at(Vector2 view_point) const;
    // A top-level root with this meta set (a see-through backdrop that closes its popup on a press) hands
    // a wheel it does not take on to what lies under it: the list under the pointer still scrolls.
    static constexpr const char* WHEEL_PASSES_META = "_wheel_passes_through";
    // A shown control with this meta set (a chooser's confirm and cancel buttons) is never lain over by a
    // hover tooltip of a control under the same root: the tooltip goes to another side of the pointer.
    static constexpr const char* TOOLTIP_KEEPS_OFF_META = "_tooltip_keeps_off";
    Control* get_hovered_control() const;
    Control* get_focus_owner() const;

    // Drag and drop.
    bool is_dragging() const { return _dragging; }
    const Variant& get_drag_data() const { return _drag_data; }
    // Whether the last drag ended with a drop.
    bool is_drag_successful() const { return _drag_success; }
    void cancel_drag();
    Control* get_drag_preview() const;

    // Tooltip shown now (null when none).
    Control* get_tooltip_control() const;
    // The game's say on whether a control's tooltip may show now (its panel is the topmost one); a shown
    // tooltip goes as soon as the answer turns false. None: every control may.
    using TooltipGate = std::function<bool(const Control* owner)>;
    void set_tooltip_gate(TooltipGate gate) { _tooltip_gate = std::move(gate); }

    // Open popups close when the pointer is pressed outside them, and Escape (ui_cancel) closes the
    // topmost before anything else hears the key. A popup opened by `owner` (a drop-down's button) also
    // closes as soon as the owner leaves the tree or stops being shown (hidden itself, with its panel, or
    // its canvas layer): a list never outlives the control it belongs to.
    void _push_popup(Control* popup, Control* owner = nullptr);
    void _remove_popup(Control* popup);
    int _open_popup_count() const;
    // An open popup's layer calls this from its _input (before the screens beneath hear the key): the
    // topmost popup takes ui_cancel and closes. Answers true when it did.
    bool popup_input(InputEvent& event);

    // Called by controls.
    void _control_entered(Control* c);
    void _control_exited(Control* c);
    void _control_hidden(Control* c);
    void _control_gone(Control* c);
    void _set_focus(Control* c);
    void _accept_event();
    void _start_drag(Control* source, const Variant& data, std::unique_ptr<Control> preview);
    void _set_drag_preview(std::unique_ptr<Control> preview);
    // Checks the hover time for tooltips; runs at the end of each frame.
    void _frame_end();
    // Forgets everything (tests).
    void reset();

private:
    Gui();
    ~Gui();
    void _ensure_installed(SceneTree* tree);
    struct RootEntry;
    struct HitKey;
    struct HitScratch;
    std::vector<Control*> _sorted_roots() const;
    void _sort_roots_into(std::vector<RootEntry>& entries, std::vector<Control*>& out) const;
    // `skip`: a root left out (with everything under it).
    Control* _find_control_at(Vector2 view_point, HitScratch& scratch, const Control* skip = nullptr) const;
    // The topmost control under `view_point` in the subtree of `n` (whose item-to-view transform is
    // `to_view`), with its effective z.
    void _collect_hits(Node* n, const Transform2D& to_view, Vector2 view_point, Control*& best, int& best_z) const;
    // Delivers to `target` and up its parents; answers true when consumed.
    bool _deliver(Control* target, InputEvent& event, bool pointer);
    void _update_hover(Control* over);
    void _drag_motion(Vector2 pos);
    void _finish_drag(Vector2 pos, bool drop);
    bool _focus_navigate(InputEvent& event);
    void _hide_tooltip();
    // Closes every popup whose owner is gone or no longer shown.
    void _close_orphan_popups();
    // Whether the tooltip `tip` (placed, not yet or already shown) would lie over something drawn above
    // `owner`: the control under one of its points belongs to another root that is drawn over the owner's.
    bool _tooltip_covered(const Control* tip, const Control* owner) const;
    // Where a hover tooltip of `size` for `owner` goes: beside the pointer, inside the view, on a side where
    // it lies over none of the controls of the owner's root that tooltips keep off.
    Vector2 _tooltip_position(Vector2 size, const Control* owner) const;
    Node* _overlay();

    bool _viewport_hooked = false;
    std::vector<WeakRef<Control>> _roots;
    WeakRef<Control> _mouse_focus;
    int _mouse_focus_mask = 0;
    WeakRef<Control> _hovered;
    WeakRef<Control> _focus;
    std::map<int, WeakRef<Control>> _touch_focus;
    struct OpenPopup {
        WeakRef<Control> popup;
        WeakRef<Control> owner;
        bool owned = false;
    };
    std::vector<OpenPopup> _popups;
    bool _closing_orphans = false;
    bool _accepted = false;

    // Drag and drop.
    bool _drag_attempt = false;
    WeakRef<Control> _drag_from;
    Vector2 _drag_press_pos;
    bool _dragging = false;
    bool _drag_success = false;
    Variant _drag_data;
    WeakRef<Control> _drag_source;
    WeakRef<Control> _drag_preview;
    WeakRef<Control> _drop_target;

    // Tooltips.
    uint64_t _hover_since_msec = 0;
    Vector2 _last_mouse;
    WeakRef<Control> _tooltip;
    WeakRef<Control> _tooltip_owner;
    // The resting pointer's tooltip would have lain over something above its control: not asked again
    // until the pointer moves or the hover changes.
    bool _tooltip_refused = false;
    TooltipGate _tooltip_gate;

    ObjectID _installed_root;
    WeakRef<Node> _overlay_layer;
    // The hover lookup's reused buffers (see find_control_at).
    mutable std::unique_ptr<HitScratch> _hit_scratch;
};
