/*
 * Checks the store services through the desktop default, which refuses each request, and through a
 * fake that records calls and plays back queued replies. A reply is queued on a channel first, a
 * call on that channel then sets it going, and the signal reaches its listeners when the message
 * queue is flushed. The account record follows the same path, so login state changes with the
 * reply and not with the call.
 */
#include <gtest/gtest.h>

#include "engine/core/deferred.hpp"
#include "engine/core/files.hpp"
#include "platform/store/store_services.hpp"

TEST(StoreServices, DesktopHasNoStoreAndSendsNothing) {
    // Drops a store an earlier test may have installed; get then still answers an object, never
    // null.
    StoreServices::set(nullptr);
    std::shared_ptr<StoreServices> store = StoreServices::get();
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->is_plugin_present());
    EXPECT_FALSE(store->is_logged_in());
    EXPECT_TRUE(store->get_account_record().is_null());
    EXPECT_EQ(store->current_unionid(), "");
    EXPECT_FALSE(store->login());
    EXPECT_FALSE(store->cloud_list_archives());
    EXPECT_FALSE(store->submit_gift_code("CODE"));
    EXPECT_FALSE(store->submit_leaderboard_score("board", 5));
    EXPECT_FALSE(store->unlock_achievement("a1"));
    EXPECT_FALSE(store->show_notice("hi"));
}

TEST(StoreServices, UnionIdOfTheAccountRecord) {
    struct Case {
        Json record;
        std::string id;
    } cases[] = {
        {Json{{"unionid", "u-1"}}, "u-1"},
        {Json{{"unionid", 42}}, "42"},
        {Json{{"unionid", true}}, ""},
        {Json{{"openid", "x"}}, ""},
        {Json("u-1"), ""},
        {Json(nullptr), ""},
    };
    // A string id passes unchanged and the number 42 becomes "42"; a boolean, a missing key or a
    // record that is no object gives an empty id.
    for (const Case& c : cases) EXPECT_EQ(StoreServices::unionid_of(c.record), c.id) << c.record.dump();
}

TEST(StoreServices, FakeRecordsCallsAndRepliesAtTheEndOfTheFrame) {
    // Messages left by an earlier test would otherwise be delivered by the first flush here.
    MessageQueue::clear();
    auto fake = std::make_shared<FakeStoreServices>();
    std::vector<std::pair<int, std::string>> logins, clouds, gifts;
    fake->login_reply.connect([&](int code, std::string text) { logins.emplace_back(code, text); });
    fake->cloud_reply.connect([&](int code, std::string text) { clouds.emplace_back(code, text); });
    fake->gift_reply.connect([&](int code, std::string text) { gifts.emplace_back(code, text); });

    fake->set_login_record(Json{{"unionid", "abc"}});
    fake->queue_reply(FakeStoreServices::ReplyChannel::LOGIN, StoreReplyCode::LOGIN_SUCCESS, "ok");
    fake->queue_reply(FakeStoreServices::ReplyChannel::CLOUD, StoreReplyCode::CLOUD_SAVE_GET_ARCHIVE_LIST_SUCCESS,
                      "{\"list\":[]}");
    EXPECT_TRUE(fake->login());
    // A true result from login means only that the request was taken; the account arrives with the
    // flush.
    EXPECT_FALSE(fake->is_logged_in());
    EXPECT_TRUE(logins.empty());
    MessageQueue::flush();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].first, StoreReplyCode::LOGIN_SUCCESS);
    EXPECT_EQ(fake->current_unionid(), "abc");

    // The archive carries a path, not the data, so the file must exist before the call reads it.
    ASSERT_TRUE(FileAccess::write_text("user://archive.json", "{\"coins\":5}"));
    StoreCloudArchive archive{"save", "summary", "", 1, "user://archive.json", ""};
    EXPECT_TRUE(fake->cloud_create_archive(archive));
    EXPECT_EQ(fake->last_archive_data(), "{\"coins\":5}");
    EXPECT_TRUE(fake->submit_gift_code("GIFT")); // nothing queued for gifts: no reply
    MessageQueue::flush();
    EXPECT_EQ(clouds.size(), 1u);
    EXPECT_TRUE(gifts.empty());
    EXPECT_EQ(fake->count_calls("cloud_create_archive"), 1);
    EXPECT_EQ(fake->calls().back().args["code"], "GIFT");

    // A reply queued for a fake that is gone by the end of the frame reaches nobody.
    fake->queue_reply(FakeStoreServices::ReplyChannel::GIFT, StoreReplyCode::GIFT_CODE_SUBMITTED, "{}");
    fake->submit_gift_code("LATE");
    // Releases the only owner while the reply is still pending; the flush must then skip it.
    fake.reset();
    MessageQueue::flush();
    EXPECT_TRUE(gifts.empty());

    auto absent = std::make_shared<FakeStoreServices>();
    absent->set_plugin_present(false);
    // An account is set on purpose: without the plug-in even a known union id reads as empty, and
    // the refused login is not recorded.
    absent->set_account(Json{{"unionid", "x"}});
    EXPECT_FALSE(absent->login());
    EXPECT_EQ(absent->current_unionid(), "");
    EXPECT_TRUE(absent->calls().empty());
}
