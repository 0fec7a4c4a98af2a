#pragma once
// What the toasts say: the texts of the toasts on screen and of those waiting to show, as a player reads
// them (translated); every text seen while a tree runs; and the toasts on screen that reach out of the view.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/container.hpp"
#include "src/resources/services/game_notification_hub.hpp"

namespace test_toasts {

// The texts on screen first, then those waiting; none without a hub.
inline std::vector<std::string> texts(const GameNotificationHub* hub) {
    std::vector<std::string> out;
    if (hub == nullptr) return out;
    for (PanelContainer* panel : hub->get_active_toasts()) out.push_back(GameNotificationHub::get_toast_text(panel));
    for (const auto& pending : hub->get_pending()) out.push_back(pending.text);
    return out;
}

// The same for the game's own hub.
inline std::vector<std::string> texts() { return texts(autoload<GameNotificationHub>()); }

// `tree` run frame by frame (each of `dt`) while `going` holds, `max_frames` frames at most: every text of
// the game's hub on screen or waiting after any of those frames, once each (a toast shows for a few
// seconds only, so a text read at the end alone would miss the early ones).
inline std::set<std::string> seen_while(SceneTree& tree, const std::function<bool()>& going, int max_frames,
                                        double dt) {
    std::set<std::string> seen;
    for (int i = 0; i < max_frames && going(); ++i) {
        tree.step(1, dt);
        for (std::string& text : texts()) seen.insert(std::move(text));
    }
    return seen;
}

// The texts one a line, for a failure's message.
inline std::string lines(const std::set<std::string>& texts) {
    std::string out;
    for (const std::string& text : texts) out += text + "\n";
    return out;
}

// The toasts on screen that do not lie whole inside the view, each with its text and where it stands;
// "" when every one does.
inline std::string outside_view(const GameNotificationHub* hub) {
    std::string out;
    if (hub == nullptr) return out;
    const Rect2 view = Viewport::main().get_visible_rect();
    for (PanelContainer* toast : hub->get_active_toasts()) {
        const Rect2 r = toast->get_global_rect();
        if (!view.encloses(r))
            out += GameNotificationHub::get_toast_text(toast) + " at " + std::to_string(r.position.x) + "," +
                   std::to_string(r.position.y) + " to " + std::to_string(r.end().x) + "," + std::to_string(r.end().y) +
                   "; ";
    }
    return out;
}

} // namespace test_toasts
