#include "src/game_boot.hpp"

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/main/launch_options.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/items/rare/peek_eye_service.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/boss_set_effects.hpp"
#include "src/resources/services/equip_affix_effects.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/resources/services/steam_integration.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/entities/enemies/enemy_services_boot.hpp"
#include "src/scenes/entities/pick_up_object/pickup_registry.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"

std::string claim_user_folder() {
    std::string error;
    switch (FileAccess::hold_process_lock(ProfileKeys::USER_FOLDER_LOCK_PATH, &error)) {
    case FileAccess::LockResult::HELD: return "";
    case FileAccess::LockResult::FAILED:
        // A folder that cannot even hold the lock file cannot hold a save either; the store reports that.
        push_warning("GameBoot: the user folder could not be locked (" + error + "); starting without the lock");
        return "";
    case FileAccess::LockResult::BUSY: break;
    }
    // Nothing of the running copy's folder is written: the settings are only read, for the language.
    GameSettings settings;
    settings.load_settings();
    LocaleManager locale;
    locale.set_locale(settings.language);
    return locale.translate_fmt(MSG_GAME_ALREADY_RUNNING, {FileAccess::get_user_root()});
}

std::string game_boot(SceneTree& tree, const LaunchOptions& options) {
    // A second copy on the same folder would write its progress over the first one's.
    if (std::string running = claim_user_folder(); !running.empty()) return running;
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
    // The desktop Steam service holds the profile's cloud copy, so it stands before the player manager.
    PlayerServicesOptions player_options;
    player_options.make_steam_service = [] { return std::unique_ptr<Node>(std::make_unique<SteamIntegration>()); };
    register_player_services(root, player_options);
    // The list of live world pickups (area effects gather from it; it caps their number).
    add_autoload<PickupRegistry>(root);
    // The worn gear's boss-set bonus and the legendary armour affixes in combat.
    add_autoload<BossSetEffects>(root);
    add_autoload<EquipAffixEffects>(root);
    // The peek eye's answer to the player manager: whether the scene holds a monster to look at.
    add_autoload<PeekEyeService>(root);
    // The weapon affixes' procs, their damage over time and the staff split pools.
    add_autoload<WeaponAffixEffects>(root);
    // The enemies' boss drop pity, corpse cap and festival drops.
    register_enemy_services(root);
    // The quest service's change notice (a rescue raises it; the rescued characters follow it).
    add_autoload<QuestManager>(root);
    if (auto* store = autoload<ProfileStorageManager>()) {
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

void game_shutdown(SceneTree& /*tree*/) {
    // Closing the window (or reaching the frame limit) saves synchronously before the tree goes away.
    if (auto* store = autoload<ProfileStorageManager>()) store->notify_window_close_requested();
}
