/*
 * Holds what a tile map looks up by id: sources in a set, tiles in a source, alternatives in a
 * tile, and the drawing, collision, navigation, occlusion and terrain data of each alternative.
 * Edits move one global version on, and layers compare it with the version they last drew to know
 * when their recorded commands are stale. Lookups of unknown ids answer with null, -1, zero, an
 * empty polygon or a default instead of failing. Physics, occlusion and terrain layers are
 * numbered by the order in which they were added.
 */
#include "engine/scene/tile_set.hpp"

#include <algorithm>
#include <atomic>

namespace {
// Starts at 1 while a layer starts at 0, so a layer's first draw with a tile set finds a
// difference.
std::atomic<uint64_t> g_version{1};
// Lets the polygon getters return a reference even when nothing is stored.
const Polygon EMPTY_POLYGON;
} // namespace

uint64_t TileSet::get_version() { return g_version.load(); }
// Static, so tile data and sources can report a change without knowing which set holds them. A new
// setter that affects drawing must call it, or layers keep showing their old commands.
void TileSet::notify_changed() { g_version.fetch_add(1); }

void TileData::set_modulate(Color c) {
    _modulate = c;
    TileSet::notify_changed();
}
void TileData::set_flip_h(bool f) {
    _flip_h = f;
    TileSet::notify_changed();
}
void TileData::set_flip_v(bool f) {
    _flip_v = f;
    TileSet::notify_changed();
}
void TileData::set_transpose(bool t) {
    _transpose = t;
    TileSet::notify_changed();
}
void TileData::set_texture_origin(Vector2i o) {
    _texture_origin = o;
    TileSet::notify_changed();
}
void TileData::set_z_index(int z) {
    _z_index = z;
    TileSet::notify_changed();
}

void TileData::set_terrain_set(int set) {
    // Anything below -1 becomes -1, which stands for no terrain set. The number is not compared
    // with the sets that exist, as the tile does not know its tile set here.
    _terrain_set = std::max(-1, set);
    TileSet::notify_changed();
}
void TileData::set_terrain(int terrain) {
    _terrain = std::max(-1, terrain);
    TileSet::notify_changed();
}
void TileData::set_terrain_peering_bit(CellNeighbor side, int terrain) {
    // The cast turns a negative value into a huge one, so this single test rejects both ends of
    // the range.
    if (size_t(side) >= 8) return;
    _peering[size_t(side)] = std::max(-1, terrain);
    TileSet::notify_changed();
}

int TileData::get_collision_polygons_count(int layer) const {
    auto it = _collision.find(layer);
    return it == _collision.end() ? 0 : int(it->second.size());
}
void TileData::add_collision_polygon(int layer, Polygon points) {
    // Creates the layer's list on first use. The layer number is not checked against the set's
    // physics layers.
    _collision[layer].push_back(std::move(points));
    TileSet::notify_changed();
}
// The reference points into the stored list, so copy the polygon before adding or removing
// polygons of this layer.
const Polygon& TileData::get_collision_polygon_points(int layer, int index) const {
    auto it = _collision.find(layer);
    if (it == _collision.end() || index < 0 || index >= int(it->second.size())) return EMPTY_POLYGON;
    return it->second[size_t(index)];
}
void TileData::remove_collision_polygon(int layer, int index) {
    auto it = _collision.find(layer);
    if (it == _collision.end() || index < 0 || index >= int(it->second.size())) return;
    // Later polygons move down by one: after index 0 of three is removed, the old 1 and 2 are 0
    // and 1. To remove several by index, go from the highest down.
    it->second.erase(it->second.begin() + index);
    TileSet::notify_changed();
}
void TileData::clear_collision_polygons(int layer) {
    _collision.erase(layer);
    TileSet::notify_changed();
}
const Polygon& TileData::get_navigation_polygon(int layer) const {
    auto it = _navigation.find(layer);
    return it == _navigation.end() ? EMPTY_POLYGON : it->second;
}
void TileData::set_navigation_polygon(int layer, Polygon points) {
    // An empty polygon removes the entry, so a layer set to empty and a layer never set look the
    // same to the getter.
    if (points.empty())
        _navigation.erase(layer);
    else
        _navigation[layer] = std::move(points);
    TileSet::notify_changed();
}
const Polygon& TileData::get_occluder(int layer) const {
    auto it = _occluders.find(layer);
    return it == _occluders.end() ? EMPTY_POLYGON : it->second;
}
void TileData::set_occluder(int layer, Polygon points) {
    if (points.empty())
        _occluders.erase(layer);
    else
        _occluders[layer] = std::move(points);
    TileSet::notify_changed();
}

