#include "src/resources/save/profile_storage_manager.hpp"

#include <algorithm>

#include "engine/core/deferred.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/core/time.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/save/game_version.hpp"
#include "src/resources/save/profile_disk_writer.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_migrations.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/services/game_notification_hub.hpp"

namespace {

using K = ProfileKeys;
namespace Names = ProfileServiceNames;

constexpr uint64_t msec(double seconds) { return uint64_t(seconds * 1000.0); }

// The engine clock, never 0, so that 0 can keep meaning "none recorded".
uint64_t now_msec() { return std::max<uint64_t>(1, Time::get_ticks_msec()); }

struct DefaultProvider {
    const char* id;
    const char* service;
    bool progression; // the service is a ProgressionProfileProvider rather than a ProfileDataProvider
    bool pre_write_sync;
};

const DefaultProvider DEFAULT_PROVIDERS[] = {
    {"player_progression", Names::PLAYER_PROGRESSION, true, false},
    {"skill_tree", Names::SKILL_TREE, true, false},
    {"quest", Names::QUEST, false, false},
    {"placed_objects", Names::PLACED_OBJECTS, false, true},
    {"daily_ad", Names::DAILY_AD, false, false},
    {"ad_milestone", Names::AD_MILESTONE, false, false},
    {"pet", Names::PET, false, false},
    {"farm", Names::FARM, false, false},
    {"workbench", Names::WORKBENCH, false, false},
    {"cooking", Names::COOKING, false, false},
    {"butchery", Names::BUTCHERY, false, false},
    {"achievement", Names::ACHIEVEMENT, false, false},
};

} // namespace

const std::vector<std::string>& ProfileStorageManager::reload_order() {
    static const std::vector<std::string> order = {
        "player_progression", "skill_tree", "pet",      "farm",         "workbench",      "cooking",
        "butchery",           "quest",      "daily_ad", "ad_milestone", "placed_objects", "achievement"};
    return order;
}

const std::vector<std::string>& ProfileStorageManager::assemble_order() {
    static const std::vector<std::string> order = {
        "player_progression", "skill_tree", "quest",    "placed_objects", "daily_ad",     "ad_milestone", "pet", "farm",
        "workbench",          "cooking",    "butchery", "achievement",    "forge_session"};
    return order;
}

ProfileStorageManager::ProfileStorageManager() : _writer(std::make_unique<ProfileDiskWriter>()) {
    set_name(Names::STORE);
    _register_default_providers();
}

ProfileStorageManager::~ProfileStorageManager() {
    // Nothing handed over is lost when the store goes: the writes land before the thread ends.
    _writer->wait_idle();
    _report_finished_writes(/*store_going=*/true);
}

ProfileStorageManager::BackgroundWrites::BackgroundWrites(std::function<void(bool written)> on_result)
    : _on_result(std::move(on_result)), _outer(_current) {
    _current = this;
}

ProfileStorageManager::BackgroundWrites::~BackgroundWrites() { _current = _outer; }

int64_t ProfileStorageManager::saved_write_count(const Json& profile) {
    return std::clamp<int64_t>(JsonUtil::get_int(profile, K::SAVE_WRITE_COUNT, 0), 0, K::MAX_SAVE_WRITE_COUNT);
}

void ProfileStorageManager::_raise_version(Json& profile) {
    if (JsonUtil::get_int(profile, K::VERSION, 0) < K::SAVE_VERSION || !profile.contains(K::VERSION)) {
        profile[K::VERSION] = K::SAVE_VERSION;
    }
}

int64_t ProfileStorageManager::hash_text(const std::string& text) {
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    const int64_t value = int64_t(h);
    return value == -1 ? 0 : value;
}

