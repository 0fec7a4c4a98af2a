/*
 * Keeps user choices as public fields, turns the chosen quality level into feature switches
 * through a constant profile table, and tracks registered lights. The effect getters read the
 * current profile on every call, so they follow graphics_quality without a cached copy. Changes
 * are meant to go through the setters, since a direct write to a field neither saves the file nor
 * emits settings_changed. Lights join through the register methods and are held weakly, and the
 * culling pass works on that registry with two scratch lists. Pending bite vibrations are told
 * apart by a running number.
 */
#pragma once
// GameSettings: the global settings service (node "GameSettings" under the root). It keeps the player's
// choices in user://game_settings.json and makes them take effect: the graphics quality (glow, particles,
// lights, clouds, lighter effects), a registry that switches point lights by quality, distance to the
// player and a budget, the frame-rate cap, the desktop window, the language, the touch-control layout
// and the phone's vibration. It keeps running while the game is paused.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"

class PointLight2D;
class Node2D;
class Tween;

// A world pickup with its own quality look (float and stack visuals).
class PickupQualityVisuals {
public:
    virtual ~PickupQualityVisuals() = default;
    // Pure virtual, so a pickup that takes on this interface must supply its own look before it
    // can be instantiated.
    virtual void apply_pickup_quality_visuals() = 0;
};

// The two extra bases are small query interfaces with different sources here: the hit feedback
// answer comes from a stored flag, the coin answer from the current quality profile.
class GameSettings : public Node, public HitFeedbackBoostSetting, public CoinFlySetting {
    QM_CLASS(GameSettings, Node)
public:
    static constexpr const char* NODE_NAME = "GameSettings";
    static constexpr const char* SETTINGS_PATH = "user://game_settings.json";
    // A settings file is a few kilobytes; a larger one is not read (it would stall the start for seconds).
    static constexpr int64_t MAX_SETTINGS_FILE_BYTES = int64_t(1) << 20;

    // These numbers double as the index returned by get_graphics_quality_index, and the label and
    // profile arrays have three entries to match. Reordering or inserting a level means changing
    // those arrays in the same order.
    enum GraphicsQuality { LOW = 0, MEDIUM = 1, HIGH = 2 };
    enum WindowMode { WINDOWED = 0, FULLSCREEN = 1, BORDERLESS_FULLSCREEN = 2 };

    static const std::array<const char*, 3> QUALITY_LABELS;
    static const std::array<const char*, 3> WINDOW_MODE_LABELS;
    static constexpr int FPS_UNLIMITED = 0;
    static constexpr int MIN_RUNTIME_FPS = 60;
    // Index and frame rate are different things: 120 is index 2, and index 0 is the unlimited
    // entry, whose value is 0. Keep FPS_LABELS in the same order.
    static constexpr std::array<int, 3> FPS_VALUES = {0, 60, 120};
    static const std::array<const char*, 3> FPS_LABELS;
    static constexpr std::array<Vector2i, 9> RESOLUTION_OPTIONS = {
        Vector2i(800, 600),  Vector2i(1024, 768),  Vector2i(1280, 720),  Vector2i(1366, 768), Vector2i(1500, 900),
        Vector2i(1600, 900), Vector2i(1920, 1080), Vector2i(2560, 1440), Vector2i(3840, 2160)};
    // Equal to entry 4 of RESOLUTION_OPTIONS. Change both together, or the default is no longer
    // one of the listed choices.
    static constexpr Vector2i DEFAULT_RESOLUTION{1500, 900};

    // At 60 frames a second this is about nine frames between passes.
    static constexpr double LIGHT_CULL_INTERVAL_SEC = 0.15;
    static constexpr double LIGHT_CULL_ENABLE_RADIUS = 400.0;
    // Larger than the enable radius on purpose: a light at distance 450 lies between the two
    // limits, so a player moving around one edge does not make it flicker on and off.
    static constexpr double LIGHT_CULL_DISABLE_RADIUS = 500.0;
    static constexpr int LIGHT_BUDGET_WORLD_MEDIUM = 50;
    static constexpr int LIGHT_BUDGET_WORLD_HIGH = 50;
    static constexpr int LIGHT_BUDGET_OWNER_MEDIUM = 99;
    static constexpr int LIGHT_BUDGET_OWNER_HIGH = 99;
    static constexpr double LOW_PLAYER_LIGHT_SCALE = 1.3;

    // Marks written on registered lights.
    static constexpr const char* META_BASE = "quality_light_base";
    static constexpr const char* META_KIND = "quality_light_kind";
    static constexpr const char* META_NIGHT_ONLY = "quality_light_night_only";
    static constexpr const char* META_BASE_ENERGY = "quality_light_base_energy";
    static constexpr const char* DEFAULT_LIGHT_NODE_NAME = "PointLight2D";

