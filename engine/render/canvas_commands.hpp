#pragma once
// What a canvas item draws, recorded in its own coordinates. CanvasItem forwards its draw_* calls here
// while it redraws; the renderer then transforms, tints and batches the recorded triangles each frame.
//
// Conventions: widths and sizes are logical pixels; a width <= 0 draws a 1 px line. Angles are
// radians. Text positions are the left end of the first line's baseline; `width` > 0 aligns the text
// inside that width and, for the multi-line forms, wraps it there.

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/render/text_layout.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

class Texture2D;
class Font;

enum class BlendMode : uint8_t { MIX, ADD, MUL };
enum class LineJoint : uint8_t { SHARP, BEVEL, ROUND };
enum class LineCap : uint8_t { NONE, BOX, ROUND };

struct CanvasVertex {
    Vector2 position;
    Color color;
    Vector2 uv; // 0..1 over the whole texture
};

// One glyph of recorded text: `pos` is the top-left of its line box at the pen position.
struct CanvasGlyph {
    char32_t cp;
    Vector2 pos;
};

struct CanvasTextRun {
    Ref<Font> font;
    int size = 16;
    int outline = 0; // outline thickness in logical pixels; 0 = the glyphs themselves
    Color color;
    Vector2 basis_x{1, 0}; // the draw transform's basis, so glyphs turn and scale with it
    Vector2 basis_y{0, 1};
    uint32_t first_glyph = 0;
    uint32_t glyph_count = 0;
};

struct CanvasCommand {
    enum class Kind : uint8_t { MESH, TEXT };
    Kind kind = Kind::MESH;
    BlendMode blend = BlendMode::MIX;
    Ref<Texture2D> texture;   // null: flat colour
    uint32_t first_index = 0; // MESH: indices into the buffer's index list (triangles)
    uint32_t index_count = 0;
    uint32_t text_run = 0; // TEXT: the run
};

// Options of the general text call.
struct TextDrawOptions {
    Ref<Font> font; // null: Font::get_default()
    int font_size = 10;
    Color color{1, 1, 1, 1};
    HorizontalAlignment align = HorizontalAlignment::LEFT;
    float width = -1.0f; // > 0: align (and wrap) inside this width
    TextWrap wrap = TextWrap::OFF;
    int max_lines = -1; // > 0: lines after this many are dropped
    float line_spacing = 0.0f;
    int outline_size = 0;
    Color outline_color{0, 0, 0, 1};
    Vector2 shadow_offset{0, 0};
    Color shadow_color{0, 0, 0, 0}; // alpha 0: no shadow
};

class CanvasCommandBuffer {
public:
    void clear();
    bool empty() const { return _commands.empty(); }

    // Transform applied to everything drawn after it (until the next call or clear()).
    void set_transform(const Transform2D& xform) {
        _xform = xform;
        _identity = xform == Transform2D();
    }
    void set_transform(Vector2 position, float rotation = 0.0f, Vector2 scale = {1.0f, 1.0f});
    const Transform2D& get_transform() const { return _xform; }
    // Blend mode of what is drawn after it.
    void set_blend_mode(BlendMode mode) { _blend = mode; }

    void draw_line(Vector2 from, Vector2 to, Color color, float width = -1.0f, bool antialiased = false);
    void draw_dashed_line(Vector2 from, Vector2 to, Color color, float width = -1.0f, float dash = 2.0f);
    void draw_polyline(const std::vector<Vector2>& points, Color color, float width = -1.0f, bool antialiased = false);
    void draw_polyline_colors(const std::vector<Vector2>& points, const std::vector<Color>& colors, float width = -1.0f,
                              bool antialiased = false);
    // Pairs of points: (0,1), (2,3), ...
    void draw_multiline(const std::vector<Vector2>& points, Color color, float width = -1.0f);
    // A wide path with joints and caps (Line2D). `colors`: one per point, or one for all.
    void draw_path(const std::vector<Vector2>& points, const std::vector<Color>& colors, float width, bool closed,
                   LineJoint joint, LineCap begin_cap, LineCap end_cap, const Ref<Texture2D>& texture = nullptr,
                   bool tile_texture = false, bool antialiased = false);
    void draw_rect(Rect2 rect, Color color, bool filled = true, float width = -1.0f);
    void draw_circle(Vector2 center, float radius, Color color, bool filled = true, float width = -1.0f);
    // An arc of `point_count` points from `start_angle` to `end_angle`.
    void draw_arc(Vector2 center, float radius, float start_angle, float end_angle, int point_count, Color color,
                  float width = -1.0f, bool antialiased = false);
    void draw_ring(Vector2 center, float inner_radius, float outer_radius, Color color, int point_count = 32);
    // A filled disc whose colour fades from `inner` at the centre to `outer` at the rim.
    void draw_radial_gradient(Vector2 center, float radius, Color inner, Color outer, int point_count = 32);
    // Simple polygons (concave allowed); `uvs` in texture pixels when a texture is given.
    void draw_colored_polygon(const std::vector<Vector2>& points, Color color, const std::vector<Vector2>& uvs = {},
                              const Ref<Texture2D>& texture = nullptr);
    void draw_polygon(const std::vector<Vector2>& points, const std::vector<Color>& colors,
                      const std::vector<Vector2>& uvs = {}, const Ref<Texture2D>& texture = nullptr);
    // A triangle mesh: `indices` in threes (empty: the points taken in threes). `uvs` in texture pixels.
    void draw_triangles(const std::vector<Vector2>& points, const std::vector<Color>& colors,
                        const std::vector<Vector2>& uvs, const std::vector<int>& indices,
                        const Ref<Texture2D>& texture = nullptr);

