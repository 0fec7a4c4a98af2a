#pragma once
// Turns SDL events into the engine's input events and window notices. The window backend owns one,
// passes every polled event to `handle` and tells it how window pixels map to view coordinates.

#include <SDL_events.h>

#include <map>

#include "engine/core/math.hpp"

class SdlInputTranslator {
public:
    SdlInputTranslator();
    ~SdlInputTranslator();

    // Window pixels to view coordinates (the stretch of the logical view into the window).
    void set_window_to_view(const Transform2D& xform) { _to_view = xform; }
    const Transform2D& get_window_to_view() const { return _to_view; }
    // Window size in pixels, for touch coordinates (SDL gives them as fractions of the window).
    void set_window_size(Vector2i size) { _window_size = size; }

    // Handles one event: input goes to Input::parse_input_event, window changes to its notify_
    // functions. Answers true when the event was a close request.
    bool handle(const SDL_Event& event);

private:
    struct Track {
        Vector2 last;
        Vector2 velocity;
        uint64_t last_usec = 0;
    };
    Vector2 _velocity(Track& t, Vector2 pos);
    int _finger_index(int64_t finger_id, bool create);

    Transform2D _to_view;
    Vector2i _window_size{1, 1};
    Track _mouse;
    std::map<int64_t, int> _fingers; // SDL finger id -> our index (lowest free)
    std::map<int, Track> _finger_tracks;
    Vector2 _last_mouse_view;
};
