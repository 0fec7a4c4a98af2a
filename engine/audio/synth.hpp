#pragma once

// A small offline synthesiser: the game ships no recordings, so every effect and every music loop is
// rendered into memory from a preset written as JSON (data/assets/Audio/<name>.json).
//
// Effect preset:
//   {
//     "type": "sfx",            "sfx" (default) or "music"
//     "length": 0.25,           seconds; the stream length (the loop length when "loop" is true)
//     "loop": false,            true: the tail past "length" wraps onto the start, so the loop is seamless
//     "peak_db": -1.0,          the rendered peak is normalised to this level (dBFS, <= 0)
//     "seed": 7,                noise seed (optional)
//     "echo": {"delay": 0.12, "feedback": 0.35, "send": 0.3, "damp": 0.3},   optional feedback delay
//     "voices": [ VOICE, ... ]  layered voices, summed
//   }
// VOICE:
//   "wave": "sine" | "square" | "saw" | "triangle" | "noise" | "crackle"
//   "start": 0.0, "length": 0.1  note-on time and held time in seconds (length defaults to the rest)
//   "gain": 1.0 or "gain_db": -6  level of this voice
//   "freq": 440, "freq_end": 220  start and end frequency of a pitch sweep (or "sweep": ratio end/start)
//   "sweep_time": 0.1, "curve": "exp" | "lin"   sweep duration (default: the held time) and shape
//   "duty": 0.5                  pulse width of "square"
//   "vibrato": {"rate": 5, "depth": 0.3}   depth in semitones
//   "tremolo": {"rate": 4, "depth": 0.5}   depth 0..1
//   "env": {"attack": 0.002, "decay": 0.05, "sustain": 0.3, "release": 0.05}
//   "filter": {"type": "lowpass" | "highpass" | "bandpass", "cutoff": 2000, "cutoff_end": 500, "q": 0.7}
//   "unison": 3, "detune": 12    layered copies spread over +-detune cents
//   "fm": {"ratio": 3.5, "index": 2, "index_end": 0}   phase modulation of the oscillator
//   "drive": 2                   tanh saturation
//   "density": 300               clicks per second ("crackle")
//   "repeat": {"count": 9, "every": 0.0667}   the voice sounds again at this interval
//   "send": 0.3                  level sent to the echo (default: the echo's "send")
//
// Music preset ("type": "music"; always loops):
//   "bpm": 90, "beats_per_bar": 4, "steps_per_beat": 4, "bars": 4   the loop is bars * beats_per_bar beats
//   "instruments": {"pluck": VOICE without start, ... }   "fixed": true makes a drum that keeps its
//                                                          own "freq"; a given "length" overrides the note's
//   "tracks": [{"instrument": "pluck", "gain": 0.5, "send": 0.3, "legato": 1.0, "transpose": 0,
//               "steps": ["C4 E4 G4 -  . . x X", ...]}]
//   One token per step: a note ("C4", "F#3", "Bb2"), a chord ("C4+E4+G4"), "x" / "X" (a hit at the
//   instrument's own pitch, soft / accented), "." (rest) or "-" (hold the previous note one step more).
//   "|" separates bars for reading and is ignored. A pattern shorter than the loop repeats.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/json.hpp"

struct SynthEnvelope {
    double attack = 0.002;
    double decay = 0.0;
    double sustain = 1.0;
    double release = 0.01;
};

struct SynthFilter {
    enum Type { NONE, LOWPASS, HIGHPASS, BANDPASS };
    Type type = NONE;
    double cutoff = 1000.0;
    double cutoff_end = -1.0; // < 0: no sweep
    double q = 0.707;
};

struct SynthVoice {
    enum Wave { SINE, SQUARE, SAW, TRIANGLE, NOISE, CRACKLE };
    Wave wave = SINE;
    double start = 0.0;
    double length = -1.0; // < 0: until the end of the sound
    double gain = 1.0;
    double freq = 440.0;
    double freq_end = -1.0; // < 0: no sweep
    double sweep_time = -1.0;
    bool sweep_linear = false;
    double duty = 0.5;
    double vibrato_rate = 0.0;
    double vibrato_depth = 0.0;
    double tremolo_rate = 0.0;
    double tremolo_depth = 0.0;
    SynthEnvelope env;
    SynthFilter filter;
    int unison = 1;
    double detune = 0.0;
    double fm_ratio = 0.0;
    double fm_index = 0.0;
    double fm_index_end = -1.0;
    double drive = 0.0;
    double density = 200.0;
    int repeat_count = 1;
    double repeat_every = 0.0;
    double send = -1.0; // < 0: the echo's default send
    uint32_t seed = 1;
};

struct SynthEcho {
    double delay = 0.0; // 0: no echo
    double feedback = 0.3;
    double send = 0.0;
    double damp = 0.0;
};

struct SynthPreset {
    bool music = false;
    bool loop = false;
    double length = 0.0;
    double peak_db = -1.0;
    SynthEcho echo;
    std::vector<SynthVoice> voices; // music notes are expanded into voices
};

class Synth {
public:
    static constexpr int SAMPLE_RATE = 44100;
    static constexpr double MAX_LENGTH_SEC = 60.0;
    static constexpr size_t MAX_VOICES = 8192;

    // Reads a preset; on failure returns false and sets `error` to a short reason naming the field.
    static bool parse(const Json& data, SynthPreset& out, std::string& error);
    // Parses the JSON text first; a syntax error is reported with its position.
    static bool parse_text(const std::string& text, SynthPreset& out, std::string& error);

    // Renders mono samples in -1..1 at `sample_rate`; exactly length * rate samples. A render on a worker
    // thread passes `stop`: once it is set the render gives up between two notes and answers nothing.
    static std::vector<float> render(const SynthPreset& preset, int sample_rate = SAMPLE_RATE,
                                     const std::atomic<bool>* stop = nullptr);

    // Frequency of a note name such as "A4", "C#5", "Eb3"; false when the name is not a note.
    static bool note_frequency(const std::string& name, double& out_hz);
};
