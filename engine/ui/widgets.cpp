/*
 * Draws a family of themed controls and turns input into changes of their state. The bars and the
 * slider share one numeric model: a value is snapped and clamped on entry, and drawing reads it
 * back as a ratio. Setters store the new state and then ask for a redraw, and the drawing code
 * looks up theme entries afresh. The text field counts caret and selection in code points and
 * converts to byte offsets just before touching the UTF-8 string. The rich text label works in
 * stages, from markup to spans to positioned runs, and caches the last stage until text or width
 * changes.
 */
#include "engine/ui/widgets.hpp"
#include "engine/ui/text_filter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/os.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/font.hpp"
#include "engine/render/text_layout.hpp"

// ---- Range ----------------------------------------------------------------------------------------

double Range::_clamped(double v) const {
    // Steps are counted from _min, and the clamp comes after the snap, so _max can be reached even
    // when it is off the grid. With 0 to 10 and step 3, 10 snaps to 9, while 11 snaps to 12 and is
    // then cut to 10.
    if (_step > 0.0) v = _min + std::round((v - _min) / _step) * _step;
    // The upper bound is never below _min, because std::clamp requires ordered bounds. While _max
    // is less than _min the result is _min.
    return std::clamp(v, _min, std::max(_min, _max));
}

void Range::set_min(double v) {
    _min = v;
    // The stored value is put through the new limits, and value_changed fires only if that moves
    // it. The redraw below is still needed, since the ratio can change while the value does not.
    set_value(_value);
    queue_redraw();
}
void Range::set_max(double v) {
    _max = v;
    set_value(_value);
    queue_redraw();
}

void Range::set_value(double v) {
    double c = _clamped(v);
    // The comparison is made after snapping, so a request that lands on the current value emits
    // nothing. This also ends the recursion when a value_changed handler sets the same value
    // again.
    if (c == _value) return;
    _value = c;
    queue_redraw();
    value_changed.emit(_value);
}

void Range::set_value_no_signal(double v) {
    // Snapping and limits still apply here; only the signal is left out.
    _value = _clamped(v);
    queue_redraw();
}

// An empty or reversed range gives 0 and so avoids a division by zero.
double Range::get_as_ratio() const { return _max > _min ? (_value - _min) / (_max - _min) : 0.0; }
void Range::set_as_ratio(double r) { set_value(_min + std::clamp(r, 0.0, 1.0) * (_max - _min)); }

// ---- ProgressBar ----------------------------------------------------------------------------------

ProgressBar::ProgressBar() { set_mouse_filter(MOUSE_FILTER_PASS); }

Vector2 ProgressBar::get_minimum_size() const {
    Vector2 m;
    if (Ref<StyleBox> bg = get_theme_stylebox("background")) m = bg->get_minimum_size();
    if (_show_percentage) {
        // The font only raises the height. No width is reserved for the percentage text.
        if (Ref<Font> f = get_theme_font()) m.y = std::max(m.y, f->get_height(get_theme_font_size()));
    }
    return m;
}

void ProgressBar::_draw() {
    Rect2 rect({0, 0}, get_size());
    if (Ref<StyleBox> bg = get_theme_stylebox("background")) bg->draw(*this, rect);
    // The fill ends on a whole pixel: 101 pixels at ratio 0.5 give 51. At width 0 the box is
    // skipped, so its borders or shadow do not show on an empty bar.
    float w = std::round(rect.size.x * float(get_as_ratio()));
    if (w > 0)
        if (Ref<StyleBox> fill = get_theme_stylebox("fill")) fill->draw(*this, Rect2(0, 0, w, rect.size.y));
    if (_show_percentage) {
        Ref<Font> f = get_theme_font();
        if (!f) return;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d%%", int(std::round(get_as_ratio() * 100.0)));
        TextDrawOptions opt;
        opt.font = f;
        opt.font_size = get_theme_font_size();
        opt.color = get_theme_color("font_color");
        opt.align = HorizontalAlignment::CENTER;
        opt.width = rect.size.x;
        draw_text(Vector2(0.0f, std::floor((rect.size.y - f->get_height(opt.font_size)) * 0.5f)), buf, opt);
    }
}

// Gives this bar a private fill style that can be changed without touching the theme's box, which
// other controls may share. The copy is made on the first call and registered as an override, so
// get_theme_stylebox("fill") finds the same object from then on. A theme fill that is missing or
// not flat is replaced by a plain StyleBoxFlat.
Ref<StyleBoxFlat> ProgressBar::get_own_fill_style() {
    if (_own_fill) return _own_fill;
    Ref<StyleBox> theme_fill = get_theme_stylebox("fill");
    if (auto flat = std::dynamic_pointer_cast<StyleBoxFlat>(theme_fill))
        _own_fill = std::static_pointer_cast<StyleBoxFlat>(flat->duplicate());
    else
        _own_fill = std::make_shared<StyleBoxFlat>();
    add_theme_stylebox_override("fill", _own_fill);
    queue_redraw();
    return _own_fill;
}

