/*
 * Turns a drawn text map into a playable sky island and runs its gate, void fall and bosses. The
 * constructor builds the node tree and lays the tiles; start_level then defers regenerate_world,
 * which seeds the provider, has the spawners place camps and chests, and defers the gate set-up
 * that puts the player in place. _world_ready holds the per-frame fall test back until that last
 * step, and _returning silences it once the trip home is announced. Enemy deaths arriving through
 * GameEvents are counted and at intervals bring in a boss. Deferred calls and dialog callbacks
 * hold the level weakly, since it may be gone when they run.
 */
#include "src/scenes/levels/heaven_scenes/heaven_level.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/other_world_enemy_util.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_deco.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_gate.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_invasion.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_map_provider.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_parallax_bg.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_statue.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_tileset_factory.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_camp_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_treasure_chest_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/world_enemy_culler.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

QM_REGISTER_SCENE(HeavenLevel::SCENE_PATH, HeavenLevel)

namespace {
constexpr const char* PILLAR_TEXTURE = "res://assets/Props/heaven/heaven_pillar";
// The drawn map's tiles in the packaged heaven tile set: cloud land, marble and tufts in source 0, the
// void cloud in source 3.
constexpr Vector2i CLOUD{0, 0}, MARBLE{1, 0}, VOID_CLOUD{2, 0}, TUFT{3, 0};
// The point itself and eight neighbours up to 8 px, half a tile, away on each axis. One hit is
// enough to stand, so a player falls only when all nine miss. has_ground_at and _fit_gate_bar
// share the table; if they used different offsets, the bar would no longer match where the player
// can walk.
constexpr Vector2 VOID_FALL_GROUND_SAMPLE_OFFSETS[] = {{0, 0}, {0, 8},  {8, 0},  {-8, 0}, {0, -8},
                                                       {8, 8}, {-8, 8}, {8, -8}, {-8, -8}};
constexpr float BAR_WIDTH_HALF = HeavenGate::BAR_WIDTH * 0.5f;
// Made as empty nodes so that _build_map can find them by name and move them to the map's markers.
// The gate and the statue are not listed because they are created after the map is read.
constexpr const char* MARKERS[] = {"AscendSpawn", "HeavenSpawn", "EnemySpawn1", "EnemySpawn2", "Mage", "Craftsman"};

template <class T>
T* named(Node* parent, const char* name) {
    auto* n = parent->make_child<T>();
    n->set_name(name);
    return n;
}

// Half a 16 px tile in from the cell's corner, in the level's own coordinates.
Vector2 cell_centre(Vector2i cell) { return HeavenMapProvider::cell_corner(cell) + Vector2(8, 8); }
} // namespace

