#pragma once
// Developer scene res://scenes/dev/core_ui: opens the interface kit's pieces side by side (toasts, the
// settings panel, an action list, a confirm dialog and the coin counter) for screenshots.

#include "engine/scene/node.hpp"

class CoreUiDevScene : public Node {
    QM_CLASS(CoreUiDevScene, Node)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/core_ui";
    CoreUiDevScene();
    ~CoreUiDevScene() override;
    void _ready() override;
};
