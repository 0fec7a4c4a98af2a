/*
 * Shows read-only text that wraps, scrolls and can be selected. The text is stored as UTF-8 beside
 * a table of byte offsets, so carets and selections count code points while searching and drawing
 * use bytes. Row-based work goes through one cached layout, rebuilt on the next read after the
 * text, wrap mode, theme or size changes. Most input ends in a single caret move that clamps,
 * scrolls the caret into view, asks for a redraw and then emits the signal. Drawing reads the same
 * layout and scroll offset, so hit tests and pixels agree.
 */
#include "engine/ui/text_edit.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/font.hpp"

TextEdit::TextEdit() {
    set_focus_mode(FOCUS_ALL);
    set_mouse_filter(MOUSE_FILTER_STOP);
    // Drawing includes rows that are only partly scrolled into view, so clipping is what cuts them
    // at the box's edge.
    set_clip_contents(true);
    resized.connect(
        [this] {
            // The cache test in _layout() compares the width alone, yet the height decides whether
            // room is kept for the bar, so a resize has to mark the layout dirty itself. Setting
            // the scroll to its own value then clamps it to the new maximum.
            _layout_dirty = true;
            set_v_scroll(_scroll);
        },
        this);
}

void TextEdit::set_text(const std::string& text) {
    _text = text;
    // One entry per code point plus a final one for the end of the text: "aé" takes 1 + 2 bytes
    // and gives {0, 1, 3}, so get_length() is 2. The last entry lets _byte() accept an index equal
    // to the length.
    _bytes.clear();
    size_t pos = 0;
    while (pos < _text.size()) {
        _bytes.push_back(uint32_t(pos));
        Utf8::decode(_text, pos);
    }
    _bytes.push_back(uint32_t(_text.size()));
    // Indices into the old text mean nothing in the new one, so caret, anchor and scroll go back
    // to zero before listeners hear of the change. The signal is emitted even if the caret already
    // stood at 0.
    _caret = _anchor = 0;
    _scroll = 0.0f;
    _selecting = false;
    _layout_dirty = true;
    queue_redraw();
    caret_changed.emit();
}

void TextEdit::set_wrap_mode(TextWrap mode) {
    if (_wrap == mode) return;
    _wrap = mode;
    _layout_dirty = true;
    // The new wrapping may give fewer rows. This call rebuilds the layout through
    // get_max_v_scroll() and pulls the scroll back into range.
    set_v_scroll(_scroll);
    queue_redraw();
}

// ---- Layout ---------------------------------------------------------------------------------------

Rect2 TextEdit::_content_rect() const {
    Rect2 rect({0, 0}, get_size());
    Ref<StyleBox> sb = get_theme_stylebox("normal");
    // The margins come from "normal" even while the "focus" box is drawn, so gaining focus never
    // moves the text.
    return sb ? sb->content_rect(rect) : rect;
}

float TextEdit::_text_width(bool with_bar) const {
    float w = _content_rect().size.x;
    // The bar's width plus a gap of 2 pixels: with a bar of 4, a content width of 100 leaves 94
    // for text. The result stays at 1 or more, because _layout() passes a negative width to mean
    // no wrapping.
    if (with_bar) w -= float(get_theme_constant("scrollbar_width")) + 2.0f;
    return std::max(1.0f, w);
}

float TextEdit::get_line_height() const {
    Ref<Font> f = get_theme_font();
    float h = f ? f->get_height(get_theme_font_size()) : 10.0f;
    return h + float(get_theme_constant("line_spacing"));
}