HeavenLevel::HeavenLevel() {
    set_name("HeavenScenes");
    add_child(std::make_unique<HeavenParallaxBg>());
    _ground = named<TileMapLayer>(this, "Ground");
    _ground->set_tile_set(HeavenTilesetFactory::build_ground_tileset());
    _ground->set_z_index(-10);
    _water = named<TileMapLayer>(this, "Water");
    _water->set_z_index(-9);
    _deco = named<TileMapLayer>(this, "Deco");
    _deco->set_tile_set(HeavenTilesetFactory::build_deco_tileset());
    _deco->set_z_index(-8);
    named<TileMapLayer>(this, "NavigationLayer")->set_tile_set(HeavenTilesetFactory::build_navigation_tileset());
    named<CanvasModulate>(this, "CanvasModulate");
    named<Node2D>(this, "CorpseLayer")->set_z_index(-5);
    _provider = add_child(std::make_unique<HeavenMapProvider>());
    add_child(std::make_unique<OtherWorldCampSpawner>())->set_name(CAMP_SPAWNER);
    add_child(std::make_unique<OtherWorldTreasureChestSpawner>())->set_name(CHEST_SPAWNER);
    add_child(std::make_unique<OtherWorldEnemyCuller>()); // "EnemyCuller"
    // Finds the spawners by name among the children, so it has to follow the lines that add and
    // name them.
    _tune_world_pieces();
    auto* ysort = named<Node2D>(this, "YSort");
    ysort->set_y_sort_enabled(true);
    ysort->add_to_group(GameGroups::YSORT);
    named<Node2D>(ysort, "Enemies")->set_y_sort_enabled(true);
    _camps = named<Node2D>(ysort, "Camps");
    _camps->set_y_sort_enabled(true);
    _props = named<Node2D>(ysort, "Props");
    _props->set_y_sort_enabled(true);
    for (const char* marker : MARKERS) named<Node2D>(ysort, marker);
    auto* title_layer = named<CanvasLayer>(this, "TitleLayer");
    title_layer->set_layer(1);
    _title = named<Label>(title_layer, "TitleLabel");
    GameTheme::apply(_title);
    _title->set_theme_type_variation(GameTheme::TITLE_LABEL);
    _title->set_anchors_and_offsets_preset(Control::PRESET_CENTER_TOP);
    _title->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _title->set_offset(Control::SIDE_TOP, 4.0f);
    _title->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    // The layers and marker nodes must exist by now, because the map fills the former and moves
    // the latter. What follows depends on its result: the gate, the statue and the characters take
    // their places from the recorded marker cells.
    _build_map();
    // The gate and the statue stand in the sorted layer at their markers.
    auto* gate = ysort->add_child(std::make_unique<HeavenGate>());
    gate->set_position(_marker_position("HeavenGate"));
    // Needs both the gate's position and the finished ground layer, since it measures the ground
    // on either side of the gate.
    _fit_gate_bar(gate);
    _gate = WeakRef<HeavenGate>(gate);
    ysort->add_child(std::make_unique<HeavenStatue>())->set_position(_marker_position("HeavenStatue"));
    add_child(std::make_unique<HeavenInvasion>());
    // Marble pillars at the plaza's corners.
    const Ref<Texture2D> pillar = TextureLoader::load(PILLAR_TEXTURE);
    for (Vector2i cell : {Vector2i(25, 11), Vector2i(39, 11), Vector2i(25, 23), Vector2i(39, 23)}) {
        auto* deco = _props->add_child(std::make_unique<HeavenDeco>());
        deco->setup(pillar, Rect2(0, 0, 16, 32), cell);
        // The extra 8 px moves the origin from the cell's centre to the middle of its bottom edge,
        // so the pillar is depth-sorted by its foot.
        deco->set_position(cell_centre(cell) + Vector2(0, 8));
    }
    // The heaven realm's two characters, where their scenes exist.
    for (const auto& [marker, scene] : {std::pair<const char*, const char*>{"Mage", MAGE_SCENE},
                                        std::pair<const char*, const char*>{"Craftsman", CRAFTSMAN_SCENE}}) {
        // A character whose scene is not registered is left out, and the level is built without
        // it.
        if (!SceneRegistry::has(scene)) continue;
        if (auto* npc = dynamic_cast<Node2D*>(ysort->add_child(SceneRegistry::instantiate(scene))))
            npc->set_position(_marker_position(marker));
    }
    adopt_common_nodes();
}

// The sky realm is one drawn island of about 55 x 30 cells, not an endless world: the spawners sample it
// on a finer grid than the other world's so that its rim carries a handful of chests and its cloud fields
// a handful of camps, none within 24 tiles of heaven's arrival (beyond a camp enemy's reach of the
// characters' square and of both arrivals).
void HeavenLevel::_tune_world_pieces() {
    if (OtherWorldCampSpawner* camps = get_camp_spawner()) {
        camps->camp_sample_stride_tiles = 12;
        camps->camp_noise_threshold = CAMP_NOISE_THRESHOLD;
        camps->min_camp_distance_tiles = 9.0;
        camps->min_open_clearance = 2;
        // try_cumulative_boss reads this value back from the spawner, so widening the zone also
        // widens the area in which no kill-count boss appears.
        camps->safe_zone_tiles = CAMP_SAFE_ZONE_TILES;
    }
    if (OtherWorldTreasureChestSpawner* chests = get_chest_spawner()) {
        chests->chest_sample_stride_tiles = 12;
        chests->chest_noise_threshold = CHEST_NOISE_THRESHOLD;
        chests->chest_spawn_chance = 0.8;
        chests->min_chest_distance_tiles = 6.0;
    }
}

