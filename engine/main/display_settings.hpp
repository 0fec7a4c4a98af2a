#pragma once
// The desktop window's mode, size and place, and the frame-rate cap, as the game's settings ask for them.
// With a window (the SDL backend) the requests go to it at once; without one (headless runs, tests) they
// are only recorded, so what was asked for can still be read back.
//
// The main loop reads get_max_fps() to cap its frames (0: no cap).

#include <cstdint>

#include "engine/core/math.hpp"

struct SDL_Window;

class DisplaySettings {
public:
    enum class Mode { WINDOWED, EXCLUSIVE_FULLSCREEN };

    struct State {
        Mode mode = Mode::WINDOWED;
        bool borderless = false;
        Vector2i size{1500, 900};
        Vector2i position{0, 0};
        bool position_set = false;
        int max_fps = 0;
        int requests = 0; // how many window changes were asked for
        // The display's usable area (without task bars) when there is no display to ask (headless, tests).
        Rect2i usable_screen{0, 0, 1920, 1080};
    };

    // The window backend names its window; null forgets it.
    static void set_window(SDL_Window* window);
    static bool has_window();

    // The screen that holds the window, in desktop pixels (1920x1080 at the origin without a window).
    static Rect2i get_current_screen_rect();
    // The part of that screen a window may cover (without task bars and docks); before the window
    // exists, the first display's; without a display, the recorded usable area.
    static Rect2i get_usable_screen_rect();
    static void set_headless_usable_screen(Rect2i area); // tests: the usable area without a display
    // `wanted` shrunk, aspect kept, until it fits `area`; a size that fits is returned as it is.
    static Vector2i fit_size(Vector2i wanted, Vector2i area);

    static void set_mode(Mode mode);
    static void set_borderless(bool borderless);
    // A window never opens larger than the usable area: a size that does not fit is shrunk to it
    // (aspect kept), unless `fit` is off (a borderless window covering the whole screen). Returns the
    // size the window was given.
    static Vector2i set_window_size(Vector2i size, bool fit = true);
    // Where a window of `size` sits centred in `area`.
    static Vector2i centred_in(Rect2i area, Vector2i size);
    static void set_window_position(Vector2i position);
    static Vector2i get_window_size();

    static void set_max_fps(int fps); // 0 or less: no cap
    static int get_max_fps();

    static const State& get_state();
    static void reset(); // tests
};
