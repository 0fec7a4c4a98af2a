/*
 * Keeps pictures as unpadded rows of four bytes a pixel and moves them between memory, SDL
 * surfaces and files. Loading goes from a resolved path through the SDL_image function table to a
 * surface, whose pixels are then copied; PNG saving runs the same way back, while BMP files are
 * written row by row without a surface. The pixel, fill, region and blit methods clip to the
 * picture, so a rectangle may hang over its edge. SparseImage cuts the same bytes into tiles, and
 * its region, row and whole-picture reads go through _read_span().
 */
#include "engine/render/image.hpp"

#include "engine/core/files.hpp"
#include "engine/render/image_library.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {
// Clamps first, because converting a float outside the byte's range is undefined, then adds a half
// so the cut rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
uint8_t to_byte(float v) {
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return uint8_t(v * 255.0f + 0.5f);
}
} // namespace

Image::Image(int width, int height, Color fill_color) {
    // A size that is not positive leaves both dimensions at 0 and no pixels, the one form of an
    // empty picture.
    if (width <= 0 || height <= 0) return;
    _width = width;
    _height = height;
    _pixels = Bytes(size_t(width) * size_t(height) * 4, true);
    // The memory is already zero, so only a colour with some non-zero part needs writing; a clear
    // colour with red in it still counts.
    if (fill_color.a != 0.0f || fill_color.r != 0.0f || fill_color.g != 0.0f || fill_color.b != 0.0f) fill(fill_color);
}

Image Image::for_overwrite(int width, int height) {
    Image img;
    if (width <= 0 || height <= 0) return img;
    img._width = width;
    img._height = height;
    img._pixels = Bytes(size_t(width) * size_t(height) * 4, false);
    return img;
}

Color Image::get_pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return Color(0, 0, 0, 0);
    // The cast makes the whole index size_t arithmetic, so a large picture does not overflow int.
    const uint8_t* p = &_pixels[(size_t(y) * _width + x) * 4];
    return Color::from_rgba8(p[0], p[1], p[2], p[3]);
}

uint32_t Image::get_pixel_rgba8(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
    const uint8_t* p = &_pixels[(size_t(y) * _width + x) * 4];
    // Red lands in the top byte whatever the machine's byte order: bytes 1, 2, 3, 4 give
    // 0x01020304.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void Image::set_pixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    uint8_t* p = &_pixels[(size_t(y) * _width + x) * 4];
    p[0] = to_byte(c.r);
    p[1] = to_byte(c.g);
    p[2] = to_byte(c.b);
    p[3] = to_byte(c.a);
}

void Image::fill(Color c) { fill_rect(Rect2i(0, 0, _width, _height), c); }

// Replaces all four channels, alpha included, with no blending.
void Image::fill_rect(Rect2i rect, Color c) {
    const uint8_t v[4] = {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
    int x0 = std::max(0, rect.position.x), y0 = std::max(0, rect.position.y);
    // The far edges are exclusive. A rect at x = -2 with width 5 covers columns 0 to 2, and a rect
    // wholly outside or of negative size leaves x1 <= x0, so the loops do nothing.
    int x1 = std::min(_width, rect.position.x + rect.size.x), y1 = std::min(_height, rect.position.y + rect.size.y);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) std::memcpy(&_pixels[(size_t(y) * _width + x) * 4], v, 4);
}

// The result shrinks to the overlap: a rect at x = -2 with width 5 gives a picture 3 wide whose
// first column is column 0 here. SparseImage::get_region() keeps the rect's size instead.
Image Image::get_region(Rect2i rect) const {
    int x0 = std::max(0, rect.position.x), y0 = std::max(0, rect.position.y);
    int x1 = std::min(_width, rect.position.x + rect.size.x), y1 = std::min(_height, rect.position.y + rect.size.y);
    if (x1 <= x0 || y1 <= y0) return Image();
    Image out = for_overwrite(x1 - x0, y1 - y0);
    for (int y = y0; y < y1; ++y)
        std::memcpy(&out._pixels[size_t(y - y0) * out._width * 4], &_pixels[(size_t(y) * _width + x0) * 4],
                    size_t(x1 - x0) * 4);
    return out;
}

