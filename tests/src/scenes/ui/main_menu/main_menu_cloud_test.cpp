// The main menu's cloud save on the phone profile over the fake store: the archive list helpers (newest
// archive, timestamps, lists that are not lists), upload creating or updating, the download's checks in
// their order, the import, the timeout, and replies that come late or unasked.
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/scene/timer.hpp"
#include "menu_test_support.hpp"
#include "src/scenes/ui/cloud_save_loading_overlay/cloud_save_loading_overlay.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

using namespace menu_test;
using K = ProfileKeys;
using Channel = FakeStoreServices::ReplyChannel;

namespace {

// Wraps the archives in the object that a list reply carries, as JSON text.
std::string list_of(const Json& archives) { return Json{{"list", archives}}.dump(); }

// Written out here so that the menu's decoder is checked against an encoder of its own. Three
// bytes make 24 bits, read as four 6-bit table indexes: "[1]" is 5B 31 5D, which gives 22, 51, 5,
// 29 and so "WzFd".
std::string base64(const std::string& in) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        // The uint8_t casts matter where char is signed: a byte of 0x80 or more would otherwise
        // widen to a negative number and the table index would run out of range.
        uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        out += {t[n >> 18], t[(n >> 12) & 63], t[(n >> 6) & 63], t[n & 63]};
    }
    // The loop leaves i at the first byte that has no full group. One byte left gives two
    // characters and "==", two give three and "=". With 4 bytes i ends at 3, so this branch runs;
    // with a multiple of three neither does.
    if (i + 1 == in.size()) {
        uint32_t n = uint8_t(in[i]) << 16;
        out += {t[n >> 18], t[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
        out += {t[n >> 18], t[(n >> 12) & 63], t[(n >> 6) & 63], '='};
    }
    return out;
}

// Every test starts as an Android phone with union-a logged in. Replies are queued before run(),
// since the store's answers are consumed while its frames go by.
class CloudTest : public MenuWorld {
protected:
    // Null until open_menu(), which tests call after writing their save so that the menu opens on
    // it.
    MainMenu* menu = nullptr;

    void SetUp() override {
        MenuWorld::SetUp();
        OS::set_name_override("Android");
        install_fake_store().set_account(Json{{"unionid", "union-a"}});
    }
    // ASSERT_NE needs a function returning void, so the menu is left in the member instead of
    // being returned. Clearing the calls makes later counts start at the opened menu.
    void open_menu() {
        menu = enter_menu();
        ASSERT_NE(menu, nullptr);
        fake_store->clear_calls();
    }
    // The press, the confirmation, then the replies in turn.
    void run(bool upload) {
        if (upload)
            menu->_on_upload_save_pressed();
        else
            menu->_on_download_save_pressed();
        ASSERT_NE(menu->get_cloud_dialog(), nullptr);
        ASSERT_TRUE(menu->get_cloud_dialog()->is_visible());
        menu->get_cloud_dialog()->confirm_button->pressed.emit();
        // An action chains requests, each sent after the reply to the one before: first the list,
        // then the data or the create or update. A single frame would not be enough for the whole
        // chain.
        tree->step(3);
    }
    // The list reply is queued first because the download asks for the list before the data. Its
    // one archive has both a uuid and a fileId, so the data request can be made.
    void download_profile(const Json& profile) {
        fake_store->queue_reply(Channel::CLOUD, StoreReplyCode::CLOUD_SAVE_GET_ARCHIVE_LIST_SUCCESS,
                                list_of(Json::array({Json{{"uuid", "u1"}, {"fileId", "f1"}, {"createdAt", 10}}})));
        fake_store->queue_reply(Channel::CLOUD, StoreReplyCode::CLOUD_SAVE_GET_ARCHIVE_DATA_SUCCESS, profile.dump());
        run(false);
    }
};

} // namespace

