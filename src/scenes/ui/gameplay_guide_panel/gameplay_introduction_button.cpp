/*
 * Builds a top-bar button with fixed text and the kit's standard button height.
 */
#include "src/scenes/ui/gameplay_guide_panel/gameplay_introduction_button.hpp"

#include "src/resources/ui/ui_kit.hpp"

GameplayIntroductionButton::GameplayIntroductionButton() {
    set_name("GameplayIntroductionButton");
    set_text(TEXT);
    set_custom_minimum_size({0, UiKit::BUTTON_HEIGHT});
}
