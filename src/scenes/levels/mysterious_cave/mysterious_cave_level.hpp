#pragma once
// MysteriousCaveLevel (registered as Game::CAVE_SCENE): the wave arena a cave scroll opens. A start room
// with the way out towards its west wall and, to the east, a wave room. Walking into the wave room shuts
// the doors between them; every `wave_interval_sec` the intensity rises by one and a batch of
// `min_per_wave` to `max_per_wave` monsters comes (none while more than `pause_spawn_enemy_threshold`
// live), scaled as if the intensity were a dungeon depth. At `max_intensity` the waves stop; once the last
// monster is gone the doors open and the exit asks before leaving for the main menu. The HUD across the
// top (its own layer at order 60) shows the cave, the intensity and the state.
//
// Every listed monster can end its listing: one without a HealthComponent is never listed (freed with an
// error), one that leaves the tree without dying is dropped, so the doors always open in the end. A Leave
// refused by a failed save opens the exit again.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "src/scenes/levels/dungeon_scenes/dungeon_arena_level.hpp"

class CanvasLayer;
class Enemy;
class Label;
class Timer;

class MysteriousCaveLevel : public DungeonArenaLevel {
    QM_CLASS(MysteriousCaveLevel, DungeonArenaLevel)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/levels/mysterious_cave/mysterious_cave_level";
    static constexpr const char* TRIGGER_NAME = "WaveRoomTrigger";
    static constexpr Vector2 EXIT_POSITION{70.0f, 128.0f};
    static constexpr int KIND_COUNT = 7;
    static constexpr const char* HUD_FORMAT = "%s · 深度 %d / %d  [%s]";
    static constexpr const char* STATUS_PAUSED = "刷怪暂停";
    static constexpr const char* STATUS_SPAWNING = "刷怪中";
    static constexpr const char* STATUS_CLEARED = "已清空";
    static constexpr const char* STATUS_STOPPED = "已停止";
    static constexpr const char* MSG_TITLE = "离开%s";
    static constexpr const char* MSG_QUESTION = "要离开%s返回主菜单，\n还是继续挑战？";
    static constexpr const char* MSG_LEAVE = "离开";

    MysteriousCaveLevel();

    // ---------------------------------------------------------------- settings
    std::string cave_label = "神秘洞窟";
    int64_t max_intensity = 100;
    int64_t start_intensity = 0;
    int64_t min_per_wave = 10;
    int64_t max_per_wave = 20;
    double wave_interval_sec = 1.0;
    int64_t max_concurrent_enemies = 120;
    int64_t pause_spawn_enemy_threshold = 50;

    void configure_cave(const std::string& label, int64_t start, int64_t max) override;
    std::string get_cave_label() const override { return cave_label; }
    int64_t get_current_intensity() const override { return _intensity; }
    int64_t get_dungeon_depth() const override { return std::max<int64_t>(1, _intensity); }
    void on_scene_change_refused() override;

    // ---------------------------------------------------------------- steps (tests, dev scene)
    void start_waves();
    void tick();
    void ask_exit();
    void leave();
    // Scales an ordinary monster for `intensity` before it enters the tree.
    static void scale_for_intensity(Enemy& enemy, int64_t intensity);

    bool is_spawning() const { return _spawning; }
    bool is_spawn_paused() const { return _spawn_paused; }
    bool is_connection_locked() const { return _locked; }
    bool is_transition_under_way() const { return _transition; }
    int64_t live_count();
    Timer* get_wave_timer() const { return _timer; }
    Label* get_hud_label() const { return _hud_label; }
    CanvasLayer* get_hud() const { return _hud; }
    Area2D* get_exit() const { return _exit.get(); }
    std::string status_key();

protected:
    void start_level() override;
    void on_exit_confirmed() override { leave(); }

private:
    void _spawn_one();
    void _stop_waves();
    void _on_monster_gone(ObjectID id);
    void _maybe_unlock();
    void _refresh_hud();
    void _prune();

    int64_t _intensity = 0;
    bool _spawning = false;
    bool _spawn_paused = false;
    bool _locked = false;
    bool _transition = false;
    std::vector<WeakRef<Enemy>> _monsters;
    Timer* _timer = nullptr;
    CanvasLayer* _hud = nullptr;
    Label* _hud_label = nullptr;
    WeakRef<Area2D> _exit;
};