const std::vector<TextEdit::VisualLine>& TextEdit::_layout() const {
    float full = _text_width(false);
    // The returned reference is to the cache itself, so its rows change under the caller as soon
    // as a later call rebuilds it.
    if (!_layout_dirty && _layout_width == full) return _lines;
    _layout_dirty = false;
    _layout_width = full;
    Ref<Font> f = get_theme_font();
    int size = get_theme_font_size();
    // The reverse of _byte(), by binary search in the sorted offsets: with {0, 1, 3}, byte 3
    // becomes index 2. The font breaks lines in bytes, while VisualLine counts code points.
    auto to_index = [this](size_t byte) {
        return int(std::lower_bound(_bytes.begin(), _bytes.end(), uint32_t(byte)) - _bytes.begin());
    };
    auto build = [&](float width) {
        std::vector<TextLine> raw;
        if (f) {
            raw = f->break_lines(_text, size, _wrap == TextWrap::OFF ? -1.0f : width, _wrap);
        } else {
            // No font: only the explicit line breaks.
            size_t begin = 0;
            // The loop runs one step past the last byte so that the text after the final '\n'
            // becomes a line too: "a\n" gives [0, 1) and the empty [2, 2).
            for (size_t i = 0; i <= _text.size(); ++i) {
                if (i == _text.size() || _text[i] == '\n') {
                    raw.push_back({begin, i, 0.0f});
                    begin = i + 1;
                }
            }
        }
        _lines.clear();
        for (const TextLine& l : raw) _lines.push_back({to_index(l.begin), to_index(l.end), 0, l.width});
        // There is at least one row even for empty text. Callers rely on this when they clamp a
        // row to size() - 1 and index with it.
        if (_lines.empty()) _lines.push_back({0, 0, 0, 0.0f});
        // What lies between a row's `end` and `next` is the newline or the spaces dropped at a
        // wrap. "ab\ncd" gives [0, 2) with next 3, then [3, 5) with next 5.
        for (size_t i = 0; i < _lines.size(); ++i)
            _lines[i].next = i + 1 < _lines.size() ? _lines[i + 1].begin : get_length();
    };
    build(full);
    // Text taller than the box leaves room for the scroll bar and wraps again in what is left.
    float content_h = _content_rect().size.y;
    // The half pixel absorbs rounding when the text fits exactly. With wrapping off the width does
    // not affect the breaks, so a second pass would change nothing.
    if (float(_lines.size()) * get_line_height() > content_h + 0.5f && _wrap != TextWrap::OFF) build(_text_width(true));
    return _lines;
}

int TextEdit::get_line_count() const { return int(std::count(_text.begin(), _text.end(), '\n')) + 1; }

