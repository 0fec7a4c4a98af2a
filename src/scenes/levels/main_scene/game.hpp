#pragma once
// Game (scene res://scenes/levels/main_scene/game): the one scene in which every level is played. The
// loading screen changes to it; it lives until the player goes back to the main menu or reloads after
// death. It hosts exactly one current level as the first child of "LevelContainer", builds the first
// level from the start choice, finds or makes the player in it, binds the HUD, inventories, overlays and
// menus, answers every level and workshop request of the event bus, and tells the loading screen when it
// is ready. It is in the group GameGroups::GAME and is the player manager's `PersistentInventoryHost`.
//
// The class is a facade: the public names below stay here, the work lives in part classes it owns, one
// file each:
//   game.cpp                      start-up, input, the escape chain, per-frame work, hit-stop, fades,
//                                 the loading handshake, the power profile, the interact highlight
//   game_scene_layout.cpp         the scene's own nodes (level container, UI, menus, phone HUD, fade)
//   game_level_queries.*          which level is current and of which kind
//   level_transition_service.*    the one swap (fade, complete save, detach or free, rebind) and its entries
//   game_runtime_binder.*         binding the player, camera, inventories and buffs after a swap; hub keeping
//   game_overlay_host.*           backpack, containers, trades, workshops, the hot bar and the wielded tool
//   game_menus.*                  pause, settings, touch layout, reload, the main-menu exit, death, run saving
//
// The pause always goes through the screen stack (`ScreenStack`): the pause and death menus push their
// own screens, open overlays hold the reason OVERLAY_PAUSE_REASON; the game scene never sets the tree's
// pause flag itself.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node2d.hpp"
#include "src/resources/placement/placed_object_node.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"
#include "src/scenes/ui/loading_screen/loading_screen.hpp"

class ButtonLayoutEditor;
class CanvasLayer;
class ColorRect;
class Control;
class DeathMenu;
class GameDungeonMinimap;
class GameHotBar;
class GameInventoryScreen;
class GameMenus;
class GameOverlayHost;
class GamePlacement;
class GameRuntimeBinder;
class GameWorkshopPanel;
class InventoryData;
class Level;
class LevelEntryBanner;
class LevelTransitionService;
class MobileControls;
class MobileInteractButton;
class PauseMenu;
class PlayerBody;
class SettingsPanel;
class SlotData;
class Tween;

