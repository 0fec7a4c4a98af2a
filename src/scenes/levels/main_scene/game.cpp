/*
 * Hosts the current level and ties the player, the overlays, the services and the input to it.
 * _ready builds missing screens, loads a level, puts a player into it, binds inventories and
 * signals, and then asks for the loading announcement, which goes out deferred. After that, event
 * signals ask for level changes and panels, _process ticks the hit-stop and the run's progress,
 * and unhandled input feeds one escape chain that closes a single layer per press. Helper objects
 * made in the constructor take a reference back to this scene, so they must not outlive it.
 * Deferred steps capture a weak reference, because the scene may be gone when they run.
 */
#include "src/scenes/levels/main_scene/game.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/render/world_environment.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tween.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/panel.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/interact/interact_highlight_util.hpp"
#include "src/resources/services/cached_autoload.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_game.hpp"
#include "src/scenes/levels/level.hpp"
#include "src/scenes/levels/main_scene/game_level_queries.hpp"
#include "src/scenes/levels/main_scene/game_links.hpp"
#include "src/scenes/levels/main_scene/game_menus.hpp"
#include "src/scenes/levels/main_scene/game_overlay_host.hpp"
#include "src/scenes/levels/main_scene/game_placement.hpp"
#include "src/scenes/levels/main_scene/game_runtime_binder.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"
#include "src/scenes/levels/main_scene/level_transition_service.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_panel.hpp"
#include "src/scenes/ui/level_entry_banner/level_entry_banner.hpp"
#include "src/scenes/ui/pause_menu/pause_menu.hpp"
#include "src/scenes/ui/phone_panel/phone_panel.hpp"
#include "src/scenes/ui/player_stats_panel/player_stats_panel.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"
#include "src/scenes/ui/touch_buttons/mobile_controls.hpp"
#include "src/scenes/ui/touch_buttons/mobile_touch_buttons.hpp"

QM_REGISTER_SCENE(Game::SCENE_PATH, Game)

Game::Game()
    : _transitions(std::make_unique<LevelTransitionService>(*this)),
      _binder(std::make_unique<GameRuntimeBinder>(*this)), _overlays(std::make_unique<GameOverlayHost>(*this)),
      _menus(std::make_unique<GameMenus>(*this)), _placement(std::make_unique<GamePlacement>(*this)) {
    set_name("Game");
    // The game scene runs its escape chain, fades and hit-stop while the tree is paused.
    set_process_mode(PROCESS_MODE_ALWAYS);
    // The initialiser list has already made the helpers at this point, so the nodes are built with
    // all five of them in existence.
    _build_scene_nodes();
}

// A unique_ptr can destroy only a complete type, and the helpers' headers are included in this
// file, so the destructor is defined here.
Game::~Game() = default;

// The body is held weakly: once it is freed this answers null, so callers check the result each
// time and should not store it.
PlayerBody* Game::get_player() const { return _player.get(); }
PlayerInventoryHolder* Game::get_host_player() const { return get_player(); }

// The search by name is repeated on each call, so a panel that was added, replaced or freed later
// is picked up. The result is null without a UI root, for a missing node and for a node that is
// not a Control.
Control* Game::_ui_child(const char* name) const {
    return _ui ? dynamic_cast<Control*>(_ui->find_child(name, true)) : nullptr;
}
Control* Game::inventory_interface() const { return _ui_child("InventoryInterface"); }
GameInventoryScreen* Game::inventory_screen() const {
    return dynamic_cast<GameInventoryScreen*>(inventory_interface());
}
Control* Game::hot_bar_control() const { return _ui_child("HotBarInventory"); }
GameHotBar* Game::hot_bar() const { return dynamic_cast<GameHotBar*>(hot_bar_control()); }
// An index outside 0 to WORKSHOP_COUNT - 1 answers null before the name table is read. The second
// cast goes sideways from the Control to the panel interface, so a node with the right name but
// without that interface also counts as missing.
GameWorkshopPanel* Game::workshop_panel(int index) const {
    if (index < 0 || index >= WORKSHOP_COUNT) return nullptr;
    return dynamic_cast<GameWorkshopPanel*>(_ui_child(WORKSHOP_NODE_NAMES[index]));
}
GameDungeonMinimap* Game::dungeon_minimap() const {
    return dynamic_cast<GameDungeonMinimap*>(_ui_child("DungeonMinimap"));
}

// ---------------------------------------------------------------- start-up

void Game::_enter_tree() {
    add_to_group(GameGroups::GAME);
    // A pause this scene still holds on the screen stack is given back on entry. The check first
    // makes sure that only a pause held by this scene is popped.
    if (ScreenStack* stack = ScreenStack::of(this))
        if (stack->holds_pause(this)) stack->pop_pause(OVERLAY_PAUSE_REASON, this);
    // The phone's back key must not end the program, because _on_back_unclaimed turns it into a
    // step of the escape chain.
    Input::get_singleton().set_quit_on_go_back(false);
}

void Game::_ensure_inventory_screen() {
    // A screen placed by the caller (a test's stand-in) stays; otherwise the game's own is made.
    if (_ui == nullptr || inventory_interface() != nullptr) return;
    // A failed instantiation leaves the game without an inventory screen; the later uses in this
    // file test for null and skip their step.
    if (std::unique_ptr<Node> screen = SceneRegistry::instantiate(INVENTORY_SCREEN_SCENE)) {
        screen->set_name("InventoryInterface");
        Node* added = _ui->add_child(std::move(screen));
        // Below the pause, death and settings menus, which may open over it.
        if (pause_menu != nullptr && pause_menu->get_parent() == _ui) _ui->move_child(added, pause_menu->get_index());
    }
}