// An unknown name gives the zero vector rather than an error, so a marker missing from the map
// puts whatever depends on it at the level's origin.
Vector2 HeavenLevel::_marker_position(const std::string& name) const {
    auto it = _marker_cells.find(name);
    return it != _marker_cells.end() ? cell_centre(it->second) : Vector2();
}

// Reads each character of a row as one cell, its column as x and its row as y, collects the writes
// per layer and hands each layer its list in one go. Markers come second and are both remembered
// by name and applied to nodes that already exist.
void HeavenLevel::_build_map() {
    std::shared_ptr<const Json> map = ResourceLoader::load_json(MAP_PATH);
    if (map == nullptr) {
        push_error("HeavenLevel: the drawn map is missing");
        return;
    }
    std::vector<TileMapLayer::CellWrite> ground, deco, nav;
    const Json& rows = JsonUtil::get_array(*map, "rows");
    for (size_t y = 0; y < rows.size(); ++y) {
        const std::string row = JsonUtil::to_string(rows[y]);
        for (size_t x = 0; x < row.size(); ++x) {
            const Vector2i cell{int(x), int(y)};
            switch (row[x]) {
            // Void cloud is a cell of the ground layer, so the fall test finds footing on it, but
            // it gets no navigation cell.
            case '~': ground.push_back({cell, HeavenMapProvider::VOID_SOURCE, VOID_CLOUD}); break;
            case '=':
                ground.push_back({cell, 0, MARBLE});
                // The navigation layer has its own tile set, and walkable cells get the same tile
                // there whether the ground is marble or cloud.
                nav.push_back({cell, 0, CLOUD});
                break;
            // A tuft only decorates: the case falls through so that the cell also gets its cloud
            // ground and its navigation tile. Without the fall-through it would be a hole.
            case 'd': deco.push_back({cell, 0, TUFT}); [[fallthrough]];
            case '#':
                ground.push_back({cell, 0, CLOUD});
                nav.push_back({cell, 0, CLOUD});
                break;
            // Any other character leaves the cell empty on every layer, which is what the fall
            // test treats as open void.
            default: break;
            }
        }
    }
    _ground->set_cells(ground);
    _deco->set_cells(deco);
    get_node_as<TileMapLayer>("NavigationLayer")->set_cells(nav);
    const Json& markers = JsonUtil::get_object(*map, "markers");
    for (auto it = markers.begin(); it != markers.end(); ++it) {
        // A marker has to be a pair, [x, y] in cells; anything else is skipped and later lookups
        // of that name give the origin.
        if (!it.value().is_array() || it.value().size() != 2) continue;
        const Vector2i cell{int(JsonUtil::to_int(it.value()[0])), int(JsonUtil::to_int(it.value()[1]))};
        // Recorded whether or not a node has that name, since the gate and the statue do not exist
        // yet and look their cells up afterwards.
        _marker_cells[it.key()] = cell;
        // The search goes through the whole subtree. An Enemy that happens to bear a marker's name
        // is left where it is.
        if (auto* node = dynamic_cast<Node2D*>(find_child(it.key(), true)))
            if (dynamic_cast<Enemy*>(node) == nullptr) node->set_position(cell_centre(cell));
    }
}

