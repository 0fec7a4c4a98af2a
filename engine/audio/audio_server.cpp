/*
 * Mixes playing sounds through named volume buses and keeps their positions moving with or without
 * a sound device. Voices enter through start_voice(); with a device, its thread pulls blocks
 * through the callback into mix(), which advances each sounding voice as it reads samples. Without
 * one, _sync_clock() advances them by elapsed engine time whenever a voice call needs current
 * state. Both paths share the bus and voice lists under one recursive mutex. They only mark a
 * voice as ended; the next _sync_clock() erases it, so a pointer from _find() must be taken after
 * that call.
 */
#include "engine/audio/audio_server.hpp"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "engine/audio/mixer_library.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"

namespace {
// The lower bound is above zero so that a voice moves forward at whatever pitch is asked for;
// start_voice() and set_voice_pitch() both clamp to this range.
constexpr double MIN_PITCH = 0.01;
constexpr double MAX_PITCH = 16.0;
constexpr int MAX_SEND_DEPTH = 32; // a chain of sends longer than this is a loop
} // namespace

// Runs on the device thread. The length is in bytes and a stereo 16-bit frame takes four, so 4096
// bytes ask for 1024 frames. The mix is made in floats and then converted to the device's 16-bit
// samples.
void audio_server_device_callback(void* user, uint8_t* stream, int len) {
    auto* server = static_cast<AudioServer*>(user);
    const int frames = len / static_cast<int>(2 * sizeof(int16_t));
    // The buffer only grows, so once it fits the largest block asked for, later callbacks allocate
    // nothing here.
    if (server->_scratch.size() < static_cast<size_t>(frames) * 2)
        server->_scratch.resize(static_cast<size_t>(frames) * 2);
    server->mix(server->_scratch.data(), frames);
    auto* out = reinterpret_cast<int16_t*>(stream);
    for (int i = 0; i < frames * 2; ++i) {
        float x = std::clamp(server->_scratch[static_cast<size_t>(i)], -1.0f, 1.0f);
        // Scaling by 32767 keeps both ends in range: 1.0 becomes 32767 and -1.0 becomes -32767,
        // where 32768 would overflow on the positive side.
        out[i] = static_cast<int16_t>(std::lround(x * 32767.0f));
    }
}

AudioServer& AudioServer::get_singleton() {
    static AudioServer server;
    return server;
}

AudioServer::AudioServer() {
    _default_buses();
    _clock_usec = Time::get_ticks_usec();
}

// After release_device_at_exit() the open flag is already false, so this returns at once and the
// device is not closed here.
AudioServer::~AudioServer() { close_device(); }

// --- Backend ---------------------------------------------------------------------------------------

bool AudioServer::open_device(std::string* error) {
    if (is_device_open()) return true;
    std::string why;
    const MixerLibrary* mixer = MixerLibrary::get(&why);
    if (!mixer) {
        // why says what is missing
    } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
    } else if (mixer->open_audio_device(DEFAULT_MIX_RATE, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        why = Mix_GetError();
        // The audio subsystem was started just before, so a failed open has to give it back;
        // close_device() will not, because the open flag is never set.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (!why.empty()) {
        push_warning("AudioServer: no sound device, sounds stay silent: " + why);
        if (error) *error = why;
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(_mutex);
        // Must run before the flag changes: it credits voices with the time that passed on the
        // null backend, which a sync after the change would drop.
        _sync_clock();
        int freq = DEFAULT_MIX_RATE, channels = 2;
        Uint16 format = AUDIO_S16SYS;
        // Keeps the rate the device reports, since mix() divides by it to find how far a voice
        // moves per output frame. A wrong rate would change the pitch of everything.
        if (mixer->query_spec(&freq, &format, &channels) && freq > 0) _mix_rate = freq;
        _device_open = true;
    }
    // The device thread locks the server, so the hook goes in with the server unlocked.
    mixer->hook_music(audio_server_device_callback, this);
    return true;
}

