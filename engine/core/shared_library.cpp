/*
 * Opens a library with dlopen and looks up its symbols, keeping the outcome in `ok` and the first
 * failure in `why`.
 */
#include "engine/core/shared_library.hpp"

#include <dlfcn.h>

LibraryLoad::LibraryLoad(const char* file) : _file(file) {
    // RTLD_NOW makes unresolved functions fail here instead of at their first call.
    _handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (_handle == nullptr) {
        const char* e = dlerror();
        why = std::string("cannot load ") + file + (e ? std::string(": ") + e : std::string());
        return;
    }
    ok = true;
}

void* LibraryLoad::_symbol(const char* name) const { return _handle ? dlsym(_handle, name) : nullptr; }

void LibraryLoad::_missing(const char* name) {
    ok = false;
    if (why.empty()) why = std::string(_file) + " has no " + name;
}
