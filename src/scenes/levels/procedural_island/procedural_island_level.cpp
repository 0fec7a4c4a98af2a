/*
 * Builds the island level's node tree in code and joins its ground streamer, day clock, night
 * spawner, clouds and HUD into one running scene. The constructor makes the nodes, and start_level
 * wires them once, after the base level has started. From then on the clock drives the rest
 * through its signals: the day label, phase bar, skip button, spawner and the profile kept by
 * PlayerManager follow it. Boss milestones pass between profile and spawner, and after the wiring
 * or a regeneration the first boss attempt waits for the navigation map. Subsystem pointers are
 * tested for null in most places, so many entry points do nothing or return a default without
 * them.
 */
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/packaged_cache.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_style.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/levels/my_island_scene/clouds.hpp"
#include "src/scenes/levels/procedural_island/day_night_cycle.hpp"
#include "src/scenes/levels/procedural_island/infinite_grassland_streamer.hpp"
#include "src/scenes/levels/procedural_island/island_night_spawner.hpp"

QM_REGISTER_SCENE(ProceduralIslandLevel::SCENE_PATH, ProceduralIslandLevel)

namespace {
// The node is named as soon as it is made, because later code finds nodes such as YSort by name
// through get_node_or_null.
template <class T>
T* named(Node* parent, const char* name) {
    auto* n = parent->make_child<T>();
    n->set_name(name);
    return n;
}
} // namespace

Ref<TileSet> ProceduralIslandLevel::make_ground_tile_set() {
    // Kept once its sheet has loaded; a set made while the sheet could not be read is made again next time.
    static Ref<TileSet> kept;
    // A static initialiser runs once, so the clear callback is registered on the first call and
    // not again. The callback drops the kept set, and the next call builds a new one.
    static const bool forgets = PackagedCache::on_clear([] { kept.reset(); });
    (void)forgets;
    if (kept) return kept;
    Ref<TileSet> ts = [] {
        auto set = std::make_shared<TileSet>();
        set->set_tile_size({16, 16});
        auto source = std::make_shared<TileSetAtlasSource>();
        source->set_texture(TextureLoader::load("res://assets/Tileset/island/grass_atlas", ArtUse::WORLD));
        source->set_texture_region_size({16, 16});
        // Tiles are created just for the cells the streamer lists in GRASS_CELLS, so a cell added
        // there is picked up here without another edit.
        for (const Vector2i& c : InfiniteGrasslandStreamer::GRASS_CELLS) source->create_tile(c);
        set->add_source(source, 0);
        return set;
    }();
    if (!ts->has_missing_texture()) kept = ts;
    return ts;
}

Ref<TileSet> ProceduralIslandLevel::make_navigation_tile_set() {
    // Kept once its sheet has loaded; a set made while the sheet could not be read is made again next time.
    static Ref<TileSet> kept;
    static const bool forgets = PackagedCache::on_clear([] { kept.reset(); });
    (void)forgets;
    if (kept) return kept;
    Ref<TileSet> ts = [] {
        auto set = std::make_shared<TileSet>();
        set->set_tile_size({16, 16});
        // The navigation layer has to exist before the polygon below is assigned to its index 0.
        set->add_navigation_layer();
        auto source = std::make_shared<TileSetAtlasSource>();
        source->set_texture(TextureLoader::load("res://assets/Tileset/island/grass_atlas", ArtUse::WORLD));
        source->set_texture_region_size({16, 16});
        source->create_tile({0, 0});
        // The polygon is given round the tile's centre: -8 to 8 on both axes covers the full 16 by
        // 16 tile, so neighbouring walkable cells share whole edges and leave no gap between them.
        source->get_tile_data({0, 0})->set_navigation_polygon(0, {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}});
        set->add_source(source, 0);
        return set;
    }();
    if (!ts->has_missing_texture()) kept = ts;
    return ts;
}

