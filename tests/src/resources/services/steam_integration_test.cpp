// The desktop Steam service over the folder stand-in of the Steam client: start-up with and without a
// client, the unlock queue (dropped while inactive, kept while refused, stored once per flush), the cloud
// file's name, reads and writes, and the profile store mirroring the profile through it.
#include <gtest/gtest.h>

#include "engine/core/os.hpp"

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "platform/steam/steam_client.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/resources/services/steam_integration.hpp"

namespace {

class SteamTest : public ::testing::Test {
protected:
    ScopedUserDir user;
    std::unique_ptr<SceneTree> tree = std::make_unique<SceneTree>();
    std::shared_ptr<FolderSteamClient> client;
    int syncs = 0;
    std::vector<bool> writes;

    void TearDown() override {
        // The tree goes first, so that the service is destroyed while its client is still set. The
        // client and the platform name are shared by the whole process and would otherwise carry
        // over into the next test.
        tree.reset();
        SteamClient::set(nullptr);
        OS::set_name_override("");
    }
    SteamIntegration* start(uint64_t user_id = 76561198000000001ULL) {
        client = std::make_shared<FolderSteamClient>("user://steam_remote", user_id);
        // The client must be set before the service is made, because the service looks for it when
        // it starts. Tests that want no client, or one prepared beforehand, call add_service
        // directly.
        SteamClient::set(client);
        return add_service();
    }
    SteamIntegration* add_service() {
        auto* steam = tree->get_root()->make_child<SteamIntegration>();
        // Connected once the service is in the tree, so signals sent during its start are not
        // recorded.
        steam->achievement_sync_completed.connect([this] { ++syncs; });
        steam->cloud_write_completed.connect([this](bool ok) { writes.push_back(ok); });
        return steam;
    }
};

} // namespace

TEST_F(SteamTest, WithoutAClientTheServiceIsInactiveAndSaysWhyInTheLog) {
    LogCapture log;
    SteamIntegration* steam = add_service();
    EXPECT_FALSE(steam->is_steam_active());
    EXPECT_TRUE(log.contains("SteamIntegration: steamInitEx 失败 (status=2)"));
    EXPECT_NE(steam->get_init_failure_reason().find("SteamAppId"), std::string::npos);
    // The file beside the executable is looked for, and its absence names the path looked at.
    const std::string beside = OS::get_executable_dir() + "/steam_appid.txt";
    EXPECT_NE(steam->get_init_failure_reason().find("exe 旁缺少 steam_appid.txt（路径：" + beside + "）"),
              std::string::npos)
        << steam->get_init_failure_reason();
    steam->unlock_achievement("first_blood");
    EXPECT_TRUE(steam->get_pending_unlocks().empty());
    EXPECT_FALSE(steam->cloud_save_enabled());
    EXPECT_EQ(steam->cloud_file_read(), "");
    EXPECT_EQ(steam->cloud_file_size(), 0);
    EXPECT_FALSE(steam->cloud_file_write("{\"coins\":1}"));
    // Without a client the write returns false and sends no signal at all. A false in this list
    // means that a client was asked and failed.
    EXPECT_TRUE(writes.empty());
}

TEST_F(SteamTest, OnAPhoneNothingStarts) {
    // Set before start, since the service is created there. A client is in place, so the platform
    // name alone keeps the service inactive.
    OS::set_name_override("Android");
    SteamIntegration* steam = start();
    EXPECT_FALSE(steam->is_steam_active());
    steam->unlock_achievement("first_blood");
    EXPECT_TRUE(client->achievements_set().empty());
}

TEST_F(SteamTest, ThreeQueuedTwoAcceptedStoreOnceAndTheThirdWaits) {
    client = std::make_shared<FolderSteamClient>("user://steam_remote", 7);
    SteamClient::set(client);
    // All three are refused at first, so the flush that each unlock sets off leaves the queue as
    // it is.
    client->refuse_achievement("c");
    client->refuse_achievement("a");
    client->refuse_achievement("b");
    SteamIntegration* steam = add_service();
    ASSERT_TRUE(steam->is_steam_active());
    steam->unlock_achievement("a");
    steam->unlock_achievement("b");
    steam->unlock_achievement("c");
    steam->unlock_achievement("c"); // queued once
    EXPECT_EQ(steam->get_pending_unlocks(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(client->get_store_stats_count(), 0); // a flush that sets none stores nothing
    EXPECT_EQ(syncs, 0);
    // Accepting does not flush by itself; the queue is tried again when user_stats_received
    // arrives. a and b then pass with a single store, and c stays queued.
    client->accept_achievement("a");
    client->accept_achievement("b");
    client->user_stats_received.emit();
    EXPECT_TRUE(steam->is_stats_received());
    EXPECT_EQ(client->achievements_set(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(client->get_store_stats_count(), 1);
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(steam->get_pending_unlocks(), std::vector<std::string>{"c"});
    // A failed stats store is logged, the sync still reported.
    client->set_fail_store_stats(true);
    // c is still queued from before, so unlocking d sets off a flush that takes both. The queue
    // ends empty although the store fails: the entries are not put back.
    client->accept_achievement("c");
    LogCapture log;
    steam->unlock_achievement("d");
    EXPECT_TRUE(log.contains("SteamIntegration: storeStats 失败"));
    EXPECT_EQ(syncs, 2);
    EXPECT_TRUE(steam->get_pending_unlocks().empty());
}

TEST_F(SteamTest, TheCloudFileIsPerUserAndRefusesEmptyText) {
    // With user id 0 the file name ends in "local" instead of a number.
    SteamIntegration* steam = start(0);
    EXPECT_EQ(steam->cloud_file_name(), "quelmor_save_local.json");
    EXPECT_FALSE(steam->cloud_file_exists());
    // Empty text is turned away before a write is tried, so it leaves no entry in writes.
    EXPECT_FALSE(steam->cloud_file_write(""));
    EXPECT_TRUE(writes.empty());
    EXPECT_TRUE(steam->cloud_file_write("{\"coins\":5}"));
    EXPECT_EQ(writes, std::vector<bool>{true});
    EXPECT_TRUE(steam->cloud_file_exists());
    EXPECT_EQ(steam->cloud_file_read(), "{\"coins\":5}");
    // The size is that of the text written, 11 characters here.
    EXPECT_EQ(steam->cloud_file_size(), 11);
    client->set_fail_writes(true);
    LogCapture log;
    EXPECT_FALSE(steam->cloud_file_write("{\"coins\":6}"));
    EXPECT_EQ(writes, (std::vector<bool>{true, false}));
    EXPECT_TRUE(log.contains("SteamIntegration: cloud write 失败: quelmor_save_local.json"));

    // Called by hand so that start can run a second time with another user. It leaves the tree
    // null, hence the new one. The framework calls TearDown once more at the end, which works
    // because its steps can be repeated.
    TearDown();
    tree = std::make_unique<SceneTree>();
    EXPECT_EQ(start(76561198000000001ULL)->cloud_file_name(), "quelmor_save_76561198000000001.json");
}
