/*
 * Turns scene changes, boss notices and named effect calls into playback on child players built in
 * _ready. Scene music passes through play_bgm or play_island_bgm, which apply the boss override,
 * and then play_music, which alternates between two players and keeps its pending tween in _fade.
 * Effects take one of three ways: through sound and play_sfx to the shared pool, to players
 * reserved for one effect, or to a temporary positional player. The master level sits on its bus,
 * while the music and effects levels are set on the players, and the Music and SFX buses serve for
 * muting. _ready must run before play_music, which uses its chosen player without a null test.
 */
#include "src/resources/services/audio_manager.hpp"
#include "engine/scene/autoload.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_loader.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/audio/audio_stream_player.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/timer.hpp"
#include "engine/scene/tween.hpp"
#include "engine/ui/button.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"

namespace {
bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Loops a duplicate because streams are cached and shared: setting the loop flag on the original
// would change it for its other users as well. Gives null for a null stream or a failed copy, and
// the players built from it then have no stream.
Ref<AudioStream> looping_copy(const Ref<AudioStream>& stream) {
    if (!stream) return nullptr;
    auto copy = std::dynamic_pointer_cast<AudioStream>(stream->duplicate());
    if (copy) copy->set_loop(true);
    return copy;
}
} // namespace

AudioManager::AudioManager() { set_name(NODE_NAME); }

// A running fade holds raw player pointers in its callbacks, so it must be killed before the
// players go.
AudioManager::~AudioManager() { _kill_fade(); }

double AudioManager::linear_to_db(double linear) {
    // Written as a negated comparison so that NaN also lands on silence, and log10 never sees zero
    // or a negative. For scale, 0.5 gives about -6 dB and 0.1 gives -20 dB.
    if (!(linear > 0.0001)) return SILENT_DB;
    return 20.0 * std::log10(linear);
}

std::string AudioManager::attack_sound_for(AttackToolKind kind, const ItemDataTool* tool_data, bool is_skill) {
    // The tool's own sound wins over everything below, including the skill variant.
    if (tool_data && !tool_data->attack_sfx.empty()) return tool_data->attack_sfx;
    const std::string name = tool_data ? tool_data->name : std::string();
    switch (kind) {
    case AttackToolKind::SWORD:
    case AttackToolKind::SPEAR:
        // The conditional operator binds weaker than ||, so the whole chain of tests is its
        // condition: a skill or either name fragment picks the first sound.
        return is_skill || contains(name, "斩骨") || contains(name, "柴刀") ? "boss大刀阔斧" : "挥舞剑";
    case AttackToolKind::BOW: return "射箭";
    case AttackToolKind::GUN:
        return contains(name, "机枪") || contains(name, "冲锋") || contains(name, "加特林") ? "机枪声2" : "枪声左轮";
    case AttackToolKind::PICKAXE: return "";
    case AttackToolKind::FISHING_ROD: return "挥舞";
    case AttackToolKind::AXE: return "";
    case AttackToolKind::OTHER: break;
    }
    return "挥舞";
}

// The cut shortens as attacks speed up, within 0.08 to 0.3 s. Speed 2 gives 0.3 / 2 = 0.15; speed
// 5 gives 0.06, raised to 0.08; speed 0.5 gives 0.6, lowered to 0.3. A non-finite speed counts as
// 1, and the floor of 0.1 keeps zero and negative speeds out of the division.
double AudioManager::chop_cut_time(double attack_speed) {
    const double speed = std::max(std::isfinite(attack_speed) ? attack_speed : 1.0, 0.1);
    return std::clamp(CHOP_TREE_SFX_DURATION_SEC / speed, CHOP_TREE_SFX_MIN_DURATION_SEC, CHOP_TREE_SFX_DURATION_SEC);
}

double AudioManager::marble_bounce_scale(double impact_speed) {
    // NaN fails the comparison too and counts as too soft. From 35 up the scale is speed / 200
    // held in 0.35 to 1: 35 gives 0.175, raised to 0.35; 100 gives 0.5; 200 and above give 1.
    if (!(impact_speed >= 35.0)) return -1.0;
    return std::clamp(impact_speed / 200.0, 0.35, 1.0);
}

double AudioManager::_random_pitch(double lo, double hi) {
    return RandomNumberGenerator::global().randf_range(float(lo), float(hi));
}

// ---- Start ---------------------------------------------------------------------------------------

