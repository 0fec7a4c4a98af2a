#pragma once
// SkillTreeDevScene (res://scenes/dev/skill_tree): the skill tree view over a scripted profile: level 40
// (85 skill points), 1,200 coins, one reset made (the next costs 500) and a few skills learned. The view
// opens at once; Escape closes it, O opens it again, C adds 500 coins and V takes 500 away (to see the reset
// dialogs refuse). QUELMOR_DEV_PAGE=2 loads the ranks of an older catalog instead: a ranked skill whose
// prerequisite falls short (locked with its true rank), a rank above its maximum (12/8) and an id the
// catalog no longer holds (counted as spent). Run it on a fresh folder (QUELMOR_USER_DIR=$(mktemp -d)): it
// writes the profile.

#include <cstdint>

#include "engine/core/json.hpp"
#include "engine/scene/node.hpp"

class SkillTreeView;

class SkillTreeDevScene : public Node {
    QM_CLASS(SkillTreeDevScene, Node)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/skill_tree";
    static constexpr int64_t PROFILE_LEVEL = 40;
    static constexpr int64_t PROFILE_COINS = 1200;
    static constexpr int64_t PROFILE_RESETS = 1;
    static constexpr int64_t COIN_STEP = 500;

    SkillTreeDevScene();
    void _ready() override;
    void _unhandled_input(InputEvent& event) override;

    // The scripted ranks of each page.
    static Json page_ranks(int page);
    // Writes the scripted profile and reloads the services that read it.
    static void apply_profile(int page);

    SkillTreeView* get_view() const { return _view; }

private:
    SkillTreeView* _view = nullptr;
};
