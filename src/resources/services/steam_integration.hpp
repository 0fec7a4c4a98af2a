#pragma once
// SteamIntegration: the desktop build's Steam service (node "SteamIntegration" under the root). It keeps
// the session state from start-up (active, logged on, the user's id), a queue of achievement unlocks set
// on the client and stored with the user's stats, and the user's one cloud file that mirrors the profile
// (ProfileCloudFile: the profile store reads it before the local save and writes it after each verified
// synchronous save). Inactive (the client could not start, or a phone), every operation does nothing and
// answers false, 0 or an empty text. Nothing of it is shown to the player; failures go to the warning log.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/resources/save/profile_provider.hpp"

class SteamClient;

class SteamIntegration : public Node, public ProfileCloudFile {
    QM_CLASS(SteamIntegration, Node)
public:
    static constexpr const char* NODE_NAME = ProfileServiceNames::STEAM;
    static constexpr const char* SAVE_FILE_PREFIX = "quelmor_save_";
    static constexpr const char* SAVE_FILE_SUFFIX = ".json";
    static constexpr bool CLOUD_ENABLED = true;
    static constexpr bool ENABLE_IN_EDITOR = false;

    SteamIntegration();

    // Internal achievement id -> Steam name; empty, so Steam names equal the internal ids.
    static const std::map<std::string, std::string>& achievement_name_overrides();

    Signal<bool> steam_initialized;
    Signal<> achievement_sync_completed;
    Signal<bool> cloud_write_completed;

    bool is_steam_active() const { return _active; }
    bool is_logged_on() const { return _active && _logged_on; }
    uint64_t get_steam_id() const { return _steam_id; }
    bool is_steam_running() const;
    static bool is_steam_build();
    bool is_stats_received() const { return _stats_received; }
    const std::string& get_init_failure_reason() const { return _init_failure_reason; }
    const std::vector<std::string>& get_pending_unlocks() const { return _pending_unlocks; }

    void unlock_achievement(const std::string& internal_id);
    std::string cloud_file_name() const;

    // ProfileCloudFile.
    bool cloud_save_enabled() override { return _active && CLOUD_ENABLED; }
    bool cloud_file_exists() override;
    std::string cloud_file_read() override;
    bool cloud_file_write(const std::string& content) override;
    int64_t cloud_file_size();

    // Runs once, when the service enters the tree.
    void start_up();
    void _enter_tree() override;

private:
    void _flush_unlock_queue();
    std::string _build_init_diagnostic(int status, const std::string& verbal) const;

    std::shared_ptr<SteamClient> _client;
    bool _initialized = false;
    bool _active = false;
    bool _logged_on = false;
    uint64_t _steam_id = 0;
    bool _stats_received = false;
    std::vector<std::string> _pending_unlocks;
    std::string _init_failure_reason;
};
