// The gameplay guide read page by page at the game's smallest window, in Chinese and then in English, as a
// player does: the window size and the language chosen in the settings, the guide opened from the main
// menu's button, its pages turned by the ">" button and each body scrolled to its end with the mouse
// wheel. No category label is drawn cut at the row's edges or inside its button, and a body that goes on
// below its scroll area shows the marker that says so until the wheel has brought its last line into
// view. With QUELMOR_SHOT_DIR set, each page's first and last view is saved there, to look at.
#include <gtest/gtest.h>

#include <string>

#include "engine/main/display_settings.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "game_driver.hpp"
#include "menu_script.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_panel.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/paged_text_view/paged_text_view.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

using namespace menu_script;

namespace {

// The settings' video tab (the second), its resolution row set to the smallest size, and the panel closed.
// The window follows the new size as a desktop's window manager resizes it (the headless window has none).
void choose_smallest_window(GameDriver& d, MainMenu* menu) {
    d.click(menu->settings_button);
    d.frames(5);
    auto* settings = d.find_node<SettingsPanel>();
    ASSERT_NE(settings, nullptr);
    TabContainer* tabs = settings->settings_tabs;
    d.click(tabs->get_global_transform_with_canvas().xform(tabs->get_tab_rect(1).get_center()));
    d.frames(3);
    choose(d, settings->resolution_option, 0);
    ASSERT_EQ(DisplaySettings::get_window_size(), GameSettings::RESOLUTION_OPTIONS[0]);
    Viewport::main().set_window_size(DisplaySettings::get_window_size());
    d.frames(3);
    d.click(settings->close_button);
    d.frames(5);
}

// Every category button the row draws lies wholly inside the row and is as wide as its label needs; the
// active one is drawn.
void expect_no_cut_label(PagedTextView* view, const std::string& where) {
    const Rect2 row = view->category_nav_scroll->get_global_rect();
    bool active_drawn = false;
    for (Node* child : view->category_nav_row->get_children()) {
        auto* b = dynamic_cast<Button*>(child);
        if (b == nullptr || !b->is_visible() || b->is_queued_for_deletion()) continue;
        if (b->get_modulate().a <= 0.0f) continue; // not drawn: it waits out of sight
        const Rect2 r = b->get_global_rect();
        if (r.end().x <= row.position.x || r.position.x >= row.end().x) continue; // wholly clipped away
        EXPECT_TRUE(r.position.x >= row.position.x - 0.5f && r.end().x <= row.end().x + 0.5f)
            << where << ": the tab \"" << b->get_text() << "\" is drawn cut at the row's edge (" << r.position.x << ".."
            << r.end().x << " in " << row.position.x << ".." << row.end().x << ")";
        EXPECT_GE(r.size.x + 0.5f, b->get_combined_minimum_size().x)
            << where << ": the tab \"" << b->get_text() << "\" is narrower than its label";
        if (b->get_text() == view->get_active_category()) active_drawn = true;
    }
    EXPECT_TRUE(active_drawn) << where << ": the page's own tab is not shown";
}

// Reads the page shown: its start, then the wheel over the body until its end; the marker shows exactly
// while text lies below.
void read_page(GameDriver& d, PagedTextView* view, const std::string& where, const std::string& shot) {
    TouchDragScrollContainer* scroll = view->content_scroll;
    d.save_shot(shot + "_start");
    expect_no_cut_label(view, where);
    const float most = scroll->get_v_scroll_max();
    EXPECT_EQ(view->more_below_hint->is_visible(), most > 0.5f)
        << where << ": the marker does not tell whether the body goes on below (" << most << " px more)";
    const Vector2 over = scroll->get_global_rect().get_center();
    for (int i = 0; i < 60 && scroll->get_v_scroll() < most - 0.5f; ++i) {
        d.mouse_down(over, MouseButton::WHEEL_DOWN);
        d.mouse_up(over, MouseButton::WHEEL_DOWN);
        d.frames(1);
    }
    d.frames(2);
    EXPECT_GE(scroll->get_v_scroll(), most - 0.5f) << where << ": the wheel did not reach the body's end";
    EXPECT_FALSE(view->more_below_hint->is_visible()) << where << ": the marker stays at the body's end";
    const Rect2 body = view->body_label->get_global_rect();
    EXPECT_LE(body.end().y, scroll->get_global_rect().end().y + 0.5f)
        << where << ": the body's last line stays below its scroll area";
    if (most > 0.5f) d.save_shot(shot + "_end");
}

} // namespace

TEST(GuidePages, EveryPageReadsWholeAtTheSmallestWindowInChineseAndEnglish) {
    GameDriver d;
    MainMenu* menu = boot_to_main_menu(d);
    ASSERT_NE(menu, nullptr);
    choose_smallest_window(d, menu);
    int scrolled_pages = 0;
    for (const std::string locale : {"zh_CN", "en"}) {
        SCOPED_TRACE(locale);
        if (locale != "zh_CN") {
            d.click(menu->settings_button);
            d.frames(5);
            auto* settings = d.find_node<SettingsPanel>();
            ASSERT_NE(settings, nullptr);
            choose_language(d, settings, locale);
        }
        d.click(menu->intro_button);
        auto* guide = d.wait_shown<GameplayGuidePanel>();
        ASSERT_NE(guide, nullptr) << "the menu's guide button opened no guide";
        PagedTextView* view = guide->paged_text_view;
        ASSERT_GE(view->get_page_count(), 2);
        for (int64_t page = 0; page < view->get_page_count(); ++page) {
            if (page > 0) {
                d.click(view->next_button);
                d.frames(3);
            }
            ASSERT_EQ(view->get_page_index(), page) << "the > button did not turn to the next page";
            const std::string where = locale + " page " + std::to_string(page + 1);
            if (view->content_scroll->get_v_scroll_max() > 0.5f) ++scrolled_pages;
            read_page(d, view, where, "guide_" + locale + "_" + std::to_string(page + 1));
        }
        d.click(guide->close_button);
        d.frames(5);
    }
    EXPECT_GT(scrolled_pages, 0) << "no page was long enough to scroll: the marker went untried";
}