Ref<AudioStream> AudioManager::sound(const std::string& name) {
    // An empty name gives null without a load. Failed loads are cached as null as well, so a
    // missing sound costs one attempt and not one per play.
    if (name.empty()) return nullptr;
    auto it = _sounds.find(name);
    if (it != _sounds.end()) return it->second;
    // A tool's own sound is a packaged path; the game's sounds are names in the audio folder.
    Ref<AudioStream> s = name.rfind("res://", 0) == 0 ? AudioLoader::load(name) : AudioLoader::load_named(name);
    _sounds[name] = s;
    return s;
}

// The new player is a child of this node, which owns it; the pointers kept in the fields do not.
// It starts on the SFX bus, and _ready moves the two music players to theirs.
AudioStreamPlayer* AudioManager::_make_player(const std::string& name, const Ref<AudioStream>& stream) {
    auto* p = make_child<AudioStreamPlayer>();
    p->set_name(name);
    p->set_bus(BUS_SFX);
    p->set_process_mode(PROCESS_MODE_ALWAYS);
    if (stream) p->set_stream(stream);
    return p;
}

// A positive cut_time adds a one-shot timer that stops the player early; with 0 there is no timer
// and the sound runs to its end. The timer is not started here: whoever plays the sound must start
// it as well.
AudioManager::Dedicated AudioManager::_make_dedicated(const std::string& name, const std::string& sound_name,
                                                      double cut_time) {
    Dedicated d;
    d.player = _make_player(name, sound(sound_name));
    d.cut_time = cut_time;
    if (cut_time > 0.0) {
        d.cut = make_child<Timer>();
        d.cut->set_name(name + "CutTimer");
        d.cut->set_one_shot(true);
        d.cut->set_wait_time(cut_time);
        d.cut->set_process_mode(PROCESS_MODE_ALWAYS);
        // Copied into a local because the lambda outlives d, which is returned by value.
        AudioStreamPlayer* player = d.player;
        d.cut->timeout.connect(
            [player] {
                if (player->is_playing()) player->stop();
            },
            this);
    }
    return d;
}

void AudioManager::_ready() {
    set_process_mode(PROCESS_MODE_ALWAYS);
    // Comes first so that the Music and SFX buses exist when the players below are assigned to
    // them.
    _ensure_buses();

    _music_a = _make_player("MusicPlayerA", nullptr);
    _music_b = _make_player("MusicPlayerB", nullptr);
    _music_a->set_bus(BUS_MUSIC);
    _music_b->set_bus(BUS_MUSIC);
    // play_music picks the player that is not active, so the first track sounds on _music_b.
    _active_music = _music_a;
    for (int i = 0; i < DEFAULT_SFX_POOL_SIZE; ++i)
        _pool.push_back(_make_player("SfxPlayer" + std::to_string(i), nullptr));
    _marble_charge = _make_player("MarbleChargeSfx", looping_copy(sound("蓄力")));
    // Both drains share one looping stream but have their own players, so they can sound together
    // and stop separately.
    Ref<AudioStream> drain = looping_copy(sound("Boss吸血"));
    _player_drain = _make_player("PlayerBloodDrainSfx", drain);
    _boss_drain = _make_player("BossBloodDrainSfx", drain);
    _chop_tree = _make_dedicated("ChopTreeSfx", "砍树", CHOP_TREE_SFX_DURATION_SEC);
    _item_pickup = _make_dedicated("ItemPickupSfx", "拾取物品", 0.0);
    _coin_gain = _make_dedicated("CoinGainSfx", "获得金币", 0.0);
    _item_move = _make_dedicated("ItemMoveSfx", "啵", ITEM_MOVE_SFX_DURATION_SEC);
    _mushroom_step = _make_dedicated("MushroomStepSfx", "啵", MUSHROOM_STEP_SFX_DURATION_SEC);
    _chicken_hungry = _make_dedicated("ChickenHungrySfx", "鸡饥饿", CHICKEN_HUNGRY_SFX_DURATION_SEC);
    _chicken_cluck = _make_dedicated("ChickenCluckSfx", "鸡叫", CHICKEN_CLUCK_SFX_DURATION_SEC);
    _plant = _make_dedicated("PlantSfx", "种植", PLANT_SFX_DURATION_SEC);
    Ref<AudioStream> hit = sound("击中");
    for (int i = 0; i < ENEMY_HIT_SFX_MAX_CONCURRENT; ++i)
        _enemy_hit.push_back(_make_player("EnemyHitSfx" + std::to_string(i), hit));

    // load_settings fills the fields and nothing else; the bus call after it is what makes the
    // loaded master level and switches take effect.
    load_settings();
    _apply_bus_levels();

    // The signal covers nodes added from now on, and the deferred walk below covers those already
    // in the tree. A button reached by both is still bound once, thanks to the mark bind_button
    // leaves on it.
    _node_added = get_tree()->node_added.connect([this](Node* n) { bind_button(n); }, this);
    WeakRef<AudioManager> self(this);
    // By the time this runs the manager may have been destroyed or taken out of the tree, hence
    // the weak reference and the second test. The walk keeps its own stack, so a deep tree does
    // not deepen the call stack.
    get_tree()->call_deferred([self] {
        AudioManager* s = self.get();
        if (!s || !s->is_inside_tree()) return;
        std::vector<Node*> stack{s->get_tree()->get_root()};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            s->bind_button(n);
            for (Node* c : n->get_children()) stack.push_back(c);
        }
    });
}