Image Image::resized_nearest(int width, int height) const {
    if (width <= 0 || height <= 0 || is_empty()) return Image();
    Image out = for_overwrite(width, height);
    for (int y = 0; y < height; ++y) {
        // Rounds down, so the source row stays below _height. Going from 2 rows to 4 reads rows 0,
        // 0, 1, 1; going from 4 to 2 reads rows 0 and 2. The product is taken in 64 bits since it
        // can pass the range of int.
        int sy = int((int64_t(y) * _height) / height);
        for (int x = 0; x < width; ++x) {
            int sx = int((int64_t(x) * _width) / width);
            std::memcpy(&out._pixels[(size_t(y) * width + x) * 4], &_pixels[(size_t(sy) * _width + sx) * 4], 4);
        }
    }
    return out;
}

void Image::blit_rect(const Image& src, Rect2i r, Vector2i dst) {
    for (int y = 0; y < r.size.y; ++y) {
        int sy = r.position.y + y, dy = dst.y + y;
        // Clipping is done per row and per pixel, so source and target stay in step: a skipped
        // source pixel leaves its target as it was.
        if (sy < 0 || sy >= src._height || dy < 0 || dy >= _height) continue;
        for (int x = 0; x < r.size.x; ++x) {
            int sx = r.position.x + x, dx = dst.x + x;
            if (sx < 0 || sx >= src._width || dx < 0 || dx >= _width) continue;
            std::memcpy(&_pixels[(size_t(dy) * _width + dx) * 4], &src._pixels[(size_t(sy) * src._width + sx) * 4], 4);
        }
    }
}

// Source-over blending for colours that are not multiplied by their alpha. White with alpha 128
// over opaque black gives alpha 255 and 128 in each colour channel.
void Image::blend_rect(const Image& src, Rect2i r, Vector2i dst) {
    for (int y = 0; y < r.size.y; ++y) {
        int sy = r.position.y + y, dy = dst.y + y;
        if (sy < 0 || sy >= src._height || dy < 0 || dy >= _height) continue;
        for (int x = 0; x < r.size.x; ++x) {
            int sx = r.position.x + x, dx = dst.x + x;
            if (sx < 0 || sx >= src._width || dx < 0 || dx >= _width) continue;
            const uint8_t* s = &src._pixels[(size_t(sy) * src._width + sx) * 4];
            uint8_t* d = &_pixels[(size_t(dy) * _width + dx) * 4];
            float sa = s[3] / 255.0f, da = d[3] / 255.0f;
            float oa = sa + da * (1.0f - sa);
            // Both pixels are fully transparent here. Dividing by oa below would divide by zero,
            // so the result is plain transparent black.
            if (oa <= 0.0f) {
                std::memset(d, 0, 4);
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                // Each colour is weighted by how much of it shows, then divided by the combined
                // alpha to return to the unmultiplied form the picture stores.
                float c = (s[k] / 255.0f * sa + d[k] / 255.0f * da * (1.0f - sa)) / oa;
                d[k] = to_byte(c);
            }
            d[3] = to_byte(oa);
        }
    }
}

bool Image::is_invisible() const {
    // Starts at the first alpha byte and steps a pixel at a time, so leftover colour in clear
    // pixels is ignored. An empty picture counts as invisible.
    for (size_t i = 3; i < _pixels.size(); i += 4)
        if (_pixels[i] != 0) return false;
    return true;
}