void TileSetAtlasSource::set_texture(Ref<Texture2D> t) {
    _texture = std::move(t);
    TileSet::notify_changed();
}
void TileSetAtlasSource::set_texture_region_size(Vector2i s) {
    // A size below 1 is raised to 1, so a tile's region cannot shrink to nothing.
    _region_size = {std::max(1, s.x), std::max(1, s.y)};
    TileSet::notify_changed();
}
void TileSetAtlasSource::set_margins(Vector2i m) {
    _margins = m;
    TileSet::notify_changed();
}
void TileSetAtlasSource::set_separation(Vector2i s) {
    _separation = s;
    TileSet::notify_changed();
}

// Fails on negative coordinates or a tile that already exists, leaving that tile as it was. A
// larger tile is stored under its first cell alone: after creating (0, 0) with size (2, 2),
// get_tile_data for (1, 0) finds nothing unless a tile was created there.
bool TileSetAtlasSource::create_tile(Vector2i c, Vector2i size) {
    if (c.x < 0 || c.y < 0 || has_tile(c)) return false;
    Tile t;
    t.size = {std::max(1, size.x), std::max(1, size.y)};
    // Alternative 0 is the tile itself. It is made here and remove_alternative_tile refuses to
    // take it away.
    t.alternatives[0] = TileData();
    _tiles[c] = std::move(t);
    TileSet::notify_changed();
    return true;
}
void TileSetAtlasSource::remove_tile(Vector2i c) {
    if (_tiles.erase(c)) TileSet::notify_changed();
}
std::vector<Vector2i> TileSetAtlasSource::get_tile_ids() const {
    std::vector<Vector2i> out;
    for (const auto& [k, v] : _tiles) out.push_back(k);
    return out;
}
Vector2i TileSetAtlasSource::get_tile_size_in_atlas(Vector2i c) const {
    auto it = _tiles.find(c);
    return it == _tiles.end() ? Vector2i(-1, -1) : it->second.size;
}
// Returns the id in use, or -1 when the tile does not exist or the requested id is taken.
int TileSetAtlasSource::create_alternative_tile(Vector2i c, int id) {
    auto it = _tiles.find(c);
    if (it == _tiles.end()) return -1;
    auto& alts = it->second.alternatives;
    if (id >= 0) {
        if (alts.count(id)) return -1;
    } else {
        // One above the highest id, so gaps are not filled: 0, 1 and 5 give 6.
        id = alts.empty() ? 0 : alts.rbegin()->first + 1;
    }
    // The new alternative starts from default data; nothing is copied from alternative 0.
    alts[id] = TileData();
    TileSet::notify_changed();
    return id;
}
void TileSetAtlasSource::remove_alternative_tile(Vector2i c, int id) {
    auto it = _tiles.find(c);
    if (it == _tiles.end() || id == 0) return;
    if (it->second.alternatives.erase(id)) TileSet::notify_changed();
}
bool TileSetAtlasSource::has_alternative_tile(Vector2i c, int id) const {
    auto it = _tiles.find(c);
    return it != _tiles.end() && it->second.alternatives.count(id) != 0;
}
std::vector<int> TileSetAtlasSource::get_alternative_tile_ids(Vector2i c) const {
    std::vector<int> out;
    auto it = _tiles.find(c);
    if (it != _tiles.end())
        for (const auto& [k, v] : it->second.alternatives) out.push_back(k);
    return out;
}
// Points into the source's own storage, so the pointer must not be used after the tile or that
// alternative is removed. Changes made through the TileData setters move the version on by
// themselves.
TileData* TileSetAtlasSource::get_tile_data(Vector2i c, int alt) {
    auto it = _tiles.find(c);
    if (it == _tiles.end()) return nullptr;
    auto a = it->second.alternatives.find(alt);
    return a == it->second.alternatives.end() ? nullptr : &a->second;
}
const TileData* TileSetAtlasSource::get_tile_data(Vector2i c, int alt) const {
    // Casting const away is sound here because the other overload only searches and does not
    // modify the source.
    return const_cast<TileSetAtlasSource*>(this)->get_tile_data(c, alt);
}
Rect2i TileSetAtlasSource::get_tile_texture_region(Vector2i c) const {
    Vector2i size = get_tile_size_in_atlas(c);
    // A cell without a tile is treated as a 1 x 1 tile, so its region can be asked for before the
    // tile is created.
    if (size.x < 0) size = {1, 1};
    Vector2i step = _region_size + _separation;
    // A tile of several cells includes the gaps between them. With margin 2, separation 1 and
    // regions of 16, column 3 starts at 2 + 3 * 17 = 53, and a tile two cells wide there spans 16
    // * 2 + 1 = 33 pixels.
    return Rect2i(Vector2i(_margins.x + c.x * step.x, _margins.y + c.y * step.y),
                  Vector2i(_region_size.x * size.x + _separation.x * (size.x - 1),
                           _region_size.y * size.y + _separation.y * (size.y - 1)));
}
Vector2i TileSetAtlasSource::get_atlas_grid_size() const {
    if (!_texture) return {0, 0};
    Vector2i step = _region_size + _separation;
    // The last column has no gap after it, so one separation is added before dividing: a width of
    // 50 with no margin, regions of 16 and separation 1 gives 51 / 17 = 3 columns, where 50 / 17
    // would give 2.
    return {std::max(0, (_texture->get_width() - _margins.x + _separation.x) / step.x),
            std::max(0, (_texture->get_height() - _margins.y + _separation.y) / step.y)};
}

