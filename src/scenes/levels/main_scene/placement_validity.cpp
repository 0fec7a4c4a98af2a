/*
 * Works out where an object to be placed would land around the player and whether it may stand
 * there. An aim from the mouse or the player's own aim is brought into a ring around the player,
 * shortened by a ray against obstacles and moved to the nearest grid cell; the resulting position
 * then passes a chain of tests that ends at the first refusal. The snapping and the ground test
 * share the ground layers that refresh_ground_layers collects, so it has to run again when the
 * level changes. The cached query remembers one position and its answer until reset_cache or a
 * query further away.
 */
#include "src/scenes/levels/main_scene/placement_validity.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/resources/fishing/fishing_util.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/player/player.hpp"

namespace {
// Nearest and farthest distance from the player, in pixels, at which an object may be placed.
// Aiming, snapping and the final test all use this pair, so they have to agree on it.
constexpr double RING_MIN = 11.0;
constexpr double RING_MAX = 39.0;
constexpr double TINY = 0.01;
constexpr const char* GROUND_NAMES[] = {"Ground", "Ground2"};
constexpr const char* BLOCKING_NAMES[] = {"Building", "Building2", "Building3", "Cliffs",
                                          "Props",    "Water",     "CliffWater"};
// The spot itself and four points 4 pixels around it; one of them on a ground tile is enough, so a
// spot just past a tile's edge still counts as ground.
constexpr Vector2 GROUND_SAMPLE_OFFSETS[] = {{0, 0}, {4, 0}, {-4, 0}, {0, 4}, {0, -4}};
constexpr const char* ENTITY_GROUPS[] = {GameGroups::INTERACTABLE,  GameGroups::PLAYER, GameGroups::ENEMY,
                                         GameGroups::PLACED_OBJECT, "mist_jungle",      "heaven_prop"};

bool named_one_of(const Node* node, const char* const* names, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (node->get_name() == names[i]) return true;
    return false;
}

bool is_ground_name(const Node* n) { return named_one_of(n, GROUND_NAMES, std::size(GROUND_NAMES)); }

// The first descendant tile layer of that name inside the tree.
TileMapLayer* find_layer(Node* root, const char* name) {
    if (root == nullptr) return nullptr;
    auto* layer = dynamic_cast<TileMapLayer*>(root->find_child(name, true));
    return layer != nullptr && layer->is_inside_tree() ? layer : nullptr;
}

// Accepts null, because the weak layer references are passed in here without a check of their own.
bool layer_has_tile_at(const TileMapLayer* layer, Vector2 world) {
    if (layer == nullptr || !layer->is_inside_tree()) return false;
    return layer->has_cell(layer->local_to_map(layer->to_local(world)));
}

Player* as_player(Node2D* n) { return dynamic_cast<Player*>(n); }

// Gives a unit vector in every case: a node that is no Player, or a Player whose aim is nearly
// zero, aims to the right. Callers can multiply it by a distance without checking for zero.
Vector2 effective_aim(Node2D* player) {
    if (auto* p = as_player(player)) {
        const Vector2 aim = p->get_effective_aim();
        if (aim.length() >= TINY) return aim.normalized();
    }
    return {1.0f, 0.0f};
}

// The rays start at or near the player and the preview stands on the tested spot, so without this
// exclusion both would be reported as obstacles.
void exclude_of(const PlacementValidity::Context& c, std::vector<ObjectID>& out) {
    if (c.player != nullptr) out.push_back(c.player->get_instance_id());
    if (c.preview != nullptr) out.push_back(c.preview->get_instance_id());
}

// Boxes of the descendant collision shapes of `node` (rotation and scale left out).
bool collect_shape_boxes(const Node* node, Rect2& out, bool& any) {
    // Walks the whole subtree and merges into `out`. `any` tells whether `out` already holds a
    // box, so the caller has to start it at false; otherwise the first box would be merged with an
    // empty rectangle at the origin.
    for (int i = 0; i < node->get_child_count(); ++i) {
        Node* child = node->get_child(i);
        if (auto* cs = dynamic_cast<CollisionShape2D*>(child); cs != nullptr && cs->get_shape()) {
            Vector2 size;
            const Shape2D* shape = cs->get_shape().get();
            if (auto* r = dynamic_cast<const RectangleShape2D*>(shape))
                size = r->get_size();
            else if (auto* cap = dynamic_cast<const CapsuleShape2D*>(shape))
                size = {cap->get_radius() * 2.0f, cap->get_height()};
            else if (auto* circle = dynamic_cast<const CircleShape2D*>(shape))
                size = {circle->get_radius() * 2.0f, circle->get_radius() * 2.0f};
            // A shape of another kind leaves the size at zero and is passed over, so it neither
            // adds a box nor sets `any`.
            if (size.x > 0.0f || size.y > 0.0f) {
                const Rect2 box(cs->get_global_position() - size * 0.5f, size);
                out = any ? out.merge(box) : box;
                any = true;
            }
        }
        collect_shape_boxes(child, out, any);
    }
    return any;
}

bool has_collision_geometry(const Node* node) {
    for (int i = 0; i < node->get_child_count(); ++i) {
        Node* child = node->get_child(i);
        if (dynamic_cast<CollisionShape2D*>(child) != nullptr || has_collision_geometry(child)) return true;
    }
    return false;
}

// The first descendant named like a default sprite node, when it is a textured sprite.
bool sprite_box(const Node* node, Rect2& out) {
    auto* sprite = dynamic_cast<Sprite2D*>(node->find_child("Sprite2D", true));
    if (sprite == nullptr || !sprite->get_texture()) return false;
    // A sprite showing one region of a sheet is measured by that region; the full texture would
    // give a far too large box.
    const Vector2 size =
        sprite->is_region_enabled() ? sprite->get_region_rect().size : sprite->get_texture()->get_size();
    const Vector2 at = sprite->get_global_position();
    out = sprite->is_centered() ? Rect2(at - size * 0.5f, size) : Rect2(at + sprite->get_offset(), size);
    return true;
}

// Picks the best box at hand: the collision shapes (joined with the sprite if asked), else the
// sprite alone, else a 16 by 16 square around the node's position. The result therefore always has
// some extent for a node without shapes or picture.
Rect2 node_rect(const Node2D* node, bool with_sprite) {
    Rect2 shapes;
    bool any = false;
    collect_shape_boxes(node, shapes, any);
    Rect2 sprite;
    const bool has_sprite = sprite_box(node, sprite);
    if (any && shapes.get_area() > 0.0f) return with_sprite && has_sprite ? shapes.merge(sprite) : shapes;
    if (has_sprite) return sprite;
    return Rect2(node->get_global_position() - Vector2(8, 8), Vector2(16, 16));
}
} // namespace