// The order matters: the hook goes first so no new mix starts, then the device is closed, and only
// then is the mutex taken. Holding the mutex while unhooking could deadlock, because the callback
// waits for it inside the mixer's own lock.
void AudioServer::close_device() {
    if (!is_device_open()) return;
    // An open device means the library was loaded.
    const MixerLibrary* mixer = MixerLibrary::get();
    mixer->hook_music(nullptr, nullptr);
    mixer->close_audio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _device_open = false;
    _mix_rate = DEFAULT_MIX_RATE;
    // Restarts the null clock from now. Voices still in the list carry on from where the device
    // left them, without being moved again for time it already played.
    _clock_usec = Time::get_ticks_usec();
}

void AudioServer::release_device_at_exit() {
    if (!is_device_open()) return;
    const MixerLibrary* mixer = MixerLibrary::get();
    // Once the hook is gone the device thread never calls mix() again (the mixer swaps it under the
    // device's lock), so the server may be torn down while the device plays silence until the end.
    mixer->hook_music(nullptr, nullptr);
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _device_open = false;
    _mix_rate = DEFAULT_MIX_RATE;
    _clock_usec = Time::get_ticks_usec();
}

bool AudioServer::is_device_open() const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _device_open;
}

std::string AudioServer::get_backend_name() const { return is_device_open() ? "SDL_mixer" : "null"; }

int AudioServer::get_mix_rate() const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _mix_rate;
}

// --- Buses -----------------------------------------------------------------------------------------

void AudioServer::_default_buses() {
    // Master has to be pushed first, because the other methods treat index 0 as Master and as the
    // end of every send chain.
    _buses.clear();
    _buses.push_back({MASTER_BUS, "", 0.0, false});
    _buses.push_back({"Music", MASTER_BUS, 0.0, false});
    _buses.push_back({"SFX", MASTER_BUS, 0.0, false});
}

void AudioServer::reset_buses() {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _default_buses();
}

int AudioServer::get_bus_count() const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return static_cast<int>(_buses.size());
}

// Expects the mutex to be held. Answers the first match; add_bus() and set_bus_name() keep names
// unique, so there is no second one.
int AudioServer::_bus_index_locked(const std::string& name) const {
    for (size_t i = 0; i < _buses.size(); ++i)
        if (_buses[i].name == name) return static_cast<int>(i);
    return -1;
}

int AudioServer::add_bus(int at_position) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    std::string name = "New Bus";
    // Counts up until the name is free: with "New Bus" and "New Bus 2" present, the result is "New
    // Bus 3".
    for (int n = 2; _bus_index_locked(name) >= 0; ++n) name = "New Bus " + std::to_string(n);
    int count = static_cast<int>(_buses.size());
    // With three buses, -1 and 7 both give 3 (the end), while 0 is raised to 1 so that Master
    // keeps index 0.
    int at = (at_position < 0 || at_position > count) ? count : std::max(at_position, 1);
    // Later buses move up one index, so indices held by callers may go stale. Sends and voices
    // refer to buses by name and are not affected.
    _buses.insert(_buses.begin() + at, Bus{name, MASTER_BUS, 0.0, false});
    return at;
}

bool AudioServer::remove_bus(int index) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (index <= 0 || index >= static_cast<int>(_buses.size())) {
        push_warning("AudioServer: cannot remove bus " + std::to_string(index) +
                     (index == 0 ? " (Master stays)" : " (no such bus)"));
        return false;
    }
    // Sends and voices that still name this bus are left as they are; the name no longer resolves,
    // so they feed Master.
    _buses.erase(_buses.begin() + index);
    return true;
}

