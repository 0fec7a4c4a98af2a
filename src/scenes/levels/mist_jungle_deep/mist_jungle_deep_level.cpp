/*
 * Builds the deep jungle's node tree in the constructor and starts it in start_level, which finds
 * or makes the player and then builds the world. The streamer, the culler and the three anchor
 * spawners are set up first, then the streamer begins, and its seed goes to the spawners. A rewind
 * repeats this with a fresh seed, and shutdown stops the spawners before the streamer. Alongside,
 * rescue checks put quest characters on walkable cells after the build, when a quest is accepted,
 * and on a retry timer.
 */
#include "src/scenes/levels/mist_jungle_deep/mist_jungle_deep_level.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "engine/scene/timer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/entities/npc/rescue_npc.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/levels/mist_jungle_deep/infinite_jungle_deep_streamer.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_camp_spawner.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_deep_enemy_culler.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_shady_merchant_spawner.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_treasure_chest_spawner.hpp"
#include "src/scenes/levels/my_island_scene/clouds.hpp"
#include "src/scenes/levels/procedural_island/day_night_cycle.hpp"
#include "src/scenes/levels/procedural_island/deep_jungle_entrance_util.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"

QM_REGISTER_SCENE(MistJungleDeepLevel::SCENE_PATH, MistJungleDeepLevel)

const MistJungleDeepLevel::RescueRow MistJungleDeepLevel::RESCUE_TABLE[3] = {
    {RESCUE_ISLAND_LORD_QUEST_ID, "island_lord", RescueNpc::LORD_SCENE, 24.0, 137},
    {RESCUE_ISLAND_LADY_QUEST_ID, "island_lady", RescueNpc::LADY_SCENE, 28.0, 251},
    {RESCUE_BUTCHER_QUEST_ID, "butcher", RescueNpc::BUTCHER_SCENE, 32.0, 317},
};

namespace {
// The parent owns the new child; the returned pointer is only borrowed.
template <class T>
T* named(Node* parent, const char* name) {
    auto* n = parent->make_child<T>();
    n->set_name(name);
    return n;
}

// Never returns 0, because _build_world reads a generation_seed of 0 as "none chosen" and would
// leave the streamer's own value in place.
int64_t fresh_seed() {
    const int64_t s = int64_t(RandomNumberGenerator::global().randi());
    return s == 0 ? 1 : s;
}
} // namespace

MistJungleDeepLevel::MistJungleDeepLevel() {
    set_name(ROOT_NAME);
    _ground = named<TileMapLayer>(this, "Ground");
    _ground->set_tile_set(ProceduralIslandLevel::make_ground_tile_set());
    // The ground at -10 and the corpse layer at -5 keep corpses above the floor and below
    // everything drawn at 0.
    _ground->set_z_index(-10);
    auto* nav = named<TileMapLayer>(this, "NavigationLayer");
    nav->set_tile_set(ProceduralIslandLevel::make_navigation_tile_set());
    _tint = named<CanvasModulate>(this, "CanvasModulate");
    named<Node2D>(this, "CorpseLayer")->set_z_index(-5);
    auto* ysort = named<Node2D>(this, "YSort");
    // Sorting is on for this node and for the enemy and prop roots below it, so that their
    // children are ordered by height on the screen together with the player, not as one block for
    // each root.
    ysort->set_y_sort_enabled(true);
    named<Node2D>(ysort, "Enemies")->set_y_sort_enabled(true);
    _props_root = named<Node2D>(ysort, "Props");
    _props_root->set_y_sort_enabled(true);
    _camps_root = named<Node2D>(this, "Camps");
    _clouds = add_child(std::make_unique<CloudController>());
    _clouds->set_name("Clouds");
    _streamer = add_child(std::make_unique<InfiniteJungleDeepStreamer>());
    _camps = add_child(std::make_unique<JungleCampSpawner>());
    _chests = add_child(std::make_unique<JungleTreasureChestSpawner>());
    _merchants = add_child(std::make_unique<JungleShadyMerchantSpawner>());
    _culler = add_child(std::make_unique<JungleDeepEnemyCuller>());
    _cycle = add_child(std::make_unique<DayNightCycle>());
    _cycle->set_name("DayNightCycle");
    // The way back to the main menu, by the start.
    auto* exit = ysort->make_child<ReturnToOuterJunglePortal>();
    exit->set_position(EXIT_OFFSET + Vector2(8.0f, 8.0f));
    _hud = named<CanvasLayer>(this, "DeepJungleHud");
    _hud->set_layer(1);
    auto* box = named<VBoxContainer>(_hud, "DayBox");
    box->set_anchors_and_offsets_preset(Control::PRESET_CENTER_TOP);
    box->set_offset(Control::SIDE_TOP, 4.0f);
    box->set_alignment(BoxContainer::ALIGNMENT_BEGIN);
    box->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    GameTheme::apply(box);
    _day_label = named<Label>(box, "DayLabel");
    _day_label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _day_label->set_meta("i18n_src", std::string());
    _day_label->set_theme_type_variation(GameTheme::TITLE_LABEL);
    _day_label->add_theme_font_size_override("font_size", 10);
    _day_label->add_theme_constant_override("outline_size", 2);
    _day_label->add_theme_color_override("font_outline_color", Color(0, 0, 0, 0.85f));
    _phase_bar = named<TextureProgressBar>(box, "DayNightProgress");
    _skip = named<Button>(box, "SkipDayButton");
    _skip->set_text("跳过白天");
    _skip->set_theme_type_variation(GameTheme::SMALL_BUTTON);
    adopt_common_nodes();
}

