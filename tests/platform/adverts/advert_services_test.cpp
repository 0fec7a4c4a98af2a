// The advert SDK's stand-ins: the absent default, the desktop one that reports a watched advert after two
// seconds of engine time, and the scripted fake.
#include <gtest/gtest.h>

#include "engine/scene/scene_tree.hpp"
#include "platform/adverts/advert_services.hpp"

TEST(AdvertServicesTest, TheDefaultHasNoSdk) {
    // The registry is shared by the whole process, so null is set first to drop whatever an
    // earlier test installed; get() must still return an object that can be called.
    AdvertServices::set(nullptr);
    auto sdk = AdvertServices::get();
    EXPECT_FALSE(sdk->is_available());
    EXPECT_FALSE(sdk->start("1", "x"));
    EXPECT_FALSE(sdk->load_rewarded("1"));
}

TEST(AdvertServicesTest, TheDesktopStandInWatchesEveryAdvertToItsEnd) {
    SceneTree tree;
    DesktopAdvertServices sdk;
    std::vector<int> rewarded, fullscreen;
    bool started = false;
    sdk.start_reply.connect([&](bool ok) { started = ok; });
    sdk.rewarded_reply.connect([&](int code, const std::string&) { rewarded.push_back(code); });
    sdk.fullscreen_reply.connect([&](int code, const std::string&) { fullscreen.push_back(code); });
    EXPECT_FALSE(sdk.start("", "x"));
    ASSERT_TRUE(sdk.start("1", "x"));
    tree.step(1);
    EXPECT_TRUE(started);
    ASSERT_TRUE(sdk.load_rewarded("5"));
    EXPECT_TRUE(sdk.is_rewarded_busy());
    // A second rewarded load is refused while one is running, but the fullscreen load below is
    // still accepted: the two kinds do not block each other.
    EXPECT_FALSE(sdk.load_rewarded("5"));
    ASSERT_TRUE(sdk.load_fullscreen("6"));
    tree.advance(1.0);
    EXPECT_TRUE(rewarded.empty());
    EXPECT_EQ(fullscreen, std::vector<int>{AdvertReplyCode::FULLSCREEN_SHOWN});
    // 1.0 + 1.2 = 2.2 seconds in all, just past the two-second watch.
    tree.advance(1.2);
    EXPECT_EQ(rewarded, std::vector<int>{AdvertReplyCode::REWARD_VERIFIED});
    EXPECT_EQ(fullscreen, (std::vector<int>{AdvertReplyCode::FULLSCREEN_SHOWN, AdvertReplyCode::FULLSCREEN_COMPLETED,
                                            AdvertReplyCode::CLOSED}));
    EXPECT_FALSE(sdk.is_rewarded_busy());
}

TEST(AdvertServicesTest, TheFakeReplaysItsScriptsAndRecordsCalls) {
    SceneTree tree;
    FakeAdvertServices sdk;
    std::vector<bool> starts;
    std::vector<int> codes;
    sdk.start_reply.connect([&](bool ok) { starts.push_back(ok); });
    sdk.rewarded_reply.connect([&](int code, const std::string&) { codes.push_back(code); });
    sdk.queue_start(FakeAdvertServices::StartScript::RETURN_FALSE);
    sdk.queue_start(FakeAdvertServices::StartScript::FAIL_REPLY);
    sdk.queue_start(FakeAdvertServices::StartScript::NO_REPLY);
    EXPECT_FALSE(sdk.start("1", "a"));
    EXPECT_TRUE(sdk.start("1", "a"));
    EXPECT_TRUE(sdk.start("1", "a"));
    EXPECT_TRUE(sdk.start("1", "a"));
    tree.step(1);
    // Each start takes one script in order. RETURN_FALSE and NO_REPLY signal nothing, FAIL_REPLY
    // gives the false, and the fourth call, with the queue empty, gives the true.
    EXPECT_EQ(starts, (std::vector<bool>{false, true}));
    sdk.queue_advert_replies({205, 204}, 3.0);
    EXPECT_TRUE(sdk.load_rewarded("9"));
    tree.advance(2.0);
    EXPECT_TRUE(codes.empty());
    // 2.0 + 1.5 = 3.5 passes the 3.0 delay, and both codes arrive in queued order.
    tree.advance(1.5);
    EXPECT_EQ(codes, (std::vector<int>{205, 204}));
    EXPECT_TRUE(sdk.load_rewarded("9")); // no script: silence
    tree.step(2);
    EXPECT_EQ(codes.size(), 2u);
    sdk.set_refuse_loads(true);
    EXPECT_FALSE(sdk.load_rewarded("9"));
    EXPECT_EQ(sdk.count_calls("start"), 4);
    // The refused load is counted too.
    EXPECT_EQ(sdk.count_calls("load_rewarded"), 3);
    EXPECT_EQ(sdk.calls()[0].argument, "1|a");
}
