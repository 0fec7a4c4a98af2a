// The phone's saves on the game's own start, and the store account switch: saves kept aside for a
// replaced key, with the key that opens them; a key file the system will not hand over, which stops the
// start untouched; a damaged save under the device's own key, kept as a damaged copy; the old account's save
// and backup kept aside by a switch answered on the login screen, and every file put back when it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/file_safety.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "platform/store/store_services.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/save/save_start_test_support.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

namespace {

using namespace save_start_test;

// ------------------------------------------------------------------------------------------------ keys

// The saves kept aside because the device's key no longer reads them, oldest first.
std::vector<std::string> other_key_saves() {
    std::vector<std::string> out = files_named(K::OTHER_KEY_SAVE_PREFIX);
    std::erase_if(out, [](const std::string& name) { return !name.ends_with(".json"); });
    return out;
}

// A phone whose key file is damaged four starts in a row (31 bytes: the key is lost each time): each start
// replaces the key, keeps the save it can no longer read aside, says so, and saves again under the new
// key. Not one of the four saves set aside is removed: a save written under another key is not a damaged
// save, however many there are.
TEST_F(SaveStartFaults, EverySaveOfAReplacedPhoneKeyIsKeptAside) {
    PhoneProfile phone;
    write_profile(K::SAVE_PATH, Json{{K::VERSION, 1}, {K::COINS, 4321}});
    std::vector<std::string> written; // the encrypted save that each start met
    for (int start = 0; start < 4; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        const std::string encrypted = read_real(real(K::SAVE_PATH));
        ASSERT_EQ(encrypted.rfind(ProfileSaveCodec::MAGIC, 0), 0u);
        written.push_back(encrypted);
        std::ofstream(real(ProfileSaveCodec::DEVICE_KEY_PATH), std::ios::binary | std::ios::trunc)
            << std::string(31, 'k');
        LogCapture log;
        ASSERT_EQ(boot(), "");
        tree->step(10);
        autoload<PlayerManager>()->add_coins(3);
        EXPECT_TRUE(store()->flush_full_sync());
        quit();
        EXPECT_TRUE(log.contains("encrypted under a device key since replaced, was kept aside as"));
        EXPECT_EQ(read_real(real(ProfileSaveCodec::DEVICE_KEY_PATH)).size(), ProfileSaveCodec::KEY_SIZE);
        EXPECT_FALSE(read_profile(K::SAVE_PATH).empty()) << "the game wrote no save under the new key";
    }
    const std::vector<std::string> aside = other_key_saves();
    ASSERT_EQ(aside.size(), written.size());
    for (size_t i = 0; i < aside.size(); ++i) EXPECT_EQ(read_real(user->real(aside[i])), written[i]) << aside[i];
    EXPECT_TRUE(damaged_saves().empty());
}

// The phone's key file refused by the system once (no right to it, too many open files, an I/O error; at
// its open, its stat or its read), an intact level-40 save and its backup beside it: the start stops with a
// message that names the key file and the error in the player's words, and nothing in the folder is moved,
// made or written. The next start, with the key readable, opens the whole profile.
TEST_F(SaveStartFaults, AKeyFileTheSystemWillNotHandOverStopsTheStartAndNothingChanges) {
    PhoneProfile phone;
    const struct {
        const char* step;
        int error;
    } cases[] = {{"open", EACCES}, {"open", EMFILE}, {"open", EIO}, {"stat", EIO}, {"read", EIO}, {"read", EACCES}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.step) + ", " + std::strerror(c.error));
        fresh_folder();
        write_profile(K::SAVE_PATH, long_profile());
        write_profile(K::BACKUP_SAVE_PATH, long_profile());
        const auto before = folder();
        fail_step_of(".profile_save_device_key", c.step, c.error, 1);
        const std::string answer = boot();
        if (tree) tree->step(5);
        quit();
        FileSafety::set_step_hook_for_tests(nullptr);
        expect_stop_message(answer, ProfileSaveCodec::DEVICE_KEY_PATH, c.error);
        EXPECT_TRUE(folder() == before) << "the folder changed";
        ASSERT_EQ(boot(), "");
        tree->step(5);
        EXPECT_EQ(autoload<PlayerManager>()->coins, 98765);
        EXPECT_FALSE(store()->is_corruption_fallback());
        quit();
        EXPECT_TRUE(other_key_saves().empty());
        if (HasFailure()) return;
    }
}

