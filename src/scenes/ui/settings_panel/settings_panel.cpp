/*
 * Builds the settings controls in code, wires them to the audio and settings services and copies
 * the services' state back into them. The constructor makes the tree, _ready() connects the
 * handlers and leaves the panel hidden, and _bind_services() listens to the services, first from a
 * deferred call and again from open(). A player's change runs from control to handler to service
 * setter. In the other direction _read_audio() and _read_settings() write the controls with
 * _syncing set, so that the handlers do not send those values back.
 */
#include "src/scenes/ui/settings_panel/settings_panel.hpp"

#include <cmath>
#include <cstdio>

#include "engine/audio/audio_server.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/main/display_settings.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/option_popup_util.hpp"
#include "src/resources/ui/ui_style.hpp"

QM_REGISTER_SCENE(SettingsPanel::SCENE_PATH, SettingsPanel)

namespace {
// May be null: callers test the result and fall back to untranslated text.
LocaleManager* locale_service() { return autoload<LocaleManager>(); }

Label* add_label(Node* parent, const std::string& text, int size = 9) {
    auto* l = parent->make_child<Label>(text);
    l->add_theme_font_size_override("font_size", size);
    l->set_vertical_alignment(VerticalAlignment::CENTER);
    return l;
}

CheckBox* add_check(Node* parent, const char* name, const std::string& text) {
    auto* c = parent->make_child<CheckBox>(text);
    c->set_name(name);
    c->add_theme_font_size_override("font_size", 8);
    c->add_theme_color_override("font_color", UiStyle::TEXT);
    c->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    return c;
}

HSlider* add_slider(Node* parent, const char* name) {
    auto* s = parent->make_child<HSlider>();
    s->set_name(name);
    s->set_min(0);
    s->set_max(100);
    // No snapping: the slider shows the audio service's level exactly (0.755 is 75.5); the wheel and the
    // arrow keys move it by 5.
    s->set_step(0);
    s->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    s->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
    return s;
}

OptionButton* add_option(Node* parent, const char* name) {
    auto* o = parent->make_child<OptionButton>();
    o->set_name(name);
    o->set_theme_type_variation(GameTheme::SMALL_BUTTON);
    o->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    return o;
}

// Rounds to a whole percent for display only: a slider at 75.5 reads "76%" and keeps 75.5.
std::string percent(double value) { return std::to_string(int64_t(std::round(value))) + "%"; }
} // namespace

