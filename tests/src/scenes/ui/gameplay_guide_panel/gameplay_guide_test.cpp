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
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

namespace {

// Each test has its own user directory, so a dismissed flag written by one is not seen by the
// next. The OS name override is global and outlives the fixture, so it is cleared after each test.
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
        // Fetched anew for each row, after the override is set, because the platform decides which
        // set is returned. The fifth page, at index 4, tells the sets apart: keyboard and mouse on
        // the desktop, touch on both mobile systems.
        const Json pages = GameplayGuideContent::get_pages();
        ASSERT_EQ(pages.size(), c.pages) << c.os;
        EXPECT_EQ(pages[4]["title"], c.fifth) << c.os;
        for (const Json& p : pages) EXPECT_FALSE(p["body"].get<std::string>().empty());
    }
}

TEST_F(Guide, TheFlagCountsOnlyAsASmallObjectSayingDismissed) {
    // Only a readable object whose dismissed value is true keeps the guide closed. A missing file,
    // broken text, another JSON type or a missing key all show it again, so a damaged flag costs
    // the player one more closing and never hides the guide.
    const struct {
        const char* content; // nullptr: no file
        bool auto_show;
    } cases[] = {
        {nullptr, true},          {R"({"dismissed":false})", true}, {"{broken", true}, {"[true]", true}, {"7", true},
        {R"({"other":1})", true}, {R"({"dismissed":true})", false}};
    for (const auto& c : cases) {
        // Removes the file of the row before, so that the nullptr row really runs without one.
        FileAccess::remove(GameplayGuideContent::FLAG_PATH);
        if (c.content) FileAccess::write_text(GameplayGuideContent::FLAG_PATH, c.content);
        EXPECT_EQ(GameplayGuideContent::should_auto_show_intro(), c.auto_show) << (c.content ? c.content : "none");
    }
    // Valid JSON that says dismissed but is more than 8000 characters long. It still counts as not
    // dismissed, so the size is a condition of its own, and marking the guide afterwards replaces
    // the whole file with the short form.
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
    // On the small screen the panel keeps 48 free in each direction: 300 - 48 = 252 and 200 - 48 =
    // 152. The same margin would allow 432 by 352 on the large one, so there a tighter bound
    // holds.
    const struct { Vector2 screen, size; } cases[] = {{{480, 400}, {340, 348}}, {{300, 200}, {252, 152}}};
    for (const auto& c : cases) {
        panel->set_size(c.screen);
        panel->open();
        EXPECT_EQ(panel->panel->get_size(), c.size);
        EXPECT_EQ(panel->paged_text_view->get_page_index(), 0);
        EXPECT_TRUE(panel->is_visible());
        // Leaves the first page, so that the second opening shows that open() goes back to it and
        // does not keep the last page.
        panel->paged_text_view->go_to_page(3);
        panel->close_button->pressed.emit();
        EXPECT_FALSE(panel->is_visible());
    }
    panel->close(); // hidden: nothing
    // Two closes by the button, one for each screen. The extra close() on the hidden panel must
    // not emit the signal again.
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(GameplayGuideContent::should_auto_show_intro());
}

} // namespace

namespace {
// The guide as the menu opens it, again and again: its category row starts at its first category, the
// active one, whole in view; the page's category button always lies inside the row's visible stretch.
TEST_F(Guide, TheCategoryRowOpensOnItsFirstCategoryInView) {
    SceneTree tree;
    auto* host = tree.get_root()->make_child<Control>();
    host->set_size({480, 270});
    auto* panel = host->make_child<GameplayGuidePanel>();
    panel->set_size({480, 270});
    for (int opening = 0; opening < 3; ++opening) {
        panel->open();
        // Gives the layout a few frames to settle, since the positions and widths read below
        // depend on it.
        tree.step(3);
        PagedTextView* view = panel->paged_text_view;
        ASSERT_TRUE(view->category_nav_scroll->is_visible());
        EXPECT_EQ(view->category_nav_scroll->get_h_scroll(), 0.0f) << "opening " << opening;
        const std::string active = view->get_active_category();
        ASSERT_FALSE(active.empty());
        Button* shown = nullptr;
        // Buttons queued for deletion are skipped: they can still be children of the row and carry
        // the same text, but they are not what the player sees.
        for (int i = 0; i < view->category_nav_row->get_child_count(); ++i)
            if (auto* b = dynamic_cast<Button*>(view->category_nav_row->get_child(i));
                b != nullptr && b->is_visible() && !b->is_queued_for_deletion() && b->get_text() == active)
                shown = b;
        ASSERT_NE(shown, nullptr) << "no button for the active category " << active;
        const float offset = view->category_nav_scroll->get_h_scroll();
        const float width = view->category_nav_scroll->get_size().x;
        // Button positions are relative to the row, so the visible stretch runs from the scroll
        // offset to the offset plus the width. Half a pixel is allowed for rounding.
        EXPECT_GE(shown->get_position().x, offset - 0.5f);
        EXPECT_LE(shown->get_position().x + shown->get_size().x, offset + width + 0.5f) << "opening " << opening;
        panel->close();
        tree.step(1);
    }
}
} // namespace