// A key file one byte too long (a byte added at its end) was read and is not a key: it is replaced, and the
// save it can no longer read goes aside with the first 32 bytes of the old file, which open it, beside it.
TEST_F(SaveStartFaults, AKeyOneByteTooLongIsReplacedAndTheKeyItHeldIsKeptBesideTheSave) {
    PhoneProfile phone;
    write_profile(K::SAVE_PATH, long_profile());
    const std::string encrypted = read_real(real(K::SAVE_PATH));
    const std::string old_key = read_real(real(ProfileSaveCodec::DEVICE_KEY_PATH));
    ASSERT_EQ(old_key.size(), ProfileSaveCodec::KEY_SIZE);
    std::ofstream(real(ProfileSaveCodec::DEVICE_KEY_PATH), std::ios::binary | std::ios::app) << '\n';
    ASSERT_EQ(boot(), "");
    tree->step(5);
    quit();
    const std::vector<std::string> aside = other_key_saves();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_real(user->real(aside[0])), encrypted);
    const std::string key_name = aside[0].substr(0, aside[0].size() - 5) + K::OTHER_KEY_SUFFIX;
    EXPECT_EQ(read_real(user->real(key_name)), old_key) << "the key the save needs is not beside it";
    const Bytes save_bytes(encrypted.begin(), encrypted.end());
    EXPECT_TRUE(ProfileSaveCodec::decodes_with_key(save_bytes, Bytes(old_key.begin(), old_key.end())));
    EXPECT_EQ(read_real(real(ProfileSaveCodec::DEVICE_KEY_PATH)).size(), ProfileSaveCodec::KEY_SIZE);
    EXPECT_NE(read_real(real(ProfileSaveCodec::DEVICE_KEY_PATH)), old_key) << "the key was not replaced";
}

// A phone save that the device's own key opens but finds damaged (a block in its middle garbled, or its
// last byte, the padding, broken), with no backup: it was not written under another key, so it is kept as
// a damaged copy, among the few newest that are kept, and not for good as another key's save.
TEST_F(SaveStartFaults, ADamagedSaveUnderTheDevicesKeyIsKeptAsADamagedCopy) {
    PhoneProfile phone;
    for (const bool padding : {false, true}) {
        SCOPED_TRACE(padding ? "the padding broken" : "a middle block garbled");
        fresh_folder();
        write_profile(K::SAVE_PATH, long_profile());
        std::string bytes = read_real(real(K::SAVE_PATH));
        const size_t blocks = (bytes.size() - ProfileSaveCodec::MAGIC_SIZE - ProfileSaveCodec::IV_SIZE) / 16;
        ASSERT_GT(blocks, 4u);
        const size_t at =
            padding ? bytes.size() - 1 : ProfileSaveCodec::MAGIC_SIZE + ProfileSaveCodec::IV_SIZE + 16 * 2;
        bytes[at] = char(bytes[at] ^ 0x5A);
        std::ofstream(real(K::SAVE_PATH), std::ios::binary | std::ios::trunc) << bytes;
        ASSERT_EQ(boot(), "");
        tree->step(5);
        quit();
        EXPECT_TRUE(other_key_saves().empty()) << "a damaged save was kept as another key's";
        const std::vector<std::string> damaged = damaged_saves();
        ASSERT_EQ(damaged.size(), 1u);
        EXPECT_EQ(read_real(user->real(damaged[0])), bytes);
    }
}

// ------------------------------------------------------------------------------------------------ switch

