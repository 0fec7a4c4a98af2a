#include "engine/render/render_device.hpp"

#include "engine/core/log.hpp"
#include "engine/render/font.hpp"
#include "engine/render/texture.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The glyph atlas starts small (a menu's texts fit in 1 MB) and grows when it fills: a frame that fills
// it puts the rest of its glyphs in another atlas of the same size, and once that frame is drawn every
// atlas is let go for one twice the size, into which the next frames add their glyphs again. Past the
// largest size, further atlases of that size are added as they fill.
constexpr int FIRST_ATLAS_SIZE = 512;
constexpr int MAX_ATLAS_SIZE = 1024;

SDL_BlendMode to_sdl(BlendMode b) {
    switch (b) {
    case BlendMode::ADD: return SDL_BLENDMODE_ADD;
    case BlendMode::MUL: return SDL_BLENDMODE_MOD;
    default: return SDL_BLENDMODE_BLEND;
    }
}

// One pass of "over" for premultiplied colour: below * (1 - alpha) + colour, alpha likewise.
SDL_BlendMode premultiplied_over() {
    return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
}

Uint8 to_byte(float v) {
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return Uint8(v * 255.0f + 0.5f);
}

uint64_t glyph_key(uint32_t font_id, int size, int outline, char32_t cp) {
    return (uint64_t(font_id & 0xFFF) << 52) | (uint64_t(size & 0x3FF) << 42) | (uint64_t(outline & 0x3F) << 36) |
           uint64_t(cp & 0x1FFFFF);
}

} // namespace

RenderDevice::~RenderDevice() {
    // Textures belong to the renderer and go with it.
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_surface) SDL_FreeSurface(_surface);
}

bool RenderDevice::_init_common(std::string* error) {
    (void)error;
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    // A renderer takes a composed blend mode only if it can draw it.
    if (SDL_Texture* probe = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, 1, 1)) {
        _premultiplied = SDL_SetTextureBlendMode(probe, premultiplied_over()) == 0;
        SDL_DestroyTexture(probe);
    }
    _batch_vertices.reserve(4096);
    _batch_indices.reserve(8192);
    return true;
}

std::unique_ptr<RenderDevice> RenderDevice::create_offscreen(Vector2i size, std::string* error) {
    if (size.x <= 0 || size.y <= 0 || size.x > 16384 || size.y > 16384) {
        if (error) *error = "RenderDevice: bad offscreen size " + std::to_string(size.x) + "x" + std::to_string(size.y);
        return nullptr;
    }
    std::unique_ptr<RenderDevice> d(new RenderDevice());
    d->_surface = SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!d->_surface) {
        if (error) *error = std::string("RenderDevice: cannot make the offscreen surface: ") + SDL_GetError();
        return nullptr;
    }
    d->_renderer = SDL_CreateSoftwareRenderer(d->_surface);
    if (!d->_renderer) {
        if (error) *error = std::string("RenderDevice: cannot start the software renderer: ") + SDL_GetError();
        return nullptr;
    }
    if (!d->_init_common(error)) return nullptr;
    return d;
}

std::unique_ptr<RenderDevice> RenderDevice::create_for_window(SDL_Window* window, bool vsync, std::string* error) {
    if (!window) {
        if (error) *error = "RenderDevice: no window";
        return nullptr;
    }
    std::unique_ptr<RenderDevice> d(new RenderDevice());
    d->_window = window;
    Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    d->_renderer = SDL_CreateRenderer(window, -1, flags);
    if (!d->_renderer) d->_renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!d->_renderer) {
        if (error) *error = std::string("RenderDevice: cannot create a renderer for the window: ") + SDL_GetError();
        return nullptr;
    }
    if (!d->_init_common(error)) return nullptr;
    return d;
}

Vector2i RenderDevice::get_output_size() const {
    int w = 0, h = 0;
    if (_renderer) SDL_GetRendererOutputSize(_renderer, &w, &h);
    return {w, h};
}

void RenderDevice::clear(Color c) {
    flush();
    SDL_RenderSetClipRect(_renderer, nullptr);
    _has_clip = false;
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(_renderer, to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a));
    SDL_RenderClear(_renderer);
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    if (_has_limit) _apply_clip();
}

void RenderDevice::present() {
    flush();
    if (!_surface) SDL_RenderPresent(_renderer);
}