void ProgressBar::set_fill_color(Color c) {
    get_own_fill_style()->bg_color = c;
    // The style is edited in place, so the bar has to be told to redraw.
    queue_redraw();
}

Color ProgressBar::get_fill_color() const {
    // Reads whichever style is in force and, unlike set_fill_color, creates no private copy.
    // Without a flat fill the answer is fully transparent black.
    auto flat = std::dynamic_pointer_cast<StyleBoxFlat>(get_theme_stylebox("fill"));
    return flat ? flat->bg_color : Color(0, 0, 0, 0);
}

// ---- TextureProgressBar ---------------------------------------------------------------------------

TextureProgressBar::TextureProgressBar() { set_mouse_filter(MOUSE_FILTER_PASS); }

Vector2 TextureProgressBar::get_minimum_size() const {
    Vector2 m;
    // Takes the largest width and the largest height separately, so the result may combine two
    // textures: 100x10 and 40x30 give 100x30.
    for (const Ref<Texture2D>* t : {&_under, &_progress, &_over})
        if (*t) m = Vector2(std::max(m.x, (*t)->get_size().x), std::max(m.y, (*t)->get_size().y));
    return m;
}

// Cuts the target and the texture by the same ratio, so the picture is uncovered rather than
// squeezed. Filling right to left with a 200 wide control, a 100 wide texture and ratio 0.25, dest
// is 50 wide at x 150 and source is 25 wide at x 75.
void TextureProgressBar::compute_progress_rects(Rect2& dest, Rect2& source) const {
    Vector2 size = get_size();
    Vector2 tex = _progress ? _progress->get_size() : Vector2();
    float r = float(std::clamp(get_as_ratio(), 0.0, 1.0));
    dest = Rect2({0, 0}, size);
    source = Rect2({0, 0}, tex);
    switch (_fill_mode) {
    case FILL_LEFT_TO_RIGHT:
        dest.size.x = size.x * r;
        source.size.x = tex.x * r;
        break;
    case FILL_RIGHT_TO_LEFT:
        dest.size.x = size.x * r;
        // The position is derived from the size just reduced above, which keeps the right edge
        // fixed. The bottom-to-top case does the same with y.
        dest.position.x = size.x - dest.size.x;
        source.size.x = tex.x * r;
        source.position.x = tex.x - source.size.x;
        break;
    case FILL_TOP_TO_BOTTOM:
        dest.size.y = size.y * r;
        source.size.y = tex.y * r;
        break;
    case FILL_BOTTOM_TO_TOP:
        dest.size.y = size.y * r;
        dest.position.y = size.y - dest.size.y;
        source.size.y = tex.y * r;
        source.position.y = tex.y - source.size.y;
        break;
    }
}

void TextureProgressBar::_draw() {
    Rect2 rect({0, 0}, get_size());
    // Later draws cover earlier ones, so the order must stay under, progress, over.
    if (_under) draw_texture_rect(_under, rect, false, _tint_under);
    if (_progress) {
        Rect2 dest, src;
        compute_progress_rects(dest, src);
        if (dest.size.x > 0.0f && dest.size.y > 0.0f) draw_texture_rect_region(_progress, dest, src, _tint_progress);
    }
    if (_over) draw_texture_rect(_over, rect, false, _tint_over);
}

// ---- HSlider --------------------------------------------------------------------------------------

HSlider::HSlider() { set_focus_mode(FOCUS_ALL); }

Vector2 HSlider::get_minimum_size() const {
    float g = float(get_theme_constant("grabber_size"));
    return {g * 2.0f, g};
}

// Maps the pointer so that the grabber's centre lands on it. At width 110 with a grabber of 10 the
// span is 100, and x 30 gives (30 - 5) / 100 = 0.25. Positions beyond the ends are clamped by
// set_as_ratio.
void HSlider::_set_from_x(float x) {
    float g = float(get_theme_constant("grabber_size"));
    // The lower limit of 1 keeps the division valid when the control is no wider than its grabber.
    float span = std::max(1.0f, get_size().x - g);
    set_as_ratio(double((x - g * 0.5f) / span));
}

