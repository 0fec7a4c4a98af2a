#pragma once
// The outer island's level: wires the chunk streamer to its tile layers and sorted root, restores the
// day-night clock from the profile and records every change of day and phase, drives the HUD's day
// label, phase bar and skip button, and keeps the clouds in step with the graphics settings. The game
// scene builds it as the first level and keeps it detached (not freed) during trips away from the hub.
// It joins the group "mist_jungle", by which others tell that the player is on the outer island.

#include <cstdint>
#include <string>

#include "engine/scene/tile_set.hpp"
#include "src/scenes/levels/level.hpp"

class Button;
class CanvasLayer;
class CanvasModulate;
class DayNightCycle;
class InfiniteGrasslandStreamer;
class IslandNightSpawner;
class Label;
class TextureProgressBar;
class TileMapLayer;

// The achievement service's side of the island clock (AchievementManager offers it); absent: nothing counts.
class SurvivalDayAchievements {
public:
    static constexpr const char* NODE_NAME = "AchievementManager";
    virtual ~SurvivalDayAchievements() = default;
    virtual void notify_survival_day_advanced(int64_t day) = 0;
};

class ProceduralIslandLevel : public Level {
    QM_CLASS(ProceduralIslandLevel, Level)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/levels/procedural_island/procedural_island_scene";
    static constexpr const char* MIST_JUNGLE_GROUP = "mist_jungle";
    // The dungeon entrance ("YSort/DungeonEntrance") from the start, and the return point below it.
    static constexpr Vector2 DUNGEON_ENTRANCE_OFFSET{-144.0f, -112.0f};
    static constexpr Vector2 DUNGEON_RETURN_OFFSET{0.0f, 32.0f};

    ProceduralIslandLevel();

    int64_t generation_seed = 0;
    bool regenerate_on_ready = true;

    void _enter_tree() override;
    void _exit_tree() override;

    bool is_hub() const override { return true; }
    std::string get_music_name() const override;
    // What the game scene reads of the island (its kind, its clock) and the shutdown before it is freed.
    Kind get_level_kind() const override { return Kind::OUTER_ISLAND; }
    int64_t get_clock_day() const override;
    bool is_clock_night() const override;
    bool enables_player_light_at_night() const override;
    Signal<bool>* clock_phase_changed_signal() override;
    void shutdown_streamers() override;
    int64_t get_current_survival_day() const override;
    void sync_survival_day_with_profile() override;
    bool has_night_spawner() const override { return _spawner != nullptr; }
    void set_spawner_day(int64_t day) override;
    int64_t get_active_boss_milestone() const override;
    bool rewind_island_clock() override;
    void refresh_deep_jungle_passage() override;
    void refresh_boss_when_nav_ready() override { refresh_boss_when_nav_ready_after(0); }
    Vector2 get_player_spawn_position() const override;

    void regenerate_island();
    // Brings the milestone boss in line with the profile (a pending, uncleared milestone is fought when the
    // island is entered at night); the second form waits until navigation is ready, 60 frames at most.
    void refresh_boss_on_hub_enter();
    void refresh_boss_when_nav_ready_after(int retry);
    // The level counts as navigation-ready once its navigation map has been built at least once.
    bool is_navigation_ready() const;

    InfiniteGrasslandStreamer* get_streamer() const { return _streamer; }
    DayNightCycle* get_cycle() const { return _cycle; }
    IslandNightSpawner* get_night_spawner() const { return _spawner; }
    TileMapLayer* get_ground() const { return _ground; }
    Label* get_day_label() const { return _day_label; }
    TextureProgressBar* get_phase_bar() const { return _phase_bar; }
    Button* get_skip_button() const { return _skip; }

    // The ground and navigation tile sets the streamer paints with.
    static Ref<TileSet> make_ground_tile_set();
    static Ref<TileSet> make_navigation_tile_set();

protected:
    // The level's start step: the base's steps with the tint shown, then the clock, HUD and spawner wiring.
    void start_level() override;

private:
    void _wire_systems();
    void _place_dungeon_entrance();
    void _show_day(int64_t day);
    void _on_phase_progress(double progress, bool is_night);
    void _on_phase_changed(bool is_night);
    void _on_day_changed(int64_t day);
    void _on_night_started_boss_refresh();
    void _update_skip_button();
    void _sync_player_light();
    void _apply_cloud_visibility();

    TileMapLayer* _ground = nullptr;
    CanvasModulate* _tint = nullptr;
    InfiniteGrasslandStreamer* _streamer = nullptr;
    DayNightCycle* _cycle = nullptr;
    IslandNightSpawner* _spawner = nullptr;
    Node* _clouds = nullptr;
    CanvasLayer* _hud = nullptr;
    Label* _day_label = nullptr;
    TextureProgressBar* _phase_bar = nullptr;
    Button* _skip = nullptr;
    bool _wired = false;
    // The highest day the clock has shown: only a dawn past it counts as a survived day (a rewind of the
    // clock to day 1 does not).
    int64_t _last_reported_day = 0;
    bool _settings_connected = false;
    bool _bar_night = false;
    bool _bar_textured = false;
};
