/*
 * Draws the boxes behind controls and keeps the tables of colours, sizes, fonts and boxes that
 * controls look up by name and type. A flat box is built from outlines with matching point counts:
 * one is filled, and two are joined into a band for a border or a soft shadow. A textured box is
 * cut into nine patches. The default theme is built on first request and stays in one slot until
 * it is replaced. Sides are ordered left, top, right, bottom, and corners clockwise from the top
 * left.
 */
#include "engine/ui/theme.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/canvas_commands.hpp"
#include "engine/render/font.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/control.hpp"

// ---- StyleBox -------------------------------------------------------------------------------------

float StyleBox::get_margin(int side) const {
    // A negative value means the margin was not set and the box's own default applies; an explicit
    // 0 counts as set.
    return _content_margin[side] >= 0.0f ? _content_margin[side] : _default_margin(side);
}

void StyleBox::set_content_margin_all(float margin) {
    for (float& m : _content_margin) m = margin;
}

Vector2 StyleBox::get_minimum_size() const { return {get_margin(0) + get_margin(2), get_margin(1) + get_margin(3)}; }

// A rect smaller than the margins gives a size of 0, never a negative one: width 10 with margins 6
// + 6 is 0. The position still moves by the left and top margins.
Rect2 StyleBox::content_rect(const Rect2& rect) const {
    Vector2 p = rect.position + Vector2(get_margin(0), get_margin(1));
    Vector2 s = rect.size - get_minimum_size();
    return {p, Vector2(std::max(0.0f, s.x), std::max(0.0f, s.y))};
}

void StyleBoxFlat::set_border_width_all(int w) {
    for (int& b : border_width) b = w;
}

void StyleBoxFlat::set_corner_radius_all(int r) {
    for (int& c : corner_radius) c = r;
}

void StyleBoxFlat::set_expand_margin_all(float m) {
    for (float& e : expand_margin) e = m;
}

namespace {
// Outline of a rounded rectangle, clockwise from the top-left corner, `detail + 1` points per corner
// (also for square corners, so two outlines line up point by point). rx/ry per corner TL, TR, BR, BL.
void rounded_outline(const Rect2& r, const float rx[4], const float ry[4], int detail, std::vector<Vector2>& out) {
    // The vector is cleared, not replaced, so a caller that keeps it between draws also keeps its
    // memory.
    out.clear();
    float x0 = r.position.x, y0 = r.position.y, x1 = r.end().x, y1 = r.end().y;
    Vector2 centres[4] = {
        {x0 + rx[0], y0 + ry[0]}, {x1 - rx[1], y0 + ry[1]}, {x1 - rx[2], y1 - ry[2]}, {x0 + rx[3], y1 - ry[3]}};
    // With y pointing down, PI points left and 1.5 PI up, so the top-left corner runs from its
    // left edge to its top edge, and the other corners follow clockwise.
    const float start[4] = {float(Math::PI), float(Math::PI * 1.5), 0.0f, float(Math::PI * 0.5)};
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k <= detail; ++k) {
            // `detail` must be at least 1, as it is the divisor. With 1, each corner gives its two
            // end points, 8 in all; at radius 0 both fall on the corner itself.
            float a = start[c] + float(Math::PI * 0.5) * float(k) / float(detail);
            out.push_back(centres[c] + Vector2(std::cos(a) * rx[c], std::sin(a) * ry[c]));
        }
    }
}

// Triangles filling the band between two outlines of equal length, coloured per outline.
void draw_band(Control& item, const std::vector<Vector2>& outer, const std::vector<Vector2>& inner, Color outer_color,
               Color inner_color) {
    // The count is taken from `outer` and also used to index `inner`, so both must come from
    // rounded_outline() with the same detail.
    size_t n = outer.size();
    // Scratch kept between draws: a box that redraws every frame (a filling bar) allocates nothing here.
    thread_local std::vector<Vector2> pts;
    thread_local std::vector<Color> cols;
    thread_local std::vector<int> idx;
    pts.clear();
    cols.clear();
    idx.clear();
    // The points are interleaved: outer point i lands at 2i and inner point i at 2i + 1, which the
    // indices below depend on.
    for (size_t i = 0; i < n; ++i) {
        pts.push_back(outer[i]);
        cols.push_back(outer_color);
        pts.push_back(inner[i]);
        cols.push_back(inner_color);
    }
    for (size_t i = 0; i < n; ++i) {
        // Two triangles for each step along the ring, and the modulo joins the last step to the
        // first. With 8 points, step 7 has a = 14, b = 15, c = 0 and d = 1.
        int a = int(i * 2), b = int(i * 2 + 1), c = int(((i + 1) % n) * 2), d = int(((i + 1) % n) * 2 + 1);
        idx.insert(idx.end(), {a, c, b, b, c, d});
    }
    item.draw_triangles(pts, cols, {}, idx);
}

