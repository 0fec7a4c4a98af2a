#pragma once
// PagedTextView: the guides' help-text widget. It shows one page of a list at a time: the section title,
// a scrolling body, previous and next buttons with an "n/m" indicator, and a row of category buttons that
// jump to the first page of each category (shown only with two or more categories).
//
// A page is {title, nav (optional), body}, texts already translated by whoever built it. A page's category
// is its `nav` when present (an empty nav: no category), else its title; a trailing part in full-width
// brackets ("（1/2）") is cut off unless the text starts with one.
//
// Nothing is shown cut off without a hint: the category row, wider than the view, shows only the buttons
// that lie wholly in sight (the others wait, hidden and inert, until the row is dragged or a page brings
// them into view), and while the body goes on below what its scroll area shows, a marker at the area's
// bottom says so.

#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"

class Button;
class HBoxContainer;
class Label;
class RichTextLabel;
class TouchDragScrollContainer;

class PagedTextView : public VBoxContainer {
    QM_CLASS(PagedTextView, VBoxContainer)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/paged_text_view/paged_text_view";
    static constexpr const char* EMPTY_TEXT = "暂无内容";
    static inline const Color COLOR_ACTIVE{1.0f, 0.9f, 0.55f, 1.0f};
    static inline const Color COLOR_INACTIVE{0.72f, 0.76f, 0.84f, 1.0f};
    static inline const Color COLOR_HOVER{0.95f, 0.92f, 0.75f, 1.0f};
    // The band over the body's bottom edge while more text lies below: the text fades into the panel
    // under a small downward arrow.
    static constexpr float MORE_BELOW_HEIGHT = 12.0f;

    PagedTextView();

    // Takes the objects of `pages` in order (anything else is dropped), goes to page 0 and rebuilds the
    // categories.
    void set_pages(const Json& pages);
    // Clamped to the pages; refreshes (and signals) also when the page does not change.
    void go_to_page(int64_t index);
    int64_t get_page_count() const { return int64_t(_pages.size()); }
    int64_t get_page_index() const { return _index; }
    const std::vector<std::string>& get_categories() const { return _category_labels; }
    // The category of a page record, as the row lists it.
    static std::string category_of(const Json& page);
    // The label of the highlighted category button ("" for none).
    std::string get_active_category() const;

    Signal<int64_t> page_changed;

    // Unique parts.
    TouchDragScrollContainer* category_nav_scroll = nullptr; // "CategoryNavScroll"
    HBoxContainer* category_nav_row = nullptr;               // "CategoryNavRow"
    Label* section_title = nullptr;                          // "SectionTitle"
    TouchDragScrollContainer* content_scroll = nullptr;      // "ContentScroll"
    RichTextLabel* body_label = nullptr;                     // "BodyLabel"
    Button* prev_button = nullptr;                           // "PrevButton"
    Button* next_button = nullptr;                           // "NextButton"
    Label* page_indicator = nullptr;                         // "PageIndicator"
    Control* more_below_hint = nullptr;                      // "MoreBelowHint": the body goes on below

    // Whether a category button lies wholly inside the row's visible stretch (and so is shown).
    bool is_category_button_in_sight(const Button* button) const;

    void _ready() override;
    void _process(double delta) override;

private:
    void _rebuild_categories();
    void _refresh();
    void _update_highlight();
    void _scroll_active_into_view();
    // Shows the category buttons wholly in sight, hides the rest, and the body's marker while text lies below.
    void _update_cut_hints();

    std::vector<Json> _pages;
    int64_t _index = 0;
    std::vector<std::string> _category_labels;
    std::vector<int64_t> _category_first_page;
    std::vector<Button*> _category_buttons;
    VBoxContainer* _body_host = nullptr;
};
