/*
 * Scrolls one child behind a clipped window, and switches between children shown under a row of
 * tabs. The scrolling half keeps two offsets and places the child at their negated values; wheel,
 * bar drags and ensure_control_visible() go through the clamping setters, while _sort() clamps by
 * itself once the child has its new size. The tab half keeps a current index, and its _sort()
 * makes the children's visibility follow it. Bar and tab rectangles are computed on demand by the
 * same helpers for drawing and for hit tests, so the two agree.
 */
#include "engine/ui/scroll_container.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input_events.hpp"
#include "engine/render/font.hpp"

// ---- ScrollContainer ------------------------------------------------------------------------------

ScrollContainer::ScrollContainer() {
    // The child can be larger than this control and sit at negative positions, so whatever sticks
    // out has to be cut off.
    set_clip_contents(true);
    set_mouse_filter(MOUSE_FILTER_STOP);
}

Control* ScrollContainer::get_content() const {
    for (int i = 0; i < get_child_count(); ++i) {
        Node* n = get_child(i);
        // The kind check is what makes the static_cast valid. Other nodes and top-level controls
        // are passed over, so they may come before the content.
        auto* c = n->is_kind(KIND_CONTROL) ? static_cast<Control*>(n) : nullptr;
        if (c && !c->is_top_level()) return c;
    }
    return nullptr;
}

Vector2 ScrollContainer::_content_size() const {
    Control* c = get_content();
    return c ? c->get_size() : Vector2();
}

// Uses the size the child has now, so the result is current only after _sort() has fitted it.
// Content 300 wide in a view of 100 gives 200; content of 80 gives 0. A disabled axis gives 0,
// which makes the setter clamp every offset to 0.
float ScrollContainer::get_h_scroll_max() const {
    if (_h_mode == SCROLL_MODE_DISABLED) return 0.0f;
    return std::max(0.0f, _content_size().x - get_size().x);
}

float ScrollContainer::get_v_scroll_max() const {
    if (_v_mode == SCROLL_MODE_DISABLED) return 0.0f;
    return std::max(0.0f, _content_size().y - get_size().y);
}

bool ScrollContainer::is_v_bar_visible() const {
    if (_v_mode == SCROLL_MODE_SHOW_ALWAYS) return true;
    // SCROLL_MODE_SHOW_NEVER ends up false here, though the axis still has a scroll range.
    return _v_mode == SCROLL_MODE_AUTO && get_v_scroll_max() > 0.0f;
}

bool ScrollContainer::is_h_bar_visible() const {
    if (_h_mode == SCROLL_MODE_SHOW_ALWAYS) return true;
    return _h_mode == SCROLL_MODE_AUTO && get_h_scroll_max() > 0.0f;
}

void ScrollContainer::_apply_offsets() {
    // Only the position is rounded. The stored offset keeps its fraction, so small steps add up:
    // 10.6 puts the child at -10, and another 0.5 moves it to -11.
    if (Control* c = get_content()) c->set_position(Vector2(-std::floor(_h), -std::floor(_v)));
    queue_redraw();
}

void ScrollContainer::set_h_scroll(float offset) {
    float v = std::clamp(offset, 0.0f, get_h_scroll_max());
    // An offset that clamps to the present value moves nothing and emits nothing, so a handler of
    // scrolled may set the same offset again without a loop.
    if (v == _h) return;
    _h = v;
    _apply_offsets();
    scrolled.emit();
}

void ScrollContainer::set_v_scroll(float offset) {
    float v = std::clamp(offset, 0.0f, get_v_scroll_max());
    // _gui_input() relies on _v staying the same at an end to tell whether the wheel did anything.
    if (v == _v) return;
    _v = v;
    _apply_offsets();
    scrolled.emit();
}

