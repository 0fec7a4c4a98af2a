#pragma once
// ProfileStorageManager: the global service (node "ProfileStorageManager" under the root) that owns the one
// player profile. It loads lazily on first use (the Steam cloud copy when that is newer, else the local
// save), runs the load migrations, hands out copies or the live object, applies patches, decides when to
// write (debounced, end-of-frame and forced writes on the engine clock), assembles the profile from the
// player manager's inventories and the services that own parts of it ("providers"), checks forced writes
// by reading them back, mirrors them to the Steam cloud file, and keeps a backup for a damaged save.
//
// Contract for the services around it:
// - Providers: a service node implements ProfileDataProvider (the progression and the skill tree:
//   ProgressionProfileProvider; the placed objects also PlacedObjectsProfileSync; profile_provider.hpp) and
//   is found by its name under the root for the default ids, or anything registers a provider with
//   register_provider().
//   A patch getter returns an object of top-level keys; at an assembled write only keys that the profile
//   does not hold yet are taken, so services change their keys through patch_keys().
// - Write hooks (the player manager, in its start step): set_write_hooks(collector, coins, after_load,
//   invalidate). The collector's object is stored key by key at every assembly, replacing values.
// - Results: every write answers false when nothing reached the disk, with a log line and a toast.
//   The disk work runs on the store's writer thread (ProfileDiskWriter), in the order of the calls. A
//   forced write waits for it and answers whether its bytes reached the disk; inside a BackgroundWrites
//   scope it answers once its bytes are handed over, and the scope's callback hears the disk's answer in a
//   later frame. Unforced writes hand their bytes over at the end of their frame. A write that failed on
//   the thread is reported when its frame's poll (or wait_for_pending_writes) takes it back: the same log
//   line and toast, and the change kept waiting for the next write. Everything that reads or replaces the
//   save file (the load, the backup, the restore, the cloud copy, an export, the window's close, the
//   store's end) first waits for the writes handed over.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/crypto.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/resources/save/profile_save_codec.hpp"

class ProfileDiskJob;
class ProfileDiskWriter;
class ProfileSaveJob;
class ProfileBackupJob;

class ProfileStorageManager : public Node {
    QM_CLASS(ProfileStorageManager, Node)
public:
    static constexpr const char* NODE_NAME = ProfileServiceNames::STORE;
    static constexpr double PROFILE_DISK_DEBOUNCE_SEC = 15.0;
    static constexpr double PROFILE_DISK_MAX_DELAY_SEC = 60.0;
    static constexpr double PROFILE_DISK_MIN_INTERVAL_SEC = 15.0;
    static constexpr double PROFILE_DISK_MIN_REARM_SEC = 0.25;

    // Player-facing texts (translation keys).
    static constexpr const char* MSG_READ_FAILED = "存档读取失败，可能是文件损坏";
    static constexpr const char* MSG_WRITE_FAILED = "存档保存失败，请检查设备存储空间";
    static constexpr const char* MSG_VERIFY_FAILED = "存档写入校验失败，请重试";
    static constexpr const char* MSG_RESTORED = "已从备份存档恢复游戏进度";
    // Filled with the version that wrote the save and this game's version.
    static constexpr const char* MSG_SAVE_FROM_NEWER_GAME =
        "存档由较新的游戏版本 %s 写入，当前游戏版本 %s 较旧，无法读取。请更新游戏后再启动，存档文件保持原样。";
    // The start stops on a file the system would not hand over. Filled with the file's path, the system's
    // error in plain words (one of the ERROR_WORDS) and what to do about it: one for the save, one for its
    // backup (read because the save is missing or damaged), one for the phone's device key.
    static constexpr const char* MSG_SAVE_UNREADABLE =
        "无法读取存档文件：%s\n原因：%s。\n游戏没有启动，存档文件保持原样。\n%s";
    static constexpr const char* MSG_BACKUP_UNREADABLE =
        "存档文件缺失或已损坏，而备份存档文件无法读取：%s\n原因：%s。\n游戏没有启动，存档和备份都保持原样。\n%s";
    static constexpr const char* MSG_KEY_UNREADABLE =
        "无法读取存档密钥文件：%s\n原因：%s。\n没有它就打不开存档。游戏没有启动，存档和密钥都保持原样。\n%s";
    // The system's errors in plain words, with what the player can do about each; `codes` ends with 0.
    // An error not listed is given in the system's own words (MSG_ERROR_OTHER) with the last advice.
    struct ErrorWords {
        int codes[3];
        const char* words;
        const char* advice;
    };
    static const ErrorWords ERROR_WORDS[];
    static constexpr const char* MSG_ERROR_OTHER = "系统报告：%s";
    static constexpr const char* MSG_ERROR_OTHER_ADVICE = "请检查这个文件和磁盘后再启动。";
    static constexpr const char* MSG_FOLDER_LOST =
        "存档文件夹在游戏运行时被删除或替换，为免覆盖另一个游戏副本的进度，本次运行不再保存";
    static constexpr const char* MSG_FALLBACK_NOT_SAVED = "存档已损坏，当前进度无法保存，请在主菜单选择是否恢复备份";
    static constexpr const char* MSG_FALLBACK_NOT_SAVED_MISSING =
        "找不到存档文件，当前进度无法保存，请在主菜单选择是否恢复备份";

