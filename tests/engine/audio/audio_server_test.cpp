/*
 * Checks the audio server's decibel conversion, its bus chain and its voices. Voices are moved in
 * two ways: advance pushes the virtual clock, which the null backend follows, and mix pulls
 * samples into a buffer, where the gains can be read. The server is one singleton for the whole
 * process, so the fixture resets voices, buses and listener on both sides of each test. It leaves
 * the device alone, so a test that opens one has to close it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/audio_server.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"

namespace {

class AudioServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server().stop_all_voices();
        server().reset_buses();
        server().clear_listener();
    }
    void TearDown() override { SetUp(); }
    static AudioServer& server() { return AudioServer::get_singleton(); }
    // A constant-level stream: what the mixer outputs is then the gain it applied.
    static Ref<AudioStream> constant(float level, double seconds, bool loop = false) {
        // The 44100 samples for each second match the rate the stream is given by default, so
        // seconds here are seconds of playback at pitch 1.
        auto s = AudioStream::from_samples(std::vector<float>(static_cast<size_t>(seconds * 44100), level));
        s->set_loop(loop);
        return s;
    }
    // No real time passes: advance(0.25) adds 250000 microseconds to the engine clock, and the
    // next query of a voice sees them.
    static void advance(double seconds) { Time::advance_virtual_usec(static_cast<uint64_t>(seconds * 1e6)); }
};

TEST_F(AudioServerTest, DecibelsFromLinearLevels) {
    struct Case {
        double linear;
        double db;
    };
    // The conversion is 20 * log10(linear) with a floor of -80. 0.00011 lies just above the floor,
    // 0.0001 is on it, and zero and negative levels, which have no logarithm, are held there too.
    const Case cases[] = {{1.0, 0.0},      {0.5, -6.0206},   {0.1, -20.0}, {2.0, 6.0206}, {0.00011, -79.1721},
                          {0.0001, -80.0}, {0.00005, -80.0}, {0.0, -80.0}, {-1.0, -80.0}};
    for (const Case& c : cases) EXPECT_NEAR(AudioServer::linear_to_db(c.linear), c.db, 1e-3) << c.linear;
    // The bare formula would give 0.0001 here, but the floor stands for full silence and comes
    // back as exactly 0.
    EXPECT_EQ(AudioServer::db_to_linear(-80.0), 0.0);
    EXPECT_EQ(AudioServer::db_to_linear(-120.0), 0.0);
    EXPECT_NEAR(AudioServer::db_to_linear(-6.0206), 0.5, 1e-4);
    EXPECT_NEAR(AudioServer::db_to_linear(AudioServer::linear_to_db(0.37)), 0.37, 1e-9);
}

TEST_F(AudioServerTest, StartsWithMasterMusicAndSfxChainedIntoMaster) {
    ASSERT_EQ(server().get_bus_count(), 3);
    EXPECT_EQ(server().get_bus_name(0), "Master");
    EXPECT_EQ(server().get_bus_index("Music"), 1);
    EXPECT_EQ(server().get_bus_index("SFX"), 2);
    EXPECT_EQ(server().get_bus_index("Voice"), -1);
    EXPECT_EQ(server().get_bus_send(1), "Master");
    EXPECT_EQ(server().get_bus_send(2), "Master");
    EXPECT_EQ(server().get_backend_name(), "null");
}

TEST_F(AudioServerTest, EffectiveGainMultipliesTheChainAndMuteSilencesIt) {
    // SFX feeds Master, so its effective gain is 0.5 * 0.5 = 0.25. Music keeps its own level of 1
    // and gets only Master's 0.5.
    server().set_bus_volume_db(0, AudioServer::linear_to_db(0.5));
    server().set_bus_volume_db(2, AudioServer::linear_to_db(0.5));
    EXPECT_NEAR(server().get_bus_effective_gain(2), 0.25, 1e-9);
    EXPECT_NEAR(server().get_bus_effective_gain(1), 0.5, 1e-9);

    server().set_bus_mute(2, true);
    EXPECT_TRUE(server().is_bus_mute(2));
    EXPECT_EQ(server().get_bus_effective_gain(2), 0.0);
    EXPECT_NEAR(server().get_bus_effective_gain(1), 0.5, 1e-9); // the sibling is untouched
    server().set_bus_mute(0, true);
    EXPECT_EQ(server().get_bus_effective_gain(1), 0.0); // Master mutes everything
    server().set_bus_mute(0, false);
    server().set_bus_mute(2, false);
    EXPECT_NEAR(server().get_bus_effective_gain(2), 0.25, 1e-9); // the volumes survive a mute

    // A bus at the floor is as silent as a muted one: exactly 0, not a very small gain.
    server().set_bus_volume_db(1, -80.0);
    EXPECT_EQ(server().get_bus_effective_gain(1), 0.0);
}

TEST_F(AudioServerTest, RunTimeBusesAddRenameSendAndRemove) {
    // New buses go to the end by default, after the three standard ones, and a name already taken
    // gets a number.
    int a = server().add_bus();
    int b = server().add_bus();
    EXPECT_EQ(a, 3);
    EXPECT_EQ(server().get_bus_name(a), "New Bus");
    EXPECT_EQ(server().get_bus_name(b), "New Bus 2");
    EXPECT_TRUE(server().set_bus_name(a, "Ambience"));
    EXPECT_TRUE(server().set_bus_name(b, "Wind"));
    EXPECT_TRUE(server().set_bus_send(b, "Ambience"));
    // -6.0206 dB is half the level. b plays through a into Master, so its gain is 0.5 * 0.5 * 1 =
    // 0.25.
    server().set_bus_volume_db(a, -6.0206);
    server().set_bus_volume_db(b, -6.0206);
    EXPECT_NEAR(server().get_bus_effective_gain(b), 0.25, 1e-4);
    // Renaming keeps the buses that send to it.
    EXPECT_TRUE(server().set_bus_name(a, "Outdoors"));
    EXPECT_EQ(server().get_bus_send(b), "Outdoors");
    EXPECT_NEAR(server().get_bus_effective_gain(b), 0.25, 1e-4);
    // Removing a bus makes what sent to it feed Master.
    EXPECT_TRUE(server().remove_bus(a));
    // The bus is looked up by name because removing one before it can shift its index. With a gone
    // from the chain only its own 0.5 remains.
    EXPECT_NEAR(server().get_bus_effective_gain(server().get_bus_index("Wind")), 0.5, 1e-4);
    // Position 0 is asked for and 1 is given, as Master has to stay the first bus.
    EXPECT_EQ(server().add_bus(0), 1); // never before Master
    EXPECT_EQ(server().get_bus_name(0), "Master");
}

TEST_F(AudioServerTest, BadBusEditsAreRefusedWithAWarning) {
    LogCapture log;
    // Six edits, each refused for its own reason: Master cannot be removed or renamed, a name may
    // be neither taken nor empty, the index must exist, and a bus cannot send to itself. Each has
    // to log exactly one warning for the count below.
    EXPECT_FALSE(server().remove_bus(0));
    EXPECT_FALSE(server().set_bus_name(0, "Main"));
    EXPECT_FALSE(server().set_bus_name(1, "SFX"));
    EXPECT_FALSE(server().set_bus_name(1, ""));
    EXPECT_FALSE(server().remove_bus(9));
    EXPECT_FALSE(server().set_bus_send(1, "Music"));
    EXPECT_EQ(log.count(LogLevel::WARNING), 6);
    EXPECT_TRUE(log.contains("AudioServer: "));
    EXPECT_EQ(server().get_bus_name(1), "Music");
    // A loop of sends never reaches the speakers.
    int a = server().add_bus();
    int b = server().add_bus();
    server().set_bus_send(a, server().get_bus_name(b));
    server().set_bus_send(b, server().get_bus_name(a));
    // The query must come back with 0 instead of following the two buses round forever.
    EXPECT_EQ(server().get_bus_effective_gain(a), 0.0);
}

TEST_F(AudioServerTest, NullBackendMovesVoicesAlongTheClock) {
    auto id = server().start_voice(constant(0.5f, 1.0), 0.0, 1.0, 1.0, 0.0, "SFX");
    ASSERT_NE(id, 0u);
    advance(0.25);
    EXPECT_NEAR(server().get_voice_position(id), 0.25, 1e-3);
    server().set_voice_pitch(id, 2.0);
    // A quarter second at pitch 2 moves the voice 0.5 s through its samples, from 0.25 to 0.75.
    advance(0.25);
    EXPECT_NEAR(server().get_voice_position(id), 0.75, 1e-3);
    server().set_voice_paused(id, true);
    advance(1.0);
    // A paused voice still counts as playing; it only stops moving.
    EXPECT_TRUE(server().is_voice_playing(id));
    EXPECT_NEAR(server().get_voice_position(id), 0.75, 1e-3);
    server().set_voice_paused(id, false);
    // 0.2 s at pitch 2 covers 0.4 s, more than the 0.25 s left, so the one-shot ends.
    advance(0.2);
    EXPECT_FALSE(server().is_voice_playing(id));
    EXPECT_EQ(server().get_playing_voice_count(), 0);

    auto loop = server().start_voice(constant(0.5f, 1.0, true), 0.5, 1.0, 1.0, 0.0, "SFX");
    // Starting at 0.5 the loop reaches 3.25, which wraps to 0.25 after three rounds.
    advance(2.75);
    EXPECT_TRUE(server().is_voice_playing(loop));
    EXPECT_NEAR(server().get_voice_position(loop), 0.25, 1e-3);
    // Starting past the end of a one-shot is over at once.
    EXPECT_FALSE(server().is_voice_playing(server().start_voice(constant(0.5f, 1.0), 3.0, 1.0, 1.0, 0.0, "SFX")));
    // An id of 0 means that no voice was started, which is why the tests compare against it.
    EXPECT_EQ(server().start_voice(nullptr, 0.0, 1.0, 1.0, 0.0, "SFX"), 0u);
}

TEST_F(AudioServerTest, WithoutADeviceAPresetIsTimedWithoutRendering) {
    SynthPreset preset;
    std::string error;
    ASSERT_TRUE(Synth::parse_text(R"({"length": 0.5, "voices": [{"wave": "noise"}]})", preset, error)) << error;
    Ref<AudioStream> stream = AudioStream::from_preset(preset);
    auto id = server().start_voice(stream, 0.0, 1.0, 1.0, 0.0, "SFX");
    advance(0.3);
    EXPECT_TRUE(server().is_voice_playing(id));
    EXPECT_NEAR(server().get_voice_position(id), 0.3, 1e-3);
    advance(0.3);
    EXPECT_FALSE(server().is_voice_playing(id));
    // The voice ended on time after 0.6 s of a 0.5 s preset although its samples were never made:
    // the length alone is enough for the null backend.
    EXPECT_FALSE(stream->is_rendered());
}

// With a device, music still rendering on its worker thread starts at once, silent and waiting at its
// start, and sounds once its samples are there.
TEST_F(AudioServerTest, WithADeviceMusicStillRenderingStartsSilentAndSoundsOnceReady) {
    if (!server().open_device()) GTEST_SKIP() << "no audio device, not even the dummy one";
    SynthPreset preset;
    std::string error;
    ASSERT_TRUE(Synth::parse_text(R"({"length": 3.0, "voices": [{"wave": "saw", "freq": 110}]})", preset, error))
        << error;
    Ref<AudioStream> music = AudioStream::from_preset(preset);
    music->render_in_background();
    const auto id = server().start_voice(music, 0.0, 1.0, 1.0, 0.0, "Master");
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(server().is_voice_playing(id));
    // get_data waits for the worker, so the mix below cannot run before the samples exist. The
    // voice was started earlier and must pick them up without being started again.
    music->get_data(); // the render is done once this answers
    EXPECT_TRUE(server().is_voice_playing(id));
    std::vector<float> out(2 * 512);
    server().mix(out.data(), 512);
    float peak = 0.0f;
    for (float v : out) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.01f);
    server().stop_voice(id);
    // The fixture does not close the device, and other tests here expect the null backend.
    server().close_device();
}

TEST_F(AudioServerTest, MixAppliesVoiceGainBusesAndPan) {
    std::vector<float> out(2 * 256);
    // The third argument is the voice's gain, so a level of 0.5 comes out as 0.25 on both sides.
    // Frame 100 has its left sample at 200 and its right one at 201.
    auto id = server().start_voice(constant(0.5f, 1.0), 0.0, 0.5, 1.0, 0.0, "SFX");
    server().mix(out.data(), 256);
    EXPECT_NEAR(out[2 * 100], 0.25f, 1e-5);
    EXPECT_NEAR(out[2 * 100 + 1], 0.25f, 1e-5);

    // Halving the bus takes the output from 0.25 to 0.125.
    server().set_bus_volume_db(server().get_bus_index("SFX"), AudioServer::linear_to_db(0.5));
    server().mix(out.data(), 256);
    server().mix(out.data(), 256); // the first block ramps to the new level
    EXPECT_NEAR(out[2 * 100], 0.125f, 1e-5);

    // Full right pan empties the left side and leaves the right at its centred level; it is not
    // made louder.
    server().set_voice_pan(id, 1.0);
    server().mix(out.data(), 256);
    server().mix(out.data(), 256);
    EXPECT_NEAR(out[2 * 100], 0.0f, 1e-5);
    EXPECT_NEAR(out[2 * 100 + 1], 0.125f, 1e-5);

    server().set_bus_mute(server().get_bus_index("SFX"), true);
    server().mix(out.data(), 256);
    // The first block still fades down from the old level; only the second has to be zero
    // throughout.
    server().mix(out.data(), 256);
    for (float s : out) EXPECT_EQ(s, 0.0f);

    // An unknown bus plays through Master.
    server().stop_all_voices();
    server().start_voice(constant(0.5f, 1.0), 0.0, 1.0, 1.0, 0.0, "Nowhere");
    server().mix(out.data(), 256);
    // Index 10 is the left sample of frame 5. A new voice is at its full level from the start,
    // with no ramp to wait for, so one block is enough.
    EXPECT_NEAR(out[10], 0.5f, 1e-5);
}

TEST_F(AudioServerTest, MixEndsOneShotsAndWrapsLoopsWithoutAGap) {
    // 100 frames of a rising ramp: a loop must read on from the last frame into the first.
    std::vector<float> ramp(100);
    // Frame i holds i / 100, so an output value tells which source frame was played.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 100.0f;
    auto once = AudioStream::from_samples(ramp);
    auto loop = AudioStream::from_samples(ramp);
    loop->set_loop(true);
    std::vector<float> out(2 * 250);
    auto a = server().start_voice(once, 0.0, 1.0, 1.0, 0.0, "Master");
    // The block asks for 250 frames and the stream has 100: frame 99 is the last to sound, the
    // rest is silence, and the voice is over within this one call.
    server().mix(out.data(), 250);
    EXPECT_NEAR(out[2 * 99], 0.99f, 1e-5);
    EXPECT_EQ(out[2 * 100], 0.0f);
    EXPECT_FALSE(server().is_voice_playing(a));

    server().start_voice(loop, 0.0, 1.0, 1.0, 0.0, "Master");
    server().mix(out.data(), 250);
    // Output frame 100 is source frame 0 again. Frames 149 and 249 both read source frame 49, so
    // the second wrap lost or repeated nothing.
    EXPECT_NEAR(out[2 * 100], 0.0f, 1e-5);
    EXPECT_NEAR(out[2 * 149], 0.49f, 1e-5);
    EXPECT_NEAR(out[2 * 249], 0.49f, 1e-5);
    // Only the loop is left, as the one-shot ended in the mix before.
    EXPECT_EQ(server().get_playing_voice_count(), 1);
}

} // namespace
