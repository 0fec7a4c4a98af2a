/*
 * Builds a scene tree with its services for each test and takes it down afterwards, so that tests
 * do not share it. The fixture keeps borrowed pointers to the services, valid only until the tree
 * is reset. Scripted values are written through the player manager, after which progression and
 * skills reload from the profile. Input helpers push events into the tree instead of calling
 * controls directly, and the second fixture adds the screen on top of the first.
 */
#pragma once
// A scene tree with the profile, interface and player services, progression and the skill tree service
// over a fresh user folder, with helpers to script the profile (level, ranks, resets, coins) and to give
// the pointer and touch events a player gives.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/json.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input_events.hpp"
#include "engine/input/input_map.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/control.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"
#include "src/scenes/ui/skill_tree/skill_tree_view.hpp"

namespace skill_tree_test {

class SkillWorld : public ::testing::Test {
protected:
    // Declared before the tree, so it is constructed before the services start and destroyed after
    // them.
    ScopedUserDir user;
    std::unique_ptr<SceneTree> tree;
    PlayerProgression* progression = nullptr;
    SkillTreeManager* skills = nullptr;
    PlayerManager* wallet = nullptr;

    void SetUp() override {
        // This switch lies outside the fixture, so TearDown has to turn it back.
        Time::use_virtual_clock(true);
        InputMap::get_singleton().load_defaults();
        tree = std::make_unique<SceneTree>();
        Node* root = tree->get_root();
        register_profile_services(root);
        register_core_ui_services(root);
        register_player_services(root);
        progression = add_autoload<PlayerProgression>(root);
        skills = add_autoload<SkillTreeManager>(root);
        // Looked up, not added: the register calls above have to put it in the tree first.
        wallet = autoload<PlayerManager>();
    }
    void TearDown() override {
        tree.reset();
        Time::use_virtual_clock(false);
    }

    // Level, ranks by id, resets made and coins, as a saved profile would hold them.
    void script_profile(int64_t level, const Json& ranks, int64_t resets = 0, int64_t coins = 0) {
        wallet->ensure_persisted_profile_loaded();
        wallet->merge_profile_and_save(Json{{PlayerProgression::PROFILE_KEY_PLAYER_LEVEL, level},
                                            {PlayerProgression::PROFILE_KEY_PLAYER_XP, 0},
                                            {SkillTreeManager::PROFILE_KEY_SKILL_RANKS, ranks},
                                            {SkillTreeManager::PROFILE_KEY_SKILL_RESET_COUNT, resets}},
                                       true);
        set_coins(coins);
        // The merge went through the wallet, so both services are told to read the level and ranks
        // again.
        progression->reload_from_profile();
        skills->reload_from_profile();
    }
    void set_coins(int64_t coins) {
        // Moves the balance by the difference through the wallet's own calls: from 30 to 50 adds
        // 20, from 50 to 30 spends 20.
        if (coins > wallet->coins)
            wallet->add_coins(coins - wallet->coins);
        else
            wallet->try_spend_coins(wallet->coins - coins);
    }

    // Pointer events at view points.
    void mouse(MouseButton button, bool pressed, Vector2 at, float factor = 1.0f) {
        InputEventMouseButton e(button, pressed, at);
        e.factor = factor;
        if (pressed && button == MouseButton::LEFT) e.button_mask = 1;
        tree->push_input(e);
    }
    // The left button counts as held by default, so a plain call is a drag; pass false to hover.
    // rel is sent as given, not worked out from the last point.
    void motion(Vector2 at, Vector2 rel = {}, bool left_held = true) {
        InputEventMouseMotion e(at, rel, left_held ? 1 : 0);
        tree->push_input(e);
    }
    void click(Vector2 at) {
        mouse(MouseButton::LEFT, true, at);
        mouse(MouseButton::LEFT, false, at);
    }
    void click(Control* control) {
        // A null control fails the test but leaves only this helper; the caller's next lines still
        // run.
        ASSERT_NE(control, nullptr);
        const Rect2 r = control->get_global_rect();
        click(r.position + r.size * 0.5f);
    }
    void touch(int index, bool pressed, Vector2 at) {
        InputEventScreenTouch e(index, pressed, at);
        tree->push_input(e);
    }
    void drag(int index, Vector2 at, Vector2 rel = {}) {
        InputEventScreenDrag e(index, at, rel);
        tree->push_input(e);
    }
};

// The skill tree screen itself over that world, on an interface layer filling the window (not opened yet).
class SkillViewWorld : public SkillWorld {
protected:
    SkillTreeView* view = nullptr;

    // The base goes first, since the layer is hung on the tree it makes.
    void SetUp() override {
        SkillWorld::SetUp();
        auto* layer = tree->get_root()->make_child<CanvasLayer>();
        auto* root = layer->make_child<Control>();
        root->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
        // Keeps the window-sized root itself from taking pointer events.
        root->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
        GameTheme::apply(root);
        view = root->make_child<SkillTreeView>();
        tree->step(1);
    }
};

} // namespace skill_tree_test
