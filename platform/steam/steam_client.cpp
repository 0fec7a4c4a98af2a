/*
 * Keeps the client in use and implements one that stores remote files in a folder and achievements
 * in memory. init() has to succeed first: until then _path() yields an empty string, which makes
 * the file calls fail, and the achievement calls return false. File names pass through _path(), so
 * the name check applies to reads, sizes and writes alike.
 */
#include "platform/steam/steam_client.hpp"

#include <algorithm>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"

namespace {

std::shared_ptr<SteamClient>& current_client() {
    // Built on the first call, so code running during static initialisation can already ask for
    // the client.
    static std::shared_ptr<SteamClient> client = std::make_shared<SteamClientNotRunning>();
    return client;
}

} // namespace

bool SteamClient::is_valid_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Refuses two dots anywhere, so "a..b" fails too, while "a.b" passes. With separators and
    // colons also refused, a name cannot lead out of the folder.
    if (name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '\0' || c == ':') return false;
    }
    return true;
}

std::string SteamClient::profile_file_name(uint64_t user_id) {
    // User 42 gets a name ending in "_42.json"; id 0 means no user and ends in "_local.json".
    return "quelmor_save_" + (user_id == 0 ? std::string("local") : std::to_string(user_id)) + ".json";
}

std::shared_ptr<SteamClient> SteamClient::get() { return current_client(); }

void SteamClient::set(std::shared_ptr<SteamClient> client) {
    current_client() = client ? std::move(client) : std::make_shared<SteamClientNotRunning>();
}

// Trailing slashes go because _path() adds its own; a string of seven characters or fewer is left
// as it is.
FolderSteamClient::FolderSteamClient(std::string folder, uint64_t user_id)
    : _folder(std::move(folder)), _user_id(user_id) {
    while (!_folder.empty() && _folder.back() == '/' && _folder.size() > 7) _folder.pop_back();
}

SteamInitResult FolderSteamClient::init() {
    std::string error;
    if (FileAccess::globalize(_folder, &error).empty()) {
        return {INIT_FAILED_GENERIC, "SteamClient: remote folder refused: " + error};
    }
    // A resource folder is not created here, and file_write() refuses paths in it, so such a
    // client is read-only for files.
    if (!FileAccess::is_res_path(_folder) && !FileAccess::make_dir_recursive(_folder, &error)) {
        return {INIT_FAILED_GENERIC, "SteamClient: cannot create the remote folder: " + error};
    }
    _initialised = true;
    return {INIT_OK, "ok"};
}

std::string FolderSteamClient::_path(const std::string& name) const {
    if (!_initialised || !is_valid_file_name(name)) return "";
    return _folder + "/" + name;
}

bool FolderSteamClient::file_exists(const std::string& name) const {
    const std::string path = _path(name);
    // A directory of that name does not count as a file, so its size is -1 and reading it fails.
    return !path.empty() && FileAccess::exists(path) && !FileAccess::dir_exists(path);
}

int64_t FolderSteamClient::file_size(const std::string& name) const {
    return file_exists(name) ? FileAccess::file_size(_path(name)) : -1;
}

bool FolderSteamClient::file_read(const std::string& name, Bytes& out) const {
    // Emptied first, so a missing or oversized file does not leave the caller with old bytes.
    out.clear();
    if (!file_exists(name)) return false;
    if (file_size(name) > MAX_REMOTE_FILE_BYTES) {
        push_warning("SteamClient: remote file " + name + " is larger than the remote storage allows; not read");
        return false;
    }
    return FileAccess::read_bytes(_path(name), out);
}

bool FolderSteamClient::file_write(const std::string& name, const Bytes& data) {
    const std::string path = _path(name);
    if (path.empty() || _fail_writes || FileAccess::is_res_path(path)) return false;
    // The same limit as in file_read(), so a file written here is never too large to read back.
    if (int64_t(data.size()) > MAX_REMOTE_FILE_BYTES) return false;
    const std::string_view raw(reinterpret_cast<const char*>(data.data()), data.size());
    std::string error;
    if (!FileAccess::write_atomic(path, raw, &error)) {
        push_warning("SteamClient: remote write of " + name + " failed: " + error);
        return false;
    }
    return true;
}

bool FolderSteamClient::set_achievement(const std::string& name) {
    if (!_initialised || name.empty()) return false;
    if (std::find(_refused.begin(), _refused.end(), name) != _refused.end()) return false;
    // Setting an achievement again succeeds without adding a second entry.
    if (std::find(_set.begin(), _set.end(), name) == _set.end()) _set.push_back(name);
    return true;
}

void FolderSteamClient::accept_achievement(const std::string& name) {
    // Only lifts the refusal; the achievement is recorded when set_achievement() is next called
    // for it.
    _refused.erase(std::remove(_refused.begin(), _refused.end(), name), _refused.end());
}

bool FolderSteamClient::store_stats() {
    if (!_initialised || _fail_store_stats) return false;
    // Counts successful stores only.
    ++_stores;
    return true;
}
