#pragma once
// Value controls and text fields: ranges (progress bar, horizontal slider), texture rectangles,
// single-line text fields with IME composition, and rich text with colour and bold spans.

#include <string>
#include <vector>

#include "engine/render/texture.hpp"
#include "engine/ui/control.hpp"

// A value between min and max, snapped to step (0 = no snapping).
class Range : public Control {
    QM_CLASS(Range, Control)
public:
    void set_min(double v);
    void set_max(double v);
    void set_step(double v) {
        _step = v;
        set_value(_value);
    }
    void set_value(double v);
    void set_value_no_signal(double v);
    double get_min() const { return _min; }
    double get_max() const { return _max; }
    double get_step() const { return _step; }
    double get_value() const { return _value; }
    // 0..1 along the range.
    double get_as_ratio() const;
    void set_as_ratio(double r);

    Signal<double> value_changed;

protected:
    double _clamped(double v) const;

private:
    double _min = 0.0, _max = 100.0, _step = 1.0, _value = 0.0;
};

// A bar filled by its value. Style boxes "background" and "fill"; optional percentage text.
// A bar can own its fill style, so that its colour can change (a health bar going from green to red)
// without touching other bars: get_own_fill_style() makes it on first use (a copy of the theme's
// "fill" when that is a flat style, else a new flat style) and installs it as the bar's override;
// set_fill_color() sets its colour and redraws. Who edits the style box directly calls queue_redraw().
class ProgressBar : public Range {
    QM_CLASS(ProgressBar, Range)
public:
    ProgressBar();
    void set_show_percentage(bool show) {
        _show_percentage = show;
        update_minimum_size();
    }
    bool is_percentage_shown() const { return _show_percentage; }
    Ref<StyleBoxFlat> get_own_fill_style();
    void set_fill_color(Color c);
    Color get_fill_color() const; // the colour the fill is drawn with now
    Vector2 get_minimum_size() const override;
    void _draw() override;
    std::vector<std::string> get_theme_type_chain() const override { return {"ProgressBar", "Control"}; }

private:
    bool _show_percentage = false;
    Ref<StyleBoxFlat> _own_fill;
};

// A bar drawn from textures: the "under" texture behind, the part of the "progress" texture that the
// value fills, and the "over" texture in front, each stretched over the bar and tinted. The bar is as
// large as its largest texture unless sized otherwise.
class TextureProgressBar : public Range {
    QM_CLASS(TextureProgressBar, Range)
public:
    enum FillMode { FILL_LEFT_TO_RIGHT, FILL_RIGHT_TO_LEFT, FILL_TOP_TO_BOTTOM, FILL_BOTTOM_TO_TOP };

    TextureProgressBar();
    void set_under_texture(Ref<Texture2D> t) {
        _under = std::move(t);
        update_minimum_size();
        queue_redraw();
    }
    void set_progress_texture(Ref<Texture2D> t) {
        _progress = std::move(t);
        update_minimum_size();
        queue_redraw();
    }
    void set_over_texture(Ref<Texture2D> t) {
        _over = std::move(t);
        update_minimum_size();
        queue_redraw();
    }
    const Ref<Texture2D>& get_under_texture() const { return _under; }
    const Ref<Texture2D>& get_progress_texture() const { return _progress; }
    const Ref<Texture2D>& get_over_texture() const { return _over; }
    void set_fill_mode(FillMode mode) {
        _fill_mode = mode;
        queue_redraw();
    }
    FillMode get_fill_mode() const { return _fill_mode; }
    void set_tint_under(Color c) {
        _tint_under = c;
        queue_redraw();
    }
    void set_tint_progress(Color c) {
        _tint_progress = c;
        queue_redraw();
    }
    void set_tint_over(Color c) {
        _tint_over = c;
        queue_redraw();
    }
    Color get_tint_progress() const { return _tint_progress; }
    // Where the filled part of the progress texture goes (local) and which part of it is shown.
    void compute_progress_rects(Rect2& dest, Rect2& source) const;

    Vector2 get_minimum_size() const override;
    void _draw() override;

private:
    Ref<Texture2D> _under, _progress, _over;
    FillMode _fill_mode = FILL_LEFT_TO_RIGHT;
    Color _tint_under{1, 1, 1, 1}, _tint_progress{1, 1, 1, 1}, _tint_over{1, 1, 1, 1};
};

// A horizontal slider: click or drag the grabber, or use the wheel and the arrow keys.
class HSlider : public Range {
    QM_CLASS(HSlider, Range)
public:
    HSlider();
    void set_editable(bool e) {
        _editable = e;
        queue_redraw();
    }
    bool is_editable() const { return _editable; }
    Vector2 get_minimum_size() const override;
    void _draw() override;
    void _gui_input(InputEvent& event) override;
    std::vector<std::string> get_theme_type_chain() const override { return {"HSlider", "Control"}; }

    Signal<> drag_started;
    Signal<bool> drag_ended; // whether the value changed

private:
    void _set_from_x(float x);
    bool _editable = true;
    bool _dragging = false;
    double _drag_start_value = 0.0;
};