void MistJungleDeepLevel::_enter_tree() {
    Level::_enter_tree();
    if (NavigationServer2D* server = NavigationServer2D::for_node(this)) server->map_for_world(this);
}

// Call it before start_level, since _build_world copies the seed and the day from here. Days below
// 1 become 1.
void MistJungleDeepLevel::configure_for_entry(int64_t day) {
    survival_day = std::max<int64_t>(1, day);
    generation_seed = fresh_seed();
}

Vector2 MistJungleDeepLevel::get_player_spawn_position() const {
    return _streamer != nullptr ? _streamer->cell_to_world(_streamer->world_center_tiles) : Vector2{};
}

// Tries the player known to the level, then the node at YSort/Player, then the first member of the
// player group. The result may be null.
Node2D* MistJungleDeepLevel::_resolve_player() const {
    if (PlayerBody* p = get_player()) return p;
    if (auto* named_player = as_node_2d(get_node_or_null("YSort/Player"))) return named_player;
    SceneTree* tree = get_tree();
    return tree ? as_node_2d(tree->get_first_node_in_group(GameGroups::PLAYER)) : nullptr;
}

void MistJungleDeepLevel::start_level() {
    add_to_group(GROUP);
    // A player already under the sorted root is kept. A new one gets its position before it joins
    // the tree, so code that runs on entering already sees it.
    if (create_player_when_missing && _y_sort != nullptr && _y_sort->find_child("Player", false) == nullptr &&
        SceneRegistry::has(PLAYER_SCENE)) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(PLAYER_SCENE);
        made->set_name("Player");
        if (auto* p = as_node_2d(made.get())) p->set_position(get_player_spawn_position());
        _y_sort->add_child(std::move(made));
    }
    // The constructor adopted the nodes before there was a player, so this runs again now that one
    // may have been added.
    adopt_common_nodes();
    // If adoption didn't yield a player, the node at that path is recorded by its id.
    if (get_player() == nullptr)
        if (Node* p = get_node_or_null("YSort/Player")) _player_id = p->get_instance_id();
    publish_corpse_layer();
    // The navigation tiles serve as data for the walkable tests and are not meant to be seen.
    if (auto* nav = get_navigation_layer()) nav->set_visible(false);
    if (_tint != nullptr) {
        _tint->set_color(NIGHT_COLOR);
        _tint->set_visible(true);
    }
    // The cycle is stopped so that it can't advance the time or change the night tint set above.
    // With no running clock, the phase bar and the skip button are hidden further down as well.
    if (_cycle != nullptr) {
        _cycle->set_process(false);
        _cycle->set_physics_process(false);
    }
    _apply_clouds();
    // Guards against a second connection when the level starts again, which would handle each
    // accepted quest twice.
    if (!_quest_connection.is_connected())
        if (auto* quests = autoload<QuestManager>())
            _quest_connection =
                quests->quest_accepted.connect([this](const std::string& id) { _on_quest_accepted(id); }, this);
    if (_phase_bar != nullptr) _phase_bar->set_visible(false);
    if (_skip != nullptr) _skip->set_visible(false);
    _show_day();
    _build_world();
}

void MistJungleDeepLevel::_apply_clouds() {
    if (_clouds == nullptr) return;
    GameSettings* settings = autoload<GameSettings>();
    // Without a settings service the clouds stay on.
    const bool wanted = settings == nullptr || settings->is_clouds_enabled();
    if (auto* clouds = dynamic_cast<CloudController*>(_clouds)) {
        clouds->set_clouds_active(wanted);
        return;
    }
    // Clouds of another class have no switch of their own, so they are hidden and their processing
    // is stopped.
    if (auto* ci = dynamic_cast<CanvasItem*>(_clouds)) ci->set_visible(wanted);
    _clouds->set_process(wanted);
}