Vector2 ScrollContainer::get_minimum_size() const {
    // Only the axes that do not scroll take the content's minimum.
    Vector2 m;
    if (Control* c = get_content()) {
        Vector2 cm = c->get_combined_minimum_size();
        if (_h_mode == SCROLL_MODE_DISABLED) m.x = cm.x;
        if (_v_mode == SCROLL_MODE_DISABLED) m.y = cm.y;
    }
    return m;
}

void ScrollContainer::_sort() {
    Control* c = get_content();
    if (!c) return;
    Vector2 cm = c->get_combined_minimum_size();
    Vector2 size = get_size();
    Vector2 s(_h_mode == SCROLL_MODE_DISABLED ? size.x : std::max(cm.x, size.x),
              _v_mode == SCROLL_MODE_DISABLED ? size.y : std::max(cm.y, size.y));
    // The content keeps to the width not taken by a vertical bar.
    float bar = float(get_theme_constant("scrollbar_width"));
    // Room for the bar is set aside only when the width is fixed and the content is too tall. With
    // a size of 200 by 100, a content minimum of 50 by 300 and a bar of 8, the child gets 192 by
    // 300. It is never made narrower than its minimum, even if it then reaches under the bar.
    if (_v_mode != SCROLL_MODE_DISABLED && _h_mode == SCROLL_MODE_DISABLED && cm.y > size.y &&
        _v_mode != SCROLL_MODE_SHOW_NEVER)
        s.x = std::max(cm.x, size.x - bar);
    c->_fit_in_rect(Rect2(Vector2(), s));
    // Has to follow the fitting, because the limits read the child's new size. If the content
    // shrank so that the limit fell from 200 to 150, an offset of 200 becomes 150. The scrolled
    // signal is not emitted for this.
    _h = std::clamp(_h, 0.0f, get_h_scroll_max());
    _v = std::clamp(_v, 0.0f, get_v_scroll_max());
    _apply_offsets();
}

void ScrollContainer::ensure_control_visible(Control* control) {
    Control* content = get_content();
    // The content itself is accepted as well as its descendants; other controls are ignored.
    if (!control || !content || !(content == control || content->is_ancestor_of(control))) return;
    // The control's rectangle in the content's coordinates.
    Transform2D to_content = content->get_global_transform().affine_inverse() * control->get_global_transform();
    // Both global transforms contain the current scroll offset and it cancels out, so p can be
    // compared with _v and _h directly.
    Vector2 p = to_content.origin;
    Vector2 s = control->get_size();
    Vector2 view = get_size();
    float v = _v, h = _h;
    // An edge that is already in view leaves the offset alone. In a view 100 high at offset 50, a
    // control at 180 with height 30 ends at 210, past 150, so the offset becomes 110.
    if (p.y < v)
        v = p.y;
    else if (p.y + s.y > v + view.y)
        v = p.y + s.y - view.y;
    if (p.x < h)
        h = p.x;
    else if (p.x + s.x > h + view.x)
        h = p.x + s.x - view.x;
    set_v_scroll(v);
    set_h_scroll(h);
}

Rect2 ScrollContainer::_v_bar_rect() const {
    float bar = float(get_theme_constant("scrollbar_width"));
    Vector2 size = get_size();
    float content = std::max(1.0f, _content_size().y);
    // The grabber covers the same share of the track as the view does of the content, but at least
    // 8 so it can still be grabbed. A view of 100 over content of 400 gives 25. The lower bound of
    // 1 on the content avoids dividing by zero.
    float len = std::max(8.0f, size.y * std::min(1.0f, size.y / content));
    float max = get_v_scroll_max();
    // The grabber travels over the track less its own length: at half the scroll range, a grabber
    // of 25 in a track of 100 starts at 37.5.
    float y = max > 0 ? (size.y - len) * (_v / max) : 0.0f;
    return Rect2(size.x - bar, y, bar, len);
}

Rect2 ScrollContainer::_h_bar_rect() const {
    float bar = float(get_theme_constant("scrollbar_width"));
    Vector2 size = get_size();
    float content = std::max(1.0f, _content_size().x);
    float len = std::max(8.0f, size.x * std::min(1.0f, size.x / content));
    float max = get_h_scroll_max();
    float x = max > 0 ? (size.x - len) * (_h / max) : 0.0f;
    return Rect2(x, size.y - bar, len, bar);
}

