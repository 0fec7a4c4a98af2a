#pragma once
// HeavenInvasionHUD: the invasion's progress at the top of the screen: a bar named "Progress" (0..100)
// and a line of text.

#include <string>

#include "engine/scene/canvas_layer.hpp"

class Label;
class ProgressBar;

class HeavenInvasionHUD : public CanvasLayer {
    QM_CLASS(HeavenInvasionHUD, CanvasLayer)
public:
    HeavenInvasionHUD();
    void show_progress();
    void hide_progress();
    // value 0..1 (clamped), shown as 0..100.
    void set_progress(double value);
    void set_label(const std::string& text);
    ProgressBar* get_bar() const { return _bar; }
    Label* get_label() const { return _label; }

private:
    ProgressBar* _bar = nullptr;
    Label* _label = nullptr;
};
