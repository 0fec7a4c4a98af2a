#include "engine/render/texture.hpp"

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/render/art_disk_cache.hpp"
#include "engine/render/image_library.hpp"

#include <SDL.h>
#include <SDL_image.h>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace {

std::atomic<uint64_t> g_next_texture_id{1};
int g_oversample = 1;
uint64_t g_rasterised = 0;
uint64_t g_generation = 1;

struct CacheKey {
    std::string path;
    int w, h, oversample;
    bool operator==(const CacheKey& o) const {
        return path == o.path && w == o.w && h == o.h && oversample == o.oversample;
    }
};
struct CacheKeyHash {
    size_t operator()(const CacheKey& k) const noexcept {
        size_t h = std::hash<std::string>()(k.path);
        const uint32_t mixed =
            uint32_t(k.w) * 73856093u ^ uint32_t(k.h) * 19349663u ^ uint32_t(k.oversample) * 83492791u;
        h ^= std::hash<uint32_t>()(mixed) + 0x9e3779b9 + (h << 6);
        return h;
    }
};

std::unordered_map<CacheKey, Ref<Texture2D>, CacheKeyHash>& cache() {
    static std::unordered_map<CacheKey, Ref<Texture2D>, CacheKeyHash> c;
    return c;
}
// The same picture asked for by different sizes that come to one logical size (no size and its own
// size, say): one texture, rasterised once.
std::unordered_map<CacheKey, Ref<Texture2D>, CacheKeyHash>& shared_by_size() {
    static std::unordered_map<CacheKey, Ref<Texture2D>, CacheKeyHash> c;
    return c;
}
// Each SVG file's own size, learnt from its first rasterisation.
std::unordered_map<std::string, Vector2i>& natural_sizes() {
    static std::unordered_map<std::string, Vector2i> n;
    return n;
}
// Loaded textures whose pixels are still to be made.
std::vector<std::weak_ptr<Texture2D>>& pending() {
    static std::vector<std::weak_ptr<Texture2D>> p;
    return p;
}
// The recorders alive now, innermost last.
std::vector<TextureLoader::Recorder*>& recorders() {
    static std::vector<TextureLoader::Recorder*> r;
    return r;
}
std::unordered_set<std::string>& reported() {
    static std::unordered_set<std::string> r;
    return r;
}

