#include "engine/navigation/navigation_server_2d.hpp"

#include "engine/scene/node_watch.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/navigation/navigation_region_2d.hpp"
#include "engine/navigation/tile_map_navigation.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"

namespace {

std::unordered_map<const SceneTree*, std::weak_ptr<NavigationServer2D>>& registry() {
    static std::unordered_map<const SceneTree*, std::weak_ptr<NavigationServer2D>> servers;
    return servers;
}

} // namespace

NavigationServer2D* NavigationServer2D::get(SceneTree* tree) {
    if (!tree) return nullptr;
    auto& servers = registry();
    auto it = servers.find(tree);
    if (it != servers.end())
        if (auto s = it->second.lock()) return s.get();
    auto server = std::make_shared<NavigationServer2D>(tree);
    servers[tree] = server;
    // The tree's hooks own the server, so it lives exactly as long as the tree.
    tree->add_frame_end_hook([server]() { server->update_maps(); });
    tree->add_physics_step_hook([server](double delta) { server->_step_avoidance(delta); });
    return server.get();
}

NavigationServer2D* NavigationServer2D::for_node(const Node* node) {
    if (!node || !node->is_inside_tree()) return nullptr;
    return get(node->get_tree());
}

NavigationServer2D::NavigationServer2D(SceneTree* tree) : _tree(tree) {
    if (!tree) return;
    _tile_layer_watch = watch_nodes_of_type<TileMapLayer>(
        tree, [this](TileMapLayer* layer) { _attach_tile_layer(layer); }, [this](Node* n) { _detach_tile_layer(n); },
        Node::KIND_TILE_MAP_LAYER);
}

void NavigationServer2D::_attach_tile_layer(TileMapLayer* layer) {
    _detach_tile_layer(layer);
    Ref<NavigationMap> map = find_map(layer);
    if (!map) return;
    // Each layer with navigation tiles gets a source of its own on its map (past seven, the
    // last of them is shared; regions keep the top source).
    auto allocate = [this, map]() {
        for (int source = 0; source < REGION_SOURCE - 1; ++source) {
            bool used = false;
            for (const auto& t : _tile_layers)
                if (t && t->map() == map && t->source() == source) used = true;
            if (!used) return source;
        }
        return REGION_SOURCE - 1;
    };
    _tile_layers.push_back(std::make_unique<TileMapNavigation>(map, layer, allocate));
}

void NavigationServer2D::_detach_tile_layer(const Node* layer) {
    ObjectID id = layer->get_instance_id();
    for (size_t i = 0; i < _tile_layers.size(); ++i)
        if (_tile_layers[i]->layer_id() == id) {
            std::unique_ptr<TileMapNavigation> gone = std::move(_tile_layers[i]);
            _tile_layers.erase(_tile_layers.begin() + long(i));
            return;
        }
}

NavigationServer2D::~NavigationServer2D() {
    _tile_layer_watch.stop();
    _tile_layers.clear();
    auto& servers = registry();
    auto it = servers.find(_tree);
    if (it != servers.end() && it->second.expired()) servers.erase(it);
}

void NavigationServer2D::_prune() {
    const auto gone =
        std::remove_if(_worlds.begin(), _worlds.end(), [](const World& w) { return !ObjectDB::is_valid(w.node); });
    if (gone == _worlds.end()) return;
    _worlds.erase(gone, _worlds.end());
    ++_worlds_version;
}

Ref<NavigationMap> NavigationServer2D::map_for_world(Node* world_node) {
    if (!world_node) return nullptr;
    ObjectID id = world_node->get_instance_id();
    for (const World& w : _worlds)
        if (w.node == id) return w.map;
    _prune();
    _worlds.push_back({id, std::make_shared<NavigationMap>()});
    ++_worlds_version;
    return _worlds.back().map;
}

bool NavigationServer2D::is_world(const Node* node) const { return node && is_world(node->get_instance_id()); }

bool NavigationServer2D::is_world(ObjectID id) const {
    if (!ObjectDB::is_valid(id)) return false; // a freed level is no world, even before the next prune
    for (const World& w : _worlds)
        if (w.node == id) return true;
    return false;
}

