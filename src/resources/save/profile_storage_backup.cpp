// ProfileStorageManager: the backup beside the save, the restore from it, and the damaged saves kept aside.
// The main menu refreshes the backup and answers the restore offer; the load decides when it is made.
// The saves of another store account, and the backup of a declined restore, are kept aside here too.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

#include "engine/core/file_safety.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "src/resources/save/profile_disk_writer.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_storage_manager.hpp"

namespace {
using K = ProfileKeys;
} // namespace

// ---------------------------------------------------------------------------------------------- backup

bool ProfileStorageManager::backup_exists() const {
    _await_disk();
    return FileAccess::exists(K::BACKUP_SAVE_PATH);
}

bool ProfileStorageManager::is_save_valid() const {
    _await_disk();
    return FileAccess::exists(K::SAVE_PATH) && !ProfileSaveCodec::read_file_text(K::SAVE_PATH).empty();
}

ProfileSaveCodec::ReadOutcome ProfileStorageManager::_read_backup(ProfileSaveCodec::ReadFailure* failure) const {
    _await_disk();
    return ProfileSaveCodec::read_profile_file(FileAccess::resolve(K::BACKUP_SAVE_PATH), ProfileSaveCodec::context(),
                                               nullptr, nullptr, nullptr, failure);
}

std::string ProfileStorageManager::_aside_name(const char* prefix) {
    // "player_inventory_save.damaged-20261231T061509.123Z.json": the UTC time of the move, to the
    // millisecond, so that the names sort by age. A name already taken moves on by a millisecond.
    int64_t millis = ProfileSaveCodec::wall_clock_msec();
    std::string target;
    for (int attempt = 0; attempt < 100000; ++attempt, ++millis) {
        const std::time_t seconds = std::time_t(millis / 1000);
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &utc);
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, ".%03dZ", int(millis % 1000));
        target = std::string("user://") + prefix + stamp + fraction + K::DAMAGED_SAVE_SUFFIX;
        if (!FileAccess::exists(target)) break;
    }
    return target;
}

void ProfileStorageManager::_prune_damaged_copies() {
    // The newest few are kept; older ones go. Saves kept aside for another key are not among them.
    std::vector<std::string> damaged;
    for (const std::string& name : FileAccess::list_dir("user://")) {
        const std::string_view n(name);
        const std::string_view suffix(K::DAMAGED_SAVE_SUFFIX);
        if (n.rfind(K::DAMAGED_SAVE_PREFIX, 0) == 0 && n.size() >= suffix.size() &&
            n.substr(n.size() - suffix.size()) == suffix) {
            damaged.push_back(name);
        }
    }
    std::sort(damaged.begin(), damaged.end());
    for (size_t i = 0; i + size_t(K::DAMAGED_SAVES_KEPT) < damaged.size(); ++i) {
        push_warning("ProfileStorageManager: the oldest damaged save user://" + damaged[i] + " is removed (the " +
                     std::to_string(K::DAMAGED_SAVES_KEPT) + " newest are kept)");
        FileAccess::remove("user://" + damaged[i]);
    }
}

bool ProfileStorageManager::_find_replaced_key(const Bytes& save, Bytes& key) {
    key.clear();
    if (!ProfileSaveCodec::is_encrypted_layout(save)) return false;
    const std::string device_key = std::string(ProfileSaveCodec::DEVICE_KEY_PATH).substr(7);
    const std::string replaced = device_key + ProfileSaveCodec::REPLACED_KEY_INFIX;
    for (const std::string& name : FileAccess::list_dir("user://")) {
        if (name.rfind(replaced, 0) != 0) continue;
        // A key file replaced for its length may still open the save with its first 32 bytes (a byte
        // added at its end): those are the key that is kept beside the save.
        Bytes candidate;
        if (!FileAccess::read_bytes("user://" + name, candidate, nullptr, int64_t(ProfileSaveCodec::KEY_SIZE) * 64) ||
            candidate.size() < ProfileSaveCodec::KEY_SIZE)
            continue;
        candidate.resize(ProfileSaveCodec::KEY_SIZE);
        if (ProfileSaveCodec::decodes_with_key(save, candidate)) {
            key = std::move(candidate);
            return true;
        }
    }
    return false;
}