// Fills a rounded outline made by rounded_outline(rect of `size`, rx, ry, detail). Its triangles depend on
// the shape only, not on where it stands, so they are worked out once per shape (a grid of a hundred
// equal cells triangulates one outline, not a hundred); what is drawn is what draw_colored_polygon draws.
void fill_outline(Control& item, const std::vector<Vector2>& outline, Color color, Vector2 size, const float rx[4],
                  const float ry[4], int detail) {
    // The key is everything the outline depends on apart from its position. The indices name
    // points by their place in the outline, so they fit an equal shape anywhere. An unused entry
    // has detail -1, which no caller passes, so it never matches.
    struct Shape {
        Vector2 size;
        float rx[4], ry[4];
        int detail = -1;
        size_t points = 0;
        std::vector<int> idx;
        bool same(Vector2 s, const float x[4], const float y[4], int d, size_t n) const {
            if (detail != d || points != n || size != s) return false;
            for (int i = 0; i < 4; ++i)
                if (rx[i] != x[i] || ry[i] != y[i]) return false;
            return true;
        }
    };
    // Eight shapes are kept per thread and replaced in turn: a ninth overwrites the one stored
    // longest ago, however often that one is used.
    constexpr size_t KEPT = 8;
    thread_local Shape shapes[KEPT];
    thread_local size_t next = 0;
    thread_local std::vector<Color> one(1);
    // Fewer than three points enclose no area.
    if (outline.size() < 3) return;
    Shape* hit = nullptr;
    for (Shape& sh : shapes)
        if (sh.same(size, rx, ry, detail, outline.size())) {
            hit = &sh;
            break;
        }
    if (hit == nullptr) {
        hit = &shapes[next];
        next = (next + 1) % KEPT;
        hit->size = size;
        for (int i = 0; i < 4; ++i) {
            hit->rx[i] = rx[i];
            hit->ry[i] = ry[i];
        }
        hit->detail = detail;
        hit->points = outline.size();
        // An empty result is stored like any other, so a shape that gives no triangles is not
        // worked out again while it stays in the cache.
        std::vector<uint32_t> tri = Geometry2D::triangulate_polygon(outline);
        hit->idx.assign(tri.begin(), tri.end());
    }
    if (hit->idx.empty()) return;
    // A single colour stands for the whole fill, and the one-element vector is reused so that a
    // cached shape needs no new colour array.
    one[0] = color;
    item.draw_triangles(outline, one, {}, hit->idx);
}
} // namespace

