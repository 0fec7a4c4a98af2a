/*
 * Turns a JSON preset into a SynthPreset, whose heart is a flat list of voices with start times.
 * parse_text() decodes the text and hands it to parse(), which checks the common fields and then
 * takes one of two paths. A sound effect lists its voices directly. Music defines instruments as
 * template voices, and parse_music() copies a template for each note of each track's repeating
 * step pattern. Readers carry the first error message along, and nested readers add the place it
 * occurred.
 */
#include "engine/audio/synth.hpp"
#include "engine/audio/synth_detail.hpp"

#include "engine/core/json.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <sstream>

namespace {

using synth_detail::mix_seed;

// ---------------------------------------------------------------------------------------------------
// Reading fields. Every reader records the first problem in `err` and leaves the default in place.

struct Reader {
    std::string err;
    // Prefix for messages, such as "voice 2"; empty at the top level.
    std::string where;

    bool failed() const { return !err.empty(); }

    // Keeps the first message and ignores later ones, so reading can go on after a problem and
    // still report where it began.
    void fail(const std::string& what) {
        if (err.empty()) {
            err = where.empty() ? what : where + ": " + what;
        }
    }

    // A missing key is no error and leaves `out` as it was, so callers put the default there
    // first. That default is not range-checked, which lets them use values such as -1 to mean "not
    // given".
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

    // The range is tested before the fraction is cut off: with limits 1 to 8, 2.9 becomes 2 but
    // 8.5 is refused.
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

    // True just when a text was read, so callers can tell a given value from an absent or wrong
    // one.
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

    // Null covers both an absent key and a wrong type; the latter also records an error. The
    // pointer leads into `obj` and must not outlive it.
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
    // "fixed" is accepted for instruments alone; for other voices the last slot repeats "wave",
    // which changes nothing.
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
    // Instruments get no start here, since parse_music() sets one for each note.
    if (!instrument) {
        r.number(v, "start", out.start, 0.0, Synth::MAX_LENGTH_SEC);
    }
    r.number(v, "length", out.length, 0.0, Synth::MAX_LENGTH_SEC);
    // Read before "gain", so a plain gain wins when both are given. -20 dB becomes 10^(-20/20) =
    // 0.1.
    if (v.contains("gain_db")) {
        double db = 0.0;
        r.number(v, "gain_db", db, -120.0, 24.0);
        out.gain = std::pow(10.0, db / 20.0);
    }
    r.number(v, "gain", out.gain, 0.0, 16.0);
    r.number(v, "freq", out.freq, 1.0, MAX_FREQ);
    r.number(v, "freq_end", out.freq_end, 1.0, MAX_FREQ);
    // Read after "freq_end", so a sweep ratio replaces an absolute end pitch when both are
    // present.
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
        // A filter block that names no type is a lowpass.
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
    // The caller may have put a mixed 32-bit seed in place. If the key is absent, it passes
    // through int and double and back unchanged, even when it looks negative as an int, because
    // the range applies to given values alone.
    int seed = static_cast<int>(out.seed);
    r.integer(v, "seed", seed, 0, 1 << 30);
    out.seed = static_cast<uint32_t>(seed);
}

// Turns a ratio, stored as a negative number, into an end pitch: 440 Hz with -0.5 ends at 220 Hz.
// It needs the final v.freq, so call it after the pitch is set. Positive values are already in Hz
// and stay, as does exactly -1.
void resolve_sweep(SynthVoice& v) {
    if (v.freq_end < 0.0 && v.freq_end != -1.0) {
        v.freq_end = std::clamp(v.freq * -v.freq_end, 1.0, MAX_FREQ);
    }
}

// `step_sec` is the length of a music step, or 0 for a sound effect, where a delay in steps has no
// meaning.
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
    // Overrides "delay" when both are given. At 0.125 s a step, 3 steps make 0.375 s.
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
    // Named notes and chords keep full velocity; a lowercase x lowers it.
    double velocity = 1.0;
};

