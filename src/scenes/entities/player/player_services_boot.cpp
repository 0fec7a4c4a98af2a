#include "src/scenes/entities/player/player_services_boot.hpp"

#include <string>

#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/node.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/forge/forge_session_store.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

void register_player_services(Node* root, const PlayerServicesOptions& options) {
    if (root == nullptr) return;
    // Saved slots are repaired while the profile loads, so the repairer is in place before the first load.
    ItemPersistence::install_profile_repairer();
    // A cloud profile loses the backpack copy of an item that its running reforge session holds.
    ForgeSessionStore::install_cloud_import_preparer();

    ProfileStorageManager* store = add_autoload<ProfileStorageManager>(root);
    if (options.make_steam_service) {
        Node* steam = add_autoload_node(root, options.make_steam_service());
        if (steam != nullptr && steam->get_name() != ProfileServiceNames::STEAM) {
            push_warning("PlayerServices: the Steam service is named '" + steam->get_name() +
                         "', the profile store looks for '" + ProfileServiceNames::STEAM + "'");
        }
    }
    add_autoload<PlayerManager>(root);
    if (store != nullptr) {
        store->set_toast_handler([](const std::string& text) {
            if (PlayerManager* manager = autoload<PlayerManager>()) manager->_notify_save_warning(text);
        });
    }
    if (options.add_container_service) add_autoload<InventoryContainerManager>(root);
    for (const PlayerServicesOptions::Factory& make : options.make_profile_readers) {
        if (make) add_autoload_node(root, make());
    }
}