    void draw_texture(const Ref<Texture2D>& texture, Vector2 position, Color modulate = Color(1, 1, 1, 1));
    // `tile` repeats the texture at its own size over the rect.
    void draw_texture_rect(const Ref<Texture2D>& texture, Rect2 rect, bool tile = false,
                           Color modulate = Color(1, 1, 1, 1), bool transpose = false);
    // `src_rect` in texture pixels; a negative width or height flips.
    void draw_texture_rect_region(const Ref<Texture2D>& texture, Rect2 rect, Rect2 src_rect,
                                  Color modulate = Color(1, 1, 1, 1), bool transpose = false);

    // One line of text (a '\n' is drawn as nothing). `position` is the baseline's left end.
    void draw_string(const Ref<Font>& font, Vector2 position, std::string_view text,
                     HorizontalAlignment align = HorizontalAlignment::LEFT, float width = -1.0f, int font_size = 16,
                     Color modulate = Color(1, 1, 1, 1));
    void draw_string_outline(const Ref<Font>& font, Vector2 position, std::string_view text, HorizontalAlignment align,
                             float width, int font_size, int outline_size, Color modulate = Color(1, 1, 1, 1));
    // Wrapped text (WORD_SMART); lines one font height apart.
    void draw_multiline_string(const Ref<Font>& font, Vector2 position, std::string_view text,
                               HorizontalAlignment align = HorizontalAlignment::LEFT, float width = -1.0f,
                               int font_size = 16, int max_lines = -1, Color modulate = Color(1, 1, 1, 1),
                               TextWrap wrap = TextWrap::WORD_SMART);
    // The general form: text whose first line's box top-left is `top_left`; answers the size used.
    Vector2 draw_text(Vector2 top_left, std::string_view text, const TextDrawOptions& options);
    // Draws lines laid out already (Font::break_lines on the same text); `top_left` as in draw_text.
    void draw_text_lines(Vector2 top_left, std::string_view text, const std::vector<TextLine>& lines,
                         const TextDrawOptions& options);

    // Read by the renderer.
    const std::vector<CanvasCommand>& commands() const { return _commands; }
    const std::vector<CanvasVertex>& vertices() const { return _vertices; }
    const std::vector<uint32_t>& indices() const { return _indices; }
    const std::vector<CanvasTextRun>& text_runs() const { return _runs; }
    const std::vector<CanvasGlyph>& glyphs() const { return _glyphs; }
    // Bounds of everything drawn, in item coordinates (glyph boxes approximated by line boxes).
    Rect2 get_bounds() const;

    // Low level: appends a mesh with vertices already in item coordinates (after the draw transform).
    void add_mesh(const CanvasVertex* vertices, size_t vertex_count, const uint32_t* indices, size_t index_count,
                  const Ref<Texture2D>& texture);

private:
    Vector2 xf(Vector2 p) const { return _identity ? p : _xform.xform(p); }
    // Starts (or continues) a mesh command for `texture`; returns the base vertex index.
    uint32_t begin_mesh(const Ref<Texture2D>& texture);
    // Makes room for that many more vertices and indices at once (see make_room in the source).
    void make_room_for(size_t vertices, size_t indices);
    void push_vertex(Vector2 p, Color c, Vector2 uv = {0, 0});
    void push_triangle(uint32_t a, uint32_t b, uint32_t c);
    void quad(Vector2 a, Vector2 b, Vector2 c, Vector2 d, Color ca, Color cb, Color cc, Color cd);
    void text_line(const Ref<Font>& font, int size, Vector2 line_top_left, std::string_view text, Color color,
                   int outline);
    void finish_mesh();

    std::vector<CanvasCommand> _commands;
    std::vector<CanvasVertex> _vertices;
    std::vector<uint32_t> _indices;
    std::vector<CanvasTextRun> _runs;
    std::vector<CanvasGlyph> _glyphs;
    Transform2D _xform;
    bool _identity = true;
    BlendMode _blend = BlendMode::MIX;
    bool _mesh_open = false;
};

namespace Geometry2D {
// Triangle indices of a simple polygon (either winding; concave allowed). Empty when degenerate.
std::vector<uint32_t> triangulate_polygon(const std::vector<Vector2>& points);
bool is_polygon_clockwise(const std::vector<Vector2>& points);
} // namespace Geometry2D
