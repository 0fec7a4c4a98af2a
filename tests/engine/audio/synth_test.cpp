/*
 * Checks the way a sound travels from text to the mixer: preset text is parsed, rendered to
 * floats, held by a stream as 16-bit samples, and found by name through the loader's cache. The
 * Synth tests mostly call the parser and renderer directly; the AudioLoaderTest ones go through
 * the loader on a temporary resource folder, and one of them plays through the audio server.
 * Resource root, loader cache and audio server are shared by the whole process, so tests must
 * clear or restore what they touch. The first test takes its sounds from whatever resource root is
 * set when it runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/audio/audio_loader.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/audio/synth.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"

namespace {

// A stream's 16-bit samples as the mixer hears them.
std::vector<float> as_float(const std::vector<int16_t>& pcm) {
    std::vector<float> out(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i) out[i] = pcm[i] * AudioStream::PCM16_STEP;
    return out;
}

// Largest absolute sample, so a negative swing counts like a positive one. An empty vector gives
// 0, which becomes minus infinity in decibels.
double peak_of(const std::vector<float>& s) {
    float p = 0.0f;
    for (float x : s) p = std::max(p, std::abs(x));
    return p;
}

// Level in decibels relative to 1.0. The mean of the squares is a power, hence 10 * log10 and no
// square root: a constant 0.1 has a mean square of 0.01 and gives -20 dB. The 1e-20 keeps log10
// away from zero, so pure silence answers -200, the same as an empty vector, which is caught first
// because it would divide zero by zero.
double rms_db(const std::vector<float>& s) {
    double sum = 0.0;
    for (float x : s) sum += double(x) * x;
    return s.empty() ? -200.0 : 10.0 * std::log10(sum / s.size() + 1e-20);
}

// The two limits are inclusive and in seconds. Equal limits, as for the 0.6 s loop, pin the length
// to the tolerance of the test that reads them; loop is what is_looping() must answer.
struct Named {
    const char* name;
    double min_sec;
    double max_sec;
    bool loop;
};

// Every sound the game plays, with the length it is meant to have (the cut time where one is given).
const Named GAME_SOUNDS[] = {
    {"按钮", 0.02, 0.05, false},       {"翻滚", 0.2, 0.3, false},           {"挥舞", 0.15, 0.22, false},
    {"挥舞剑", 0.17, 0.25, false},     {"boss大刀阔斧", 0.35, 0.45, false}, {"射箭", 0.2, 0.3, false},
    {"机枪声2", 0.6, 0.6, true},       {"枪声左轮", 0.25, 0.35, false},     {"玩家受伤", 0.12, 0.18, false},
    {"玩家死亡", 0.9, 1.1, false},     {"击中", 0.08, 0.12, false},         {"野兽咆哮", 0.7, 0.9, false},
    {"牛头Boss死亡", 1.4, 1.6, false}, {"怪物死亡1", 0.1, 0.4, false},      {"怪物死亡2", 0.1, 0.4, false},
    {"怪物死亡3", 0.1, 0.4, false},    {"投币", 0.25, 0.35, false},         {"获得金币", 0.2, 0.3, false},
    {"球碰撞", 0.03, 0.05, false},     {"球碰撞2", 0.03, 0.05, false},      {"蓄力", 1.0, 1.0, true},
    {"Boss吸血", 1.0, 1.0, true},      {"拾取物品", 0.08, 0.12, false},     {"锻造敲打", 0.45, 0.55, false},
    {"烹饪", 0.7, 0.9, false},         {"种植", 0.25, 1.0, false},          {"鸡", 0.35, 0.45, false},
    {"鸡饥饿", 0.4, 2.0, false},       {"鸡叫", 0.3, 1.5, false},           {"开箱子", 0.35, 0.45, false},
    {"鱼桶声", 0.35, 0.45, false},     {"挖矿", 0.15, 0.25, false},         {"开门", 0.45, 0.55, false},
    {"关门", 0.45, 0.55, false},       {"砍树", 0.08, 0.3, false},          {"啵", 0.05, 0.2, false},
    {"爆炸声", 0.9, 1.1, false},       {"主菜单bgm", 8.0, 30.0, true},      {"森林白天bgm", 8.0, 30.0, true},
    {"森林夜晚bgm", 8.0, 30.0, true},  {"地牢bgm", 8.0, 30.0, true},        {"boss战bgm", 8.0, 30.0, true},
    {"异界bgm", 8.0, 30.0, true},
};

TEST(Synth, EveryGameSoundRendersAudibleAudioOfItsLengthBelowFullScale) {
    // Streams cached by an earlier test would come back without being loaded again, and a warning
    // from their loading would then escape the LogCapture below.
    AudioLoader::clear_cache();
    for (const Named& n : GAME_SOUNDS) {
        SCOPED_TRACE(n.name);
        LogCapture log;
        Ref<AudioStream> s = AudioLoader::load_named(n.name);
        ASSERT_TRUE(s) << n.name;
        // A stream in hand is not enough: a damaged recording, for one, is logged while its preset
        // is returned in its place.
        EXPECT_EQ(log.count(LogLevel::WARNING), 0);
        EXPECT_GE(s->get_length(), n.min_sec - 1e-3);
        EXPECT_LE(s->get_length(), n.max_sec + 1e-3);
        EXPECT_EQ(s->is_looping(), n.loop);
        const std::vector<float> pcm = as_float(s->get_data());
        // As many samples as frames means one channel. The seam check below needs that, since in
        // interleaved stereo neighbouring samples belong to different channels.
        ASSERT_EQ(pcm.size(), s->get_frame_count());
        // An amplitude, so 20 * log10. A peak of -1 dB is about 0.891 of full scale, and the 0.05
        // dB tolerance accepts roughly 0.886 to 0.896.
        const double peak_db = 20.0 * std::log10(peak_of(pcm));
        EXPECT_LT(peak_db, 0.0);
        EXPECT_NEAR(peak_db, -1.0, 0.05);
        // The peak alone would let a single click in silence pass. An RMS of -30 dB, about 0.032,
        // asks for sound over a fair part of the length.
        EXPECT_GT(rms_db(pcm), -30.0);
        if (n.loop) {
            // Seamless: the step from the last sample to the first is no larger than the steps around it.
            double local = 0.0;
            // The yardstick is the largest step between neighbours among the first 200 and the
            // last 200 samples. No pair here spans the seam itself, so a jump there cannot raise
            // its own limit.
            const size_t w = 200;
            for (size_t i = 1; i < w; ++i) {
                local = std::max<double>(local, std::abs(pcm[i] - pcm[i - 1]));
                local = std::max<double>(local, std::abs(pcm[pcm.size() - i] - pcm[pcm.size() - i - 1]));
            }
            // With a largest local step of 0.04 the seam may jump by 0.0601. The fixed 1e-4 leaves
            // room for rounding where the signal hardly moves.
            EXPECT_LE(std::abs(pcm.front() - pcm.back()), local * 1.5 + 1e-4);
        }
    }
}

// Noise and detuned unison voices are where two renders would differ if the random source were not
// started the same way each time.
TEST(Synth, RenderingIsDeterministicAndLazyStreamsShareTheirSamples) {
    SynthPreset preset;
    std::string error;
    ASSERT_TRUE(Synth::parse_text(
        R"({"length": 0.2, "voices": [{"wave": "noise", "filter": {"type": "lowpass", "cutoff": 900}},
                                       {"wave": "saw", "freq": 220, "freq_end": 110, "unison": 3, "detune": 10}]})",
        preset, error))
        << error;
    std::vector<float> first = Synth::render(preset);
    EXPECT_EQ(first, Synth::render(preset));
    // 0.2 s at 44100 samples per second.
    EXPECT_EQ(first.size(), 8820u);

    Ref<AudioStream> lazy = AudioStream::from_preset(preset);
    // Has to be asked before any get_data(), which renders on demand and would make the answer
    // true.
    EXPECT_FALSE(lazy->is_rendered());
    EXPECT_NEAR(lazy->get_length(), 0.2, 1e-9); // known before rendering
    // The duplicate has a loop flag of its own but shares the samples, rendered or not yet
    // rendered, with the stream it came from.
    auto copy = std::static_pointer_cast<AudioStream>(lazy->duplicate());
    copy->set_loop(true);
    EXPECT_FALSE(lazy->is_looping());
    EXPECT_EQ(copy->get_data(), AudioStream::to_pcm16(first)); // the float render, held as 16-bit
    EXPECT_TRUE(lazy->is_rendered());                          // the copy rendered for both
    // Addresses are compared, not contents: two equal but separate buffers would mean the samples
    // are held twice.
    EXPECT_EQ(&lazy->get_data(), &copy->get_data());

    Ref<AudioStream> background = AudioStream::from_preset(preset);
    background->render_in_background();
    // The worker may still be busy here. get_data() must answer the complete samples either way,
    // so the test needs no wait of its own.
    EXPECT_EQ(background->get_data(), AudioStream::to_pcm16(first));
}

// A render on a worker thread gives up once told to (the stream it was for was let go): it answers
// nothing then, and the same samples as ever while it is not told.
TEST(Synth, ARenderToldToStopGivesUpAndOneNotToldRendersAsEver) {
    SynthPreset preset;
    std::string error;
    ASSERT_TRUE(Synth::parse_text(R"({"length": 0.2, "voices": [{"wave": "saw", "freq": 220}, {"wave": "sine"}]})",
                                  preset, error))
        << error;
    std::atomic<bool> stop{false};
    // A flag that stays false must not change a single sample. It is handed over by pointer, so it
    // has to outlive the render that reads it.
    EXPECT_EQ(Synth::render(preset, Synth::SAMPLE_RATE, &stop), Synth::render(preset));
    // Set before the call, so the empty answer does not depend on how far a render gets in time.
    stop = true;
    EXPECT_TRUE(Synth::render(preset, Synth::SAMPLE_RATE, &stop).empty());
    // A stream let go while its background render runs goes without keeping anything waiting on it.
    Ref<AudioStream> background = AudioStream::from_preset(preset);
    // Nothing is asserted after this; the test passes if dropping its reference while the worker
    // may be running neither hangs nor crashes.
    background->render_in_background();
    background.reset();
}

// At 120 beats per minute the bar of four beats lasts 2 s and a step 0.125 s. The note on the
// sixteenth step starts at 1.875 s, near sample 82687, and its 0.3 s release runs past the end at
// sample 88200, so the rest of it has to be added at the start. The silent stretch checked last,
// samples 44100 to 80000, lies between that tail and the note.
TEST(Synth, ALoopCarriesTheTailOfItsLastNoteOntoItsStart) {
    SynthPreset preset;
    std::string error;
    // One bar of 16 steps; the only note sits on the last step and rings well past the bar line.
    ASSERT_TRUE(Synth::parse_text(R"({"type": "music", "bpm": 120, "bars": 1,
        "instruments": {"bell": {"wave": "sine", "env": {"attack": 0.001, "sustain": 1, "release": 0.3}}},
        "tracks": [{"instrument": "bell", "steps": ". . . . . . . . . . . . . . . A4"}]})",
                                  preset, error))
        << error;
    // The text has no "loop" field; a music preset loops by itself.
    EXPECT_TRUE(preset.loop);
    EXPECT_NEAR(preset.length, 2.0, 1e-9);
    std::vector<float> pcm = Synth::render(preset);
    ASSERT_EQ(pcm.size(), 88200u);
    const std::vector<float> head(pcm.begin(), pcm.begin() + 2205); // the first 50 ms
    // No note starts on the first step, so sound here can only be the carried tail. Cutting the
    // note at the bar line would leave this part silent.
    EXPECT_GT(peak_of(head), 0.1);
    // A 440 Hz sine of amplitude 1 moves by at most about 0.063 per sample, so 0.1 lets the wave
    // run on across the seam but catches a larger jump.
    EXPECT_LT(std::abs(pcm.front() - pcm.back()), 0.1);
    // Between the tail and the note the loop is silent.
    const std::vector<float> middle(pcm.begin() + 44100, pcm.begin() + 80000);
    EXPECT_EQ(peak_of(middle), 0.0);
}

// Pitches are equal-tempered around A4 = 440 Hz, and the octave may be negative: A-1 lies five
// octaves below A4, 440 / 32 = 13.75. The refused names cover a letter outside A to G, a
// lower-case letter, a missing octave, octave 10, a trailing character and an empty name.
TEST(Synth, NoteNames) {
    struct Case {
        const char* name;
        double hz; // 0: not a note
    };
    const Case cases[] = {{"A4", 440.0},  {"C4", 261.626}, {"C#5", 554.365}, {"Eb3", 155.563}, {"B0", 30.868},
                          {"A-1", 13.75}, {"H4", 0},       {"C", 0},         {"C#", 0},        {"c4", 0},
                          {"C10", 0},     {"", 0},         {"A4x", 0}};
    for (const Case& c : cases) {
        double hz = 0.0;
        EXPECT_EQ(Synth::note_frequency(c.name, hz), c.hz > 0) << c.name;
        if (c.hz > 0) {
            EXPECT_NEAR(hz, c.hz, 1e-3) << c.name;
        }
    }
}

// The reason is looked for as a part of the message, which may say more around it. Voices and
// tracks are counted from one in messages, so a fault in the second voice must read "voice 2".
TEST(Synth, BadPresetsAreRefusedWithTheReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // The row with a bpm of 5 also has an empty track list, so it fixes that the tempo is reported
    // first. An "x" step is a hit without a pitch of its own, hence the instrument must supply
    // "freq".
    const Case cases[] = {
        {"{\"length\": 0.1,", "invalid JSON"},
        {"[1, 2]", "not a JSON object"},
        {R"({"type": "radio"})", "unknown type \"radio\""},
        {R"({"voices": [{}]})", "\"length\" is missing"},
        {R"({"length": "long", "voices": [{}]})", "\"length\" must be a number"},
        {R"({"length": 1000, "voices": [{}]})", "\"length\" is 1000, outside"},
        {R"({"length": 0.1})", "\"voices\" must be a non-empty array"},
        {R"({"length": 0.1, "loop": "yes", "voices": [{}]})", "\"loop\" must be true or false"},
        {R"({"length": 0.1, "voices": [{}, {"wave": "sqare"}]})", "voice 2: unknown wave \"sqare\""},
        {R"({"length": 0.1, "voices": [{"freq": -5}]})", "voice 1: \"freq\" is -5, outside"},
        {R"({"length": 0.1, "voices": [{"freq": true}]})", "\"freq\" must be a number"},
        {R"({"length": 0.1, "voices": [{"env": {"sustain": 2}}]})", "\"sustain\" is 2"},
        {R"({"length": 0.1, "voices": [{"env": 3}]})", "\"env\" must be an object"},
        {R"({"length": 0.1, "voices": [{"filter": {"type": "comb"}}]})", "unknown filter type \"comb\""},
        {R"({"length": 0.1, "voices": [{"start": 0.2}]})", "starts at or after the end"},
        {R"({"length": 0.1, "voices": [{"unison": 50}]})", "\"unison\" is 50"},
        {R"({"length": 0.1, "voices": [3]})", "voice 1: must be an object"},
        // Misspelt fields would otherwise be ignored without a word.
        {R"({"length": 0.1, "voices": [{"frq": 440}]})", "voice 1: unknown field \"frq\""},
        {R"({"length": 0.1, "voices": [{"env": {"atack": 0.1}}]})", "unknown field \"atack\""},
        {R"({"lenght": 0.1, "voices": [{}]})", "unknown field \"lenght\""},
        {R"({"length": 0.1, "echo": {"delay_steps": 3}, "voices": [{}]})", "\"delay_steps\" needs a music preset"},
        {R"({"type": "music", "instruments": {"p": {"start": 1}}, "tracks": [{"instrument": "p", "steps": "C4"}]})",
         "not to an instrument"},
        {R"({"type": "music", "instruments": {"p": {}}, "tracks": [{"instrument": "p", "step": "C4"}]})",
         "track 1: unknown field \"step\""},
        {R"({"type": "music", "tracks": []})", "\"tracks\" must be a non-empty array"},
        {R"({"type": "music", "tracks": [{"instrument": "x", "steps": "C4"}]})", "unknown instrument \"x\""},
        {R"({"type": "music", "instruments": {"p": {}}, "tracks": [{"instrument": "p", "steps": "C4 H4"}]})",
         "track 1: \"H4\" is not a note"},
        {R"({"type": "music", "bars": 1, "instruments": {"p": {}},
             "tracks": [{"instrument": "p", "steps": ". . . . . . . . . . . . . . . . C4"}]})",
         "more than the loop's 16"},
        {R"({"type": "music", "instruments": {"p": {}}, "tracks": [{"instrument": "p", "steps": "x"}]})",
         "has no \"freq\" for a hit"},
        {R"({"type": "music", "instruments": {"p": {"wave": 1}}, "tracks": [{"instrument": "p", "steps": "C4"}]})",
         "instrument \"p\": \"wave\" must be a text"},
        {R"({"type": "music", "bpm": 5, "tracks": []})", "\"bpm\" is 5"},
        {R"({"type": "music", "instruments": {"p": {}}, "tracks": [{"instrument": "p", "steps": [1]}]})",
         "\"steps\" must hold texts"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a message left from the case before cannot satisfy this one.
        SynthPreset preset;
        std::string error;
        EXPECT_FALSE(Synth::parse_text(c.text, preset, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << "\n  gave: " << error;
    }
}

// A packaged data folder of the test's own, for the loader.
class AudioLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before set_res_root() below replaces it, or TearDown would have nothing to go back
        // to.
        _previous_root = FileAccess::get_res_root();
        // The process id keeps test programs running side by side out of each other's folder.
        // Tests within one process reuse the path, which TearDown removes after each.
        _root = std::filesystem::temp_directory_path() / ("quelmor-audio-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_root / "assets" / "Audio");
        FileAccess::set_res_root(_root.string());
        // The cache is kept by name, so a stream loaded from the former root could otherwise
        // answer for a file written here.
        AudioLoader::clear_cache();
    }
    // The cache is emptied as well as the root put back, so that no later test is given a stream
    // from this folder. With an error_code, remove_all reports a failed removal there and does not
    // throw a filesystem error.
    void TearDown() override {
        FileAccess::set_res_root(_previous_root);
        AudioLoader::clear_cache();
        std::error_code ec;
        std::filesystem::remove_all(_root, ec);
    }
    // An ASSERT in a helper leaves only the helper: after a failed write the test is marked as
    // failed, but its body runs on. Binary mode keeps the WAV bytes as they are on every platform.
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream out(_root / "assets" / "Audio" / name, std::ios::binary);
        out << bytes;
        ASSERT_TRUE(out.good());
    }
    // 16-bit PCM WAV of `frames` frames.
    static std::string wav(int rate, int channels, int frames) {
        std::string out;
        // WAV numbers are little-endian. Shifting the lowest byte out first gives that on any
        // host: 22050, or 0x5622, becomes 22 56 00 00.
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
        };
        auto u16 = [&](uint16_t v) {
            out.push_back(char(v & 0xFF));
            out.push_back(char(v >> 8));
        };
        const uint32_t data = uint32_t(frames * channels * 2);
        out += "RIFF";
        // The RIFF size counts what follows its own field: 4 bytes for "WAVE", 24 for the format
        // chunk, 8 for the data header, then the samples. 11025 stereo frames are 44100 bytes of
        // samples, so 44136 is written.
        u32(36 + data);
        out += "WAVEfmt ";
        u32(16);
        // Format 1 is plain PCM. The fields after it have a fixed order: channels, frames per
        // second, bytes per second, bytes per frame, bits per sample.
        u16(1);
        u16(uint16_t(channels));
        u32(uint32_t(rate));
        u32(uint32_t(rate * channels * 2));
        u16(uint16_t(channels * 2));
        u16(16);
        out += "data";
        u32(data);
        // In a stereo file each left sample is 16000 and each right one -8000, so swapped
        // channels, or a mix of both at 4000, would show.
        for (int i = 0; i < frames * channels; ++i) u16(uint16_t(int16_t(i % 2 ? -8000 : 16000)));
        return out;
    }
    // Mono and 0.25 s long, unlike the stereo 0.5 s recording, so channels and length tell which
    // file was loaded.
    static constexpr const char* PRESET = R"({"length": 0.25, "voices": [{"wave": "sine", "freq": 440}]})";

    std::string _previous_root;
    std::filesystem::path _root;
};

TEST_F(AudioLoaderTest, ARecordingWinsOverThePresetOfTheSameName) {
    write("叮.json", PRESET);
    Ref<AudioStream> preset = AudioLoader::load_named("叮");
    ASSERT_TRUE(preset);
    EXPECT_NEAR(preset->get_length(), 0.25, 1e-6);
    // The path is the name that was asked for, without the extension of the file that answered.
    EXPECT_EQ(preset->get_path(), "res://assets/Audio/叮");
    EXPECT_EQ(AudioLoader::load_named("叮"), preset); // cached

    write("叮.wav", wav(22050, 2, 11025));
    // Needed for the new recording to be noticed: the name would otherwise still answer with the
    // cached preset.
    AudioLoader::clear_cache();
    Ref<AudioStream> rec = AudioLoader::load_named("叮");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->get_channels(), 2);
    EXPECT_EQ(rec->get_mix_rate(), 22050);
    EXPECT_NEAR(rec->get_length(), 0.5, 1e-6);
    // Samples, not frames: 11025 frames of two channels. That this equals the sample rate is
    // chance.
    ASSERT_EQ(rec->get_data().size(), 22050u);
    EXPECT_EQ(rec->get_data()[0], 16000); // a 16-bit recording keeps its samples exactly
    EXPECT_EQ(rec->get_data()[1], -8000);
    // An explicit extension picks that file.
    Ref<AudioStream> json = AudioLoader::load("res://assets/Audio/叮.json");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->get_channels(), 1);
}

// With a sound device, music is rendered by its first play, never by its loading: a game loads every
// track at start and plays one or two. The play hands the render to a worker thread and answers at
// once; the music sounds once its samples are there.
TEST_F(AudioLoaderTest, WithADeviceMusicRendersWhenFirstPlayedNotWhenLoaded) {
    AudioServer& server = AudioServer::get_singleton();
    if (!server.open_device()) GTEST_SKIP() << "no audio device, not even the dummy one";
    write("长曲.json", R"({"length": 6.0, "voices": [{"wave": "saw", "freq": 110}]})");
    Ref<AudioStream> music = AudioLoader::load_named("长曲");
    ASSERT_TRUE(music);
    // Guards the test's own premise: should the limit grow past 6 s, this preset would no longer
    // count as a long one.
    EXPECT_GT(music->get_length(), AudioStream::LONG_PRESET_SEC);
    EXPECT_FALSE(music->is_rendered());
    EXPECT_FALSE(music->is_rendering_in_background()) << "loading alone renders nothing";
    const auto id = server.start_voice(music, 0.0, 1.0, 1.0, 0.0, "Master");
    EXPECT_TRUE(server.is_voice_playing(id));
    EXPECT_FALSE(music->is_rendered()) << "the play left the render to a worker thread";
    // The order of the next steps matters. get_data() waits until the samples are there, the voice
    // call then picks them up, and only after that can mix() be expected to give sound.
    EXPECT_EQ(music->get_data().size(), music->get_frame_count()); // the worker's samples, once done
    EXPECT_TRUE(server.is_voice_playing(id));                      // a voice call takes them up
    // Two floats, left and right, for each of the 512 frames.
    std::vector<float> out(2 * 512);
    server.mix(out.data(), 512);
    float peak = 0.0f;
    for (float v : out) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.01f);
    // The server outlives the test, so the voice and the device must not be left running for the
    // tests after it.
    server.stop_voice(id);
    server.close_device();
}

TEST_F(AudioLoaderTest, BrokenFilesWarnWithThePathAndTheReason) {
    write("坏.json", "{\"length\": 0.2, \"voices\": [{\"wave\": \"sqare\"}]}");
    {
        // Each block captures its own log, so its counts and texts cover only the loads made
        // inside it.
        LogCapture log;
        EXPECT_FALSE(AudioLoader::load_named("坏"));
        EXPECT_TRUE(log.contains(LogLevel::WARNING, "AudioLoader: res://assets/Audio/坏"));
        EXPECT_TRUE(log.contains("unknown wave \"sqare\""));
    }
    {
        LogCapture log;
        EXPECT_FALSE(AudioLoader::load_named("无"));
        EXPECT_TRUE(log.contains("no recording or preset"));
    }
    {
        LogCapture log;
        std::string why;
        EXPECT_FALSE(AudioLoader::load_named("../../secret", &why));
        EXPECT_FALSE(why.empty());
        EXPECT_FALSE(AudioLoader::load("user://sound", &why));
        EXPECT_EQ(log.count(LogLevel::WARNING), 2);
    }
    // A sound that failed is asked for again, its warning said once; once its file is there it loads.
    {
        LogCapture log;
        std::string why;
        EXPECT_FALSE(AudioLoader::load_named("迟", &why));
        EXPECT_FALSE(AudioLoader::load_named("迟", &why));
        EXPECT_FALSE(why.empty()) << "the caller is told every time";
        EXPECT_EQ(log.count(LogLevel::WARNING), 1);
        // The cache is deliberately not cleared here: a failure must not be kept as the answer for
        // its name.
        write("迟.json", PRESET);
        Ref<AudioStream> late = AudioLoader::load_named("迟");
        ASSERT_TRUE(late);
        EXPECT_EQ(AudioLoader::load_named("迟"), late);
    }
    // A damaged recording falls back to the preset, and says so.
    write("叮.wav", "RIFF garbage");
    write("叮.json", PRESET);
    LogCapture log;
    Ref<AudioStream> s = AudioLoader::load_named("叮");
    ASSERT_TRUE(s);
    // One channel shows that the preset answered. The log must still name the recording, since the
    // load itself succeeds.
    EXPECT_EQ(s->get_channels(), 1);
    EXPECT_TRUE(log.contains("叮.wav"));
}

} // namespace
