/*
 * Assembles the level's node tree in the constructor, then brings it to life in `start_level`,
 * which finds or makes the player, listens for deaths and defers the world build to
 * `regenerate_world`. That method starts the streamer first and passes its seed to the camp and
 * chest spawners, which depend on it. Deaths arrive through the game events signal and raise
 * `_kills`, which from time to time leads to `try_spawn_cumulative_boss`. The boss methods share
 * the streamer for cell arithmetic, the camp spawner for tiers and the culler for the limit.
 */
#include "src/scenes/levels/other_world_scenes/other_world_level.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/time.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/other_world_enemy_util.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/levels/other_world_scenes/infinite_other_world_streamer.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_camp.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_camp_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_tileset_factory.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_treasure_chest_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/world_enemy_culler.hpp"

QM_REGISTER_SCENE(OtherWorldLevel::SCENE_PATH, OtherWorldLevel)

namespace {
// Adds a T under `parent` and names it at once, because later lookups such as "YSort/Player" go by
// name. The parent owns the node; the pointer returned is only a view of it.
template <class T>
T* named(Node* parent, const char* name) {
    auto* n = parent->make_child<T>();
    n->set_name(name);
    return n;
}
} // namespace

OtherWorldLevel::OtherWorldLevel() {
    set_name("OtherWorld");
    _ground = named<TileMapLayer>(this, "Ground");
    // The z indices stack the flat layers: ground at -12, lava at -11, decoration at -10, then
    // corpses at -5, so a corpse is drawn over the floor it lies on.
    _ground->set_z_index(-12);
    _ground->set_tile_set(OtherWorldTilesetFactory::build_ground_tileset());
    _lava = named<TileMapLayer>(this, "Lava");
    _lava->set_z_index(-11);
    // The lava layer can use the ground set because `ensure_runtime_collision` adds the lava
    // source to that same set.
    _lava->set_tile_set(OtherWorldTilesetFactory::build_ground_tileset());
    _deco = named<TileMapLayer>(this, "Deco");
    _deco->set_z_index(-10);
    _deco->set_tile_set(OtherWorldTilesetFactory::build_deco_tileset());
    auto* nav = named<TileMapLayer>(this, "NavigationLayer");
    nav->set_tile_set(OtherWorldTilesetFactory::build_navigation_tileset());
    _tint = named<CanvasModulate>(this, "CanvasModulate");
    named<Node2D>(this, "CorpseLayer")->set_z_index(-5);
    auto* ysort = named<Node2D>(this, "YSort");
    ysort->set_y_sort_enabled(true);
    named<Node2D>(ysort, "Enemies")->set_y_sort_enabled(true);
    _props_root = named<Node2D>(ysort, "Props");
    _props_root->set_y_sort_enabled(true);
    _camps_root = named<Node2D>(this, "Camps");
    // These four helpers belong to the tree once added; the members are plain pointers and must
    // not be deleted here.
    _streamer = add_child(std::make_unique<InfiniteOtherWorldStreamer>());
    _camps = add_child(std::make_unique<OtherWorldCampSpawner>());
    _chests = add_child(std::make_unique<OtherWorldTreasureChestSpawner>());
    _culler = add_child(std::make_unique<OtherWorldEnemyCuller>());
    _hud = named<CanvasLayer>(this, "OtherWorldHud");
    _hud->set_layer(1);
    _title = named<Label>(_hud, "TitleLabel");
    _title->set_anchors_and_offsets_preset(Control::PRESET_CENTER_TOP);
    _title->set_offset(Control::SIDE_TOP, 4.0f);
    _title->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _title->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    _title->set_meta("i18n_src", std::string());
    GameTheme::apply(_title);
    _title->set_theme_type_variation(GameTheme::TITLE_LABEL);
    _title->add_theme_font_size_override("font_size", 10);
    _title->add_theme_constant_override("outline_size", 2);
    _title->add_theme_color_override("font_outline_color", Color(0, 0, 0, 0.85f));
    // Comes last, when the named children exist. `start_level` calls it again, since it may have
    // added a player by then.
    adopt_common_nodes();
}

void OtherWorldLevel::_enter_tree() {
    Level::_enter_tree();
    if (NavigationServer2D* server = NavigationServer2D::for_node(this)) server->map_for_world(this);
}

