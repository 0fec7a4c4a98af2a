#pragma once
// SettingsPanel: the settings screen of the main menu and of the pause menu. Three tabs (sound, picture,
// game) show the audio service's levels and switches and the settings service's choices; every change
// goes straight to the service that owns it, and the panel reads everything back whenever a service or
// the language reports a change, so it always shows their state.

#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

class Label;
class Button;
class CheckBox;
class HSlider;
class OptionButton;
class PanelContainer;
class TabContainer;
class AudioManager;
class GameSettings;

class SettingsPanel : public Control {
    QM_CLASS(SettingsPanel, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/settings_panel/settings_panel";
    static constexpr float PANEL_EDGE_MARGIN = 24.0f;
    static constexpr Vector2 PANEL_PREFERRED_SIZE{300.0f, 220.0f};

    SettingsPanel();

    void open();
    void close();
    void set_custom_layout_available(bool available);
    bool is_bound_to_audio() const { return _audio_bound; }
    bool is_bound_to_settings() const { return _settings_bound; }

    Signal<> closed;
    Signal<> custom_layout_requested;

    // Controls, by the names of the panel's scene.
    HSlider* master_slider = nullptr;
    HSlider* music_slider = nullptr;
    HSlider* sfx_slider = nullptr;
    Label* master_value = nullptr;
    Label* music_value = nullptr;
    Label* sfx_value = nullptr;
    CheckBox* music_toggle = nullptr;
    CheckBox* sfx_toggle = nullptr;
    CheckBox* disable_camera_shake_toggle = nullptr;
    CheckBox* disable_hit_feedback_toggle = nullptr;
    CheckBox* disable_damage_display_toggle = nullptr;
    CheckBox* show_pickup_feed_toggle = nullptr;
    CheckBox* vibrate_enabled_toggle = nullptr;
    CheckBox* fixed_joystick_toggle = nullptr;
    CheckBox* auto_collect_items_toggle = nullptr;
    CheckBox* player_light_shadows_toggle = nullptr;
    OptionButton* graphics_quality_option = nullptr;
    OptionButton* fps_option = nullptr;
    OptionButton* window_mode_option = nullptr;
    OptionButton* resolution_option = nullptr;
    OptionButton* language_option = nullptr;
    Label* window_mode_label = nullptr;
    Label* resolution_label = nullptr;
    // The window's real size (a saved size too large for the display opens smaller), kept up after resizes.
    Label* window_size_label = nullptr;
    Label* window_size_value = nullptr;
    // Shown under the audio controls while the game has no sound device: the volumes are kept, nothing is heard.
    Label* no_sound_device_label = nullptr;
    Button* custom_layout_button = nullptr;
    Button* close_button = nullptr;
    TabContainer* settings_tabs = nullptr;
    PanelContainer* box = nullptr;

    void _ready() override;
    void _unhandled_input(InputEvent& event) override;

private:
    void _bind_services();
    void _read_audio();
    void _read_settings();
    void _apply_slider_states();
    void _write_value_labels();
    void _write_window_size();
    void _apply_resolution_enabled();
    void _layout_box();
    AudioManager* _audio() const;
    GameSettings* _settings() const;

    bool _syncing = false;
    bool _audio_bound = false;
    bool _settings_bound = false;
    bool _locale_bound = false;
};