// A shallow copy shares its sources with the original, so editing a tile through one shows in
// both; adding or removing a source affects just the one set.
std::shared_ptr<Resource> TileSet::duplicate(bool deep) const {
    auto copy = std::make_shared<TileSet>(*this);
    copy->set_path("");
    if (deep)
        for (auto& [id, src] : copy->_sources)
            if (src) src = std::make_shared<TileSetAtlasSource>(*src);
    return copy;
}

void TileSet::set_tile_size(Vector2i s) {
    _tile_size = {std::max(1, s.x), std::max(1, s.y)};
    notify_changed();
}

// The lowest free id, so ids 0, 1 and 3 give 2. The id of a removed source is handed out again,
// and layer cells still naming it then show the new source.
int TileSet::get_next_source_id() const {
    int id = 0;
    while (_sources.count(id)) ++id;
    return id;
}

// A taken id is not an error: the source goes in under the lowest free one. Asking for 3 when 3 is
// used and 0 is free returns 0, so callers must go by the returned id. A null source is refused
// with -1.
int TileSet::add_source(Ref<TileSetAtlasSource> source, int id) {
    if (!source) return -1;
    if (id < 0 || _sources.count(id)) id = get_next_source_id();
    _sources[id] = std::move(source);
    notify_changed();
    return id;
}

void TileSet::remove_source(int id) {
    if (_sources.erase(id)) notify_changed();
}

// The returned reference keeps the source alive even if it is removed from the set meanwhile.
Ref<TileSetAtlasSource> TileSet::get_source(int id) const {
    auto it = _sources.find(id);
    return it == _sources.end() ? nullptr : it->second;
}

// Does not share ownership, which makes it cheap for per-cell lookups; the pointer is good only
// while something else keeps the source alive.
const TileSetAtlasSource* TileSet::find_source(int id) const {
    auto it = _sources.find(id);
    return it == _sources.end() ? nullptr : it->second.get();
}

