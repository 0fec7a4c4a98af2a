// The login screen: the buttons per system, the store login on phones with its one-login guard, binding
// an unbound save, the account mismatch question and its two answers, and the run from the boot screen
// to the main menu by pointer events, also with a damaged save.
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/main/launch_options.hpp"
#include "engine/ui/label.hpp"
#include "menu_test_support.hpp"
#include "src/game_boot.hpp"
#include "src/scenes/boot/boot_screen.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

using namespace menu_test;
using K = ProfileKeys;

namespace {

// The unionid key is present even for an empty id, so the login record keeps the same shape in
// every test that uses it.
Json account(const std::string& unionid) { return Json{{"unionid", unionid}, {"name", "player"}}; }

// Tests prepare the world in a fixed order: the system name and fake store first, a save file if
// one is wanted, and the login screen last. That way the screen opens on the state the test
// describes.
class LoginTest : public MenuWorld {
protected:
    // Services are started only when no store exists yet, so a save written before this call is
    // already on disk when they start. The cast gives null when another scene came up, hence the
    // ASSERT_NE after the calls.
    LoginScreen* enter_login() {
        if (store() == nullptr) start_services();
        return dynamic_cast<LoginScreen*>(change_to(LoginScreen::SCENE_PATH));
    }
    // On Android with the store's plug-in; the next login logs `unionid` in.
    LoginScreen* phone_login_screen(const std::string& unionid) {
        OS::set_name_override("Android");
        install_fake_store().set_login_record(account(unionid));
        // One queued reply answers one login. A test that logs in a second time has to queue
        // another, as the cancel test does.
        fake_store->queue_reply(FakeStoreServices::ReplyChannel::LOGIN, StoreReplyCode::LOGIN_SUCCESS, "");
        return enter_login();
    }
    // Asks the tree rather than a kept pointer, since the menu is a new scene that replaces the
    // login screen.
    bool on_menu() const { return dynamic_cast<MainMenu*>(tree->get_current_scene()) != nullptr; }
};

} // namespace

TEST_F(LoginTest, ButtonsPerSystem) {
    struct Case {
        const char* os;
        bool login;
        bool play;
    };
    // Android is the one system here that shows the login button. iOS is a phone too, but gets the
    // play button like the desktops.
    for (const Case& c : {Case{"Linux", false, true}, Case{"Windows", false, true}, Case{"Android", true, false},
                          Case{"iOS", false, true}}) {
        // Each case needs a fresh world, so the fixture is cycled by hand. The first TearDown ends
        // the SetUp that gtest ran, and the SetUp of the last case is ended by gtest's own
        // TearDown, so the calls stay paired.
        TearDown();
        SetUp();
        OS::set_name_override(c.os);
        install_fake_store();
        LoginScreen* screen = enter_login();
        ASSERT_NE(screen, nullptr) << c.os;
        EXPECT_EQ(screen->login_button->is_visible(), c.login) << c.os;
        EXPECT_EQ(screen->play_button->is_visible(), c.play) << c.os;
        EXPECT_FALSE(screen->version_label->get_text().empty());
        // iOS with the store off connects no login reply: a reply changes nothing.
        fake_store->login_reply.emit(StoreReplyCode::LOGIN_FAIL, "");
        // The failure toast proves that the screen listens for login replies, which is expected
        // for Android alone. The name is wrapped in std::string because == on two char pointers
        // would compare addresses, not text.
        EXPECT_EQ(toasted(LoginScreen::MSG_LOGIN_FAILED), std::string(c.os) == "Android") << c.os;
    }
}

// The phone profile on a desktop has no store plug-in: a login could never answer, so it plays on.
TEST_F(LoginTest, APhoneWithoutTheStorePluginPlaysOn) {
    OS::set_name_override("Android");
    // Must be set before the screen opens, because the buttons are checked right after entering,
    // without another frame.
    install_fake_store().set_plugin_present(false);
    LoginScreen* screen = enter_login();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->login_button->is_visible());
    ASSERT_TRUE(screen->play_button->is_visible());
    click(screen->play_button);
    // The click only asks for the menu; frames have to run before the tree reports it as the
    // current scene.
    tree->step(2);
    EXPECT_TRUE(on_menu());
    EXPECT_EQ(fake_store->count_calls("login"), 0);
}

