// MainMenu: the store's cloud save on phones. Upload writes the exported profile into the newest archive
// (or a new one); download takes the newest archive, checks it step by step and imports it. One action at
// a time, under a loading overlay and a 45 s timeout. A data reply is only imported while its download is
// pending: a reply after the timeout (or one nobody asked for) never overwrites the profile.
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/timer.hpp"
#include "engine/ui/button.hpp"
#include "platform/store/store_services.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/event/duanwu_event_schedule.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/platform_config/platform_config.hpp"
#include "src/resources/save/game_version.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_migrations.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/cloud_save_loading_overlay/cloud_save_loading_overlay.hpp"
#include "src/scenes/ui/forge_workshop/forge_workshop.hpp"
#include "src/scenes/ui/main_menu/kept_confirm_dialog.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/main_menu/menu_store_links.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

namespace {
// Each transfer is a small state machine driven by store replies, with _pending_cloud_action as
// its state. A button press saves the profile, asks for confirmation and sets that state;
// confirming shows the overlay and requests the archive list. The list reply is routed by the
// pending action to an upload or to a request for the archive's data, which ends in the import.
// Every way out goes through _finish_cloud_save_action, apart from a cancelled question, which
// clears the state itself. The pure helpers at the top parse lists, times and archive data.
constexpr const char* ACTION_UPLOAD = "upload";
constexpr const char* ACTION_DOWNLOAD = "download";
// Tried in this order; the first key with a usable value decides.
constexpr const char* TIME_KEYS[] = {"createdAt", "createAt", "timestamp", "createdTime", "createTime", "time"};

void toast(const std::string& text, int kind) { GameNotificationHub::toast(text, kind); }
void warn(const char* text) { toast(text, GameNotificationHub::WARNING); }

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    // January and February are counted as the last months of the year before, which puts the leap
    // day at the end of the shifted year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, or 146097 days, and 719468 moves day 0 to 1970-01-01. For 2026-06-19:
    // era 5, yoe 26, doy 92 + 18 = 110, doe 9490 + 6 - 0 + 110 = 9606, and so 730485 + 9606 -
    // 719468 = 20623.
    return era * 146097 + doe - 719468;
}

// "2026-06-19T08:30:15Z", "2026-06-19 08:30:15+08:00", "2026-06-19": seconds since the epoch (UTC).
bool parse_iso8601(const std::string& s, int64_t& out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    int used = 0;
    // The count from %n must be exactly 10, so both month and day need two digits: 2026-6-19 uses
    // 9 characters and is refused.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3 || used != 10) return false;
    size_t i = 10;
    if (i < s.size() && (s[i] == 'T' || s[i] == ' ')) {
        int u2 = 0;
        if (std::sscanf(s.c_str() + i + 1, "%2d:%2d:%2d%n", &h, &mi, &se, &u2) != 3 || u2 != 8) return false;
        // Skips the separator and the eight characters of the time. Fractions are then passed over
        // and do not count in the result.
        i += 9;
        while (i < s.size() && (s[i] == '.' || (s[i] >= '0' && s[i] <= '9'))) ++i; // fractions
    }
    int64_t offset = 0;
    if (i < s.size()) {
        if (s[i] == 'Z' && i + 1 == s.size()) {
        } else if ((s[i] == '+' || s[i] == '-') && i + 6 == s.size() && s[i + 3] == ':') {
            int oh = 0, om = 0;
            if (std::sscanf(s.c_str() + i + 1, "%2d:%2d", &oh, &om) != 2) return false;
            // The offset is subtracted below to reach UTC. For 08:30:15+08:00 that is 30615 -
            // 28800 = 1815 seconds, or 00:30:15.
            offset = (oh * 3600 + om * 60) * (s[i] == '-' ? -1 : 1);
        } else {
            return false;
        }
    }
    // A second of 60 is let through for leap seconds.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return false;
    out = days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + se - offset;
    return true;
}

bool parse_whole_number(const std::string& s, int64_t& out) {
    if (s.empty() || s.size() > 19) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    // Every character is checked because stoll stops at the first non-digit: it would read
    // 2026-06-19 as 2026, and the date would never reach the ISO parser.
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    out = std::stoll(s);
    return true;
}
} // namespace

// ================================================================================================ helpers

