/*
 * Turns a sound path into an AudioStream and keeps it for later asks. A path without an extension
 * is tried as a recording first and as a synth preset last, and the first file that yields a
 * stream wins. WAV and Ogg bytes are decoded to raw audio and go through one shared conversion to
 * float samples, while preset text is only parsed. The cache and the record of warned paths share
 * one mutex, which is not held while files are read and decoded.
 */
#include "engine/audio/audio_loader.hpp"

#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include <SDL.h>

#include "engine/audio/audio_server.hpp"
#include "engine/audio/mixer_library.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/resource_loader.hpp"

namespace {
// Guards both cache() and reported(); hold it for every use of either.
std::mutex g_cache_mutex;
// Keyed by the path as asked for, not by the file found: "hit" and "hit.wav" in one folder get
// separate entries.
std::map<std::string, Ref<AudioStream>>& cache() {
    static std::map<std::string, Ref<AudioStream>> c;
    return c;
}
// Sounds whose failed load was said: a failed load is tried again on every ask (the caller is told each
// time), its warning given once until the sound loads.
std::set<std::string>& reported() {
    static std::set<std::string> r;
    return r;
}

bool has_extension(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

std::string extension_of(const std::string& path) {
    size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Converts raw audio of any SDL format into float samples with at most two channels.
Ref<AudioStream> convert(const SDL_AudioSpec& fmt, const uint8_t* data, uint32_t len, std::string& why) {
    // Mono stays mono and anything above two channels is mixed down to two. The rate is passed
    // unchanged on both sides, so nothing is resampled.
    const int channels = fmt.channels >= 2 ? 2 : 1;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, fmt.format, fmt.channels, fmt.freq, AUDIO_F32SYS, static_cast<Uint8>(channels),
                          fmt.freq) < 0) {
        why = std::string("unsupported sample format: ") + SDL_GetError();
        return nullptr;
    }
    // SDL converts in place, so the buffer needs room for the largest intermediate size, len *
    // len_mult, not just the input.
    std::vector<uint8_t> work(static_cast<size_t>(len) * static_cast<size_t>(cvt.len_mult));
    std::memcpy(work.data(), data, len);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(len);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        why = std::string("conversion failed: ") + SDL_GetError();
        return nullptr;
    }
    // len_cvt is set only by a conversion; input already in the target format keeps its own
    // length. For example, 1000 bytes of 16-bit mono are 500 samples, which become 2000 bytes and
    // so 500 floats.
    const size_t bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : len;
    std::vector<float> samples(bytes / sizeof(float));
    std::memcpy(samples.data(), work.data(), samples.size() * sizeof(float));
    if (samples.empty()) {
        why = "the recording holds no samples";
        return nullptr;
    }
    return AudioStream::from_samples(std::move(samples), fmt.freq, channels);
}
} // namespace

// `error` may be null here and in the other loaders; it is written only on failure.
Ref<AudioStream> AudioLoader::from_preset_text(const std::string& text, std::string* error) {
    SynthPreset preset;
    std::string why;
    if (!Synth::parse_text(text, preset, why)) {
        if (error) *error = why;
        return nullptr;
    }
    return AudioStream::from_preset(preset);
}

Ref<AudioStream> AudioLoader::decode_wav(const Bytes& bytes, std::string* error) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_AudioSpec fmt;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    // The 1 makes SDL close `rw` itself, on failure too, so it must not be closed again here.
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &fmt, &buf, &len)) {
        if (error) *error = std::string("not a readable WAV file: ") + SDL_GetError();
        return nullptr;
    }
    std::string why;
    Ref<AudioStream> s = convert(fmt, buf, len, why);
    // convert() copied the samples into its own buffer, so the decoded audio can be released
    // whether or not it succeeded.
    SDL_FreeWAV(buf);
    if (!s && error) *error = why;
    return s;
}

