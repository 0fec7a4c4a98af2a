#pragma once
// A system library opened on first use and kept loaded to the end of the process (what it made may outlive
// any one caller, and a device thread of its own may still be winding down while static objects go), with
// a table of its entry points.
#include <mutex>
#include <string>

class LibraryLoad {
public:
    explicit LibraryLoad(const char* file);

    // Looks an entry point up; a missing one fails the load and the first is named in `why`.
    template <class Fn>
    void find(const char* name, Fn& out) {
        out = reinterpret_cast<Fn>(_symbol(name));
        if (out == nullptr) _missing(name);
    }

    bool ok = false;
    std::string why;

private:
    void* _symbol(const char* name) const;
    void _missing(const char* name);

    const char* _file;
    void* _handle = nullptr;
};

// The table of `file`, filled once by `bind`; nullptr with the reason in `why` when the library or one of
// its entry points is missing.
template <class Table>
const Table* load_library_once(const char* file, void (*bind)(LibraryLoad&, Table&), std::string* why) {
    static std::once_flag once;
    static Table table;
    static bool ok = false;
    static std::string reason;
    std::call_once(once, [&] {
        LibraryLoad lib(file);
        if (lib.ok) bind(lib, table);
        ok = lib.ok;
        reason = lib.why;
    });
    if (!ok) {
        if (why) *why = reason;
        return nullptr;
    }
    return &table;
}
