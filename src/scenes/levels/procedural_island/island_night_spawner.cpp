/*
 * Spawns monsters round the player while active, raises a boss on milestone nights, and burns
 * leftover monsters by day. JSON tables loaded in the constructor name the scenes and day weights;
 * `setup` and `set_day` supply the nodes and the day, and `_process` then drives either spawning
 * or burning, depending on `active`. Enemies are held by object id in `_alive`, with two running
 * counts for the spawn caps, and ids are resolved again at each use because an enemy can go at any
 * time. The `died` signal leads back to `_on_died`, which updates the list, the counts, the boss
 * milestone and the burn state. Textures for the scenes the current day can need are kept warm and
 * swapped when the day changes.
 */
#include "src/scenes/levels/procedural_island/island_night_spawner.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/effects/burn_debuff/burn_debuff_vfx.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_damage_scaling.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/procedural_island/day_night_cycle.hpp"

namespace {
// Last resort for the boss scene: used when the table has no default_boss, and again in
// `boss_scene_for_milestone` if `boss_scene` is empty.
constexpr const char* MINOTAUR = "res://scenes/entities/enemies/enemy_boss_minotaur/enemy_boss_minotaur";

// Gives null for an id whose object is gone, has another type, or is a node already queued for
// deletion. An enemy therefore stops counting as alive as soon as it is queued, before it is
// really freed.
template <class T>
T* live(ObjectID id) {
    auto* n = dynamic_cast<T*>(ObjectDB::get_instance(id));
    if (n == nullptr) return nullptr;
    if (auto* node = dynamic_cast<Node*>(n); node != nullptr && node->is_queued_for_deletion()) return nullptr;
    return n;
}

// Halves go away from zero, as std::round does: 2.5 becomes 3 and -2.5 becomes -3.
int64_t round_away(double v) { return int64_t(std::round(v)); }

HealthComponent* health_of(Enemy* e) {
    if (e->health_component != nullptr) return e->health_component;
    return dynamic_cast<HealthComponent*>(e->find_child("HealthComponent", false));
}
} // namespace

IslandNightSpawner::IslandNightSpawner() {
    set_name("NightSpawner");
    _load_tables();
}

// Malformed entries are skipped one by one, but an unreadable file leaves all tables empty.
// `pick_monster_scene` then returns an empty string, while bosses still have the fallback in
// `boss_scene_for_milestone`.
void IslandNightSpawner::_load_tables() {
    std::string text;
    Json data;
    if (!FileAccess::read_text(std::string(TABLE_PATH) + ".json", text, nullptr, 1 << 20) ||
        !JsonUtil::parse(text, data) || !data.is_object()) {
        push_error(std::string("IslandNightSpawner: cannot read ") + TABLE_PATH);
        return;
    }
    if (data.contains("monsters") && data["monsters"].is_object())
        for (auto it = data["monsters"].begin(); it != data["monsters"].end(); ++it)
            if (it.value().is_string()) _scenes[it.key()] = it.value().get<std::string>();
    if (data.contains("pools") && data["pools"].is_array())
        for (const Json& row : data["pools"]) {
            PoolRow p;
            // A row without a day, or with one below 1, applies from day 1, the lowest value
            // `scaled_day` can return.
            p.from_day = std::max<int64_t>(1, JsonUtil::get_int(row, "from_day", 1));
            if (row.contains("weights") && row["weights"].is_array())
                for (const Json& w : row["weights"])
                    if (w.is_array() && w.size() == 2 && w[0].is_string() && JsonUtil::is_number(w[1]))
                        p.weights.emplace_back(w[0].get<std::string>(), std::max<int64_t>(0, JsonUtil::to_int(w[1])));
            _pools.push_back(std::move(p));
        }
    // Ascending order matters: `warm_plan` and `pick_monster_scene` walk the whole list and keep
    // the last row whose day has come. With rows from days 1, 5 and 10, day 7 ends on the row of
    // day 5.
    std::sort(_pools.begin(), _pools.end(), [](const PoolRow& a, const PoolRow& b) { return a.from_day < b.from_day; });
    if (data.contains("bosses") && data["bosses"].is_array())
        for (const Json& row : data["bosses"]) {
            BossRow b;
            b.from_day = std::max<int64_t>(1, JsonUtil::get_int(row, "from_day", 1));
            b.scene = JsonUtil::get_string(row, "scene");
            if (!b.scene.empty()) _bosses.push_back(std::move(b));
        }
    // Descending here, the reverse of the pools, because `boss_scene_for_milestone` returns at the
    // first row that fits.
    std::sort(_bosses.begin(), _bosses.end(),
              [](const BossRow& a, const BossRow& b) { return a.from_day > b.from_day; });
    boss_scene = JsonUtil::get_string(data, "default_boss", MINOTAUR);
}

void IslandNightSpawner::_ready() { _warm_to_plan(); }

