#pragma once
// The phone store's services as the game sees them: account login and the account record (its union id
// ties a save to an account), cloud archives, leaderboards, gift codes, achievements and a short native
// notice. The store's SDK is not part of this build: desktop builds use StoreServicesAbsent, which has no
// plug-in, no account and sends nothing; FakeStoreServices is scripted by tests (it records every call and
// replays the replies it was given, on the main loop at the end of the frame).
//
// Every request answers true when it was handed to the SDK and false when there is none to take it, so a
// caller never waits for a reply that cannot come. Replies arrive through the three reply signals as
// (code, text); codes this build does not know are passed on and ignored by the callers.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "platform/installed_services.hpp"

// Reply codes. Cloud replies carry the archive list or the archive data as text (JSON, or its Base64).
struct StoreReplyCode {
    static constexpr int LOGIN_SUCCESS = 200;
    static constexpr int LOGIN_CANCEL = 201;
    static constexpr int LOGIN_FAIL = 202;

    static constexpr int CLOUD_SAVE_GET_ARCHIVE_LIST_SUCCESS = 300;
    static constexpr int CLOUD_SAVE_GET_ARCHIVE_LIST_FAIL = 301;
    static constexpr int CLOUD_SAVE_CREATE_ARCHIVE_SUCCESS = 302;
    static constexpr int CLOUD_SAVE_CREATE_ARCHIVE_FAIL = 303;
    static constexpr int CLOUD_SAVE_UPDATE_ARCHIVE_SUCCESS = 304;
    static constexpr int CLOUD_SAVE_UPDATE_ARCHIVE_FAIL = 305;
    static constexpr int CLOUD_SAVE_GET_ARCHIVE_DATA_SUCCESS = 306;
    static constexpr int CLOUD_SAVE_GET_ARCHIVE_DATA_FAIL = 307;

    // The gift code went through the store (the JSON text then says whether it was accepted).
    static constexpr int GIFT_CODE_SUBMITTED = 400;
    static constexpr int GIFT_CODE_FAIL = 401;

    // A store that draws no board of its own (the stand-ins) answers an opened board with its rows, as JSON
    // {"id": board id, "rows": [{"name": text, "score": integer}, ... best first]}; the phone's SDK shows
    // its own board over the game and sends nothing.
    static constexpr int LEADERBOARD_ROWS = 500;
};

// What a cloud archive is created or updated with. The data file is read before the reply comes.
struct StoreCloudArchive {
    std::string name;
    std::string summary;
    std::string extra;
    int64_t playtime = 1;
    std::string data_path;  // user:// file with the archive's content
    std::string cover_path; // user:// picture, may be empty
};

class StoreServices {
public:
    virtual ~StoreServices() = default;

    // The plug-in, and its native half for this operating system.
    virtual bool is_plugin_present() const = 0;
    virtual bool is_native_part_present() const = 0;

    // Account.
    virtual bool login() = 0;
    virtual bool is_logged_in() const = 0;
    // The logged-in account's record (an object holding "unionid"); null without an account.
    virtual Json get_account_record() const = 0;
    // The record's "unionid" as text; "" when the record is not an object or lacks it.
    static std::string unionid_of(const Json& record);
    // The union id of the logged-in account, "" when nobody is logged in or there is no SDK.
    std::string current_unionid() const;

    // Cloud archives.
    virtual bool cloud_list_archives() = 0;
    virtual bool cloud_create_archive(const StoreCloudArchive& archive) = 0;
    virtual bool cloud_update_archive(const std::string& uuid, const StoreCloudArchive& archive) = 0;
    virtual bool cloud_get_archive_data(const std::string& uuid, const std::string& file_id) = 0;

    // Leaderboards (no reply), gift codes, achievements (result unread) and the native notice.
    virtual bool open_leaderboard(const std::string& leaderboard_id, int64_t collection_type = 0) = 0;
    virtual bool submit_leaderboard_score(const std::string& leaderboard_id, int64_t score) = 0;
    virtual bool submit_gift_code(const std::string& code) = 0;
    virtual bool unlock_achievement(const std::string& achievement_id) = 0;
    virtual bool show_notice(const std::string& text) = 0;

    Signal<int, std::string> login_reply;
    Signal<int, std::string> cloud_reply;
    Signal<int, std::string> gift_reply;
    Signal<int, std::string> leaderboard_reply;

