#pragma once
// Files under the two roots the game may touch: res:// (the packaged data/ folder, read-only) and
// user:// (the user data folder). Any other path, or one that climbs out of its root, is refused.

#include <cstdint>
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
    static bool read_text(std::string_view path, std::string& out, std::string* error = nullptr);
    static bool read_bytes(std::string_view path, Bytes& out, std::string* error = nullptr);
    static bool write_text(std::string_view path, std::string_view text, std::string* error = nullptr);
    static bool write_bytes(std::string_view path, const Bytes& bytes, std::string* error = nullptr);
    // Writes "<path>.tmp", flushes it to disk and renames it over `path`. On any failure the old file is
    // left as it was and the temporary file is removed.
    static bool write_atomic(std::string_view path, std::string_view bytes, std::string* error = nullptr);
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

    // Roots. The user root is QUELMOR_USER_DIR, else $XDG_DATA_HOME/quelmor, else ~/.local/share/quelmor.
    static void set_res_root(std::string dir);
    static void set_user_root(std::string dir);
    static std::string get_res_root();
    static std::string get_user_root();
    // Finds the packaged data folder: QUELMOR_RES_DIR, data/ beside the executable, or the source tree's.
    static void init_roots(const char* argv0);
};