bool AudioServer::set_bus_name(int index, const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (index <= 0 || index >= static_cast<int>(_buses.size())) {
        push_warning("AudioServer: cannot rename bus " + std::to_string(index) +
                     (index == 0 ? " (bus 0 is always Master)" : " (no such bus)"));
        return false;
    }
    if (name.empty()) {
        push_warning("AudioServer: a bus name cannot be empty");
        return false;
    }
    int other = _bus_index_locked(name);
    // Renaming a bus to the name it already has passes this check and succeeds.
    if (other >= 0 && other != index) {
        push_warning("AudioServer: a bus named \"" + name + "\" already exists");
        return false;
    }
    // Buses that sent to the old name follow the rename.
    const std::string old = _buses[static_cast<size_t>(index)].name;
    for (Bus& b : _buses)
        if (b.send == old) b.send = name;
    _buses[static_cast<size_t>(index)].name = name;
    return true;
}

std::string AudioServer::get_bus_name(int index) const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (index < 0 || index >= static_cast<int>(_buses.size())) return "";
    return _buses[static_cast<size_t>(index)].name;
}

int AudioServer::get_bus_index(const std::string& name) const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _bus_index_locked(name);
}

bool AudioServer::set_bus_send(int index, const std::string& send) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (index <= 0 || index >= static_cast<int>(_buses.size())) return false;
    if (send == _buses[static_cast<size_t>(index)].name) {
        push_warning("AudioServer: bus \"" + send + "\" cannot send to itself");
        return false;
    }
    // The name need not exist yet. It is looked up at each gain calculation, so the bus feeds
    // Master until one with that name is added.
    _buses[static_cast<size_t>(index)].send = send;
    return true;
}

std::string AudioServer::get_bus_send(int index) const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (index < 0 || index >= static_cast<int>(_buses.size())) return "";
    return _buses[static_cast<size_t>(index)].send;
}

void AudioServer::set_bus_volume_db(int index, double db) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (index < 0 || index >= static_cast<int>(_buses.size()) || !std::isfinite(db)) return;
    _buses[static_cast<size_t>(index)].volume_db = db;
}

double AudioServer::get_bus_volume_db(int index) const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (index < 0 || index >= static_cast<int>(_buses.size())) return 0.0;
    return _buses[static_cast<size_t>(index)].volume_db;
}

void AudioServer::set_bus_mute(int index, bool mute) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (index < 0 || index >= static_cast<int>(_buses.size())) return;
    _buses[static_cast<size_t>(index)].mute = mute;
}

bool AudioServer::is_bus_mute(int index) const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (index < 0 || index >= static_cast<int>(_buses.size())) return false;
    return _buses[static_cast<size_t>(index)].mute;
}

// Expects the mutex to be held and a valid index. Multiplies linear gains along the sends up to
// and including Master: SFX at -6 dB into Master at -6 dB gives about 0.501 * 0.501 = 0.251. One
// muted bus on the way silences the whole chain.
double AudioServer::_bus_gain_locked(int index) const {
    double gain = 1.0;
    for (int depth = 0; depth < MAX_SEND_DEPTH && index >= 0; ++depth) {
        const Bus& b = _buses[static_cast<size_t>(index)];
        if (b.mute) return 0.0;
        gain *= db_to_linear(b.volume_db);
        if (index == 0) return gain;
        int next = _bus_index_locked(b.send);
        index = next < 0 ? 0 : next; // an unknown send feeds Master
    }
    return index == 0 ? gain : 0.0; // a send loop never reaches the speakers
}

double AudioServer::get_bus_effective_gain(int index) const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (index < 0 || index >= static_cast<int>(_buses.size())) return 0.0;
    return _bus_gain_locked(index);
}

// --- Listener --------------------------------------------------------------------------------------

void AudioServer::set_listener_position(Vector2 position) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _listener = position;
}

void AudioServer::clear_listener() {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _listener.reset();
}

std::optional<Vector2> AudioServer::get_listener_position() const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _listener;
}

// --- Voices ----------------------------------------------------------------------------------------

