// The forge's coloured texts: numbers by their context, spans already coloured, affix names, tiers and
// an affix table's stat summary; and the blacksmith guide panel's size on small views.
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "src/resources/forge/forge_text_format.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/scenes/ui/blacksmith_guide_panel/blacksmith_guide_panel.hpp"
#include "src/scenes/ui/paged_text_view/paged_text_view.hpp"

namespace {

using F = ForgeTextFormat;

// Expected texts are built with the same wrapper the formatter offers, so the tests check which
// characters get which colour and not how a tag is spelled.
std::string c(const std::string& text, const char* color) { return F::wrap_color(text, color); }

TEST(ForgeTextFormat, NumbersTakeTheColourOfWhatTheyCount) {
    // Each row pairs a text with the span its number should get. A unit such as 金 or 次 stays
    // outside the colour, a percent sign goes inside, and a leading sign stays outside: "+6%"
    // becomes "+" and then the coloured "6%".
    const struct {
        std::string text, expected;
    } cases[] = {
        {"本段 3/10", "本段 " + c("3/10", F::COLOR_PROGRESS)},
        {"每次 8 金", "每次 " + c("8", F::COLOR_GOLD) + " 金"},
        {"淬火 2 次", "淬火 " + c("2", F::COLOR_PROGRESS) + " 次"},
        {"减伤 +6%", "减伤 +" + c("6%", F::COLOR_DEFENCE)},
        {"伤害 -12.5%", "伤害 -" + c("12.5%", F::COLOR_DAMAGE)},
        {"持续 3秒", "持续 " + c("3", F::COLOR_DURATION) + "秒"},
        {"叠加 5层", "叠加 " + c("5", F::COLOR_DAMAGE) + "层"},
        {"已达上限 15", "已达上限 " + c("15", F::COLOR_CAP)},
        {"护盾 40", "护盾 " + c("40", F::COLOR_DEFENCE)},
        {"普通 7", "普通 " + c("7", F::COLOR_PROGRESS)},
        {"", ""},
        {"没有数字", "没有数字"},
    };
    for (const auto& k : cases) EXPECT_EQ(F::enrich_text(k.text), k.expected) << k.text;
}

TEST(ForgeTextFormat, ColouredSpansAreKeptByteForByteAndTheirNumbersNotReadAsContext) {
    // The 12 inside the finished span must not be wrapped a second time, and the 8 after it must
    // take gold from its own words, not from the affix before it.
    const std::string span = c("锋利 12", F::COLOR_AFFIX);
    EXPECT_EQ(F::enrich_text("获得 " + span + "，每次 8 金"),
              "获得 " + span + "，每次 " + c("8", F::COLOR_GOLD) + " 金");
    // A broken tag is no span: its text is coloured as plain text.
    EXPECT_EQ(F::enrich_text("[color=]5 次"), "[color=]" + c("5", F::COLOR_PROGRESS) + " 次");
}

TEST(ForgeTextFormat, TiersAffixNamesAndSummariesAreColouredByTheirRules) {
    EXPECT_EQ(F::format_tier_label("极品"), c("极品", F::COLOR_TIER_EPIC));
    EXPECT_EQ(F::format_tier_label("传说"), c("传说", F::COLOR_LEGENDARY));
    // A tier name outside the known ones comes back without any colour.
    EXPECT_EQ(F::format_tier_label("Superb"), "Superb");
    EXPECT_EQ(F::format_affix_name("", true), "无词条");
    // The bonus goes in as a fraction and comes out as a percentage with two decimals: 0.25 gives
    // "+25.00%", here with the sign inside the colour.
    EXPECT_EQ(F::format_quench_bonus(0.25), c("+25.00%", F::COLOR_BUFF));
    // The 词条 label and its brackets are dropped, "--" becomes a middle dot, and signs are coloured
    // together with their numbers, unlike in enrich_text.
    EXPECT_EQ(F::format_stat_summary("词条「锋利」：伤害 +20%--攻速 +10%", "sharp", true),
              c("锋利", F::COLOR_AFFIX) + "：伤害 " + c("+20%", F::COLOR_DAMAGE) + " · 攻速 " +
                  c("+10%", F::COLOR_BUFF));
    // Three parts, with a raw line break inside the second; the summary must still come out with
    // exactly one line break.
    const std::string two_lines =
        F::format_stat_summary("词条「锋利」：伤害 +20%--攻速\n+10%--范围 -5%", "sharp", true);
    EXPECT_EQ(std::count(two_lines.begin(), two_lines.end(), '\n'), 1) << two_lines;
    EXPECT_EQ(F::format_stat_summary("", "sharp", true), "");
}

TEST(ForgeTextFormat, AStatusWithAnAffixShowsTheNameInItsColourAndTheOtherNumbers) {
    const std::string plain_name = F::format_affix_name("sharp", true);
    // The list holds only the values after the name: %s is filled from the affix id, and "15" goes
    // to %d.
    const std::string text = F::format_status_with_affix("获得 %s，淬火已满（%d 次）", "sharp", true, {"15"});
    EXPECT_NE(text.find(plain_name), std::string::npos) << text;
    EXPECT_NE(text.find(c("15", F::COLOR_PROGRESS)), std::string::npos) << text;
}

TEST(BlacksmithGuidePanel, FitsTheViewOpensOnTheFirstPageAndClosesOnce) {
    // Declared before the tree, so it is destroyed after the tree and the panel in it.
    ScopedUserDir user;
    SceneTree tree;
    auto* host = tree.get_root()->make_child<Control>();
    auto* panel = host->make_child<BlacksmithGuidePanel>();
    int closes = 0;
    panel->closed.connect([&] { ++closes; });
    const struct {
        // The rows agree with a panel of 340 by 348 that keeps 24 units free in each direction: a
        // width of 300 leaves 276, and a height of 270 leaves 246.
        Vector2 view, size;
    } cases[] = {{{480, 400}, {340, 348}}, {{300, 600}, {276, 348}}, {{480, 270}, {340, 246}}};
    for (const auto& k : cases) {
        panel->set_size(k.view);
        panel->open();
        EXPECT_EQ(panel->panel->get_size(), k.size) << k.view.x << "x" << k.view.y;
        EXPECT_EQ(panel->paged_text_view->get_page_index(), 0);
        EXPECT_GT(panel->paged_text_view->get_page_count(), 1);
        // Leaves the panel on a later page, so the next round's check for page 0 shows that open()
        // goes back to the start.
        panel->paged_text_view->go_to_page(2);
        // Emitting the signal stands in for a click. Three rounds give three closes, and the extra
        // close() below must not add a fourth.
        panel->close_button->pressed.emit();
        EXPECT_FALSE(panel->is_visible());
    }
    panel->close(); // hidden: nothing
    EXPECT_EQ(closes, 3);
}

} // namespace