Json MainMenu::_parse_cloud_archive_list(const std::string& text) {
    // A reply that cannot be read gives the same empty array as an account without archives. An
    // upload then creates a new archive, and a download reports that there is nothing to fetch.
    Json reply;
    if (text.empty() || !JsonUtil::parse(text, reply) || !reply.is_object()) return Json::array();
    if (!reply.contains("list") || !reply["list"].is_array()) return Json::array();
    return reply["list"];
}

// Gives a number to compare archives by. Numbers are taken in whatever unit the store sends, date
// strings become seconds, and an entry without a usable time counts as 0.
int64_t MainMenu::_archive_timestamp(const Json& entry) {
    if (!entry.is_object()) return 0;
    for (const char* key : TIME_KEYS) {
        if (!entry.contains(key)) continue;
        const Json& v = entry[key];
        if (JsonUtil::is_number(v)) {
            const double d = JsonUtil::to_float(v);
            if (!std::isfinite(d)) continue;
            // Converting a double outside the int64 range is undefined in C++, so values near the
            // limits are clamped before the cast.
            return d >= 9.2e18 ? INT64_MAX : d <= -9.2e18 ? INT64_MIN : int64_t(d);
        }
        if (v.is_string() && !v.get<std::string>().empty()) {
            const std::string s = v.get<std::string>();
            int64_t t = 0;
            if (parse_whole_number(s, t) || parse_iso8601(s, t)) return t;
            return ProfileStorageManager::hash_text(s);
        }
    }
    return 0;
}

Json MainMenu::_pick_latest_cloud_archive(const Json& list) {
    if (!list.is_array() || list.empty()) return Json::object();
    const Json* best = nullptr;
    int64_t best_time = 0;
    for (const Json& entry : list) {
        const int64_t t = _archive_timestamp(entry);
        // The null test lets the first entry win even with a time of 0 or below. The strict
        // comparison keeps the earlier entry on a tie: times 100, 300, 300 pick the second.
        if (best == nullptr || t > best_time) {
            best = &entry;
            best_time = t;
        }
    }
    // An entry that is not an object can still win, for instance as the only one. Callers then get
    // an empty object and can look up keys without a type check.
    return best != nullptr && best->is_object() ? *best : Json::object();
}

Json MainMenu::_decode_cloud_archive_data(const std::string& text) {
    // The size limit applies to the text as received, before any decoding. Each failure returns a
    // JSON null, which the caller recognises with is_object().
    if (text.empty() || text.size() > CLOUD_ARCHIVE_MAX_BYTES) return nullptr;
    std::string json_text;
    // An archive may arrive as plain JSON or as base64. The first character tells them apart,
    // since an opening brace is not in the base64 alphabet.
    if (text[0] == '{') {
        json_text = text;
    } else if (!JsonUtil::base64_decode(text, json_text)) {
        return nullptr;
    }
    Json parsed;
    if (!JsonUtil::parse(json_text, parsed) || !parsed.is_object()) return nullptr;
    return parsed;
}

std::string MainMenu::_cloud_archive_name(int year, int month, int day, int hour, int minute, int second) {
    char buf[40];
    // 2026-06-19 08:30:15 gives archive_20260619_083015. The zero padding makes names sort by
    // time.
    std::snprintf(buf, sizeof buf, "archive_%04d%02d%02d_%02d%02d%02d", year, month, day, hour, minute, second);
    return buf;
}

// ================================================================================================ set-up

bool MainMenu::_cloud_offered() const { return PlatformConfig::uses_store_on_phone(); }

// Being offered decides whether the buttons show; a transfer also needs the plugin. Both transfers
// test this at their start, because the buttons can be visible without the plugin.
bool MainMenu::_cloud_store_usable() const { return _cloud_offered() && StoreServices::get()->is_plugin_present(); }

