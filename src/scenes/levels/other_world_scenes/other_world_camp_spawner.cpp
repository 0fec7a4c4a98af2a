/*
 * Turns anchors of a fixed grid into camps, first as entries and then as live nodes. _chunk_hook
 * queues the anchors of a chunk, _evaluate decides from the seed and the land whether one earns a
 * camp and passes a filled entry to _place_candidate, and _create builds the camp from that entry.
 * The streamer, the roots and the navigation layer are held as ids and looked up at each use.
 * setup has to run first, as it supplies those ids, the seeded noise and the set of cleared
 * anchors.
 */
#include "src/scenes/levels/other_world_scenes/other_world_camp_spawner.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/autoload.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"
#include "src/scenes/entities/enemies/other_world_enemy_util.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_camp.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_streamer_base.hpp"

namespace {
// The coordinates become doubles before the subtraction, so far-apart cells cannot overflow an
// int.
double distance_tiles(Vector2i a, Vector2i b) {
    const double dx = double(a.x) - double(b.x), dy = double(a.y) - double(b.y);
    return std::sqrt(dx * dx + dy * dy);
}
} // namespace

OtherWorldCampSpawner::OtherWorldCampSpawner() { set_name("OtherWorldCampSpawner"); }

OtherWorldStreamerBase* OtherWorldCampSpawner::_streamer() const {
    return dynamic_cast<OtherWorldStreamerBase*>(instance_node(_streamer_id));
}

// At least 1, because the loops in _chunk_hook step by this value and would never end with 0.
int OtherWorldCampSpawner::used_stride() const { return std::max(1, camp_sample_stride_tiles); }
double OtherWorldCampSpawner::used_tier_stride() const {
    return std::max(1.0, WorldSettings::finite_or(tier_stride_tiles, 28.0));
}
int64_t OtherWorldCampSpawner::used_max_tier() const { return std::max<int64_t>(0, max_tier); }
double OtherWorldCampSpawner::_activation_radius() const {
    return std::max(0.0, WorldSettings::finite_or(camp_activation_radius_pixels, 560.0));
}

void OtherWorldCampSpawner::setup(OtherWorldStreamerBase* streamer, Node2D* camps_root, Node2D* enemies_root,
                                  TileMapLayer* navigation_layer, int64_t world_seed, const std::string& realm) {
    _streamer_id = streamer ? streamer->get_instance_id() : ObjectID();
    _camps_root_id = camps_root ? camps_root->get_instance_id() : ObjectID();
    _enemies_root_id = enemies_root ? enemies_root->get_instance_id() : ObjectID();
    _nav_id = navigation_layer ? navigation_layer->get_instance_id() : ObjectID();
    _realm = realm == OtherWorldCamp::REALM_HEAVEN ? OtherWorldCamp::REALM_HEAVEN : OtherWorldCamp::REALM_OTHER_WORLD;
    // The level is loading: the art of every monster its camps can bring (and of their corpses and
    // death bursts) is rasterised now, so none is rasterised in the frame it first appears.
    for (const std::string& scene : OtherWorldEnemyUtil::camp_scenes()) EnemySceneKit::warm(scene);
    _begin_setup(streamer, streamer);
    _cleared.clear();
    if (auto* pm = autoload<PlayerManager>()) {
        const auto region =
            _realm == OtherWorldCamp::REALM_HEAVEN ? PlayerManager::Region::HEAVEN : PlayerManager::Region::OTHER_WORLD;
        for (const std::string& key : pm->get_region_cleared_camps(region)) {
            Vector2i anchor;
            if (parse_key(key, anchor)) _cleared.insert(anchor);
        }
    }
    // The seed is stored before the call, which builds both noise fields from it.
    _world_seed = world_seed;
    _on_world_seed_changed();
    OtherWorldEnemyUtil::reset_active_bosses();
}

void OtherWorldCampSpawner::_on_world_seed_changed() {
    _camp_noise = NoiseGenerator(WorldSettings::seed_plus_salt(_world_seed, CAMP_NOISE_SALT), CAMP_NOISE_FREQUENCY);
    _boss_noise = NoiseGenerator(WorldSettings::seed_plus_salt(_world_seed, BOSS_NOISE_SALT), BOSS_NOISE_FREQUENCY);
}

void OtherWorldCampSpawner::_chunk_hook(Vector2i chunk) {
    OtherWorldStreamerBase* world = _streamer();
    if (world == nullptr) return;
    const int size = world->used_chunk_size();
    const int stride = used_stride();
    const Vector2i origin{chunk.x * size, chunk.y * size};
    const Vector2i first = anchor_of(origin, stride);
    // Taken from the chunk's last cell, not from origin + size, which already belongs to the next
    // chunk. Two chunks that share an anchor's block can both queue that anchor.
    const Vector2i last = anchor_of({origin.x + size - 1, origin.y + size - 1}, stride);
    for (int x = first.x; x <= last.x; x += stride)
        for (int y = first.y; y <= last.y; y += stride) _queue_anchor({x, y});
}