std::string ProfileStorageManager::_set_aside(const Bytes& bytes,
                                              const std::function<bool(const std::string&, std::string*)>& put) {
    // A save in the encrypted layout whose start the device's key cannot read was written under another
    // key: it is kept for good, with that key beside it when the device still has it. Any other (one the
    // device's key opens and finds damaged further on, or one that is not encrypted) is a damaged save.
    const bool other_key =
        ProfileSaveCodec::is_encrypted_layout(bytes) && !ProfileSaveCodec::starts_under_device_key(bytes);
    const std::string target = _aside_name(other_key ? K::OTHER_KEY_SAVE_PREFIX : K::DAMAGED_SAVE_PREFIX);
    std::string error;
    if (!put(target, &error)) {
        push_warning(std::string("ProfileStorageManager: the damaged save ") + K::SAVE_PATH +
                     " could not be kept aside (" + error + ")");
        return "";
    }
    if (!other_key) {
        push_warning(std::string("ProfileStorageManager: the damaged save was moved aside to ") + target);
        _prune_damaged_copies();
        return target;
    }
    std::string key_note = "; the key it needs is not on this device";
    Bytes key;
    if (_find_replaced_key(bytes, key)) {
        const std::string key_path =
            target.substr(0, target.size() - std::string_view(K::DAMAGED_SAVE_SUFFIX).size()) + K::OTHER_KEY_SUFFIX;
        std::string key_error;
        const std::string_view raw(reinterpret_cast<const char*>(key.data()), key.size());
        key_note = FileAccess::write_atomic(key_path, raw, &key_error)
                       ? "; the key it needs is kept beside it as " + key_path
                       : "; the key it needs could not be copied beside it (" + key_error +
                             "), it stays among the replaced key files";
    }
    push_warning(std::string("ProfileStorageManager: the save, encrypted under a device key since replaced, was kept "
                             "aside as ") +
                 target + " and is never removed" + key_note);
    return target;
}

std::string ProfileStorageManager::_move_damaged_save_aside() {
    _await_disk();
    if (!FileAccess::exists(K::SAVE_PATH)) return "";
    Bytes bytes;
    FileSafety::read_file(K::SAVE_PATH, bytes, nullptr, ProfileSaveCodec::MAX_FILE_BYTES);
    return _set_aside(bytes, [](const std::string& target, std::string* error) {
        return FileAccess::rename(K::SAVE_PATH, target, error);
    });
}

std::string ProfileStorageManager::_keep_damaged_copy(const Bytes& bytes) {
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return _set_aside(bytes, [raw](const std::string& target, std::string* error) {
        return FileAccess::write_atomic(target, raw, error);
    });
}

ProfileSaveCodec::ReadOutcome ProfileStorageManager::_read_save(Bytes* raw) const {
    _await_disk();
    return ProfileSaveCodec::read_profile_file(FileAccess::resolve(K::SAVE_PATH), ProfileSaveCodec::context(), nullptr,
                                               nullptr, raw);
}

std::unique_ptr<ProfileBackupJob> ProfileStorageManager::_backup_job(bool only_when_newer) const {
    auto job = std::make_unique<ProfileBackupJob>();
    job->save = FileAccess::resolve(K::SAVE_PATH);
    job->backup = FileAccess::resolve(K::BACKUP_SAVE_PATH);
    job->ctx = ProfileSaveCodec::context();
    job->save_known_damaged = _corruption_fallback;
    job->only_when_newer = only_when_newer;
    return job;
}

bool ProfileStorageManager::create_backup() {
    wait_for_pending_writes(); // the copy is of the save last written
    if (_refuse_write()) return false;
    // The writer is idle: the copy is made here, the answer wanted now.
    std::unique_ptr<ProfileBackupJob> job = _backup_job(false);
    job->run();
    for (const std::string& line : job->warnings) push_warning(line);
    return job->ok;
}

void ProfileStorageManager::refresh_backup() {
    if (_corruption_fallback) return; // a save that could not be read never replaces the backup
    if (_refuse_write()) return;
    _writer->submit(_backup_job(true));
}

