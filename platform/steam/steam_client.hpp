#pragma once
// The Steam client as the game sees it: the session status and the user's remote (cloud) files.
// The client library is not part of this build. The default implementation answers as a desktop without
// a running client; FolderSteamClient keeps remote files in a folder, so the cloud path can be exercised.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/crypto.hpp"
#include "engine/core/signal.hpp"

struct SteamInitResult {
    int status_code = 0; // 0 = ok
    std::string verbal;
    bool ok() const { return status_code == 0; }
};

class SteamClient {
public:
    static constexpr int INIT_OK = 0;
    static constexpr int INIT_FAILED_GENERIC = 1;
    static constexpr int INIT_NO_STEAM_CLIENT = 2;
    // The largest remote file the game reads or writes.
    static constexpr int64_t MAX_REMOTE_FILE_BYTES = int64_t(100) << 20;

    virtual ~SteamClient() = default;
    virtual SteamInitResult init() = 0;
    virtual bool is_running() const = 0;
    virtual bool is_logged_on() const = 0;
    // The 64-bit user id; 0 without a logged-on user.
    virtual uint64_t get_user_id() const = 0;

    // Remote files, by plain file name (no folders). Names that are not plain are refused.
    virtual bool file_exists(const std::string& name) const = 0;
    virtual int64_t file_size(const std::string& name) const = 0; // -1 when absent
    virtual bool file_read(const std::string& name, Bytes& out) const = 0;
    virtual bool file_write(const std::string& name, const Bytes& data) = 0;

    // Achievements and stats. Setting answers whether the client took the name; storing whether the
    // stats reached the client. Both are false without a running client.
    virtual bool set_achievement(const std::string& /*name*/) { return false; }
    virtual bool store_stats() { return false; }
    // The client reports the user's stats after start-up (any result counts).
    Signal<> user_stats_received;

    // A name of one path element: not empty, no slash, backslash, NUL or "..", not "." alone.
    static bool is_valid_file_name(std::string_view name);
    // The user's profile file: "quelmor_save_<user id>.json", "quelmor_save_local.json" while the id is 0.
    static std::string profile_file_name(uint64_t user_id);

    // The client the game uses; a SteamClientNotRunning until something else is installed.
    static std::shared_ptr<SteamClient> get();
    static void set(std::shared_ptr<SteamClient> client); // nullptr puts the default back
};

class SteamClientNotRunning : public SteamClient {
public:
    SteamInitResult init() override { return {INIT_NO_STEAM_CLIENT, "Steam client is not running"}; }
    bool is_running() const override { return false; }
    bool is_logged_on() const override { return false; }
    uint64_t get_user_id() const override { return 0; }
    bool file_exists(const std::string&) const override { return false; }
    int64_t file_size(const std::string&) const override { return -1; }
    bool file_read(const std::string&, Bytes& out) const override {
        out.clear();
        return false;
    }
    bool file_write(const std::string&, const Bytes&) override { return false; }
};

// Remote files kept as plain files in a folder under user:// (or res:// for read-only fixtures).
class FolderSteamClient : public SteamClient {
public:
    explicit FolderSteamClient(std::string folder, uint64_t user_id = 0);

    SteamInitResult init() override;
    bool is_running() const override { return _initialised; }
    bool is_logged_on() const override { return _initialised; }
    uint64_t get_user_id() const override { return _user_id; }
    bool file_exists(const std::string& name) const override;
    int64_t file_size(const std::string& name) const override;
    bool file_read(const std::string& name, Bytes& out) const override;
    bool file_write(const std::string& name, const Bytes& data) override;

    const std::string& folder() const { return _folder; }
    // Test switch: every write fails, as when the remote storage quota is used up.
    void set_fail_writes(bool fail) { _fail_writes = fail; }

    // Achievements: names the client refuses (as for a name it does not know) and the names set.
    bool set_achievement(const std::string& name) override;
    bool store_stats() override;
    void refuse_achievement(const std::string& name) { _refused.push_back(name); }
    void accept_achievement(const std::string& name);
    void set_fail_store_stats(bool fail) { _fail_store_stats = fail; }
    const std::vector<std::string>& achievements_set() const { return _set; }
    int get_store_stats_count() const { return _stores; }

private:
    std::string _path(const std::string& name) const;

    std::string _folder;
    uint64_t _user_id = 0;
    bool _initialised = false;
    bool _fail_writes = false;
    std::vector<std::string> _refused;
    std::vector<std::string> _set;
    bool _fail_store_stats = false;
    int _stores = 0;
};
