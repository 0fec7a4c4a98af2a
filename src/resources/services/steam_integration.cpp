/*
 * Brings up the Steam client once, when the node enters the tree, then passes achievement unlocks
 * and the cloud save through it. start_up decides the session: only a successful init sets
 * _active, which gates unlocking as well as reading and writing the cloud file. Unlocks pass
 * through a queue without duplicates, flushed on each new request and when the user's stats
 * arrive; names the client refuses wait there for the next flush. The cloud file's name is built
 * from the user id read at start-up.
 */
#include "src/resources/services/steam_integration.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "platform/steam/steam_client.hpp"

namespace {
// Text of blanks only comes out empty: the first erase gets npos as its length and removes
// everything, and the second starts at npos + 1, which wraps to 0.
std::string trimmed(std::string s) {
    const char* ws = " \t\r\n";
    s.erase(0, s.find_first_not_of(ws));
    s.erase(s.find_last_not_of(ws) + 1);
    return s;
}
} // namespace

SteamIntegration::SteamIntegration() { set_name(NODE_NAME); }

const std::map<std::string, std::string>& SteamIntegration::achievement_name_overrides() {
    static const std::map<std::string, std::string> overrides;
    return overrides;
}

bool SteamIntegration::is_steam_build() {
#ifdef QUELMOR_STEAM_BUILD
    return true;
#else
    return false;
#endif
}

bool SteamIntegration::is_steam_running() const { return _active && _client && _client->is_running(); }

void SteamIntegration::_enter_tree() { start_up(); }

void SteamIntegration::start_up() {
    if (_initialized) return;
    // Set before the outcome is known, so a failed start is not tried again when the node enters
    // the tree a second time.
    _initialized = true;
    _client = SteamClient::get();
    // Phones have no Steam client.
    if (!_client || OS::is_phone()) {
        // No reason is recorded on this path; only a failed init fills _init_failure_reason.
        steam_initialized.emit(false);
        return;
    }
    const SteamInitResult result = _client->init();
    if (!result.ok()) {
        _init_failure_reason = _build_init_diagnostic(result.status_code, result.verbal);
        push_warning("SteamIntegration: " + _init_failure_reason);
        steam_initialized.emit(false);
        return;
    }
    _active = true;
    // Login state and user id are read once here; is_logged_on and cloud_file_name go on answering
    // from these values.
    _logged_on = _client->is_running() && _client->is_logged_on();
    _steam_id = _client->get_user_id();
    // Names the client has refused so far get another try once the stats are in.
    _client->user_stats_received.connect(
        [this] {
            _stats_received = true;
            _flush_unlock_queue();
        },
        this);
    steam_initialized.emit(true);
    _flush_unlock_queue();
}

std::string SteamIntegration::_build_init_diagnostic(int status, const std::string& verbal) const {
    std::vector<std::string> lines;
    char head[64];
    std::snprintf(head, sizeof head, "steamInitEx 失败 (status=%d): ", status);
    lines.push_back(head + verbal);
    const std::string app_id = OS::get_environment("SteamAppId");
    lines.push_back(app_id.empty() ? std::string("SteamAppId 环境变量为空") : "SteamAppId=" + app_id);
    if (OS::has_environment("SteamGameId")) lines.push_back("SteamGameId=" + OS::get_environment("SteamGameId"));
    // The file beside the executable, where the Steam client looks for the app id in a development build.
    {
        const std::filesystem::path beside = std::filesystem::path(OS::get_executable_dir()) / "steam_appid.txt";
        std::ifstream in(beside);
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            lines.push_back("exe 旁 steam_appid.txt 存在，内容=" + trimmed(text.str()));
        } else {
            lines.push_back("exe 旁缺少 steam_appid.txt（路径：" + beside.string() + "）");
        }
    }
    const std::string packaged = "res://steam_appid.txt";
    std::string content;
    if (FileAccess::exists(packaged) && FileAccess::read_text(packaged, content))
        lines.push_back("数据目录 steam_appid.txt 存在，内容=" + trimmed(content));
    else
        lines.push_back("数据目录 steam_appid.txt 不存在");
    lines.push_back("工作目录=" + FileAccess::get_user_root());
    lines.push_back(std::string("Steam 构建=") + (is_steam_build() ? "true" : "false"));
    lines.push_back(std::string("Steam 接口=") + (_client ? "有" : "无"));
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

void SteamIntegration::unlock_achievement(const std::string& internal_id) {
    if (!_active || !_client) return; // dropped, not kept
    std::string name = internal_id;
    const auto& overrides = achievement_name_overrides();
    // An empty override counts as none, and the internal id is then used as it is.
    if (auto it = overrides.find(internal_id); it != overrides.end() && !it->second.empty()) name = it->second;
    if (name.empty()) return;
    // A name still waiting from a refused attempt is not queued twice, but asking for it again
    // does retry the queue.
    if (std::find(_pending_unlocks.begin(), _pending_unlocks.end(), name) == _pending_unlocks.end())
        _pending_unlocks.push_back(name);
    _flush_unlock_queue();
}

void SteamIntegration::_flush_unlock_queue() {
    if (!_active || !_client || _pending_unlocks.empty()) return;
    // Refused names are gathered apart because the queue is being walked, then replace it in their
    // old order: with A, B and C queued and B refused, only B is left.
    std::vector<std::string> refused;
    bool any_set = false;
    for (const std::string& name : _pending_unlocks) {
        if (_client->set_achievement(name))
            any_set = true;
        else
            refused.push_back(name);
    }
    _pending_unlocks = std::move(refused);
    // With nothing newly set, neither the store nor the signal runs; otherwise one store covers
    // the whole batch.
    if (!any_set) return;
    if (!_client->store_stats()) push_warning("SteamIntegration: storeStats 失败");
    achievement_sync_completed.emit();
}

std::string SteamIntegration::cloud_file_name() const {
    // Id 42 gives "quelmor_save_42.json"; id 0, the value before a successful start, gives
    // "quelmor_save_local.json".
    return std::string(SAVE_FILE_PREFIX) + (_steam_id == 0 ? std::string("local") : std::to_string(_steam_id)) +
           SAVE_FILE_SUFFIX;
}

bool SteamIntegration::cloud_file_exists() {
    return cloud_save_enabled() && _client && _client->file_exists(cloud_file_name());
}

int64_t SteamIntegration::cloud_file_size() {
    if (!cloud_save_enabled() || !_client) return 0;
    // A negative size from the client is reported as 0.
    return std::max<int64_t>(0, _client->file_size(cloud_file_name()));
}

std::string SteamIntegration::cloud_file_read() {
    // This also covers the null check of _client for the read below. An empty result can mean no
    // file, a failed read or an empty file.
    if (!cloud_file_exists()) return "";
    Bytes bytes;
    if (!_client->file_read(cloud_file_name(), bytes)) return "";
    return std::string(bytes.begin(), bytes.end());
}

bool SteamIntegration::cloud_file_write(const std::string& content) {
    // Empty content is refused before the client is asked, so it cannot overwrite an existing
    // save; cloud_write_completed is emitted only for writes really tried.
    if (!cloud_save_enabled() || !_client || content.empty()) return false;
    const Bytes bytes(content.begin(), content.end());
    const bool ok = _client->file_write(cloud_file_name(), bytes);
    if (!ok) push_warning("SteamIntegration: cloud write 失败: " + cloud_file_name());
    cloud_write_completed.emit(ok);
    return ok;
}