bool ProfileStorageManager::_write_save_bytes(const Bytes& bytes, const FileAccess::DiskCheck& before_replace) {
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const FileAccess::DiskPath save = FileAccess::resolve(K::SAVE_PATH);
    std::string error;
    if (FileAccess::write_atomic_checked(save, raw, before_replace, &error)) return true;
    if (ProfileSaveCodec::is_open_failure(error)) {
        push_warning("ProfileStorageManager: Failed to write restored save.");
        return false;
    }
    if (error.find("rename failed") == std::string::npos) {
        push_warning("ProfileStorageManager: Restore temp write failed: " + error);
        return false;
    }
    push_warning("ProfileStorageManager: Restore rename failed: " + error + ", fallback to direct write.");
    // Through a second temporary name: writing the save in place would truncate it first.
    std::string direct_error;
    if (!FileAccess::write_atomic_checked(save, raw, before_replace, &direct_error,
                                          ProfileSaveCodec::DIRECT_TEMP_SUFFIX)) {
        push_warning("ProfileStorageManager: Restore direct write failed: " + direct_error);
        return false;
    }
    return true;
}

bool ProfileStorageManager::restore_from_backup() {
    // Nothing handed over before the restore may land on top of it.
    wait_for_pending_writes();
    if (!backup_exists()) return false;
    if (_refuse_write()) return false;
    Bytes bytes;
    std::string read_error;
    if (FileSafety::read_file(K::BACKUP_SAVE_PATH, bytes, &read_error, ProfileSaveCodec::MAX_FILE_BYTES) ==
        FileSafety::ReadStatus::FAILED) {
        push_warning("ProfileStorageManager: the backup file could not be read (" + read_error + "), cannot restore.");
        return false;
    }
    if (bytes.empty()) {
        push_warning("ProfileStorageManager: Backup file is empty, cannot restore.");
        return false;
    }
    if (ProfileSaveCodec::decode_payload(bytes).empty()) {
        push_warning("ProfileStorageManager: Backup file is corrupted, cannot restore.");
        return false;
    }
    // Nothing written before the restore may land on top of it.
    _drop_deferred_write();
    _stop_debounce();
    _profile_disk_dirty = false;
    _profile_disk_first_dirty_msec = 0;
    // The restored file is written and flushed beside the damaged save first; only then are the damaged
    // bytes kept aside (a copy: the save stays where it is) and the restored file renamed over the save.
    // However the game is stopped, the save path holds the damaged save or the restored one, and the
    // backup is untouched, so the next start offers the restore again or opens the restored save.
    Bytes damaged;
    const ProfileSaveCodec::ReadOutcome outcome = _read_save(&damaged);
    if (outcome == ProfileSaveCodec::ReadOutcome::READ_FAILED) {
        // The player chose the backup over the save the load could not read; its bytes cannot be kept.
        push_warning(std::string("ProfileStorageManager: the save ") + K::SAVE_PATH +
                     " cannot be read to keep it aside; the restore replaces it");
    }
    const bool oversized = outcome == ProfileSaveCodec::ReadOutcome::NOT_A_PROFILE && damaged.empty() &&
                           FileAccess::file_size(K::SAVE_PATH) > ProfileSaveCodec::MAX_FILE_BYTES;
    // A damaged file too large to hold in memory is renamed aside instead; a save then missing beside its
    // backup is offered the restore again at the next start.
    if (oversized) _move_damaged_save_aside();
    bool kept = outcome != ProfileSaveCodec::ReadOutcome::NOT_A_PROFILE || oversized; // nothing (more) to keep
    const FileAccess::DiskCheck keep_damaged = [this, &damaged, &kept](const FileAccess::DiskPath&, std::string*) {
        if (!kept) {
            kept = true;
            _keep_damaged_copy(damaged);
        }
        return true;
    };
    if (!_write_save_bytes(bytes, keep_damaged)) return false;

    invalidate_loaded_state();
    ensure_loaded();
    if (_profile.empty()) {
        push_warning("ProfileStorageManager: Restored profile is empty after reload.");
        return false;
    }
    _corruption_fallback = false;
    _reload_all_providers();
    _toast(MSG_RESTORED);
    return true;
}

