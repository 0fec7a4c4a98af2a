#pragma once
// Developer scene res://scenes/dev/core_ui: opens the interface kit's pieces side by side for screenshots.
// QUELMOR_DEV_PAGE picks the page: 1 (or unset) toasts, the settings panel, an action list, a confirm
// dialog and the coin counter; 2 the text input, the pause menu, chat bubbles and a drop-down list with
// icons; 3 the settings panel's picture tab with its quality list open; 4 its game tab.

#include "engine/scene/node.hpp"

class CoreUiDevScene : public Node {
    QM_CLASS(CoreUiDevScene, Node)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/core_ui";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";
    CoreUiDevScene();
    ~CoreUiDevScene() override;
    void _ready() override;

private:
    void _build_overview_page();
    void _build_popups_page();
    void _build_settings_page(int tab, bool open_quality_list);
};