// The caller keeps ownership of `surface`. A null or empty surface, or a failed conversion, gives
// an empty picture.
Image Image::from_surface(SDL_Surface* surface) {
    if (!surface || surface->w <= 0 || surface->h <= 0) return Image();
    // Already in our layout: copied as it is, without a converted copy in between.
    const bool same = surface->format->format == SDL_PIXELFORMAT_RGBA32;
    SDL_Surface* conv = same ? surface : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!conv) return Image();
    Image out = for_overwrite(conv->w, conv->h);
    SDL_LockSurface(conv);
    // Copied row by row because a surface's pitch may be larger than its width times 4, while rows
    // here have no padding.
    for (int y = 0; y < conv->h; ++y)
        std::memcpy(&out._pixels[size_t(y) * conv->w * 4],
                    static_cast<uint8_t*>(conv->pixels) + size_t(y) * conv->pitch, size_t(conv->w) * 4);
    SDL_UnlockSurface(conv);
    // Only the converted copy belongs to this function; when the layout already matched, conv is
    // the caller's own surface.
    if (!same) SDL_FreeSurface(conv);
    return out;
}

SDL_Surface* Image::to_surface() const {
    if (is_empty()) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, _width, _height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    for (int y = 0; y < _height; ++y)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch, &_pixels[size_t(y) * _width * 4],
                    size_t(_width) * 4);
    SDL_UnlockSurface(s);
    return s;
}

namespace {
// Scheme paths go through the file roots; plain paths are used as given (command-line output files).
std::string resolve_path(const std::string& path, std::string* error) {
    // A path without a scheme never sets `error`. For the others an empty result means refusal,
    // which is what the callers test.
    if (path.find("://") == std::string::npos) return path;
    return FileAccess::globalize(path, error);
}
} // namespace

namespace {
// Resolves `path`, hands a surface of `image` to `write` (0 on success, else the reason in SDL's or the
// image library's error) and reports what failed.
bool save_with(const Image& image, const std::string& path, std::string* error,
               const std::function<int(SDL_Surface*, const char*)>& write, const char* (*reason)()) {
    if (image.is_empty()) {
        if (error) *error = "Image: nothing to save (empty picture)";
        return false;
    }
    std::string err;
    std::string file = resolve_path(path, &err);
    if (file.empty()) {
        if (error) *error = "Image: refused path " + path + (err.empty() ? "" : ": " + err);
        return false;
    }
    SDL_Surface* s = image.to_surface();
    if (!s) {
        if (error) *error = std::string("Image: cannot make a surface: ") + SDL_GetError();
        return false;
    }
    const int rc = write(s, file.c_str());
    // Freed before the result is looked at, so success and failure both release it.
    SDL_FreeSurface(s);
    if (rc != 0) {
        if (error) *error = "Image: cannot write " + file + ": " + reason();
        return false;
    }
    return true;
}
} // namespace

bool Image::save_png(const std::string& path, std::string* error) const {
    return save_with(
        *this, path, error,
        [](SDL_Surface* s, const char* file) {
            std::string why;
            if (const ImageLibrary* library = ImageLibrary::get(&why)) return library->save_png(s, file);
            // Puts the loader's reason where IMG_GetError() reads, so save_with() reports a
            // missing library just as it does a failed write. The "%s" keeps a percent sign in the
            // text from being taken as a format.
            SDL_SetError("%s", why.c_str());
            return -1;
        },
        [] { return IMG_GetError(); });
}