// Nodes are built here but no clock signal is connected yet; that waits for start_level, when the
// player and the profile can be reached.
ProceduralIslandLevel::ProceduralIslandLevel() {
    set_name("ProceduralIsland");
    _ground = named<TileMapLayer>(this, "Ground");
    _ground->set_tile_set(make_ground_tile_set());
    // Ground at -10 and corpses at -5 both draw below the y-sorted entities, which keep the
    // default z index, so a corpse lies on the grass but under whatever walks over it.
    _ground->set_z_index(-10);
    auto* nav = named<TileMapLayer>(this, "NavigationLayer");
    nav->set_tile_set(make_navigation_tile_set());
    _tint = named<CanvasModulate>(this, "CanvasModulate");
    named<Node2D>(this, "CorpseLayer")->set_z_index(-5);
    auto* ysort = named<Node2D>(this, "YSort");
    // Children of this node draw in order of their y position, so a figure standing lower on the
    // screen covers one behind it.
    ysort->set_y_sort_enabled(true);
    named<Node2D>(ysort, "Enemies");
    _streamer = add_child(std::make_unique<InfiniteGrasslandStreamer>());
    _cycle = add_child(std::make_unique<DayNightCycle>());
    _spawner = add_child(std::make_unique<IslandNightSpawner>());
    _clouds = add_child(std::make_unique<CloudController>());
    // The HUD of the island: the day, the phase bar and, by day, the skip button.
    _hud = named<CanvasLayer>(this, "IslandHud");
    _hud->set_layer(1);
    auto* box = named<VBoxContainer>(_hud, "DayBox");
    box->set_anchors_and_offsets_preset(Control::PRESET_CENTER_TOP);
    box->set_offset(Control::SIDE_TOP, 4.0f);
    // From the top: the day and the bar stay put when dusk hides the skip button below them.
    box->set_alignment(BoxContainer::ALIGNMENT_BEGIN);
    box->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    GameTheme::apply(box);
    _day_label = named<Label>(box, "DayLabel");
    _day_label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _day_label->set_meta("i18n_src", std::string()); // filled from the translated pattern
    _day_label->set_theme_type_variation(GameTheme::TITLE_LABEL);
    _day_label->add_theme_font_size_override("font_size", 10);
    _day_label->add_theme_constant_override("outline_size", 2);
    _day_label->add_theme_color_override("font_outline_color", Color(0, 0, 0, 0.85f));
    _phase_bar = named<TextureProgressBar>(box, "DayNightProgress");
    _phase_bar->set_min(0.0);
    _phase_bar->set_max(100.0);
    _phase_bar->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    _skip = named<Button>(box, "SkipDayButton");
    _skip->set_text("跳过白天");
    _skip->set_theme_type_variation(GameTheme::SMALL_BUTTON);
    _skip->set_visible(false);
    _skip->pressed.connect(
        [this] {
            // The phase is tested again on the press, so a click that arrives as night falls does
            // not skip anything.
            if (_cycle != nullptr && !_cycle->is_night) _cycle->skip_to_night();
        },
        this);
    // This comes last, once the nodes made above are in place to be adopted.
    adopt_common_nodes();
}

void ProceduralIslandLevel::_enter_tree() {
    add_to_group(MIST_JUNGLE_GROUP);
    Level::_enter_tree();
    if (NavigationServer2D* server = NavigationServer2D::for_node(this)) server->map_for_world(this);
    _apply_cloud_visibility();
    // The level can enter the tree more than once. The flag keeps a single connection, and stays
    // false while the settings autoload is absent so that a later entry tries again.
    if (!_settings_connected)
        if (GameSettings* settings = autoload<GameSettings>()) {
            settings->settings_changed.connect([this] { _apply_cloud_visibility(); }, this);
            _settings_connected = true;
        }
}

// The base start runs on every call, while the wiring, the dungeon entrance and the regeneration
// below run on the first call alone. The player is added before the base start.
void ProceduralIslandLevel::start_level() {
    add_player_when_missing();
    Level::start_level();
    // The island shows its tint (the clock drives it) where the base hides it.
    if (auto* tint = dynamic_cast<CanvasItem*>(_canvas_modulate)) tint->set_visible(true);
    // Wiring twice would connect every clock handler twice, so one dawn would be handled two
    // times.
    if (_wired) return;
    _wired = true;
    _wire_systems();
    _place_dungeon_entrance();
    if (regenerate_on_ready) {
        // The deferred call may run after the level is gone. The weak reference then yields null
        // and nothing happens.
        WeakRef<ProceduralIslandLevel> self(this);
        call_deferred([self] {
            if (ProceduralIslandLevel* l = self.get()) l->regenerate_island();
        });
    }
}