void StyleBoxFlat::draw(Control& item, const Rect2& rect_in) const {
    // The position moves by the left and top margins while the size grows by both sides. A margin
    // of 2 all round turns a 20 x 10 box at (5, 5) into 24 x 14 at (3, 3).
    Rect2 rect(rect_in.position - Vector2(expand_margin[0], expand_margin[1]),
               rect_in.size + Vector2(expand_margin[0] + expand_margin[2], expand_margin[1] + expand_margin[3]));
    if (rect.size.x <= 0 || rect.size.y <= 0) return;
    // Radii never exceed half the side they sit on.
    float limit = std::min(rect.size.x, rect.size.y) * 0.5f;
    float rad[4];
    bool rounded = false;
    for (int i = 0; i < 4; ++i) {
        // The limit is half the shorter side, so two corners on one side can meet but not cross:
        // in a 20 x 8 box a radius of 5 becomes 4.
        rad[i] = std::min(float(corner_radius[i]), limit);
        rounded = rounded || rad[i] > 0;
    }
    // A square box needs no arc points, so it takes the lowest detail the outline allows. The same
    // value is used for every outline below, which is what makes their points pair up.
    int detail = rounded ? std::max(1, corner_detail) : 1;
    bool has_border = border_width[0] > 0 || border_width[1] > 0 || border_width[2] > 0 || border_width[3] > 0;

    thread_local std::vector<Vector2> outer, inner, s_inner, s_outer; // scratch kept between draws
    rounded_outline(rect, rad, rad, detail, outer);

    // Drawn before everything else so that the box covers it.
    if (shadow_size > 0 && shadow_color.a > 0) {
        Rect2 sr(rect.position + shadow_offset, rect.size);
        rounded_outline(sr, rad, rad, detail, s_inner);
        float grown[4];
        // Growing the radius by as much as the rect keeps the corner centres where they were:
        // radius 3 with a shadow of 4 becomes 7 around the same point, so the fade is equally wide
        // round the bend.
        for (int i = 0; i < 4; ++i) grown[i] = rad[i] + float(shadow_size);
        rounded_outline(sr.grow(float(shadow_size)), grown, grown, detail, s_outer);
        // The colour goes from nothing at the outer edge to full at the inner one, and the fill
        // below covers the middle at full strength.
        draw_band(item, s_outer, s_inner, shadow_color.with_alpha(0.0f), shadow_color);
        fill_outline(item, s_inner, shadow_color, sr.size, rad, rad, detail);
    }

    // Without a border the background reaches the outer edge. A square box is then a plain
    // rectangle and needs no triangulation.
    if (!has_border) {
        if (draw_center && bg_color.a > 0) {
            if (rounded)
                fill_outline(item, outer, bg_color, rect.size, rad, rad, detail);
            else
                item.draw_rect(rect, bg_color);
        }
        return;
    }
    float bl = float(border_width[0]), bt = float(border_width[1]), br = float(border_width[2]),
          bb = float(border_width[3]);
    Rect2 in_rect(rect.position + Vector2(bl, bt), rect.size - Vector2(bl + br, bt + bb));
    // Borders thicker than the box would turn the inside out: height 5 with borders of 3 and 3 is
    // -1, taken as 0. The band then covers the whole height.
    in_rect.size.x = std::max(0.0f, in_rect.size.x);
    in_rect.size.y = std::max(0.0f, in_rect.size.y);
    // Inner corners: the outer radius less the borders meeting there.
    float irx[4] = {std::max(0.0f, rad[0] - bl), std::max(0.0f, rad[1] - br), std::max(0.0f, rad[2] - br),
                    std::max(0.0f, rad[3] - bl)};
    // Horizontal and vertical radii are reduced separately, so unequal borders give an elliptical
    // inner corner: radius 5 with a left border of 1 and a top border of 3 leaves 4 by 2.
    float iry[4] = {std::max(0.0f, rad[0] - bt), std::max(0.0f, rad[1] - bt), std::max(0.0f, rad[2] - bb),
                    std::max(0.0f, rad[3] - bb)};
    rounded_outline(in_rect, irx, iry, detail, inner);
    // Only the inside is filled, so a translucent border does not show the background colour
    // beneath it.
    if (draw_center && bg_color.a > 0 && in_rect.size.x > 0 && in_rect.size.y > 0) {
        if (rounded)
            fill_outline(item, inner, bg_color, in_rect.size, irx, iry, detail);
        else
            item.draw_rect(in_rect, bg_color);
    }
    // Not tied to draw_center, so a box with its centre off still draws its frame.
    if (border_color.a > 0) draw_band(item, outer, inner, border_color, border_color);
}

void StyleBoxTexture::draw(Control& item, const Rect2& rect) const {
    if (!texture) return;
    Vector2 ts = texture->get_size();
    float l = texture_margin[0], t = texture_margin[1], r = texture_margin[2], b = texture_margin[3];
    // Without margins there is nothing to keep unstretched, so one rectangle does the work of
    // nine.
    if (l + r <= 0 && t + b <= 0) {
        item.draw_texture_rect(texture, rect, false, modulate_color);
        return;
    }
    // Nine patches: corners keep their size, edges stretch along, the centre both ways.
    float xs[4] = {0, l, ts.x - r, ts.x};
    // The same four cuts are made in the texture and on screen. A 16 pixel texture with margins of
    // 4 is cut at 0, 4, 12 and 16, and a box 40 wide at 0, 4, 36 and 40, so the middle 8 pixels
    // stretch to 32.
    float ys[4] = {0, t, ts.y - b, ts.y};
    float dx[4] = {rect.position.x, rect.position.x + l, rect.end().x - r, rect.end().x};
    float dy[4] = {rect.position.y, rect.position.y + t, rect.end().y - b, rect.end().y};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !draw_center) continue;
            Rect2 src(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]);
            Rect2 dst(dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]);
            // A margin of 0 gives an empty patch, and a box narrower than its two margins a
            // negative middle: width 6 with 4 + 4 gives -2. Both are skipped, while the corners
            // keep their full size.
            if (src.size.x <= 0 || src.size.y <= 0 || dst.size.x <= 0 || dst.size.y <= 0) continue;
            item.draw_texture_rect_region(texture, dst, src, modulate_color);
        }
    }
}