// A store account switch, answered by clicks on the login screen: the old account's save (56 writes) and its
// backup (30) are both kept aside, byte for byte, under names no restore offers, and the new account starts
// on a fresh save. When a rename of the switch or the fresh save's write fails, the switch says so and
// every file of the folder is as it was.
TEST_F(SaveStartFaults, AnAccountSwitchKeepsTheOldAccountsSaveAndBackupAside) {
    PhoneProfile phone;
    const std::shared_ptr<StoreServices> store_before = StoreServices::get();
    struct Restore {
        std::shared_ptr<StoreServices> store;
        ~Restore() { StoreServices::set(store); }
    } restore{store_before};
    const struct {
        const char* name;
        const char* file; // the file whose step fails ("" for none)
        const char* step;
    } cases[] = {
        {"the switch", "", ""},
        {"the backup's rename failing", K::OTHER_ACCOUNT_BACKUP_PREFIX, "rename"},
        {"the save's rename failing", K::OTHER_ACCOUNT_SAVE_PREFIX, "rename"},
        {"the fresh save's write failing", "player_inventory_save.json.tmp", "open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_folder();
        Json save = long_profile();
        save[K::SAVE_WRITE_COUNT] = 56;
        save[K::SAVE_UNIONID] = "union-a";
        Json backup = long_profile();
        backup[K::SAVE_WRITE_COUNT] = 30;
        backup[K::SAVE_UNIONID] = "union-a";
        write_profile(K::SAVE_PATH, save);
        write_profile(K::BACKUP_SAVE_PATH, backup);
        auto fake = std::make_shared<FakeStoreServices>();
        fake->set_login_record(Json{{"unionid", "union-b"}, {"name", "player"}});
        fake->queue_reply(FakeStoreServices::ReplyChannel::LOGIN, StoreReplyCode::LOGIN_SUCCESS, "");
        StoreServices::set(fake);
        ASSERT_EQ(boot(LoginScreen::SCENE_PATH), "");
        tree->step(5);
        auto* login = dynamic_cast<LoginScreen*>(tree->get_current_scene());
        ASSERT_NE(login, nullptr);
        click(login->login_button);
        tree->step(int(LoginScreen::LOGIN_DELAY_SEC * 60) + 10);
        PanelConfirmDialog* question = login->get_save_mismatch_dialog();
        ASSERT_NE(question, nullptr);
        ASSERT_TRUE(question->is_visible()) << "no account question";
        // The files as the switch meets them (the start has written the save since).
        store()->wait_for_pending_writes();
        const auto before = folder();
        const std::string save_bytes = read_real(real(K::SAVE_PATH));
        const std::string backup_bytes = read_real(real(K::BACKUP_SAVE_PATH));
        ASSERT_GE(ProfileStorageManager::saved_write_count(read_profile(K::SAVE_PATH)), 56);
        // A rename's step names the file it renames to: the names of the switch's files all begin so.
        if (*c.file != '\0') {
            fail_step_of_names_beginning(c.file, c.step, EACCES);
        }
        click(question->confirm_button);
        FileSafety::set_step_hook_for_tests(nullptr);
        if (*c.file != '\0') {
            EXPECT_EQ(tree->get_current_scene(), login);
            const std::vector<std::string> shown = test_toasts::texts();
            EXPECT_NE(std::find(shown.begin(), shown.end(), LocaleManager::tr(LoginScreen::MSG_CLEAR_FAILED)),
                      shown.end())
                << "the failed switch was not reported";
            store()->wait_for_pending_writes();
            EXPECT_TRUE(folder() == before) << "a failed switch changed the folder";
            EXPECT_EQ(autoload<PlayerManager>()->get_save_unionid(), "union-a");
            quit();
            // The shutdown saves the old account's progress, where it was.
            const Json kept = read_profile(K::SAVE_PATH);
            EXPECT_EQ(kept[K::SAVE_UNIONID], "union-a");
            EXPECT_EQ(kept["player_level"], 40);
            EXPECT_TRUE(read_real(real(K::BACKUP_SAVE_PATH)) == backup_bytes);
            EXPECT_TRUE(files_named(K::OTHER_ACCOUNT_SAVE_PREFIX).empty());
            EXPECT_TRUE(files_named(K::OTHER_ACCOUNT_BACKUP_PREFIX).empty());
            continue;
        }
        tree->step(5);
        EXPECT_NE(dynamic_cast<MainMenu*>(tree->get_current_scene()), nullptr);
        quit();
        const std::vector<std::string> saves = files_named(K::OTHER_ACCOUNT_SAVE_PREFIX);
        const std::vector<std::string> backups = files_named(K::OTHER_ACCOUNT_BACKUP_PREFIX);
        ASSERT_EQ(saves.size(), 1u) << "the old account's save is gone";
        ASSERT_EQ(backups.size(), 1u) << "the old account's backup is gone";
        EXPECT_TRUE(read_real(user->real(saves[0])) == save_bytes) << "the old account's save changed";
        EXPECT_TRUE(read_real(user->real(backups[0])) == backup_bytes) << "the old account's backup changed";
        const Json fresh = read_profile(K::SAVE_PATH);
        EXPECT_EQ(fresh[K::SAVE_UNIONID], "union-b");
        EXPECT_EQ(JsonUtil::get_int(fresh, "player_level", 1), 1);
        // A later start offers neither of them.
        ASSERT_EQ(boot(), "");
        tree->step(5);
        EXPECT_FALSE(store()->is_corruption_fallback());
        quit();
        EXPECT_TRUE(read_real(user->real(saves[0])) == save_bytes);
        EXPECT_TRUE(read_real(user->real(backups[0])) == backup_bytes);
    }
}

} // namespace