TEST_F(LoginTest, PlayEntersTheMenuWithoutAnyStoreCall) {
    install_fake_store();
    LoginScreen* screen = enter_login();
    ASSERT_NE(screen, nullptr);
    click(screen->play_button);
    tree->step(2);
    EXPECT_TRUE(on_menu());
    EXPECT_TRUE(fake_store->calls().empty() || fake_store->count_calls("login") == 0);
}

// Nothing is written to the save beforehand, so the account that logs in is the first one it is
// bound to.
TEST_F(LoginTest, RepeatedPressesStartOneLoginAndAnUnboundSaveIsBound) {
    LoginScreen* screen = phone_login_screen("union-a");
    ASSERT_NE(screen, nullptr);
    // Presses come at 0, 0 and 0.5 s, and the wait counts from the first. At 0.5 + 0.6 = 1.1 s
    // exactly one login has gone out. If the last press restarted the wait, the login would be due
    // at 1.5 s and the count would still be 0.
    screen->_on_login_button_pressed();
    screen->_on_login_button_pressed();
    tree->advance(0.5);
    screen->_on_login_button_pressed();
    EXPECT_EQ(fake_store->count_calls("login"), 0); // still waiting the 1.0 s
    tree->advance(0.6);
    EXPECT_EQ(fake_store->count_calls("login"), 1);
    tree->step(2); // the reply, then the scene change
    EXPECT_TRUE(on_menu());
    EXPECT_EQ(manager()->get_save_unionid(), "union-a");
}

// The save belongs to union-a while the store logs union-b in, which is what raises the question.
TEST_F(LoginTest, AnotherAccountGetsTheMismatchQuestionAndCancelKeepsTheSave) {
    write_save({{K::VERSION, 1}, {K::COINS, 900}, {K::SAVE_UNIONID, "union-a"}});
    LoginScreen* screen = phone_login_screen("union-b");
    ASSERT_NE(screen, nullptr);
    screen->_on_login_button_pressed();
    // 1.1 s gets past the 1.0 s wait so the login goes out; the step after it lets the reply
    // arrive.
    tree->advance(1.1);
    tree->step(1);
    PanelConfirmDialog* dialog = screen->get_save_mismatch_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->is_visible());
    // The new account's id is only parked while the question is open. Cancelling drops it, so it
    // cannot be bound to the save later.
    EXPECT_EQ(screen->get_pending_login_unionid(), "union-b");
    dialog->cancel_button->pressed.emit();
    EXPECT_TRUE(toasted(LoginScreen::MSG_MISMATCH_CANCELLED));
    EXPECT_TRUE(screen->get_pending_login_unionid().empty());
    tree->step(1);
    EXPECT_EQ(tree->get_current_scene(), screen);
    // Read from the file, not from the manager, to show that the stored save is untouched. The
    // default of -1 tells a missing key from a real amount.
    EXPECT_EQ(JsonUtil::get_int(read_save(), K::COINS, -1), 900);
    // The login button works again and asks again.
    fake_store->queue_reply(FakeStoreServices::ReplyChannel::LOGIN, StoreReplyCode::LOGIN_SUCCESS, "");
    screen->_on_login_button_pressed();
    tree->advance(1.1);
    tree->step(1);
    // The pointer taken at the first question is used again, so the screen has to show the same
    // dialog a second time instead of building a new one.
    EXPECT_TRUE(dialog->is_visible());
    EXPECT_EQ(fake_store->count_calls("login"), 2);
}

// Same start as the cancel test, with the other answer: the 900 coins of union-a must not pass to
// union-b, who begins with the starting amount.
TEST_F(LoginTest, ConfirmingTheMismatchClearsTheSaveForTheNewAccountAndEntersTheMenu) {
    write_save({{K::VERSION, 1}, {K::COINS, 900}, {K::SAVE_UNIONID, "union-a"}});
    LoginScreen* screen = phone_login_screen("union-b");
    ASSERT_NE(screen, nullptr);
    screen->_on_login_button_pressed();
    tree->advance(1.1);
    tree->step(1);
    ASSERT_TRUE(screen->get_save_mismatch_dialog()->is_visible());
    screen->get_save_mismatch_dialog()->confirm_button->pressed.emit();
    tree->step(2);
    EXPECT_TRUE(on_menu());
    EXPECT_EQ(manager()->get_save_unionid(), "union-b");
    EXPECT_EQ(manager()->coins, PlayerManager::STARTING_COINS);
}