Ref<NavigationMap> NavigationServer2D::find_map(const Node* node) {
    for (const Node* n = node; n; n = n->get_parent())
        for (const World& w : _worlds)
            if (w.node == n->get_instance_id()) return w.map;
    if (!node || !node->is_inside_tree() || node->get_tree() != _tree) return nullptr;
    if (!_tree_map) _tree_map = std::make_shared<NavigationMap>();
    return _tree_map;
}

void NavigationServer2D::_register_region(NavigationRegion2D* region) {
    Ref<NavigationMap> map = find_map(region);
    if (!map) return;
    _regions.push_back({region->get_instance_id(), map});
    _region_changed(region);
}

void NavigationServer2D::_unregister_region(NavigationRegion2D* region) {
    ObjectID id = region->get_instance_id();
    for (size_t i = 0; i < _regions.size(); ++i)
        if (_regions[i].id == id) {
            Ref<NavigationMap> map = _regions[i].map;
            _regions.erase(_regions.begin() + long(i));
            if (std::find(_dirty_region_maps.begin(), _dirty_region_maps.end(), map) == _dirty_region_maps.end())
                _dirty_region_maps.push_back(map);
            return;
        }
}

void NavigationServer2D::_region_changed(NavigationRegion2D* region) {
    for (const RegionEntry& e : _regions)
        if (e.id == region->get_instance_id()) {
            if (std::find(_dirty_region_maps.begin(), _dirty_region_maps.end(), e.map) == _dirty_region_maps.end())
                _dirty_region_maps.push_back(e.map);
            return;
        }
}

void NavigationServer2D::_rebuild_regions(const Ref<NavigationMap>& map) {
    // Regions share one source, so any change redraws all of that map's regions.
    map->clear_source(REGION_SOURCE);
    for (const RegionEntry& e : _regions) {
        if (e.map != map) continue;
        auto* region = object_from_id<NavigationRegion2D>(e.id);
        if (!region || !region->is_enabled()) continue;
        for (const auto& outline : region->_global_outlines()) map->add_polygon(outline, REGION_SOURCE);
    }
}

void NavigationServer2D::update_maps() {
    _prune();
    for (auto& layer : _tile_layers) layer->check_tile_set_version();
    std::vector<Ref<NavigationMap>> dirty;
    dirty.swap(_dirty_region_maps);
    for (const auto& map : dirty) _rebuild_regions(map);
    for (const World& w : _worlds)
        if (w.map->has_pending_changes()) w.map->force_update();
    if (_tree_map && _tree_map->has_pending_changes()) _tree_map->force_update();
}

void NavigationServer2D::_register_agent(NavigationAgent2D* agent) {
    const ObjectID id = agent->get_instance_id();
    for (const AgentEntry& e : _agents)
        if (e.id == id) return;
    _agents.push_back({id, agent});
}

void NavigationServer2D::_unregister_agent(NavigationAgent2D* agent) {
    const ObjectID id = agent->get_instance_id();
    for (size_t i = 0; i < _agents.size(); ++i)
        if (_agents[i].id == id) {
            _agents.erase(_agents.begin() + long(i));
            return;
        }
}

void NavigationServer2D::_register_obstacle(NavigationObstacle2D* obstacle) {
    const ObjectID id = obstacle->get_instance_id();
    const size_t at = obstacle->_listed_at;
    if (at < _obstacles.size() && _obstacles[at].id == id) return;
    obstacle->_listed_at = _obstacles.size();
    ObstacleEntry entry;
    entry.id = id;
    entry.obstacle = obstacle;
    _obstacles.push_back(entry);
    obstacle->_stale = false;
    _obstacle_changed(obstacle);
}

void NavigationServer2D::_obstacle_changed(NavigationObstacle2D* obstacle) {
    if (obstacle->_stale) return;
    const size_t at = obstacle->_listed_at;
    if (at >= _obstacles.size() || _obstacles[at].obstacle != obstacle) return;
    obstacle->_stale = true;
    _stale_obstacles.push_back(at);
}