// Only builds the tree and touches no audio or settings service. The captions are source texts,
// which _read_settings() later hands to the locale service through localize_tree().
SettingsPanel::SettingsPanel() {
    set_name("SettingsPanel");
    GameTheme::apply(this);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    box = make_child<PanelContainer>();
    box->set_name("Box");
    box->add_theme_stylebox_override("panel", UiStyle::panel_box(6));
    auto* column = box->make_child<VBoxContainer>();
    column->set_separation(4);
    auto* header = column->make_child<HBoxContainer>();
    Label* title = add_label(header, "设置", 11);
    title->add_theme_color_override("font_color", UiStyle::TITLE);
    title->set_h_size_flags(SIZE_EXPAND_FILL);
    close_button = header->make_child<Button>("关闭");
    close_button->set_name("CloseButton");
    close_button->set_theme_type_variation(GameTheme::SMALL_BUTTON);
    settings_tabs = column->make_child<TabContainer>();
    settings_tabs->set_name("SettingsTabs");
    settings_tabs->set_v_size_flags(SIZE_EXPAND_FILL);
    settings_tabs->add_theme_font_size_override("font_size", 9);

    // Sound.
    auto* audio_tab = settings_tabs->make_child<VBoxContainer>();
    audio_tab->set_name("AudioTab");
    audio_tab->set_separation(4);
    // One row per level: caption, slider, value. The grid takes its children in the order they are
    // made, so the order of the calls below is the layout.
    auto* levels = audio_tab->make_child<GridContainer>();
    levels->set_columns(3);
    levels->add_theme_constant_override("h_separation", 6);
    levels->add_theme_constant_override("v_separation", 4);
    add_label(levels, "主音量");
    master_slider = add_slider(levels, "MasterSlider");
    master_value = add_label(levels, "100%");
    master_value->set_name("MasterValue");
    add_label(levels, "音乐音量");
    music_slider = add_slider(levels, "MusicSlider");
    music_value = add_label(levels, "100%");
    music_value->set_name("MusicValue");
    add_label(levels, "音效音量");
    sfx_slider = add_slider(levels, "SfxSlider");
    sfx_value = add_label(levels, "100%");
    sfx_value->set_name("SfxValue");
    for (Label* v : {master_value, music_value, sfx_value}) {
        // The minimum width and the right alignment steady the column while the text changes
        // length, as from "5%" to "100%".
        v->set_custom_minimum_size({30, 0});
        v->set_horizontal_alignment(HorizontalAlignment::RIGHT);
        v->set_meta(LocaleManager::SOURCE_META, std::string()); // numbers: never translated
    }
    auto* switches = audio_tab->make_child<HBoxContainer>();
    music_toggle = add_check(switches, "MusicToggle", "开启音乐");
    sfx_toggle = add_check(switches, "SfxToggle", "开启音效");
    no_sound_device_label = add_label(audio_tab, "未找到声音设备，游戏没有声音");
    no_sound_device_label->set_name("NoSoundDeviceLabel");
    no_sound_device_label->set_autowrap_mode(TextWrap::WORD);
    no_sound_device_label->add_theme_color_override("font_color", Color(1.0f, 0.78f, 0.45f));
    // Hidden until _read_audio() has asked the audio server whether a device is open.
    no_sound_device_label->hide();

    // Picture.
    auto* video_tab = settings_tabs->make_child<GridContainer>();
    video_tab->set_name("VideoTab");
    video_tab->set_columns(2);
    video_tab->add_theme_constant_override("h_separation", 8);
    video_tab->add_theme_constant_override("v_separation", 4);
    add_label(video_tab, "画质");
    graphics_quality_option = add_option(video_tab, "GraphicsQualityOption");
    add_label(video_tab, "帧率");
    fps_option = add_option(video_tab, "FpsOption");
    window_mode_label = add_label(video_tab, "显示模式");
    window_mode_option = add_option(video_tab, "WindowModeOption");
    resolution_label = add_label(video_tab, "分辨率");
    resolution_option = add_option(video_tab, "ResolutionOption");
    window_size_label = add_label(video_tab, "窗口大小");
    // Empty until _write_window_size() runs, on opening and after each window resize.
    window_size_value = add_label(video_tab, "");
    window_size_value->set_name("WindowSizeValue");

    // Game.
    auto* game_tab = settings_tabs->make_child<VBoxContainer>();
    game_tab->set_name("GameTab");
    game_tab->set_separation(3);
    auto* checks = game_tab->make_child<GridContainer>();
    checks->set_columns(2);
    checks->add_theme_constant_override("h_separation", 6);
    checks->add_theme_constant_override("v_separation", 1);
    disable_camera_shake_toggle = add_check(checks, "DisableCameraShakeToggle", "关闭镜头震动");
    disable_hit_feedback_toggle = add_check(checks, "DisableHitFeedbackToggle", "关闭打击停顿");
    disable_damage_display_toggle = add_check(checks, "DisableDamageDisplayToggle", "关闭伤害数字");
    show_pickup_feed_toggle = add_check(checks, "ShowPickupFeedToggle", "显示拾取提示");
    vibrate_enabled_toggle = add_check(checks, "VibrateEnabledToggle", "开启震动");
    fixed_joystick_toggle = add_check(checks, "FixedJoystickToggle", "固定摇杆");
    auto_collect_items_toggle = add_check(checks, "AutoCollectItemsToggle", "自动拾取物品");
    player_light_shadows_toggle = add_check(checks, "PlayerLightShadowsToggle", "玩家光源阴影");
    auto* lang_row = game_tab->make_child<HBoxContainer>();
    lang_row->set_separation(8);
    add_label(lang_row, "语言");
    language_option = add_option(lang_row, "LanguageOption");
    custom_layout_button = game_tab->make_child<Button>("自定义按键布局");
    custom_layout_button->set_name("CustomLayoutButton");
    custom_layout_button->set_theme_type_variation(GameTheme::SMALL_BUTTON);
}