// ---- Theme ----------------------------------------------------------------------------------------

template <class M, class T>
static bool find_in(const M& map, const std::string& name, const std::string& type, T& out) {
    // The key holds the type before the name, the reverse of the parameter order here. Both are
    // strings, so a swap would compile and simply find nothing.
    auto it = map.find(Theme::KeyView{type, name});
    // On a miss `out` keeps its value, so a caller can set a fallback first or go on to another
    // type.
    if (it == map.end()) return false;
    out = it->second;
    return true;
}

// This getter and the ones below try exactly the type they are given; going through a control's
// type chain is left to the caller.
bool Theme::get_color(const std::string& name, const std::string& type, Color& out) const {
    return find_in(_colors, name, type, out);
}
bool Theme::get_constant(const std::string& name, const std::string& type, int& out) const {
    return find_in(_constants, name, type, out);
}
bool Theme::get_font_size(const std::string& name, const std::string& type, int& out) const {
    return find_in(_font_sizes, name, type, out);
}
bool Theme::get_font(const std::string& name, const std::string& type, Ref<Font>& out) const {
    return find_in(_fonts, name, type, out);
}
bool Theme::get_stylebox(const std::string& name, const std::string& type, Ref<StyleBox>& out) const {
    return find_in(_styles, name, type, out);
}