void MainMenu::_setup_cloud_save_buttons() {
    // The cloud archives and the store's boards exist only on phones that use the store.
    if (!_cloud_offered()) {
        for (Button* b : {upload_button, download_button, ranking_button}) {
            if (b != nullptr) b->hide();
        }
        return;
    }
    if (PanelConfirmDialog* dialog = KeptConfirmDialog::create(this, "CloudConfirmDialog", "CloudConfirmLayer")) {
        _cloud_confirm_dialog = WeakRef<PanelConfirmDialog>(dialog);
        dialog->confirmed.connect([this] { _on_cloud_confirm_confirmed(); }, this);
        dialog->cancelled.connect([this] { _on_cloud_confirm_cancelled(); }, this);
    }
    if (ScreenStack* stack = ScreenStack::of(this)) {
        // The cast holds because the popup handed in on the same call is of this very type.
        auto* overlay = static_cast<CloudSaveLoadingOverlay*>(
            stack->open_popup(this, std::make_unique<CloudSaveLoadingOverlay>(), ScreenStack::Layer::CLOUD_SAVE,
                              "CloudSaveLoadingLayer"));
        _cloud_save_loading = WeakRef<CloudSaveLoadingOverlay>(overlay);
    }
    auto* timer = make_child<Timer>();
    timer->set_name("CloudSaveLoadingTimeout");
    timer->set_one_shot(true);
    timer->set_wait_time(CLOUD_SAVE_LOADING_TIMEOUT_SEC);
    timer->set_process_mode(PROCESS_MODE_ALWAYS);
    timer->timeout.connect([this] { _on_cloud_save_loading_timeout(); }, this);
    _cloud_save_loading_timeout = WeakRef<Timer>(timer);
    std::shared_ptr<StoreServices> store = StoreServices::get();
    // One connection carries the replies to all requests; _on_cloud_save_return sorts them by
    // code.
    if (store->is_plugin_present())
        store->cloud_reply.connect([this](int code, const std::string& text) { _on_cloud_save_return(code, text); },
                                   this);
}

// ================================================================================================ buttons

void MainMenu::_on_upload_save_pressed() {
    PanelConfirmDialog* dialog = get_cloud_dialog();
    // A pending action refuses the press, both while the question is open and while a transfer
    // runs. That keeps uploads and downloads from overlapping.
    if (dialog == nullptr || !_pending_cloud_action.empty()) return;
    // The save happens at the press, before the question, so the profile exported after the
    // confirmation has been through a complete save.
    if (PlayerManager* manager = autoload<PlayerManager>()) manager->save_complete_profile_before_scene_change();
    KeptConfirmDialog::show(dialog, "上传存档", "确定要将当前存档上传到云端吗？", "上传");
    _pending_cloud_action = ACTION_UPLOAD;
}

void MainMenu::_on_download_save_pressed() {
    PanelConfirmDialog* dialog = get_cloud_dialog();
    if (dialog == nullptr || !_pending_cloud_action.empty()) return;
    if (PlayerManager* manager = autoload<PlayerManager>()) manager->save_complete_profile_before_scene_change();
    KeptConfirmDialog::show(dialog, "下载存档", "确定要从云端下载存档\n覆盖当前本地存档吗？", "下载");
    _pending_cloud_action = ACTION_DOWNLOAD;
}

void MainMenu::_on_cloud_confirm_confirmed() {
    if (_pending_cloud_action == ACTION_UPLOAD)
        _do_upload_cloud_save();
    else if (_pending_cloud_action == ACTION_DOWNLOAD)
        _do_download_cloud_save();
}

// No transfer has begun at this point, so releasing the pending action is enough to let the next
// press through.
void MainMenu::_on_cloud_confirm_cancelled() { _pending_cloud_action.clear(); }

// ================================================================================================ busy state

void MainMenu::_set_cloud_buttons_disabled(bool disabled) {
    for (Button* b : {upload_button, download_button}) {
        if (b != nullptr) b->set_disabled(disabled);
    }
}

void MainMenu::_show_cloud_save_loading(const std::string& message) {
    if (CloudSaveLoadingOverlay* overlay = get_cloud_loading()) overlay->show_loading(message);
    _set_cloud_buttons_disabled(true);
    // Started once per transfer, so the one time limit covers the list request and the data
    // request together; a list reply does not extend it.
    if (Timer* timer = _cloud_save_loading_timeout.get()) timer->start(CLOUD_SAVE_LOADING_TIMEOUT_SEC);
}

void MainMenu::_hide_cloud_save_loading() {
    if (CloudSaveLoadingOverlay* overlay = get_cloud_loading()) overlay->hide_loading();
    if (Timer* timer = _cloud_save_loading_timeout.get()) timer->stop();
    _set_cloud_buttons_disabled(false);
}

