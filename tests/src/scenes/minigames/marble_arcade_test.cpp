// The marble arcade over the real player manager's wallet: the weighted multiplier and the lit slots, the
// planned and the paid bet, wins credited when the badge lands (and on leaving while it flies), losses and
// game over, stalls with their free relaunch, a round played by input through the physics, and portrait.
#include <gtest/gtest.h>

#include "engine/core/os.hpp"

#include "engine/core/rng.hpp"
#include "engine/input/input_events.hpp"
#include "engine/main/display_screen.hpp"
#include "engine/main/display_settings.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/scenes/minigames/marble_arcade/marble.hpp"
#include "src/scenes/minigames/marble_arcade/marble_arcade.hpp"
#include "src/scenes/minigames/marble_arcade/marble_slot.hpp"
#include "src/scenes/ui/main_menu/menu_test_support.hpp"
#include "src/scripts/portrait_screen.hpp"

using namespace menu_test;
using State = MarbleArcade::GameState;

namespace {
class MarbleArcadeTest : public MenuWorld {
protected:
    RandomNumberGenerator rng{42};
    void SetUp() override {
        MenuWorld::SetUp();
        RandomNumberGenerator::set_global(&rng);
        PortraitScreen::reset();
        Viewport::main().reset();
        DisplaySettings::reset();
    }
    void TearDown() override {
        MenuWorld::TearDown();
        RandomNumberGenerator::set_global(nullptr);
        PortraitScreen::reset();
        Viewport::main().reset();
        DisplaySettings::reset();
        DisplayScreen::reset();
    }
    MarbleArcade* open(int64_t coins) {
        write_save(Json{{"coins", coins}});
        start_services();
        return dynamic_cast<MarbleArcade*>(change_to(MarbleArcade::SCENE_PATH));
    }
    int64_t coins() const { return manager()->get_coins(); }
    // Puts the marble at rest in slot `index` (or between the slots, at the gutter, for -1).
    void rest_in(MarbleArcade* arcade, int index) {
        arcade->press_launch();
        arcade->release_launch();
        ASSERT_EQ(arcade->get_state(), State::BALL_IN_PLAY);
        Marble* marble = arcade->get_marble();
        ASSERT_NE(marble, nullptr);
        marble->set_freeze_enabled(true);
        marble->set_global_position(index < 0 ? Vector2(252, 300)
                                              : arcade->get_slots()[size_t(index)]->get_global_position());
        arcade->on_marble_rested();
    }
    int lit_slot(MarbleArcade* arcade, bool lit) {
        for (MarbleSlot* slot : arcade->get_slots())
            if (slot->is_lit() == lit) return slot->slot_index;
        return -1;
    }
};
} // namespace

TEST(MarbleArcadeRules, WeightedMultipliersAndLitSlots) {
    for (auto [r, m] : {std::pair<int64_t, int64_t>{1, 2},
                        {45, 2},
                        {46, 4},
                        {73, 4},
                        {74, 6},
                        {88, 6},
                        {89, 8},
                        {96, 8},
                        {97, 10},
                        {100, 10}})
        EXPECT_EQ(MarbleArcade::multiplier_for_roll(r), m) << r;
    EXPECT_EQ(MarbleArcade::lit_slot_count(2, 3), 3);
    EXPECT_EQ(MarbleArcade::lit_slot_count(2, 6), 5);
    EXPECT_EQ(MarbleArcade::lit_slot_count(10, 6), 1);
    EXPECT_EQ(MarbleArcade::lit_slot_count(7, 6), 1);
    EXPECT_EQ(MarbleArcade::lit_slot_count(2, 0), 0);
}

TEST_F(MarbleArcadeTest, ThePlannedBetIsBoundByTheWalletAndThePaidOneMovesCoinsAtOnce) {
    MarbleArcade* a = open(12);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->get_state(), State::IDLE);
    EXPECT_EQ(a->message_label->get_text(), "投币至少 5 金币后点击开始");
    EXPECT_EQ(a->multiplier_label->get_text(), "x-");
    EXPECT_TRUE(a->start_button->is_disabled());
    EXPECT_TRUE(a->step_bet(true));
    EXPECT_TRUE(a->step_bet(true));
    EXPECT_EQ(a->get_bet(), 10);
    EXPECT_TRUE(a->insert_button->is_disabled()); // 15 would pass the 12 coins held
    EXPECT_EQ(coins(), 12);
    a->start_round();
    EXPECT_EQ(a->get_state(), State::READY);
    EXPECT_EQ(coins(), 2);
    EXPECT_EQ(a->get_win_slots().size(), size_t(MarbleArcade::lit_slot_count(a->get_multiplier(), 6)));
    // A paid bet: down gives 5 back at once, up takes them again.
    EXPECT_TRUE(a->step_bet(false));
    EXPECT_EQ(coins(), 7);
    EXPECT_EQ(a->bet_label->get_text(), "05");
    EXPECT_EQ(a->estimated_label->get_text(),
              (a->get_multiplier() * 5 < 10 ? "000" : "00") + std::to_string(a->get_multiplier() * 5));
    EXPECT_TRUE(a->step_bet(true));
    EXPECT_EQ(coins(), 2);
}

