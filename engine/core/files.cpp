#include "engine/core/files.hpp"

#include "engine/core/file_safety.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <map>

#include <atomic>
#include <mutex>

#include <dirent.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Atomic because file work may run on several threads while a test installs or clears the hook.
std::atomic<FileSafety::StepHook> g_step_hook{nullptr};

// 0 to go on, or the errno value a test's hook makes this step fail with.
int test_step(const char* step, const std::string& real) {
    // Loaded once into a local, so a hook cleared by another thread between the test and the call
    // cannot turn into a call through null. Acquire pairs with the release store in
    // set_step_hook_for_tests: what the test wrote before installing the hook is visible here.
    const FileSafety::StepHook hook = g_step_hook.load(std::memory_order_acquire);
    return hook ? hook(step, real.c_str()) : 0;
}

// Empty means not chosen yet: get_res_root then looks the folder up and keeps its answer here.
std::string g_res_root;
std::string g_user_root;
bool g_user_root_set = false;

// The first variable that is set and not empty wins. The program's own variable is taken as it is,
// while the other two get a subfolder: XDG_DATA_HOME=/data gives /data/quelmor. The last resort is
// relative, so it depends on the working directory.
std::string default_user_root() {
    if (const char* dir = std::getenv("QUELMOR_USER_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/quelmor";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/quelmor";
    return "./user_data";
}

// Callers may pass null when they do not want the text. On success nothing is written, so an old
// message in the caller's string stays there.
void set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Splits the part after the scheme and folds "." and ".."; false when it climbs above the root.
bool fold_segments(std::string_view rest, std::vector<std::string>& parts) {
    // Works on the text alone and never looks at the disk. "a//b/../c" gives a, b, drops b at
    // "..", then adds c: the parts are a and c. After false, `parts` holds whatever was gathered
    // so far and must not be used.
    size_t i = 0;
    // `<=` lets the loop run once more after a closing slash or for an empty path; that round sees
    // an empty segment, which is dropped. Every round moves `i` past the slash it found, so the
    // loop ends.
    while (i <= rest.size()) {
        size_t j = rest.find('/', i);
        if (j == std::string_view::npos) j = rest.size();
        std::string_view seg = rest.substr(i, j - i);
        // Checked at each step and not on the final result: "a/../../b" is refused at its second
        // "..", when no part is left to drop, although a name follows.
        if (seg == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            // A zero byte would end the name early once it is passed on as a C string, so the
            // system would open another file than the one named. A backslash is refused too, so
            // "/" stays the one separator.
            if (seg.find('\\') != std::string_view::npos || seg.find('\0') != std::string_view::npos) return false;
            parts.emplace_back(seg);
        }
        i = j + 1;
    }
    return true;
}
} // namespace

void FileAccess::set_res_root(std::string dir) { g_res_root = std::move(dir); }
// An empty `dir` goes back to the default root. Folder locks are filed under the resolved path, so
// after the root changes, resolve no longer finds a lock taken under the old one.
void FileAccess::set_user_root(std::string dir) {
    g_user_root = std::move(dir);
    g_user_root_set = !g_user_root.empty();
}
// The first answer is kept, so a later change of the environment has no effect unless set_res_root
// clears the root with an empty string.
std::string FileAccess::get_res_root() {
    if (g_res_root.empty()) {
        if (const char* dir = std::getenv("QUELMOR_RES_DIR"); dir && *dir)
            g_res_root = dir;
        else
            g_res_root = QUELMOR_DATA_DIR;
    }
    return g_res_root;
}
// The default is worked out anew at each call and not stored, unlike the res root.
std::string FileAccess::get_user_root() { return g_user_root_set ? g_user_root : default_user_root(); }

// Every way through this function assigns the res root, so a set_res_root meant to last has to
// come after it. The order is the environment variable, a data folder beside the executable, then
// the folder fixed at build time.
void FileAccess::init_roots(const char* argv0) {
    if (const char* dir = std::getenv("QUELMOR_RES_DIR"); dir && *dir) {
        g_res_root = dir;
        return;
    }
    std::error_code ec;
    // The link in /proc names the running program itself, whatever the working directory is. argv0
    // only stands in when the link cannot be read, and `ec` then tells whether that worked.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec && argv0) exe = fs::absolute(argv0, ec);
    if (!ec) {
        fs::path beside = exe.parent_path() / "data";
        // The data folder counts only when it has a "resources" folder inside: for /opt/app/game,
        // /opt/app/data is taken only if /opt/app/data/resources is a folder. An unrelated folder
        // named data is passed over this way.
        if (fs::is_directory(beside / "resources", ec)) {
            g_res_root = beside.string();
            return;
        }
    }
    g_res_root = QUELMOR_DATA_DIR;
}

std::string FileAccess::normalize(std::string_view path) {
    std::string_view scheme;
    if (is_res_path(path))
        scheme = "res://";
    else if (is_user_path(path))
        scheme = "user://";
    else
        return "";
    std::vector<std::string> parts;
    if (!fold_segments(path.substr(scheme.size()), parts)) return "";
    std::string out(scheme);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '/';
        out += parts[i];
    }
    return out;
}

