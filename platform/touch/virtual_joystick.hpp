#pragma once
// The on-screen joystick of the phone interface. A finger that comes down on it drags the tip inside
// the base; `output` is where the tip is, from (0, 0) at rest to length 1 at the edge of the clamp
// zone, and stays zero inside the dead zone. Zone sizes are pixels of the view, so a joystick that is
// scaled up needs its zones scaled with it (the game does that when it applies a layout).
//
// Fixed mode: the finger must come down on the base, which stays where it is. Dynamic mode: a finger
// coming down anywhere on the joystick's rectangle brings the base's centre there; the base goes back
// when the finger lifts. With input switched off (while the layout editor moves it) it takes no
// touches and rests at zero.
//
// Children: "Base" (a TextureRect, the base area; 100 x 100 by default) holding "Tip" (a TextureRect,
// 30 x 30). Without textures the joystick draws a ring for the base and a disc for the tip.

#include "engine/ui/control.hpp"
#include "engine/ui/widgets.hpp"

class VirtualJoystick : public Control {
    QM_CLASS(VirtualJoystick, Control)
public:
    enum JoystickMode { JOYSTICK_FIXED, JOYSTICK_DYNAMIC };
    static constexpr float DEFAULT_CLAMPZONE_SIZE = 35.0f;
    static constexpr float DEFAULT_DEADZONE_SIZE = 5.0f;

    VirtualJoystick();

    void set_joystick_mode(JoystickMode mode);
    JoystickMode get_joystick_mode() const { return _mode; }
    // Clamped to at least 1 px; the dead zone stays between 0 and the clamp zone.
    void set_clampzone_size(float px);
    float get_clampzone_size() const { return _clampzone; }
    void set_deadzone_size(float px);
    float get_deadzone_size() const { return _deadzone; }
    void set_input_enabled(bool enabled);
    bool is_input_enabled() const { return _input_enabled; }

    Vector2 get_output() const { return _output; }
    bool is_pressed() const { return _finger >= 0; }
    int get_finger_index() const { return _finger; }
    // Lets go: output zero, tip and base back at rest.
    void reset();

    TextureRect* get_base() const;
    TextureRect* get_tip() const;

    Signal<Vector2> output_changed;

    void _gui_input(InputEvent& event) override;
    void _process(double delta) override;
    void _draw() override;
    std::vector<std::string> get_theme_type_chain() const override { return {"VirtualJoystick", "Control"}; }

private:
    void _update(Vector2 view_point);
    Vector2 _base_center_in_view() const;
    void _set_output(Vector2 out);
    void _place_tip(Vector2 offset_local);

    JoystickMode _mode = JOYSTICK_FIXED;
    float _clampzone = DEFAULT_CLAMPZONE_SIZE;
    float _deadzone = DEFAULT_DEADZONE_SIZE;
    bool _input_enabled = true;
    int _finger = -1;
    Vector2 _output;
    bool _base_moved = false;
    Vector2 _base_rest; // the base's position before a dynamic press moved it
};