bool RenderDevice::read_pixels(Image& out) {
    flush();
    Vector2i size = get_output_size();
    if (size.x <= 0 || size.y <= 0) return false;
    out = Image::for_overwrite(size.x, size.y);
    if (SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.data(), size.x * 4) != 0) {
        out = Image();
        return false;
    }
    return true;
}

bool RenderDevice::save_png(const std::string& path, std::string* error) {
    Image img;
    if (!read_pixels(img)) {
        if (error) *error = std::string("RenderDevice: cannot read the frame back: ") + SDL_GetError();
        return false;
    }
    return img.save_png(path, error);
}

bool RenderDevice::save_frame(const std::string& path, std::string* error) {
    const bool bmp = path.size() >= 4 && path.compare(path.size() - 4, 4, ".bmp") == 0;
    if (!bmp) return save_png(path, error);
    if (_surface && _surface->format->format == SDL_PIXELFORMAT_ARGB8888 && SDL_BYTEORDER == SDL_LIL_ENDIAN) {
        // The offscreen frame already lies in the file's byte order: written from the surface itself.
        flush();
        SDL_LockSurface(_surface);
        const bool ok = Image::save_bmp_bgra(path, static_cast<const uint8_t*>(_surface->pixels), _surface->w,
                                             _surface->h, size_t(_surface->pitch), error);
        SDL_UnlockSurface(_surface);
        return ok;
    }
    Image img;
    if (!read_pixels(img)) {
        if (error) *error = std::string("RenderDevice: cannot read the frame back: ") + SDL_GetError();
        return false;
    }
    return img.save_bmp(path, error);
}

void RenderDevice::set_clip(const Rect2i* clip) {
    bool same = clip ? (_has_clip && _clip == *clip) : !_has_clip;
    if (same) return;
    flush();
    _has_clip = clip != nullptr;
    if (clip) _clip = *clip;
    _apply_clip();
}

void RenderDevice::_apply_clip() {
    if (!_has_clip && !_has_limit) {
        SDL_RenderSetClipRect(_renderer, nullptr);
        return;
    }
    Rect2i c = _has_clip ? _clip : _limit;
    if (_has_clip && _has_limit) {
        const int x0 = std::max(c.position.x, _limit.position.x), y0 = std::max(c.position.y, _limit.position.y);
        const int x1 = std::min(c.position.x + c.size.x, _limit.position.x + _limit.size.x);
        const int y1 = std::min(c.position.y + c.size.y, _limit.position.y + _limit.size.y);
        c = Rect2i(x0, y0, x1 - x0, y1 - y0);
    }
    SDL_Rect r{c.position.x, c.position.y, std::max(0, c.size.x), std::max(0, c.size.y)};
    SDL_RenderSetClipRect(_renderer, &r);
}

void RenderDevice::set_clip_limit(const Rect2i* limit) {
    flush();
    _has_limit = limit != nullptr;
    if (limit) _limit = *limit;
    _apply_clip();
}

void RenderDevice::push_triangles(SDL_Texture* texture, BlendMode blend, const Vertex* vertices, int vertex_count,
                                  const uint32_t* indices, int index_count) {
    if (vertex_count <= 0 || index_count < 3) return;
    if (texture != _batch_texture || blend != _batch_blend || _batch_vertices.size() + size_t(vertex_count) > 60000)
        flush();
    _batch_texture = texture;
    _batch_blend = blend;
    int base = int(_batch_vertices.size());
    for (int i = 0; i < vertex_count; ++i) {
        const Vertex& v = vertices[i];
        SDL_Vertex sv;
        sv.position = {v.x, v.y};
        sv.color = {to_byte(v.color.r), to_byte(v.color.g), to_byte(v.color.b), to_byte(v.color.a)};
        sv.tex_coord = {v.u, v.v};
        _batch_vertices.push_back(sv);
    }
    for (int i = 0; i < index_count; ++i) _batch_indices.push_back(base + int(indices[i]));
}

