/*
 * Turns painted cloud shapes into reusable stamps and keeps a drifting sky filled with copies of
 * them. Entering the tree sets the random seed and the drift axes, cuts the stamps out of the two
 * layers, then defers the first fill to a later call. That fill may erase the layers, so the
 * stamps must be captured before it. Each frame moves the whole node, so tiles keep their cells
 * while world points have to be converted through the layer's transform. Streaming then culls and
 * spawns on separate timers round the camera, and wrapping takes its place when streaming is off
 * or there are no stamps.
 */
#include "src/scenes/levels/my_island_scene/clouds.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/noise/noise_generator.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/packaged_cache.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/resources/services/game_settings.hpp"

namespace {
constexpr const char* ATLAS = "res://assets/Tileset/island/clouds_atlas";

Ref<TileSet> cloud_tile_set() {
    // Kept once its sheet has loaded; a set made while the sheet could not be read is made again next time.
    static Ref<TileSet> kept;
    // A static initialiser runs once, so the cache-clear callback is registered a single time
    // however often the set is asked for.
    static const bool forgets = PackagedCache::on_clear([] { kept.reset(); });
    (void)forgets;
    if (kept) return kept;
    Ref<TileSet> ts = [] {
        auto set = std::make_shared<TileSet>();
        set->set_tile_size({16, 16});
        auto source = std::make_shared<TileSetAtlasSource>();
        source->set_texture(TextureLoader::load(ATLAS, ArtUse::WORLD));
        source->set_texture_region_size({16, 16});
        // Only cells created here can be painted: rows 18 to 22 serve the clouds and rows 24 and
        // 25 the shadows, in columns 1 to 8. A new atlas cell in the shapes or the fill needs its
        // tile made here too.
        for (int row : {18, 19, 21, 22, 24, 25})
            for (int x = 1; x <= 8; ++x) source->create_tile({x, row});
        set->add_source(source, 0);
        return set;
    }();
    if (!ts->has_missing_texture()) kept = ts;
    return ts;
}

// The fill's atlas cells when terrain painting leaves a layer empty.
std::vector<Vector2i> fill_cells(bool shadows) {
    std::vector<Vector2i> out;
    auto row = [&](int from, int to, int y) {
        for (int x = from; x <= to; ++x) out.push_back({x, y});
    };
    if (!shadows) {
        row(1, 8, 18), row(1, 7, 19), row(1, 8, 21), row(2, 7, 22);
    }
    row(1, 8, 24), row(1, 7, 25);
    return out;
}

// Squared distance in cells, which spares the root; callers compare it with a squared limit.
int dist2(Vector2i a, Vector2i b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }
} // namespace

CloudController::CloudController(bool paint_default_shapes) {
    set_name("Clouds");
    _shadows = make_child<TileMapLayer>();
    _shadows->set_name("CloudShadows");
    _shadows->set_tile_set(cloud_tile_set());
    _clouds = make_child<TileMapLayer>();
    _clouds->set_name("Clouds");
    _clouds->set_tile_set(cloud_tile_set());
    if (paint_default_shapes) _paint_default_shapes();
}

void CloudController::_paint_default_shapes() {
    // Four hand-shaped clouds and their shadows, laid out far apart in the layers (the scene's artwork).
    static const char* SHAPES[4] = {
        " xxxx \nxxxxxx\n xxxx ",
        "  xxx   \n xxxxxxx\nxxxxxxxx\n  xxxx  ",
        "xxx \nxxxx\n xx ",
        "   xxxx  \n xxxxxxxx\nxxxxxxxxx\n xxxxxxx \n   xxx   ",
    };
    // Shapes start 20 cells apart and the widest is 9 cells, so they never touch and the flood
    // fill finds four separate patches.
    for (int i = 0; i < 4; ++i) {
        const Vector2i origin{i * 20, 0};
        int y = 0, x = 0;
        for (const char* c = SHAPES[i]; *c; ++c) {
            if (*c == '\n') {
                ++y;
                x = 0;
                continue;
            }
            if (*c == 'x') {
                const Vector2i cell{origin.x + x, origin.y + y};
                // Column and row follow from the position, so the artwork is the same on every
                // run. For x 3, y 1 the sum is 4: the cloud takes column 5 of row 19, and the
                // shadow, one cell right and two down, takes column 4 of row 25.
                _clouds->set_cell(cell, 0, {1 + (x + y) % 8, (x + y) % 2 ? 18 : 19}, 0);
                _shadows->set_cell(cell + Vector2i(1, 2), 0, {1 + (x * 3 + y) % 7, (x + y) % 2 ? 24 : 25}, 0);
            }
            ++x;
        }
    }
}