void MistJungleDeepLevel::_show_day() {
    if (_day_label == nullptr) return;
    _day_label->set_text(LocaleManager::tr_fmt(DAY_LABEL, {std::to_string(std::max<int64_t>(1, survival_day))}));
}

// The order matters: the seed goes in before the streamer's setup, and the spawners are set up
// before begin(), so they are ready for the first chunks.
void MistJungleDeepLevel::_build_world() {
    if (_streamer == nullptr) return;
    if (generation_seed != 0) _streamer->generation_seed = generation_seed;
    Node2D* player = _resolve_player();
    TileMapLayer* nav = get_navigation_layer();
    _streamer->setup(_ground, nav, get_y_sort(), player, _clouds);
    if (_culler != nullptr) _culler->setup(get_enemies_root(), player);
    if (_camps != nullptr)
        _camps->setup(_streamer, _camps_root, get_enemies_root(), nav, _ground, std::max<int64_t>(1, survival_day), 0);
    if (_chests != nullptr) _chests->setup(_streamer, _props_root, nav, _ground);
    if (_merchants != nullptr) _merchants->setup(_streamer, _props_root, nav, _ground);
    _streamer->begin();
    // Read back from the streamer, because generation_seed may still be 0 here and the camps were
    // given a seed of 0 above. All three spawners then share one seed.
    const int64_t seed = _streamer->get_world_seed();
    for (AnchorGridSpawner* s : {static_cast<AnchorGridSpawner*>(_camps), static_cast<AnchorGridSpawner*>(_chests),
                                 static_cast<AnchorGridSpawner*>(_merchants)})
        if (s != nullptr) {
            // The seed comes before the scan, so that the anchors queued from loaded chunks are
            // judged with the right noise and random streams.
            s->apply_world_seed(seed);
            s->scan_loaded_chunks();
        }
    // The level may be freed before the deferred call runs, so the lambda holds a weak reference
    // and does nothing once the level is gone.
    WeakRef<MistJungleDeepLevel> self(this);
    if (SceneTree* tree = get_tree())
        tree->call_deferred([self] {
            if (MistJungleDeepLevel* l = self.get()) {
                l->run_rescue_check();
                l->_light_player();
            }
        });
}

void MistJungleDeepLevel::_light_player() {
    if (auto* body = dynamic_cast<PlayerBody*>(_resolve_player())) body->enable_point_light(true);
}

// Starts the region over on day 1 with a new seed while the level stays in the tree. Without a
// streamer only the day, its label and the player's region state are reset, and that still counts
// as success.
bool MistJungleDeepLevel::rewind() {
    survival_day = 1;
    _show_day();
    if (auto* pm = autoload<PlayerManager>()) pm->reset_region_world_state(PlayerManager::Region::DEEP_JUNGLE);
    if (_streamer == nullptr) return true;
    generation_seed = fresh_seed();
    _streamer->generation_seed = generation_seed;
    // The world is reseeded before any spawner restarts, so that their scans look at the new world
    // and not at the old one.
    _streamer->reseed_world();
    const int64_t seed = _streamer->get_world_seed();
    TileMapLayer* nav = get_navigation_layer();
    // Each spawner goes through shutdown, setup, seed and scan in that order. Shutting down first
    // drops what belonged to the old seed, such as the merchants' reserved cells, which would
    // otherwise block cells in the new world.
    if (_camps != nullptr) {
        _camps->shutdown();
        _camps->setup(_streamer, _camps_root, get_enemies_root(), nav, _ground, 1, 0);
        _camps->apply_world_seed(seed);
        _camps->scan_loaded_chunks();
    }
    // The chest spawner takes a chest shown on the inventory screen off it before freeing it.
    if (_chests != nullptr) {
        _chests->shutdown();
        _chests->setup(_streamer, _props_root, nav, _ground);
        _chests->apply_world_seed(seed);
        _chests->scan_loaded_chunks();
    }
    if (_merchants != nullptr) {
        _merchants->shutdown();
        _merchants->setup(_streamer, _props_root, nav, _ground);
        _merchants->apply_world_seed(seed);
        _merchants->scan_loaded_chunks();
    }
    return true;
}

// The spawners work from the streamer's chunks, so they stop first and the streamer last.
void MistJungleDeepLevel::shutdown_streamers() {
    if (_merchants != nullptr) _merchants->shutdown();
    if (_chests != nullptr) _chests->shutdown();
    if (_camps != nullptr) _camps->shutdown();
    if (_streamer != nullptr) _streamer->shutdown();
}

