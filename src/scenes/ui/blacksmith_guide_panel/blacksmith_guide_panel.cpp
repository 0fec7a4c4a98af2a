/*
 * Supplies the paged guide base with a title, the blacksmith pages and a centred layout.
 */
#include "src/scenes/ui/blacksmith_guide_panel/blacksmith_guide_panel.hpp"

#include "engine/scene/scene_registry.hpp"
#include "engine/ui/container.hpp"
#include "src/resources/forge/blacksmith_guide_content.hpp"
#include "src/resources/ui/ui_kit.hpp"

QM_REGISTER_SCENE(BlacksmithGuidePanel::SCENE_PATH, BlacksmithGuidePanel)

BlacksmithGuidePanel::BlacksmithGuidePanel() : PagedGuidePanel("BlacksmithGuidePanel", TITLE) {}

Json BlacksmithGuidePanel::_pages() const { return BlacksmithGuideContent::get_pages(); }

void BlacksmithGuidePanel::_layout() {
    // The smaller of 340 x 348 and the view less the margin, centred.
    const Vector2 size = UiKit::fit_modal_panel(this, panel, PANEL_PREFERRED_SIZE, PANEL_EDGE_MARGIN);
    // Without a usable size the panel keeps its present place and size.
    if (size.x <= 0 || size.y <= 0) return;
    panel->set_size(size);
    // Half the leftover space goes on each side: in a 640 x 400 view, a 340 x 348 panel sits at
    // (150, 26).
    panel->set_position((get_size() - size) * 0.5f);
}