    using PatchGetter = std::function<Json()>;
    using Callback = std::function<void()>;
    using InventoryCollector = std::function<Json()>;
    using CoinsGetter = std::function<int64_t()>;
    using BoolCallback = std::function<bool()>;
    static constexpr double TOAST_SECONDS = 3.5;
    // Receives a player-facing source text to show as a WARNING toast for 3.5 s. Unset, the toast goes to
    // the toast service ("NotificationHub"), or nowhere when that is not there yet.
    using ToastHandler = std::function<void(const std::string& text)>;

    // The rule for every pre-write sync: it lays the service's live state over the profile, so it runs only
    // once the service has read its part of the profile (`has_read`); before that the service holds no
    // saved state, and the profile's own keys go to disk as they were read. A provider without `has_read`
    // counts as having read once the store has run its reload since the profile was loaded; one with it
    // has read by its own word or once the store has run its reload.
    // The same knowledge spares a second reload: a provider has read the profile as it stands while it has
    // read it and nothing has replaced or changed the profile under it since (a new load, an import, a
    // restore, or a hydration reset that says the inventories must be filled from the profile again).
    struct ProviderEntry {
        std::string id;
        PatchGetter get_patch;
        Callback reload_fn;      // may be unset
        Callback pre_write_sync; // may be unset
        BoolCallback has_read;   // may be unset
        bool reloaded_by_store = false;
        bool stale = false;   // the profile was replaced or changed since the provider read it
        int second_reads = 0; // reloads the store ran while the provider had read the profile as it stood
    };

    // Provider ids, and the orders in which they are called.
    static const std::vector<std::string>& reload_order();
    static const std::vector<std::string>& assemble_order();

    ProfileStorageManager();
    ~ProfileStorageManager() override;

    // Loading and access.
    void ensure_loaded();
    Json get_profile();          // a deep copy
    Json& get_profile_mutable(); // the live object: fetch it anew for each use, never keep it
    bool is_loaded() const { return _loaded; }
    void invalidate_loaded_state();

    // Changes and writes.
    bool patch_keys(const Json& patch, bool force_sync = false);
    void schedule_autosave();
    bool flush_autosave_now();
    bool flush_full_sync();
    bool flush_sync() { return flush_full_sync(); }
    bool reload_from_disk(const BoolCallback& apply_inventories_fn, bool reload_providers = true);
    // Every provider reads the profile again, in the reload order.
    void reload_providers_only();
    // The providers that have not read the profile as it stands read it (the start's hydration: a service
    // that read its part at its own start is not read a second time).
    void reload_providers_not_read();
    // The profile may have changed under the providers (a hydration reset): each reads it again at the
    // next reload_providers_not_read.
    void mark_providers_stale();
    // Whether the provider has read the profile as it stands (the rule above); false for an unknown id.
    bool provider_has_read_current(const std::string& id) const;
    // How often the store reloaded the provider while it had already read the profile as it stood (a
    // second read of the same profile, since the provider registered); 0 for an unknown id.
    int provider_second_reads(const std::string& id) const;
    bool import_profile(const Json& profile);
    Json export_profile_after_flush(const Callback& flush_fn);
    bool write_profile_direct(const Json& profile, bool force_sync = true);
    void set_autosave_enabled(bool enabled);
    bool is_autosave_enabled() const { return _profile_disk_write_enabled; }
    bool is_dirty() const { return _profile_disk_dirty; }