// Lists the scenes worth keeping warm for the current day. The result is sorted and free of
// duplicates: `_warm_to_plan` searches it with binary_search, and `_queue_warming` compares it as
// a whole with the warmed list.
std::vector<std::string> IslandNightSpawner::warm_plan() const {
    std::vector<std::string> plan;
    auto add = [&plan](const std::string& scene) {
        if (!scene.empty() && std::find(plan.begin(), plan.end(), scene) == plan.end()) plan.push_back(scene);
    };
    // The kinds today's pool draws (the picker falls back on the plain monster).
    const PoolRow* row = nullptr;
    // Must choose the same row as `pick_monster_scene`, or the warmed scenes would not be the ones
    // drawn.
    for (const PoolRow& p : _pools)
        if (p.from_day <= scaled_day()) row = &p;
    bool any = false;
    if (row != nullptr)
        for (const auto& [kind, weight] : row->weights)
            if (auto it = _scenes.find(kind); weight > 0 && it != _scenes.end()) {
                add(it->second);
                any = true;
            }
    if (!any)
        if (auto it = _scenes.find("normal"); it != _scenes.end()) add(it->second);
    // The bosses tonight can raise: the open (uncleared) milestone's, the one a profile left pending and
    // today's. The next milestone's boss is warmed at the start of its day, ahead of its night.
    if (boss_spawn_interval_days > 0) {
        // The three sources often name the same milestone, which does no harm since `add` drops
        // repeats. A value of 0 means there is no such milestone and is skipped below.
        std::vector<int64_t> milestones = {get_active_boss_milestone(), get_current_boss_milestone()};
        if (PlayerManager* manager = autoload<PlayerManager>())
            milestones.push_back(manager->get_pending_island_boss_milestone());
        for (const int64_t m : milestones)
            if (m > 0) add(boss_scene_for_milestone(m));
    }
    std::sort(plan.begin(), plan.end());
    return plan;
}

std::vector<std::string> IslandNightSpawner::get_warmed_scenes() const {
    std::vector<std::string> out;
    for (const auto& [scene, art] : _warm_art) out.push_back(scene);
    return out;
}

// Does nothing outside the tree, while a warming is already waiting, or when the warmed scenes
// match the plan. Several day changes within one frame lead to a single warming, and since the
// plan is made when that runs, it follows the last day set.
void IslandNightSpawner::_queue_warming() {
    if (!is_inside_tree() || _warm_queued || warm_plan() == get_warmed_scenes()) return;
    SceneTree* tree = get_tree();
    if (tree == nullptr || !tree->is_in_frame()) {
        _warm_to_plan();
        return;
    }
    // A day that turns inside a frame of play warms after that frame's process step.
    _warm_queued = true;
    // The deferred call may run after the spawner is gone, so it holds a weak reference and checks
    // it first.
    WeakRef<IslandNightSpawner> self(this);
    tree->call_deferred([self] {
        if (IslandNightSpawner* s = self.get()) {
            // Cleared before the work, so a later change of day can queue another warming.
            s->_warm_queued = false;
            s->_warm_to_plan();
        }
    });
}

// Works in a fixed order: take out art the plan no longer needs, release it, then warm what is
// missing. Releasing first keeps the old and new day's art from being held together.
void IslandNightSpawner::_warm_to_plan() {
    const std::vector<std::string> plan = warm_plan();
    std::vector<Ref<Texture2D>> dropped;
    for (auto it = _warm_art.begin(); it != _warm_art.end();) {
        if (std::binary_search(plan.begin(), plan.end(), it->first)) {
            ++it;
            continue;
        }
        // The references move to `dropped` before the map entry is erased, so the map itself no
        // longer holds this art when the release looks for other holders.
        dropped.insert(dropped.end(), it->second.begin(), it->second.end());
        it = _warm_art.erase(it);
    }
    // Kept art held twice (a corpse two monsters share) stays, as the release only frees what nothing
    // else holds.
    const bool released = TextureLoader::release(dropped) > 0;
    for (const std::string& scene : plan) {
        auto it = _warm_art.find(scene);
        // After a release the scenes still planned are made again (from the cache), so the warmed list
        // the release cleared knows them.
        if (it != _warm_art.end() && !released) continue;
        std::vector<Ref<Texture2D>> art;
        EnemySceneKit::warm_and_keep(scene, art);
        _warm_art[scene] = std::move(art);
    }
}

// Takes the last part of the path and strips a leading "enemy_": the minotaur's path ends in
// "enemy_boss_minotaur" and gives "boss_minotaur". The shooter cap and the cooldown scaling
// compare this result with "shooter", so a shooter's scene has to be named to match.
std::string IslandNightSpawner::kind_of_scene(const std::string& scene) {
    const size_t slash = scene.find_last_of('/');
    std::string name = slash == std::string::npos ? scene : scene.substr(slash + 1);
    if (name.rfind("enemy_", 0) == 0) name = name.substr(6);
    return name;
}

// ------------------------------------------------------------------------------------------ wiring

void IslandNightSpawner::setup(Node2D* spawn_root, Node* navigation_world, DayNightCycle* cycle) {
    _spawn_root_id = spawn_root ? spawn_root->get_instance_id() : ObjectID();
    // Without a navigation node the spawn root serves to find the navigation map.
    _nav_world_id = navigation_world ? navigation_world->get_instance_id() : _spawn_root_id;
    _cycle_id = cycle ? cycle->get_instance_id() : ObjectID();
    // The flag keeps a repeated setup from connecting twice, which would run `_on_night_started`
    // twice for one nightfall.
    if (cycle != nullptr && !_night_connected) {
        _night_connected = true;
        cycle->night_started.connect([this] { _on_night_started(); }, this);
    }
}

