/*
 * Forwards the installed store services to the game and implements a scripted, in-memory store.
 * There, a request is recorded first, and a kind that gets answers then takes the oldest queued
 * reply on its channel and emits it through a deferred call. Replies must therefore be queued
 * before the request meant to receive them. Leaderboard scores also live in memory, and opening a
 * board builds its reply from them.
 */
#include "platform/store/store_services.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/deferred.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"

namespace {

using Installed = InstalledServices<StoreServices, StoreServicesAbsent>;

// Holds the file paths, not the contents; the data file's text is kept separately by
// _read_archive_data.
Json archive_args(const StoreCloudArchive& archive) {
    return Json{{"name", archive.name},         {"summary", archive.summary},     {"extra", archive.extra},
                {"playtime", archive.playtime}, {"data_path", archive.data_path}, {"cover_path", archive.cover_path}};
}

} // namespace

std::string StoreServices::unionid_of(const Json& record) {
    if (!record.is_object()) return "";
    auto it = record.find("unionid");
    if (it == record.end()) return "";
    if (it->is_string()) return it->get<std::string>();
    // A numeric id becomes decimal text, so 42 and "42" both give "42". Other types, such as null
    // or a fraction, fall through to "".
    if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
    return "";
}

std::string StoreServices::current_unionid() const {
    if (!is_plugin_present() || !is_logged_in()) return "";
    return unionid_of(get_account_record());
}

std::shared_ptr<StoreServices> StoreServices::get() { return Installed::get(); }

void StoreServices::set(std::shared_ptr<StoreServices> services) { Installed::set(std::move(services)); }

// ---------------------------------------------------------------------------------------------- the fake

bool FakeStoreServices::_record(const std::string& operation, Json args) {
    // Without the plug-in nothing is recorded, and the false makes each request stop before it
    // uses up a queued reply.
    if (!_plugin_present) return false;
    _calls.push_back(Call{operation, std::move(args)});
    return true;
}

void FakeStoreServices::set_account(const Json& record) {
    _account_record = record;
    // An empty object still counts as logged in; only null logs out.
    _logged_in = !record.is_null();
}

void FakeStoreServices::queue_reply(ReplyChannel channel, int code, const std::string& text) {
    _replies.push_back(Reply{channel, code, text});
}

void FakeStoreServices::_reply_next(ReplyChannel channel) {
    // The first match is the oldest on this channel, and other channels keep their places. With
    // CLOUD 301, LOGIN 200, CLOUD 300 queued, the first cloud request gets 301 and the second 300.
    auto it =
        std::find_if(_replies.begin(), _replies.end(), [channel](const Reply& r) { return r.channel == channel; });
    if (it == _replies.end()) return;
    // Copied out because erasing invalidates the iterator. Removal happens at the request, so two
    // requests in one frame get different replies.
    Reply reply = *it;
    _replies.erase(it);
    std::weak_ptr<int> alive = _alive;
    call_deferred([this, alive, reply]() {
        // The lambda holds a raw this, so this test must come before any member is touched.
        if (alive.expired()) return;
        switch (reply.channel) {
        case ReplyChannel::LOGIN:
            // The account is set before the signal, so a login_reply listener can already read
            // current_unionid(). Any other code, such as 201, leaves the account as it was.
            if (reply.code == StoreReplyCode::LOGIN_SUCCESS && !_login_record.is_null()) set_account(_login_record);
            login_reply.emit(reply.code, reply.text);
            break;
        case ReplyChannel::CLOUD: cloud_reply.emit(reply.code, reply.text); break;
        case ReplyChannel::GIFT: gift_reply.emit(reply.code, reply.text); break;
        case ReplyChannel::LEADERBOARD: leaderboard_reply.emit(reply.code, reply.text); break;
        }
    });
}

bool FakeStoreServices::login() {
    if (!_record("login", Json::object())) return false;
    _reply_next(ReplyChannel::LOGIN);
    return true;
}

bool FakeStoreServices::cloud_list_archives() {
    if (!_record("cloud_list_archives", Json::object())) return false;
    _reply_next(ReplyChannel::CLOUD);
    return true;
}

void FakeStoreServices::_read_archive_data(const StoreCloudArchive& archive) {
    _last_archive_data.clear();
    std::string error;
    // Read at once, so the caller may change or delete the file after the request. A failed read
    // only warns and leaves the text empty; the request still succeeds and takes its reply.
    if (!archive.data_path.empty() && !FileAccess::read_text(archive.data_path, _last_archive_data, &error)) {
        push_warning("FakeStoreServices: could not read the archive data file " + archive.data_path + ": " + error);
        _last_archive_data.clear();
    }
}