// Stops the spawners as shutdown_streamers does, but the streamer hands its nodes over instead.
// The caller owns them from then on; without a streamer the list is empty.
std::vector<std::unique_ptr<Node>> MistJungleDeepLevel::shutdown_taking_forest() {
    if (_merchants != nullptr) _merchants->shutdown();
    if (_chests != nullptr) _chests->shutdown();
    if (_camps != nullptr) _camps->shutdown();
    return _streamer != nullptr ? _streamer->take_world_away() : std::vector<std::unique_ptr<Node>>{};
}

void MistJungleDeepLevel::_exit_tree() {
    // Disconnected first, so no quest signal reaches a level that is leaving the tree. start_level
    // connects again if the level is reused.
    _quest_connection.disconnect();
    Level::_exit_tree();
}

MistJungleDeepLevel::WorldCounts MistJungleDeepLevel::world_counts() const {
    WorldCounts c;
    if (_streamer != nullptr) {
        c.chunks = int(_streamer->loaded_chunks().size());
        // Trees come in two scenes, and the figure is the sum of the parked nodes of both.
        c.pooled_trees = int(_streamer->get_pool().parked_count(InfiniteGrasslandStreamer::TREE_SCENE) +
                             _streamer->get_pool().parked_count(InfiniteGrasslandStreamer::TREE2_SCENE));
    }
    if (_camps != nullptr) c.camps = int(_camps->get_spawned_nodes().size());
    if (_chests != nullptr) c.chests = int(_chests->get_spawned_nodes().size());
    if (_merchants != nullptr) c.merchants = int(_merchants->get_spawned_nodes().size());
    return c;
}

// ------------------------------------------------------------------------------------------ rescues

bool MistJungleDeepLevel::_walkable(Vector2i cell) const {
    TileMapLayer* nav = get_navigation_layer();
    // With no navigation layer nothing counts as walkable, so the rescue search fails instead of
    // choosing an unchecked cell.
    return nav != nullptr && nav->has_cell(cell);
}

// Searches in three widening passes: near the preferred point, all around the circle at the same
// distance, then at nearby distances. The angle comes from the world seed and the salt, so the
// same world with the same navigation tiles gives the same cell.
Vector2i MistJungleDeepLevel::find_rescue_cell(double distance_tiles, int64_t angle_salt) const {
    // Marks a failed search. _check_row compares x with this number, so both places must change
    // together.
    const Vector2i none{2147483647, 2147483647};
    if (_streamer == nullptr) return none;
    const Vector2i c = _streamer->world_center_tiles;
    const int d = int(std::round(distance_tiles));
    const int64_t seed = _streamer->get_world_seed();
    // Added as unsigned numbers because signed overflow is undefined in C++; here the sum simply
    // wraps. The salt differs from row to row, so the characters get separate angles.
    const double angle = DeepJungleEntranceUtil::get_entrance_angle_rad(int64_t(uint64_t(seed) + uint64_t(angle_salt)));
    const Vector2i preferred{c.x + int(std::round(std::cos(angle) * d)), c.y + int(std::round(std::sin(angle) * d))};
    // Walks square rings outward and writes the result only on success. With most = 6 it covers 13
    // by 13 cells.
    auto ring_search = [this](Vector2i around, int most, Vector2i& out) {
        for (int k = 0; k <= most; ++k)
            for (int dx = -k; dx <= k; ++dx)
                for (int dy = -k; dy <= k; ++dy) {
                    if (std::max(std::abs(dx), std::abs(dy)) != k) continue;
                    if (_walkable({around.x + dx, around.y + dy})) {
                        out = {around.x + dx, around.y + dy};
                        return true;
                    }
                }
        return false;
    };
    Vector2i found;
    if (ring_search(preferred, 6, found)) return found;
    // Steps of 5.625 degrees, starting at the preferred angle. At distance 24 neighbouring probes
    // lie about 2.4 cells apart, so their squares of 9 by 9 cells overlap and leave no gaps along
    // the circle.
    for (int i = 0; i < 64; ++i) {
        const double a = angle + 2.0 * M_PI * double(i) / 64.0;
        const Vector2i probe{c.x + int(std::round(std::cos(a) * d)), c.y + int(std::round(std::sin(a) * d))};
        if (ring_search(probe, 4, found)) return found;
    }
    // The last resort tests single cells without rings. For distance 24 the radii run from 18 to
    // 31; the floor of 8 keeps short distances from landing on the centre.
    for (int r = std::max(8, d - 6); r <= d + 7; ++r)
        for (int k = 0; k < 32; ++k) {
            const double a = 2.0 * M_PI * double(k) / 32.0;
            const Vector2i probe{c.x + int(std::round(std::cos(a) * r)), c.y + int(std::round(std::sin(a) * r))};
            if (_walkable(probe)) return probe;
        }
    return none;
}