void AudioManager::_exit_tree() {
    _node_added.disconnect();
    _kill_fade();
}

void AudioManager::bind_button(Node* node) {
    // Every node the tree adds comes through here: only controls can be buttons, the rest pass without a cast.
    if (node == nullptr || !node->is_kind(Node::KIND_CONTROL)) return;
    auto* button = dynamic_cast<BaseButton*>(node);
    // The mark lives on the button itself, so a button that leaves the tree and is added again
    // does not get a second click sound.
    if (!button || button->get_meta(BUTTON_BOUND_META, Variant(false)).as_bool()) return;
    button->set_meta(BUTTON_BOUND_META, true);
    WeakRef<AudioManager> self(this);
    button->button_down.connect(
        [self] {
            if (AudioManager* s = self.get()) s->play_button_sfx();
        },
        this);
}

// Null when no child has the name or when the child is of another type; get_cut_timer does the
// same for timers, whose names end in CutTimer.
AudioStreamPlayer* AudioManager::get_player(const std::string& name) const {
    return dynamic_cast<AudioStreamPlayer*>(get_node_or_null(name));
}

Timer* AudioManager::get_cut_timer(const std::string& name) const {
    return dynamic_cast<Timer*>(get_node_or_null(name));
}

// ---- Buses and settings --------------------------------------------------------------------------

void AudioManager::_ensure_buses() {
    // Existing buses are left as they are, so running this again adds nothing. New ones feed the
    // master bus, which is how the master level reaches them.
    AudioServer& server = AudioServer::get_singleton();
    for (const char* name : {BUS_MUSIC, BUS_SFX}) {
        if (server.get_bus_index(name) >= 0) continue;
        int index = server.add_bus(-1);
        server.set_bus_name(index, name);
        server.set_bus_send(index, BUS_MASTER);
    }
}

// Music and SFX stay at 0 dB here because their levels are already in the volume of each player;
// putting them on the bus as well would apply them twice. The switches act as bus mutes.
void AudioManager::_apply_bus_levels() {
    AudioServer& server = AudioServer::get_singleton();
    server.set_bus_volume_db(server.get_bus_index(BUS_MASTER), linear_to_db(_master));
    const int music = server.get_bus_index(BUS_MUSIC);
    const int sfx = server.get_bus_index(BUS_SFX);
    if (music >= 0) {
        server.set_bus_volume_db(music, 0.0);
        server.set_bus_mute(music, !_music_enabled);
    }
    if (sfx >= 0) {
        server.set_bus_volume_db(sfx, 0.0);
        server.set_bus_mute(sfx, !_sfx_enabled);
    }
}

// Multiplies the effects level by the scale of the single sound before converting: level 0.5 with
// scale 0.5 is 0.25, about -12 dB. Scales above 1 are clamped, so no sound exceeds the effects
// level, and a non-finite scale counts as 1.
double AudioManager::_sfx_db(double scale) const {
    const double s = std::clamp(std::isfinite(scale) ? scale : 1.0, 0.0, 1.0);
    return linear_to_db(_sfx * s);
}

void AudioManager::load_settings() {
    // No file is a normal case and keeps the current values without a warning. An unreadable or
    // malformed file also returns before any field is assigned, so settings are not left half
    // loaded.
    if (!FileAccess::exists(SETTINGS_PATH)) return;
    std::string text;
    std::string error;
    if (!FileAccess::read_text(SETTINGS_PATH, text, &error, MAX_SETTINGS_FILE_BYTES)) {
        push_warning(std::string("AudioManager: Failed to read audio settings: ") + SETTINGS_PATH + " (" + error + ")");
        return;
    }
    Json data;
    if (!JsonUtil::parse(text, data) || !data.is_object()) {
        push_warning("AudioManager: Audio settings payload is not a dictionary.");
        return;
    }
    // A missing or non-finite level becomes full volume, and others are clamped: 1.7 reads as 1
    // and -0.2 as 0.
    auto level = [&](const char* key) {
        const double v = JsonUtil::get_float(data, key, 1.0);
        return std::clamp(std::isfinite(v) ? v : 1.0, 0.0, 1.0);
    };
    _master = level("master");
    _music = level("music");
    _sfx = level("sfx");
    _music_enabled = JsonUtil::get_bool(data, "music_enabled", true);
    _sfx_enabled = JsonUtil::get_bool(data, "sfx_enabled", true);
}