void HSlider::_gui_input(InputEvent& event) {
    if (!_editable) return;
    if (auto* mb = dynamic_cast<InputEventMouseButton*>(&event)) {
        if (mb->button_index == MouseButton::LEFT) {
            if (mb->pressed) {
                _dragging = true;
                // Must be read before _set_from_x moves the value, so that a plain click that
                // jumps the grabber also counts as a change in drag_ended.
                _drag_start_value = get_value();
                drag_started.emit();
                _set_from_x(mb->position.x);
            } else if (_dragging) {
                _dragging = false;
                drag_ended.emit(get_value() != _drag_start_value);
            }
            accept_event();
        } else if (mb->pressed &&
                   (mb->button_index == MouseButton::WHEEL_UP || mb->button_index == MouseButton::WHEEL_DOWN)) {
            // A slider without steps moves by a twentieth of its range, for example 5 for 0 to
            // 100. The arrow keys below use the same rule.
            double step = get_step() > 0 ? get_step() : (get_max() - get_min()) / 20.0;
            set_value(get_value() + (mb->button_index == MouseButton::WHEEL_UP ? step : -step) * mb->factor);
            accept_event();
        }
        // Other mouse buttons end here without being accepted.
        return;
    }
    if (auto* mm = dynamic_cast<InputEventMouseMotion*>(&event)) {
        if (_dragging) {
            _set_from_x(mm->position.x);
            accept_event();
        }
        return;
    }
    double step = get_step() > 0 ? get_step() : (get_max() - get_min()) / 20.0;
    if (event.is_action_pressed("ui_left", true)) {
        set_value(get_value() - step);
        accept_event();
    } else if (event.is_action_pressed("ui_right", true)) {
        set_value(get_value() + step);
        accept_event();
    }
}

void HSlider::_draw() {
    Rect2 rect({0, 0}, get_size());
    float g = float(get_theme_constant("grabber_size"));
    Ref<StyleBox> track = get_theme_stylebox("slider");
    // The track is as thick as its style's content margins ask for, but at least 2 pixels, or 4
    // when the theme has no track style.
    float th = track ? std::max(2.0f, track->get_minimum_size().y) : 4.0f;
    Rect2 tr(0, std::floor((rect.size.y - th) * 0.5f), rect.size.x, th);
    if (track) track->draw(*this, tr);
    // Left edge of the grabber. It travels over the width minus the grabber, the inverse of
    // _set_from_x, so the two must change together or the grabber will drift from the pointer.
    float gx = std::round(float(get_as_ratio()) * (rect.size.x - g));
    if (Ref<StyleBox> area = get_theme_stylebox("grabber_area"))
        if (gx > 0) area->draw(*this, Rect2(tr.position, Vector2(gx + g * 0.5f, tr.size.y)));
    Color gc = get_theme_color(_editable ? "grabber_color" : "grabber_disabled_color");
    draw_rect(Rect2(gx, std::floor((rect.size.y - g) * 0.5f), g, g), gc);
    if (has_focus())
        draw_rect(Rect2(gx, std::floor((rect.size.y - g) * 0.5f), g, g), Color(0.4f, 0.6f, 1.0f), false, 1.0f);
}

// ---- TextureRect ----------------------------------------------------------------------------------

TextureRect::TextureRect() { set_mouse_filter(MOUSE_FILTER_PASS); }

void TextureRect::set_texture(Ref<Texture2D> t) {
    _texture = std::move(t);
    // The filter is set on the texture object itself and not passed with each draw, so a newly
    // assigned texture has to receive it here.
    if (_texture) _texture->set_filter(_filter);
    update_minimum_size();
    queue_redraw();
}

void TextureRect::set_texture_filter(TextureFilter f) {
    _filter = f;
    if (_texture) _texture->set_filter(f);
    queue_redraw();
}

Vector2 TextureRect::get_minimum_size() const {
    // EXPAND_IGNORE_SIZE lets layout make the control smaller than its texture.
    if (!_texture || _expand == EXPAND_IGNORE_SIZE) return {};
    return _texture->get_size();
}