    // An aggregate without default values: in a braced entry, a field left out becomes false or
    // 0.0. Most fields are bool, so inserting or swapping one shifts positional values without a
    // compile error.
    struct QualityProfile {
        bool glow_enabled;
        double glow_intensity;
        double glow_bloom;
        bool particles_enabled;
        bool world_lights_enabled;
        bool mineral_lights_enabled;
        bool clouds_enabled;
        bool pickup_float_enabled;
        bool pickup_stack_visuals_enabled;
        bool coin_fly_enabled;
        // Reads the other way round from its neighbours: true means the reduced variant.
        bool curse_formation_simplified;
    };
    static const std::array<QualityProfile, 3> QUALITY_PROFILES;

    // Remembers what the light was registered with apart from its present state, so switching it
    // off for quality or distance does not lose the original choice. The weak reference does not
    // keep the light alive, so it must be checked before use.
    struct LightEntry {
        WeakRef<PointLight2D> light;
        bool base_enabled = true;
        std::string kind; // "world", "mineral" or "owner"
        bool night_only = false;
        double base_energy = 1.0;
        bool cull_active = false;
        Connection exit_connection;
    };
    struct CullCandidate {
        // A plain pointer to an entry. Adding to or erasing from the vector that owns the entry
        // can leave it dangling, so candidates are good only within one pass.
        LightEntry* entry;
        double distance;
    };

    GameSettings();
    ~GameSettings() override;

    // ---- Stored settings (the file keys have the same names) ------------------------------------
    bool disable_camera_shake = true;
    // The disable_ fields are stored inverted and their getters negate them: true here makes
    // is_hit_feedback_boost_enabled() return false.
    bool disable_hit_feedback_boost = true;
    bool disable_damage_display = false;
    bool show_pickup_feed = true;
    bool vibrate_enabled = true;
    bool fixed_joystick = false;
    bool auto_collect_items = true;
    bool player_light_shadows_enabled = false;
    Json button_layout = Json::object();
    double button_scale = 1.0;
    double button_alpha = 1.0;
    GraphicsQuality graphics_quality = MEDIUM;
    // Holds a frame rate, not an index; 0 stands for unlimited.
    int fps_override = 120;
    WindowMode window_mode = WINDOWED;
    Vector2i window_resolution = DEFAULT_RESOLUTION;
    std::string language = "zh_CN";

    // Carries no arguments, so a listener cannot tell which setting changed and has to read the
    // getters again.
    Signal<> settings_changed;

    // ---- Getters ---------------------------------------------------------------------------------
    bool is_camera_shake_enabled() const { return !disable_camera_shake; }
    bool is_hit_feedback_boost_enabled() const override { return !disable_hit_feedback_boost; }
    bool is_damage_display_enabled() const { return !disable_damage_display; }
    bool is_pickup_feed_enabled() const { return show_pickup_feed; }
    bool is_vibration_enabled() const { return vibrate_enabled; }
    bool is_fixed_joystick_enabled() const { return fixed_joystick; }
    bool is_auto_collect_items_enabled() const { return auto_collect_items; }
    bool is_player_light_shadows_enabled() const { return player_light_shadows_enabled; }
    int get_graphics_quality_index() const { return int(graphics_quality); }
    int get_fps_override_index() const;
    int get_window_mode_index() const { return int(window_mode); }
    int get_resolution_index() const;
    const QualityProfile& get_quality_profile() const;
    static bool is_mobile_platform();
    // Defined as the plain opposite of mobile, so each platform counts as exactly one of the two.
    static bool is_desktop_platform() { return !is_mobile_platform(); }

    bool is_particles_enabled() const { return get_quality_profile().particles_enabled; }
    bool is_clouds_enabled() const { return get_quality_profile().clouds_enabled; }
    bool is_pickup_float_enabled() const { return get_quality_profile().pickup_float_enabled; }
    bool is_pickup_stack_visuals_enabled() const { return get_quality_profile().pickup_stack_visuals_enabled; }
    bool is_coin_fly_enabled() const override { return get_quality_profile().coin_fly_enabled; }
    bool is_world_point_light_allowed() const { return get_quality_profile().world_lights_enabled; }
    bool is_mineral_point_light_allowed() const { return get_quality_profile().mineral_lights_enabled; }
    bool is_curse_formation_simplified() const { return get_quality_profile().curse_formation_simplified; }
    // Only LOW enlarges the player's light, by 1.3; MEDIUM and HIGH both give 1.0.
    double get_player_point_light_scale() const { return graphics_quality == LOW ? LOW_PLAYER_LIGHT_SCALE : 1.0; }