// The bar reaches over every spot of its row where the player stands without falling: the bridge, the
// void cloud on either side of it and the reach of the fall's ground test beyond that, for every height
// at which the player's body meets the bar. A narrower bar leaves a way round the closed gate.
void HeavenLevel::_fit_gate_bar(HeavenGate* gate) const {
    constexpr float BODY = 6.0f;                        // the player's body radius, with a margin
    constexpr float BAR_TOP = -8.0f, BAR_BOTTOM = 0.0f; // the bar's rows, in the gate's own y
    // Forty tiles, 640 px, to each side: a limit for the outward walk where the ground runs on
    // without a gap.
    constexpr float MAX_REACH = 40.0f * 16.0f;
    const Vector2 at = gate->get_position();
    // has_ground_at cannot serve here: the constructor runs this before the ground layer is in a
    // tree, and in that state it answers true everywhere, which would stretch the bar to the
    // limit. The cell is therefore worked out by hand from 16 px tiles. The floor matters left of
    // zero: x = -1 belongs to cell -1, while plain truncation would give 0.
    auto stands = [this](Vector2 p) {
        for (Vector2 o : VOID_FALL_GROUND_SAMPLE_OFFSETS) {
            const Vector2 q = p + o;
            if (_ground->has_cell({int(std::floor(q.x / 16.0f)), int(std::floor(q.y / 16.0f))})) return true;
        }
        return false;
    };
    // Tests one column at every second pixel from y = -14 to y = 6, the bar's rows widened by the
    // body radius at both ends. A single height with footing is enough for the bar to have to
    // cover the column.
    auto stands_in_band = [&](float x) {
        for (float y = BAR_TOP - BODY; y <= BAR_BOTTOM + BODY; y += 2.0f)
            if (stands({at.x + x, at.y + y})) return true;
        return false;
    };
    // Starting from the default half width means the measured span can widen the bar but never
    // narrow it.
    float left = -BAR_WIDTH_HALF, right = BAR_WIDTH_HALF;
    // Walks outward pixel by pixel and stops at the first column without footing, so ground beyond
    // a gap is not counted. If the last good column is x = -100, the left end becomes -106, a body
    // radius further out.
    for (float x = 0.0f; x > -MAX_REACH && stands_in_band(x); x -= 1.0f) left = std::min(left, x - BODY);
    for (float x = 0.0f; x < MAX_REACH && stands_in_band(x); x += 1.0f) right = std::max(right, x + BODY);
    gate->set_bar_span(left, right);
}

Node2D* HeavenLevel::get_marker(const char* name) const { return dynamic_cast<Node2D*>(find_child(name, true)); }

// Without a PlayerManager the gate counts as closed, and the spawn is the one before it.
Vector2 HeavenLevel::get_player_spawn_position() const {
    auto* pm = autoload<PlayerManager>();
    return _marker_position(pm != nullptr && pm->is_heaven_gate_opened() ? "HeavenSpawn" : "AscendSpawn");
}

// Null once the gate has been opened and released, so callers have to check.
HeavenGate* HeavenLevel::get_gate() const { return _gate.get(); }

OtherWorldCampSpawner* HeavenLevel::get_camp_spawner() const {
    return dynamic_cast<OtherWorldCampSpawner*>(find_child(CAMP_SPAWNER, false));
}

OtherWorldTreasureChestSpawner* HeavenLevel::get_chest_spawner() const {
    return dynamic_cast<OtherWorldTreasureChestSpawner*>(find_child(CHEST_SPAWNER, false));
}

OtherWorldEnemyCuller* HeavenLevel::get_culler() const {
    return dynamic_cast<OtherWorldEnemyCuller*>(find_child(CULLER, false));
}

// ---------------------------------------------------------------------------------------------- start-up

void HeavenLevel::_enter_tree() {
    Level::_enter_tree();
    add_to_group(GROUP);
    if (NavigationServer2D* server = NavigationServer2D::for_node(this)) server->map_for_world(this);
}

// Resets the run's flags, finds the shared nodes and tints the scene at once, but leaves world
// building to a deferred call. If build_world_at_start is off, _world_ready stays false and no
// void fall can start until regenerate_world is called.
void HeavenLevel::start_level() {
    _returning = false;
    _world_ready = false;
    add_player_when_missing();
    adopt_common_nodes();
    publish_corpse_layer();
    // The connection check keeps a second start_level from hooking up twice, which would count
    // every kill double.
    if (auto* events = autoload<GameEvents>(); events != nullptr && !_enemy_died.is_connected())
        _enemy_died = events->enemy_died.connect([this](Node* enemy) { on_enemy_died(enemy); }, this);
    _rng.randomize();
    if (_navigation_layer != nullptr) _navigation_layer->set_visible(false);
    if (auto* tint = dynamic_cast<CanvasModulate*>(_canvas_modulate)) {
        tint->set_visible(true);
        tint->set_color(ATMOSPHERE);
    }
    if (_title != nullptr) _title->set_text(LocaleManager::tr(TITLE));
    WeakRef<HeavenLevel> self(this);
    get_tree()->call_deferred([self] {
        HeavenLevel* level = self.get();
        if (level == nullptr) return;
        if (level->build_world_at_start) level->regenerate_world();
        // The light and the saved objects come after the world is built, so the order inside this
        // callback matters.
        level->_sync_player_light();
        level->_spawn_placed_objects();
    });
}

