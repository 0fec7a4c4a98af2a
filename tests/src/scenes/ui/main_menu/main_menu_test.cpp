// The main menu over the real services: start-up, the carousel and its swipes, the starts (refused while
// the game scene is not there, recovering from a refused save), the cancel and back routing, the blocking
// test, the entries per system, quit, and the backup refresh and restore offer.
#include <gtest/gtest.h>

#include <cmath>

#include <chrono>
#include <filesystem>
#include <functional>

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_map.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "menu_test_support.hpp"
#include "src/resources/event/duanwu_event_schedule.hpp"
#include "src/resources/leaderboard/leaderboard_catalog.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/ui/duanwu_event_panel/duanwu_event_panel.hpp"
#include "src/scenes/ui/gift_redeem_panel/gift_redeem_panel.hpp"
#include "src/scenes/ui/loading_screen/loading_screen.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"

using namespace menu_test;
using K = ProfileKeys;
using Panel = MainMenu::MenuPanel;

namespace {

// Tests that need a start to succeed put this path into menu->game_scene, so they do not depend on
// the real game scene being built.
constexpr const char* STAND_IN_GAME = "res://scenes/test/menu_stand_in_game";

// Initialising this constant registers the scene during static initialisation, ahead of the tests.
// The returned true only gives the lambda a value to store; the node name is what the start test
// looks for.
const bool registered = [] {
    SceneRegistry::register_scene(STAND_IN_GAME, [] {
        auto node = std::make_unique<Node>();
        node->set_name("StandInGame");
        return node;
    });
    return true;
}();

// A panel that later work brings (a workshop, a selector): a plain control the menu can show and close.
Control* stand_in_panel(MainMenu* menu, Panel which, bool closes_on_cancel = true) {
    auto* panel = menu->make_child<Control>();
    panel->set_name(MainMenu::panel_name(which));
    panel->hide();
    // The close callback keeps a bare pointer to the panel. That holds because the panel is a
    // child of the same menu that stores the callback. Installing under a slot that already has a
    // panel replaces what get_panel and the start button use.
    menu->install_panel(
        which, panel, [panel] { panel->hide(); }, closes_on_cancel);
    return panel;
}

// A fixed noon on 20 June 2026, a time at which the event entry is shown, so the test using it
// does not depend on the day it runs.
LocalDateTime festival_day() { return {2026, 6, 20, 12, 0, 0}; }

class MainMenuTest : public MenuWorld {
protected:
    void TearDown() override {
        // The schedule's clock is static and outlives the fixture. Without this reset a test that
        // set festival_day would hand its date on to the tests after it.
        DuanwuEventSchedule::set_clock({});
        MenuWorld::TearDown();
    }
};

} // namespace

TEST_F(MainMenuTest, StartUpRunsUnpausedAtFullSpeedAndOpensTheStoredPageModuloThePages) {
    struct Case {
        int64_t stored;
        int64_t page;
    };
    // The menu has three pages, so a stored 5 opens page 5 % 3 = 2 and a stored 3 opens page 0,
    // while 0 and 2 are in range and stay as they are.
    for (const Case& c : {Case{0, 0}, Case{2, 2}, Case{5, 2}, Case{3, 0}}) {
        // Each case gets a rebuilt world, since the save has to be written before the services
        // start and read it. The world of the last case is left for the check after the loop and
        // for the normal teardown.
        TearDown();
        SetUp();
        write_save({{K::VERSION, 1}, {K::COINS, 777}, {K::SELECTED_CAROUSEL_INDEX, c.stored}});
        start_services();
        // Pause and quarter speed are set before the menu is entered, so the two checks after it
        // can pass only if entering resets both.
        tree->set_paused(true);
        tree->set_time_scale(0.25);
        MainMenu* menu = enter_menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(tree->is_paused()) << c.stored;
        EXPECT_DOUBLE_EQ(tree->get_time_scale(), 1.0);
        EXPECT_EQ(menu->get_carousel_index(), c.page) << c.stored;
        EXPECT_EQ(menu->carousel_title->get_text(), LocaleManager::tr(menu->carousel_titles[size_t(c.page)]));
        EXPECT_TRUE(manager()->is_main_menu_context);
        EXPECT_EQ(manager()->coins, 777);
        // Opening the menu on a stored page stores nothing.
        EXPECT_EQ(JsonUtil::get_int(store()->get_profile(), K::SELECTED_CAROUSEL_INDEX, -1), c.stored);
    }
    // Runs in the world of the last case: moving to another scene has to clear the flag that
    // entering the menu set.
    change_to(STAND_IN_GAME);
    EXPECT_FALSE(manager()->is_main_menu_context);
}

