#pragma once
// Cloud saves and the store account that owns the local save: the profile handed out for a cloud upload
// (written completely first, then enriched by the services that add to it), a downloaded profile
// sanitised and imported, the live session refilled from it, a reload from disk, and the binding of the
// save to the store account's union id, with the fresh start when another account takes the device.
// Owned by the player manager, which hands these operations over under their own names.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"

class PlayerManager;

class CloudBinding {
public:
    explicit CloudBinding(PlayerManager& owner) : _owner(owner) {}

    Json get_profile_for_cloud_export();
    Json normalize_cloud_profile_dict(const Json& raw);
    // Clamps the permanent values and sanitises the whole downloaded profile; an empty object when the
    // profile is refused.
    Json merge_cloud_profile_with_local(const Json& cloud_profile);
    bool import_cloud_profile(const Json& profile);
    bool reload_session_after_cloud_import(const Json& profile_snapshot = Json::object());
    bool reload_persisted_profile();
    std::string get_save_unionid();
    static std::string get_profile_unionid(const Json& profile);
    std::string get_current_tap_unionid() const;
    bool local_save_matches_tap_unionid(const std::string& unionid = "");
    bool cloud_save_matches_tap_unionid(const Json& profile, const std::string& unionid = "") const;
    bool bind_save_unionid_if_empty(const std::string& unionid = "");
    bool clear_local_save_for_account_switch(const std::string& new_unionid = "");
    void _clear_registered_persistent_inventories_for_cloud_rehydrate();
    void _sync_ad_progress_from_profile(const Json& profile);

private:
    PlayerManager& _owner;
};
