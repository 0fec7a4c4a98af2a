#pragma once
// ButtonLayoutEditor: the phone player's editor for the touch controls of the game HUD. A full-screen
// overlay that the game scene makes once, hidden, and opens from the settings panel. While it is open it is
// the screen stack's top screen (the back button cancels), the game is paused through the stack and every
// editable control is shown and inert; the player drags controls and taps one
// for a popup with a size slider and an opacity slider. Save writes the layout and stays, Done writes it
// and closes, Cancel puts everything back and closes, Reset writes the empty (default) layout at once.
//
// The layout is a dictionary keyed by control name; each entry has "l", "t", "r", "b" (offsets), "s"
// (scale) and "a" (opacity), kept by GameSettings under "button_layout". The host places the editor on a
// canvas layer above the phone controls.

#include <map>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/ui/control.hpp"

class Button;
class HSlider;
class Label;
class PanelContainer;

class ButtonLayoutEditor : public Control {
    QM_CLASS(ButtonLayoutEditor, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/button_layout_editor/button_layout_editor";
    static constexpr const char* PAUSE_REASON = "button_layout_editor";
    static constexpr const char* JOYSTICK_NAME = "Virtual joystick left";
    static constexpr const char* ORIG_SHAPE_META = "_layout_orig_shape";
    static constexpr float TAP_MOVE_THRESHOLD = 6.0f;
    // The button bar's distance from the top and the hint's line above the bottom, in view pixels.
    static constexpr float BAR_TOP = 6.0f;
    static constexpr float HINT_BOTTOM_MARGIN = 4.0f;
    static constexpr float HINT_HEIGHT = 12.0f;
    static constexpr float TAP_SELECT_GROW = 12.0f;
    static constexpr int MOUSE_BUTTON_MASK_LEFT = 1;

    // One control's remembered state.
    struct Entry {
        float l = 0, t = 0, r = 0, b = 0;
        float s = 1, a = 1;
        bool has_mode = false;
        int m = 0; // joystick mode
    };

    ButtonLayoutEditor();
    ~ButtonLayoutEditor() override;

    // Opens on the phone-control layer (a canvas layer or a control) with the names of its editable
    // controls. Nothing when the layer is missing or the editor is open already.
    void open(Node* mobile_ui, const std::vector<std::string>& button_names);
    bool is_editing() const { return _editing; }

    // The buttons' and the popup's work, as their presses run it.
    void save_layout();
    void reset_layout();
    void cancel_editing();
    void done_editing();
    void open_size_popup(Control* target);

    // The control's rectangle on screen (the joystick's base for the joystick).
    static Rect2 control_screen_rect(const Control* control);
    // The state of a control as a layout entry.
    static Entry read_entry(const Control* control);
    static Json entry_to_json(const Entry& entry);
    // Moves a control by a screen motion and keeps it inside the screen.
    void move_control(Control* control, Vector2 motion) const;
    // Sets a joystick's scale about the centre of its base.
    static void resize_joystick(Control* joystick, float new_scale);
    // The edited controls still alive, in list order.
    std::vector<Control*> get_edit_entries() const;
    Control* get_resize_target() const { return _resize_target.get(); }
    Control* get_drag_target() const { return _drag_target.get(); }
    // The layout built from the edited controls.
    Json build_layout() const;

    Signal<> closed;

    Button* save_button = nullptr;
    Button* reset_button = nullptr;
    Button* done_button = nullptr;
    Button* cancel_button = nullptr;
    PanelContainer* size_popup = nullptr;
    Label* title_label = nullptr;
    HSlider* size_slider = nullptr;
    Label* size_percent_label = nullptr;
    HSlider* alpha_slider = nullptr;
    Label* alpha_percent_label = nullptr;
    Button* size_close_button = nullptr;

    void _gui_input(InputEvent& event) override;

private:
    void _begin_editing();
    void _end_editing();
    void _close();
    void _on_press(Vector2 at);
    void _on_drag(Vector2 relative);
    void _on_release();
    void _on_size_changed(double value);
    void _on_alpha_changed(double value);
    bool _popup_visible() const;
    Vector2 _to_screen(Vector2 local) const;
    Vector2 _to_screen_motion(Vector2 local) const;

    WeakRef<Node> _mobile_ui;
    std::vector<std::string> _button_names;
    bool _editing = false;
    bool _prev_mobile_visible = true;
    std::vector<WeakRef<Control>> _edit_entries;
    std::map<ObjectID, bool> _orig_visibility;
    std::map<ObjectID, Entry> _orig_state;
    std::map<ObjectID, Ref<Shape2D>> _orig_shapes; // touch-screen button -> its own touch shape
    Vector2 _press_pos;
    WeakRef<Control> _press_target;
    WeakRef<Control> _drag_target;
    bool _drag_moved = false;
    float _drag_distance = 0.0f;
    WeakRef<Control> _resize_target;
};