TEST_F(MainMenuTest, ArrowsWrapAndAPageChangeIsStoredWithItsStartLevel) {
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    menu->_show_prev_slide(); // previous of the first is the last: the boss page
    EXPECT_EQ(menu->get_carousel_index(), 2);
    EXPECT_EQ(JsonUtil::get_int(store()->get_profile(), K::SELECTED_CAROUSEL_INDEX, -1), 2);
    // The start level follows the page that was turned to, without any start being pressed: page 2
    // selects MY_ISLAND, and one step on, 2 + 1 wraps to page 0 and selects MIST_JUNGLE.
    EXPECT_EQ(manager()->get_selected_start_level(), int64_t(PlayerManager::MY_ISLAND));
    menu->_show_next_slide();
    EXPECT_EQ(menu->get_carousel_index(), 0);
    EXPECT_EQ(manager()->get_selected_start_level(), int64_t(PlayerManager::MIST_JUNGLE));

    // With a single picture the arrows and swipes do nothing.
    menu->carousel_textures.resize(1);
    menu->_show_next_slide();
    EXPECT_EQ(menu->get_carousel_index(), 0);
}

TEST_F(MainMenuTest, ASwipeOf45PixelsTurnsOnePageAndShorterOnesNothing) {
    struct Case {
        const char* what;
        float dx;
        int64_t page;
    };
    // The distance is counted from the press at x = 100, so 45 left ends at x = 55 and turns to
    // page 1, while 45 right ends at 145 and wraps back to page 2. Each move also drops 40 pixels,
    // which must not count: 44 sideways and 40 down is a path of about 59 pixels and still turns
    // nothing.
    const Case cases[] = {
        {"44 left", -44, 0}, {"45 left", -45, 1}, {"45 right", 45, 2}, {"44 right", 44, 0}, {"vertical", 0, 0}};
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    for (const Case& c : cases) {
        while (menu->get_carousel_index() != 0) menu->_show_next_slide(); // back on page 0
        ASSERT_EQ(menu->get_carousel_index(), 0);
        InputEventMouseButton down(MouseButton::LEFT, true, {100, 50});
        menu->_on_carousel_gui_input(down);
        InputEventMouseMotion move(Vector2{100 + c.dx, 90}, {c.dx, 40});
        menu->_on_carousel_gui_input(move);
        EXPECT_EQ(menu->get_carousel_index(), c.page) << c.what;
        // The same drag going on turns no further page once it has turned one.
        if (c.page != 0) {
            // For the 45 left case this goes on to x = -35, another 90 pixels, which would be
            // enough for two more pages if the drag were still counting.
            InputEventMouseMotion further(Vector2{100 + 3 * c.dx, 90}, {2 * c.dx, 0});
            menu->_on_carousel_gui_input(further);
            EXPECT_EQ(menu->get_carousel_index(), c.page) << c.what;
        }
        // Releasing the button ends this drag, so the next case starts from its own press.
        InputEventMouseButton up(MouseButton::LEFT, false, {100 + 3 * c.dx, 90});
        menu->_on_carousel_gui_input(up);
    }
    // Touches swipe as well.
    InputEventScreenTouch touch(0, true, {100, 50});
    // The last mouse case left the carousel on page 0, so this touch starts there. It goes from x
    // = 100 to 40, which is 60 pixels left and past the 45, and gives page 1.
    menu->_on_carousel_gui_input(touch);
    InputEventScreenDrag drag(0, {40, 50}, {-60, 0});
    menu->_on_carousel_gui_input(drag);
    EXPECT_EQ(menu->get_carousel_index(), 1);
}

TEST_F(MainMenuTest, TheIslandStartIsRefusedBeforeAnythingIsStoredWhileTheGameSceneIsMissing) {
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    menu->game_scene = "res://scenes/levels/not_built_yet/game";
    // A start that goes through sets this depth to 0, so a 4 that survives the press shows that
    // the refusal came before the selection was touched.
    manager()->boss_challenge_depth = 4;
    // The capture has to exist before the press, because the log line is written while the press
    // is handled.
    LogCapture log;
    menu->_on_button_pressed(menu->start_button);
    tree->step(1);
    EXPECT_EQ(tree->get_current_scene(), menu);
    EXPECT_TRUE(toasted(MainMenu::MSG_SCENE_NOT_READY));
    EXPECT_TRUE(log.contains("not registered yet"));
    EXPECT_EQ(manager()->boss_challenge_depth, 4); // nothing was touched
    EXPECT_FALSE(menu->start_button->is_disabled());
    EXPECT_FALSE(menu->is_start_under_way());
}

