// The game scene's own nodes: the level container, the UI layer with the menus and panels, the level
// banner, the phone HUD and the transition fade.
#include "engine/scene/canvas_layer.hpp"
#include "engine/ui/panel.hpp"
#include "platform/touch/virtual_joystick.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"
#include "src/scenes/ui/inventory/hot_bar_inventory.hpp"
#include "src/scenes/ui/level_entry_banner/level_entry_banner.hpp"
#include "src/scenes/ui/pause_menu/pause_menu.hpp"
#include "src/scenes/ui/player_stats_panel/player_stats_panel.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"
#include "src/scenes/ui/touch_buttons/mobile_touch_buttons.hpp"

namespace {
constexpr int UI_LAYER = 10;
constexpr int TRANSITION_LAYER = 80;

// A control anchored to a corner of the screen at the given offsets.
template <class T>
T* place(T* control, Control::LayoutPreset corner, float l, float t, float r, float b) {
    control->set_anchors_preset(corner);
    control->set_offset(Control::SIDE_LEFT, l);
    control->set_offset(Control::SIDE_TOP, t);
    control->set_offset(Control::SIDE_RIGHT, r);
    control->set_offset(Control::SIDE_BOTTOM, b);
    return control;
}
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
    _mobile_ui = _ui->make_child<Control>();
    _mobile_ui->set_name("Mobile");
    _mobile_ui->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    _mobile_ui->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    auto* stick = _mobile_ui->make_child<VirtualJoystick>();
    stick->set_name("Virtual joystick left");
    place(stick, Control::PRESET_BOTTOM_LEFT, 16, -136, 136, -16);
    place(_mobile_ui->make_child<MobileAttackButton>(), Control::PRESET_BOTTOM_RIGHT, -84, -84, -24, -24);
    place(_mobile_ui->make_child<MobileSkillButton>(), Control::PRESET_BOTTOM_RIGHT, -150, -70, -100, -20);
    _mobile_interact_button = place(_mobile_ui->make_child<MobileInteractButton>(), Control::PRESET_BOTTOM_RIGHT, -80, -150, -40, -110);
    auto* map = _mobile_ui->make_child<Panel>();
    map->set_name("Map");
    place(map, Control::PRESET_TOP_RIGHT, -48, 12, -12, 48);
    _mobile_map_button = map;
    _mobile_ui->hide();

    // The hot bar at the bottom centre; its keys, wheel and taps rest while a menu or panel is over the level.
    auto* hot_bar = _ui->make_child<HotBarInventory>();
    hot_bar->set_block_test([this] {
        auto shown = [](const Control* c) { return c != nullptr && c->is_visible(); };
        return is_pause_menu_open || is_death_menu_open || shown(inventory_interface()) || is_overlay_workshop_open() ||
               shown(_settings_panel) || shown(_ui_child("GameplayGuidePanel"));
    });

    player_stats_panel = _ui->make_child<PlayerStatsPanel>();
    player_stats_panel->set_name("PlayerStatsPanel");
    player_stats_panel->hide();
    pause_menu = _ui->make_child<PauseMenu>();
    pause_menu->set_name("PauseMenu");
    death_menu = _ui->make_child<DeathMenu>();
    death_menu->set_name("DeathMenu");
    _settings_panel = _ui->make_child<SettingsPanel>();
    _settings_panel->set_name("SettingsPanel");
    _settings_panel->hide();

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