class Game : public Node2D, public PersistentInventoryHost, public LoadingHandshakeScene, public PlacementModeHost {
    QM_CLASS(Game, Node2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/levels/main_scene/game";
    static constexpr const char* OVERLAY_PAUSE_REASON = "game_overlay";

    // Level scenes by path; a level not registered yet is refused (the swap logs and changes nothing).
    static constexpr const char* DUNGEON_SCENE = "res://scenes/levels/dungeon_scenes/zabrel_dungeon_generator";
    static constexpr const char* MINE_SCENE = "res://scenes/levels/dungeon_scenes/mine_dungeon";
    static constexpr const char* OUTER_ISLAND_SCENE = "res://scenes/levels/procedural_island/procedural_island_scene";
    static constexpr const char* DEEP_JUNGLE_SCENE = "res://scenes/levels/mist_jungle_deep/mist_jungle_deep_scene";
    static constexpr const char* OTHER_WORLD_SCENE = "res://scenes/levels/other_world_scenes/other_world_scenes";
    static constexpr const char* HEAVEN_SCENE = "res://scenes/levels/heaven_scenes/heaven_scenes";
    static constexpr const char* MY_ISLAND_SCENE = "res://scenes/levels/my_island_scene/my_island_scene";
    static constexpr const char* CAVE_SCENE = "res://scenes/levels/mysterious_cave/mysterious_cave_level";
    static constexpr const char* BOSS_CHALLENGE_SCENE = "res://scenes/levels/boss_challenge/boss_challenge_level";
    // Until the outer island exists, the island start opens the walled test room.
    static constexpr const char* TEST_ROOM_SCENE = "res://scenes/levels/test_room/test_room";
    static constexpr const char* PLAYER_SCENE = "res://scenes/entities/player/player";
    static constexpr const char* MAIN_MENU_SCENE = "res://scenes/ui/main_menu/main_menu";
    static constexpr const char* PICK_UP_SCENE = "res://scenes/entities/pick_up_object/pick_up";
    static constexpr const char* MSG_BACKPACK_FULL = "背包已满";
    static constexpr const char* INVENTORY_SCREEN_SCENE = "res://scenes/ui/inventory/inventory_interface";
    // The armour stand's and the weapon rack's panels.
    static constexpr const char* FORGE_WORKSHOP_SCENE = "res://scenes/ui/forge_workshop/forge_workshop";
    static constexpr const char* PLACED_GEAR_PANEL_SCENES[2] = {"res://scenes/ui/armor_stand_panel/armor_stand_panel",
                                                                "res://scenes/ui/weapon_rack_panel/weapon_rack_panel"};
    // The farm panel and the workbench panel (the "FarmWorkshop" and "WorkbenchWorkshop" slots).
    static constexpr const char* FARM_WORKSHOP_SCENE = "res://scenes/ui/farm_workshop/farm_workshop";
    static constexpr const char* WORKBENCH_WORKSHOP_SCENE = "res://scenes/ui/workbench_workshop/workbench_workshop";

    static constexpr const char* HEAVEN_GATEWAY_QUEST = "island_lord_heaven";
    static constexpr const char* OTHER_WORLD_QUEST = "island_lord_other_world";
    static constexpr const char* DAUGHTER_NPC = "island_lord_daughter";
    static constexpr const char* BLACKSMITH_SHOP_TITLE = "铁匠铺";
    static constexpr const char* MSG_SAVE_RETRY = "存档未保存成功，将在下次保存时重试";
    static constexpr double DROPPED_PICKUP_SPEED = 50.0;

    // Tuning (script defaults; a scene may set others).
    double freeze_slow = 0.06;
    double freeze_time = 0.15;
    Vector2 hub_dungeon_return_offset{0.0f, 32.0f};
    int64_t hub_dungeon_entry_suppress_msec = 900;
    bool use_level_transition = true;
    double level_transition_fade_out_sec = 0.38;
    double level_transition_fade_in_sec = 0.42;
    int64_t mobile_target_fps = 60;
    bool mobile_disable_glow = true;
    // Where the way back leads (the main menu scene).
    std::string main_menu_scene = MAIN_MENU_SCENE;

    Game();
    ~Game() override;

    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;
    void _unhandled_input(InputEvent& event) override;

    // ---------------------------------------------------------------- loading handshake
    Signal<> loading_finished;
    Signal<>& loading_finished_signal() override { return loading_finished; }
    void request_loading_finished() override;
    bool has_loading_finished() const override { return loading_finished_emitted; }

    // ---------------------------------------------------------------- core
    // Starts or extends a hit-stop of max(1, round(freeze_time x freeze_slow x 1000)) ms of wall time.
    void freeze_engine();
    int64_t get_hit_stop_length_msec() const;
    int64_t get_engine_freeze_until_msec() const { return _engine_freeze_until_msec; }
    // The escape chain; acts at most once per frame.
    void _handle_escape_like_action();
    static bool _is_mobile_platform();
    void _begin_progression_run();
    // Settles the run while one is active; answers whether it did.
    bool _settle_progression_run();
    // A way out of the game scene (to the main menu, a reload) was refused after the run may have been
    // settled: a new run begins with the settled run's dungeon flag and context, so the kills of the stay
    // that goes on still count, and the current level hears `on_scene_change_refused`.
    void _on_scene_change_refused();
    int64_t _get_run_context_scale();
    int64_t _get_island_day_for_progression();
    void _apply_mobile_power_profile();
    void _restore_desktop_power_profile();
    void _set_glow_enabled(bool enabled);
    bool _get_glow_enabled() const;
    void _on_interact_target_changed(bool has_target, Node* target);
    void _update_interact_highlight(Node* target);
    Node* get_highlighted_interact_target() const { return _highlighted_interact_target.get(); }
    void _bind_interact_mobile_ui(PlayerBody* player);
    void _rebind_mobile_attack_button();
    void _sync_mobile_map_button();
    // The fades call `done` when they end (at once when fades are off or the fade node is missing).
    void _transition_fade_out(std::function<void()> done);
    void _transition_fade_in(std::function<void()> done);
    std::string _get_version_string() const;
    // Runs `fn` on the next frame (after this frame's deferred calls and deletions), also while paused.
    void _next_frame(std::function<void()> fn);

    // ---------------------------------------------------------------- level queries
    Node* _get_current_level() const;
    Node* _get_active_level_node() const { return _get_current_level(); }
    bool _is_current_level_dungeon() const;
    Node* _find_hub_level_instance() const;
    std::unique_ptr<Node> _instantiate_hub_scene();
    bool _should_enable_player_point_light() const;
    Node* get_level_container() const { return _level_container; }

    // ---------------------------------------------------------------- transitions (the swap)
    void go_to_dungeon();
    void go_deeper();
    void go_up_one_floor();
    void _on_up_stairs_used();
    void return_to_hub();
    void _on_return_to_my_island();
    void go_to_deep_jungle();
    void return_from_deep_jungle();
    // Whether the other world would be entered now: no level change under way, no clone challenge, the
    // world built, and (unless forced) in the hub with the passage quest done.
    bool can_enter_other_world(bool force = false) const;
    void go_to_other_world(bool force = false);
    void go_to_heaven(bool force = false);
    void go_to_mine(const std::string& mine_kind);
    void go_to_mysterious_cave();
    void go_to_vastrel_cave();
    void go_to_terror_cave();
    bool rewind_mist_jungle();
    bool rewind_deep_jungle();
    void _show_level_entry_banner_for_current_level();
    void _update_level_bgm();
    LevelTransitionService& transitions() { return *_transitions; }

    // ---------------------------------------------------------------- binding and hub keeping
    void _bind_player_inventory(PlayerBody* new_player);
    void _refresh_runtime_bindings(std::function<void()> done = nullptr);
    void _update_y_sort_reference();
    void _make_active_player_camera(PlayerBody* player);
    void _place_hub_player_after_dungeon_return(PlayerBody* player);
    void _refresh_island_boss_on_hub_return();
    void _shutdown_level_streamers(Node* level);
    void _release_detached_hub();
    void start_player_challenge(const Json& target);
    void end_player_challenge(bool lost = false);
    GameRuntimeBinder& binder() { return *_binder; }

    // ---------------------------------------------------------------- overlays and the inventory host
    bool is_overlay_workshop_open() const;
    // Binds the live inventories, writes the run checkpoint and saves the whole profile; answers the save.
    bool flush_inventory_save_now();
    std::shared_ptr<InventoryData> get_persistent_warehouse_inventory() override;
    std::shared_ptr<InventoryData> get_persistent_planting_box_inventory() override;
    PlayerInventoryHolder* get_host_player() const override;
    void sync_player_manager_save_bindings() override;
    void _on_inventory_toggled(Node* external_owner);
    void _open_player_inventory();
    void _close_player_inventory();
    void _toggle_player_inventory();
    void _sync_mobile_hud_visibility();
    void _sync_inventory_pause_state();
    void _unpause_after_inventory_closed();
    // Whether the game scene holds its overlay pause reason.
    bool holds_overlay_pause() const;
    std::string _hot_bar_wield_signature(const std::shared_ptr<SlotData>& slot) const;
    bool _hot_bar_wield_signature_changed() const;
    void _apply_hot_bar_slot_to_wielded_tool(PlayerBody* player, const std::shared_ptr<SlotData>& slot);
    void _on_inventory_interface_drop_slot_data(const std::shared_ptr<SlotData>& slot);
    GameOverlayHost& overlays() { return *_overlays; }

    // ---------------------------------------------------------------- placement mode (placed buildings)
    // The mode lives in GamePlacement (game_placement.*), where and whether in PlacementValidity
    // (placement_validity.*); `_placement_active` mirrors whether it is on.
    bool _placement_active = false;
    void cancel_placement_mode() override;
    bool try_begin_placement(const std::shared_ptr<SlotData>& slot, int slot_index,
                             const std::shared_ptr<InventoryData>& source) override;
    bool confirm_placement() override;
    bool is_placement_mode_active() const override { return _placement_active; }
    void mark_hotbar_placeable_click_armed() override;
    GamePlacement& placement() { return *_placement; }

    // ---------------------------------------------------------------- menus and exits
    void apply_mobile_runtime_profile() { _apply_mobile_power_profile(); }
    void apply_button_layout(const Json& layout);
    void _toggle_pause_menu();
    void _pause_game();
    void _resume_game();
    void _open_settings();
    void _open_gameplay_guide();
    void _on_settings_closed();
    void _on_gameplay_guide_closed();
    void _on_button_layout_editor_closed();
    void _capture_default_mobile_offsets();
    void _open_button_layout_editor();
    void _on_game_settings_changed();
    void _apply_joystick_mode_from_settings();
    void _Reload_button();
    void _back_main_menu();
    void _quit_game();
    void player_death();
    void _persist_current_run_progress();
    void _persist_hub_island_progress_from(Node* hub, bool force_sync = false);
    void _persist_pending_island_boss_on_death(Node* hub);
    GameMenus& menus() { return *_menus; }
    const Json& get_default_mobile_offsets() const;

    // ---------------------------------------------------------------- fields
    PlayerBody* get_player() const;
    Node2D* get_y_sort() const { return _y_sort.get(); }
    Node* get_hub_scene_instance() const { return hub_scene_instance.get(); }
    bool loading_finished_emitted = false;
    bool is_in_hub = true;
    bool is_pause_menu_open = false;
    bool is_death_menu_open = false;
    bool is_level_transitioning = false;
    int64_t current_dungeon_depth = 1;
    Json _carry_buff_data = Json::object();
    std::string _last_hot_bar_wield_signature;
    std::shared_ptr<std::function<void()>> _trash_clear_callback;
    bool _pending_hot_bar_equip_sync = false;
    bool _skip_hot_bar_placement_once = false;

    // Nodes of the scene (null when a test removed them).
    PauseMenu* pause_menu = nullptr;
    DeathMenu* death_menu = nullptr;
    SettingsPanel* _settings_panel = nullptr;
    Control* _gameplay_guide_panel = nullptr;
    Control* player_stats_panel = nullptr;
    LevelEntryBanner* level_entry_banner = nullptr;
    MobileControls* _mobile_ui = nullptr;
    MobileInteractButton* _mobile_interact_button = nullptr;
    Control* _mobile_map_button = nullptr;
    ButtonLayoutEditor* _button_layout_editor = nullptr;

    // The panels the scene hosts, found by name under "UI" (none until their screens exist).
    GameInventoryScreen* inventory_screen() const;
    Control* inventory_interface() const;
    GameHotBar* hot_bar() const;
    Control* hot_bar_control() const;
    GameWorkshopPanel* workshop_panel(int index) const;
    GameDungeonMinimap* dungeon_minimap() const;
    static constexpr int WORKSHOP_COUNT = 6;
    // In the escape chain's order.
    static constexpr const char* WORKSHOP_NODE_NAMES[WORKSHOP_COUNT] = {
        "ForgeWorkshop", "CookingWorkshop", "FarmWorkshop", "WorkbenchWorkshop", "ArmorStandPanel", "WeaponRackPanel"};
    static constexpr const char* COOKING_WORKSHOP_SCENE = "res://scenes/ui/cooking_workshop/cooking_workshop";
    enum Workshop { FORGE = 0, COOKING = 1, FARM = 2, WORKBENCH = 3, ARMOR_STAND = 4, WEAPON_RACK = 5 };
    Control* get_ui_root() const { return _ui; }
    ColorRect* get_fade_rect() const { return _fade; }

private:
    friend class GameMenus;
    friend class GameOverlayHost;
    friend class GamePlacement;
    friend class GameRuntimeBinder;
    friend class LevelTransitionService;

    void _build_scene_nodes();
    void _connect_signals();
    void _ensure_initial_level_loaded();
    void _ensure_inventory_screen();
    void _ensure_placed_gear_panels();
    void _ensure_player_in_level();
    void _emit_loading_finished();
    void _show_first_banner();
    void _tick_hit_stop();
    void _tick_progression(double delta);
    void _on_back_unclaimed();
    bool _input_gated() const;
    Control* _ui_child(const char* name) const;

    std::unique_ptr<LevelTransitionService> _transitions;
    std::unique_ptr<GameRuntimeBinder> _binder;
    std::unique_ptr<GameOverlayHost> _overlays;
    std::unique_ptr<GameMenus> _menus;
    std::unique_ptr<GamePlacement> _placement;

    Node2D* _level_container = nullptr;
    CanvasLayer* _ui_layer = nullptr;
    Control* _ui = nullptr;
    CanvasLayer* _transition_layer = nullptr;
    CanvasLayer* _death_menu_layer = nullptr;
    ColorRect* _fade = nullptr;
    std::shared_ptr<Tween> _fade_tween;

    WeakRef<PlayerBody> _player;
    WeakRef<Node2D> _y_sort;
    WeakRef<Node> hub_scene_instance;
    WeakRef<PlayerBody> _bound_interact_player;
    WeakRef<Node> _highlighted_interact_target;
    Connection _interact_connection;
    bool _loading_emission_scheduled = false;
    int64_t _desktop_max_fps_backup = 0;
    bool _mobile_glow_original_enabled = true;
    bool _glow_enabled = true;
    int64_t _last_escape_like_frame = -1;
    int64_t _engine_freeze_until_msec = 0;
};
