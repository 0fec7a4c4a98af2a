/*
 * Turns loaded chunks into anchors, anchors into reserved cells and reserved cells into merchant
 * nodes. Evaluation runs the distance, noise and chance gates, then looks for a cell with random
 * draws seeded from the anchor; the node itself is made later, in _create. The reserved set ties
 * the steps together: evaluation fills it, the chest spawner queries it, and setup and shutdown
 * empty it.
 */
#include "src/scenes/levels/mist_jungle_deep/jungle_shady_merchant_spawner.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/scenes/levels/mist_jungle_deep/infinite_jungle_deep_streamer.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_treasure_chest_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_streamer_base.hpp"
#include "src/scenes/levels/procedural_island/deep_jungle_entrance_util.hpp"

JungleShadyMerchantSpawner::JungleShadyMerchantSpawner() { set_name("ShadyMerchantSpawner"); }

double JungleShadyMerchantSpawner::_activation_radius() const {
    return std::max(0.0, WorldSettings::finite_or(activation_radius_pixels, 450.0));
}

void JungleShadyMerchantSpawner::setup(ChunkWorld* streamer, Node2D* props_root, TileMapLayer* navigation_layer,
                                       TileMapLayer* ground_layer) {
    _props_root_id = props_root ? props_root->get_instance_id() : ObjectID();
    _nav_id = navigation_layer ? navigation_layer->get_instance_id() : ObjectID();
    _ground_id = ground_layer ? ground_layer->get_instance_id() : ObjectID();
    _begin_setup(streamer, streamer ? streamer->as_world_node() : nullptr);
    _reserved.clear();
    // Builds the noise from the seed held now, so the generator matches it even before a seed is
    // applied.
    _on_world_seed_changed();
    add_to_group(GROUP);
}

void JungleShadyMerchantSpawner::_on_world_seed_changed() {
    _noise = NoiseGenerator(WorldSettings::seed_plus_salt(_world_seed, NOISE_SALT), NOISE_FREQUENCY);
}

// Distance is the larger of the x and y offsets, so the area is a square: clearance 2 around (10,
// 10) covers x and y from 8 to 12.
bool JungleShadyMerchantSpawner::is_spawn_cell_occupied(Vector2i cell, int clearance) const {
    if (clearance <= 0) return _reserved.count(cell) != 0;
    for (Vector2i r : _reserved)
        if (std::max(std::abs(r.x - cell.x), std::abs(r.y - cell.y)) <= clearance) return true;
    return false;
}

// The chest spawner asks the same of this class. The two don't call each other in a loop, because
// is_spawn_cell_occupied here reads only the reserved set.
bool JungleShadyMerchantSpawner::_chest_holds(Vector2i cell) const {
    if (!is_inside_tree()) return false;
    for (Node* n : get_tree()->get_nodes_in_group(JungleTreasureChestSpawner::GROUP))
        if (auto* c = dynamic_cast<JungleTreasureChestSpawner*>(n); c != nullptr && c->is_spawn_cell_occupied(cell, 0))
            return true;
    return false;
}

bool JungleShadyMerchantSpawner::is_valid_cell(Vector2i cell) const {
    auto* nav = dynamic_cast<TileMapLayer*>(instance_node(_nav_id));
    // Without a navigation layer the walkable test is skipped and only the reservations decide.
    if (nav != nullptr && !nav->has_cell(cell)) return false;
    return !_reserved.count(cell) && !_chest_holds(cell);
}

void JungleShadyMerchantSpawner::_chunk_hook(Vector2i chunk) {
    ChunkWorld* w = get_world();
    if (w == nullptr || instance_node(_ground_id) == nullptr) return;
    const int size = std::max(1, w->get_chunk_size_tiles());
    // With 16-cell chunks and the stride 96, the 6 by 6 chunks of a block lead to one anchor, so
    // the first of them to load is enough to queue it.
    _queue_anchor(anchor_of({chunk.x * size, chunk.y * size}, used_stride()));
}