void ScrollContainer::_gui_input(InputEvent& event) {
    if (auto* mb = dynamic_cast<InputEventMouseButton*>(&event)) {
        if (mb->pressed && mouse_button_is_wheel(mb->button_index)) {
            float before_v = _v, before_h = _h;
            float step = WHEEL_STEP * mb->factor;
            // An ordinary vertical wheel also scrolls sideways when there is nothing to scroll
            // vertically or shift is held.
            bool horizontal = mb->button_index == MouseButton::WHEEL_LEFT ||
                              mb->button_index == MouseButton::WHEEL_RIGHT || get_v_scroll_max() <= 0.0f ||
                              mb->shift_pressed;
            bool forward = mb->button_index == MouseButton::WHEEL_DOWN || mb->button_index == MouseButton::WHEEL_RIGHT;
            if (horizontal)
                set_h_scroll(_h + (forward ? step : -step));
            else
                set_v_scroll(_v + (forward ? step : -step));
            // Only a wheel that moved the list is spent here; at an end it goes on to the parent.
            if (_v != before_v || _h != before_h) accept_event();
            return;
        }
        if (mb->button_index == MouseButton::LEFT) {
            if (mb->pressed) {
                // The vertical bar is tested first, so it wins in the corner where both bars meet.
                if (is_v_bar_visible() &&
                    mb->position.x >= get_size().x - float(get_theme_constant("scrollbar_width"))) {
                    Rect2 r = _v_bar_rect();
                    if (!r.has_point(mb->position)) {
                        // A press on the track jumps a page.
                        set_v_scroll(_v + (mb->position.y < r.position.y ? -get_size().y : get_size().y));
                    }
                    // Recorded after a possible page jump, so a drag that follows goes on from the
                    // new offset.
                    _bar_drag = 1;
                    _bar_drag_from = mb->position.y;
                    _bar_drag_start = _v;
                    accept_event();
                } else if (is_h_bar_visible() &&
                           mb->position.y >= get_size().y - float(get_theme_constant("scrollbar_width"))) {
                    _bar_drag = 2;
                    _bar_drag_from = mb->position.x;
                    _bar_drag_start = _h;
                    accept_event();
                }
            } else if (_bar_drag) {
                // No position is tested: the release ends the drag wherever the pointer is.
                _bar_drag = 0;
                accept_event();
            }
        }
        return;
    }
    if (auto* mm = dynamic_cast<InputEventMouseMotion*>(&event)) {
        if (_bar_drag == 1) {
            Rect2 r = _v_bar_rect();
            // The distance the grabber can travel, at least 1 to keep the division valid when the
            // grabber fills the track. With a view of 100 and content of 400 it is 75 for a scroll
            // range of 300, so each pixel of the pointer scrolls by 4.
            float track = std::max(1.0f, get_size().y - r.size.y);
            // Worked out from the press each time instead of adding up steps, so clamping at an
            // end leaves no drift between pointer and grabber.
            set_v_scroll(_bar_drag_start + (mm->position.y - _bar_drag_from) * get_v_scroll_max() / track);
            accept_event();
        } else if (_bar_drag == 2) {
            Rect2 r = _h_bar_rect();
            float track = std::max(1.0f, get_size().x - r.size.x);
            set_h_scroll(_bar_drag_start + (mm->position.x - _bar_drag_from) * get_h_scroll_max() / track);
            accept_event();
        }
    }
}