void ProfileStorageManager::_register_default_providers() {
    if (_providers_registered) return;
    _providers_registered = true;
    for (const DefaultProvider& p : DEFAULT_PROVIDERS) {
        const char* service = p.service;
        PatchGetter getter;
        Callback reload;
        if (p.progression) {
            getter = [service]() {
                auto* provider = autoload<ProgressionProfileProvider>(service);
                return provider ? provider->get_progression_profile_patch() : Json::object();
            };
            reload = [service]() {
                if (auto* provider = autoload<ProgressionProfileProvider>(service)) {
                    provider->reload_from_profile();
                }
            };
        } else {
            getter = [service]() {
                auto* provider = autoload<ProfileDataProvider>(service);
                return provider ? provider->get_profile_patch() : Json::object();
            };
            reload = [service]() {
                if (auto* provider = autoload<ProfileDataProvider>(service)) provider->reload_from_profile();
            };
        }
        Callback sync;
        BoolCallback has_read;
        if (p.progression) {
            has_read = [service]() {
                auto* provider = autoload<ProgressionProfileProvider>(service);
                return provider != nullptr && provider->has_read_saved_part();
            };
        } else {
            has_read = [service]() {
                auto* provider = autoload<ProfileDataProvider>(service);
                return provider != nullptr && provider->has_read_saved_part();
            };
        }
        if (p.pre_write_sync) {
            sync = [service]() {
                if (auto* placed = autoload<PlacedObjectsProfileSync>(service)) {
                    placed->sync_runtime_inventories_to_profile();
                }
            };
            has_read = [service]() {
                auto* placed = autoload<PlacedObjectsProfileSync>(service);
                return placed != nullptr && placed->has_read_profile();
            };
        }
        register_provider(p.id, std::move(getter), std::move(reload), std::move(sync), std::move(has_read));
    }
    // The forge session key belongs to the forge, but only the profile holds it.
    register_provider(K::FORGE_SESSION, [this]() {
        Json patch = Json::object();
        auto it = _profile.find(K::FORGE_SESSION);
        if (it != _profile.end() && it->is_object()) patch[K::FORGE_SESSION] = *it;
        return patch;
    });
}

void ProfileStorageManager::register_provider(const std::string& id, PatchGetter get_patch, Callback reload_fn,
                                              Callback pre_write_sync, BoolCallback has_read) {
    _providers[id] = ProviderEntry{
        id, std::move(get_patch), std::move(reload_fn), std::move(pre_write_sync), std::move(has_read), false, false,
        0};
}

bool ProfileStorageManager::provider_has_read(const std::string& id) const {
    auto it = _providers.find(id);
    if (it == _providers.end()) return false;
    return it->second.reloaded_by_store || (it->second.has_read && it->second.has_read());
}

bool ProfileStorageManager::provider_has_read_current(const std::string& id) const {
    auto it = _providers.find(id);
    return it != _providers.end() && !it->second.stale && provider_has_read(id);
}

int ProfileStorageManager::provider_second_reads(const std::string& id) const {
    auto it = _providers.find(id);
    return it == _providers.end() ? 0 : it->second.second_reads;
}

void ProfileStorageManager::mark_providers_stale() {
    for (auto& provider : _providers) provider.second.stale = true;
}

void ProfileStorageManager::set_write_hooks(InventoryCollector inventory_collector, CoinsGetter coins_getter,
                                            Callback after_profile_loaded, Callback invalidate_caches) {
    _inventory_collector = std::move(inventory_collector);
    _coins_getter = std::move(coins_getter);
    _after_profile_loaded = std::move(after_profile_loaded);
    _invalidate_caches = std::move(invalidate_caches);
}

void ProfileStorageManager::_enter_tree() {
    // The debounce keeps counting while the game is paused; the 60 s check below does not.
    set_process_mode(PROCESS_MODE_ALWAYS);
    set_process(true);
}

void ProfileStorageManager::_process(double /*delta*/) {
    if (_writer->has_finished()) _report_finished_writes(false);
    const uint64_t now = now_msec();
    // The engine clock may start again from zero (a fixed-step run turns to its own clock after the
    // boot): a deadline or a change from before the turn is measured from the turn.
    if (_debounce_deadline_msec > now + msec(PROFILE_DISK_DEBOUNCE_SEC)) {
        _debounce_deadline_msec = now + msec(PROFILE_DISK_DEBOUNCE_SEC);
    }
    if (_profile_disk_first_dirty_msec > now) _profile_disk_first_dirty_msec = now;
    if (_debounce_deadline_msec != 0 && now >= _debounce_deadline_msec) {
        _debounce_deadline_msec = 0;
        _on_debounce_timeout();
    }
    SceneTree* tree = get_tree();
    if (tree && tree->is_paused()) return;
    if (_profile_disk_dirty && _profile_disk_first_dirty_msec != 0 &&
        now - _profile_disk_first_dirty_msec >= msec(PROFILE_DISK_MAX_DELAY_SEC)) {
        _flush(false);
    }
}

// ---------------------------------------------------------------------------------------------- loading