TEST_F(MainMenuTest, TheIslandStartStoresTheSelectionSavesAndChangesToTheGameScene) {
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    menu->game_scene = STAND_IN_GAME;
    // Both depths get non-zero values first, so the zeros checked after the press can only come
    // from the island start clearing them.
    manager()->boss_challenge_depth = 4;
    manager()->dungeon_start_depth = 9;
    menu->_on_button_pressed(menu->start_button);
    // No frame has run since the press: the buttons are locked and the depths cleared within the
    // handler itself, so a second press cannot start anything while the cover fades in.
    EXPECT_TRUE(menu->start_button->is_disabled());
    EXPECT_TRUE(menu->settings_button->is_disabled());
    EXPECT_TRUE(menu->quit_button->is_disabled());
    EXPECT_EQ(manager()->boss_challenge_depth, 0);
    EXPECT_EQ(manager()->dungeon_start_depth, 0);
    // The loading screen covers the menu, then changes the scene.
    EXPECT_TRUE(LoadingScreen::is_transitioning());
    EXPECT_EQ(tree->get_current_scene(), menu);
    // Moves the tree's time just past the fade-in, after which the scene changes behind the cover.
    // The two extra steps let the new scene become the current one.
    tree->advance(LoadingScreen::FADE_IN_SEC + 0.2);
    tree->step(2);
    ASSERT_NE(tree->get_current_scene(), nullptr);
    EXPECT_EQ(tree->get_current_scene()->get_name(), "StandInGame");
    // Read from the file, not from the profile in memory, so this shows that the save was written
    // on the way to the game scene. The menu stood on page 0, hence MIST_JUNGLE.
    EXPECT_EQ(JsonUtil::get_int(read_save(), K::SELECTED_START_LEVEL, -1), int64_t(PlayerManager::MIST_JUNGLE));
}

TEST_F(MainMenuTest, AfterARefusedCompleteSaveTheThreeButtonsWorkAgain) {
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    // The scene is a registered one, so the start gets past the scene check and the failure below
    // can only come from the save.
    menu->game_scene = STAND_IN_GAME;
    // A directory under the save's name makes writing the file fail without relying on access
    // rights. The file has to go first, since a directory cannot be created where a file stands.
    std::filesystem::remove(user->real("player_inventory_save.json"));
    std::filesystem::create_directories(user->real("player_inventory_save.json"));
    menu->_on_button_pressed(menu->start_button);
    EXPECT_TRUE(menu->start_button->is_disabled()); // under the cover
    // Waits for both fades, as the cover has to come in, find the save refused and go out again
    // before the buttons are released.
    tree->advance(LoadingScreen::FADE_IN_SEC + LoadingScreen::FADE_OUT_SEC + 0.5);
    tree->step(2);
    EXPECT_FALSE(LoadingScreen::is_transitioning());
    EXPECT_EQ(tree->get_current_scene(), menu);
    EXPECT_TRUE(toasted(PlayerManager::MSG_SCENE_CHANGE_CANCELLED));
    EXPECT_FALSE(menu->start_button->is_disabled());
    EXPECT_FALSE(menu->settings_button->is_disabled());
    EXPECT_FALSE(menu->quit_button->is_disabled());
}

TEST_F(MainMenuTest, TheDungeonAndBossPagesOpenTheirSelectorsOrRefuseWithoutOne) {
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    menu->_show_next_slide(); // dungeon
    // Taken after the page was turned, because turning a page stores its index and start level by
    // itself. From here on the profile must stay equal as a whole.
    const Json before = store()->get_profile();
    Control* real = menu->get_panel(Panel::DUNGEON_SELECT);
    ASSERT_NE(real, nullptr);
    menu->_on_button_pressed(menu->start_button);
    EXPECT_TRUE(real->is_visible());
    // Hidden by hand so that the next presses are not held back by an open panel.
    real->hide();
    // Without a selector the page refuses.
    menu->install_panel(Panel::DUNGEON_SELECT, nullptr, nullptr);
    // With the slot empty there is nothing to open, so the press ends in the same toast as a
    // missing game scene and the menu stays usable for the press after it.
    menu->_on_button_pressed(menu->start_button);
    EXPECT_TRUE(toasted(MainMenu::MSG_SCENE_NOT_READY));
    Control* selector = stand_in_panel(menu, Panel::DUNGEON_SELECT);
    menu->_on_button_pressed(menu->start_button);
    EXPECT_TRUE(selector->is_visible());
    EXPECT_EQ(store()->get_profile(), before); // no stored value changes until a floor is chosen
    EXPECT_EQ(tree->get_current_scene(), menu);
}