void ScrollContainer::_draw() {
    if (Ref<StyleBox> bg = get_theme_stylebox("panel")) bg->draw(*this, Rect2({0, 0}, get_size()));
    Ref<StyleBox> track = get_theme_stylebox("scroll");
    Ref<StyleBox> grab = get_theme_stylebox(_bar_drag ? "grabber_highlight" : "grabber");
    float bar = float(get_theme_constant("scrollbar_width"));
    if (is_v_bar_visible()) {
        if (track) track->draw(*this, Rect2(get_size().x - bar, 0, bar, get_size().y));
        if (grab) grab->draw(*this, _v_bar_rect());
    }
    if (is_h_bar_visible()) {
        if (track) track->draw(*this, Rect2(0, get_size().y - bar, get_size().x, bar));
        if (grab) grab->draw(*this, _h_bar_rect());
    }
}

// ---- TabContainer ---------------------------------------------------------------------------------

TabContainer::TabContainer() { set_mouse_filter(MOUSE_FILTER_STOP); }

// Tab indices are positions in this list, built afresh from the children on each call, so adding,
// removing or reordering children shifts them.
std::vector<Control*> TabContainer::_tabs() const {
    std::vector<Control*> out;
    for (int i = 0; i < get_child_count(); ++i) {
        Node* n = get_child(i);
        auto* c = n->is_kind(KIND_CONTROL) ? static_cast<Control*>(n) : nullptr;
        if (c && !c->is_top_level()) out.push_back(c);
    }
    return out;
}

int TabContainer::get_tab_count() const { return int(_tabs().size()); }

Control* TabContainer::get_tab_control(int index) const {
    auto tabs = _tabs();
    // An index out of range gives null, which also covers _current when there are no tabs.
    return index >= 0 && index < int(tabs.size()) ? tabs[size_t(index)] : nullptr;
}

Control* TabContainer::get_current_tab_control() const { return get_tab_control(_current); }

void TabContainer::set_current_tab(int index) {
    int count = get_tab_count();
    if (index < 0 || index >= count) return;
    bool changed = index != _current;
    // Set before the signals, so their handlers already read the new index. The children's
    // visibility is left to _sort().
    _current = index;
    queue_sort();
    queue_redraw();
    // Emitted even when the tab was already current; tab_changed is only for a different one.
    tab_selected.emit(index);
    if (changed) tab_changed.emit(index);
}

void TabContainer::set_tab_title(int index, const std::string& title) {
    if (Control* c = get_tab_control(index)) {
        // Keyed by the child's instance id, not by index, so a title stays with its control when
        // the order changes.
        _titles[c->get_instance_id()] = title;
        update_minimum_size();
        queue_redraw();
    }
}

std::string TabContainer::get_tab_title(int index) const {
    Control* c = get_tab_control(index);
    if (!c) return "";
    auto it = _titles.find(c->get_instance_id());
    // Presence in the map decides, so a title set to an empty string is used and does not fall
    // back to the name.
    return it != _titles.end() ? it->second : c->get_name();
}

float TabContainer::_bar_height() const {
    // A hidden row takes no height, and the page area then starts at the top.
    if (!_tabs_visible) return 0.0f;
    Ref<Font> f = get_theme_font();
    float h = f ? f->get_height(get_theme_font_size()) : 10.0f;
    Ref<StyleBox> sb = get_theme_stylebox("tab_selected");
    return std::ceil(h + (sb ? sb->get_minimum_size().y : 0.0f));
}

Rect2 TabContainer::get_tab_rect(int index) const {
    Ref<Font> f = get_theme_font();
    int size = get_theme_font_size();
    // Every tab is measured with the selected style's padding, so changing the selection does not
    // shift the row.
    Ref<StyleBox> sb = get_theme_stylebox("tab_selected");
    float pad = sb ? sb->get_minimum_size().x : 0.0f;
    float sep = float(get_theme_constant("tab_separation"));
    float x = 0;
    for (int i = 0; i < get_tab_count(); ++i) {
        // Title widths vary, so the tabs before this one have to be added up. With a title of
        // 30.2, padding 10 and separation 2, the first tab is 41 wide and the second starts at 43.
        // An index without a tab gives an empty rectangle.
        float w = std::ceil((f ? f->get_string_width(get_tab_title(i), size) : 0.0f) + pad);
        if (i == index) return Rect2(x, 0, w, _bar_height());
        x += w + sep;
    }
    return {};
}