void RenderDevice::flush() {
    if (_batch_indices.empty()) {
        _batch_vertices.clear();
        return;
    }
    if (!_batch_texture && _batch_blend == BlendMode::MIX && _surface && !_target &&
        _surface->format->format == SDL_PIXELFORMAT_ARGB8888) {
        _flush_untextured_on_surface();
        ++_draw_calls;
        _batch_vertices.clear();
        _batch_indices.clear();
        return;
    }
    if (_batch_texture)
        SDL_SetTextureBlendMode(_batch_texture, to_sdl(_batch_blend));
    else
        SDL_SetRenderDrawBlendMode(_renderer, to_sdl(_batch_blend));
    SDL_RenderGeometry(_renderer, _batch_texture, _batch_vertices.data(), int(_batch_vertices.size()),
                       _batch_indices.data(), int(_batch_indices.size()));
    ++_draw_calls;
    _batch_vertices.clear();
    _batch_indices.clear();
}

namespace {

// The software renderer's view of a batch of untextured triangles. It walks the triangles in order and
// takes a triangle together with the next one as a rectangle when the two share an edge, their corners
// are those of an axis-aligned rectangle (compared as the floats given) and all four corners have one
// colour; such a pair is filled as that rectangle. Every other triangle is rasterised on its own.
// `Piece` is one such step: a rectangle or a lone triangle, with the indices it covers in the batch.
struct Piece {
    bool rectangle = false;
    int first = 0, end = 0;  // its indices in the batch: [first, end)
    SDL_FRect rect{};        // rectangle: the filled rectangle as the renderer is given it
    int a = 0, b = 0, c = 0; // lone triangle: its vertices
    SDL_Color color{};       // the colour of its first vertex
};

bool same_color(const SDL_Color& x, const SDL_Color& y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }

// Whether triangles `prev` and `cur` (three vertex numbers each) make a rectangle, and which it is, by
// the renderer's own test (top-left and bottom-right corner from the current triangle, the third
// corner of each triangle on the rectangle's sides).
bool pair_as_rectangle(const SDL_Vertex* v, const int* prev, const int* cur, SDL_FRect& rect) {
    const int k0 = cur[0], k1 = cur[1], k2 = cur[2];
    int shared = 0;
    for (int j = 0; j < 3; ++j) shared += prev[j] == k0 || prev[j] == k1 || prev[j] == k2;
    if (shared != 2) return false;
    const float x0 = v[k0].position.x, y0 = v[k0].position.y;
    const float x1 = v[k1].position.x, y1 = v[k1].position.y;
    const float x2 = v[k2].position.x, y2 = v[k2].position.y;
    int A, B;
    if (x0 <= x1 && y0 <= y1)
        A = (x0 <= x2 && y0 <= y2) ? k0 : k2;
    else
        A = (x1 <= x2 && y1 <= y2) ? k1 : k2;
    if (x0 >= x1 && y0 >= y1)
        B = (x0 >= x2 && y0 >= y2) ? k0 : k2;
    else
        B = (x1 >= x2 && y1 >= y2) ? k1 : k2;
    const int C = (k0 != A && k0 != B) ? k0 : ((k1 != A && k1 != B) ? k1 : k2);
    const int C2 = (prev[0] != A && prev[0] != B) ? prev[0] : ((prev[1] != A && prev[1] != B) ? prev[1] : prev[2]);
    const float ax = v[A].position.x, ay = v[A].position.y, bx = v[B].position.x, by = v[B].position.y;
    for (const int corner : {C, C2}) {
        const float cx = v[corner].position.x, cy = v[corner].position.y;
        if (!((ax == cx && by == cy) || (ay == cy && bx == cx))) return false;
    }
    if (!same_color(v[A].color, v[B].color) || !same_color(v[A].color, v[C].color) ||
        !same_color(v[A].color, v[C2].color))
        return false;
    rect = SDL_FRect{ax, ay, bx - ax, by - ay};
    return true;
}

// Cuts the batch into the renderer's pieces, in order, handing each to `take`.
template <class Take>
void for_each_piece(const SDL_Vertex* v, const int* indices, int count, Take&& take) {
    auto take_triangle = [&](int first) {
        Piece piece;
        piece.first = first;
        piece.end = first + 3;
        piece.a = indices[first];
        piece.b = indices[first + 1];
        piece.c = indices[first + 2];
        piece.color = v[piece.a].color;
        take(piece);
    };
    int prev = -1; // the first index of the triangle waiting for a partner
    for (int i = 0; i + 2 < count; i += 3) {
        if (prev < 0) {
            prev = i;
            continue;
        }
        Piece piece;
        if (pair_as_rectangle(v, indices + prev, indices + i, piece.rect)) {
            piece.rectangle = true;
            piece.first = prev;
            piece.end = i + 3;
            piece.color = v[indices[i]].color;
            take(piece);
            prev = -1;
            continue;
        }
        take_triangle(prev);
        prev = i;
    }
    if (prev >= 0) take_triangle(prev);
}

SDL_Rect intersect(const SDL_Rect& p, const SDL_Rect& q) {
    if (p.w <= 0 || p.h <= 0 || q.w <= 0 || q.h <= 0) return SDL_Rect{0, 0, 0, 0};
    const int x0 = std::max(p.x, q.x), y0 = std::max(p.y, q.y);
    const int x1 = std::min(p.x + p.w, q.x + q.w), y1 = std::min(p.y + p.h, q.y + q.h);
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

int64_t floor_div(int64_t n, int64_t d) { // d > 0
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// A point as the software renderer takes a triangle's corner: truncated to whole pixels, then in its
// fixed point of one bit. False when it is too far out for that arithmetic to stay exact here.
bool corner(const SDL_Vertex& v, int& x, int& y) {
    constexpr float FAR = 4096.0f;
    if (!(v.position.x > -FAR && v.position.x < FAR && v.position.y > -FAR && v.position.y < FAR)) return false;
    x = int(v.position.x) * 2;
    y = int(v.position.y) * 2;
    return true;
}

int cross(int ax, int ay, int bx, int by, int cx, int cy) { return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax); }

bool top_left(int ax, int ay, int bx, int by, bool clockwise) {
    if (clockwise) return (ay == by && ax < bx) || by < ay;
    return (ay == by && bx < ax) || ay < by;
}

// Writes `pixel` where the software renderer's rasteriser covers the triangle (corners in its fixed
// point), within `bounds`: the pixels whose centres pass its three edge tests, with its top-left rule,
// found a row at a time as the run where all three tests hold.
void fill_triangle(uint8_t* pixels, int pitch, const SDL_Rect& bounds, const int (&px)[3], const int (&py)[3],
                   uint32_t pixel) {
    int area = cross(px[0], py[0], px[1], py[1], px[2], py[2]);
    if (area == 0) return;
    const int min_x = std::min({px[0], px[1], px[2]}), max_x = std::max({px[0], px[1], px[2]});
    const int min_y = std::min({py[0], py[1], py[2]}), max_y = std::max({py[0], py[1], py[2]});
    const SDL_Rect box = intersect(SDL_Rect{min_x / 2, min_y / 2, (max_x - min_x) / 2, (max_y - min_y) / 2}, bounds);
    if (box.w <= 0 || box.h <= 0) return;
    const bool clockwise = area > 0;
    const int sign = clockwise ? 1 : -1;
    // Edge k runs between the two corners other than k; its test steps by `step_x[k]` a pixel to the
    // right and `step_y[k]` a row down, from its value at the centre of the box's first pixel.
    const int e0[3] = {1, 2, 0}, e1[3] = {2, 0, 1};
    int64_t row[3], step_x[3], step_y[3], bias[3];
    const int cx = box.x * 2 + 1, cy = box.y * 2 + 1;
    for (int k = 0; k < 3; ++k) {
        const int a = e0[k], b = e1[k];
        step_x[k] = int64_t(sign) * (py[a] - py[b]) * 2;
        step_y[k] = int64_t(sign) * (px[b] - px[a]) * 2;
        row[k] = int64_t(sign) * cross(px[a], py[a], px[b], py[b], cx, cy);
        bias[k] = top_left(px[a], py[a], px[b], py[b], clockwise) ? 0 : -1;
    }
    for (int y = 0; y < box.h; ++y) {
        int64_t lo = 0, hi = box.w - 1;
        for (int k = 0; k < 3 && lo <= hi; ++k) {
            const int64_t c = row[k] + bias[k]; // the test holds where c + x * step_x >= 0
            if (step_x[k] == 0) {
                if (c < 0) hi = -1;
            } else if (step_x[k] > 0) {
                lo = std::max(lo, -floor_div(c, step_x[k]));
            } else {
                hi = std::min(hi, floor_div(c, -step_x[k]));
            }
        }
        if (lo <= hi) {
            uint32_t* out = reinterpret_cast<uint32_t*>(pixels + size_t(box.y + y) * size_t(pitch)) + box.x;
            std::fill(out + lo, out + hi + 1, pixel);
        }
        for (int k = 0; k < 3; ++k) row[k] += step_y[k];
    }
}

} // namespace

// An untextured batch blended onto the offscreen surface. The software renderer draws each lone
// triangle of it through a cleared scratch surface the size of the triangle's bounds, blended on
// after: a fan of long thin triangles (a rounded panel) costs many times the panel's area. A piece of
// one opaque colour blended on is that colour written (the renderer's blend leaves no trace of what lay
// under an opaque pixel), so such pieces are drawn here: rectangles by the renderer's own fill without
// blending, lone triangles by writing the pixels its rasteriser covers. Other pieces go to the renderer
// as they come, in runs that start and end where its own cutting does, so it cuts them the same way.
void RenderDevice::_flush_untextured_on_surface() {
    const SDL_Vertex* v = _batch_vertices.data();
    const int vertex_count = int(_batch_vertices.size());
    const int* indices = _batch_indices.data();
    const int count = int(_batch_indices.size()) / 3 * 3;
    const SDL_Rect whole{0, 0, _surface->w, _surface->h};
    SDL_Rect bounds = whole;
    if (_has_clip)
        bounds = intersect(
            whole, SDL_Rect{_clip.position.x, _clip.position.y, std::max(0, _clip.size.x), std::max(0, _clip.size.y)});
    bool locked = false; // the surface, while pixels are written here (the renderer blits only unlocked)
    const auto unlock = [&] {
        if (locked) SDL_UnlockSurface(_surface);
        locked = false;
    };
    int run = 0; // the first index not yet drawn
    const auto draw_run = [&](int end) {
        if (end > run) {
            unlock();
            SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
            SDL_RenderGeometry(_renderer, nullptr, v, vertex_count, indices + run, end - run);
        }
        run = end;
    };
    for_each_piece(v, indices, count, [&](const Piece& piece) {
        if (piece.color.a != 255) return;
        if (piece.rectangle) {
            draw_run(piece.first);
            unlock();
            if (piece.rect.w != 0.0f && piece.rect.h != 0.0f) {
                SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(_renderer, piece.color.r, piece.color.g, piece.color.b, 255);
                SDL_RenderFillRectF(_renderer, &piece.rect);
            }
            run = piece.end;
            return;
        }
        if (!same_color(v[piece.b].color, piece.color) || !same_color(v[piece.c].color, piece.color)) return;
        int px[3], py[3];
        if (!corner(v[piece.a], px[0], py[0]) || !corner(v[piece.b], px[1], py[1]) || !corner(v[piece.c], px[2], py[2]))
            return;
        draw_run(piece.first);
        if (!locked) {
            SDL_RenderFlush(_renderer); // nothing the renderer was given may land after these pixels
            SDL_LockSurface(_surface);
            locked = true;
        }
        const uint32_t pixel = SDL_MapRGBA(_surface->format, piece.color.r, piece.color.g, piece.color.b, 255);
        fill_triangle(static_cast<uint8_t*>(_surface->pixels), _surface->pitch, bounds, px, py, pixel);
        run = piece.end;
    });
    draw_run(count);
    unlock();
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
}

// Makes or refills `up` with `size` pixels that `fill` writes, a band of rows at a time (`fill(y0, rows,
// out)`), so a sparse picture is never laid out whole; false (and `up` emptied) when the backend refuses.
template <class Fill>
bool RenderDevice::_upload(Upload& up, const Ref<Texture2D>& texture, Vector2i size, Fill&& fill) {
    if (up.texture) {
        int w = 0, h = 0;
        SDL_QueryTexture(up.texture, nullptr, nullptr, &w, &h);
        if (w != size.x || h != size.y) {
            flush();
            SDL_DestroyTexture(up.texture);
            up.texture = nullptr;
        }
    }
    if (!up.texture) {
        up.texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, size.x, size.y);
        if (!up.texture) {
            push_error(std::string("RenderDevice: cannot upload texture ") + texture->get_path() + ": " +
                       SDL_GetError());
            return false;
        }
    } else {
        flush(); // the batch may still use the old pixels
    }
    fill(up.texture);
    SDL_SetTextureScaleMode(up.texture, texture->get_filter() == TextureFilter::LINEAR ? SDL_ScaleModeLinear
                                                                                       : SDL_ScaleModeNearest);
    up.source = texture;
    up.version = texture->get_version();
    return true;
}