void HeavenLevel::_exit_tree() {
    remove_from_group(GROUP);
    // Dropping the connection here also lets the next start_level connect afresh.
    _enemy_died.disconnect();
    if (OtherWorldTreasureChestSpawner* chests = get_chest_spawner()) chests->shutdown();
    if (OtherWorldCampSpawner* camps = get_camp_spawner()) camps->shutdown();
    if (auto* player = dynamic_cast<Player*>(_find_player()))
        player->set_level_point_light_scale_mult(PLAYER_LIGHT_SCALE);
    Level::_exit_tree();
}

void HeavenLevel::shutdown_streamers() {
    if (_provider != nullptr) _provider->shutdown();
}

// Looks inside the level first and then in the player group, which covers a player parented
// elsewhere. Outside a tree the second search is skipped and the result is null. A child named
// Player that is not a Node2D also gives null, without trying the group.
Node2D* HeavenLevel::_find_player() const {
    if (Node* p = find_child("Player", true)) return dynamic_cast<Node2D*>(p);
    SceneTree* tree = get_tree();
    return tree != nullptr ? dynamic_cast<Node2D*>(tree->get_first_node_in_group(GameGroups::PLAYER)) : nullptr;
}

void HeavenLevel::_sync_player_light() {
    if (auto* player = dynamic_cast<Player*>(_find_player())) {
        player->enable_point_light(false);
        player->set_level_point_light_scale_mult(PLAYER_LIGHT_SCALE);
    }
}

void HeavenLevel::_spawn_placed_objects() {
    auto* placed = autoload<PlacedObjectManager>();
    if (placed != nullptr && _y_sort != nullptr) placed->spawn_all_in_level(_y_sort, REALM, nullptr);
}

int64_t HeavenLevel::get_world_generation_seed() const {
    return _provider != nullptr ? _provider->get_world_seed() : generation_seed;
}

// Rebuilds camps and chests from a seed and can be called again on a running level. The order is
// fixed: stop the spawners, choose the seed, move the player, start the provider, then set up and
// scan with each spawner. A seed_override of 0 means none was given.
void HeavenLevel::regenerate_world(int64_t seed_override) {
    if (_provider == nullptr) return;
    _cumulative_kills = 0;
    OtherWorldTreasureChestSpawner* chests = get_chest_spawner();
    OtherWorldCampSpawner* camps = get_camp_spawner();
    OtherWorldEnemyCuller* culler = get_culler();
    // The old camps and chests are shut down before the provider gets its new seed, so that the
    // spawners do not carry the previous world's state into the new one.
    if (chests != nullptr) chests->shutdown();
    if (camps != nullptr) camps->shutdown();
    // The argument wins over the level's own generation_seed; if both are 0, the provider's
    // setting is left as it was.
    if (seed_override != 0)
        _provider->generation_seed = seed_override;
    else if (generation_seed != 0)
        _provider->generation_seed = generation_seed;
    // The world is measured from heaven proper, the arrival past the gate, whether or not the gate still
    // stands: the camps keep their safe zone round the characters' square on the first visit too, and the
    // same camps and chests come back on every visit. The gate set-up puts the player at the arrival.
    _move_player_to("HeavenSpawn");
    Node2D* player = _find_player();
    _provider->setup(_ground, _deco, _navigation_layer, _y_sort, player, _water);
    _provider->begin();
    // Read back from the provider once it has begun, so both spawners work from the seed in use
    // and not from the one requested.
    const int64_t seed = _provider->get_world_seed();
    if (camps != nullptr) {
        camps->setup(_provider, _camps, _enemies, _navigation_layer, seed, REALM);
        camps->scan_loaded_chunks();
    }
    if (culler != nullptr) culler->setup(_enemies, player);
    if (chests != nullptr) {
        chests->setup(_provider, _props, _navigation_layer, seed, REALM);
        chests->scan_loaded_chunks();
    }
    WeakRef<HeavenLevel> self(this);
    // Deferred so that everything above has finished with the player at the inner arrival before
    // _setup_gate may move them back outside the gate.
    get_tree()->call_deferred([self] {
        if (HeavenLevel* level = self.get()) {
            level->_sync_player_light();
            level->_setup_gate();
        }
    });
}

