#pragma once
// Sound data held in memory: 16-bit PCM, mono or stereo, at any rate (the mixer resamples and turns the
// samples back into floats as it mixes). Half the bytes of float samples: a minute of music is 5 MB, not 10.
// A stream made from a synthesiser preset renders on first use (or in the background when asked);
// copies made with duplicate() share the samples, so a looping copy costs no memory.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/synth.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/resource.hpp"

struct AudioPcm; // the shared sample store

class AudioStream : public Resource {
public:
    // A preset longer than this (the music) renders on a worker thread when it is first played.
    static constexpr double LONG_PRESET_SEC = 2.0;

    // One 16-bit step: a held sample s stands for the float s * PCM16_STEP.
    static constexpr float PCM16_STEP = 1.0f / 32768.0f;
    // A float sample in -1..1 as 16-bit PCM: rounded to the nearest step, clamped to the 16-bit range.
    static int16_t to_pcm16(float s);
    static std::vector<int16_t> to_pcm16(const std::vector<float>& samples);

    // Samples interleaved by channel (kept as 16-bit PCM); `channels` is 1 or 2.
    static Ref<AudioStream> from_samples(std::vector<float> samples, int mix_rate = Synth::SAMPLE_RATE,
                                         int channels = 1);
    // Renders when the samples are first needed; loops when the preset does.
    static Ref<AudioStream> from_preset(const SynthPreset& preset);

    std::string get_class() const override { return "AudioStream"; }
    std::shared_ptr<Resource> duplicate(bool deep = false) const override;

    void set_loop(bool loop) { _loop = loop; }
    bool is_looping() const { return _loop; }

    double get_length() const; // seconds
    int get_mix_rate() const;
    int get_channels() const;
    size_t get_frame_count() const;

    // The samples (interleaved, 16-bit); a preset renders here the first time, on the calling thread.
    const std::vector<int16_t>& get_data() const;
    // Bytes the samples take once rendered.
    size_t get_data_bytes() const { return get_frame_count() * static_cast<size_t>(get_channels()) * sizeof(int16_t); }
    bool is_rendered() const;
    // Starts rendering a preset on a worker thread; get_data() then waits for it.
    void render_in_background() const;
    // Whether a render on a worker thread is still running (get_data() would wait for it now).
    bool is_rendering_in_background() const;

    const std::shared_ptr<AudioPcm>& _get_pcm() const { return _pcm; }

private:
    std::shared_ptr<AudioPcm> _pcm;
    bool _loop = false;
};
