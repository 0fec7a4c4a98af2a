// A quest in English, by input events: the language switched to English in the main menu's settings, the
// home island by "我的小岛", the blacksmith walked up to and talked to with E. His bubble heads the offer,
// the acceptance and the progress of his first quest with the quest's English title in square brackets,
// and none of the three holds a Chinese character or a Chinese punctuation mark. With QUELMOR_SHOT_DIR set
// the frame of the offer is saved there, to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "english_text.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/npc/blacksmith.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"

namespace {

constexpr const char* QUEST_ID = "blacksmith_starter";

} // namespace

TEST(EnglishQuestTitlePlaythrough, TheBlacksmithsQuestTitleWearsSquareBrackets) {
    island_script::write_sword_only_profile();
    GameDriver d;
    ASSERT_TRUE(d.boot().empty());
    ASSERT_TRUE(menu_script::enter_main_menu(d));
    MainMenu* menu = d.find_node<MainMenu>();
    ASSERT_NE(menu, nullptr);
    d.click(menu->settings_button);
    d.frames(10);
    auto* settings = d.find_node<SettingsPanel>();
    ASSERT_TRUE(settings != nullptr && settings->is_visible_in_tree()) << "the settings button opened nothing";
    menu_script::choose_language(d, settings, "en");
    auto* locale = d.find_node<LocaleManager>();
    ASSERT_TRUE(locale != nullptr && locale->get_current_locale() == "en");
    d.tap_key(Key::ESCAPE);
    d.frames(10);

    ASSERT_TRUE(island_script::go_home(d));
    BlacksmithNpc* smith = island_script::walk_up_to_the_blacksmith(d);
    ASSERT_NE(smith, nullptr);

    QuestDefinitionRef quest = autoload<QuestManager>()->get_definition(QUEST_ID);
    ASSERT_NE(quest, nullptr);
    const std::string english_title = locale->translate(quest->title);
    ASSERT_NE(english_title, quest->title) << "the quest's title has no English row";
    // Appended piece by piece: the optimiser misreads a '"[" + text + "]"' chain as an overlapping copy.
    std::string head = "[";
    head.append(english_title).append("]");
    ChatBubble* bubble = smith->get_chat_bubble();
    ASSERT_NE(bubble, nullptr);
    auto expect_english_head = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(bubble->is_panel_showing()) << "no speech shows";
        const std::string line = bubble->text_label->get_text();
        EXPECT_EQ(line.rfind(head + "\n", 0), 0u) << line;
        EXPECT_EQ(english_text::chinese_in(line), "") << line;
        EXPECT_EQ(english_text::chinese_in(bubble->name_label->get_text()), "") << bubble->name_label->get_text();
    };

    d.tap_key(Key::E);
    d.frames(10);
    expect_english_head("the offer");
    d.save_shot("english_quest_offer");
    ASSERT_TRUE(bubble->accept_quest_button->is_visible_in_tree());
    d.click(bubble->accept_quest_button);
    d.frames(10);
    ASSERT_EQ(autoload<QuestManager>()->get_quest_state(QUEST_ID), QuestManager::QuestState::ACTIVE);
    expect_english_head("the acceptance");
    d.tap_key(Key::E);
    d.frames(10);
    expect_english_head("the progress");
}
