// English texts use English punctuation. The game's one font draws the Chinese marks (【】「」，、：。（）
// and the curly quotes and the ellipsis, which it shares with Chinese) a full character wide, so an
// English text holding one shows a gap or a wide glyph in the middle of a Latin line. The table's English
// column is walked row by row, and the texts the game composes round English pieces are looked at in
// English.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/ui/ad_thank_you_panel/ad_thank_you_content.hpp"
#include "src/scenes/ui/butchery_panel/butchery_queue_cells.hpp"
#include "src/scenes/ui/equipment_compendium/equipment_compendium.hpp"
#include "src/scenes/ui/pet_workshop/pet_workshop.hpp"

namespace {

// The code point of the UTF-8 sequence at `i`, and its length in `len`.
char32_t code_point_at(std::string_view s, size_t i, size_t& len) {
    const auto b = static_cast<unsigned char>(s[i]);
    len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (i + len > s.size()) {
        len = 1;
        return b;
    }
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return c;
}

bool is_full_width_mark(char32_t c) {
    return (c >= 0x3000 && c <= 0x303F)    // 、。「」『』【】〔〕 and the ideographic space
           || (c >= 0xFF00 && c <= 0xFFEF) // ，：；！？（）and the other full-width forms
           || (c >= 0xFE30 && c <= 0xFE4F) // vertical and small forms
           || c == 0x2018 || c == 0x2019 || c == 0x201C || c == 0x201D // curly quotes
           || c == 0x2026 || c == 0x22EF;                              // ellipses
}

// At most `bytes` of the start of `text`, not cutting a character in two.
std::string_view head(std::string_view text, size_t bytes) {
    if (text.size() <= bytes) return text;
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
    return text.substr(0, bytes);
}

// The full-width marks of `text`, as they stand, or "" when it has none.
std::string full_width_marks(std::string_view text) {
    std::string out;
    for (size_t i = 0, len = 0; i < text.size(); i += len)
        if (is_full_width_mark(code_point_at(text, i, len))) out.append(text.substr(i, len));
    return out;
}

class EnglishPunctuation : public ::testing::Test {
protected:
    void SetUp() override {
        locale = tree.get_root()->add_child(std::make_unique<LocaleManager>());
        locale->set_name(LocaleManager::NODE_NAME);
        locale->set_locale("en");
    }
    SceneTree tree;
    LocaleManager* locale = nullptr;
};

TEST_F(EnglishPunctuation, TheTablesEnglishColumnHoldsNoChineseMarks) {
    int rows = 0;
    std::string found;
    locale->for_each_text("en", [&](std::string_view key, std::string_view text) {
        ++rows;
        const std::string marks = full_width_marks(text);
        if (!marks.empty())
            found.append("  ")
                .append(head(key, 40))
                .append(" -> ")
                .append(head(text, 80))
                .append("  [")
                .append(marks)
                .append("]\n");
    });
    // A table that reads almost empty was not found, not clean.
    ASSERT_GT(rows, 1000);
    EXPECT_TRUE(found.empty()) << "English texts with Chinese punctuation in translations.txt:\n" << found;
    // The Chinese columns keep theirs: a sample of rows the game shows.
    for (const char* key : {"【%s】", "、", "，"}) {
        SCOPED_TRACE(key);
        locale->set_locale("zh_CN");
        EXPECT_EQ(locale->translate(key), key);
        locale->set_locale("zh_TW");
        EXPECT_EQ(locale->translate(key), key);
    }
}

// Texts the game builds round English words: the quest title at the head of a character's line, the
// advert's thank-you card, the separators of joined lists, and names cut short in narrow cells.
TEST_F(EnglishPunctuation, TextsComposedRoundEnglishWordsUseEnglishMarks) {
    // The blacksmith's quest for the lord's family, as its data file writes it.
    auto quest = std::make_shared<QuestDefinition>();
    quest->id = "blacksmith_find_lord_family";
    quest->title = "寻找岛主一家";
    quest->offer_dialogue = "岛主的女儿失踪了，听说在地牢深处。去把她救出来。";
    quest->progress_dialogue = "她被困在地牢第六十层的首领房间。";
    quest->completion_rescue_id = "island_lord_daughter";
    auto node = std::make_unique<QuestManager>();
    node->set_definitions({quest});
    auto* quests = static_cast<QuestManager*>(tree.get_root()->add_child(std::move(node)));
    const std::string title = LocaleManager::tr(quest->title);
    ASSERT_NE(title, quest->title) << "the sample title has no English row";

    const struct {
        const char* what;
        std::string shown;
        std::string starts_with;
    } cases[] = {
        {"quest offer", quests->build_offer_quest_text(quest), "[" + title + "]"},
        {"quest accepted", quests->build_quest_accept_ack_text(quest), "[" + title + "]"},
        {"quest status", quests->build_quest_status_text(quest, false), "[" + title + "]"},
        {"thank-you card", AdThankYouContent::format_reward_brackets("Iron Ore x2, Wood x5"), "[Iron Ore x2][Wood x5]"},
        {"thank-you card, nothing", AdThankYouContent::format_reward_brackets(""), "[reward]"},
        {"pet name cut", PetWorkshop::cut_name("Minotaur Warrior", 5), "Mino"},
        {"queue cell name cut", ButcheryQueueCell::short_name("Swordfish"), "Sword"},
        {"compendium name cut", EquipmentCompendiumCell::shorten("Dragonbone Sword", 4), "Dra"},
        {"list separator", LocaleManager::tr("、") + LocaleManager::tr("，") + LocaleManager::tr("；"), ", "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.shown.rfind(c.starts_with, 0), 0u) << c.shown;
        EXPECT_EQ(full_width_marks(c.shown), "") << c.shown;
    }
    // Cut short, an English name ends in three full stops, a Chinese one in the Chinese ellipsis.
    EXPECT_EQ(PetWorkshop::cut_name("Minotaur Warrior", 5), "Minotaur...");
    EXPECT_EQ(PetWorkshop::cut_name("牛头人战宠守卫", 5), "牛头人战…");
}

} // namespace
