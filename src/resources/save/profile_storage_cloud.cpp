// ProfileStorageManager: the Steam cloud copy of the profile. The load takes it when it was written more
// often than the local save (and is not from a newer game), bounded as a cloud import is; a verified
// forced write uploads the text it wrote.
#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_migrations.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_storage_manager.hpp"

namespace {
using K = ProfileKeys;
namespace Names = ProfileServiceNames;
} // namespace

bool ProfileStorageManager::_load_from_cloud_if_newer() {
    ProfileCloudFile* cloud = _cloud();
    if (!cloud || !cloud->cloud_save_enabled() || !cloud->cloud_file_exists()) return false;
    const std::string text = cloud->cloud_file_read();
    Json cloud_profile;
    if (text.empty() || !JsonUtil::parse(text, cloud_profile) || !cloud_profile.is_object()) return false;
    std::string writer;
    if (is_newer_than_this_game(cloud_profile, &writer)) {
        // Never loaded, and never replaced by an upload of this older game's profile.
        push_warning("ProfileStorageManager: the Steam cloud copy was written by " + writer +
                     ", newer than this game; it is not loaded and not overwritten");
        _cloud_copy_newer = true;
        return false;
    }

    // The cloud copy is only written at forced writes, so a local save can be ahead of it (the game stopped
    // after debounced writes). The profile that has been written more often is the newer one.
    bool local_damaged = false;
    Json local;
    const ProfileSaveCodec::ReadOutcome local_outcome =
        ProfileSaveCodec::read_profile_file(K::SAVE_PATH, nullptr, &local);
    // A local save the system would not hand over is not known to be older: the local load reports it.
    if (local_outcome == ProfileSaveCodec::ReadOutcome::READ_FAILED) return false;
    if (local_outcome != ProfileSaveCodec::ReadOutcome::MISSING) {
        if (local_outcome == ProfileSaveCodec::ReadOutcome::PROFILE) {
            // A newer local save is the local load's to refuse; the cloud copy never replaces it.
            if (is_newer_than_this_game(local, nullptr)) return false;
            const int64_t local_count = saved_write_count(local);
            const int64_t cloud_count = saved_write_count(cloud_profile);
            if (local_count > cloud_count) {
                print_line("ProfileStorageManager: the local save is newer than the Steam cloud copy (" +
                           std::to_string(local_count) + " writes against " + std::to_string(cloud_count) +
                           "); the local save is kept.");
                return false;
            }
        } else {
            local_damaged = true;
        }
    }

    // The copy comes from outside this device: it is prepared and bounded as a cloud import is.
    Json prepared = ProfileMigrations::normalize_cloud_profile_dict(cloud_profile);
    if (_cloud_sanitizer) {
        std::string reason;
        if (!_cloud_sanitizer(prepared, &reason)) {
            push_warning("ProfileStorageManager: the Steam cloud copy is refused (" + reason +
                         "); the local save is used");
            return false;
        }
    }
    prepared = ProfileMigrations::prepare_cloud_profile_for_import(prepared);
    // The write below replaces the local save: a damaged one is kept aside first, as every other path does.
    if (local_damaged) _move_damaged_save_aside();
    _profile = std::move(prepared);
    _raise_version(_profile);
    _corruption_fallback = false;
    _pending_backup_restore_available = false;
    print_line("ProfileStorageManager: 已从 Steam 云存档恢复游戏进度（本地无存档，以云端为准）。");
    _write(true);
    _run_after_load_hook();
    return true;
}

void ProfileStorageManager::_upload_to_cloud(const std::string& text) {
    ProfileCloudFile* cloud = _cloud();
    if (!cloud || !cloud->cloud_save_enabled() || text.empty()) return;
    if (_cloud_copy_newer) {
        print_line("ProfileStorageManager: the Steam cloud copy is from a newer game; it is not overwritten");
        return;
    }
    if (_profile.is_object() && _profile.empty()) {
        print_line("ProfileStorageManager: 跳过上传空存档到 Steam 云，避免覆盖有效云存档。");
        return;
    }
    cloud->cloud_file_write(text);
}

ProfileCloudFile* ProfileStorageManager::_cloud() const { return autoload<ProfileCloudFile>(Names::STEAM); }
