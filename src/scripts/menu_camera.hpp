#pragma once
// MenuCamera: the menu scenes' camera. It rests on an anchor point and drifts a little towards the
// mouse pointer, which gives the backdrop a parallax feel.

#include "engine/scene/camera_2d.hpp"

class MenuCamera : public Camera2D {
    QM_CLASS(MenuCamera, Camera2D)
public:
    static constexpr Vector2 DEFAULT_ZOOM{1.0f, 1.0f};
    // The pointer's world position is divided by this before it is added to the anchor.
    static constexpr float POINTER_DIVISOR = 40.0f;
    // Share of the remaining way covered each frame.
    static constexpr float DRIFT_FRACTION = 0.1f;

    MenuCamera();

    // The point the camera rests on; setting it also puts the camera there at once.
    void set_anchor_pos(Vector2 anchor);
    Vector2 get_anchor_pos() const { return _anchor_pos; }

    void _enter_tree() override;
    void _process(double delta) override;

private:
    Vector2 _anchor_pos;
};
