// Widget behaviour: button firing rules, option lists, text fields with IME, scrolling, tabs,
// rich text spans and wrapped labels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/input/input_map.hpp"
#include "engine/render/font.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"

namespace {

class WidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Viewport::main().reset();
        InputMap::get_singleton().load_defaults();
        layer = tree.get_root()->make_child<CanvasLayer>();
    }
    void send(InputEvent& e) { Input::get_singleton().parse_input_event(e); }
    void press(Vector2 at) {
        InputEventMouseButton e(MouseButton::LEFT, true, at);
        send(e);
    }
    void release(Vector2 at) {
        InputEventMouseButton e(MouseButton::LEFT, false, at);
        send(e);
    }
    void move(Vector2 to) {
        InputEventMouseMotion e(to, to - Input::get_singleton().get_mouse_position(),
                                Input::get_singleton().get_mouse_button_mask());
        send(e);
    }
    void key(Key k, int mods = 0) {
        InputEventKey down(k, true, mods);
        send(down);
        InputEventKey up(k, false, mods);
        send(up);
    }

    SceneTree tree;
    CanvasLayer* layer = nullptr;
};

struct Counts {
    int down = 0, pressed = 0, up = 0, toggled_on = 0, toggled_off = 0;
};

void watch(BaseButton* b, Counts& c) {
    b->button_down.connect([&c] { ++c.down; });
    b->pressed.connect([&c] { ++c.pressed; });
    b->button_up.connect([&c] { ++c.up; });
    b->toggled.connect([&c](bool on) { ++(on ? c.toggled_on : c.toggled_off); });
}

TEST_F(WidgetsTest, ButtonFiresOnReleaseInsideOnlyAndCanBeReleasedWithoutFiring) {
    auto* b = layer->make_child<Button>("确定 OK");
    b->set_rect(Rect2(0, 0, 60, 20));
    Counts c;
    watch(b, c);
    press({5, 5});
    EXPECT_TRUE(b->is_pressing());
    release({5, 5});
    EXPECT_EQ(c.down, 1);
    EXPECT_EQ(c.pressed, 1);
    EXPECT_EQ(c.up, 1);

    // Dragged off before the release: no press.
    press({5, 5});
    move({100, 5});
    EXPECT_FALSE(b->is_pressing());
    release({100, 5});
    EXPECT_EQ(c.pressed, 1);

    // A scroll gesture takes the press over: the release fires nothing.
    press({5, 5});
    b->release_without_firing();
    release({5, 5});
    EXPECT_EQ(c.pressed, 1);
    EXPECT_EQ(c.down, 3);

    // Firing on press-down.
    b->set_action_mode(BaseButton::ACTION_MODE_BUTTON_PRESS);
    press({5, 5});
    EXPECT_EQ(c.pressed, 2);
    release({5, 5});
    EXPECT_EQ(c.pressed, 2);

    // Disabled: nothing at all, and nothing beneath gets the click either.
    b->set_disabled(true);
    press({5, 5});
    release({5, 5});
    EXPECT_EQ(c.pressed, 2);
    EXPECT_EQ(c.down, 4);
    // A disabled look still presses.
    b->set_disabled(false);
    b->set_disabled_look(true);
    EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_DISABLED);
    press({5, 5});
    EXPECT_EQ(c.pressed, 3);
}

TEST_F(WidgetsTest, TogglesAndCheckBoxes) {
    auto* cb = layer->make_child<CheckBox>("音乐 Music");
    cb->set_rect(Rect2(0, 0, 80, 16));
    Counts c;
    watch(cb, c);
    press({5, 5});
    release({5, 5});
    EXPECT_TRUE(cb->is_pressed());
    press({5, 5});
    release({5, 5});
    EXPECT_FALSE(cb->is_pressed());
    EXPECT_EQ(c.toggled_on, 1);
    EXPECT_EQ(c.toggled_off, 1);
    cb->set_pressed_no_signal(true);
    cb->set_pressed(true);
    EXPECT_EQ(c.toggled_on, 1);
    // Keyboard: ui_accept on the focused box.
    cb->grab_focus();
    key(Key::ENTER);
    EXPECT_FALSE(cb->is_pressed());
}