bool has_extension(std::string_view path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

bool ends_with_ci(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        char a = s[s.size() - suffix.size() + i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (a != suffix[i]) return false;
    }
    return true;
}

// SDL_image, or null with the reason where IMG_GetError() finds it.
const ImageLibrary* image_library() {
    std::string why;
    const ImageLibrary* library = ImageLibrary::get(&why);
    if (!library) SDL_SetError("%s", why.c_str());
    return library;
}

SDL_Surface* load_svg(const std::string& file, int w, int h) {
    const ImageLibrary* library = image_library();
    if (!library) return nullptr;
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    if (!rw) return nullptr;
    SDL_Surface* s = library->load_sized_svg_rw(rw, w, h);
    SDL_RWclose(rw);
    if (s) ++g_rasterised;
    return s;
}

// The size an SVG file declares on its root element, read from the start of the file, when both sides
// are whole numbers of pixels: the image library lays such a picture out at exactly that size, so it
// need not be rasterised to learn it. False for anything else (units, fractions, a size left to the
// view box or the shapes): such a file is rasterised to learn its size.
bool declared_svg_size(const std::string& file, Vector2i& out) {
    constexpr std::string_view SPACE = " \t\r\n";
    char head[2048];
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return false;
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    const std::string_view text(head, n);
    // Past the XML declaration, processing instructions, comments and a document type.
    size_t at = 0;
    for (;;) {
        at = text.find_first_not_of(SPACE, at);
        if (at == std::string_view::npos) return false;
        if (text.compare(at, 4, "<!--") == 0) {
            at = text.find("-->", at + 4);
            if (at == std::string_view::npos) return false;
            at += 3;
        } else if (text.compare(at, 2, "<?") == 0 || text.compare(at, 2, "<!") == 0) {
            at = text.find('>', at + 2);
            if (at == std::string_view::npos) return false;
            ++at;
        } else {
            break;
        }
    }
    if (text.compare(at, 4, "<svg") != 0 || at + 4 >= text.size() || SPACE.find(text[at + 4]) == std::string_view::npos)
        return false;
    const size_t end = text.find('>', at);
    if (end == std::string_view::npos) return false;
    const std::string_view tag = text.substr(at + 4, end - at - 4);
    // Its attributes one by one: name, '=', a quoted value.
    int w = -1, h = -1;
    size_t i = 0;
    for (;;) {
        i = tag.find_first_not_of(SPACE, i);
        if (i == std::string_view::npos || tag[i] == '/') break;
        const size_t name_end = tag.find_first_of(" \t\r\n=", i);
        if (name_end == std::string_view::npos) return false;
        const std::string_view name = tag.substr(i, name_end - i);
        size_t j = tag.find_first_not_of(SPACE, name_end);
        if (j == std::string_view::npos || tag[j] != '=') return false;
        j = tag.find_first_not_of(SPACE, j + 1);
        if (j == std::string_view::npos || (tag[j] != '"' && tag[j] != '\'')) return false;
        const size_t close = tag.find(tag[j], j + 1);
        if (close == std::string_view::npos) return false;
        const std::string_view value = tag.substr(j + 1, close - j - 1);
        i = close + 1;
        int* side = name == "width" ? &w : name == "height" ? &h : nullptr;
        if (side == nullptr) continue;
        if (*side != -1 || value.empty() || value.size() > 5) return false; // said twice, or not a plain size
        int v = 0;
        for (const char c : value) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        *side = v;
    }
    if (w <= 0 || h <= 0) return false;
    out = {w, h};
    return true;
}

// Pictures from this size on are kept sparse when that holds them in at most half the bytes.
constexpr size_t SPARSE_MIN_BYTES = size_t(1) << 20;
bool keep_sparse(size_t dense_bytes, size_t sparse_bytes) {
    return dense_bytes >= SPARSE_MIN_BYTES && sparse_bytes * 2 <= dense_bytes;
}

// `file` rasterised at w x h (0 x 0: its own size) into `out`: read back from the art kept on disk when a
// sound entry is there, else rasterised now (and kept on disk when it is large). Either way it counts as
// one picture made. With `sparse`, a freshly rasterised picture worth keeping sparse goes there straight
// from the rasteriser's surface (`out` left empty), without a second copy of the whole picture.
// The rest of rasterise_svg() once the rasteriser made surface `s` of `file` asked at w x h (null: it
// failed): kept on disk, and into `out` or `sparse`; the surface is freed.
bool pixels_from_svg_surface(const std::string& file, int w, int h, SDL_Surface* s, Image& out, SparseImage* sparse);

bool rasterise_svg(const std::string& file, int w, int h, Image& out, SparseImage* sparse = nullptr) {
    Image kept;
    if (ArtDiskCache::load(file, {w, h}, kept) && ((w <= 0 && h <= 0) || kept.get_size() == Vector2i{w, h})) {
        ++g_rasterised;
        out = std::move(kept);
        return true;
    }
    return pixels_from_svg_surface(file, w, h, load_svg(file, w, h), out, sparse);
}

bool pixels_from_svg_surface(const std::string& file, int w, int h, SDL_Surface* s, Image& out, SparseImage* sparse) {
    if (!s) return false;
    bool stored = false;
    const size_t bytes = size_t(std::max(0, s->w)) * size_t(std::max(0, s->h)) * 4;
    if (sparse != nullptr && s->format->format == SDL_PIXELFORMAT_RGBA32 && bytes >= SPARSE_MIN_BYTES) {
        SDL_LockSurface(s);
        const auto* px = static_cast<const uint8_t*>(s->pixels);
        stored = true;
        ArtDiskCache::store(file, {w, h}, px, {s->w, s->h}, size_t(s->pitch));
        // Counted first: a picture not worth keeping sparse (a backdrop) is not cut into tiles for nothing.
        const bool worth = keep_sparse(bytes, SparseImage::stored_bytes_for(px, s->w, s->h, size_t(s->pitch)));
        if (worth) {
            *sparse = SparseImage(px, s->w, s->h, size_t(s->pitch));
            out = Image();
        }
        SDL_UnlockSurface(s);
        if (worth) {
            SDL_FreeSurface(s);
            return true;
        }
    }
    Image img = Image::from_surface(s);
    SDL_FreeSurface(s);
    if (img.is_empty()) return false;
    if (!stored) ArtDiskCache::store(file, {w, h}, img);
    out = std::move(img);
    return true;
}

// ---------------------------------------------------------------- rasterising in the background
// While a level loads behind a black screen, the SVGs its load asks for are rasterised by one worker
// thread, in the order they were asked for, so no frame holds the rasteriser for a whole sprite sheet
// (a boss's sheet takes longer than a frame may). The worker runs the image library alone (a surface
// from a file); everything else (the art kept on disk, the texture's pixels) stays on the main thread,
// a few pictures a frame (TextureLoader::advance_background). A texture drawn before its turn waits for
// its own surface and is finished then: the pixels are the same whichever way they were made.
} // namespace

struct TextureBackgroundSlot {
    std::string file;
    int w = 0, h = 0;
    // Made by the worker: the pixels as _rasterise() leaves them (sparse when that saves enough), and the
    // rasteriser's surface while the main thread is still to keep a sparse picture on disk.
    Image pixels;
    SparseImage sparse;
    SDL_Surface* surface = nullptr;
    bool made = false;
    bool done = false; // guarded by the rasteriser's mutex
    ~TextureBackgroundSlot() {
        if (surface != nullptr) SDL_FreeSurface(surface);
    }
};