// Shows a texture in its rectangle.
class TextureRect : public Control {
    QM_CLASS(TextureRect, Control)
public:
    enum ExpandMode { EXPAND_KEEP_SIZE, EXPAND_IGNORE_SIZE };
    enum StretchMode {
        STRETCH_SCALE,
        STRETCH_TILE,
        STRETCH_KEEP,
        STRETCH_KEEP_CENTERED,
        STRETCH_KEEP_ASPECT,
        STRETCH_KEEP_ASPECT_CENTERED,
        STRETCH_KEEP_ASPECT_COVERED,
    };
    TextureRect();
    void set_texture(Ref<Texture2D> t);
    const Ref<Texture2D>& get_texture() const { return _texture; }
    ExpandMode get_expand_mode() const { return _expand; }
    StretchMode get_stretch_mode() const { return _stretch; }
    bool is_flipped_h() const { return _flip_h; }
    bool is_flipped_v() const { return _flip_v; }
    void set_expand_mode(ExpandMode m) {
        _expand = m;
        update_minimum_size();
    }
    void set_stretch_mode(StretchMode m) {
        _stretch = m;
        queue_redraw();
    }
    void set_flip_h(bool f) {
        _flip_h = f;
        queue_redraw();
    }
    void set_flip_v(bool f) {
        _flip_v = f;
        queue_redraw();
    }
    // Pixel art stays sharp: the texture is sampled with nearest filtering (the default) or linear.
    void set_texture_filter(TextureFilter f);
    // Where the texture is drawn and which part of it (for tests and hit checks).
    void compute_draw_rects(Rect2& dest, Rect2& source, bool& tile) const;
    Vector2 get_minimum_size() const override;
    void _draw() override;

private:
    Ref<Texture2D> _texture;
    ExpandMode _expand = EXPAND_KEEP_SIZE;
    StretchMode _stretch = STRETCH_SCALE;
    bool _flip_h = false, _flip_v = false;
    TextureFilter _filter = TextureFilter::NEAREST;
};

// A one-line text field. Typing and IME text arrive while it has focus; Enter submits.
class LineEdit : public Control {
    QM_CLASS(LineEdit, Control)
public:
    LineEdit();
    ~LineEdit() override;

    void set_text(const std::string& text);
    const std::string& get_text() const { return _text; }
    void set_placeholder(const std::string& text) {
        _placeholder = text;
        queue_redraw();
    }
    const std::string& get_placeholder() const { return _placeholder; }
    // Characters (code points) it holds at most; 0 = no limit. Longer text is cut.
    void set_max_length(int chars);
    int get_max_length() const { return _max_length; }
    void set_editable(bool e);
    bool is_editable() const { return _editable; }
    void set_secret(bool s) {
        _secret = s;
        queue_redraw();
    }
    void set_caret_column(int column);
    int get_caret_column() const { return _caret; }
    void select_all();
    void deselect();
    bool has_selection() const { return _sel_from != _sel_to; }
    std::string get_selected_text() const;
    // Inserts at the caret (replacing a selection), within the length limit.
    void insert_text_at_caret(const std::string& text);
    // The IME text being composed, shown at the caret until committed.
    const std::string& get_composition() const { return _composition; }

    Signal<const std::string&> text_changed;
    Signal<const std::string&> text_submitted;
    Signal<const std::string&> text_change_rejected; // what did not fit the length limit

    Vector2 get_minimum_size() const override;
    void _draw() override;
    void _gui_input(InputEvent& event) override;
    void _focus_changed(bool focused) override;
    std::vector<std::string> get_theme_type_chain() const override { return {"LineEdit", "Control"}; }

private:
    int _length() const;
    void _delete_selection();
    void _erase_range(int from, int to);
    Rect2 _caret_rect() const;
    std::string _shown_text() const;

    std::string _text;
    std::string _placeholder;
    std::string _composition;
    int _max_length = 0;
    bool _editable = true;
    bool _secret = false;
    int _caret = 0; // in code points
    int _sel_from = 0, _sel_to = 0;
};

// Text with [color=#RRGGBB]...[/color] and [b]...[/b] spans, wrapped at its width. Tags it does not
// know are shown as they are written.
class RichTextLabel : public Control {
    QM_CLASS(RichTextLabel, Control)
public:
    struct Span {
        std::string text;
        Color color;
        bool has_color = false;
        bool bold = false;
    };

    RichTextLabel();
    void set_text(const std::string& bbcode);
    const std::string& get_text() const { return _text; }
    // The text without tags.
    std::string get_parsed_text() const;
    const std::vector<Span>& get_spans() const { return _spans; }
    // The label's height follows its content.
    void set_fit_content(bool fit) {
        _fit_content = fit;
        update_minimum_size();
    }
    void set_autowrap(bool wrap) {
        _wrap = wrap;
        _dirty = true;
        update_minimum_size();
    }
    float get_content_height() const;
    int get_line_count() const;
    // Parses tags into spans; unknown or broken tags stay as text.
    static std::vector<Span> parse_bbcode(const std::string& bbcode);

    Vector2 get_minimum_size() const override;
    void _draw() override;
    std::vector<std::string> get_theme_type_chain() const override { return {"RichTextLabel", "Control"}; }

private:
    struct TextRun {
        size_t span;
        std::string text;
        float x;
        float width;
        int line;
    };
    void _layout() const;

    std::string _text;
    std::vector<Span> _spans;
    bool _fit_content = false;
    bool _wrap = true;
    mutable std::vector<TextRun> _runs;
    mutable int _lines = 0;
    mutable float _layout_width = -1.0f;
    mutable bool _dirty = true;
};
