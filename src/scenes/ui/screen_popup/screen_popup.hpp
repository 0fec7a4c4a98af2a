#pragma once
// ScreenPopup: what the game's small modal popups (the action list, the item chooser, the text input, the
// monster card) share. A popup holds its place on the screen stack (and a pause, unless told not to),
// closes by being freed and takes no input once it is closing; the interface cancel action (Escape, the
// phone's back) presses its cancel.

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

class Label;

class ScreenPopup : public Control {
    QM_CLASS(ScreenPopup, Control)
public:
    // Whether the popup holds a pause reason in the screen stack.
    bool owns_pause() const;
    bool is_closing() const { return _closing; }

    void _input(InputEvent& event) override;

protected:
    // What the cancel action does: the popup's own cancel.
    virtual void _on_cancel_action() = 0;
    // The rest of the input while the popup is open and shown.
    virtual void _popup_input(InputEvent&) {}
    // Called once as the popup starts to close, before it leaves the screen stack.
    virtual void _on_closing() {}
    // Called once after it left the screen stack, before it is freed.
    virtual void _on_left_screen() {}

    // Leaves the screen stack at once (the pause goes back now, not when the popup leaves the tree at the
    // end of the frame) and frees the popup; a popup already closing stays as it is.
    void _close();
    // Emits `signal` and then closes, unless a listener already freed or closed the popup.
    void _emit_then_close(Signal<>& signal);
    // Presses and motion over `panel`'s empty parts stay with the popup instead of reaching the game
    // beneath (on the phone a touch outside the popup's controls passes as before).
    void _keep_pointer_over(Control& panel);
    // A label centred in the popup's column, with its name and theme variation.
    static Label* _add_centred_label(Control& column, const char* name, const char* variation);

    bool _closing = false;
};