namespace {
using BackgroundSlot = TextureBackgroundSlot;

// Keeps `pixels` sparse when that saves enough (Texture2D::_settle's rule).
void settle_pixels(Image& pixels, SparseImage& sparse) {
    const size_t bytes = size_t(pixels.get_width()) * size_t(pixels.get_height()) * 4;
    if (bytes < SPARSE_MIN_BYTES) return;
    const size_t pitch = size_t(pixels.get_width()) * 4;
    if (!keep_sparse(bytes,
                     SparseImage::stored_bytes_for(pixels.data(), pixels.get_width(), pixels.get_height(), pitch)))
        return;
    sparse = SparseImage(pixels);
    pixels = Image();
}

struct BackgroundEntry {
    Ref<Texture2D> texture;
    std::shared_ptr<BackgroundSlot> slot; // null: read back from the art kept on disk, on the main thread
};

class BackgroundRasteriser {
public:
    ~BackgroundRasteriser() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        if (_worker.joinable()) _worker.join();
    }

    void add(std::shared_ptr<BackgroundSlot> slot, const ImageLibrary* library) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _library = library;
            _queue.push_back(std::move(slot));
        }
        if (!_worker.joinable()) _worker = std::thread([this] { _loop(); });
        _wake.notify_one();
    }

    bool is_done(const BackgroundSlot& slot) {
        std::lock_guard<std::mutex> lock(_mutex);
        return slot.done;
    }

    // Waits until the worker has made the slot's pixels.
    BackgroundSlot& wait(BackgroundSlot& slot) {
        std::unique_lock<std::mutex> lock(_mutex);
        _finished.wait(lock, [&slot] { return slot.done; });
        return slot;
    }

private:
    void _loop() {
#ifdef __linux__
        // Below the main thread: on a machine of few cores the frames come first.
        setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
#endif
        for (;;) {
            std::shared_ptr<BackgroundSlot> slot;
            const ImageLibrary* library = nullptr;
            {
                std::unique_lock<std::mutex> lock(_mutex);
                _wake.wait(lock, [this] { return _stop || !_queue.empty(); });
                if (_stop) {
                    for (auto& left : _queue) left->done = true;
                    _queue.clear();
                    _finished.notify_all();
                    return;
                }
                slot = std::move(_queue.front());
                _queue.pop_front();
                library = _library;
            }
            SDL_Surface* surface = nullptr;
            if (SDL_RWops* rw = SDL_RWFromFile(slot->file.c_str(), "rb")) {
                surface = library->load_sized_svg_rw(rw, slot->w, slot->h);
                SDL_RWclose(rw);
            }
            // The pixels are laid out here; the art cache (the user folder's files) is the main thread's.
            Image pixels;
            SparseImage sparse;
            const bool made = surface != nullptr;
            if (made) {
                const size_t bytes = size_t(std::max(0, surface->w)) * size_t(std::max(0, surface->h)) * 4;
                bool worth = false;
                if (surface->format->format == SDL_PIXELFORMAT_RGBA32 && bytes >= SPARSE_MIN_BYTES) {
                    SDL_LockSurface(surface);
                    const auto* px = static_cast<const uint8_t*>(surface->pixels);
                    const size_t pitch = size_t(surface->pitch);
                    worth = keep_sparse(bytes, SparseImage::stored_bytes_for(px, surface->w, surface->h, pitch));
                    if (worth) sparse = SparseImage(px, surface->w, surface->h, pitch);
                    SDL_UnlockSurface(surface);
                }
                if (!worth) {
                    pixels = Image::from_surface(surface);
                    SDL_FreeSurface(surface);
                    surface = nullptr;
                    if (!pixels.is_empty()) settle_pixels(pixels, sparse);
                }
            }
            {
                std::lock_guard<std::mutex> lock(_mutex);
                slot->pixels = std::move(pixels);
                slot->sparse = std::move(sparse);
                slot->surface = surface; // kept for the art cache when the picture went sparse
                slot->made = made;
                slot->done = true;
            }
            _finished.notify_all();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake, _finished;
    std::deque<std::shared_ptr<BackgroundSlot>> _queue;
    const ImageLibrary* _library = nullptr;
    std::thread _worker;
    bool _stop = false;
};

BackgroundRasteriser& background_rasteriser() {
    static BackgroundRasteriser r;
    return r;
}
std::deque<BackgroundEntry>& background() {
    static std::deque<BackgroundEntry> b;
    return b;
}
int g_background_holds = 0;
bool g_background_enabled = false;

// Pseudo-random smooth noise in [0, 1) for dissolves; the same everywhere for the same input.
float hash01(int x, int y) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xFFFFFF) / float(0x1000000);
}
float value_noise(float x, float y) {
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    float fx = x - float(xi), fy = y - float(yi);
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float a = hash01(xi, yi), b = hash01(xi + 1, yi), c = hash01(xi, yi + 1), d = hash01(xi + 1, yi + 1);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

} // namespace

Texture2D::Texture2D(Image pixels, Vector2i logical_size, std::string path)
    : _pixels(std::move(pixels)), _logical_size(logical_size), _path(std::move(path)),
      _id(g_next_texture_id.fetch_add(1)) {
    if (_logical_size.x <= 0 || _logical_size.y <= 0) _logical_size = _pixels.get_size();
    _settle();
}

Ref<Texture2D> Texture2D::create_from_image(const Image& image) { return std::make_shared<Texture2D>(image); }