// `start_level` asks for this before it has called the streamer's `setup` or `begin`, so the
// answer must not depend on a built world. Without a streamer it is the origin.
Vector2 OtherWorldLevel::get_player_spawn_position() const {
    return _streamer != nullptr ? _streamer->get_spawn_center_world_pos() : Vector2{};
}

// Tries three sources in turn: the player the base class knows, a node named "Player" under
// "YSort", then the first node of the player group. The last lets a player that lives outside this
// level be found; outside a tree it is skipped and the result is null.
Node2D* OtherWorldLevel::_resolve_player() const {
    if (PlayerBody* p = get_player()) return p;
    if (auto* named_player = as_node_2d(get_node_or_null("YSort/Player"))) return named_player;
    SceneTree* tree = get_tree();
    return tree ? as_node_2d(tree->get_first_node_in_group(GameGroups::PLAYER)) : nullptr;
}

void OtherWorldLevel::start_level() {
    // A player is made only if the flag allows it, the y-sort root exists, no direct child of it
    // is called "Player" and the player scene is registered.
    if (create_player_when_missing && _y_sort != nullptr && _y_sort->find_child("Player", false) == nullptr &&
        SceneRegistry::has(PLAYER_SCENE)) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(PLAYER_SCENE);
        made->set_name("Player");
        // Placed before it joins the tree, so code that runs on entering sees the spawn position
        // and not the origin.
        if (auto* p = as_node_2d(made.get())) p->set_position(get_player_spawn_position());
        _y_sort->add_child(std::move(made));
    }
    adopt_common_nodes();
    // When adoption gave no player, the node named "Player" is remembered by its instance id,
    // whatever its class.
    if (get_player() == nullptr)
        if (auto* p = dynamic_cast<Node*>(get_node_or_null("YSort/Player"))) _player_id = p->get_instance_id();
    publish_corpse_layer();
    // The check keeps a second start from connecting twice, which would count each death double.
    if (!_kill_connection.is_connected())
        if (auto* events = autoload<GameEvents>())
            _kill_connection = events->enemy_died.connect([this](Node* enemy) { _on_enemy_died(enemy); }, this);
    // Seeded from the clock, so the boss picks do not follow the world seed. A fixed seed from
    // `set_boss_rng_seed` has to be given after this point, or it is overwritten.
    _boss_rng.set_seed(uint64_t(Time::get_ticks_usec()) ^ 0x9e3779b97f4a7c15ull);
    if (auto* nav = get_navigation_layer()) nav->set_visible(false);
    if (_tint != nullptr) {
        _tint->set_color(OTHER_WORLD_MODULATE);
        _tint->set_visible(true);
    }
    if (_title != nullptr) _title->set_text(LocaleManager::tr(TITLE));
    // The level may be freed before the deferred call runs, so the lambda holds a weak reference
    // and gives up when it is empty.
    WeakRef<OtherWorldLevel> self(this);
    if (SceneTree* tree = get_tree())
        tree->call_deferred([self] {
            OtherWorldLevel* l = self.get();
            if (l == nullptr) return;
            if (l->build_world_on_start) l->regenerate_world();
            l->_light_player();
        });
}

// Does nothing when the node found is not a `PlayerBody`, which a lookup by name or group cannot
// promise. The light scale is set only on a `Player`.
void OtherWorldLevel::_light_player() {
    Node2D* node = _resolve_player();
    auto* body = dynamic_cast<PlayerBody*>(node);
    if (body == nullptr) return;
    body->enable_point_light(true);
    if (auto* player = dynamic_cast<Player*>(body)) player->set_level_point_light_scale_mult(OTHER_WORLD_LIGHT_SCALE);
}