Node* MistJungleDeepLevel::get_placed_rescue_npc(const std::string& rescue_id) const {
    auto it = _placed.find(rescue_id);
    if (it == _placed.end()) return nullptr;
    Node* n = instance_node(it->second);
    // A character that is about to be deleted counts as gone, so its row can be placed again.
    return n != nullptr && !n->is_queued_for_deletion() ? n : nullptr;
}

int MistJungleDeepLevel::get_failed_searches(const std::string& quest_id) const {
    auto it = _failed.find(quest_id);
    return it == _failed.end() ? 0 : it->second;
}

void MistJungleDeepLevel::run_rescue_check() {
    for (size_t i = 0; i < std::size(RESCUE_TABLE); ++i) _check_row(i);
}

// Can be called repeatedly for the same row: it returns early if the character stands already or
// is rescued, or if the quest isn't active. The first call, the quest signal and the retry timer
// can therefore overlap without placing two.
void MistJungleDeepLevel::_check_row(size_t row) {
    const RescueRow& r = RESCUE_TABLE[row];
    if (get_placed_rescue_npc(r.rescue_id) != nullptr) return;
    auto* pm = autoload<PlayerManager>();
    auto* quests = autoload<QuestManager>();
    if (pm == nullptr || quests == nullptr || pm->is_npc_rescued(r.rescue_id)) return;
    // The lord also waits until his daughter has been rescued. Returning here counts no failure
    // and starts no timer.
    if (std::string(r.rescue_id) == "island_lord" && !pm->is_npc_rescued("island_lord_daughter")) return;
    if (quests->get_quest_state(r.quest_id) != QuestManager::QuestState::ACTIVE) return;
    Node2D* ysort = get_y_sort();
    if (_streamer == nullptr || ysort == nullptr) return;
    const Vector2i cell = find_rescue_cell(r.distance_tiles, r.angle_salt);
    if (cell.x == 2147483647) {
        // Failures are counted for each quest. Below the limit another try is scheduled; on
        // reaching it a warning is logged and the retries end.
        const int failed = ++_failed[r.quest_id];
        if (failed < RESCUE_SPAWN_MAX_ATTEMPTS)
            _schedule_row_retry(row);
        else
            push_warning(std::string("MistJungleDeep: failed to find walkable tile for rescue npc '") + r.rescue_id +
                         "'.");
        return;
    }
    _failed[r.quest_id] = 0;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(r.scene);
    auto* npc = dynamic_cast<RescueNpc*>(made.get());
    // If the scene is missing or isn't a RescueNpc, whatever was made is freed on return and
    // nothing is recorded.
    if (npc == nullptr) return;
    // Set before the node joins the tree, so that code run on entering can already read it.
    npc->is_rescue_instance = true;
    Node* added = ysort->add_child(std::move(made));
    // Placed after joining the tree, because a global position depends on the parent's transform.
    if (auto* n2d = as_node_2d(added))
        n2d->set_global_position(DeepJungleEntranceUtil::tile_to_world_pos(_ground, cell));
    // Stored as an id, so a character freed elsewhere reads as null later and not as a dangling
    // pointer.
    _placed[r.rescue_id] = added->get_instance_id();
}

void MistJungleDeepLevel::_schedule_row_retry(size_t row) {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return;
    WeakRef<MistJungleDeepLevel> self(this);
    // The timer carries only the row number. _check_row tests all conditions again when it fires,
    // so a retry does nothing if the quest has ended in the meantime.
    tree->create_timer(RESCUE_RETRY_SEC, false)->timeout.connect([self, row] {
        if (MistJungleDeepLevel* l = self.get()) l->_check_row(row);
    });
}

void MistJungleDeepLevel::_on_quest_accepted(const std::string& quest_id) {
    for (size_t i = 0; i < std::size(RESCUE_TABLE); ++i) {
        if (quest_id != RESCUE_TABLE[i].quest_id) continue;
        // Accepting the quest clears earlier failures, so the search gets its full number of
        // attempts again.
        _failed[quest_id] = 0;
        WeakRef<MistJungleDeepLevel> self(this);
        if (SceneTree* tree = get_tree())
            tree->call_deferred([self, i] {
                if (MistJungleDeepLevel* l = self.get()) l->_check_row(i);
            });
    }
}
