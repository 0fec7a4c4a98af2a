// The blacksmith guide's pages: the rules page with the forge's numbers, five affix sections cut ten lines
// to a page, their titles and the scope labels' separator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/resources/forge/blacksmith_guide_content.hpp"
#include "src/resources/forge/forge_text_format.hpp"

namespace {

TEST(BlacksmithGuide, SevenPagesTheRulesFirstAndTheLegendaryWeaponsOnTwo) {
    const Json pages = BlacksmithGuideContent::get_pages();
    ASSERT_EQ(pages.size(), 7u);
    const std::string rules = pages[0]["body"];
    for (const char* number : {"10 次", "+20%", "+30%", "15 次"})
        EXPECT_NE(rules.find(number), std::string::npos) << number;
    std::vector<std::string> titles;
    for (const Json& p : pages) titles.push_back(p["title"]);
    EXPECT_EQ(titles, (std::vector<std::string>{"锻造与淬火", "武器词条", "工具词条", "武器传说词条（1/2）",
                                                "武器传说词条（2/2）", "装备词条", "装备传说词条"}));
    EXPECT_EQ(pages[3]["nav"], "武器传说词条");
    // The rules name the reforge mode by the forge's own toggle.
    EXPECT_NE(rules.find("锻造已有装备"), std::string::npos);
    // Affix lines carry the stat summary's colours as the forge shows them: ordinary affix names in the
    // affix colour, legendary ones in the legendary colour, on every affix page.
    struct Case {
        size_t page;
        const char* colour;
    };
    for (const Case& c : {Case{1, ForgeTextFormat::COLOR_AFFIX}, Case{2, ForgeTextFormat::COLOR_AFFIX},
                          Case{3, ForgeTextFormat::COLOR_LEGENDARY}, Case{4, ForgeTextFormat::COLOR_LEGENDARY},
                          Case{5, ForgeTextFormat::COLOR_AFFIX}, Case{6, ForgeTextFormat::COLOR_LEGENDARY}}) {
        const std::string body = pages[c.page]["body"];
        EXPECT_NE(body.find(std::string("[color=") + c.colour + "]"), std::string::npos) << pages[c.page]["title"];
    }
}

TEST(BlacksmithGuide, SectionsCutTenLinesToAPage) {
    const struct {
        size_t lines;
        std::vector<std::string> titles;
        size_t last_page_lines;
    } cases[] = {{0, {}, 0}, {10, {"S"}, 10}, {11, {"S（1/2）", "S（2/2）"}, 1}, {20, {"S（1/2）", "S（2/2）"}, 10}};
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        for (size_t i = 0; i < c.lines; ++i) lines.push_back("· " + std::to_string(i));
        const Json pages = BlacksmithGuideContent::section_pages("S", lines);
        std::vector<std::string> titles;
        for (const Json& p : pages) titles.push_back(p["title"]);
        EXPECT_EQ(titles, c.titles) << c.lines;
        if (!pages.empty()) {
            const std::string body = pages.back()["body"];
            size_t count = 1;
            for (size_t at = body.find("\n\n"); at != std::string::npos; at = body.find("\n\n", at + 2)) ++count;
            EXPECT_EQ(count, c.last_page_lines) << c.lines;
            EXPECT_EQ(pages.back()["nav"], "S");
        }
    }
    EXPECT_EQ(BlacksmithGuideContent::join_scopes({"剑类", "法杖"}), "剑类、法杖");
}

} // namespace
