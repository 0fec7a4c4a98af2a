#pragma once
// Files under the two roots the game may touch: res:// (the packaged data/ folder, read-only) and
// user:// (the user data folder). Any other path, or one that climbs out of its root, is refused.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/crypto.hpp"

class FileAccess {
public:
    // The real file-system path, or "" (with `error` set) when the path is refused.
    static std::string globalize(std::string_view path, std::string* error = nullptr);
    // Folds "." and ".." and doubled slashes: "res://a/./b/../c" -> "res://a/c". "" when it climbs out.
    static std::string normalize(std::string_view path);
    static bool is_res_path(std::string_view path) { return path.substr(0, 6) == "res://"; }
    static bool is_user_path(std::string_view path) { return path.substr(0, 7) == "user://"; }

    static bool exists(std::string_view path);
    static bool dir_exists(std::string_view path);
    // With `max_bytes` at 0 or above, a file longer than that is refused unread (an error, `out` empty).
    static bool read_text(std::string_view path, std::string& out, std::string* error = nullptr,
                          int64_t max_bytes = -1);
    static bool read_bytes(std::string_view path, Bytes& out, std::string* error = nullptr, int64_t max_bytes = -1);
    static bool write_text(std::string_view path, std::string_view text, std::string* error = nullptr);
    static bool write_bytes(std::string_view path, const Bytes& bytes, std::string* error = nullptr);
    // Writes "<path><temp_suffix>", flushes it to disk, renames it over `path` and flushes the folder, so
    // that neither the bytes nor the rename can roll back after a power cut. On any failure before the
    // rename the old file is left as it was and the temporary file is removed.
    static bool write_atomic(std::string_view path, std::string_view bytes, std::string* error = nullptr,
                             std::string_view temp_suffix = ".tmp");
    // Checks the temporary file before the rename: `check` gets its path ("<path><temp_suffix>", in the
    // same root as `path`) and answers false, with the reason in `why`, to keep the old file. Then the
    // temporary file is removed and the reason is the error.
    using TempFileCheck = std::function<bool(const std::string& temp_path, std::string* why)>;
    static bool write_atomic_checked(std::string_view path, std::string_view bytes, const TempFileCheck& check,
                                     std::string* error = nullptr, std::string_view temp_suffix = ".tmp");

    // A path resolved to its place on disk on the thread that sets the roots (the main one). The functions
    // below that take one read no state of this class, so a worker thread may run them while the main
    // thread goes on; `path` keeps the game's name of the file for the messages.
    //
    // Once this process holds the lock of the user folder (FileSafety::hold_folder_lock), a user:// path
    // resolves to that folder's handle and the name below it: every call on it (open, read, write, rename,
    // remove, list, flush) goes through the folder that was locked. A folder deleted or replaced while the
    // game runs then never receives a file of this copy's, and nothing makes the folder anew.
    struct DiskPath {
        std::string path;       // as the game names it: "user://player_inventory_save.json"
        std::string real;       // the file-system path; "" when the path was refused
        std::string error;      // why it was refused
        bool read_only = false; // under res://: never written
        int folder_fd = -1;     // the locked user folder's handle, or -1 (then `real` is used)
        std::string in_folder;  // the path below that folder ("player_inventory_save.json"; "." for itself)
    };
    static DiskPath resolve(std::string_view path);
    static bool exists(const DiskPath& file);
    static int64_t file_size(const DiskPath& file);
    static int64_t modified_time(const DiskPath& file);
    static bool read_bytes(const DiskPath& file, Bytes& out, std::string* error = nullptr, int64_t max_bytes = -1);
    // As write_atomic_checked above; `check` gets the temporary file ("<path><temp_suffix>") resolved.
    using DiskCheck = std::function<bool(const DiskPath& temp, std::string* why)>;
    static bool write_atomic_checked(const DiskPath& file, std::string_view bytes, const DiskCheck& check,
                                     std::string* error = nullptr, std::string_view temp_suffix = ".tmp");
    static bool write_atomic(const DiskPath& file, std::string_view bytes, std::string* error = nullptr,
                             std::string_view temp_suffix = ".tmp");
    // As write_atomic, without flushing the file or the rename to disk: for a file whose loss costs only
    // time (a cache entry). A reader still meets the old file or the whole new one.
    static bool write_atomic_unflushed(const DiskPath& file, std::string_view bytes, std::string* error = nullptr,
                                       std::string_view temp_suffix = ".tmp");
    // Renames within one root and flushes the target's folder afterwards.
    static bool rename(const DiskPath& from, const DiskPath& to, std::string* error = nullptr);
    static bool remove(const DiskPath& file, std::string* error = nullptr);
    // The same file with `suffix` added to its name ("<path><suffix>").
    static DiskPath with_suffix(const DiskPath& file, std::string_view suffix);
    // Another file of the same folder: `name` in place of the file's own name.
    static DiskPath sibling(const DiskPath& file, std::string_view name);
    // The file's own name, after its folder ("player_inventory_save.json").
    static std::string file_name(const DiskPath& file);
    // The entry `name` inside the folder `folder`.
    static DiskPath child(const DiskPath& folder, std::string_view name);
    // The entry names of the folder, sorted (as list_dir below).
    static std::vector<std::string> list_dir(const DiskPath& folder, bool recursive = false);

    // Renames within one root and flushes the folder afterwards.
    static bool rename(std::string_view from, std::string_view to, std::string* error = nullptr);
    static bool copy(std::string_view from, std::string_view to, std::string* error = nullptr);
    static bool remove(std::string_view path, std::string* error = nullptr);
    static bool make_dir_recursive(std::string_view path, std::string* error = nullptr);
    // Entry names (files and folders) in sorted order; with `recursive`, paths relative to `path` of the
    // files below it, folders left out.
    static std::vector<std::string> list_dir(std::string_view path, bool recursive = false);
    // Seconds since the epoch; 0 when the file is missing.
    static int64_t modified_time(std::string_view path);
    static int64_t file_size(std::string_view path);
    // The bytes that may still be written on the disk holding `path` (a file or a folder; for a file that
    // does not exist yet, its folder); -1 when that cannot be told.
    static int64_t free_bytes(std::string_view path);
    static int64_t free_bytes(const DiskPath& file);

    // Takes an exclusive lock on the file at `path` (created when missing) and holds it until the process
    // ends; the system lets it go however the process ends. BUSY when another process holds it, FAILED
    // (with `error` set) when the file cannot be opened or locked at all. Asking again for a lock this
    // process already holds answers HELD.
    enum class LockResult { HELD, BUSY, FAILED };
    static LockResult hold_process_lock(std::string_view path, std::string* error = nullptr);

    // Roots. The user root is QUELMOR_USER_DIR, else $XDG_DATA_HOME/quelmor, else ~/.local/share/quelmor.
    static void set_res_root(std::string dir);
    static void set_user_root(std::string dir);
    static std::string get_res_root();
    static std::string get_user_root();
    // Finds the packaged data folder: QUELMOR_RES_DIR, data/ beside the executable, or the source tree's.
    static void init_roots(const char* argv0);
};