Vector2 PlacementValidity::snap_direction(Vector2 dir, int steps) {
    if (dir.length() < TINY) return {1.0f, 0.0f};
    steps = std::max(4, steps);
    const double step = 2.0 * M_PI / steps;
    const double k = std::round(std::atan2(dir.y, dir.x) / step);
    return {static_cast<float>(std::cos(k * step)), static_cast<float>(std::sin(k * step))};
}

// Keeps a point inside the ring. Short of full reach the angle stays free; at full reach it is
// snapped to eight directions. An offset of (30, 20) is 36.1 long and stays as it is, while (60,
// 20) is 63.2 long, is cut to 39 and ends at (39, 0). Needs a player, which the callers check
// first.
Vector2 PlacementValidity::_clamp_aim(const Context& c, Vector2 point) const {
    const Vector2 p = c.player->get_global_position();
    const Vector2 offset = point - p;
    const double len = offset.length();
    if (len < TINY) return p + effective_aim(c.player) * float(RING_MAX);
    const double clamped = std::clamp(len, RING_MIN, RING_MAX);
    if (clamped >= RING_MAX - TINY) return p + snap_direction(offset, 8) * float(RING_MAX);
    return p + offset.normalized() * float(clamped);
}

Vector2 PlacementValidity::resolve_aim_point(const Context& c) const {
    if (c.player == nullptr) return {};
    const Vector2 p = c.player->get_global_position();
    if (!c.mobile) return _clamp_aim(c, Input::get_singleton().get_mouse_world_position());
    Vector2 point = p + effective_aim(c.player) * float(RING_MAX);
    // A real Player supplies its own point within the ring; the full-reach point above remains for
    // other nodes.
    if (auto* player = as_player(c.player)) point = player->get_mobile_placement_aim_point(RING_MIN, RING_MAX);
    Vector2 offset = point - p;
    if (offset.length() < TINY) offset = Vector2(float(RING_MIN), 0.0f);
    const double len = std::clamp(double(offset.length()), RING_MIN, RING_MAX);
    // Here the direction is snapped at every distance, unlike the mouse aim, which is snapped at
    // full reach only.
    return p + snap_direction(offset, AIM_SNAP_STEPS) * float(len);
}

