/*
 * Plays a list of level swaps against the running game. The scene parses the list and the gap,
 * then hands them to a driver node under the root, which survives the scene changes it causes. The
 * driver counts time in _process; when a swap is due it logs it and passes it to _start, which
 * works on the scene that is current at that moment: the menu for start, the game for the rest.
 */
#include "src/scenes/dev/swap_tour.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/scenes/levels/main_scene/level_transition_service.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

QM_REGISTER_SCENE(SwapTourDevScene::SCENE_PATH, SwapTourDevScene)

namespace {

// Lives under the root, beside the current scene, so it outlasts the game scene's way to the menu and back.
class SwapTourDriver : public Node {
    QM_CLASS(SwapTourDriver, Node)
public:
    SwapTourDriver(std::vector<std::string> swaps, double gap, std::string log_path)
        : _swaps(std::move(swaps)), _gap(gap), _log_path(std::move(log_path)) {
        set_name("SwapTourDriver");
        // Keeps the clock and the swaps going while the tree is paused.
        set_process_mode(PROCESS_MODE_ALWAYS);
    }

    void _process(double delta) override {
        _clock += delta;
        SceneTree* tree = get_tree();
        // A scripted run (a swap log asked for) ends a gap after the last swap.
        if (_next >= _swaps.size() && !_log_path.empty() && _clock >= _gap * double(_swaps.size() + 1)) {
            tree->quit();
            return;
        }
        // Times are counted from the driver's start, not from the last swap: with a gap of 4, the
        // first swap is due at 4 s, the second at 8 s, and a scripted run of two quits at 12 s. A
        // swap that starts late doesn't push back the due time of the next.
        if (_next >= _swaps.size() || _clock < _gap * double(_next + 1)) return;
        // The menu's start first turns its carousel to the island's page, a page every 20 frames.
        if (_swaps[_next] == "start")
            if (auto* menu = dynamic_cast<MainMenu*>(tree->get_current_scene());
                menu != nullptr && menu->next_button != nullptr &&
                menu->current_level_mode() != int64_t(MainMenu::CarouselLevelMode::MIST_JUNGLE) &&
                _turns < menu->get_carousel_count()) {
                // _wait starts at 0, so the first press is immediate; later ones let 20 frames
                // pass. _turns ends the search after as many presses as the carousel has pages,
                // and start is then pressed on whatever page shows.
                if (_wait-- > 0) return;
                menu->next_button->pressed.emit();
                ++_turns;
                _wait = 20;
                return;
            }
        _turns = 0;
        _wait = 0;
        // _next moves on before the attempt, so a refused swap is reported once and not tried
        // again.
        const std::string& swap = _swaps[_next++];
        const std::string line = swap + " at frame " + std::to_string(tree->get_process_frames());
        print_line("swap_tour: " + line);
        if (!_log_path.empty())
            if (std::FILE* f = std::fopen(_log_path.c_str(), "a")) {
                // Opening in append mode and closing after each line keeps the lines already
                // written if the run ends early.
                std::fprintf(f, "%s\n", line.c_str());
                std::fclose(f);
            }
        if (!_start(swap, tree->get_current_scene())) print_line("swap_tour: " + swap + " refused here");
    }

private:
    static bool _start(const std::string& swap, Node* scene) {
        if (swap == "start") {
            auto* menu = dynamic_cast<MainMenu*>(scene);
            if (menu == nullptr || menu->start_button == nullptr) return false;
            // A new player's first visit opens the guide over the menu: it is closed first.
            if (Control* guide = menu->get_panel(MainMenu::MenuPanel::GUIDE)) guide->hide();
            menu->start_button->pressed.emit();
            return true;
        }
        auto* game = dynamic_cast<Game*>(scene);
        auto* events = autoload<GameEvents>();
        if (game == nullptr || events == nullptr) return false;
        using E = LevelTransitionService::Entry;
        LevelTransitionService& t = game->transitions();
        // The comma expression returns true whatever the listeners do: it means the request was
        // sent, not that the swap took place.
        if (swap == "menu") return events->return_to_main_menu_requested.emit(), true;
        if (swap == "up") return events->return_to_hub_requested.emit(), true;
        if (swap == "dungeon") return t.begin(E::DUNGEON);
        if (swap == "deeper") return t.begin(E::DEEPER, "", game->current_dungeon_depth + 1);
        if (swap == "hub") return t.begin(E::RETURN_TO_HUB);
        if (swap == "my_island") return t.begin(E::RETURN_TO_MY_ISLAND);
        if (swap == "jungle") return t.begin(E::DEEP_JUNGLE);
        if (swap == "other_world") return t.begin(E::OTHER_WORLD);
        if (swap == "heaven") return t.begin(E::HEAVEN);
        if (swap == "mine") return t.begin(E::MINE, "gold");
        if (swap == "cave") return t.begin(E::CAVE, "mystery");
        return false;
    }

    std::vector<std::string> _swaps;
    double _gap = 4.0;
    std::string _log_path;
    double _clock = 0.0;
    size_t _next = 0;
    int _turns = 0;
    int _wait = 0;
};

} // namespace

SwapTourDevScene::SwapTourDevScene() { set_name("SwapTourDevScene"); }

void SwapTourDevScene::_ready() {
    Game::_ready();
    std::string list = OS::get_environment(SWAPS_ENV);
    if (list.empty()) list = "dungeon,deeper,up,up,menu,start";
    std::vector<std::string> swaps;
    std::stringstream in(list);
    // Empty parts are dropped, so "up,,menu" gives two swaps. Spaces aren't trimmed: " menu"
    // matches no name and is refused.
    for (std::string swap; std::getline(in, swap, ',');)
        if (!swap.empty()) swaps.push_back(swap);
    const std::string gap_text = OS::get_environment(GAP_ENV);
    // atof gives 0 for text that isn't a number, which the lower bound turns into 0.5 s.
    const double gap = gap_text.empty() ? 4.0 : std::max(0.5, std::atof(gap_text.c_str()));
    SceneTree* tree = get_tree();
    // If this scene is entered again, the driver of the first visit is still under the root and
    // goes on with its list; a second one would send swaps of its own in between.
    if (tree == nullptr || tree->get_root()->find_child("SwapTourDriver", false) != nullptr) return;
    // The unique_ptr sits in a shared_ptr so that the lambda can be copied; the deferred call then
    // moves the driver out into the root.
    auto driver = std::make_shared<std::unique_ptr<Node>>(
        std::make_unique<SwapTourDriver>(std::move(swaps), gap, OS::get_environment(LOG_ENV)));
    tree->call_deferred([tree, driver] { tree->get_root()->add_child(std::move(*driver)); });
}