void AudioManager::save_settings() const {
    Json data = {{"master", _master},
                 {"music", _music},
                 {"sfx", _sfx},
                 {"music_enabled", _music_enabled},
                 {"sfx_enabled", _sfx_enabled}};
    // A failed write leaves the values in memory in force and is reported as a warning only;
    // callers get no result.
    if (!FileAccess::write_atomic(SETTINGS_PATH, JsonUtil::stringify(data, true)))
        push_warning(std::string("AudioManager: Failed to write audio settings: ") + SETTINGS_PATH);
}

// The level setters share one pattern: sanitize, apply, save, then emit, so listeners of
// volumes_changed read values already in effect. Each call writes the settings file, even when the
// value is unchanged.
void AudioManager::set_master_volume_linear(double value) {
    _master = std::clamp(std::isfinite(value) ? value : 1.0, 0.0, 1.0);
    _apply_bus_levels();
    save_settings();
    volumes_changed.emit();
}

void AudioManager::set_music_volume_linear(double value) {
    _music = std::clamp(std::isfinite(value) ? value : 1.0, 0.0, 1.0);
    _apply_bus_levels();
    // The music level lives on the player, so a playing track must be updated by hand. During a
    // fade the next step overwrites this, reading the same new level.
    if (_active_music && _active_music->is_playing()) _active_music->set_volume_db(_music_db());
    save_settings();
    volumes_changed.emit();
}

void AudioManager::set_sfx_volume_linear(double value) {
    // Sounds already playing keep the level they started with; the new one enters through _sfx_db
    // when a sound is next played.
    _sfx = std::clamp(std::isfinite(value) ? value : 1.0, 0.0, 1.0);
    _apply_bus_levels();
    save_settings();
    volumes_changed.emit();
}

// While music is off play_music only records its track, and turning music on starts that recorded
// track without a fade. The early return keeps a repeated call from restarting anything.
void AudioManager::set_music_enabled(bool enabled) {
    if (enabled == _music_enabled) return;
    _music_enabled = enabled;
    _apply_bus_levels();
    if (!enabled) {
        stop_music(0.0);
    } else if (_current_track) {
        Ref<AudioStream> track = _current_track;
        _current_track = nullptr; // so that play_music starts it instead of seeing it as playing
        play_music(track, 0.0);
    }
    save_settings();
    volumes_changed.emit();
}

void AudioManager::set_sfx_enabled(bool enabled) {
    if (enabled == _sfx_enabled) return;
    _sfx_enabled = enabled;
    _apply_bus_levels();
    if (!enabled) _stop_all_effects();
    save_settings();
    volumes_changed.emit();
}

void AudioManager::_stop_all_effects() {
    for (AudioStreamPlayer* p : _pool) p->stop();
    for (AudioStreamPlayer* p : {_marble_charge, _player_drain, _boss_drain})
        if (p) p->stop();
    for (Dedicated* d : {&_chop_tree, &_item_pickup, &_coin_gain, &_item_move, &_mushroom_step, &_chicken_hungry,
                         &_chicken_cluck, &_plant}) {
        if (d->player) d->player->stop();
        // A cut left running could fire after effects are switched on again and chop a newer sound
        // on the same player.
        if (d->cut) d->cut->stop();
    }
    for (AudioStreamPlayer* p : _enemy_hit) p->stop();
}

// ---- Music ---------------------------------------------------------------------------------------

const Ref<AudioStream>& AudioManager::_track(int key) const {
    // Fills the cache on first use, which is why _tracks is mutable. The returned reference stays
    // valid when other tracks are added, since std::map does not move its elements.
    auto it = _tracks.find(key);
    if (it != _tracks.end()) return it->second;
    const char* name = nullptr;
    switch (key) {
    case MAIN_MENU: name = "主菜单bgm"; break;
    case DUNGEON: name = "地牢bgm"; break;
    case BOSS: name = "boss战bgm"; break;
    case OTHER_WORLD: name = "异界bgm"; break;
    case ISLAND_DAY_TRACK: name = "森林白天bgm"; break;
    case ISLAND_NIGHT_TRACK: name = "森林夜晚bgm"; break;
    default: break;
    }
    // A track that would not load stays silent, and is not tried again.
    return _tracks.emplace(key, name ? looping_copy(AudioLoader::load_named(name)) : nullptr).first->second;
}

