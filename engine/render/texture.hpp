#pragma once
// Textures by res:// path. PNG and SVG come through SDL_image; an SVG is rasterised at the size asked
// (or its own size) times the oversampling of the canvas it is drawn on. The interface is drawn at the
// window's size, so its art is rasterised at the window's scale and stays sharp when the 480x270 view is
// scaled up; the world's canvases are drawn into a picture of the view's size and stretched once, so art
// asked for as world art (ArtUse::WORLD) is rasterised at get_world_oversample(), finer pixels would only
// be thrown away. Sizes and regions are always in logical pixels; the stored pixels may be finer.
//
// A picture is rasterised once per path, logical size and oversampling and then shared: asking for a
// path at its own size and with no size gives the same texture, and a second size of a picture does not
// rasterise it again just to learn its own size. A file that declares its size in whole pixels on its
// root element is not rasterised to learn it at all: the size is read from the file. The stored pixels of an SVG are
// made when they are first needed (a screen rasterises only the art it shows), or ahead of play: SceneRegistry::warm()
// and a level's load rasterise what was loaded (rasterise_pending()). rasterised_count() tells how many pictures were
// decoded so far.
//
// The cache keeps what it made until it is emptied or a holder lets go: a Recorder collects the textures
// loaded while it lives (what a scene being warmed uses), and release() hands such a set back, dropping
// from the cache the ones that nothing else holds, so their pixels are freed.
//
// A large picture that is mostly empty (a sheet of frames) keeps its pixels as a SparseImage, and is
// drawn a region at a time: the render device uploads only the frames drawn, and hit flashes, outlines
// and dissolves are made for the drawn frame alone, each kept per region, the least used let go first.
// Everything they need stays in memory, so no effect reads the disk or rasterises inside a frame.
//
// A missing or unreadable texture logs one error per path and gives a visible magenta and black
// checker instead; drawing never fails.

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/render/image.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct TextureBackgroundSlot; // a picture the background worker makes (texture.cpp)

enum class TextureFilter : uint8_t { NEAREST, LINEAR };

// Where a picture is drawn, which sets the scale it is rasterised at: the interface's canvases (at the
// window's size) or the world's (at the view's size, stretched once). Art drawn on both is asked for
// as interface art where the interface shows it.
enum class ArtUse : uint8_t { INTERFACE, WORLD };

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
    // known is rasterised on the first call (its first draw), not when it is loaded. A picture kept
    // sparse is laid out whole by this call and kept so from then on: drawing uses the calls below.
    const Image& get_pixels() const;
    bool is_rasterised() const { return _pending_pixels.x <= 0; }
    // Lets the pixels go once a render device holds the whole picture: a large picture rasterised from
    // its SVG whose pixels the art cache keeps on disk is read back from there when it is asked for
    // again (the same pixels; not counted as a picture made). True when they were let go.
    bool release_pixels() const;
    // Whether the pixels were let go and not read back since.
    bool is_released() const { return _released; }
    Vector2 get_pixel_scale() const;
    // The size of the stored pixels (rasterised first when still to be made).
    Vector2i get_pixel_size() const;
    // Whether the pixels are kept sparse: the picture is then drawn a region at a time.
    bool is_sparse() const;
    // `rect` of the stored pixels (transparent outside them), and whole rows of them into `out`
    // (pixel width * 4 bytes a row); neither lays out a sparse picture whole.
    Image get_pixel_region(Rect2i rect) const;
    Color get_stored_pixel(int x, int y) const;
    void read_pixel_rows(int y0, int rows, uint8_t* out) const;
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
    // The same for `region` of the stored pixels alone: a texture of the region's pixel size.
    Ref<Texture2D> get_silhouette(Rect2i region) const;
    // The picture with the pixels whose noise value lies under `amount` cut away; a band of
    // `edge_width` (in noise units) above the cut takes `edge_color`. Amounts are cached in 1/32 steps.
    Ref<Texture2D> get_dissolved(float amount, float noise_scale, Color edge_color, float edge_width) const;
    // The same for `region` of the stored pixels alone (the noise as on the whole picture).
    Ref<Texture2D> get_dissolved(float amount, float noise_scale, Color edge_color, float edge_width,
                                 Rect2i region) const;
    // Region effects kept at most per texture: a dissolve runs through its steps, so only the last few
    // stay; silhouettes are kept for more frames (a flash or an outline shows for a while).
    static constexpr size_t KEPT_SILHOUETTES = 24;
    static constexpr size_t KEPT_DISSOLVES = 8;
    // Effect textures this texture holds now (whole and by region).
    size_t get_effect_count() const;

