#pragma once
// Textures by res:// path. PNG and SVG come through SDL_image; an SVG is rasterised at the size asked
// (or its own size) times the render oversampling, so it stays sharp when the 480x270 view is scaled up.
// Sizes and regions are always in logical pixels; the stored pixels may be finer.
//
// A picture is rasterised once per path, logical size and oversampling and then shared: asking for a
// path at its own size and with no size gives the same texture, and a second size of a picture does not
// rasterise it again just to learn its own size. The stored pixels of an SVG are made when they are first
// needed (a screen rasterises only the art it shows), or ahead of play: SceneRegistry::warm() and a
// level's load rasterise what was loaded (rasterise_pending()). rasterised_count() tells how many
// pictures were decoded so far.
//
// The cache keeps what it made until it is emptied or a holder lets go: a Recorder collects the textures
// loaded while it lives (what a scene being warmed uses), and release() hands such a set back, dropping
// from the cache the ones that nothing else holds, so their pixels are freed.
//
// A missing or unreadable texture logs one error per path and gives a visible magenta and black
// checker instead; drawing never fails.

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/render/image.hpp"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class TextureFilter : uint8_t { NEAREST, LINEAR };

class Texture2D : public std::enable_shared_from_this<Texture2D> {
public:
    // `pixels` may be larger than `logical_size` (oversampled); an empty logical size means the pixel size.
    explicit Texture2D(Image pixels, Vector2i logical_size = {0, 0}, std::string path = {});
    static Ref<Texture2D> create_from_image(const Image& image);

    Vector2 get_size() const { return _logical_size.to_vector2(); }
    int get_width() const { return _logical_size.x; }
    int get_height() const { return _logical_size.y; }
    const std::string& get_path() const { return _path; }
    bool is_placeholder() const { return _placeholder; }

    // The stored pixels and how many of them make one logical pixel on each axis. An SVG whose size is
    // known is rasterised on the first call (its first draw), not when it is loaded.
    const Image& get_pixels() const;
    bool is_rasterised() const { return _pending_pixels.x <= 0; }
    Vector2 get_pixel_scale() const;
    // The picture at its logical size (an SVG is rasterised again at 1:1).
    Image get_image() const;
    // Replaces the pixels (the logical size stays unless `logical_size` is given).
    void update(const Image& pixels, Vector2i logical_size = {0, 0});

    TextureFilter get_filter() const { return _filter; }
    void set_filter(TextureFilter f) { _filter = f; }

    // Changes whenever the pixels do; render devices re-upload on a change.
    uint64_t get_version() const { return _version; }
    uint64_t get_id() const { return _id; }

    // White where the picture is opaque, keeping its alpha: tinted for hit flashes, outlines and glows.
    Ref<Texture2D> get_silhouette() const;
    // The picture with the pixels whose noise value lies under `amount` cut away; a band of
    // `edge_width` (in noise units) above the cut takes `edge_color`. Amounts are cached in 1/32 steps.
    Ref<Texture2D> get_dissolved(float amount, float noise_scale, Color edge_color, float edge_width) const;

private:
    friend class TextureLoader;
    void _rasterise() const;
    mutable Image _pixels;
    mutable Vector2i _pending_pixels{0, 0}; // the size `_source_file` is still to be rasterised at
    Vector2i _logical_size;
    std::string _path;
    std::string _source_file; // SVG file to re-rasterise for get_image()
    bool _placeholder = false;
    TextureFilter _filter = TextureFilter::NEAREST;
    uint64_t _version = 1;
    uint64_t _id = 0;
    mutable Ref<Texture2D> _silhouette;
    mutable std::map<uint64_t, Ref<Texture2D>> _dissolved;
};

class TextureLoader {
public:
    // `path` is "res://..." with or without an extension (then ".svg", else ".png" is tried).
    // `size` (logical pixels) rasterises an SVG at that size; {0, 0} keeps its own size. A PNG is used
    // at its own size. Never null: a failure gives the placeholder (once logged per path).
    static Ref<Texture2D> load(std::string_view path, Vector2i size = {0, 0});
    // Whether a texture file exists for `path` (same extension rules as load()).
    static bool exists(std::string_view path);
    // The file load() would read, or "" when there is none.
    static std::string resolve_file(std::string_view path);
    // Stored pixels per logical pixel for SVG textures loaded from now on (1..4).
    static void set_oversample(int factor);
    static int get_oversample();
    // Whether load(path, size) would answer from the cache (nothing to rasterise).
    static bool is_cached(std::string_view path, Vector2i size = {0, 0});
    // Pictures decoded or rasterised since start (each SVG size, each PNG, once).
    static uint64_t rasterised_count();
    // Rasterises every loaded texture whose pixels were not made yet; answers how many.
    static int rasterise_pending();
    // Changes whenever the cache is emptied or the oversampling changes (warmed scenes warm again).
    static uint64_t cache_generation();
    static void clear_cache();
    // The magenta and black checker drawn for a missing texture.
    static Ref<Texture2D> make_placeholder(Vector2i size = {16, 16});

    // Every texture load() hands out while a recorder lives goes into it (into each of several nested
    // ones): a caller keeps what a scene it made uses after the scene itself is gone.
    class Recorder {
    public:
        Recorder();
        ~Recorder();
        Recorder(const Recorder&) = delete;
        Recorder& operator=(const Recorder&) = delete;
        // What was loaded so far, each texture once, in load order; the recorder starts again empty.
        std::vector<Ref<Texture2D>> take();

    private:
        friend class TextureLoader;
        std::vector<Ref<Texture2D>> _loaded;
    };
    // Lets go of `held` (left empty) and drops from the cache those of its textures that nothing else
    // holds (no live node, no other holder), freeing their pixels; answers how many were dropped. When
    // any was, the cache generation moves on, so scenes warmed before warm again on their next warm().
    static int release(std::vector<Ref<Texture2D>>& held);

private:
    static Ref<Texture2D> _load(std::string_view path, Vector2i size);
};
