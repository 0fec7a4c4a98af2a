#include "engine/audio/synth.hpp"

#include "engine/core/json.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <sstream>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double TAU = 2.0 * PI;

// ---------------------------------------------------------------------------------------------------
// Reading fields. Every reader records the first problem in `err` and leaves the default in place.

struct Reader {
    std::string err;
    std::string where;

    bool failed() const { return !err.empty(); }

    void fail(const std::string& what) {
        if (err.empty()) {
            err = where.empty() ? what : where + ": " + what;
        }
    }

    void number(const Json& obj, const char* key, double& out, double lo, double hi) {
        auto it = obj.find(key);
        if (it == obj.end()) {
            return;
        }
        if (!it->is_number()) {
            fail(std::string("\"") + key + "\" must be a number");
            return;
        }
        double v = it->get<double>();
        if (!std::isfinite(v) || v < lo || v > hi) {
            std::ostringstream s;
            s << "\"" << key << "\" is " << v << ", outside " << lo << " to " << hi;
            fail(s.str());
            return;
        }
        out = v;
    }

    void integer(const Json& obj, const char* key, int& out, int lo, int hi) {
        double v = out;
        number(obj, key, v, lo, hi);
        out = static_cast<int>(v);
    }

    void boolean(const Json& obj, const char* key, bool& out) {
        auto it = obj.find(key);
        if (it == obj.end()) {
            return;
        }
        if (!it->is_boolean()) {
            fail(std::string("\"") + key + "\" must be true or false");
            return;
        }
        out = it->get<bool>();
    }

    bool text(const Json& obj, const char* key, std::string& out) {
        auto it = obj.find(key);
        if (it == obj.end()) {
            return false;
        }
        if (!it->is_string()) {
            fail(std::string("\"") + key + "\" must be a text");
            return false;
        }
        out = it->get<std::string>();
        return true;
    }

    // A field name outside `known` is most likely a typo that would otherwise be ignored silently.
    void known_keys(const Json& obj, std::initializer_list<const char*> known) {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) {
                fail("unknown field \"" + it.key() + "\"");
                return;
            }
        }
    }

    const Json* object(const Json& obj, const char* key) {
        auto it = obj.find(key);
        if (it == obj.end()) {
            return nullptr;
        }
        if (!it->is_object()) {
            fail(std::string("\"") + key + "\" must be an object");
            return nullptr;
        }
        return &*it;
    }
};

constexpr double MAX_FREQ = 20000.0;