namespace {
uint64_t region_key(Rect2i r) {
    return (uint64_t(uint16_t(r.position.x)) << 48) | (uint64_t(uint16_t(r.position.y)) << 32) |
           (uint64_t(uint16_t(r.size.x)) << 16) | uint64_t(uint16_t(r.size.y));
}
constexpr uint64_t WHOLE = ~uint64_t(0);
} // namespace

void Texture2D::_settle() const {
    const size_t bytes = size_t(_pixels.get_width()) * size_t(_pixels.get_height()) * 4;
    if (bytes < SPARSE_MIN_BYTES) return;
    const size_t pitch = size_t(_pixels.get_width()) * 4;
    if (!keep_sparse(bytes,
                     SparseImage::stored_bytes_for(_pixels.data(), _pixels.get_width(), _pixels.get_height(), pitch)))
        return;
    _sparse = SparseImage(_pixels);
    _pixels = Image();
}

const Image& Texture2D::get_pixels() const {
    if (!is_rasterised()) _rasterise();
    if (!_sparse.is_empty()) {
        _pixels = _sparse.to_image();
        _sparse = SparseImage();
    }
    return _pixels;
}

Vector2i Texture2D::get_pixel_size() const {
    if (_released) return _pending_pixels; // known without reading the pixels back
    if (!is_rasterised()) _rasterise();
    return _sparse.is_empty() ? _pixels.get_size() : _sparse.get_size();
}

bool Texture2D::is_sparse() const {
    if (_released) return _released_sparse;
    if (!is_rasterised()) _rasterise();
    return !_sparse.is_empty();
}

Color Texture2D::get_stored_pixel(int x, int y) const {
    if (!is_rasterised()) _rasterise();
    return _sparse.is_empty() ? _pixels.get_pixel(x, y) : _sparse.get_pixel(x, y);
}

Image Texture2D::get_pixel_region(Rect2i rect) const {
    if (!is_rasterised()) _rasterise();
    if (!_sparse.is_empty()) return _sparse.get_region(rect);
    if (rect.size.x <= 0 || rect.size.y <= 0) return Image();
    Image out(rect.size.x, rect.size.y);
    out.blit_rect(_pixels, rect, {0, 0});
    return out;
}

void Texture2D::read_pixel_rows(int y0, int rows, uint8_t* out) const {
    if (!is_rasterised()) _rasterise();
    if (!_sparse.is_empty()) {
        _sparse.read_rows(y0, rows, out);
        return;
    }
    const size_t row_bytes = size_t(_pixels.get_width()) * 4;
    for (int y = std::max(0, y0); y < std::min(_pixels.get_height(), y0 + rows); ++y)
        std::memcpy(out + size_t(y - y0) * row_bytes, _pixels.data() + size_t(y) * row_bytes, row_bytes);
}

bool Texture2D::release_pixels() const {
    if (!is_rasterised() || _placeholder || _source_file.empty() || !ArtDiskCache::is_enabled()) return false;
    const Vector2i size = _sparse.is_empty() ? _pixels.get_size() : _sparse.get_size();
    if (size_t(std::max(0, size.x)) * size_t(std::max(0, size.y)) * 4 < SPARSE_MIN_BYTES) return false;
    // Only what the cache holds: the pixels come back from it, not from the rasteriser.
    if (!FileAccess::exists(ArtDiskCache::entry_path(_source_file, size))) return false;
    _released_sparse = !_sparse.is_empty();
    _pixels = Image();
    _sparse = SparseImage();
    _pending_pixels = size;
    _released = true;
    return true;
}

void Texture2D::_rasterise() const {
    if (_in_background) {
        // Drawn (or read) before the background reached it: finished now, from the worker's own picture.
        for (BackgroundEntry& entry : background())
            if (entry.texture.get() == this) {
                _in_background = false;
                if (entry.slot) return _finish_from_background(background_rasteriser().wait(*entry.slot));
                break;
            }
        _in_background = false;
    }
    const Vector2i size = _pending_pixels;
    _pending_pixels = {0, 0};
    if (_released) {
        _released = false;
        if (Image kept; ArtDiskCache::load(_source_file, size, kept) && kept.get_size() == size) {
            _pixels = std::move(kept);
            _settle();
            return;
        }
    }
    rasterise_svg(_source_file, size.x, size.y, _pixels, &_sparse);
    if ((_sparse.is_empty() ? _pixels.get_size() : _sparse.get_size()) != size) {
        _sparse = SparseImage();
        if (reported().insert(_path).second) push_error("Texture2D: cannot rasterise " + _path + ": " + IMG_GetError());
        _pixels = TextureLoader::make_placeholder(size)->get_pixels();
        // Known as failed, so the next load of the picture tries it again.
        _placeholder = true;
    }
    _settle();
}