TEST_F(MainMenuTest, CancelAndBackCloseOnePanelInTheTableOrderAndNeverQuit) {
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    Control* forge = stand_in_panel(menu, Panel::FORGE);
    Control* cooking = stand_in_panel(menu, Panel::COOKING);
    SettingsPanel* settings = menu->get_settings_panel();
    ASSERT_NE(settings, nullptr);

    // Settings and a workshop: the workshop goes first.
    settings->open();
    forge->show();
    InputEventAction cancel("ui_cancel", true);
    menu->_unhandled_input(cancel);
    EXPECT_TRUE(cancel.is_handled());
    EXPECT_FALSE(forge->is_visible());
    EXPECT_TRUE(settings->is_visible());
    // Only the settings panel: cancel is left to it, the back action closes it.
    InputEventAction cancel2("ui_cancel", true);
    menu->_unhandled_input(cancel2);
    EXPECT_FALSE(cancel2.is_handled());
    EXPECT_TRUE(settings->is_visible());
    menu->_handle_mobile_back_action();
    EXPECT_FALSE(settings->is_visible());

    // One back press closes exactly one panel, in the table's order (cooking before forge).
    forge->show();
    // With two workshops open, the first back press must leave the forge alone. Closing both at
    // once would also close something the player had not finished with.
    cooking->show();
    menu->_handle_mobile_back_action();
    EXPECT_FALSE(cooking->is_visible());
    EXPECT_TRUE(forge->is_visible());
    // The cooking workshop also closes on its own key.
    cooking->show();
    InputEventAction cook("cook", true);
    menu->_unhandled_input(cook);
    EXPECT_FALSE(cooking->is_visible());
    // The forge is still open from the back press above and has to be closed before the case with
    // nothing open.
    forge->hide();

    // Nothing open: the back button does nothing and the game stays open.
    Input::get_singleton().notify_go_back_requested();
    menu->_handle_mobile_back_action();
    tree->step(1);
    EXPECT_FALSE(tree->is_quit_requested());
    EXPECT_EQ(tree->get_current_scene(), menu);
}

TEST_F(MainMenuTest, TheSystemBackRequestClosesTheOpenPanelThroughTheScreenStack) {
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    menu->_on_button_pressed(menu->settings_button);
    SettingsPanel* settings = menu->get_settings_panel();
    ASSERT_TRUE(settings->is_visible());
    EXPECT_EQ(ScreenStack::of(tree.get())->get_top_screen(), settings);
    Input::get_singleton().notify_go_back_requested();
    // No frame runs between the request and this check, so the panel closes and leaves the stack
    // within the notification itself.
    EXPECT_FALSE(settings->is_visible());
    EXPECT_EQ(ScreenStack::of(tree.get())->get_top_screen(), nullptr);
    EXPECT_FALSE(tree->is_quit_requested());
}

TEST_F(MainMenuTest, BlockingPanelsHoldTheEntriesBackExceptTheirOwn) {
    // Level 5 is above the 3 that the gift entry needs, and the clock makes the event entry
    // appear. Both are in place before the menu is entered, since otherwise the presses below
    // would have no visible entries to stand for.
    write_save({{K::VERSION, 1}, {K::PLAYER_LEVEL, 5}});
    DuanwuEventSchedule::set_clock(festival_day);
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->gift_button->is_visible());
    ASSERT_TRUE(menu->event_button->is_visible());
    GiftRedeemPanel* gift = menu->get_gift_panel();
    DuanwuEventPanel* duanwu = menu->get_duanwu_panel();

    menu->_on_gift_button_pressed();
    ASSERT_TRUE(gift->is_visible());
    EXPECT_TRUE(menu->_is_blocking_panel_open());
    menu->_on_gift_button_pressed(); // its own panel: opens it again
    EXPECT_TRUE(gift->is_visible());
    // The handler is called directly, so the press reaches it even though the gift panel may cover
    // the button. The same call after gift->close() opens the event panel, which shows that the
    // gift panel was what held it back.
    menu->_on_event_button_pressed(); // blocked by the gift panel
    EXPECT_FALSE(duanwu->is_visible());
    menu->_on_button_pressed(menu->settings_button);
    EXPECT_FALSE(menu->get_settings_panel()->is_visible());
    menu->_on_button_pressed(menu->start_button);
    EXPECT_EQ(tree->get_current_scene(), menu);
    gift->close();
    EXPECT_FALSE(menu->_is_blocking_panel_open());
    menu->_on_event_button_pressed();
    EXPECT_TRUE(duanwu->is_visible());
}