    // The services the game uses; a StoreServicesAbsent until something else is installed.
    static std::shared_ptr<StoreServices> get();
    static void set(std::shared_ptr<StoreServices> services); // nullptr puts the default back
};

// Desktop: no store plug-in.
class StoreServicesAbsent : public StoreServices {
public:
    bool is_plugin_present() const override { return false; }
    bool is_native_part_present() const override { return false; }
    bool login() override { return false; }
    bool is_logged_in() const override { return false; }
    Json get_account_record() const override { return nullptr; }
    bool cloud_list_archives() override { return false; }
    bool cloud_create_archive(const StoreCloudArchive&) override { return false; }
    bool cloud_update_archive(const std::string&, const StoreCloudArchive&) override { return false; }
    bool cloud_get_archive_data(const std::string&, const std::string&) override { return false; }
    bool open_leaderboard(const std::string&, int64_t) override { return false; }
    bool submit_leaderboard_score(const std::string&, int64_t) override { return false; }
    bool submit_gift_code(const std::string&) override { return false; }
    bool unlock_achievement(const std::string&) override { return false; }
    bool show_notice(const std::string&) override { return false; }
};

// One request as it reached the fake store: the operation's name and its arguments.
struct FakeStoreCall {
    std::string operation;
    Json args;
};

// Tests: a store whose account and replies are set by hand.
class FakeStoreServices : public StoreServices, public RecordedCalls<FakeStoreCall> {
public:
    using Call = FakeStoreCall;
    // The operations that reply, for queue_reply.
    enum class ReplyChannel { LOGIN, CLOUD, GIFT, LEADERBOARD };

    bool is_plugin_present() const override { return _plugin_present; }
    bool is_native_part_present() const override { return _plugin_present && _native_present; }
    bool login() override;
    bool is_logged_in() const override { return _plugin_present && _logged_in; }
    Json get_account_record() const override { return is_logged_in() ? _account_record : Json(nullptr); }
    bool cloud_list_archives() override;
    bool cloud_create_archive(const StoreCloudArchive& archive) override;
    bool cloud_update_archive(const std::string& uuid, const StoreCloudArchive& archive) override;
    bool cloud_get_archive_data(const std::string& uuid, const std::string& file_id) override;
    bool open_leaderboard(const std::string& leaderboard_id, int64_t collection_type) override;
    bool submit_leaderboard_score(const std::string& leaderboard_id, int64_t score) override;
    bool submit_gift_code(const std::string& code) override;
    bool unlock_achievement(const std::string& achievement_id) override;
    bool show_notice(const std::string& text) override;

    // Scripting.
    void set_plugin_present(bool present, bool native_present = true) {
        _plugin_present = present;
        _native_present = native_present;
    }
    // Logs an account in at once (no reply) with this record; a null record logs out.
    void set_account(const Json& record);
    void set_logged_in(bool logged_in) { _logged_in = logged_in; }
    // The reply the next request on that channel gets; requests without a queued reply get none.
    void queue_reply(ReplyChannel channel, int code, const std::string& text);
    // A successful login replies LOGIN_SUCCESS and logs this record in.
    void set_login_record(const Json& record) { _login_record = record; }

    // The content of the data file of the last created or updated archive, read at the request.
    const std::string& last_archive_data() const { return _last_archive_data; }

    // Its boards: the rows a board holds, best first. A score submitted while an account is logged in
    // becomes that account's row (named by the record's "name", else its union id), kept when higher.
    // An opened board answers LEADERBOARD_ROWS with them at the end of the frame.
    struct BoardRow {
        std::string name;
        int64_t score = 0;
    };
    void set_board_rows(const std::string& leaderboard_id, std::vector<BoardRow> rows);
    std::vector<BoardRow> board_rows(const std::string& leaderboard_id) const;

private:
    struct Reply {
        ReplyChannel channel;
        int code;
        std::string text;
    };
    bool _record(const std::string& operation, Json args);
    void _reply_next(ReplyChannel channel);
    void _read_archive_data(const StoreCloudArchive& archive);

    bool _plugin_present = true;
    bool _native_present = true;
    bool _logged_in = false;
    Json _account_record = nullptr;
    Json _login_record = nullptr;
    std::vector<Reply> _replies;
    std::string _last_archive_data;
    std::vector<std::pair<std::string, std::vector<BoardRow>>> _boards;
    // Replies queued for the end of the frame hold this weakly, so none reaches a freed fake.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