// The overlay, the timer and the buttons are always reset. Clearing the pending fields as well is
// what admits the next action and makes a late list or data reply find no taker.
void MainMenu::_finish_cloud_save_action(bool clear_pending) {
    _hide_cloud_save_loading();
    if (clear_pending) {
        _pending_cloud_action.clear();
        _pending_upload_archive_uuid.clear();
        _pending_download_archive_uuid.clear();
        _pending_download_file_id.clear();
    }
}

void MainMenu::_on_cloud_save_loading_timeout() {
    // With nothing pending, the action ended on its own and there is nothing to report.
    if (_pending_cloud_action.empty()) return;
    _finish_cloud_save_action();
    _cleanup_cloud_upload_temp();
    warn("云存档操作超时，请重试");
}

void MainMenu::_cleanup_cloud_upload_temp() {
    if (FileAccess::exists(CLOUD_UPLOAD_TEMP_PATH)) FileAccess::remove(CLOUD_UPLOAD_TEMP_PATH);
}

// ================================================================================================ upload

void MainMenu::_do_upload_cloud_save() {
    // Nothing has been written yet, so this exit needs no clean-up of the temporary file, unlike
    // the later ones.
    if (!_cloud_store_usable()) {
        _finish_cloud_save_action();
        return;
    }
    _show_cloud_save_loading("正在上传云存档，请稍候");
    PlayerManager* manager = autoload<PlayerManager>();
    const Json profile = manager != nullptr ? manager->get_profile_for_cloud_export() : Json::object();
    const std::string text = profile.dump(1, '\t');
    std::string error;
    if (!FileAccess::write_text(CLOUD_UPLOAD_TEMP_PATH, text, &error)) {
        _finish_cloud_save_action();
        warn("无法创建临时存档文件");
        return;
    }
    // Compares the size on disk with the size of the text, so a file cut short is caught even when
    // the write itself reported success.
    if (FileAccess::file_size(CLOUD_UPLOAD_TEMP_PATH) != int64_t(text.size())) {
        _finish_cloud_save_action();
        _cleanup_cloud_upload_temp();
        warn("临时存档文件写入失败");
        return;
    }
    // The upload pauses here until the list reply leads to _handle_upload_list. The temporary file
    // has to stay, because the archive is sent by its path.
    if (!StoreServices::get()->cloud_list_archives()) {
        _finish_cloud_save_action();
        _cleanup_cloud_upload_temp();
    }
}

void MainMenu::_handle_upload_list(const std::string& text) {
    const Json list = _parse_cloud_archive_list(text);
    PlayerManager* manager = autoload<PlayerManager>();
    int64_t level = 1, coins = 0;
    if (manager != nullptr) {
        coins = manager->coins;
        // The level comes from the running progression if there is one, otherwise from the
        // persisted profile. It only feeds the archive's summary and extra data.
        if (MenuProgressionSource* p = MenuStoreLinks::progression())
            level = p->get_level();
        else
            level = PlayerProgression::level_in(manager->persisted_profile());
    }
    const LocalDateTime now = LocalDateTime::now_local();
    StoreCloudArchive archive;
    archive.name = _cloud_archive_name(now.year, now.month, now.day, now.hour, now.minute, now.second);
    archive.summary = TextFormat::fill("等级%d 金币%d", {std::to_string(level), std::to_string(coins)});
    archive.extra = Json{{"coins", coins}, {"level", level}}.dump();
    archive.playtime = 1;
    archive.data_path = CLOUD_UPLOAD_TEMP_PATH;
    archive.cover_path = CLOUD_SAVE_COVER_PATH;
    std::shared_ptr<StoreServices> store = StoreServices::get();
    std::string uuid;
    // Only an existing archive with an id can be updated. An empty list, or a latest entry without
    // an id, leaves uuid empty and leads to a new archive. A numeric id such as 42 is turned into
    // the text 42.
    if (!list.empty()) {
        const Json latest = _pick_latest_cloud_archive(list);
        if (latest.contains("uuid") && latest["uuid"].is_string())
            uuid = latest["uuid"].get<std::string>();
        else if (latest.contains("uuid") && JsonUtil::is_number(latest["uuid"]))
            uuid = latest["uuid"].dump();
    }
    _pending_upload_archive_uuid = uuid;
    const bool sent = uuid.empty() ? store->cloud_create_archive(archive) : store->cloud_update_archive(uuid, archive);
    // If the request was not sent, no reply will come to end the action, so it is ended here.
    if (!sent) {
        _finish_cloud_save_action();
        _cleanup_cloud_upload_temp();
    }
}

