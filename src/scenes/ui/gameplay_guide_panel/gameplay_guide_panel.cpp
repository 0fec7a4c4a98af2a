/*
 * Shows the guide pages in a paged panel, centred and sized to the view, and records the intro as
 * dismissed when it closes.
 */
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_panel.hpp"

#include <algorithm>

#include "engine/scene/scene_registry.hpp"
#include "engine/ui/container.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_content.hpp"

QM_REGISTER_SCENE(GameplayGuidePanel::SCENE_PATH, GameplayGuidePanel)

GameplayGuidePanel::GameplayGuidePanel() : PagedGuidePanel("GameplayGuidePanel", TITLE) {}

Json GameplayGuidePanel::_pages() const { return GameplayGuideContent::get_pages(); }

void GameplayGuidePanel::_layout() {
    const Vector2 view = get_size();
    // Clamped at zero so a view narrower than both margins cannot give a negative size: width 30
    // with margin 20 gives 0, not -10.
    const Vector2 room{std::max(0.0f, view.x - 2 * PANEL_EDGE_MARGIN), std::max(0.0f, view.y - 2 * PANEL_EDGE_MARGIN)};
    const Vector2 size{std::min(PANEL_PREFERRED_SIZE.x, room.x), std::min(PANEL_PREFERRED_SIZE.y, room.y)};
    panel->set_custom_minimum_size({0, 0});
    panel->set_position((view - size) * 0.5f);
    panel->set_size(size);
}

void GameplayGuidePanel::_on_closed() { GameplayGuideContent::mark_intro_dismissed(); }