void IslandNightSpawner::set_active(bool on) {
    active = on;
    // With the timer at zero, the first `_process` step after activation tries a spawn at once
    // instead of waiting a full interval.
    _spawn_timer = 0.0;
    if (on) {
        // The ids are copied first because `_stop_burn` erases from `_burn`, which would
        // invalidate the iterator of a loop running over it.
        std::vector<uint64_t> ids;
        for (const auto& [id, t] : _burn) ids.push_back(id);
        for (uint64_t id : ids) _stop_burn(ObjectID(id));
        return;
    }
    // Switching off while it is still night puts burns out and starts none; only a switch-off by
    // day sets the survivors alight.
    if (!_is_day()) {
        std::vector<uint64_t> ids;
        for (const auto& [id, t] : _burn) ids.push_back(id);
        for (uint64_t id : ids) _stop_burn(ObjectID(id));
        return;
    }
    for (const Entry& e : _alive) {
        Enemy* enemy = live<Enemy>(e.id);
        if (enemy == nullptr) continue;
        if (_counts_as_boss(enemy) || !enemy->is_damageable())
            _stop_burn(e.id);
        else
            _start_burn(enemy);
    }
}

void IslandNightSpawner::set_day(int64_t day) {
    current_day = std::max<int64_t>(1, day);
    _queue_warming();
}

// With no cycle, or one that has been freed, it counts as day: monsters may burn and no boss is
// raised.
bool IslandNightSpawner::_is_day() const {
    auto* cycle = live<DayNightCycle>(_cycle_id);
    return cycle == nullptr || !cycle->is_night;
}

// ------------------------------------------------------------------------------------------ rules

int64_t IslandNightSpawner::scaled_day() const {
    // The inner max keeps the upper bound at 1 or more, since std::clamp requires a range that is
    // not reversed. With a limit of 30, day 50 scales like day 30. Boss milestones use the raw
    // `current_day` instead.
    return std::clamp<int64_t>(current_day, 1, std::max(1, max_scale_days));
}

// Day 1 has the plain interval, and each later day takes off a fixed share of it. With 10 seconds
// and 0.05 per day, day 5 gives 10 * (1 - 0.2) = 8 seconds. The minimum catches late days, where
// the product could reach zero or below.
double IslandNightSpawner::scaled_interval() const {
    const double o = double(scaled_day() - 1);
    return std::max(min_spawn_interval_sec, spawn_interval_sec * (1.0 - spawn_rate_scale_per_day * o));
}

double IslandNightSpawner::elite_chance() const {
    const double o = double(scaled_day() - 1);
    return std::clamp(elite_spawn_chance_base + elite_spawn_chance_per_day * o, 0.0, elite_spawn_chance_max);
}

// A weighted draw that depends only on the day, the roll and `shooters_allowed`. With weights
// normal 70 and shooter 30, a roll of 175 leaves 75; the running sum passes it at 100, so the
// shooter is drawn. Without shooters the total is 70 and the same roll leaves 35, a normal one.
std::string IslandNightSpawner::pick_monster_scene(uint32_t roll, bool shooters_allowed) const {
    const int64_t d = scaled_day();
    const PoolRow* row = nullptr;
    for (const PoolRow& p : _pools)
        if (p.from_day <= d) row = &p;
    std::vector<std::pair<std::string, int64_t>> pool;
    if (row != nullptr)
        for (const auto& w : row->weights)
            if (w.second > 0 && (shooters_allowed || w.first != "shooter")) pool.push_back(w);
    // Covers a day with no row and a row whose only usable kind was the shooter. It also keeps the
    // total above zero for the modulo below.
    if (pool.empty()) pool.emplace_back("normal", 100);
    int64_t total = 0;
    for (const auto& w : pool) total += w.second;
    const int64_t r = int64_t(roll % uint32_t(total));
    int64_t running = 0;
    std::string kind = pool.front().first;
    for (const auto& w : pool) {
        running += w.second;
        if (running > r) {
            kind = w.first;
            break;
        }
    }
    auto it = _scenes.find(kind);
    // A kind missing from the monster table gives an empty string, so callers must be ready for a
    // scene that cannot be made.
    return it != _scenes.end() ? it->second : "";
}

// The newest row that has begun wins: with rows from days 10 and 20, milestone 15 takes the row of
// day 10. A milestone before the first row gets the default boss.
std::string IslandNightSpawner::boss_scene_for_milestone(int64_t m) const {
    for (const BossRow& b : _bosses)
        if (m >= b.from_day) return b.scene;
    return boss_scene.empty() ? std::string(MINOTAUR) : boss_scene;
}