TEST_F(WidgetsTest, OptionButtonOpensAListAndReportsTheChoice) {
    auto* o = layer->make_child<OptionButton>();
    o->add_item("低", 10);
    o->add_item("中", 20);
    o->add_item("高 High", 30);
    o->set_item_disabled(1, true);
    o->set_position({10, 10});
    EXPECT_EQ(o->get_selected(), 0);
    EXPECT_EQ(o->get_selected_id(), 10);
    EXPECT_EQ(o->get_item_index(30), 2);
    EXPECT_EQ(o->get_text(), "低");
    std::vector<int> chosen;
    o->item_selected.connect([&](int i) { chosen.push_back(i); });
    Vector2 c = o->get_global_rect().get_center();
    press(c);
    release(c);
    ASSERT_TRUE(o->is_popup_open());
    Control* list = Gui::get().find_control_at(c + Vector2(0, 30));
    ASSERT_NE(list, nullptr);
    auto* popup = dynamic_cast<OptionPopup*>(list);
    ASSERT_NE(popup, nullptr);
    // Rows: the disabled one refuses, the third one is taken.
    Rect2 pr = popup->get_global_rect();
    float ih = popup->item_height();
    Ref<StyleBox> sb = popup->get_theme_stylebox("panel");
    float top = pr.position.y + (sb ? sb->get_margin(1) : 0.0f);
    Vector2 row1(pr.position.x + 10, top + ih * 1.5f), row2(pr.position.x + 10, top + ih * 2.5f);
    press(row1);
    release(row1);
    EXPECT_TRUE(chosen.empty());
    press(row2);
    release(row2);
    EXPECT_EQ(chosen, (std::vector<int>{2}));
    EXPECT_EQ(o->get_text(), "高 High");
    EXPECT_FALSE(o->is_popup_open());
    tree.step(1);

    // A press outside closes the list and reaches nothing else.
    press(c);
    release(c);
    ASSERT_TRUE(o->is_popup_open());
    press({400, 250});
    EXPECT_FALSE(o->is_popup_open());
    release({400, 250});
    EXPECT_EQ(chosen.size(), 1u);
    o->clear();
    EXPECT_EQ(o->get_selected(), -1);
}

TEST_F(WidgetsTest, LineEditLimitsLengthTakesImeTextAndSubmits) {
    auto* e = layer->make_child<LineEdit>();
    e->set_rect(Rect2(0, 0, 120, 18));
    e->set_max_length(5);
    e->set_placeholder("输入名字");
    std::vector<std::string> submitted, rejected;
    e->text_submitted.connect([&](const std::string& t) { submitted.push_back(t); });
    e->text_change_rejected.connect([&](const std::string& t) { rejected.push_back(t); });
    press({5, 5});
    release({5, 5});
    ASSERT_TRUE(e->has_focus());
    EXPECT_TRUE(Input::get_singleton().is_text_input_active());

    InputEventTextEditing composing("ming", 4);
    send(composing);
    EXPECT_EQ(e->get_composition(), "ming");
    EXPECT_EQ(e->get_text(), "");
    InputEventTextInput commit("小明");
    send(commit);
    EXPECT_EQ(e->get_composition(), "");
    InputEventTextInput more("abcd");
    send(more);
    EXPECT_EQ(e->get_text(), "小明abc");
    EXPECT_EQ(rejected, (std::vector<std::string>{"d"}));
    key(Key::BACKSPACE);
    EXPECT_EQ(e->get_text(), "小明ab");
    key(Key::HOME);
    key(Key::DELETE);
    EXPECT_EQ(e->get_text(), "明ab");
    key(Key::A, 2); // ctrl+a
    EXPECT_EQ(e->get_selected_text(), "明ab");
    InputEventTextInput replace("新");
    send(replace);
    EXPECT_EQ(e->get_text(), "新");
    key(Key::ENTER);
    EXPECT_EQ(submitted, (std::vector<std::string>{"新"}));
    // Line breaks never enter a one-line field; a shorter limit cuts what is there.
    e->insert_text_at_caret("a\nb");
    EXPECT_EQ(e->get_text(), "新ab");
    e->set_max_length(2);
    EXPECT_EQ(e->get_text(), "新a");
    e->release_focus();
    EXPECT_FALSE(Input::get_singleton().is_text_input_active());
}