void Game::_ensure_placed_gear_panels() {
    // The workshop panels, hidden until asked for (the blacksmith's forge button, the pot, a stand, a rack,
    // the farmhouse, the workbench); a panel placed by the caller stays.
    if (_ui == nullptr) return;
    // The index does two jobs: it pairs the panel with its scene path here, and it picks the node
    // name below. workshop_panel(index) finds the panel by that same name, so a panel added under
    // another name would never be found and would be built again.
    const std::pair<int, const char*> panels[] = {{FORGE, FORGE_WORKSHOP_SCENE},
                                                  {COOKING, COOKING_WORKSHOP_SCENE},
                                                  {ARMOR_STAND, PLACED_GEAR_PANEL_SCENES[0]},
                                                  {WEAPON_RACK, PLACED_GEAR_PANEL_SCENES[1]},
                                                  {FARM, FARM_WORKSHOP_SCENE},
                                                  {WORKBENCH, WORKBENCH_WORKSHOP_SCENE}};
    for (const auto& [index, path] : panels) {
        if (workshop_panel(index) != nullptr || !SceneRegistry::has(path)) continue;
        if (std::unique_ptr<Node> panel = SceneRegistry::instantiate(path)) {
            panel->set_name(WORKSHOP_NODE_NAMES[index]);
            _ui->add_child(std::move(panel));
        }
    }
}

// The order carries dependencies. The screens exist before the container manager is given the
// inventory screen, the level exists before the player is put into it, and the player exists
// before its inventories are bound. The profile is reloaded after that binding but before
// _connect_signals, so changes made by the reload do not reach the handlers connected there.
void Game::_ready() {
    _ensure_inventory_screen();
    _ensure_placed_gear_panels();
    auto* pm = autoload<PlayerManager>();
    auto* containers = autoload<InventoryContainerManager>();
    if (pm) pm->is_main_menu_context = false;
    if (containers) {
        containers->begin_session(InventoryContainerManager::SessionContext::IN_GAME);
        containers->set_ui_host(this, inventory_screen(), [this](Node* owner) { _on_inventory_toggled(owner); });
    }
    if (pm) {
        pm->ensure_persisted_profile_loaded();
        // This is a first value only. When _ensure_initial_level_loaded has to build a level it
        // sets the depth again, from the boss challenge, the chosen floor or the highest depth.
        current_dungeon_depth = pm->get_highest_dungeon_depth();
    }
    if (_mobile_ui) {
        _mobile_ui->set_visible(_is_mobile_platform());
        _menus->apply_joystick_mode_from_settings();
    }
    if (_mobile_interact_button) _mobile_interact_button->hide();
    if (_mobile_map_button) _mobile_map_button->hide();
    _menus->capture_default_mobile_offsets();
    if (auto* settings = autoload<GameSettings>()) _menus->apply_button_layout(settings->button_layout);
    _menus->setup_button_layout_editor();
    if (_settings_panel) _settings_panel->set_custom_layout_available(_is_mobile_platform());

    // Read before the power profile can switch glow off, since _restore_desktop_power_profile
    // falls back to this value when there is no settings service.
    _mobile_glow_original_enabled = _get_glow_enabled();
    _apply_mobile_power_profile();

    _ensure_initial_level_loaded();
    _ensure_player_in_level();
    // With a dungeon as the start level the search finds no hub and the reference stays empty. The
    // flag below is wider than this search: it is true for any level that is not of the dungeon
    // kind.
    hub_scene_instance = WeakRef<Node>(_find_hub_level_instance());
    is_in_hub = !_is_current_level_dungeon();

    _overlays->register_persistent_inventories();
    _overlays->bind_level_warehouse();
    _overlays->bind_level_planting_box();
    if (PlayerBody* p = get_player()) _binder->bind_player_inventory(p);
    if (pm) pm->reload_complete_profile_after_scene_enter();
    _binder->refresh_placed_objects_for_level();

    _connect_signals();

    if (PlayerBody* p = get_player()) {
        if (GameInventoryScreen* screen = inventory_screen()) {
            if (auto b = p->get_inventory_data()) screen->set_player_inventory_data(b);
            if (auto e = p->get_equip_inventory_data()) screen->set_equip_inventory_data(e);
            screen->set_close_on_outside_click(true);
        }
        // The bin is emptied whenever the saved inventories are applied to the live ones again.
        if (pm && inventory_interface() != nullptr) {
            WeakRef<Control> weak(inventory_interface());
            // The shared pointer is kept in a member because _exit_tree has to hand the same one
            // back to unregister it. The screen is captured weakly, so a call after the screen is
            // gone does nothing.
            _trash_clear_callback = std::make_shared<std::function<void()>>([weak] {
                if (auto* s = dynamic_cast<GameInventoryScreen*>(weak.get())) s->clear_player_trash();
            });
            pm->register_player_trash_clear_callback(_trash_clear_callback);
        }
        if (GameHotBar* bar = hot_bar()) bar->set_inventory_data(p->get_inventory_data());
    }
    if (Control* ui = inventory_interface()) ui->set_process_mode(PROCESS_MODE_ALWAYS);
    WeakRef<Game> self(this);
    // Deferred so that it runs after this method has returned, when the hot bar has its inventory
    // and the signals are connected.
    get_tree()->call_deferred([self] {
        Game* g = self.get();
        if (!g) return;
        if (PlayerBody* p = g->get_player()) g->_overlays->default_equip_hot_bar_first_slot_for(p);
        if (auto* m = autoload<PlayerManager>()) m->refresh_defence_from_equipment();
    });
    // This covers the containers that are in the group at this moment; one that joins later is not
    // connected by this loop.
    if (SceneTree* tree = get_tree())
        for (Node* node : tree->get_nodes_in_group(GameGroups::EXTERNAL_INVENTORY))
            _overlays->connect_external_inventory_node(node);
    _overlays->reset_blacksmith_shop();
    if (PlayerBody* p = get_player()) p->enable_point_light(_should_enable_player_point_light());
    _overlays->on_inventory_visibility_changed();

    // Only a request: the signal itself is emitted from a deferred call, so _begin_progression_run
    // below still runs before any listener hears that loading has finished.
    request_loading_finished();
    _begin_progression_run();
    get_tree()->call_deferred([self] {
        if (Game* g = self.get()) g->_binder->run_island_enter_assists();
    });
}

