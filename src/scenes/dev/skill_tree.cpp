/*
 * Shows the skill tree view over a scripted profile. _ready picks a page, writes that page's
 * profile through PlayerManager, has the progression and skill services read it again, and only
 * then builds and opens the view, so the view starts from the scripted figures. After that the
 * keys close or reopen the same view and change the coins.
 */
#include "src/scenes/dev/skill_tree.hpp"

#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/control.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/skill_tree/skill_tree_view.hpp"

QM_REGISTER_SCENE(SkillTreeDevScene::SCENE_PATH, SkillTreeDevScene)

SkillTreeDevScene::SkillTreeDevScene() { set_name("SkillTreeDevScene"); }

Json SkillTreeDevScene::page_ranks(int page) {
    if (page == 2)
        return Json{{"mist_heart", 3},      // full
                    {"mist_body", 12},      // above its maximum of 8
                    {"thorn_skin", 2},      // below what iron_will needs
                    {"iron_will", 3},       // so this one is locked with its ranks
                    {"old_tide_sense", 4}}; // no longer in the catalog
    return Json{{"mist_heart", 3},  {"mist_body", 8},       {"thorn_skin", 4},
                {"mist_breath", 2}, {"blade_awakening", 5}, {"farm_gateway", 1}};
}

// The order matters: the stored profile is loaded before the merge, and the services reload last
// so that they read the new values. Without a PlayerManager nothing is written and no service
// reloads.
void SkillTreeDevScene::apply_profile(int page) {
    PlayerManager* pm = autoload<PlayerManager>();
    if (pm == nullptr) return;
    pm->ensure_persisted_profile_loaded();
    pm->merge_profile_and_save(Json{{PlayerProgression::PROFILE_KEY_PLAYER_LEVEL, PROFILE_LEVEL},
                                    {PlayerProgression::PROFILE_KEY_PLAYER_XP, 0},
                                    {SkillTreeManager::PROFILE_KEY_SKILL_RANKS, page_ranks(page)},
                                    {SkillTreeManager::PROFILE_KEY_SKILL_RESET_COUNT, PROFILE_RESETS}},
                               true);
    // Passes the distance to the target, not the target itself: with 300 coins held it asks for
    // +900, with 5,000 held for -3,800.
    pm->add_coins(PROFILE_COINS - pm->coins);
    if (PlayerProgression* progression = autoload<PlayerProgression>()) progression->reload_from_profile();
    if (SkillTreeManager* skills = autoload<SkillTreeManager>()) skills->reload_from_profile();
}

void SkillTreeDevScene::_ready() {
    // Only the exact text "2" picks the second page; an unset variable or another value gives page
    // 1.
    const int page = OS::get_environment("QUELMOR_DEV_PAGE") == "2" ? 2 : 1;
    apply_profile(page);
    auto* layer = make_child<CanvasLayer>();
    layer->set_name("SkillTreeLayer");
    auto* root = layer->make_child<Control>();
    root->set_name("Root");
    root->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    root->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    GameTheme::apply(root);
    _view = root->make_child<SkillTreeView>();
    _view->open();
    print_line("SkillTreeDevScene: page " + std::to_string(page) + "; Esc closes, O opens, C +500 coins, V -500 coins");
}

void SkillTreeDevScene::_unhandled_input(InputEvent& event) {
    auto* key = dynamic_cast<InputEventKey*>(&event);
    // Releases and key repeats are dropped, so holding C adds its coins once.
    if (key == nullptr || !key->pressed || key->echo || _view == nullptr) return;
    PlayerManager* pm = autoload<PlayerManager>();
    if (key->keycode == Key::ESCAPE) {
        _view->close();
    } else if (key->keycode == Key::O) {
        if (!_view->is_visible()) _view->open();
    } else if (key->keycode == Key::C && pm != nullptr) {
        pm->add_coins(COIN_STEP);
    } else if (key->keycode == Key::V && pm != nullptr) {
        // Caps the spend at what is held, so the last press takes the remainder: 1,200 goes to
        // 700, 200 and then 0.
        pm->try_spend_coins(std::min(COIN_STEP, pm->coins));
    } else {
        return;
    }
    event.set_handled(true);
}
