#pragma once
// TrainingBlade: the player's dev room's wooden practice sword (res://scenes/dev/player_sandbox/training_blade):
// a slash tool with the sword's three-stage combo and its three-strike skill burst, and nothing of the
// legendary affixes. No loot, shop or forge names it; the dev room's key 5 puts it in the player's hand.

#include <memory>

#include "src/scenes/tools/sword_scene/sword.hpp"

class ItemDataTool;

class TrainingBlade : public Sword {
    QM_CLASS(TrainingBlade, Sword)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/player_sandbox/training_blade";
    static constexpr const char* TEXTURE = "res://assets/Tools/sword_scene/training_blade";
    // Player-facing (translation key).
    static constexpr const char* ITEM_NAME = "训练木剑";
    static constexpr int64_t BASE_DAMAGE = 6;

    TrainingBlade();

    // The item the dev room wields it from.
    static std::shared_ptr<ItemDataTool> make_item();
};