SDL_Texture* RenderDevice::get_texture(const Ref<Texture2D>& texture) {
    if (!texture) return nullptr;
    Upload& up = _uploads[texture->get_id()];
    if (up.texture && up.version == texture->get_version()) return up.texture;
    const Vector2i size = texture->get_pixel_size();
    if (size.x <= 0 || size.y <= 0) return nullptr;
    const bool made = _upload(up, texture, size, [&](SDL_Texture* t) {
        if (!texture->is_sparse()) {
            SDL_UpdateTexture(t, nullptr, texture->get_pixels().data(), size.x * 4);
            return;
        }
        // A band of rows at a time from the sparse pixels.
        constexpr int BAND = 64;
        std::vector<uint8_t> band(size_t(size.x) * BAND * 4);
        for (int y = 0; y < size.y; y += BAND) {
            const int rows = std::min(BAND, size.y - y);
            texture->read_pixel_rows(y, rows, band.data());
            const SDL_Rect r{0, y, size.x, rows};
            SDL_UpdateTexture(t, &r, band.data(), size.x * 4);
        }
    });
    if (!made) {
        _uploads.erase(texture->get_id());
        return nullptr;
    }
    // The device holds the whole picture now; a large one need not be kept a second time in memory.
    texture->release_pixels();
    return up.texture;
}

