#pragma once
// PortraitScreen: switches the window and the screen to portrait for the marble arcade and back, and gives
// the top safe-area inset in view units. The state is shared by the whole run. Without a real window (a
// headless run) the window requests are recorded as the display settings keep them.

#include "engine/core/math.hpp"

class PortraitScreen {
public:
    PortraitScreen() = delete;
    static constexpr Vector2i LANDSCAPE_VIEWPORT{480, 270};
    static constexpr Vector2i PORTRAIT_VIEWPORT{270, 520};
    static constexpr Vector2i DEFAULT_WINDOW{1500, 900};

    static void enter_portrait();
    static void exit_portrait();
    static bool is_active();
    static float get_viewport_safe_inset_top();
    static void reset(); // tests: inactive, nothing saved
};
