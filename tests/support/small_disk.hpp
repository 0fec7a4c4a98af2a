#pragma once
// A small disk of its own for a test: a memory file system of `bytes` mounted on a fresh folder, made the
// user folder while it lives, and unmounted and removed afterwards. Mounting needs the right to mount
// (root on a machine that allows it); `ok()` tells whether it was made, `why` why not.

#include <sys/mount.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/core/files.hpp"

class SmallDisk {
public:
    explicit SmallDisk(int64_t bytes) : _previous(FileAccess::get_user_root()) {
        std::error_code ec;
        std::string templ = (std::filesystem::temp_directory_path(ec) / "quelmor-small-disk-XXXXXX").string();
        if (ec || ::mkdtemp(templ.data()) == nullptr) {
            why = "no folder could be made";
            return;
        }
        _dir = templ;
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", _dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            why = std::string("mounting a small disk is not allowed here (") + std::strerror(errno) + ")";
            std::filesystem::remove(_dir, ec);
            _dir.clear();
            return;
        }
        _mounted = true;
        FileAccess::set_user_root(_dir);
    }
    ~SmallDisk() {
        FileAccess::set_user_root(_previous);
        if (_mounted) ::umount2(_dir.c_str(), MNT_DETACH);
        std::error_code ec;
        if (!_dir.empty()) std::filesystem::remove_all(_dir, ec);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return _mounted; }
    const std::string& path() const { return _dir; }
    std::string why;

    // Writes `name` (a file-system name below the disk) until the disk is full; answers the bytes written.
    int64_t fill(const std::string& name) const {
        std::FILE* f = std::fopen((_dir + "/" + name).c_str(), "wb");
        if (f == nullptr) return 0;
        static const std::string block(4096, 'f');
        int64_t written = 0;
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) written += int64_t(block.size());
        std::fclose(f);
        return written;
    }

private:
    std::string _previous;
    std::string _dir;
    bool _mounted = false;
};
