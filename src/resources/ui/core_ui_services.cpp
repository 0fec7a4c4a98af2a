/*
 * Adds four global services under the given root, one after another; the order of the calls is the
 * order of start-up, and a null root adds nothing.
 */
#include "src/resources/ui/core_ui_services.hpp"

#include <memory>

#include "engine/scene/autoload.hpp"
#include "engine/scene/node.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/ui/screen_stack.hpp"

void register_core_ui_services(Node* root) {
    if (!root) return;
    add_autoload<ScreenStack>(root);
    add_autoload<GameSettings>(root);
    add_autoload<AudioManager>(root);
    add_autoload<GameNotificationHub>(root);
}
