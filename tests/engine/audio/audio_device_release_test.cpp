// The end of a windowed run: the sound device is let go without being closed (closing it waits for its
// last buffers). From then on the server is on the null backend, as if no device had been opened: sounds
// follow the engine clock, nothing the device thread could reach is used, and closing is a no-op.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "engine/audio/audio_server.hpp"
#include "engine/audio/mixer_library.hpp"
#include "engine/core/time.hpp"

namespace {

TEST(AudioDeviceRelease, ARunsEndLeavesTheServerOnTheNullBackendAndTheDeviceToTheProcess) {
    AudioServer& server = AudioServer::get_singleton();
    server.stop_all_voices();
    if (!server.open_device()) GTEST_SKIP() << "no audio device, not even the dummy one";
    ASSERT_EQ(server.get_backend_name(), "SDL_mixer");
    Ref<AudioStream> tone = AudioStream::from_samples(std::vector<float>(44100, 0.5f));
    const auto id = server.start_voice(tone, 0.0, 1.0, 1.0, 0.0, "Master");
    ASSERT_NE(id, 0u);

    server.release_device_at_exit();
    EXPECT_FALSE(server.is_device_open());
    EXPECT_EQ(server.get_backend_name(), "null");
    EXPECT_EQ(server.get_mix_rate(), AudioServer::DEFAULT_MIX_RATE);
    // The device is still SDL's: its subsystem stays up for the process's end to take away.
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    // The voice now runs on the engine clock, as without a device.
    const double before = server.get_voice_position(id);
    Time::advance_virtual_usec(250000);
    EXPECT_NEAR(server.get_voice_position(id) - before, 0.25, 1e-3);
    server.release_device_at_exit(); // a second call, and a close, have nothing left to do
    server.close_device();
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    server.stop_all_voices();

    // A test process goes on: close the device the server let go, so later tests open a fresh one.
    const MixerLibrary* mixer = MixerLibrary::get();
    ASSERT_NE(mixer, nullptr);
    mixer->close_audio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    EXPECT_TRUE(server.open_device());
    server.close_device();
}

} // namespace