// The seed is chosen in order: a nonzero override, the level's own `generation_seed`, else
// whatever the streamer already holds. With `generation_seed` 7, an override of 5 builds on 5 and
// a later call without one returns to 7; with `generation_seed` 0 that later call stays on 5. Zero
// means "not given", so it cannot be asked for as an override. The kill count starts again from 0.
void OtherWorldLevel::regenerate_world(int64_t seed_override) {
    if (_streamer == nullptr) return;
    _kills = 0;
    // The spawners stop before the streamer is set up anew and start again only after its `begin`.
    if (_chests != nullptr) _chests->shutdown();
    if (_camps != nullptr) _camps->shutdown();
    if (seed_override != 0)
        _streamer->generation_seed = seed_override;
    else if (generation_seed != 0)
        _streamer->generation_seed = generation_seed;
    Node2D* player = _resolve_player();
    _streamer->setup(_ground, _deco, get_navigation_layer(), get_y_sort(), player, _lava);
    _streamer->begin();
    // Read back from the streamer after `begin`, so camps and chests work from the seed the world
    // really has.
    const int64_t seed = _streamer->get_world_seed();
    if (_camps != nullptr) {
        _camps->setup(_streamer, _camps_root, get_enemies_root(), get_navigation_layer(), seed);
        // Chunks that `begin` has already loaded came before this `setup`, so they are gone
        // through here; the chests below do the same.
        _camps->scan_loaded_chunks();
    }
    if (_culler != nullptr) _culler->setup(get_enemies_root(), player);
    if (_chests != nullptr) {
        _chests->setup(_streamer, _props_root, get_navigation_layer(), seed);
        _chests->scan_loaded_chunks();
    }
    // Lights the player also after a rebuild that was called directly and did not pass through
    // `start_level`.
    WeakRef<OtherWorldLevel> self(this);
    if (SceneTree* tree = get_tree())
        tree->call_deferred([self] {
            if (OtherWorldLevel* l = self.get()) l->_light_player();
        });
}

int64_t OtherWorldLevel::get_world_generation_seed() const {
    return _streamer != nullptr ? _streamer->get_world_seed() : generation_seed;
}

// Bosses and enemies that are not direct children of the enemies root do not count. The count
// rises before the test, so the first try falls on kill 80; if it is refused, the next comes at
// kill 160.
void OtherWorldLevel::_on_enemy_died(Node* node) {
    auto* enemy = dynamic_cast<Enemy*>(node);
    if (enemy == nullptr || enemy->is_boss() || enemy->get_parent() != get_enemies_root()) return;
    ++_kills;
    if (_kills % KILLS_PER_CUMULATIVE_BOSS == 0) try_spawn_cumulative_boss();
}

// Turns the player's cell into a distance from the world's centre, and that into a tier by the
// camp spawner's stride and cap. Tier 0 is used when there is no camp spawner, and also when the
// player, streamer or ground is missing.
int64_t OtherWorldLevel::cumulative_boss_depth() const {
    Node2D* player = _resolve_player();
    if (_streamer == nullptr || _ground == nullptr || player == nullptr) return OtherWorldEnemyUtil::effective_depth(0);
    const Vector2i cell = _streamer->global_to_cell(player->get_global_position());
    const double d = _streamer->distance_from_center(cell);
    const int64_t tier = _camps != nullptr ? OtherWorldEnemyUtil::tier_from_distance(d, _camps->used_tier_stride(),
                                                                                     _camps->used_max_tier())
                                           : 0;
    return OtherWorldEnemyUtil::effective_depth(tier);
}

// Searches square rings of cells outward from the player and stops at the first ring that has
// land. Within a ring the cell whose straight distance is nearest 4 wins. Ring 2 holds distances
// from 2.0 to about 2.83, so with land all round its corners win, and the first one visited, (-2,
// -2), is taken.
Vector2 OtherWorldLevel::cumulative_boss_position() const {
    Node2D* player = _resolve_player();
    if (player == nullptr) return {};
    const Vector2 fallback = player->get_global_position();
    if (_streamer == nullptr || _ground == nullptr) return fallback;
    const Vector2i pc = _streamer->global_to_cell(fallback);
    for (int r = 2; r <= 12; ++r) {
        bool found = false;
        Vector2i best;
        double best_gap = 0.0;
        for (int dx = -r; dx <= r; ++dx)
            for (int dy = -r; dy <= r; ++dy) {
                // Keeps only the rim of the square, since the inner cells were tried in earlier
                // rings.
                if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                const Vector2i c{pc.x + dx, pc.y + dy};
                if (!_streamer->is_land_for_camp(c, 2)) continue;
                const double gap = std::abs(std::sqrt(double(dx * dx + dy * dy)) - 4.0);
                // The strict comparison leaves a tie with the cell visited first, which makes the
                // result repeatable.
                if (!found || gap < best_gap) {
                    found = true;
                    best = c;
                    best_gap = gap;
                }
            }
        if (found) return _streamer->cell_to_global(best);
    }
    // Reached when rings 2 to 12 have no suitable land: a point on the navigation map is tried
    // next, and the player's own position is the last resort.
    if (TileMapLayer* nav = get_navigation_layer(); nav != nullptr && nav->is_inside_tree())
        if (NavigationServer2D* server = NavigationServer2D::for_node(nav))
            if (Ref<NavigationMap> map = server->find_map(nav)) {
                Vector2 snapped;
                if (map->get_closest_point(fallback, snapped, 160.0f)) return snapped;
            }
    return fallback;
}