    // ---- Setters: store, write the file, their own step, then settings_changed ---------------------
    void set_disable_camera_shake(bool v);
    void set_disable_hit_feedback_boost(bool v);
    void set_disable_damage_display(bool v);
    void set_show_pickup_feed(bool v);
    void set_vibrate_enabled(bool v);
    void set_fixed_joystick(bool v);
    void set_auto_collect_items(bool v);
    void set_player_light_shadows_enabled(bool v);
    void set_button_layout(const Json& layout);
    void set_button_scale(double scale);
    void set_graphics_quality(GraphicsQuality quality);
    void set_graphics_quality_index(int index);
    void set_fps_override(int fps);
    void set_fps_override_index(int index);
    void set_window_mode(WindowMode mode);
    void set_window_mode_index(int index);
    void set_window_resolution(int width, int height);
    void set_language(const std::string& locale);

    // ---- Quality ---------------------------------------------------------------------------------
    void apply_graphics_quality_to_scene(Node* root);
    void apply_runtime_fps();
    int get_effective_max_fps(bool is_phone = false) const;

    // ---- Lights ----------------------------------------------------------------------------------
    void register_world_point_light(PointLight2D* light, bool base_enabled = true, bool night_only = false);
    void register_mineral_point_light(PointLight2D* light, bool base_enabled = true, bool night_only = false);
    // Takes a node instead of a light and, unlike the world and mineral versions, offers no
    // night_only choice.
    void register_owner_point_light(Node* owner, bool base_enabled = true);
    void register_point_light(PointLight2D* light, bool base_enabled = true);
    void set_night_light_factor(double target, double transition_sec);
    void reset_night_light_factor();
    double get_night_light_factor() const { return _night_factor; }
    // Runs one culling pass now.
    void run_light_culling_pass();
    // Returns the live vector, not a copy. Do not hold references to its entries across a
    // registration, which may move them, and expect entries whose light is already gone.
    const std::vector<LightEntry>& get_light_registry() const { return _lights; }

    // ---- Haptics ---------------------------------------------------------------------------------
    void vibrate_handheld_short(int duration_ms, double amplitude = 0.55);
    void vibrate_player_hurt() { vibrate_handheld_short(28, 0.55); }
    void vibrate_inventory_long_press() { vibrate_handheld_short(18, 0.42); }
    void vibrate_inventory_split_phase(int phase);
    void vibrate_fishing_bite_hook();
    void vibrate_fishing_tug_pull(int duration_ms, double amplitude) { vibrate_handheld_short(duration_ms, amplitude); }
    // Stops nothing on the device itself; it only moves the pattern number on. A pulse started
    // under number 4 then finds 5 and can be recognised as outdated. Tug vibrations carry no such
    // number and are not affected.
    void stop_fishing_haptics() { ++_bite_pattern; }

    // ---- File --------------------------------------------------------------------------------------
    // Reads the file into the fields (defaults for anything missing or broken). The start step calls it.
    void load_settings();
    Json to_json() const;
    // Normalisations shared by loading and the setters.
    static int normalize_fps(int fps);
    static Vector2i nearest_resolution(Vector2i size);
    static std::string normalize_language(const std::string& locale);

    void _ready() override;
    void _process(double delta) override;

private:
    void _register(PointLight2D* light, const std::string& kind, bool base_enabled, bool night_only);
    void _sync_light(PointLight2D* light);
    void _sync_entry(const LightEntry& entry);
    bool _kind_allowed(const std::string& kind) const;
    void _drop_dead_lights();
    void _schedule_culling_pass();
    void _apply_night_factor();
    void _apply_window_settings();
    void _apply_quality_and_fps();
    void _save_settings() const;
    Node2D* _live_player() const;
    // Takes the field by reference, so one body can serve any of the bool settings.
    void _set_bool(bool& field, bool value);
    void _vibrate_bite_pulse(uint64_t pattern, int step);

    std::vector<LightEntry> _lights;
    // Kept as members so their memory can be reused between passes. They hold pointers into the
    // registry, so old contents must not be read after it changes.
    std::vector<CullCandidate> _cull_world, _cull_owner; // the culling pass's scratch
    double _cull_timer = 0.0;
    // Marks a pass as already requested, so several requests close together can share one.
    bool _cull_scheduled = false;
    // Starts at 1.0, the neutral value for a multiplier.
    double _night_factor = 1.0;
    std::shared_ptr<Tween> _night_tween;
    // Passed by value to _vibrate_bite_pulse, so each pulse keeps the number it began with while
    // this one moves on.
    uint64_t _bite_pattern = 0;
};