// Multiplies the enemy's current damage, coins and health in place, so it must run once per enemy;
// a second call would compound the factors. Day 1 has o = 0, which leaves the linear factors at 1.
// With a health scale of 0.1, day 6 gives 1 + 0.1 * 5 = 1.5 times the health.
void IslandNightSpawner::apply_day_scaling(Enemy* enemy, const std::string& kind) const {
    if (enemy == nullptr) return;
    const int64_t d = scaled_day();
    const double o = double(d - 1);
    enemy->register_base_move_speed();
    const double h = 1.0 + health_scale_per_day * o;
    const double g = EnemyDamageScaling::damage_multiplier(o, damage_scale_per_day, double(damage_late_game_pivot),
                                                           damage_late_game_accel);
    const double s = 1.0 + speed_scale_per_day * o;
    const double k = 1.0 + loot_scale_per_day * o;
    const int64_t max_days = std::max(1, max_scale_days);
    enemy->set_move_speed_mult_cap(EnemyDamageScaling::move_speed_mult_cap(d, max_days));
    enemy->set_absolute_move_speed_cap(round_away(EnemyDamageScaling::move_speed_absolute_cap(d, max_days)));
    enemy->attack_damage = std::max<int64_t>(1, round_away(double(enemy->attack_damage) * g));
    enemy->multiply_move_speed(s);
    enemy->coin_drop_amount = std::max<int64_t>(1, round_away(double(enemy->coin_drop_amount) * k));
    enemy->dungeon_depth = d;
    enemy->special_drop_chance_override = -1.0;
    // Cooldowns shrink to 0.55 of their length at most. At 0.02 per day, day 11 gives 0.8, while
    // day 31 would give 0.4 and is held at 0.55.
    const double c = std::clamp(1.0 - cooldown_scale_per_day * o, 0.55, 1.0);
    // Jumpers and chargers scale their own cooldowns and special speeds through the kind hook; a shooter's
    // attack speed is its seconds between shots.
    if (!enemy->scale_island_cooldowns(c, s) && kind == "shooter")
        enemy->attack_speed = std::max(0.6, enemy->attack_speed * c);
    // The hit area has its own damage value, so it is set again once `attack_damage` has been
    // scaled.
    if (enemy->hit_area != nullptr) enemy->hit_area->damage = enemy->attack_damage;
    if (enemy->navigation_agent != nullptr) enemy->_sync_navigation_agent_speed();
    if (HealthComponent* hc = health_of(enemy)) {
        // Maximum and current health are both set, so the enemy starts full, and the bar is then
        // set up with the same maximum.
        const int64_t max = std::max<int64_t>(1, round_away(double(hc->get_max_health()) * h));
        hc->set_max_health(max);
        hc->set_current_health(max);
        if (enemy->health_bar != nullptr) enemy->health_bar->setup_health_bar(max);
    }
}

// ------------------------------------------------------------------------------------------ positions

bool IslandNightSpawner::_view_half(Vector2& half) const {
    // An override with a negative x counts as not set.
    if (_half_override.x >= 0.0f) {
        half = _half_override;
        return true;
    }
    if (!is_inside_tree()) return false;
    Viewport& vp = Viewport::main();
    Vector2 size = vp.get_visible_rect().size;
    Vector2 zoom{1.0f, 1.0f};
    // A higher zoom shows less of the world: a view 1920 wide at zoom 2 has a half width of 1920 /
    // 2 * 0.5 = 480. A zoom of zero or below is replaced by 1 to keep the division valid.
    if (Camera2D* cam = vp.get_camera()) {
        zoom = cam->get_zoom();
        if (zoom.x <= 0.0f || zoom.y <= 0.0f) zoom = {1.0f, 1.0f};
    }
    half = Vector2(size.x / zoom.x, size.y / zoom.y) * 0.5f;
    return true;
}

// Being outside on one axis is enough. The view is taken as centred on the player: with a half
// size of 480 by 270 and a margin of 64, a point 550 to the side is off screen (over 544), one 500
// to the side is not. With no known view, every point passes.
bool IslandNightSpawner::_offscreen(Vector2 p, Vector2 player, double margin, bool have_half, Vector2 half) const {
    if (!have_half) return true;
    return std::abs(p.x - player.x) > half.x + margin || std::abs(p.y - player.y) > half.y + margin;
}

// Tries random points between `inner` and `outer`, moves each onto the navigation map and takes
// the first that passes. `out` is written only on success, so callers can chain searches with
// looser limits.
bool IslandNightSpawner::_ring_search(Vector2 around, double inner, double outer, double snap, int tries, double margin,
                                      Vector2& out) {
    Node* world = live<Node>(_nav_world_id);
    if (world == nullptr) world = live<Node>(_spawn_root_id);
    if (world == nullptr || !world->is_inside_tree()) return false;
    NavigationServer2D* server = NavigationServer2D::for_node(world);
    Ref<NavigationMap> map = server ? server->find_map(world) : nullptr;
    // A map whose iteration id is still 0 is treated as not ready, and the search fails without
    // using up its tries.
    if (!map || map->get_iteration_id() == 0) return false;
    Vector2 half;
    const bool have_half = _view_half(half);
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    for (int i = 0; i < std::max(1, tries); ++i) {
        const double angle = rng.randf_range(0.0, 2.0 * M_PI);
        const double dist = rng.randf_range(inner, outer);
        const Vector2 candidate = around + Vector2(float(std::cos(angle) * dist), float(std::sin(angle) * dist));
        Vector2 snapped;
        if (!map->get_closest_point(candidate, snapped)) continue;
        // A long snap means the candidate lay far from walkable ground, and the moved point could
        // be well away from the ring.
        if ((snapped - candidate).length() > snap) continue;
        // The test uses the snapped point, since snapping can pull a candidate back into view. A
        // negative margin switches the screen test off and asks only that the point stay at 0.9 of
        // the inner radius or beyond.
        if (margin >= 0.0) {
            if (!_offscreen(snapped, around, margin, have_half, half)) continue;
        } else if ((snapped - around).length() < 0.9 * inner) {
            continue;
        }
        out = snapped;
        return true;
    }
    return false;
}