void AudioServer::_advance(Voice& v, double seconds) {
    if (v.paused || v.ended || seconds <= 0.0) return;
    v.pos += seconds * v.rate * v.pitch;
    if (v.pos >= static_cast<double>(v.frames)) {
        if (v.loop) {
            v.pos = std::fmod(v.pos, static_cast<double>(v.frames));
        } else {
            v.pos = static_cast<double>(v.frames);
            v.ended = true;
        }
    }
}

// Expects the mutex to be held. It is const because queries such as is_voice_playing() need it
// too, which is why the voices and the clock are mutable.
void AudioServer::_sync_clock() const {
    const uint64_t now = Time::get_ticks_usec();
    // The comparison also protects the unsigned subtraction below, which would wrap to a huge time
    // if the clock had gone back. With a device open, mix() moves the voices, so advancing here
    // would count time twice.
    if (!_device_open && now > _clock_usec) {
        const double seconds = static_cast<double>(now - _clock_usec) / 1e6;
        for (Voice& v : _voices) _advance(v, seconds);
    }
    _clock_usec = now;
    // Gives samples to voices that had none: music whose background render has finished, or voices
    // started before the device was opened. Until then mix() skips them and their position stands
    // still.
    if (_device_open)
        for (Voice& v : _voices)
            if (!v.data && !v.ended && v.stream && !v.stream->is_rendering_in_background()) {
                const std::vector<int16_t>& pcm = v.stream->get_data();
                v.data = pcm.data();
                // The real sample count replaces the length that was worked out from the preset. A
                // position that no longer fits goes back to the start, so mix() does not read past
                // the data.
                v.frames = pcm.size() / static_cast<size_t>(std::max(1, v.channels));
                if (v.frames == 0 || v.pos >= static_cast<double>(v.frames)) v.pos = 0.0;
            }
    // Ended voices leave here, on the game's thread, so their streams are never freed by the device.
    _voices.erase(std::remove_if(_voices.begin(), _voices.end(), [](const Voice& v) { return v.ended; }),
                  _voices.end());
}

// Expects the mutex to be held. The pointer leads into the voice vector, so it is good only until
// a voice is added or erased.
AudioServer::Voice* AudioServer::_find(VoiceId id) const {
    if (id == 0) return nullptr;
    for (Voice& v : _voices)
        if (v.id == id) return &v;
    return nullptr;
}

// Prepares the whole voice before taking the mutex and adds it to the list at the end, so the
// device thread never sees one half filled in.
AudioServer::VoiceId AudioServer::start_voice(const Ref<AudioStream>& stream, double from_sec, double gain,
                                              double pitch, double pan, const std::string& bus, bool paused) {
    if (!stream) return 0;
    // Without a device nothing is heard, so a preset not yet rendered is only timed (headless runs
    // start fast). With one, rendering can take a moment: it happens before taking the lock the
    // device thread needs.
    // Music (a preset longer than AudioStream::LONG_PRESET_SEC) renders on a worker thread the first
    // time it is played, so only the tracks a run plays are ever rendered and held. Music still rendering
    // starts silent and waiting at its start; it sounds from the first voice call after its samples are
    // ready (the players ask every frame), so starting it never stalls a frame.
    if (is_device_open() && !stream->is_rendered() && stream->get_length() > AudioStream::LONG_PRESET_SEC)
        stream->render_in_background();
    const int16_t* data = nullptr;
    size_t frames = stream->get_frame_count();
    const int channels = stream->get_channels();
    // Without a device, an unrendered preset skips this and keeps null data with its expected
    // frame count, which is enough to time it. With a device, get_data() renders a short preset
    // right here.
    if ((is_device_open() && !stream->is_rendering_in_background()) || stream->is_rendered()) {
        const std::vector<int16_t>& pcm = stream->get_data();
        data = pcm.data();
        frames = pcm.size() / static_cast<size_t>(channels);
    }
    if (frames == 0) return 0;
    Voice v;
    // The voice's reference keeps the stream alive, and with it the samples that the raw data
    // pointer leads to.
    v.stream = stream;
    v.data = data;
    v.frames = frames;
    v.channels = channels;
    v.rate = stream->get_mix_rate();
    v.loop = stream->is_looping();
    v.pitch = std::clamp(std::isfinite(pitch) ? pitch : 1.0, MIN_PITCH, MAX_PITCH);
    v.gain = std::isfinite(gain) ? std::max(gain, 0.0) : 0.0;
    v.pan = std::clamp(std::isfinite(pan) ? pan : 0.0, -1.0, 1.0);
    v.bus = bus;
    v.paused = paused;
    // Seconds become stream frames: 2.5 s at 44100 Hz is frame 110250. In a loop of 44100 frames
    // that wraps to 22050; a sound that does not loop counts as already over.
    double start = std::isfinite(from_sec) ? std::max(from_sec, 0.0) * v.rate : 0.0;
    if (start >= static_cast<double>(frames)) {
        if (v.loop) {
            start = std::fmod(start, static_cast<double>(frames));
        } else {
            start = static_cast<double>(frames);
            v.ended = true; // started past its end: over at once
        }
    }
    v.pos = start;
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    // Brings the clock up to now before the voice joins the list; otherwise the next sync would
    // also advance it by time from before it started.
    _sync_clock();
    // Ids count up from 1, so 0 stays free to mean no voice. A voice that is over at once still
    // uses one up.
    v.id = _next_voice++;
    if (v.ended) return v.id; // never playing; is_voice_playing() answers false
    _voices.push_back(std::move(v));
    return _voices.back().id;
}

