#include "src/scripts/portrait_screen.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/os.hpp"
#include "engine/main/display_screen.hpp"
#include "engine/main/display_settings.hpp"
#include "engine/render/viewport.hpp"

namespace {
bool g_active = false;
Vector2i g_saved_window{0, 0};
Vector2i g_saved_view{0, 0};
} // namespace

void PortraitScreen::enter_portrait() {
    if (g_active) return;
    g_saved_window = DisplaySettings::get_window_size();
    g_saved_view = Viewport::main().get_size_i();
    const float s = float(g_saved_window.x) / float(LANDSCAPE_VIEWPORT.x);
    Viewport::main().set_size(PORTRAIT_VIEWPORT);
    // A phone turns its screen and its window with it. A desktop window stays as it is: a portrait window
    // of that scale is taller than the screen (844 x 1625 from 1500 x 900), so it would shrink and sit in
    // a corner; the view is drawn in the middle of the landscape window instead, scaled to its height.
    if (OS::is_phone())
        DisplaySettings::set_window_size(Vector2i(int(std::lround(float(PORTRAIT_VIEWPORT.x) * s)),
                                                  int(std::lround(float(PORTRAIT_VIEWPORT.y) * s))));
    DisplayScreen::set_orientation(DisplayScreen::Orientation::PORTRAIT);
    g_active = true;
}

void PortraitScreen::exit_portrait() {
    if (!g_active) return;
    const bool saved = g_saved_window.x > 0 && g_saved_window.y > 0;
    Viewport::main().set_size(g_saved_view.x > 0 && g_saved_view.y > 0 ? g_saved_view : LANDSCAPE_VIEWPORT);
    if (OS::is_phone()) DisplaySettings::set_window_size(saved ? g_saved_window : DEFAULT_WINDOW);
    DisplayScreen::set_orientation(DisplayScreen::Orientation::SENSOR_LANDSCAPE);
    g_active = false;
}

bool PortraitScreen::is_active() { return g_active; }

float PortraitScreen::get_viewport_safe_inset_top() {
    if (!g_active) return 0.0f;
    const Vector2i screen = DisplayScreen::get_screen_size();
    const Vector2i view = Viewport::main().get_size_i();
    const float view_height = float(view.y > 0 ? view.y : DisplaySettings::get_window_size().y);
    if (screen.y <= 0 || view_height <= 0) return 0.0f;
    const float top = float(std::max(0, DisplayScreen::get_safe_area().position.y));
    return top / float(screen.y) * view_height;
}

void PortraitScreen::reset() {
    g_active = false;
    g_saved_window = {0, 0};
    g_saved_view = {0, 0};
}
