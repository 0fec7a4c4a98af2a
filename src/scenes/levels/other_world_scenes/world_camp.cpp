/*
 * Fills a camp with enemies a few at a time and follows them until they are dead. _begin only
 * stores the position, the queues and the generator; _start_pumping spawns the first batch and
 * leaves the rest to _process. Each spawned enemy's id goes into _live, and its death signal takes
 * it out, counts it and tests whether the camp is cleared. _begin therefore has to come before
 * _start_pumping.
 */
#include "src/scenes/levels/other_world_scenes/world_camp.hpp"

#include <algorithm>

#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/components/health_component.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

std::vector<Enemy*> WorldCamp::get_live_enemies() const {
    std::vector<Enemy*> out;
    // Ids whose node is gone or about to be deleted are passed over but stay in _live.
    for (ObjectID id : _live)
        if (auto* e = dynamic_cast<Enemy*>(instance_node(id)); e != nullptr && !e->is_queued_for_deletion())
            out.push_back(e);
    return out;
}

void WorldCamp::_begin(const std::string& key, Vector2 center, int64_t depth, int64_t normals, bool spawn_boss,
                       int64_t extra_bosses, const RandomNumberGenerator& rng, Node2D* enemies_root,
                       TileMapLayer* nav) {
    camp_key = key;
    if (is_inside_tree())
        set_global_position(center);
    else
        set_position(center);
    _spawn_depth = depth;
    _pending_normals = std::max<int64_t>(0, normals);
    _pending_bosses.clear();
    if (spawn_boss) _pending_bosses.push_back(depth);
    // Extra bosses get deeper one by one: at depth 10 with two extras they are queued at 11 and
    // 12, after the main boss at 10 if there is one.
    for (int64_t i = 0; i < extra_bosses; ++i) _pending_bosses.push_back(depth + i + 1);
    // The camp works on its own copy, so its draws do not advance the caller's generator.
    _rng = rng;
    _enemies_root_id = enemies_root ? enemies_root->get_instance_id() : ObjectID();
    _nav_layer_id = nav ? nav->get_instance_id() : ObjectID();
}

void WorldCamp::_start_pumping() {
    set_process(true);
    // The first batch appears at once instead of waiting for the next frame.
    _pump(ENEMIES_PER_FRAME);
}

void WorldCamp::_process(double) {
    if (_pending_normals <= 0 && _pending_bosses.empty()) {
        // Processing switches itself off once both queues are empty.
        set_process(false);
        return;
    }
    _pump(ENEMIES_PER_FRAME);
}

void WorldCamp::_pump(int budget) {
    while (budget-- > 0) {
        if (_pending_normals > 0) {
            // The entry is taken off before the spawn, so one that fails uses up its turn and is
            // not tried again. Bosses wait until no normal enemies are left in the queue.
            --_pending_normals;
            _spawn_normal();
        } else if (!_pending_bosses.empty()) {
            const int64_t depth = _pending_bosses.front();
            _pending_bosses.erase(_pending_bosses.begin());
            _spawn_boss(depth);
        } else {
            return;
        }
    }
}

Enemy* WorldCamp::_spawn_enemy(const std::string& scene, int64_t depth, bool boss, const std::string& type_id) {
    auto* root = as_node_2d(instance_node(_enemies_root_id));
    // These checks come before the random offsets, so a refused spawn leaves the generator as it
    // was.
    if (scene.empty() || root == nullptr || root->is_queued_for_deletion()) return nullptr;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
    auto* enemy = dynamic_cast<Enemy*>(made.get());
    if (enemy == nullptr) return nullptr;
    const Look look = _look();
    const float ox = float(_rng.randf_range(-look.offset_x, look.offset_x));
    const float oy = float(_rng.randf_range(-look.offset_y, look.offset_y));
    Vector2 at = get_global_position() + Vector2(ox, oy);
    if (auto* nav = dynamic_cast<TileMapLayer*>(instance_node(_nav_layer_id)); nav != nullptr && nav->is_inside_tree())
        if (NavigationServer2D* server = NavigationServer2D::for_node(nav))
            if (Ref<NavigationMap> map = server->find_map(nav)) {
                Vector2 snapped;
                // The spot moves to the navigation map only if the nearest point is within
                // look.snap; otherwise the drawn spot is kept. Squared lengths are compared, which
                // saves the root.
                if (map->get_closest_point(at, snapped, -1.0f) &&
                    snapped.distance_squared_to(at) <= look.snap * look.snap)
                    at = snapped;
            }
    // Scaling, the camp mark and the death handler are all in place before the enemy joins the
    // tree, so code that runs on entering finds them ready.
    _scale(enemy, depth, boss, type_id);
    enemy->set_meta(look.camp_meta, Variant(get_instance_id()));
    if (auto* health = dynamic_cast<HealthComponent*>(enemy->get_node_or_null(HealthComponent::NODE_NAME))) {
        const ObjectID id = enemy->get_instance_id();
        health->died.connect([this, id] { _on_enemy_died(id); }, this);
    }
    // The enemy counts as live and spawned from here, even if its add to the tree is still
    // deferred.
    _live.push_back(enemy->get_instance_id());
    ++_spawned;
    if (root->is_inside_tree()) {
        root->add_child(std::move(made));
        enemy->set_global_position(at);
    } else {
        // As the callback must be copyable, the enemy waits in a shared holder; if the root has
        // gone by then, it is freed with that holder.
        auto holder = std::make_shared<std::unique_ptr<Node>>(std::move(made));
        WeakRef<Node2D> weak_root(root);
        Node* home = this;
        auto defer = [holder, weak_root, at] {
            Node2D* r = weak_root.get();
            if (r == nullptr || !*holder) return;
            auto* e = as_node_2d(r->add_child(std::move(*holder)));
            if (e != nullptr) e->set_global_position(at);
        };
        if (SceneTree* tree = home->get_tree())
            tree->call_deferred(defer);
        else
            defer();
    }
    return enemy;
}

void WorldCamp::_on_enemy_died(ObjectID id) {
    auto it = std::find(_live.begin(), _live.end(), id);
    // An id no longer in _live is ignored, so a repeated death signal, or one from an enemy
    // removed silently, is not counted.
    if (it == _live.end()) return;
    _live.erase(it);
    ++_defeated;
    _on_enemy_gone(dynamic_cast<Enemy*>(instance_node(id)));
    // Tested last, after the list, the count and the hook have taken in this death.
    if (is_cleared()) _record_cleared();
}

void WorldCamp::remove_enemy_silent(Node* enemy) {
    if (enemy == nullptr) return;
    auto it = std::find(_live.begin(), _live.end(), enemy->get_instance_id());
    if (it == _live.end()) return;
    // Unlike a death, this leaves _defeated alone and does not test whether the camp is cleared.
    _live.erase(it);
    _on_enemy_gone(dynamic_cast<Enemy*>(enemy));
}