void NavigationServer2D::_unregister_obstacle(NavigationObstacle2D* obstacle) {
    const size_t at = obstacle->_listed_at;
    obstacle->_listed_at = NavigationObstacle2D::NOT_LISTED;
    obstacle->_stale = false; // its place may still be in the list to read: an empty entry is passed over
    if (at >= _obstacles.size() || _obstacles[at].id != obstacle->get_instance_id()) return;
    _obstacles[at] = ObstacleEntry{};
    if (++_obstacle_holes > 32 && _obstacle_holes * 2 > _obstacles.size()) _compact_obstacles();
}

void NavigationServer2D::_compact_obstacles() {
    size_t kept = 0;
    for (const ObstacleEntry& e : _obstacles) {
        if (!e.id.is_valid()) continue;
        // A listed obstacle takes itself off before it goes, so every id left names a live one.
        if (ObjectDB::get_instance(e.id) == e.obstacle) {
            e.obstacle->_listed_at = kept;
            e.obstacle->_stale = false;
            _obstacles[kept++] = e;
        }
    }
    _obstacles.resize(kept);
    _obstacle_holes = 0;
    // The places to read again have moved: every obstacle is read again instead (a rare step).
    _stale_obstacles.clear();
    _all_obstacles_stale = true;
}

void NavigationServer2D::_read_obstacle(ObstacleEntry& e, MapMemo& memo) {
    e.counts = false;
    NavigationObstacle2D* o = e.obstacle;
    if (o == nullptr || ObjectDB::get_instance(e.id) != o) return;
    o->_stale = false;
    // Read even when it does not count: the cached global transform is then fresh, and the next move
    // of the obstacle or of a node above it reports itself again.
    e.position = o->get_global_position();
    if (!o->is_inside_tree() || !o->is_avoidance_enabled() || o->get_radius() <= 0.0f) return;
    e.velocity = o->get_velocity();
    e.radius = o->get_radius();
    e.map = _map_of(o, &memo);
    e.counts = true;
}

void NavigationServer2D::_read_stale_obstacles() {
    MapMemo memo;
    if (_obstacles_worlds_version != _worlds_version) {
        // Which world an obstacle lies in may have changed for any of them.
        _obstacles_worlds_version = _worlds_version;
        _all_obstacles_stale = true;
    }
    if (_all_obstacles_stale) {
        for (ObstacleEntry& e : _obstacles) _read_obstacle(e, memo);
        _all_obstacles_stale = false;
    } else {
        for (size_t at : _stale_obstacles)
            if (at < _obstacles.size()) _read_obstacle(_obstacles[at], memo);
    }
    _stale_obstacles.clear();
}

const NavigationMap* NavigationServer2D::_map_of(const Node* node, MapMemo* memo) {
    const Node* above = nullptr;
    const NavigationMap* found = nullptr;
    int depth = 0;
    for (const Node* n = node; n && !found; n = n->get_parent(), ++depth) {
        if (memo && n == memo->above) return memo->map;
        if (depth == 2) above = n;
        const ObjectID id = n->get_instance_id();
        for (const World& w : _worlds)
            if (w.node == id) {
                found = w.map.get();
                break;
            }
    }
    if (!found) {
        if (!node || !node->is_inside_tree() || node->get_tree() != _tree) return nullptr;
        if (!_tree_map) _tree_map = std::make_shared<NavigationMap>();
        found = _tree_map.get();
    }
    // The walk passed `above` before it found the map (or found it there): the walk from it ends the same.
    if (memo && above) *memo = {above, found};
    return found;
}

