#pragma once
// The screen the window stands on, as a phone game sees it: its size in pixels, the safe area that
// cut-outs and rounded corners leave free, and the orientation the game asks for. A desktop screen is
// all safe area and has no orientation to set (the request is only recorded); tests give both.

#include <optional>

#include "engine/core/math.hpp"

class DisplayScreen {
public:
    enum class Orientation { LANDSCAPE, PORTRAIT, SENSOR_LANDSCAPE };

    // The screen's size in pixels (the window's screen; 1920x1080 without a window).
    static Vector2i get_screen_size();
    // The safe area in screen pixels (the whole screen on a desktop).
    static Rect2i get_safe_area();
    // Whether this platform lets the game set the orientation (phones only).
    static bool can_set_orientation();
    static void set_orientation(Orientation orientation);
    static Orientation get_orientation();

    // Tests.
    static void set_overrides(std::optional<Vector2i> screen_size, std::optional<Rect2i> safe_area);
    static void reset();
};
