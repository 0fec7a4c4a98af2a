#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/audio/audio_loader.hpp"
#include "engine/audio/audio_stream.hpp"
#include "engine/audio/synth.hpp"
#include "engine/core/files.hpp"

// Sounds are held as 16-bit PCM: a rendered sound must stay what the synthesiser made to within one
// 16-bit step, and take half the bytes float samples would.

TEST(AudioPcm16, ARenderedPresetStaysWithinOneStepOfItsFloatRender) {
    // Game sounds: two one-shots and the menu's looping music (its echo folds back onto its start).
    for (const char* name : {"击中", "开箱子", "主菜单bgm"}) {
        SCOPED_TRACE(name);
        AudioLoader::clear_cache();
        SynthPreset preset;
        Ref<AudioStream> stream = AudioLoader::load_named(name);
        ASSERT_TRUE(stream);
        std::string error;
        std::string text;
        ASSERT_TRUE(FileAccess::read_text(std::string("res://assets/Audio/") + name + ".json", text, &error)) << error;
        ASSERT_TRUE(Synth::parse_text(text, preset, error)) << error;
        const std::vector<float> exact = Synth::render(preset);
        const std::vector<int16_t>& held = stream->get_data();
        ASSERT_EQ(held.size(), exact.size());
        double worst = 0.0;
        for (size_t i = 0; i < exact.size(); ++i)
            worst = std::max(worst, std::abs(double(held[i]) * AudioStream::PCM16_STEP - double(exact[i])));
        EXPECT_LE(worst, 1.0 / 32768.0);
        EXPECT_GT(worst, 0.0) << "the samples are held at 16-bit precision, not as floats";
    }
}

TEST(AudioPcm16, ConversionRoundsToTheNearestStepAndClampsAtFullScale) {
    struct Case {
        float in;
        int16_t out;
    };
    const Case cases[] = {
        {0.0f, 0},
        {0.5f, 16384},
        {-0.5f, -16384},
        {1.4f / 32768.0f, 1},   // rounds up past half a step
        {0.6f / 32768.0f, 1},   // (not truncated to 0)
        {-1.6f / 32768.0f, -2}, // and likewise below zero
        {1.0f, 32767},          // full scale clamps to the top of the 16-bit range
        {-1.0f, -32768},
        {2.5f, 32767}, // louder than full scale clamps, never wraps
        {-3.0f, -32768},
        {NAN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(AudioStream::to_pcm16(c.in), c.out);
    }
}

TEST(AudioPcm16, AStreamTakesTwoBytesASample) {
    SynthPreset preset;
    std::string error;
    ASSERT_TRUE(Synth::parse_text(R"({"length": 0.5, "voices": [{"wave": "saw", "freq": 220}]})", preset, error))
        << error;
    Ref<AudioStream> stream = AudioStream::from_preset(preset);
    const std::vector<int16_t>& held = stream->get_data();
    const size_t float_bytes = Synth::render(preset).size() * sizeof(float);
    EXPECT_EQ(held.size() * sizeof(held[0]), float_bytes / 2);
    EXPECT_EQ(stream->get_data_bytes(), float_bytes / 2);
    EXPECT_EQ(held.capacity(), held.size()) << "no spare room kept past the samples";

    Ref<AudioStream> stereo = AudioStream::from_samples(std::vector<float>(1000, 0.25f), 22050, 2);
    EXPECT_EQ(stereo->get_frame_count(), 500u);
    EXPECT_EQ(stereo->get_data_bytes(), 2000u);
    EXPECT_EQ(stereo->get_data().size() * sizeof(stereo->get_data()[0]), 2000u);
}