void TextureRect::compute_draw_rects(Rect2& dest, Rect2& source, bool& tile) const {
    Vector2 size = get_size();
    Vector2 ts = _texture ? _texture->get_size() : Vector2();
    dest = Rect2({0, 0}, size);
    source = Rect2({0, 0}, ts);
    tile = false;
    // The scale factors below divide by the texture size. An empty texture leaves with the plain
    // full rectangles set above.
    if (ts.x <= 0 || ts.y <= 0) return;
    switch (_stretch) {
    case STRETCH_SCALE: break;
    case STRETCH_TILE: tile = true; break;
    case STRETCH_KEEP: dest = Rect2({0, 0}, ts); break;
    // Floored so the texture starts on a whole pixel: 50 inside 101 begins at 25, not 25.5.
    case STRETCH_KEEP_CENTERED: dest = Rect2(((size - ts) * 0.5f).floor(), ts); break;
    case STRETCH_KEEP_ASPECT:
    case STRETCH_KEEP_ASPECT_CENTERED: {
        // The smaller factor makes the whole texture fit. A 50x50 texture in 200x100 scales by 2
        // to 100x100, and the centred mode places it at (50, 0).
        float s = std::min(size.x / ts.x, size.y / ts.y);
        Vector2 d = ts * s;
        Vector2 p = _stretch == STRETCH_KEEP_ASPECT_CENTERED ? ((size - d) * 0.5f) : Vector2();
        dest = Rect2(p, d);
        break;
    }
    case STRETCH_KEEP_ASPECT_COVERED: {
        // Fill the whole rectangle, cutting the texture's overflow evenly.
        float s = std::max(size.x / ts.x, size.y / ts.y);
        // Size of the control measured in texture pixels. For 50x50 in 200x100 the factor is 4, so
        // 50x25 is visible and source starts at (0, 12.5), while dest stays the full rectangle.
        Vector2 visible = size / s;
        source = Rect2((ts - visible) * 0.5f, visible);
        break;
    }
    }
}

void TextureRect::_draw() {
    if (!_texture) return;
    Rect2 dest, src;
    bool tile;
    compute_draw_rects(dest, src, tile);
    // A flip is a negative size starting from the opposite edge, so the same area is covered:
    // position 0 and width 100 become position 100 and width -100.
    if (_flip_h) {
        dest.position.x += dest.size.x;
        dest.size.x = -dest.size.x;
    }
    if (_flip_v) {
        dest.position.y += dest.size.y;
        dest.size.y = -dest.size.y;
    }
    if (tile)
        draw_texture_rect(_texture, dest, true);
    else
        draw_texture_rect_region(_texture, dest, src);
}

// ---- LineEdit -------------------------------------------------------------------------------------

namespace {
// Byte offset of code point `index` in `s` (its length when past the end).
size_t byte_at(const std::string& s, int index) {
    // Utf8::decode moves pos past the sequence it reads, so the cost grows with index. A negative
    // index gives 0.
    size_t pos = 0;
    for (int i = 0; i < index && pos < s.size(); ++i) Utf8::decode(s, pos);
    return pos;
}

// Takes the first `count` code points and never cuts inside one: 2 characters of "héllo" are 3
// bytes.
std::string take_chars(const std::string& s, int count) { return s.substr(0, byte_at(s, count)); }
} // namespace

LineEdit::LineEdit() {
    set_focus_mode(FOCUS_ALL);
    set_mouse_filter(MOUSE_FILTER_STOP);
}

LineEdit::~LineEdit() {
    // Text input is started when the field gains focus, so a field destroyed while focused has to
    // end it here.
    if (has_focus()) Input::get_singleton().stop_text_input();
}

int LineEdit::_length() const { return int(Utf8::length(_text)); }

void LineEdit::set_text(const std::string& text) {
    // The limit counts code points, not bytes. Text set from code emits no text_changed; that
    // signal comes from insertion and the editing keys.
    _text = _max_length > 0 ? take_chars(text, _max_length) : text;
    _caret = std::min(_caret, _length());
    // The old selection columns refer to the previous text and could lie past the end of the new
    // one.
    deselect();
    queue_redraw();
    update_minimum_size();
}

void LineEdit::set_max_length(int chars) {
    _max_length = std::max(0, chars);
    // 0 means no limit. Text that is now too long is cut by set_text, which reads the _max_length
    // stored just above.
    if (_max_length > 0 && _length() > _max_length) set_text(_text);
}

void LineEdit::set_editable(bool e) {
    _editable = e;
    queue_redraw();
}

void LineEdit::set_caret_column(int column) {
    // The clamp lets callers pass one column too far, as the arrow keys do at either end of the
    // text.
    _caret = std::clamp(column, 0, _length());
    queue_redraw();
}

void LineEdit::select_all() {
    // The selection is kept in code point columns like the caret, which stays where it was.
    _sel_from = 0;
    _sel_to = _length();
    queue_redraw();
}

void LineEdit::deselect() {
    _sel_from = _sel_to = 0;
    queue_redraw();
}

std::string LineEdit::get_selected_text() const {
    if (!has_selection()) return "";
    // The two ends are accepted in either order.
    int a = std::min(_sel_from, _sel_to), b = std::max(_sel_from, _sel_to);
    size_t ba = byte_at(_text, a), bb = byte_at(_text, b);
    return _text.substr(ba, bb - ba);
}

// Expects from <= to, since the byte count is an unsigned difference. The caret ends up at the
// gap. Redrawing and emitting text_changed are left to the callers.
void LineEdit::_erase_range(int from, int to) {
    size_t ba = byte_at(_text, from), bb = byte_at(_text, to);
    _text.erase(ba, bb - ba);
    _caret = from;
}