// Each sender is looked up and tested on its own, so a missing service or panel costs only its own
// connections. _ready calls this once; a second call would connect the handlers again and let one
// request act twice.
void Game::_connect_signals() {
    if (auto* events = autoload<GameEvents>()) {
        events->engine_freeze_requested.connect([this] { freeze_engine(); }, this);
        events->dungeon_entered_requested.connect([this] { go_to_dungeon(); }, this);
        events->deep_jungle_entered_requested.connect([this] { go_to_deep_jungle(); }, this);
        // Both events for the other world lead to the same transition and differ only in the flag,
        // which is true for the paid entry.
        events->other_world_entered_requested.connect([this] { go_to_other_world(false); }, this);
        events->other_world_entered_requested_paid.connect([this] { go_to_other_world(true); }, this);
        events->heaven_entered_requested.connect([this] { go_to_heaven(false); }, this);
        events->go_deeper_requested.connect([this] { go_deeper(); }, this);
        events->return_to_hub_requested.connect([this] { _on_up_stairs_used(); }, this);
        events->return_to_my_island_requested.connect([this] { _on_return_to_my_island(); }, this);
        events->return_to_outer_jungle_requested.connect([this] { return_from_deep_jungle(); }, this);
        events->return_to_main_menu_requested.connect([this] { _back_main_menu(); }, this);
        events->player_death_requested.connect([this] { player_death(); }, this);
        events->transaction_requested.connect(
            [this](const std::string& title, Ref<InventoryData> shop) {
                _overlays->on_transaction_requested(title, shop);
            },
            this);
        events->transaction_close_requested.connect([this] { _overlays->on_transaction_close_requested(); }, this);
        // The forge, farm, cooking and workbench panels open without an owner. The armour stand
        // and the weapon rack further down pass on the node from the event, so the panel knows
        // which placed object it is for.
        events->forge_open_requested.connect([this] { _overlays->open_workshop(FORGE, nullptr); }, this);
        events->farm_open_requested.connect([this] { _overlays->open_workshop(FARM, nullptr); }, this);
        events->cooking_open_requested.connect([this] { _overlays->open_workshop(COOKING, nullptr); }, this);
        events->workbench_open_requested.connect([this] { _overlays->open_workshop(WORKBENCH, nullptr); }, this);
        events->armor_stand_open_requested.connect(
            [this](Node* stand) { _overlays->open_workshop(ARMOR_STAND, stand); }, this);
        events->weapon_rack_open_requested.connect([this](Node* rack) { _overlays->open_workshop(WEAPON_RACK, rack); },
                                                   this);
    }
    if (auto* pm = autoload<PlayerManager>()) {
        pm->backpack_size_changed.connect([this](int64_t) { _overlays->on_backpack_size_changed(); }, this);
        pm->warehouse_size_changed.connect([this](int64_t) { _overlays->on_warehouse_size_changed(); }, this);
    }
    if (pause_menu) {
        pause_menu->resume_requested.connect([this] { _resume_game(); }, this);
        pause_menu->guide_requested.connect([this] { _open_gameplay_guide(); }, this);
        pause_menu->settings_requested.connect([this] { _open_settings(); }, this);
        pause_menu->quit_requested.connect([this] { _back_main_menu(); }, this);
        // Without a guide panel in the scene the guide button would do nothing: it is not offered.
        if (pause_menu->guide_button != nullptr && _gameplay_guide_panel == nullptr) pause_menu->guide_button->hide();
    }
    if (auto* guide = dynamic_cast<GameplayGuidePanel*>(_gameplay_guide_panel))
        guide->closed.connect([this] { _on_gameplay_guide_closed(); }, this);
    if (_settings_panel) {
        _settings_panel->closed.connect([this] { _on_settings_closed(); }, this);
        _settings_panel->custom_layout_requested.connect([this] { _open_button_layout_editor(); }, this);
    }
    if (auto* settings = autoload<GameSettings>())
        settings->settings_changed.connect([this] { _on_game_settings_changed(); }, this);
    if (auto* raid = autoload<GameRaidService>(GameServiceNames::RAID))
        raid->raid_ended_signal().connect([this] { _binder->on_player_challenge_ended(); }, this);
    if (death_menu) {
        death_menu->Reload_button_requested.connect([this] { _Reload_button(); }, this);
        death_menu->back_main_menu_requested.connect([this] { _back_main_menu(); }, this);
    }
    if (GameInventoryScreen* screen = inventory_screen()) {
        screen->force_close_signal().connect([this](int) { _overlays->on_inventory_force_close(); }, this);
        screen->drop_slot_data_signal().connect(
            [this](std::shared_ptr<SlotData> slot) { _on_inventory_interface_drop_slot_data(slot); }, this);
    }
    if (Control* ui = inventory_interface())
        ui->visibility_changed.connect([this] { _overlays->on_inventory_visibility_changed(); }, this);
    if (GameHotBar* bar = hot_bar())
        bar->hot_bar_selection_changed_signal().connect(
            [this](int) {
                // The sync waits for a deferred call, so the other listeners of the selection
                // signal have run by then. The weak reference covers the case that the scene is
                // freed in between.
                WeakRef<Game> self(this);
                get_tree()->call_deferred([self] {
                    if (Game* g = self.get()) g->_overlays->sync_equipped_tool_from_hot_bar_selection();
                });
            },
            this);
    _overlays->connect_workshop_panels();
    if (ScreenStack* stack = ScreenStack::of(this))
        stack->back_unclaimed.connect([this] { _on_back_unclaimed(); }, this);
}

