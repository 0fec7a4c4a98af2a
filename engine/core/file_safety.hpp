#pragma once
// What the save's safety asks of the file layer beyond FileAccess: a read that tells a missing file from
// one the system would not hand over, a lock on a folder itself, and a test hook at every file call.
// Paths are FileAccess's (res:// and user://).

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/crypto.hpp"
#include "engine/core/files.hpp"

class FileSafety {
public:
    // MISSING only when the system says no such file (ENOENT); FAILED for every other error (no right to
    // it, too many open files, an I/O error, a folder in its place), with the system's text in `error`;
    // TOO_LARGE when `max_bytes` (0 or above) refuses it unread. With FAILED, `error_code` (when given)
    // gets the system's error number, so a caller can word it for the player.
    enum class ReadStatus { OK, MISSING, FAILED, TOO_LARGE };
    static ReadStatus read_file(std::string_view path, Bytes& out, std::string* error = nullptr, int64_t max_bytes = -1,
                                int* error_code = nullptr);
    static ReadStatus read_file(const FileAccess::DiskPath& file, Bytes& out, std::string* error = nullptr,
                                int64_t max_bytes = -1, int* error_code = nullptr);

    // An exclusive lock on a folder itself (made when missing), opened as a folder and held until the
    // process ends: deleting a file inside it cannot undo the lock. A folder deleted and made again is
    // another folder, which the lock does not cover: folder_lock_intact tells the holder so.
    static FileAccess::LockResult hold_folder_lock(std::string_view folder, std::string* error = nullptr);
    // False when this process holds the lock of `folder` and the path no longer leads to the folder it
    // locked (deleted, or deleted and made again); true otherwise, also when no lock of this process
    // covers it.
    static bool folder_lock_intact(std::string_view folder);

    // Tests only: called at every step of a file operation of FileAccess (open, stat, read, write, flush,
    // close, rename, remove, folder flush) with the step's name and the file-system path. Answering an errno
    // value makes that step fail with it, as the system would; 0 lets it run. A test may also end the
    // process inside the hook, to stop a save at that very step. Null (the default) turns it off.
    using StepHook = int (*)(const char* step, const char* real_path);
    static void set_step_hook_for_tests(StepHook hook);
};
