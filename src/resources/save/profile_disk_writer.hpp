#pragma once
// The profile store's disk work after the frame that asked for it: one thread runs the jobs handed to it
// (the save's writes and the backup's copies) one at a time, in the order they were handed over, and hands
// each finished job back for the main thread to take (the store takes them every frame).
//
// A job carries its own copy of everything the thread touches: the bytes, the files resolved on the main
// thread, and a list for the warnings it would log. Until the main thread takes a finished job back, only
// the thread touches it; the main thread touches it before handing it over and after taking it back.
//
// A newer job may take the place of one still waiting for its turn (the newest save replaces an older one
// that has not started): only the last job waiting is offered, so the order on disk stays the order of
// the calls.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/files.hpp"
#include "src/resources/save/profile_save_codec.hpp"

class ProfileDiskJob {
public:
    virtual ~ProfileDiskJob() = default;
    // On the writer's thread (or on the main thread while the writer is idle).
    virtual void run() = 0;
    // Asked on the main thread when this job is handed over while `older` waits last, not started: true
    // when this one does all that `older` would have done; it then takes over what `older` owed its callers
    // and `older` is dropped unrun.
    virtual bool replaces(ProfileDiskJob& older) {
        (void)older;
        return false;
    }
    // What the job would have logged, in order, for the main thread to log.
    std::vector<std::string> warnings;
};

class ProfileDiskWriter {
public:
    ProfileDiskWriter() = default;
    // Waits for every job handed over, then ends the thread. Finished jobs not taken are dropped.
    ~ProfileDiskWriter();
    ProfileDiskWriter(const ProfileDiskWriter&) = delete;
    ProfileDiskWriter& operator=(const ProfileDiskWriter&) = delete;

    // Hands a job to the thread (started on the first job).
    void submit(std::unique_ptr<ProfileDiskJob> job);
    // Blocks until every job handed over has run.
    void wait_idle();
    // True while a job handed over has not run yet.
    bool busy() const;
    // True when finished jobs wait to be taken; cheap enough for every frame.
    bool has_finished() const { return _finished_count.load(std::memory_order_acquire) != 0; }
    // Moves the finished jobs to the end of `out`, oldest first.
    void take_finished(std::vector<std::unique_ptr<ProfileDiskJob>>& out);

private:
    void _loop();

    mutable std::mutex _mutex;
    std::condition_variable _work; // a job was handed over, or the thread is to end
    std::condition_variable _idle; // a job finished
    std::deque<std::unique_ptr<ProfileDiskJob>> _queued;
    bool _running = false; // the thread is inside a job's run()
    bool _stop = false;
    std::vector<std::unique_ptr<ProfileDiskJob>> _finished;
    std::atomic<size_t> _finished_count{0};
    std::thread _thread;
};

// The save's text written as ProfileSaveCodec::write_file_text writes it.
class ProfileSaveJob final : public ProfileDiskJob {
public:
    // Handed over.
    FileAccess::DiskPath target;
    ProfileSaveCodec::DiskContext ctx;
    std::string text;
    bool forced = false;                                      // a forced write's failure is reported as one
    bool upload = false;                                      // the text goes to the cloud copy once it is on disk
    std::vector<std::function<void(bool written)>> listeners; // told on the main thread
    // Answered.
    bool ok = false;
    bool check_failed = false;
    std::string cause;

    void run() override;
    bool replaces(ProfileDiskJob& older) override;
};

// The save's bytes copied to the backup file; a save that does not decode to a profile is never copied,
// and neither is one that was written fewer times than the backup (its "save_write_count"): a blank or
// older profile never replaces the backup of a longer one, whatever the files' times say.
class ProfileBackupJob final : public ProfileDiskJob {
public:
    // Handed over.
    FileAccess::DiskPath save;
    FileAccess::DiskPath backup;
    ProfileSaveCodec::DiskContext ctx;
    bool save_known_damaged = false; // the store could not read the save: nothing is copied
    // Only when the save reads as a profile and holds more writes than the backup (at equal counts, as
    // saves from before the count: when it is newer by the second), or there is no readable backup; a
    // save that does not read is passed over with only the codec's warnings.
    bool only_when_newer = false;
    // Answered.
    bool ok = false;

    void run() override;
};