TEST_F(MarbleArcadeTest, AWinIsCreditedWhenTheBadgeLandsAndALossThatLeavesTooLittleEndsTheGame) {
    MarbleArcade* a = open(40);
    while (a->get_bet() < 20) a->step_bet(true);
    a->start_round();
    const int64_t m = a->get_multiplier();
    rest_in(a, lit_slot(a, true));
    EXPECT_EQ(a->get_state(), State::BALL_IN_PLAY);
    EXPECT_EQ(a->message_label->get_text(),
              "中奖！+" + std::to_string(20 * m) + " 金币（20 x " + std::to_string(m) + "）");
    EXPECT_EQ(coins(), 20); // not yet: the badge is flying
    tree->advance(1.0);
    EXPECT_EQ(coins(), 20 + 20 * m);
    EXPECT_EQ(a->get_state(), State::ROUND_END);
    EXPECT_EQ(a->actual_label->get_text(), std::to_string(20 * m).insert(0, 4 - std::to_string(20 * m).size(), '0'));

    // Lose everything but 3 coins.
    const int64_t wallet = coins();
    while (a->get_bet() < wallet - 3 && a->step_bet(true)) {}
    const int64_t bet = a->get_bet();
    a->start_round();
    ASSERT_NE(lit_slot(a, false), -1);
    rest_in(a, lit_slot(a, false));
    EXPECT_EQ(coins(), wallet - bet);
    ASSERT_LT(wallet - bet, 5);
    EXPECT_EQ(a->get_state(), State::GAME_OVER);
    EXPECT_EQ(a->message_label->get_text(), "金币不足，点击返回继续游戏");
    EXPECT_TRUE(a->start_button->is_disabled());
    EXPECT_FALSE(a->back_button->is_disabled());
}

TEST_F(MarbleArcadeTest, LeavingWhileTheBadgeFliesStillCreditsTheWin) {
    MarbleArcade* a = open(40);
    while (a->get_bet() < 10) a->step_bet(true);
    a->start_round();
    const int64_t m = a->get_multiplier();
    rest_in(a, lit_slot(a, true));
    ASSERT_TRUE(a->is_payout_pending());
    a->go_back();
    tree->step(2);
    EXPECT_EQ(manager()->get_coins(), 30 + 10 * m);
    EXPECT_FALSE(PortraitScreen::is_active());
    EXPECT_EQ(read_save()["coins"], 30 + 10 * m); // the way back saved the credited wallet
}

// Escape and the phone's back key leave for the main menu as the back button does: Escape with a round
// ready to launch (its bet spent), the back key on a fresh visit.
TEST_F(MarbleArcadeTest, EscapeAndTheBackKeyLeaveForTheMainMenu) {
    MarbleArcade* a = open(40);
    while (a->get_bet() < 10) a->step_bet(true);
    a->start_round();
    ASSERT_EQ(a->get_state(), State::READY);
    for (Key key : {Key::ESCAPE, Key::BACK}) {
        SCOPED_TRACE(int(key));
        if (a == nullptr) a = dynamic_cast<MarbleArcade*>(change_to(MarbleArcade::SCENE_PATH));
        ASSERT_NE(a, nullptr);
        InputEventKey down(key, true);
        tree->push_input(down);
        InputEventKey up(key, false);
        tree->push_input(up);
        tree->step(3);
        EXPECT_EQ(dynamic_cast<MarbleArcade*>(tree->get_current_scene()), nullptr) << "the key left the arcade open";
        EXPECT_FALSE(PortraitScreen::is_active());
        EXPECT_EQ(read_save()["coins"], 30); // the way back saved the wallet, the spent bet gone from it
        a = nullptr;
    }
}

TEST_F(MarbleArcadeTest, AStallGivesAFreeRelaunchWithTheSameLights) {
    MarbleArcade* a = open(20);
    a->step_bet(true);
    a->start_round();
    const std::vector<int> lit = a->get_win_slots();
    rest_in(a, -1);
    EXPECT_EQ(a->get_state(), State::STALLED);
    EXPECT_EQ(a->message_label->get_text(), "弹珠未进槽，长按发射键重新发射");
    ASSERT_NE(a->get_marble(), nullptr);
    EXPECT_EQ(a->get_marble()->get_position(), a->launch_point->get_position());
    EXPECT_TRUE(a->insert_button->is_disabled());
    a->press_launch();
    EXPECT_FALSE(a->step_bet(true)); // the relaunch's bet stands
    a->release_launch();
    EXPECT_EQ(coins(), 15);
    EXPECT_EQ(a->get_win_slots(), lit);
    // A marble still moving after 14 s counts as stalled too.
    tree->advance(MarbleArcade::BALL_MAX_PLAY_SEC + 0.5);
    EXPECT_TRUE(a->get_state() == State::STALLED || a->get_state() == State::ROUND_END ||
                a->get_state() == State::GAME_OVER);
}