// On a phone the gift panel's frame rises so the code box stays 8 units above the on-screen keyboard, and
// goes back down once the keyboard is gone and the box has lost the focus.
TEST_F(MainMenuTest, TheGiftPanelKeepsItsCodeBoxAboveTheOnScreenKeyboard) {
    // On Android the gift entry also needs the store plugin and level 3, so all three are set up
    // before the menu is entered.
    OS::set_name_override("Android");
    install_fake_store().set_plugin_present(true);
    write_save({{K::VERSION, 1}, {K::PLAYER_LEVEL, 3}});
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    GiftRedeemPanel* gift = menu->get_gift_panel();
    menu->_on_gift_button_pressed();
    ASSERT_TRUE(gift->is_visible());
    tree->step(2);
    // Where the box ends with no keyboard, kept to check at the end that the frame comes back to
    // the same place.
    const float rest_bottom = gift->code_input->get_global_rect().end().y;
    const float screen = gift->get_size().y;
    // A keyboard covering the lower 80 % of the view (over the code box), reported in window pixels.
    const float keyboard_units = screen * 0.8f;
    // Makes sure the keyboard really reaches the box, as otherwise the frame would have no reason
    // to move. With a view 720 units high the keyboard takes 576, and the box has to end above 720
    // - 576 - 8 = 136.
    ASSERT_GT(rest_bottom, screen - keyboard_units - GiftRedeemPanel::KEYBOARD_CLEARANCE);
    // Input takes the height in window pixels while the panel is laid out in view units, hence the
    // stretch scale. Rounding to whole pixels is one reason why the position below is compared
    // with a tolerance.
    Input::get_singleton().set_virtual_keyboard_height(
        int(std::lround(keyboard_units * Viewport::main().get_stretch_scale())));
    gift->code_input->grab_focus();
    tree->step(3);
    // A negative offset means the frame has moved up.
    EXPECT_LT(gift->get_panel_keyboard_offset(), 0.0f);
    EXPECT_NEAR(gift->code_input->get_global_rect().end().y,
                screen - keyboard_units - GiftRedeemPanel::KEYBOARD_CLEARANCE, 1.5f);
    Input::get_singleton().set_virtual_keyboard_height(0);
    gift->code_input->release_focus();
    tree->step(3);
    EXPECT_FLOAT_EQ(gift->get_panel_keyboard_offset(), 0.0f);
    EXPECT_NEAR(gift->code_input->get_global_rect().end().y, rest_bottom, 0.5f);
    // A desktop never moves it.
    OS::set_name_override("Linux");
    Input::get_singleton().set_virtual_keyboard_height(500);
    tree->step(2);
    EXPECT_FLOAT_EQ(gift->get_panel_keyboard_offset(), 0.0f);
    // The Input singleton outlives this test, so the height goes back to 0 for the tests that
    // follow.
    Input::get_singleton().set_virtual_keyboard_height(0);
}

TEST_F(MainMenuTest, TheGiftEntryFollowsTheLevelAndTheSystem) {
    struct Case {
        const char* os;
        int64_t level;
        bool plugin;
        bool shown;
    };
    // The first two rows mark the limit on a desktop: level 2 hides the entry and level 3 shows it
    // without any plugin. Android needs the plugin as well, and on iOS neither level 9 nor the
    // plugin brings the entry up.
    const Case cases[] = {{"Linux", 2, false, false},
                          {"Linux", 3, false, true},
                          {"Android", 3, true, true},
                          {"Android", 3, false, false},
                          {"iOS", 9, true, false}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // Set after SetUp and before enter_menu: the rebuild starts a new world for each case, and
        // the menu has to find the system, the store and the level when it is entered.
        OS::set_name_override(c.os);
        install_fake_store().set_plugin_present(c.plugin);
        write_save({{K::VERSION, 1}, {K::PLAYER_LEVEL, c.level}});
        MainMenu* menu = enter_menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->gift_button->is_visible(), c.shown) << c.os << " level " << c.level;
        EXPECT_EQ(menu->player_level_label->get_text(), "Lv:" + std::to_string(c.level));
    }
}