Vector2 PlacementValidity::resolve_position(const Context& c, Vector2 aim) const {
    if (c.player == nullptr) return aim;
    return _snap_to_grid(c, resolve_raw_position(c, aim));
}

// Casts a ray from the player towards the aim and stops at the first obstacle, before any grid
// snapping. The aim goes through _clamp_aim again, so callers may pass a point outside the ring.
Vector2 PlacementValidity::resolve_raw_position(const Context& c, Vector2 aim) const {
    if (c.player == nullptr) return aim;
    const Vector2 p = c.player->get_global_position();
    Vector2 offset = _clamp_aim(c, aim) - p;
    if (offset.length() < TINY) offset = effective_aim(c.player) * float(RING_MAX);
    const Vector2 dir = offset.normalized();
    const double target = std::clamp(double(offset.length()), RING_MIN, RING_MAX);
    const bool full_reach = std::abs(target - RING_MAX) < TINY;

    double along = target;
    if (PhysicsWorld2D* world = PhysicsWorld2D::for_node(c.player)) {
        PhysicsRayQueryParameters2D q;
        q.from = p;
        q.to = p + dir * float(target);
        q.collision_mask = PLAIN_MASK;
        exclude_of(c, q.exclude);
        const PhysicsRayResult hit = world->intersect_ray(q);
        // The hit is measured along the aim and lifted to at least RING_MIN, so a wall 5 pixels
        // away still gives a spot 11 pixels away; whether that spot is free is left to
        // is_position_valid.
        const double hit_along =
            hit.hit ? std::clamp(double((hit.position - p).dot(dir)), RING_MIN, RING_MAX) : RING_MAX;
        // At full reach a hit within MAX_AIM_LOCK_SLACK of the end is ignored and the spot stays
        // at RING_MAX, so small obstacles near the end don't make it jump back and forth.
        if (full_reach)
            along = hit.hit && hit_along < RING_MAX - MAX_AIM_LOCK_SLACK ? hit_along : RING_MAX;
        else
            along = hit.hit ? hit_along : target;
    }
    // Distances go in whole steps, which steadies the spot under small aim changes. The clamp
    // comes after the rounding because rounding can step past either end of the ring.
    along = std::clamp(std::round(along / ALONG_DIST_STEP) * ALONG_DIST_STEP, RING_MIN, RING_MAX);
    return p + dir * float(along);
}

// Skips layers that were freed, left the tree or have no tile set. Null sends _snap_to_grid to its
// fallback grid, as happens wherever refresh_ground_layers left the list empty.
TileMapLayer* PlacementValidity::_first_ground_layer() const {
    for (const auto& weak : _ground_layers) {
        TileMapLayer* layer = weak.get();
        if (layer != nullptr && layer->is_inside_tree() && layer->get_tile_set()) return layer;
    }
    return nullptr;
}

// Tries the cells around the raw spot and takes the closest one that still lies in the ring. On a
// tie the first one found stays, and if no cell fits, the raw spot is returned unsnapped.
Vector2 PlacementValidity::_snap_to_grid(const Context& c, Vector2 raw) const {
    const Vector2 p = c.player->get_global_position();
    TileMapLayer* layer = _first_ground_layer();
    const bool use_layer = layer != nullptr && layer->get_tile_size().x > 0 && layer->get_tile_size().y > 0;
    const double fallback = GRID_SNAP_FALLBACK_TILE_SIZE;
    Vector2i centre;
    Vector2 half;
    if (use_layer) {
        centre = layer->local_to_map(layer->to_local(raw));
        half = Vector2(float(layer->get_tile_size().x) * 0.5f, float(layer->get_tile_size().y) * 0.5f);
    } else {
        // Without a usable layer the candidates are multiples of the fallback size in world
        // coordinates.
        centre = Vector2i(int(std::round(raw.x / fallback)), int(std::round(raw.y / fallback)));
    }
    Vector2 best = raw;
    double best_d2 = INFINITY;
    for (int dx = -GRID_SEARCH; dx <= GRID_SEARCH; ++dx) {
        for (int dy = -GRID_SEARCH; dy <= GRID_SEARCH; ++dy) {
            const Vector2i cell(centre.x + dx, centre.y + dy);
            const Vector2 candidate = use_layer ? layer->to_global(layer->map_to_local(cell) + half)
                                                : Vector2(float(cell.x * fallback), float(cell.y * fallback));
            const double from_player = (candidate - p).length();
            // The same tolerance as in is_position_valid, so a cell accepted here isn't refused
            // there for its distance.
            if (from_player < RING_MIN - DISTANCE_EPSILON || from_player > RING_MAX + DISTANCE_EPSILON) continue;
            const double d2 = (candidate - raw).length_squared();
            if (d2 < best_d2) {
                best_d2 = d2;
                best = candidate;
            }
        }
    }
    return best;
}