void JungleShadyMerchantSpawner::_evaluate(Vector2i a) {
    ChunkWorld* w = get_world();
    if (w == nullptr) return;
    const Vector2i c = w->get_world_center_tiles_value();
    const double dx = double(a.x) - c.x, dy = double(a.y) - c.y;
    if (std::sqrt(dx * dx + dy * dy) < WorldSettings::finite_or(min_distance_tiles, 48.0)) return;
    const int stride = used_stride();
    // The stream depends only on the anchor, the world seed and the salt. Adding, removing or
    // reordering a draw below changes all the later ones, and so moves the merchants of existing
    // seeds.
    RandomNumberGenerator rng{uint64_t(anchor_seed(a, _world_seed, ANCHOR_SALT))};
    const double nx = a.x + rng.randf_range(0.0, double(stride));
    const double ny = a.y + rng.randf_range(0.0, double(stride));
    // Written as a negated "greater than" so that a noise value that is not a number is rejected
    // too.
    if (!(_noise.get_noise_2d(nx, ny) > WorldSettings::clamp_finite(noise_threshold, -1.0, 1.0, 0.18))) return;
    if (rng.randf() > WorldSettings::clamp_finite(spawn_chance, 0.0, 1.0, 0.22)) return;
    Vector2i cell = INVALID_CELL;
    for (int i = 0; i < 20 && cell == INVALID_CELL; ++i) {
        const Vector2i t{a.x + int(rng.randi_range(0, stride - 1)), a.y + int(rng.randi_range(0, stride - 1))};
        if (is_valid_cell(t)) cell = t;
    }
    if (cell == INVALID_CELL) {
        const int px = a.x + int(rng.randi_range(0, stride - 1));
        const int py = a.y + int(rng.randi_range(0, stride - 1));
        // The stride 96 gives 48 + 8 = 56, capped to 32 rings, which is a square of 65 by 65 cells
        // around the drawn point. It may reach beyond the block.
        const int rings = std::min(stride / 2 + 8, 32);
        for (int r = 0; r <= rings && cell == INVALID_CELL; ++r)
            for (int ox = -r; ox <= r && cell == INVALID_CELL; ++ox)
                for (int oy = -r; oy <= r; ++oy) {
                    // Skips the inside of the square, which smaller rings have already tried, so
                    // the nearest ring with a valid cell wins.
                    if (std::max(std::abs(ox), std::abs(oy)) != r) continue;
                    if (is_valid_cell({px + ox, py + oy})) {
                        cell = {px + ox, py + oy};
                        break;
                    }
                }
    }
    if (cell == INVALID_CELL) return;
    if (_reserved.count(cell) || _chest_holds(cell)) return;
    // Reserved before the merchant exists, so other anchors and the chest spawner avoid the cell
    // while the entry is still dormant. _release gives it back.
    _reserved.insert(cell);
    DormantEntry e;
    e.key = a;
    e.cell = cell;
    e.world_pos =
        DeepJungleEntranceUtil::tile_to_world_pos(dynamic_cast<TileMapLayer*>(instance_node(_ground_id)), cell);
    _place_candidate(e);
}

bool JungleShadyMerchantSpawner::_create(const DormantEntry& e) {
    if (get_spawned_node(e.key) != nullptr) return true;
    auto* root = as_node_2d(instance_node(_props_root_id));
    if (root == nullptr) return false;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(MERCHANT_SCENE);
    if (!made) return false;
    Node* merchant = made.get();
    merchant->set_name("ShadyMerchant_" + key_text(e.key));
    if (Node2D* m2d = as_node_2d(merchant)) m2d->set_y_sort_enabled(true);
    const Vector2 at = e.world_pos;
    if (root->is_inside_tree()) {
        root->add_child(std::move(made));
        if (Node2D* m2d = as_node_2d(merchant)) m2d->set_global_position(at);
    } else {
        // A lambda holding a unique_ptr can't be copied, so the node sits in a shared holder. If
        // the root is gone when the call runs, the merchant is freed along with the holder.
        auto holder = std::make_shared<std::unique_ptr<Node>>(std::move(made));
        WeakRef<Node2D> weak_root(root);
        auto finish = [holder, weak_root, at] {
            Node2D* r = weak_root.get();
            if (r == nullptr || !*holder) return;
            if (Node2D* m = as_node_2d(r->add_child(std::move(*holder)))) m->set_global_position(at);
        };
        if (SceneTree* tree = get_tree())
            tree->call_deferred(finish);
        else
            finish();
    }
    // The pointer stays valid after the move, since only ownership changed hands. In the deferred
    // case the merchant is recorded before it joins the tree.
    _mark_spawned(e.key, merchant);
    return true;
}

void JungleShadyMerchantSpawner::_on_shutdown() {
    AnchorGridSpawner::_on_shutdown();
    _reserved.clear();
}