void LineEdit::_delete_selection() {
    if (!has_selection()) return;
    _erase_range(std::min(_sel_from, _sel_to), std::max(_sel_from, _sel_to));
    deselect();
}

// Replaces the selection with the given text, as far as it fits. With a limit of 5, "hello" with
// "ell" selected and "abcd" inserted, removing the selection leaves room for 3, so the text
// becomes "habco" and "d" is reported as rejected.
void LineEdit::insert_text_at_caret(const std::string& text_in) {
    // Control characters (line breaks, tabs) do not belong in one line.
    std::string text;
    // Going byte by byte does not harm UTF-8, since bytes of multi-byte characters are 0x80 or
    // higher. The cast matters where char is signed: those bytes would be negative and get
    // dropped.
    for (char ch : text_in)
        if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f) text += ch;
    bool had_selection = has_selection();
    // Has to come before the room is worked out, so that the characters being replaced free their
    // places.
    _delete_selection();
    std::string insert = text;
    if (_max_length > 0) {
        int room = _max_length - _length();
        int n = int(Utf8::length(text));
        if (n > room) {
            insert = take_chars(text, std::max(0, room));
            text_change_rejected.emit(text.substr(insert.size()));
        }
    }
    // When nothing is inserted but a selection was removed, the text did change, so the signal
    // below is still sent.
    if (insert.empty() && !had_selection) return;
    _text.insert(byte_at(_text, _caret), insert);
    _caret += int(Utf8::length(insert));
    queue_redraw();
    update_minimum_size();
    text_changed.emit(_text);
}

// A secret text yields one star per code point, so caret and selection columns fit both strings
// although their byte offsets differ.
std::string LineEdit::_shown_text() const {
    if (!_secret) return _text;
    std::string s;
    for (int i = 0; i < _length(); ++i) s += "*";
    return s;
}

Rect2 LineEdit::_caret_rect() const {
    Ref<StyleBox> sb = get_theme_stylebox("normal");
    Rect2 content = sb ? sb->content_rect(Rect2({0, 0}, get_size())) : Rect2({0, 0}, get_size());
    Ref<Font> f = get_theme_font();
    int size = get_theme_font_size();
    std::string shown = _shown_text();
    float x = f ? f->get_string_width(take_chars(shown, _caret), size) : 0.0f;
    float h = f ? f->get_height(size) : content.size.y;
    return Rect2(content.position.x + x, content.position.y + std::floor((content.size.y - h) * 0.5f), 1.0f, h);
}

void LineEdit::_focus_changed(bool focused) {
    if (focused && _editable) {
        Rect2 caret = _caret_rect();
        Transform2D t = get_global_transform_with_canvas();
        // The position goes through the full transform, the size only through the basis, so that
        // translation is not added to the size.
        Input::get_singleton().start_text_input(Rect2(t.xform(caret.position), t.basis_xform(caret.size)));
    } else {
        // Also reached when a read-only field gains focus. An unfinished composition is dropped,
        // not inserted.
        _composition.clear();
        Input::get_singleton().stop_text_input();
    }
    queue_redraw();
}

Vector2 LineEdit::get_minimum_size() const {
    Ref<StyleBox> sb = get_theme_stylebox("normal");
    Vector2 pad = sb ? sb->get_minimum_size() : Vector2();
    Ref<Font> f = get_theme_font();
    float h = f ? f->get_height(get_theme_font_size()) : 10.0f;
    // 40 pixels is the least width of the text area itself; the style's margins are added on top.
    return Vector2(40.0f, std::ceil(h)) + pad;
}

