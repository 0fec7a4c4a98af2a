// MainMenu: the skill tree entry under the level and its view, one of the menu's panels.
#include "engine/render/texture.hpp"
#include "engine/ui/button.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/skill_tree/skill_tree_view.hpp"

namespace {
constexpr const char* ICON_SKILL_TREE = "res://assets/UI/menu/icon_skill_tree";
} // namespace

// Builds the button that leads to the skill tree. The view's own TITLE serves as both caption and
// tooltip, so renaming it there changes both.
void MainMenu::_build_skill_tree_entry(Node* parent) {
    skill_tree_button = UiKit::button(parent, "SkillTreeButton", SkillTreeView::TITLE, GameTheme::SMALL_BUTTON);
    skill_tree_button->set_icon(TextureLoader::load(ICON_SKILL_TREE, {16, 16}));
    skill_tree_button->set_custom_minimum_size({0, 20});
    skill_tree_button->set_h_size_flags(Control::SIZE_SHRINK_BEGIN);
    skill_tree_button->set_tooltip_text(SkillTreeView::TITLE);
    skill_tree_button->pressed.connect([this] { _on_skill_tree_pressed(); }, this);
}

void MainMenu::_build_skill_tree_panel() {
    auto* view = _panel_root->make_child<SkillTreeView>();
    // The menu holds the view weakly, so get_skill_tree_view and the press handler have to cope
    // with null.
    _skill_tree_view = WeakRef<SkillTreeView>(view);
    install_panel(MenuPanel::SKILL_TREE, view, [view] { view->close(); });
    // Counterpart of _on_skill_tree_pressed: the screen opened there is closed here, on the view's
    // signal, and focus then returns to the menu.
    view->closed.connect(
        [this, view] {
            _close_panel_screen(view);
            _focus_start();
        },
        this);
}

SkillTreeView* MainMenu::get_skill_tree_view() const { return _skill_tree_view.get(); }

void MainMenu::_on_skill_tree_pressed() {
    SkillTreeView* view = _skill_tree_view.get();
    if (view == nullptr || view->is_visible()) return;
    // The skill tree does not open while one of these six panels is visible; the press is then
    // dropped.
    if (_any_visible({MenuPanel::INVENTORY, MenuPanel::SETTINGS, MenuPanel::FORGE, MenuPanel::PET, MenuPanel::FARM,
                      MenuPanel::COMPENDIUM}))
        return;
    view->open();
    _open_panel_screen(view);
}