// A level already placed in the container wins: nothing is built and the start choice is not used
// up. Otherwise a pending boss challenge comes first, then the selected start level.
void Game::_ensure_initial_level_loaded() {
    if (_level_container->get_child_count() > 0) return;
    auto* pm = autoload<PlayerManager>();
    std::unique_ptr<Node> level;
    // If the challenge scene cannot be made, level stays null and the next block opens a normal
    // start level. That block also overwrites the depth set here, so the challenge's depth does
    // not leak into the island or a dungeon floor.
    if (pm && pm->boss_challenge_depth > 0) {
        current_dungeon_depth = pm->boss_challenge_depth;
        level = SceneRegistry::instantiate(BOSS_CHALLENGE_SCENE);
        if (level) {
            level->set_name("BossChallenge");
            if (auto* lv = dynamic_cast<Level*>(level.get())) lv->configure_boss_challenge(current_dungeon_depth);
        } else {
            push_warning("Game: the boss challenge level is not built yet; the island opens instead");
        }
    }
    if (!level) {
        const int64_t choice = pm ? pm->get_selected_start_level() : PlayerManager::MIST_JUNGLE;
        current_dungeon_depth = pm ? pm->get_highest_dungeon_depth() : 1;
        if (choice == PlayerManager::DUNGEON && SceneRegistry::has(DUNGEON_SCENE)) {
            // A floor chosen in the selector is used once; a depth below 1 counts as none.
            if (pm && pm->dungeon_start_depth > 0) current_dungeon_depth = pm->dungeon_start_depth;
            if (pm) pm->dungeon_start_depth = 0;
            // With a highest depth of 7 and a chosen floor of 3, floor 3 opens and the choice is
            // reset to 0, so the next start without a choice uses the highest depth again. With a
            // highest depth of 0 and no choice, the lower bound gives floor 1.
            current_dungeon_depth = std::max<int64_t>(1, current_dungeon_depth);
            level = SceneRegistry::instantiate(DUNGEON_SCENE);
            // The floor is configured while the level is still outside the tree, so its depth is
            // known when its _ready runs. A failed instantiation gives a null pointer, which the
            // cast passes on as null.
            if (auto* lv = dynamic_cast<Level*>(level.get())) lv->configure_dungeon_floor(current_dungeon_depth, false);
            if (pm) pm->record_dungeon_depth(current_dungeon_depth);
        } else if (choice == PlayerManager::MY_ISLAND && SceneRegistry::has(MY_ISLAND_SCENE)) {
            level = SceneRegistry::instantiate(MY_ISLAND_SCENE);
        } else {
            // Any other choice (an unknown one, or a level not built yet) gives the outer island.
            if (choice != PlayerManager::MIST_JUNGLE)
                push_warning("Game: the start choice cannot be opened; the outer island opens");
            level = _instantiate_hub_scene();
        }
    }
    if (level) _level_container->add_child(std::move(level));
}

// The candidates are tried in a fixed order: the own island if it is both selected and registered,
// the outer island, then the test room. The last one is not checked for registration, so the
// caller tests the result before adding it.
std::unique_ptr<Node> Game::_instantiate_hub_scene() {
    auto* pm = autoload<PlayerManager>();
    if (pm && pm->get_selected_start_level() == PlayerManager::MY_ISLAND && SceneRegistry::has(MY_ISLAND_SCENE))
        return SceneRegistry::instantiate(MY_ISLAND_SCENE);
    if (SceneRegistry::has(OUTER_ISLAND_SCENE)) return SceneRegistry::instantiate(OUTER_ISLAND_SCENE);
    print_line("Game: the outer island is not built yet; the walled test room opens in its place");
    return SceneRegistry::instantiate(TEST_ROOM_SCENE);
}

// Makes sure the sorted layer has a direct child named "Player". One already there stays, one
// found elsewhere in the level is moved in, and only when there is none is a new body made.
// Without a sorted layer nothing is moved or made.
void Game::_ensure_player_in_level() {
    Node* level = _get_current_level();
    if (level != nullptr) {
        // The direct child is preferred, so a layer of the same name deeper in the level is taken
        // only when the level has none at its top.
        Node2D* ysort = dynamic_cast<Node2D*>(level->find_child("YSort", false));
        if (ysort == nullptr) ysort = dynamic_cast<Node2D*>(level->find_child("YSort", true));
        if (ysort != nullptr && ysort->find_child("Player", false) == nullptr) {
            if (auto* elsewhere = dynamic_cast<Node2D*>(level->find_child("Player", true))) {
                elsewhere->reparent(ysort, true);
            } else if (std::unique_ptr<Node> made = SceneRegistry::instantiate(PLAYER_SCENE)) {
                made->set_name("Player");
                auto* added = ysort->add_child(std::move(made));
                if (auto* p2 = dynamic_cast<Node2D*>(added)) {
                    // A level root that does not derive from Level has no spawn hook, so the new
                    // body is put at the origin of the sorted layer.
                    auto* lv = dynamic_cast<Level*>(level);
                    p2->set_position(lv ? lv->get_player_spawn_position() : Vector2());
                }
            } else {
                push_warning("Game: no player scene is registered; the level has no player");
            }
        }
    }
    // The binder's search decides who the player is, whether the body was placed beforehand, moved
    // or just made. When it finds none the reference is empty, and the steps in _ready that need a
    // player are skipped.
    PlayerBody* found = _binder->find_active_player();
    _player = WeakRef<PlayerBody>(found);
    _binder->update_y_sort_reference();
}