AudioManager* SettingsPanel::_audio() const { return autoload<AudioManager>(); }

GameSettings* SettingsPanel::_settings() const { return autoload<GameSettings>(); }

// Connects the controls to the services. The handlers look their service up when the event comes,
// not here, so a service that appears after this call still receives the changes, and a missing
// one is skipped.
void SettingsPanel::_ready() {
    // Keeps the panel working while the tree is paused, as it can be when the pause menu opens it.
    set_process_mode(PROCESS_MODE_ALWAYS);
    hide();
    // The panel is anchored to the full rect, so it takes the mouse only while open: open()
    // switches the filter to STOP and close() switches it back.
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    for (OptionButton* o :
         {graphics_quality_option, fps_option, window_mode_option, resolution_option, language_option}) {
        OptionPopupUtil::configure_option_button(o);
        OptionPopupUtil::finalize_entries(o);
    }
    const bool phone = GameSettings::is_mobile_platform();
    // Window matters do not apply on a phone. Captions are hidden together with their controls, so
    // the two-column grid keeps its pairs.
    for (Control* c : std::initializer_list<Control*>{window_mode_option, resolution_option, window_mode_label,
                                                      resolution_label, window_size_label, window_size_value})
        c->set_visible(!phone);
    Input::get_singleton().window_resized.connect([this](Vector2i) { _write_window_size(); }, this);
    // The touch controls' layout, the vibration and the joystick exist only on phones: their rows show there
    // alone, wherever the panel opens (the settings keep their values on the desktop all the same).
    custom_layout_button->set_visible(phone);
    vibrate_enabled_toggle->set_visible(phone);
    fixed_joystick_toggle->set_visible(phone);

    // One handler for the three levels, told apart by the setter's member pointer. The slider runs
    // from 0 to 100 and the service takes a linear level, so 75.5 is sent as 0.755.
    auto level = [this](HSlider* slider, void (AudioManager::*setter)(double)) {
        slider->value_changed.connect(
            [this, setter](double v) {
                // Stands before the _syncing test: the percent text has to follow the slider
                // whoever moved it, and only the call to the service is held back.
                _write_value_labels();
                if (_syncing) return;
                if (AudioManager* a = _audio()) (a->*setter)(v / 100.0);
            },
            this);
    };
    level(master_slider, &AudioManager::set_master_volume_linear);
    level(music_slider, &AudioManager::set_music_volume_linear);
    level(sfx_slider, &AudioManager::set_sfx_volume_linear);
    music_toggle->toggled.connect(
        [this](bool on) {
            // Also runs while syncing, so the music slider dims or comes back when _read_audio()
            // flips the switch, not only when the player does.
            _apply_slider_states();
            if (!_syncing)
                if (AudioManager* a = _audio()) a->set_music_enabled(on);
        },
        this);
    sfx_toggle->toggled.connect(
        [this](bool on) {
            _apply_slider_states();
            if (!_syncing)
                if (AudioManager* a = _audio()) a->set_sfx_enabled(on);
        },
        this);

    // One handler for the plain on/off settings: the switch's new state goes to the setter given
    // by member pointer, unless _read_settings() is the one writing the switch.
    auto setting = [this](CheckBox* box, void (GameSettings::*setter)(bool)) {
        box->toggled.connect(
            [this, setter](bool on) {
                if (_syncing) return;
                if (GameSettings* s = _settings()) (s->*setter)(on);
            },
            this);
    };
    setting(disable_camera_shake_toggle, &GameSettings::set_disable_camera_shake);
    setting(disable_hit_feedback_toggle, &GameSettings::set_disable_hit_feedback_boost);
    setting(disable_damage_display_toggle, &GameSettings::set_disable_damage_display);
    setting(show_pickup_feed_toggle, &GameSettings::set_show_pickup_feed);
    setting(vibrate_enabled_toggle, &GameSettings::set_vibrate_enabled);
    setting(fixed_joystick_toggle, &GameSettings::set_fixed_joystick);
    setting(auto_collect_items_toggle, &GameSettings::set_auto_collect_items);
    setting(player_light_shadows_toggle, &GameSettings::set_player_light_shadows_enabled);
    graphics_quality_option->item_selected.connect(
        [this](int i) {
            if (GameSettings* s = _settings(); s && !_syncing) s->set_graphics_quality_index(i);
        },
        this);
    fps_option->item_selected.connect(
        [this](int i) {
            if (GameSettings* s = _settings(); s && !_syncing) s->set_fps_override_index(i);
        },
        this);
    window_mode_option->item_selected.connect(
        [this](int i) {
            if (GameSettings* s = _settings(); s && !_syncing) {
                s->set_window_mode_index(i);
                // The mode just chosen decides whether a resolution can be picked, so that control
                // is updated at once.
                _apply_resolution_enabled();
            }
        },
        this);
    resolution_option->item_selected.connect(
        [this](int i) {
            // The index reads RESOLUTION_OPTIONS directly, so one outside the table, such as -1,
            // is dropped first. The setter gets a width and a height, not the index.
            if (GameSettings* s = _settings();
                s && !_syncing && i >= 0 && i < int(GameSettings::RESOLUTION_OPTIONS.size()))
                s->set_window_resolution(GameSettings::RESOLUTION_OPTIONS[size_t(i)].x,
                                         GameSettings::RESOLUTION_OPTIONS[size_t(i)].y);
        },
        this);
    language_option->item_selected.connect(
        [this](int i) {
            GameSettings* s = _settings();
            const auto& locales = LocaleManager::get_supported_locales();
            // Entry i is the i-th supported locale, because _read_settings() fills the list in
            // that same order; changing one order means changing the other. What is stored is the
            // locale string itself, and without a locale service nothing is stored.
            if (s && !_syncing && locale_service() && i >= 0 && i < int(locales.size()))
                s->set_language(locales[size_t(i)]);
        },
        this);
    custom_layout_button->pressed.connect([this] { custom_layout_requested.emit(); }, this);
    close_button->pressed.connect([this] { close(); }, this);
    // Option entries and tab titles are translated at the moment they are written, so a new
    // language needs the whole of _read_settings() again.
    if (LocaleManager* lm = locale_service(); lm && !_locale_bound) {
        _locale_bound = true;
        lm->locale_changed.connect([this](const std::string&) { _read_settings(); }, this);
    }
    resized.connect([this] { _layout_box(); }, this);
    // Binding waits for the deferred call, which gives services not yet up at this point a chance
    // to be found. The weak reference covers a panel freed before the call runs.
    WeakRef<SettingsPanel> self(this);
    get_tree()->call_deferred([self] {
        if (SettingsPanel* p = self.get()) p->_bind_services();
    });
    _layout_box();
}

