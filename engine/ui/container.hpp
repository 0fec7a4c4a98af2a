#pragma once
// Containers place their child controls. A container lays out again (at the end of the frame) when
// it is resized or a child's minimum size, visibility or size flags change; `sort_children` emits
// after each layout. Children that are hidden or top-level are left alone.

#include "engine/ui/control.hpp"

class Container : public Control {
    QM_CLASS(Container, Control)
public:
    Container();
    // Lays out at the end of the frame (once, however often it is asked).
    void queue_sort();
    // Lays out now.
    void sort_now();
    // Places `child` in `rect` (container coordinates) following its size flags.
    void fit_child_in_rect(Control* child, const Rect2& rect);
    std::vector<std::string> get_theme_type_chain() const override { return {"Container", "Control"}; }

    Signal<> pre_sort_children;
    Signal<> sort_children;

    void _child_layout_changed(Control* child) override;

protected:
    virtual void _sort() {}
    // The children that take part in layout.
    std::vector<Control*> _layout_children() const;

private:
    bool _sort_pending = false;
};

class BoxContainer : public Container {
    QM_CLASS(BoxContainer, Container)
public:
    enum AlignmentMode { ALIGNMENT_BEGIN, ALIGNMENT_CENTER, ALIGNMENT_END };
    explicit BoxContainer(bool vertical = false) : _vertical(vertical) {}
    bool is_vertical() const { return _vertical; }
    void set_alignment(AlignmentMode a) {
        _alignment = a;
        queue_sort();
    }
    AlignmentMode get_alignment() const { return _alignment; }
    // Pixels between children; the theme's "separation" when negative.
    void set_separation(int px) { add_theme_constant_override("separation", px); }
    int get_separation() const { return get_theme_constant("separation"); }
    Vector2 get_minimum_size() const override;
    std::vector<std::string> get_theme_type_chain() const override {
        return {_vertical ? "VBoxContainer" : "HBoxContainer", "BoxContainer", "Container", "Control"};
    }

protected:
    void _sort() override;

private:
    bool _vertical;
    AlignmentMode _alignment = ALIGNMENT_BEGIN;
};

class VBoxContainer : public BoxContainer {
    QM_CLASS(VBoxContainer, BoxContainer)
public:
    VBoxContainer() : BoxContainer(true) {}
};

class HBoxContainer : public BoxContainer {
    QM_CLASS(HBoxContainer, BoxContainer)
public:
    HBoxContainer() : BoxContainer(false) {}
};

// Children in rows of `columns`; a column is as wide as its widest child, a row as tall as its
// tallest; expanding columns and rows share the space left.
class GridContainer : public Container {
    QM_CLASS(GridContainer, Container)
public:
    void set_columns(int columns);
    int get_columns() const { return _columns; }
    Vector2 get_minimum_size() const override;
    std::vector<std::string> get_theme_type_chain() const override { return {"GridContainer", "Container", "Control"}; }

protected:
    void _sort() override;

private:
    int _columns = 1;
};

// Children fill the rectangle less the theme margins "margin_left", "margin_top", "margin_right",
// "margin_bottom".
class MarginContainer : public Container {
    QM_CLASS(MarginContainer, Container)
public:
    void set_margin_all(int px);
    Vector2 get_minimum_size() const override;
    std::vector<std::string> get_theme_type_chain() const override {
        return {"MarginContainer", "Container", "Control"};
    }

protected:
    void _sort() override;
};

// Children at their minimum size in the middle.
class CenterContainer : public Container {
    QM_CLASS(CenterContainer, Container)
public:
    void set_use_top_left(bool on) {
        _top_left = on;
        queue_sort();
    }
    Vector2 get_minimum_size() const override;
    std::vector<std::string> get_theme_type_chain() const override {
        return {"CenterContainer", "Container", "Control"};
    }

protected:
    void _sort() override;

private:
    bool _top_left = false;
};

// A style box ("panel") behind children that fill its content area.
class PanelContainer : public Container {
    QM_CLASS(PanelContainer, Container)
public:
    PanelContainer() { set_mouse_filter(MOUSE_FILTER_STOP); }
    Vector2 get_minimum_size() const override;
    void _draw() override;
    std::vector<std::string> get_theme_type_chain() const override {
        return {"PanelContainer", "Container", "Control"};
    }

protected:
    void _sort() override;
};
