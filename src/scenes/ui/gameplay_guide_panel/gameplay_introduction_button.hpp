#pragma once
// GameplayIntroductionButton: the main menu's top-bar button "玩法介绍" that opens the gameplay guide.

#include "src/scenes/ui/animated_button/animated_button.hpp"

class GameplayIntroductionButton : public AnimatedButton {
    QM_CLASS(GameplayIntroductionButton, AnimatedButton)
public:
    static constexpr const char* TEXT = "玩法介绍";
    GameplayIntroductionButton();
};