void ProceduralIslandLevel::_place_dungeon_entrance() {
    // The way down stands in the starting clearing, north-west of where the player starts; coming back up, the
    // player stands just below it.
    auto* ysort = dynamic_cast<Node2D*>(get_node_or_null("YSort"));
    // An entrance already under YSort ends the method, so neither it nor its return point is added
    // beside an existing one.
    if (ysort == nullptr || ysort->get_node_or_null("DungeonEntrance") != nullptr) return;
    const Vector2 at = get_player_spawn_position() + DUNGEON_ENTRANCE_OFFSET;
    auto* entrance = ysort->make_child<DungeonEntrance>();
    entrance->set_position(at);
    auto* back = ysort->make_child<Node2D>();
    back->set_name("DungeonReturnPoint");
    // The return point is measured from the entrance, not from the player's start, so moving the
    // entrance moves both.
    back->set_position(at + DUNGEON_RETURN_OFFSET);
}

// The day and phase are written to the profile before the base class handles the exit. The last
// argument is true here, where the phase and day handlers pass false.
void ProceduralIslandLevel::_exit_tree() {
    if (_cycle != nullptr)
        if (PlayerManager* manager = autoload<PlayerManager>()) {
            const int64_t day = std::max<int64_t>(1, _cycle->current_day);
            manager->record_survival_day(day);
            manager->record_current_island_state(day, _cycle->is_night, true);
        }
    Level::_exit_tree();
}

// Zero means there is no clock. With a clock the result is at least 1, so callers can tell the two
// apart.
int64_t ProceduralIslandLevel::get_clock_day() const {
    return _cycle != nullptr ? std::max<int64_t>(1, _cycle->current_day) : 0;
}
bool ProceduralIslandLevel::is_clock_night() const { return _cycle != nullptr && _cycle->is_night; }
bool ProceduralIslandLevel::enables_player_light_at_night() const {
    return _cycle != nullptr && _cycle->enable_player_light_at_night;
}
// The pointer refers to a signal inside the clock node: it is null without a clock and must not be
// kept longer than the level lives.
Signal<bool>* ProceduralIslandLevel::clock_phase_changed_signal() {
    return _cycle != nullptr ? &_cycle->phase_changed : nullptr;
}
void ProceduralIslandLevel::shutdown_streamers() {
    if (_streamer != nullptr) _streamer->shutdown();
    if (_spawner != nullptr) _spawner->set_active(false);
}

std::string ProceduralIslandLevel::get_music_name() const {
    return _cycle != nullptr && _cycle->is_night ? "森林夜晚bgm" : "森林白天bgm";
}

// The clock is set up before its signals are connected, so the handlers do not hear its setup. The
// opening state is therefore pushed to the label, bar and light by hand, and the spawner is wired
// after the clock has its day and phase.
void ProceduralIslandLevel::_wire_systems() {
    PlayerManager* manager = autoload<PlayerManager>();
    if (_cycle != nullptr && _tint != nullptr) {
        const int64_t best = manager ? manager->get_highest_survival_day() : 1;
        // The best day ever survived is the fallback for the island's current day, raised to at
        // least 1. Without a PlayerManager the island starts on day 1.
        const int64_t start_day = manager ? manager->get_current_island_day(std::max<int64_t>(1, best)) : 1;
        const bool start_night =
            manager ? manager->get_current_island_is_night(_cycle->start_at_night) : _cycle->start_at_night;
        _cycle->setup(_tint, start_day, start_night);
        _cycle->day_changed.connect(
            [this](int64_t day) {
                _show_day(day);
                _on_day_changed(day);
            },
            this);
        _cycle->phase_changed.connect([this](bool night) { _on_phase_changed(night); }, this);
        _cycle->phase_progress_changed.connect(
            [this](double p, bool night, double, double) { _on_phase_progress(p, night); }, this);
        _show_day(_cycle->current_day);
        // The resumed day counts as already reported. An island resumed on day 12 sends no
        // achievement notice for 12; the first one comes with day 13.
        _last_reported_day = std::max(_last_reported_day, _cycle->current_day);
        _on_phase_progress(0.0, _cycle->is_night);
        // An island that resumes at night sees no change of phase, so the player's light is turned
        // on separately, deferred to let the start finish first.
        if (_cycle->is_night) {
            WeakRef<ProceduralIslandLevel> self(this);
            call_deferred([self] {
                if (ProceduralIslandLevel* l = self.get()) l->_sync_player_light();
            });
        }
    }
    _update_skip_button();
    if (_spawner != nullptr) {
        // The spawner connects its own night listener here, so it runs before the level's below.
        _spawner->setup(get_y_sort(), get_enemies_root(), _cycle);
        // The day is set before the spawner is activated, so its first spawns are scaled for the
        // right day.
        _spawner->set_day(_cycle != nullptr ? _cycle->current_day : get_current_survival_day());
        const bool night = _cycle != nullptr && _cycle->is_night;
        _spawner->set_active(night);
        // With regenerate_on_ready set, regenerate_island starts this wait itself once streaming
        // has begun. Starting it here too would run two waits side by side.
        if (!regenerate_on_ready) refresh_boss_when_nav_ready_after(0);
        if (_cycle != nullptr) {
            _cycle->night_started.connect(
                [this] {
                    _spawner->set_active(true);
                    _on_night_started_boss_refresh();
                },
                this);
            _cycle->day_started.connect([this] { _spawner->set_active(false); }, this);
            _cycle->day_changed.connect([this](int64_t day) { _spawner->set_day(day); }, this);
        }
    }
}