// Each service has its own flag, so repeated calls add no second listener. A missing service
// leaves its flag false and logs a warning, and the next open() looks for it again; one missing
// service does not keep the other from being bound.
void SettingsPanel::_bind_services() {
    if (!_audio_bound) {
        if (AudioManager* a = _audio()) {
            a->volumes_changed.connect([this] { _read_audio(); }, this);
            _audio_bound = true;
        } else {
            push_warning("SettingsPanel: the audio service AudioManager is missing");
        }
    }
    if (!_settings_bound) {
        if (GameSettings* s = _settings()) {
            s->settings_changed.connect([this] { _read_settings(); }, this);
            _settings_bound = true;
        } else {
            push_warning("SettingsPanel: the settings service GameSettings is missing");
        }
    }
}

// Everything is read and laid out before show(), so the panel appears with current values even if
// a service changed before it was bound. Keyboard focus then starts on the close button.
void SettingsPanel::open() {
    _bind_services();
    _read_audio();
    _read_settings();
    _write_window_size();
    _layout_box();
    show();
    set_mouse_filter(MOUSE_FILTER_STOP);
    close_button->grab_focus();
}

void SettingsPanel::close() {
    // A call on a hidden panel ends here, so `closed` is emitted once per opening and its
    // listeners need no guard against repeats.
    if (!is_visible()) return;
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    closed.emit();
}

