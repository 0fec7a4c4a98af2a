// The gameplay guide: its two page sets by platform, the dismissed flag and its bad forms, the panel's
// layout, open and close, and the main menu that opens it at start until it has been closed once.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/files.hpp"
#include "engine/core/os.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_content.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_panel.hpp"
#include "src/scenes/ui/paged_text_view/paged_text_view.hpp"

namespace {

class Guide : public ::testing::Test {
protected:
    std::unique_ptr<ScopedUserDir> user = std::make_unique<ScopedUserDir>();
    void TearDown() override { OS::set_name_override(""); }
};

TEST_F(Guide, EachPlatformGetsItsOwnPageSet) {
    const struct {
        const char* os;
        size_t pages;
        const char* fifth;
    } cases[] = {{"Linux", 9, "键盘鼠标操作"}, {"Android", 11, "触屏操作详解"}, {"iOS", 11, "触屏操作详解"}};
    for (const auto& c : cases) {
        OS::set_name_override(c.os);
        const Json pages = GameplayGuideContent::get_pages();
        ASSERT_EQ(pages.size(), c.pages) << c.os;
        EXPECT_EQ(pages[4]["title"], c.fifth) << c.os;
        for (const Json& p : pages) EXPECT_FALSE(p["body"].get<std::string>().empty());
    }
}

TEST_F(Guide, TheFlagCountsOnlyAsASmallObjectSayingDismissed) {
    const struct {
        const char* content; // nullptr: no file
        bool auto_show;
    } cases[] = {
        {nullptr, true},          {R"({"dismissed":false})", true}, {"{broken", true}, {"[true]", true}, {"7", true},
        {R"({"other":1})", true}, {R"({"dismissed":true})", false}};
    for (const auto& c : cases) {
        FileAccess::remove(GameplayGuideContent::FLAG_PATH);
        if (c.content) FileAccess::write_text(GameplayGuideContent::FLAG_PATH, c.content);
        EXPECT_EQ(GameplayGuideContent::should_auto_show_intro(), c.auto_show) << (c.content ? c.content : "none");
    }
    std::string huge = R"({"dismissed":true,"pad":")" + std::string(8000, 'x') + "\"}";
    FileAccess::write_text(GameplayGuideContent::FLAG_PATH, huge);
    EXPECT_TRUE(GameplayGuideContent::should_auto_show_intro());
    GameplayGuideContent::mark_intro_dismissed();
    std::string text;
    ASSERT_TRUE(FileAccess::read_text(GameplayGuideContent::FLAG_PATH, text));
    EXPECT_EQ(text, R"({"dismissed":true})");
}

TEST_F(Guide, ThePanelFitsTheScreenOpensOnPageOneAndEveryCloseMarksItSeen) {
    SceneTree tree;
    auto* host = tree.get_root()->make_child<Control>();
    auto* panel = host->make_child<GameplayGuidePanel>();
    int closes = 0;
    panel->closed.connect([&] { ++closes; });
    const struct { Vector2 screen, size; } cases[] = {{{480, 400}, {340, 348}}, {{300, 200}, {252, 152}}};
    for (const auto& c : cases) {
        panel->set_size(c.screen);
        panel->open();
        EXPECT_EQ(panel->panel->get_size(), c.size);
        EXPECT_EQ(panel->paged_text_view->get_page_index(), 0);
        EXPECT_TRUE(panel->is_visible());
        panel->paged_text_view->go_to_page(3);
        panel->close_button->pressed.emit();
        EXPECT_FALSE(panel->is_visible());
    }
    panel->close(); // hidden: nothing
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(GameplayGuideContent::should_auto_show_intro());
}

} // namespace
