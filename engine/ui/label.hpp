#pragma once
// Text labels. Theme: "font", "font_size", "font_color", "font_outline_color", "outline_size",
// "font_shadow_color", "shadow_offset_x", "shadow_offset_y", "line_spacing"; optional "normal" style box.

#include <string>
#include <vector>

#include "engine/render/text_layout.hpp"
#include "engine/ui/control.hpp"

class Label : public Control {
    QM_CLASS(Label, Control)
public:
    Label();
    explicit Label(std::string text);

    void set_text(const std::string& text);
    const std::string& get_text() const { return _text; }
    void set_horizontal_alignment(HorizontalAlignment a) {
        _halign = a;
        queue_redraw();
    }
    HorizontalAlignment get_horizontal_alignment() const { return _halign; }
    void set_vertical_alignment(VerticalAlignment a) {
        _valign = a;
        queue_redraw();
    }
    VerticalAlignment get_vertical_alignment() const { return _valign; }
    // OFF keeps lines whole (the label is as wide as its text); the others wrap at the label's width.
    void set_autowrap_mode(TextWrap mode);
    TextWrap get_autowrap_mode() const { return _wrap; }
    // Cut what does not fit instead of growing.
    void set_clip_text(bool clip);
    bool is_clipping_text() const { return _clip_text; }
    void set_max_lines_visible(int lines);
    int get_max_lines_visible() const { return _max_lines; }

    // Lines at the current width, and the height the text needs at `width`.
    int get_line_count() const;
    float get_content_height_at(float width) const;
    float get_line_height() const;

    Vector2 get_minimum_size() const override;
    void _draw() override;
    std::vector<std::string> get_theme_type_chain() const override { return {"Label", "Control"}; }
    void _theme_changed() override { _layout_dirty = true; }

private:
    const std::vector<TextLine>& _lines() const;
    float _wrap_width() const;

    std::string _text;
    HorizontalAlignment _halign = HorizontalAlignment::LEFT;
    VerticalAlignment _valign = VerticalAlignment::TOP;
    TextWrap _wrap = TextWrap::OFF;
    bool _clip_text = false;
    int _max_lines = -1;
    mutable std::vector<TextLine> _line_cache;
    mutable float _line_cache_width = -2.0f;
    mutable bool _layout_dirty = true;
    float _last_width = -1.0f;
};