void LineEdit::_gui_input(InputEvent& event) {
    if (auto* mb = dynamic_cast<InputEventMouseButton*>(&event)) {
        if (mb->button_index == MouseButton::LEFT && mb->pressed) {
            // Caret to the clicked character.
            Ref<Font> f = get_theme_font();
            Ref<StyleBox> sb = get_theme_stylebox("normal");
            float x = mb->position.x - (sb ? sb->get_margin(0) : 0.0f);
            int size = get_theme_font_size();
            std::string shown = _shown_text();
            int col = 0;
            float acc = 0;
            size_t pos = 0;
            while (pos < shown.size() && f) {
                char32_t cp = Utf8::decode(shown, pos);
                float adv = f->get_char_advance(cp, size);
                // A click past the middle of a character puts the caret after it. With characters
                // 10 wide, x 14 gives column 1 and x 16 gives column 2.
                if (acc + adv * 0.5f > x) break;
                acc += adv;
                ++col;
            }
            deselect();
            set_caret_column(col);
            // Comes last, because the deselect above would otherwise clear it.
            if (mb->double_click) select_all();
        }
        accept_event();
        return;
    }
    // Mouse events are dealt with above whether or not the field has focus; text and key events
    // need it.
    if (!has_focus()) return;
    if (auto* te = dynamic_cast<InputEventTextEditing*>(&event)) {
        // Unfinished input is kept apart from _text, so it is drawn but causes no text_changed and
        // is not part of a submitted text.
        if (_editable) _composition = te->text;
        queue_redraw();
        accept_event();
        return;
    }
    if (auto* ti = dynamic_cast<InputEventTextInput*>(&event)) {
        // The committed text replaces the composition, so clearing it keeps the two from being
        // drawn together.
        _composition.clear();
        if (_editable) insert_text_at_caret(ti->text);
        accept_event();
        return;
    }
    auto* k = dynamic_cast<InputEventKey*>(&event);
    if (!k || !k->pressed) return;
    // Cases that do not want the key set this to false, which leaves the event for others.
    bool handled = true;
    bool ctrl = k->ctrl_pressed || k->meta_pressed;
    switch (k->keycode) {
    case Key::ENTER:
    case Key::KP_ENTER: text_submitted.emit(_text); break;
    case Key::BACKSPACE:
        if (!_editable) break;
        if (has_selection())
            _delete_selection();
        else if (_caret > 0)
            _erase_range(_caret - 1, _caret);
        else
            break;
        // Reached only if something was erased. At the start of the text the inner break skips the
        // signal, though the key still counts as handled. DELETE works the same way at the end.
        queue_redraw();
        text_changed.emit(_text);
        break;
    case Key::DELETE:
        if (!_editable) break;
        if (has_selection())
            _delete_selection();
        else if (_caret < _length())
            _erase_range(_caret, _caret + 1);
        else
            break;
        queue_redraw();
        text_changed.emit(_text);
        break;
    case Key::LEFT:
        deselect();
        set_caret_column(_caret - 1);
        break;
    case Key::RIGHT:
        deselect();
        set_caret_column(_caret + 1);
        break;
    case Key::HOME:
        deselect();
        set_caret_column(0);
        break;
    case Key::END:
        deselect();
        set_caret_column(_length());
        break;
    case Key::A:
        if (ctrl)
            select_all();
        else
            handled = false;
        break;
    case Key::C:
        // A secret text must not reach the clipboard, so copy and cut both refuse it.
        if (ctrl && has_selection() && !_secret)
            OS::set_clipboard(get_selected_text());
        else
            handled = false;
        break;
    case Key::X:
        if (ctrl && has_selection() && _editable && !_secret) {
            OS::set_clipboard(get_selected_text());
            _delete_selection();
            text_changed.emit(_text);
        } else {
            handled = false;
        }
        break;
    case Key::V:
        // insert_text_at_caret emits text_changed itself, so unlike cut there is no emit here.
        if (ctrl && _editable)
            insert_text_at_caret(OS::get_clipboard());
        else
            handled = false;
        break;
    default:
        // Printable keys come as text input; keep them from reaching the game's shortcuts.
        handled = k->keycode != Key::ESCAPE && k->keycode != Key::TAB && !ctrl;
        break;
    }
    if (handled) accept_event();
}

