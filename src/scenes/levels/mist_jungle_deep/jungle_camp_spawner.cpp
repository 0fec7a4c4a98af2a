/*
 * Decides from the world seed where camps stand and creates them as children of the camps root.
 * Each loaded chunk whose origin is an anchor queues that anchor; `_evaluate` tests it against the
 * cleared camps, the distance from the centre and the camp noise, then hands on an entry with
 * tier, bosses and seed. `_create` turns such an entry into a live camp. `setup` must come first,
 * since it supplies the nodes, the cleared anchors and the seeded noises.
 */
#include "src/scenes/levels/mist_jungle_deep/jungle_camp_spawner.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/autoload.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"
#include "src/scenes/entities/enemies/jungle_deep_enemy_util.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/mist_jungle_deep/infinite_jungle_deep_streamer.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_camp.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_streamer_base.hpp"
#include "src/scenes/levels/procedural_island/deep_jungle_entrance_util.hpp"

JungleCampSpawner::JungleCampSpawner() { set_name("CampSpawner"); }

double JungleCampSpawner::_activation_radius() const {
    // A negative radius becomes 0, and a value that is not finite falls back to 450 px.
    return std::max(0.0, WorldSettings::finite_or(camp_activation_radius_pixels, 450.0));
}

void JungleCampSpawner::setup(ChunkWorld* streamer, Node2D* camps_root, Node2D* enemies_root,
                              TileMapLayer* navigation_layer, TileMapLayer* ground_layer, int64_t survival_day,
                              int64_t world_seed) {
    // Nodes are kept as ids and looked up at each use, so one freed in the meantime is met as null
    // instead of a dangling pointer.
    _camps_root_id = camps_root ? camps_root->get_instance_id() : ObjectID();
    _enemies_root_id = enemies_root ? enemies_root->get_instance_id() : ObjectID();
    _nav_id = navigation_layer ? navigation_layer->get_instance_id() : ObjectID();
    _ground_id = ground_layer ? ground_layer->get_instance_id() : ObjectID();
    _survival_day = std::max<int64_t>(1, survival_day);
    // The level is loading: the art of every monster its camps can bring (and of their corpses and
    // death bursts) is rasterised now, so none is rasterised in the frame it first appears.
    for (const std::string& scene : JungleDeepEnemyUtil::camp_scenes()) EnemySceneKit::warm(scene);
    _begin_setup(streamer, streamer ? streamer->as_world_node() : nullptr);
    _cleared.clear();
    // Saved keys are turned back into anchors; a key that does not parse is skipped.
    if (auto* pm = autoload<PlayerManager>())
        for (const std::string& key : pm->get_region_cleared_camps(PlayerManager::Region::DEEP_JUNGLE)) {
            Vector2i anchor;
            if (parse_key(key, anchor)) _cleared.insert(anchor);
        }
    _world_seed = world_seed;
    _on_world_seed_changed();
}

// Both noises depend on the seed and must be rebuilt whenever it changes. Separate salts keep the
// boss pattern from following the camp pattern.
void JungleCampSpawner::_on_world_seed_changed() {
    _camp_noise = NoiseGenerator(WorldSettings::seed_plus_salt(_world_seed, CAMP_NOISE_SALT), CAMP_NOISE_FREQUENCY);
    _boss_noise = NoiseGenerator(WorldSettings::seed_plus_salt(_world_seed, BOSS_NOISE_SALT), BOSS_NOISE_FREQUENCY);
}

void JungleCampSpawner::_chunk_hook(Vector2i chunk) {
    ChunkWorld* w = get_world();
    if (w == nullptr || instance_node(_ground_id) == nullptr) return;
    const int size = std::max(1, w->get_chunk_size_tiles());
    // The chunk's first tile: with 16 tiles a chunk, chunk (3, -2) starts at (48, -32). Only a
    // chunk starting exactly on an anchor queues it, so the other chunks of the same stride cell
    // do not queue it again.
    const Vector2i origin{chunk.x * size, chunk.y * size};
    if (anchor_of(origin, used_stride()) == origin) _queue_anchor(origin);
}