void read_voice(Reader& r, const Json& v, SynthVoice& out, bool instrument) {
    if (!v.is_object()) {
        r.fail("must be an object");
        return;
    }
    r.known_keys(v, {"wave",     "start",   "length",     "gain",   "gain_db", "freq",
                     "freq_end", "sweep",   "sweep_time", "curve",  "duty",    "vibrato",
                     "tremolo",  "env",     "filter",     "unison", "detune",  "fm",
                     "drive",    "density", "repeat",     "send",   "seed",    instrument ? "fixed" : "wave"});
    if (instrument && v.contains("start")) {
        r.fail("\"start\" belongs to the steps of a track, not to an instrument");
    }
    std::string wave;
    if (r.text(v, "wave", wave)) {
        static const std::map<std::string, SynthVoice::Wave> waves = {
            {"sine", SynthVoice::SINE},         {"square", SynthVoice::SQUARE}, {"saw", SynthVoice::SAW},
            {"triangle", SynthVoice::TRIANGLE}, {"noise", SynthVoice::NOISE},   {"crackle", SynthVoice::CRACKLE}};
        auto it = waves.find(wave);
        if (it == waves.end()) {
            r.fail("unknown wave \"" + wave + "\" (sine, square, saw, triangle, noise, crackle)");
            return;
        }
        out.wave = it->second;
    }
    if (!instrument) {
        r.number(v, "start", out.start, 0.0, Synth::MAX_LENGTH_SEC);
    }
    r.number(v, "length", out.length, 0.0, Synth::MAX_LENGTH_SEC);
    if (v.contains("gain_db")) {
        double db = 0.0;
        r.number(v, "gain_db", db, -120.0, 24.0);
        out.gain = std::pow(10.0, db / 20.0);
    }
    r.number(v, "gain", out.gain, 0.0, 16.0);
    r.number(v, "freq", out.freq, 1.0, MAX_FREQ);
    r.number(v, "freq_end", out.freq_end, 1.0, MAX_FREQ);
    if (v.contains("sweep")) {
        double ratio = 1.0;
        r.number(v, "sweep", ratio, 0.01, 100.0);
        out.freq_end = -ratio; // resolved against the note frequency below (negative marks a ratio)
    }
    r.number(v, "sweep_time", out.sweep_time, 0.0, Synth::MAX_LENGTH_SEC);
    std::string curve;
    if (r.text(v, "curve", curve)) {
        if (curve != "exp" && curve != "lin") {
            r.fail("unknown curve \"" + curve + "\" (exp, lin)");
        }
        out.sweep_linear = curve == "lin";
    }
    r.number(v, "duty", out.duty, 0.01, 0.99);
    if (const Json* vib = r.object(v, "vibrato")) {
        r.known_keys(*vib, {"rate", "depth"});
        r.number(*vib, "rate", out.vibrato_rate, 0.0, 100.0);
        r.number(*vib, "depth", out.vibrato_depth, 0.0, 24.0);
    }
    if (const Json* trem = r.object(v, "tremolo")) {
        r.known_keys(*trem, {"rate", "depth"});
        r.number(*trem, "rate", out.tremolo_rate, 0.0, 200.0);
        r.number(*trem, "depth", out.tremolo_depth, 0.0, 1.0);
    }
    if (const Json* env = r.object(v, "env")) {
        r.known_keys(*env, {"attack", "decay", "sustain", "release"});
        r.number(*env, "attack", out.env.attack, 0.0, Synth::MAX_LENGTH_SEC);
        r.number(*env, "decay", out.env.decay, 0.0, Synth::MAX_LENGTH_SEC);
        r.number(*env, "sustain", out.env.sustain, 0.0, 1.0);
        r.number(*env, "release", out.env.release, 0.0, 10.0);
    }
    if (const Json* f = r.object(v, "filter")) {
        r.known_keys(*f, {"type", "cutoff", "cutoff_end", "q"});
        std::string type = "lowpass";
        r.text(*f, "type", type);
        if (type == "lowpass") {
            out.filter.type = SynthFilter::LOWPASS;
        } else if (type == "highpass") {
            out.filter.type = SynthFilter::HIGHPASS;
        } else if (type == "bandpass") {
            out.filter.type = SynthFilter::BANDPASS;
        } else {
            r.fail("unknown filter type \"" + type + "\" (lowpass, highpass, bandpass)");
        }
        r.number(*f, "cutoff", out.filter.cutoff, 10.0, MAX_FREQ);
        r.number(*f, "cutoff_end", out.filter.cutoff_end, 10.0, MAX_FREQ);
        r.number(*f, "q", out.filter.q, 0.1, 30.0);
    }
    r.integer(v, "unison", out.unison, 1, 8);
    r.number(v, "detune", out.detune, 0.0, 1200.0);
    if (const Json* fm = r.object(v, "fm")) {
        r.known_keys(*fm, {"ratio", "index", "index_end"});
        r.number(*fm, "ratio", out.fm_ratio, 0.0, 32.0);
        r.number(*fm, "index", out.fm_index, 0.0, 50.0);
        r.number(*fm, "index_end", out.fm_index_end, 0.0, 50.0);
    }
    r.number(v, "drive", out.drive, 0.0, 50.0);
    r.number(v, "density", out.density, 0.0, 20000.0);
    if (const Json* rep = r.object(v, "repeat")) {
        r.known_keys(*rep, {"count", "every"});
        r.integer(*rep, "count", out.repeat_count, 1, 256);
        r.number(*rep, "every", out.repeat_every, 0.001, Synth::MAX_LENGTH_SEC);
    }
    r.number(v, "send", out.send, 0.0, 1.0);
    int seed = static_cast<int>(out.seed);
    r.integer(v, "seed", seed, 0, 1 << 30);
    out.seed = static_cast<uint32_t>(seed);
}

