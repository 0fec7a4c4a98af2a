// Escape with a character's speech open closes the speech, by input events: the home island by "我的小岛", the
// blacksmith walked up to and talked to with E. Escape then takes his bubble back to its "[E] 交谈" prompt and
// opens no pause menu; the game runs on. Only the next Escape, with no speech showing, opens the pause menu;
// after it, E brings his offer back. With QUELMOR_SHOT_DIR set the frame after the first Escape is saved there.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/npc/blacksmith.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"
#include "src/scenes/ui/pause_menu/pause_menu.hpp"

TEST(SpeechEscapePlaythrough, EscapeClosesTheSpeechBeforeItOpensThePauseMenu) {
    island_script::write_sword_only_profile();
    GameDriver d;
    ASSERT_TRUE(d.boot().empty());
    ASSERT_TRUE(menu_script::enter_main_menu(d));
    ASSERT_TRUE(island_script::go_home(d));
    BlacksmithNpc* smith = island_script::walk_up_to_the_blacksmith(d);
    ASSERT_NE(smith, nullptr);
    Game* game = d.find_node<Game>();
    ASSERT_NE(game, nullptr);
    ChatBubble* bubble = smith->get_chat_bubble();
    ASSERT_NE(bubble, nullptr);
    auto pause_shown = [&] { return game->pause_menu != nullptr && game->pause_menu->is_visible_in_tree(); };

    d.tap_key(Key::E);
    d.frames(10);
    ASSERT_TRUE(bubble->is_panel_showing()) << "E by the blacksmith showed no speech";
    ASSERT_TRUE(bubble->accept_quest_button->is_visible_in_tree()) << "he offers no quest";

    d.tap_key(Key::ESCAPE);
    d.frames(10);
    EXPECT_FALSE(bubble->is_panel_showing()) << "Escape left his speech open";
    EXPECT_FALSE(bubble->accept_quest_button->is_visible_in_tree()) << "the offer's button stays after Escape";
    EXPECT_TRUE(bubble->is_prompt_showing()) << "his bubble did not go back to its prompt";
    EXPECT_EQ(bubble->prompt_label->get_text(), LocaleManager::tr(ChatBubble::PROMPT_TEXT_DESKTOP));
    EXPECT_FALSE(pause_shown()) << "Escape opened the pause menu over his speech";
    EXPECT_FALSE(d.tree().is_paused()) << "the game stopped";
    d.save_shot("speech_closed_by_escape");

    d.tap_key(Key::ESCAPE);
    d.frames(10);
    EXPECT_TRUE(pause_shown()) << "Escape with no speech open opened no pause menu";
    d.tap_key(Key::ESCAPE);
    d.frames(10);
    ASSERT_FALSE(pause_shown()) << "Escape did not close the pause menu";

    d.tap_key(Key::E);
    d.frames(10);
    EXPECT_TRUE(bubble->is_panel_showing()) << "E after Escape showed no speech";
    EXPECT_TRUE(bubble->accept_quest_button->is_visible_in_tree()) << "the offer did not come back";
}
