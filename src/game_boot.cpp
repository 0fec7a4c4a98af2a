#include "src/game_boot.hpp"

#include "engine/core/file_safety.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/input/input.hpp"
#include "engine/main/launch_options.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "platform/adverts/advert_services.hpp"
#include "src/resources/butchery/butchery_queue_manager.hpp"
#include "src/resources/cooking/cooking_manager.hpp"
#include "src/resources/dungeon/dungeon_loot_service.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/items/game_item_kinds.hpp"
#include "src/resources/items/rare/peek_eye_service.hpp"
#include "src/resources/pets/pet_manager.hpp"
#include "src/resources/placement/heaven_building_manager.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/raid/raid_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/achievement_manager.hpp"
#include "src/resources/services/ad_milestone_manager.hpp"
#include "src/resources/services/boss_set_effects.hpp"
#include "src/resources/services/daily_ad_manager.hpp"
#include "src/resources/services/equip_affix_effects.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/resources/services/steam_integration.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/resources/workbench/workbench_manager.hpp"
#include "src/scenes/entities/enemies/enemy_player_clone/raid_lord_clone_summoner.hpp"
#include "src/scenes/entities/enemies/enemy_services_boot.hpp"
#include "src/scenes/entities/npc/blacksmith_shop_data.hpp"
#include "src/scenes/entities/pick_up_object/pickup_registry.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"

std::string claim_user_folder() {
    // The folder's own lock holds whatever is deleted inside it; the lock file keeps an older build that
    // only knows the file from starting beside this one.
    bool busy = false;
    for (const bool folder : {true, false}) {
        std::string error;
        const FileAccess::LockResult result =
            folder ? FileSafety::hold_folder_lock("user://", &error)
                   : FileAccess::hold_process_lock(ProfileKeys::USER_FOLDER_LOCK_PATH, &error);
        if (result == FileAccess::LockResult::BUSY) {
            busy = true;
            break;
        }
        if (result == FileAccess::LockResult::FAILED) {
            // A folder that cannot even hold the lock cannot hold a save either; the store reports that.
            push_warning("GameBoot: the user folder could not be locked (" + error + "); starting without the lock");
        }
    }
    if (!busy) return "";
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
    // The phone profile's touch controls (the joystick and the fighting and panel buttons) take only
    // fingers: there the held left mouse button is also finger 0, so a desktop that runs the profile plays
    // them by the mouse as a finger would. A finger's own taps come with their pointer presses as before.
    if (OS::is_phone()) Input::get_singleton().set_emulate_touch_from_mouse(true);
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
    // What the item display and tooltip say of fish, bait and fishing rods.
    GameItemKinds::install();
    // The worn gear's boss-set bonus and the legendary armour affixes in combat.
    add_autoload<BossSetEffects>(root);
    add_autoload<EquipAffixEffects>(root);
    // The peek eye's answer to the player manager: whether the scene holds a monster to look at.
    add_autoload<PeekEyeService>(root);
    // The weapon affixes' procs, their damage over time and the staff split pools.
    add_autoload<WeaponAffixEffects>(root);
    // The enemies' boss drop pity, corpse cap and festival drops.
    register_enemy_services(root);
    // The dungeon's loot rules: exclusive drops by kind, special drops by depth, gift codes' affixed gear.
    add_autoload<DungeonLootService>(root);
    // Level and XP of the runs, then the skill tree that turns levels into points and bonuses.
    add_autoload<PlayerProgression>(root);
    add_autoload<SkillTreeManager>(root);
    // The quest service (the characters ask it what to say; a rescue raises its change notice), then the
    // achievements, which hear its turn-ins and the event bus's enemy deaths.
    add_autoload<QuestManager>(root);
    add_autoload<AchievementManager>(root);
    // The island-lord challenge (in memory only) and the lords' staffs' summoner.
    add_autoload<RaidManager>(root);
    add_autoload<RaidLordCloneSummoner>(root);
    // The blacksmith's stock is built fresh from its packaged template at every shop rebuild.
    BlacksmithShopData::install();
    // The farm: its clock, record and actions; it loads its slice of the profile at the end of the first frame.
    add_autoload<FarmManager>(root);
    // The pets: the collection (read at the end of the first frame), their bonuses and the followers.
    add_autoload<PetManager>(root);
    // The workbench: its upgrade tiers and craft counts, the farm's speed multipliers and the planting box
    // capacity; it loads its slice at the end of the first frame.
    add_autoload<WorkbenchManager>(root);
    // The placed objects' records (read at the end of the first frame) and the heaven buildings' levels.
    add_autoload<PlacedObjectManager>(root);
    add_autoload<HeavenBuildingManager>(root);
    // The cooking level; it loads its record at the end of the first frame.
    add_autoload<CookingManager>(root);
    // The butchery queue runs wherever the game runs, also while the tree is paused.
    add_autoload<ButcheryQueueManager>(root);
    // The daily advert rewards and their lifetime milestones. On the phone profile of a desktop build the
    // advert SDK's stand-in serves them (every advert is watched to its end after two seconds).
    if (OS::get_name() == "Android" && !dynamic_cast<FakeAdvertServices*>(AdvertServices::get().get()))
        AdvertServices::set(std::make_shared<DesktopAdvertServices>());
    add_autoload<DailyAdManager>(root);
    add_autoload<AdMilestoneManager>(root);
    if (auto* store = autoload<ProfileStorageManager>()) {
        // A phone sent to the background saves at once (it may never come back). Closing the window saves
        // in game_shutdown, after the last frame.
        Input::get_singleton().app_paused.connect([store] { store->notify_application_backgrounded(); }, store);
    }

    // A save that is there but that the system would not hand over (no right to it, too many open files,
    // an I/O error) is neither taken for a damaged one nor written over: the game does not start on it.
    // A save written by a newer game is never loaded or written over: the game does not start on it either.
    if (auto* store = autoload<ProfileStorageManager>()) {
        if (const std::string unreadable = store->save_read_failure_message(); !unreadable.empty()) return unreadable;
        if (const std::string newer = store->newer_save_message(); !newer.empty()) return newer;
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
