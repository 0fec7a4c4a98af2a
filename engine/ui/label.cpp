/*
 * Measures, wraps and draws a block of themed text. Changes to the text or the wrapping mark the
 * layout stale, and _lines() breaks the text again only when a size, a line count or a draw next
 * asks for it. The wrap width comes from the current size while the minimum height depends on the
 * number of wrapped lines, so a new width has to lead back to update_minimum_size().
 */
#include "engine/ui/label.hpp"
#include "engine/ui/text_filter.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/font.hpp"

Label::Label() {
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    resized.connect(
        [this] {
            // Wrapped text needs another height at another width.
            if (_wrap != TextWrap::OFF && get_size().x != _last_width) {
                // Stored before the update, so a later resize that changes only the height does
                // nothing here.
                _last_width = get_size().x;
                _layout_dirty = true;
                update_minimum_size();
            }
        },
        this);
}

Label::Label(std::string text) : Label() { _text = std::move(text); }

void Label::set_text(const std::string& given) {
    const std::string text = TextFilter::apply(this, given);
    // Compared after filtering: a different input that filters to the same text costs no layout.
    if (text == _text) return;
    _text = text;
    _layout_dirty = true;
    queue_redraw();
    update_minimum_size();
}

void Label::set_autowrap_mode(TextWrap mode) {
    _wrap = mode;
    // The flag is needed because two wrapping modes can share one wrap width, which _lines() could
    // not tell apart.
    _layout_dirty = true;
    update_minimum_size();
}

void Label::set_clip_text(bool clip) {
    _clip_text = clip;
    _layout_dirty = true;
    update_minimum_size();
}

void Label::set_max_lines_visible(int lines) {
    // The limit is applied when measuring and drawing, not in the cached lines, so the layout
    // stays valid. Zero or less means no limit.
    _max_lines = lines;
    update_minimum_size();
}

float Label::_wrap_width() const {
    if (_wrap == TextWrap::OFF) return -1.0f;
    float w = get_size().x;
    // A label that has no size yet wraps at its custom minimum width. With 120 there and a style
    // box taking 8, the text wraps at 112. A result of -1 means no wrapping.
    if (w <= 0.0f) w = get_custom_minimum_size().x;
    if (Ref<StyleBox> sb = get_theme_stylebox("normal")) w -= sb->get_minimum_size().x;
    return w > 0.0f ? w : -1.0f;
}

// The reference points at the shared cache, and a later call may refill it.
const std::vector<TextLine>& Label::_lines() const {
    float w = _wrap_width();
    // The width test catches resizes that set no flag. The initial cached width of -2 matches no
    // result of _wrap_width(), which is -1 or positive.
    if (_layout_dirty || w != _line_cache_width) {
        Ref<Font> font = get_theme_font();
        _line_cache.clear();
        if (font) _line_cache = font->break_lines(_text, get_theme_font_size(), w, _wrap);
        _line_cache_width = w;
        _layout_dirty = false;
    }
    return _line_cache;
}

float Label::get_line_height() const {
    Ref<Font> font = get_theme_font();
    return font ? font->get_height(get_theme_font_size()) : 0.0f;
}

int Label::get_line_count() const { return int(_lines().size()); }

// Breaks the text separately, so asking about another width leaves the cache alone. The given
// width includes the style box. Three lines of 16 with spacing 2 and padding 8 need 48 + 4 + 8 =
// 60.
float Label::get_content_height_at(float width) const {
    Ref<Font> font = get_theme_font();
    if (!font) return 0.0f;
    float pad = 0.0f;
    if (Ref<StyleBox> sb = get_theme_stylebox("normal")) {
        width -= sb->get_minimum_size().x;
        pad = sb->get_minimum_size().y;
    }
    int size = get_theme_font_size();
    auto lines = font->break_lines(_text, size, _wrap == TextWrap::OFF ? -1.0f : width, _wrap);
    int n = int(lines.size());
    if (_max_lines > 0) n = std::min(n, _max_lines);
    float spacing = float(get_theme_constant("line_spacing"));
    return float(n) * font->get_height(size) + float(std::max(0, n - 1)) * spacing + pad;
}

Vector2 Label::get_minimum_size() const {
    Ref<Font> font = get_theme_font();
    Vector2 pad;
    if (Ref<StyleBox> sb = get_theme_stylebox("normal")) pad = sb->get_minimum_size();
    if (!font) return pad;
    float lh = font->get_height(get_theme_font_size());
    float spacing = float(get_theme_constant("line_spacing"));
    // Clipped text asks for one line and almost no width, so long text cannot push the layout
    // wider.
    if (_clip_text) return Vector2(1.0f, lh) + pad;
    const auto& lines = _lines();
    int n = int(lines.size());
    if (_max_lines > 0) n = std::min(n, _max_lines);
    float h = float(n) * lh + float(std::max(0, n - 1)) * spacing;
    float w = 0.0f;
    if (_wrap == TextWrap::OFF) {
        for (const auto& l : lines) w = std::max(w, l.width);
        w = std::ceil(w);
    } else {
        w = 1.0f; // wrapping text fits any width; the custom minimum width sets the floor
    }
    return Vector2(w, std::ceil(h)) + pad;
}

void Label::_draw() {
    Ref<StyleBox> sb = get_theme_stylebox("normal");
    Rect2 area({0, 0}, get_size());
    if (sb) {
        sb->draw(*this, area);
        area = sb->content_rect(area);
    }
    Ref<Font> font = get_theme_font();
    if (!font || _text.empty()) return;
    int size = get_theme_font_size();
    float lh = font->get_height(size);
    float spacing = float(get_theme_constant("line_spacing"));
    // A copy, because the lines cut below must stay in the cache.
    std::vector<TextLine> lines = _lines();
    if (_clip_text && lines.size() > 1) lines.resize(1);
    int visible = int(lines.size());
    if (_max_lines > 0) visible = std::min(visible, _max_lines);
    // n lines have only n - 1 gaps, so one spacing is added to the height before dividing. With
    // lines of 16 and spacing 2, a height of 52 gives 54 / 18 = 3 lines, and 50 gives 2.
    if (!_clip_text) {
        // Only whole lines that fit the height (at least one).
        int fit = int((area.size.y + spacing) / (lh + spacing));
        visible = std::max(1, std::min(visible, fit));
    }
    lines.resize(size_t(visible));
    float text_h = float(visible) * lh + float(std::max(0, visible - 1)) * spacing;
    float y = area.position.y;
    if (_valign == VerticalAlignment::CENTER)
        y += std::floor((area.size.y - text_h) * 0.5f);
    else if (_valign == VerticalAlignment::BOTTOM)
        y += area.size.y - text_h;
    TextDrawOptions opt;
    opt.font = font;
    opt.font_size = size;
    opt.color = get_theme_color("font_color");
    opt.align = _halign;
    opt.width = area.size.x;
    opt.line_spacing = spacing;
    opt.outline_size = get_theme_constant("outline_size");
    opt.outline_color = get_theme_color("font_outline_color");
    opt.shadow_color = get_theme_color("font_shadow_color");
    opt.shadow_offset =
        Vector2(float(get_theme_constant("shadow_offset_x")), float(get_theme_constant("shadow_offset_y")));
    draw_text_lines(Vector2(area.position.x, y), _text, lines, opt);
}