namespace {

// The fan of headings the avoidance tries, and the turns of the wish it tries after them (as the cosine
// and sine a rotation by that angle takes), worked out once.
constexpr int FAN_DIRECTIONS = 16;
struct AvoidanceFan {
    Vector2 direction[FAN_DIRECTIONS];
    float turn_cos[4], turn_sin[4];
    AvoidanceFan() {
        for (int k = 0; k < FAN_DIRECTIONS; ++k)
            direction[k] = Vector2::from_angle(float(k) * 6.2831853f / float(FAN_DIRECTIONS));
        const float turns[4] = {0.5f, -0.5f, 1.0f, -1.0f};
        for (int k = 0; k < 4; ++k) {
            turn_cos[k] = std::cos(turns[k]);
            turn_sin[k] = std::sin(turns[k]);
        }
    }
};

const AvoidanceFan& avoidance_fan() {
    static const AvoidanceFan fan;
    return fan;
}

// Neighbours are ranked by distance and then by their place among the points, so the nearest ones are
// picked the same whatever order they are met in.
bool nearer(float ld, uint32_t lp, float rd, uint32_t rp) { return ld < rd || (ld == rd && lp < rp); }

// Up to this many neighbours are kept in order as they come; past it, all in reach are listed and
// the nearest sorted out of them.
constexpr size_t KEPT_IN_ORDER = 32;

#if defined(__SSE2__)
// The costs of four tries at once (`vx`, `vy`), each lane taking the very steps, in the same order, of
// one try's sum in _choose_velocity, so each lane's sum is that try's to the bit. A lane whose sum
// reaches `bound` cannot win: it may stop anywhere past the bound (all four stopped ends the sums),
// and a lane whose distance from the wish alone surely reaches it answers `bound` with no root.
// Neighbours are (rel, velocity, gap) as the step works them out, `count` of them.
template <class Neighbour>
void avoidance_costs4(const float* vx, const float* vy, Vector2 wanted, float bound, const Neighbour* neighbours,
                      size_t count, float speed, float horizon, float* out) {
    const __m128 x = _mm_loadu_ps(vx), y = _mm_loadu_ps(vy);
    const __m128 ox = _mm_sub_ps(x, _mm_set1_ps(wanted.x)), oy = _mm_sub_ps(y, _mm_set1_ps(wanted.y));
    const __m128 off_sq = _mm_add_ps(_mm_mul_ps(ox, ox), _mm_mul_ps(oy, oy));
    const __m128 bound4 = _mm_set1_ps(bound);
    const __m128 far = _mm_cmpgt_ps(off_sq, _mm_set1_ps(bound * bound * 1.0001f));
    __m128 c = _mm_sqrt_ps(off_sq);
    const __m128 tiny = _mm_set1_ps(1e-8f), zero = _mm_setzero_ps(), floor_t = _mm_set1_ps(0.05f);
    const __m128 horizon4 = _mm_set1_ps(horizon), speed4 = _mm_set1_ps(speed), half = _mm_set1_ps(0.5f);
    // Touching: the time to contact is 0 whatever the try, so every lane adds the same term.
    const float touching_term = speed * (horizon / std::max(0.0f, 0.05f) - 0.5f);
    for (size_t k = 0; k < count; ++k) {
        if (_mm_movemask_ps(_mm_or_ps(far, _mm_cmpge_ps(c, bound4))) == 0xF) break;
        const Neighbour& n = neighbours[k];
        if (n.gap < 0.0f) {
            c = _mm_add_ps(c, _mm_set1_ps(touching_term));
            continue;
        }
        const __m128 rvx = _mm_sub_ps(x, _mm_set1_ps(n.velocity.x)), rvy = _mm_sub_ps(y, _mm_set1_ps(n.velocity.y));
        const __m128 a = _mm_add_ps(_mm_mul_ps(rvx, rvx), _mm_mul_ps(rvy, rvy));
        const __m128 b = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(n.rel.x), rvx), _mm_mul_ps(_mm_set1_ps(n.rel.y), rvy));
        const __m128 disc = _mm_sub_ps(_mm_mul_ps(b, b), _mm_mul_ps(a, _mm_set1_ps(n.gap)));
        // Parting, still, or passing clear: no contact (the lanes' quotients there are never used).
        const __m128 none =
            _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(a, tiny), _mm_cmple_ps(b, zero)), _mm_cmplt_ps(disc, zero));
        const __m128 t = _mm_div_ps(_mm_sub_ps(b, _mm_sqrt_ps(disc)), a);
        const __m128 hit = _mm_andnot_ps(none, _mm_cmplt_ps(t, horizon4));
        // max(t, 0.05): t is below the horizon, so never NaN, where the term counts.
        const __m128 term = _mm_mul_ps(speed4, _mm_sub_ps(_mm_div_ps(horizon4, _mm_max_ps(t, floor_t)), half));
        c = _mm_add_ps(c, _mm_and_ps(hit, term));
    }
    c = _mm_or_ps(_mm_and_ps(far, bound4), _mm_andnot_ps(far, c));
    _mm_storeu_ps(out, c);
}
#endif

} // namespace