// ISLAND has no track under its own number; day or night chooses between two separate keys. An
// unknown scene gives null.
Ref<AudioStream> AudioManager::get_track(int scene) const {
    if (scene == ISLAND) return get_island_track(_island_night);
    return _track(scene);
}

AudioStreamPlayer* AudioManager::get_active_music_player() const { return _active_music; }

// Killing the tween also drops its pending callback, so whoever kills a fade takes over stopping
// the players that callback would have stopped.
void AudioManager::_kill_fade() {
    if (_fade) {
        _fade->kill();
        _fade.reset();
    }
}

std::function<void(double)> AudioManager::_fade_in_step(AudioStreamPlayer* p) {
    // Linear in decibels from silence to the music level as it is at each step, so a level changed
    // during the fade is where the fade ends.
    WeakRef<AudioManager> self(this);
    return [self, p](double t) {
        if (AudioManager* s = self.get()) p->set_volume_db(Math::lerp(SILENT_DB, s->_music_db(), t));
    };
}

// Starts the stream on the idle one of the two players and fades the other out if it is sounding.
// A null stream changes nothing: the current music goes on.
void AudioManager::play_music(const Ref<AudioStream>& stream, double fade_sec, double from_position) {
    if (!stream) return;
    if (!_music_enabled) {
        // Recorded and announced even while switched off, so get_current_music and listeners
        // follow the request and set_music_enabled can start it later.
        _current_track = stream;
        music_changed.emit(stream);
        return;
    }
    // Asking for the track already playing must not restart it from the beginning.
    if (stream == _current_track && _active_music && _active_music->is_playing()) return;
    AudioStreamPlayer* previous = _active_music;
    AudioStreamPlayer* next = _active_music == _music_a ? _music_b : _music_a;
    // Listeners of music_changed run with the new _current_track in place but before the players
    // switch: get_active_music_player still gives the old one.
    _current_track = stream;
    music_changed.emit(stream);
    // The old fade goes first: its pending stop may belong to `next`, which is about to play.
    const bool crossfade = previous && previous->is_playing();
    _kill_fade();
    next->set_stream(stream);
    next->set_volume_db(fade_sec <= 0.0 ? _music_db() : SILENT_DB);
    next->play(from_position);
    _active_music = next;
    // The fade needs the tree for its tween. Outside it the change is immediate, and the branches
    // below raise the volume again, since the player may have been set to silence for a fade.
    if (!is_inside_tree()) fade_sec = 0.0;
    if (crossfade) {
        if (fade_sec <= 0.0) {
            previous->stop();
            next->set_volume_db(_music_db());
            return;
        }
        _fade = get_tree()->create_tween();
        _fade->set_pause_mode(Tween::TWEEN_PAUSE_PROCESS);
        _fade->set_parallel(true);
        // Starts from the volume the old track has now, so a track interrupted halfway through its
        // own fade-in does not jump up first.
        _fade->tween_method<double>([previous](double db) { previous->set_volume_db(db); }, previous->get_volume_db(),
                                    SILENT_DB, fade_sec);
        _fade->tween_method<double>(_fade_in_step(next), 0.0, 1.0, fade_sec);
        // The tween is parallel, so without this step the stop would run beside the volume changes
        // and cut the old track at once.
        _fade->chain();
        _fade->tween_callback([previous] { previous->stop(); });
        return;
    }
    if (fade_sec > 0.0) {
        _kill_fade();
        _fade = get_tree()->create_tween();
        _fade->set_pause_mode(Tween::TWEEN_PAUSE_PROCESS);
        _fade->tween_method<double>(_fade_in_step(next), 0.0, 1.0, fade_sec);
    } else {
        next->set_volume_db(_music_db());
    }
}