// Each refusal returns before the boss type is registered, so a failed try leaves no type marked
// as active. A node made but unfit is freed with `made`.
Enemy* OtherWorldLevel::try_spawn_cumulative_boss() {
    Node2D* root = get_enemies_root();
    if (root == nullptr || _resolve_player() == nullptr) return nullptr;
    if (_culler != nullptr) {
        // Bosses queued for deletion are still children until they are freed, so they are left
        // out. Without a culler there is no limit.
        int bosses = 0;
        for (Node* child : root->get_children())
            if (auto* e = dynamic_cast<Enemy*>(child); e != nullptr && !e->is_queued_for_deletion() && e->is_boss())
                ++bosses;
        if (bosses >= _culler->max_boss_enemies) return nullptr;
    }
    const int64_t depth = cumulative_boss_depth();
    const OtherWorldEnemyUtil::BossPick pick = OtherWorldEnemyUtil::pick_boss_type(depth, _boss_rng);
    if (pick.empty() || pick.scene.empty()) return nullptr;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(pick.scene);
    auto* boss = dynamic_cast<Enemy*>(made.get());
    if (boss == nullptr) return nullptr;
    const Vector2 at = cumulative_boss_position();
    OtherWorldEnemyUtil::apply_boss_scaling(boss, depth);
    boss->set_meta(OtherWorldCamp::BOSS_TYPE_META, Variant(pick.type_id));
    OtherWorldEnemyUtil::register_active_boss(pick.type_id);
    const std::string type = pick.type_id;
    WeakRef<Enemy> weak(boss);
    // The meta entry doubles as the mark that the type is still registered: the first exit removes
    // it, and a later one finds nothing to release. The lambda keeps its own copy of the type and
    // a weak reference, so it needs neither `pick` nor the level.
    boss->tree_exiting.connect(
        [type, weak] {
            // Released once: a culled or dead boss leaves the tree once.
            if (Enemy* e = weak.get(); e != nullptr && e->has_meta(OtherWorldCamp::BOSS_TYPE_META)) {
                e->remove_meta(OtherWorldCamp::BOSS_TYPE_META);
                OtherWorldEnemyUtil::unregister_active_boss(type);
            }
        },
        nullptr);
    // Depth and scaling are set before the boss joins the tree, the global position after, because
    // that one is relative to its parents.
    boss->dungeon_depth = depth;
    root->add_child(std::move(made));
    boss->set_global_position(at);
    return boss;
}

// The spawners were set up with a pointer to the streamer, so they are shut down before it.
void OtherWorldLevel::shutdown_streamers() {
    if (_chests != nullptr) _chests->shutdown();
    if (_camps != nullptr) _camps->shutdown();
    if (_streamer != nullptr) _streamer->shutdown();
}

void OtherWorldLevel::_exit_tree() {
    _kill_connection.disconnect();
    if (_chests != nullptr) _chests->shutdown();
    if (_camps != nullptr) _camps->shutdown();
    Node* node = get_player();
    if (node == nullptr && get_tree() != nullptr) node = get_tree()->get_first_node_in_group(GameGroups::PLAYER);
    // A player found through the group can outlive this level, so its light scale goes back to
    // 1.0. `OTHER_WORLD_LIGHT_SCALE` is 1.0 too, so this shows only once that constant is changed.
    if (auto* player = dynamic_cast<Player*>(node)) player->set_level_point_light_scale_mult(1.0);
    Level::_exit_tree();
}