void NavigationServer2D::_gather_nearest(uint32_t agent, float reach, size_t keep) {
    std::vector<AvoidNear>& near = _avoid_near;
    near.clear();
    if (keep == 0) return;
    const Vector2 me = _avoid_points[agent];
    const uint32_t my_map = _avoid_map_of[agent];
    const float* radii = _avoid_radii.data();
    const uint32_t* maps = _avoid_map_of.data();
    // A squared-distance test with a margin turns the far ones away without a root; the rest are
    // measured exactly. Most are turned away by the widest point's test before their own radius is
    // read (no bound of a narrower point is above it).
    const bool in_order = keep <= KEPT_IN_ORDER;
    const float widest_limit = reach + _avoid_widest;
    const float widest_bound = widest_limit * widest_limit * 1.0001f + 1e-6f;
    auto offer = [&](uint32_t k, Vector2 at) {
        const Vector2 delta = at - me;
        const float d_sq = delta.x * delta.x + delta.y * delta.y;
        if (d_sq > widest_bound) return;
        const float limit = reach + radii[k];
        if (d_sq > limit * limit * 1.0001f + 1e-6f) return;
        if (k == agent || maps[k] != my_map) return;
        size_t j = near.size();
        // With `keep` held, one surely farther than the last kept (the margin covers the rounding of
        // the squares) cannot come in: its root is not worth taking.
        if (in_order && j == keep && d_sq > near[j - 1].distance * near[j - 1].distance * 1.0001f) return;
        const float d = delta.length();
        if (!(d <= limit)) return;
        if (!in_order) {
            near.push_back({d, k});
            return;
        }
        // Kept nearest first: a newcomer nearer than the last kept goes in its place, the last one
        // drops out once `keep` are held.
        if (j == keep) {
            if (!nearer(d, k, near[j - 1].distance, near[j - 1].point)) return;
            --j;
        } else {
            near.push_back({d, k});
        }
        for (; j > 0 && nearer(d, k, near[j - 1].distance, near[j - 1].point); --j) near[j] = near[j - 1];
        near[j] = {d, k};
    };
    // The margin keeps float rounding at a square's edge from losing one the walk would take.
    const float range = (reach + _avoid_widest) * 1.001f + 1.0f;
#if defined(__SSE2__)
    // The widest point's test four entries of a bucket's run at a time, with the very steps of the one
    // above; the few of the agent's cells that pass it are offered one by one.
    const AvoidanceGrid::Columns column = _avoid_grid.columns();
    const __m128 mx = _mm_set1_ps(me.x), my = _mm_set1_ps(me.y), bound4 = _mm_set1_ps(widest_bound);
    auto read_run = [&](int32_t cx, int32_t cy, uint32_t begin, uint32_t end) {
        const __m128i cx4 = _mm_set1_epi32(cx), cy4 = _mm_set1_epi32(cy);
        for (uint32_t k = begin; k < end; k += 4) {
            const __m128 dx = _mm_sub_ps(_mm_loadu_ps(column.x + k), mx);
            const __m128 dy = _mm_sub_ps(_mm_loadu_ps(column.y + k), my);
            const __m128 close = _mm_cmple_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), bound4);
            const __m128i in_cell = _mm_and_si128(
                _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(column.cell_x + k)), cx4),
                _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(column.cell_y + k)), cy4));
            int lanes = _mm_movemask_ps(_mm_and_ps(close, _mm_castsi128_ps(in_cell)));
            if (end - k < 4) lanes &= (1 << (end - k)) - 1; // past the run: another bucket's entries
            for (; lanes != 0; lanes &= lanes - 1) {
                const uint32_t j = k + uint32_t(__builtin_ctz(unsigned(lanes)));
                offer(column.index[j], Vector2(column.x[j], column.y[j]));
            }
        }
    };
    const bool read = _avoid_grid.for_each_run(me, range, read_run);
#else
    const bool read = _avoid_grid.for_each_near(me, range, offer);
