#pragma once
// BlacksmithGuidePanel: the forge's help panel "铁匠介绍", a paged text view of the blacksmith guide
// (forging rules, then every affix). It opens hidden and lets the pointer through while hidden, keeps
// working while the game is paused, lays itself out centred at 340 x 348 (less when the view is smaller
// than that plus 24 px) and closes on its button, "ui_cancel" or "escape". The pages are read anew on
// every opening, so they follow the language.

#include "src/scenes/ui/paged_text_view/paged_guide_panel.hpp"

class BlacksmithGuidePanel : public PagedGuidePanel {
    QM_CLASS(BlacksmithGuidePanel, PagedGuidePanel)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/blacksmith_guide_panel/blacksmith_guide_panel";
    static constexpr const char* TITLE = "铁匠介绍";
    static constexpr float PANEL_EDGE_MARGIN = 24.0f;
    static inline const Vector2 PANEL_PREFERRED_SIZE{340.0f, 348.0f};

    BlacksmithGuidePanel();

    void _layout() override;

protected:
    Json _pages() const override;
};