Vector2 TabContainer::get_minimum_size() const {
    Vector2 m;
    // Takes the largest minimum over all tabs, not just the current one, so the space suits
    // whichever is selected.
    for (Control* c : _tabs()) {
        Vector2 cm = c->get_combined_minimum_size();
        m.x = std::max(m.x, cm.x);
        m.y = std::max(m.y, cm.y);
    }
    if (Ref<StyleBox> p = get_theme_stylebox("panel")) m += p->get_minimum_size();
    int n = get_tab_count();
    // The right end of the last tab is the width of the whole row.
    if (n > 0 && _tabs_visible) m.x = std::max(m.x, get_tab_rect(n - 1).end().x);
    m.y += _bar_height();
    return m;
}

void TabContainer::_sort() {
    auto tabs = _tabs();
    if (tabs.empty()) return;
    // Children may have been removed since the last choice: index 3 with two tabs left becomes 1.
    // No signal is emitted for it.
    if (_current >= int(tabs.size())) _current = int(tabs.size()) - 1;
    Rect2 area(0, _bar_height(), get_size().x, get_size().y - _bar_height());
    if (Ref<StyleBox> p = get_theme_stylebox("panel")) area = p->content_rect(area);
    for (size_t i = 0; i < tabs.size(); ++i) {
        bool current = int(i) == _current;
        if (tabs[i]->is_visible() != current) tabs[i]->set_visible(current);
        // Hidden children keep their old rectangle; they are fitted by the sort that
        // set_current_tab() queues when they are chosen.
        if (current) fit_child_in_rect(tabs[i], area);
    }
}

void TabContainer::_gui_input(InputEvent& event) {
    if (auto* mb = dynamic_cast<InputEventMouseButton*>(&event)) {
        if (mb->button_index == MouseButton::LEFT && mb->pressed && mb->position.y < _bar_height()) {
            for (int i = 0; i < get_tab_count(); ++i) {
                if (get_tab_rect(i).has_point(mb->position)) {
                    set_current_tab(i);
                    accept_event();
                    return;
                }
            }
        }
    } else if (auto* mm = dynamic_cast<InputEventMouseMotion*>(&event)) {
        int hover = -1;
        for (int i = 0; i < get_tab_count(); ++i)
            if (get_tab_rect(i).has_point(mm->position)) hover = i;
        // Redraws only when the pointer enters another tab or leaves them all, not on every
        // motion.
        if (hover != _hover) {
            _hover = hover;
            queue_redraw();
        }
    }
}

void TabContainer::_draw() {
    float bar = _bar_height();
    if (Ref<StyleBox> p = get_theme_stylebox("panel")) p->draw(*this, Rect2(0, bar, get_size().x, get_size().y - bar));
    if (!_tabs_visible) return;
    Ref<Font> f = get_theme_font();
    int size = get_theme_font_size();
    for (int i = 0; i < get_tab_count(); ++i) {
        Rect2 r = get_tab_rect(i);
        // The current tab keeps its selected look while hovered.
        const char* style = i == _current ? "tab_selected" : (i == _hover ? "tab_hovered" : "tab_unselected");
        Ref<StyleBox> sb = get_theme_stylebox(style);
        if (sb) sb->draw(*this, r);
        // Without a font the tab boxes are still drawn, just without titles.
        if (!f) continue;
        TextDrawOptions opt;
        opt.font = f;
        opt.font_size = size;
        opt.color = get_theme_color(i == _current ? "font_selected_color"
                                                  : (i == _hover ? "font_hovered_color" : "font_unselected_color"));
        opt.align = HorizontalAlignment::CENTER;
        opt.width = r.size.x;
        draw_text(Vector2(r.position.x, r.position.y + std::floor((r.size.y - f->get_height(size)) * 0.5f)),
                  get_tab_title(i), opt);
    }
}
