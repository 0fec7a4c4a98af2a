/*
 * Answers from the overrides where they are set and from DisplaySettings otherwise. The state is
 * shared by all callers and lasts until `reset` or the next `set_overrides`, where an empty value
 * brings the real one back.
 */
#include "engine/main/display_screen.hpp"

#include "engine/core/os.hpp"
#include "engine/main/display_settings.hpp"

namespace {
std::optional<Vector2i> g_screen_size;
std::optional<Rect2i> g_safe_area;
DisplayScreen::Orientation g_orientation = DisplayScreen::Orientation::LANDSCAPE;
} // namespace

Vector2i DisplayScreen::get_screen_size() {
    if (g_screen_size) return *g_screen_size;
    return DisplaySettings::get_current_screen_rect().size;
}

Rect2i DisplayScreen::get_safe_area() {
    if (g_safe_area) return *g_safe_area;
    // Follows an overridden size too: 800x600 alone gives a safe area of 800x600 at the origin.
    return Rect2i(Vector2i(0, 0), get_screen_size());
}

bool DisplayScreen::can_set_orientation() { return OS::is_phone(); }

void DisplayScreen::set_orientation(Orientation orientation) {
    // Off a phone the stored orientation stays as it was.
    if (can_set_orientation()) g_orientation = orientation;
}

DisplayScreen::Orientation DisplayScreen::get_orientation() { return g_orientation; }

void DisplayScreen::set_overrides(std::optional<Vector2i> screen_size, std::optional<Rect2i> safe_area) {
    g_screen_size = screen_size;
    g_safe_area = safe_area;
}

void DisplayScreen::reset() {
    g_screen_size.reset();
    g_safe_area.reset();
    g_orientation = Orientation::LANDSCAPE;
}