// ================================================================================================ download

void MainMenu::_do_download_cloud_save() {
    if (!_cloud_store_usable()) {
        _finish_cloud_save_action();
        return;
    }
    _show_cloud_save_loading("正在下载云存档，请稍候");
    if (!StoreServices::get()->cloud_list_archives()) _finish_cloud_save_action();
}

void MainMenu::_handle_download_list(const std::string& text) {
    const Json list = _parse_cloud_archive_list(text);
    if (list.empty()) {
        _finish_cloud_save_action();
        warn("云端没有可下载的存档");
        return;
    }
    const Json latest = _pick_latest_cloud_archive(list);
    // Reads an id as text whether the store sent a string or a number. A missing key or another
    // type gives an empty string, which the check below refuses.
    auto text_of = [&latest](const char* key) {
        if (!latest.contains(key)) return std::string();
        const Json& v = latest[key];
        return v.is_string() ? v.get<std::string>() : JsonUtil::is_number(v) ? v.dump() : std::string();
    };
    // Both ids are stored before the data is requested, because the reply handler accepts archive
    // data only while the file id is set.
    _pending_download_archive_uuid = text_of("uuid");
    _pending_download_file_id = text_of("fileId");
    if (latest.empty() || _pending_download_archive_uuid.empty() || _pending_download_file_id.empty()) {
        _finish_cloud_save_action();
        warn("云端存档数据不完整，请重试");
        return;
    }
    if (!StoreServices::get()->cloud_get_archive_data(_pending_download_archive_uuid, _pending_download_file_id))
        _finish_cloud_save_action();
}

// Undoes the quieting in _handle_download_data. Each exit after that point must call it, or the
// menu would go on without saving. Where the inventories are replaced, it runs after the resync,
// so the signals are bound once the new pointers are in place.
void MainMenu::_switch_autosave_back_on() {
    _inventory_autosave_enabled = true;
    if (PlayerManager* manager = autoload<PlayerManager>()) manager->set_profile_autosave_enabled(true);
    _bind_inventory_save_signals();
}