namespace {
// `mx` goes to left and right, `my` to top and bottom. As they are set explicitly, even 0
// overrides the box's default margin, so the border width adds nothing to the padding. Each call
// makes a new box, so changing one entry does not alter another.
Ref<StyleBoxFlat> flat(Color bg, int border, Color border_color, int radius, float mx, float my) {
    auto sb = std::make_shared<StyleBoxFlat>(bg);
    sb->set_border_width_all(border);
    sb->border_color = border_color;
    sb->set_corner_radius_all(radius);
    sb->set_content_margin(0, mx);
    sb->set_content_margin(2, mx);
    sb->set_content_margin(1, my);
    sb->set_content_margin(3, my);
    return sb;
}

Ref<Theme> build_default_theme() {
    auto t = std::make_shared<Theme>();
    // Only the size is set; no font is put into this theme.
    t->set_default_font_size(10);

    const Color text(0.9f, 0.91f, 0.94f);
    const Color text_dim(0.55f, 0.58f, 0.62f);
    const Color panel_bg(0.08f, 0.085f, 0.1f, 0.93f);
    const Color edge(0.42f, 0.44f, 0.52f, 0.85f);
    const Color accent(0.36f, 0.62f, 0.95f);

    t->set_stylebox("panel", "Panel", flat(panel_bg, 1, edge, 5, 6, 6));
    t->set_stylebox("panel", "PanelContainer", flat(panel_bg, 1, edge, 5, 6, 6));
    t->set_stylebox("panel", "TooltipPanel", flat(Color(0.05f, 0.05f, 0.07f, 0.96f), 1, edge, 3, 4, 2));
    t->set_stylebox("panel", "PopupPanel", flat(Color(0.1f, 0.11f, 0.13f, 0.98f), 1, edge, 3, 2, 2));
    t->set_color("font_color", "TooltipLabel", text);
    t->set_font_size("font_size", "TooltipLabel", 9);

    for (const char* type : {"Label", "RichTextLabel"}) {
        t->set_color("font_color", type, text);
        t->set_color("default_color", type, text);
        t->set_color("font_outline_color", type, Color(0, 0, 0, 1));
        // An alpha of 0 makes the shadow invisible, and an outline size of 0 turns the outline
        // off, until a theme or control overrides them.
        t->set_color("font_shadow_color", type, Color(0, 0, 0, 0));
        t->set_constant("outline_size", type, 0);
        t->set_constant("line_spacing", type, 0);
    }

    // Buttons and everything built on them.
    for (const char* type : {"Button", "CheckBox", "OptionButton"}) {
        // A check box gets empty boxes for its four states, so no button frame is drawn behind it.
        // It still shares the focus frame and the text colours.
        bool plain = std::string(type) == "CheckBox";
        Color bg(0.17f, 0.19f, 0.23f, 1.0f);
        t->set_stylebox("normal", type,
                        plain ? Ref<StyleBox>(std::make_shared<StyleBoxEmpty>())
                              : Ref<StyleBox>(flat(bg, 1, edge, 3, 6, 3)));
        t->set_stylebox("hover", type,
                        plain ? Ref<StyleBox>(std::make_shared<StyleBoxEmpty>())
                              : Ref<StyleBox>(flat(Color(0.22f, 0.25f, 0.3f), 1, accent, 3, 6, 3)));
        t->set_stylebox("pressed", type,
                        plain ? Ref<StyleBox>(std::make_shared<StyleBoxEmpty>())
                              : Ref<StyleBox>(flat(Color(0.12f, 0.14f, 0.18f), 1, accent, 3, 6, 3)));
        t->set_stylebox(
            "disabled", type,
            plain ? Ref<StyleBox>(std::make_shared<StyleBoxEmpty>())
                  : Ref<StyleBox>(flat(Color(0.13f, 0.14f, 0.16f, 0.8f), 1, Color(0.3f, 0.31f, 0.35f), 3, 6, 3)));
        auto focus = flat(Color(0, 0, 0, 0), 1, Color(0.7f, 0.8f, 1.0f, 0.7f), 3, 0, 0);
        // Leaves just the border, so the frame can lie over a button without covering it.
        focus->draw_center = false;
        t->set_stylebox("focus", type, focus);
        t->set_color("font_color", type, text);
        t->set_color("font_hover_color", type, Color(1, 1, 1));
        t->set_color("font_pressed_color", type, Color(0.8f, 0.88f, 1.0f));
        t->set_color("font_disabled_color", type, text_dim);
        t->set_color("font_focus_color", type, text);
        t->set_color("icon_normal_color", type, Color(1, 1, 1));
        t->set_color("icon_disabled_color", type, Color(1, 1, 1, 0.45f));
        t->set_constant("h_separation", type, 4);
    }
    t->set_constant("check_size", "CheckBox", 9);
    t->set_color("check_color", "CheckBox", accent);
    t->set_color("box_color", "CheckBox", Color(0.17f, 0.19f, 0.23f));
    t->set_color("box_border_color", "CheckBox", edge);
    t->set_constant("arrow_margin", "OptionButton", 4);
    t->set_constant("icon_max_width", "OptionButton", 16);
    // With a border width of 0 the border colour passed here, as in the other borderless boxes
    // below, is never drawn.
    t->set_stylebox("item_hover", "PopupPanel", flat(Color(0.25f, 0.35f, 0.55f, 0.8f), 0, edge, 2, 4, 1));
    t->set_color("font_color", "PopupPanel", text);
    t->set_color("font_disabled_color", "PopupPanel", text_dim);
    t->set_color("check_color", "PopupPanel", accent);

    t->set_stylebox("normal", "LineEdit", flat(Color(0.05f, 0.055f, 0.07f), 1, edge, 3, 4, 3));
    // Differs from "normal" in the border colour alone; equal margins keep the text in place when
    // the field gains focus.
    t->set_stylebox("focus", "LineEdit", flat(Color(0.05f, 0.055f, 0.07f), 1, accent, 3, 4, 3));
    t->set_stylebox("read_only", "LineEdit", flat(Color(0.1f, 0.1f, 0.12f), 1, edge, 3, 4, 3));
    t->set_color("font_color", "LineEdit", text);
    t->set_color("font_placeholder_color", "LineEdit", Color(0.5f, 0.52f, 0.56f));
    t->set_color("caret_color", "LineEdit", Color(0.95f, 0.95f, 1.0f));
    t->set_color("selection_color", "LineEdit", Color(0.3f, 0.45f, 0.8f, 0.6f));
    t->set_color("font_composition_color", "LineEdit", Color(1.0f, 0.9f, 0.6f));

    t->set_stylebox("normal", "TextEdit", flat(Color(0.05f, 0.055f, 0.07f), 1, edge, 3, 4, 3));
    // TextEdit takes its text area from "normal" even while this box is drawn, so the margins of
    // the two have to stay equal.
    t->set_stylebox("focus", "TextEdit", flat(Color(0.05f, 0.055f, 0.07f), 1, accent, 3, 4, 3));
    // Translucent, as is the grabber, so text that runs beneath the bar with wrapping off still
    // shows through.
    t->set_stylebox("scroll", "TextEdit", flat(Color(0, 0, 0, 0.25f), 0, edge, 2, 0, 0));
    t->set_stylebox("grabber", "TextEdit", flat(Color(0.5f, 0.53f, 0.6f, 0.7f), 0, edge, 2, 0, 0));
    t->set_color("font_color", "TextEdit", text);
    t->set_color("caret_color", "TextEdit", Color(0.95f, 0.95f, 1.0f));
    t->set_color("selection_color", "TextEdit", Color(0.3f, 0.45f, 0.8f, 0.6f));
    t->set_constant("line_spacing", "TextEdit", 1);
    // TextEdit adds a gap of 2 to this, so wrapped text gives up 6 pixels once it is taller than
    // the box.
    t->set_constant("scrollbar_width", "TextEdit", 4);

    t->set_stylebox("background", "ProgressBar", flat(Color(0.05f, 0.055f, 0.07f), 1, edge, 2, 0, 0));
    t->set_stylebox("fill", "ProgressBar", flat(Color(0.3f, 0.75f, 0.45f), 0, edge, 2, 0, 0));
    t->set_color("font_color", "ProgressBar", text);

    // The vertical margin of 2 gives the groove a minimum height of 4, half of the grabber size
    // set below.
    t->set_stylebox("slider", "HSlider", flat(Color(0.05f, 0.055f, 0.07f), 1, edge, 2, 0, 2));
    t->set_stylebox("grabber_area", "HSlider", flat(accent, 0, edge, 2, 0, 2));
    t->set_color("grabber_color", "HSlider", Color(0.9f, 0.92f, 0.96f));
    t->set_color("grabber_disabled_color", "HSlider", text_dim);
    t->set_constant("grabber_size", "HSlider", 8);

    t->set_stylebox("panel", "TabContainer", flat(panel_bg, 1, edge, 3, 4, 4));
    // The three tab boxes share border and margins, so selecting or hovering a tab does not shift
    // its neighbours.
    t->set_stylebox("tab_selected", "TabContainer", flat(Color(0.2f, 0.23f, 0.3f), 1, accent, 3, 6, 2));
    t->set_stylebox("tab_unselected", "TabContainer", flat(Color(0.12f, 0.13f, 0.16f), 1, edge, 3, 6, 2));
    t->set_stylebox("tab_hovered", "TabContainer", flat(Color(0.16f, 0.18f, 0.23f), 1, edge, 3, 6, 2));
    t->set_color("font_selected_color", "TabContainer", Color(1, 1, 1));
    t->set_color("font_unselected_color", "TabContainer", text_dim);
    t->set_color("font_hovered_color", "TabContainer", text);
    t->set_constant("tab_separation", "TabContainer", 2);

    t->set_stylebox("scroll", "ScrollContainer", flat(Color(0, 0, 0, 0.25f), 0, edge, 2, 0, 0));
    t->set_stylebox("grabber", "ScrollContainer", flat(Color(0.5f, 0.53f, 0.6f, 0.7f), 0, edge, 2, 0, 0));
    t->set_stylebox("grabber_highlight", "ScrollContainer", flat(Color(0.7f, 0.74f, 0.82f, 0.9f), 0, edge, 2, 0, 0));
    t->set_constant("scrollbar_width", "ScrollContainer", 4);

    t->set_constant("separation", "BoxContainer", 4);
    t->set_constant("h_separation", "GridContainer", 4);
    t->set_constant("v_separation", "GridContainer", 4);
    // The zeros are stored as real entries, so a lookup of any of the four succeeds.
    for (const char* m : {"margin_left", "margin_top", "margin_right", "margin_bottom"})
        t->set_constant(m, "MarginContainer", 0);
    return t;
}

Ref<Theme>& default_theme_slot() {
    // Created on the first call, so it is ready even if another static object asks for the theme
    // during start-up. It begins empty.
    static Ref<Theme> theme;
    return theme;
}
} // namespace

const Ref<Theme>& Theme::get_default() {
    Ref<Theme>& slot = default_theme_slot();
    // The returned reference is to the slot itself, so it shows whatever set_default() stores
    // later; copy the Ref to hold on to one particular theme.
    if (!slot) slot = build_default_theme();
    return slot;
}

// Passing a null theme empties the slot, and the next get_default() builds the built-in theme
// anew.
void Theme::set_default(Ref<Theme> theme) { default_theme_slot() = std::move(theme); }