// Two switches must agree: the controller's own run flag and the player's setting. Without a
// settings autoload the clouds are allowed.
bool CloudController::clouds_allowed() const {
    if (!_run) return false;
    GameSettings* settings = autoload<GameSettings>();
    return settings == nullptr || settings->is_clouds_enabled();
}

void CloudController::_enter_tree() {
    Node2D::_enter_tree();
    // A direction of almost no length cannot be normalised, so it falls back to drifting right.
    _dir = drift_direction.length_squared() <= 0.0001f ? Vector2(1.0f, 0.0f) : drift_direction.normalized();
    // The drift turned by a quarter, used to spread new stamps sideways across the wind.
    _perp = {-_dir.y, _dir.x};
    _rng.randomize();
    // A seed of 0 keeps the random start; any other value makes the sequence of draws repeatable.
    if (noise_seed != 0) _rng.set_seed(uint64_t(noise_seed));
    const std::string os = OS::get_name();
    // These phone values replace whatever was set on the fields before the node entered the tree.
    if (os == "Android" || os == "iOS") {
        stream_clouds = false;
        stamps_per_generation = 8;
        cull_interval_sec = 1.0;
        spawn_interval_sec = 2.0;
        spawns_per_tick = 1;
    }
    _shadows->set_z_index(shadows_z_index);
    _clouds->set_z_index(clouds_z_index);
    // Must come before the switch-off below, which clears both layers: the painted shapes would be
    // lost, and turning the clouds on later would find nothing to cut out.
    _capture_templates();
    if (!clouds_allowed()) {
        set_clouds_active(false);
        return;
    }
    if (generate_on_ready) {
        // The deferred call may run after the controller has been freed; the weak reference then
        // yields null and nothing happens.
        WeakRef<CloudController> self(this);
        call_deferred([self] {
            if (CloudController* c = self.get()) c->generate_clouds();
        });
    }
}

// Splits a layer into 4-connected groups of cells by flood fill. Cells that meet only at a corner
// belong to different patches. A cell is marked when it is pushed, not when it is popped, so none
// is recorded twice.
std::vector<CloudController::Patch> CloudController::_patches(const TileMapLayer* layer) {
    std::vector<Patch> out;
    if (layer == nullptr) return out;
    std::vector<Vector2i> cells = layer->get_used_cells();
    std::unordered_set<Vector2i, Vector2iHash> used;
    for (Vector2i start : cells) {
        if (used.count(start)) continue;
        Patch patch;
        std::vector<Vector2i> stack{start};
        used.insert(start);
        while (!stack.empty()) {
            const Vector2i c = stack.back();
            stack.pop_back();
            patch.push_back({c, Tile{layer->get_cell_source_id(c), layer->get_cell_atlas_coords(c),
                                     layer->get_cell_alternative_tile(c)}});
            for (Vector2i d : {Vector2i(1, 0), Vector2i(-1, 0), Vector2i(0, 1), Vector2i(0, -1)}) {
                const Vector2i n{c.x + d.x, c.y + d.y};
                if (!used.count(n) && layer->has_cell(n)) {
                    used.insert(n);
                    stack.push_back(n);
                }
            }
        }
        out.push_back(std::move(patch));
    }
    return out;
}