namespace {
// Writes the low byte first on any machine and moves the caller's pointer on, so successive calls
// lay the header fields out in order.
void put_le16(uint8_t*& p, uint16_t v) {
    *p++ = uint8_t(v);
    *p++ = uint8_t(v >> 8);
}
void put_le32(uint8_t*& p, uint32_t v) {
    for (int i = 0; i < 4; ++i) *p++ = uint8_t(v >> (8 * i));
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// A 32-bit BMP with a version 4 header (bit fields for B, G, R and A, the Windows colour space), rows
// bottom up, as image viewers and SDL read it with its alpha. `row(y)` answers row y (top first) in B, G, R,
// A order, `width` * 4 bytes.
template <class Row>
bool write_bmp(const std::string& path, int width, int height, Row&& row, std::string* error) {
    if (width <= 0 || height <= 0) {
        if (error) *error = "Image: nothing to save (empty picture)";
        return false;
    }
    std::string err;
    const std::string file = resolve_path(path, &err);
    if (file.empty()) {
        if (error) *error = "Image: refused path " + path + (err.empty() ? "" : ": " + err);
        return false;
    }
    const size_t row_bytes = size_t(width) * 4;
    // Taken in 64 bits so that the check below sees the true size; the file stores its sizes in
    // 32-bit fields.
    const uint64_t pixel_bytes = uint64_t(row_bytes) * uint64_t(height);
    constexpr uint32_t FILE_HEADER = 14, INFO_HEADER = 108;
    if (pixel_bytes + FILE_HEADER + INFO_HEADER > 0xFFFFFFFFull) {
        if (error) *error = "Image: too large for a BMP file: " + file;
        return false;
    }
    // Zeroed up front, so the fields skipped below and the tail after the colour space need no
    // writing.
    uint8_t header[FILE_HEADER + INFO_HEADER] = {};
    uint8_t* p = header;
    *p++ = 'B';
    *p++ = 'M';
    // The size of the whole file: a 2 x 2 picture takes 14 + 108 + 16 = 138 bytes.
    put_le32(p, uint32_t(FILE_HEADER + INFO_HEADER + pixel_bytes));
    put_le32(p, 0); // two reserved words
    // Where the pixels start, counted from the beginning of the file: 122, right after both
    // headers.
    put_le32(p, FILE_HEADER + INFO_HEADER);
    put_le32(p, INFO_HEADER);
    put_le32(p, uint32_t(width));
    put_le32(p, uint32_t(height)); // positive: bottom row first
    put_le16(p, 1);                // planes
    put_le16(p, 32);               // bits a pixel
    put_le32(p, 3);                // bit fields
    put_le32(p, uint32_t(pixel_bytes));
    p += 16; // no resolution, no palette
    // Masks for red, green, blue and alpha, in that order, over a pixel read as a little-endian
    // 32-bit number. Blue is the first byte in the file, so its mask is the lowest.
    put_le32(p, 0x00FF0000u);
    put_le32(p, 0x0000FF00u);
    put_le32(p, 0x000000FFu);
    put_le32(p, 0xFF000000u);
    put_le32(p, 0x57696E20u); // "Win ": the Windows colour space; end points and gamma stay zero
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(file.c_str(), "wb"));
    if (!f) {
        if (error) *error = "Image: cannot write " + file + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(header, sizeof header, 1, f.get()) == 1;
    // BMP rows must fill a multiple of four bytes, which 4-byte pixels do without padding. Each
    // row is written before the next is asked for, so `row` may reuse one buffer.
    for (int y = height - 1; ok && y >= 0; --y) ok = std::fwrite(row(y), 1, row_bytes, f.get()) == row_bytes;
    // Closing flushes what is still buffered, so a full disk may only show here. release() keeps
    // the deleter from closing the file a second time.
    if (std::fclose(f.release()) != 0) ok = false;
    if (!ok) {
        // A torn picture is not left behind to be taken for a whole one.
        if (error) *error = "Image: cannot write " + file + ": " + std::strerror(errno);
        // Comes after the message is built, since this call may change errno.
        std::remove(file.c_str());
        return false;
    }
    return true;
}
} // namespace

bool Image::save_bmp(const std::string& path, std::string* error) const {
    // One row's buffer, refilled for every row. An empty picture makes it empty too, and
    // write_bmp() refuses before asking for a row.
    std::vector<uint8_t> line(size_t(std::max(0, _width)) * 4);
    return write_bmp(
        path, _width, _height,
        [&](int y) {
            const uint8_t* src = &_pixels[size_t(y) * _width * 4];
            for (size_t i = 0; i < line.size(); i += 4) {
                // Swaps red and blue to turn R, G, B, A into the file's B, G, R, A.
                line[i + 0] = src[i + 2];
                line[i + 1] = src[i + 1];
                line[i + 2] = src[i + 0];
                line[i + 3] = src[i + 3];
            }
            return line.data();
        },
        error);
}

bool Image::save_bmp_bgra(const std::string& path, const uint8_t* bgra, int width, int height, size_t pitch,
                          std::string* error) {
    // A pitch shorter than a row would make rows overlap. The max keeps a negative width from
    // turning into a huge size_t; write_bmp() then refuses it.
    if (bgra == nullptr || pitch < size_t(std::max(0, width)) * 4) {
        if (error) *error = "Image: nothing to save (no pixels)";
        return false;
    }
    return write_bmp(
        path, width, height, [&](int y) { return bgra + size_t(y) * pitch; }, error);
}

// `out` keeps its old picture when the path is refused or the file cannot be decoded; it is
// replaced only once there is a surface.
bool Image::load(const std::string& path, Image& out, std::string* error) {
    std::string err;
    std::string file = resolve_path(path, &err);
    if (file.empty()) {
        if (error) *error = "Image: refused path " + path + (err.empty() ? "" : ": " + err);
        return false;
    }
    SDL_Surface* s = nullptr;
    std::string why;
    if (const ImageLibrary* library = ImageLibrary::get(&why))
        s = library->load(file.c_str());
    else
        SDL_SetError("%s", why.c_str());
    if (!s) {
        if (error) *error = "Image: cannot load " + path + ": " + IMG_GetError();
        return false;
    }
    out = from_surface(s);
    SDL_FreeSurface(s);
    return !out.is_empty();
}

SparseImage::SparseImage(const Image& image)
    : SparseImage(image.data(), image.get_width(), image.get_height(), size_t(image.get_width()) * 4) {}

namespace {
// Whether the tile at (`tx`, `ty`) of the pixels holds anything. Clear pixels may still carry a colour (the
// rasteriser gives the ones beside a shape its edge's, so a smooth scale shows no dark fringe): only
// all-zero tiles count as empty.
bool tile_holds_anything(const uint8_t* src, int width, int height, size_t pitch, int tx, int ty) {
    constexpr int TILE = SparseImage::TILE;
    // Tiles at the right and bottom edges are cut to the picture, so nothing past the last column
    // or row is read.
    const int x0 = tx * TILE, x1 = std::min(width, x0 + TILE);
    const int y0 = ty * TILE, y1 = std::min(height, y0 + TILE);
    for (int y = y0; y < y1; ++y) {
        const uint8_t* row = src + size_t(y) * pitch + size_t(x0) * 4;
        for (int x = 0; x < (x1 - x0) * 4; ++x)
            if (row[x] != 0) return true;
    }
    return false;
}
} // namespace

size_t SparseImage::stored_bytes_for(const uint8_t* src, int width, int height, size_t pitch) {
    if (src == nullptr || width <= 0 || height <= 0) return 0;
    // Rounds up, so a width of 33 needs two tiles.
    const int tiles_x = (width + TILE - 1) / TILE, tiles_y = (height + TILE - 1) / TILE;
    size_t kept = 0;
    for (int ty = 0; ty < tiles_y; ++ty)
        for (int tx = 0; tx < tiles_x; ++tx) kept += tile_holds_anything(src, width, height, pitch, tx, ty) ? 1 : 0;
    // A kept edge tile counts in full, 32 x 32 x 4 = 4096 bytes, as the constructor stores it.
    return kept * size_t(TILE) * TILE * 4;
}

SparseImage::SparseImage(const uint8_t* src, int width, int height, size_t pitch) : _width(width), _height(height) {
    if (src == nullptr || width <= 0 || height <= 0) {
        // Resets both sizes so that is_empty() holds and the reads stop at their range checks, as
        // there is no tile table.
        _width = _height = 0;
        return;
    }
    _tiles_x = (_width + TILE - 1) / TILE;
    const int tiles_y = (_height + TILE - 1) / TILE;
    _tile_at.assign(size_t(_tiles_x) * size_t(tiles_y), -1);
    const size_t tile_bytes = size_t(TILE) * TILE * 4;
    int32_t kept = 0;
    // First which tiles hold anything, so the kept ones are allocated once.
    for (int ty = 0; ty < tiles_y; ++ty)
        for (int tx = 0; tx < _tiles_x; ++tx)
            if (tile_holds_anything(src, _width, _height, pitch, tx, ty)) _tile_at[size_t(ty) * _tiles_x + tx] = kept++;
    // Zero-filled because an edge tile is copied only as far as the picture reaches.
    _data.assign(size_t(kept) * tile_bytes, 0);
    for (int ty = 0; ty < tiles_y; ++ty)
        for (int tx = 0; tx < _tiles_x; ++tx) {
            const int32_t at = _tile_at[size_t(ty) * _tiles_x + tx];
            if (at < 0) continue;
            const int x0 = tx * TILE, x1 = std::min(_width, x0 + TILE);
            const int y0 = ty * TILE, y1 = std::min(_height, y0 + TILE);
            uint8_t* tile = &_data[size_t(at) * tile_bytes];
            // Rows inside a tile are always TILE pixels apart. In a picture 40 wide the second
            // tile gets 8 pixels a row and the other 24 stay zero.
            for (int y = y0; y < y1; ++y)
                std::memcpy(tile + size_t(y - y0) * TILE * 4, src + size_t(y) * pitch + size_t(x0) * 4,
                            size_t(x1 - x0) * 4);
        }
}

Color SparseImage::get_pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return Color(0, 0, 0, 0);
    const int32_t at = _tile_at[size_t(y / TILE) * _tiles_x + x / TILE];
    if (at < 0) return Color(0, 0, 0, 0);
    // For TILE = 32, pixel (40, 5) is in tile column 1 at column 8, row 5, so (5 * 32 + 8) * 4 =
    // 672 bytes into that tile.
    const uint8_t* p = &_data[size_t(at) * TILE * TILE * 4 + (size_t(y % TILE) * TILE + size_t(x % TILE)) * 4];
    return Color::from_rgba8(p[0], p[1], p[2], p[3]);
}

