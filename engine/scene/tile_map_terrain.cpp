// Terrain-connected painting of a tile map layer: each painted cell takes, among the tiles of the
// terrain set whose middle is the painted terrain, the one whose sides and corners agree best with the
// terrains around the cell.
#include "engine/scene/tile_map_layer.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace {

struct Candidate {
    int source = -1;
    Vector2i atlas;
    int alternative = 0;
    int terrain = -1;
    int bits[8];
};

const Vector2i NEIGHBOR_OFFSETS[8] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

bool is_corner(int bit) { return bit % 2 == 1; }

bool bit_used(TerrainMode mode, int bit) {
    switch (mode) {
    case TerrainMode::MATCH_SIDES: return !is_corner(bit);
    case TerrainMode::MATCH_CORNERS: return is_corner(bit);
    case TerrainMode::MATCH_CORNERS_AND_SIDES:
    default: return true;
    }
}

} // namespace

int TileMapLayer::set_cells_terrain_connect(const std::vector<Vector2i>& cells, int terrain_set, int terrain,
                                            bool ignore_empty_terrains) {
    if (!_tile_set || cells.empty()) return 0;
    if (terrain_set < 0 || terrain_set >= _tile_set->get_terrain_sets_count()) return 0;
    if (terrain < 0 || terrain >= _tile_set->get_terrains_count(terrain_set)) return 0;
    const TerrainMode mode = _tile_set->get_terrain_set_mode(terrain_set);

    // Every tile (and alternative) of the set, in source, tile and alternative order.
    std::vector<Candidate> candidates;
    for (int sid : _tile_set->get_source_ids()) {
        Ref<TileSetAtlasSource> src = _tile_set->get_source(sid);
        if (!src) continue;
        for (Vector2i atlas : src->get_tile_ids()) {
            for (int alt : src->get_alternative_tile_ids(atlas)) {
                const TileData* d = src->get_tile_data(atlas, alt);
                if (!d || d->get_terrain_set() != terrain_set || d->get_terrain() < 0) continue;
                Candidate c;
                c.source = sid;
                c.atlas = atlas;
                c.alternative = alt;
                c.terrain = d->get_terrain();
                for (int b = 0; b < 8; ++b) c.bits[b] = d->get_terrain_peering_bit(CellNeighbor(b));
                candidates.push_back(c);
            }
        }
    }
    if (std::none_of(candidates.begin(), candidates.end(), [&](const Candidate& c) { return c.terrain == terrain; }))
        return 0;

    // The terrain each cell will hold: the painted cells take `terrain`, others keep their tile's.
    std::set<Vector2i> painted(cells.begin(), cells.end());
    auto terrain_at = [&](Vector2i c) -> int {
        if (painted.count(c)) return terrain;
        const TileData* d = get_cell_tile_data(c);
        return d && d->get_terrain_set() == terrain_set ? d->get_terrain() : -1;
    };
    // The painted cells and their neighbours of the same set are picked again.
    std::set<Vector2i> update = painted;
    for (Vector2i c : painted)
        for (const Vector2i& o : NEIGHBOR_OFFSETS) {
            Vector2i n = c + o;
            if (!painted.count(n) && terrain_at(n) >= 0) update.insert(n);
        }

    std::map<Vector2i, const Candidate*> chosen;
    for (Vector2i c : update) {
        const int middle = terrain_at(c);
        int expect[8];
        for (int b = 0; b < 8; ++b) {
            const int diag = terrain_at(c + NEIGHBOR_OFFSETS[b]);
            if (!is_corner(b)) {
                expect[b] = diag;
                continue;
            }
            // A corner is of the middle's terrain only when the three cells round it are too.
            const int side_a = terrain_at(c + NEIGHBOR_OFFSETS[(b + 7) % 8]);
            const int side_b = terrain_at(c + NEIGHBOR_OFFSETS[(b + 1) % 8]);
            if (diag == middle && side_a == middle && side_b == middle)
                expect[b] = middle;
            else
                expect[b] = diag != middle ? diag : (side_a != middle ? side_a : side_b);
        }
        const Candidate* best = nullptr;
        int best_score = 0;
        for (const Candidate& cand : candidates) {
            if (cand.terrain != middle) continue;
            int score = 0;
            for (int b = 0; b < 8; ++b) {
                if (!bit_used(mode, b)) continue;
                const bool empty = expect[b] < 0;
                if (cand.bits[b] == expect[b])
                    score += empty && ignore_empty_terrains ? 1 : 2;
                else if (!(empty && ignore_empty_terrains))
                    score -= 1;
            }
            if (!best || score > best_score) {
                best = &cand;
                best_score = score;
            }
        }
        if (best) chosen[c] = best;
    }
    int count = 0;
    for (const auto& [c, cand] : chosen) {
        set_cell(c, cand->source, cand->atlas, cand->alternative);
        if (painted.count(c)) ++count;
    }
    return count;
}