bool FakeStoreServices::cloud_create_archive(const StoreCloudArchive& archive) {
    if (!_record("cloud_create_archive", archive_args(archive))) return false;
    _read_archive_data(archive);
    _reply_next(ReplyChannel::CLOUD);
    return true;
}

bool FakeStoreServices::cloud_update_archive(const std::string& uuid, const StoreCloudArchive& archive) {
    Json args = archive_args(archive);
    args["uuid"] = uuid;
    if (!_record("cloud_update_archive", std::move(args))) return false;
    _read_archive_data(archive);
    _reply_next(ReplyChannel::CLOUD);
    return true;
}

bool FakeStoreServices::cloud_get_archive_data(const std::string& uuid, const std::string& file_id) {
    if (!_record("cloud_get_archive_data", Json{{"uuid", uuid}, {"file_id", file_id}})) return false;
    // The answer is the queued text; stored archive data is not served back.
    _reply_next(ReplyChannel::CLOUD);
    return true;
}

bool FakeStoreServices::open_leaderboard(const std::string& leaderboard_id, int64_t collection_type) {
    if (!_record("open_leaderboard", Json{{"id", leaderboard_id}, {"collection_type", collection_type}})) return false;
    // No board of its own to draw: the rows go back to the game, which shows them.
    Json rows = Json::array();
    for (const BoardRow& row : board_rows(leaderboard_id))
        rows.push_back(Json{{"name", row.name}, {"score", row.score}});
    // The rows are captured now, so a score submitted later in the frame is not in them. A
    // leaderboard reply queued earlier goes out first, and this one then waits for the next open.
    queue_reply(ReplyChannel::LEADERBOARD, StoreReplyCode::LEADERBOARD_ROWS,
                Json{{"id", leaderboard_id}, {"rows", rows}}.dump());
    _reply_next(ReplyChannel::LEADERBOARD);
    return true;
}

bool FakeStoreServices::submit_leaderboard_score(const std::string& leaderboard_id, int64_t score) {
    if (!_record("submit_leaderboard_score", Json{{"id", leaderboard_id}, {"score", score}})) return false;
    if (!is_logged_in()) return true; // the store keeps no score without an account
    const Json record = get_account_record();
    std::string name;
    if (record.is_object())
        if (auto it = record.find("name"); it != record.end() && it->is_string()) name = it->get<std::string>();
    // Covers a name that is missing, empty or not text.
    if (name.empty()) name = unionid_of(record);
    std::vector<BoardRow> rows = board_rows(leaderboard_id);
    auto mine = std::find_if(rows.begin(), rows.end(), [&name](const BoardRow& r) { return r.name == name; });
    // Rows are matched by name alone. With 500 on the board, submitting 300 keeps 500 and
    // submitting 800 raises it to 800.
    if (mine == rows.end())
        rows.push_back(BoardRow{name, score});
    else
        mine->score = std::max(mine->score, score);
    // The rows are a copy, so they must be stored back, which also sorts them again.
    set_board_rows(leaderboard_id, std::move(rows));
    return true;
}

void FakeStoreServices::set_board_rows(const std::string& leaderboard_id, std::vector<BoardRow> rows) {
    // A stable sort keeps tied rows in order, so a newly added row lands below older ones with the
    // same score.
    std::stable_sort(rows.begin(), rows.end(), [](const BoardRow& a, const BoardRow& b) { return a.score > b.score; });
    for (auto& board : _boards)
        if (board.first == leaderboard_id) {
            board.second = std::move(rows);
            // Leaves before the append below, which would add a second board under the same id.
            return;
        }
    _boards.emplace_back(leaderboard_id, std::move(rows));
}

std::vector<FakeStoreServices::BoardRow> FakeStoreServices::board_rows(const std::string& leaderboard_id) const {
    for (const auto& board : _boards)
        if (board.first == leaderboard_id) return board.second;
    return {};
}

bool FakeStoreServices::submit_gift_code(const std::string& code) {
    if (!_record("submit_gift_code", Json{{"code", code}})) return false;
    _reply_next(ReplyChannel::GIFT);
    return true;
}

bool FakeStoreServices::unlock_achievement(const std::string& achievement_id) {
    // Nothing is queued or remembered beyond the call, so unlocking the same id twice records two
    // calls.
    return _record("unlock_achievement", Json{{"id", achievement_id}});
}

bool FakeStoreServices::show_notice(const std::string& text) { return _record("show_notice", Json{{"text", text}}); }