void Texture2D::_finish_from_background(TextureBackgroundSlot& slot) const {
    const Vector2i size = _pending_pixels;
    _pending_pixels = {0, 0};
    if (slot.made) ++g_rasterised;
    // Kept on disk as rasterise_svg() keeps it: from the rasteriser's surface, or from the dense pixels.
    if (slot.surface != nullptr) {
        SDL_LockSurface(slot.surface);
        ArtDiskCache::store(_source_file, size, static_cast<const uint8_t*>(slot.surface->pixels),
                            {slot.surface->w, slot.surface->h}, size_t(slot.surface->pitch));
        SDL_UnlockSurface(slot.surface);
        SDL_FreeSurface(slot.surface);
        slot.surface = nullptr;
    } else if (!slot.pixels.is_empty()) {
        ArtDiskCache::store(_source_file, size, slot.pixels);
    } else if (!slot.sparse.is_empty()) {
        ArtDiskCache::store(_source_file, size, slot.sparse.to_image());
    }
    _pixels = std::move(slot.pixels);
    _sparse = std::move(slot.sparse);
    if ((_sparse.is_empty() ? _pixels.get_size() : _sparse.get_size()) != size) {
        _sparse = SparseImage();
        if (reported().insert(_path).second) push_error("Texture2D: cannot rasterise " + _path);
        _pixels = TextureLoader::make_placeholder(size)->get_pixels();
        _placeholder = true;
        _settle();
    }
    // Otherwise settled by the worker already.
}

Vector2 Texture2D::get_pixel_scale() const {
    if (_logical_size.x <= 0 || _logical_size.y <= 0) return {1.0f, 1.0f};
    const Vector2i px = !is_rasterised()     ? _pending_pixels
                        : _sparse.is_empty() ? _pixels.get_size()
                                             : _sparse.get_size();
    return {float(px.x) / float(_logical_size.x), float(px.y) / float(_logical_size.y)};
}

Image Texture2D::get_image() const {
    const Vector2i px = !is_rasterised()     ? _pending_pixels
                        : _sparse.is_empty() ? _pixels.get_size()
                                             : _sparse.get_size();
    if (px == _logical_size) {
        if (!is_rasterised()) _rasterise();
        return _sparse.is_empty() ? _pixels : _sparse.to_image();
    }
    if (!_source_file.empty()) {
        if (Image img;
            rasterise_svg(_source_file, _logical_size.x, _logical_size.y, img) && img.get_size() == _logical_size)
            return img;
    }
    if (!is_rasterised()) _rasterise();
    return (_sparse.is_empty() ? _pixels : _sparse.to_image()).resized_nearest(_logical_size.x, _logical_size.y);
}

void Texture2D::update(const Image& pixels, Vector2i logical_size) {
    _pixels = pixels;
    _sparse = SparseImage();
    _pending_pixels = {0, 0};
    _released = false;
    if (logical_size.x > 0 && logical_size.y > 0) _logical_size = logical_size;
    if (_logical_size.x <= 0 || _logical_size.y <= 0) _logical_size = _pixels.get_size();
    _source_file.clear();
    ++_version;
    _silhouettes.clear();
    _dissolved.clear();
    // Kept dense: a live picture (a sub-view's) is replaced every frame, and cutting it into tiles each
    // time would cost more than it saves.
}

size_t Texture2D::get_effect_count() const { return _silhouettes.size() + _dissolved.size(); }

template <class Make>
Ref<Texture2D> Texture2D::_kept(EffectCache& cache, size_t keep, const EffectKey& key, Make&& make) const {
    const uint64_t now = ++_effect_clock;
    if (auto it = cache.find(key); it != cache.end()) {
        it->second.used = now;
        return it->second.texture;
    }
    Ref<Texture2D> made = make();
    if (!made) return made;
    while (cache.size() >= keep) {
        auto oldest = cache.begin();
        for (auto it = cache.begin(); it != cache.end(); ++it)
            if (it->second.used < oldest->second.used) oldest = it;
        cache.erase(oldest);
    }
    cache[key] = KeptEffect{made, now};
    return made;
}

Ref<Texture2D> Texture2D::_make_silhouette(Rect2i region, Vector2i logical, const char* suffix) const {
    Image img = get_pixel_region(region);
    if (img.is_empty()) return nullptr;
    uint8_t* p = img.data();
    for (size_t i = 0, n = size_t(img.get_width()) * img.get_height(); i < n; ++i) {
        p[i * 4 + 0] = 255;
        p[i * 4 + 1] = 255;
        p[i * 4 + 2] = 255;
    }
    auto t = std::make_shared<Texture2D>(std::move(img), logical, _path + suffix);
    t->_filter = _filter;
    return t;
}

Ref<Texture2D> Texture2D::get_silhouette() const {
    const Vector2i px = get_pixel_size();
    return _kept(_silhouettes, KEPT_SILHOUETTES, EffectKey{WHOLE, 0},
                 [&] { return _make_silhouette(Rect2i(0, 0, px.x, px.y), _logical_size, "#silhouette"); });
}

Ref<Texture2D> Texture2D::get_silhouette(Rect2i region) const {
    if (region.size.x <= 0 || region.size.y <= 0) return nullptr;
    return _kept(_silhouettes, KEPT_SILHOUETTES, EffectKey{region_key(region), 0},
                 [&] { return _make_silhouette(region, region.size, "#silhouette"); });
}