SDL_Texture* RenderDevice::get_texture_region(const Ref<Texture2D>& texture, Rect2i region) {
    if (!texture || region.size.x <= 0 || region.size.y <= 0) return nullptr;
    const RegionKey key{texture->get_id(),
                        (uint64_t(uint16_t(region.position.x)) << 48) | (uint64_t(uint16_t(region.position.y)) << 32) |
                            (uint64_t(uint16_t(region.size.x)) << 16) | uint64_t(uint16_t(region.size.y))};
    RegionUpload& kept = _regions[key];
    kept.drawn = _collections;
    Upload& up = kept.upload;
    if (up.texture && up.version == texture->get_version()) return up.texture;
    const bool made = _upload(up, texture, region.size, [&](SDL_Texture* t) {
        const Image px = texture->get_pixel_region(region);
        SDL_UpdateTexture(t, nullptr, px.data(), region.size.x * 4);
    });
    if (!made) {
        _regions.erase(key);
        return nullptr;
    }
    return up.texture;
}

namespace {
// `u` moved into the region from `start`, `size` across: the backend's u times the size comes out as
// exactly the whole picture's minus `start` (a float, as the product is, and exact: the start is whole),
// so every pixel and width it works out from the products is the same. False when the floats have no
// such coordinate for this size.
bool region_coordinate(float u, int full, int start, int size, float& out) {
    const float p = u * float(full);
    const float target = p - float(start);
    if (target < 0.0f || target > float(size)) return false;
    float r = target / float(size);
    for (int i = 0; i < 4 && r * float(size) != target; ++i)
        r = std::nextafter(r, r * float(size) < target ? 2.0f : -1.0f);
    if (r * float(size) != target || r < 0.0f || r > 1.0f) return false;
    out = r;
    return true;
}
} // namespace

