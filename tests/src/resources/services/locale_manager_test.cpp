/*
 * Checks how a translation table becomes text on screen: parsing it, looking texts up, and keeping
 * the controls of a scene tree in the current language. The fixture writes a small table and puts
 * a LocaleManager in a tree. A control is localised at the end of the frame in which it enters and
 * keeps its source text as a meta value, from which a change of locale translates it anew. That is
 * why tests step a frame between adding controls and switching the locale.
 */
#include <set>

#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/locale_text.hpp"
#include "src/resources/services/text_format.hpp"

namespace {

// A control of the game's own, which the manager reaches through the interface and not as a
// toolkit label. Tests may assign text directly, and the manager gets no notice of that.
class TestLabel : public Node, public LocalizableTextControl {
public:
    explicit TestLabel(std::string text = "") : text(std::move(text)) {}
    std::string get_text() const override { return text; }
    void set_text(const std::string& t) override { text = t; }
    std::string text;
};

// Items are a plain vector that tests fill without telling the manager; the index is not checked,
// so a caller must stay below the item count.
class TestOptions : public Node, public LocalizableListControl {
public:
    int get_localizable_item_count() const override { return int(items.size()); }
    std::string get_localizable_item_text(int i) const override { return items[size_t(i)]; }
    void set_localizable_item_text(int i, const std::string& t) override { items[size_t(i)] = t; }
    std::vector<std::string> items;
};

// The short row ends after zh_CN and so has no entry for the other two locales, while the row
// ending in a comma has an empty entry for en; lookups treat the two differently.
const char* const TABLE = "key,zh_CN,zh_TW,en\n"
                          "# comment\n"
                          "背包,背包,背包,Backpack\n"
                          "金币,金币,金幣,Coins\n"
                          "只有简体,只有简体\n"
                          "英文为空,英文为空,英文為空,\n"
                          "获得 {0} 个{1},获得 {0} 个{1},獲得 {0} 個{1},Got {0} {1}\n"
                          ",空键,空鍵,empty key\n";

class LocaleManagerTest : public ::testing::Test {
protected:
    // The table must exist before the manager is built, because the constructor reads it.
    // Listening starts after the manager has joined the tree, so changes holds just the switches a
    // test makes.
    void SetUp() override {
        ASSERT_TRUE(FileAccess::write_text("user://locale_test.csv", TABLE));
        locale = tree.get_root()->add_child(std::make_unique<LocaleManager>("user://locale_test.csv"));
        locale->locale_changed.connect([this](const std::string& code) { changes.push_back(code); });
    }
    void TearDown() override { FileAccess::remove("user://locale_test.csv"); }