// Returns an empty string on failure, with the reason in `error`; that empty string is what marks
// a DiskPath as unusable later on. The path need not exist.
std::string FileAccess::globalize(std::string_view path, std::string* error) {
    std::string root;
    size_t skip = 0;
    if (is_res_path(path)) {
        root = get_res_root();
        skip = 6;
    } else if (is_user_path(path)) {
        root = get_user_root();
        skip = 7;
    } else {
        set_error(error, "FileAccess: path must start with res:// or user://: " + std::string(path));
        return "";
    }
    std::vector<std::string> parts;
    if (!fold_segments(path.substr(skip), parts)) {
        set_error(error, "FileAccess: path leaves its root: " + std::string(path));
        return "";
    }
    std::string out = root;
    for (const auto& p : parts) {
        out += '/';
        out += p;
    }
    return out;
}

namespace {
// The folder locks this process holds: the descriptor, the folder's identity when it was locked, and
// the process that took it (a child made by fork() inherits the table, not the lock). Read from any
// thread (a path resolved on a worker), changed only where a lock is taken.
struct HeldFolder {
    // Stays open on purpose: closing it would give up the lock and leave each DiskPath that
    // carries the number pointing at nothing.
    int fd;
    dev_t dev;
    ino_t ino;
    pid_t pid;
};
// Guards the table below. It is not recursive, and resolve takes it through held_folder_fd, so
// code that already holds it must not call resolve.
std::mutex g_held_folders_mutex;
// A static inside the function is made at first use, so it exists whenever it is needed, even
// during start-up. Callers hold g_held_folders_mutex for as long as they use the reference or an
// iterator.
std::map<std::string, HeldFolder>& held_folders() {
    static std::map<std::string, HeldFolder> held;
    return held;
}

// The handle of the locked folder at `real`, or -1 when this process holds no lock on it.
int held_folder_fd(const std::string& real) {
    const std::lock_guard<std::mutex> hold(g_held_folders_mutex);
    auto& held = held_folders();
    auto it = held.find(real);
    // A child after fork() sees the parent's entry, but its own pid differs, so it gets -1 and
    // works by plain paths until it takes a lock itself.
    return it != held.end() && it->second.pid == ::getpid() ? it->second.fd : -1;
}

// The directory handle and name the *at calls take for a file: the locked folder and the name below it,
// or the current directory and the file-system path.
int at_fd(const FileAccess::DiskPath& file) { return file.folder_fd >= 0 ? file.folder_fd : AT_FDCWD; }
// The pointer belongs to `file`, so `file` must outlive the system call and stay unchanged during
// it.
const char* at_name(const FileAccess::DiskPath& file) {
    return file.folder_fd >= 0 ? file.in_folder.c_str() : file.real.c_str();
}

// The part of a name before its last slash ("" for none).
std::string parent_of(const std::string& name) {
    // "saves/a.json" gives "saves", and "a.json" gives "", which callers read as the locked folder
    // itself.
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

// Makes the folders of `below` inside the locked folder, one level at a time; never the locked folder
// itself, which is there or is gone for good.
bool make_folders_in(int folder_fd, const std::string& below, std::string* error) {
    // Both spellings mean the locked folder itself, so there is nothing to make.
    if (below.empty() || below == ".") return true;
    size_t at = 0;
    while (at <= below.size()) {
        size_t slash = below.find('/', at);
        if (slash == std::string::npos) slash = below.size();
        // The prefix grows from the start each time: "a/b" makes "a", then "a/b". A folder already
        // there answers EEXIST and is passed over. If the locked folder was deleted, mkdirat
        // fails, so no new folder quietly takes its place.
        const std::string prefix = below.substr(0, slash);
        if (::mkdirat(folder_fd, prefix.c_str(), 0755) != 0 && errno != EEXIST) {
            set_error(error, "FileAccess: cannot create folder: " + prefix + " (" + std::strerror(errno) + ")");
            return false;
        }
        at = slash + 1;
    }
    return true;
}

// The folders a new file needs: inside the locked folder only below it; elsewhere the whole way.
void make_parent_folders(const FileAccess::DiskPath& file) {
    // Failures are dropped here on purpose of the next step: the open that follows fails for a
    // missing folder and reports it with the system's text.
    if (file.folder_fd >= 0) {
        make_folders_in(file.folder_fd, parent_of(file.in_folder), nullptr);
        return;
    }
    std::error_code ec;
    const fs::path parent = fs::path(file.real).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
}

int stat_file(const FileAccess::DiskPath& file, struct stat& info) {
    // An unresolved path fails here without setting errno, so callers look only at the result.
    // Links are followed, so the data describes the file a link leads to.
    if (file.real.empty()) return -1;
    return ::fstatat(at_fd(file), at_name(file), &info, 0);
}
} // namespace

bool FileAccess::exists(std::string_view path) { return exists(resolve(path)); }

// A failure does not stop here: `real` stays empty and `error` holds the reason, and the calls
// that take a DiskPath check for that before they touch the disk.
FileAccess::DiskPath FileAccess::resolve(std::string_view path) {
    DiskPath out;
    out.path = std::string(path);
    out.read_only = is_res_path(path);
    out.real = globalize(path, &out.error);
    if (!out.real.empty() && is_user_path(path)) {
        // Only a lock on the user root itself is looked up. A lock on a folder further down does
        // not change how paths below it are resolved.
        const std::string root = globalize("user://");
        if (const int fd = held_folder_fd(root); fd >= 0) {
            out.folder_fd = fd;
            std::vector<std::string> parts;
            fold_segments(path.substr(7), parts);
            for (const std::string& part : parts) {
                if (!out.in_folder.empty()) out.in_folder += '/';
                out.in_folder += part;
            }
            // The *at calls refuse an empty name, so the root is written as "."; child and
            // make_folders_in know this spelling.
            if (out.in_folder.empty()) out.in_folder = ".";
        }
    }
    return out;
}

// The spellings have to change together, or messages, plain calls and *at calls would speak of
// different files. An empty `real` stays empty, so a path that failed to resolve does not become a
// usable name such as ".tmp".
FileAccess::DiskPath FileAccess::with_suffix(const DiskPath& file, std::string_view suffix) {
    DiskPath out = file;
    out.path += suffix;
    if (!out.real.empty()) out.real += suffix;
    if (out.folder_fd >= 0) out.in_folder += suffix;
    return out;
}

FileAccess::DiskPath FileAccess::sibling(const DiskPath& file, std::string_view name) {
    auto swap_name = [name](std::string& text) {
        const size_t slash = text.find_last_of('/');
        // Without a slash the whole text is the name, as for a file directly in the locked folder:
        // "a.json" simply becomes "b.json".
        text = (slash == std::string::npos ? std::string() : text.substr(0, slash + 1)) + std::string(name);
    };
    DiskPath out = file;
    swap_name(out.path);
    if (!out.real.empty()) swap_name(out.real);
    if (out.folder_fd >= 0) swap_name(out.in_folder);
    return out;
}

// As in sibling, `name` is not folded and has to be one plain name.
FileAccess::DiskPath FileAccess::child(const DiskPath& folder, std::string_view name) {
    DiskPath out = folder;
    const std::string below = "/" + std::string(name);
    out.path += below;
    if (!out.real.empty()) out.real += below;
    // The root's "." is replaced and not extended: "." with "a" gives "a", while "saves" with "a"
    // gives "saves/a".
    if (out.folder_fd >= 0) out.in_folder = out.in_folder == "." ? std::string(name) : out.in_folder + below;
    return out;
}

std::string FileAccess::file_name(const DiskPath& file) {
    const size_t slash = file.path.find_last_of('/');
    return slash == std::string::npos ? file.path : file.path.substr(slash + 1);
}

bool FileAccess::exists(const DiskPath& file) {
    struct stat info {};
    // Only a regular file counts, directly or through a link; a folder of that name gives false,
    // which is what dir_exists is for.
    return stat_file(file, info) == 0 && S_ISREG(info.st_mode);
}

bool FileAccess::dir_exists(std::string_view path) {
    struct stat info {};
    return stat_file(resolve(path), info) == 0 && S_ISDIR(info.st_mode);
}

bool FileAccess::read_bytes(std::string_view path, Bytes& out, std::string* error, int64_t max_bytes) {
    return read_bytes(resolve(path), out, error, max_bytes);
}

// Folds missing, failed and too large into one false. A caller that must tell them apart has to
// use FileSafety::read_file.
bool FileAccess::read_bytes(const DiskPath& file, Bytes& out, std::string* error, int64_t max_bytes) {
    return FileSafety::read_file(file, out, error, max_bytes) == FileSafety::ReadStatus::OK;
}

FileSafety::ReadStatus FileSafety::read_file(std::string_view path, Bytes& out, std::string* error, int64_t max_bytes,
                                             int* error_code) {
    return read_file(FileAccess::resolve(path), out, error, max_bytes, error_code);
}

FileSafety::ReadStatus FileSafety::read_file(const FileAccess::DiskPath& file, Bytes& out, std::string* error,
                                             int64_t max_bytes, int* error_code) {
    // Cleared before anything can fail, so the caller never sees old bytes after an error.
    out.clear();
    if (error_code) *error_code = 0;
    if (file.real.empty()) {
        set_error(error, file.error);
        // No system call has failed yet, so EINVAL stands for a path that could not be resolved.
        // MISSING and TOO_LARGE leave the code at 0.
        if (error_code) *error_code = EINVAL;
        return ReadStatus::FAILED;
    }
    const std::string& path = file.path;
    // Takes the code as an argument because close() may change errno; each caller saves errno
    // before it closes the file.
    auto failed = [&](const char* what, int code) {
        set_error(error, "FileAccess: cannot " + std::string(what) + " " + path + " (" + std::strerror(code) + ")");
        if (error_code) *error_code = code;
        out.clear();
        return ReadStatus::FAILED;
    };
    int fd = -1;
    if (const int injected = test_step("open", file.real); injected != 0) {
        errno = injected;
    } else {
        // A signal may interrupt the open before it is done, which says nothing about the file, so
        // it is tried again. An error from the test hook skips this loop and is not retried.
        do {
            fd = ::openat(at_fd(file), at_name(file), O_RDONLY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT) {
            set_error(error, "FileAccess: " + path + " does not exist");
            return ReadStatus::MISSING;
        }
        return failed("open", code);
    }
    struct stat info {};
    int stat_rc = -1;
    if (const int injected = test_step("stat", file.real); injected != 0) {
        errno = injected;
    } else {
        // Asks the open descriptor and not the path, so the answer is about the file being read
        // even if the name is replaced meanwhile.
        stat_rc = ::fstat(fd, &info);
    }
    if (stat_rc != 0) {
        const int code = errno;
        ::close(fd);
        return failed("read", code);
    }
    // A folder opens without complaint when only reading is asked for, so it has to be turned away
    // here.
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        return failed("read", EISDIR);
    }
    // A negative limit means none, and a limit equal to the size passes: 100 bytes are read under
    // a limit of 100, and 0 lets only an empty file through.
    if (max_bytes >= 0 && int64_t(info.st_size) > max_bytes) {
        ::close(fd);
        set_error(error, "FileAccess: " + std::string(path) + " is " + std::to_string(info.st_size) +
                             " bytes long, more than the " + std::to_string(max_bytes) + " allowed; it is not read");
        return ReadStatus::TOO_LARGE;
    }
    // Read straight into the buffer to the end, whatever the size said: a file that grows or shrinks
    // meanwhile is read as it is.
    size_t done = 0;
    // The extra byte lets the end be seen without growing the buffer: 100 bytes get room for 101,
    // the first read fills 100 and the second returns 0. It also keeps the buffer from being
    // empty, so the doubling below has something to double.
    out.resize(size_t(std::max<off_t>(0, info.st_size)) + 1);
    for (;;) {
        // A full buffer must grow before the read, since a read of 0 bytes returns 0 and would
        // pass for the end of the file.
        if (done == out.size()) out.resize(out.size() * 2);
        ssize_t n = -1;
        if (const int injected = test_step("read", file.real); injected != 0) {
            errno = injected;
        } else {
            n = ::read(fd, out.data() + done, out.size() - done);
        }
        if (n < 0) {
            // Nothing was read, so the same read is done again; `done` has not moved. A hook that
            // answers EINTR is simply asked once more.
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(fd);
            return failed("read", code);
        }
        if (n == 0) break;
        done += size_t(n);
        // The size check above saw only one moment. A file that grew since then, or one whose
        // reported size is too small, is caught here.
        if (max_bytes >= 0 && int64_t(done) > max_bytes) {
            ::close(fd);
            out.clear();
            set_error(error, "FileAccess: " + std::string(path) + " grew past the " + std::to_string(max_bytes) +
                                 " bytes allowed; it is not read");
            return ReadStatus::TOO_LARGE;
        }
    }
    // Cuts off the spare room, so the size of `out` is the number of bytes read, 0 for an empty
    // file.
    out.resize(done);
    ::close(fd);
    return ReadStatus::OK;
}

bool FileAccess::read_text(std::string_view path, std::string& out, std::string* error, int64_t max_bytes) {
    Bytes b;
    if (!read_bytes(path, b, error, max_bytes)) {
        out.clear();
        return false;
    }
    // The bytes are copied as they are, with no check of the encoding and no change to line ends.
    out.assign(b.begin(), b.end());
    return true;
}

namespace {
// Writes in place: O_TRUNC drops the old contents at the open, before the first new byte. That is
// why replace_file points it at a temporary file. Empty `bytes` still leave an empty file behind.
bool write_file(const FileAccess::DiskPath& target, std::string_view bytes, bool sync, std::string* error) {
    const std::string& real = target.real;
    make_parent_folders(target);
    int fd = -1;
    if (const int injected = test_step("open", real); injected != 0) {
        errno = injected;
    } else {
        fd = ::openat(at_fd(target), at_name(target), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    if (fd < 0) {
        set_error(error, "FileAccess: cannot open for writing: " + real + " (" + std::strerror(errno) + ")");
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = -1;
        if (const int injected = test_step("write", real); injected != 0) {
            errno = injected;
        } else {
            n = ::write(fd, bytes.data() + done, bytes.size() - done);
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            set_error(error, "FileAccess: write failed: " + real + " (" + std::strerror(errno) + ")");
            ::close(fd);
            return false;
        }
        if (n == 0) {
            set_error(error, "FileAccess: short write: " + real);
            ::close(fd);
            return false;
        }
        // write() may take fewer bytes than offered, so the loop goes on from where it stopped: if
        // 4096 of 10000 are taken, the next call offers the remaining 5904.
        done += size_t(n);
    }
    if (const int injected = sync ? test_step("flush", real) : 0; injected != 0) {
        set_error(error, "FileAccess: flush failed: " + real + " (" + std::strerror(injected) + ")");
        ::close(fd);
        return false;
    }
    // Must come before the close, since it needs the descriptor, and before the rename in
    // replace_file. Otherwise a power cut could leave the new name on disk without its contents.
    if (sync && ::fsync(fd) != 0) {
        set_error(error, "FileAccess: flush failed: " + real + " (" + std::strerror(errno) + ")");
        ::close(fd);
        return false;
    }
    const int close_injected = test_step("close", real);
    // The real close runs first even when the hook asks for a failure, so a test does not leak the
    // descriptor. A close error counts as a failed write because some file systems report a write
    // error only here.
    if (::close(fd) != 0 || close_injected != 0) {
        set_error(error, "FileAccess: close failed: " + real);
        return false;
    }
    return true;
}

// Flushes the entries of the folder that holds `file` to disk, so that a rename into it survives a power cut.
bool sync_folder(const FileAccess::DiskPath& file, std::string* error) {
    const fs::path real_parent = fs::path(file.real).parent_path();
    // A file name with no folder in front lies in the current directory, which has to be opened as
    // ".".
    const std::string dir = real_parent.empty() ? std::string(".") : real_parent.string();
    int fd = -1;
    bool borrowed = false; // the locked folder's own handle, which stays open
    if (const int injected = test_step("folder flush", dir); injected != 0) {
        errno = injected;
    } else if (file.folder_fd >= 0) {
        const std::string parent = parent_of(file.in_folder);
        if (parent.empty()) {
            // A file directly in the locked folder needs no second open: "a.json" has no parent
            // part. "saves/a.json" opens "saves" below the lock instead.
            fd = file.folder_fd;
            borrowed = true;
        } else {
            fd = ::openat(file.folder_fd, parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
    } else {
        fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) {
        set_error(error, "FileAccess: cannot open the folder " + dir + " to flush it (" + std::strerror(errno) + ")");
        return false;
    }
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    // Kept before the close, which could replace the reason shown in the message.
    const int saved = errno;
    // Closing the borrowed handle would release the folder lock, so only a handle opened here is
    // closed.
    if (!borrowed) ::close(fd);
    if (rc != 0) {
        set_error(error, "FileAccess: folder flush failed: " + dir + " (" + std::strerror(saved) + ")");
        return false;
    }
    return true;
}

// Renames `from` over `to`; the error code of the system, 0 on success.
int rename_file(const FileAccess::DiskPath& from, const FileAccess::DiskPath& to) {
    // The hook is given the target's path, not that of the temporary file. An errno value is
    // returned directly, so the rename does not happen.
    if (const int injected = test_step("rename", to.real); injected != 0) return injected;
    return ::renameat(at_fd(from), at_name(from), at_fd(to), at_name(to)) == 0 ? 0 : errno;
}
} // namespace

// Only looks at the same bytes as characters; nothing is converted or copied here.
bool FileAccess::write_bytes(std::string_view path, const Bytes& bytes, std::string* error) {
    return write_text(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

bool FileAccess::write_text(std::string_view path, std::string_view text, std::string* error) {
    if (is_res_path(path)) {
        set_error(error, "FileAccess: res:// is read-only: " + std::string(path));
        return false;
    }
    // Writes the file in place and without a flush, so a reader may meet a half-written file. For
    // contents that must be wholly old or wholly new, use write_atomic.
    const DiskPath file = resolve(path);
    if (file.real.empty()) {
        set_error(error, file.error);
        return false;
    }
    return write_file(file, text, false, error);
}

bool FileAccess::write_atomic(std::string_view path, std::string_view bytes, std::string* error,
                              std::string_view temp_suffix) {
    return write_atomic(resolve(path), bytes, error, temp_suffix);
}

bool FileAccess::write_atomic(const DiskPath& file, std::string_view bytes, std::string* error,
                              std::string_view temp_suffix) {
    return write_atomic_checked(file, bytes, DiskCheck(), error, temp_suffix);
}

bool FileAccess::write_atomic_checked(std::string_view path, std::string_view bytes, const TempFileCheck& check,
                                      std::string* error, std::string_view temp_suffix) {
    DiskCheck on_disk;
    if (check) on_disk = [&check](const DiskPath& temp, std::string* why) { return check(temp.path, why); };
    return write_atomic_checked(resolve(path), bytes, on_disk, error, temp_suffix);
}

namespace {
// Writes the temporary file beside `file`, checks it and renames it over `file`; with `flush`, the bytes and
// the rename are on disk before it answers.
bool replace_file(const FileAccess::DiskPath& file, std::string_view bytes, const FileAccess::DiskCheck& check,
                  std::string* error, std::string_view temp_suffix, bool flush);
} // namespace

bool FileAccess::write_atomic_checked(const DiskPath& file, std::string_view bytes, const DiskCheck& check,
                                      std::string* error, std::string_view temp_suffix) {
    return replace_file(file, bytes, check, error, temp_suffix, true);
}

// Readers still see either the old or the new file, since the rename is the same. What is given up
// is the wait for the disk, so a power cut may lose the change.
bool FileAccess::write_atomic_unflushed(const DiskPath& file, std::string_view bytes, std::string* error,
                                        std::string_view temp_suffix) {
    return replace_file(file, bytes, DiskCheck(), error, temp_suffix, false);
}

namespace {
// Up to the rename, a failure leaves the old file untouched and removes the temporary one. With
// `flush`, false can also come from the last step, the folder flush; the new contents are then
// already in place under the name, but the rename may not be on disk.
bool replace_file(const FileAccess::DiskPath& file, std::string_view bytes, const FileAccess::DiskCheck& check,
                  std::string* error, std::string_view temp_suffix, bool flush) {
    using DiskPath = FileAccess::DiskPath;
    if (file.read_only) {
        set_error(error, "FileAccess: res:// is read-only: " + file.path);
        return false;
    }
    if (file.real.empty()) {
        set_error(error, file.error);
        return false;
    }
    const std::string& real = file.real;
    // The temporary file lies in the same folder, as a rename cannot cross file systems. An empty
    // suffix must not get through: the temporary name would be the target itself, and opening it
    // would truncate the old file. "a.json" is written as "a.json.tmp" by default.
    const DiskPath tmp = FileAccess::with_suffix(file, temp_suffix.empty() ? std::string_view(".tmp") : temp_suffix);
    auto drop_tmp = [&tmp] {
        struct stat info {};
        // Only a regular file is removed, so a folder that happens to bear the temporary name is
        // left alone.
        if (stat_file(tmp, info) == 0 && S_ISREG(info.st_mode)) ::unlinkat(at_fd(tmp), at_name(tmp), 0);
    };
    if (!write_file(tmp, bytes, flush, error)) {
        drop_tmp();
        return false;
    }
    if (check) {
        std::string why;
        // Runs after the file is written and closed but before the rename, so the check can open
        // and read what was really stored while the old file is still in place.
        if (!check(tmp, &why)) {
            set_error(error, "FileAccess: the written file failed its check: " + real + " (" + why + ")");
            drop_tmp();
            return false;
        }
    }
    if (const int code = rename_file(tmp, file); code != 0) {
        set_error(error, "FileAccess: rename failed: " + real + " (" + std::strerror(code) + ")");
        drop_tmp();
        return false;
    }
    // The bytes are on disk; without this the rename itself can still roll back to the old file.
    return !flush || sync_folder(file, error);
}
} // namespace

bool FileAccess::rename(std::string_view from, std::string_view to, std::string* error) {
    return rename(resolve(from), resolve(to), error);
}

// An existing file at `to` is replaced. Both sides have to be writable, since a rename also takes
// the name away from `from`.
bool FileAccess::rename(const DiskPath& from, const DiskPath& to, std::string* error) {
    if (from.real.empty() || to.real.empty()) {
        set_error(error, from.real.empty() ? from.error : to.error);
        return false;
    }
    if (from.read_only || to.read_only) {
        set_error(error, "FileAccess: res:// is read-only");
        return false;
    }
    if (const int code = rename_file(from, to); code != 0) {
        set_error(error, "FileAccess: rename failed: " + std::string(std::strerror(code)));
        return false;
    }
    // False from here means that the file already bears its new name but the flush of the target's
    // folder failed.
    return sync_folder(to, error);
}

bool FileAccess::copy(std::string_view from, std::string_view to, std::string* error) {
    Bytes b;
    if (!read_bytes(from, b, error)) return false;
    return write_atomic(to, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), error);
}

bool FileAccess::remove(std::string_view path, std::string* error) {
    if (is_res_path(path)) {
        set_error(error, "FileAccess: res:// is read-only");
        return false;
    }
    return remove(resolve(path), error);
}

bool FileAccess::remove(const DiskPath& file, std::string* error) {
    if (file.read_only) {
        set_error(error, "FileAccess: res:// is read-only");
        return false;
    }
    if (file.real.empty()) {
        set_error(error, file.error);
        return false;
    }
    if (const int injected = test_step("remove", file.real); injected != 0) {
        set_error(error, "FileAccess: remove failed: " + std::string(std::strerror(injected)));
        return false;
    }
    // A file, or an empty folder; a name that is not there is no error, only nothing removed.
    if (::unlinkat(at_fd(file), at_name(file), 0) == 0) return true;
    int code = errno;
    // unlink answers EISDIR for a folder on Linux, while POSIX names EPERM. Either leads to a
    // second try as a folder, which succeeds only when it is empty.
    if (code == EISDIR || code == EPERM) {
        if (::unlinkat(at_fd(file), at_name(file), AT_REMOVEDIR) == 0) return true;
        code = errno;
    }
    // A missing file returns false but leaves `error` as it was. A caller that starts with an
    // empty string can tell it from a real failure this way.
    if (code != ENOENT) set_error(error, "FileAccess: remove failed: " + std::string(std::strerror(code)));
    return false;
}

bool FileAccess::make_dir_recursive(std::string_view path, std::string* error) {
    const DiskPath folder = resolve(path);
    if (folder.real.empty()) {
        set_error(error, folder.error);
        return false;
    }
    // Below a held lock the folders are made through the locked handle, so a deleted root is not
    // made anew under the same path.
    if (folder.folder_fd >= 0) return make_folders_in(folder.folder_fd, folder.in_folder, error);
    std::error_code ec;
    fs::create_directories(folder.real, ec);
    // Success is read from `ec` and not from the return value, which is also false when the folder
    // is already there.
    if (ec) set_error(error, "FileAccess: cannot create folder: " + ec.message());
    return !ec;
}

namespace {
// The entries of the folder open at `dir` (which this call closes), `prefix` before each name; with
// `recursive`, the files below it and no folders.
void list_open_folder(int dir, const std::string& prefix, bool recursive, std::vector<std::string>& out) {
    // On success the listing takes over the descriptor, and closedir closes it at the end; only
    // after a failure does it have to be closed by hand.
    DIR* listing = ::fdopendir(dir);
    if (listing == nullptr) {
        ::close(dir);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        // Copied because the entry belongs to the listing and may be overwritten by the next
        // readdir.
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!recursive) {
            out.push_back(prefix + name);
            continue;
        }
        struct stat info {};
        // Links are not followed, so in a recursive listing they are neither reported nor entered,
        // and a link back to a parent cannot cause an endless descent. An entry that vanished
        // meanwhile is skipped.
        if (::fstatat(::dirfd(listing), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(info.st_mode)) {
            out.push_back(prefix + name);
        } else if (S_ISDIR(info.st_mode)) {
            const int below = ::openat(::dirfd(listing), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            // The prefix carries the way down: file "a" in folder "saves" is reported as
            // "saves/a". One descriptor stays open for each level being visited.
            if (below >= 0) list_open_folder(below, prefix + name + "/", true, out);
        }
    }
    ::closedir(listing);
}
} // namespace

std::vector<std::string> FileAccess::list_dir(std::string_view path, bool recursive) {
    return list_dir(resolve(path), recursive);
}

std::vector<std::string> FileAccess::list_dir(const DiskPath& folder, bool recursive) {
    std::vector<std::string> out;
    if (folder.real.empty()) return out;
    if (folder.folder_fd >= 0) {
        // Opened anew even for the root itself, because list_open_folder closes what it is given;
        // handing it the lock's own descriptor would release the lock.
        const int dir = ::openat(folder.folder_fd, folder.in_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) list_open_folder(dir, "", recursive, out);
        // The system returns entries in no fixed order, so sorting makes the result repeatable.
        std::sort(out.begin(), out.end());
        return out;
    }
    const std::string& real = folder.real;
    std::error_code ec;
    // A missing folder and an empty one both give an empty list, with no error.
    if (!fs::is_directory(real, ec)) return out;
    if (recursive) {
        for (auto it = fs::recursive_directory_iterator(real, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_regular_file(ec)) out.push_back(fs::relative(it->path(), real, ec).generic_string());
        }
    } else {
        for (auto it = fs::directory_iterator(real, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            out.push_back(it->path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

int64_t FileAccess::modified_time(std::string_view path) { return modified_time(resolve(path)); }

int64_t FileAccess::modified_time(const DiskPath& file) {
    struct stat info {};
    // 0 stands for a file that cannot be looked at. Times are whole seconds, so two writes within
    // the same second can look alike.
    if (stat_file(file, info) != 0) return 0;
    return int64_t(info.st_mtim.tv_sec);
}

int64_t FileAccess::file_size(std::string_view path) { return file_size(resolve(path)); }

int64_t FileAccess::free_bytes(std::string_view path) { return free_bytes(resolve(path)); }

int64_t FileAccess::free_bytes(const DiskPath& file) {
    if (file.real.empty()) return -1;
    struct statvfs info {};
    if (file.folder_fd >= 0) {
        // Whatever lies below the locked folder is on its disk.
        if (::fstatvfs(file.folder_fd, &info) != 0) return -1;
        // f_bavail counts the blocks an ordinary user may still fill, in units of f_frsize: 1000
        // blocks of 4096 bytes give 4096000.
        return int64_t(info.f_bavail) * int64_t(info.f_frsize);
    }
    // The nearest existing folder at or above the path.
    std::error_code ec;
    fs::path at(file.real);
    // The path may not have been made yet, but its disk can be asked through a parent: if only /a
    // exists, /a/b/c climbs to /a/b and then to /a.
    while (!at.empty() && !fs::exists(at, ec)) {
        const fs::path up = at.parent_path();
        // The parent of "/" is "/" again, so the climb has to stop here or it would never end.
        if (up == at) break;
        at = up;
    }
    if (at.empty() || ::statvfs(at.c_str(), &info) != 0) return -1;
    return int64_t(info.f_bavail) * int64_t(info.f_frsize);
}

int64_t FileAccess::file_size(const DiskPath& file) {
    struct stat info {};
    // -1 keeps a missing file or a folder apart from an empty file, whose size is 0.
    if (stat_file(file, info) != 0 || S_ISDIR(info.st_mode)) return -1;
    return int64_t(info.st_size);
}

FileAccess::LockResult FileAccess::hold_process_lock(std::string_view path, std::string* error) {
    if (is_res_path(path)) {
        set_error(error, "FileAccess: res:// is read-only");
        return LockResult::FAILED;
    }
    const std::string real = globalize(path, error);
    if (real.empty()) return LockResult::FAILED;
    // The descriptors stay open until the process ends; the system drops the locks with them. A process
    // made by fork() inherits the table but not the right to the lock: it must take its own.
    struct Held {
        int fd;
        pid_t pid;
    };
    static std::map<std::string, Held> held;
    // Asking again is fine and answers HELD. Without this look-up, a second open of the same file
    // would be refused by the first one's flock and come back as BUSY.
    if (auto it = held.find(real); it != held.end() && it->second.pid == ::getpid()) return LockResult::HELD;
    std::error_code ec;
    const fs::path parent = fs::path(real).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    // The file's existence means nothing, only the lock on it does, so one left by an earlier run
    // is opened and reused. O_CLOEXEC keeps programs started from here from inheriting the
    // descriptor and holding the lock after this process ends.
    const int fd = ::open(real.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        set_error(error, "FileAccess: cannot open the lock file " + real + " (" + std::strerror(errno) + ")");
        return LockResult::FAILED;
    }
    // LOCK_NB answers at once instead of waiting for the other holder; EWOULDBLOCK is how the
    // system says that the lock is taken.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int saved = errno;
        ::close(fd);
        if (saved == EWOULDBLOCK) {
            set_error(error, "FileAccess: another process holds the lock " + real);
            return LockResult::BUSY;
        }
        set_error(error, "FileAccess: cannot lock " + real + " (" + std::strerror(saved) + ")");
        return LockResult::FAILED;
    }
    held[real] = Held{fd, ::getpid()};
    return LockResult::HELD;
}

FileAccess::LockResult FileSafety::hold_folder_lock(std::string_view folder, std::string* error) {
    using LockResult = FileAccess::LockResult;
    if (FileAccess::is_res_path(folder)) {
        set_error(error, "FileAccess: res:// is read-only");
        return LockResult::FAILED;
    }
    const std::string real = FileAccess::globalize(folder, error);
    if (real.empty()) return LockResult::FAILED;
    // Taken before the look-up and held to the end, so two threads cannot both find no entry and
    // then block each other's flock.
    const std::lock_guard<std::mutex> hold(g_held_folders_mutex);
    auto& held = held_folders();
    if (auto it = held.find(real); it != held.end() && it->second.pid == ::getpid()) return LockResult::HELD;
    std::error_code ec;
    fs::create_directories(real, ec);
    // The folder itself is opened, so no lock file is left in it. O_DIRECTORY makes the open fail
    // when the path leads to a plain file.
    const int fd = ::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        set_error(error, "FileAccess: cannot open the folder " + real + " to lock it (" + std::strerror(errno) + ")");
        return LockResult::FAILED;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int saved = errno;
        ::close(fd);
        if (saved == EWOULDBLOCK) {
            set_error(error, "FileAccess: another process holds the lock of the folder " + real);
            return LockResult::BUSY;
        }
        set_error(error, "FileAccess: cannot lock the folder " + real + " (" + std::strerror(saved) + ")");
        return LockResult::FAILED;
    }
    struct stat info {};
    // The identity is read from the locked descriptor, not from the path, which could already lead
    // to another folder. Without it folder_lock_intact could not answer, so a failure here gives
    // the lock up.
    if (::fstat(fd, &info) != 0) {
        const int saved = errno;
        ::close(fd);
        set_error(error, "FileAccess: cannot look at the folder " + real + " (" + std::strerror(saved) + ")");
        return LockResult::FAILED;
    }
    held[real] = HeldFolder{fd, info.st_dev, info.st_ino, ::getpid()};
    return LockResult::HELD;
}

bool FileSafety::folder_lock_intact(std::string_view folder) {
    const std::string real = FileAccess::globalize(folder);
    if (real.empty()) return true;
    const std::lock_guard<std::mutex> hold(g_held_folders_mutex);
    auto& held = held_folders();
    auto it = held.find(real);
    if (it == held.end() || it->second.pid != ::getpid()) return true;
    struct stat now {};
    // Asks the path this time, as the question is where it leads now. Any error counts as no
    // longer intact, not just a missing folder.
    if (::stat(real.c_str(), &now) != 0) return false;
    // Both numbers are needed, since an inode number is unique only within its device. The open
    // descriptor keeps the locked folder's inode in use even after deletion, so a folder made anew
    // at this path cannot get the same pair.
    return now.st_dev == it->second.dev && now.st_ino == it->second.ino;
}

// Steps already under way on other threads may still use the former hook, so whatever it relies on
// must outlive them.
void FileSafety::set_step_hook_for_tests(StepHook hook) { g_step_hook.store(hook, std::memory_order_release); }
