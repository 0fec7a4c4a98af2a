#pragma once
// Developer scene: every interface widget with Chinese and English text, for screenshots
// (`quelmor --screenshot out.png --frames 5 --scene res://scenes/dev/ui_gallery`).

#include "engine/ui/control.hpp"

class UiGallery : public Control {
    QM_CLASS(UiGallery, Control)
public:
    UiGallery();
};