TEST_F(WidgetsTest, LineEditTellsWhenItGainsAndLosesFocus) {
    // A code box keeps itself above the on-screen keyboard while focused and moves back after.
    auto* code = layer->make_child<LineEdit>();
    code->set_rect(Rect2(0, 0, 120, 18));
    auto* other = layer->make_child<Button>("确定");
    other->set_rect(Rect2(0, 40, 60, 18));
    std::vector<std::string> events;
    code->focus_entered.connect([&] { events.push_back("in"); });
    code->focus_exited.connect([&] { events.push_back("out"); });
    press({5, 5});
    release({5, 5});
    press({5, 5}); // a second click on the focused box is not a new focus
    release({5, 5});
    press({5, 45});
    release({5, 45});
    code->grab_focus();
    code->release_focus();
    EXPECT_EQ(events, (std::vector<std::string>{"in", "out", "in", "out"}));
    EXPECT_FALSE(Input::get_singleton().is_text_input_active());
}

TEST_F(WidgetsTest, ScrollContainerOffsetsWheelAndScrollIntoView) {
    auto* s = layer->make_child<ScrollContainer>();
    s->set_horizontal_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
    s->set_rect(Rect2(0, 0, 100, 50));
    auto* list = s->make_child<VBoxContainer>();
    list->set_separation(0);
    std::vector<Control*> rows;
    for (int i = 0; i < 10; ++i) {
        auto* r = list->make_child<Control>();
        r->set_custom_minimum_size({10, 20});
        rows.push_back(r);
    }
    tree.step(2);
    EXPECT_EQ(s->get_v_scroll_max(), 150.0f);
    EXPECT_EQ(list->get_size().x, 96.0f); // the bar's width is left free
    s->set_v_scroll(12.75f);
    EXPECT_EQ(s->get_v_scroll(), 12.75f);
    EXPECT_EQ(list->get_position().y, -12.0f);
    s->set_v_scroll(1000);
    EXPECT_EQ(s->get_v_scroll(), 150.0f);
    s->set_v_scroll(0);
    InputEventMouseButton wheel(MouseButton::WHEEL_DOWN, true, {50, 25});
    send(wheel);
    EXPECT_EQ(s->get_v_scroll(), ScrollContainer::WHEEL_STEP);
    s->ensure_control_visible(rows[6]); // rows[6] spans 120..140
    EXPECT_EQ(s->get_v_scroll(), 90.0f);
    s->ensure_control_visible(rows[1]);
    EXPECT_EQ(s->get_v_scroll(), 20.0f);
    // Content no longer larger: offsets return within range.
    for (int i = 2; i < 10; ++i) rows[size_t(i)]->queue_free();
    tree.step(3);
    EXPECT_EQ(s->get_v_scroll_max(), 0.0f);
    EXPECT_EQ(s->get_v_scroll(), 0.0f);
}

TEST_F(WidgetsTest, TabContainerShowsOneTabAndSwitchesOnClick) {
    auto* t = layer->make_child<TabContainer>();
    t->set_rect(Rect2(0, 0, 200, 100));
    auto* a = t->make_child<Control>();
    a->set_name("音频");
    auto* b = t->make_child<Control>();
    b->set_name("画面");
    t->set_tab_title(1, "Video");
    tree.step(1);
    EXPECT_EQ(t->get_tab_count(), 2);
    EXPECT_EQ(t->get_tab_title(0), "音频");
    EXPECT_EQ(t->get_tab_title(1), "Video");
    EXPECT_TRUE(a->is_visible());
    EXPECT_FALSE(b->is_visible());
    std::vector<int> changes;
    t->tab_changed.connect([&](int i) { changes.push_back(i); });
    Vector2 at = t->get_tab_rect(1).get_center();
    press(at);
    release(at);
    tree.step(1);
    EXPECT_EQ(t->get_current_tab(), 1);
    EXPECT_TRUE(b->is_visible());
    EXPECT_FALSE(a->is_visible());
    EXPECT_GT(b->get_position().y, 0.0f); // below the tab row
    t->set_current_tab(1);
    t->set_current_tab(5);
    EXPECT_EQ(changes, (std::vector<int>{1}));
}