// ---------------------------------------------------------------- loading handshake

void Game::request_loading_finished() {
    // Two flags cover two stretches of time: the scheduled one drops repeated requests before the
    // deferred call has run, the emitted one drops those made afterwards. Outside the tree nothing
    // is scheduled and no flag is set, so a later request still works.
    if (loading_finished_emitted || _loading_emission_scheduled || get_tree() == nullptr) return;
    _loading_emission_scheduled = true;
    WeakRef<Game> self(this);
    get_tree()->call_deferred([self] {
        if (Game* g = self.get()) g->_emit_loading_finished();
    });
}

void Game::_emit_loading_finished() {
    if (loading_finished_emitted) return;
    loading_finished_emitted = true;
    loading_finished.emit();
    WeakRef<Game> self(this);
    // Deferred once more, so the banner timer, the minimap and the music start after the listeners
    // of loading_finished have had their turn.
    get_tree()->call_deferred([self] {
        Game* g = self.get();
        if (!g) return;
        g->_show_first_banner();
        if (PlayerBody* p = g->get_player()) g->_binder->update_dungeon_minimap(p);
        g->_update_level_bgm();
    });
}

void Game::_show_first_banner() {
    WeakRef<Game> self(this);
    auto timer = get_tree()->create_timer(0.55, true);
    // If a level change begins within the 0.55 seconds, the banner is dropped, because it would
    // announce a level the player is already leaving.
    timer->timeout.connect([self] {
        Game* g = self.get();
        if (!g || !g->is_inside_tree() || g->is_level_transitioning) return;
        g->_show_level_entry_banner_for_current_level();
    });
}

// ---------------------------------------------------------------- per frame and input

void Game::_process(double delta) {
    _tick_hit_stop();
    _tick_progression(delta);
    _overlays->tick_pending_hot_bar_sync();
}

void Game::_tick_progression(double delta) {
    // Every frame: the service is kept rather than looked up by name.
    static const CachedAutoload<GameProgressionService> progression(GameServiceNames::PROGRESSION);
    auto* prog = progression.get();
    // Without an active run neither the checkpoint timer nor the context moves, so time spent
    // after a settlement is not counted.
    if (prog == nullptr || !prog->is_run_active()) return;
    prog->tick_checkpoint(delta);
    prog->update_run_context(_get_run_context_scale(), _is_current_level_dungeon());
}

// Blocks the stats, minimap and inventory keys. The escape action does not ask it, because escape
// has to stay usable while the pause menu is open.
bool Game::_input_gated() const { return is_pause_menu_open || is_death_menu_open || is_level_transitioning; }

void Game::_unhandled_input(InputEvent& event) {
    if (event.is_handled()) return;
    if (event.is_action_pressed("player_stats")) {
        if (_input_gated()) return;
        event.set_handled(true);
        if (auto* stats = dynamic_cast<PlayerStatsPanel*>(player_stats_panel)) stats->toggle_panel();
        return;
    }
    if (event.is_action_pressed("toggle_minimap")) {
        if (_input_gated()) return;
        GameDungeonMinimap* map = dungeon_minimap();
        // When there is no map to toggle, the method returns before marking the event as handled,
        // so the key press stays available to other receivers.
        if (!_is_current_level_dungeon() || map == nullptr || !map->is_bound()) return;
        event.set_handled(true);
        map->toggle_panel();
        return;
    }
    if (event.is_action_pressed("inventory")) {
        if (_input_gated()) return;
        event.set_handled(true);
        if (_placement_active)
            cancel_placement_mode();
        else
            _toggle_player_inventory();
        return;
    }
    if (event.is_action_pressed("escape") || (_is_mobile_platform() && event.is_action_pressed("ui_cancel"))) {
        event.set_handled(true);
        _handle_escape_like_action();
    }
}

void Game::_on_back_unclaimed() {
    // Elsewhere than on phones the signal is ignored, since the escape key already comes through
    // _unhandled_input.
    if (_is_mobile_platform()) _handle_escape_like_action();
}