    // Blocks until every write handed to the writer thread has reached the disk or failed, then reports
    // them as the frame's poll does (log lines, toasts, a failed change kept waiting, the callbacks).
    void wait_for_pending_writes();
    // True while a write handed to the writer thread has not been reported yet.
    bool has_pending_writes() const;

    // While one lives (on the main thread), forced writes hand their bytes to the writer thread instead
    // of waiting for the disk: they answer true once the bytes are handed over (false, as ever, for a
    // write refused at once), and `on_result` hears in a later frame whether they reached the disk. A
    // failed one is reported and kept waiting as any failed write is. For a caller that goes on whatever
    // the answer (the level swap's save); a caller that acts on the answer writes outside such a scope.
    class BackgroundWrites {
    public:
        explicit BackgroundWrites(std::function<void(bool written)> on_result);
        ~BackgroundWrites();
        BackgroundWrites(const BackgroundWrites&) = delete;
        BackgroundWrites& operator=(const BackgroundWrites&) = delete;

    private:
        friend class ProfileStorageManager;
        std::function<void(bool written)> _on_result;
        BackgroundWrites* _outer;
        static inline BackgroundWrites* _current = nullptr;
    };

    // Hooks and providers.
    void set_write_hooks(InventoryCollector inventory_collector, CoinsGetter coins_getter,
                         Callback after_profile_loaded = {}, Callback invalidate_caches = {});
    bool is_assembling_for_write() const { return _assembling_for_write; }
    void register_provider(const std::string& id, PatchGetter get_patch, Callback reload_fn = {},
                           Callback pre_write_sync = {}, BoolCallback has_read = {});
    // Whether the provider's pre-write sync may run now (the rule above); false for an unknown id.
    bool provider_has_read(const std::string& id) const;
    bool has_provider(const std::string& id) const { return _providers.count(id) != 0; }
    void set_toast_handler(ToastHandler handler) { _toast_handler = std::move(handler); }

    // Backup and the damaged-save fallback.
    // Copies the save file's bytes to the backup file; refused (false) while the save is not a readable
    // profile, so a damaged save never replaces a good backup.
    bool create_backup();
    // The same copy on the writer thread, made only when the save reads as a profile and is newer than
    // the backup (or there is none); nothing while the save could not be read. The menu's first frame
    // asks for it.
    void refresh_backup();
    bool backup_exists() const;
    bool is_save_valid() const;
    bool restore_from_backup();
    bool consume_backup_restore_offer();
    // True while the restore on offer (or pending) is for a save that is missing, rather than one that
    // is there but damaged: the question says which.
    bool is_offered_save_missing() const { return _corruption_fallback && _offered_save_missing; }
    // The account switch sets the old store account's save and backup aside: renamed to
    // "player_inventory_save.other-account-<UTC time>.json" and
    // "player_inventory_save_backup.other-account-<UTC time>.json" beside them, which no restore offers
    // and nothing removes. The backup goes first; when the save's rename fails the backup is put back, so
    // a failed switch leaves every file as it was and answers false. `moved` gets the new names ("" for a
    // file that was not there). No offer or fallback is left (there is no save now).
    struct AccountSetAside {
        std::string save;
        std::string backup;
    };
    bool set_aside_for_another_account(AccountSetAside& moved);
    // Puts the files of a switch back where they were (the fresh save that could not be written leaves
    // nothing in their way); the profile is read from them again at its next use.
    void put_back_for_another_account(const AccountSetAside& moved);
    bool is_corruption_fallback() const { return _corruption_fallback; }
    // The player declined the restore: the save that could not be read (when there is one) goes aside as a
    // damaged save, and the backup is kept aside as "player_inventory_save_backup.declined-<UTC time>.json",
    // which no refresh, offer or prune touches, so the blank profile that is saved from now on can never
    // replace it. `kept_as` gets the backup's new path. False when the backup could not be set aside:
    // then the fallback stays, nothing is written, and the restore is still the player's choice.
    // Outside the fallback it does nothing and answers true.
    bool clear_corruption_fallback(std::string* kept_as = nullptr);

    // The platform tells the store of these; both write at once (backgrounding only on phones).
    void notify_window_close_requested();
    void notify_application_backgrounded();