// Fills up to nine points, so `out` needs room for nine: the position, then the footprint's
// corners and edge middles. A 16 by 8 footprint with offset (0, -4) at (100, 100) has its centre
// at (100, 96) and corners from (92, 92) to (108, 100). Without a footprint only the position is
// given.
int PlacementValidity::_sample_points(const Context& c, Vector2 pos, Vector2* out) const {
    out[0] = pos;
    if (!c.footprint) return 1;
    const Vector2 centre = pos + c.footprint_offset;
    const Vector2 h = c.footprint->get_size() * 0.5f;
    const Vector2 offsets[] = {{-h.x, -h.y}, {h.x, -h.y}, {-h.x, h.y}, {h.x, h.y},
                               {0, -h.y},    {0, h.y},    {-h.x, 0},   {h.x, 0}};
    for (int i = 0; i < 8; ++i) out[i + 1] = centre + offsets[i];
    return 9;
}

bool PlacementValidity::_is_water(const Context& c, Vector2 pos) const {
    // The fishing water test knows every water of a level: its water layers and the ponds' areas.
    return FishingUtil::is_water_at(pos, c.level);
}

// Every sample has to lie on the navigation map or within the tolerance of it. A missing layer,
// server or map counts as not navigable, so in heaven nothing can be placed without them.
bool PlacementValidity::_is_navigable(const Context& c, const Vector2* samples, int count) const {
    TileMapLayer* nav_layer = find_layer(c.level, "NavigationLayer");
    if (nav_layer == nullptr) return false;
    NavigationServer2D* server = NavigationServer2D::for_node(nav_layer);
    Ref<NavigationMap> map = server != nullptr ? server->find_map(nav_layer) : nullptr;
    if (!map) return false;
    for (int i = 0; i < count; ++i) {
        Vector2 closest;
        if (!map->get_closest_point(samples[i], closest)) return false;
        // The map answers a hair inside its cells: a twentieth of a pixel is allowed for it.
        if ((closest - samples[i]).length() > NAV_TOLERANCE + 0.05) return false;
    }
    return true;
}

// One sample on a decoration tile is enough to refuse; a level without a "Deco" layer refuses
// nothing here.
bool PlacementValidity::_has_deco(const Context& c, const Vector2* samples, int count) const {
    TileMapLayer* deco = find_layer(c.level, "Deco");
    if (deco == nullptr) return false;
    for (int i = 0; i < count; ++i)
        if (layer_has_tile_at(deco, samples[i])) return true;
    return false;
}

// Compares boxes instead of asking the physics world, so it also finds nodes whose collision
// layers the shape query's mask leaves out.
bool PlacementValidity::_covers_entity(const Context& c, Vector2 pos) const {
    if (!c.footprint || c.player == nullptr || c.player->get_tree() == nullptr) return false;
    const Vector2 size = c.footprint->get_size();
    const Rect2 footprint(pos + c.footprint_offset - size * 0.5f, size);
    SceneTree* tree = c.player->get_tree();
    for (const char* group : ENTITY_GROUPS) {
        for (Node* node : tree->get_nodes_in_group(group)) {
            auto* n2d = dynamic_cast<Node2D*>(node);
            if (n2d == nullptr || n2d == c.player || node == c.preview) continue;
            if (dynamic_cast<Area2D*>(node) != nullptr || dynamic_cast<TileMapLayer*>(node) != nullptr) continue;
            // Nodes with neither a body nor a collision shape below them don't block.
            if (dynamic_cast<PhysicsBody2D*>(node) == nullptr && !has_collision_geometry(node)) continue;
            // Placed objects are measured by their collision shapes without the sprite, so a tall
            // picture doesn't keep neighbours away; other entities count with their sprite too.
            const Rect2 rect = node_rect(n2d, !node->is_in_group(GameGroups::PLACED_OBJECT));
            if (rect.get_area() > 0.0f && rect.intersects(footprint)) return true;
        }
    }
    return false;
}

