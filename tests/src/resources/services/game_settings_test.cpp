/*
 * Runs the game settings service inside a small scene tree and checks what it loads, stores and
 * applies. A test that needs stored values writes the settings file first and then calls start(),
 * which adds the service to the tree and runs a frame; tests of loading alone build the object
 * outside the tree and call load_settings(). Results are read back from the service's fields, the
 * file, the DisplaySettings state and the nodes of a small level. The file, the display state and
 * the system name outlive a tree, so the fixture puts them back around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/main/display_settings.hpp"
#include "engine/render/world_environment.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/cpu_particles_2d.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/locale_manager.hpp"

namespace {
struct GameSettingsTest : ::testing::Test {
    std::unique_ptr<SceneTree> tree;
    Node* scene = nullptr;

    void SetUp() override {
        FileAccess::remove(GameSettings::SETTINGS_PATH);
        DisplaySettings::reset();
        OS::set_name_override("");
        tree = std::make_unique<SceneTree>();
        scene = tree->get_root()->make_child<Node>();
        scene->set_name("Level");
        tree->set_current_scene(scene);
    }
    void TearDown() override {
        tree.reset();
        OS::set_name_override("");
        FileAccess::remove(GameSettings::SETTINGS_PATH);
    }
    // ASSERT_TRUE needs a function returning void, and a failure leaves this helper, not the
    // calling test, which runs on with the failure recorded.
    static void write_file(const std::string& text) {
        ASSERT_TRUE(FileAccess::write_text(GameSettings::SETTINGS_PATH, text));
    }
    static Json read_file() {
        std::string text;
        Json data;
        if (FileAccess::read_text(GameSettings::SETTINGS_PATH, text)) JsonUtil::parse(text, data);
        return data;
    }
    // The file and the display state have to be set before this call, because the stored values
    // are loaded and applied by the time it returns. The tree owns the service; the pointer is
    // borrowed.
    GameSettings* start() {
        auto* s = tree->get_root()->add_child(std::make_unique<GameSettings>());
        tree->step(1);
        return s;
    }
    // Placing a light does not make the service manage it; that takes a register call. The energy
    // is set here, ahead of registering, because registration records it as the base energy.
    PointLight2D* light_at(Vector2 pos, float energy = 1.0f) {
        auto* l = scene->make_child<PointLight2D>();
        l->set_position(pos);
        l->set_energy(energy);
        return l;
    }
    // The service is not handed this node; the group marks it as the player from which light
    // distances are measured.
    Node2D* add_player(Vector2 pos) {
        auto* p = scene->make_child<Node2D>();
        p->add_to_group("player");
        p->set_position(pos);
        return p;
    }
};

TEST_F(GameSettingsTest, FirstStartKeepsTheDefaultsAndWritesNothing) {
    GameSettings* s = start();
    // The stored flag is the inverse, disable_camera_shake, and it defaults to true, so the
    // question asked this way round is answered with false.
    EXPECT_FALSE(s->is_camera_shake_enabled());
    EXPECT_FALSE(s->is_hit_feedback_boost_enabled());
    EXPECT_TRUE(s->is_damage_display_enabled());
    EXPECT_TRUE(s->is_pickup_feed_enabled());
    EXPECT_TRUE(s->is_vibration_enabled());
    EXPECT_FALSE(s->is_fixed_joystick_enabled());
    EXPECT_TRUE(s->is_auto_collect_items_enabled());
    EXPECT_FALSE(s->is_player_light_shadows_enabled());
    EXPECT_EQ(s->graphics_quality, GameSettings::MEDIUM);
    EXPECT_EQ(s->fps_override, 120);
    EXPECT_EQ(s->window_resolution, Vector2i(1500, 900));
    EXPECT_EQ(s->language, "zh_CN");
    EXPECT_FALSE(FileAccess::exists(GameSettings::SETTINGS_PATH));
    // Start applies the cap and a centred 1500 x 900 window on the screen.
    EXPECT_EQ(DisplaySettings::get_max_fps(), 120);
    const auto& st = DisplaySettings::get_state();
    const Rect2i screen = DisplaySettings::get_current_screen_rect();
    EXPECT_EQ(st.size, Vector2i(1500, 900));
    EXPECT_EQ(st.position,
              Vector2i(screen.position.x + (screen.size.x - 1500) / 2, screen.position.y + (screen.size.y - 900) / 2));
    EXPECT_FALSE(st.borderless);
}

TEST_F(GameSettingsTest, LoadingNormalisesStoredValues) {
    struct Case {
        const char* json;
        int fps;
        Vector2i size;
        std::string language;
        double scale;
        double alpha;
        int quality;
    };
    // Positive rates are held to 60..120 (30 gives 60, 200 gives 120) and -5 becomes 0. A size
    // goes to the listed option with the smallest sum of width and height differences: 1920 x 1200
    // is 120 away from 1920 x 1080. Scale 9 is cut to 2.0, alpha 0.0 is raised to 0.2, and quality
    // 7 and -3 end at 2 and 0. A value of the wrong shape, such as a one-number size, takes the
    // default.
    const Case cases[] = {
        {R"({"fps_override": 30})", 60, {1500, 900}, "zh_CN", 1.0, 1.0, 1},
        {R"({"fps_override": 200, "window_resolution": [1920, 1200]})", 120, {1920, 1080}, "zh_CN", 1.0, 1.0, 1},
        {R"({"fps_override": -5, "language": "fr"})", 0, {1500, 900}, "zh_CN", 1.0, 1.0, 1},
        {R"({"fps_override": 90, "language": "en", "graphics_quality": 7})", 90, {1500, 900}, "en", 1.0, 1.0, 2},
        // 912 x 684 lies 196 from both 800 x 600 and 1024 x 768: the earlier option wins
        {R"({"window_resolution": [912, 684]})", 120, {800, 600}, "zh_CN", 1.0, 1.0, 1},
        {R"({"window_resolution": "big", "button_scale": null, "button_alpha": 0.0})",
         120,
         {1500, 900},
         "zh_CN",
         1.0,
         0.2,
         1},
        {R"({"window_resolution": [640], "button_scale": 9, "graphics_quality": -3})",
         120,
         {1500, 900},
         "zh_CN",
         2.0,
         1.0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        write_file(c.json);
        GameSettings s;
        s.load_settings();
        EXPECT_EQ(s.fps_override, c.fps);
        EXPECT_EQ(s.window_resolution, c.size);
        EXPECT_EQ(s.language, c.language);
        EXPECT_DOUBLE_EQ(s.button_scale, c.scale);
        EXPECT_DOUBLE_EQ(s.button_alpha, c.alpha);
        EXPECT_EQ(s.get_graphics_quality_index(), c.quality);
    }
    write_file(R"({"fps_override": 90})");
    GameSettings s;
    s.load_settings();
    EXPECT_EQ(s.get_fps_override_index(), 0);
}

TEST_F(GameSettingsTest, WrongTypesAndBrokenFilesFallBackToDefaults) {
    // Each field falls back alone: the text "no" leaves disable_camera_shake at its default of
    // true, while the valid false beside it is taken. A list where an object belongs becomes an
    // empty object.
    write_file(R"({"disable_camera_shake": "no", "vibrate_enabled": false, "button_layout": [1, 2]})");
    {
        GameSettings s;
        s.load_settings();
        EXPECT_TRUE(s.disable_camera_shake);
        EXPECT_FALSE(s.vibrate_enabled);
        EXPECT_TRUE(s.button_layout.is_object());
        EXPECT_TRUE(s.button_layout.empty());
    }
    for (const char* text : {"[1, 2, 3]", "{not json", ""}) {
        SCOPED_TRACE(text);
        write_file(text);
        LogCapture log;
        GameSettings s;
        s.load_settings();
        EXPECT_TRUE(log.contains("Game settings payload is not a dictionary."));
        EXPECT_EQ(s.fps_override, 120);
        EXPECT_TRUE(s.vibrate_enabled);
    }
}

// A settings file of many megabytes took half a minute to read at start-up: one past the cap is not read at
// all, and the settings keep their defaults; the log says why.
TEST_F(GameSettingsTest, OversizedSettingsFilesAreNotReadAtStartUp) {
    // The padding alone is as long as the cap, so the JSON in front of it takes the file past the
    // limit. Trailing spaces are legal in JSON, which leaves the size as the reason for refusing
    // the file.
    const std::string pad(size_t(GameSettings::MAX_SETTINGS_FILE_BYTES), ' ');
    write_file("{\"language\": \"en\", \"vibrate_enabled\": false}" + pad);
    {
        LogCapture log;
        GameSettings s;
        s.load_settings();
        EXPECT_TRUE(log.contains("GameSettings: Failed to read game settings: user://game_settings.json ("));
        EXPECT_TRUE(log.contains("it is not read"));
        EXPECT_EQ(s.language, "zh_CN");
        EXPECT_TRUE(s.vibrate_enabled);
    }
    ASSERT_TRUE(FileAccess::write_text(AudioManager::SETTINGS_PATH, "{\"master\": 0.4}" + pad + pad));
    LogCapture log;
    AudioManager audio;
    audio.load_settings();
    EXPECT_TRUE(log.contains("AudioManager: Failed to read audio settings: user://audio_settings.json ("));
    EXPECT_DOUBLE_EQ(audio.get_master_volume_linear(), 1.0);
    // The fixture clears the game settings file alone, so this one is removed by hand before it
    // can reach another test.
    FileAccess::remove(AudioManager::SETTINGS_PATH);
    // Just under the cap is still read.
    write_file("{\"language\": \"en\"}" + pad.substr(0, pad.size() - 32));
    // The JSON is 18 characters and the padding is the cap less 32, which makes the text 14 bytes
    // short of the cap.
    GameSettings s;
    s.load_settings();
    EXPECT_EQ(s.language, "en");
}

TEST_F(GameSettingsTest, SettersWriteTheWholeFileAndEmitOnlyOnChange) {
    GameSettings* s = start();
    int emitted = 0;
    s->settings_changed.connect([&] { ++emitted; });
    s->set_disable_camera_shake(true); // already true
    EXPECT_EQ(emitted, 0);
    EXPECT_FALSE(FileAccess::exists(GameSettings::SETTINGS_PATH));
    s->set_disable_camera_shake(false);
    EXPECT_EQ(emitted, 1);
    Json data = read_file();
    ASSERT_TRUE(data.is_object());
    EXPECT_EQ(data.size(), 16u);
    EXPECT_EQ(data["disable_camera_shake"], false);
    EXPECT_EQ(data["window_resolution"], Json::array({1500, 900}));
    std::string text;
    FileAccess::read_text(GameSettings::SETTINGS_PATH, text);
    EXPECT_NE(text.find("\n\t\""), std::string::npos); // one tab per level

    s->set_button_layout(Json::object()); // same layout: still written and emitted
    EXPECT_EQ(emitted, 2);
    s->set_button_scale(5.0);
    EXPECT_DOUBLE_EQ(s->button_scale, 2.0);
    EXPECT_EQ(emitted, 3);

    s->set_fps_override_index(5); // acts as index 2 (120), the stored value
    EXPECT_EQ(emitted, 3);
    s->set_fps_override(45); // normalised to 60
    EXPECT_EQ(s->fps_override, 60);
    EXPECT_EQ(DisplaySettings::get_max_fps(), 60);
    s->set_fps_override(0);
    EXPECT_EQ(DisplaySettings::get_max_fps(), 0);
    s->set_graphics_quality_index(-1);
    EXPECT_EQ(s->graphics_quality, GameSettings::LOW);
    // Since the count of 3 came the rates 60 and 0 and the LOW quality, one emission each: 3 + 3 =
    // 6.
    EXPECT_EQ(emitted, 6);

    // What was written reads back the same.
    GameSettings again;
    again.load_settings();
    EXPECT_EQ(again.to_json(), s->to_json());
}

TEST_F(GameSettingsTest, LanguageGoesToTheTranslatorAfterTheFileIsWritten) {
    auto* locale = tree->get_root()->add_child(std::make_unique<LocaleManager>());
    locale->set_name(LocaleManager::NODE_NAME);
    write_file(R"({"language": "zh_TW"})");
    GameSettings* s = start();
    EXPECT_EQ(locale->get_current_locale(), "zh_TW");
    std::string stored_when_switched;
    // The handler runs during the switch and reads the file at that moment, so finding en there
    // shows the write came first. With the order reversed it would read the old language.
    locale->locale_changed.connect([&](const std::string&) { stored_when_switched = read_file()["language"]; });
    s->set_language("en");
    EXPECT_EQ(locale->get_current_locale(), "en");
    EXPECT_EQ(stored_when_switched, "en");
    s->set_language("klingon"); // becomes zh_CN
    EXPECT_EQ(s->language, "zh_CN");
}

TEST_F(GameSettingsTest, WindowModesOnTheScreenThatHoldsTheWindow) {
    GameSettings* s = start();
    const Rect2i screen = DisplaySettings::get_current_screen_rect();
    s->set_window_mode(GameSettings::BORDERLESS_FULLSCREEN);
    EXPECT_TRUE(DisplaySettings::get_state().borderless);
    EXPECT_EQ(DisplaySettings::get_state().size, screen.size);
    EXPECT_EQ(DisplaySettings::get_state().position, screen.position);
    // Counting requests also catches one that would leave size and position as they were.
    const int before = DisplaySettings::get_state().requests;
    s->set_window_resolution(1280, 720); // stored, the window is left alone
    EXPECT_EQ(DisplaySettings::get_state().requests, before);
    EXPECT_EQ(s->get_resolution_index(), 2);
    s->set_window_mode_index(0);
    EXPECT_FALSE(DisplaySettings::get_state().borderless);
    EXPECT_EQ(DisplaySettings::get_state().size, Vector2i(1280, 720));
    s->set_window_mode(GameSettings::FULLSCREEN);
    EXPECT_EQ(DisplaySettings::get_state().mode, DisplaySettings::Mode::EXCLUSIVE_FULLSCREEN);
}

// A saved or default size larger than the display's usable area opens shrunk to fit with its aspect, centred
// in that area; the saved size is not touched until the player picks one.
TEST_F(GameSettingsTest, AWindowNeverOpensLargerThanTheDisplaysUsableArea) {
    struct Case {
        Rect2i usable;
        Vector2i saved, opened, at;
    };
    // The smaller of the two ratios scales both sides, fractions are cut, and the space left over
    // is split evenly. For 2560 x 1440 in 1920 x 1050 the height decides: 2560 x 1050 / 1440 =
    // 1866.7, cut to 1866, and x = 100 + (1920 - 1866) / 2 = 127. In the tall area the width
    // decides: 800 / 1600 = 0.5 gives 800 x 450, with y = (1000 - 450) / 2 = 275.
    const Case cases[] = {
        {{0, 0, 1280, 720}, {1500, 900}, {1200, 720}, {40, 0}},         // the default on a small screen
        {{0, 0, 1366, 728}, {1920, 1080}, {1294, 728}, {36, 0}},        // a task bar below
        {{100, 30, 1920, 1050}, {2560, 1440}, {1866, 1050}, {127, 30}}, // a second screen with a top bar
        {{0, 0, 1920, 1080}, {1280, 720}, {1280, 720}, {320, 180}},     // fits: as saved
        {{0, 0, 800, 1000}, {1600, 900}, {800, 450}, {0, 275}},         // a tall narrow area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.saved.x << "x" << c.saved.y << " on " << c.usable.size.x << "x"
                                        << c.usable.size.y);
        DisplaySettings::reset();
        DisplaySettings::set_headless_usable_screen(c.usable);
        write_file("{\"window_resolution\": [" + std::to_string(c.saved.x) + ", " + std::to_string(c.saved.y) + "]}");
        GameSettings* s = start();
        EXPECT_EQ(DisplaySettings::get_state().size, c.opened);
        EXPECT_EQ(DisplaySettings::get_state().position, c.at);
        // Picked again from the list, it fits the same way.
        s->set_window_resolution(c.saved.x, c.saved.y);
        EXPECT_EQ(DisplaySettings::get_state().size, c.opened);
        EXPECT_EQ(DisplaySettings::get_window_size(), c.opened);
        EXPECT_EQ(DisplaySettings::get_state().position, c.at);
        EXPECT_EQ(s->window_resolution, c.saved); // the choice stays as picked
        // The file gets the size as picked, not the shrunk one; otherwise the choice would be lost
        // on a larger display.
        EXPECT_EQ(read_file()["window_resolution"], Json::array({c.saved.x, c.saved.y}));
        // queue_free() defers the deletion, so a frame is run to complete it; the next case would
        // otherwise add a second service to the same tree.
        s->queue_free();
        tree->step(1);
    }
    // The borderless full screen covers the whole screen, task bar included.
    DisplaySettings::reset();
    DisplaySettings::set_headless_usable_screen({0, 0, 1920, 1040});
    GameSettings* s = start();
    s->set_window_mode(GameSettings::BORDERLESS_FULLSCREEN);
    EXPECT_EQ(DisplaySettings::get_state().size, DisplaySettings::get_current_screen_rect().size);
}

TEST_F(GameSettingsTest, QualityProfileSwitchesGlowParticlesLightsAndPickupFloat) {
    // The engine's own nodes, as a level builds them.
    auto* world = scene->make_child<WorldEnvironment>();
    auto env = std::make_shared<Environment>();
    env->set_glow_enabled(true);
    // The level is complete before start(), because the MEDIUM profile is applied at start-up: it
    // turns this intensity of 2.0 into 0.75.
    env->set_glow_intensity(2.0f);
    world->set_environment(env);
    auto* fx = scene->make_child<Node2D>()->make_child<CPUParticles2D>();
    fx->set_emitting(true);
    auto* pickup = scene->make_child<Node2D>();
    pickup->add_to_group("pickup");
    auto* anim = pickup->make_child<AnimationPlayer>();
    auto clip = std::make_shared<Animation>();
    clip->set_length(1.0);
    clip->set_loop_mode(Animation::LOOP_LINEAR);
    anim->add_animation("idle", clip);
    anim->play("idle");
    GameSettings* s = start();
    PointLight2D* lamp = light_at({10, 0});
    s->register_world_point_light(lamp);
    tree->step(1);
    EXPECT_TRUE(lamp->is_enabled()); // no player: every wanted light shines

    s->set_graphics_quality(GameSettings::LOW);
    EXPECT_FALSE(env->is_glow_enabled());
    EXPECT_FLOAT_EQ(env->get_glow_intensity(), 0.75f) << "the MEDIUM value of the start, left as it is while off";
    EXPECT_FALSE(fx->is_visible());
    EXPECT_FALSE(fx->is_emitting());
    EXPECT_FALSE(anim->is_playing());
    EXPECT_FALSE(lamp->is_enabled());
    EXPECT_DOUBLE_EQ(s->get_player_point_light_scale(), 1.3);

    s->set_graphics_quality(GameSettings::MEDIUM);
    EXPECT_TRUE(env->is_glow_enabled());
    EXPECT_FLOAT_EQ(env->get_glow_intensity(), 0.75f);
    EXPECT_FLOAT_EQ(env->get_glow_bloom(), 0.1f);
    EXPECT_TRUE(fx->is_visible());
    EXPECT_FALSE(fx->is_emitting()); // shown again, not restarted
    EXPECT_TRUE(anim->is_playing());
    EXPECT_TRUE(lamp->is_enabled());
}

TEST_F(GameSettingsTest, CullingKeepsTheNearestFiftyWorldAndMineralLightsTogether) {
    write_file(R"({"graphics_quality": 2})");
    GameSettings* s = start();
    add_player({0, 0});
    std::vector<PointLight2D*> lights;
    for (int i = 0; i < 60; ++i) {
        // Lights stand 5 apart, so the index is also the order of distance: light 49 at 245 is the
        // last one lit and light 50 at 250 is dark.
        PointLight2D* l = light_at(Vector2(float(i * 5), 0.0f));
        if (i % 2)
            s->register_mineral_point_light(l);
        else
            s->register_world_point_light(l);
        EXPECT_FALSE(l->is_enabled()); // dark until the next pass
        lights.push_back(l);
    }
    tree->step(1);
    // Both kinds share one limit: the 50 lit ones are 25 world and 25 mineral lights. A limit of
    // 50 per kind would light all 60.
    for (int i = 0; i < 60; ++i) EXPECT_EQ(lights[size_t(i)]->is_enabled(), i < 50) << i;

    // On MEDIUM the minerals stay dark and the world lights all fit.
    s->set_graphics_quality(GameSettings::MEDIUM);
    // The 30 world lights stay under the limit, so those beyond index 49 light up too, now that
    // minerals take no places.
    for (int i = 0; i < 60; ++i) EXPECT_EQ(lights[size_t(i)]->is_enabled(), i % 2 == 0) << i;
}

// A light has to come closer to switch on than it must go away to switch off, which stops flicker
// at a single border. At 300 a dark light goes on; at 450 a dark one stays dark but a lit one
// stays lit; at 550 a lit one goes off.
TEST_F(GameSettingsTest, LightsSwitchWithHysteresisAndFollowThePlayer) {
    GameSettings* s = start();
    Node2D* player = add_player({0, 0});
    PointLight2D* near_lit = light_at({300, 0});
    PointLight2D* far_dark = light_at({450, 0});
    s->register_world_point_light(near_lit);
    s->register_world_point_light(far_dark);
    tree->step(1);
    EXPECT_TRUE(near_lit->is_enabled());
    EXPECT_FALSE(far_dark->is_enabled());
    // Lit at 300, now 450 away: stays lit. The other, now 300 away, lights up. Passes run every 0.15 s.
    player->set_position({-150, 0});
    near_lit->set_position({300, 0});
    far_dark->set_position({150, 0});
    tree->advance(0.2);
    EXPECT_TRUE(near_lit->is_enabled());
    EXPECT_TRUE(far_dark->is_enabled());
    player->set_position({-250, 0}); // 550: beyond the disable radius
    tree->advance(0.2);
    EXPECT_FALSE(near_lit->is_enabled());
    // A light that leaves the tree loses its entry and keeps its marks.
    std::unique_ptr<Node> gone = scene->remove_child(far_dark);
    EXPECT_EQ(s->get_light_registry().size(), 1u);
    EXPECT_TRUE(gone->has_meta(GameSettings::META_BASE_ENERGY));
}

TEST_F(GameSettingsTest, OwnerLightsAndTheNightFactor) {
    GameSettings* s = start();
    auto* projectile = scene->make_child<Node2D>();
    auto* deep = projectile->make_child<Node>()->make_child<PointLight2D>();
    deep->set_energy(2.0f);
    // The light is a grandchild of the projectile, found by searching below the owner. No player
    // exists, and wanted lights shine then, so the false passed here is what keeps it dark.
    s->register_owner_point_light(projectile, false);
    ASSERT_EQ(s->get_light_registry().size(), 1u);
    EXPECT_EQ(s->get_light_registry()[0].kind, "owner");
    tree->step(1);
    EXPECT_FALSE(deep->is_enabled()); // its owner does not want it lit

    PointLight2D* torch = light_at({0, 0}, 0.8f);
    // Factor and duration are both 0, so the night factor is down at once, before the torch is
    // registered. The torch still counts as enabled; its energy is what drops, 0.8 x 0 = 0.
    s->set_night_light_factor(0.0, 0.0);
    s->register_world_point_light(torch, true, true);
    tree->step(1);
    EXPECT_TRUE(torch->is_enabled());
    EXPECT_FLOAT_EQ(torch->get_energy(), 0.0f);
    s->set_night_light_factor(1.0, 1.0);
    tree->advance(0.5);
    EXPECT_NEAR(torch->get_energy(), 0.4f, 0.03f);
    tree->set_paused(true); // the tween keeps running while paused
    // With the 0.5 s before, this makes 1.1 s, more than the second the change takes, so the
    // energy has reached its base.
    tree->advance(0.6);
    EXPECT_FLOAT_EQ(torch->get_energy(), 0.8f);
    // A second registration keeps the first base energy.
    s->register_world_point_light(torch, true, true);
    // The meta holds the float 0.8f widened to double, so it is compared with 0.8f; the double 0.8
    // differs by more than this check allows.
    EXPECT_DOUBLE_EQ(torch->get_meta(GameSettings::META_BASE_ENERGY).as_float(), 0.8f);
}

TEST_F(GameSettingsTest, VibrationOnlyOnPhonesAndBitePatternsGiveWay) {
    GameSettings* s = start();
    int base = OS::get_vibration_count();
    s->vibrate_player_hurt();
    EXPECT_EQ(OS::get_vibration_count(), base); // desktop: nothing
    OS::set_name_override("Android");
    s->vibrate_player_hurt();
    s->vibrate_inventory_split_phase(1);
    s->vibrate_inventory_split_phase(2);
    EXPECT_EQ(OS::get_vibration_count(), base + 2);
    base = OS::get_vibration_count();
    s->vibrate_fishing_bite_hook();
    tree->advance(0.03);
    s->vibrate_fishing_bite_hook(); // the first pattern's remaining pulses are dropped
    tree->advance(0.5);
    // A bite pattern is three pulses, the first given at once. The first pattern gets one pulse
    // out before the second call, 0.03 s later, replaces it; the second plays in full: 1 + 3 = 4,
    // not 6.
    EXPECT_EQ(OS::get_vibration_count(), base + 1 + 3);
    base = OS::get_vibration_count();
    s->vibrate_fishing_bite_hook();
    // Stopping drops the two pulses still to come, so the count grows by the first pulse alone.
    s->stop_fishing_haptics();
    tree->advance(0.5);
    EXPECT_EQ(OS::get_vibration_count(), base + 1);
    s->set_vibrate_enabled(false);
    s->vibrate_player_hurt();
    EXPECT_EQ(OS::get_vibration_count(), base + 1);
}
} // namespace
