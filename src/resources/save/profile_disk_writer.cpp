/*
 * Runs the profile store's file work on one background thread and decides when a save may replace
 * its backup. submit queues a job; _loop takes jobs from the front, runs each without the lock and
 * moves it to _finished, where take_finished collects it. One mutex guards the queue, the flags
 * and the finished list; _work wakes the thread, and _idle wakes those waiting for the queue to
 * run dry. The two job types work on their own fields and leave their result in ok and warnings.
 */
#include "src/resources/save/profile_disk_writer.hpp"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "src/resources/save/profile_keys.hpp"

// The wait lets the queue empty before _stop is set. The thread is not joinable when no job was
// ever submitted, since it starts with the first one.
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
        // A job that is running has already left the queue, so it is never replaced. With a backup
        // waiting last, a new save is appended behind it, so the backup still runs before that
        // save is written.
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
        // Set under the same lock as the pop: otherwise the queue could look empty with no job
        // running, and wait_idle could return before this job had run.
        _running = true;
        lock.unlock();
        // Run unlocked, so submit and busy do not wait for the disk.
        job->run();
        lock.lock();
        _running = false;
        _finished.push_back(std::move(job));
        // Stored under the lock but read without it by has_finished, so the main thread can poll
        // every frame without waiting on the mutex.
        _finished_count.store(_finished.size(), std::memory_order_release);
        _idle.notify_all();
    }
}

// ---------------------------------------------------------------------------------------------- jobs

void ProfileSaveJob::run() {
    // The copied context sends the codec's warnings to this job's own list, which the main thread
    // reads only after taking the job back.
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
    // Either job's wish is enough: a plain save that replaces a waiting one marked for upload is
    // itself uploaded.
    upload = upload || save->upload;
    forced = forced || save->forced;
    return true;
}

namespace {
int64_t write_count_of(const Json& profile) {
    // A missing count reads as 0 and a negative one is raised to 0, so a save without a count
    // compares as never written.
    return std::clamp<int64_t>(JsonUtil::get_int(profile, ProfileKeys::SAVE_WRITE_COUNT, 0), 0,
                               ProfileKeys::MAX_SAVE_WRITE_COUNT);
}
} // namespace

// Each early return leaves ok false. The bytes come from the same read that decoded the save, so
// the content checked is the content written, even if the file changes in the meantime.
void ProfileBackupJob::run() {
    ProfileSaveCodec::DiskContext own = ctx;
    own.warnings = &warnings;
    Bytes bytes;
    Json saved;
    if (only_when_newer) {
        // The menu's refresh: a save that reads as a profile, newer than the backup (or with none).
        if (save_known_damaged) return;
        if (ProfileSaveCodec::read_profile_file(save, own, nullptr, &saved, &bytes) !=
            ProfileSaveCodec::ReadOutcome::PROFILE) {
            return;
        }
    } else {
        ProfileSaveCodec::ReadFailure refused;
        const auto outcome = ProfileSaveCodec::read_profile_file(save, own, nullptr, &saved, &bytes, &refused);
        if (outcome == ProfileSaveCodec::ReadOutcome::MISSING) return;
        if (outcome == ProfileSaveCodec::ReadOutcome::READ_FAILED) {
            ProfileSaveCodec::warn(own,
                                   "ProfileStorageManager: cannot read the save file for the backup: " + refused.error);
            return;
        }
        // The backup may be the only readable copy of the player's progress: a save that does not decode
        // to a profile never replaces it.
        if (save_known_damaged || outcome != ProfileSaveCodec::ReadOutcome::PROFILE) {
            ProfileSaveCodec::warn(
                own, "ProfileStorageManager: the save file is not a readable profile; the backup is left as it is");
            return;
        }
    }
    // The backup as it stands: a readable one is replaced only by a save written more often.
    Json backed_up;
    // A missing backup matches none of the three cases below and goes straight to the write.
    const auto backup_outcome = ProfileSaveCodec::read_profile_file(backup, own, nullptr, &backed_up);
    if (backup_outcome == ProfileSaveCodec::ReadOutcome::READ_FAILED) return; // not known to be older
    if (backup_outcome == ProfileSaveCodec::ReadOutcome::NOT_A_PROFILE) {
        // A backup that does not read (one encrypted under a device key since replaced, say) is renamed
        // aside before a good save takes its place: it is never destroyed.
        // "player_inventory_save_backup.json" -> "player_inventory_save_backup.damaged-<ms>.json" beside it.
        std::string stem = FileAccess::file_name(backup);
        const std::string suffix = ".json";
        if (stem.size() > suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0)
            stem.resize(stem.size() - suffix.size());
        const FileAccess::DiskPath aside = ProfileSaveCodec::unused_stamped_name([&](int64_t stamp) {
            return FileAccess::sibling(backup, stem + ".damaged-" + std::to_string(stamp) + suffix);
        });
        std::string error;
        const bool kept = FileAccess::rename(backup, aside, &error);
        ProfileSaveCodec::warn(own, !kept ? "ProfileStorageManager: the unreadable backup " + backup.path +
                                                " could not be kept aside (" + error + "); it is left as it is"
                                          : "ProfileStorageManager: the unreadable backup " + backup.path +
                                                " was kept aside as " + aside.path);
        // Going on would overwrite the unreadable backup that could not be moved.
        if (!kept) return;
    }
    if (backup_outcome == ProfileSaveCodec::ReadOutcome::PROFILE) {
        const int64_t save_count = write_count_of(saved);
        const int64_t backup_count = write_count_of(backed_up);
        // With 3 writes in the save and 40 in the backup, the backup stays, even if the save file
        // has the later time.
        if (save_count < backup_count) {
            ProfileSaveCodec::warn(own, "ProfileStorageManager: the save has been written " +
                                            std::to_string(save_count) + " times, the backup " +
                                            std::to_string(backup_count) + "; the backup is left as it is");
            return;
        }
        // At equal counts a requested backup copies anyway; the refresh also needs a strictly
        // later file time.
        if (only_when_newer && save_count == backup_count &&
            FileAccess::modified_time(save) <= FileAccess::modified_time(backup)) {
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