void AudioServer::stop_voice(VoiceId id) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _sync_clock();
    _voices.erase(std::remove_if(_voices.begin(), _voices.end(), [id](const Voice& v) { return v.id == id; }),
                  _voices.end());
}

bool AudioServer::is_voice_playing(VoiceId id) const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _sync_clock();
    const Voice* v = _find(id);
    return v && !v->ended;
}

double AudioServer::get_voice_position(VoiceId id) const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _sync_clock();
    const Voice* v = _find(id);
    return v ? v->pos / v->rate : 0.0;
}

void AudioServer::set_voice_gain(VoiceId id, double gain) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    // An id that is no longer in the list is ignored. No sync is needed, since gain does not
    // affect position, and mix() ramps to the new value over its next block.
    if (Voice* v = _find(id)) v->gain = std::isfinite(gain) ? std::max(gain, 0.0) : 0.0;
}

void AudioServer::set_voice_pitch(VoiceId id, double pitch) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _sync_clock(); // the time so far ran at the old pitch
    if (Voice* v = _find(id)) v->pitch = std::clamp(std::isfinite(pitch) ? pitch : 1.0, MIN_PITCH, MAX_PITCH);
}

void AudioServer::set_voice_pan(VoiceId id, double pan) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (Voice* v = _find(id)) v->pan = std::clamp(std::isfinite(pan) ? pan : 0.0, -1.0, 1.0);
}

void AudioServer::set_voice_bus(VoiceId id, const std::string& bus) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (Voice* v = _find(id)) v->bus = bus;
}

void AudioServer::set_voice_paused(VoiceId id, bool paused) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    // Time up to now has to be counted under the old state: a voice being paused gets its last
    // stretch, and one being resumed does not gain the time it spent paused.
    _sync_clock();
    if (Voice* v = _find(id)) v->paused = paused;
}

int AudioServer::get_playing_voice_count() const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _sync_clock();
    // Paused voices and music still waiting for its samples are counted; ended ones were just
    // erased by the sync.
    return static_cast<int>(_voices.size());
}

void AudioServer::stop_all_voices() {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _voices.clear();
}

// --- Mixing ----------------------------------------------------------------------------------------

