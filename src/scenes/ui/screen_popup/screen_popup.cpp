/*
 * Input goes either to the cancel hook or to the popup's own handler, and closing runs one way:
 * flag, hook, stack, hook, free.
 */
#include "src/scenes/ui/screen_popup/screen_popup.hpp"

#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/ui/screen_stack.hpp"

bool ScreenPopup::owns_pause() const {
    const ScreenStack* stack = ScreenStack::of(this);
    return stack != nullptr && stack->holds_pause(this);
}

void ScreenPopup::_input(InputEvent& event) {
    if (_closing || !is_visible_in_tree()) return;
    if (event.is_action_pressed("ui_cancel")) {
        event.set_handled(true);
        _on_cancel_action();
        return;
    }
    _popup_input(event);
}

void ScreenPopup::_close() {
    if (_closing) return;
    // Set before the hooks run, so a hook or listener that calls _close() again returns at the
    // test above and nothing is popped or freed twice.
    _closing = true;
    _on_closing();
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_screen(this);
    _on_left_screen();
    queue_free();
}

void ScreenPopup::_emit_then_close(Signal<>& signal) {
    if (_closing) return;
    WeakRef<ScreenPopup> self(this);
    signal.emit();
    // A listener may have freed the popup during the emit, so `this` is reached only through the
    // weak reference; if it merely closed the popup, _close() returns at its flag.
    if (ScreenPopup* s = self.get()) s->_close();
}

void ScreenPopup::_keep_pointer_over(Control& panel) {
    panel.gui_input.connect(
        [](InputEvent& e) {
            if (OS::is_phone()) return;
            if (dynamic_cast<InputEventMouseButton*>(&e) || dynamic_cast<InputEventMouseMotion*>(&e))
                e.set_handled(true);
        },
        this);
}

Label* ScreenPopup::_add_centred_label(Control& column, const char* name, const char* variation) {
    auto* label = column.make_child<Label>();
    label->set_name(name);
    label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    label->set_theme_type_variation(variation);
    return label;
}