void resolve_sweep(SynthVoice& v) {
    if (v.freq_end < 0.0 && v.freq_end != -1.0) {
        v.freq_end = std::clamp(v.freq * -v.freq_end, 1.0, MAX_FREQ);
    }
}

void read_echo(Reader& r, const Json& root, SynthEcho& echo, double step_sec) {
    const Json* e = r.object(root, "echo");
    if (!e) {
        return;
    }
    Reader sub;
    sub.where = "echo";
    sub.known_keys(*e, {"delay", "delay_steps", "feedback", "send", "damp"});
    sub.number(*e, "delay", echo.delay, 0.001, 5.0);
    if (step_sec <= 0.0 && e->contains("delay_steps")) {
        sub.fail("\"delay_steps\" needs a music preset; use \"delay\" in seconds");
    }
    if (step_sec > 0.0 && e->contains("delay_steps")) {
        double steps = 0.0;
        sub.number(*e, "delay_steps", steps, 1.0, 64.0);
        echo.delay = steps * step_sec;
    }
    sub.number(*e, "feedback", echo.feedback, 0.0, 0.95);
    sub.number(*e, "send", echo.send, 0.0, 1.0);
    sub.number(*e, "damp", echo.damp, 0.0, 0.99);
    if (sub.failed()) {
        r.fail(sub.err);
    }
}

// One step token of a track: notes (Hz) or a rest / hold.
struct StepToken {
    enum Kind { REST, HOLD, NOTES };
    Kind kind = REST;
    std::vector<double> freqs; // 0 stands for the instrument's own pitch
    double velocity = 1.0;
};

bool parse_token(const std::string& tok, StepToken& out) {
    if (tok == ".") {
        out.kind = StepToken::REST;
        return true;
    }
    if (tok == "-") {
        out.kind = StepToken::HOLD;
        return true;
    }
    out.kind = StepToken::NOTES;
    if (tok == "x" || tok == "X") {
        out.freqs = {0.0};
        out.velocity = tok == "X" ? 1.0 : 0.6;
        return true;
    }
    size_t pos = 0;
    while (pos <= tok.size()) {
        size_t plus = tok.find('+', pos);
        std::string part = tok.substr(pos, plus == std::string::npos ? std::string::npos : plus - pos);
        double hz = 0.0;
        if (!Synth::note_frequency(part, hz)) {
            return false;
        }
        out.freqs.push_back(hz);
        if (plus == std::string::npos) {
            break;
        }
        pos = plus + 1;
    }
    return !out.freqs.empty();
}

uint32_t mix_seed(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    return h | 1u;
}