// Writes the same visibility that _ready() sets from the platform, so a call made before _ready()
// is overwritten there.
void SettingsPanel::set_custom_layout_available(bool available) { custom_layout_button->set_visible(available); }

// As unhandled input, the key arrives only if nothing consumed it earlier.
void SettingsPanel::_unhandled_input(InputEvent& event) {
    if (!is_visible()) return;
    if (event.is_action_pressed("ui_cancel") || event.is_action_pressed("escape")) {
        // Marked before close(), since listeners of `closed` run inside that call and may bring
        // back a menu that reacts to the same key.
        event.set_handled(true);
        close();
    }
}

// Centres the box at its preferred size, shrunk where needed to keep the edge margin on both
// sides. A view of 480 x 240 allows 432 x 192, so the box becomes 300 x 192 and, in a panel as
// large as the view, sits at (90, 24).
void SettingsPanel::_layout_box() {
    const Vector2 view = Viewport::main().get_size();
    const Vector2 size(std::min(PANEL_PREFERRED_SIZE.x, view.x - 2 * PANEL_EDGE_MARGIN),
                       std::min(PANEL_PREFERRED_SIZE.y, view.y - 2 * PANEL_EDGE_MARGIN));
    // The panel's own width can still be 0 before it has been laid out. The view size stands in
    // then; otherwise a box 300 wide would be placed at x = -150.
    const Vector2 own = get_size().x > 0 ? get_size() : view;
    box->set_position((own - size) * 0.5f);
    box->set_size(size);
}

// The master level has no switch and stays editable; the other two follow theirs and are drawn at
// 45% opacity when off. The state comes from the check boxes, not from the service, so
// _read_audio() has to write the boxes before it calls this.
void SettingsPanel::_apply_slider_states() {
    master_slider->set_editable(true);
    music_slider->set_editable(music_toggle->is_pressed());
    music_slider->set_modulate(Color(1, 1, 1, music_toggle->is_pressed() ? 1.0f : 0.45f));
    sfx_slider->set_editable(sfx_toggle->is_pressed());
    sfx_slider->set_modulate(Color(1, 1, 1, sfx_toggle->is_pressed() ? 1.0f : 0.45f));
}

void SettingsPanel::_write_window_size() {
    const Vector2i size = DisplaySettings::get_window_size();
    // Two ints of up to 11 characters, the " x " between them and the terminator need 26 bytes, so
    // the text cannot be cut off.
    char text[32];
    std::snprintf(text, sizeof text, "%d x %d", size.x, size.y);
    window_size_value->set_text(text);
}

// Takes the numbers from the sliders, so the text matches what is drawn even when there is no
// audio service.
void SettingsPanel::_write_value_labels() {
    master_value->set_text(percent(master_slider->get_value()));
    music_value->set_text(percent(music_slider->get_value()));
    sfx_value->set_text(percent(sfx_slider->get_value()));
}

void SettingsPanel::_read_audio() {
    // Asked before the service is looked up, so the notice is right even if the audio service is
    // missing.
    no_sound_device_label->set_visible(!AudioServer::get_singleton().is_device_open());
    AudioManager* a = _audio();
    if (!a) return;
    // While this is set, the handlers fired by the writes below do not call the service. Without
    // it, writing the first slider could trigger a setter, and through volumes_changed another
    // read, in the middle of this one.
    _syncing = true;
    master_slider->set_value(a->get_master_volume_linear() * 100.0);
    music_slider->set_value(a->get_music_volume_linear() * 100.0);
    sfx_slider->set_value(a->get_sfx_volume_linear() * 100.0);
    music_toggle->set_pressed(a->is_music_enabled());
    sfx_toggle->set_pressed(a->is_sfx_enabled());
    _apply_slider_states();
    _write_value_labels();
    _syncing = false;
}

