#include "engine/render/image_library.hpp"

#include <dlfcn.h>

#include <mutex>

namespace {

constexpr const char* LIBRARY_FILE = "libSDL2_image-2.0.so.0";

struct Loaded {
    ImageLibrary library;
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
    // Loaded for the rest of the process: surfaces it made may outlive any one caller.
    void* handle = dlopen(LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        l.why = std::string("cannot load ") + LIBRARY_FILE + (e ? std::string(": ") + e : std::string());
        return l;
    }
    ImageLibrary& m = l.library;
    bool ok = find(handle, "IMG_Load", m.load, l.why);
    ok = find(handle, "IMG_SavePNG", m.save_png, l.why) && ok;
    ok = find(handle, "IMG_LoadSizedSVG_RW", m.load_sized_svg_rw, l.why) && ok;
    l.ok = ok;
    return l;
}

} // namespace

const ImageLibrary* ImageLibrary::get(std::string* why) {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = open_library(); });
    if (!loaded.ok) {
        if (why) *why = loaded.why;
        return nullptr;
    }
    return &loaded.library;
}
