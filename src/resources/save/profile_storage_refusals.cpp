// ProfileStorageManager: when nothing may be written, and what the player is told of it. A save from a
// newer game, a file the system would not hand over at start (the save, its backup or the phone's device
// key) and a user folder lost while the game ran each stop the writes for the rest of the run; the restore
// offer holds them back until it is answered.
#include <cerrno>
#include <cstring>

#include "engine/core/file_safety.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "src/resources/save/game_version.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"

namespace {
using K = ProfileKeys;
} // namespace

const ProfileStorageManager::ErrorWords ProfileStorageManager::ERROR_WORDS[] = {
    {{EACCES, EPERM, 0}, "游戏没有读取这个文件的权限", "请让游戏能读取这个文件（检查它的权限和所有者）后再启动。"},
    {{EMFILE, ENFILE, 0}, "系统同时打开的文件太多", "请关闭其他程序，或重启设备后再启动。"},
    {{EIO, 0, 0}, "磁盘读取出错", "磁盘可能有故障：请先把整个存档文件夹复制到别处保存，检查磁盘后再启动。"},
    {{EISDIR, 0, 0}, "那里是一个文件夹，不是文件", "请把这个文件夹移到别处后再启动。"},
    {{0, 0, 0}, nullptr, nullptr},
};

bool ProfileStorageManager::is_newer_than_this_game(const Json& profile, std::string* writer) {
    if (!profile.is_object()) return false;
    std::string saved_version;
    auto it = profile.find(K::GAME_VERSION);
    if (it != profile.end() && it->is_string()) saved_version = it->get<std::string>();
    saved_version.erase(0, saved_version.find_first_not_of(" \t\r\n"));
    saved_version.erase(saved_version.find_last_not_of(" \t\r\n") + 1);
    const std::string running = GameVersion::get_current();
    // A format version that is not a number (the text "2", say) is not one this game wrote or knows: it
    // is refused like a newer one, never read as 0 and written back as this game's.
    auto format_it = profile.find(K::VERSION);
    const bool unknown_format = format_it != profile.end() && !JsonUtil::is_number(*format_it);
    const int64_t format = unknown_format ? 0 : JsonUtil::get_int(profile, K::VERSION, 0);
    const bool newer_format = unknown_format || format > K::SAVE_VERSION;
    const bool newer_game =
        !saved_version.empty() && !running.empty() && GameVersion::is_newer_than(saved_version, running);
    if (!newer_format && !newer_game) return false;
    if (writer) {
        if (!saved_version.empty()) {
            *writer = saved_version;
        } else {
            *writer = "save format " + (unknown_format ? format_it->dump() : std::to_string(format));
        }
    }
    return true;
}

std::string ProfileStorageManager::newer_save_message() {
    ensure_loaded();
    if (!_newer_save) return "";
    const std::string running = GameVersion::get_current().empty() ? "?" : GameVersion::get_current();
    return TextFormat::fill(LocaleManager::tr(MSG_SAVE_FROM_NEWER_GAME), {_newer_save_writer, running});
}

void ProfileStorageManager::_stop_on_read_failure(const ProfileSaveCodec::ReadFailure& failure) {
    _read_failure = failure;
    _pending_backup_restore_available = false;
    _corruption_fallback = false;
    _profile = Json::object();
}

std::string ProfileStorageManager::save_read_failure_message() {
    ensure_loaded();
    if (_read_failure.file.empty()) return "";
    // The player is given the file, the system's error in plain words and what to do; the file layer's
    // own line (in English, with the game's path) is the log's.
    const char* words = nullptr;
    const char* advice = MSG_ERROR_OTHER_ADVICE;
    for (const ErrorWords* entry = ERROR_WORDS; entry->words != nullptr && words == nullptr; ++entry) {
        for (int code : entry->codes) {
            if (code != 0 && code == _read_failure.code) {
                words = entry->words;
                advice = entry->advice;
            }
        }
    }
    const std::string error =
        words != nullptr ? LocaleManager::tr(words)
                         : TextFormat::fill(LocaleManager::tr(MSG_ERROR_OTHER),
                                            {_read_failure.code != 0 ? std::string(std::strerror(_read_failure.code))
                                                                     : _read_failure.error});
    const char* message = MSG_SAVE_UNREADABLE;
    if (_read_failure.file == K::BACKUP_SAVE_PATH) message = MSG_BACKUP_UNREADABLE;
    if (_read_failure.file == ProfileSaveCodec::DEVICE_KEY_PATH) message = MSG_KEY_UNREADABLE;
    return TextFormat::fill(LocaleManager::tr(message),
                            {FileAccess::globalize(_read_failure.file), error, LocaleManager::tr(advice)});
}

void ProfileStorageManager::_report_newer_save_skip() {
    if (_newer_save_skip_logged) return;
    _newer_save_skip_logged = true;
    push_warning("ProfileStorageManager: the save was written by a newer game; nothing is written over it");
}

bool ProfileStorageManager::_check_folder_lost() {
    if (!_folder_lost && !FileSafety::folder_lock_intact("user://")) {
        // The folder this copy locked was deleted (and maybe made again): another copy of the game may
        // have started on the path meanwhile and be saving there. Writing would put this copy's progress
        // over that one's, so this copy writes nothing more, and says so once.
        _folder_lost = true;
        push_warning("ProfileStorageManager: the user folder " + FileAccess::get_user_root() +
                     " was deleted or replaced while the game ran; nothing more is written, so that what another "
                     "copy of the game wrote there is not written over");
        _toast(MSG_FOLDER_LOST);
    }
    return _folder_lost;
}

bool ProfileStorageManager::_refuse_write() {
    if (_newer_save) {
        _report_newer_save_skip();
        return true;
    }
    if (!_read_failure.file.empty()) {
        if (!_read_failure_skip_logged) {
            _read_failure_skip_logged = true;
            push_warning("ProfileStorageManager: the file " + _read_failure.file + " could not be read at start (" +
                         _read_failure.error + "); nothing is written");
        }
        return true;
    }
    return _check_folder_lost();
}

void ProfileStorageManager::_report_fallback_skip(bool forced) {
    if (!_fallback_skip_logged) {
        _fallback_skip_logged = true;
        push_warning(std::string("ProfileStorageManager: the save file ") +
                     (_offered_save_missing ? "is missing" : "could not be read") +
                     " and a backup exists; nothing is written until the backup restore offer is answered");
    }
    if (forced) _toast(_offered_save_missing ? MSG_FALLBACK_NOT_SAVED_MISSING : MSG_FALLBACK_NOT_SAVED);
}