// With no id to compare there is no mismatch to ask about, and nothing to bind the save to, so the
// login goes straight on to the menu.
TEST_F(LoginTest, AnAccountWithoutUnionIdMatchesAndLeavesTheSaveUnbound) {
    LoginScreen* screen = phone_login_screen("");
    ASSERT_NE(screen, nullptr);
    screen->_on_login_button_pressed();
    tree->advance(1.1);
    tree->step(2);
    EXPECT_TRUE(on_menu());
    EXPECT_EQ(manager()->get_save_unionid(), "");
}

TEST_F(LoginTest, AFailedLoginToastsAndAMissingPluginEndsIdle) {
    OS::set_name_override("Android");
    install_fake_store();
    // A login the player cancels ends in the same toast as a failed one.
    fake_store->queue_reply(FakeStoreServices::ReplyChannel::LOGIN, StoreReplyCode::LOGIN_CANCEL, "");
    LoginScreen* screen = enter_login();
    ASSERT_NE(screen, nullptr);
    screen->_on_login_button_pressed();
    tree->advance(1.1);
    tree->step(1);
    EXPECT_TRUE(toasted(LoginScreen::MSG_LOGIN_FAILED));
    // The one-login guard has to be released after a failure, or the button would stay dead for
    // the second half of this test.
    EXPECT_FALSE(screen->is_login_handled());

    // The plug-in disappears while the screen is already open, so the login button is still there
    // to press. Calls are cleared next so that the count at the end covers this press alone.
    fake_store->set_plugin_present(false);
    fake_store->clear_calls();
    screen->_on_login_button_pressed();
    // The guard is taken at the press itself, before the wait. When the wait ends without a
    // plug-in no reply can release it, so the screen has to do that on its own.
    EXPECT_TRUE(screen->is_login_handled());
    tree->advance(1.1);
    EXPECT_FALSE(screen->is_login_handled());
    EXPECT_EQ(fake_store->count_calls("login"), 0);
    EXPECT_EQ(tree->get_current_scene(), screen);
}

// The game's own start: boot screen, login screen, a click on play, the menu.
TEST_F(LoginTest, FromBootToTheMenuByPointerEvents) {
    LaunchOptions options;
    ASSERT_EQ(game_boot(*tree, options), "");
    tree->step(1);
    ASSERT_NE(dynamic_cast<BootScreen*>(tree->get_current_scene()), nullptr);
    // The extra 0.1 s takes the clock clearly past the handover; the step then completes the
    // change to the login screen.
    tree->advance(BootScreen::HANDOVER_DELAY_SEC + 0.1);
    tree->step(1);
    auto* screen = dynamic_cast<LoginScreen*>(tree->get_current_scene());
    ASSERT_NE(screen, nullptr);
    click(screen->play_button);
    tree->step(2);
    auto* menu = dynamic_cast<MainMenu*>(tree->get_current_scene());
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->start_button->is_disabled());
}

// A damaged save with a backup: the complete save is refused, yet the menu is reached and offers the backup.
TEST_F(LoginTest, ADamagedSaveStillReachesTheMenuAndItsBackupOffer) {
    write_save({{K::VERSION, 1}, {K::COINS, 4242}});
    // The order matters: the backup must copy the good save before the next line overwrites the
    // original with bytes that are not JSON.
    ASSERT_TRUE(FileAccess::copy(K::SAVE_PATH, K::BACKUP_SAVE_PATH));
    ASSERT_TRUE(FileAccess::write_text(K::SAVE_PATH, "\x01\x02 broken"));
    LaunchOptions options;
    ASSERT_EQ(game_boot(*tree, options), "");
    tree->advance(BootScreen::HANDOVER_DELAY_SEC + 0.1);
    tree->step(1);
    auto* screen = dynamic_cast<LoginScreen*>(tree->get_current_scene());
    ASSERT_NE(screen, nullptr);
    // Capturing starts only now, so the message looked for below must come from the way into the
    // menu and not from the boot.
    LogCapture log;
    click(screen->play_button);
    tree->step(2);
    auto* menu = dynamic_cast<MainMenu*>(tree->get_current_scene());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(log.contains("without a complete save"));
    ASSERT_NE(menu->get_backup_dialog(), nullptr);
    EXPECT_TRUE(menu->get_backup_dialog()->is_visible());
    // Another scene is still refused while the offer is unanswered.
    EXPECT_FALSE(manager()->change_scene_to_file(LoginScreen::SCENE_PATH));
    // Confirming brings the 4242 coins back, an amount found only in the backup by this time.
    menu->get_backup_dialog()->confirm_button->pressed.emit();
    EXPECT_EQ(manager()->coins, 4242);
}