void AudioManager::stop_music(double fade_sec) {
    _current_track = nullptr;
    // Forgetting the scene lets a later play_bgm for the same scene start its music instead of
    // returning as already current.
    _current_scene = NO_SCENE;
    _boss_active = false;
    music_changed.emit(nullptr);
    AudioStreamPlayer* p = _active_music;
    if (!p) return;
    _active_music = nullptr;
    // Mid crossfade the other player still sounds; its pending stop goes with the old fade, so it is
    // stopped (or faded out) here together with the active one.
    AudioStreamPlayer* other = p == _music_a ? _music_b : _music_a;
    std::vector<AudioStreamPlayer*> players{p};
    if (other && other->is_playing()) players.push_back(other);
    _kill_fade();
    if (fade_sec <= 0.0 || !is_inside_tree()) {
        for (AudioStreamPlayer* q : players) q->stop();
        return;
    }
    _fade = get_tree()->create_tween();
    _fade->set_pause_mode(Tween::TWEEN_PAUSE_PROCESS);
    _fade->set_parallel(true);
    for (AudioStreamPlayer* q : players)
        _fade->tween_method<double>([q](double db) { q->set_volume_db(db); }, q->get_volume_db(), SILENT_DB, fade_sec);
    _fade->chain();
    // The list is captured by value because stop_music has long returned when the fade ends.
    _fade->tween_callback([players] {
        for (AudioStreamPlayer* q : players) q->stop();
    });
}

// During a boss fight a change to another scene is only remembered, and notify_boss_ended plays
// it: moving to DUNGEON mid-fight keeps the boss track until the end. With force the override is
// dropped and the scene starts now.
void AudioManager::play_bgm(int scene, double fade_sec, bool force) {
    if (scene == ISLAND) {
        play_island_bgm(_island_night, fade_sec, force);
        return;
    }
    if (force) {
        _boss_active = false;
    } else if (_boss_active && scene != BOSS) {
        _scene_before_boss = scene;
        return;
    }
    if (!force && scene == _current_scene) return;
    _current_scene = scene;
    play_music(get_track(scene), fade_sec);
}

void AudioManager::play_island_bgm(bool is_night, double fade_sec, bool force) {
    if (force) {
        _boss_active = false;
    } else if (_boss_active) {
        _scene_before_boss = ISLAND;
        // Kept up to date during the fight as well, so that the island returns with the right day
        // or night track.
        _island_night = is_night;
        return;
    }
    _island_night = is_night;
    Ref<AudioStream> track = get_island_track(is_night);
    // The scene number is the same by day and by night, so the track is compared too; otherwise
    // nightfall would not change the music.
    if (!force && _current_scene == ISLAND && _current_track == track) return;
    _current_scene = ISLAND;
    play_music(track, fade_sec);
}

void AudioManager::notify_boss_started(double fade_sec) {
    // A second notice would find BOSS as the current scene and store it as the one to return to.
    if (_boss_active) return;
    _boss_active = true;
    // With no scene current, the earlier value stays, which is ISLAND at the start.
    if (_current_scene != NO_SCENE) _scene_before_boss = _current_scene;
    play_bgm(BOSS, fade_sec, false);
}

// Returns to the scene remembered at the start of the fight, or to one requested during it. The
// forced call gets past the checks for an already current scene.
void AudioManager::notify_boss_ended(double fade_sec) {
    if (!_boss_active) return;
    _boss_active = false;
    const int scene = _scene_before_boss < 0 ? int(ISLAND) : _scene_before_boss;
    _current_scene = NO_SCENE;
    if (scene == ISLAND)
        play_island_bgm(_island_night, fade_sec, true);
    else
        play_bgm(scene, fade_sec, true);
}

// ---- Effects -------------------------------------------------------------------------------------

void AudioManager::play_sfx(const Ref<AudioStream>& stream, double volume_scale, double pitch_scale) {
    if (!stream || !_sfx_enabled || _pool.empty()) return;
    // The first idle player is used. When all are busy the first in the pool is stopped and
    // reused, whichever sound it carries, so a new sound is not dropped.
    AudioStreamPlayer* player = _pool[0];
    bool found = false;
    for (AudioStreamPlayer* p : _pool)
        if (!p->is_playing()) {
            player = p;
            found = true;
            break;
        }
    if (!found) player->stop();
    player->set_stream(stream);
    player->set_pitch_scale(pitch_scale);
    player->set_volume_db(_sfx_db(volume_scale));
    player->play(0.0);
}