void AudioServer::mix(float* out, int frames) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    if (frames <= 0) return;
    // Each gain is worked out once per block, because walking a send chain looks buses up by name.
    // The result is indexed like the bus list and holds only while the mutex is held.
    _bus_gains.resize(_buses.size());
    for (size_t i = 0; i < _buses.size(); ++i) _bus_gains[i] = _bus_gain_locked(static_cast<int>(i));
    const double inv_frames = 1.0 / frames;
    for (Voice& v : _voices) {
        if (v.paused || v.ended || !v.data) continue;
        int bus = _bus_index_locked(v.bus);
        const double gain = v.gain * _bus_gains[static_cast<size_t>(bus < 0 ? 0 : bus)];
        // Balance: the far side fades out, the near side stays at full level.
        const float target_l = static_cast<float>(gain * std::min(1.0, 1.0 - v.pan));
        // Pan 0.5 gives left min(1, 0.5) = 0.5 and right min(1, 1.5) = 1; pan 0 leaves both at
        // full gain.
        const float target_r = static_cast<float>(gain * std::min(1.0, 1.0 + v.pan));
        // A negative last gain marks a voice not mixed before, as real gains are never below zero.
        // It starts at its target, while later blocks ramp from the previous gain so that volume
        // and pan changes do not click.
        const float start_l = v.last_l < 0.0f ? target_l : v.last_l;
        const float start_r = v.last_r < 0.0f ? target_r : v.last_r;
        // Stream frames per output frame: a 22050 Hz stream on a 44100 Hz device moves 0.5 at
        // pitch 1 and 1.0 at pitch 2.
        const double step = static_cast<double>(v.rate) / _mix_rate * v.pitch;
        const double end = static_cast<double>(v.frames);
        const int16_t* d = v.data;
        constexpr float k = AudioStream::PCM16_STEP; // 16-bit samples back to -1..1 as they mix
        for (int i = 0; i < frames; ++i) {
            // Runs from 1/frames to exactly 1, so the last frame lands on the target and the next
            // block continues from there without a jump.
            const float t = static_cast<float>((i + 1) * inv_frames);
            const float gl = start_l + (target_l - start_l) * t;
            const float gr = start_r + (target_r - start_r) * t;
            const size_t i0 = static_cast<size_t>(v.pos);
            const float frac = static_cast<float>(v.pos - static_cast<double>(i0));
            size_t i1 = i0 + 1;
            // The last frame has no right neighbour. A loop blends into its first frame, so the
            // seam stays smooth; other sounds repeat the last frame rather than read past the
            // data.
            if (i1 >= v.frames) i1 = v.loop ? 0 : i0;
            if (v.channels == 1) {
                const float s0 = d[i0] * k;
                // Linear interpolation between neighbouring frames: 0.2 and 0.6 with a fraction of
                // 0.25 give 0.3.
                const float s = s0 + (d[i1] * k - s0) * frac;
                out[2 * i] += s * gl;
                out[2 * i + 1] += s * gr;
            } else {
                // Stereo samples are interleaved, so frame n has its left sample at 2n and its
                // right one at 2n + 1.
                const float l0 = d[2 * i0] * k;
                const float r0 = d[2 * i0 + 1] * k;
                const float l = l0 + (d[2 * i1] * k - l0) * frac;
                const float r = r0 + (d[2 * i1 + 1] * k - r0) * frac;
                out[2 * i] += l * gl;
                out[2 * i + 1] += r * gr;
            }
            v.pos += step;
            // Checked after every step so that the next pass indexes inside the data. A loop wraps
            // with fmod because a step at high pitch can be longer than a very short loop.
            if (v.pos >= end) {
                if (!v.loop) {
                    v.pos = end;
                    // Only marked here; the rest of the block gets nothing more from this voice,
                    // and the entry stays until a voice call syncs.
                    v.ended = true;
                    break;
                }
                v.pos = std::fmod(v.pos, end);
            }
        }
        v.last_l = target_l;
        v.last_r = target_r;
    }
    // Several loud voices can add up past full scale, so the limit is applied to the finished sum
    // and not to each voice.
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}