Vector2i OtherWorldCampSpawner::find_camp_cell(Vector2i a) const {
    OtherWorldStreamerBase* world = _streamer();
    if (world == nullptr) return INVALID_CELL;
    const int clearance = min_open_clearance;
    if (world->is_land_for_camp(a, clearance)) return a;
    // The default stride of 16 gives 12, cut to 10 rings; a stride of 8 gives 8. The first fitting
    // cell on the nearest ring wins, and the fixed scan order matters: noise, tier and generator
    // all follow from the cell chosen.
    const int rings = std::min(used_stride() / 2 + 4, 10);
    for (int r = 1; r <= rings; ++r)
        for (int dx = -r; dx <= r; ++dx)
            for (int dy = -r; dy <= r; ++dy) {
                // Keeps only the edge of the square; the cells within were tested by the smaller
                // rings.
                if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                const Vector2i c{a.x + dx, a.y + dy};
                if (world->is_land_for_camp(c, clearance)) return c;
            }
    return INVALID_CELL;
}

void OtherWorldCampSpawner::_evaluate(Vector2i a) {
    if (_cleared.count(a)) {
        _mark_done(a);
        return;
    }
    OtherWorldStreamerBase* world = _streamer();
    if (world == nullptr) return;
    const Vector2i centre = world->world_center_tiles;
    // Measured at the anchor, which spares the ring search for anchors too near the centre. The
    // safe zone below is measured at the camp cell instead, since the search may have moved it
    // inwards. A safe zone of 0 switches that second test off.
    if (distance_tiles(a, centre) < WorldSettings::finite_or(min_camp_distance_tiles, 10.0)) return;
    const Vector2i s = find_camp_cell(a);
    if (s == INVALID_CELL) return;
    const double ds = distance_tiles(s, centre);
    const double safe = WorldSettings::finite_or(safe_zone_tiles, 0.0);
    if (safe > 0.0 && ds < safe) return;
    const double camp_threshold = WorldSettings::clamp_finite(camp_noise_threshold, -1.0, 1.0, 0.3);
    if (!(_camp_noise.get_noise_2d(s.x, s.y) > camp_threshold)) return;
    const double boss_n = _boss_noise.get_noise_2d(s.x + 17.0, s.y - 11.0);
    const int64_t tier = OtherWorldEnemyUtil::tier_from_distance(ds, used_tier_stride(), used_max_tier());
    const double boss_threshold = WorldSettings::clamp_finite(boss_noise_threshold, -1.0, 1.0, 0.4);
    // From tier 8 up the boss flag is set whatever the noise says.
    const bool boss = OtherWorldEnemyUtil::should_spawn_boss(tier, boss_n, boss_threshold) || tier >= 8;
    DormantEntry e;
    // Key and cell hold the anchor, since _cleared and is_spawned look camps up by it; the
    // generator seed and the world position come from the camp cell s.
    e.key = a;
    e.cell = a;
    e.rng_seed = anchor_seed(s, _world_seed, ANCHOR_SALT);
    e.tier = tier;
    e.spawn_boss = boss;
    if (boss) {
        // A throwaway generator: _create starts a fresh one from the same seed, so the draws made
        // here do not shift the camp's own sequence.
        RandomNumberGenerator probe{uint64_t(e.rng_seed)};
        e.extra_boss_count = OtherWorldEnemyUtil::extra_boss_count_for_tier(tier, probe);
    }
    e.world_pos = world->cell_to_global(s);
    _place_candidate(e);
}

bool OtherWorldCampSpawner::_create(const DormantEntry& e) {
    // An anchor that already has its camp counts as success and gets no second one; only a missing
    // camps root reports failure.
    if (is_spawned(e.key)) return true;
    auto* root = as_node_2d(instance_node(_camps_root_id));
    if (root == nullptr) return false;
    RandomNumberGenerator rng{uint64_t(e.rng_seed)};
    auto made = std::make_unique<OtherWorldCamp>();
    const std::string key = key_text(e.key);
    made->set_name("OtherWorldCamp_" + key);
    // Ownership passes to the root here, so made is empty afterwards and the camp is reached
    // through the returned pointer.
    auto* camp = root->add_child(std::move(made));
    camp->setup(key, e.world_pos, e.tier, e.spawn_boss, e.extra_boss_count, rng,
                as_node_2d(instance_node(_enemies_root_id)), dynamic_cast<TileMapLayer*>(instance_node(_nav_id)),
                _realm);
    _mark_spawned(e.key, camp);
    return true;
}

void OtherWorldCampSpawner::_on_shutdown() {
    AnchorGridSpawner::_on_shutdown();
    // The registry is reached through static functions and belongs to no single camp, so a type
    // left in it would still count as alive in the next world.
    OtherWorldEnemyUtil::reset_active_bosses();
}
