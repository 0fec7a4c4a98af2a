// The paged text view: pages in order, clamped navigation, the indicator and buttons, the categories
// (nav, title with its bracketed counter cut, empty nav) and the page_changed signal.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/scenes/ui/paged_text_view/paged_text_view.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

namespace {

// The tree owns the view, and changes records the index carried by each page_changed signal, so a
// test can compare the whole sequence of refreshes.
class PagedText : public ::testing::Test {
protected:
    std::unique_ptr<SceneTree> tree = std::make_unique<SceneTree>();
    PagedTextView* view = nullptr;
    std::vector<int64_t> changes;
    void SetUp() override {
        view = tree->get_root()->make_child<PagedTextView>();
        view->page_changed.connect([this](int64_t i) { changes.push_back(i); });
    }
    // A null nav leaves the key out, while an empty string writes an empty key. The two differ:
    // without the key the category comes from the title, with an empty one the page has no
    // category.
    static Json page(const char* title, const char* body, const char* nav = nullptr) {
        Json p = {{"title", title}, {"body", body}};
        if (nav) p["nav"] = nav;
        return p;
    }
};

TEST_F(PagedText, NoPagesShowTheEmptyTextAndOnePageDisablesBothButtons) {
    view->set_pages(Json::array());
    EXPECT_EQ(view->page_indicator->get_text(), "0/0");
    EXPECT_TRUE(view->prev_button->is_disabled());
    EXPECT_TRUE(view->next_button->is_disabled());
    // An empty list has no page to report, so setting it sends no signal.
    EXPECT_TRUE(changes.empty());
    view->set_pages(Json::array({page("甲", "一"), 5, "text"})); // non-objects are dropped
    EXPECT_EQ(view->get_page_count(), 1);
    EXPECT_EQ(view->page_indicator->get_text(), "1/1");
    EXPECT_TRUE(view->prev_button->is_disabled());
    EXPECT_TRUE(view->next_button->is_disabled());
    tree->step(1);
    EXPECT_FALSE(view->category_nav_scroll->is_visible()); // one category is not shown
}

TEST_F(PagedText, NavigationIsClampedAndSignalsEveryRefresh) {
    Json pages = Json::array();
    for (const char* t : {"一", "二", "三", "四", "五"}) pages.push_back(page(t, t));
    view->set_pages(pages);
    struct Case {
        int64_t go, shown;
        const char* indicator;
    };
    // Five pages give indices 0 to 4, so 99 ends at 4 and -3 at 0. The last case repeats index 2
    // on purpose, to show that going to the current page still refreshes.
    for (const Case& c : {Case{99, 4, "5/5"}, Case{-3, 0, "1/5"}, Case{2, 2, "3/5"}, Case{2, 2, "3/5"}}) {
        view->go_to_page(c.go);
        EXPECT_EQ(view->get_page_index(), c.shown);
        EXPECT_EQ(view->page_indicator->get_text(), c.indicator);
    }
    // The leading 0 comes from set_pages; the other four are one signal for each go_to_page, the
    // repeated 2 included.
    EXPECT_EQ(changes, (std::vector<int64_t>{0, 4, 0, 2, 2}));
    view->go_to_page(4);
    EXPECT_TRUE(view->next_button->is_disabled());
    // Emitting the signal directly gets past the disabled state, so the page change itself has to
    // stop at the last page.
    view->next_button->pressed.emit();
    EXPECT_EQ(view->get_page_index(), 4); // no wrap-around
    view->prev_button->pressed.emit();
    EXPECT_EQ(view->section_title->get_text(), "四");
}

TEST_F(PagedText, CategoriesComeFromNavOrTheTitleWithoutItsCounter) {
    struct Case {
        Json page;
        const char* category;
    };
    // A nav value wins over the title, even when it is empty. Without one, a bracketed counter at
    // the end is cut, a bracket at the start is kept as part of the name, and outer spaces are
    // trimmed.
    const Case cases[] = {{page("武器词条（1/2）", "", "武器词条"), "武器词条"},
                          {page("武器词条（2/2）", ""), "武器词条"},
                          {page("（注）说明", ""), "（注）说明"},
                          {page("标题", "", ""), ""},
                          {page(" 空白 ", ""), "空白"}};
    for (const Case& c : cases) EXPECT_EQ(PagedTextView::category_of(c.page), c.category) << c.page.dump();
    view->set_pages(Json::array({page("武器词条（1/2）", "a", "武器词条"), page("武器词条（2/2）", "b", "武器词条"),
                                 page("装备词条", "c"), page("无类", "d", "")}));
    // Four pages give two categories: the first two share one, and the page with the empty nav
    // adds none.
    EXPECT_EQ(view->get_categories(), (std::vector<std::string>{"武器词条", "装备词条"}));
    tree->step(1);
    EXPECT_TRUE(view->category_nav_scroll->is_visible());
    view->go_to_page(1);
    EXPECT_EQ(view->get_active_category(), "武器词条");
    view->go_to_page(3);
    EXPECT_EQ(view->get_active_category(), ""); // an empty nav highlights nothing
    auto* first = dynamic_cast<Button*>(view->category_nav_row->get_child(0));
    ASSERT_NE(first, nullptr);
    // Pressed from page 3, a category button leads to the first page of its category, index 0.
    first->pressed.emit();
    EXPECT_EQ(view->get_page_index(), 0);
}

} // namespace