// Retries and uncleared encounters are reset even by day, but a boss is raised only at night. The
// milestone pending in the profile comes first, and the spawner's active milestone is the
// fallback.
void ProceduralIslandLevel::refresh_boss_on_hub_enter() {
    if (_spawner == nullptr) return;
    if (_cycle != nullptr) _spawner->set_day(_cycle->current_day);
    _spawner->reset_boss_spawn_retries();
    _spawner->reset_uncleared_boss_encounters();
    if (_cycle == nullptr || !_cycle->is_night) return;
    PlayerManager* manager = autoload<PlayerManager>();
    int64_t target = 0;
    if (manager != nullptr) {
        const int64_t pending = manager->get_pending_island_boss_milestone();
        // Only a positive multiple of the interval not beyond today is a real milestone; anything else in
        // the profile is dropped with a log line instead of raising a boss at any depth.
        const int64_t interval = _spawner->boss_spawn_interval_days;
        // With an interval of 5 on day 12, a pending 10 is kept, 7 is dropped because it leaves a
        // remainder, and 15 because it lies ahead. The interval is tested for zero before the
        // remainder is taken, which avoids a division by zero.
        if (pending > 0 && (interval <= 0 || pending % interval != 0 || pending > _cycle->current_day)) {
            push_warning("ProceduralIslandLevel: dropped the pending island boss milestone " + std::to_string(pending));
            manager->clear_pending_island_boss_milestone();
        } else if (pending > 0 && !manager->is_island_boss_milestone_cleared(pending)) {
            target = pending;
        }
    }
    // The target is still 0 when nothing was pending, when the value was dropped, or when that
    // milestone is already cleared.
    if (target <= 0) target = _spawner->get_active_boss_milestone();
    // The fallback has not been checked against the profile yet, so the cleared test is needed
    // again here.
    if (target > 0 && (manager == nullptr || !manager->is_island_boss_milestone_cleared(target))) {
        // The milestone is stored before the spawn is tried, so if no boss comes now, the next
        // entry finds it still pending.
        if (manager != nullptr) manager->set_pending_island_boss_milestone(target);
        _spawner->try_spawn_boss_for_milestone(target);
    }
}

// Looks again on a zero-length timer until the navigation map is ready. Counting from 0, it arms
// at most 60 timers; at retry 60 it goes ahead without a ready map, so the boss is not put off for
// ever. The tree test also guarantees that get_tree below has a tree to return.
void ProceduralIslandLevel::refresh_boss_when_nav_ready_after(int retry) {
    if (is_navigation_ready() || retry >= 60 || !is_inside_tree()) {
        refresh_boss_on_hub_enter();
        return;
    }
    SceneTree* tree = get_tree();
    WeakRef<ProceduralIslandLevel> self(this);
    tree->create_timer(0.0, false)->timeout.connect([self, retry] {
        if (ProceduralIslandLevel* l = self.get()) l->refresh_boss_when_nav_ready_after(retry + 1);
    });
}