bool IslandNightSpawner::find_spawn_point(Vector2 around, Vector2& out) {
    Vector2 half;
    const bool have_half = _view_half(half);
    // The shorter half of the view sets the ring, so points above and below come near the screen's
    // edge. With a half size of 480 by 270 and a margin of 64 the ring starts at 334: a point 340
    // below passes, while one 340 to the side is still in view and is rejected.
    const double inner = have_half ? std::min(half.x, half.y) + spawn_offscreen_margin : spawn_radius_min;
    const double outer = have_half ? inner + spawn_offscreen_radius_extra : spawn_radius_max;
    return _ring_search(around, inner, outer, nav_snap_max_distance, spawn_attempts, spawn_offscreen_margin, out) ||
           _ring_search(around, inner, outer, nav_snap_max_distance * 2.0, spawn_attempts, spawn_offscreen_margin, out);
}

// Goes through four searches, each more lenient than the one before: random points, random points
// with twice the snap, fixed directions, and finally a wider ring with half the margin. Only when
// all fail does the caller have to retry later.
bool IslandNightSpawner::find_boss_spawn_point(Vector2 around, Vector2& out) {
    Vector2 half;
    const bool have_half = _view_half(half);
    const double inner = have_half ? std::max(spawn_radius_min, std::min(half.x, half.y) + boss_spawn_offscreen_margin)
                                   : spawn_radius_max;
    const double outer = inner + boss_spawn_radius_max_extra;
    const double snap = boss_nav_snap_max_distance;
    if (_ring_search(around, inner, outer, snap, 2 * spawn_attempts, boss_spawn_offscreen_margin, out)) return true;
    if (_ring_search(around, inner, outer, snap * 2.0, 32, boss_spawn_offscreen_margin, out)) return true;
    // Sixteen fixed directions at the inner radius.
    Node* world = live<Node>(_nav_world_id);
    if (world == nullptr) world = live<Node>(_spawn_root_id);
    if (world != nullptr && world->is_inside_tree())
        if (NavigationServer2D* server = NavigationServer2D::for_node(world))
            if (Ref<NavigationMap> map = server->find_map(world); map && map->get_iteration_id() > 0) {
                bool found = false;
                double best = 0.0;
                for (int i = 0; i < 16; ++i) {
                    const double a = double(i) * 2.0 * M_PI / 16.0;
                    const Vector2 candidate = around + Vector2(float(std::cos(a) * inner), float(std::sin(a) * inner));
                    Vector2 snapped;
                    if (!map->get_closest_point(candidate, snapped)) continue;
                    if ((snapped - candidate).length() > snap * 4.0) continue;
                    const double d = (snapped - around).length();
                    if (d < 0.65 * inner ||
                        !_offscreen(snapped, around, boss_spawn_offscreen_margin * 0.5, have_half, half))
                        continue;
                    // Among the directions that pass, the point closest to the inner radius wins.
                    // With an inner radius of 600, points at 560 and 650 differ by 40 and 50, so
                    // the first is kept.
                    const double diff = std::abs(d - inner);
                    if (!found || diff < best) {
                        found = true;
                        best = diff;
                        out = snapped;
                    }
                }
                if (found) return true;
            }
    // The last ring starts nearer, at 0.7 of the inner radius but not below 260: a radius of 600
    // gives 420, one of 300 gives 260.
    return _ring_search(around, std::max(260.0, 0.7 * inner), outer, snap * 4.0, 48, boss_spawn_offscreen_margin * 0.5,
                        out);
}

// ------------------------------------------------------------------------------------------ the alive list

bool IslandNightSpawner::_counts_as_boss(const Enemy* e) {
    return e->is_in_group(GameGroups::ISLAND_BOSS) || e->is_boss() || e->has_meta(MILESTONE_META);
}

std::vector<Enemy*> IslandNightSpawner::get_alive() const {
    std::vector<Enemy*> out;
    for (const Entry& e : _alive)
        if (Enemy* enemy = live<Enemy>(e.id)) out.push_back(enemy);
    return out;
}

// Bosses enter the list but not the counts, so they never take a place from the ordinary monsters'
// cap. Both counts must change together with `_alive`.
void IslandNightSpawner::_register(Enemy* e, const std::string& kind, bool boss) {
    _alive.push_back({e->get_instance_id(), kind, boss});
    if (boss) return;
    ++_non_boss_count;
    if (kind == "shooter") ++_shooter_count;
}

void IslandNightSpawner::_recount() {
    _non_boss_count = 0;
    _shooter_count = 0;
    for (const Entry& e : _alive) {
        Enemy* enemy = live<Enemy>(e.id);
        if (enemy == nullptr || _counts_as_boss(enemy)) continue;
        ++_non_boss_count;
        if (e.kind == "shooter") ++_shooter_count;
    }
}