bool ProfileStorageManager::set_aside_for_another_account(AccountSetAside& moved) {
    moved = AccountSetAside{};
    wait_for_pending_writes(); // a write or a backup copy on its way lands first, and is set aside with the rest
    if (_refuse_write()) return false;
    // The backup first: when the save's rename then fails, only the backup has to come back.
    const struct {
        const char* file;
        const char* prefix;
        std::string* moved_to;
    } files[] = {{K::BACKUP_SAVE_PATH, K::OTHER_ACCOUNT_BACKUP_PREFIX, &moved.backup},
                 {K::SAVE_PATH, K::OTHER_ACCOUNT_SAVE_PREFIX, &moved.save}};
    for (const auto& f : files) {
        if (!FileAccess::exists(f.file)) continue;
        const std::string target = _aside_name(f.prefix);
        std::string error;
        if (!FileAccess::rename(f.file, target, &error)) {
            push_warning(std::string("ProfileStorageManager: ") + f.file +
                         " of the store account switched away from could not be set aside (" + error +
                         "); the switch is cancelled and every file is put back as it was");
            put_back_for_another_account(moved);
            moved = AccountSetAside{};
            return false;
        }
        *f.moved_to = target;
    }
    for (const std::string* path : {&moved.save, &moved.backup}) {
        if (path->empty()) continue;
        push_warning("ProfileStorageManager: the " + std::string(path == &moved.save ? "save" : "backup") +
                     " of the store account switched away from was set aside as " + *path +
                     "; no restore offers it, and nothing removes it");
    }
    // There is no save now: nothing is on offer and nothing damaged holds the writes back.
    _pending_backup_restore_available = false;
    _corruption_fallback = false;
    _offered_save_missing = false;
    _fallback_skip_logged = false;
    return true;
}

void ProfileStorageManager::put_back_for_another_account(const AccountSetAside& moved) {
    wait_for_pending_writes();
    const std::pair<const std::string*, const char*> files[] = {{&moved.save, K::SAVE_PATH},
                                                                {&moved.backup, K::BACKUP_SAVE_PATH}};
    for (const auto& [aside, home] : files) {
        if (aside->empty()) continue;
        // Nothing of the player's stands at `home` now: the fresh save was never written there.
        std::string error;
        if (FileAccess::rename(*aside, home, &error)) {
            push_warning(std::string("ProfileStorageManager: ") + *aside + " was put back as " + home);
        } else {
            push_warning(std::string("ProfileStorageManager: ") + *aside + " could not be put back as " + home + " (" +
                         error + "); it stays where it is");
        }
    }
    invalidate_loaded_state(); // the next use reads the files as they now are
}

bool ProfileStorageManager::consume_backup_restore_offer() {
    const bool offer = _pending_backup_restore_available;
    _pending_backup_restore_available = false;
    return offer;
}

bool ProfileStorageManager::clear_corruption_fallback(std::string* kept_as) {
    if (kept_as) kept_as->clear();
    if (!_corruption_fallback) return true;
    wait_for_pending_writes();
    // The player declined the restore, and the blank profile is saved from now on. Left where it is, the
    // backup would in time be replaced by that profile (the menu's refresh follows a save written more
    // often): it is renamed aside first, under a name nothing refreshes, offers or prunes. Without that
    // the blank start does not begin.
    if (FileAccess::exists(K::BACKUP_SAVE_PATH)) {
        const std::string target = _aside_name(K::DECLINED_BACKUP_PREFIX);
        std::string error;
        if (!FileAccess::rename(K::BACKUP_SAVE_PATH, target, &error)) {
            push_warning(std::string("ProfileStorageManager: the declined backup ") + K::BACKUP_SAVE_PATH +
                         " could not be set aside (" + error + "); nothing is written, so that it is kept");
            return false;
        }
        push_warning(std::string("ProfileStorageManager: the restore was declined; the backup was kept aside as ") +
                     target + ", which nothing replaces or removes");
        if (kept_as) *kept_as = target;
    }
    // The next write replaces the damaged save, so its bytes go aside too.
    if (_read_save(nullptr) == ProfileSaveCodec::ReadOutcome::NOT_A_PROFILE) _move_damaged_save_aside();
    _corruption_fallback = false;
    _offered_save_missing = false;
    _fallback_skip_logged = false;
    return true;
}
