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
    };

    // The window backend names its window; null forgets it.
    static void set_window(SDL_Window* window);
    static bool has_window();

    // The screen that holds the window, in desktop pixels (1920x1080 at the origin without a window).
    static Rect2i get_current_screen_rect();

    static void set_mode(Mode mode);
    static void set_borderless(bool borderless);
    static void set_window_size(Vector2i size);
    static void set_window_position(Vector2i position);
    static Vector2i get_window_size();

    static void set_max_fps(int fps); // 0 or less: no cap
    static int get_max_fps();

    static const State& get_state();
    static void reset(); // tests
};