// Unlike the refresh on entering, this takes the milestone of the night now starting and ignores
// an older pending one, which it overwrites in the profile. A milestone of zero or less, or one
// already cleared, leaves the profile and the retry count untouched.
void ProceduralIslandLevel::_on_night_started_boss_refresh() {
    if (_spawner == nullptr || _cycle == nullptr) return;
    _spawner->set_day(_cycle->current_day);
    const int64_t m = _spawner->get_current_boss_milestone();
    PlayerManager* manager = autoload<PlayerManager>();
    if (m <= 0 || (manager != nullptr && manager->is_island_boss_milestone_cleared(m))) return;
    _spawner->reset_boss_spawn_retries();
    if (manager != nullptr) manager->set_pending_island_boss_milestone(m);
    _spawner->try_spawn_boss_for_milestone(m);
}

void ProceduralIslandLevel::regenerate_island() {
    if (_streamer == nullptr) return;
    // A seed of 0 means none was chosen, and the streamer keeps its own.
    if (generation_seed != 0) _streamer->generation_seed = generation_seed;
    Node2D* player = get_player();
    // When the level holds no player of its own, the first node in the player group is used. The
    // result may still be null and is passed on as it is.
    if (player == nullptr)
        if (SceneTree* tree = get_tree())
            player = dynamic_cast<Node2D*>(tree->get_first_node_in_group(GameGroups::PLAYER));
    _streamer->setup(_ground, get_navigation_layer(), get_y_sort(), player, _clouds);
    _streamer->begin();
    // The boss needs navigation to be placed, and that is built from the ground the streamer has
    // just begun to lay, hence the wait.
    refresh_boss_when_nav_ready_after(0);
}

int64_t ProceduralIslandLevel::get_current_survival_day() const {
    if (_cycle != nullptr) return _cycle->current_day;
    PlayerManager* manager = autoload<PlayerManager>();
    if (manager == nullptr) return 1;
    return manager->get_current_island_day(manager->get_highest_survival_day());
}

// The clock's own day is the fallback, so a profile without a stored day changes nothing. No
// signal is emitted here, unlike in rewind_island_clock, so the day handlers do not run.
void ProceduralIslandLevel::sync_survival_day_with_profile() {
    PlayerManager* manager = autoload<PlayerManager>();
    if (_cycle == nullptr || manager == nullptr) return;
    _cycle->current_day = manager->get_current_island_day(_cycle->current_day);
}

bool ProceduralIslandLevel::is_navigation_ready() const {
    TileMapLayer* nav = get_navigation_layer();
    if (nav == nullptr || !nav->is_inside_tree()) return false;
    NavigationServer2D* server = NavigationServer2D::for_node(nav);
    Ref<NavigationMap> map = server ? server->find_map(nav) : nullptr;
    // A map that merely exists may still be empty. Its iteration id rises above 0 once it has been
    // synchronised, and only then can paths and points be asked of it.
    return map && map->get_iteration_id() > 0;
}

void ProceduralIslandLevel::_show_day(int64_t day) {
    if (_day_label == nullptr) return;
    std::string text = LocaleManager::tr("第%d天");
    // The number is put in by plain replacement, so the translated text is never used as a format
    // string. A translation without the placeholder is shown unchanged, and a day below 1 is shown
    // as 1.
    if (size_t p = text.find("%d"); p != std::string::npos)
        text.replace(p, 2, std::to_string(std::max<int64_t>(1, day)));
    _day_label->set_text(text);
}

void ProceduralIslandLevel::_on_phase_progress(double progress, bool is_night) {
    if (_phase_bar == nullptr) return;
    // Progress arrives far more often than the phase flips, so textures are loaded only on a flip.
    // The first flag covers the opening call, when the stored phase may match by chance although
    // no texture is set.
    if (!_bar_textured || _bar_night != is_night) {
        _bar_textured = true;
        _bar_night = is_night;
        _phase_bar->set_under_texture(
            TextureLoader::load(is_night ? "res://assets/UI/bluebar_00" : "res://assets/UI/greenbar_00"));
        _phase_bar->set_progress_texture(
            TextureLoader::load(is_night ? "res://assets/UI/greenbar_06-1" : "res://assets/UI/greenbar_06"));
    }
    // Progress is a fraction: 0.25 fills the bar to 25, and a slight overshoot such as 1.02 stays
    // at 100.
    _phase_bar->set_value(std::clamp(progress * 100.0, 0.0, 100.0));
    _phase_bar->set_modulate(Color(1, 1, 1, 1));
    _update_skip_button();
}