    SceneTree tree;
    LocaleManager* locale = nullptr;
    std::vector<std::string> changes;
};

TEST(LocaleTableTest, ParsesCellsByTheTableRules) {
    // A backslash followed by n in the table is two characters and becomes a line break, in keys
    // as well as in texts. Quoted cells may hold commas, and a doubled quote stands for one.
    const LocaleManager::Tables t = LocaleManager::parse_table("key, zh_CN ,zh_TW,en,en\r\n"
                                                               "\"a, b\",\"say \"\"hi\"\"\",x,first,second\r\n"
                                                               "  padded  ,\"  inner  \",y\n"
                                                               "line\\nbreak,一\\n二,z,one\\ntwo\n"
                                                               "#skip,no,no,no\n"
                                                               " #kept,yes,yes,yes\n"
                                                               "lonely\n"
                                                               "\n"
                                                               "short,短\n"
                                                               "empty,空,,\n"
                                                               "dup,old,old,old\n"
                                                               "dup,new,new,new\n"
                                                               "open,\"unclosed, still one cell\n");
    const auto& cn = t.at("zh_CN");
    const auto& en = t.at("en");
    EXPECT_EQ(cn.at("a, b"), "say \"hi\"");
    EXPECT_EQ(en.at("a, b"), "second"); // two columns of one name: the later wins
    EXPECT_EQ(cn.at("padded"), "  inner  ");
    EXPECT_EQ(cn.at("line\nbreak"), "一\n二");
    EXPECT_EQ(en.at("line\nbreak"), "one\ntwo");
    EXPECT_EQ(cn.count("#skip"), 0u);
    // The check for a comment looks at the line before trimming: the leading space makes this a
    // normal row, whose key is then trimmed to #kept.
    EXPECT_EQ(cn.at("#kept"), "yes");
    EXPECT_EQ(cn.count("lonely"), 0u);
    EXPECT_EQ(cn.at("short"), "短");
    // A cell that is missing gives no entry, whereas an empty cell gives an empty text; the
    // fallback in translate() depends on this difference.
    EXPECT_EQ(en.count("short"), 0u);
    EXPECT_EQ(t.at("zh_TW").at("empty"), "");
    EXPECT_EQ(en.at("empty"), "");
    EXPECT_EQ(cn.at("dup"), "new");
    EXPECT_EQ(cn.at("open"), "\"unclosed, still one cell");
}

TEST(LocaleTableTest, PackagedTableHasEveryTextInAllThreeLocales) {
    LogCapture log;
    LocaleManager manager;
    EXPECT_FALSE(log.contains("LocaleManager: "));
    const auto& tables = manager.get_tables();
    ASSERT_EQ(tables.count("zh_CN"), 1u);
    // The zh_CN column is the measure because lookups in the other locales fall back to it: a gap
    // in another column would show simplified Chinese there.
    std::set<std::string> keys;
    for (const auto& [key, text] : tables.at("zh_CN")) keys.insert(key);
    ASSERT_FALSE(keys.empty());
    for (const std::string& code : LocaleManager::get_supported_locales()) {
        for (const std::string& key : keys) {
            auto it = tables.at(code).find(key);
            ASSERT_NE(it, tables.at(code).end()) << code << ": " << key;
            EXPECT_FALSE(it->second.empty()) << code << ": " << key;
        }
    }
    // These texts are looked up by their own wording, so changing one in the code without its row
    // in the table leaves it untranslated.
    for (const char* text : {ProfileStorageManager::MSG_READ_FAILED, ProfileStorageManager::MSG_WRITE_FAILED,
                             ProfileStorageManager::MSG_VERIFY_FAILED, ProfileStorageManager::MSG_RESTORED,
                             ProfileStorageManager::MSG_FALLBACK_NOT_SAVED, "简体中文", "繁體中文", "English",
                             "ProfileStorageManager: 已从 Steam 云存档恢复游戏进度（本地无存档，以云端为准）。",
                             "ProfileStorageManager: 跳过上传空存档到 Steam 云，避免覆盖有效云存档。",
                             "LocaleManager: 翻译文件缺失：%s", "LocaleManager: 无法读取翻译文件：%s"}) {
        EXPECT_TRUE(manager.is_known_key(text)) << text;
    }
}

TEST_F(LocaleManagerTest, LookupFallsBackToSimplifiedChineseThenTheKey) {
    locale->set_locale("en");
    EXPECT_EQ(locale->translate("背包"), "Backpack");
    EXPECT_EQ(locale->translate("只有简体"), "只有简体");
    EXPECT_EQ(locale->translate("英文为空"), ""); // an empty cell does not fall back
    EXPECT_EQ(locale->translate("无此键 {0}"), "无此键 {0}");
    EXPECT_EQ(locale->translate(""), "");
    EXPECT_EQ(locale->translate_fmt("获得 {0} 个{1}", {"3", "apples"}), "Got 3 apples");
    EXPECT_EQ(locale->translate_fmt("获得 {0} 个{1}", {"3"}), "Got 3 {1}");
    EXPECT_EQ(locale->translate_fmt("无此键 {0}{0}", {"x"}), "无此键 xx");
    EXPECT_TRUE(locale->is_known_key("只有简体"));
    EXPECT_FALSE(locale->is_known_key("Backpack"));
    EXPECT_EQ(locale->get_locale_display("zh_TW"), "繁體中文"); // not in this table: the key itself
    EXPECT_EQ(LocaleManager::tr("金币"), "Coins");
}

TEST(LocalePlaceholderTest, FilledTextIsNeverFilledAgain) {
    struct Case {
        const char* text;
        std::vector<std::string> args;
        const char* expected;
    };
    // Filling is one pass over the pattern, and inserted text is not scanned. Replacing {0} first
    // and {1} after it would turn the first case into 金币 获得 金币. A number is read whole, so {10} is
    // the eleventh argument and not {1} followed by 0.
    const Case cases[] = {
        // A name the player typed holds a later placeholder: it stays as typed.
        {"{0} 获得 {1}", {"{1}", "金币"}, "{1} 获得 金币"},
        {"{0}{1}", {"{1}{0}", "x"}, "{1}{0}x"},
        {"{1} {0} {1}", {"a", "b"}, "b a b"},
        {"{0} {2}", {"a"}, "a {2}"},                 // no argument: left as it is
        {"{01} {x} {} {0", {"a"}, "{01} {x} {} {0"}, // not placeholders
        {"{10}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten"},
        {"没有参数 {0}", {}, "没有参数 {0}"},
    };
    for (const Case& c : cases) EXPECT_EQ(TextFormat::fill(c.text, c.args), c.expected) << c.text;
}

TEST_F(LocaleManagerTest, SwitchingLocaleEmitsOnlyOnChange) {
    locale->set_locale("zh_CN");
    EXPECT_TRUE(changes.empty());
    locale->set_locale("zh_TW");
    locale->set_locale("zh_TW");
    locale->set_locale("fr");
    // The start is zh_CN, so setting it changes nothing, and the second zh_TW is no change either.
    // fr is not supported and becomes zh_CN, which is a change from zh_TW.
    EXPECT_EQ(changes, (std::vector<std::string>{"zh_TW", "zh_CN"}));
    EXPECT_EQ(locale->get_current_locale(), "zh_CN");
}

TEST_F(LocaleManagerTest, ControlsTranslateThemselvesOnEntryAndOnLocaleChange) {
    locale->set_locale("en");
    Node* scene = tree.get_root()->make_child<Node>();
    auto* known = scene->make_child<TestLabel>("背包");
    auto* unknown = scene->make_child<TestLabel>("Knapsack");    // neither a key nor a translation
    auto* translated = scene->make_child<TestLabel>("Backpack"); // given already translated
    auto* options = scene->make_child<TestOptions>();
    auto* doomed = scene->make_child<TestLabel>("金币");
    // This label is freed in the same frame in which its localisation is pending, so that work
    // must cope with the node being deleted. The pointer is not used after the step.
    doomed->queue_free();
    EXPECT_EQ(known->text, "背包"); // translated at the end of the frame
    tree.step(1);
    EXPECT_EQ(known->text, "Backpack");
    EXPECT_EQ(known->get_meta("i18n_src").as_string(), "背包");
    EXPECT_EQ(unknown->text, "Knapsack");
    EXPECT_FALSE(unknown->has_meta("i18n_src"));
    EXPECT_EQ(translated->text, "Backpack");
    EXPECT_EQ(translated->get_meta("i18n_src").as_string(), "背包"); // its source found again

    // Items given after entry get their sources at the first localisation that sees them.
    options->items = {"背包", "金币"};
    locale->localize_tree(scene);
    EXPECT_EQ(options->items, (std::vector<std::string>{"Backpack", "Coins"}));
    // Added after the walk, this item has no recorded source, so the switch to zh_TW leaves it as
    // it is while the other 金币, in slot 1, becomes 金幣.
    options->items.push_back("金币");

    // The recorded source wins over the text shown: the switch translates 背包 again and overwrites
    // this.
    known->text = "code changed me";
    locale->set_locale("zh_TW");
    EXPECT_EQ(known->text, "背包");
    EXPECT_EQ(unknown->text, "Knapsack");
    EXPECT_EQ(translated->text, "背包");
    EXPECT_EQ(options->items, (std::vector<std::string>{"背包", "金幣", "金币"}));
}

TEST_F(LocaleManagerTest, ANeverTranslateTextKeepsItsTextWhenTheLanguageChanges) {
    // The coin balance and the cloud overlay's status line are set by code under the empty mark.
    Node* scene = tree.get_root()->make_child<Node>();
    auto* balance = scene->make_child<Label>("1280");
    balance->set_meta(LocaleManager::SOURCE_META, std::string());
    auto* status = scene->make_child<Label>("金币"); // even a text that is a key of the table
    status->set_meta(LocaleManager::SOURCE_META, std::string());
    auto* plain = scene->make_child<Label>("金币");
    tree.step(1);
    EXPECT_EQ(balance->get_text(), "1280");
    EXPECT_EQ(status->get_text(), "金币");
    // The last switch is to en, where plain shows Coins; so the switches did reach the labels, and
    // the marks are what kept the other two.
    for (const char* code : {"en", "zh_TW", "zh_CN", "en"}) {
        locale->set_locale(code);
        EXPECT_EQ(balance->get_text(), "1280") << code;
        EXPECT_EQ(status->get_text(), "金币") << code;
    }
    EXPECT_EQ(plain->get_text(), "Coins");
    EXPECT_TRUE(LocaleManager::is_never_translated(balance));
    EXPECT_FALSE(LocaleManager::is_never_translated(plain));
}

TEST_F(LocaleManagerTest, ToolkitLabelsButtonsAndOptionListsAreLocalised) {
    locale->set_locale("zh_TW");
    Node* scene = tree.get_root()->make_child<Node>();
    auto* label = scene->make_child<Label>("金币");
    auto* button = scene->make_child<Button>();
    button->set_text("背包");
    auto* options = scene->make_child<OptionButton>();
    options->add_item("背包");
    options->add_item("金币");
    tree.step(1);
    EXPECT_EQ(label->get_text(), "金幣");
    EXPECT_EQ(button->get_text(), "背包");
    EXPECT_EQ(options->get_item_text(1), "金幣");
    // 金幣 is not a key, so this switch works from the recorded source and not from the text on
    // show.
    locale->set_locale("en");
    EXPECT_EQ(label->get_text(), "Coins");
    EXPECT_EQ(button->get_text(), "Backpack");
    EXPECT_EQ(options->get_item_text(0), "Backpack");
    EXPECT_EQ(options->get_item_text(1), "Coins");
}

TEST_F(LocaleManagerTest, TreeWalksGoKindByKindAndSkipTheRoot) {
    Node* scene = tree.get_root()->make_child<Node>();
    // In tree order: a game control, a button, a rich-text label, a label.
    auto* own = scene->make_child<TestLabel>("金币");
    auto* button = scene->make_child<Button>();
    button->set_text("背包");
    auto* rich = scene->make_child<RichTextLabel>();
    rich->set_text("金币");
    Node* holder = scene->make_child<Node>();
    auto* label = holder->make_child<Label>("背包");
    tree.step(1); // the entry localisation (zh_CN: nothing changes)
    std::vector<std::string> order;
    // A changed text changes the control's minimum size, so this signal tells when each control
    // was translated. Tree order would give button, rich, label; the walk takes labels first, then
    // rich text, then buttons, even where a label lies deeper.
    button->minimum_size_changed.connect([&] { order.push_back("button"); });
    rich->minimum_size_changed.connect([&] { order.push_back("rich"); });
    label->minimum_size_changed.connect([&] { order.push_back("label"); });

    locale->set_locale("en");
    EXPECT_EQ(order, (std::vector<std::string>{"label", "rich", "button"}));
    EXPECT_EQ(own->text, "Coins");

    // The root of a walk is not visited.
    auto* root_label = tree.get_root()->make_child<Label>("背包");
    // No frame has run since this label was added, so only the walk could have translated it, and
    // a walk starts with the children of the node it is given.
    locale->localize_tree(root_label);
    EXPECT_EQ(root_label->get_text(), "背包");
}

TEST(LocaleManagerMissingTableTest, MissingTableLeavesKeysAsTheyAre) {
    LogCapture log;
    LocaleManager manager("user://no_such_table.csv");
    EXPECT_TRUE(log.contains("LocaleManager: 翻译文件缺失：user://no_such_table.csv"));
    EXPECT_EQ(manager.translate("背包"), "背包");
    EXPECT_FALSE(manager.is_known_key("背包"));
    TestLabel label("背包");
    manager.localize_node(&label);
    EXPECT_FALSE(label.has_meta("i18n_src"));
}

TEST(LocaleManagerStaticTest, WithoutTheServiceTheKeyIsUsed) {
    SceneTree tree;
    EXPECT_EQ(LocaleManager::tr("背包"), "背包");
    // Without a manager in the tree the placeholders are still filled, so callers need not check
    // for the service.
    EXPECT_EQ(LocaleManager::tr_fmt("{0} → Seeds (1:1)", {"麦子"}), "麦子 → Seeds (1:1)");
}

} // namespace

