#include "engine/navigation/navigation_server_2d.hpp"

#include "engine/scene/node_watch.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_map>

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
    _worlds.erase(
        std::remove_if(_worlds.begin(), _worlds.end(), [](const World& w) { return !ObjectDB::is_valid(w.node); }),
        _worlds.end());
}

Ref<NavigationMap> NavigationServer2D::map_for_world(Node* world_node) {
    if (!world_node) return nullptr;
    ObjectID id = world_node->get_instance_id();
    for (const World& w : _worlds)
        if (w.node == id) return w.map;
    _prune();
    _worlds.push_back({id, std::make_shared<NavigationMap>()});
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
    _obstacles.push_back({id, obstacle});
}

void NavigationServer2D::_unregister_obstacle(NavigationObstacle2D* obstacle) {
    const size_t at = obstacle->_listed_at;
    obstacle->_listed_at = NavigationObstacle2D::NOT_LISTED;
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
            _obstacles[kept++] = e;
        }
    }
    _obstacles.resize(kept);
    _obstacle_holes = 0;
}

const NavigationMap* NavigationServer2D::_map_of(const Node* node) {
    for (const Node* n = node; n; n = n->get_parent()) {
        const ObjectID id = n->get_instance_id();
        for (const World& w : _worlds)
            if (w.node == id) return w.map.get();
    }
    if (!node || !node->is_inside_tree() || node->get_tree() != _tree) return nullptr;
    if (!_tree_map) _tree_map = std::make_shared<NavigationMap>();
    return _tree_map.get();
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

} // namespace