// Catches enemies that left without reaching `_on_died`. Their nodes can no longer be asked what
// they were, so the counts are rebuilt from those still alive.
void IslandNightSpawner::_prune() {
    const size_t before = _alive.size();
    std::erase_if(_alive, [](const Entry& e) { return live<Enemy>(e.id) == nullptr; });
    if (_alive.size() != before) _recount();
}

// Takes an id because the enemy may be gone or queued for deletion by now; the entry's stored boss
// flag then decides. The counts drop only when an entry is found, so a second call for the same id
// does not lower them again.
void IslandNightSpawner::_on_died(ObjectID id) {
    Enemy* enemy = live<Enemy>(id);
    auto it = std::find_if(_alive.begin(), _alive.end(), [id](const Entry& e) { return e.id == id; });
    const bool boss = enemy != nullptr ? _counts_as_boss(enemy) : (it != _alive.end() && it->boss);
    if (boss) {
        const int64_t m = enemy != nullptr ? enemy->get_meta(MILESTONE_META, Variant(int64_t(0))).as_int() : 0;
        // The milestone is cleared only if the player damaged the boss; otherwise it stays open
        // and `get_active_boss_milestone` can still return it.
        if (m > 0 && enemy != nullptr && enemy->was_damaged_by_player())
            if (PlayerManager* manager = autoload<PlayerManager>()) manager->mark_island_boss_milestone_cleared(m);
        if (AudioManager* audio = autoload<AudioManager>()) audio->notify_boss_ended();
    }
    if (it != _alive.end()) {
        // Copied because erasing the entry invalidates `it`.
        const std::string kind = it->kind;
        _alive.erase(it);
        if (!boss) {
            _non_boss_count = std::max(0, _non_boss_count - 1);
            if (kind == "shooter") _shooter_count = std::max(0, _shooter_count - 1);
        }
    }
    _stop_burn(id);
}

bool IslandNightSpawner::is_boss_alive() const {
    for (const Entry& e : _alive)
        if (Enemy* enemy = live<Enemy>(e.id); enemy != nullptr && _counts_as_boss(enemy)) return true;
    // Also looks through the spawn root's children, so a boss that is missing from `_alive` still
    // prevents a second one.
    if (auto* root = live<Node>(_spawn_root_id))
        for (Node* child : root->get_children())
            if (auto* enemy = dynamic_cast<Enemy*>(child);
                enemy != nullptr && !enemy->is_queued_for_deletion() && _counts_as_boss(enemy))
                return true;
    return false;
}

// ------------------------------------------------------------------------------------------ night

Node2D* IslandNightSpawner::_player() {
    if (auto* p = live<Node2D>(_player_id)) return p;
    Node2D* player = nullptr;
    if (PlayerManager* manager = autoload<PlayerManager>()) player = dynamic_cast<Node2D*>(manager->get_player());
    if (player == nullptr)
        if (SceneTree* tree = get_tree())
            player = dynamic_cast<Node2D*>(tree->get_first_node_in_group(GameGroups::PLAYER));
    _player_id = player ? player->get_instance_id() : ObjectID();
    return player;
}

void IslandNightSpawner::_process(double delta) {
    if (!active) {
        _day_acc += delta;
        if (_day_acc >= DAY_BURN_STEP_SEC) {
            // The whole accumulated time is passed on, not the nominal step, so burning keeps pace
            // with real time at uneven frame rates.
            const double step = _day_acc;
            _day_acc = 0.0;
            _prune();
            _work_burn(step);
        }
        return;
    }
    _prune_acc += delta;
    if (_prune_acc >= PRUNE_INTERVAL_SEC) {
        _prune_acc = 0.0;
        _prune();
    }
    _spawn_timer -= delta;
    if (_spawn_timer > 0.0) return;
    // The timer restarts before the cap check and the attempt, so a full island or a failed spawn
    // waits a whole interval instead of trying again each frame.
    _spawn_timer = scaled_interval();
    if (_non_boss_count >= std::max(1, max_alive_enemies)) return;
    spawn_one();
}

// Returns false when the cap is reached, the player or root is missing, no point is found, or the
// scene is not an enemy. The new node belongs to `made` until `add_child`, so an early return
// frees it.
bool IslandNightSpawner::spawn_one() {
    if (_non_boss_count >= std::max(1, max_alive_enemies)) return false;
    Node2D* player = _player();
    auto* root = live<Node2D>(_spawn_root_id);
    if (player == nullptr || root == nullptr) return false;
    Vector2 point;
    if (!find_spawn_point(player->get_global_position(), point)) return false;
    const bool shooters = _shooter_count < max_alive_shooters;
    const std::string scene = pick_monster_scene(RandomNumberGenerator::global().randi(), shooters);
    std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
    auto* enemy = dynamic_cast<Enemy*>(made.get());
    if (enemy == nullptr) return false;
    const std::string kind = kind_of_scene(scene);
    enemy->set_position(point);
    enemy->set_y_sort_enabled(true);
    int elites = 0;
    for (const Entry& e : _alive)
        if (Enemy* other = live<Enemy>(e.id); other != nullptr && other->is_elite()) ++elites;
    // The chance is rolled only while there is room for another elite.
    const bool elite = elites < elite_max_alive && RandomNumberGenerator::global().randf() <= elite_chance();
    // The signal handler captures the id rather than the pointer, so it stays valid to call when
    // the enemy no longer exists.
    const ObjectID id = enemy->get_instance_id();
    if (HealthComponent* hc = dynamic_cast<HealthComponent*>(enemy->find_child("HealthComponent", false)))
        hc->died.connect([this, id] { _on_died(id); }, this);
    root->add_child(std::move(made));
    // Day scaling comes before the elite step, so the elite multipliers meet values already raised
    // for the day.
    apply_day_scaling(enemy, kind);
    if (elite)
        enemy->apply_as_elite(elite_health_multiplier, elite_damage_multiplier, elite_speed_multiplier,
                              elite_loot_bonus, elite_visual_scale);
    _register(enemy, kind, _counts_as_boss(enemy));
    return true;
}