#endif
    if (!read) {
        const Vector2* points = _avoid_points.data();
        for (uint32_t k = 0, n = uint32_t(_avoid_points.size()); k < n; ++k) offer(k, points[k]);
    }
    if (!in_order) {
        const auto by_distance = [](const AvoidNear& l, const AvoidNear& r) {
            return nearer(l.distance, l.point, r.distance, r.point);
        };
        const size_t kept = std::min(near.size(), keep);
        std::partial_sort(near.begin(), near.begin() + long(kept), near.end(), by_distance);
        near.resize(kept);
    }
}

void NavigationServer2D::_gather_nearest_plain(uint32_t agent, float reach, size_t keep) {
    std::vector<AvoidNear>& near = _avoid_near;
    near.clear();
    const Vector2 me = _avoid_points[agent];
    for (uint32_t k = 0; k < uint32_t(_avoid_points.size()); ++k) {
        if (k == agent || _avoid_map_of[k] != _avoid_map_of[agent]) continue;
        const float limit = reach + _avoid_radii[k];
        const float d = (_avoid_points[k] - me).length();
        if (d <= limit) near.push_back({d, k});
    }
    const auto by_distance = [](const AvoidNear& l, const AvoidNear& r) {
        return nearer(l.distance, l.point, r.distance, r.point);
    };
    const size_t kept = std::min(near.size(), keep);
    std::partial_sort(near.begin(), near.begin() + long(kept), near.end(), by_distance);
    near.resize(kept);
}

Vector2 NavigationServer2D::_choose_velocity(const NavigationAgent2D& agent, Vector2 wanted) const {
    // Try a fan of velocities; keep the one closest to the wish that stays clear of contact within the
    // time horizon (near contacts cost more than far ones).
    const AvoidanceFan& fan = avoidance_fan();
    const float horizon = agent.get_time_horizon();
    const float speed = std::max(agent.get_max_speed(), wanted.length());
    const AvoidNeighbour* const first = _avoid_pre.data();
    const AvoidNeighbour* const last = first + _avoid_pre.size();
    // Each neighbour's term is at least 0 once the horizon is past 0.025 s (always, but for odd
    // settings), so a try whose sum so far already reaches the best one cannot win: its sum stops.
    // The plain way sums every term of every try.
    const bool can_stop_early = !_avoid_reference && horizon >= 0.025f;
    auto cost = [&](Vector2 v, float bound) {
        const Vector2 off = v - wanted;
        const float off_sq = off.x * off.x + off.y * off.y;
        // Its distance from the wish alone surely reaches the bound (the margin covers the rounding
        // of the square): the try cannot win, and its root is not worth taking.
        if (can_stop_early && off_sq > bound * bound * 1.0001f) return bound;
        float c = std::sqrt(off_sq);
        for (const AvoidNeighbour* n = first; n != last; ++n) {
            if (can_stop_early && c >= bound) return c;
            // Another agent steers too: count half of the change on each side. The time to contact
            // is none (FLT_MAX) when parting or still.
            float t;
            if (n->gap < 0.0f) {
                t = 0.0f; // already touching
            } else {
                const Vector2 rel_v = v - n->velocity;
                const float a = rel_v.length_squared();
                const float b = n->rel.dot(rel_v);
                if (a < 1e-8f || b <= 0.0f) {
                    t = FLT_MAX;
                } else {
                    const float disc = b * b - a * n->gap;
                    t = disc < 0.0f ? FLT_MAX : (b - std::sqrt(disc)) / a;
                }
            }
            if (t < horizon) c += speed * (horizon / std::max(t, 0.05f) - 0.5f);
        }
        return c;
    };
    Vector2 best = wanted;
    float best_cost = cost(wanted, FLT_MAX);
    // The tries in the order they are weighed: the fan at full and half speed, then the wish turned.
    float try_x[2 * FAN_DIRECTIONS + 4], try_y[2 * FAN_DIRECTIONS + 4];
    int tries = 0;
    for (int k = 0; k < FAN_DIRECTIONS; ++k)
        for (float f : {1.0f, 0.5f}) {
            const Vector2 v = fan.direction[k] * (speed * f);
            try_x[tries] = v.x;
            try_y[tries++] = v.y;
        }
    for (int k = 0; k < 4; ++k) {
        // wanted.rotated(turn), with the turn's cosine and sine worked out once.
        const float tc = fan.turn_cos[k], ts = fan.turn_sin[k];
        try_x[tries] = wanted.x * tc - wanted.y * ts;
        try_y[tries++] = wanted.x * ts + wanted.y * tc;
    }
    // Once a try costs nothing, no later fan try can win (none costs less than 0): the fan stops.
    auto weigh = [&](int k, float c) {
        if (c < best_cost) {
            best_cost = c;
            best = Vector2(try_x[k], try_y[k]);
        }
    };
#if defined(__SSE2__)
    if (can_stop_early) {
        // Four tries at a time against the best cost before them: a lane that would have lost to a
        // better try of its own four loses to it here too, as the tries are weighed in order after.
        float c4[4];
        for (int k = 0; k < tries; k += 4) {
            if (k < 2 * FAN_DIRECTIONS && !(best_cost > 0.0f)) k = 2 * FAN_DIRECTIONS;
            avoidance_costs4(try_x + k, try_y + k, wanted, best_cost, first, size_t(last - first), speed, horizon, c4);
            for (int j = 0; j < 4; ++j) weigh(k + j, c4[j]);
        }
    } else
#endif
    {
        for (int k = 0; k < tries; ++k) {
            if (k < 2 * FAN_DIRECTIONS && k % 2 == 0 && !(best_cost > 0.0f)) k = 2 * FAN_DIRECTIONS;
            weigh(k, cost(Vector2(try_x[k], try_y[k]), best_cost));
        }
    }
    if (cost(Vector2(), best_cost) < best_cost) best = Vector2();
    return best.limit_length(agent.get_max_speed());
}

