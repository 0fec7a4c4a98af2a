#pragma once
// The drawing backend: one SDL_Renderer, either on a window or on an offscreen software surface that
// needs no display (tests, CI, screenshots). Both take the same triangle batches, so a screenshot shows
// exactly what the window shows.

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/render/canvas_commands.hpp"
#include "engine/render/image.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Vertex;
class Texture2D;
class Font;

class RenderDevice {
public:
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    static std::unique_ptr<RenderDevice> create_offscreen(Vector2i size, std::string* error = nullptr);
    static std::unique_ptr<RenderDevice> create_for_window(SDL_Window* window, bool vsync,
                                                           std::string* error = nullptr);

    bool is_offscreen() const { return _surface != nullptr; }
    Vector2i get_output_size() const;
    SDL_Renderer* get_sdl_renderer() const { return _renderer; }

    void clear(Color color); // the current target, whole
    void present();          // window: show the frame; offscreen: nothing
    bool read_pixels(Image& out);
    bool save_png(const std::string& path, std::string* error = nullptr);
    // The frame as a PNG, or as an uncompressed BMP when `path` ends in ".bmp" (for runs that time the
    // frame and not the compression of its picture).
    bool save_frame(const std::string& path, std::string* error = nullptr);

    // Triangles in output pixels. Consecutive calls with the same texture, blend and clip are merged.
    struct Vertex {
        float x, y;
        Color color;
        float u, v;
    };
    void push_triangles(SDL_Texture* texture, BlendMode blend, const Vertex* vertices, int vertex_count,
                        const uint32_t* indices, int index_count);
    // Output-pixel clip for what follows; null for none.
    void set_clip(const Rect2i* clip);
    // A clip every later clip is cut to (on each target), null for none: a frame drawn within a pixel
    // issues every draw it would (its pictures uploaded, its glyphs added, the driver's programs made)
    // while it fills almost nothing.
    void set_clip_limit(const Rect2i* limit);
    void flush();

    // The uploaded copy of a texture (re-uploaded when its pixels change).
    SDL_Texture* get_texture(const Ref<Texture2D>& texture);
    // `region` of a texture's stored pixels uploaded on its own, kept while it is drawn: a large sparse
    // picture (a sheet of frames) takes memory here only for the frames drawn lately.
    SDL_Texture* get_texture_region(const Ref<Texture2D>& texture, Rect2i region);
    // Moves texture coordinates `u[0..n)` (0..1) on an axis of a picture `full` pixels across into a
    // region of it (from `start`, `size` pixels across, into `moved`) that holds every pixel they sample
    // and one more on each side, so that the backend samples the very pixels it sampled on the whole
    // picture (it takes pixel trunc(u * size), and widths trunc(u1 * size - trunc(u0 * size))). Where a
    // coordinate has no exact counterpart in floats the region grows by a pixel or a few; false when
    // none fits.
    static bool fit_region(const float* u, size_t n, int full, int& start, int& size, float* moved);
    // Region uploads drawn within this many garbage collections stay; older ones are freed.
    static constexpr int REGION_KEEP_COLLECTIONS = 30;
    size_t get_region_upload_count() const { return _regions.size(); }

    struct Glyph {
        SDL_Texture* atlas = nullptr;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0; // normalised atlas coordinates
        int width = 0, height = 0;            // bitmap size in pixels
        int offset_x = 0, offset_y = 0;       // bitmap corner from the pen's line-box corner, pixels
        bool empty = true;
    };
    // A glyph rendered at `pixel_size` with an outline of `outline_px` (0 = none), white with alpha.
    const Glyph& get_glyph(const Font& font, int pixel_size, int outline_px, char32_t cp);
    // Glyphs put in an atlas so far, and how many of them came while triangles were batched (each such
    // one cut the batch short; the renderer adds a frame's glyphs before it draws).
    struct GlyphStats {
        uint64_t added = 0;
        uint64_t added_mid_batch = 0;
    };
    GlyphStats get_glyph_stats() const { return _glyph_stats; }
    // The glyph atlases held now: how many, and the side of the largest.
    size_t get_glyph_atlas_count() const { return _atlases.size(); }
    int get_glyph_atlas_size() const {
        int n = 0;
        for (const Atlas& a : _atlases) n = std::max(n, a.size);
        return n;
    }