void NavigationServer2D::_step_avoidance(double /*delta*/) {
    if (_tree && _tree->is_paused()) return;
    using Mover = AvoidMover;
    std::vector<NavigationAgent2D*>& agents = _avoid_agents;
    std::vector<Mover>& movers = _avoid_movers;
    agents.clear();
    movers.clear();
    bool any_request = false;
    for (const AgentEntry& e : _agents) {
        NavigationAgent2D* a = e.agent;
        if (ObjectDB::get_instance(e.id) != a) continue;
        if (!a->is_inside_tree() || !a->is_avoidance_enabled() || !a->is_enabled()) continue;
        agents.push_back(a);
        any_request |= a->_has_velocity_request();
    }
    if (!any_request) return;
    for (NavigationAgent2D* a : agents)
        movers.push_back({a->_agent_position(), a->_current_velocity(), a->get_radius(), _map_of(a)});
    // The step's points: the agents (in the order of `agents`), then the obstacles.
    const uint32_t agent_count = uint32_t(movers.size());
    for (const ObstacleEntry& e : _obstacles) {
        NavigationObstacle2D* o = e.obstacle;
        if (o == nullptr || ObjectDB::get_instance(e.id) != o) continue;
        if (!o->is_inside_tree() || !o->is_avoidance_enabled() || o->get_radius() <= 0.0f) continue;
        movers.push_back({o->get_global_position(), o->get_velocity(), o->get_radius(), _map_of(o)});
    }

    // Agents and obstacles go into a grid once; each agent then reads only the cells its reach
    // covers (its neighbour distance and the widest radius of all). Neighbours are ranked by distance
    // and then by their place among the points, so the nearest ones are picked the same whatever
    // order the grid hands them over in.
    float widest = 0.0f;
    for (const Mover& m : movers) widest = std::max(widest, m.radius);
    std::vector<Vector2>& points = _avoid_points;
    points.clear();
    for (const Mover& m : movers) points.push_back(m.position);
    if (!_avoid_reference) {
        double reach_sum = 0.0;
        size_t askers = 0;
        for (NavigationAgent2D* a : agents)
            if (a->_has_velocity_request()) {
                reach_sum += double(a->get_neighbor_distance());
                ++askers;
            }
        _avoid_grid.build(points, float(reach_sum / double(std::max<size_t>(askers, 1))) + widest);
    }
    const AvoidanceFan& fan = avoidance_fan();

    std::vector<Vector2>& safe = _avoid_safe;
    safe.assign(agent_count, Vector2());
    std::vector<AvoidNear>& near = _avoid_near;
    std::vector<uint32_t>& candidates = _avoid_candidates;
    for (uint32_t i = 0; i < agent_count; ++i) {
        NavigationAgent2D* a = agents[i];
        if (!a->_has_velocity_request()) continue;
        const Mover& me = movers[i];
        Vector2 wanted = a->get_velocity().limit_length(a->get_max_speed());
        near.clear();
        float reach = a->get_neighbor_distance();
        auto gather = [&](uint32_t k) {
            const Mover& m = movers[k];
            if (k == i || m.map != me.map) return;
            // A squared-distance test with a margin turns the far ones away without a root; the
            // rest are measured exactly as before.
            const Vector2 delta = m.position - me.position;
            const float limit = reach + m.radius;
            if (delta.x * delta.x + delta.y * delta.y > limit * limit * 1.0001f + 1e-6f) return;
            float d = delta.length();
            if (d <= limit) near.push_back({d, k});
        };
        // The margin keeps float rounding at a square's edge from losing one the walk would take.
        const float range = (reach + widest) * 1.001f + 1.0f;
        if (!_avoid_reference && _avoid_grid.query(me.position, range, candidates)) {
            for (uint32_t k : candidates) gather(k);
        } else {
            for (uint32_t k = 0; k < uint32_t(movers.size()); ++k) gather(k);
        }
        if (near.empty() || a->get_max_neighbors() == 0) {
            safe[i] = wanted;
            continue;
        }
        // Only the nearest max_neighbors count: order just those (a crowd gathers many more).
        const auto nearer = [](const AvoidNear& l, const AvoidNear& r) {
            return l.distance < r.distance || (l.distance == r.distance && l.point < r.point);
        };
        const size_t keep = std::min(near.size(), size_t(a->get_max_neighbors()));
        std::partial_sort(near.begin(), near.begin() + long(keep), near.end(), nearer);
        near.resize(keep);

        // Try a fan of velocities; keep the one closest to the wish that stays clear of contact
        // within the time horizon (near contacts cost more than far ones).
        const float horizon = a->get_time_horizon();
        const float speed = std::max(a->get_max_speed(), wanted.length());
        // What of each neighbour does not depend on the tried velocity is worked out once; the sums
        // below add the very same terms in the same order as before: the time to contact,
        // none (FLT_MAX) when parting or still.
        std::vector<AvoidNeighbour>& pre = _avoid_pre;
        pre.clear();
        for (const AvoidNear& n : near) {
            const Mover& m = movers[n.point];
            const Vector2 rel = m.position - me.position;
            const float r = me.radius + m.radius;
            pre.push_back({rel, m.velocity, rel.length_squared() - r * r});
        }
        // Each neighbour's term is at least 0 once the horizon is past 0.025 s (always, but for odd
        // settings), so a try whose sum so far already reaches the best one cannot win: its sum stops.
        const bool can_stop_early = !_avoid_reference && horizon >= 0.025f;
        auto cost = [&](Vector2 v, float bound) {
            const Vector2 off = v - wanted;
            const float off_sq = off.x * off.x + off.y * off.y;
            // Its distance from the wish alone surely reaches the bound (the margin covers the rounding
            // of the square): the try cannot win, and its root is not worth taking.
            if (can_stop_early && off_sq > bound * bound * 1.0001f) return bound;
            float c = std::sqrt(off_sq);
            for (const AvoidNeighbour& n : pre) {
                if (can_stop_early && c >= bound) return c;
                // Another agent steers too: count half of the change on each side.
                float t;
                if (n.gap < 0.0f) {
                    t = 0.0f; // already touching
                } else {
                    const Vector2 rel_v = v - n.velocity;
                    const float a = rel_v.length_squared();
                    const float b = n.rel.dot(rel_v);
                    if (a < 1e-8f || b <= 0.0f) {
                        t = FLT_MAX;
                    } else {
                        const float disc = b * b - a * n.gap;
                        t = disc < 0.0f ? FLT_MAX : (b - std::sqrt(disc)) / a;
                    }
                }
                if (t < horizon) c += speed * (horizon / std::max(t, 0.05f) - 0.5f);
            }
            return c;
        };
        Vector2 best = wanted;
        float best_cost = cost(wanted, FLT_MAX);
        for (int k = 0; k < FAN_DIRECTIONS && best_cost > 0.0f; ++k) {
            const Vector2 dir = fan.direction[k];
            for (float f : {1.0f, 0.5f}) {
                Vector2 v = dir * (speed * f);
                float c = cost(v, best_cost);
                if (c < best_cost) {
                    best_cost = c;
                    best = v;
                }
            }
        }
        for (int k = 0; k < 4; ++k) {
            // wanted.rotated(turn), with the turn's cosine and sine worked out once.
            const float tc = fan.turn_cos[k], ts = fan.turn_sin[k];
            const Vector2 v(wanted.x * tc - wanted.y * ts, wanted.x * ts + wanted.y * tc);
            float c = cost(v, best_cost);
            if (c < best_cost) {
                best_cost = c;
                best = v;
            }
        }
        if (cost(Vector2(), best_cost) < best_cost) best = Vector2();
        safe[i] = best.limit_length(a->get_max_speed());
    }
    // Hand the results over only now: handlers move their bodies, and may free agents.
    std::vector<AgentEntry>& handover = _avoid_handover;
    handover.clear();
    for (NavigationAgent2D* a : agents) handover.push_back({a->get_instance_id(), a});
    for (size_t i = 0; i < handover.size(); ++i) {
        NavigationAgent2D* a = handover[i].agent;
        if (ObjectDB::get_instance(handover[i].id) == a && a->_has_velocity_request())
            a->_deliver_safe_velocity(safe[i]);
    }
}