void MainMenu::_handle_download_data(const std::string& text) {
    // The method has two halves. Up to the account check a refusal just ends the action, before
    // any import. After the savers are quieted, every exit must also switch them back on.
    PlayerManager* manager = autoload<PlayerManager>();
    if (manager == nullptr) {
        _finish_cloud_save_action();
        return;
    }
    // 1-2. Present and decodable (an archive past 16 MB counts as malformed).
    if (text.empty()) {
        _finish_cloud_save_action();
        warn("下载的存档数据为空");
        return;
    }
    Json decoded = _decode_cloud_archive_data(text);
    if (!decoded.is_object()) {
        _finish_cloud_save_action();
        warn("存档数据格式错误，请重试");
        return;
    }
    // 3. Normalise and repair; count what cannot be recovered.
    Json profile = manager->normalize_cloud_profile_dict(decoded);
    if (!profile.is_object()) profile = Json::object();
    // The repairs change the profile in place and come before the count, so only slots they could
    // not restore are counted.
    ProfileMigrations::repair_profile_inventory_slots(profile);
    ProfileMigrations::apply_size_repairs(profile);
    const int64_t unrecoverable = ItemPersistence::count_legacy_empty_path_slots_in_profile(profile);
    // 4-7. The checks.
    if (!profile.contains(ProfileKeys::INVENTORY_SLOTS) && !profile.contains(ProfileKeys::COINS) &&
        !profile.contains(ProfileKeys::VERSION)) {
        // Reached only when all three keys are missing; a single one is enough to go on.
        _finish_cloud_save_action();
        warn("云端存档内容不完整，可能不是有效存档");
        return;
    }
    // A missing format version reads as 0 and passes.
    if (JsonUtil::get_int(profile, ProfileKeys::VERSION, 0) > ProfileKeys::SAVE_VERSION) {
        _finish_cloud_save_action();
        warn("云端存档格式版本过高，无法加载");
        return;
    }
    std::string saved_version;
    if (profile.contains(ProfileKeys::GAME_VERSION) && profile[ProfileKeys::GAME_VERSION].is_string())
        saved_version = profile[ProfileKeys::GAME_VERSION].get<std::string>();
    // Trims both ends. For a blank string the first erase removes everything; in the second, npos
    // + 1 wraps round to 0, so erasing from there is valid on the empty string.
    saved_version.erase(0, saved_version.find_first_not_of(" \t\r\n"));
    saved_version.erase(saved_version.find_last_not_of(" \t\r\n") + 1);
    const std::string running = GameVersion::get_current();
    // The comparison needs both versions; if the archive or the game has none, the check is
    // skipped.
    if (!saved_version.empty() && !running.empty() && GameVersion::is_newer_than(saved_version, running)) {
        _finish_cloud_save_action();
        warn("存档版本高于当前游戏版本，不允许下载");
        return;
    }
    const std::string unionid = manager->get_current_tap_unionid();
    if (!manager->cloud_save_matches_tap_unionid(profile, unionid)) {
        _finish_cloud_save_action();
        warn("云端存档与当前 TapTap 账号不匹配，无法下载");
        return;
    }
    // 8. Bind an unbound archive to the account.
    if (PlayerManager::get_profile_unionid(profile).empty() && !unionid.empty())
        profile[ProfileKeys::SAVE_UNIONID] = unionid;

    // 5. Quiet the savers.
    _disconnect_inventory_save_signals();
    // The open inventory is closed only after both autosave switches are off, and the profile is
    // prepared and merged after that.
    _inventory_autosave_enabled = false;
    manager->set_profile_autosave_enabled(false);
    if (_menu_inventory_mode != MenuInventoryMode::CLOSED) _on_inventory_force_close();
    // 6. Prepare.
    for (const char* name : {ProfileServiceNames::DAILY_AD, ProfileServiceNames::AD_MILESTONE}) {
        // Each service gets the result of the one before, so their changes add up. A service that
        // is not there is passed over.
        if (auto* preparer = autoload<CloudProfileImportPreparer>(name))
            profile = preparer->prepare_profile_for_cloud_import(profile);
    }
    // The merge needs the local profile, so it has to come before the import overwrites it.
    profile = manager->merge_cloud_profile_with_local(profile);
    if (ForgeWorkshop* forge = get_forge_workshop()) forge->_reset_session();
    // Checked again because the preparers and the merge have each returned a new value since the
    // first check.
    if (!profile.is_object() || profile.empty()) {
        _switch_autosave_back_on();
        _finish_cloud_save_action();
        warn("存档数据格式错误，请重试");
        return;
    }
    // 7. Import.
    if (!manager->import_cloud_profile(profile)) {
        _switch_autosave_back_on();
        _finish_cloud_save_action();
        warn("存档写入失败，请检查设备存储空间");
        return;
    }
    // 8. Quests.
    if (auto* quests = autoload<ProfileDataProvider>(ProfileServiceNames::QUEST)) quests->reload_from_profile();
    // 9. The menu's inventories.
    if (!manager->reload_session_after_cloud_import(profile)) {
        // The import has already succeeded here, so the fallback reads the persisted profile
        // again. The menu is refreshed only if that works, and the warning tells the two outcomes
        // apart.
        const bool restored = manager->reload_persisted_profile();
        if (restored) {
            _resync_menu_inventory_bindings();
            _refresh_after_cloud_profile_loaded();
            _refresh_menu_inventory_ui();
            _reset_blacksmith_shop_inventory();
        }
        _switch_autosave_back_on();
        _finish_cloud_save_action();
        warn(restored ? "云存档已写入，背包已从本地存档恢复，请检查物品是否正确"
                      : "云存档已写入，但背包未能正确恢复，请重启游戏");
        return;
    }
    // 10. Done.
    _resync_menu_inventory_bindings();
    // The resync above must come first: this call hands the inventories to the panels, which would
    // otherwise get the old pointers.
    _refresh_after_cloud_profile_loaded();
    MenuStoreLinks::sync_achievements_to_store();
    _refresh_menu_inventory_ui();
    _reset_blacksmith_shop_inventory();
    _switch_autosave_back_on();
    _finish_cloud_save_action();
    // Lost slots do not stop the import; they only replace the success message with a warning that
    // gives their number.
    if (unrecoverable > 0) {
        toast(TextFormat::fill(LocaleManager::tr("云存档中有 %d 格物品因旧版格式损坏无法恢复，建议重新制造后重新上传"),
                               {std::to_string(unrecoverable)}),
              GameNotificationHub::WARNING);
    } else {
        toast("云存档下载成功", GameNotificationHub::SUCCESS);
    }
}

