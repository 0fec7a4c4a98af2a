/*
 * Runs a SettingsPanel in a real SceneTree and compares three places that must agree: the panel's
 * widgets, the GameSettings and AudioManager services, and the two JSON files they save. A choice
 * travels from widget to service to file, and the services' change signals bring the result back
 * to the widgets. The fixture wipes the files and the process-wide display, audio and OS-name
 * state around each test. After that the services normally enter the tree before the panel,
 * because the panel binds to them when it starts. Tests that need an odd start, such as broken
 * files, a phone or a small screen, set it up before calling start().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_server.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/main/display_settings.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"

namespace {
// Does not report a failure itself: an unreadable file gives back a default-constructed Json, so
// the caller's own comparison has to notice it.
Json read_json(const char* path) {
    std::string text;
    Json data;
    if (FileAccess::read_text(path, text)) JsonUtil::parse(text, data);
    return data;
}

// Collects the texts in index order, so one comparison covers the count, the order and the wording
// of a list.
std::vector<std::string> items_of(OptionButton* o) {
    std::vector<std::string> out;
    for (int i = 0; i < o->get_item_count(); ++i) out.push_back(o->get_item_text(i));
    return out;
}

// The tree owns every node that the raw pointers refer to, so they dangle as soon as the tree is
// reset. settings, audio and panel stay null until start_services() and open_panel() fill them.
struct SettingsPanelTest : ::testing::Test {
    std::unique_ptr<SceneTree> tree;
    Node* scene = nullptr;
    LocaleManager* locale = nullptr;
    GameSettings* settings = nullptr;
    AudioManager* audio = nullptr;
    SettingsPanel* panel = nullptr;
    // Counts settings_changed emissions from start_services() onwards. SetUp() does not clear it,
    // so a test sets it to 0 just before the step it measures.
    int settings_changes = 0;

    void SetUp() override {
        // Removed here as well as in TearDown(): a run that was cut short leaves its files behind,
        // and the services would load them as the player's saved choices.
        FileAccess::remove(GameSettings::SETTINGS_PATH);
        FileAccess::remove(AudioManager::SETTINGS_PATH);
        // The audio server, display settings and OS name live outside the tree, so a new tree
        // alone would not undo what an earlier test did to them.
        AudioServer::get_singleton().stop_all_voices();
        DisplaySettings::reset();
        OS::set_name_override("");
        tree = std::make_unique<SceneTree>();
        // The locale service goes in ahead of everything else and does not depend on
        // start_services(), so a panel opened without the other services still has its texts.
        locale = tree->get_root()->add_child(std::make_unique<LocaleManager>());
        locale->set_name(LocaleManager::NODE_NAME);
        scene = tree->get_root()->make_child<Node>();
    }
    void TearDown() override {
        // The tree goes first, so that a file written by a service on its way out is still removed
        // below.
        tree.reset();
        OS::set_name_override("");
        AudioServer::get_singleton().stop_all_voices();
        FileAccess::remove(GameSettings::SETTINGS_PATH);
        FileAccess::remove(AudioManager::SETTINGS_PATH);
    }
    // Separate from open_panel() so that a test can open the panel with no services and add them
    // afterwards.
    void start_services() {
        settings = tree->get_root()->add_child(std::make_unique<GameSettings>());
        audio = tree->get_root()->add_child(std::make_unique<AudioManager>());
        tree->step(1);
        // Connected after the first frame, so anything the services announce while starting is not
        // counted.
        settings->settings_changed.connect([this] { ++settings_changes; });
    }
    SettingsPanel* open_panel() {
        panel = scene->make_child<SettingsPanel>();
        tree->step(1); // binds at the end of its first frame
        panel->open();
        return panel;
    }
    // The order matters: a panel that starts before the services logs warnings and stays unbound
    // until it is opened again.
    void start() {
        start_services();
        open_panel();
    }
};

TEST_F(SettingsPanelTest, ThreeTabsShowTheServicesStateAndFollowTheLanguage) {
    start();
    EXPECT_TRUE(panel->is_visible());
    EXPECT_EQ(panel->get_mouse_filter(), Control::MOUSE_FILTER_STOP);
    EXPECT_TRUE(panel->close_button->has_focus());
    ASSERT_EQ(panel->settings_tabs->get_tab_count(), 3);
    const char* tabs[] = {"tab_音频", "tab_画面", "tab_游戏"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(panel->settings_tabs->get_tab_title(i), locale->translate(tabs[i])) << i;
    // The loop above would also pass if an unknown key came back unchanged on both sides. The
    // literal shows that the key tab_音频 was really translated.
    EXPECT_EQ(panel->settings_tabs->get_tab_title(0), "音频");
    EXPECT_EQ(items_of(panel->graphics_quality_option), (std::vector<std::string>{"低", "中", "高"}));
    EXPECT_EQ(panel->graphics_quality_option->get_selected(), settings->get_graphics_quality_index());
    EXPECT_EQ(items_of(panel->fps_option), (std::vector<std::string>{"不限制", "60", "120"}));
    EXPECT_EQ(panel->fps_option->get_selected(), settings->get_fps_override_index());
    EXPECT_EQ(panel->window_mode_option->get_item_count(), 3);
    // An ASSERT, because the text at index 0 is read next and an empty list would have none.
    ASSERT_EQ(panel->resolution_option->get_item_count(), int(GameSettings::RESOLUTION_OPTIONS.size()));
    EXPECT_EQ(panel->resolution_option->get_item_text(0), "800 x 600");
    EXPECT_EQ(panel->resolution_option->get_selected(), settings->get_resolution_index());
    const auto& locales = LocaleManager::get_supported_locales();
    ASSERT_EQ(panel->language_option->get_item_count(), int(locales.size()));
    for (size_t i = 0; i < locales.size(); ++i) {
        EXPECT_EQ(panel->language_option->get_item_text(int(i)), locale->get_locale_display(locales[i]));
        // An entry's position and its id both equal the locale's index in get_supported_locales(),
        // which is how a chosen index leads back to a locale code.
        EXPECT_EQ(panel->language_option->get_item_id(int(i)), int(i));
    }
    EXPECT_EQ(locales[size_t(panel->language_option->get_selected())], "zh_CN");
    for (int i = 0; i < panel->graphics_quality_option->get_item_count(); ++i)
        EXPECT_FALSE(panel->graphics_quality_option->is_item_checkable(i));
    // The sliders run from 0 to 100 while the service works from 0 to 1, so full volume, 1.0, is
    // shown as 100.
    EXPECT_DOUBLE_EQ(panel->master_slider->get_value(), 100.0);
    EXPECT_EQ(panel->master_value->get_text(), "100%");
    EXPECT_EQ(panel->music_toggle->is_pressed(), audio->is_music_enabled());
    EXPECT_EQ(panel->disable_camera_shake_toggle->is_pressed(), settings->disable_camera_shake);

    // Choosing English from the list: the texts are filled again from their keys; resolutions stay.
    const std::vector<std::string> resolutions = items_of(panel->resolution_option);
    // English is the third of the three supported locales, so the distance from begin() is 2.
    const int en = int(std::find(locales.begin(), locales.end(), "en") - locales.begin());
    // Stands for the player picking the entry. This one call has to reach the setting, the locale
    // service and the file, and then come back as new texts on the panel.
    panel->language_option->_choose(en);
    EXPECT_EQ(settings->language, "en");
    EXPECT_EQ(locale->get_current_locale(), "en");
    EXPECT_EQ(read_json(GameSettings::SETTINGS_PATH)["language"], "en");
    EXPECT_EQ(panel->settings_tabs->get_tab_title(0), "Audio");
    EXPECT_EQ(panel->settings_tabs->get_tab_title(2), "Game");
    EXPECT_EQ(items_of(panel->graphics_quality_option), (std::vector<std::string>{"Low", "Medium", "High"}));
    EXPECT_EQ(panel->window_mode_option->get_item_text(2), "Borderless");
    EXPECT_EQ(panel->language_option->get_selected(), en);
    EXPECT_EQ(items_of(panel->resolution_option), resolutions);
    // Each language named in its own script, whatever the language shown.
    EXPECT_EQ(items_of(panel->language_option), (std::vector<std::string>{"简体中文", "繁體中文", "English"}));
    // The lists' buttons show the chosen entries in English too.
    EXPECT_EQ(panel->language_option->get_text(), "English");
    // Compared with the selected entry and not with a literal, so the check holds whichever
    // quality is the default. The button's own text is looked at because refilling the entries
    // could leave the old language on it.
    EXPECT_EQ(panel->graphics_quality_option->get_text(),
              panel->graphics_quality_option->get_item_text(panel->graphics_quality_option->get_selected()));
    EXPECT_EQ(panel->window_mode_option->get_text(),
              panel->window_mode_option->get_item_text(panel->window_mode_option->get_selected()));
    // The key is itself the Chinese word, and translate() runs after the switch, so a button left
    // in Chinese would fail here.
    EXPECT_EQ(panel->close_button->get_text(), locale->translate("关闭"));
    EXPECT_EQ(panel->master_value->get_text(), "100%") << "numbers are never translated";
}

TEST_F(SettingsPanelTest, EveryControlChangesItsServiceAtOnceAndTheFilesKeepIt) {
    start();
    // Holds pointers to members, not to objects. The same table therefore still works further
    // down, when the tree has been rebuilt and both panel and settings are new objects.
    struct Check {
        CheckBox* SettingsPanel::*box;
        bool GameSettings::*field;
        const char* key;
    };
    const Check checks[] = {
        {&SettingsPanel::disable_camera_shake_toggle, &GameSettings::disable_camera_shake, "disable_camera_shake"},
        {&SettingsPanel::disable_hit_feedback_toggle, &GameSettings::disable_hit_feedback_boost,
         "disable_hit_feedback_boost"},
        {&SettingsPanel::disable_damage_display_toggle, &GameSettings::disable_damage_display,
         "disable_damage_display"},
        {&SettingsPanel::show_pickup_feed_toggle, &GameSettings::show_pickup_feed, "show_pickup_feed"},
        {&SettingsPanel::vibrate_enabled_toggle, &GameSettings::vibrate_enabled, "vibrate_enabled"},
        {&SettingsPanel::fixed_joystick_toggle, &GameSettings::fixed_joystick, "fixed_joystick"},
        {&SettingsPanel::auto_collect_items_toggle, &GameSettings::auto_collect_items, "auto_collect_items"},
        {&SettingsPanel::player_light_shadows_toggle, &GameSettings::player_light_shadows_enabled,
         "player_light_shadows_enabled"},
    };
    for (const Check& c : checks) {
        // The starting value is read from the service, so the loop needs no list of defaults and
        // always makes a real change.
        const bool was = settings->*c.field;
        CheckBox* box = panel->*c.box;
        // A box that began out of step would make the click below no change at all, and the later
        // checks would then mislead.
        ASSERT_EQ(box->is_pressed(), was) << c.key;
        box->set_pressed(!was); // the player clicks it
        EXPECT_EQ(settings->*c.field, !was) << c.key;
        // Read again for each box, right after its click, which shows that saving does not wait
        // for the panel to close.
        EXPECT_EQ(read_json(GameSettings::SETTINGS_PATH)[c.key], !was) << c.key;
        EXPECT_EQ(box->is_pressed(), !was) << c.key;
    }

    panel->graphics_quality_option->_choose(GameSettings::HIGH);
    panel->fps_option->_choose(1);
    panel->resolution_option->_choose(2);
    // The file keeps meanings rather than list positions where the two differ: entry 1 of the
    // frame rate list is saved as 60, and entry 2 of the resolutions as the pair 1280, 720.
    const Json saved = read_json(GameSettings::SETTINGS_PATH);
    EXPECT_EQ(saved["graphics_quality"], int(GameSettings::HIGH));
    EXPECT_EQ(saved["fps_override"], 60);
    EXPECT_EQ(saved["window_resolution"], Json::array({1280, 720}));
    EXPECT_EQ(settings->window_resolution, Vector2i(1280, 720));

    // Borderless full screen locks the resolution; windowed frees it at once.
    panel->window_mode_option->_choose(GameSettings::BORDERLESS_FULLSCREEN);
    EXPECT_EQ(settings->window_mode, GameSettings::BORDERLESS_FULLSCREEN);
    // The lock must follow from the mode alone, without reopening the panel. Going back to
    // windowed below shows that it is not permanent.
    EXPECT_TRUE(panel->resolution_option->is_disabled());
    panel->window_mode_option->_choose(GameSettings::WINDOWED);
    EXPECT_FALSE(panel->resolution_option->is_disabled());
    EXPECT_EQ(read_json(GameSettings::SETTINGS_PATH)["window_mode"], int(GameSettings::WINDOWED));

    // Sound: sliders hand value / 100 to the audio service, which writes its own file.
    panel->master_slider->set_value(40);
    panel->music_slider->set_value(25);
    panel->sfx_slider->set_value(0);
    // The switch and the volume are separate values with separate keys, so sfx at 0.0 and
    // sfx_enabled false are both expected in the file.
    panel->sfx_toggle->set_pressed(false);
    EXPECT_DOUBLE_EQ(audio->get_master_volume_linear(), 0.4);
    EXPECT_DOUBLE_EQ(audio->get_music_volume_linear(), 0.25);
    EXPECT_FALSE(audio->is_sfx_enabled());
    // One read after all four changes also shows that a later save does not drop an earlier value.
    const Json sound = read_json(AudioManager::SETTINGS_PATH);
    EXPECT_DOUBLE_EQ(sound["master"].get<double>(), 0.4);
    EXPECT_DOUBLE_EQ(sound["music"].get<double>(), 0.25);
    EXPECT_DOUBLE_EQ(sound["sfx"].get<double>(), 0.0);
    EXPECT_EQ(sound["sfx_enabled"], false);
    EXPECT_EQ(panel->master_value->get_text(), "40%");
    EXPECT_EQ(panel->sfx_value->get_text(), "0%");

    // A fresh start reads the same choices back from the two files.
    tree.reset();
    // Repeats the tree part of SetUp() by hand, because calling SetUp() would delete the two files
    // this part is about to read.
    tree = std::make_unique<SceneTree>();
    locale = tree->get_root()->add_child(std::make_unique<LocaleManager>());
    locale->set_name(LocaleManager::NODE_NAME);
    scene = tree->get_root()->make_child<Node>();
    // Also points settings, audio and panel at the new nodes; the old ones died with the first
    // tree.
    start();
    EXPECT_EQ(panel->graphics_quality_option->get_selected(), int(GameSettings::HIGH));
    EXPECT_EQ(panel->resolution_option->get_selected(), 2);
    EXPECT_DOUBLE_EQ(panel->master_slider->get_value(), 40.0);
    EXPECT_FALSE(panel->sfx_toggle->is_pressed());
    for (const Check& c : checks) {
        EXPECT_EQ((panel->*c.box)->is_pressed(), settings->*c.field) << c.key;
        // The test began without files, so each box started at its default and was flipped once. A
        // loaded value equal to that of a fresh GameSettings would mean the file had been ignored.
        EXPECT_NE(settings->*c.field, GameSettings().*c.field) << c.key << " is kept, not the default";
    }
}

TEST_F(SettingsPanelTest, BadFilesShowTheServicesDefaultsAndBadIndicesAreIgnored) {
    // The text is valid JSON, so parsing succeeds and each value has to be judged by itself:
    // numbers out of range, text where a number or a switch belongs, a resolution with one element
    // and a locale that is not supported.
    ASSERT_TRUE(FileAccess::write_text(GameSettings::SETTINGS_PATH,
                                       R"({"graphics_quality": 9, "fps_override": "fast", "window_mode": -4,
                                           "window_resolution": [7], "language": "xx_YY", "fixed_joystick": "yes",
                                           "disable_damage_display": 1})"));
    ASSERT_TRUE(FileAccess::write_text(AudioManager::SETTINGS_PATH,
                                       R"({"master": 5, "music": "loud", "sfx": -2, "music_enabled": "no"})"));
    start();
    // The panel is compared with what the service settled on, so these checks do not fix which
    // fallback that is.
    EXPECT_EQ(panel->graphics_quality_option->get_selected(), settings->get_graphics_quality_index());
    // Agreement alone is not enough, since the panel and the service could both answer -1.
    EXPECT_GE(panel->graphics_quality_option->get_selected(), 0);
    EXPECT_EQ(panel->fps_option->get_selected(), settings->get_fps_override_index());
    EXPECT_EQ(panel->window_mode_option->get_selected(), settings->get_window_mode_index());
    EXPECT_EQ(panel->resolution_option->get_selected(), settings->get_resolution_index());
    EXPECT_GE(panel->resolution_option->get_selected(), 0);
    EXPECT_EQ(LocaleManager::get_supported_locales()[size_t(panel->language_option->get_selected())],
              settings->language);
    EXPECT_EQ(panel->fixed_joystick_toggle->is_pressed(), settings->fixed_joystick);
    EXPECT_EQ(panel->disable_damage_display_toggle->is_pressed(), settings->disable_damage_display);
    // Out-of-range volumes end up at the near end of the scale: master 5 shows as 100 and sfx -2
    // as 0. The text given for music is no number at all, so its slider is compared with the
    // service's value.
    EXPECT_DOUBLE_EQ(panel->master_slider->get_value(), 100.0);
    EXPECT_DOUBLE_EQ(panel->music_slider->get_value(), audio->get_music_volume_linear() * 100.0);
    EXPECT_DOUBLE_EQ(panel->sfx_slider->get_value(), 0.0);
    EXPECT_EQ(panel->sfx_value->get_text(), "0%");
    EXPECT_EQ(panel->music_toggle->is_pressed(), audio->is_music_enabled());

    // Indices outside their lists change nothing and write nothing.
    panel->resolution_option->select(1);
    panel->resolution_option->item_selected.emit(1); // a real choice first, so the file is current
    // Takes the raw text, not parsed values, so even a difference in layout or key order would
    // show.
    const std::string before = [] {
        std::string t;
        FileAccess::read_text(GameSettings::SETTINGS_PATH, t);
        return t;
    }();
    // The real choice above may have raised the count, so counting starts again here.
    settings_changes = 0;
    // Emitting the signal directly goes past the list's own selection, so the panel's handlers
    // themselves have to turn the index away. The three values cover one below the range and two
    // beyond it.
    for (int bad : {-1, 9, 40}) {
        panel->resolution_option->item_selected.emit(bad);
        panel->language_option->item_selected.emit(bad);
    }
    // The first index past the end, which a check written with <= instead of < would let through.
    panel->language_option->item_selected.emit(int(LocaleManager::get_supported_locales().size()));
    EXPECT_EQ(settings_changes, 0);
    EXPECT_EQ(settings->window_resolution, GameSettings::RESOLUTION_OPTIONS[1]);
    std::string after;
    FileAccess::read_text(GameSettings::SETTINGS_PATH, after);
    EXPECT_EQ(after, before);
}

// Without a sound device (as here: the tests open none) the audio tab says so, in the panel's language.
TEST_F(SettingsPanelTest, TheAudioTabSaysWhenThereIsNoSoundDevice) {
    // A precondition: with a device open the notice would have no reason to appear, so the test
    // stops here.
    ASSERT_FALSE(AudioServer::get_singleton().is_device_open());
    start();
    ASSERT_NE(panel->no_sound_device_label, nullptr);
    EXPECT_TRUE(panel->no_sound_device_label->is_visible());
    EXPECT_EQ(panel->no_sound_device_label->get_text(), "未找到声音设备，游戏没有声音");
    // Changed through the locale service and not the panel's list, so the label has to follow the
    // language whoever switches it.
    locale->set_locale("en");
    EXPECT_EQ(panel->no_sound_device_label->get_text(), "No sound device found: the game plays without sound");
}

TEST_F(SettingsPanelTest, SliderStatesPercentagesAndQuietRepeats) {
    start();
    audio->set_master_volume_linear(0.755);
    // The slider keeps the fraction while the text rounds to a whole number: 0.755 gives 75.5 and
    // 76%. Rounding the slider as well would alter the player's volume.
    EXPECT_DOUBLE_EQ(panel->master_slider->get_value(), 75.5);
    EXPECT_EQ(panel->master_value->get_text(), "76%");

    audio->set_music_enabled(false); // read back through volumes_changed
    EXPECT_FALSE(panel->music_toggle->is_pressed());
    // Switching music off both locks and dims its slider; the master and effects sliders must stay
    // usable.
    EXPECT_FALSE(panel->music_slider->is_editable());
    EXPECT_FLOAT_EQ(panel->music_slider->get_modulate().a, 0.45f);
    EXPECT_TRUE(panel->master_slider->is_editable());
    EXPECT_TRUE(panel->sfx_slider->is_editable());
    // Switching music on restores the slider before the audio service hears of it.
    bool editable_when_told = false;
    // Samples the slider during the emission. Once set_pressed() has returned, the order of the
    // two steps could no longer be told.
    audio->volumes_changed.connect([&] { editable_when_told = panel->music_slider->is_editable(); });
    panel->music_toggle->set_pressed(true);
    EXPECT_TRUE(audio->is_music_enabled());
    EXPECT_TRUE(editable_when_told);
    EXPECT_FLOAT_EQ(panel->music_slider->get_modulate().a, 1.0f);

    // Choosing the quality already set: no change, no read-back (a control left off its value stays so).
    settings_changes = 0;
    // Puts the box out of step on purpose, without telling the service, as a marker: any read-back
    // would set it right. It must survive the repeated choice and be corrected by the real change
    // after it.
    panel->fixed_joystick_toggle->set_pressed_no_signal(!settings->fixed_joystick);
    panel->graphics_quality_option->_choose(settings->get_graphics_quality_index());
    EXPECT_EQ(settings_changes, 0);
    EXPECT_NE(panel->fixed_joystick_toggle->is_pressed(), settings->fixed_joystick);
    // Counts as a change only because the default frame rate is some entry other than index 0.
    panel->fps_option->_choose(0); // a real change reads everything back
    EXPECT_EQ(settings_changes, 1);
    EXPECT_EQ(panel->fixed_joystick_toggle->is_pressed(), settings->fixed_joystick);
}

TEST_F(SettingsPanelTest, OpeningAgainSubscribesOnceAndClosingIsByButtonEscapeOrCancel) {
    start();
    // A baseline rather than a fixed number, since other listeners are counted too, such as the
    // fixture's own on settings_changed.
    const int audio_links = audio->volumes_changed.get_connection_count();
    const int settings_links = settings->settings_changed.get_connection_count();
    panel->close();
    panel->open();
    // Opened a second time while already open, the other way a duplicate subscription could arise.
    panel->open();
    EXPECT_EQ(audio->volumes_changed.get_connection_count(), audio_links);
    EXPECT_EQ(settings->settings_changed.get_connection_count(), settings_links);

    int closed = 0;
    panel->closed.connect([&] { ++closed; });
    // Each way of closing is a function, so all three go through the same checks below.
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"close button", [&] { panel->close_button->pressed.emit(); }},
        {"escape",
         [&] {
             // Sent through the tree like real input. is_handled() then tells whether the panel
             // kept the key from whatever lies behind it.
             InputEventKey esc(Key::ESCAPE, true);
             tree->push_input(esc);
             EXPECT_TRUE(esc.is_handled());
         }},
        {"cancel action",
         [&] {
             InputEventAction cancel("ui_cancel", true);
             tree->push_input(cancel);
             EXPECT_TRUE(cancel.is_handled());
         }},
    };
    for (const Case& c : cases) {
        // Reset for each case because the panel is opened afresh. Exactly one closed signal is
        // expected, however the closing was asked for.
        closed = 0;
        panel->open();
        c.act();
        EXPECT_EQ(closed, 1) << c.what;
        EXPECT_FALSE(panel->is_visible()) << c.what;
        // An open panel stops the mouse; a closed one has to let it through to the controls
        // underneath.
        EXPECT_EQ(panel->get_mouse_filter(), Control::MOUSE_FILTER_IGNORE) << c.what;
    }
    // Hidden: escape is left to others, close() says nothing.
    closed = 0;
    // A new event, because the handled mark belongs to the event object and the earlier one is
    // already spent.
    InputEventKey esc(Key::ESCAPE, true);
    tree->push_input(esc);
    EXPECT_FALSE(esc.is_handled());
    panel->close();
    EXPECT_EQ(closed, 0);

    int layout_requests = 0;
    panel->custom_layout_requested.connect([&] { ++layout_requests; });
    // Hidden first and shown second, so the button is seen to react whichever state it started in.
    panel->set_custom_layout_available(false);
    EXPECT_FALSE(panel->custom_layout_button->is_visible());
    panel->set_custom_layout_available(true);
    EXPECT_TRUE(panel->custom_layout_button->is_visible());
    panel->custom_layout_button->pressed.emit();
    EXPECT_EQ(layout_requests, 1);
}

TEST_F(SettingsPanelTest, OnPhonesTheWindowListsHideButStillFollowTheSettings) {
    // Set before start(), so the panel already finds a phone when it is built.
    OS::set_name_override("Android");
    start();
    // The list type is spelled out because the controls have different classes, from which a plain
    // braced list could not deduce a common type.
    for (Control* c : std::initializer_list<Control*>{panel->window_mode_option, panel->resolution_option,
                                                      panel->window_mode_label, panel->resolution_label})
        EXPECT_FALSE(c->is_visible());
    EXPECT_EQ(panel->window_mode_option->get_item_count(), 3);
    EXPECT_EQ(panel->resolution_option->get_item_count(), int(GameSettings::RESOLUTION_OPTIONS.size()));
    EXPECT_EQ(panel->window_mode_option->get_selected(), settings->get_window_mode_index());
    // Changed at the service, so the update has to reach a list that is filled but hidden. 1920 x
    // 1080 is entry 6.
    settings->set_window_resolution(1920, 1080);
    EXPECT_EQ(panel->resolution_option->get_selected(), 6);
}

// The phone's own rows (the touch layout, vibration and the joystick) belong to the phone profile: a
// desktop panel never shows them, in a menu or a run.
TEST_F(SettingsPanelTest, ThePhoneRowsShowOnlyOnThePhoneProfile) {
    for (const char* os : {"Linux", "Windows", "Android", "iOS"}) {
        // Has to be repeated in each pass, since the TearDown() and SetUp() at its end reset the
        // name.
        OS::set_name_override(os);
        start();
        const bool phone = std::string(os) == "Android" || std::string(os) == "iOS";
        EXPECT_EQ(panel->custom_layout_button->is_visible(), phone) << os;
        EXPECT_EQ(panel->vibrate_enabled_toggle->is_visible(), phone) << os;
        EXPECT_EQ(panel->fixed_joystick_toggle->is_visible(), phone) << os;
        // Rebuilds the fixture by hand so that each system gets a new panel. The last SetUp()
        // leaves a valid tree for the TearDown() that the test framework runs itself.
        TearDown();
        SetUp();
    }
}

// The video tab tells the window's real size: a saved size too large for the display opens smaller, and a
// window dragged to another size shows that one.
TEST_F(SettingsPanelTest, TheVideoTabShowsTheWindowsRealSize) {
    // Comes after SetUp(), which resets the display settings, and before start(), where the window
    // gets its size.
    DisplaySettings::set_headless_usable_screen({0, 0, 1280, 720});
    start();
    // The height is the tighter limit: 720 / 900 = 0.8 against 1280 / 1500 = 0.85, and 1500 x 0.8
    // = 1200.
    EXPECT_EQ(panel->window_size_value->get_text(), "1200 x 720"); // the default 1500 x 900, fitted
    // Fitting the window must not overwrite the saved choice, or a larger display would never get
    // it back.
    EXPECT_EQ(settings->window_resolution, Vector2i(1500, 900));
    DisplaySettings::set_window_size({1000, 600});
    // Changing the size and announcing it are separate calls; with the panel open, the
    // announcement is what refreshes the text.
    Input::get_singleton().notify_window_resized({1000, 600});
    EXPECT_EQ(panel->window_size_value->get_text(), "1000 x 600");
    panel->close();
    // No announcement this time, so open() itself has to read the size again.
    DisplaySettings::set_window_size({800, 600});
    panel->open();
    EXPECT_EQ(panel->window_size_value->get_text(), "800 x 600");
    EXPECT_TRUE(panel->window_size_value->is_visible());
}

TEST_F(SettingsPanelTest, MissingServicesAreReportedAndBoundLater) {
    // Created before the panel, so that the warnings logged while it binds are caught.
    LogCapture log;
    open_panel();
    EXPECT_TRUE(log.contains(LogLevel::WARNING, "SettingsPanel"));
    EXPECT_TRUE(log.contains("AudioManager"));
    EXPECT_TRUE(log.contains("GameSettings"));
    EXPECT_FALSE(panel->is_bound_to_audio());
    EXPECT_FALSE(panel->is_bound_to_settings());
    // The controls still work, changing nothing.
    panel->master_slider->set_value(30);
    panel->fixed_joystick_toggle->set_pressed(true);
    panel->language_option->item_selected.emit(0);
    // The percentage comes from the slider itself and needs no audio service.
    EXPECT_EQ(panel->master_value->get_text(), "30%");
    EXPECT_FALSE(FileAccess::exists(GameSettings::SETTINGS_PATH));
    EXPECT_FALSE(FileAccess::exists(AudioManager::SETTINGS_PATH));

    panel->close();
    start_services();
    // Drops the earlier warnings, which would otherwise fail the check that this opening logs
    // nothing about the panel.
    log.clear();
    // Opening is what tries the binding again; adding the services alone is not relied on.
    panel->open();
    EXPECT_TRUE(panel->is_bound_to_audio());
    EXPECT_TRUE(panel->is_bound_to_settings());
    EXPECT_FALSE(log.contains("SettingsPanel"));
    // The 30 set while unbound is replaced by the service's value: moves made without a service
    // are not kept or sent later.
    EXPECT_DOUBLE_EQ(panel->master_slider->get_value(), 100.0);
    EXPECT_EQ(panel->fixed_joystick_toggle->is_pressed(), settings->fixed_joystick);
}
} // namespace