bool parse_music(Reader& r, const Json& root, SynthPreset& out) {
    double bpm = 120.0;
    int beats_per_bar = 4;
    int steps_per_beat = 4;
    int bars = 4;
    r.number(root, "bpm", bpm, 20.0, 300.0);
    r.integer(root, "beats_per_bar", beats_per_bar, 1, 16);
    r.integer(root, "steps_per_beat", steps_per_beat, 1, 16);
    r.integer(root, "bars", bars, 1, 256);
    if (r.failed()) {
        return false;
    }
    const double step_sec = 60.0 / bpm / steps_per_beat;
    const int total_steps = bars * beats_per_bar * steps_per_beat;
    out.music = true;
    out.loop = true;
    out.length = total_steps * step_sec;
    if (out.length > Synth::MAX_LENGTH_SEC) {
        r.fail("the loop is longer than 60 seconds");
        return false;
    }
    read_echo(r, root, out.echo, step_sec);

    std::map<std::string, std::pair<SynthVoice, bool>> instruments;
    if (const Json* inst = r.object(root, "instruments")) {
        for (auto it = inst->begin(); it != inst->end(); ++it) {
            Reader sub;
            sub.where = "instrument \"" + it.key() + "\"";
            SynthVoice v;
            v.freq = 0.0;
            read_voice(sub, it.value(), v, true);
            bool fixed = false;
            if (it.value().is_object()) {
                sub.boolean(it.value(), "fixed", fixed);
            }
            if (sub.failed()) {
                r.fail(sub.err);
                return false;
            }
            instruments[it.key()] = {v, fixed};
        }
    }
    auto tracks = root.find("tracks");
    if (tracks == root.end() || !tracks->is_array() || tracks->empty()) {
        r.fail("\"tracks\" must be a non-empty array");
        return false;
    }
    for (size_t ti = 0; ti < tracks->size(); ++ti) {
        const Json& t = (*tracks)[ti];
        Reader sub;
        sub.where = "track " + std::to_string(ti + 1);
        if (!t.is_object()) {
            r.fail(sub.where + ": must be an object");
            return false;
        }
        sub.known_keys(t, {"instrument", "gain", "send", "legato", "transpose", "steps"});
        std::string inst_name;
        if (!sub.text(t, "instrument", inst_name)) {
            sub.fail("\"instrument\" is missing");
        }
        auto inst = instruments.find(inst_name);
        if (!sub.failed() && inst == instruments.end()) {
            sub.fail("unknown instrument \"" + inst_name + "\"");
        }
        double gain = 1.0;
        double send = -1.0;
        double legato = 1.0;
        double transpose = 0.0;
        sub.number(t, "gain", gain, 0.0, 16.0);
        sub.number(t, "send", send, 0.0, 1.0);
        sub.number(t, "legato", legato, 0.05, 4.0);
        sub.number(t, "transpose", transpose, -48.0, 48.0);
        std::vector<std::string> texts;
        auto steps = t.find("steps");
        if (steps != t.end() && steps->is_string()) {
            texts.push_back(steps->get<std::string>());
        } else if (steps != t.end() && steps->is_array()) {
            for (const Json& s : *steps) {
                if (!s.is_string()) {
                    sub.fail("\"steps\" must hold texts");
                    break;
                }
                texts.push_back(s.get<std::string>());
            }
        } else {
            sub.fail("\"steps\" must be a text or an array of texts");
        }
        if (sub.failed()) {
            r.fail(sub.err);
            return false;
        }
        std::vector<StepToken> pattern;
        for (const std::string& text : texts) {
            std::istringstream in(text);
            std::string tok;
            while (in >> tok) {
                if (tok == "|") {
                    continue;
                }
                StepToken st;
                if (!parse_token(tok, st)) {
                    r.fail(sub.where + ": \"" + tok + "\" is not a note, chord, x, X, . or -");
                    return false;
                }
                pattern.push_back(st);
            }
        }
        if (pattern.empty()) {
            r.fail(sub.where + ": the pattern has no steps");
            return false;
        }
        if (static_cast<int>(pattern.size()) > total_steps) {
            r.fail(sub.where + ": the pattern has " + std::to_string(pattern.size()) + " steps, more than the loop's " +
                   std::to_string(total_steps));
            return false;
        }
        const SynthVoice& tmpl = inst->second.first;
        const bool fixed = inst->second.second;
        const double shift = std::pow(2.0, transpose / 12.0);
        for (int s = 0; s < total_steps; ++s) {
            const StepToken& st = pattern[static_cast<size_t>(s) % pattern.size()];
            if (st.kind != StepToken::NOTES) {
                continue;
            }
            int held = 1;
            while (s + held < total_steps &&
                   pattern[static_cast<size_t>(s + held) % pattern.size()].kind == StepToken::HOLD) {
                ++held;
            }
            for (size_t n = 0; n < st.freqs.size(); ++n) {
                SynthVoice v = tmpl;
                double hz = (fixed || st.freqs[n] == 0.0) ? tmpl.freq : st.freqs[n] * shift;
                if (hz <= 0.0 && (tmpl.wave == SynthVoice::NOISE || tmpl.wave == SynthVoice::CRACKLE)) {
                    hz = 1.0; // unpitched: the frequency is not used
                }
                if (hz <= 0.0) {
                    r.fail(sub.where + ": instrument \"" + inst_name + "\" has no \"freq\" for a hit");
                    return false;
                }
                v.freq = std::clamp(hz, 1.0, MAX_FREQ);
                if (tmpl.freq_end > 0.0 && !fixed && tmpl.freq > 0.0) {
                    v.freq_end = std::clamp(tmpl.freq_end * v.freq / tmpl.freq, 1.0, MAX_FREQ);
                }
                resolve_sweep(v);
                v.start = s * step_sec;
                if (tmpl.length < 0.0) {
                    v.length = held * step_sec * legato;
                }
                v.gain = tmpl.gain * gain * st.velocity;
                if (send >= 0.0) {
                    v.send = send;
                }
                v.seed = mix_seed(tmpl.seed + static_cast<uint32_t>(ti) * 7919u, static_cast<uint32_t>(s * 8 + n));
                out.voices.push_back(v);
                if (out.voices.size() > Synth::MAX_VOICES) {
                    r.fail("more than " + std::to_string(Synth::MAX_VOICES) + " notes");
                    return false;
                }
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Rendering.

struct Noise {
    uint32_t state;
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
    void set(double cutoff, double q, int rate) {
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
void render_voice(const SynthVoice& v, size_t offset, double held_sec, int rate, std::vector<float>& dry,
                  std::vector<float>& wet, double send) {
    const size_t held = static_cast<size_t>(held_sec * rate);
    const size_t release = static_cast<size_t>(v.env.release * rate);
    const size_t ring = v.filter.type != SynthFilter::NONE ? static_cast<size_t>(0.05 * rate) : 0;
    size_t total = held + release + ring;
    if (offset >= dry.size()) {
        return;
    }
    total = std::min(total, dry.size() - offset);
    if (total == 0) {
        return;
    }
    const double off_level = env_level(v.env, held_sec);
    const double sweep_sec = v.sweep_time >= 0.0 ? v.sweep_time : std::max(held_sec, 1e-6);
    const double f0 = v.freq;
    const double f1 = v.freq_end > 0.0 ? v.freq_end : v.freq;
    const double index_end = v.fm_index_end >= 0.0 ? v.fm_index_end : v.fm_index;
    const double crackle_p = v.density / rate;
    const double crackle_decay = std::exp(-1.0 / (0.0015 * rate));

    Svf filter;
    const bool sweep_filter = v.filter.type != SynthFilter::NONE && v.filter.cutoff_end > 0.0;
    if (v.filter.type != SynthFilter::NONE) {
        filter.set(v.filter.cutoff, v.filter.q, rate);
    }
    const double drive_norm = v.drive > 0.0 ? 1.0 / std::tanh(v.drive) : 1.0;

    std::vector<double> phase(static_cast<size_t>(v.unison), 0.0);
    std::vector<double> fm_phase(static_cast<size_t>(v.unison), 0.0);
    std::vector<double> spread(static_cast<size_t>(v.unison), 1.0);
    std::vector<Noise> noises;
    for (int u = 0; u < v.unison; ++u) {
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
    const double sweep_mul = std::pow(f1 / f0, 1.0 / std::max<double>(static_cast<double>(sweep_samples), 1.0));
    double f_sweep = f0;
    const double unison_gain = 1.0 / std::sqrt(static_cast<double>(v.unison));

    for (size_t i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / rate;
        // Pitch.
        double f = f0;
        if (f1 != f0) {
            if (v.sweep_linear) {
                f = f0 + (f1 - f0) * std::min(t / sweep_sec, 1.0);
            } else {
                f = f_sweep;
                if (i < sweep_samples) {
                    f_sweep *= sweep_mul;
                }
            }
        }
        if (v.vibrato_depth > 0.0) {
            f *= std::exp2(v.vibrato_depth * vibrato.s / 12.0);
            vibrato.step();
        }
        const double index = v.fm_index + (index_end - v.fm_index) * std::min(t / std::max(held_sec, 1e-6), 1.0);
        // Oscillators.
        double s = 0.0;
        for (size_t u = 0; u < phase.size(); ++u) {
            const double fu = f * spread[u];
            const double dt = std::min(fu / rate, 0.5);
            double p = phase[u];
            if (v.fm_ratio > 0.0 && index > 0.0) {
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
        if (i >= held && i < held + release) {
            double x = 1.0 - static_cast<double>(i - held) / std::max<size_t>(release, 1);
            a = off_level * x * x;
        }
        if (v.tremolo_depth > 0.0) {
            a *= 1.0 - v.tremolo_depth * (0.5 - 0.5 * tremolo.c);
            tremolo.step();
        }
        s *= a * v.gain;
        if (v.filter.type != SynthFilter::NONE) {
            if (sweep_filter && (i & 15) == 0) {
                double x = std::min(t / std::max(held_sec, 1e-6), 1.0);
                filter.set(v.filter.cutoff * std::pow(v.filter.cutoff_end / v.filter.cutoff, x), v.filter.q, rate);
            }
            s = filter.process(s, v.filter.type);
        }
        if (v.drive > 0.0) {
            s = std::tanh(v.drive * s) * drive_norm;
        }
        dry[offset + i] += static_cast<float>(s);
        if (send > 0.0) {
            wet[offset + i] += static_cast<float>(s * send);
        }
    }
}

void apply_echo(const SynthEcho& echo, int rate, const std::vector<float>& send, std::vector<float>& out) {
    const size_t d = std::max<size_t>(1, static_cast<size_t>(echo.delay * rate));
    std::vector<float> line(d, 0.0f);
    size_t pos = 0;
    float lp = 0.0f;
    const float damp = static_cast<float>(echo.damp);
    const float fb = static_cast<float>(echo.feedback);
    for (size_t i = 0; i < out.size(); ++i) {
        float delayed = line[pos];
        lp = delayed + damp * (lp - delayed); // one-pole low-pass on the repeats
        out[i] += delayed;
        line[pos] = send[i] + fb * lp;
        pos = pos + 1 == d ? 0 : pos + 1;
    }
}

} // namespace

bool Synth::note_frequency(const std::string& name, double& out_hz) {
    if (name.size() < 2) {
        return false;
    }
    static const int base[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    char letter = name[0];
    if (letter < 'A' || letter > 'G') {
        return false;
    }
    int semitone = base[letter - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        --semitone;
        ++i;
    }
    if (i >= name.size()) {
        return false;
    }
    bool negative = false;
    if (name[i] == '-') {
        negative = true;
        ++i;
    }
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') {
        return false;
    }
    int octave = (name[i] - '0') * (negative ? -1 : 1);
    int midi = 12 * (octave + 1) + semitone;
    out_hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

bool Synth::parse(const Json& data, SynthPreset& out, std::string& error) {
    out = SynthPreset{};
    Reader r;
    if (!data.is_object()) {
        error = "the preset is not a JSON object";
        return false;
    }
    std::string type = "sfx";
    r.text(data, "type", type);
    if (!r.failed() && type != "sfx" && type != "music") {
        r.fail("unknown type \"" + type + "\" (sfx, music)");
    }
    if (type == "music") {
        r.known_keys(data, {"type", "bpm", "beats_per_bar", "steps_per_beat", "bars", "peak_db", "seed", "echo",
                            "instruments", "tracks"});
    } else {
        r.known_keys(data, {"type", "length", "loop", "peak_db", "seed", "echo", "voices"});
    }
    r.number(data, "peak_db", out.peak_db, -60.0, 0.0);
    int seed = 1;
    r.integer(data, "seed", seed, 0, 1 << 30);
    if (r.failed()) {
        error = r.err;
        return false;
    }
    if (type == "music") {
        if (!parse_music(r, data, out)) {
            error = r.err;
            return false;
        }
    } else {
        out.length = -1.0;
        r.number(data, "length", out.length, 0.001, MAX_LENGTH_SEC);
        if (!r.failed() && out.length < 0.0) {
            r.fail("\"length\" is missing");
        }
        r.boolean(data, "loop", out.loop);
        read_echo(r, data, out.echo, 0.0);
        auto voices = data.find("voices");
        if (!r.failed() && (voices == data.end() || !voices->is_array() || voices->empty())) {
            r.fail("\"voices\" must be a non-empty array");
        }
        if (r.failed()) {
            error = r.err;
            return false;
        }
        for (size_t i = 0; i < voices->size(); ++i) {
            Reader sub;
            sub.where = "voice " + std::to_string(i + 1);
            SynthVoice v;
            v.seed = mix_seed(static_cast<uint32_t>(seed), static_cast<uint32_t>(i));
            read_voice(sub, (*voices)[i], v, false);
            if (sub.failed()) {
                error = sub.err;
                return false;
            }
            resolve_sweep(v);
            if (v.start >= out.length) {
                error = sub.where + ": starts at or after the end of the sound";
                return false;
            }
            out.voices.push_back(v);
        }
        if (out.voices.size() > MAX_VOICES) {
            error = "too many voices";
            return false;
        }
    }
    if (out.echo.delay > 0.0 && out.echo.delay >= out.length && out.loop) {
        error = "echo: the delay must be shorter than the loop";
        return false;
    }
    return true;
}

bool Synth::parse_text(const std::string& text, SynthPreset& out, std::string& error) {
    Json data;
    std::string why;
    if (!JsonUtil::parse(text, data, &why)) {
        error = "invalid JSON: " + why;
        return false;
    }
    return parse(data, out, error);
}

std::vector<float> Synth::render(const SynthPreset& preset, int sample_rate) {
    const size_t length = static_cast<size_t>(std::llround(preset.length * sample_rate));
    if (length == 0) {
        return {};
    }
    // Room for tails (releases, filter ring, echo); a loop folds them back onto its start.
    double tail_sec = 0.0;
    for (const SynthVoice& v : preset.voices) {
        double held = v.length >= 0.0 ? v.length : preset.length - v.start;
        double last = v.start + (v.repeat_count - 1) * v.repeat_every;
        tail_sec = std::max(tail_sec, last + held + v.env.release + 0.06 - preset.length);
    }
    const bool echo = preset.echo.delay > 0.0;
    if (echo) {
        double repeats = preset.echo.feedback > 0.0 ? std::log(0.001) / std::log(preset.echo.feedback) : 1.0;
        tail_sec += preset.echo.delay * (std::min(repeats, 200.0) + 1.0);
    }
    if (!preset.loop) {
        tail_sec = 0.0; // a one-shot ends at its length
    }
    const size_t work = length + static_cast<size_t>(std::max(tail_sec, 0.0) * sample_rate);
    std::vector<float> dry(work, 0.0f);
    std::vector<float> wet(echo ? work : 0, 0.0f);
    for (const SynthVoice& v : preset.voices) {
        double held = v.length >= 0.0 ? v.length : preset.length - v.start;
        double send = !echo ? 0.0 : (v.send >= 0.0 ? v.send : preset.echo.send);
        for (int rep = 0; rep < v.repeat_count; ++rep) {
            double at = v.start + rep * v.repeat_every;
            if (!preset.loop && at >= preset.length) {
                break;
            }
            render_voice(v, static_cast<size_t>(at * sample_rate), held, sample_rate, dry, wet, send);
        }
    }
    if (echo) {
        apply_echo(preset.echo, sample_rate, wet, dry);
    }
    std::vector<float> out(dry.begin(), dry.begin() + static_cast<std::ptrdiff_t>(length));
    if (preset.loop) {
        for (size_t i = length; i < work; ++i) {
            out[i % length] += dry[i];
        }
    } else {
        // A short fade so a one-shot never ends on a click.
        const size_t fade = std::min<size_t>(length, static_cast<size_t>(0.004 * sample_rate));
        for (size_t i = 0; i < fade; ++i) {
            out[length - 1 - i] *= static_cast<float>(i) / fade;
        }
    }
    float peak = 0.0f;
    for (float s : out) {
        peak = std::max(peak, std::abs(s));
    }
    if (peak > 0.0f) {
        const float scale = static_cast<float>(std::pow(10.0, preset.peak_db / 20.0)) / peak;
        for (float& s : out) {
            s *= scale;
        }
    }
    return out;
}