void ProfileStorageManager::ensure_loaded() {
    if (_loaded) return;
    _load();
}

Json ProfileStorageManager::get_profile() {
    ensure_loaded();
    return _profile;
}

Json& ProfileStorageManager::get_profile_mutable() {
    ensure_loaded();
    return _profile;
}

void ProfileStorageManager::_load() {
    wait_for_pending_writes(); // the file read is the one last written
    _loaded = true;            // calls made while loading see the profile as loaded
    _newer_save = false;
    _newer_save_writer.clear();
    _read_failure = ProfileSaveCodec::ReadFailure{};
    _offered_save_missing = false;
    _read_failure_skip_logged = false;
    _newer_save_skip_logged = false;
    _cloud_copy_newer = false;
    if (_load_from_cloud_if_newer()) return;

    Json parsed;
    std::string text;
    ProfileSaveCodec::ReadFailure refused;
    const ProfileSaveCodec::ReadOutcome outcome =
        ProfileSaveCodec::read_profile_file(K::SAVE_PATH, &text, &parsed, &refused);
    if (outcome == ProfileSaveCodec::ReadOutcome::READ_FAILED) {
        // The file (or the device key that opens it) is there but the system would not hand it over:
        // that says nothing of its bytes, which may be the player's whole progress. Nothing is moved,
        // made or written over; the start stops.
        push_warning(std::string("ProfileStorageManager: the save file ") + K::SAVE_PATH + " could not be read (" +
                     refused.error + "); the game does not start on it, and nothing is moved or written");
        _stop_on_read_failure(refused);
        return;
    }
    if (outcome == ProfileSaveCodec::ReadOutcome::MISSING || outcome == ProfileSaveCodec::ReadOutcome::NOT_A_PROFILE) {
        const bool missing = outcome == ProfileSaveCodec::ReadOutcome::MISSING;
        if (!missing) push_warning(std::string("ProfileStorageManager: Failed to read profile file: ") + K::SAVE_PATH);
        _profile = Json::object();
        // A backup without its save is what a save lost (deleted, or a restore cut short) leaves: it is
        // handled as an unreadable save, so the backup is offered and a blank start never replaces it.
        ProfileSaveCodec::ReadFailure backup_refused;
        const ProfileSaveCodec::ReadOutcome backup = _read_backup(&backup_refused);
        if (backup == ProfileSaveCodec::ReadOutcome::READ_FAILED) {
            // The backup may be the only copy of the player's progress, and a read the system refused says
            // nothing of its bytes: taking it for "no backup" would start a blank profile that in time
            // replaces it. As for the save, the start stops and nothing is moved or written.
            push_warning(std::string("ProfileStorageManager: the save file ") + K::SAVE_PATH +
                         (missing ? " is missing" : " cannot be read as a profile") + " and the backup " +
                         K::BACKUP_SAVE_PATH + " could not be read (" + backup_refused.error +
                         "); the game does not start, and nothing is moved or written");
            _stop_on_read_failure(backup_refused);
            return;
        }
        if (backup == ProfileSaveCodec::ReadOutcome::PROFILE) {
            if (missing) {
                push_warning(std::string("ProfileStorageManager: the save file ") + K::SAVE_PATH +
                             " is missing while the backup " + K::BACKUP_SAVE_PATH +
                             " can be read; the backup is offered and nothing is written until the offer is answered");
            }
            _pending_backup_restore_available = true;
            _corruption_fallback = true;
            _offered_save_missing = missing;
            _fallback_skip_logged = false;
            backup_restore_available.emit();
            return;
        }
        // The offer (and the fallback that holds every write back for it) is only made for a backup that
        // can be restored; a damaged backup would block every write behind an offer that cannot succeed.
        if (missing) return;
        if (backup == ProfileSaveCodec::ReadOutcome::NOT_A_PROFILE) {
            push_warning(std::string("ProfileStorageManager: the backup ") + K::BACKUP_SAVE_PATH +
                         " cannot be read either; no restore is offered");
        }
        // The next write replaces the save; its bytes are kept aside first.
        _move_damaged_save_aside();
        _toast(MSG_READ_FAILED);
        return;
    }
    std::string writer;
    if (is_newer_than_this_game(parsed, &writer)) {
        // A newer game wrote this save: reading it here would drop what this version does not know and
        // write it back as an older one. It is left byte for byte as it is; nothing is written over it.
        push_warning(std::string("ProfileStorageManager: the save ") + K::SAVE_PATH + " was written by " + writer +
                     ", newer than this game (" + GameVersion::get_current() +
                     "); it is not loaded and nothing is written over it");
        _profile = Json::object();
        _newer_save = true;
        _newer_save_writer = writer;
        return;
    }
    _profile = std::move(parsed);
    ProfileMigrations::apply_on_load(_profile);
    _raise_version(_profile);
    if (_profile.contains(K::SAVE_WRITE_COUNT)) _profile[K::SAVE_WRITE_COUNT] = saved_write_count(_profile);
    // What the file holds is the text read from it: a write that changes nothing is skipped, while a
    // profile that the migrations changed is written in its new shape at the next write.
    _remember_saved(text, _hash(text));
    _corruption_fallback = false;
    _run_after_load_hook();
}

