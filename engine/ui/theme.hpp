#pragma once
// Themes: colours, constants, font sizes, fonts and style boxes by (type, name), for example
// ("Button", "font_color") or ("Panel", "panel"). Controls look names up through their overrides,
// their own and their ancestors' themes, then the default theme.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"

class Font;
class Texture2D;
class Control;

// A rectangle's look: what is drawn behind content and how far content stays from the edges.
class StyleBox {
public:
    virtual ~StyleBox() = default;
    // Space between the rectangle's edges and its content; sides 0 left, 1 top, 2 right, 3 bottom.
    float get_margin(int side) const;
    void set_content_margin(int side, float margin) { _content_margin[side] = margin; }
    void set_content_margin_all(float margin);
    float get_content_margin(int side) const { return _content_margin[side]; }
    // Content margins summed: the smallest size the box can be drawn at.
    Vector2 get_minimum_size() const;
    Vector2 get_offset() const { return {get_margin(0), get_margin(1)}; }
    // The content area inside `rect`.
    Rect2 content_rect(const Rect2& rect) const;
    virtual void draw(Control& item, const Rect2& rect) const = 0;
    virtual Ref<StyleBox> duplicate() const = 0;

protected:
    // Margin used where no content margin was set (-1).
    virtual float _default_margin(int /*side*/) const { return 0.0f; }
    float _content_margin[4] = {-1, -1, -1, -1};
};

// Draws nothing; only margins.
class StyleBoxEmpty : public StyleBox {
public:
    void draw(Control&, const Rect2&) const override {}
    Ref<StyleBox> duplicate() const override { return std::make_shared<StyleBoxEmpty>(*this); }
};

// A flat box: background colour, borders, rounded corners and a shadow.
class StyleBoxFlat : public StyleBox {
public:
    StyleBoxFlat() = default;
    explicit StyleBoxFlat(Color bg) : bg_color(bg) {}

    Color bg_color{0.6f, 0.6f, 0.6f, 1.0f};
    bool draw_center = true;
    int border_width[4] = {0, 0, 0, 0}; // left, top, right, bottom
    Color border_color{0.8f, 0.8f, 0.8f, 1.0f};
    int corner_radius[4] = {0, 0, 0, 0}; // top-left, top-right, bottom-right, bottom-left
    int corner_detail = 6;               // segments per rounded corner
    Color shadow_color{0, 0, 0, 0.6f};
    int shadow_size = 0;
    Vector2 shadow_offset;
    float expand_margin[4] = {0, 0, 0, 0}; // drawn this far outside the rectangle

    void set_border_width_all(int w);
    void set_corner_radius_all(int r);
    void set_expand_margin_all(float m);

    void draw(Control& item, const Rect2& rect) const override;
    Ref<StyleBox> duplicate() const override { return std::make_shared<StyleBoxFlat>(*this); }

protected:
    float _default_margin(int side) const override { return float(border_width[side]); }
};

// A texture stretched over the box, with nine-patch margins and a tint.
class StyleBoxTexture : public StyleBox {
public:
    Ref<Texture2D> texture;
    float texture_margin[4] = {0, 0, 0, 0}; // nine-patch borders in texture pixels
    Color modulate_color{1, 1, 1, 1};
    bool draw_center = true;

    void draw(Control& item, const Rect2& rect) const override;
    Ref<StyleBox> duplicate() const override { return std::make_shared<StyleBoxTexture>(*this); }

protected:
    float _default_margin(int side) const override { return texture_margin[side]; }
};

class Theme {
public:
    // The game's default look (dark panels, light text, the default CJK font at size 10).
    static const Ref<Theme>& get_default();
    // Replaces the default theme (tests); null restores the built-in one.
    static void set_default(Ref<Theme> theme);

    void set_color(const std::string& name, const std::string& type, Color c) { _colors[{type, name}] = c; }
    void set_constant(const std::string& name, const std::string& type, int v) { _constants[{type, name}] = v; }
    void set_font_size(const std::string& name, const std::string& type, int v) { _font_sizes[{type, name}] = v; }
    void set_font(const std::string& name, const std::string& type, Ref<Font> f) {
        _fonts[{type, name}] = std::move(f);
    }
    void set_stylebox(const std::string& name, const std::string& type, Ref<StyleBox> s) {
        _styles[{type, name}] = std::move(s);
    }
    void set_default_font(Ref<Font> f) { _default_font = std::move(f); }
    void set_default_font_size(int size) { _default_font_size = size; }

    bool get_color(const std::string& name, const std::string& type, Color& out) const;
    bool get_constant(const std::string& name, const std::string& type, int& out) const;
    bool get_font_size(const std::string& name, const std::string& type, int& out) const;
    bool get_font(const std::string& name, const std::string& type, Ref<Font>& out) const;
    bool get_stylebox(const std::string& name, const std::string& type, Ref<StyleBox>& out) const;
    const Ref<Font>& get_default_font() const { return _default_font; }
    int get_default_font_size() const { return _default_font_size; }

public:
    using Key = std::pair<std::string, std::string>; // type, name

    // (type, name) order as the pair's own; lookups compare against views and copy no string.
    struct KeyView {
        std::string_view type, name;
    };
    struct KeyLess {
        using is_transparent = void;
        static int cmp(std::string_view at, std::string_view an, std::string_view bt, std::string_view bn) {
            if (int c = at.compare(bt)) return c;
            return an.compare(bn);
        }
        bool operator()(const Key& a, const Key& b) const { return a < b; }
        bool operator()(const Key& a, const KeyView& b) const { return cmp(a.first, a.second, b.type, b.name) < 0; }
        bool operator()(const KeyView& a, const Key& b) const { return cmp(a.type, a.name, b.first, b.second) < 0; }
    };

private:
    std::map<Key, Color, KeyLess> _colors;
    std::map<Key, int, KeyLess> _constants;
    std::map<Key, int, KeyLess> _font_sizes;
    std::map<Key, Ref<Font>, KeyLess> _fonts;
    std::map<Key, Ref<StyleBox>, KeyLess> _styles;
    Ref<Font> _default_font;
    int _default_font_size = -1;
};