// The chain runs from the layers in front to those behind, and each branch returns after closing
// one thing, so one press closes one layer. The pause menu comes last, which means that a new
// overlay needs its branch above that call or the menu will open over it.
void Game::_handle_escape_like_action() {
    SceneTree* tree = get_tree();
    const int64_t frame = tree ? int64_t(tree->get_process_frames()) : 0;
    // On a phone the same press can arrive through _unhandled_input and through back_unclaimed.
    // The second call within one frame is dropped; without this, one press could close the
    // inventory and open the pause menu at once.
    if (frame == _last_escape_like_frame) return;
    _last_escape_like_frame = frame;
    if (is_level_transitioning || is_death_menu_open) return;
    if (_placement_active) return cancel_placement_mode();
    if (_settings_panel && _settings_panel->is_visible()) {
        _settings_panel->close();
        return;
    }
    if (_gameplay_guide_panel && _gameplay_guide_panel->is_visible()) {
        if (auto* guide = dynamic_cast<GameplayGuidePanel*>(_gameplay_guide_panel)) {
            guide->close(); // its `closed` shows the pause menu again
        } else {
            _gameplay_guide_panel->hide();
            _on_gameplay_guide_closed();
        }
        return;
    }
    for (int i = 0; i < WORKSHOP_COUNT; ++i) {
        GameWorkshopPanel* panel = workshop_panel(i);
        // Visibility belongs to Control and closing to the panel interface, so both views of the
        // same node are needed. A missing panel gives a null Control as well, and the loop moves
        // on.
        auto* control = dynamic_cast<Control*>(panel);
        if (control && control->is_visible()) {
            panel->close_workshop();
            return;
        }
    }
    // The stats panel here and the inventory below are passed over while the pause menu is open,
    // so that the press can travel on towards _toggle_pause_menu.
    if (player_stats_panel && player_stats_panel->is_visible() && !is_pause_menu_open) {
        if (auto* stats = dynamic_cast<PlayerStatsPanel*>(player_stats_panel))
            stats->toggle_panel();
        else
            player_stats_panel->hide();
        return;
    }
    if (Control* ui = inventory_interface(); ui && ui->is_visible() && !is_pause_menu_open) {
        _close_player_inventory();
        return;
    }
    // An open roulette closes before the pause menu opens (the inventory over it went first, above).
    if (RouletteGame* roulette = RouletteGame::current()) {
        roulette->close();
        return;
    }
    // So does the phone: its open app first, then the phone itself.
    if (PhonePanel* phone = PhonePanel::current()) {
        phone->handle_cancel();
        return;
    }
    // And a character's speech: the bubble goes back to its prompt.
    if (auto* target = dynamic_cast<PlayerInteractable*>(get_highlighted_interact_target());
        target != nullptr && !is_pause_menu_open && target->close_on_escape())
        return;
    _toggle_pause_menu();
}

bool Game::_is_mobile_platform() {
    const std::string os = OS::get_name();
    return os == "Android" || os == "iOS";
}

// ---------------------------------------------------------------- hit-stop

int64_t Game::get_hit_stop_length_msec() const {
    // The two factors multiply to seconds: a freeze_time of 0.4 with a freeze_slow of 0.05 gives
    // 0.4 * 0.05 * 1000 = 20 ms. The lower bound of 1 keeps the end time later than the hit even
    // when either factor is 0.
    return std::max<int64_t>(1, int64_t(std::llround(freeze_time * freeze_slow * 1000.0)));
}

void Game::freeze_engine() {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return;
    tree->set_time_scale(freeze_slow);
    // With a length of 20 ms, a hit at tick 1000 ends the stop at 1020, and a second hit at tick
    // 1005 moves the end to 1025.
    const int64_t end = int64_t(Time::get_ticks_msec()) + get_hit_stop_length_msec();
    // Overlapping hits extend the stop and never shorten it.
    if (end > _engine_freeze_until_msec) _engine_freeze_until_msec = end;
}

void Game::_tick_hit_stop() {
    // Zero means that no stop is running. Thanks to this test the time scale is put back once,
    // when a stop ends, and is not overwritten in each frame.
    if (_engine_freeze_until_msec <= 0) return;
    if (int64_t(Time::get_ticks_msec()) < _engine_freeze_until_msec) return;
    _engine_freeze_until_msec = 0;
    if (SceneTree* tree = get_tree()) tree->set_time_scale(1.0);
}

void Game::_exit_tree() {
    _engine_freeze_until_msec = 0;
    // The time scale belongs to the tree and outlives this scene, so a stop cut short by leaving
    // would otherwise slow down whatever scene comes next.
    if (SceneTree* tree = get_tree()) tree->set_time_scale(1.0);
    if (auto* containers = autoload<InventoryContainerManager>()) {
        // The manager was given this scene and a callback that captures it in _ready; both have to
        // be withdrawn before the scene goes away.
        containers->clear_ui_host();
        containers->end_session();
    }
    _shutdown_level_streamers(_get_current_level());
    // A detached hub is not among this scene's children, so it is not freed along with them and
    // has to be released separately.
    _release_detached_hub();
    _transitions->reset_night_light_factor();
    if (auto* pm = autoload<PlayerManager>(); pm && _trash_clear_callback)
        pm->unregister_player_trash_clear_callback(_trash_clear_callback);
    _trash_clear_callback.reset();
}

// ---------------------------------------------------------------- run hooks

void Game::_begin_progression_run() {
    auto* pm = autoload<PlayerManager>();
    if (pm) pm->reset_combat_engagement_state();
    if (auto* fx = autoload<GameCombatEffects>(GameServiceNames::WEAPON_AFFIX_EFFECTS))
        fx->clear_player_poison(get_player());
    if (auto* fx = autoload<GameCombatEffects>(GameServiceNames::EQUIP_AFFIX_EFFECTS))
        if (get_player()) fx->reset_combat_runtime_state(get_player());
    if (pm) pm->reset_combat_cooldowns();
    if (auto* prog = autoload<GameProgressionService>(GameServiceNames::PROGRESSION)) {
        // The start choice decides the kind of run, not the level in the container. A dungeon
        // start at depth 5 begins a run with (true, 5); any other start uses the island day as its
        // scale.
        const bool dungeon = pm && pm->get_selected_start_level() == PlayerManager::DUNGEON;
        prog->begin_run(dungeon, dungeon ? current_dungeon_depth : _get_island_day_for_progression());
        prog->set_xp_multiplier(1.0);
    }
}

bool Game::_settle_progression_run() {
    auto* prog = autoload<GameProgressionService>(GameServiceNames::PROGRESSION);
    // The answer is true only when this call settled a run, so a caller can tell a real settlement
    // from a call with no service or no active run.
    if (!prog || !prog->is_run_active()) return false;
    prog->settle_run(_get_run_context_scale());
    return true;
}