    // Emitted when a load finds the save unreadable while a backup file exists.
    Signal<> backup_restore_available;

    void _enter_tree() override;
    void _process(double delta) override;

    // The profile's write count, held to 0..MAX_SAVE_WRITE_COUNT whatever the file holds.
    static int64_t saved_write_count(const Json& profile);
    // True when a newer game wrote the profile: a format version above this game's, or a game version
    // newer than the running one. `writer` gets the writer's game version (or its format).
    static bool is_newer_than_this_game(const Json& profile, std::string* writer);
    // "" unless the local save was written by a newer game; then the player-facing text that says so. The
    // game does not start on such a save (the boot answers this text). Told by the load (made first if it
    // was not), so the file is read once.
    std::string newer_save_message();
    bool is_save_from_newer_game() const { return _newer_save; }
    // "" unless the save file is there but could not be read (no right to it, too many open files, an
    // I/O error), or the save is missing or damaged and its backup could not be read so; then the
    // player-facing text naming the file and the error. The game does not start on such a folder, and
    // nothing moves or writes either file (the boot answers this text). Loads if needed.
    std::string save_read_failure_message();
    // True once this copy found its locked user folder deleted or replaced: it writes nothing more.
    bool is_folder_lost() const { return _folder_lost; }
    // True when nothing will be written for the rest of the run (the save is from a newer game, a file
    // could not be read at start, or the folder is lost): the store has said why, once, and no caller
    // need promise that a save will be tried again.
    bool is_saving_stopped() const { return _newer_save || !_read_failure.file.empty() || _folder_lost; }
    // Bounds a profile from outside the device the way a cloud import does (the player layer installs
    // its sanitizer); false refuses it, with the reason in `why`.
    using CloudSanitizer = std::function<bool(Json& profile, std::string* why)>;
    void set_cloud_sanitizer(CloudSanitizer fn) { _cloud_sanitizer = std::move(fn); }

    // Stable 64-bit hash of a JSON text; never -1.
    static int64_t hash_text(const std::string& text);
    // Tests replace the hash to prove that a collision never skips a real change.
    using TextHash = int64_t (*)(const std::string&);
    void set_text_hash_for_tests(TextHash fn) { _text_hash = fn; }
    // Tests hand the writer a job that holds it, to look at what happens while a write is on its way.
    ProfileDiskWriter& disk_writer_for_tests() { return *_writer; }

private:
    // Raises the profile's "version" to SAVE_VERSION when it is lower or missing.
    static void _raise_version(Json& profile);
    void _register_default_providers();
    void _load();
    bool _load_from_cloud_if_newer();
    void _run_after_load_hook();
    void _mark_dirty();
    void _restart_debounce();
    void _stop_debounce() { _debounce_deadline_msec = 0; }
    void _on_debounce_timeout();
    bool _flush(bool forced);
    void _assemble();         // gathers every part into the profile itself
    bool _write(bool forced); // writes the profile as it stands
    void _queue_end_of_frame_write(const std::string& text, int64_t hash);
    void _end_of_frame_write();
    void _drop_deferred_write();
    void _upload_to_cloud(const std::string& text);
    // Hands the text to the writer thread and remembers it as what the disk holds once it has landed.
    void _hand_over_save(std::string text, int64_t hash, bool forced, const std::function<void(bool)>* listener);
    // Blocks until the writer thread is idle; the results stay for the next report.
    void _await_disk() const;
    // Reports the writes the thread finished. `store_going`: from the destructor, the log lines only.
    void _report_finished_writes(bool store_going);
    void _report_save(ProfileSaveJob& job, bool store_going);
    std::unique_ptr<ProfileBackupJob> _backup_job(bool only_when_newer) const;
    void _forget_last_saved() {
        _last_saved_content_hash = -1;
        _last_saved_content_text.clear();
    }
    void _remember_saved(const std::string& text, int64_t hash);
    bool _matches_last_saved(const std::string& text, int64_t hash) const;
    void _reload_all_providers();
    void _reload_provider(const std::string& id);
    void _toast(const std::string& text);
    void _report_fallback_skip(bool forced);
    // True (after saying why, once) when nothing may be written now: the save is from a newer game, it
    // could not be read at start, or the user folder this copy locked is gone.
    bool _refuse_write();
    void _report_newer_save_skip();
    // Writes the restored bytes over the save through a flushed temporary file; `before_replace` runs
    // once that file is complete, before it replaces the save.
    bool _write_save_bytes(const Bytes& bytes, const FileAccess::DiskCheck& before_replace);
    // How the backup reads now; the system's error in `error` when it would not hand the file over.
    ProfileSaveCodec::ReadOutcome _read_backup(ProfileSaveCodec::ReadFailure* failure) const;
    // The start stops on the file the system would not hand over (the save, its backup or the device key
    // that opens them): the profile stays empty and nothing is written for the rest of the run.
    void _stop_on_read_failure(const ProfileSaveCodec::ReadFailure& failure);
    // True (after saying why, once) when the locked user folder is gone; checked before a write and when
    // a write on its way failed.
    bool _check_folder_lost();
    // Renames the save to "player_inventory_save.damaged-<UTC time>.json" beside it, keeps the newest
    // DAMAGED_SAVES_KEPT of those, logs the new path and answers it ("" when there was nothing to move or
    // the rename failed). Nothing reads these files; a restore or a repair tool can find them. A save in
    // the encrypted layout goes aside as "player_inventory_save.other-key-<UTC time>.json" instead, never
    // pruned, with the replaced key that reads it copied beside it.
    std::string _move_damaged_save_aside();
    // The same kept-aside name for a copy of the damaged bytes, written beside the save (which stays).
    std::string _keep_damaged_copy(const Bytes& bytes);
    // Names the aside file for `bytes`, has `put` make it there, and logs it; "" when `put` failed.
    std::string _set_aside(const Bytes& bytes, const std::function<bool(const std::string&, std::string*)>& put);
    static std::string _aside_name(const char* prefix);
    static void _prune_damaged_copies();
    // The replaced device key (kept beside the key file) that reads the encrypted `save`; false for none.
    static bool _find_replaced_key(const Bytes& save, Bytes& key);
    // How the save file reads now (after the writes handed over); its bytes in `raw` when asked.
    ProfileSaveCodec::ReadOutcome _read_save(Bytes* raw) const;
    ProfileCloudFile* _cloud() const;
    int64_t _hash(const std::string& text) const { return _text_hash ? _text_hash(text) : hash_text(text); }