void ProfileStorageManager::_run_after_load_hook() {
    if (_after_profile_loaded) _after_profile_loaded();
}

void ProfileStorageManager::invalidate_loaded_state() {
    _loaded = false;
    for (auto& provider : _providers) {
        provider.second.reloaded_by_store = false;
        provider.second.stale = true;
    }
    if (auto* containers = autoload<ProfileHydrationFlag>(Names::CONTAINERS)) {
        containers->reset_global_profile_hydration();
    }
    if (auto* placed = autoload<PlacedObjectsLoadedFlag>(Names::PLACED_OBJECTS)) {
        placed->reset_profile_objects_loaded();
    }
    if (_invalidate_caches) _invalidate_caches();
}

// ---------------------------------------------------------------------------------------------- changes

bool ProfileStorageManager::patch_keys(const Json& patch, bool force_sync) {
    ensure_loaded();
    if (patch.is_object()) {
        for (auto it = patch.begin(); it != patch.end(); ++it) _profile[it.key()] = it.value();
    }
    _raise_version(_profile);
    _mark_dirty();
    if (force_sync) return _flush(true);
    _restart_debounce();
    return true;
}

void ProfileStorageManager::schedule_autosave() {
    if (!_profile_disk_write_enabled) return;
    _mark_dirty();
    _restart_debounce();
}

bool ProfileStorageManager::flush_autosave_now() {
    _mark_dirty();
    return _flush(true);
}

bool ProfileStorageManager::flush_full_sync() {
    _stop_debounce();
    _profile_disk_dirty = false;
    _profile_disk_first_dirty_msec = 0;
    _assemble();
    _forget_last_saved();
    const bool ok = _write(true);
    if (ok) {
        _profile_disk_last_write_msec = now_msec();
    } else {
        _mark_dirty(); // keep the change waiting, so a later write tries again
    }
    return ok;
}

void ProfileStorageManager::_mark_dirty() {
    _profile_disk_dirty = true;
    if (_profile_disk_first_dirty_msec == 0) _profile_disk_first_dirty_msec = now_msec();
}

void ProfileStorageManager::_restart_debounce() {
    if (!_profile_disk_write_enabled) return;
    _debounce_deadline_msec = now_msec() + msec(PROFILE_DISK_DEBOUNCE_SEC);
}

void ProfileStorageManager::_on_debounce_timeout() {
    if (!_profile_disk_dirty) return;
    const uint64_t now = now_msec();
    const uint64_t interval = msec(PROFILE_DISK_MIN_INTERVAL_SEC);
    if (_profile_disk_last_write_msec > 0 && now - _profile_disk_last_write_msec < interval) {
        const uint64_t rest = interval - (now - _profile_disk_last_write_msec);
        _debounce_deadline_msec = now + std::max(rest, msec(PROFILE_DISK_MIN_REARM_SEC));
        return;
    }
    _flush(false);
}

bool ProfileStorageManager::_flush(bool forced) {
    if (!forced && !_profile_disk_dirty) return true;
    _stop_debounce();
    _assemble();
    _profile_disk_dirty = false;
    _profile_disk_first_dirty_msec = 0;
    const bool ok = _write(forced);
    if (ok) {
        _profile_disk_last_write_msec = now_msec();
    } else {
        _mark_dirty(); // nothing reached the disk: the change stays waiting for the next write
    }
    return ok;
}

