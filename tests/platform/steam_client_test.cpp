#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "platform/steam/steam_client.hpp"

namespace {

TEST(SteamClientTest, DefaultDesktopClientIsNotRunning) {
    std::shared_ptr<SteamClient> client = SteamClient::get();
    ASSERT_NE(client, nullptr);
    const SteamInitResult init = client->init();
    EXPECT_FALSE(init.ok());
    EXPECT_EQ(init.status_code, SteamClient::INIT_NO_STEAM_CLIENT);
    EXPECT_FALSE(client->is_running());
    EXPECT_EQ(client->get_user_id(), 0u);
    // Filled beforehand, so the check below proves that a failed read empties the buffer.
    Bytes out{1, 2};
    EXPECT_FALSE(client->file_read("quelmor_save_local.json", out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(client->file_write("quelmor_save_local.json", Bytes{1}));
}

TEST(SteamClientTest, ProfileFileNameAndPlainNames) {
    EXPECT_EQ(SteamClient::profile_file_name(0), "quelmor_save_local.json");
    EXPECT_EQ(SteamClient::profile_file_name(76561198000000042ull), "quelmor_save_76561198000000042.json");
    // "x..y" has no separator, yet it is refused: two dots count anywhere in a name.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "c:d", "x..y"}) {
        EXPECT_FALSE(SteamClient::is_valid_file_name(bad)) << bad;
    }
    EXPECT_TRUE(SteamClient::is_valid_file_name("quelmor_save_1.json"));
}

TEST(SteamClientTest, FolderClientKeepsRemoteFiles) {
    FolderSteamClient client("user://steam_remote_test", 42);
    EXPECT_FALSE(client.file_write("a.json", Bytes{1})); // not started
    ASSERT_TRUE(client.init().ok());
    EXPECT_TRUE(client.is_running());
    EXPECT_EQ(client.get_user_id(), 42u);
    EXPECT_FALSE(client.file_exists("a.json"));
    EXPECT_EQ(client.file_size("a.json"), -1);
    // The zero byte and 0xFF show that data is kept as raw bytes: the size stays 4.
    const Bytes data = {'{', '}', 0x00, 0xFF};
    ASSERT_TRUE(client.file_write("a.json", data));
    EXPECT_TRUE(client.file_exists("a.json"));
    EXPECT_EQ(client.file_size("a.json"), 4);
    Bytes back;
    ASSERT_TRUE(client.file_read("a.json", back));
    EXPECT_EQ(back, data);

    // Names can never reach outside the folder.
    EXPECT_FALSE(client.file_write("../escape.json", data));
    EXPECT_FALSE(FileAccess::exists("user://escape.json"));
    // This path would lead back to the existing a.json, so the refusal comes from the name.
    EXPECT_FALSE(client.file_read("../steam_remote_test/a.json", back));

    client.set_fail_writes(true);
    EXPECT_FALSE(client.file_write("a.json", Bytes{9}));
    ASSERT_TRUE(client.file_read("a.json", back));
    EXPECT_EQ(back, data);
    // The folder outlasts the run, and a leftover a.json would break the earlier check that it is
    // absent.
    FileAccess::remove("user://steam_remote_test/a.json");
}

TEST(SteamClientTest, InstalledClientReplacesTheDefault) {
    auto folder = std::make_shared<FolderSteamClient>("user://steam_remote_installed");
    SteamClient::set(folder);
    EXPECT_EQ(SteamClient::get(), folder);
    SteamClient::set(nullptr);
    EXPECT_FALSE(SteamClient::get()->is_running());
}

} // namespace