// ------------------------------------------------------------------------------------------ bosses

int64_t IslandNightSpawner::get_current_boss_milestone() const {
    if (boss_spawn_interval_days <= 0) return 0;
    // With an interval of 5, day 10 gives 10 and day 12 gives 0, meaning no milestone today.
    return current_day % boss_spawn_interval_days == 0 ? current_day : 0;
}

// Walks back from the latest milestone reached to the newest uncleared one. With an interval of 5
// on day 17 it starts at 15, and goes on to 10 if 15 is cleared. Before the first milestone the
// start is 0 and the loop does not run.
int64_t IslandNightSpawner::get_active_boss_milestone() const {
    if (boss_spawn_interval_days <= 0) return 0;
    PlayerManager* manager = autoload<PlayerManager>();
    for (int64_t m = current_day - current_day % boss_spawn_interval_days; m >= 1; m -= boss_spawn_interval_days)
        if (manager == nullptr || !manager->is_island_boss_milestone_cleared(m)) return m;
    return 0;
}

void IslandNightSpawner::_on_night_started() {
    const int64_t m = get_current_boss_milestone();
    PlayerManager* manager = autoload<PlayerManager>();
    if (m <= 0 || (manager != nullptr && manager->is_island_boss_milestone_cleared(m))) return;
    reset_boss_spawn_retries();
    // Recorded before the attempt, so the milestone stays pending even when no boss can be placed
    // tonight.
    if (manager != nullptr) manager->set_pending_island_boss_milestone(m);
    try_spawn_boss_for_milestone(m);
}

void IslandNightSpawner::try_spawn_boss_for_milestone(int64_t m) {
    if (m <= 0 || _is_day() || boss_spawn_interval_days <= 0) return;
    PlayerManager* manager = autoload<PlayerManager>();
    if (manager != nullptr && manager->is_island_boss_milestone_cleared(m)) return;
    if (is_boss_alive()) return;
    _raise_boss(m);
}

void IslandNightSpawner::_raise_boss(int64_t m) {
    SceneTree* tree = get_tree();
    auto* player = tree ? dynamic_cast<Node2D*>(tree->get_first_node_in_group(GameGroups::PLAYER)) : nullptr;
    auto* root = live<Node2D>(_spawn_root_id);
    if (player == nullptr || root == nullptr) {
        _schedule_retry(m, true);
        return;
    }
    Vector2 point;
    if (!find_boss_spawn_point(player->get_global_position(), point)) {
        _schedule_retry(m, true);
        return;
    }
    // Placed after the point is found and before the scene is made: a scene that is not an enemy
    // ends in an error and is not retried.
    reset_boss_spawn_retries();
    const std::string scene = boss_scene_for_milestone(m);
    std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
    auto* boss = dynamic_cast<Enemy*>(made.get());
    if (boss == nullptr) {
        push_error("IslandNightSpawner: the boss of island boss milestone " + std::to_string(m) +
                   " is not an enemy: " + scene);
        return;
    }
    boss->set_y_sort_enabled(true);
    // The boss marks and the milestone are set before the node enters the tree, so
    // `_counts_as_boss` holds from its first moment there. `_on_died` later reads the milestone
    // back from this meta value.
    boss->set_is_boss(true);
    boss->add_to_group(GameGroups::ISLAND_BOSS);
    boss->set_meta(MILESTONE_META, Variant(m));
    const ObjectID id = boss->get_instance_id();
    if (HealthComponent* hc = dynamic_cast<HealthComponent*>(boss->find_child("HealthComponent", false)))
        hc->died.connect([this, id] { _on_died(id); }, this);
    root->add_child(std::move(made));
    boss->set_global_position(point);
    // Bosses scale by their milestone, not by `scaled_day`, so the limit on scaling days does not
    // apply to this depth.
    const int64_t depth = std::max<int64_t>(1, m);
    if (!boss->apply_dungeon_depth_scaling(depth, boss_loot_bonus_per_day))
        push_warning("Island boss scene has no apply_dungeon_depth_scaling(): " + scene);
    boss->dungeon_depth = depth;
    if (boss->navigation_agent != nullptr) boss->_sync_navigation_agent_speed();
    _register(boss, kind_of_scene(scene), true);
    _stop_burn(id);
    if (PlayerManager* manager = autoload<PlayerManager>()) manager->set_pending_island_boss_milestone(m);
    if (AudioManager* audio = autoload<AudioManager>()) audio->notify_boss_started();
    boss->prepare_island_boss_navigation();
}

void IslandNightSpawner::reset_boss_spawn_retries() {
    _retry_milestone = 0;
    _retry_count = 0;
}