void ProfileStorageManager::_assemble() {
    ensure_loaded();
    _assembling_for_write = true;
    if (_inventory_collector) {
        Json inventory = _inventory_collector();
        if (inventory.is_object()) {
            for (auto it = inventory.begin(); it != inventory.end(); ++it) _profile[it.key()] = std::move(it.value());
        }
    }
    for (const std::string& id : assemble_order()) {
        auto it = _providers.find(id);
        if (it == _providers.end() || !it->second.pre_write_sync) continue;
        // A service that has not read its part yet holds none of the saved state: laying it over the
        // profile would write the saved state away (a job, a farm, the pets).
        if (!provider_has_read(id)) continue;
        it->second.pre_write_sync();
    }
    for (const std::string& id : assemble_order()) {
        auto it = _providers.find(id);
        if (it == _providers.end() || !it->second.get_patch) continue;
        Json patch = it->second.get_patch();
        if (!patch.is_object()) continue;
        for (auto p = patch.begin(); p != patch.end(); ++p) {
            if (!_profile.contains(p.key())) _profile[p.key()] = std::move(p.value());
        }
    }
    if (_coins_getter) _profile[K::COINS] = _coins_getter();
    const std::string version = GameVersion::get_current();
    if (!version.empty()) _profile[K::GAME_VERSION] = version;
    _raise_version(_profile);
    _assembling_for_write = false;
}

// ---------------------------------------------------------------------------------------------- writing

void ProfileStorageManager::_remember_saved(const std::string& text, int64_t hash) {
    _last_saved_content_hash = hash;
    _last_saved_content_text = text;
}

bool ProfileStorageManager::_matches_last_saved(const std::string& text, int64_t hash) const {
    return _last_saved_content_hash != -1 && hash == _last_saved_content_hash && text == _last_saved_content_text;
}

bool ProfileStorageManager::_write(bool forced) {
    BackgroundWrites* background = forced ? BackgroundWrites::_current : nullptr;
    // A forced write answers whether its bytes reached the disk: the writes handed over before it land
    // first, and a failure among them is known before the text below is compared with the disk's.
    if (forced && background == nullptr) wait_for_pending_writes();
    if (_refuse_write()) return false;
    if (_corruption_fallback) {
        // Writing now would replace the damaged save (and later its backup) with an empty profile, and
        // claiming success would let the game go on as if progress were kept.
        _report_fallback_skip(forced);
        return false;
    }
    // The profile is written where it stands: a 2 MB profile is never deep-copied for a write.
    if (!_profile.is_object()) _profile = Json::object();
    Json& profile = _profile;
    _raise_version(profile);
    _loaded = true;
    std::string text;
    int64_t hash = -1;
    if (_last_saved_content_hash != -1) {
        text = ProfileSaveCodec::stringify_profile(profile);
        hash = _hash(text);
        if (_matches_last_saved(text, hash)) {
            // The file already holds this text. A write queued earlier in the frame holds an older change
            // and would land on top of it.
            _drop_deferred_write();
            return true;
        }
    }
    // A real change: count the write, so the newer of the local save and the cloud copy can be told.
    // Held below MAX_SAVE_WRITE_COUNT: a file holding the int64 maximum would otherwise overflow here.
    const int64_t written = saved_write_count(profile);
    profile[K::SAVE_WRITE_COUNT] = written < K::MAX_SAVE_WRITE_COUNT ? written + 1 : K::MAX_SAVE_WRITE_COUNT;
    text = ProfileSaveCodec::stringify_profile(profile);
    hash = _hash(text);

    if (!forced) {
        _queue_end_of_frame_write(text, hash);
        return true;
    }
    ++_profile_sync_save_epoch;
    _drop_deferred_write();
    if (background != nullptr) {
        _hand_over_save(std::move(text), hash, true, &background->_on_result);
        return true;
    }
    // The codec refuses text a reader would refuse, and reads the new file back before it replaces the
    // save: the text is known to be a JSON object, so comparing the decoded file with it is the whole
    // check, and a failed check keeps the old save.
    std::string cause;
    bool check_failed = false;
    if (!ProfileSaveCodec::write_file_text(K::SAVE_PATH, text, &cause, &check_failed)) {
        if (check_failed) {
            push_warning(std::string("ProfileStorageManager: Profile save write verification failed: ") + K::SAVE_PATH +
                         " (" + cause + "); the save on disk is kept as it was");
            _toast(MSG_VERIFY_FAILED);
        } else {
            push_warning(std::string("ProfileStorageManager: Failed to open profile file for write: ") + K::SAVE_PATH +
                         " (" + cause + ")");
            _toast(MSG_WRITE_FAILED);
        }
        return false;
    }
    _remember_saved(text, hash);
    _upload_to_cloud(text);
    return true;
}

