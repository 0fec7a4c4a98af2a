#pragma once
// SDL_mixer, loaded the first time a sound device opens. A run that never opens one (headless runs,
// screenshots, the tests) does not load it, nor the codec and sound-server libraries it brings along,
// which is a good part of the game's start-up.

#include <string>

#include <SDL_mixer.h>

struct MixerLibrary {
    decltype(&Mix_OpenAudioDevice) open_audio_device = nullptr;
    decltype(&Mix_QuerySpec) query_spec = nullptr;
    decltype(&Mix_HookMusic) hook_music = nullptr;
    decltype(&Mix_CloseAudio) close_audio = nullptr;
    decltype(&Mix_LoadWAV_RW) load_wav_rw = nullptr;
    decltype(&Mix_FreeChunk) free_chunk = nullptr;

    // The library with every function found, loaded on the first call; null when it cannot be loaded
    // (then `why` tells why, on every call).
    static const MixerLibrary* get(std::string* why = nullptr);
};
