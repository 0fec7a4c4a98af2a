#pragma once
// GameplayGuidePanel: the full-screen help panel "玩法介绍" around a paged text view. It opens hidden,
// lets the pointer through while hidden, keeps working while the game is paused, lays itself out at
// 340 x 348 (less when the screen is smaller than that plus 24 px a side) and closes on its button,
// "ui_cancel" or "escape". Every close writes the dismissed flag and emits `closed`.

#include "src/scenes/ui/paged_text_view/paged_guide_panel.hpp"

class GameplayGuidePanel : public PagedGuidePanel {
    QM_CLASS(GameplayGuidePanel, PagedGuidePanel)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/gameplay_guide_panel/gameplay_guide_panel";
    static constexpr const char* TITLE = "玩法介绍";
    static constexpr float PANEL_EDGE_MARGIN = 24.0f;
    static inline const Vector2 PANEL_PREFERRED_SIZE{340.0f, 348.0f};

    GameplayGuidePanel();

    void _layout() override;

protected:
    Json _pages() const override;
    // Every close writes the dismissed flag.
    void _on_closed() override;
};