Ref<AudioStream> AudioLoader::decode_ogg(const Bytes& bytes, std::string* error) {
    if (!AudioServer::get_singleton().is_device_open()) {
        if (error) *error = "Ogg recordings decode only with the sound device open";
        return nullptr;
    }
    // The device is open, so the library is loaded.
    const MixerLibrary* mixer = MixerLibrary::get();
    if (!mixer) {
        if (error) *error = "Ogg recordings decode only with the sound device open";
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Chunk* chunk = rw ? mixer->load_wav_rw(rw, 1) : nullptr;
    if (!chunk) {
        if (error) *error = std::string("not a readable Ogg file: ") + Mix_GetError();
        return nullptr;
    }
    SDL_AudioSpec fmt{};
    int freq = 0, channels = 0;
    Uint16 format = 0;
    // A chunk holds bare bytes in the mixer's output format, so rate, format and channels are
    // asked of the mixer, not read from the file.
    mixer->query_spec(&freq, &format, &channels);
    fmt.freq = freq;
    fmt.format = format;
    fmt.channels = static_cast<Uint8>(channels);
    std::string why;
    Ref<AudioStream> s = convert(fmt, chunk->abuf, chunk->alen, why);
    mixer->free_chunk(chunk);
    if (!s && error) *error = why;
    return s;
}

Ref<AudioStream> AudioLoader::load(const std::string& path, std::string* error) {
    // Takes the cache mutex, which is not recursive, so it must be called with the lock released.
    // The warning is pushed after the inner block has let go of it.
    auto fail = [&](const std::string& why) -> Ref<AudioStream> {
        bool first = false;
        {
            std::lock_guard<std::mutex> lock(g_cache_mutex);
            first = reported().insert(path).second;
        }
        if (first) push_warning("AudioLoader: " + path + ": " + why);
        if (error) *error = why;
        return nullptr;
    };
    if (!ResourceLoader::is_safe_res_path(path)) return fail("not a packaged res:// path");
    {
        std::lock_guard<std::mutex> lock(g_cache_mutex);
        auto it = cache().find(path);
        if (it != cache().end()) return it->second;
    }
    std::vector<std::string> candidates;
    if (has_extension(path)) {
        candidates.push_back(path);
    } else {
        // Order is preference: a later file is read only when the earlier ones are absent or fail.
        // With the sound device closed, an .ogg fails and the .wav beside it is used.
        candidates = {path + ".ogg", path + ".wav", path + ".json"};
    }
    std::string problems;
    Ref<AudioStream> stream;
    for (const std::string& file : candidates) {
        if (!FileAccess::exists(file)) continue;
        Bytes bytes;
        std::string why;
        if (!FileAccess::read_bytes(file, bytes, &why)) {
            problems += (problems.empty() ? "" : "; ") + file + ": " + why;
            continue;
        }
        const std::string ext = extension_of(file);
        if (ext == "json") {
            stream = from_preset_text(std::string(bytes.begin(), bytes.end()), &why);
        } else if (ext == "wav") {
            stream = decode_wav(bytes, &why);
        } else if (ext == "ogg") {
            stream = decode_ogg(bytes, &why);
        } else {
            why = "unknown sound format ." + ext;
        }
        if (stream) break;
        problems += (problems.empty() ? "" : "; ") + file.substr(file.rfind('/') + 1) + ": " + why;
    }
    if (!stream) return fail(problems.empty() ? "no recording or preset of that name" : problems);
    // Reached when an earlier candidate failed but a later one loaded. That stream is cached, so
    // the failed file is not tried again for this path until clear_cache().
    if (!problems.empty()) push_warning("AudioLoader: " + path + ": " + problems + " (using the next file)");
    stream->set_path(path);
    // Nothing renders here: long presets (the music) render on a worker thread when first played (see
    // AudioServer::start_voice), short effects on first use in a few milliseconds. A track loaded but
    // never played costs no samples.
    std::lock_guard<std::mutex> lock(g_cache_mutex);
    cache()[path] = stream;
    reported().erase(path);
    return stream;
}

Ref<AudioStream> AudioLoader::load_named(const std::string& name, std::string* error) {
    // The name is appended directly to AUDIO_DIR and may omit its extension, as in load().
    return load(std::string(AUDIO_DIR) + name, error);
}

void AudioLoader::clear_cache() {
    std::lock_guard<std::mutex> lock(g_cache_mutex);
    cache().clear();
    // Forgetting the reported paths too lets a sound that still fails warn once more.
    reported().clear();
}