void ProfileStorageManager::_queue_end_of_frame_write(const std::string& text, int64_t hash) {
    _deferred_write_json = text;
    _deferred_write_hash = hash;
    if (_deferred_write_scheduled) {
        _deferred_write_has_followup = true;
        return;
    }
    _deferred_write_scheduled = true;
    _deferred_write_has_followup = false;
    _deferred_write_epoch = _profile_sync_save_epoch;
    WeakRef<ProfileStorageManager> self(this);
    call_deferred([self]() {
        if (ProfileStorageManager* store = self.get()) store->_end_of_frame_write();
    });
}

void ProfileStorageManager::_drop_deferred_write() {
    _deferred_write_scheduled = false;
    _deferred_write_has_followup = false;
    _deferred_write_json.clear();
    _deferred_write_hash = -1;
}

void ProfileStorageManager::_end_of_frame_write() {
    if (!_deferred_write_scheduled) return;
    if (_deferred_write_epoch != _profile_sync_save_epoch) {
        _drop_deferred_write();
        return;
    }
    _deferred_write_scheduled = false;
    std::string text = std::move(_deferred_write_json);
    const int64_t hash = _deferred_write_hash;
    _deferred_write_json.clear();
    _deferred_write_has_followup = false;
    if (text.empty()) return;
    if (_refuse_write()) return;
    if (_corruption_fallback) {
        _report_fallback_skip(false);
        _mark_dirty();
        return;
    }
    _deferred_write_hash = -1;
    _hand_over_save(std::move(text), hash, false, nullptr);
}

void ProfileStorageManager::_hand_over_save(std::string text, int64_t hash, bool forced,
                                            const std::function<void(bool)>* listener) {
    // What the disk holds once the writes handed over have landed; a failure forgets it again.
    _remember_saved(text, hash);
    auto job = std::make_unique<ProfileSaveJob>();
    job->target = FileAccess::resolve(K::SAVE_PATH);
    job->ctx = ProfileSaveCodec::context();
    job->text = std::move(text);
    job->forced = forced;
    job->upload = forced;
    if (listener != nullptr && *listener) job->listeners.push_back(*listener);
    _writer->submit(std::move(job));
}

void ProfileStorageManager::_await_disk() const { _writer->wait_idle(); }

bool ProfileStorageManager::has_pending_writes() const { return _writer->busy() || _writer->has_finished(); }

void ProfileStorageManager::wait_for_pending_writes() {
    _writer->wait_idle();
    _report_finished_writes(false);
}

void ProfileStorageManager::_report_finished_writes(bool store_going) {
    if (!_writer->has_finished()) return;
    // Reported from a list of its own: a listener may write again, and that write is the next report's.
    std::vector<std::unique_ptr<ProfileDiskJob>> jobs;
    jobs.swap(_finished_jobs);
    _writer->take_finished(jobs);
    for (auto& job : jobs) {
        for (const std::string& line : job->warnings) push_warning(line);
        if (auto* save = dynamic_cast<ProfileSaveJob*>(job.get())) _report_save(*save, store_going);
    }
    jobs.clear();
    if (_finished_jobs.empty()) _finished_jobs.swap(jobs); // the list keeps its room for the next report
}

void ProfileStorageManager::_report_save(ProfileSaveJob& job, bool store_going) {
    if (job.ok) {
        if (job.upload && !store_going) _upload_to_cloud(job.text);
    } else if (!store_going && _check_folder_lost()) {
        // The write failed because the folder went away under it: no later write will be tried, and the
        // player has been told so once; a "save failed, check the storage" would promise otherwise.
        push_warning(std::string("ProfileStorageManager: a write on its way to ") + K::SAVE_PATH +
                     " failed as the user folder was lost (" + job.cause + ")");
    } else {
        if (!job.forced) {
            push_warning(std::string("ProfileStorageManager: Failed to write profile file deferred: ") + K::SAVE_PATH +
                         " (" + job.cause + ")");
        } else if (job.check_failed) {
            push_warning(std::string("ProfileStorageManager: Profile save write verification failed: ") + K::SAVE_PATH +
                         " (" + job.cause + "); the save on disk is kept as it was");
        } else {
            push_warning(std::string("ProfileStorageManager: Failed to open profile file for write: ") + K::SAVE_PATH +
                         " (" + job.cause + ")");
        }
        if (!store_going) _toast(job.check_failed ? MSG_VERIFY_FAILED : MSG_WRITE_FAILED);
        // What the disk holds is not known any more; the change is still only in memory: try again later.
        _forget_last_saved();
        _mark_dirty();
    }
    if (store_going) return;
    for (const auto& listener : job.listeners) listener(job.ok);
}