bool RenderDevice::fit_region(const float* u, size_t n, int full, int& start, int& size, float* moved) {
    if (n == 0 || full <= 0) return false;
    float lo = 1.0f, hi = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        lo = std::min(lo, u[i]);
        hi = std::max(hi, u[i]);
    }
    // The pixels sampled (a fraction past the last pixel reaches into the next one), one more each side.
    const int first = std::max(0, int(std::floor(lo * float(full))) - 1);
    const int end = std::min(full, int(std::ceil(hi * float(full))) + 1);
    if (end <= first) return false;
    for (int grow = 0; grow < 32; ++grow) {
        size = std::min(full, end - first + grow);
        start = std::max(0, std::min(first, full - size));
        bool fits = true;
        for (size_t i = 0; i < n && fits; ++i) fits = region_coordinate(u[i], full, start, size, moved[i]);
        if (fits) return true;
        if (size == full) break;
    }
    return false;
}

void RenderDevice::_grow_glyph_atlas() {
    // Only between frames: no triangle is batched on the atlases let go, and the next frame adds its
    // glyphs again before it draws.
    if (_atlases.size() < 2 || _atlas_size >= MAX_ATLAS_SIZE) return;
    flush();
    for (Atlas& a : _atlases)
        if (a.texture) SDL_DestroyTexture(a.texture);
    _atlases.clear();
    _glyphs.clear();
    _atlas_size = std::min(std::max(_atlas_size, FIRST_ATLAS_SIZE) * 2, MAX_ATLAS_SIZE);
}