// The clock is used without a null test because this handler is connected only when a clock
// exists.
void ProceduralIslandLevel::_on_phase_changed(bool is_night) {
    if (PlayerManager* manager = autoload<PlayerManager>())
        manager->record_current_island_state(_cycle->current_day, is_night, false);
    _update_skip_button();
}

void ProceduralIslandLevel::_on_day_changed(int64_t day) {
    if (PlayerManager* manager = autoload<PlayerManager>()) {
        manager->record_survival_day(day);
        manager->record_current_island_state(day, _cycle->is_night, false);
    }
    // Only a day beyond the highest one reported sends a notice. After reaching day 12 and
    // rewinding to 1, days 1 to 12 pass silently and day 13 reports again, while the profile is
    // written on every change.
    if (day > _last_reported_day) {
        _last_reported_day = day;
        if (auto* achievements = autoload<SurvivalDayAchievements>()) achievements->notify_survival_day_advanced(day);
    }
}

void ProceduralIslandLevel::_update_skip_button() {
    if (_skip == nullptr) return;
    _skip->set_visible(_cycle != nullptr && !_cycle->is_night);
}

// The conditions are tested again because the call is deferred and the phase may have changed
// since. It only turns the light on, never off.
void ProceduralIslandLevel::_sync_player_light() {
    if (_cycle == nullptr || !_cycle->is_night || !_cycle->enable_player_light_at_night) return;
    PlayerBody* player = get_player();
    if (player == nullptr)
        if (SceneTree* tree = get_tree())
            player = dynamic_cast<PlayerBody*>(tree->get_first_node_in_group(GameGroups::PLAYER));
    if (player != nullptr) player->enable_point_light(true);
}

void ProceduralIslandLevel::_apply_cloud_visibility() {
    if (_clouds == nullptr) return;
    GameSettings* settings = autoload<GameSettings>();
    // Without a settings autoload the clouds are shown.
    const bool wanted = settings == nullptr || settings->is_clouds_enabled();
    if (auto* clouds = dynamic_cast<CloudController*>(_clouds)) {
        clouds->set_clouds_active(wanted);
        return;
    }
    // For any other kind of node, hiding and stopping are separate steps, since a hidden node
    // would still be processed.
    if (auto* ci = dynamic_cast<CanvasItem*>(_clouds)) ci->set_visible(wanted);
    _clouds->set_process(wanted);
}

// ------------------------------------------------------------------------------------------ game scene hooks

void ProceduralIslandLevel::set_spawner_day(int64_t day) {
    if (_spawner != nullptr) _spawner->set_day(day);
}

int64_t ProceduralIslandLevel::get_active_boss_milestone() const {
    // Zero stands for no milestone, the same value the boss refresh treats as nothing to raise.
    return _spawner != nullptr ? _spawner->get_active_boss_milestone() : 0;
}

bool ProceduralIslandLevel::rewind_island_clock() {
    if (_cycle == nullptr || _spawner == nullptr) return false;
    _cycle->current_day = 1;
    // The day is assigned first so that handlers reading the clock already see 1. The spawner is
    // then told directly as well, which covers a rewind before its day listener is connected. The
    // phase is left as it is.
    _cycle->day_changed.emit(1);
    _spawner->set_day(1);
    _spawner->reset_uncleared_boss_encounters();
    return true;
}

void ProceduralIslandLevel::refresh_deep_jungle_passage() {
    if (_streamer != nullptr) _streamer->refresh_deep_jungle_passage();
}

// The dungeon entrance asks for this before regenerate_island has set the streamer up, so the
// centre cell and its conversion must work on a freshly made streamer. Without a streamer the
// result is the origin.
Vector2 ProceduralIslandLevel::get_player_spawn_position() const {
    return _streamer != nullptr ? _streamer->cell_to_world(_streamer->world_center_tiles) : Vector2{};
}