// Runs to the end once. The flag is set only after cloud patches were found, so a call on an empty
// cloud layer leaves the capture open for a later one.
void CloudController::_capture_templates() {
    if (_captured || _clouds == nullptr || _shadows == nullptr) return;
    std::vector<Patch> clouds = _patches(_clouds);
    if (clouds.empty()) return;
    _captured = true;
    std::vector<Patch> shadows = _patches(_shadows);
    auto centre = [](const Patch& p) {
        Vector2 sum;
        for (const auto& [c, t] : p) sum += Vector2(float(c.x), float(c.y));
        return sum / float(std::max<size_t>(1, p.size()));
    };
    auto by_centre = [&](const Patch& a, const Patch& b) {
        const Vector2 ca = centre(a), cb = centre(b);
        return ca.x != cb.x ? ca.x < cb.x : ca.y < cb.y;
    };
    // Clouds and shadows are paired by index, so both lists are sorted by mean position, left to
    // right and then top to bottom. This works while each shadow lies near its own cloud, as in
    // the default shapes.
    std::sort(clouds.begin(), clouds.end(), by_centre);
    std::sort(shadows.begin(), shadows.end(), by_centre);
    // The anchor is the topmost cell of the leftmost column, so it is always a real cell of the
    // patch. Relative x is never negative, but relative y can be: the first default shape is
    // anchored at its middle row, and its top row gets y -1.
    auto anchor_of = [](const Patch& p) {
        Vector2i a = p.front().first;
        for (const auto& [c, t] : p)
            if (c.x < a.x || (c.x == a.x && c.y < a.y)) a = c;
        return a;
    };
    auto relative = [](const Patch& p, Vector2i anchor) {
        Patch out;
        for (const auto& [c, t] : p) out.push_back({{c.x - anchor.x, c.y - anchor.y}, t});
        return out;
    };
    for (size_t i = 0; i < clouds.size(); ++i) {
        Template t;
        const Vector2i ca = anchor_of(clouds[i]);
        t.cloud = relative(clouds[i], ca);
        for (const auto& [c, tile] : t.cloud) t.extent = {std::max(t.extent.x, c.x), std::max(t.extent.y, c.y)};
        if (!shadows.empty()) {
            // With fewer shadow patches than clouds, the shadows are reused in turn.
            const Patch& s = shadows[i % shadows.size()];
            const Vector2i sa = anchor_of(s);
            t.shadow = relative(s, sa);
            // Keeps the painted distance from cloud to shadow, so every copy casts its shadow at
            // the same offset; for the first default shape that is (1, 2).
            t.shadow_offset = {sa.x - ca.x, sa.y - ca.y};
        }
        _templates.push_back(std::move(t));
    }
}

void CloudController::set_clouds_active(bool on) {
    _run = on;
    set_visible(on);
    // Switching off also stops _process, so the controller does not notice by itself when the
    // setting allows clouds again; someone has to call this with true.
    set_process(on);
    if (!on) {
        _clouds->clear();
        _shadows->clear();
        _cull_acc = _spawn_acc = 0.0;
        _recent.clear();
        return;
    }
    _capture_templates();
    if (_templates.empty()) return;
    WeakRef<CloudController> self(this);
    call_deferred([self] {
        if (CloudController* c = self.get()) c->generate_clouds();
    });
}

