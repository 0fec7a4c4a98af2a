#include "engine/audio/audio_stream.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

#include <SDL.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

struct AudioPcm {
    mutable std::mutex mutex;
    bool ready = false;
    std::vector<int16_t> data;
    int mix_rate = Synth::SAMPLE_RATE;
    int channels = 1;
    size_t frames = 0;
    std::optional<SynthPreset> preset;
    // A render on a worker thread, and what tells it to give up: a sound let go (the game quitting
    // right after it started, say) does not wait for music nobody will hear.
    std::future<std::vector<int16_t>> pending;
    std::shared_ptr<std::atomic<bool>> stop;

    AudioPcm() = default;
    AudioPcm(const AudioPcm&) = delete;
    AudioPcm& operator=(const AudioPcm&) = delete;
    ~AudioPcm() {
        if (stop) stop->store(true);
    }

    const std::vector<int16_t>& get() {
        std::lock_guard<std::mutex> lock(mutex);
        if (!ready) {
            if (pending.valid()) {
                data = pending.get();
            } else if (preset) {
                data = AudioStream::to_pcm16(Synth::render(*preset, mix_rate));
            }
            preset.reset();
            ready = true;
        }
        return data;
    }
};

int16_t AudioStream::to_pcm16(float s) {
    const float scaled = std::isfinite(s) ? s * 32768.0f : 0.0f;
    return static_cast<int16_t>(std::clamp(std::lround(scaled), -32768L, 32767L));
}

std::vector<int16_t> AudioStream::to_pcm16(const std::vector<float>& samples) {
    std::vector<int16_t> out(samples.size());
    std::transform(samples.begin(), samples.end(), out.begin(), [](float s) { return to_pcm16(s); });
    return out;
}

Ref<AudioStream> AudioStream::from_samples(std::vector<float> samples, int mix_rate, int channels) {
    auto s = std::make_shared<AudioStream>();
    s->_pcm = std::make_shared<AudioPcm>();
    s->_pcm->channels = channels == 2 ? 2 : 1;
    s->_pcm->mix_rate = mix_rate > 0 ? mix_rate : Synth::SAMPLE_RATE;
    s->_pcm->frames = samples.size() / static_cast<size_t>(s->_pcm->channels);
    samples.resize(s->_pcm->frames * static_cast<size_t>(s->_pcm->channels));
    s->_pcm->data = to_pcm16(samples);
    s->_pcm->ready = true;
    return s;
}

Ref<AudioStream> AudioStream::from_preset(const SynthPreset& preset) {
    auto s = std::make_shared<AudioStream>();
    s->_pcm = std::make_shared<AudioPcm>();
    s->_pcm->frames = static_cast<size_t>(std::llround(preset.length * Synth::SAMPLE_RATE));
    s->_pcm->preset = preset;
    s->_loop = preset.loop;
    return s;
}

std::shared_ptr<Resource> AudioStream::duplicate(bool) const {
    auto s = std::make_shared<AudioStream>();
    s->_pcm = _pcm;
    s->_loop = _loop;
    return s;
}

double AudioStream::get_length() const { return _pcm ? static_cast<double>(_pcm->frames) / _pcm->mix_rate : 0.0; }

int AudioStream::get_mix_rate() const { return _pcm ? _pcm->mix_rate : Synth::SAMPLE_RATE; }

int AudioStream::get_channels() const { return _pcm ? _pcm->channels : 1; }

size_t AudioStream::get_frame_count() const { return _pcm ? _pcm->frames : 0; }

const std::vector<int16_t>& AudioStream::get_data() const {
    static const std::vector<int16_t> empty;
    return _pcm ? _pcm->get() : empty;
}

bool AudioStream::is_rendered() const {
    if (!_pcm) return true;
    std::lock_guard<std::mutex> lock(_pcm->mutex);
    return _pcm->ready;
}

bool AudioStream::is_rendering_in_background() const {
    if (!_pcm) return false;
    std::lock_guard<std::mutex> lock(_pcm->mutex);
    return !_pcm->ready && _pcm->pending.valid() &&
           _pcm->pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void AudioStream::render_in_background() const {
    if (!_pcm) return;
    std::lock_guard<std::mutex> lock(_pcm->mutex);
    if (_pcm->ready || _pcm->pending.valid() || !_pcm->preset) return;
    SynthPreset preset = *_pcm->preset;
    int rate = _pcm->mix_rate;
    _pcm->stop = std::make_shared<std::atomic<bool>>(false);
    _pcm->pending = std::async(std::launch::async, [preset, rate, stop = _pcm->stop] {
        // Behind the frames: on a busy or single core the game's own thread comes first, and the music
        // renders in the time the frames leave over.
        SDL_SetThreadPriority(SDL_THREAD_PRIORITY_LOW);
        // The float render is let go as soon as it is converted: only the 16-bit samples stay. Its
        // buffers (several times the track's size) were freed on this thread's heap, which keeps freed
        // memory resident; hand it back to the system so the game does not hold it for the whole run.
        std::vector<int16_t> pcm = to_pcm16(Synth::render(preset, rate, stop.get()));
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        return pcm;
    });
}