void SettingsPanel::_apply_resolution_enabled() {
    GameSettings* s = _settings();
    // The resolution cannot be chosen in borderless fullscreen. Without a settings service the
    // control stays enabled.
    resolution_option->set_disabled(s && s->window_mode == GameSettings::BORDERLESS_FULLSCREEN);
}

void SettingsPanel::_read_settings() {
    GameSettings* s = _settings();
    if (!s) return;
    // The only early return stands above this line, so the flag cannot be left on by leaving
    // early.
    _syncing = true;
    disable_camera_shake_toggle->set_pressed(s->disable_camera_shake);
    disable_hit_feedback_toggle->set_pressed(s->disable_hit_feedback_boost);
    disable_damage_display_toggle->set_pressed(s->disable_damage_display);
    show_pickup_feed_toggle->set_pressed(s->show_pickup_feed);
    vibrate_enabled_toggle->set_pressed(s->vibrate_enabled);
    fixed_joystick_toggle->set_pressed(s->fixed_joystick);
    auto_collect_items_toggle->set_pressed(s->auto_collect_items);
    player_light_shadows_toggle->set_pressed(s->player_light_shadows_enabled);
    LocaleManager* lm = locale_service();
    // Rebuilds a list from its labels. The translation key is the prefix plus the label, so label
    // "A" under "画质_" is looked up as "画质_A", and equal labels in two lists can have different
    // translations. Without a locale service the bare label is shown. Clearing drops the old
    // entries, so the selection is set again last.
    auto fill = [&](OptionButton* option, const char* prefix, const auto& labels, int selected) {
        option->clear();
        for (size_t i = 0; i < labels.size(); ++i) {
            const std::string key = std::string(prefix) + labels[i];
            option->add_item(lm ? lm->translate(key) : std::string(labels[i]), int(i));
        }
        OptionPopupUtil::finalize_entries(option);
        option->select(selected);
    };
    fill(graphics_quality_option, "画质_", GameSettings::QUALITY_LABELS, s->get_graphics_quality_index());
    fill(fps_option, "帧率_", GameSettings::FPS_LABELS, s->get_fps_override_index());
    fill(window_mode_option, "窗口_", GameSettings::WINDOW_MODE_LABELS, s->get_window_mode_index());
    // Sizes read the same in every language, so this list is filled once; later calls only move
    // the selection.
    if (resolution_option->get_item_count() == 0) {
        for (size_t i = 0; i < GameSettings::RESOLUTION_OPTIONS.size(); ++i) {
            char text[32];
            std::snprintf(text, sizeof text, "%d x %d", GameSettings::RESOLUTION_OPTIONS[i].x,
                          GameSettings::RESOLUTION_OPTIONS[i].y);
            resolution_option->add_item(text, int(i));
        }
        OptionPopupUtil::finalize_entries(resolution_option);
    }
    resolution_option->select(s->get_resolution_index());
    if (lm) {
        language_option->clear();
        const auto& locales = LocaleManager::get_supported_locales();
        // Stays -1 when the stored language is not a supported one; nothing is selected then.
        int chosen = -1;
        for (size_t i = 0; i < locales.size(); ++i) {
            language_option->add_item(lm->get_locale_display(locales[i]), int(i));
            if (locales[i] == s->language) chosen = int(i);
        }
        OptionPopupUtil::finalize_entries(language_option);
        if (chosen >= 0) language_option->select(chosen);
    }
    _apply_resolution_enabled();
    // Runs after the lists are filled and before the percent texts and tab titles are written, so
    // those two have the last word over whatever it does to the tree.
    if (lm) lm->localize_tree(this);
    _write_value_labels();
    const char* tabs[3] = {"tab_音频", "tab_画面", "tab_游戏"};
    // Titles go by position and follow the order in which the constructor makes the tabs: sound,
    // picture, game. A new tab needs its key at the same place. Without a locale service the key
    // itself is shown.
    for (int i = 0; i < 3 && i < settings_tabs->get_tab_count(); ++i)
        settings_tabs->set_tab_title(i, lm ? lm->translate(tabs[i]) : std::string(tabs[i]));
    _syncing = false;
}