    // A render target of the given size (kept and reused), and switching to it and back (null).
    SDL_Texture* get_target(int slot, Vector2i size);
    // As above, sampled smoothly when drawn at another size (blurs, glows).
    SDL_Texture* get_target(int slot, Vector2i size, bool linear);
    void set_target(SDL_Texture* target);
    void draw_target(SDL_Texture* target, BlendMode blend, Rect2i dst);
    // Draws `src` of the target (whole when null) into `dst`, its colour times `modulate` (0..1).
    void draw_target(SDL_Texture* target, BlendMode blend, Rect2i dst, Color modulate, const Rect2i* src = nullptr);
    // The target's pixels written over `dst` as they are, alpha included (no blending).
    void copy_target(SDL_Texture* target, Rect2i dst);
    // Whether the backend lays a premultiplied picture over what lies below in one pass (the GL one
    // does; SDL's software renderer knows only its fixed blend modes).
    bool can_blend_premultiplied() const { return _premultiplied; }
    // A target holding premultiplied colour (what a clear target takes when drawn into) laid over `dst`:
    // below * (1 - alpha) + colour * `modulate` (0..1, alpha unused). Only where
    // can_blend_premultiplied().
    void draw_target_premultiplied(SDL_Texture* target, Rect2i dst, Color modulate);

    // Frees uploads of textures that no longer exist. Called once a frame.
    void collect_garbage();

    uint64_t get_draw_calls() const { return _draw_calls; }
    void reset_stats() { _draw_calls = 0; }

private:
    RenderDevice() = default;
    bool _init_common(std::string* error);
    // Gives the backend the clip set, cut to the limit.
    void _apply_clip();
    struct Upload;
    template <class Fill>
    bool _upload(Upload& up, const Ref<Texture2D>& texture, Vector2i size, Fill&& fill);
    // `src` of a target (whole when null) drawn into `dst` with `sdl_blend` (an SDL_BlendMode), its colour
    // and alpha times `modulate` (left as they are when it is white).
    void _copy_target(SDL_Texture* target, int sdl_blend, Rect2i dst, Color modulate, const Rect2i* src);
    // The current batch, untextured and blended, drawn on the offscreen surface (see the .cpp).
    void _flush_untextured_on_surface();
    // Sets a texture's sampling (an SDL_ScaleMode) where it differs, without disturbing the draws queued.
    void _set_scale_mode(SDL_Texture* texture, int mode);

    SDL_Renderer* _renderer = nullptr;
    SDL_Surface* _surface = nullptr; // offscreen only
    SDL_Window* _window = nullptr;
    SDL_Texture* _target = nullptr; // the render target set; null: the window or the offscreen surface
    SDL_Texture* _rebind = nullptr; // a pixel written after a change of sampling (see _set_scale_mode)

    // Current batch.
    std::vector<SDL_Vertex> _batch_vertices;
    std::vector<int> _batch_indices;
    SDL_Texture* _batch_texture = nullptr;
    BlendMode _batch_blend = BlendMode::MIX;
    bool _has_clip = false;
    Rect2i _clip;
    bool _has_limit = false;
    Rect2i _limit;
    uint64_t _draw_calls = 0;
    bool _premultiplied = false;

    struct Upload {
        std::weak_ptr<Texture2D> source;
        SDL_Texture* texture = nullptr;
        uint64_t version = 0;
    };
    std::unordered_map<uint64_t, Upload> _uploads; // by texture id
    struct RegionKey {
        uint64_t texture = 0;
        uint64_t rect = 0; // x, y, w, h
        bool operator==(const RegionKey& o) const { return texture == o.texture && rect == o.rect; }
    };
    struct RegionKeyHash {
        size_t operator()(const RegionKey& k) const noexcept {
            return size_t(k.texture * 0x9E3779B97F4A7C15ull ^ (k.rect + 0x632BE59BD9B4E019ull + (k.texture << 6)));
        }
    };
    struct RegionUpload {
        Upload upload;
        uint64_t drawn = 0; // the collection it was last drawn in
    };
    std::unordered_map<RegionKey, RegionUpload, RegionKeyHash> _regions;
    uint64_t _collections = 0;
    int _gc_counter = 0;

    struct Atlas {
        SDL_Texture* texture = nullptr;
        int size = 0; // square, in pixels
        int shelf_x = 0, shelf_y = 0, shelf_h = 0;
    };
    // Once a frame has filled one atlas, the next starts over in a single larger one (see the .cpp).
    void _grow_glyph_atlas();
    std::vector<Atlas> _atlases;
    int _atlas_size = 0;                         // the size new atlases are made at (0: the first size)
    std::unordered_map<uint64_t, Glyph> _glyphs; // key: font id, size, outline, code point
    GlyphStats _glyph_stats;
    std::unordered_map<int, std::pair<SDL_Texture*, Vector2i>> _targets;
};