void RenderDevice::collect_garbage() {
    _grow_glyph_atlas();
    if (++_gc_counter < 120) return;
    _gc_counter = 0;
    ++_collections;
    flush();
    for (auto it = _uploads.begin(); it != _uploads.end();) {
        if (it->second.source.expired()) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = _uploads.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = _regions.begin(); it != _regions.end();) {
        const RegionUpload& r = it->second;
        if (r.upload.source.expired() || _collections - r.drawn > uint64_t(REGION_KEEP_COLLECTIONS)) {
            if (r.upload.texture) SDL_DestroyTexture(r.upload.texture);
            it = _regions.erase(it);
        } else {
            ++it;
        }
    }
}

const RenderDevice::Glyph& RenderDevice::get_glyph(const Font& font, int pixel_size, int outline_px, char32_t cp) {
    uint64_t key = glyph_key(font.get_id(), pixel_size, outline_px, cp);
    auto it = _glyphs.find(key);
    if (it != _glyphs.end()) return it->second;
    Glyph& g = _glyphs[key];
    TTF_Font* face = font.get_face(pixel_size, outline_px);
    if (!face) return g;
    SDL_Surface* s = TTF_RenderGlyph32_Blended(face, Uint32(cp), SDL_Color{255, 255, 255, 255});
    if (!s) return g;
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!conv) return g;
    int minx = 0;
    int maxx = 0, miny = 0, maxy = 0, adv = 0;
    TTF_GlyphMetrics32(face, Uint32(cp), &minx, &maxx, &miny, &maxy, &adv);
    const int w = conv->w, h = conv->h;
    if (w <= 0 || h <= 0 || w + 2 > MAX_ATLAS_SIZE || h + 2 > MAX_ATLAS_SIZE) {
        SDL_FreeSurface(conv);
        return g;
    }
    // Shelf packing with a one pixel gap.
    Atlas* atlas = _atlases.empty() ? nullptr : &_atlases.back();
    if (atlas && atlas->shelf_x + w + 1 > atlas->size) {
        atlas->shelf_x = 0;
        atlas->shelf_y += atlas->shelf_h + 1;
        atlas->shelf_h = 0;
    }
    if (!atlas || atlas->shelf_y + h + 1 > atlas->size || w + 2 > atlas->size || h + 2 > atlas->size) {
        Atlas a;
        a.size = std::max(_atlas_size, FIRST_ATLAS_SIZE);
        while (a.size < MAX_ATLAS_SIZE && (w + 2 > a.size || h + 2 > a.size)) a.size *= 2;
        a.texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, a.size, a.size);
        if (!a.texture) {
            SDL_FreeSurface(conv);
            return g;
        }
        // Cleared a band of rows at a time from one small buffer, not from a cleared copy of the whole
        // atlas (a backend's new texture holds whatever its memory held).
        constexpr int BAND = 32;
        const std::vector<uint8_t> zero(size_t(a.size) * BAND * 4, 0);
        for (int y = 0; y < a.size; y += BAND) {
            const SDL_Rect band{0, y, a.size, BAND};
            SDL_UpdateTexture(a.texture, &band, zero.data(), a.size * 4);
        }
        SDL_SetTextureBlendMode(a.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(a.texture, SDL_ScaleModeLinear);
        _atlases.push_back(a);
        atlas = &_atlases.back();
    }
    ++_glyph_stats.added;
    if (!_batch_indices.empty()) ++_glyph_stats.added_mid_batch;
    flush(); // the atlas changes under the batch
    SDL_Rect dst{atlas->shelf_x, atlas->shelf_y, w, h};
    SDL_LockSurface(conv);
    SDL_UpdateTexture(atlas->texture, &dst, conv->pixels, conv->pitch);
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
    g.atlas = atlas->texture;
    const float inv = 1.0f / float(atlas->size);
    g.u0 = float(dst.x) * inv;
    g.v0 = float(dst.y) * inv;
    g.u1 = float(dst.x + w) * inv;
    g.v1 = float(dst.y + h) * inv;
    g.width = w;
    g.height = h;
    // The bitmap of one glyph starts at the pen, or left of it when the glyph overhangs.
    g.offset_x = (minx < 0 ? minx : 0) - outline_px;
    g.offset_y = -outline_px;
    g.empty = false;
    atlas->shelf_x += w + 1;
    atlas->shelf_h = std::max(atlas->shelf_h, h);
    return g;
}

