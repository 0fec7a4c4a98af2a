#pragma once
// The running game for a benchmark: a temporary user folder holding a short profile, the game's own
// start-up into a scene tree with the game scene as its first scene, and the player kept standing
// (a benchmark measures frames, not a death menu).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/time.hpp"
#include "engine/main/launch_options.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "src/components/health_component.hpp"
#include "src/game_boot.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_panel.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

namespace bench_game {

// A temporary folder made for one run and removed with everything in it when the run ends; `path` is
// empty when it could not be made (the run then stops with an error, never falling back to another
// folder that it would delete afterwards).
struct TempFolder {
    std::string path;
    TempFolder() {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) return;
        std::string templ = (base / "quelmor-bench-XXXXXX").string();
        if (mkdtemp(templ.data()) != nullptr) path = templ;
    }
    ~TempFolder() {
        if (path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    bool ok() const { return !path.empty(); }
};

// Finds the first node of type T at or below `node`.
template <class T>
T* find_below(Node* node) {
    if (auto* t = dynamic_cast<T*>(node)) return t;
    for (Node* child : node->get_children())
        if (T* t = find_below<T>(child)) return t;
    return nullptr;
}

// The profile of the fifth night of the island written in the user folder `dir`, which stays the user root.
inline void write_boss_night_profile(const std::string& dir) {
    FileAccess::set_user_root(dir);
    using K = ProfileKeys;
    const Json profile = {
        {K::VERSION, K::SAVE_VERSION},
        {K::COINS, 300},
        {K::STARTER_SWORD_GRANTED, true},
        {K::CURRENT_ISLAND_DAY, 5},
        {K::CURRENT_ISLAND_IS_NIGHT, true},
        {K::INVENTORY_SLOTS, Json::array({Json{{"item_path", PlayerManager::STARTER_LONG_SWORD}, {"quantity", 1}}})},
    };
    FileAccess::write_text(K::SAVE_PATH, JsonUtil::stringify(profile));
}

inline size_t count_nodes(Node* node) {
    size_t n = 1;
    for (Node* child : node->get_children()) n += count_nodes(child);
    return n;
}

struct Session {
    // The folder is the first member, so it is removed last: the tree's own teardown still saves into
    // it. The user root goes back to what it was once the tree is gone, so nothing later writes there.
    struct UserRootBack {
        std::string root = FileAccess::get_user_root();
        ~UserRootBack() { FileAccess::set_user_root(root); }
    };
    TempFolder folder;
    UserRootBack user_root_back;
    SceneTree tree;
    Game* game = nullptr;
    std::string error;

    // `profile` is written as the user folder's save before the game starts (none: a new player's).
    explicit Session(const Json& profile = default_profile()) {
        Time::use_virtual_clock(true);
        Viewport::main().reset();
        if (!folder.ok()) {
            error = "no temporary user folder could be made";
            return;
        }
        FileAccess::set_user_root(folder.path);
        if (!profile.is_null()) FileAccess::write_text(ProfileKeys::SAVE_PATH, JsonUtil::stringify(profile));
        LaunchOptions options;
        options.headless = true;
        options.scene = Game::SCENE_PATH;
        if (std::string why = game_boot(tree, options); !why.empty()) {
            error = "the game did not start: " + why;
            return;
        }
        for (int i = 0; i < 600 && (game == nullptr || game->get_player() == nullptr); ++i) {
            tree.step(1);
            if (game == nullptr) game = find_below<Game>(tree.get_root());
        }
        if (game == nullptr || game->get_player() == nullptr) {
            error = "the game scene brought no player into its first level";
            return;
        }
        tree.advance(1.0);
        keep_player_standing();
    }
    ~Session() {
        if (folder.ok() && error.empty()) game_shutdown(tree);
        Time::use_virtual_clock(false);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // A player who has played a while: the starter sword, coins, the first rescue done.
    static Json default_profile() {
        using K = ProfileKeys;
        return Json{
            {K::VERSION, K::SAVE_VERSION},
            {K::COINS, 5000},
            {K::STARTER_SWORD_GRANTED, true},
            {K::INVENTORY_SLOTS,
             Json::array({Json{{"item_path", PlayerManager::STARTER_LONG_SWORD}, {"quantity", 1}}})},
        };
    }

    // Leaves the game scene for the main menu and starts a new run with its start button (the carousel's
    // page as the menu shows it); answers whether the new run's player stands in its first level.
    bool restart_from_menu() {
        if (game == nullptr) return false;
        game->_back_main_menu();
        game = nullptr;
        MainMenu* menu = nullptr;
        for (int i = 0; i < 1200 && (menu == nullptr || find_below<Game>(tree.get_root()) != nullptr); ++i) {
            tree.step(1);
            menu = find_below<MainMenu>(tree.get_root());
        }
        if (menu == nullptr || menu->start_button == nullptr) return false;
        tree.advance(0.5);
        // The gameplay guide opens over the menu for a player who has not read it yet.
        if (GameplayGuidePanel* guide = menu->get_guide_panel(); guide != nullptr && guide->is_visible()) {
            guide->close_button->pressed.emit();
            tree.step(5);
        }
        menu->start_button->pressed.emit();
        for (int i = 0; i < 3000 && (game == nullptr || game->get_player() == nullptr); ++i) {
            tree.step(1);
            if (game == nullptr) game = find_below<Game>(tree.get_root());
        }
        if (game == nullptr || game->get_player() == nullptr) return false;
        tree.advance(1.0);
        keep_player_standing();
        return true;
    }

    // Whether the game runs; otherwise the benchmark stops with the reason.
    bool ready(benchmark::State& state) const {
        if (error.empty()) return true;
        state.SkipWithError(error.c_str());
        return false;
    }

    // The current player's health held far above anything a night or a floor deals.
    void keep_player_standing() const {
        PlayerBody* player = game != nullptr ? game->get_player() : nullptr;
        if (player == nullptr) return;
        for (Node* child : player->get_children())
            if (auto* health = dynamic_cast<HealthComponent*>(child)) {
                health->set_max_health(1000000000);
                health->set_current_health(1000000000);
            }
    }
};

} // namespace bench_game
