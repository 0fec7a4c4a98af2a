// The synth's renderer: voices (oscillators, noise, filters, envelopes, vibrato) into one buffer, echo, loop
// folding and the final peak level.
#include "engine/audio/synth.hpp"
#include "engine/audio/synth_detail.hpp"

#include <algorithm>
#include <cmath>

namespace {

using synth_detail::mix_seed;
using synth_detail::PI;
using synth_detail::TAU;

// ---------------------------------------------------------------------------------------------------
// Rendering.

struct Noise {
    uint32_t state;
    // Xorshift never leaves zero, so a zero seed is replaced by 1.
    explicit Noise(uint32_t seed) : state(seed ? seed : 1u) {}
    float next() { // xorshift32, -1..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) * (2.0f / 4294967295.0f) - 1.0f;
    }
    float unit() { return (next() + 1.0f) * 0.5f; }
};

// Topology-preserving state-variable filter: stable while its cutoff moves.
struct Svf {
    double ic1 = 0.0, ic2 = 0.0;
    double g = 0.0, k = 1.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    // Recomputes only the coefficients and leaves ic1 and ic2 alone, so the cutoff can move in
    // mid-voice without resetting the filter. q must not be zero.
    void set(double cutoff, double q, int rate) {
        // tan grows without bound towards half the sample rate, so the cutoff stops just short of
        // it: 21609 Hz at 44100.
        cutoff = std::clamp(cutoff, 10.0, rate * 0.49);
        g = std::tan(PI * cutoff / rate);
        k = 1.0 / q;
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    double process(double x, SynthFilter::Type type) {
        double v3 = x - ic2;
        double v1 = a1 * ic1 + a2 * v3;
        double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        switch (type) {
        case SynthFilter::LOWPASS: return v2;
        case SynthFilter::HIGHPASS: return x - k * v1 - v2;
        case SynthFilter::BANDPASS: return v1;
        case SynthFilter::NONE: break;
        }
        return x;
    }
};

// A sine/cosine pair advanced by rotation: cheaper than calling sin and cos for every sample.
struct Lfo {
    double s = 0.0, c = 1.0, rs = 0.0, rc = 1.0;
    int count = 0;
    Lfo(double rate_hz, int sample_rate) {
        rs = std::sin(TAU * rate_hz / sample_rate);
        rc = std::cos(TAU * rate_hz / sample_rate);
    }
    void step() {
        double ns = s * rc + c * rs;
        double nc = c * rc - s * rs;
        s = ns;
        c = nc;
        if (++count == 4096) { // keep the pair on the unit circle
            double n = 1.0 / std::sqrt(s * s + c * c);
            s *= n;
            c *= n;
            count = 0;
        }
    }
};

// Smooths the jump of a wave at the phase wrap, where t is the phase in 0..1 and dt its advance
// per sample. The result runs from 0 up to 1 just before the wrap, and from -1 back to 0 just
// after it. A saw at phase 0 thus gives -1 - (-1) = 0, the middle of its jump.
double poly_blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Linear attack, then a squared fall to the sustain level. The strict comparisons skip stages of
// zero length, so neither division sees a zero. With sustain 0.3, halfway through the decay gives
// 0.3 + 0.7 * 0.25 = 0.475.
double env_level(const SynthEnvelope& e, double t) {
    if (t < e.attack) {
        return t / e.attack;
    }
    t -= e.attack;
    if (t < e.decay) {
        double x = 1.0 - t / e.decay;
        return e.sustain + (1.0 - e.sustain) * x * x;
    }
    return e.sustain;
}

// Renders one voice (one repeat) additively into dry and send buffers starting at `offset`.
// A render asked to stop gives up within a few thousand samples, even inside one long voice.
void render_voice(const SynthVoice& v, size_t offset, double held_sec, int rate, std::vector<float>& dry,
                  std::vector<float>& wet, double send, const std::atomic<bool>* stop) {
    const size_t held = static_cast<size_t>(held_sec * rate);
    const size_t release = static_cast<size_t>(v.env.release * rate);
    // A filter still sounds after its input stops, so it gets 0.05 s of silent input to die away
    // in.
    const size_t ring = v.filter.type != SynthFilter::NONE ? static_cast<size_t>(0.05 * rate) : 0;
    size_t total = held + release + ring;
    // Must come before the subtraction below, which would wrap around for an offset past the end.
    if (offset >= dry.size()) {
        return;
    }
    total = std::min(total, dry.size() - offset);
    if (total == 0) {
        return;
    }
    // The release starts from the level reached at note-off, not from the sustain level. A note
    // held for 0.001 s with an attack of 0.002 s is released from 0.5.
    const double off_level = env_level(v.env, held_sec);
    const double sweep_sec = v.sweep_time >= 0.0 ? v.sweep_time : std::max(held_sec, 1e-6);
    const double f0 = v.freq;
    const double f1 = v.freq_end > 0.0 ? v.freq_end : v.freq;
    const double index_end = v.fm_index_end >= 0.0 ? v.fm_index_end : v.fm_index;
    // Chance of a new click per sample: 300 clicks per second at 44100 gives about 0.0068.
    const double crackle_p = v.density / rate;
    const double crackle_decay = std::exp(-1.0 / (0.0015 * rate));

    Svf filter;
    const bool sweep_filter = v.filter.type != SynthFilter::NONE && v.filter.cutoff_end > 0.0;
    if (v.filter.type != SynthFilter::NONE) {
        filter.set(v.filter.cutoff, v.filter.q, rate);
    }
    // Undoes the level change of the saturation, so that an input of 1 still comes out as 1.
    const double drive_norm = v.drive > 0.0 ? 1.0 / std::tanh(v.drive) : 1.0;

    std::vector<double> phase(static_cast<size_t>(v.unison), 0.0);
    std::vector<double> fm_phase(static_cast<size_t>(v.unison), 0.0);
    std::vector<double> spread(static_cast<size_t>(v.unison), 1.0);
    std::vector<Noise> noises;
    for (int u = 0; u < v.unison; ++u) {
        // Spaces the copies evenly: 3 copies with detune 12 get -12, 0 and +12 cents. A single
        // copy is handled apart because the divisor would be zero.
        double cents = v.unison > 1 ? v.detune * (2.0 * u / (v.unison - 1) - 1.0) : 0.0;
        spread[static_cast<size_t>(u)] = std::pow(2.0, cents / 1200.0);
        // Spread the start phases so layered copies do not all click together.
        phase[static_cast<size_t>(u)] = v.unison > 1 ? static_cast<double>(u) / v.unison : 0.0;
        noises.emplace_back(mix_seed(v.seed, static_cast<uint32_t>(u)));
    }
    double crackle = 0.0;
    Lfo vibrato(v.vibrato_rate, rate);
    Lfo tremolo(v.tremolo_rate, rate);
    const size_t sweep_samples = static_cast<size_t>(sweep_sec * rate);
    // Constant ratio per sample that, applied sweep_samples times, leads from f0 to f1. It saves a
    // pow for each sample, and both frequencies have to be positive.
    const double sweep_mul = std::pow(f1 / f0, 1.0 / std::max<double>(static_cast<double>(sweep_samples), 1.0));
    double f_sweep = f0;
    // Copies with differing phases add up roughly in power, so the sum is divided by the square
    // root of their number: 4 copies are scaled by 0.5.
    const double unison_gain = 1.0 / std::sqrt(static_cast<double>(v.unison));

    for (size_t i = 0; i < total; ++i) {
        // Leaves the buffers partly filled; render tests the flag again after its voice loop and
        // discards them.
        if ((i & 4095) == 0 && stop != nullptr && stop->load(std::memory_order_relaxed)) return;
        const double t = static_cast<double>(i) / rate;
        // Pitch.
        double f = f0;
        if (f1 != f0) {
            if (v.sweep_linear) {
                f = f0 + (f1 - f0) * std::min(t / sweep_sec, 1.0);
            } else {
                f = f_sweep;
                // f was taken before this step, so the first sample plays exactly f0. Once the
                // sweep is over, the reached frequency is held through the release.
                if (i < sweep_samples) {
                    f_sweep *= sweep_mul;
                }
            }
        }
        if (v.vibrato_depth > 0.0) {
            // The depth is in semitones and 12 of them double the frequency, hence the division
            // inside exp2.
            f *= std::exp2(v.vibrato_depth * vibrato.s / 12.0);
            vibrato.step();
        }
        const double index = v.fm_index + (index_end - v.fm_index) * std::min(t / std::max(held_sec, 1e-6), 1.0);
        // Oscillators.
        double s = 0.0;
        for (size_t u = 0; u < phase.size(); ++u) {
            const double fu = f * spread[u];
            // The cap keeps the two correction windows of poly_blep from overlapping at very high
            // frequencies.
            const double dt = std::min(fu / rate, 0.5);
            double p = phase[u];
            if (v.fm_ratio > 0.0 && index > 0.0) {
                // Only the local p is shifted. phase[u] keeps advancing at the plain pitch, so the
                // modulation never accumulates into a drift.
                p += index * std::sin(TAU * fm_phase[u]) / TAU;
                p -= std::floor(p);
                fm_phase[u] += fu * v.fm_ratio / rate;
                fm_phase[u] -= std::floor(fm_phase[u]);
            }
            switch (v.wave) {
            case SynthVoice::SINE: s += std::sin(TAU * p); break;
            case SynthVoice::TRIANGLE: s += 1.0 - 4.0 * std::abs(p - 0.5); break;
            case SynthVoice::SAW: s += 2.0 * p - 1.0 - poly_blep(p, dt); break;
            case SynthVoice::SQUARE: {
                // The wave jumps up at phase 0 and down at the duty point, and each edge needs its
                // own correction. p2 is the phase measured from the falling edge: p = 0.1 with
                // duty 0.5 gives -0.4, wrapped to 0.6.
                double q = p < v.duty ? 1.0 : -1.0;
                q += poly_blep(p, dt);
                double p2 = p - v.duty;
                p2 -= std::floor(p2);
                q -= poly_blep(p2, dt);
                s += q;
                break;
            }
            case SynthVoice::NOISE: s += noises[u].next(); break;
            case SynthVoice::CRACKLE:
                if (noises[u].unit() < crackle_p) {
                    // Taking the larger value means a new click never cuts down one that is still
                    // decaying.
                    crackle = std::max(crackle, 0.3 + 0.7 * static_cast<double>(noises[u].unit()));
                }
                s += crackle * noises[u].next();
                crackle *= crackle_decay;
                break;
            }
            phase[u] += dt;
            phase[u] -= std::floor(phase[u]);
        }
        s *= unison_gain;
        // Amplitude.
        double a = i < held ? env_level(v.env, t) : 0.0;
        // Past the release the level stays at 0, which feeds silence to the filter while it rings
        // out.
        if (i >= held && i < held + release) {
            double x = 1.0 - static_cast<double>(i - held) / std::max<size_t>(release, 1);
            a = off_level * x * x;
        }
        if (v.tremolo_depth > 0.0) {
            // The cosine starts at 1, so a voice begins at full level and dips to 1 - depth half a
            // cycle later.
            a *= 1.0 - v.tremolo_depth * (0.5 - 0.5 * tremolo.c);
            tremolo.step();
        }
        s *= a * v.gain;
        if (v.filter.type != SynthFilter::NONE) {
            // tan and pow are costly, so the coefficients are renewed every 16 samples only. The
            // cutoff moves by equal ratios: from 2000 to 500 it is at 1000 halfway through the
            // held time.
            if (sweep_filter && (i & 15) == 0) {
                double x = std::min(t / std::max(held_sec, 1e-6), 1.0);
                filter.set(v.filter.cutoff * std::pow(v.filter.cutoff_end / v.filter.cutoff, x), v.filter.q, rate);
            }
            s = filter.process(s, v.filter.type);
        }
        // Saturating after envelope and filter makes loud parts distort more than quiet ones.
        if (v.drive > 0.0) {
            s = std::tanh(v.drive * s) * drive_norm;
        }
        dry[offset + i] += static_cast<float>(s);
        if (send > 0.0) {
            wet[offset + i] += static_cast<float>(s * send);
        }
    }
}

} // namespace

// Voices are summed into dry and wet, one pass then adds the echo and folds the tail, and the
// level is set last so that folded tails count towards the peak.
std::vector<float> Synth::render(const SynthPreset& preset, int sample_rate, const std::atomic<bool>* stop) {
    // Rounding keeps a product that lands just below a whole number from losing a sample.
    const size_t length = static_cast<size_t>(std::llround(preset.length * sample_rate));
    if (length == 0) {
        return {};
    }
    // Room for tails (releases, filter ring, echo); a loop folds them back onto its start. The voices'
    // own tails are short and are rendered into buffers; the echo's repeats can run on for minutes past
    // a loop's end, so they are folded onto the loop as they are made instead of being kept in full.
    double tail_sec = 0.0;
    for (const SynthVoice& v : preset.voices) {
        double held = v.length >= 0.0 ? v.length : preset.length - v.start;
        double last = v.start + (v.repeat_count - 1) * v.repeat_every;
        // The extra 0.06 s covers the filter ring of render_voice with a little to spare.
        tail_sec = std::max(tail_sec, last + held + v.env.release + 0.06 - preset.length);
    }
    double voice_tail_sec = tail_sec;
    const bool echo = preset.echo.delay > 0.0;
    if (echo) {
        // Number of repeats until the echo has dropped to a thousandth: about 6.6 for feedback
        // 0.35. The formula needs feedback below 1, and the cap of 200 bounds values close to it.
        double repeats = preset.echo.feedback > 0.0 ? std::log(0.001) / std::log(preset.echo.feedback) : 1.0;
        tail_sec += preset.echo.delay * (std::min(repeats, 200.0) + 1.0);
    }
    if (!preset.loop) {
        tail_sec = 0.0; // a one-shot ends at its length
        voice_tail_sec = 0.0;
    }
    const size_t work = length + static_cast<size_t>(std::max(tail_sec, 0.0) * sample_rate);
    const size_t voiced = std::min(work, length + static_cast<size_t>(std::max(voice_tail_sec, 0.0) * sample_rate));
    std::vector<float> dry(voiced, 0.0f);
    // Stays empty without an echo. That works because send is then forced to 0 below, and
    // render_voice writes to wet only for a positive send.
    std::vector<float> wet(echo ? voiced : 0, 0.0f);
    for (const SynthVoice& v : preset.voices) {
        double held = v.length >= 0.0 ? v.length : preset.length - v.start;
        double send = !echo ? 0.0 : (v.send >= 0.0 ? v.send : preset.echo.send);
        for (int rep = 0; rep < v.repeat_count; ++rep) {
            double at = v.start + rep * v.repeat_every;
            if (!preset.loop && at >= preset.length) {
                break;
            }
            if (stop != nullptr && stop->load(std::memory_order_relaxed)) return {};
            render_voice(v, static_cast<size_t>(at * sample_rate), held, sample_rate, dry, wet, send, stop);
        }
    }
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return {};
    // The echo: a delay line fed by the send, its repeats damped by a one-pole low-pass, running on past
    // the voices until its tail has died away; every sample past a loop's length lands on its start.
    std::vector<float> out(length, 0.0f);
    const size_t delay = echo ? std::max<size_t>(1, static_cast<size_t>(preset.echo.delay * sample_rate)) : 1;
    std::vector<float> line(echo ? delay : 0, 0.0f);
    size_t pos = 0;
    float lp = 0.0f;
    const float damp = static_cast<float>(preset.echo.damp);
    const float fb = static_cast<float>(preset.echo.feedback);
    for (size_t i = 0; i < work; ++i) {
        float s = i < voiced ? dry[i] : 0.0f;
        if (echo) {
            const float delayed = line[pos];
            // With damp 0 the signal passes unchanged; larger values dull it. Only the feedback
            // path uses lp, so the first repeat is heard undamped.
            lp = delayed + damp * (lp - delayed);
            s += delayed;
            // The slot is read before it is overwritten, so a sample comes back exactly `delay`
            // samples later.
            line[pos] = (i < voiced ? wet[i] : 0.0f) + fb * lp;
            pos = pos + 1 == delay ? 0 : pos + 1;
        }
        // The first `length` samples assign and later ones add: with length 1000, sample 2300
        // lands on 300.
        if (i < length)
            out[i] = s;
        else
            out[i % length] += s;
    }
    if (!preset.loop) {
        // A short fade so a one-shot never ends on a click.
        const size_t fade = std::min<size_t>(length, static_cast<size_t>(0.004 * sample_rate));
        // Runs backwards from the end, so the very last sample is multiplied by 0.
        for (size_t i = 0; i < fade; ++i) {
            out[length - 1 - i] *= static_cast<float>(i) / fade;
        }
    }
    float peak = 0.0f;
    for (float s : out) {
        peak = std::max(peak, std::abs(s));
    }
    // A silent result is left as it is, since there is no peak to divide by.
    if (peak > 0.0f) {
        const float scale = static_cast<float>(std::pow(10.0, preset.peak_db / 20.0)) / peak;
        for (float& s : out) {
            s *= scale;
        }
    }
    return out;
}