// Builds a separate player for each sound, which queues itself for deletion on finished. Pool
// limits do not apply here.
void AudioManager::play_sfx_2d(const Ref<AudioStream>& stream, Vector2 global_position, double volume_scale,
                               double pitch_scale, double max_distance) {
    if (!stream || !_sfx_enabled || !is_inside_tree()) return;
    auto player = std::make_unique<AudioStreamPlayer2D>();
    player->set_bus(BUS_SFX);
    player->set_process_mode(PROCESS_MODE_ALWAYS);
    player->set_stream(stream);
    player->set_pitch_scale(pitch_scale);
    player->set_volume_db(_sfx_db(volume_scale));
    player->set_max_distance(max_distance);
    player->set_position(global_position);
    AudioStreamPlayer2D* raw = player.get();
    raw->finished.connect([raw] { raw->queue_free(); }, raw);
    // Added and started at the end of the frame, so the call is safe inside a physics step.
    SceneTree* tree = get_tree();
    // The deferred callback has to be copyable, which a unique_ptr capture would prevent; the
    // shared holder solves that and still frees the player if the callback ends without adding it.
    auto holder = std::make_shared<std::unique_ptr<AudioStreamPlayer2D>>(std::move(player));
    tree->call_deferred([tree, holder] {
        // The captured tree is a raw pointer, so it is compared with the current one before it is
        // used.
        if (SceneTree::get_singleton() != tree || !*holder) return;
        AudioStreamPlayer2D* p = tree->get_root()->add_child(std::move(*holder));
        p->play(0.0);
    });
}

void AudioManager::_play_named(const std::string& name, double volume_scale, double pitch) {
    play_sfx(sound(name), volume_scale, pitch);
}

void AudioManager::_play_named_2d(const std::string& name, Vector2 position) { play_sfx_2d(sound(name), position); }

// For sounds that would pile up when triggered quickly: a call while the last one still sounds is
// dropped. The small random pitch keeps repeats from sounding identical, and the cut timer starts
// together with the sound.
void AudioManager::_play_short_pop(Dedicated& d) {
    if (!_sfx_enabled || !d.player || d.player->is_playing()) return;
    d.player->set_pitch_scale(_random_pitch(0.94, 1.06));
    d.player->set_volume_db(_sfx_db());
    d.player->play(0.0);
    if (d.cut) d.cut->start(d.cut_time);
}

void AudioManager::_play_single_voice(AudioStreamPlayer* p) {
    if (!_sfx_enabled || !p || p->is_playing()) return;
    p->set_pitch_scale(_random_pitch(0.96, 1.04));
    p->set_volume_db(_sfx_db());
    p->play(0.0);
}

void AudioManager::play_button_sfx(double volume_scale) { _play_named("按钮", volume_scale); }
void AudioManager::play_player_roll_sfx() { _play_named("翻滚"); }

void AudioManager::play_player_attack_sfx(Node* tool, const ItemDataTool* tool_data, bool is_skill) {
    AttackToolKind kind = AttackToolKind::OTHER;
    // The cast gives null for a null tool or one without the interface, and kind then stays OTHER.
    if (auto* t = dynamic_cast<AudioAttackTool*>(tool)) kind = t->get_attack_tool_kind();
    _play_named(attack_sound_for(kind, tool_data, is_skill));
}

void AudioManager::play_player_hurt_sfx() { _play_named("玩家受伤"); }
void AudioManager::play_player_death_sfx() { _play_named("玩家死亡"); }
void AudioManager::play_hit_sfx() { _play_named("击中"); }

// At most three hits sound at once. Unlike play_sfx, a further hit is dropped rather than stopping
// one that is playing.
void AudioManager::play_enemy_hit_sfx() {
    if (!_sfx_enabled) return;
    for (AudioStreamPlayer* p : _enemy_hit)
        if (!p->is_playing()) {
            p->set_pitch_scale(_random_pitch(0.96, 1.04));
            p->set_volume_db(_sfx_db());
            p->play(0.0);
            return;
        }
}

void AudioManager::play_enemy_attack_sfx() { _play_named("挥舞"); }
void AudioManager::play_beast_roar_sfx(double volume_scale) {
    _play_named("野兽咆哮", volume_scale, _random_pitch(0.96, 1.04));
}

void AudioManager::play_enemy_death_sfx(Node* enemy) {
    // A null enemy, or one that does not implement the interface, gets an ordinary death sound.
    auto* info = dynamic_cast<AudioEnemyInfo*>(enemy);
    if (info && info->is_boss()) {
        _play_named("牛头Boss死亡");
        return;
    }
    static const char* DEATHS[3] = {"怪物死亡1", "怪物死亡2", "怪物死亡3"};
    _play_named(DEATHS[RandomNumberGenerator::global().randi_range(0, 2)]);
}

void AudioManager::play_coin_insert_sfx() { _play_named("投币"); }
void AudioManager::play_coin_gain_sfx() { _play_single_voice(_coin_gain.player); }