// ---------------------------------------------------------------------------------------------- the gate

void HeavenLevel::_move_player_to(const char* marker) {
    // Marker positions are local to the level, hence the conversion; without it a shifted level
    // would drop the player in the wrong place.
    if (Node2D* player = _find_player()) player->set_global_position(to_global(_marker_position(marker)));
}

// Settles which side of the gate the player starts on. An opened gate is removed and the player
// arrives inside; otherwise the player is put in front of it and the level listens for its defeat.
// Both paths end by setting _world_ready, after the move, so the fall test first sees the player
// at the chosen arrival.
void HeavenLevel::_setup_gate() {
    auto* pm = autoload<PlayerManager>();
    HeavenGate* gate = _gate.get();
    if (pm != nullptr && pm->is_heaven_gate_opened()) {
        if (gate != nullptr) gate->queue_free();
        // queue_free only schedules the removal; clearing the reference makes get_gate return null
        // at once.
        _gate.reset();
        _move_player_to("HeavenSpawn");
        _world_ready = true;
        return;
    }
    _move_player_to("AscendSpawn");
    if (gate != nullptr && !_gate_defeated.is_connected())
        _gate_defeated = gate->gate_defeated.connect([this] { _on_gate_defeated(); }, this);
    _world_ready = true;
}

void HeavenLevel::_on_gate_defeated() {
    // One defeat is handled once, and the opening is recorded before any dialog is attempted, so
    // it holds even when no screen stack is available.
    _gate_defeated.disconnect();
    if (auto* pm = autoload<PlayerManager>()) pm->mark_heaven_gate_opened();
    if (_gate_dialog.get() != nullptr) return;
    ScreenStack* stack = ScreenStack::of(this);
    if (stack == nullptr) return;
    ScreenStack::ScreenOptions options;
    options.pause_reason = GATE_PAUSE_REASON;
    WeakRef<HeavenLevel> self(this);
    // Back, confirm and cancel all lead to _close_gate_dialog, so the player is moved through the
    // gate however the dialog is dismissed.
    options.on_back = [self] {
        if (HeavenLevel* level = self.get()) level->_close_gate_dialog();
    };
    auto* dialog = static_cast<PanelConfirmDialog*>(stack->open_popup(
        this, std::make_unique<PanelConfirmDialog>(), ScreenStack::Layer::DIALOGS, "HeavenGateLayer", &options));
    _gate_dialog = WeakRef<PanelConfirmDialog>(dialog);
    dialog->confirmed.connect(
        [self] {
            if (HeavenLevel* level = self.get()) level->_close_gate_dialog();
        },
        dialog, CONNECT_ONE_SHOT);
    dialog->cancelled.connect(
        [self] {
            if (HeavenLevel* level = self.get()) level->_close_gate_dialog();
        },
        dialog, CONNECT_ONE_SHOT);
    dialog->show_dialog(GATE_POPUP_TITLE, GATE_POPUP_TEXT, GATE_POPUP_BUTTON, true, true);
}

void HeavenLevel::_close_gate_dialog() {
    // The dialog may already be on its way out when its signal arrives, so it is not queued a
    // second time.
    if (PanelConfirmDialog* dialog = _gate_dialog.get(); dialog != nullptr && !dialog->is_queued_for_deletion())
        dialog->queue_free();
    _gate_dialog.reset();
    // A fall in progress is ended before the move; otherwise the player would arrive inside still
    // falling.
    if (auto* player = dynamic_cast<Player*>(_find_player()); player != nullptr && player->is_void_falling)
        player->stop_void_fall();
    _move_player_to("HeavenSpawn");
    if (HeavenGate* gate = _gate.get()) gate->queue_free();
    _gate.reset();
}

// ---------------------------------------------------------------------------------------------- the void fall

bool HeavenLevel::has_ground_at(Vector2 pos) const {
    // Takes a global position. With no ground layer, or one outside the tree, the answer is yes,
    // so that no fall begins while the level is being put together or taken down.
    if (_ground == nullptr || !_ground->is_inside_tree()) return true;
    for (Vector2 o : VOID_FALL_GROUND_SAMPLE_OFFSETS)
        if (_ground->has_cell(_ground->local_to_map(_ground->to_local(pos + o)))) return true;
    return false;
}

