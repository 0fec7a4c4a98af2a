#pragma once
// Loads sounds by the game's names. "res://assets/Audio/按钮" plays a recording of that name when one
// ships (.ogg, then .wav) and otherwise the synthesiser preset "按钮.json". Loads are cached by path;
// callers that change a stream (a looping copy) duplicate() it first.

#include <string>

#include "engine/audio/audio_stream.hpp"
#include "engine/core/crypto.hpp"

class AudioLoader {
public:
    static constexpr const char* AUDIO_DIR = "res://assets/Audio/";

    // nullptr with a warning (and the reason in `error`) when nothing loads.
    static Ref<AudioStream> load(const std::string& path, std::string* error = nullptr);
    // load(AUDIO_DIR + name).
    static Ref<AudioStream> load_named(const std::string& name, std::string* error = nullptr);

    // The single steps, for tests and tools.
    static Ref<AudioStream> from_preset_text(const std::string& text, std::string* error = nullptr);
    static Ref<AudioStream> decode_wav(const Bytes& bytes, std::string* error = nullptr);
    // Ogg Vorbis decodes through SDL_mixer, which needs the sound device open.
    static Ref<AudioStream> decode_ogg(const Bytes& bytes, std::string* error = nullptr);

    static void clear_cache();
};
