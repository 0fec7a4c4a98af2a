#include "src/resources/save/profile_disk_writer.hpp"

#include <algorithm>
#include <utility>

ProfileDiskWriter::~ProfileDiskWriter() {
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _idle.wait(lock, [this] { return _queued.empty() && !_running; });
        _stop = true;
    }
    _work.notify_all();
    if (_thread.joinable()) _thread.join();
}

void ProfileDiskWriter::submit(std::unique_ptr<ProfileDiskJob> job) {
    if (!job) return;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_queued.empty() && job->replaces(*_queued.back())) {
            _queued.back() = std::move(job);
        } else {
            _queued.push_back(std::move(job));
        }
        if (!_thread.joinable()) _thread = std::thread([this] { _loop(); });
    }
    _work.notify_one();
}

void ProfileDiskWriter::wait_idle() {
    std::unique_lock<std::mutex> lock(_mutex);
    _idle.wait(lock, [this] { return _queued.empty() && !_running; });
}

bool ProfileDiskWriter::busy() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return !_queued.empty() || _running;
}

void ProfileDiskWriter::take_finished(std::vector<std::unique_ptr<ProfileDiskJob>>& out) {
    std::lock_guard<std::mutex> lock(_mutex);
    for (auto& job : _finished) out.push_back(std::move(job));
    _finished.clear();
    _finished_count.store(0, std::memory_order_release);
}

void ProfileDiskWriter::_loop() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _work.wait(lock, [this] { return _stop || !_queued.empty(); });
        if (_queued.empty()) return; // asked to end, nothing left
        std::unique_ptr<ProfileDiskJob> job = std::move(_queued.front());
        _queued.pop_front();
        _running = true;
        lock.unlock();
        job->run();
        lock.lock();
        _running = false;
        _finished.push_back(std::move(job));
        _finished_count.store(_finished.size(), std::memory_order_release);
        _idle.notify_all();
    }
}

// ---------------------------------------------------------------------------------------------- jobs

void ProfileSaveJob::run() {
    ProfileSaveCodec::DiskContext own = ctx;
    own.warnings = &warnings;
    ok = ProfileSaveCodec::write_file_text(target, text, own, &cause, &check_failed);
}

bool ProfileSaveJob::replaces(ProfileDiskJob& older) {
    auto* save = dynamic_cast<ProfileSaveJob*>(&older);
    if (save == nullptr || save->target.real != target.real) return false;
    // The newer text holds every change the older one held.
    listeners.insert(listeners.begin(), std::make_move_iterator(save->listeners.begin()),
                     std::make_move_iterator(save->listeners.end()));
    upload = upload || save->upload;
    forced = forced || save->forced;
    return true;
}

void ProfileBackupJob::run() {
    ProfileSaveCodec::DiskContext own = ctx;
    own.warnings = &warnings;
    Bytes bytes;
    if (only_when_newer) {
        // The menu's refresh: a save that reads as a profile, newer than the backup (or with none).
        if (save_known_damaged || !FileAccess::exists(save)) return;
        if (ProfileSaveCodec::read_file_text(save, own, nullptr, &bytes).empty()) return;
        if (FileAccess::exists(backup) && FileAccess::modified_time(save) <= FileAccess::modified_time(backup)) return;
    } else {
        if (!FileAccess::exists(save) || FileAccess::file_size(save) <= 0) return;
        std::string error;
        if (!FileAccess::read_bytes(save, bytes, &error, ProfileSaveCodec::MAX_FILE_BYTES) || bytes.empty()) {
            ProfileSaveCodec::warn(own, "ProfileStorageManager: cannot read the save file for the backup: " + error);
            return;
        }
        // The backup may be the only readable copy of the player's progress: a save that does not decode
        // to a profile never replaces it.
        if (save_known_damaged || ProfileSaveCodec::decode_payload(bytes, own).empty()) {
            ProfileSaveCodec::warn(
                own, "ProfileStorageManager: the save file is not a readable profile; the backup is left as it is");
            return;
        }
    }
    // Written through a temporary file, so a failed copy never destroys the backup already there.
    std::string error;
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!FileAccess::write_atomic(backup, raw, &error)) {
        if (ProfileSaveCodec::is_open_failure(error)) {
            ProfileSaveCodec::warn(own, "ProfileStorageManager: Failed to create backup file: " + backup.path);
        } else {
            ProfileSaveCodec::warn(own, "ProfileStorageManager: Backup write failed: " + error);
        }
        return;
    }
    ok = true;
}