void MainMenu::_resync_menu_inventory_bindings() {
    InventoryContainerManager* containers = autoload<InventoryContainerManager>();
    // Without the container manager the menu keeps the inventory pointers it has.
    if (containers == nullptr) return;
    _player_inventory = containers->get_backpack();
    _equip_inventory = containers->get_equip();
    _warehouse_inventory = containers->ensure_warehouse();
    _planting_box_inventory = containers->ensure_planting_box();
    containers->register_all_with_player_manager();
}

void MainMenu::_refresh_after_cloud_profile_loaded() {
    // Reads the selected page again, since the imported profile may hold another one.
    _setup_carousel();
    _apply_progression_on_menu_enter();
    _hand_inventories_to_panels();
    WeakRef<MainMenu> weak(this);
    if (SceneTree* tree = get_tree()) {
        // The scores are sent later, when the menu may already be gone, so the lambda holds a weak
        // reference and not this.
        tree->call_deferred([weak] {
            if (MainMenu* m = weak.get()) m->_submit_leaderboard_scores();
        });
    }
}

// ================================================================================================ replies

void MainMenu::_on_cloud_save_return(int code, const std::string& text) {
    if (!StoreServices::get()->is_plugin_present()) {
        _finish_cloud_save_action();
        return;
    }
    switch (code) {
    case StoreReplyCode::CLOUD_SAVE_CREATE_ARCHIVE_SUCCESS:
    case StoreReplyCode::CLOUD_SAVE_UPDATE_ARCHIVE_SUCCESS:
        _finish_cloud_save_action();
        toast("存档上传成功！", GameNotificationHub::SUCCESS);
        _cleanup_cloud_upload_temp();
        break;
    case StoreReplyCode::CLOUD_SAVE_CREATE_ARCHIVE_FAIL:
    case StoreReplyCode::CLOUD_SAVE_UPDATE_ARCHIVE_FAIL:
        _finish_cloud_save_action();
        warn("存档上传失败，请重试");
        _cleanup_cloud_upload_temp();
        break;
    case StoreReplyCode::CLOUD_SAVE_GET_ARCHIVE_LIST_SUCCESS:
        // Both transfers begin with the same list request, so only the pending action tells whose
        // reply this is. With none pending, for instance after the timeout, the list is dropped.
        if (_pending_cloud_action == ACTION_UPLOAD)
            _handle_upload_list(text);
        else if (_pending_cloud_action == ACTION_DOWNLOAD)
            _handle_download_list(text);
        break;
    case StoreReplyCode::CLOUD_SAVE_GET_ARCHIVE_LIST_FAIL: {
        // Has to be read before _finish_cloud_save_action, which clears the pending action. Only
        // an upload has a temporary file to remove.
        const bool was_upload = _pending_cloud_action == ACTION_UPLOAD;
        _finish_cloud_save_action();
        warn("获取云端存档列表失败，请重试");
        if (was_upload) _cleanup_cloud_upload_temp();
        break;
    }
    case StoreReplyCode::CLOUD_SAVE_GET_ARCHIVE_DATA_SUCCESS:
        // Only the download that asked for it may overwrite the profile.
        if (_pending_cloud_action == ACTION_DOWNLOAD && !_pending_download_file_id.empty())
            _handle_download_data(text);
        else
            print_line("MainMenu: a cloud archive's data arrived with no download waiting for it; ignored");
        break;
    case StoreReplyCode::CLOUD_SAVE_GET_ARCHIVE_DATA_FAIL:
        _finish_cloud_save_action();
        warn("下载存档失败，请重试");
        break;
    default: break;
    }
}