void CloudController::generate_clouds() {
    if (_clouds == nullptr || _shadows == nullptr) {
        push_warning("CloudController: both child layers (CloudShadows, Clouds) are needed");
        return;
    }
    if (!_clouds->get_tile_set() || !_shadows->get_tile_set()) {
        push_warning("CloudController: give both cloud layers a tile set");
        return;
    }
    // The automatic width spans the region plus two tiles: half width 56 with 16-pixel tiles gives
    // 114 * 16 = 1824 pixels. The lower bound of 1 keeps the step in _wrap positive.
    _wrap_width = wrap_width_pixels > 0.0
                      ? wrap_width_pixels
                      : std::max(1.0, double(2 * region_half_width + 2) * double(_clouds->get_tile_size().x));
    if (use_handmade_templates) {
        _capture_templates();
        if (!_templates.empty()) {
            // The painted originals may go because the templates hold their own copies. If they
            // are kept, they count as occupied cells in the overlap test.
            if (clear_existing_tiles) {
                _clouds->clear();
                _shadows->clear();
            }
            _scatter();
            _cull_acc = _spawn_acc = 0.0;
            // Scattered anchors are not entered in the recent list, so streamed stamps keep off
            // them by the overlap test alone.
            _recent.clear();
            return;
        }
    }
    if (clear_existing_tiles) {
        _clouds->clear();
        _shadows->clear();
    }
    _noise_fill();
}

// At a ratio of 0 or less, one occupied cell is enough to refuse the spot. At 0.25 a patch of 12
// cells may cover 3 occupied ones but not 4. An empty patch, such as a missing shadow, never
// overlaps.
bool CloudController::_overlaps(const Patch& p, Vector2i anchor, const TileMapLayer* layer) const {
    if (p.empty()) return false;
    int occupied = 0;
    for (const auto& [c, t] : p)
        if (layer->has_cell({anchor.x + c.x, anchor.y + c.y})) ++occupied;
    if (stream_max_overlap_ratio <= 0.0) return occupied > 0;
    return double(occupied) / double(p.size()) > stream_max_overlap_ratio;
}

void CloudController::_paint(const Patch& p, Vector2i anchor, TileMapLayer* layer) {
    for (const auto& [c, t] : p)
        if (t.source >= 0) layer->set_cell({anchor.x + c.x, anchor.y + c.y}, t.source, t.atlas, t.alternative);
}

// Picks random spots and rejects bad ones. Every try counts, even for a stamp that is too big, so
// the loop ends in a crowded region with fewer stamps than asked for.
void CloudController::_scatter() {
    std::vector<Vector2i> placed;
    int tries = stamp_placement_attempts;
    const int min2 = min_stamp_spacing_tiles * min_stamp_spacing_tiles;
    while (tries-- > 0 && int(placed.size()) < stamps_per_generation) {
        const Template& t = _templates[_rng.randi() % _templates.size()];
        // Without this check the ranges below could turn inside out. At exactly the limit, both
        // ends of the range are the same cell and one position is left.
        if (t.extent.x + 4 > 2 * region_half_width || t.extent.y + 4 > 2 * region_half_height) continue;
        // The margin of 2 also makes room for cells above the anchor, which reach up to two rows
        // in the default shapes. With centre 0, half width 56 and an extent of 5, x runs from -54
        // to 49.
        const Vector2i anchor{int(_rng.randi_range(region_center.x - region_half_width + 2,
                                                   region_center.x + region_half_width - t.extent.x - 2)),
                              int(_rng.randi_range(region_center.y - region_half_height + 2,
                                                   region_center.y + region_half_height - t.extent.y - 2))};
        bool near = false;
        // A spacing of 10 compares with 100, so an anchor 6 across and 8 down from another is just
        // far enough.
        for (Vector2i p : placed) near = near || dist2(p, anchor) < min2;
        if (near) continue;
        const Vector2i shadow_anchor{anchor.x + t.shadow_offset.x, anchor.y + t.shadow_offset.y};
        // Both halves are tested before either is painted, so a cloud is never left without its
        // shadow.
        if (_overlaps(t.cloud, anchor, _clouds) || _overlaps(t.shadow, shadow_anchor, _shadows)) continue;
        _paint(t.cloud, anchor, _clouds);
        _paint(t.shadow, shadow_anchor, _shadows);
        placed.push_back(anchor);
    }
}