    Json _profile = Json::object();
    bool _loaded = false;
    bool _pending_backup_restore_available = false;
    bool _corruption_fallback = false;
    bool _fallback_skip_logged = false;
    bool _profile_disk_write_enabled = true;
    bool _profile_disk_dirty = false;
    uint64_t _profile_disk_first_dirty_msec = 0;
    uint64_t _profile_disk_last_write_msec = 0;
    uint64_t _debounce_deadline_msec = 0; // the debounce timer; 0 when stopped
    bool _assembling_for_write = false;
    int64_t _last_saved_content_hash = -1;
    std::string _last_saved_content_text; // compared as well, so a hash collision never skips a change
    bool _deferred_write_scheduled = false;
    bool _deferred_write_has_followup = false;
    std::string _deferred_write_json;
    int64_t _deferred_write_hash = -1;
    uint64_t _deferred_write_epoch = 0;
    uint64_t _profile_sync_save_epoch = 0;
    std::map<std::string, ProviderEntry> _providers;
    bool _providers_registered = false;
    InventoryCollector _inventory_collector;
    CoinsGetter _coins_getter;
    Callback _after_profile_loaded;
    Callback _invalidate_caches;
    ToastHandler _toast_handler;
    TextHash _text_hash = nullptr;
    bool _newer_save = false;                    // the local save is from a newer game: never written over
    std::string _newer_save_writer;              // and the version that wrote it
    ProfileSaveCodec::ReadFailure _read_failure; // the file the system refused at start (none: empty file)
    bool _offered_save_missing = false; // the offer (and its fallback) is for a missing save, not a damaged one
    bool _read_failure_skip_logged = false;
    bool _folder_lost = false; // the user folder this copy locked was deleted or replaced
    bool _newer_save_skip_logged = false;
    bool _cloud_copy_newer = false; // the Steam cloud copy is from a newer game: never uploaded over
    CloudSanitizer _cloud_sanitizer;
    std::unique_ptr<ProfileDiskWriter> _writer;
    std::vector<std::unique_ptr<ProfileDiskJob>> _finished_jobs; // kept between reports
};