void AudioManager::play_marble_bounce_sfx(double impact_speed) {
    const double scale = marble_bounce_scale(impact_speed);
    if (scale < 0.0) return;
    const uint64_t now = Time::get_ticks_msec();
    // Bounces that are too soft return earlier, and dropped ones do not move the time stamp. After
    // a bounce at 1000 ms, one at 1050 is dropped and one at 1085 plays, because 85 is counted
    // from 1000.
    if (now - _last_marble_bounce_msec < MARBLE_BOUNCE_MIN_INTERVAL_MSEC) return;
    _last_marble_bounce_msec = now;
    const double pitch = _random_pitch(0.95, 1.05);
    _play_named(RandomNumberGenerator::global().randi_range(0, 1) ? "球碰撞2" : "球碰撞", scale, pitch);
}

void AudioManager::play_item_pickup_sfx() { _play_single_voice(_item_pickup.player); }
void AudioManager::play_forge_hammer_sfx() { _play_named("锻造敲打", 1.0, _random_pitch(0.96, 1.04)); }
void AudioManager::play_cooking_sfx() { _play_named("烹饪"); }
void AudioManager::play_plant_sfx() { _play_short_pop(_plant); }
void AudioManager::play_chicken_feed_sfx() { _play_named("鸡"); }
void AudioManager::play_chicken_hungry_sfx() { _play_short_pop(_chicken_hungry); }
void AudioManager::play_chicken_cluck_sfx() { _play_short_pop(_chicken_cluck); }
void AudioManager::play_open_chest_sfx(Vector2) { _play_named("开箱子"); }
void AudioManager::play_fish_barrel_sfx(Vector2) { _play_named("鱼桶声"); }
void AudioManager::play_mining_sfx() { _play_named("挖矿", 1.0, _random_pitch(0.96, 1.04)); }
void AudioManager::play_door_open_sfx(Vector2 p) { _play_named_2d("开门", p); }
void AudioManager::play_door_close_sfx(Vector2 p) { _play_named_2d("关门", p); }
void AudioManager::play_explosion_sfx(Vector2 p) { _play_named_2d("爆炸声", p); }
void AudioManager::play_mushroom_step_sfx() { _play_short_pop(_mushroom_step); }
void AudioManager::play_item_move_sfx() { _play_short_pop(_item_move); }

// Differs from the other cut sounds in restarting while still playing, and in taking its cut time
// from the attack speed instead of d.cut_time. Starting the timer anew gives each strike its full
// length.
void AudioManager::play_chop_tree_sfx(double attack_speed) {
    if (!_sfx_enabled || !_chop_tree.player) return;
    const double cut = chop_cut_time(attack_speed);
    _chop_tree.player->set_pitch_scale(_random_pitch(0.96, 1.04));
    _chop_tree.player->set_volume_db(_sfx_db());
    _chop_tree.player->play(0.0); // each strike restarts it
    if (_chop_tree.cut) _chop_tree.cut->start(cut);
}

// The stream loops, so it sounds until stop_marble_charge_sfx or switching effects off. A new
// charge always begins again at normal pitch.
void AudioManager::start_marble_charge_sfx() {
    if (!_sfx_enabled || !_marble_charge) return;
    if (_marble_charge->is_playing()) _marble_charge->stop();
    _marble_charge->set_pitch_scale(1.0);
    _marble_charge->set_volume_db(_sfx_db());
    _marble_charge->play(0.0);
}

void AudioManager::update_marble_charge_sfx(double charge_ratio) {
    if (!_marble_charge || !_marble_charge->is_playing()) return;
    const double r = std::clamp(std::isfinite(charge_ratio) ? charge_ratio : 0.0, 0.0, 1.0);
    // Pitch rises in a straight line with the charge: 0.92 at 0, 1.05 at half and 1.18 at full. A
    // non-finite ratio counts as 0.
    _marble_charge->set_pitch_scale(0.92 + (1.18 - 0.92) * r);
}

void AudioManager::stop_marble_charge_sfx() {
    if (_marble_charge && _marble_charge->is_playing()) _marble_charge->stop();
}

// Can be called repeatedly while the drain lasts: a loop already sounding is left alone. It needs
// the matching stop call to end.
void AudioManager::_start_drain(AudioStreamPlayer* p) {
    if (!_sfx_enabled || !p || p->is_playing()) return;
    p->set_pitch_scale(1.0);
    p->set_volume_db(_sfx_db());
    p->play(0.0);
}

void AudioManager::start_player_blood_drain_sfx() { _start_drain(_player_drain); }
void AudioManager::stop_player_blood_drain_sfx() {
    if (_player_drain) _player_drain->stop();
}
void AudioManager::start_boss_blood_drain_sfx() { _start_drain(_boss_drain); }
void AudioManager::stop_boss_blood_drain_sfx() {
    if (_boss_drain) _boss_drain->stop();
}