// ---------------------------------------------------------------------------------------------- whole profiles

bool ProfileStorageManager::reload_from_disk(const BoolCallback& apply_inventories_fn, bool reload_providers) {
    invalidate_loaded_state();
    ensure_loaded();
    const bool result = apply_inventories_fn ? apply_inventories_fn() : false;
    // Every provider reads the new profile once: those the inventories' hydration reloaded are not read again.
    if (reload_providers) reload_providers_not_read();
    return result;
}

void ProfileStorageManager::reload_providers_only() { _reload_all_providers(); }

void ProfileStorageManager::reload_providers_not_read() {
    ensure_loaded();
    for (const std::string& id : reload_order()) {
        if (!provider_has_read_current(id)) _reload_provider(id);
    }
}

void ProfileStorageManager::_reload_all_providers() {
    for (const std::string& id : reload_order()) _reload_provider(id);
}

void ProfileStorageManager::_reload_provider(const std::string& id) {
    auto it = _providers.find(id);
    if (it == _providers.end() || !it->second.reload_fn) return;
    if (provider_has_read_current(id)) ++it->second.second_reads;
    it->second.reload_fn();
    // Looked up again: a reload may register providers.
    if (auto again = _providers.find(id); again != _providers.end()) {
        again->second.reloaded_by_store = true;
        again->second.stale = false;
    }
}

bool ProfileStorageManager::import_profile(const Json& profile) {
    ensure_loaded();
    if (_refuse_write()) return false;
    if (_corruption_fallback) {
        _report_fallback_skip(true);
        return false;
    }
    _drop_deferred_write();
    Json prepared = ProfileMigrations::normalize_cloud_profile_dict(profile);
    prepared = ProfileMigrations::prepare_cloud_profile_for_import(prepared);
    _raise_version(prepared);
    if (prepared.contains(K::SAVE_WRITE_COUNT)) prepared[K::SAVE_WRITE_COUNT] = saved_write_count(prepared);
    _profile = prepared;
    _loaded = true;
    mark_providers_stale();
    _forget_last_saved();
    _run_after_load_hook();
    _reload_all_providers();
    return _write(true);
}

Json ProfileStorageManager::export_profile_after_flush(const Callback& flush_fn) {
    if (flush_fn) flush_fn();
    wait_for_pending_writes(); // what is exported is on disk
    return get_profile();
}

bool ProfileStorageManager::write_profile_direct(const Json& profile, bool force_sync) {
    if (_corruption_fallback) {
        _report_fallback_skip(force_sync);
        return false;
    }
    Json copy = profile.is_object() ? profile : Json::object();
    _raise_version(copy);
    _loaded = true;
    _profile = std::move(copy);
    mark_providers_stale();
    return _write(force_sync);
}

void ProfileStorageManager::set_autosave_enabled(bool enabled) {
    _profile_disk_write_enabled = enabled;
    if (enabled) return;
    _stop_debounce();
    _profile_disk_dirty = false;
    _profile_disk_first_dirty_msec = 0;
    _drop_deferred_write();
}

// ---------------------------------------------------------------------------------------------- platform

void ProfileStorageManager::notify_window_close_requested() {
    flush_sync();
    wait_for_pending_writes(); // also when the write was refused: what was handed over lands before the quit
}

void ProfileStorageManager::notify_application_backgrounded() {
    if (!OS::is_phone()) return;
    flush_sync();
    wait_for_pending_writes(); // a phone may end the game in the background without a word
}

void ProfileStorageManager::_toast(const std::string& text) {
    if (_toast_handler) {
        _toast_handler(text);
        return;
    }
    // The toast service translates the text; early in start-up it is not there yet and the toast is dropped.
    GameNotificationHub::toast(text, GameNotificationHub::WARNING, TOAST_SECONDS);
}
