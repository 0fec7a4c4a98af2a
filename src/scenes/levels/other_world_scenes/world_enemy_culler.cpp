/*
 * Each pass drops the enemies beyond the cull distance, then trims ordinary enemies and bosses to
 * their own limits, farthest first. The constructor leaves processing off; setup stores root and
 * player by id and switches it on. Both are looked up again on use, so either may be freed between
 * frames, and a lost player is replaced by the first node of the player group. Both rules end in
 * remove_enemy, which tells the camp before queueing the free.
 */
#include "src/scenes/levels/other_world_scenes/world_enemy_culler.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/levels/other_world_scenes/world_camp.hpp"

WorldEnemyCuller::WorldEnemyCuller() { set_process(false); }

void WorldEnemyCuller::setup(Node2D* enemies_root, Node2D* player) {
    _root_id = enemies_root ? enemies_root->get_instance_id() : ObjectID();
    _player_id = player ? player->get_instance_id() : ObjectID();
    _countdown = 0.0;
    // The square is cached here, so a later change of cull_distance_pixels needs another setup; a
    // negative distance becomes 0, a non-finite one 900.
    const double d = std::isfinite(cull_distance_pixels) ? std::max(0.0, cull_distance_pixels) : 900.0;
    _cull_distance2 = d * d;
    set_process(true);
}

Node2D* WorldEnemyCuller::_resolve_player() {
    Node* n = instance_node(_player_id);
    if (n == nullptr || n->is_queued_for_deletion()) {
        n = get_tree() ? get_tree()->get_first_node_in_group(GameGroups::PLAYER) : nullptr;
        _player_id = n ? n->get_instance_id() : ObjectID();
    }
    return as_node_2d(n);
}

void WorldEnemyCuller::remove_enemy(Enemy* enemy) {
    if (enemy == nullptr || enemy->is_queued_for_deletion()) return;
    for (const char* meta : {JUNGLE_CAMP_META, OTHER_WORLD_CAMP_META}) {
        const Variant* v = enemy->find_meta(meta);
        if (v == nullptr) continue;
        if (auto* camp = dynamic_cast<WorldCamp*>(instance_node(v->as_object_id()))) camp->remove_enemy_silent(enemy);
    }
    enemy->queue_free();
}

void WorldEnemyCuller::_collect(std::vector<Enemy*>& normals, std::vector<Enemy*>& bosses, bool cull_far) {
    normals.clear();
    bosses.clear();
    Node* root = instance_node(_root_id);
    Node2D* player = _resolve_player();
    if (root == nullptr || player == nullptr) return;
    const Vector2 p = player->get_global_position();
    // Removal merely queues the free, so the child count and indices stay valid through the loop.
    const int count = root->get_child_count();
    for (int i = 0; i < count; ++i) {
        auto* enemy = dynamic_cast<Enemy*>(root->get_child(i));
        if (enemy == nullptr || enemy->is_queued_for_deletion()) continue;
        if (cull_far && double(enemy->get_global_position().distance_squared_to(p)) > _cull_distance2) {
            remove_enemy(enemy);
            continue;
        }
        (enemy->is_boss() ? bosses : normals).push_back(enemy);
    }
}

void WorldEnemyCuller::run_pass() {
    _collect(_normals_scratch, _bosses_scratch, true);
    Node2D* player = _resolve_player();
    if (player == nullptr) return;
    const Vector2 p = player->get_global_position();
    auto trim = [p](std::vector<Enemy*>& list, int most) {
        // Example: 23 ordinary enemies against a limit of 20 give three rounds, each removing the
        // farthest one left. Starting at -1 lets an enemy at distance 0 be chosen too.
        while (int(list.size()) > std::max(0, most)) {
            size_t far = 0;
            float best = -1.0f;
            for (size_t i = 0; i < list.size(); ++i) {
                const float d2 = list[i]->get_global_position().distance_squared_to(p);
                if (d2 > best) {
                    best = d2;
                    far = i;
                }
            }
            remove_enemy(list[far]);
            list.erase(list.begin() + std::ptrdiff_t(far));
        }
    };
    trim(_normals_scratch, max_normal_enemies);
    trim(_bosses_scratch, max_boss_enemies);
}

void WorldEnemyCuller::_process(double delta) {
    if (instance_node(_root_id) == nullptr) return;
    if (_resolve_player() == nullptr) return;
    // The countdown starts at 0, so the first frame with a root and a player runs a pass; it
    // stands still while either is missing.
    _countdown -= delta;
    if (_countdown > 0.0) return;
    _countdown = std::isfinite(check_interval_sec) ? std::max(0.05, check_interval_sec) : 0.35;
    run_pass();
}