// Counted tries stop at MAX_BOSS_RETRIES; waiting for night is uncounted and does not use them up.
// The timer can outlive the spawner, hence the weak reference.
void IslandNightSpawner::_schedule_retry(int64_t m, bool counted) {
    if (m <= 0 || _retry_count >= MAX_BOSS_RETRIES) return;
    _retry_milestone = m;
    if (counted) ++_retry_count;
    SceneTree* tree = get_tree();
    if (tree == nullptr) return;
    WeakRef<IslandNightSpawner> self(this);
    tree->create_timer(BOSS_RETRY_SEC, true)->timeout.connect([self] {
        if (IslandNightSpawner* s = self.get()) s->_on_retry();
    });
}

void IslandNightSpawner::_on_retry() {
    if (!is_inside_tree()) return;
    const int64_t m = _retry_milestone;
    // A reset sets the milestone to 0, which turns timers still running into no-ops.
    if (m == 0) return;
    if (_is_day()) {
        _schedule_retry(m, false);
        return;
    }
    PlayerManager* manager = autoload<PlayerManager>();
    if ((manager != nullptr && manager->is_island_boss_milestone_cleared(m)) || is_boss_alive()) {
        reset_boss_spawn_retries();
        return;
    }
    try_spawn_boss_for_milestone(m);
}

void IslandNightSpawner::reset_uncleared_boss_encounters() {
    PlayerManager* manager = autoload<PlayerManager>();
    // Runs backwards so that erasing an entry does not shift those still to be visited. Cleared
    // milestones and bosses without one are left alone.
    for (int i = int(_alive.size()) - 1; i >= 0; --i) {
        Enemy* enemy = live<Enemy>(_alive[size_t(i)].id);
        if (enemy == nullptr || !enemy->is_boss()) continue;
        const int64_t m = enemy->get_meta(MILESTONE_META, Variant(int64_t(0))).as_int();
        if (m <= 0 || (manager != nullptr && manager->is_island_boss_milestone_cleared(m))) continue;
        // Has to come before `queue_free`: once the enemy is queued, `live` returns null and
        // `_stop_burn` would no longer remove the effect.
        _stop_burn(enemy->get_instance_id());
        enemy->queue_free();
        _alive.erase(_alive.begin() + i);
        // A discarded boss ends its music like a death, so the boss track never outlives it.
        if (AudioManager* audio = autoload<AudioManager>()) audio->notify_boss_ended();
    }
}

// ------------------------------------------------------------------------------------------ day burn

bool IslandNightSpawner::_can_burn(const Enemy* e) const {
    return _is_day() && e != nullptr && !_counts_as_boss(e) && e->is_damageable();
}

bool IslandNightSpawner::is_burning(const Enemy* enemy) const {
    return enemy != nullptr && _burn.count(enemy->get_instance_id().value) != 0;
}

void IslandNightSpawner::_start_burn(Enemy* e) {
    if (!_can_burn(e)) return;
    // `emplace` leaves an existing entry as it is, so an enemy already burning keeps the time it
    // has built up.
    _burn.emplace(e->get_instance_id().value, 0.0);
    BurnDebuffVfx::attach(e, BurnDebuffVfx::DAY_NAME);
}

void IslandNightSpawner::_stop_burn(ObjectID id) {
    _burn.erase(id.value);
    if (Enemy* e = live<Enemy>(id)) BurnDebuffVfx::remove(e, BurnDebuffVfx::DAY_NAME);
}

// Runs over a copy of the ids because damage can kill an enemy, and `_on_died` then erases its
// entry from `_burn`.
void IslandNightSpawner::_work_burn(double step) {
    if (!_is_day() || _burn.empty()) return;
    // The floor keeps the tick above zero; otherwise the loop below would never use up `elapsed`.
    const double tick = std::max(0.01, day_burn_tick_sec);
    std::vector<uint64_t> ids;
    ids.reserve(_burn.size());
    for (const auto& [id, t] : _burn) ids.push_back(id);
    for (uint64_t raw : ids) {
        const ObjectID id(raw);
        Enemy* e = live<Enemy>(id);
        if (e == nullptr) {
            _burn.erase(raw);
            continue;
        }
        if (!_can_burn(e)) {
            _stop_burn(id);
            continue;
        }
        // Time left over carries to the next step: with a tick of 1 second, 0.7 stored plus a step
        // of 0.5 gives 1.2, so one hit lands and 0.2 remains.
        double elapsed = _burn[raw] + step;
        while (elapsed >= tick && live<Enemy>(id) != nullptr && e->is_damageable()) {
            HealthComponent* hc = health_of(e);
            // The damage is a share of maximum health, rounded up and at least 1: 55 health at a
            // ratio of 0.1 gives 5.5, so 6 per tick.
            const int64_t dmg =
                std::max<int64_t>(1, int64_t(std::ceil(double(hc ? hc->get_max_health() : 1) * day_burn_damage_ratio)));
            e->take_damage(dmg, false);
            elapsed -= tick;
        }
        // The enemy is checked again before its time is stored, because indexing `_burn` would
        // bring back an entry that its death had just removed.
        if (live<Enemy>(id) != nullptr && _can_burn(e))
            _burn[raw] = elapsed;
        else
            _stop_burn(id);
    }
}
