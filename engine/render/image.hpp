#pragma once
// A CPU-side RGBA8 picture: pixel reads and writes, regions, nearest-neighbour resizing, blits, PNG.
// SparseImage keeps a picture that is mostly transparent (a sheet of art) in the little it covers.

#include "engine/core/math.hpp"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct SDL_Surface;

class Image {
public:
    Image() = default;
    Image(int width, int height, Color fill = Color(0, 0, 0, 0));
    // A picture whose every pixel the caller writes next, through data() (a file or a frame read into
    // it): its memory is not cleared first.
    static Image for_overwrite(int width, int height);

    bool is_empty() const { return _width <= 0 || _height <= 0; }
    int get_width() const { return _width; }
    int get_height() const { return _height; }
    Vector2i get_size() const { return {_width, _height}; }

    // Out-of-range reads give transparent black; out-of-range writes are ignored.
    Color get_pixel(int x, int y) const;
    void set_pixel(int x, int y, Color c);
    uint32_t get_pixel_rgba8(int x, int y) const; // 0xRRGGBBAA
    void fill(Color c);
    void fill_rect(Rect2i rect, Color c);

    Image get_region(Rect2i rect) const; // clipped to the picture
    Image resized_nearest(int width, int height) const;
    // Copies `src_rect` of `src` so that its corner lands on `dst`; clipped on both sides.
    void blit_rect(const Image& src, Rect2i src_rect, Vector2i dst);
    // As blit_rect, but blends by the source alpha.
    void blend_rect(const Image& src, Rect2i src_rect, Vector2i dst);
    bool is_invisible() const; // every pixel fully transparent

    const uint8_t* data() const { return _pixels.data(); }
    uint8_t* data() { return _pixels.data(); }

    // Conversions to and from SDL surfaces (any format in; RGBA32 out). Null when empty.
    static Image from_surface(SDL_Surface* surface);
    SDL_Surface* to_surface() const; // caller frees

    bool save_png(const std::string& path, std::string* error = nullptr) const; // path: user:// or plain file
    // Uncompressed, with its alpha: quick to write where the picture's size does not matter.
    bool save_bmp(const std::string& path, std::string* error = nullptr) const;
    // The same file from `height` rows of `width` pixels already in the file's own B, G, R, A order,
    // `pitch` bytes apart (a frame in ARGB8888 on a little-endian machine): written as they lie, with
    // no copy of the picture.
    static bool save_bmp_bgra(const std::string& path, const uint8_t* bgra, int width, int height, size_t pitch,
                              std::string* error = nullptr);
    static bool load(const std::string& path, Image& out, std::string* error = nullptr);

private:
    // The pixel bytes: copied whole, moved by pointer, cleared when made unless the maker says not.
    class Bytes {
    public:
        Bytes() = default;
        Bytes(size_t size, bool clear) : _data(size != 0 ? new uint8_t[size] : nullptr), _size(size) {
            if (clear && size != 0) std::memset(_data.get(), 0, size);
        }
        Bytes(const Bytes& o) : Bytes(o._size, false) {
            if (_size != 0) std::memcpy(_data.get(), o._data.get(), _size);
        }
        Bytes(Bytes&& o) noexcept : _data(std::move(o._data)), _size(std::exchange(o._size, 0)) {}
        Bytes& operator=(const Bytes& o) {
            if (this != &o) *this = Bytes(o);
            return *this;
        }
        Bytes& operator=(Bytes&& o) noexcept {
            _data = std::move(o._data);
            _size = std::exchange(o._size, 0);
            return *this;
        }
        uint8_t& operator[](size_t i) { return _data[i]; }
        const uint8_t& operator[](size_t i) const { return _data[i]; }
        uint8_t* data() { return _data.get(); }
        const uint8_t* data() const { return _data.get(); }
        size_t size() const { return _size; }

    private:
        std::unique_ptr<uint8_t[]> _data;
        size_t _size = 0;
    };

    int _width = 0;
    int _height = 0;
    Bytes _pixels; // R, G, B, A per pixel, rows top to bottom
};

// A picture cut into square tiles, the all-zero ones (clear, no colour) not kept: a sheet of art rasterised for a
// large window is mostly empty space between its frames, and this holds only what it draws. Reads give
// exactly the pixels of the picture it was made from.
class SparseImage {
public:
    static constexpr int TILE = 32;

    SparseImage() = default;
    explicit SparseImage(const Image& image);
    // From `height` rows of `width` R, G, B, A pixels, `pitch` bytes apart.
    SparseImage(const uint8_t* pixels, int width, int height, size_t pitch);

    bool is_empty() const { return _width <= 0 || _height <= 0; }
    int get_width() const { return _width; }
    int get_height() const { return _height; }
    Vector2i get_size() const { return {_width, _height}; }
    // The bytes its kept tiles take.
    size_t stored_bytes() const { return _data.size(); }
    // What stored_bytes() would be for a sparse copy of those pixels, found without making it.
    static size_t stored_bytes_for(const uint8_t* pixels, int width, int height, size_t pitch);

    // Out-of-range reads give transparent black.
    Color get_pixel(int x, int y) const;
    // `rect` of the picture; the parts outside it are transparent (the result has the rect's size).
    Image get_region(Rect2i rect) const;
    // Rows y0 .. y0 + rows - 1 (within the picture), whole, into `out` (width * 4 bytes a row).
    void read_rows(int y0, int rows, uint8_t* out) const;
    Image to_image() const;

private:
    // Copies the part of row `y` from x0 to x1 (within the picture) to `out`.
    void _read_span(int y, int x0, int x1, uint8_t* out) const;

    int _width = 0;
    int _height = 0;
    int _tiles_x = 0;
    std::vector<int32_t> _tile_at; // per tile, row by row: its index in _data, -1 when transparent
    std::vector<uint8_t> _data;    // the kept tiles, TILE x TILE pixels each, R, G, B, A
};