// The toolkit's labels and buttons: a text code hands them later passes through the translator. A source
// text shows translated, a translated text finds its source, and both follow the next change of language;
// a text built by code and bound comes back built anew; a text of the code's own (a count, a name) is left
// as given; code handing a bound control a text of its own ends the binding.
TEST_F(LocaleManagerTest, TextsHandedLaterFollowTheLanguage) {
    locale->set_locale("en");
    Node* scene = tree.get_root()->make_child<Node>();
    auto* start = scene->make_child<Button>();
    auto* status = scene->make_child<Label>();
    auto* count = scene->make_child<Label>();
    auto* built = scene->make_child<Label>();
    auto* taken_back = scene->make_child<Label>();
    tree.step(1);
    start->set_text("金币"); // a source text, set again after a round
    EXPECT_EQ(start->get_text(), "Coins");
    // The source is found from the translation: Backpack leads back to 背包, which the later
    // switches start from.
    status->set_text(LocaleManager::tr("背包")); // already translated
    EXPECT_EQ(status->get_text(), "Backpack");
    count->set_text("x12");
    // The builder captures this by reference and reads the value of the moment, so coins has to
    // live as long as a switch can run the builder. Changing it alone updates no label: the 4
    // appears with the next switch.
    int coins = 3;
    LocaleText::bind(built, [&] {
        return LocaleManager::tr_fmt("获得 {0} 个{1}", {std::to_string(coins), LocaleManager::tr("金币")});
    });
    EXPECT_EQ(built->get_text(), "Got 3 Coins");
    EXPECT_TRUE(LocaleText::is_bound(built));
    LocaleText::bind(taken_back, [] { return LocaleManager::tr("背包"); });
    taken_back->set_text("Knapsack");
    EXPECT_FALSE(LocaleText::is_bound(taken_back));

    coins = 4;
    locale->set_locale("zh_TW");
    EXPECT_EQ(start->get_text(), "金幣");
    EXPECT_EQ(status->get_text(), "背包");
    EXPECT_EQ(count->get_text(), "x12");
    EXPECT_EQ(built->get_text(), "獲得 4 個金幣");
    EXPECT_EQ(taken_back->get_text(), "Knapsack");
    locale->set_locale("en");
    EXPECT_EQ(start->get_text(), "Coins");
    EXPECT_EQ(status->get_text(), "Backpack");
    EXPECT_EQ(built->get_text(), "Got 4 Coins");
    // A control under the never-translate mark keeps what it is given.
    count->set_meta(LocaleManager::SOURCE_META, std::string());
    // The same text given to start became Coins, since that button has no mark.
    count->set_text("金币");
    EXPECT_EQ(count->get_text(), "金币");
}