void NavigationServer2D::_step_avoidance(double /*delta*/) {
    if (_tree && _tree->is_paused()) return;
    std::vector<AgentEntry>& agents = _avoid_agents;
    agents.clear();
    bool any_request = false;
    for (const AgentEntry& e : _agents) {
        NavigationAgent2D* a = e.agent;
        if (ObjectDB::get_instance(e.id) != a) continue;
        if (!a->is_inside_tree() || !a->is_avoidance_enabled() || !a->is_enabled()) continue;
        agents.push_back(e);
        any_request |= a->_has_velocity_request();
    }
    if (!any_request) return;

    // The step's points: the agents (in the order of `agents`), then the obstacles.
    std::vector<Vector2>& points = _avoid_points;
    points.clear();
    _avoid_velocities.clear();
    _avoid_radii.clear();
    _avoid_map_of.clear();
    _avoid_maps.clear();
    MapMemo memo;
    const NavigationMap* last_map = nullptr;
    uint32_t last_map_index = 0;
    auto add_point = [&](Vector2 at, Vector2 velocity, float radius, const NavigationMap* map) {
        if (map != last_map || _avoid_maps.empty()) {
            const auto it = std::find(_avoid_maps.begin(), _avoid_maps.end(), map);
            last_map_index = uint32_t(it - _avoid_maps.begin());
            if (it == _avoid_maps.end()) _avoid_maps.push_back(map);
            last_map = map;
        }
        points.push_back(at);
        _avoid_velocities.push_back(velocity);
        _avoid_radii.push_back(radius);
        _avoid_map_of.push_back(last_map_index);
    };
    for (const AgentEntry& e : agents) {
        const NavigationAgent2D* a = e.agent;
        add_point(a->_agent_position(), a->_current_velocity(), a->get_radius(), _map_of(a, &memo));
    }
    const uint32_t agent_count = uint32_t(agents.size());
    _read_stale_obstacles();
    if (_avoid_reference) {
        // The plain way reads every obstacle afresh, as a check of what the fast way keeps.
        for (const ObstacleEntry& e : _obstacles) {
            NavigationObstacle2D* o = e.obstacle;
            if (o == nullptr || ObjectDB::get_instance(e.id) != o) continue;
            if (!o->is_inside_tree() || !o->is_avoidance_enabled() || o->get_radius() <= 0.0f) continue;
            add_point(o->get_global_position(), o->get_velocity(), o->get_radius(), _map_of(o, &memo));
        }
    } else {
        // Only the obstacles an asking agent can reach become points: one is a neighbour of an agent
        // only within its reach plus the obstacle's radius of it, on the agent's map. The rest keep
        // their order, and neighbours are ranked by distance and then by place, so what each agent
        // keeps is what it would keep among all of them.
        float x0 = FLT_MAX, x1 = -FLT_MAX, y0 = FLT_MAX, y1 = -FLT_MAX;
        float reach = 0.0f;
        for (uint32_t i = 0; i < agent_count; ++i) {
            const NavigationAgent2D& a = *agents[i].agent;
            if (!a._has_velocity_request() || a.get_max_neighbors() <= 0) continue;
            reach = std::max(reach, a.get_neighbor_distance());
            // An agent away at no finite place is nobody's neighbour but through an endless reach or
            // radius, and those take every obstacle below.
            const Vector2 p = points[i];
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        const bool every = !(reach < FLT_MAX);
        const size_t agent_maps = _avoid_maps.size();
        const NavigationMap* checked_map = nullptr;
        bool map_asks = false;
        for (const ObstacleEntry& e : _obstacles) {
            if (!e.counts) continue;
            if (!every) {
                // Measured as the step measures (from the obstacle to the box's nearest edge), with a
                // margin past the float rounding of the distance it takes.
                const float grow = (reach + e.radius) * 1.001f + 1.0f;
                const Vector2 p = e.position;
                if (x0 - p.x > grow || p.x - x1 > grow || y0 - p.y > grow || p.y - y1 > grow) continue;
            }
            if (e.map != checked_map) {
                checked_map = e.map;
                map_asks = std::find(_avoid_maps.begin(), _avoid_maps.begin() + long(agent_maps), e.map) !=
                           _avoid_maps.begin() + long(agent_maps);
            }
            if (map_asks) add_point(e.position, e.velocity, e.radius, e.map);
        }
    }

    // Agents and obstacles go into a grid once; each agent then reads only the cells its reach
    // covers (its neighbour distance and the widest radius of all).
    float widest = 0.0f;
    for (float r : _avoid_radii) widest = std::max(widest, r);
    _avoid_widest = widest;
    if (!_avoid_reference) {
        double reach_sum = 0.0;
        size_t askers = 0;
        for (const AgentEntry& e : agents)
            if (e.agent->_has_velocity_request()) {
                reach_sum += double(e.agent->get_neighbor_distance());
                ++askers;
            }
        _avoid_grid.build(points, float(reach_sum / double(std::max<size_t>(askers, 1))) + widest);
    }

    std::vector<Vector2>& safe = _avoid_safe;
    safe.assign(agent_count, Vector2());
    std::vector<AvoidNeighbour>& pre = _avoid_pre;
    for (uint32_t i = 0; i < agent_count; ++i) {
        const NavigationAgent2D& a = *agents[i].agent;
        if (!a._has_velocity_request()) continue;
        const Vector2 wanted = a.get_velocity().limit_length(a.get_max_speed());
        const size_t keep = size_t(a.get_max_neighbors());
        if (keep == 0) {
            safe[i] = wanted;
            continue;
        }
        if (_avoid_reference)
            _gather_nearest_plain(i, a.get_neighbor_distance(), keep);
        else
            _gather_nearest(i, a.get_neighbor_distance(), keep);
        if (_avoid_near.empty()) {
            safe[i] = wanted;
            continue;
        }
        // What of each neighbour does not depend on the tried velocity is worked out once.
        const Vector2 me = points[i];
        const float my_radius = _avoid_radii[i];
        pre.clear();
        for (const AvoidNear& n : _avoid_near) {
            const Vector2 rel = points[n.point] - me;
            const float r = my_radius + _avoid_radii[n.point];
            pre.push_back({rel, _avoid_velocities[n.point], rel.length_squared() - r * r});
        }
        safe[i] = _choose_velocity(a, wanted);
    }
    // Hand the results over only now: handlers move their bodies, and may free agents.
    for (size_t i = 0; i < agents.size(); ++i) {
        NavigationAgent2D* a = agents[i].agent;
        if (ObjectDB::get_instance(agents[i].id) == a && a->_has_velocity_request()) a->_deliver_safe_velocity(safe[i]);
    }
}
