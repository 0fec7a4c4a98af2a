#pragma once
// PagedTextView: the guides' help-text widget. It shows one page of a list at a time: the section title,
// a scrolling body, previous and next buttons with an "n/m" indicator, and a row of category buttons that
// jump to the first page of each category (shown only with two or more categories).
//
// A page is {title, nav (optional), body}, texts already translated by whoever built it. A page's category
// is its `nav` when present (an empty nav: no category), else its title; a trailing part in full-width
// brackets ("（1/2）") is cut off unless the text starts with one.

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

    void _ready() override;

private:
    void _rebuild_categories();
    void _refresh();
    void _update_highlight();
    void _scroll_active_into_view();

    std::vector<Json> _pages;
    int64_t _index = 0;
    std::vector<std::string> _category_labels;
    std::vector<int64_t> _category_first_page;
    std::vector<Button*> _category_buttons;
    VBoxContainer* _body_host = nullptr;
};