TEST_F(MarbleArcadeTest, ARoundPlayedByInputThroughThePhysicsEnds) {
    MarbleArcade* a = open(50);
    click(a->insert_button);
    tree->step(1);
    EXPECT_EQ(a->get_bet(), 5);
    click(a->start_button);
    tree->step(1);
    ASSERT_EQ(a->get_state(), State::READY);
    // Hold the launch control for a full charge, then let go.
    const Rect2 r = a->launch_button->get_global_rect();
    const Vector2 at = r.position + r.size * 0.5f;
    InputEventMouseButton down(MouseButton::LEFT, true, at);
    tree->push_input(down);
    tree->advance(2.0);
    EXPECT_EQ(a->get_state(), State::CHARGING);
    InputEventMouseButton up(MouseButton::LEFT, false, at);
    tree->push_input(up);
    tree->step(1);
    EXPECT_EQ(a->get_state(), State::BALL_IN_PLAY);
    // Up the gutter, out under the roof, down through the pegs: within the time limit it rests somewhere.
    float highest = 1e9f;
    for (int i = 0; i < 200 && a->get_state() == State::BALL_IN_PLAY; ++i) {
        tree->advance(0.1);
        if (Marble* m = a->get_marble()) highest = std::min(highest, m->get_global_position().y);
    }
    EXPECT_LT(highest, 150.0f); // it reached the roof
    // It settled in a slot: the round is over, won or lost.
    EXPECT_TRUE(a->get_state() == State::ROUND_END || a->get_state() == State::GAME_OVER) << int(a->get_state());
}

TEST_F(MarbleArcadeTest, PortraitSwitchesTheWindowAndTheViewAndGivesTheSafeInset) {
    OS::set_name_override("Android");
    DisplaySettings::set_window_size({960, 540});
    PortraitScreen::enter_portrait();
    EXPECT_EQ(DisplaySettings::get_window_size(), Vector2i(540, 1040));
    EXPECT_EQ(Viewport::main().get_size_i(), Vector2i(270, 520));
    PortraitScreen::enter_portrait(); // already active: nothing saved again
    DisplayScreen::set_overrides(Vector2i(1080, 2400), Rect2i(0, 120, 1080, 2200));
    EXPECT_FLOAT_EQ(PortraitScreen::get_viewport_safe_inset_top(), 26.0f);
    PortraitScreen::exit_portrait();
    EXPECT_EQ(DisplaySettings::get_window_size(), Vector2i(960, 540));
    EXPECT_EQ(Viewport::main().get_size_i(), Vector2i(480, 270));
    EXPECT_FLOAT_EQ(PortraitScreen::get_viewport_safe_inset_top(), 0.0f);
    OS::set_name_override("");
}

// On a desktop the landscape window stays: the portrait view is drawn in its middle at the window's
// height (the window-to-view mapping puts the view's edges inside the window, centred), and leaving
// brings the landscape view back in the same window.
TEST_F(MarbleArcadeTest, OnTheDesktopThePortraitViewIsCentredInTheLandscapeWindow) {
    OS::set_name_override("Linux");
    for (Vector2i window : {Vector2i(1280, 720), Vector2i(1500, 900), Vector2i(1920, 1080)}) {
        DisplaySettings::set_window_size(window);
        Viewport::main().set_window_size(window);
        PortraitScreen::enter_portrait();
        EXPECT_EQ(DisplaySettings::get_window_size(), window) << "the desktop window was resized";
        EXPECT_EQ(Viewport::main().get_size_i(), Vector2i(270, 520));
        const Vector2 top_left = Viewport::main().view_to_window({0, 0});
        const Vector2 bottom_right = Viewport::main().view_to_window({270, 520});
        EXPECT_NEAR(top_left.y, 0.0f, 1.0f) << "the view does not fill the window's height";
        EXPECT_NEAR(bottom_right.y, float(window.y), 1.0f);
        EXPECT_NEAR(top_left.x, float(window.x) - bottom_right.x, 2.0f) << "the view is not centred";
        PortraitScreen::exit_portrait();
        EXPECT_EQ(DisplaySettings::get_window_size(), window);
        EXPECT_EQ(Viewport::main().get_size_i(), Vector2i(480, 270));
    }
    OS::set_name_override("");
}
