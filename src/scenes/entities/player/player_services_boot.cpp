#include "src/scenes/entities/player/player_services_boot.hpp"

#include <string>

#include "engine/core/log.hpp"
#include "engine/scene/node.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {

Node* add_unless_present(Node* root, std::unique_ptr<Node> node) {
    if (!node) return nullptr;
    if (Node* existing = root->find_child(node->get_name(), false)) return existing;
    return root->add_child(std::move(node));
}

} // namespace

void register_player_services(Node* root, const PlayerServicesOptions& options) {
    if (root == nullptr) return;
    // Saved slots are repaired while the profile loads, so the repairer is in place before the first load.
    ItemPersistence::install_profile_repairer();

    auto* store = dynamic_cast<ProfileStorageManager*>(add_unless_present(root, std::make_unique<ProfileStorageManager>()));
    if (options.make_steam_service) {
        Node* steam = add_unless_present(root, options.make_steam_service());
        if (steam != nullptr && steam->get_name() != ProfileServiceNames::STEAM) {
            push_warning("PlayerServices: the Steam service is named '" + steam->get_name() + "', the profile store looks for '" +
                         ProfileServiceNames::STEAM + "'");
        }
    }
    add_unless_present(root, std::make_unique<PlayerManager>());
    if (store != nullptr) {
        store->set_toast_handler([](const std::string& text) {
            if (PlayerManager* manager = PlayerManager::get_singleton()) manager->_notify_save_warning(text);
        });
    }
    if (options.add_container_service) add_unless_present(root, std::make_unique<InventoryContainerManager>());
    for (const PlayerServicesOptions::Factory& make : options.make_profile_readers) {
        if (make) add_unless_present(root, make());
    }
}