void CloudController::_noise_fill() {
    // Zero or a negative scale means the built-in 0.07, and the default of -0.2 takes this path.
    const double scale = noise_scale <= 0.0 ? 0.07 : noise_scale;
    NoiseGenerator noise(noise_seed != 0 ? noise_seed : int64_t(_rng.randi()), 0.024);
    noise.set_fractal_octaves(3);
    std::unordered_set<Vector2i, Vector2iHash> clouds, shadows;
    for (int y = region_center.y - region_half_height; y <= region_center.y + region_half_height; ++y)
        for (int x = region_center.x - region_half_width; x <= region_center.x + region_half_width; ++x) {
            const double nx = x * scale, ny = y * scale;
            if (noise.get_noise_2d(nx, ny) > density_threshold) clouds.insert({x, y});
            // Shadows use the same noise, shifted, with a lower threshold: 0.1 - 0.08 = 0.02 by
            // default, so they cover more cells than the clouds.
            if (noise.get_noise_2d(nx + shadow_noise_shift.x, ny + shadow_noise_shift.y) >
                density_threshold - shadow_threshold_delta)
                shadows.insert({x + shadow_cell_offset.x, y + shadow_cell_offset.y});
        }
    auto inflate = [this](std::unordered_set<Vector2i, Vector2iHash>& set) {
        if (blob_inflate < 1) return;
        // Grows into a second set, because inserting while walking the first could invalidate the
        // iteration and would spread the new cells again. An inflate of 1 turns a lone cell into a
        // 3 by 3 block.
        std::unordered_set<Vector2i, Vector2iHash> grown;
        for (Vector2i c : set)
            for (int dy = -blob_inflate; dy <= blob_inflate; ++dy)
                for (int dx = -blob_inflate; dx <= blob_inflate; ++dx) grown.insert({c.x + dx, c.y + dy});
        set.swap(grown);
    };
    inflate(clouds);
    inflate(shadows);
    // No terrain is set up on the cloud tiles, so each cell takes a random cell of its list.
    auto paint = [this](const std::unordered_set<Vector2i, Vector2iHash>& set, TileMapLayer* layer, bool shadow) {
        const std::vector<Vector2i> atlas = fill_cells(shadow);
        for (Vector2i c : set) layer->set_cell(c, 0, atlas[_rng.randi() % atlas.size()], 0);
    };
    paint(shadows, _shadows, true);
    paint(clouds, _clouds, false);
}

Vector2 CloudController::_focus() const {
    if (Camera2D* cam = Viewport::main().get_camera()) return cam->get_global_position();
    return get_global_position();
}

void CloudController::_process(double delta) {
    if (!clouds_allowed()) {
        // Acts on the change only, so the layers are not cleared again on later frames.
        if (is_visible() || is_processing()) set_clouds_active(false);
        return;
    }
    set_position(get_position() + _dir * float(drift_speed * delta));
    // Streaming and wrapping exclude each other: a wrap would move every streamed stamp by a full
    // width relative to the camera.
    const bool streaming = stream_clouds && use_handmade_templates && !_templates.empty();
    if (streaming) {
        _cull_acc += delta;
        if (_cull_acc >= cull_interval_sec) {
            // The timer restarts from zero rather than carrying the rest over, so one long frame
            // causes a single tick and no burst.
            _cull_acc = 0.0;
            cull_distant_stamps(_focus());
        }
        _spawn_acc += delta;
        if (_spawn_acc >= spawn_interval_sec) {
            _spawn_acc = 0.0;
            spawn_streamed_stamps(_focus());
        }
    } else if (wrap_cloud_position) {
        _wrap();
    }
}