void JungleCampSpawner::_evaluate(Vector2i a) {
    // A camp cleared earlier is marked done at once, before any noise is sampled.
    if (_cleared.count(a)) {
        _mark_done(a);
        return;
    }
    ChunkWorld* w = get_world();
    if (w == nullptr) return;
    const Vector2i c = w->get_world_center_tiles_value();
    const double dx = double(a.x) - c.x, dy = double(a.y) - c.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d < WorldSettings::finite_or(min_camp_distance_tiles, 16.0)) return;
    const double threshold = WorldSettings::clamp_finite(camp_noise_threshold, -1.0, 1.0, 0.3);
    // The noise must be strictly above the threshold; the negated form also turns away a NaN.
    if (!(_camp_noise.get_noise_2d(a.x, a.y) > threshold)) return;
    const double boss_n = _boss_noise.get_noise_2d(a.x + 17.0, a.y - 11.0);
    // Held to at least 1 tile, so a zero or negative stride never reaches the tier calculation.
    const double stride = std::max(1.0, WorldSettings::finite_or(tier_stride_tiles, 24.0));
    const int64_t tier = JungleDeepEnemyUtil::tier_from_distance(d, stride, std::max<int64_t>(0, max_tier));
    const double boss_threshold = WorldSettings::clamp_finite(boss_noise_threshold, -1.0, 1.0, 0.45);
    DormantEntry e;
    e.key = a;
    e.cell = a;
    e.tier = tier;
    e.spawn_boss = JungleDeepEnemyUtil::should_spawn_boss(tier, boss_n, boss_threshold);
    e.rng_seed = anchor_seed(a, _world_seed, ANCHOR_SALT);
    // From tier 8 on a camp can have extra bosses even when the boss noise gave none. The probe is
    // a generator of its own, so drawing the count does not advance the one `_create` starts from
    // the same seed.
    if (e.spawn_boss || tier >= 8) {
        RandomNumberGenerator probe{uint64_t(e.rng_seed)};
        e.extra_boss_count = JungleDeepEnemyUtil::extra_boss_count_for_tier(tier, probe);
    }
    e.world_pos = DeepJungleEntranceUtil::tile_to_world_pos(dynamic_cast<TileMapLayer*>(instance_node(_ground_id)), a);
    _place_candidate(e);
}

bool JungleCampSpawner::_create(const DormantEntry& e) {
    if (is_spawned(e.key)) return true;
    auto* root = as_node_2d(instance_node(_camps_root_id));
    // Without a root nothing is made or marked as spawned, and the caller learns of it by the
    // false.
    if (root == nullptr) return false;
    RandomNumberGenerator rng{uint64_t(e.rng_seed)};
    auto made = std::make_unique<JungleCamp>();
    const std::string key = key_text(e.key);
    made->set_name("Camp_" + key);
    JungleCamp* camp = made.get();
    auto* enemies = as_node_2d(instance_node(_enemies_root_id));
    auto* nav = dynamic_cast<TileMapLayer*>(instance_node(_nav_id));
    const int64_t day = _survival_day;
    // The camp joins the tree before its `setup` starts the spawning, here and in the deferred
    // branch alike.
    if (root->is_inside_tree()) {
        root->add_child(std::move(made));
        camp->setup(key, e.world_pos, day, e.tier, e.spawn_boss, e.extra_boss_count, rng, enemies, nav);
    } else {
        // A lambda holding a `unique_ptr` could not be copied, so the camp's owner sits behind a
        // `shared_ptr`. The nodes are held weakly because they may be freed before the deferred
        // call runs; if the root is gone, the camp is freed along with the holder.
        auto holder = std::make_shared<std::unique_ptr<JungleCamp>>(std::move(made));
        WeakRef<Node2D> weak_root(root), weak_enemies(enemies);
        WeakRef<TileMapLayer> weak_nav(nav);
        const DormantEntry entry = e;
        auto finish = [holder, weak_root, weak_enemies, weak_nav, entry, key, day, rng] {
            Node2D* r = weak_root.get();
            if (r == nullptr || !*holder) return;
            JungleCamp* c = r->add_child(std::move(*holder));
            c->setup(key, entry.world_pos, day, entry.tier, entry.spawn_boss, entry.extra_boss_count, rng,
                     weak_enemies.get(), weak_nav.get());
        };
        if (SceneTree* tree = get_tree())
            tree->call_deferred(finish);
        else
            finish();
    }
    // Marked at once, even while the camp still waits for the deferred call, so a second call for
    // this key returns early instead of making a twin.
    _mark_spawned(e.key, camp);
    return true;
}
