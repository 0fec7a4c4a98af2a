// The translator reads its table in place at start (the file's text kept, one index from key to row)
// instead of building a string per text: every lookup answers what the table's rules give, for the
// packaged table and for a table made of every edge the rules know.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/services/locale_manager.hpp"

namespace {

// Quotes with commas and doubled quotes, padding, "\n", comments, a row without cells, short rows, empty
// cells, an empty key, a key given twice (the later row wins cell by cell), a column named twice (the
// later wins), carriage returns, an unclosed quote and a last line without its line break.
const char* const EDGES = "key, zh_CN ,zh_TW,en,en\r\n"
                          "\"a, b\",\"say \"\"hi\"\"\",x,first,second\r\n"
                          "  padded  ,\"  inner  \",y\n"
                          "line\\nbreak,一\\n二,z,one\\ntwo\n"
                          "#skip,no,no,no\n"
                          " #kept,yes,yes,yes\n"
                          "lonely\n"
                          "\n"
                          "short,短\n"
                          "empty,空,,\n"
                          ",空键,空鍵,empty key\n"
                          "dup,old,old,old,old\n"
                          "dup,new\n"
                          "背包,背包,背包,Backpack\n"
                          "open,\"unclosed, still one cell\n"
                          "last,最后,最後,last";

// What translate() must answer for `key` in `locale` by the parsed tables: the locale's cell, else the
// simplified Chinese one, else the key.
std::string expected(const LocaleManager::Tables& tables, const std::string& locale, const std::string& key) {
    if (key.empty()) return "";
    for (const std::string& code : {locale, std::string(LocaleManager::DEFAULT_LOCALE)}) {
        auto t = tables.find(code);
        if (t == tables.end()) continue;
        if (auto e = t->second.find(key); e != t->second.end()) return e->second;
    }
    return key;
}

// Every key of every column, in every supported locale, set before and after the tables are asked for.
void expect_same_lookups(LocaleManager& manager, const LocaleManager::Tables& parsed) {
    std::vector<std::string> keys = {"no such key", ""};
    for (const auto& [code, table] : parsed)
        for (const auto& [key, text] : table) keys.push_back(key);
    for (const std::string& locale : LocaleManager::get_supported_locales()) {
        manager.set_locale(locale);
        for (const std::string& key : keys) {
            EXPECT_EQ(manager.translate(key), expected(parsed, locale, key)) << locale << ": " << key;
            const auto cn = parsed.find(LocaleManager::DEFAULT_LOCALE);
            EXPECT_EQ(manager.is_known_key(key), cn != parsed.end() && cn->second.count(key) != 0) << key;
        }
    }
    manager.set_locale(LocaleManager::DEFAULT_LOCALE);
}

TEST(LocaleTableInPlace, EveryLookupAnswersAsTheParsedTableForEveryEdgeOfTheRules) {
    ASSERT_TRUE(FileAccess::write_text("user://locale_in_place.csv", EDGES));
    LocaleManager manager("user://locale_in_place.csv");
    const LocaleManager::Tables parsed = LocaleManager::parse_table(EDGES);
    ASSERT_EQ(parsed.at("zh_CN").at("a, b"), "say \"hi\"");
    ASSERT_EQ(parsed.at("zh_CN").at("dup"), "new");
    ASSERT_EQ(parsed.at("en").at("dup"), "old");
    expect_same_lookups(manager, parsed);
    EXPECT_EQ(manager.get_tables(), parsed);
    expect_same_lookups(manager, parsed); // the same once the tables have been made
    FileAccess::remove("user://locale_in_place.csv");
}

TEST(LocaleTableInPlace, ThePackagedTableAnswersAsItsParsedTextInEveryLocale) {
    std::string text;
    ASSERT_TRUE(FileAccess::read_text(LocaleManager::CSV_PATH, text));
    const LocaleManager::Tables parsed = LocaleManager::parse_table(text);
    LocaleManager manager;
    expect_same_lookups(manager, parsed);
    EXPECT_EQ(manager.get_tables(), parsed);
}

// A text handed to a label already translated finds its key in the table of the service that is in the
// tree: after one service has gone and another with other texts has come, the new one's.
TEST(LocaleTableInPlace, ATranslatedTextFindsItsKeyInTheTableOfTheServiceInTheTree) {
    ASSERT_TRUE(FileAccess::write_text("user://locale_first.csv", "key,zh_CN,zh_TW,en\n剑,剑,劍,Sword\n"));
    ASSERT_TRUE(FileAccess::write_text("user://locale_second.csv", "key,zh_CN,zh_TW,en\n盾,盾,盾,Shield\n"));
    for (const auto& [file, shown, key, other] : {std::tuple{"user://locale_first.csv", "Sword", "剑", "劍"},
                                                  std::tuple{"user://locale_second.csv", "Shield", "盾", "盾"}}) {
        SceneTree tree;
        auto* locale = tree.get_root()->add_child(std::make_unique<LocaleManager>(file));
        locale->set_locale("en");
        auto* label = tree.get_root()->add_child(std::make_unique<Label>());
        label->set_text(shown);
        tree.flush_end_of_frame();
        EXPECT_EQ(label->get_text(), shown);
        locale->set_locale("zh_TW");
        EXPECT_EQ(label->get_text(), other) << key;
    }
    FileAccess::remove("user://locale_first.csv");
    FileAccess::remove("user://locale_second.csv");
}

} // namespace