TEST_F(MainMenuTest, StoreEntriesShowOnlyOnPhonesThatUseTheStore) {
    struct Case {
        const char* os;
        bool store_entries;
        bool quit;
    };
    // The two columns are independent: Android shows both the store entries and quit, the desktops
    // only quit, and iOS neither.
    for (const Case& c : {Case{"Linux", false, true}, Case{"Windows", false, true}, Case{"Android", true, true},
                          Case{"iOS", false, false}}) {
        TearDown();
        SetUp();
        OS::set_name_override(c.os);
        install_fake_store();
        MainMenu* menu = enter_menu();
        ASSERT_NE(menu, nullptr);
        tree->step(1);
        for (Button* b : {menu->upload_button, menu->download_button, menu->ranking_button, menu->coin_ranking_button})
            EXPECT_EQ(b->is_visible(), c.store_entries) << c.os << " " << b->get_name();
        EXPECT_EQ(menu->quit_button->is_visible(), c.quit) << c.os;
    }
}

// On the phone's layout with no store to answer, the ranking asked for by a click says so in a toast that
// lies clear of the carousel's title (the level the ranking is about) and of the bar of buttons it came from.
TEST_F(MainMenuTest, TheRankingAnswerLiesClearOfTheCarouselTitleAndTheTopBar) {
    OS::set_name_override("Android");
    // No fake store is installed here, so the ranking press cannot open a board and has to answer
    // with the login toast.
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    tree->step(2);
    ASSERT_TRUE(menu->ranking_button->is_visible_in_tree());
    click(menu->ranking_button);
    tree->step(3);
    // Exactly one toast, so the rectangle measured below belongs to the answer to this press.
    ASSERT_EQ(hub()->get_active_toasts().size(), 1u) << "the ranking press said nothing";
    PanelContainer* toast = hub()->get_active_toasts().front();
    EXPECT_EQ(GameNotificationHub::get_toast_text(toast), LocaleManager::tr(LeaderboardCatalog::MSG_LOGIN_FIRST));
    const Rect2 shown = toast->get_global_rect();
    auto* list = dynamic_cast<Control*>(hub()->get_node_or_null("ToastList"));
    ASSERT_NE(list, nullptr);
    // A toast that is still transparent also has a rectangle, so without this check the overlap
    // test could pass for something nobody can see.
    EXPECT_GT(list->get_modulate().a, 0.99f) << "the toast is not drawn";
    for (Control* c : std::vector<Control*>{menu->carousel_title, menu->ranking_button, menu->intro_button}) {
        // Skips what this layout does not show. The ranking button was found visible above, so the
        // loop compares the toast with at least that one.
        if (c == nullptr || !c->is_visible_in_tree()) continue;
        EXPECT_FALSE(shown.intersects(c->get_global_rect()))
            << "the toast at " << shown.position.x << "," << shown.position.y << " covers " << c->get_name();
    }
}

TEST_F(MainMenuTest, LeaderboardScoresGoToTheStoreOnAndroidOnly) {
    install_fake_store();
    write_save({{K::VERSION, 1}, {K::COINS, 4321}});
    enter_menu();
    tree->step(1);
    // The fake store is installed on the desktop too, so the 0 means that the menu did not send
    // the scores, not that there was nowhere to send them.
    EXPECT_EQ(fake_store->count_calls("submit_leaderboard_score"), 0); // desktop

    // The scores go out on entering the menu, so the Android half needs a new world with its own
    // save and store.
    TearDown();
    SetUp();
    OS::set_name_override("Android");
    install_fake_store();
    write_save({{K::VERSION, 1}, {K::COINS, 4321}});
    MainMenu* menu = enter_menu();
    tree->step(1);
    // Survival day, dungeon depth, coins; no fish recorded, so no fish score.
    EXPECT_EQ(fake_store->count_calls("submit_leaderboard_score"), 3);
    menu->_on_coin_ranking_button_pressed();
    EXPECT_EQ(fake_store->count_calls("open_leaderboard"), 1);
    menu->_on_button_pressed(menu->settings_button);
    menu->_on_coin_ranking_button_pressed(); // a blocking panel is open
    // The count stays at 1: the settings panel opened in between blocks the second press before it
    // reaches the store.
    EXPECT_EQ(fake_store->count_calls("open_leaderboard"), 1);
}

TEST_F(MainMenuTest, QuitSavesEvenWithAPanelOpen) {
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    stand_in_panel(menu, Panel::FORGE)->show();
    // Changes the coins in memory only after the menu is up, so the saved value has to come from
    // the running game.
    manager()->add_coins(45);
    // With the file gone, coins found in it after the press must have been written by quitting.
    // The second half of the condition accepts a world in which no save had been written yet.
    ASSERT_TRUE(FileAccess::remove(K::SAVE_PATH) || !FileAccess::exists(K::SAVE_PATH));
    menu->_on_button_pressed(menu->quit_button);
    EXPECT_TRUE(tree->is_quit_requested());
    EXPECT_EQ(JsonUtil::get_int(read_save(), K::COINS, -1), manager()->coins);
}