std::vector<int> TileSet::get_source_ids() const {
    std::vector<int> out;
    for (const auto& [k, v] : _sources) out.push_back(k);
    return out;
}

bool TileSet::has_missing_texture() const {
    // A source without a texture does not count as missing; only a texture that is a placeholder
    // does.
    for (const auto& [id, source] : _sources)
        if (source && source->get_texture() && source->get_texture()->is_placeholder()) return true;
    return false;
}

int TileSet::add_physics_layer(uint32_t layer, uint32_t mask) {
    // The pair is collision layer bits first, mask second; the setters and getters below rely on
    // that order.
    _physics.emplace_back(layer, mask);
    notify_changed();
    return int(_physics.size()) - 1;
}
void TileSet::set_physics_layer_collision_layer(int l, uint32_t bits) {
    // The comma keeps the notice under the same condition, so an index out of range neither writes
    // nor moves the version.
    if (l >= 0 && l < int(_physics.size())) _physics[size_t(l)].first = bits, notify_changed();
}
uint32_t TileSet::get_physics_layer_collision_layer(int l) const {
    return (l >= 0 && l < int(_physics.size())) ? _physics[size_t(l)].first : 0;
}
void TileSet::set_physics_layer_collision_mask(int l, uint32_t bits) {
    if (l >= 0 && l < int(_physics.size())) _physics[size_t(l)].second = bits, notify_changed();
}
uint32_t TileSet::get_physics_layer_collision_mask(int l) const {
    return (l >= 0 && l < int(_physics.size())) ? _physics[size_t(l)].second : 0;
}
int TileSet::add_navigation_layer() {
    notify_changed();
    return _navigation_layers++;
}
int TileSet::add_occlusion_layer(uint32_t light_mask) {
    // The mask list may be shorter than the layer count. Filling it with 1 first puts the new mask
    // at its own index: with two layers and no masks stored, it becomes 1, 1 and the new mask
    // lands at 2.
    _occlusion_masks.resize(size_t(_occlusion_layers), 1u);
    _occlusion_masks.push_back(light_mask);
    notify_changed();
    return _occlusion_layers++;
}
void TileSet::set_occlusion_layer_light_mask(int l, uint32_t mask) {
    if (l < 0 || l >= _occlusion_layers) return;
    _occlusion_masks.resize(size_t(_occlusion_layers), 1u);
    _occlusion_masks[size_t(l)] = mask;
    notify_changed();
}
uint32_t TileSet::get_occlusion_layer_light_mask(int l) const {
    if (l < 0 || l >= _occlusion_layers) return 0;
    // An existing layer with no stored mask reads as 1, the same value the resizes fill in, while
    // an unknown layer reads as 0.
    return size_t(l) < _occlusion_masks.size() ? _occlusion_masks[size_t(l)] : 1u;
}

int TileSet::add_terrain_set(TerrainMode mode) {
    // A new set has no terrains, so painting with it is refused until add_terrain is called.
    _terrain_sets.push_back({mode, 0});
    notify_changed();
    return int(_terrain_sets.size()) - 1;
}
void TileSet::set_terrain_set_mode(int set, TerrainMode mode) {
    if (set < 0 || set >= int(_terrain_sets.size())) return;
    _terrain_sets[size_t(set)].mode = mode;
    notify_changed();
}
TerrainMode TileSet::get_terrain_set_mode(int set) const {
    if (set < 0 || set >= int(_terrain_sets.size())) return TerrainMode::MATCH_CORNERS_AND_SIDES;
    return _terrain_sets[size_t(set)].mode;
}
int TileSet::add_terrain(int set) {
    if (set < 0 || set >= int(_terrain_sets.size())) return -1;
    notify_changed();
    // The old count is the new terrain's index: the first call returns 0. Terrains are just a
    // count here, so valid indices run from 0 to the count less one.
    return _terrain_sets[size_t(set)].terrains++;
}
int TileSet::get_terrains_count(int set) const {
    if (set < 0 || set >= int(_terrain_sets.size())) return 0;
    return _terrain_sets[size_t(set)].terrains;
}
