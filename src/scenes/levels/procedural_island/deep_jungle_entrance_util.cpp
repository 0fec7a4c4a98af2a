/*
 * Works out the corridor in polar terms round the centre: an angle drawn from the seed, a ring of
 * allowed distances and an angular half-width that shrinks outward. One seed gives one angle, so
 * cells and entrance agree without stored state.
 */
#include "src/scenes/levels/procedural_island/deep_jungle_entrance_util.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/scene/tile_map_layer.hpp"

namespace DeepJungleEntranceUtil {

double get_entrance_angle_rad(int64_t world_seed) {
    RandomNumberGenerator rng(uint64_t(world_seed + 919));
    return rng.randf_range(0.0, 2.0 * M_PI);
}

bool is_passage_cell(Vector2i cell, Vector2i center, double angle, double safe_radius, double impassable_radius,
                     double width) {
    const double ox = double(cell.x - center.x), oy = double(cell.y - center.y);
    const double d = std::sqrt(ox * ox + oy * oy);
    if (d < 0.35 * safe_radius || d > impassable_radius + PASSAGE_OUTER_EXTENSION_TILES) return false;
    double diff = std::atan2(oy, ox) - angle;
    // Example: a cell at -0.05 against an angle of 6.2 differs by -6.25, which wraps to about
    // 0.03.
    diff = std::remainder(diff, 2.0 * M_PI); // wrapped into -pi..pi
    // With width 5 at distance 50 the half-angle is about 0.05 rad, or 2.5 tiles to either side.
    const double half = std::atan2(width / 2.0, std::max(d, 1.0));
    return std::abs(diff) <= half;
}

double get_passage_outer_radius_tiles(double impassable_radius) {
    return impassable_radius + PASSAGE_OUTER_EXTENSION_TILES;
}

Vector2i get_entrance_tile(Vector2i center, double impassable_radius, double angle, double inset) {
    // With the default inset the tile lies 2.5 tiles beyond the impassable radius, inside the
    // corridor's outer end.
    const double distance = std::max(1.0, get_passage_outer_radius_tiles(impassable_radius) - inset);
    return {int(std::round(center.x + std::cos(angle) * distance)),
            int(std::round(center.y + std::sin(angle) * distance))};
}

Vector2 tile_to_world_pos(const TileMapLayer* ground, Vector2i cell) {
    if (ground == nullptr) return {};
    return ground->get_global_transform().xform(ground->map_to_local(cell));
}

} // namespace DeepJungleEntranceUtil
