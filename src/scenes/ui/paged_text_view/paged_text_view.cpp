/*
 * Turns a JSON list of pages into a pager with a row of category buttons. set_pages filters the
 * list, rebuilds the categories and refreshes; the pager and category buttons all go through
 * go_to_page, which clamps the index and refreshes again. A refresh writes the texts, updates the
 * highlight and defers scrolling the active category into view. Separately, _process compares
 * scroll positions with sizes each frame to update the cut-off hints. The index stays within the
 * page list, or at 0 when the list is empty.
 */
#include "src/scenes/ui/paged_text_view/paged_text_view.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/resources/ui/ui_style.hpp"
#include "src/scenes/ui/animated_button/animated_button.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

QM_REGISTER_SCENE(PagedTextView::SCENE_PATH, PagedTextView)

namespace {
// A missing or null key gives an empty text. A value that is not a string is written out as JSON,
// so the number 3 becomes "3" instead of raising a type error.
std::string text_of(const Json& page, const char* key) {
    auto it = page.find(key);
    if (it == page.end() || it->is_null()) return "";
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// Strips only the four ASCII characters listed; a full-width space stays. Text made up of nothing
// else gives an empty string.
std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Full-width brackets take several bytes each, so they are kept as strings and compared by their
// byte length, not as single characters.
const std::string OPEN_BRACKET = "（";
const std::string CLOSE_BRACKET = "）";

// The band over the body's bottom edge: the text fades into the panel's colour, a small arrow points down.
class MoreBelowHint : public Control {
    QM_CLASS(MoreBelowHint, Control)
public:
    void _draw() override {
        const Vector2 size = get_size();
        const Color clear(UiStyle::PANEL_BG.r, UiStyle::PANEL_BG.g, UiStyle::PANEL_BG.b, 0.0f);
        const Color solid(UiStyle::PANEL_BG.r, UiStyle::PANEL_BG.g, UiStyle::PANEL_BG.b, 0.95f);
        // The colours follow the corners: the upper two are clear and the lower two nearly solid,
        // which makes the fade run downwards.
        draw_polygon({{0.0f, 0.0f}, {size.x, 0.0f}, {size.x, size.y}, {0.0f, size.y}}, {clear, clear, solid, solid});
        // Rounding puts the arrow's tip on a whole pixel. At a height of 12 the tip lies at y 10
        // and the arrow's flat top, 8 wide, at y 5.
        const float cx = std::round(size.x * 0.5f), bottom = size.y - 2.0f;
        draw_polygon({{cx - 4.0f, bottom - 5.0f}, {cx + 4.0f, bottom - 5.0f}, {cx, bottom}},
                     {PagedTextView::COLOR_ACTIVE, PagedTextView::COLOR_ACTIVE, PagedTextView::COLOR_ACTIVE});
    }
};
} // namespace

PagedTextView::PagedTextView() {
    set_name("PagedTextView");
    set_separation(3);
    category_nav_scroll = make_child<TouchDragScrollContainer>();
    category_nav_scroll->set_name("CategoryNavScroll");
    category_nav_scroll->set_custom_minimum_size({0, 24});
    category_nav_scroll->set_vertical_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
    category_nav_scroll->set_horizontal_scroll_mode(ScrollContainer::SCROLL_MODE_SHOW_NEVER);
    // Stays hidden until _rebuild_categories has counted the categories.
    category_nav_scroll->hide();
    category_nav_row = category_nav_scroll->make_child<HBoxContainer>();
    category_nav_row->set_name("CategoryNavRow");
    category_nav_row->set_separation(3);
    section_title = UiKit::title(this, "", "SectionTitle");
    // The body's scroll area fills a frame that also holds the marker drawn over its bottom edge.
    auto* body_frame = make_child<Control>();
    body_frame->set_name("BodyFrame");
    body_frame->set_v_size_flags(Control::SIZE_EXPAND_FILL);
    body_frame->set_mouse_filter(Control::MOUSE_FILTER_PASS);
    content_scroll = body_frame->make_child<TouchDragScrollContainer>();
    content_scroll->set_name("ContentScroll");
    content_scroll->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    content_scroll->set_horizontal_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
    _body_host = content_scroll->make_child<VBoxContainer>();
    _body_host->set_name("BodyHost");
    _body_host->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    body_label = _body_host->make_child<RichTextLabel>();
    body_label->set_name("BodyLabel");
    body_label->set_fit_content(true);
    body_label->set_autowrap(true);
    body_label->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    more_below_hint = body_frame->add_child(std::make_unique<MoreBelowHint>());
    more_below_hint->set_name("MoreBelowHint");
    more_below_hint->set_anchors_and_offsets_preset(Control::PRESET_BOTTOM_WIDE);
    // Measured up from the bottom edge, so the negative offset gives a band 12 units high.
    more_below_hint->set_offset(Control::SIDE_TOP, -MORE_BELOW_HEIGHT);
    // The band lies over the scroll area and must not take the presses and drags meant for the
    // text.
    more_below_hint->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    more_below_hint->hide();
    auto* row = UiKit::button_row(this, 6, "PagerRow");
    prev_button = UiKit::button(row, "PrevButton", "<");
    prev_button->set_custom_minimum_size({36, UiKit::BUTTON_HEIGHT});
    page_indicator = UiKit::label(row, "0/0", GameTheme::DIM_LABEL, "PageIndicator");
    next_button = UiKit::button(row, "NextButton", ">");
    next_button->set_custom_minimum_size({36, UiKit::BUTTON_HEIGHT});
    // The producers hand over translated texts: the localiser leaves these alone.
    for (Control* c : std::initializer_list<Control*>{section_title, body_label, page_indicator})
        c->set_meta(LocaleManager::SOURCE_META, Variant(std::string()));
}

void PagedTextView::_ready() {
    prev_button->pressed.connect(
        [this] {
            if (!_pages.empty()) go_to_page(_index - 1);
        },
        this);
    next_button->pressed.connect(
        [this] {
            if (!_pages.empty()) go_to_page(_index + 1);
        },
        this);
    content_scroll->bind_content_container(_body_host);
    // The band leaves the scroll bar uncovered.
    more_below_hint->set_offset(Control::SIDE_RIGHT, -float(content_scroll->get_theme_constant("scrollbar_width")));
    // Fills the widgets from the current state: the empty text when there are no pages yet,
    // otherwise the page at the index.
    _refresh();
}

// Checked every frame, because dragging, resizing and layout all move the edges without calling
// this class.
void PagedTextView::_process(double) { _update_cut_hints(); }

// Both edges must lie inside the stretch. With an offset of 30 and a width of 100, a button from
// 30 to 80 is in sight, while one from 110 to 150 is not, as 150 exceeds 130.5.
bool PagedTextView::is_category_button_in_sight(const Button* button) const {
    if (button == nullptr) return false;
    const float offset = category_nav_scroll->get_h_scroll();
    const float width = category_nav_scroll->get_size().x;
    const float left = button->get_position().x, right = left + button->get_size().x;
    // Half a pixel of slack: the row is drawn at whole pixels.
    return left >= offset - 0.5f && right <= offset + width + 0.5f;
}

void PagedTextView::_update_cut_hints() {
    for (Button* b : _category_buttons) {
        const bool in_sight = is_category_button_in_sight(b);
        // The button turns transparent instead of being hidden: a hidden one would leave the row's
        // layout and shift the positions measured here. It is disabled as well, so that an unseen
        // button cannot be pressed. Both are written only on a change, as this runs every frame.
        const float alpha = in_sight ? 1.0f : 0.0f;
        if (b->get_modulate().a != alpha) b->set_modulate(Color(1.0f, 1.0f, 1.0f, alpha));
        if (b->is_disabled() == in_sight) b->set_disabled(!in_sight);
    }
    // The half pixel keeps a rounding remainder at the end of the scroll from showing the marker.
    const bool more = !_pages.empty() && content_scroll->get_v_scroll() < content_scroll->get_v_scroll_max() - 0.5f;
    if (more_below_hint->is_visible() != more) more_below_hint->set_visible(more);
}

// A nav key wins even when it is empty, so a page can opt out of the categories despite having a
// title. A value that is not an object gives an empty label.
std::string PagedTextView::category_of(const Json& page) {
    std::string label;
    if (page.is_object() && page.contains("nav"))
        label = text_of(page, "nav");
    else if (page.is_object())
        label = text_of(page, "title");
    label = trim(label);
    // Cuts from the first opening bracket, and only if the text ends with a closing one: "锻造（1/2）"
    // becomes "锻造", "锻造（上）篇" stays whole, and "（1/2）" stays because its bracket is at position 0.
    const size_t at = label.find(OPEN_BRACKET);
    if (at != std::string::npos && at > 0 && label.size() >= CLOSE_BRACKET.size() &&
        label.compare(label.size() - CLOSE_BRACKET.size(), CLOSE_BRACKET.size(), CLOSE_BRACKET) == 0)
        label = trim(label.substr(0, at));
    return label;
}

// Anything but an array leaves the list empty, which shows the empty text. The categories are
// rebuilt before the refresh, because the highlight reads the new buttons and labels.
void PagedTextView::set_pages(const Json& pages) {
    _pages.clear();
    if (pages.is_array())
        for (const Json& p : pages)
            if (p.is_object()) _pages.push_back(p);
    _index = 0;
    _rebuild_categories();
    _refresh();
}

void PagedTextView::go_to_page(int64_t index) {
    // With five pages, 7 becomes 4 and -1 becomes 0. The empty case is split off because clamp
    // needs an upper bound that is not below the lower one, and here it would be -1.
    _index = _pages.empty() ? 0 : std::clamp<int64_t>(index, 0, int64_t(_pages.size()) - 1);
    _refresh();
}

// Labels, first pages and buttons are filled together, so the same index in all three means the
// same category; keep them in step. Pages with categories A, A, B, A give the labels A and B with
// first pages 0 and 2.
void PagedTextView::_rebuild_categories() {
    _category_labels.clear();
    _category_first_page.clear();
    // The old buttons leave the row's layout at once (hidden) though they are freed only at the end of
    // the frame, so the new ones are laid out from the row's start.
    for (Button* b : _category_buttons) {
        b->hide();
        b->queue_free();
    }
    _category_buttons.clear();
    for (size_t i = 0; i < _pages.size(); ++i) {
        const std::string label = category_of(_pages[i]);
        if (label.empty() ||
            std::find(_category_labels.begin(), _category_labels.end(), label) != _category_labels.end())
            continue;
        _category_labels.push_back(label);
        _category_first_page.push_back(int64_t(i));
        auto* button = category_nav_row->make_child<AnimatedButton>();
        button->set_text(label);
        button->set_meta(LocaleManager::SOURCE_META, Variant(std::string())); // already translated
        button->set_custom_minimum_size({0, 20});
        button->add_theme_font_size_override("font_size", GameTheme::SMALL_BUTTON_FONT_SIZE);
        button->set_focus_mode(Control::FOCUS_NONE);
        // Copied into the handler by value, since the loop variable is gone by the time the button
        // is pressed.
        const int64_t first = int64_t(i);
        button->pressed.connect([this, first] { go_to_page(first); }, this);
        _category_buttons.push_back(button);
    }
    category_nav_scroll->set_visible(_category_labels.size() >= 2);
    if (SceneTree* tree = get_tree()) {
        // The view may be freed before the deferred call runs, so the call holds a weak reference
        // and does nothing once it is gone.
        WeakRef<PagedTextView> weak(this);
        tree->call_deferred([weak] {
            if (PagedTextView* view = weak.get()) {
                view->category_nav_scroll->bind_content_container(view->category_nav_row);
                view->category_nav_scroll->set_visible(view->_category_labels.size() >= 2);
            }
        });
    }
}

void PagedTextView::_refresh() {
    if (_pages.empty()) {
        section_title->set_text("");
        body_label->set_text(LocaleManager::tr(EMPTY_TEXT));
        page_indicator->set_text("0/0");
        prev_button->set_disabled(true);
        next_button->set_disabled(true);
        // Still needed without pages: it gives any category button the inactive colours. This
        // branch returns without emitting page_changed.
        _update_highlight();
        return;
    }
    const Json& page = _pages[size_t(_index)];
    section_title->set_text(text_of(page, "title"));
    body_label->set_text(text_of(page, "body"));
    // The index counts from 0 and the display from 1, so index 2 of five pages reads "3/5".
    page_indicator->set_text(TextFormat::fill("%d/%d", {std::to_string(_index + 1), std::to_string(_pages.size())}));
    prev_button->set_disabled(_index <= 0);
    next_button->set_disabled(_index >= int64_t(_pages.size()) - 1);
    // Each refresh starts the body at its top; otherwise a new page would open at the previous
    // page's scroll position.
    content_scroll->set_v_scroll(0.0f);
    _update_highlight();
    // Emitted last, so listeners find the texts, buttons and highlight already matching the index.
    page_changed.emit(_index);
}

std::string PagedTextView::get_active_category() const {
    if (_pages.empty()) return "";
    const std::string active = category_of(_pages[size_t(_index)]);
    // Answers only a label that has a button. A page without a category gives an empty text, which
    // is never among the labels because the rebuild skips it.
    return std::find(_category_labels.begin(), _category_labels.end(), active) != _category_labels.end() ? active : "";
}

void PagedTextView::_update_highlight() {
    const std::string active = get_active_category();
    for (size_t i = 0; i < _category_buttons.size(); ++i) {
        Button* b = _category_buttons[i];
        // The first test makes sure that nothing is lit for a page without a category.
        const bool on = !active.empty() && _category_labels[i] == active;
        b->add_theme_color_override("font_color", on ? COLOR_ACTIVE : COLOR_INACTIVE);
        b->add_theme_color_override("font_pressed_color", on ? COLOR_ACTIVE : COLOR_INACTIVE);
        b->add_theme_color_override("font_hover_color", on ? COLOR_ACTIVE : COLOR_HOVER);
    }
    if (SceneTree* tree = get_tree()) {
        WeakRef<PagedTextView> weak(this);
        // Put off because buttons made in the same call may not have their final positions yet,
        // and the scroll is computed from those.
        tree->call_deferred([weak] {
            if (PagedTextView* view = weak.get()) view->_scroll_active_into_view();
        });
    }
}

void PagedTextView::_scroll_active_into_view() {
    const std::string active = get_active_category();
    const float width = category_nav_scroll->get_size().x;
    // Without a width the row has not been laid out, and there is nothing to centre in.
    if (active.empty() || width <= 0.0f) return;
    for (size_t i = 0; i < _category_buttons.size(); ++i) {
        if (_category_labels[i] != active) continue;
        Button* b = _category_buttons[i];
        const float left = b->get_position().x, right = left + b->get_size().x;
        const float offset = category_nav_scroll->get_h_scroll();
        // A button already wholly in view leaves the row where it is, so a page change does not
        // move it needlessly.
        if (left >= offset && right <= offset + width) return;
        const float centre = left + b->get_size().x * 0.5f;
        // Centres the button as far as the row allows. With a width of 100, a button from 160 to
        // 200 has its centre at 180 and asks for 130, which is cut to 120 if that is the maximum;
        // a centre at 25 would ask for -25 and gets 0.
        category_nav_scroll->set_h_scroll(
            std::round(std::clamp(centre - width * 0.5f, 0.0f, category_nav_scroll->get_h_scroll_max())));
        return;
    }
}