// Does no range checks: callers clip y, x0 and x1 first, and `out` needs room for x1 - x0 pixels.
void SparseImage::_read_span(int y, int x0, int x1, uint8_t* out) const {
    const size_t row_in_tile = size_t(y % TILE) * TILE * 4;
    const int32_t* tiles = &_tile_at[size_t(y / TILE) * _tiles_x];
    for (int x = x0; x < x1;) {
        const int tx = x / TILE;
        // Ends each step at the tile's edge or at x1: a span from 30 to 70 is read as 30-32, 32-64
        // and 64-70.
        const int end = std::min(x1, (tx + 1) * TILE);
        const size_t n = size_t(end - x) * 4;
        if (tiles[tx] < 0)
            std::memset(out, 0, n);
        else
            std::memcpy(out, &_data[size_t(tiles[tx]) * TILE * TILE * 4 + row_in_tile + size_t(x - tx * TILE) * 4], n);
        out += n;
        x = end;
    }
}

Image SparseImage::get_region(Rect2i rect) const {
    if (rect.size.x <= 0 || rect.size.y <= 0) return Image();
    // Made cleared, not for_overwrite(), because the parts of the rect outside the picture are
    // never written below.
    Image out(rect.size.x, rect.size.y);
    const int x0 = std::max(0, rect.position.x), x1 = std::min(_width, rect.position.x + rect.size.x);
    const int y0 = std::max(0, rect.position.y), y1 = std::min(_height, rect.position.y + rect.size.y);
    if (x1 <= x0 || y1 <= y0) return out;
    // Rows and columns are placed relative to the rect's corner: with position.x = -2, picture
    // column 0 lands in column 2 of the result.
    for (int y = y0; y < y1; ++y)
        _read_span(y, x0, x1,
                   out.data() + (size_t(y - rect.position.y) * rect.size.x + size_t(x0 - rect.position.x)) * 4);
    return out;
}

// Rows outside the picture are skipped but keep their place in `out`: with y0 = -1, picture row 0
// goes to the second row and the first is left untouched.
void SparseImage::read_rows(int y0, int rows, uint8_t* out) const {
    for (int y = std::max(0, y0); y < std::min(_height, y0 + rows); ++y)
        _read_span(y, 0, _width, out + size_t(y - y0) * _width * 4);
}

Image SparseImage::to_image() const {
    if (is_empty()) return Image();
    Image out(_width, _height);
    read_rows(0, _height, out.data());
    return out;
}
