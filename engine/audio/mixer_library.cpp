#include "engine/audio/mixer_library.hpp"

#include <dlfcn.h>

#include <mutex>

namespace {

constexpr const char* LIBRARY_FILE = "libSDL2_mixer-2.0.so.0";

struct Loaded {
    MixerLibrary library;
    bool ok = false;
    std::string why;
};

template <class Fn>
bool find(void* handle, const char* name, Fn& out, std::string& why) {
    out = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!out && why.empty()) why = std::string(LIBRARY_FILE) + " has no " + name;
    return out != nullptr;
}

Loaded open_library() {
    Loaded l;
    // The library stays loaded to the end of the process (its device thread may still be winding down
    // while static objects go).
    void* handle = dlopen(LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        l.why = std::string("cannot load ") + LIBRARY_FILE + (e ? std::string(": ") + e : std::string());
        return l;
    }
    MixerLibrary& m = l.library;
    bool ok = find(handle, "Mix_OpenAudioDevice", m.open_audio_device, l.why);
    ok = find(handle, "Mix_QuerySpec", m.query_spec, l.why) && ok;
    ok = find(handle, "Mix_HookMusic", m.hook_music, l.why) && ok;
    ok = find(handle, "Mix_CloseAudio", m.close_audio, l.why) && ok;
    ok = find(handle, "Mix_LoadWAV_RW", m.load_wav_rw, l.why) && ok;
    ok = find(handle, "Mix_FreeChunk", m.free_chunk, l.why) && ok;
    l.ok = ok;
    return l;
}

} // namespace

const MixerLibrary* MixerLibrary::get(std::string* why) {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = open_library(); });
    if (!loaded.ok) {
        if (why) *why = loaded.why;
        return nullptr;
    }
    return &loaded.library;
}
