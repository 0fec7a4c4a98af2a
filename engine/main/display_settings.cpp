/*
 * Keeps one recorded state and, where a window exists, passes each change on to SDL right after
 * recording it, so the same calls work headless. Window sizes are normally fitted to the usable
 * screen before they are recorded. `requests` counts mode, border, size and position changes, but
 * not the frame cap.
 */
#include "engine/main/display_settings.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace {
DisplaySettings::State g_state;
SDL_Window* g_window = nullptr;

// Shutting down SDL's video destroys its windows, so a pointer kept beyond that is forgotten here
// before it can be used.
SDL_Window* window() {
    if (g_window && SDL_WasInit(SDL_INIT_VIDEO) == 0) g_window = nullptr;
    return g_window;
}
} // namespace

void DisplaySettings::set_window(SDL_Window* w) { g_window = w; }

bool DisplaySettings::has_window() { return window() != nullptr; }

Rect2i DisplaySettings::get_current_screen_rect() {
    if (SDL_Window* w = window()) {
        int index = SDL_GetWindowDisplayIndex(w);
        SDL_Rect r;
        if (index >= 0 && SDL_GetDisplayBounds(index, &r) == 0) return Rect2i(r.x, r.y, r.w, r.h);
    }
    return Rect2i(0, 0, 1920, 1080);
}

Rect2i DisplaySettings::get_usable_screen_rect() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_Window* w = window();
        const int index = w ? SDL_GetWindowDisplayIndex(w) : 0;
        SDL_Rect r;
        if (index >= 0 && SDL_GetDisplayUsableBounds(index, &r) == 0 && r.w > 0 && r.h > 0)
            return Rect2i(r.x, r.y, r.w, r.h);
    }
    return g_state.usable_screen;
}

void DisplaySettings::set_headless_usable_screen(Rect2i area) { g_state.usable_screen = area; }

Vector2i DisplaySettings::fit_size(Vector2i wanted, Vector2i area) {
    if (wanted.x < 1 || wanted.y < 1 || area.x < 1 || area.y < 1) return wanted;
    if (wanted.x <= area.x && wanted.y <= area.y) return wanted;
    // The tighter axis sets the scale: 1500x900 in 1200x800 takes 0.8, not 0.89, and becomes
    // 1200x720. The lower clamp matters for thin shapes: 4000x1 in 1000x1000 would otherwise round
    // down to a height of 0.
    const double scale = std::min(double(area.x) / wanted.x, double(area.y) / wanted.y);
    return {std::clamp(int(std::floor(wanted.x * scale)), 1, area.x),
            std::clamp(int(std::floor(wanted.y * scale)), 1, area.y)};
}

void DisplaySettings::set_mode(Mode mode) {
    g_state.mode = mode;
    ++g_state.requests;
    if (SDL_Window* w = window())
        SDL_SetWindowFullscreen(w, mode == Mode::EXCLUSIVE_FULLSCREEN ? SDL_WINDOW_FULLSCREEN : 0);
}

void DisplaySettings::set_borderless(bool borderless) {
    g_state.borderless = borderless;
    ++g_state.requests;
    if (SDL_Window* w = window()) SDL_SetWindowBordered(w, borderless ? SDL_FALSE : SDL_TRUE);
}

// 1500x900 in a 1920x1080 area at the origin lands at (210, 90).
Vector2i DisplaySettings::centred_in(Rect2i area, Vector2i size) {
    return {area.position.x + (area.size.x - size.x) / 2, area.position.y + (area.size.y - size.y) / 2};
}

Vector2i DisplaySettings::set_window_size(Vector2i size, bool fit) {
    // An empty size changes nothing and is not counted as a request.
    if (size.x < 1 || size.y < 1) return get_window_size();
    const Vector2i fitted = fit ? fit_size(size, get_usable_screen_rect().size) : size;
    g_state.size = fitted;
    ++g_state.requests;
    if (SDL_Window* w = window()) SDL_SetWindowSize(w, fitted.x, fitted.y);
    return fitted;
}

void DisplaySettings::set_window_position(Vector2i position) {
    g_state.position = position;
    g_state.position_set = true;
    ++g_state.requests;
    if (SDL_Window* w = window()) SDL_SetWindowPosition(w, position.x, position.y);
}

Vector2i DisplaySettings::get_window_size() {
    // A live window may have been resized since the last request, so SDL's answer goes before the
    // recorded size.
    if (SDL_Window* w = window()) {
        int x = 0, y = 0;
        SDL_GetWindowSize(w, &x, &y);
        return {x, y};
    }
    return g_state.size;
}

void DisplaySettings::set_max_fps(int fps) { g_state.max_fps = fps > 0 ? fps : 0; }

int DisplaySettings::get_max_fps() { return g_state.max_fps; }

const DisplaySettings::State& DisplaySettings::get_state() { return g_state; }

// `g_window` lies outside State, so the window stays known after a reset.
void DisplaySettings::reset() { g_state = State(); }