void Game::_on_scene_change_refused() {
    if (auto* prog = autoload<GameProgressionService>(GameServiceNames::PROGRESSION); prog && !prog->is_run_active()) {
        // A run is settled once: the stay that goes on is a new run of the same kind.
        const Json summary = prog->get_last_settle_summary();
        // The settled run's summary supplies the kind and scale of the new one: is_dungeon true
        // with a context_scale of 7 begins a run with (true, 7). A missing scale, or one below 1,
        // counts as 1. An empty summary begins nothing.
        if (summary.is_object() && !summary.empty())
            prog->begin_run(JsonUtil::get_bool(summary, "is_dungeon", false),
                            std::max<int64_t>(1, JsonUtil::get_int(summary, "context_scale", 1)));
    }
    if (auto* level = dynamic_cast<Level*>(_get_current_level())) level->on_scene_change_refused();
}

// The cave label is tested first because caves are of the dungeon kind too and would otherwise be
// scaled by depth. A cave of intensity 12 gives 12 even when the current depth is 3, and an
// intensity of 0 is raised to 1.
int64_t Game::_get_run_context_scale() {
    Node* level = _get_current_level();
    if (auto* lv = dynamic_cast<Level*>(level); lv && !lv->get_cave_label().empty())
        return std::max<int64_t>(1, lv->get_current_intensity());
    if (_is_current_level_dungeon()) return std::max<int64_t>(1, current_dungeon_depth);
    return _get_island_day_for_progression();
}

int64_t Game::_get_island_day_for_progression() {
    auto* pm = autoload<PlayerManager>();
    const int64_t saved = pm ? pm->get_current_island_day(1) : 1;
    auto* hub = dynamic_cast<Level*>(_find_hub_level_instance());
    // The live clock goes before the saved day: clock day 9 with a saved day of 8 gives 9. A clock
    // day of 0 means the level has no cycle, and then, as when no hub is in the container, the
    // saved day is used.
    if (hub && hub->get_clock_day() > 0) return std::max<int64_t>(1, hub->get_clock_day());
    return std::max<int64_t>(1, saved);
}

// ---------------------------------------------------------------- power profile

void Game::_apply_mobile_power_profile() {
    if (!_is_mobile_platform()) return;
    // When the settings service exists it takes over completely and the glow switch below is not
    // consulted; that switch is only the fallback without the service.
    if (auto* settings = autoload<GameSettings>()) return settings->apply_runtime_fps();
    if (mobile_disable_glow) _set_glow_enabled(false);
}

void Game::_restore_desktop_power_profile() {
    if (_is_mobile_platform()) return;
    if (auto* settings = autoload<GameSettings>()) {
        settings->apply_runtime_fps();
        if (Node* scene = get_tree() ? get_tree()->get_current_scene() : nullptr)
            settings->apply_graphics_quality_to_scene(scene);
        return;
    }
    _set_glow_enabled(_mobile_glow_original_enabled);
}

void Game::_set_glow_enabled(bool enabled) {
    if (auto* env = find_child_of_type<WorldEnvironment>(true))
        if (Ref<Environment> e = env->get_environment()) e->set_glow_enabled(enabled);
    // The wish is recorded even when the scene has no environment to apply it to.
    _glow_enabled = enabled;
}

bool Game::_get_glow_enabled() const {
    if (auto* env = find_child_of_type<WorldEnvironment>(true))
        if (Ref<Environment> e = env->get_environment()) return e->is_glow_enabled();
    // Without an environment glow counts as on, which matches what the fallback in
    // _restore_desktop_power_profile then restores.
    return true;
}

// ---------------------------------------------------------------- interact highlight and phone buttons

void Game::_bind_interact_mobile_ui(PlayerBody* player) {
    // Binding the same player again keeps the existing connection, so a target change is not
    // reported twice. A different player first drops the old connection. A null player goes
    // through the normal handler as a lost target, which also clears the highlight and the phone
    // button.
    PlayerBody* previous = _bound_interact_player.get();
    if (previous != player) _interact_connection.disconnect();
    _bound_interact_player = WeakRef<PlayerBody>(player);
    if (player == nullptr) return _on_interact_target_changed(false, nullptr);
    if (!_interact_connection.is_connected())
        if (auto* sig = player->interact_target_changed_signal())
            _interact_connection =
                sig->connect([this](bool has, Node* target) { _on_interact_target_changed(has, target); }, this);
}

void Game::_on_interact_target_changed(bool has_target, Node* target) {
    // The flag outranks the pointer: when the signal says there is no target, whatever pointer
    // came with it is dropped before anything uses it.
    if (!has_target) target = nullptr;
    if (_is_mobile_platform() && _mobile_interact_button) _mobile_interact_button->set_interact_target(target);
    _update_interact_highlight(target);
}

void Game::_update_interact_highlight(Node* target) {
    Node* previous = _highlighted_interact_target.get();
    // The old highlight is removed before the reference is replaced, since afterwards nothing here
    // would remember which node to clear. A target that was freed in the meantime reads as null
    // and is skipped.
    if (previous != nullptr && previous != target) InteractHighlightUtil::clear_node(previous);
    _highlighted_interact_target = WeakRef<Node>(target);
    // A node already queued for deletion is still remembered as the target but gets no highlight.
    if (target != nullptr && !target->is_queued_for_deletion()) InteractHighlightUtil::highlight_node(target);
}

void Game::_rebind_mobile_attack_button() {
    if (_mobile_ui == nullptr) return;
    if (auto* attack = dynamic_cast<MobileAttackButton*>(_mobile_ui->find_child(MobileAttackButton::NODE_NAME, false)))
        attack->_try_bind_player();
    if (auto* skill = dynamic_cast<MobileSkillButton*>(_mobile_ui->find_child(MobileSkillButton::NODE_NAME, false)))
        skill->_try_bind_player();
}

