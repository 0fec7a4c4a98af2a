#pragma once
// A multi-line text box for reading and copying: the text wraps at the box's width and scrolls
// (wheel, the bar at the right, or the caret moving out of view); a caret and a selection are made
// with the pointer (press and drag, Shift+press extends, double press selects all), the arrow keys
// (Shift extends), Home/End, Page Up/Down, and Ctrl+A. Ctrl+C or copy() puts the selection on the
// clipboard. The player cannot change the text.
//
// Positions are in code points: an index into the whole text, or a line (split at '\n') and a column
// in it. Theme ("TextEdit"): style boxes "normal" and "focus", "scroll" and "grabber"; colours
// "font_color", "selection_color", "caret_color"; constants "line_spacing", "scrollbar_width".

#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/text_layout.hpp"
#include "engine/ui/control.hpp"

class TextEdit : public Control {
    QM_CLASS(TextEdit, Control)
public:
    TextEdit();

    // Replaces the text: caret at the start, no selection, scrolled to the top.
    void set_text(const std::string& text);
    const std::string& get_text() const { return _text; }
    int get_length() const { return int(_bytes.size()) - 1; } // code points
    // How long lines are broken (WORD_SMART by default; OFF keeps them whole and cuts them at the edge).
    void set_wrap_mode(TextWrap mode);
    TextWrap get_wrap_mode() const { return _wrap; }

    // Lines split at '\n', and lines as shown (wrapped) at the current width.
    int get_line_count() const;
    std::string get_line(int line) const;
    int get_visual_line_count() const;

    // The caret. Setting it clears the selection and scrolls it into view.
    void set_caret_index(int index);
    int get_caret_index() const { return _caret; }
    void set_caret_line(int line); // keeps the column where the line is long enough
    void set_caret_column(int column);
    int get_caret_line() const;
    int get_caret_column() const;

    // The selection runs between the anchor and the caret (the caret ends at `to`).
    void select(int from, int to);
    void select_all();
    void deselect();
    bool has_selection() const { return _anchor != _caret; }
    int get_selection_from() const { return std::min(_anchor, _caret); }
    int get_selection_to() const { return std::max(_anchor, _caret); }
    std::string get_selected_text() const;
    // Puts the selection on the clipboard; false (and the clipboard untouched) without one.
    bool copy();

    // Vertical scroll in pixels, kept between 0 and the content's overflow.
    void set_v_scroll(float pixels);
    float get_v_scroll() const { return _scroll; }
    float get_max_v_scroll() const;
    float get_line_height() const;

    // The code point nearest to a local point (the pointer's hit test), and where an index is drawn.
    int get_index_at(Vector2 local_point) const;
    Vector2 get_index_position(int index) const; // top-left of the caret at `index`, local

    Signal<> caret_changed;

    Vector2 get_minimum_size() const override;
    void _draw() override;
    void _gui_input(InputEvent& event) override;
    void _theme_changed() override { _layout_dirty = true; }
    std::vector<std::string> get_theme_type_chain() const override { return {"TextEdit", "Control"}; }

private:
    struct VisualLine {
        int begin = 0; // code points [begin, end) shown on this line (trailing spaces of a wrap excluded)
        int end = 0;
        int next = 0; // where the next visual line starts
        float width = 0.0f;
    };
    Rect2 _content_rect() const;
    float _text_width(bool with_bar) const;
    const std::vector<VisualLine>& _layout() const;
    int _visual_line_of(int index) const;
    float _x_in_line(const VisualLine& line, int index) const;
    int _index_in_line(const VisualLine& line, float x) const;
    size_t _byte(int index) const { return _bytes[size_t(std::clamp(index, 0, get_length()))]; }
    void _move_caret(int index, bool extend);
    void _ensure_caret_visible();
    bool _has_bar() const;
    Rect2 _bar_rect() const;
    Rect2 _grabber_rect() const;

    std::string _text;
    std::vector<uint32_t> _bytes{0}; // byte offset of each code point, and one past the end
    TextWrap _wrap = TextWrap::WORD_SMART;
    int _caret = 0;
    int _anchor = 0;
    float _scroll = 0.0f;
    bool _selecting = false;
    bool _dragging_bar = false;
    float _bar_grab_offset = 0.0f;
    mutable std::vector<VisualLine> _lines;
    mutable float _layout_width = -1.0f;
    mutable bool _layout_dirty = true;
};