void HeavenLevel::_process(double) { _update_void_fall(); }

bool HeavenLevel::is_level_art_ready() const {
    // A level without a sky background has nothing to wait for and counts as ready.
    auto* sky = find_child_of_type<HeavenParallaxBg>(false);
    return sky == nullptr || sky->is_composed();
}

void HeavenLevel::finish_level_art() {
    if (auto* sky = find_child_of_type<HeavenParallaxBg>(false)) sky->finish_composing();
}

// Runs each frame as a small state machine: standing, falling, then either landed or sent home.
// The falling state itself is kept on the player, while the level keeps the distance fallen and
// the last height.
void HeavenLevel::_update_void_fall() {
    auto* player = dynamic_cast<Player*>(_find_player());
    if (player == nullptr || !_world_ready || _returning) return;
    // A fallen player's way out is the death menu: a body that dies over the void (or is felled while it
    // falls) is not carried home, which would take it out of the level before its death is announced.
    if (player->is_in_dead_state() || player->get_current_health() <= 0) return;
    const Vector2 pos = player->get_global_position();
    if (!player->is_void_falling) {
        if (has_ground_at(pos)) return;
        player->start_void_fall(VOID_FALL_GRAVITY_SCALE);
        _void_fall_distance = 0.0;
        _last_player_y = pos.y;
        return;
    }
    // Only downward movement is added; rising does not subtract. Heights of 100, 130, 120 and 125
    // give 30 + 0 + 5 = 35.
    _void_fall_distance += std::max(0.0, double(pos.y) - _last_player_y);
    _last_player_y = pos.y;
    if (has_ground_at(pos)) {
        player->stop_void_fall();
        _void_fall_distance = 0.0;
        return;
    }
    if (_void_fall_distance > VOID_FALL_MAX_DISTANCE) {
        player->stop_void_fall();
        // Set before the signal goes out, so neither a handler nor a later frame can announce the
        // return twice. start_level clears it.
        _returning = true;
        if (auto* events = autoload<GameEvents>()) events->emit_return_to_my_island();
    }
}

// ---------------------------------------------------------------------------------------------- the boss

void HeavenLevel::on_enemy_died(Node* node) {
    auto* enemy = dynamic_cast<Enemy*>(node);
    // The signal reports deaths from anywhere, so only ordinary enemies directly under this
    // level's Enemies node count; bosses do not feed the counter that summons them.
    if (enemy == nullptr || enemy->is_boss() || _enemies == nullptr || enemy->get_parent() != _enemies) return;
    ++_cumulative_kills;
    // The attempt is made only on exact multiples. If it is refused, for instance inside the safe
    // zone, it is not retried until the next multiple.
    if (_cumulative_kills % KILLS_PER_CUMULATIVE_BOSS == 0) try_cumulative_boss();
}

// Turns the player's straight-line distance from the world centre, in tiles, into a tier and that
// into a depth; an offset of (6, 8) cells is 10 tiles. With the provider, player or camp spawner
// missing it falls back to the depth for tier 0.
int64_t HeavenLevel::cumulative_boss_depth() const {
    Node2D* player = _find_player();
    OtherWorldCampSpawner* camps = get_camp_spawner();
    if (_provider == nullptr || player == nullptr || camps == nullptr) return OtherWorldEnemyUtil::effective_depth(0);
    const Vector2i cell = HeavenMapProvider::global_to_cell(player->get_global_position());
    const Vector2i d = cell - _provider->world_center_tiles;
    const double dist = std::sqrt(double(d.x) * d.x + double(d.y) * d.y);
    return OtherWorldEnemyUtil::effective_depth(
        OtherWorldEnemyUtil::tier_from_distance(dist, camps->used_tier_stride(), camps->used_max_tier()));
}

