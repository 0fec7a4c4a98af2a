// The save folder deleted under a run on the island: the game says once, and truly, that this run saves
// no more and why. The way down the stairs (a level swap with its save) promises no retry that will not
// come, the pause menu's way back to the main menu is not held by a save that can never happen, and a
// new start from the menu goes as well. No save lands where the folder was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

using namespace island_script;

namespace {

// Every toast the player is shown, in order: each panel the toast service puts on screen.
class ToastsShown {
public:
    explicit ToastsShown(SceneTree& tree) {
        _connection = tree.node_added.connect([this](Node* node) {
            auto* panel = dynamic_cast<PanelContainer*>(node);
            if (panel == nullptr) return;
            for (Node* up = panel->get_parent(); up != nullptr; up = up->get_parent()) {
                if (dynamic_cast<GameNotificationHub*>(up) != nullptr) {
                    _texts.push_back(GameNotificationHub::get_toast_text(panel));
                    return;
                }
            }
        });
    }
    ~ToastsShown() { _connection.disconnect(); }
    int count(const char* source) const {
        return int(std::count(_texts.begin(), _texts.end(), LocaleManager::tr(source)));
    }
    std::string all() const {
        std::string out;
        for (const std::string& text : _texts) out += "\n  " + text;
        return out;
    }

private:
    Connection _connection;
    std::vector<std::string> _texts;
};

} // namespace

TEST(SaveFolderLostPlaythrough, TheRunSaysOnceThatItSavesNoMoreAndTheWayBackStaysOpen) {
    write_returning_player_profile(2, false);
    const std::string folder = FileAccess::get_user_root();
    // The folder is made again however the test ends, for the next run's start.
    struct FolderBack {
        std::string path;
        ~FolderBack() { std::filesystem::create_directories(path); }
    } folder_back{folder};
    {
        GameDriver d;
        ASSERT_EQ(d.boot(), "");
        ASSERT_TRUE(enter_island(d));
        ToastsShown toasts(d.tree());
        // The folder goes while the game runs (a clean-up tool, a second copy's installer).
        std::filesystem::remove_all(folder);

        // Down the stairs in the island's clearing: the swap saves on its way, and cannot.
        const auto* stairs = d.find_node<DungeonEntrance>();
        ASSERT_NE(stairs, nullptr) << "no stairs down on the island";
        d.walk_to(stairs->get_global_position(), 4.0, 30.0);
        d.release_all_keys();
        ASSERT_TRUE(d.run_until(
            [&] {
                Game* game = d.find_node<Game>();
                return game != nullptr && game->_is_current_level_dungeon() && d.player() != nullptr;
            },
            30.0))
            << "the stairs did not lead into the dungeon";
        d.seconds(4.0);

        // Back to the main menu by the pause menu, and a new start from there.
        ASSERT_TRUE(leave_to_main_menu(d)) << "the way back was held by a save that cannot happen";
        d.seconds(2.0);
        close_intro_guide(d);
        d.click(d.find_node<MainMenu>()->start_button);
        ASSERT_TRUE(d.run_until([&] { return d.player() != nullptr && d.find_node<Game>() != nullptr; }, 30.0))
            << "the start from the menu did not bring the player onto the island";
        d.seconds(4.0);

        EXPECT_EQ(toasts.count(ProfileStorageManager::MSG_FOLDER_LOST), 1) << "the toasts shown:" << toasts.all();
        EXPECT_EQ(toasts.count(Game::MSG_SAVE_RETRY), 0) << "a retry was promised:" << toasts.all();
        EXPECT_EQ(toasts.count(PlayerManager::MSG_SCENE_CHANGE_CANCELLED), 0) << toasts.all();
        EXPECT_EQ(toasts.count(ProfileStorageManager::MSG_WRITE_FAILED), 0) << toasts.all();
    }
    // The driver's end is the window's close, whose save is refused as well.
    EXPECT_FALSE(std::filesystem::exists(folder + "/player_inventory_save.json"))
        << "a save landed where the folder was";
}
