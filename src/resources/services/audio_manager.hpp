#pragma once
// AudioManager: the global audio service (node "AudioManager" under the root). Music chosen by scene with
// crossfades and a boss override; every sound effect of the game behind one named operation, played on a
// fixed set of players; the volume levels and switches in user://audio_settings.json; and a click on every
// button. Sounds are fire-and-forget: a missing stream, effects switched off or a busy dedicated player
// mean silence. The service, its players, cut timers and fades keep running while the game is paused.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_stream.hpp"
#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"

class AudioStreamPlayer;
class Timer;
class Tween;
class ItemDataTool;

// The kinds of held tool that choose an attack sound. Tool scenes answer theirs through AudioAttackTool.
enum class AttackToolKind { OTHER, SWORD, SPEAR, BOW, GUN, PICKAXE, AXE, FISHING_ROD };

class AudioAttackTool {
public:
    virtual ~AudioAttackTool() = default;
    virtual AttackToolKind get_attack_tool_kind() const = 0;
};

// Monsters tell the death sound whether they are a boss.
class AudioEnemyInfo {
public:
    virtual ~AudioEnemyInfo() = default;
    virtual bool is_boss() const = 0;
};

class AudioManager : public Node, public CoinGainSound {
    QM_CLASS(AudioManager, Node)
public:
    static constexpr const char* NODE_NAME = "AudioManager";
    static constexpr const char* SETTINGS_PATH = "user://audio_settings.json";
    // A settings file is a few kilobytes; a larger one is not read (it would stall the start for seconds).
    static constexpr int64_t MAX_SETTINGS_FILE_BYTES = int64_t(1) << 20;
    static constexpr const char* BUS_MASTER = "Master";
    static constexpr const char* BUS_MUSIC = "Music";
    static constexpr const char* BUS_SFX = "SFX";
    static constexpr const char* BUTTON_BOUND_META = "_button_sfx_bound";

    enum BgmScene { MAIN_MENU = 0, ISLAND = 1, DUNGEON = 2, BOSS = 3, OTHER_WORLD = 4 };
    static constexpr int NO_SCENE = -1;

    static constexpr double DEFAULT_MUSIC_FADE_SEC = 0.8;
    static constexpr double BOSS_MUSIC_FADE_SEC = 0.6;
    static constexpr int DEFAULT_SFX_POOL_SIZE = 12;
    static constexpr int ENEMY_HIT_SFX_MAX_CONCURRENT = 3;
    static constexpr double CHOP_TREE_SFX_DURATION_SEC = 0.3;
    static constexpr double CHOP_TREE_SFX_MIN_DURATION_SEC = 0.08;
    static constexpr double ITEM_MOVE_SFX_DURATION_SEC = 0.2;
    static constexpr double MUSHROOM_STEP_SFX_DURATION_SEC = 0.2;
    static constexpr double CHICKEN_HUNGRY_SFX_DURATION_SEC = 2.0;
    static constexpr double CHICKEN_CLUCK_SFX_DURATION_SEC = 1.5;
    static constexpr double PLANT_SFX_DURATION_SEC = 1.0;
    static constexpr uint64_t MARBLE_BOUNCE_MIN_INTERVAL_MSEC = 80;
    static constexpr double SILENT_DB = -80.0;

    AudioManager();
    ~AudioManager() override;

    // -80 dB at 0.0001 or less, else 20 log10(v).
    static double linear_to_db(double linear);
    // The sound a tool's attack makes ("" for none); first match wins.
    static std::string attack_sound_for(AttackToolKind kind, const ItemDataTool* tool_data, bool is_skill);
    // Cut time of the chop sound for an attack speed.
    static double chop_cut_time(double attack_speed);
    // Volume scale of a marble bounce; negative when the bounce is too soft to sound.
    static double marble_bounce_scale(double impact_speed);

    Signal<Ref<AudioStream>> music_changed;
    Signal<> volumes_changed;

    // ---- Music -----------------------------------------------------------------------------------
    void play_bgm(int scene, double fade_sec = DEFAULT_MUSIC_FADE_SEC, bool force = false);
    void play_island_bgm(bool is_night, double fade_sec = DEFAULT_MUSIC_FADE_SEC, bool force = false);
    void notify_boss_started(double fade_sec = BOSS_MUSIC_FADE_SEC);
    void notify_boss_ended(double fade_sec = DEFAULT_MUSIC_FADE_SEC);
    void play_music(const Ref<AudioStream>& stream, double fade_sec = DEFAULT_MUSIC_FADE_SEC,
                    double from_position = 0.0);
    void stop_music(double fade_sec = DEFAULT_MUSIC_FADE_SEC);
    Ref<AudioStream> get_current_music() const { return _current_track; }
    int get_current_scene() const { return _current_scene; }
    bool is_boss_music() const { return _boss_active; }
    Ref<AudioStream> get_track(int scene) const;
    Ref<AudioStream> get_island_track(bool night) const {
        return _track(night ? ISLAND_NIGHT_TRACK : ISLAND_DAY_TRACK);
    }
    AudioStreamPlayer* get_active_music_player() const;

    // ---- Generic effects -------------------------------------------------------------------------
    void play_sfx(const Ref<AudioStream>& stream, double volume_scale = 1.0, double pitch_scale = 1.0);
    void play_sfx_2d(const Ref<AudioStream>& stream, Vector2 global_position, double volume_scale = 1.0,
                     double pitch_scale = 1.0, double max_distance = 800.0);