void LineEdit::_draw() {
    Rect2 rect({0, 0}, get_size());
    // Read-only takes precedence over focus.
    const char* style = !_editable ? "read_only" : (has_focus() ? "focus" : "normal");
    Ref<StyleBox> sb = get_theme_stylebox(style);
    if (sb) sb->draw(*this, rect);
    // The text area is taken from "normal" whatever style was drawn, the same box that _caret_rect
    // and mouse clicks use. Text therefore stays in place when the focus style has other margins.
    Ref<StyleBox> normal = get_theme_stylebox("normal");
    Rect2 content = normal ? normal->content_rect(rect) : rect;
    Ref<Font> f = get_theme_font();
    if (!f) return;
    int size = get_theme_font_size();
    float h = f->get_height(size);
    float y = content.position.y + std::floor((content.size.y - h) * 0.5f);
    TextDrawOptions opt;
    opt.font = f;
    opt.font_size = size;
    opt.width = content.size.x;
    opt.max_lines = 1;
    std::string shown = _shown_text();
    if (has_selection()) {
        int a = std::min(_sel_from, _sel_to), b = std::max(_sel_from, _sel_to);
        float x0 = f->get_string_width(take_chars(shown, a), size);
        float x1 = f->get_string_width(take_chars(shown, b), size);
        // Drawn before the text so that it lies behind it.
        draw_rect(Rect2(content.position.x + x0, y, x1 - x0, h), get_theme_color("selection_color"));
    }
    if (shown.empty() && _composition.empty()) {
        opt.color = get_theme_color("font_placeholder_color");
        draw_text(Vector2(content.position.x, y), _placeholder, opt);
    } else {
        opt.color = get_theme_color("font_color");
        std::string before = take_chars(shown, _caret);
        // before.size() is a byte count that ends on a character boundary, so the two parts join
        // exactly.
        std::string after = shown.substr(before.size());
        float bx = f->get_string_width(before, size);
        draw_text(Vector2(content.position.x, y), before, opt);
        // cx runs along the line: text before the caret, composition, text after. With characters
        // 10 wide, "abcd", caret 2 and composition "xy", "xy" is at 20 and both "cd" and the caret
        // are at 40.
        float cx = content.position.x + bx;
        if (!_composition.empty()) {
            // The composition sits at the caret, underlined, until the IME commits it.
            TextDrawOptions copt = opt;
            copt.color = get_theme_color("font_composition_color");
            float cw = f->get_string_width(_composition, size);
            draw_text(Vector2(cx, y), _composition, copt);
            draw_line(Vector2(cx, y + h - 1), Vector2(cx + cw, y + h - 1), copt.color, 1.0f);
            cx += cw;
        }
        TextDrawOptions aopt = opt;
        // The rest gets only the width still left, and not a negative one when the caret is past
        // the right edge.
        aopt.width = std::max(0.0f, content.end().x - cx);
        draw_text(Vector2(cx, y), after, aopt);
        if (has_focus() && _editable) draw_rect(Rect2(cx, y, 1, h), get_theme_color("caret_color"));
        return;
    }
    // Only an empty field gets here; its caret stands at the start, over the placeholder.
    if (has_focus() && _editable) draw_rect(Rect2(content.position.x, y, 1, h), get_theme_color("caret_color"));
}

// ---- RichTextLabel --------------------------------------------------------------------------------

RichTextLabel::RichTextLabel() {
    set_mouse_filter(MOUSE_FILTER_PASS);
    resized.connect(
        [this] {
            // Line breaks depend on the width alone, so a change of height, or any resize without
            // wrapping, keeps the cached layout.
            if (_wrap && get_size().x != _layout_width) {
                _dirty = true;
                if (_fit_content) update_minimum_size();
            }
        },
        this);
}