TEST_F(MainMenuTest, TheBackupIsMadeOnTheFirstEntryAndRefreshedOnlyForANewerSave) {
    write_save({{K::VERSION, 1}, {K::COINS, 10}});
    enter_menu();
    tree->step(1);
    ASSERT_TRUE(store()->backup_exists());
    // An older save leaves the backup as it is.
    std::filesystem::last_write_time(user->real("player_inventory_save.json"),
                                     std::filesystem::last_write_time(user->real("player_inventory_save_backup.json")) -
                                         std::chrono::seconds(5));
    std::string before;
    FileAccess::read_text(K::BACKUP_SAVE_PATH, before);
    write_save({{K::VERSION, 1}, {K::COINS, 99}});
    // Writing the save has just given it a new time, so it is set back to five seconds before the
    // backup's. The coins differ, 99 against 10, so a wrongly made refresh would show in the text.
    std::filesystem::last_write_time(user->real("player_inventory_save.json"),
                                     std::filesystem::last_write_time(user->real("player_inventory_save_backup.json")) -
                                         std::chrono::seconds(5));
    change_to(MainMenu::SCENE_PATH);
    tree->step(1);
    store()->wait_for_pending_writes(); // the refresh runs on the store's writer thread
    std::string after;
    FileAccess::read_text(K::BACKUP_SAVE_PATH, after);
    EXPECT_EQ(after, before);
    // A newer save refreshes it.
    std::filesystem::last_write_time(user->real("player_inventory_save.json"),
                                     std::filesystem::last_write_time(user->real("player_inventory_save_backup.json")) +
                                         std::chrono::seconds(5));
    change_to(MainMenu::SCENE_PATH);
    tree->step(1);
    store()->wait_for_pending_writes();
    FileAccess::read_text(K::BACKUP_SAVE_PATH, after);
    EXPECT_NE(after, before);
}

// Starts each test with an unreadable save beside a good backup holding 5555 coins. The copy is
// made before the save is overwritten, and both are in place before the menu is entered. offer()
// passes a null menu on as a null dialog, so one assert covers both.
class DamagedSave : public MainMenuTest {
protected:
    void SetUp() override {
        MainMenuTest::SetUp();
        write_save({{K::VERSION, 1}, {K::COINS, 5555}});
        ASSERT_TRUE(FileAccess::copy(K::SAVE_PATH, K::BACKUP_SAVE_PATH));
        ASSERT_TRUE(FileAccess::write_text(K::SAVE_PATH, "{ this is not a save"));
    }
    PanelConfirmDialog* offer(MainMenu* menu) { return menu ? menu->get_backup_dialog() : nullptr; }
};

TEST_F(DamagedSave, TheOfferShowsOnEntryOnceAndNoBackupIsMadeMeanwhile) {
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    tree->step(1);
    ASSERT_NE(offer(menu), nullptr);
    EXPECT_TRUE(offer(menu)->is_visible());
    // A backup made by mistake would be written on the store's writer thread, so its queue has to
    // be empty before the file is read. Finding 5555 shows that the damaged text did not replace
    // the good copy.
    store()->wait_for_pending_writes();
    std::string backup;
    FileAccess::read_text(K::BACKUP_SAVE_PATH, backup);
    EXPECT_NE(backup.find("5555"), std::string::npos);
    // The signal again while it is shown stacks nothing.
    store()->backup_restore_available.emit();
    // A std::function, because the walk calls itself through the captured reference. It counts
    // from the root, so a second dialog is found wherever it was attached.
    std::function<int(Node*)> count = [&](Node* n) {
        int found = n->get_name() == "BackupConfirmDialog" ? 1 : 0;
        for (Node* child : n->get_children()) found += count(child);
        return found;
    };
    EXPECT_EQ(count(tree->get_root()), 1);
}

TEST_F(DamagedSave, ConfirmingRestoresTheBackupIntoTheMenu) {
    MainMenu* menu = enter_menu();
    ASSERT_NE(offer(menu), nullptr);
    // Emitting the signal stands for pressing confirm. The restore is complete when emit returns,
    // as the checks follow without a frame in between.
    offer(menu)->confirmed.emit();
    EXPECT_FALSE(store()->is_corruption_fallback());
    EXPECT_EQ(manager()->coins, 5555);
    EXPECT_TRUE(toasted(MainMenu::MSG_BACKUP_RESTORED));
}