TEST(CloudArchiveHelpers, ListsThatAreNotListsAreEmpty) {
    // The texts cover no text, an array at the root, broken JSON, a list that is an object, a
    // missing list and a list that is a number. All must end as an empty list and not as an error.
    for (const char* text : {"", "[]", "nonsense", "{\"list\": {}}", "{\"other\": []}", "{\"list\": 3}"})
        EXPECT_TRUE(MainMenu::_parse_cloud_archive_list(text).empty()) << text;
    // An entry without any time is still an archive and is kept.
    EXPECT_EQ(MainMenu::_parse_cloud_archive_list(list_of(Json::array({Json{{"uuid", "a"}}}))).size(), 1u);
}

TEST(CloudArchiveHelpers, TimestampsReadNumbersTextsAndIsoTimes) {
    struct Case {
        Json entry;
        int64_t expected;
    };
    // Fractions are cut, so 12.9 gives 12. Both time texts mean the same instant, since 14:13:20
    // at +08:00 is 06:13:20 UTC, or 1718000000 seconds. No time at all, or an entry that is not an
    // object, gives 0.
    const Case cases[] = {
        {Json{{"createdAt", 1718000000}}, 1718000000},
        {Json{{"createdAt", 12.9}}, 12},
        {Json{{"createdAt", -5}}, -5},
        {Json{{"createdAt", 0}, {"time", 99}}, 0},          // a number stops the search, even 0
        {Json{{"createAt", nullptr}, {"timestamp", 7}}, 7}, // null passes on
        {Json{{"createdTime", "1718000000"}}, 1718000000},
        {Json{{"createTime", "2024-06-10T06:13:20Z"}}, 1717999999 + 1},
        {Json{{"time", "2024-06-10 14:13:20+08:00"}}, 1718000000},
        {Json::object(), 0},
        {Json("not an object"), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MainMenu::_archive_timestamp(c.entry), c.expected) << c.entry.dump();
    // Other texts hash stably and differently.
    const int64_t a = MainMenu::_archive_timestamp(Json{{"time", "yesterday"}});
    // A text that is no time still gets a number, which must be the same on each call or the
    // choice of the newest archive could change between two looks at one list.
    EXPECT_EQ(a, MainMenu::_archive_timestamp(Json{{"time", "yesterday"}}));
    EXPECT_NE(a, MainMenu::_archive_timestamp(Json{{"time", "today"}}));
}

TEST(CloudArchiveHelpers, TheNewestArchiveHasTheLargestTime) {
    // The times sit under different keys, 5 in createdAt and 50 in timestamp, and are compared all
    // the same. The entry without a time counts as 0, and the text entry is passed over.
    const Json list = Json::array({Json{{"uuid", "old"}, {"createdAt", 5}}, Json{{"uuid", "new"}, {"timestamp", 50}},
                                   Json{{"uuid", "none"}}, Json("junk")});
    EXPECT_EQ(MainMenu::_pick_latest_cloud_archive(list)["uuid"], "new");
    EXPECT_TRUE(MainMenu::_pick_latest_cloud_archive(Json::array({Json("junk")})).empty());
    EXPECT_TRUE(MainMenu::_pick_latest_cloud_archive(Json::array()).empty());
    // 6 and 8 become 06 and 08, so the parts of the name keep a fixed width.
    EXPECT_EQ(MainMenu::_cloud_archive_name(2026, 6, 19, 8, 30, 15), "archive_20260619_083015");
}

TEST(CloudArchiveHelpers, DataIsJsonOrItsBase64AndNothingHuge) {
    const std::string profile = "{\"coins\":12}";
    EXPECT_EQ(MainMenu::_decode_cloud_archive_data(profile)["coins"], 12);
    EXPECT_EQ(MainMenu::_decode_cloud_archive_data(base64(profile))["coins"], 12);
    // Valid JSON is not enough: the data must be an object, whether it comes plain or in base64.
    EXPECT_TRUE(MainMenu::_decode_cloud_archive_data("[1,2]").is_null());
    EXPECT_TRUE(MainMenu::_decode_cloud_archive_data(base64("[1]")).is_null());
    EXPECT_TRUE(MainMenu::_decode_cloud_archive_data("!!!").is_null());
    // The text is well-formed JSON, so only its size can refuse it: the padding alone fills the
    // limit, and the 10 characters around it go over.
    std::string huge = "{\"pad\":\"" + std::string(MainMenu::CLOUD_ARCHIVE_MAX_BYTES, 'x') + "\"}";
    EXPECT_TRUE(MainMenu::_decode_cloud_archive_data(huge).is_null());
}

TEST_F(CloudTest, UploadCreatesWithoutArchivesAndUpdatesOnlyTheNewest) {
    struct Case {
        const char* what;
        Json archives;
        const char* operation;
        // Empty when a new archive is expected, as there is then no uuid to check.
        const char* uuid;
    };
    // In the last case the newest archive, at time 9, has no uuid. The upload must then create a
    // new archive and not fall back to "old", which would overwrite an archive that is not the
    // newest.
    const Case cases[] = {
        {"none", Json::array(), "cloud_create_archive", ""},
        {"two", Json::array({Json{{"uuid", "old"}, {"createdAt", 1}}, Json{{"uuid", "new"}, {"createdAt", 9}}}),
         "cloud_update_archive", "new"},
        {"newest without uuid", Json::array({Json{{"uuid", "old"}, {"createdAt", 1}}, Json{{"createdAt", 9}}}),
         "cloud_create_archive", ""},
    };
    write_save({{K::VERSION, 1}, {K::COINS, 321}});
    open_menu();
    for (const Case& c : cases) {
        // One menu serves all cases, so the calls of the case before must go or the count of 1
        // below would not hold.
        fake_store->clear_calls();
        fake_store->queue_reply(Channel::CLOUD, StoreReplyCode::CLOUD_SAVE_GET_ARCHIVE_LIST_SUCCESS,
                                list_of(c.archives));
        fake_store->queue_reply(Channel::CLOUD, StoreReplyCode::CLOUD_SAVE_CREATE_ARCHIVE_SUCCESS, "");
        run(true);
        ASSERT_EQ(fake_store->count_calls(c.operation), 1) << c.what;
        for (const auto& call : fake_store->calls()) {
            // The recorded calls also hold the request for the list, which has none of these
            // arguments.
            if (call.operation != c.operation) continue;
            if (*c.uuid) {
                EXPECT_EQ(call.args["uuid"], c.uuid) << c.what;
            }
            // The save written above has coins but no level, so the level of 1 here and in the
            // extra text is the profile's default.
            EXPECT_EQ(call.args["summary"], "等级1 金币321") << c.what;
            EXPECT_EQ(call.args["extra"], "{\"coins\":321,\"level\":1}") << c.what;
        }
        Json uploaded;
        ASSERT_TRUE(JsonUtil::parse(fake_store->last_archive_data(), uploaded)) << c.what;
        EXPECT_EQ(uploaded[K::COINS], 321);
        EXPECT_NE(fake_store->last_archive_data().find("\n\t"), std::string::npos); // tab-indented
        EXPECT_TRUE(toasted("存档上传成功！"));
        // The upload goes through a temporary file, which has to be gone once the action is over.
        EXPECT_FALSE(FileAccess::exists(MainMenu::CLOUD_UPLOAD_TEMP_PATH)) << c.what;
        EXPECT_TRUE(menu->get_pending_cloud_action().empty());
        // The next case presses upload again, so the action must be fully closed by now.
        EXPECT_FALSE(menu->upload_button->is_disabled());
    }
}

// Only the list reply is queued: a failed list ends the upload before any archive is created, and
// the clean-up has to happen on this way out too.
TEST_F(CloudTest, AListFailureDuringAnUploadDeletesTheTemporaryFile) {
    open_menu();
    fake_store->queue_reply(Channel::CLOUD, StoreReplyCode::CLOUD_SAVE_GET_ARCHIVE_LIST_FAIL, "");
    run(true);
    EXPECT_TRUE(toasted("获取云端存档列表失败，请重试"));
    EXPECT_FALSE(FileAccess::exists(MainMenu::CLOUD_UPLOAD_TEMP_PATH));
}

TEST_F(CloudTest, DownloadChecksRefuseInTheirOrderAndLeaveTheProfile) {
    struct Case {
        const char* what;
        std::string data;
        const char* toast;
    };
    // Each row gets past the checks of the rows above it and fails on its own point. The last one,
    // for example, has a known key, format 1 and no game version, which leaves the foreign account
    // as the reason to refuse.
    const Case cases[] = {
        {"empty", "", "下载的存档数据为空"},
        {"not an object", "[1,2,3]", "存档数据格式错误，请重试"},
        {"not base64 of json", "bm90IGpzb24=", "存档数据格式错误，请重试"},
        {"no known key", "{\"hello\":1}", "云端存档内容不完整，可能不是有效存档"},
        {"format too new", "{\"version\":2,\"coins\":5}", "云端存档格式版本过高，无法加载"},
        {"game too new", "{\"version\":1,\"coins\":5,\"game_version\":\"99.0.0\"}",
         "存档版本高于当前游戏版本，不允许下载"},
        {"other account", "{\"version\":1,\"coins\":5,\"save_unionid\":\"union-b\"}",
         "云端存档与当前 TapTap 账号不匹配，无法下载"},
    };
    write_save({{K::VERSION, 1}, {K::COINS, 42}});
    open_menu();
    for (const Case& c : cases) {
        fake_store->queue_reply(Channel::CLOUD, StoreReplyCode::CLOUD_SAVE_GET_ARCHIVE_LIST_SUCCESS,
                                list_of(Json::array({Json{{"uuid", "u1"}, {"fileId", "f1"}}})));
        fake_store->queue_reply(Channel::CLOUD, StoreReplyCode::CLOUD_SAVE_GET_ARCHIVE_DATA_SUCCESS, c.data);
        run(false);
        EXPECT_TRUE(toasted(c.toast)) << c.what;
        // All cases run against the same 42 coins, so a refused archive that leaked into the
        // profile would show here.
        EXPECT_EQ(manager()->coins, 42) << c.what;
        EXPECT_TRUE(menu->get_pending_cloud_action().empty()) << c.what;
        // A refusal must leave autosave on, or later changes to the inventory would no longer be
        // stored.
        EXPECT_TRUE(menu->is_inventory_autosave_enabled()) << c.what;
    }
}

TEST_F(CloudTest, DownloadListProblemsAreReported) {
    open_menu();
    // An answer without a list is treated like an empty list and not as a failed request.
    fake_store->queue_reply(Channel::CLOUD, StoreReplyCode::CLOUD_SAVE_GET_ARCHIVE_LIST_SUCCESS, "{\"nolist\":1}");
    run(false);
    EXPECT_TRUE(toasted("云端没有可下载的存档"));
    // This archive has a uuid but no fileId, so its data cannot be asked for. The count at the end
    // covers both halves of the test and must stay 0.
    fake_store->queue_reply(Channel::CLOUD, StoreReplyCode::CLOUD_SAVE_GET_ARCHIVE_LIST_SUCCESS,
                            list_of(Json::array({Json{{"uuid", "u1"}}})));
    run(false);
    EXPECT_TRUE(toasted("云端存档数据不完整，请重试"));
    EXPECT_EQ(fake_store->count_calls("cloud_get_archive_data"), 0);
}

// The archive names no account, so it cannot mismatch; the import binds it to union-a, who is
// logged in.
TEST_F(CloudTest, AnUnboundArchiveIsImportedForTheLoggedInAccount) {
    write_save({{K::VERSION, 1}, {K::COINS, 42}});
    open_menu();
    download_profile(Json{{K::VERSION, 1}, {K::COINS, 9876}});
    EXPECT_TRUE(toasted("云存档下载成功"));
    EXPECT_EQ(manager()->coins, 9876);
    EXPECT_EQ(manager()->get_save_unionid(), "union-a");
    // Both autosave switches, the menu's and the store's, must be on again after the import. The
    // last check reads the file, so the new coins have to be on disk as well as in memory.
    EXPECT_TRUE(menu->is_inventory_autosave_enabled());
    EXPECT_TRUE(store()->is_autosave_enabled());
    EXPECT_EQ(JsonUtil::get_int(read_save(), K::COINS, -1), 9876);
}

TEST_F(CloudTest, ABoundArchiveWithNobodyLoggedInIsRefused) {
    // Set before the menu opens. Unlike an unbound archive, one that names an account needs that
    // same account logged in, and here there is nobody to match it.
    fake_store->set_account(nullptr);
    write_save({{K::VERSION, 1}, {K::COINS, 42}});
    open_menu();
    download_profile(Json{{K::VERSION, 1}, {K::COINS, 1}, {K::SAVE_UNIONID, "union-a"}});
    EXPECT_TRUE(toasted("云端存档与当前 TapTap 账号不匹配，无法下载"));
    EXPECT_EQ(manager()->coins, 42);
}

TEST_F(CloudTest, TheTimeoutEndsTheActionAndALateDataReplyOverwritesNothing) {
    write_save({{K::VERSION, 1}, {K::COINS, 42}});
    open_menu();
    fake_store->queue_reply(Channel::CLOUD, StoreReplyCode::CLOUD_SAVE_GET_ARCHIVE_LIST_SUCCESS,
                            list_of(Json::array({Json{{"uuid", "u1"}, {"fileId", "f1"}}})));
    run(false); // the data request gets no reply
    // Makes sure the action got as far as the data request, so the timeout hits a download that is
    // really waiting.
    ASSERT_EQ(fake_store->count_calls("cloud_get_archive_data"), 1);
    EXPECT_TRUE(menu->download_button->is_disabled());
    // The half second on top takes the clock clearly past the limit.
    tree->advance(MainMenu::CLOUD_SAVE_LOADING_TIMEOUT_SEC + 0.5);
    EXPECT_TRUE(toasted("云存档操作超时，请重试"));
    EXPECT_FALSE(menu->download_button->is_disabled());
    EXPECT_TRUE(menu->get_pending_cloud_action().empty());
    // The late reply, then a list reply nobody waits for.
    fake_store->cloud_reply.emit(StoreReplyCode::CLOUD_SAVE_GET_ARCHIVE_DATA_SUCCESS,
                                 Json{{K::VERSION, 1}, {K::COINS, 1}}.dump());
    // During an upload an empty list would lead to a new archive. With no action pending it must
    // lead to nothing, which the create count below checks.
    fake_store->cloud_reply.emit(StoreReplyCode::CLOUD_SAVE_GET_ARCHIVE_LIST_SUCCESS, list_of(Json::array()));
    tree->step(2);
    // Memory and file are checked apart, since a late import could change either one.
    EXPECT_EQ(manager()->coins, 42);
    EXPECT_EQ(JsonUtil::get_int(read_save(), K::COINS, -1), 42);
    EXPECT_EQ(fake_store->count_calls("cloud_create_archive"), 0);
}

TEST_F(CloudTest, CancellingTheQuestionStartsNothing) {
    open_menu();
    menu->_on_upload_save_pressed();
    menu->get_cloud_dialog()->cancel_button->pressed.emit();
    tree->step(2);
    EXPECT_TRUE(menu->get_pending_cloud_action().empty());
    // Not even the list may be requested before the player has confirmed.
    EXPECT_EQ(fake_store->count_calls("cloud_list_archives"), 0);
    EXPECT_FALSE(menu->get_cloud_dialog()->is_visible());
}

TEST_F(CloudTest, DesktopOffersNoCloud) {
    // Replaces the Android name from SetUp, and has to come before the menu opens because the menu
    // is checked as it was built.
    OS::set_name_override("");
    open_menu();
    EXPECT_FALSE(menu->upload_button->is_visible());
    EXPECT_EQ(menu->get_cloud_dialog(), nullptr);
    // Calls the handler directly, past the hidden button: the handler itself must refuse when
    // there is no cloud, and must cope without the dialog that was never made.
    menu->_on_upload_save_pressed();
    EXPECT_TRUE(menu->get_pending_cloud_action().empty());
}