std::string TextEdit::get_line(int line) const {
    // A line out of range gives the same empty string as a line that is empty. Each call walks the
    // newlines from the start of the text.
    if (line < 0) return "";
    size_t begin = 0;
    for (int i = 0; i < line; ++i) {
        size_t nl = _text.find('\n', begin);
        if (nl == std::string::npos) return "";
        begin = nl + 1;
    }
    size_t end = _text.find('\n', begin);
    return _text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

int TextEdit::get_visual_line_count() const { return int(_layout().size()); }

int TextEdit::_visual_line_of(int index) const {
    const auto& lines = _layout();
    // Finds the first row that begins after the index and steps back one. With rows beginning at 0
    // and 3, index 2 is in row 0 and index 3 in row 1, so an index where a row starts belongs to
    // that row, not to the end of the one above.
    auto it =
        std::upper_bound(lines.begin(), lines.end(), index, [](int i, const VisualLine& l) { return i < l.begin; });
    return std::max(0, int(it - lines.begin()) - 1);
}

float TextEdit::_x_in_line(const VisualLine& line, int index) const {
    Ref<Font> f = get_theme_font();
    if (!f) return 0.0f;
    // Clamping to `next` rather than `end` lets a caret among the spaces dropped at a wrap still
    // get its own x. An index before the row measures as 0.
    int to = std::clamp(index, line.begin, line.next);
    size_t a = _byte(line.begin), b = _byte(to);
    return f->get_string_width(std::string_view(_text).substr(a, b - a), get_theme_font_size());
}

int TextEdit::_index_in_line(const VisualLine& line, float x) const {
    Ref<Font> f = get_theme_font();
    if (!f) return line.begin;
    int size = get_theme_font_size();
    float acc = 0.0f;
    size_t pos = _byte(line.begin);
    for (int i = line.begin; i < line.end; ++i) {
        char32_t cp = Utf8::decode(_text, pos);
        float adv = f->get_char_advance(cp, size);
        // The border between two positions is the middle of a character. With advances of 6, x = 8
        // passes the first (3) but not the second (6 + 3 = 9), so the caret goes between them.
        // Past the last character the row's `end` is returned, which keeps the caret before the
        // newline.
        if (acc + adv * 0.5f > x) return i;
        acc += adv;
    }
    return line.end;
}

int TextEdit::get_index_at(Vector2 local) const {
    const auto& lines = _layout();
    Rect2 content = _content_rect();
    // From box coordinates to text coordinates: with a top margin of 3, a scroll of 26 and rows of
    // 13, a pointer at y = 10 gives 33, which is row 2. Above the text the answer is 0 and below
    // it the length, whatever x is.
    float y = local.y - content.position.y + _scroll;
    int row = std::clamp(int(std::floor(y / get_line_height())), 0, int(lines.size()) - 1);
    if (y < 0.0f) return 0;
    if (y >= float(lines.size()) * get_line_height()) return get_length();
    return _index_in_line(lines[size_t(row)], local.x - content.position.x);
}

Vector2 TextEdit::get_index_position(int index) const {
    const auto& lines = _layout();
    int row = _visual_line_of(index);
    Rect2 content = _content_rect();
    return {content.position.x + _x_in_line(lines[size_t(row)], index),
            content.position.y + float(row) * get_line_height() - _scroll};
}

// ---- Caret and selection --------------------------------------------------------------------------

void TextEdit::_move_caret(int index, bool extend) {
    index = std::clamp(index, 0, get_length());
    // A plain move that only drops a selection counts as a change too, even when the caret stays
    // where it was.
    bool changed = index != _caret || (!extend && _anchor != _caret);
    _caret = index;
    if (!extend) _anchor = index;
    _ensure_caret_visible();
    queue_redraw();
    if (changed) caret_changed.emit();
}

void TextEdit::set_caret_index(int index) { _move_caret(index, false); }

int TextEdit::get_caret_line() const {
    return int(std::count(_text.begin(), _text.begin() + long(_byte(_caret)), '\n'));
}

int TextEdit::get_caret_column() const {
    size_t b = _byte(_caret);
    // The search starts one byte before the caret, since a newline at the caret ends the caret's
    // own line. At byte 0 there is nothing before it, and b - 1 would wrap round to a search of
    // the whole text.
    size_t nl = b == 0 ? std::string::npos : _text.rfind('\n', b - 1);
    size_t begin = nl == std::string::npos ? 0 : nl + 1;
    return int(Utf8::length(std::string_view(_text).substr(begin, b - begin)));
}

void TextEdit::set_caret_line(int line) {
    int column = get_caret_column();
    // The clamp guarantees that each find() below hits a newline; a miss would turn npos + 1 into
    // 0 and restart from the top.
    line = std::clamp(line, 0, get_line_count() - 1);
    // Index of the first code point of `line`.
    size_t begin = 0;
    for (int i = 0; i < line; ++i) begin = _text.find('\n', begin) + 1;
    int start = int(Utf8::length(std::string_view(_text).substr(0, begin)));
    int len = int(Utf8::length(get_line(line)));
    _move_caret(start + std::min(column, len), false);
}

void TextEdit::set_caret_column(int column) {
    // The caret's index less its column is the index where its line starts, so the column can be
    // clamped to that line's length and never crosses the newline.
    int line_start = _caret - get_caret_column();
    int len = int(Utf8::length(get_line(get_caret_line())));
    _move_caret(line_start + std::clamp(column, 0, len), false);
}

void TextEdit::select(int from, int to) {
    from = std::clamp(from, 0, get_length());
    to = std::clamp(to, 0, get_length());
    // `from` may lie after `to`; the caret still ends at `to`, and the getters sort the two. Only
    // a move of the caret's end emits the signal.
    bool changed = to != _caret;
    _anchor = from;
    _caret = to;
    _ensure_caret_visible();
    queue_redraw();
    if (changed) caret_changed.emit();
}

void TextEdit::select_all() {
    // The view stays where it is: selecting everything is not a reason to scroll.
    _anchor = 0;
    _caret = get_length();
    queue_redraw();
}

void TextEdit::deselect() {
    _anchor = _caret;
    queue_redraw();
}

std::string TextEdit::get_selected_text() const {
    if (!has_selection()) return "";
    size_t a = _byte(get_selection_from()), b = _byte(get_selection_to());
    // Cut from the stored text, so newlines are kept and the breaks made by wrapping add nothing.
    return _text.substr(a, b - a);
}

bool TextEdit::copy() {
    if (!has_selection()) return false;
    OS::set_clipboard(get_selected_text());
    return true;
}

// ---- Scrolling ------------------------------------------------------------------------------------

float TextEdit::get_max_v_scroll() const {
    float total = float(_layout().size()) * get_line_height();
    return std::max(0.0f, total - _content_rect().size.y);
}

void TextEdit::set_v_scroll(float pixels) {
    float s = std::clamp(pixels, 0.0f, get_max_v_scroll());
    if (s == _scroll) return;
    _scroll = s;
    queue_redraw();
}

void TextEdit::_ensure_caret_visible() {
    float lh = get_line_height();
    // Scrolls by the least that shows the whole row. With rows of 13 and a view of 100, row 10
    // spans 130 to 143, so from scroll 0 the view moves to 43.
    float top = float(_visual_line_of(_caret)) * lh;
    float view = _content_rect().size.y;
    if (top < _scroll)
        set_v_scroll(top);
    else if (top + lh > _scroll + view)
        set_v_scroll(top + lh - view);
}

bool TextEdit::_has_bar() const { return get_max_v_scroll() > 0.0f; }

Rect2 TextEdit::_bar_rect() const {
    Rect2 content = _content_rect();
    float w = float(get_theme_constant("scrollbar_width"));
    // The bar stands in the strip that _text_width(true) keeps free. With wrapping off no strip is
    // kept and the bar lies over the text.
    return Rect2(content.end().x - w, content.position.y, w, content.size.y);
}

Rect2 TextEdit::_grabber_rect() const {
    Rect2 bar = _bar_rect();
    float total = float(_layout().size()) * get_line_height();
    if (total <= 0.0f) return bar;
    // The grabber's share of the bar is the visible share of the text: view 100 of 400 gives 25.
    // It then travels the remaining 75, so scroll 150 of 300 puts it at 37.5. At least 6 pixels
    // are kept so that long texts leave something to grab.
    float h = std::max(6.0f, bar.size.y * std::min(1.0f, bar.size.y / total));
    float max = get_max_v_scroll();
    float y = max > 0.0f ? (bar.size.y - h) * (_scroll / max) : 0.0f;
    return Rect2(bar.position.x, bar.position.y + y, bar.size.x, h);
}

// ---- Input ----------------------------------------------------------------------------------------

void TextEdit::_gui_input(InputEvent& event) {
    // Mouse events are handled before the focus test further down, so the wheel and the bar work
    // in a box without focus.
    if (auto* mb = dynamic_cast<InputEventMouseButton*>(&event)) {
        if (mouse_button_is_wheel(mb->button_index)) {
            if (!mb->pressed) return;
            float step = get_line_height() * 3.0f * std::max(0.0f, mb->factor);
            float before = _scroll;
            if (mb->button_index == MouseButton::WHEEL_UP)
                set_v_scroll(_scroll - step);
            else if (mb->button_index == MouseButton::WHEEL_DOWN)
                set_v_scroll(_scroll + step);
            // At either end the wheel goes on to whatever holds the box.
            if (_scroll != before) accept_event();
            return;
        }
        if (mb->button_index != MouseButton::LEFT) return;
        if (mb->pressed) {
            // Tested before the double click, so two quick presses on the bar scroll and do not
            // select everything. The bar is widened by a pixel on each side to make it easier to
            // hit.
            if (_has_bar() && _bar_rect().grow(1.0f).has_point(mb->position)) {
                Rect2 g = _grabber_rect();
                _dragging_bar = true;
                // A press beside the grabber moves it there first.
                _bar_grab_offset = g.has_point(mb->position) ? mb->position.y - g.position.y : g.size.y * 0.5f;
                if (!g.has_point(mb->position)) {
                    Rect2 bar = _bar_rect();
                    // The inverse of _grabber_rect(): with a bar of 100 and a grabber of 25, a
                    // press at 50 less the offset 12.5 is half of the 75 of travel, hence half the
                    // maximum scroll. The floor of 1 prevents a division by zero when the grabber
                    // fills the bar.
                    float span = std::max(1.0f, bar.size.y - g.size.y);
                    set_v_scroll((mb->position.y - bar.position.y - _bar_grab_offset) / span * get_max_v_scroll());
                }
            } else if (mb->double_click) {
                select_all();
            } else {
                _selecting = true;
                _move_caret(get_index_at(mb->position), mb->shift_pressed);
            }
        } else {
            _selecting = false;
            _dragging_bar = false;
        }
        accept_event();
        return;
    }
    if (auto* mm = dynamic_cast<InputEventMouseMotion*>(&event)) {
        if (_dragging_bar) {
            Rect2 bar = _bar_rect();
            float span = std::max(1.0f, bar.size.y - _grabber_rect().size.y);
            set_v_scroll((mm->position.y - bar.position.y - _bar_grab_offset) / span * get_max_v_scroll());
            accept_event();
        } else if (_selecting) {
            // Past the top or bottom edge the caret follows the pointer and the text scrolls with it.
            _move_caret(get_index_at(mm->position), true);
            accept_event();
        }
        return;
    }
    if (!has_focus()) return;
    auto* k = dynamic_cast<InputEventKey*>(&event);
    if (!k || !k->pressed) return;
    bool ctrl = k->ctrl_pressed || k->meta_pressed;
    bool shift = k->shift_pressed;
    const auto& lines = _layout();
    int row = _visual_line_of(_caret);
    auto to_row = [&](int r) {
        r = std::clamp(r, 0, int(lines.size()) - 1);
        // The x is measured afresh from the caret's present place on each step, so after passing a
        // short row the caret goes on from that row's end.
        float x = _x_in_line(lines[size_t(row)], _caret);
        _move_caret(_index_in_line(lines[size_t(r)], x), shift);
    };
    // One row less than fits, so a row of the old view stays as context: view 100 with rows of 13
    // holds 7 and moves 6.
    int page = std::max(1, int(_content_rect().size.y / get_line_height()) - 1);
    switch (k->keycode) {
    case Key::LEFT:
        // With a selection, a plain arrow goes to the selection's near end instead of one step
        // from the caret. Steps past either end of the text are clamped by _move_caret().
        if (has_selection() && !shift)
            _move_caret(get_selection_from(), false);
        else
            _move_caret(_caret - 1, shift);
        break;
    case Key::RIGHT:
        if (has_selection() && !shift)
            _move_caret(get_selection_to(), false);
        else
            _move_caret(_caret + 1, shift);
        break;
    case Key::UP:
        if (row == 0)
            _move_caret(0, shift);
        else
            to_row(row - 1);
        break;
    case Key::DOWN:
        if (row + 1 >= int(lines.size()))
            _move_caret(get_length(), shift);
        else
            to_row(row + 1);
        break;
    case Key::PAGEUP: to_row(row - page); break;
    case Key::PAGEDOWN: to_row(row + page); break;
    case Key::HOME: _move_caret(ctrl ? 0 : lines[size_t(row)].begin, shift); break;
    case Key::END: _move_caret(ctrl ? get_length() : lines[size_t(row)].end, shift); break;
    case Key::A:
        // Returning here skips accept_event(), which leaves a plain letter to other handlers.
        if (!ctrl) return;
        select_all();
        break;
    case Key::C:
        if (!ctrl) return;
        copy();
        break;
    default: return;
    }
    accept_event();
}

// ---- Drawing --------------------------------------------------------------------------------------

Vector2 TextEdit::get_minimum_size() const {
    Ref<StyleBox> sb = get_theme_stylebox("normal");
    Vector2 pad = sb ? sb->get_minimum_size() : Vector2();
    return Vector2(20.0f, std::ceil(get_line_height())) + pad;
}

void TextEdit::_draw() {
    Rect2 rect({0, 0}, get_size());
    if (Ref<StyleBox> sb = get_theme_stylebox(has_focus() ? "focus" : "normal")) sb->draw(*this, rect);
    const auto& lines = _layout();
    Rect2 content = _content_rect();
    Ref<Font> f = get_theme_font();
    int size = get_theme_font_size();
    float lh = get_line_height();
    // Only rows that touch the view are handled. With scroll 20, rows of 13 and a view of 40, that
    // is rows 1 to 5, the last one possibly just outside and clipped.
    int first = std::max(0, int(std::floor(_scroll / lh)));
    int last = std::min(int(lines.size()) - 1, int(std::ceil((_scroll + content.size.y) / lh)));
    Color sel = get_theme_color("selection_color");
    int sa = get_selection_from(), sb_ = get_selection_to();
    std::vector<TextLine> shown;
    for (int i = first; i <= last; ++i) {
        const VisualLine& l = lines[size_t(i)];
        float y = content.position.y + float(i) * lh - _scroll;
        // Comparing with `next` counts the newline as part of its row. Selecting 2 to 4 in
        // "ab\ncd" marks a 3 pixel tail after "ab" and then the "c".
        if (has_selection() && sa < l.next + (i + 1 == int(lines.size()) ? 1 : 0) && sb_ > l.begin) {
            float x0 = _x_in_line(l, std::max(sa, l.begin));
            float x1 = _x_in_line(l, std::min(sb_, l.end));
            // A selection that runs on past the line's end shows a little past the last character.
            if (sb_ > l.end) x1 += 3.0f;
            draw_rect(Rect2(content.position.x + x0, y, std::max(0.0f, x1 - x0), lh), sel);
        }
        // Rows are collected here and drawn after the loop, so the text lies over every selection
        // rectangle.
        shown.push_back({_byte(l.begin), _byte(l.end), l.width});
    }
    if (f && !shown.empty()) {
        TextDrawOptions opt;
        opt.font = f;
        opt.font_size = size;
        opt.color = get_theme_color("font_color");
        opt.line_spacing = float(get_theme_constant("line_spacing"));
        draw_text_lines(Vector2(content.position.x, content.position.y + float(first) * lh - _scroll), _text, shown,
                        opt);
    }
    if (has_focus()) {
        Vector2 c = get_index_position(_caret);
        draw_rect(Rect2(c.x, c.y, 1.0f, lh - float(get_theme_constant("line_spacing"))),
                  get_theme_color("caret_color"));
    }
    if (_has_bar()) {
        if (Ref<StyleBox> bar = get_theme_stylebox("scroll")) bar->draw(*this, _bar_rect());
        if (Ref<StyleBox> g = get_theme_stylebox("grabber")) g->draw(*this, _grabber_rect());
    }
}