Ref<Texture2D> Texture2D::_make_dissolved(int step, float noise_scale, Color edge, float edge_width, Rect2i region,
                                          Vector2i logical) const {
    const float threshold = float(step) / 32.0f;
    Image img = get_pixel_region(region);
    if (img.is_empty()) return nullptr;
    const Vector2 ps = get_pixel_scale();
    uint8_t* p = img.data();
    const uint8_t er = uint8_t(Math::clamp(edge.r, 0.0f, 1.0f) * 255),
                  eg = uint8_t(Math::clamp(edge.g, 0.0f, 1.0f) * 255),
                  eb = uint8_t(Math::clamp(edge.b, 0.0f, 1.0f) * 255);
    for (int y = 0; y < img.get_height(); ++y) {
        for (int x = 0; x < img.get_width(); ++x) {
            uint8_t* px = &p[(size_t(y) * img.get_width() + x) * 4];
            if (px[3] == 0) continue;
            // Noise in logical pixels of the whole picture, so the pattern depends neither on the
            // oversampling nor on the region.
            const float gx = float(x + region.position.x), gy = float(y + region.position.y);
            float n = value_noise(gx / ps.x * noise_scale * 0.25f, gy / ps.y * noise_scale * 0.25f);
            if (n < threshold) {
                px[3] = 0;
            } else if (edge_width > 0.0f && n < threshold + edge_width) {
                px[0] = er;
                px[1] = eg;
                px[2] = eb;
            }
        }
    }
    auto t = std::make_shared<Texture2D>(std::move(img), logical, _path + "#dissolve");
    t->_filter = _filter;
    return t;
}

