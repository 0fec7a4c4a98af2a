/*
 * Fills a table of SDL_mixer function pointers by looking up each symbol by name, so callers reach
 * the library through the table and each name must match its field's type.
 */
#include "engine/audio/mixer_library.hpp"

#include "engine/core/shared_library.hpp"

const MixerLibrary* MixerLibrary::get(std::string* why) {
    return load_library_once<MixerLibrary>(
        "libSDL2_mixer-2.0.so.0",
        [](LibraryLoad& lib, MixerLibrary& m) {
            lib.find("Mix_OpenAudioDevice", m.open_audio_device);
            lib.find("Mix_QuerySpec", m.query_spec);
            lib.find("Mix_HookMusic", m.hook_music);
            lib.find("Mix_CloseAudio", m.close_audio);
            lib.find("Mix_LoadWAV_RW", m.load_wav_rw);
            lib.find("Mix_FreeChunk", m.free_chunk);
        },
        why);
}