// Splits markup into spans of uniform look. Bold is a counter and colours form a stack, so nested
// tags work and [/color] brings back the outer colour. Tags left open last to the end of the text,
// and a closing tag with nothing open stays as visible text.
std::vector<RichTextLabel::Span> RichTextLabel::parse_bbcode(const std::string& src) {
    std::vector<Span> spans;
    std::vector<Color> colors;
    int bold = 0;
    std::string cur;
    auto flush = [&] {
        if (cur.empty()) return;
        Span s;
        s.text = cur;
        s.bold = bold > 0;
        if (!colors.empty()) {
            s.color = colors.back();
            s.has_color = true;
        }
        spans.push_back(std::move(s));
        cur.clear();
    };
    size_t i = 0;
    while (i < src.size()) {
        if (src[i] == '[') {
            size_t close = src.find(']', i);
            if (close != std::string::npos) {
                std::string tag = src.substr(i + 1, close - i - 1);
                bool known = true;
                if (tag == "b") {
                    // Text collected so far belongs to the old formatting, so flush must run
                    // before the state changes, here and for each other tag.
                    flush();
                    ++bold;
                } else if (tag == "/b" && bold > 0) {
                    flush();
                    --bold;
                } else if (tag.rfind("color=", 0) == 0 && Color::html_is_valid(tag.substr(6))) {
                    flush();
                    colors.push_back(Color::from_html(tag.substr(6)));
                } else if (tag == "/color" && !colors.empty()) {
                    flush();
                    colors.pop_back();
                } else {
                    known = false;
                }
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // An unknown tag gives up only its bracket, and scanning goes on right behind it. In
        // "[x[b]y" the first candidate is "x[b", which is not a tag, so "[x" stays as text and [b]
        // is still found.
        cur += src[i];
        ++i;
    }
    flush();
    return spans;
}

void RichTextLabel::set_text(const std::string& given) {
    const std::string bbcode = TextFilter::apply(this, given);
    // The comparison uses the filtered text, so setting the same text again costs no new parsing
    // or layout.
    if (bbcode == _text) return;
    _text = bbcode;
    _spans = parse_bbcode(bbcode);
    // Runs refer to spans by index, so after replacing _spans the old runs must not be drawn.
    _dirty = true;
    queue_redraw();
    update_minimum_size();
}

std::string RichTextLabel::get_parsed_text() const {
    std::string s;
    for (const auto& sp : _spans) s += sp.text;
    return s;
}

// Rebuilds _runs and _lines on demand. Readers of either call this first, and it returns at once
// while text and width are unchanged.
void RichTextLabel::_layout() const {
    // -1 stands for no wrapping; the check for width > 0 below then never breaks a line.
    float width = _wrap ? get_size().x : -1.0f;
    if (!_dirty && width == _layout_width) return;
    _dirty = false;
    _layout_width = width;
    _runs.clear();
    _lines = _spans.empty() ? 0 : 1;
    Ref<Font> f = get_theme_font();
    if (!f) return;
    int size = get_theme_font_size();
    // Break every span into units that may start a line: a word with its trailing spaces, or one
    // CJK character; place them greedily.
    float x = 0;
    int line = 0;
    for (size_t si = 0; si < _spans.size(); ++si) {
        const std::string& t = _spans[si].text;
        float bold_extra = _spans[si].bold ? 1.0f : 0.0f;
        size_t pos = 0;
        while (pos < t.size()) {
            size_t start = pos;
            char32_t cp = Utf8::decode(t, pos);
            if (cp == '\n') {
                // A line break produces no run. One at the very end still opens a line, so "a\n"
                // counts as 2 lines.
                ++line;
                x = 0;
                continue;
            }
            if (!TextBreak::is_cjk(cp)) {
                // Extend to the end of the word and its spaces.
                size_t p2 = pos;
                bool in_space = TextBreak::is_space(cp);
                while (p2 < t.size()) {
                    size_t q = p2;
                    char32_t c2 = Utf8::decode(t, q);
                    if (c2 == '\n' || TextBreak::is_cjk(c2)) break;
                    bool sp = TextBreak::is_space(c2);
                    // The unit ends where a new word starts after spaces: "ab cd" becomes "ab "
                    // and "cd". Leading spaces form a unit of their own. Units do not reach across
                    // spans, so a line may also break where the formatting changes.
                    if (in_space && !sp) break;
                    in_space = sp;
                    p2 = q;
                }
                pos = p2;
            } else {
                // Closing punctuation stays with the character before it.
                while (pos < t.size()) {
                    size_t q = pos;
                    char32_t c2 = Utf8::decode(t, q);
                    if (!TextBreak::no_break_before(c2)) break;
                    pos = q;
                }
            }
            std::string unit = t.substr(start, pos - start);
            std::string trimmed = unit;
            while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
            float w = f->get_string_width(unit, size) + (unit.empty() ? 0 : bold_extra);
            // Only the width without trailing spaces has to fit. At width 100 and x 60, a word of
            // 38 with a space of 6 stays on the line, although x then moves on to 104.
            float wt = f->get_string_width(trimmed, size) + bold_extra;
            // x > 0 keeps a unit wider than the whole line from leaving an empty line before it;
            // it is placed at the line start and runs over.
            if (width > 0 && x > 0 && x + wt > width) {
                ++line;
                x = 0;
                if (trimmed.empty()) continue; // spaces at a break vanish
            }
            _runs.push_back({si, unit, x, w, line});
            x += w;
        }
    }
    _lines = _spans.empty() ? 0 : line + 1;
}

int RichTextLabel::get_line_count() const {
    _layout();
    return _lines;
}

float RichTextLabel::get_content_height() const {
    _layout();
    Ref<Font> f = get_theme_font();
    if (!f) return 0;
    float spacing = float(get_theme_constant("line_spacing"));
    // Spacing lies only between lines: 3 lines of height 12 with spacing 2 give 36 + 4 = 40. _draw
    // uses the same line pitch, so the two must stay in step.
    return float(_lines) * f->get_height(get_theme_font_size()) + float(std::max(0, _lines - 1)) * spacing;
}

Vector2 RichTextLabel::get_minimum_size() const {
    if (!_fit_content) return {};
    // The width is a token 1, so the label can be made narrow. The height follows from wrapping at
    // the current width.
    return {1.0f, std::ceil(get_content_height())};
}

void RichTextLabel::_draw() {
    // Must come before the loop, which uses the span indices stored in the runs.
    _layout();
    Ref<Font> f = get_theme_font();
    if (!f) return;
    int size = get_theme_font_size();
    float lh = f->get_height(size) + float(get_theme_constant("line_spacing"));
    Color def = get_theme_color("default_color");
    for (const TextRun& p : _runs) {
        const Span& s = _spans[p.span];
        TextDrawOptions opt;
        opt.font = f;
        opt.font_size = size;
        opt.color = s.has_color ? s.color : def;
        Vector2 at(p.x, float(p.line) * lh);
        draw_text(at, p.text, opt);
        // Bold: the glyphs again one pixel to the right.
        if (s.bold) draw_text(at + Vector2(1.0f, 0.0f), p.text, opt);
    }
}