// Reads one word of a pattern into `out`, which must be fresh because chord notes are appended to
// its list. False means the word is no valid step.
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
    // Splits a chord such as C4+E4+G4 at the plus signs. The <= matters for a trailing plus: "C4+"
    // gives one more, empty part, which note_frequency() refuses.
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
    // At the defaults a step lasts 60 / 120 / 4 = 0.125 s, and 4 bars of 4 beats of 4 steps make
    // 64 steps, so the loop is 8 s long.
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

    // Template voice by name, with its "fixed" flag beside it.
    std::map<std::string, std::pair<SynthVoice, bool>> instruments;
    if (const Json* inst = r.object(root, "instruments")) {
        for (auto it = inst->begin(); it != inst->end(); ++it) {
            Reader sub;
            sub.where = "instrument \"" + it.key() + "\"";
            SynthVoice v;
            // 0 marks an instrument without a pitch of its own; "freq" cannot set it, as it starts
            // at 1.
            v.freq = 0.0;
            read_voice(sub, it.value(), v, true);
            bool fixed = false;
            // read_voice() lets the "fixed" name pass but does not store it, so it is read here.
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
        // May be the end iterator; it is dereferenced further down, after the failure check has
        // returned for unknown names.
        auto inst = instruments.find(inst_name);
        if (!sub.failed() && inst == instruments.end()) {
            sub.fail("unknown instrument \"" + inst_name + "\"");
        }
        double gain = 1.0;
        // -1 means the track gives no send, and the notes keep the instrument's.
        double send = -1.0;
        double legato = 1.0;
        double transpose = 0.0;
        sub.number(t, "gain", gain, 0.0, 16.0);
        sub.number(t, "send", send, 0.0, 1.0);
        sub.number(t, "legato", legato, 0.05, 4.0);
        sub.number(t, "transpose", transpose, -48.0, 48.0);
        // An array of texts is joined into one pattern, so a long track can be split over several
        // strings.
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
                // A bar line is there for the eye: it takes no step, and its position is not
                // checked.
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
        // Shorter patterns repeat, but a longer one would lose its tail at the loop's end, so it
        // is refused.
        if (static_cast<int>(pattern.size()) > total_steps) {
            r.fail(sub.where + ": the pattern has " + std::to_string(pattern.size()) + " steps, more than the loop's " +
                   std::to_string(total_steps));
            return false;
        }
        const SynthVoice& tmpl = inst->second.first;
        const bool fixed = inst->second.second;
        const double shift = std::pow(2.0, transpose / 12.0);
        for (int s = 0; s < total_steps; ++s) {
            // The pattern repeats until the loop is full and need not fit evenly: with 3 steps in
            // a loop of 16, the last step plays the pattern's first.
            const StepToken& st = pattern[static_cast<size_t>(s) % pattern.size()];
            if (st.kind != StepToken::NOTES) {
                continue;
            }
            // Counts the note's own step plus the holds after it: "C4 - - ." gives 3. The lookup
            // wraps, so a pattern that opens with a hold extends the last note of the previous
            // pass, but no note is held past the loop's end.
            int held = 1;
            while (s + held < total_steps &&
                   pattern[static_cast<size_t>(s + held) % pattern.size()].kind == StepToken::HOLD) {
                ++held;
            }
            for (size_t n = 0; n < st.freqs.size(); ++n) {
                SynthVoice v = tmpl;
                // Fixed instruments and x hits sound at the instrument's own pitch, untouched by
                // transpose. Other notes are shifted, by a factor of 2 for 12 semitones.
                double hz = (fixed || st.freqs[n] == 0.0) ? tmpl.freq : st.freqs[n] * shift;
                if (hz <= 0.0 && (tmpl.wave == SynthVoice::NOISE || tmpl.wave == SynthVoice::CRACKLE)) {
                    hz = 1.0; // unpitched: the frequency is not used
                }
                if (hz <= 0.0) {
                    r.fail(sub.where + ": instrument \"" + inst_name + "\" has no \"freq\" for a hit");
                    return false;
                }
                // Transposing can leave the range: C9, about 8372 Hz, raised by 48 semitones would
                // be near 134000 Hz and is held at 20000.
                v.freq = std::clamp(hz, 1.0, MAX_FREQ);
                // An absolute end pitch moves with the note to keep its interval: an instrument
                // going from 200 to 100 Hz ends at 200 Hz when played at 400.
                if (tmpl.freq_end > 0.0 && !fixed && tmpl.freq > 0.0) {
                    v.freq_end = std::clamp(tmpl.freq_end * v.freq / tmpl.freq, 1.0, MAX_FREQ);
                }
                resolve_sweep(v);
                v.start = s * step_sec;
                // A negative length means the instrument gave none, so the note lasts as long as
                // its steps. Two steps of 0.125 s with legato 0.5 last 0.125 s; legato above 1
                // runs into the steps that follow.
                if (tmpl.length < 0.0) {
                    v.length = held * step_sec * legato;
                }
                // Instrument, track and hit strength multiply: 0.5 * 0.8 * 0.6 = 0.24.
                v.gain = tmpl.gain * gain * st.velocity;
                if (send >= 0.0) {
                    v.send = send;
                }
                // Track, step and chord position all enter the seed, so repeated notes are not
                // given the same inputs. Step 3, third note gives 3 * 8 + 2 = 26.
                v.seed = mix_seed(tmpl.seed + static_cast<uint32_t>(ti) * 7919u, static_cast<uint32_t>(s * 8 + n));
                out.voices.push_back(v);
                // Each chord note counts as a voice. Checking inside the loop stops an oversized
                // preset early.
                if (out.voices.size() > Synth::MAX_VOICES) {
                    r.fail("more than " + std::to_string(Synth::MAX_VOICES) + " notes");
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace

// Reads a capital letter, an optional # or b, an optional minus and a single octave digit. A4
// gives 12 * 5 + 9 = 69, hence 440 Hz; C4 gives 60, about 261.6 Hz. `out_hz` is written on success
// alone.
bool Synth::note_frequency(const std::string& name, double& out_hz) {
    if (name.size() < 2) {
        return false;
    }
    // Semitones above C, because octave numbers change at C and not at A.
    static const int base[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    char letter = name[0];
    if (letter < 'A' || letter > 'G') {
        return false;
    }
    int semitone = base[letter - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        // The accidental may cross the octave: Cb4 gives 60 - 1 = 59, the same as B3.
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
    // The digit must be the last character, so C10 and C4x are both refused.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') {
        return false;
    }
    int octave = (name[i] - '0') * (negative ? -1 : 1);
    int midi = 12 * (octave + 1) + semitone;
    out_hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

// Clears `out` before reading, so a failed call can leave it partly filled; use it when the result
// is true.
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
    // The type has to be known first, as each kind accepts its own set of fields.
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
        // -1 stands for "not given", since a valid length is at least 0.001.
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
        // Has to return before the loop, which dereferences `voices` and relies on it being an
        // array.
        if (r.failed()) {
            error = r.err;
            return false;
        }
        for (size_t i = 0; i < voices->size(); ++i) {
            Reader sub;
            sub.where = "voice " + std::to_string(i + 1);
            SynthVoice v;
            // Gives each voice a seed from the preset's seed and its index; a "seed" in the voice
            // itself replaces it.
            v.seed = mix_seed(static_cast<uint32_t>(seed), static_cast<uint32_t>(i));
            read_voice(sub, (*voices)[i], v, false);
            if (sub.failed()) {
                error = sub.err;
                return false;
            }
            resolve_sweep(v);
            // Such a voice would never be heard, so it is reported as an error.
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
    // At the defaults one bar is 16 steps, so "delay_steps" 16 equals the loop and is refused,
    // while 15 passes. One-shot sounds may have a longer delay.
    if (out.echo.delay > 0.0 && out.echo.delay >= out.length && out.loop) {
        error = "echo: the delay must be shorter than the loop";
        return false;
    }
    return true;
}

// Text that is not valid JSON fails before parse() runs, so `out` then keeps its old contents.
bool Synth::parse_text(const std::string& text, SynthPreset& out, std::string& error) {
    Json data;
    std::string why;
    if (!JsonUtil::parse(text, data, &why)) {
        error = "invalid JSON: " + why;
        return false;
    }
    return parse(data, out, error);
}