private:
    friend class TextureLoader;
    void _rasterise() const;
    // The pixels the background worker made of `_source_file`, as _rasterise() would have made them.
    void _finish_from_background(TextureBackgroundSlot& slot) const;
    // Keeps `_pixels` sparse when that saves enough.
    void _settle() const;
    Ref<Texture2D> _make_silhouette(Rect2i region, Vector2i logical, const char* suffix) const;
    Ref<Texture2D> _make_dissolved(int step, float noise_scale, Color edge, float edge_width, Rect2i region,
                                   Vector2i logical) const;
    struct EffectKey {
        uint64_t region = 0; // x, y, w, h; all ones for the whole picture
        uint64_t look = 0;   // the dissolve's step, noise and edge; 0 for a silhouette
        bool operator==(const EffectKey& o) const { return region == o.region && look == o.look; }
    };
    struct EffectKeyHash {
        size_t operator()(const EffectKey& k) const noexcept {
            return size_t(k.region * 0x9E3779B97F4A7C15ull ^ (k.look + 0x632BE59BD9B4E019ull + (k.region << 6)));
        }
    };
    struct KeptEffect {
        Ref<Texture2D> texture;
        uint64_t used = 0;
    };
    using EffectCache = std::unordered_map<EffectKey, KeptEffect, EffectKeyHash>;
    // The cached effect for `key`, made by `make` when missing; the least recently used goes when the
    // cache holds more than `keep`.
    template <class Make>
    Ref<Texture2D> _kept(EffectCache& cache, size_t keep, const EffectKey& key, Make&& make) const;
    mutable Image _pixels;
    mutable SparseImage _sparse;            // the pixels when kept sparse (then `_pixels` is empty)
    mutable Vector2i _pending_pixels{0, 0}; // the size `_source_file` is still to be rasterised at
    Vector2i _logical_size;
    std::string _path;
    std::string _source_file;              // SVG file to re-rasterise for get_image()
    mutable bool _placeholder = false;     // also set when the pixels could not be made at first draw
    mutable bool _released = false;        // the pixels let go by release_pixels(), still to be read back
    mutable bool _released_sparse = false; // whether they were kept sparse when let go
    mutable bool _in_background = false;   // handed to the background rasteriser, not finished yet
    TextureFilter _filter = TextureFilter::NEAREST;
    uint64_t _version = 1;
    uint64_t _id = 0;
    mutable EffectCache _silhouettes;
    mutable EffectCache _dissolved;
    mutable uint64_t _effect_clock = 0;
};

class TextureLoader {
public:
    // `path` is "res://..." with or without an extension (then ".svg", else ".png" is tried).
    // `size` (logical pixels) rasterises an SVG at that size; {0, 0} keeps its own size, at the
    // oversampling `use` is drawn at. A PNG is used at its own size. Never null: a failure gives the
    // placeholder (once logged per path), and the picture is read again on the next ask. The same picture
    // asked for by the interface and by the world is two textures when their oversampling differs.
    static Ref<Texture2D> load(std::string_view path, Vector2i size = {0, 0}, ArtUse use = ArtUse::INTERFACE);
    static Ref<Texture2D> load(std::string_view path, ArtUse use) { return load(path, {0, 0}, use); }
    // Whether a texture file exists for `path` (same extension rules as load()).
    static bool exists(std::string_view path);
    // The file load() would read, or "" when there is none.
    static std::string resolve_file(std::string_view path);
    // Stored pixels per logical pixel for SVG textures loaded from now on (1..4): the window's scale,
    // for the interface.
    static void set_oversample(int factor);
    static int get_oversample();
    // The same for world art: at most WORLD_OVERSAMPLE, never more than the interface's. The world's
    // picture has one pixel per view pixel, yet world art is drawn shrunk (bosses at two thirds) and
    // grown (up to twice: the wide door, the sword's wave) as well as at its own size, and at twice its
    // pixels the smooth sampler's four taps at a view pixel's centre are exactly the four stored pixels
    // under it: shrunk and grown art stays as the player saw it, at a quarter of the window scale's bytes.
    static constexpr int WORLD_OVERSAMPLE = 2;
    static int get_world_oversample();
    static int get_oversample(ArtUse use) { return use == ArtUse::WORLD ? get_world_oversample() : get_oversample(); }
    // Whether load(path, size, use) would answer from the cache (nothing to rasterise).
    static bool is_cached(std::string_view path, Vector2i size = {0, 0}, ArtUse use = ArtUse::INTERFACE);
    // Pictures decoded or rasterised since start (each SVG size, each PNG, once).
    static uint64_t rasterised_count();
    // Rasterises every loaded texture whose pixels were not made yet; answers how many. While the
    // background is held they are handed to it instead (and counted).
    static int rasterise_pending();
    // While held (by a level loading behind a black screen; holds nest), rasterise_pending() hands the
    // SVGs to a worker thread, in order, instead of rasterising them in the frame; advance_background()
    // finishes the ones made (and reads back the ones the art cache keeps) on the main thread, at least
    // one and then until `budget_ms` is spent, answering how many are still to come. A texture drawn or
    // read before then waits for its own picture: the pixels are the same either way.
    // The background runs only where frames are shown (the window turns it on); elsewhere (headless runs,
    // tests that do not turn it on) a hold changes nothing and pictures are made at once.
    static void set_background_enabled(bool on);
    static bool is_background_enabled();
    static void hold_background();
    static void release_background();
    static bool is_background_held();
    static size_t advance_background(double budget_ms);
    static size_t background_count();
    // Finishes every picture handed to the background now (waiting for the worker).
    static void finish_background();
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
    static Ref<Texture2D> _load(std::string_view path, Vector2i size, int oversample);
};
