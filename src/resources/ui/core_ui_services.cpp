#include "src/resources/ui/core_ui_services.hpp"

#include <memory>

#include "engine/scene/node.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/ui/screen_stack.hpp"

void register_core_ui_services(Node* root) {
    if (!root) return;
    if (!root->get_node_or_null(ScreenStack::NODE_NAME)) root->add_child(std::make_unique<ScreenStack>());
    if (!root->get_node_or_null(GameSettings::NODE_NAME)) root->add_child(std::make_unique<GameSettings>());
    if (!root->get_node_or_null(AudioManager::NODE_NAME)) root->add_child(std::make_unique<AudioManager>());
    if (!root->get_node_or_null(GameNotificationHub::NODE_NAME)) root->add_child(std::make_unique<GameNotificationHub>());
}