TEST_F(WidgetsTest, RichTextSpansAndBrokenTags) {
    struct Case {
        const char* bbcode;
        const char* parsed;
        size_t spans;
    };
    for (const Case& c : {Case{"[color=#ff0000]红[/color]色 and [b]粗[/b]", "红色 and 粗", 3},
                          Case{"[color=#zzzzzz]x[/color]", "[color=#zzzzzz]x[/color]", 1},
                          Case{"a [i]b[/i] [b]c", "a [i]b[/i] c", 2}, Case{"[/b]plain[", "[/b]plain[", 1}}) {
        auto spans = RichTextLabel::parse_bbcode(c.bbcode);
        std::string joined;
        for (auto& s : spans) joined += s.text;
        EXPECT_EQ(joined, c.parsed) << c.bbcode;
        EXPECT_EQ(spans.size(), c.spans) << c.bbcode;
    }
    auto spans = RichTextLabel::parse_bbcode("[color=#40c080]绿[b]粗[/b][/color]");
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_TRUE(spans[1].bold && spans[1].has_color);
    EXPECT_TRUE(spans[1].color.is_equal_approx(Color::from_html("#40c080")));
}

TEST_F(WidgetsTest, WrappedLabelsMeasureHeightAtAWidth) {
    if (!Font::get_default()) GTEST_SKIP() << "no CJK font on this machine";
    auto* l = layer->make_child<Label>("背包已满，无法拾取物品。The backpack is full.");
    l->set_autowrap_mode(TextWrap::WORD_SMART);
    l->set_custom_minimum_size({60, 0});
    float one_line = l->get_line_height();
    EXPECT_GT(l->get_content_height_at(60), one_line * 2);
    EXPECT_FLOAT_EQ(l->get_content_height_at(2000), one_line);
    l->set_size({60, 0});
    tree.step(1);
    EXPECT_GE(l->get_size().y, l->get_content_height_at(60));
    EXPECT_GT(l->get_line_count(), 2);

    auto* r = layer->make_child<RichTextLabel>();
    r->set_fit_content(true);
    r->set_text("[b]提示[/b]：[color=#ffc259]金币不足[/color] not enough coins");
    r->set_size({80, 0});
    tree.step(1);
    EXPECT_GT(r->get_line_count(), 1);
    EXPECT_GE(r->get_size().y, r->get_content_height());
}

TEST_F(WidgetsTest, RangesClampAndSnap) {
    auto* s = layer->make_child<HSlider>();
    s->set_rect(Rect2(0, 0, 108, 10));
    s->set_step(0.5);
    std::vector<double> values;
    s->value_changed.connect([&](double v) { values.push_back(v); });
    s->set_value(75.3);
    EXPECT_DOUBLE_EQ(s->get_value(), 75.5);
    s->set_value(500);
    EXPECT_DOUBLE_EQ(s->get_value(), 100.0);
    s->set_value(100);
    EXPECT_EQ(values.size(), 2u);
    // A click at the left end of the track sets the minimum.
    press({2, 5});
    release({2, 5});
    EXPECT_DOUBLE_EQ(s->get_value(), 0.0);
    s->set_editable(false);
    press({100, 5});
    release({100, 5});
    EXPECT_DOUBLE_EQ(s->get_value(), 0.0);

    auto* p = layer->make_child<ProgressBar>();
    p->set_max(200);
    p->set_value(50);
    EXPECT_DOUBLE_EQ(p->get_as_ratio(), 0.25);
}

} // namespace