    // ---- Named effects ---------------------------------------------------------------------------
    void play_button_sfx(double volume_scale = 1.0);
    void play_player_roll_sfx();
    void play_player_attack_sfx(Node* tool, const ItemDataTool* tool_data = nullptr, bool is_skill = false);
    void play_player_hurt_sfx();
    void play_player_death_sfx();
    void play_hit_sfx();
    void play_enemy_hit_sfx();
    void play_enemy_attack_sfx();
    void play_beast_roar_sfx(double volume_scale = 1.0);
    void play_enemy_death_sfx(Node* enemy = nullptr);
    void play_coin_insert_sfx();
    void play_coin_gain_sfx() override;
    void play_marble_bounce_sfx(double impact_speed = 120.0);
    void play_item_pickup_sfx();
    void play_forge_hammer_sfx();
    void play_cooking_sfx();
    void play_plant_sfx();
    void play_chicken_feed_sfx();
    void play_chicken_hungry_sfx();
    void play_chicken_cluck_sfx();
    void play_open_chest_sfx(Vector2 global_position = {});
    void play_fish_barrel_sfx(Vector2 global_position = {});
    void play_mining_sfx();
    void play_door_open_sfx(Vector2 global_position = {});
    void play_door_close_sfx(Vector2 global_position = {});
    void play_chop_tree_sfx(double attack_speed = 1.0);
    void play_mushroom_step_sfx();
    void play_explosion_sfx(Vector2 global_position = {});
    void play_item_move_sfx();
    void start_marble_charge_sfx();
    void update_marble_charge_sfx(double charge_ratio);
    void stop_marble_charge_sfx();
    void start_player_blood_drain_sfx();
    void stop_player_blood_drain_sfx();
    void start_boss_blood_drain_sfx();
    void stop_boss_blood_drain_sfx();

    // ---- Levels and switches ---------------------------------------------------------------------
    double get_master_volume_linear() const { return _master; }
    double get_music_volume_linear() const { return _music; }
    double get_sfx_volume_linear() const { return _sfx; }
    bool is_music_enabled() const { return _music_enabled; }
    bool is_sfx_enabled() const { return _sfx_enabled; }
    void set_master_volume_linear(double value);
    void set_music_volume_linear(double value);
    void set_sfx_volume_linear(double value);
    void set_music_enabled(bool enabled);
    void set_sfx_enabled(bool enabled);
    void save_settings() const;
    void load_settings();

    // Binds the click to a button (anything else is ignored); once per button.
    void bind_button(Node* node);

    // Players by name ("SfxPlayer0", "CoinGainSfx" ...), for tests and tools.
    AudioStreamPlayer* get_player(const std::string& name) const;
    Timer* get_cut_timer(const std::string& name) const;
    // The stream of a named sound, loaded once.
    Ref<AudioStream> sound(const std::string& name);

    void _ready() override;
    void _exit_tree() override;

private:
    struct Dedicated {
        AudioStreamPlayer* player = nullptr;
        Timer* cut = nullptr;
        double cut_time = 0.0;
    };

    void _ensure_buses();
    void _apply_bus_levels();
    double _sfx_db(double scale = 1.0) const;
    double _music_db() const { return linear_to_db(_music); }
    AudioStreamPlayer* _make_player(const std::string& name, const Ref<AudioStream>& stream);
    Dedicated _make_dedicated(const std::string& name, const std::string& sound, double cut_time);
    void _play_short_pop(Dedicated& d);
    void _play_single_voice(AudioStreamPlayer* p);
    void _play_named(const std::string& sound, double volume_scale = 1.0, double pitch = 1.0);
    void _play_named_2d(const std::string& sound, Vector2 position);
    void _start_drain(AudioStreamPlayer* p);
    void _kill_fade();
    std::function<void(double)> _fade_in_step(AudioStreamPlayer* p);
    void _stop_all_effects();
    static double _random_pitch(double lo, double hi);

    // Settings.
    double _master = 1.0, _music = 1.0, _sfx = 1.0;
    bool _music_enabled = true, _sfx_enabled = true;

    // Music: each scene's track (the island has one by day and one by night), read the first time it
    // is asked for, so a start reads only the track it plays (a track's preset is the biggest part of
    // reading the sounds).
    static constexpr int ISLAND_DAY_TRACK = 100;
    static constexpr int ISLAND_NIGHT_TRACK = 101;
    const Ref<AudioStream>& _track(int key) const;
    mutable std::map<int, Ref<AudioStream>> _tracks;
    AudioStreamPlayer* _music_a = nullptr;
    AudioStreamPlayer* _music_b = nullptr;
    AudioStreamPlayer* _active_music = nullptr;
    Ref<AudioStream> _current_track;
    int _current_scene = NO_SCENE;
    bool _island_night = true;
    bool _boss_active = false;
    int _scene_before_boss = ISLAND;
    std::shared_ptr<Tween> _fade;

    // Effects.
    std::map<std::string, Ref<AudioStream>> _sounds;
    std::vector<AudioStreamPlayer*> _pool;
    std::vector<AudioStreamPlayer*> _enemy_hit;
    AudioStreamPlayer* _marble_charge = nullptr;
    AudioStreamPlayer* _player_drain = nullptr;
    AudioStreamPlayer* _boss_drain = nullptr;
    Dedicated _chop_tree, _item_pickup, _coin_gain, _item_move, _mushroom_step, _chicken_hungry, _chicken_cluck, _plant;
    uint64_t _last_marble_bounce_msec = 0;
    Connection _node_added;
};