bool HeavenLevel::try_cumulative_boss() {
    Node2D* player = _find_player();
    if (_enemies == nullptr || player == nullptr) return false;
    // Living bosses are counted afresh against the culler's limit; without a culler there is no
    // limit.
    if (OtherWorldEnemyCuller* culler = get_culler()) {
        int64_t bosses = 0;
        for (int i = 0; i < _enemies->get_child_count(); ++i)
            if (auto* e = dynamic_cast<Enemy*>(_enemies->get_child(i)); e != nullptr && e->is_boss()) ++bosses;
        if (bosses >= culler->max_boss_enemies) return false;
    }
    if (OtherWorldCampSpawner* camps = get_camp_spawner();
        camps != nullptr && _provider != nullptr && camps->safe_zone_tiles > 0.0) {
        // The player's own distance from the centre decides, not the spot where the boss would
        // stand.
        const Vector2i d =
            HeavenMapProvider::global_to_cell(player->get_global_position()) - _provider->world_center_tiles;
        if (std::sqrt(double(d.x) * d.x + double(d.y) * d.y) < camps->safe_zone_tiles) return false;
    }
    const int64_t depth = cumulative_boss_depth();
    const OtherWorldEnemyUtil::BossPick pick = OtherWorldEnemyUtil::pick_boss_type(depth, _rng);
    if (pick.empty() || pick.scene.empty() || !SceneRegistry::has(pick.scene)) return false;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(pick.scene);
    // made keeps ownership until add_child, so returning here on a scene that is not an Enemy also
    // frees it.
    auto* boss = dynamic_cast<Enemy*>(made.get());
    if (boss == nullptr) return false;
    const Vector2 at = find_boss_position();
    OtherWorldEnemyUtil::apply_boss_scaling(boss, depth);
    boss->set_meta("boss_type_id", pick.type_id);
    OtherWorldEnemyUtil::register_active_boss(pick.type_id);
    const std::string type_id = pick.type_id;
    // Registration and removal form a pair: the boss withdraws its type when it leaves the tree.
    // The callback holds its own copy of the id and nothing of the level, so it does not depend on
    // the level still being there.
    boss->tree_exiting.connect([type_id] { OtherWorldEnemyUtil::unregister_active_boss(type_id); }, nullptr,
                               CONNECT_ONE_SHOT);
    // Depth, scaling and position are set before add_child, so code that runs when the boss enters
    // the tree already sees them.
    boss->dungeon_depth = depth;
    boss->set_global_position(at);
    _enemies->add_child(std::move(made));
    return true;
}

Vector2 HeavenLevel::find_boss_position() const {
    Node2D* player = _find_player();
    if (player == nullptr) return {};
    const Vector2 pos = player->get_global_position();
    if (_provider != nullptr) {
        const Vector2i c = HeavenMapProvider::global_to_cell(pos);
        // Searches square rings outward and stops at the first that has usable land, so a nearer
        // ring beats a better distance further out. Within a ring the cell closest to 4 tiles away
        // wins: on ring 2 the corner (2, 2) lies 2.83 away, a gap of 1.17, and beats (2, 0) with a
        // gap of 2. Ties keep the first cell found.
        for (int r = 2; r <= BOSS_RING_MAX; ++r) {
            bool found = false;
            Vector2i best;
            double best_gap = INFINITY;
            for (int dx = -r; dx <= r; ++dx)
                for (int dy = -r; dy <= r; ++dy) {
                    // Keeps only the ring's edge; the cells inside it belong to smaller rings.
                    if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                    const Vector2i cell{c.x + dx, c.y + dy};
                    if (!_provider->is_land_for_camp(cell, 2)) continue;
                    const double gap = std::abs(std::sqrt(double(dx * dx + dy * dy)) - 4.0);
                    if (gap < best_gap) {
                        best_gap = gap;
                        best = cell;
                        found = true;
                    }
                }
            if (found) return _provider->cell_to_global(best);
        }
    }
    // With no land on any ring, the nearest navigable point is taken if it is close enough;
    // failing that, the boss appears at the player's own position.
    if (_navigation_layer != nullptr && _navigation_layer->is_inside_tree())
        if (NavigationServer2D* server = NavigationServer2D::for_node(_navigation_layer))
            if (Ref<NavigationMap> map = server->find_map(_navigation_layer)) {
                Vector2 closest;
                if (map->get_closest_point(pos, closest) && (closest - pos).length() <= BOSS_NAV_FALLBACK_PX)
                    return closest;
            }
    return pos;
}
