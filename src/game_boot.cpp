#include "src/game_boot.hpp"

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/main/launch_options.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/entities/enemies/enemy_services_boot.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"

std::string game_boot(SceneTree& tree, const LaunchOptions& options) {
    Node* root = tree.get_root();
    // The phone's back key and the system's go-back request are the game's to handle, never a quit.
    Input::get_singleton().set_quit_on_go_back(false);
    // Global services, in their fixed order: translation, the event bus and the profile store first, so
    // everything after them can read the profile and register its providers.
    register_profile_services(root);
    // Settings (hands the saved language to the translator), audio and toasts.
    register_core_ui_services(root);
    // The player manager registers its write hooks with the store before anything reads the profile; the
    // container service follows it.
    register_player_services(root);
    // The enemies' boss drop pity and corpse cap.
    register_enemy_services(root);
    if (auto* store = dynamic_cast<ProfileStorageManager*>(root->get_node_or_null("ProfileStorageManager"))) {
        // A phone sent to the background saves at once (it may never come back). Closing the window saves
        // in game_shutdown, after the last frame.
        Input::get_singleton().app_paused.connect([store] { store->notify_application_backgrounded(); }, store);
    }

    const std::string first = options.scene.empty() ? std::string(GAME_FIRST_SCENE) : options.scene;
    std::string error;
    std::unique_ptr<Node> scene = SceneRegistry::instantiate(first, &error);
    if (!scene) return error;
    Node* added = root->add_child(std::move(scene));
    tree.set_current_scene(added);
    return "";
}

void game_shutdown(SceneTree& tree) {
    // Closing the window (or reaching the frame limit) saves synchronously before the tree goes away.
    if (auto* store = dynamic_cast<ProfileStorageManager*>(tree.get_root()->get_node_or_null("ProfileStorageManager")))
        store->notify_window_close_requested();
}
