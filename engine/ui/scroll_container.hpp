#pragma once
// Scrolling and tabs.
//
// ScrollContainer shows a window onto its first control child. Offsets are floats; the content is
// drawn at the offset rounded down to whole pixels. The wheel scrolls (and is consumed while it
// moves the content); the bars can be dragged. It has no touch dragging of its own: the game's drag
// scrolling sits on top of it.
//
// TabContainer shows one child control at a time under a row of tabs titled by the children's names
// (or set_tab_title).

#include <string>
#include <vector>

#include "engine/ui/container.hpp"

class ScrollContainer : public Container {
    QM_CLASS(ScrollContainer, Container)
public:
    enum ScrollMode {
        SCROLL_MODE_DISABLED,    // no scrolling: the content is as wide (tall) as the container
        SCROLL_MODE_AUTO,        // a bar when the content is larger
        SCROLL_MODE_SHOW_ALWAYS, // always a bar
        SCROLL_MODE_SHOW_NEVER,  // scrolls, but no bar is drawn
    };
    static constexpr float WHEEL_STEP = 20.0f;

    ScrollContainer();

    void set_h_scroll(float offset);
    void set_v_scroll(float offset);
    float get_h_scroll() const { return _h; }
    float get_v_scroll() const { return _v; }
    // The largest offsets: content length less the visible length (0 when it fits).
    float get_h_scroll_max() const;
    float get_v_scroll_max() const;
    void set_horizontal_scroll_mode(ScrollMode m) {
        _h_mode = m;
        update_minimum_size();
        queue_sort();
    }
    void set_vertical_scroll_mode(ScrollMode m) {
        _v_mode = m;
        update_minimum_size();
        queue_sort();
    }
    ScrollMode get_horizontal_scroll_mode() const { return _h_mode; }
    ScrollMode get_vertical_scroll_mode() const { return _v_mode; }
    // Scrolls the least needed so that `control` (a descendant) is fully in view.
    void ensure_control_visible(Control* control);
    // The scrolled content, or null.
    Control* get_content() const;
    bool is_v_bar_visible() const;
    bool is_h_bar_visible() const;

    Signal<> scrolled;

    Vector2 get_minimum_size() const override;
    void _gui_input(InputEvent& event) override;
    void _draw() override;
    std::vector<std::string> get_theme_type_chain() const override {
        return {"ScrollContainer", "Container", "Control"};
    }

protected:
    void _sort() override;

private:
    Vector2 _content_size() const;
    Rect2 _v_bar_rect() const;
    Rect2 _h_bar_rect() const;
    void _apply_offsets();

    float _h = 0.0f, _v = 0.0f;
    ScrollMode _h_mode = SCROLL_MODE_AUTO;
    ScrollMode _v_mode = SCROLL_MODE_AUTO;
    int _bar_drag = 0; // 0 none, 1 vertical, 2 horizontal
    float _bar_drag_from = 0.0f, _bar_drag_start = 0.0f;
};

class TabContainer : public Container {
    QM_CLASS(TabContainer, Container)
public:
    TabContainer();

    int get_tab_count() const;
    void set_current_tab(int index);
    int get_current_tab() const { return _current; }
    Control* get_current_tab_control() const;
    Control* get_tab_control(int index) const;
    void set_tab_title(int index, const std::string& title);
    std::string get_tab_title(int index) const;
    void set_tabs_visible(bool v) {
        _tabs_visible = v;
        update_minimum_size();
        queue_sort();
    }
    // Rectangle of a tab in the bar (local), for hit tests and tests.
    Rect2 get_tab_rect(int index) const;

    Signal<int> tab_changed;
    Signal<int> tab_selected;

    Vector2 get_minimum_size() const override;
    void _gui_input(InputEvent& event) override;
    void _draw() override;
    std::vector<std::string> get_theme_type_chain() const override { return {"TabContainer", "Container", "Control"}; }

protected:
    void _sort() override;

private:
    std::vector<Control*> _tabs() const;
    float _bar_height() const;

    int _current = 0;
    int _hover = -1;
    bool _tabs_visible = true;
    std::map<ObjectID, std::string> _titles;
};
