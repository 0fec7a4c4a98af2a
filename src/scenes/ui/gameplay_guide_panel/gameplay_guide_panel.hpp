#pragma once
// GameplayGuidePanel: the full-screen help panel "玩法介绍" around a paged text view. It opens hidden,
// lets the pointer through while hidden, keeps working while the game is paused, lays itself out at
// 340 x 348 (less when the screen is smaller than that plus 24 px a side) and closes on its button,
// "ui_cancel" or "escape". Every close writes the dismissed flag and emits `closed`.

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

class Button;
class Label;
class PagedTextView;
class PanelContainer;

class GameplayGuidePanel : public Control {
    QM_CLASS(GameplayGuidePanel, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/gameplay_guide_panel/gameplay_guide_panel";
    static constexpr const char* TITLE = "玩法介绍";
    static constexpr float PANEL_EDGE_MARGIN = 24.0f;
    static inline const Vector2 PANEL_PREFERRED_SIZE{340.0f, 348.0f};

    GameplayGuidePanel();

    void open();
    void close();
    Signal<> closed;

    PanelContainer* panel = nullptr;          // "Panel"
    Label* title_label = nullptr;             // "TitleLabel"
    PagedTextView* paged_text_view = nullptr; // "PagedTextView"
    Button* close_button = nullptr;           // "CloseButton"

    void _ready() override;
    void _unhandled_input(InputEvent& event) override;
    void _layout();
};