TEST_F(DamagedSave, CancellingStartsWithAnEmptyProfileThatCanBeSaved) {
    MainMenu* menu = enter_menu();
    ASSERT_NE(offer(menu), nullptr);
    offer(menu)->cancelled.emit();
    EXPECT_FALSE(store()->is_corruption_fallback());
    EXPECT_TRUE(toasted(MainMenu::MSG_BACKUP_DECLINED));
    // Declining also ends the fallback state. The full save has to work afterwards, because every
    // island start saves the profile first and is cancelled when that fails.
    EXPECT_TRUE(manager()->save_complete_profile_before_scene_change());
}

// The real road: the island start reaches the game scene behind the loading screen.
TEST_F(MainMenuTest, TheIslandStartReachesTheGameScene) {
    // Where the game scene is not registered the test is reported as skipped, not failed.
    if (!SceneRegistry::has(MainMenu::GAME_SCENE)) GTEST_SKIP() << "the game scene is not built";
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    menu->_on_button_pressed(menu->start_button);
    tree->advance(LoadingScreen::FADE_IN_SEC + 0.2);
    tree->step(3);
    Node* scene = tree->get_current_scene();
    ASSERT_NE(scene, nullptr);
    // First rules out that the menu is still standing, as it would be after a refused start, then
    // checks that the scene reached is the one the menu names.
    EXPECT_EQ(dynamic_cast<MainMenu*>(scene), nullptr);
    EXPECT_EQ(scene->get_scene_file_path(), MainMenu::GAME_SCENE);
    EXPECT_FALSE(manager()->is_main_menu_context);
}

// The menu's entries never lie over one another, in Chinese or English, on the desktop or the phone's
// layout, at the window sizes the settings offer: a press lands on the entry under the pointer.
TEST_F(MainMenuTest, NoTwoEntriesOverlapInEitherLanguageAtAnyWindowSize) {
    struct Case {
        const char* os;
        Vector2i window;
    };
    for (const Case& c : {Case{"Linux", {1280, 720}}, Case{"Linux", {800, 600}}, Case{"Linux", {1500, 900}},
                          Case{"Linux", {3840, 2160}}, Case{"Android", {1200, 720}}}) {
        OS::set_name_override(c.os);
        // The size is set before the menu is entered, so the menu is laid out for it from the
        // start. The cases share one world and enter the menu anew each time.
        Viewport::main().set_window_size(c.window);
        MainMenu* menu = enter_menu();
        ASSERT_NE(menu, nullptr);
        for (const char* locale : {"zh_CN", "en"}) {
            autoload<LocaleManager>()->set_locale(locale);
            tree->step(3);
            std::vector<Button*> shown;
            // Collects buttons at any depth below the menu. is_visible_in_tree leaves out those
            // inside closed panels, which may lie over the entries without being seen.
            std::function<void(Node*)> walk = [&](Node* n) {
                if (auto* b = dynamic_cast<Button*>(n); b != nullptr && b->is_visible_in_tree()) shown.push_back(b);
                for (int i = 0; i < n->get_child_count(); ++i) walk(n->get_child(i));
            };
            walk(menu);
            // Guards against a walk that finds next to nothing, in which case the pair check below
            // would pass without comparing anything.
            ASSERT_GT(shown.size(), 10u);
            for (size_t i = 0; i < shown.size(); ++i)
                for (size_t j = i + 1; j < shown.size(); ++j) {
                    // Shrinks both rectangles by half a unit on each side, so edges that touch or
                    // overlap through rounding do not count. A button ending at x = 200 and one
                    // starting at 199.5 become 199.5 and 200, which no longer meet.
                    const Rect2 a = shown[i]->get_global_rect().grow(-0.5f);
                    const Rect2 b = shown[j]->get_global_rect().grow(-0.5f);
                    EXPECT_FALSE(a.intersects(b))
                        << c.os << " " << c.window.x << "x" << c.window.y << " " << locale << ": \""
                        << shown[i]->get_text() << "\" (" << shown[i]->get_name() << ") lies over \""
                        << shown[j]->get_text() << "\" (" << shown[j]->get_name() << ")";
                }
        }
        // The services live on into the next case, so the language is put back before the next
        // menu is entered.
        autoload<LocaleManager>()->set_locale("zh_CN");
        tree->step(1);
    }
    // The main viewport outlives this test, so it is left at 1500 by 900 instead of the last
    // case's size.
    Viewport::main().set_window_size({1500, 900});
}
