#pragma once
// A touch-screen button: a 2D node that a finger presses. While a finger that came down on it stays
// down it is pressed, and its input action (when it has one) is held as if a bound key were; the
// finger lifting, the touch being cancelled, or the button leaving the tree or being hidden releases
// it. Only touches count (the desktop tries it with Input's mouse-to-touch emulation). It leaves the
// touch events for the controls below it.
//
// The touch area is its shape in local coordinates: a circle, rectangle or capsule centred on the
// normal texture (shape_centered, the default, when there is a texture) or on the origin, moved by the
// shape offset; a shape of radius 0 can never be pressed. Without a shape the normal texture's
// rectangle is the area; with neither it cannot be pressed.

#include <cstdint>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/node2d.hpp"

class TouchScreenButton : public Node2D {
    QM_CLASS(TouchScreenButton, Node2D)
public:
    TouchScreenButton();
    ~TouchScreenButton() override;

    void set_texture_normal(Ref<Texture2D> t) {
        _normal = std::move(t);
        queue_redraw();
    }
    const Ref<Texture2D>& get_texture_normal() const { return _normal; }
    void set_texture_pressed(Ref<Texture2D> t) {
        _pressed_tex = std::move(t);
        queue_redraw();
    }
    const Ref<Texture2D>& get_texture_pressed() const { return _pressed_tex; }

    void set_shape(Ref<Shape2D> shape) { _shape = std::move(shape); }
    const Ref<Shape2D>& get_shape() const { return _shape; }
    void set_shape_centered(bool centered) { _shape_centered = centered; }
    bool is_shape_centered() const { return _shape_centered; }
    void set_shape_offset(Vector2 offset) { _shape_offset = offset; }
    Vector2 get_shape_offset() const { return _shape_offset; }
    // Is this local point inside the touch area?
    bool is_point_inside(Vector2 local_point) const;

    // The input action held while pressed; "" for none. Changing it while pressed moves the hold.
    void set_action(const std::string& action);
    const std::string& get_action() const { return _action; }

    bool is_pressed() const { return _finger >= 0; }
    int get_finger_index() const { return _finger; } // -1 when not pressed
    // Presses since the button was made: a tap whose finger comes down and lifts within one frame is
    // never seen by is_pressed(), but it still moves this count.
    uint64_t get_press_count() const { return _press_count; }
    // Lets go now (as the finger lifting would).
    void release();

    Signal<> pressed;
    Signal<> released;

    void _input(InputEvent& event) override;
    void _process(double delta) override;
    void _exit_tree() override;
    void _draw() override;

private:
    void _press(int finger);

    Ref<Texture2D> _normal, _pressed_tex;
    Ref<Shape2D> _shape;
    bool _shape_centered = true;
    Vector2 _shape_offset;
    std::string _action;
    int _finger = -1;
    uint64_t _press_count = 0;
};
