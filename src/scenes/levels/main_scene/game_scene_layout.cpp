// The game scene's own nodes: the level container, the UI layer with the HUD strips, menus and panels,
// the level banner, the phone HUD and the transition fade.
#include "engine/scene/canvas_layer.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/ui/buff_status_ui/buff_status_ui.hpp"
#include "src/scenes/ui/cooldown_strip/cooldown_ui.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"
#include "src/scenes/ui/dungeon_minimap/dungeon_minimap.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_panel.hpp"
#include "src/scenes/ui/inventory/hot_bar_inventory.hpp"
#include "src/scenes/ui/level_entry_banner/level_entry_banner.hpp"
#include "src/scenes/ui/pause_menu/pause_menu.hpp"
#include "src/scenes/ui/pickup_feed/pickup_feed_ui.hpp"
#include "src/scenes/ui/player_stats_panel/player_stats_panel.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"
#include "src/scenes/ui/touch_buttons/mobile_controls.hpp"

namespace {
constexpr int UI_LAYER = 10;
constexpr int TRANSITION_LAYER = 80;
// The left-edge strips, in view pixels: two rows of buff blocks, one row of cooldowns, then the feed.
constexpr float HUD_MARGIN = 8.0f;
constexpr float COOLDOWN_TOP = 50.0f;
constexpr float PICKUP_FEED_TOP = 72.0f;
} // namespace

void Game::_build_scene_nodes() {
    _level_container = make_child<Node2D>();
    _level_container->set_name("LevelContainer");
    _level_container->set_process_mode(PROCESS_MODE_PAUSABLE);

    _ui_layer = make_child<CanvasLayer>();
    _ui_layer->set_name("UILayer");
    _ui_layer->set_layer(UI_LAYER);
    _ui = _ui_layer->make_child<Control>();
    _ui->set_name("UI");
    _ui->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    _ui->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    _ui->set_process_mode(PROCESS_MODE_ALWAYS);

    // The phone HUD: shown on phones only.
    _mobile_ui = _ui->make_child<MobileControls>();
    _mobile_interact_button = _mobile_ui->get_interact_button();
    _mobile_map_button = _mobile_ui->get_map_button();
    _mobile_ui->hide();

    // The hot bar at the bottom centre; its keys, wheel and taps rest while a menu or panel is over the level.
    auto* hot_bar = _ui->make_child<HotBarInventory>();
    hot_bar->set_block_test([this] {
        auto shown = [](const Control* c) { return c != nullptr && c->is_visible(); };
        return is_pause_menu_open || is_death_menu_open || shown(inventory_interface()) || is_overlay_workshop_open() ||
               shown(_settings_panel) || shown(_ui_child("GameplayGuidePanel"));
    });

    // Down the left edge, under the menus: the buff strip, the running cooldowns and the pickup feed.
    _ui->make_child<BuffStatusUi>()->set_position({HUD_MARGIN, HUD_MARGIN});
    _ui->make_child<CooldownUi>()->set_position({HUD_MARGIN, COOLDOWN_TOP});
    _ui->make_child<PickupFeedUi>()->set_position({HUD_MARGIN, PICKUP_FEED_TOP});

    _ui->make_child<DungeonMinimap>();
    player_stats_panel = _ui->make_child<PlayerStatsPanel>();
    player_stats_panel->set_name("PlayerStatsPanel");
    player_stats_panel->hide();
    pause_menu = _ui->make_child<PauseMenu>();
    pause_menu->set_name("PauseMenu");
    // The death menu has a layer of its own above every level's HUD (the cave's depth line is the highest),
    // so its dim covers them and its buttons are what a press there reaches; the transition fade stays above.
    _death_menu_layer = make_child<CanvasLayer>();
    _death_menu_layer->set_name("DeathMenuLayer");
    _death_menu_layer->set_layer(ScreenStack::layer_order(ScreenStack::Layer::INTENSITY_HUD) + 1);
    _death_menu_layer->set_process_mode(PROCESS_MODE_ALWAYS);
    death_menu = _death_menu_layer->make_child<DeathMenu>();
    death_menu->set_name("DeathMenu");
    _settings_panel = _ui->make_child<SettingsPanel>();
    _settings_panel->set_name("SettingsPanel");
    _settings_panel->hide();
    // The pause menu's "游戏指南" opens it over the paused level.
    _gameplay_guide_panel = _ui->make_child<GameplayGuidePanel>();

    level_entry_banner = make_child<LevelEntryBanner>();

    _transition_layer = make_child<CanvasLayer>();
    _transition_layer->set_name("LevelTransition");
    _transition_layer->set_layer(TRANSITION_LAYER);
    _fade = _transition_layer->make_child<ColorRect>(Color(0, 0, 0, 0));
    _fade->set_name("Fade");
    _fade->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    _fade->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    _fade->hide();
}