const Json& Game::get_default_mobile_offsets() const {
    // The method returns a reference, so the empty fallback has to outlive the call; a local
    // object would leave the caller with a dangling reference.
    static const Json none = Json::object();
    return _mobile_ui != nullptr ? _mobile_ui->get_default_offsets() : none;
}

void Game::_sync_mobile_map_button() {
    if (_mobile_map_button == nullptr) return;
    GameDungeonMinimap* map = dungeon_minimap();
    _mobile_map_button->set_visible(map != nullptr && map->is_bound());
}

// ---------------------------------------------------------------- fades

void Game::_transition_fade_out(std::function<void()> done) {
    // Without transitions or a fade rectangle the callback runs at once, inside this call. Callers
    // must therefore cope with both cases: done before this returns, or many frames later.
    if (!use_level_transition || _fade == nullptr) return done();
    // The previous fade is stopped first, otherwise two tweens would write the same colour in
    // turn.
    if (_fade_tween) _fade_tween->kill();
    _fade->set_color(Color(0, 0, 0, 0));
    _fade->show();
    WeakRef<ColorRect> fade(_fade);
    _fade_tween = create_tween();
    // A level change may happen while the tree is paused, and a fade that paused with it would
    // never reach its callback.
    _fade_tween->set_pause_mode(Tween::TWEEN_PAUSE_PROCESS);
    // The tween moves only the alpha of black, from clear to opaque. A configured duration of 0 or
    // less is raised to 0.01 seconds, so the tween always has a positive length.
    _fade_tween
        ->tween_method<double>(
            [fade](double a) {
                if (ColorRect* f = fade.get()) f->set_color(Color(0, 0, 0, float(a)));
            },
            0.0, 1.0, std::max(0.01, level_transition_fade_out_sec))
        .set_trans(TweenEasing::TRANS_QUART)
        .set_ease(TweenEasing::EASE_IN);
    _fade_tween->finished.connect([done = std::move(done)] { done(); });
}

void Game::_transition_fade_in(std::function<void()> done) {
    if (!use_level_transition || _fade == nullptr) return done();
    if (_fade_tween) _fade_tween->kill();
    WeakRef<ColorRect> fade(_fade);
    // Starts from the alpha on screen instead of assuming full black: if a fade-out was
    // interrupted at 0.6, this one runs from 0.6 to 0 without a jump.
    const double from = _fade->get_color().a;
    _fade_tween = create_tween();
    _fade_tween->set_pause_mode(Tween::TWEEN_PAUSE_PROCESS);
    _fade_tween
        ->tween_method<double>(
            [fade](double a) {
                if (ColorRect* f = fade.get()) f->set_color(Color(0, 0, 0, float(a)));
            },
            from, 0.0, std::max(0.01, level_transition_fade_in_sec))
        .set_trans(TweenEasing::TRANS_QUART)
        .set_ease(TweenEasing::EASE_OUT);
    // The rectangle is hidden before the callback runs, so a callback that starts another fade-out
    // can show it again without having it hidden afterwards.
    _fade_tween->finished.connect([fade, done = std::move(done)] {
        if (ColorRect* f = fade.get()) f->hide();
        done();
    });
}

std::string Game::_get_version_string() const { return "v1.0.0"; }

void Game::_next_frame(std::function<void()> fn) {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return;
    WeakRef<Game> self(this);
    // The deferred call alone could still run within the current frame, so it only starts a
    // zero-second timer, whose timeout calls the function. The scene is checked at both stages and
    // the function is dropped if it is gone. The lambda is mutable because it moves the function
    // out of its own capture.
    tree->call_deferred([self, fn = std::move(fn)]() mutable {
        Game* g = self.get();
        if (g == nullptr || g->get_tree() == nullptr) return;
        g->get_tree()->create_timer(0.0, true)->timeout.connect([self, fn = std::move(fn)] {
            if (self.get() != nullptr) fn();
        });
    });
}

// ---------------------------------------------------------------- level queries

Node* Game::_get_current_level() const { return _level_container ? _level_container->get_child(0) : nullptr; }

bool Game::_is_current_level_dungeon() const { return GameLevelQueries::is_dungeon_level_node(_get_current_level()); }

// The search works by exclusion: the first child that is neither of the dungeon kind nor the deep
// jungle is taken, even if it has no day clock. Callers that need the clock therefore also test
// for a day above 0. A hub detached from the container is not found.
Node* Game::_find_hub_level_instance() const {
    if (_level_container == nullptr) return nullptr;
    // Asked every frame (the player's light): walked in place, without a copy of the children.
    for (int i = 0, n = _level_container->get_child_count(); i < n; ++i) {
        Node* child = _level_container->get_child(i);
        if (!GameLevelQueries::is_dungeon_level_node(child) && !GameLevelQueries::is_deep_jungle_level(child))
            return child;
    }
    return nullptr;
}

bool Game::_should_enable_player_point_light() const {
    Node* level = _get_current_level();
    if (GameLevelQueries::is_dungeon_level_node(level) || GameLevelQueries::is_deep_jungle_level(level) ||
        GameLevelQueries::is_other_world_level(level))
        return true;
    auto* hub = dynamic_cast<Level*>(_find_hub_level_instance());
    // On the remaining levels the light needs three things together: a running clock, its night
    // phase, and a cycle that asks for the light. Day 3 at night with that wish gives true; the
    // same day before nightfall gives false, and so does a level whose clock day is 0.
    return hub && hub->get_clock_day() > 0 && hub->is_clock_night() && hub->enables_player_light_at_night();
}
