#pragma once
// Plain drawn controls: a panel with a style box and a flat colour rectangle.

#include "engine/ui/control.hpp"

// Draws its "panel" style box over its whole rectangle.
class Panel : public Control {
    QM_CLASS(Panel, Control)
public:
    void _draw() override;
    std::vector<std::string> get_theme_type_chain() const override { return {"Panel", "Control"}; }
};

class ColorRect : public Control {
    QM_CLASS(ColorRect, Control)
public:
    ColorRect() = default;
    explicit ColorRect(Color c) : _color(c) {}
    void set_color(Color c) {
        _color = c;
        queue_redraw();
    }
    Color get_color() const { return _color; }
    void _draw() override;

private:
    Color _color{1, 1, 1, 1};
};