// Looks for a ground tile in the collected layers first, then falls back on a short ray from 4
// pixels above the spot to 48 below. When the list is empty, the ray alone decides.
bool PlacementValidity::_has_ground(const Context& c, Vector2 pos) const {
    for (const auto& weak : _ground_layers)
        for (Vector2 o : GROUND_SAMPLE_OFFSETS)
            if (layer_has_tile_at(weak.get(), pos + o)) return true;
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(c.player);
    if (world == nullptr) return false;
    PhysicsRayQueryParameters2D q;
    q.from = pos + Vector2(0, -4);
    q.to = pos + Vector2(0, 48);
    q.collision_mask = PLAIN_MASK;
    exclude_of(c, q.exclude);
    const PhysicsRayResult hit = world->intersect_ray(q);
    if (!hit.hit) return false;
    // A tile layer that was hit counts as ground only by its name, so a wall or water layer
    // doesn't pass; any other collider does.
    if (dynamic_cast<TileMapLayer*>(hit.collider) != nullptr) return is_ground_name(hit.collider);
    return true;
}

// Passes when there is no footprint or no physics world to ask. Otherwise a body or a tile layer
// not named as ground refuses the spot; ground tiles are expected under an object, and areas are
// ignored.
bool PlacementValidity::_area_clear(const Context& c, Vector2 pos, uint32_t mask) const {
    if (!c.footprint) return true;
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(c.player);
    if (world == nullptr) return true;
    PhysicsShapeQueryParameters2D q;
    q.shape = c.footprint;
    q.transform = Transform2D(0.0f, pos + c.footprint_offset);
    q.collision_mask = mask;
    exclude_of(c, q.exclude);
    for (const PhysicsShapeResult& r : world->intersect_shape(q, MAX_SHAPE_RESULTS)) {
        if (auto* layer = dynamic_cast<TileMapLayer*>(r.collider)) {
            if (!is_ground_name(layer)) return false;
        } else if (dynamic_cast<PhysicsBody2D*>(r.collider) != nullptr) {
            return false;
        }
    }
    return true;
}

// Every test has to pass. Heaven asks for navigable cells free of decoration and entities,
// elsewhere ground is enough; buildings must also keep their distance from other buildings in the
// same realm and use a collision mask of their own.
bool PlacementValidity::is_position_valid(const Context& c, Vector2 pos) const {
    if (c.player == nullptr) return false;
    const double d = (pos - c.player->get_global_position()).length();
    if (d < RING_MIN - DISTANCE_EPSILON || d > RING_MAX + DISTANCE_EPSILON) return false;
    if (_is_water(c, pos)) return false;
    Vector2 samples[9];
    const int count = _sample_points(c, pos, samples);
    if (c.heaven) {
        if (!_is_navigable(c, samples, count) || _has_deco(c, samples, count) || _covers_entity(c, pos)) return false;
    } else if (!_has_ground(c, pos)) {
        return false;
    }
    const bool building = PlacedObjectManager::is_building_kind(c.placeable_id);
    if (building) {
        auto* placed = autoload<PlacedObjectManager>();
        if (placed != nullptr && placed->is_position_blocked_by_building(pos,
                                                                         c.heaven ? PlacedObjectManager::REALM_HEAVEN
                                                                                  : PlacedObjectManager::REALM_MAIN,
                                                                         BUILDING_MIN_SEPARATION))
            return false;
    }
    return _area_clear(c, pos, building ? BUILDING_AREA_MASK : PLAIN_MASK);
}

// Reuses the last answer within one pixel of the position it was computed for. A hit doesn't move
// that position, so slow drift can't stretch it: after a test at x = 100, 100.8 reuses the answer
// and 101.4 is tested anew. Only the position is compared, so a change in the context or the
// surroundings shows only after reset_cache.
bool PlacementValidity::query_valid_cached(const Context& c, Vector2 pos) {
    if ((pos - _cached_pos).length_squared() <= 1.0f) return _cached_valid;
    ++_uncached_tests;
    _cached_valid = is_position_valid(c, pos);
    _cached_pos = pos;
    return _cached_valid;
}

void PlacementValidity::reset_cache() {
    // The distance from any real position to infinity is infinite, so the next query always runs
    // the full test.
    _cached_pos = Vector2(INFINITY, INFINITY);
    _cached_valid = false;
}

// Keeps weak references to the ground layers, and only on the own island; elsewhere the list stays
// empty. "Ground" is added before "Ground2", so its tile grid is preferred for snapping.
void PlacementValidity::refresh_ground_layers(Node* level, bool own_island) {
    _ground_layers.clear();
    if (!own_island || level == nullptr) return;
    for (const char* name : GROUND_NAMES)
        if (auto* layer = dynamic_cast<TileMapLayer*>(level->find_child(name, true)))
            _ground_layers.emplace_back(layer);
}