SDL_Texture* RenderDevice::get_target(int slot, Vector2i size) {
    auto it = _targets.find(slot);
    if (it != _targets.end() && it->second.second == size) return it->second.first;
    flush();
    if (it != _targets.end() && it->second.first) SDL_DestroyTexture(it->second.first);
    SDL_Texture* t = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, size.x, size.y);
    _targets[slot] = {t, size};
    return t;
}

SDL_Texture* RenderDevice::get_target(int slot, Vector2i size, bool linear) {
    SDL_Texture* t = get_target(slot, size);
    if (t) _set_scale_mode(t, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return t;
}

void RenderDevice::_set_scale_mode(SDL_Texture* texture, int mode) {
    SDL_ScaleMode now = SDL_ScaleModeNearest;
    if (SDL_GetTextureScaleMode(texture, &now) == 0 && int(now) == mode) return;
    // The renderer sets a texture's sampling at once, not in its queue of draws: what was drawn from the
    // texture so far is drawn first, with the sampling it was drawn with.
    flush();
    SDL_RenderFlush(_renderer);
    SDL_SetTextureScaleMode(texture, SDL_ScaleMode(mode));
    // SDL's GL backend binds the texture to set its sampling without noting that it did, and would then
    // skip binding the texture it believes still bound for the next draw (which then samples this one).
    // Writing a texture makes it forget what it had bound: a pixel of a texture of our own is written.
    if (!_surface) {
        if (!_rebind) _rebind = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
        const uint32_t clear = 0;
        if (_rebind) SDL_UpdateTexture(_rebind, nullptr, &clear, 4);
    }
}

void RenderDevice::set_target(SDL_Texture* target) {
    flush();
    SDL_SetRenderTarget(_renderer, target);
    _target = target;
    if (_has_clip || _has_limit) _apply_clip();
}

void RenderDevice::_copy_target(SDL_Texture* target, int sdl_blend, Rect2i dst, Color modulate, const Rect2i* src) {
    flush();
    SDL_SetTextureBlendMode(target, SDL_BlendMode(sdl_blend));
    const bool tinted = modulate.r != 1.0f || modulate.g != 1.0f || modulate.b != 1.0f || modulate.a != 1.0f;
    if (tinted) {
        SDL_SetTextureColorMod(target, to_byte(modulate.r), to_byte(modulate.g), to_byte(modulate.b));
        SDL_SetTextureAlphaMod(target, to_byte(modulate.a));
    }
    SDL_Rect r{dst.position.x, dst.position.y, dst.size.x, dst.size.y};
    SDL_Rect s{0, 0, 0, 0};
    if (src) s = SDL_Rect{src->position.x, src->position.y, src->size.x, src->size.y};
    SDL_RenderCopy(_renderer, target, src ? &s : nullptr, &r);
    if (tinted) {
        SDL_SetTextureColorMod(target, 255, 255, 255);
        SDL_SetTextureAlphaMod(target, 255);
    }
    ++_draw_calls;
}

void RenderDevice::draw_target(SDL_Texture* target, BlendMode blend, Rect2i dst) {
    if (!target) return;
    _copy_target(target, to_sdl(blend), dst, Color(1, 1, 1, 1), nullptr);
}

void RenderDevice::draw_target(SDL_Texture* target, BlendMode blend, Rect2i dst, Color modulate, const Rect2i* src) {
    if (!target || dst.size.x <= 0 || dst.size.y <= 0) return;
    _copy_target(target, to_sdl(blend), dst, modulate, src);
}

void RenderDevice::copy_target(SDL_Texture* target, Rect2i dst) {
    if (!target || dst.size.x <= 0 || dst.size.y <= 0) return;
    _copy_target(target, SDL_BLENDMODE_NONE, dst, Color(1, 1, 1, 1), nullptr);
}

void RenderDevice::draw_target_premultiplied(SDL_Texture* target, Rect2i dst, Color modulate) {
    if (!target || !_premultiplied || dst.size.x <= 0 || dst.size.y <= 0) return;
    _copy_target(target, premultiplied_over(), dst, Color(modulate.r, modulate.g, modulate.b, 1), nullptr);
}