void CloudController::cull_distant_stamps(Vector2 focus) {
    // By default 1400 + 320 = 1720 pixels from the focus.
    const double keep = cull_radius_pixels + std::max(0.0, cull_patch_margin_pixels);
    for (TileMapLayer* layer : {_shadows, _clouds}) {
        if (!layer->get_tile_set()) continue;
        // The patches (4-connected cells) one by one: a patch none of whose cell centres is within
        // reach goes. Only the cells are walked, not their tiles.
        const Transform2D xform = layer->get_global_transform();
        _cull_seen.clear();
        for (Vector2i start : layer->get_used_cells()) {
            // Cells seen in an earlier patch are skipped, including those just erased with it.
            if (!_cull_seen.insert(start).second) continue;
            _cull_patch.clear();
            _cull_stack.clear();
            _cull_stack.push_back(start);
            bool stays = false;
            while (!_cull_stack.empty()) {
                const Vector2i c = _cull_stack.back();
                _cull_stack.pop_back();
                _cull_patch.push_back(c);
                // One cell within reach saves the whole patch, so no cloud is cut in half. The
                // walk still goes on after that, to mark the remaining cells as seen. Stamps that
                // touch count as one patch and stay or go together.
                if (!stays && (xform.xform(layer->map_to_local(c)) - focus).length() <= keep)
                    stays = true; // the cell centre
                for (Vector2i d : {Vector2i(1, 0), Vector2i(-1, 0), Vector2i(0, 1), Vector2i(0, -1)}) {
                    const Vector2i n{c.x + d.x, c.y + d.y};
                    if (layer->has_cell(n) && _cull_seen.insert(n).second) _cull_stack.push_back(n);
                }
            }
            if (!stays)
                for (Vector2i c : _cull_patch) layer->erase_cell(c);
        }
    }
    const double w = std::max(1, _clouds->get_tile_size().x);
    // The same reach in tiles plus 12 spare: 1720 / 16 rounds up to 108, giving 120. Anchors
    // beyond it no longer hold back new stamps.
    const int limit = int(std::ceil(keep / w)) + 12;
    // The layer has drifted, so the focus goes through its inverse transform before it can be
    // compared with stored cells.
    const Vector2i fc = _clouds->local_to_map(_clouds->get_global_transform().affine_inverse().xform(focus));
    std::erase_if(_recent, [&](Vector2i a) { return dist2(a, fc) > limit * limit; });
}

// Needs at least one template, since the random pick takes a remainder by their number; _process
// checks this before it calls.
void CloudController::spawn_streamed_stamps(Vector2 focus) {
    const int min2 = stream_min_spacing_tiles * stream_min_spacing_tiles;
    for (int n = 0; n < spawns_per_tick; ++n)
        for (int attempt = 0; attempt < stream_spawn_attempts; ++attempt) {
            const Vector2 point =
                focus - _dir * float(spawn_distance_pixels) +
                _perp * float(_rng.randf_range(-spawn_lateral_spread_pixels, spawn_lateral_spread_pixels));
            const Vector2i anchor =
                _clouds->local_to_map(_clouds->get_global_transform().affine_inverse().xform(point));
            const Template& t = _templates[_rng.randi() % _templates.size()];
            bool near = false;
            for (Vector2i a : _recent) near = near || dist2(a, anchor) < min2;
            const Vector2i shadow_anchor{anchor.x + t.shadow_offset.x, anchor.y + t.shadow_offset.y};
            if (near || _overlaps(t.cloud, anchor, _clouds) || _overlaps(t.shadow, shadow_anchor, _shadows)) continue;
            _paint(t.cloud, anchor, _clouds);
            _paint(t.shadow, shadow_anchor, _shadows);
            _recent.push_back(anchor);
            // Drops the oldest anchor, which bounds the spacing check above.
            if (int(_recent.size()) > MAX_RECENT_ANCHORS) _recent.erase(_recent.begin());
            // One stamp placed ends the attempts for this round; if all of them fail, the round
            // adds nothing.
            break;
        }
}

// Brings the position back within one width either way, and 0.65 of it in height. At width 1824,
// an x of 1830 becomes 6. Loops are used because one step may not be enough after a large jump.
void CloudController::_wrap() {
    const float w = float(_wrap_width), h = float(_wrap_width * 0.65);
    Vector2 p = get_position();
    while (p.x > w) p.x -= w;
    while (p.x < -w) p.x += w;
    while (p.y > h) p.y -= h;
    while (p.y < -h) p.y += h;
    set_position(p);
}