// A menu that opens over play: its buttons act only on a press that began on them while they were shown.
// The click in flight when the menu opens, a press that left the button, a press when the button was
// hidden halfway through, all do nothing; a fresh click does.
TEST_F(WidgetsTest, AButtonActsOnlyOnAPressThatBeganOnItWhileShown) {
    struct Case {
        const char* what;
        bool paused_menu; // the menu takes input only while the tree is paused, as the death menu does
    };
    for (const Case& c : {Case{"plain menu", false}, Case{"paused menu", true}}) {
        auto* menu = layer->make_child<Control>();
        menu->set_rect(Rect2(0, 0, 400, 300));
        if (c.paused_menu) menu->set_process_mode(Node::PROCESS_MODE_WHEN_PAUSED);
        auto* b = menu->make_child<Button>("返回主菜单");
        b->set_rect(Rect2(100, 100, 120, 40));
        menu->hide();
        Counts n;
        watch(b, n);
        tree.step(1);

        // Pressed while the menu was still hidden (and the game running), let go over the shown button.
        press({150, 120});
        if (c.paused_menu) tree.set_paused(true);
        menu->show();
        tree.step(1);
        move({152, 121});
        release({152, 121});
        EXPECT_EQ(n.pressed, 0) << c.what;
        EXPECT_FALSE(b->is_pressing()) << c.what;

        // Held from before the menu, then moved over the button and let go there.
        press({10, 280});
        move({150, 120});
        release({150, 120});
        EXPECT_EQ(n.pressed, 0) << c.what;

        // A new click on the shown button acts.
        press({150, 120});
        release({150, 120});
        EXPECT_EQ(n.pressed, 1) << c.what;

        // A press that leaves the button and comes back before its release does nothing.
        press({150, 120});
        move({300, 250});
        move({150, 120});
        release({150, 120});
        EXPECT_EQ(n.pressed, 1) << c.what;

        // Hidden while held and shown again before the release: that press is over.
        press({150, 120});
        menu->hide();
        menu->show();
        release({150, 120});
        EXPECT_EQ(n.pressed, 1) << c.what;

        // And the next click still works.
        press({150, 120});
        release({150, 120});
        EXPECT_EQ(n.pressed, 2) << c.what;

        tree.set_paused(false);
        menu->queue_free();
        tree.step(1);
    }
}

namespace {
// A clipped button narrower than its text draws as much of it as fits and "…", never past its edge; a text
// that fits, or a button that is not clipped, draws whole.
TEST_F(WidgetsTest, AClippedButtonEndsATooLongTextInAnEllipsisInsideItsEdge) {
    if (!Font::get_default()) GTEST_SKIP() << "no CJK font on this machine";
    struct Case {
        const char* text;
        float width;
        bool clipped;
        bool whole;
    };
    for (const Case& c : {Case{"暗黑武士刀", 40.0f, true, false}, Case{"Dark warrior katana", 50.0f, true, false},
                          Case{"长剑", 80.0f, true, true}, Case{"暗黑武士刀", 40.0f, false, true}}) {
        auto* b = layer->make_child<Button>(c.text);
        b->set_clip_text(c.clipped);
        b->set_size({c.width, 20});
        tree.step(1);
        const std::string drawn = b->get_drawn_text();
        if (c.whole) {
            EXPECT_EQ(drawn, c.text) << c.text << " at " << c.width;
        } else {
            ASSERT_GE(drawn.size(), 3u) << c.text;
            EXPECT_EQ(drawn.substr(drawn.size() - 3), "…") << drawn;
            EXPECT_LT(drawn.size(), std::string(c.text).size() + 3) << drawn;
            const float room = b->get_size().x - b->get_theme_stylebox("normal")->get_minimum_size().x;
            EXPECT_LE(b->get_theme_font()->get_string_width(drawn, b->get_theme_font_size()), room + 0.5f)
                << drawn << " runs past " << c.width;
        }
        b->queue_free();
        tree.step(1);
    }
}
} // namespace