namespace {
// The dissolve's step (1..32; 0 when nothing is cut) and the key of its look.
int dissolve_step(float amount) { return int(std::lround(Math::clamp(amount, 0.0f, 1.0f) * 32.0f)); }
uint64_t dissolve_look(int step, float noise_scale, Color edge, float edge_width) {
    auto byte = [](float v) { return uint64_t(uint8_t(Math::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    uint64_t key = uint64_t(step);
    key = key * 1000003u + uint64_t(std::lround(noise_scale * 1000.0f));
    key = key * 1000003u + uint64_t(std::lround(edge_width * 1000.0f));
    key = key * 1000003u + ((byte(edge.r) << 16) | (byte(edge.g) << 8) | byte(edge.b));
    return key;
}
} // namespace

Ref<Texture2D> Texture2D::get_dissolved(float amount, float noise_scale, Color edge, float edge_width) const {
    const int step = dissolve_step(amount);
    if (step <= 0) return nullptr; // nothing cut away: draw the texture itself
    if (noise_scale <= 0.0f) noise_scale = 1.0f;
    const Vector2i px = get_pixel_size();
    return _kept(_dissolved, KEPT_DISSOLVES, EffectKey{WHOLE, dissolve_look(step, noise_scale, edge, edge_width)}, [&] {
        return _make_dissolved(step, noise_scale, edge, edge_width, Rect2i(0, 0, px.x, px.y), _logical_size);
    });
}

Ref<Texture2D> Texture2D::get_dissolved(float amount, float noise_scale, Color edge, float edge_width,
                                        Rect2i region) const {
    const int step = dissolve_step(amount);
    if (step <= 0 || region.size.x <= 0 || region.size.y <= 0) return nullptr;
    if (noise_scale <= 0.0f) noise_scale = 1.0f;
    return _kept(_dissolved, KEPT_DISSOLVES,
                 EffectKey{region_key(region), dissolve_look(step, noise_scale, edge, edge_width)},
                 [&] { return _make_dissolved(step, noise_scale, edge, edge_width, region, region.size); });
}

std::string TextureLoader::resolve_file(std::string_view path) {
    std::string p(path);
    auto try_file = [](const std::string& candidate) -> std::string {
        std::string err;
        std::string file = FileAccess::globalize(candidate, &err);
        if (file.empty()) return {};
        SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
        if (!rw) return {};
        SDL_RWclose(rw);
        return file;
    };
    if (has_extension(p)) return try_file(p);
    std::string f = try_file(p + ".svg");
    if (!f.empty()) return f;
    return try_file(p + ".png");
}

bool TextureLoader::exists(std::string_view path) { return !resolve_file(path).empty(); }

void TextureLoader::set_oversample(int factor) {
    const int over = Math::clamp(factor, 1, 4);
    if (over != g_oversample) ++g_generation;
    g_oversample = over;
}
int TextureLoader::get_oversample() { return g_oversample; }
int TextureLoader::get_world_oversample() { return std::min(g_oversample, WORLD_OVERSAMPLE); }
bool TextureLoader::is_cached(std::string_view path, Vector2i size, ArtUse use) {
    return cache().count(CacheKey{std::string(path), std::max(0, size.x), std::max(0, size.y), get_oversample(use)}) !=
           0;
}
uint64_t TextureLoader::rasterised_count() { return g_rasterised; }
int TextureLoader::rasterise_pending() {
    int made = 0;
    std::vector<std::weak_ptr<Texture2D>> waiting;
    waiting.swap(pending());
    if (g_background_holds > 0 && g_background_enabled) {
        const ImageLibrary* library = nullptr;
        for (const std::weak_ptr<Texture2D>& w : waiting) {
            Ref<Texture2D> t = w.lock();
            if (!t || t->is_rasterised() || t->_in_background) continue;
            BackgroundEntry entry{t, nullptr};
            const Vector2i size = t->_pending_pixels;
            // A picture the art cache keeps is read back on the main thread (its turn in the queue);
            // the rest go to the worker.
            const bool kept = ArtDiskCache::is_enabled() && !FileAccess::get_user_root().empty() &&
                              FileAccess::exists(ArtDiskCache::entry_path(t->_source_file, size));
            if (!kept && (library != nullptr || (library = image_library()) != nullptr)) {
                entry.slot = std::make_shared<BackgroundSlot>();
                entry.slot->file = t->_source_file;
                entry.slot->w = size.x;
                entry.slot->h = size.y;
                background_rasteriser().add(entry.slot, library);
            }
            t->_in_background = true;
            background().push_back(std::move(entry));
            ++made;
        }
        return made;
    }
    for (const std::weak_ptr<Texture2D>& w : waiting)
        if (Ref<Texture2D> t = w.lock(); t && !t->is_rasterised()) {
            t->get_pixel_size();
            ++made;
        }
    return made;
}
void TextureLoader::set_background_enabled(bool on) { g_background_enabled = on; }
bool TextureLoader::is_background_enabled() { return g_background_enabled; }
void TextureLoader::hold_background() { ++g_background_holds; }
void TextureLoader::release_background() {
    if (g_background_holds > 0) --g_background_holds;
}
bool TextureLoader::is_background_held() { return g_background_holds > 0; }
size_t TextureLoader::background_count() {
    auto& queue = background();
    while (!queue.empty() && !queue.front().texture->_in_background) queue.pop_front();
    size_t n = 0;
    for (const BackgroundEntry& entry : queue) n += entry.texture->_in_background ? 1 : 0;
    return n;
}
size_t TextureLoader::advance_background(double budget_ms) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto& queue = background();
    for (auto it = queue.begin(); it != queue.end();) {
        const Texture2D& t = *it->texture;
        if (!t._in_background) {
            it = queue.erase(it);
            continue;
        }
        // Each picture in its turn: one the worker has not made yet holds back the ones after it.
        if (it->slot && !background_rasteriser().is_done(*it->slot)) break;
        t._in_background = false;
        if (it->slot)
            t._finish_from_background(background_rasteriser().wait(*it->slot));
        else
            t._rasterise();
        it = queue.erase(it);
        if (std::chrono::duration<double, std::milli>(Clock::now() - start).count() >= budget_ms) break;
    }
    return background_count();
}
void TextureLoader::finish_background() {
    auto& queue = background();
    while (!queue.empty()) {
        BackgroundEntry entry = std::move(queue.front());
        queue.pop_front();
        if (!entry.texture->_in_background) continue;
        entry.texture->_in_background = false;
        if (entry.slot)
            entry.texture->_finish_from_background(background_rasteriser().wait(*entry.slot));
        else
            entry.texture->_rasterise();
    }
}

uint64_t TextureLoader::cache_generation() { return g_generation; }
void TextureLoader::clear_cache() {
    finish_background();
    cache().clear();
    shared_by_size().clear();
    natural_sizes().clear();
    pending().clear();
    reported().clear();
    ++g_generation;
}

Ref<Texture2D> TextureLoader::make_placeholder(Vector2i size) {
    if (size.x <= 0 || size.y <= 0) size = {16, 16};
    Image img(size.x, size.y);
    const Color magenta(1.0f, 0.0f, 1.0f, 1.0f), black(0.0f, 0.0f, 0.0f, 1.0f);
    int cell = std::max(1, std::min(size.x, size.y) / 4);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) img.set_pixel(x, y, ((x / cell + y / cell) % 2 == 0) ? magenta : black);
    auto t = std::make_shared<Texture2D>(std::move(img), size, "placeholder");
    t->_placeholder = true;
    return t;
}

TextureLoader::Recorder::Recorder() { recorders().push_back(this); }

TextureLoader::Recorder::~Recorder() {
    auto& r = recorders();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

std::vector<Ref<Texture2D>> TextureLoader::Recorder::take() {
    std::vector<Ref<Texture2D>> out;
    std::unordered_set<const Texture2D*> seen;
    for (Ref<Texture2D>& t : _loaded)
        if (seen.insert(t.get()).second) out.push_back(std::move(t));
    _loaded.clear();
    return out;
}

int TextureLoader::release(std::vector<Ref<Texture2D>>& held) {
    std::vector<Ref<Texture2D>> mine;
    std::unordered_set<const Texture2D*> seen;
    for (Ref<Texture2D>& t : held)
        if (t && seen.insert(t.get()).second) mine.push_back(std::move(t));
    held.clear();
    // How many of each texture's holders are the cache's own entries (a texture may sit under several
    // keys, and once more under its drawn size).
    std::unordered_map<const Texture2D*, long> in_cache;
    for (const auto& [key, t] : cache())
        if (seen.count(t.get()) != 0) ++in_cache[t.get()];
    for (const auto& [key, t] : shared_by_size())
        if (seen.count(t.get()) != 0) ++in_cache[t.get()];
    std::unordered_set<const Texture2D*> unused;
    for (const Ref<Texture2D>& t : mine)
        if (const long n = in_cache[t.get()]; n > 0 && t.use_count() == n + 1)
            unused.insert(t.get()); // held only by the cache and `mine`
    if (unused.empty()) return 0;
    for (auto* map : {&cache(), &shared_by_size()})
        for (auto it = map->begin(); it != map->end();)
            it = unused.count(it->second.get()) != 0 ? map->erase(it) : std::next(it);
    ++g_generation;
    return int(unused.size());
}

Ref<Texture2D> TextureLoader::load(std::string_view path, Vector2i size, ArtUse use) {
    Ref<Texture2D> t = _load(path, size, get_oversample(use));
    for (Recorder* r : recorders()) r->_loaded.push_back(t);
    return t;
}

Ref<Texture2D> TextureLoader::_load(std::string_view path, Vector2i size, int oversample) {
    CacheKey key{std::string(path), std::max(0, size.x), std::max(0, size.y), oversample};
    auto& c = cache();
    auto it = c.find(key);
    // A picture that could not be read is read again on every ask (its file may have come since); while
    // it still fails, the same placeholder is handed out and the failure is not logged again.
    Ref<Texture2D> failed;
    if (it != c.end()) {
        if (!it->second->is_placeholder()) return it->second;
        failed = it->second;
    }

    std::string file = resolve_file(path);
    std::string reason;
    Ref<Texture2D> tex;
    if (file.empty()) {
        reason = "no such file";
    } else if (ends_with_ci(file, ".svg")) {
        // The picture's own size is needed unless both sides are asked for; it is rasterised for that
        // only the first time the file is met.
        Image natural;
        bool natural_made = false;
        Vector2i natural_size{0, 0};
        const bool sized = key.w > 0 && key.h > 0;
        if (!sized) {
            auto known = natural_sizes().find(file);
            if (known != natural_sizes().end()) {
                natural_size = known->second;
            } else if (declared_svg_size(file, natural_size)) {
                natural_sizes()[file] = natural_size;
            } else if ((natural_made = rasterise_svg(file, 0, 0, natural))) {
                natural_size = natural.get_size();
                natural_sizes()[file] = natural_size;
            }
        }
        if (!sized && (natural_size.x <= 0 || natural_size.y <= 0)) {
            reason = natural_made ? "empty picture" : IMG_GetError();
        } else {
            Vector2i logical = natural_size;
            if (sized) {
                logical = {key.w, key.h};
            } else if (key.w > 0) {
                logical = {key.w, std::max(1, int(std::lround(double(natural_size.y) * key.w / natural_size.x)))};
            } else if (key.h > 0) {
                logical = {std::max(1, int(std::lround(double(natural_size.x) * key.h / natural_size.y))), key.h};
            }
            const CacheKey shared_key{key.path, logical.x, logical.y, oversample};
            auto same = shared_by_size().find(shared_key);
            if (same != shared_by_size().end() && same->second->is_placeholder()) {
                failed = same->second;
                shared_by_size().erase(same);
            } else if (same != shared_by_size().end()) {
                c[key] = same->second;
                return same->second;
            }
            // Keep oversampled sheets within 4096 px a side.
            int over = oversample;
            while (over > 1 && std::max(logical.x, logical.y) * over > 4096) --over;
            if (natural_made && natural.get_size() == Vector2i{logical.x * over, logical.y * over}) {
                tex = std::make_shared<Texture2D>(std::move(natural), logical, std::string(path));
            } else {
                // Rasterised at the drawn size when first drawn (or when the scene is warmed).
                tex = std::make_shared<Texture2D>(Image(), logical, std::string(path));
                tex->_pending_pixels = {logical.x * over, logical.y * over};
                pending().push_back(tex);
            }
            if (tex) {
                tex->_source_file = file;
                if (over > 1) tex->_filter = TextureFilter::LINEAR;
                shared_by_size()[shared_key] = tex;
            }
        }
    } else {
        const ImageLibrary* library = image_library();
        SDL_Surface* s = library ? library->load(file.c_str()) : nullptr;
        if (s) ++g_rasterised;
        if (!s) {
            reason = IMG_GetError();
        } else {
            Image img = Image::from_surface(s);
            SDL_FreeSurface(s);
            if (img.is_empty())
                reason = "empty picture";
            else
                tex = std::make_shared<Texture2D>(std::move(img), Vector2i{0, 0}, std::string(path));
        }
    }
    if (!tex) {
        if (reported().insert(std::string(path)).second)
            push_error("Texture2D: cannot load " + std::string(path) + ": " + reason);
        tex = failed ? failed : make_placeholder(key.w > 0 && key.h > 0 ? Vector2i{key.w, key.h} : Vector2i{16, 16});
    } else if (tex->is_rasterised()) {
        reported().erase(std::string(path));
    }
    c[key] = tex;
    return tex;
}
