// The read-only multi-line text box: select-all and copy, pointer and key selection, wrapping and
// scrolling.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/os.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/input/input_map.hpp"
#include "engine/render/font.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/text_edit.hpp"

namespace {

const char* REPORT = "错误报告 Error report\n存档读取失败：profile.json\nline three";

class TextEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        Viewport::main().reset();
        InputMap::get_singleton().load_defaults();
        OS::set_clipboard("before");
        layer = tree.get_root()->make_child<CanvasLayer>();
        box = layer->make_child<TextEdit>();
        box->set_rect(Rect2(10, 10, 200, 80));
        box->set_text(REPORT);
    }
    void send(InputEvent& e) { Input::get_singleton().parse_input_event(e); }
    void click(Vector2 at, bool shift = false, bool double_click = false) {
        InputEventMouseButton down(MouseButton::LEFT, true, at);
        down.shift_pressed = shift;
        down.double_click = double_click;
        send(down);
        InputEventMouseButton up(MouseButton::LEFT, false, at);
        send(up);
    }
    void key(Key k, int mods = 0) {
        InputEventKey down(k, true, mods);
        send(down);
        InputEventKey up(k, false, mods);
        send(up);
    }
    // The middle of the character cell at `index`, in view coordinates.
    Vector2 at_index(int index) const {
        Vector2 p = box->get_index_position(index) + Vector2(0.5f, box->get_line_height() * 0.5f);
        return box->get_global_transform_with_canvas().xform(p);
    }
    int index_of(const std::string& part) const {
        size_t byte = box->get_text().find(part);
        return int(Utf8::length(std::string_view(box->get_text()).substr(0, byte)));
    }

    SceneTree tree;
    CanvasLayer* layer = nullptr;
    TextEdit* box = nullptr;
};

TEST_F(TextEditTest, SelectAllAndCopyPutTheWholeTextOnTheClipboard) {
    // What a report dialog does when it opens: caret on the first line, everything selected.
    box->set_caret_line(0);
    box->select_all();
    EXPECT_EQ(box->get_selected_text(), REPORT);
    EXPECT_EQ(box->get_caret_line(), 2);
    EXPECT_TRUE(box->copy());
    EXPECT_EQ(OS::get_clipboard(), REPORT);

    // Nothing selected: copying leaves the clipboard as it was.
    OS::set_clipboard("kept");
    box->deselect();
    EXPECT_FALSE(box->copy());
    EXPECT_EQ(OS::get_clipboard(), "kept");

    // The same through the keys of a focused box.
    box->grab_focus();
    key(Key::A, 2);
    key(Key::C, 2);
    EXPECT_EQ(OS::get_clipboard(), REPORT);
    // A new text drops the old selection.
    box->set_text("新的 new");
    EXPECT_FALSE(box->has_selection());
    EXPECT_EQ(box->get_caret_index(), 0);
}

TEST_F(TextEditTest, TheTextCannotBeChangedByThePlayer) {
    box->grab_focus();
    key(Key::A, 2);
    InputEventTextInput typed("x");
    send(typed);
    key(Key::BACKSPACE);
    key(Key::DELETE);
    key(Key::X, 2);
    key(Key::V, 2);
    EXPECT_EQ(box->get_text(), REPORT);
    // Keys it does not use go on to the game (escape closes the dialog holding it).
    InputEventKey esc(Key::ESCAPE, true);
    send(esc);
    EXPECT_FALSE(esc.is_handled());
}

TEST_F(TextEditTest, KeysMoveTheCaretByCharacterAndLineAndShiftSelects) {
    box->grab_focus();
    int second = index_of("存档");
    box->set_caret_index(second);
    EXPECT_EQ(box->get_caret_line(), 1);
    EXPECT_EQ(box->get_caret_column(), 0);
    key(Key::RIGHT, 1);
    key(Key::RIGHT, 1);
    EXPECT_EQ(box->get_selected_text(), "存档");
    // Left without Shift collapses to the start of the selection.
    key(Key::LEFT);
    EXPECT_FALSE(box->has_selection());
    EXPECT_EQ(box->get_caret_index(), second);
    key(Key::LEFT, 1);
    EXPECT_EQ(box->get_selected_text(), "\n");

    struct Case {
        int from_line, column, to_line, line, column_out;
    };
    // A new line keeps the column where it is long enough; lines out of range are clamped.
    for (Case c : {Case{0, 5, 1, 1, 5}, Case{1, 15, 2, 2, 10}, Case{0, 0, 9, 2, 0}, Case{1, 4, -3, 0, 4}}) {
        box->set_caret_line(c.from_line);
        box->set_caret_column(c.column);
        box->set_caret_line(c.to_line);
        EXPECT_EQ(box->get_caret_line(), c.line);
        EXPECT_EQ(box->get_caret_column(), c.column_out);
    }
    key(Key::END, 2);
    EXPECT_EQ(box->get_caret_index(), box->get_length());
    key(Key::HOME, 3);
    EXPECT_EQ(box->get_selected_text(), REPORT);
}

TEST_F(TextEditTest, PressAndDragSelectsAcrossLinesAndShiftExtends) {
    if (!Font::get_default()) GTEST_SKIP() << "no CJK font on this machine";
    int from = index_of("报告");
    int to = index_of("读取");
    InputEventMouseButton down(MouseButton::LEFT, true, at_index(from));
    send(down);
    EXPECT_TRUE(box->has_focus());
    InputEventMouseMotion drag(at_index(to), {}, MOUSE_BUTTON_MASK_LEFT);
    send(drag);
    InputEventMouseButton up(MouseButton::LEFT, false, at_index(to));
    send(up);
    EXPECT_EQ(box->get_selected_text(), "报告 Error report\n存档");
    key(Key::C, 2);
    EXPECT_EQ(OS::get_clipboard(), "报告 Error report\n存档");

    // Shift+press moves the caret end, keeping the anchor.
    click(at_index(index_of("three")), true);
    EXPECT_EQ(box->get_selected_text(), "报告 Error report\n存档读取失败：profile.json\nline ");
    // A plain press drops the selection; a double press selects everything.
    click(at_index(3));
    EXPECT_FALSE(box->has_selection());
    click(at_index(3), false, true);
    EXPECT_EQ(box->get_selected_text(), REPORT);
}

TEST_F(TextEditTest, LongTextWrapsAndScrollsWithTheWheelAndTheCaret) {
    if (!Font::get_default()) GTEST_SKIP() << "no CJK font on this machine";
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "第" + std::to_string(i) + "行：背包已满，无法拾取物品。The backpack is full.\n";
    box->set_text(text);
    EXPECT_EQ(box->get_line_count(), 31);
    EXPECT_GT(box->get_visual_line_count(), 31); // lines wider than the box wrap
    ASSERT_GT(box->get_max_v_scroll(), 0.0f);

    Vector2 inside(100, 50);
    InputEventMouseButton wheel(MouseButton::WHEEL_DOWN, true, inside);
    send(wheel);
    EXPECT_TRUE(wheel.is_handled());
    EXPECT_FLOAT_EQ(box->get_v_scroll(), box->get_line_height() * 3.0f);
    // At the top the wheel is left for whatever holds the box.
    box->set_v_scroll(0.0f);
    InputEventMouseButton up(MouseButton::WHEEL_UP, true, inside);
    send(up);
    EXPECT_FALSE(up.is_handled());

    // The caret moving to the end brings the last line into view.
    box->grab_focus();
    key(Key::END, 2);
    EXPECT_FLOAT_EQ(box->get_v_scroll(), box->get_max_v_scroll());
    Vector2 caret = box->get_index_position(box->get_caret_index());
    EXPECT_GE(caret.y, 0.0f);
    EXPECT_LE(caret.y + box->get_line_height(), box->get_size().y);
    // Scrolling is kept inside the content; a wider box needs fewer lines and less scrolling.
    box->set_v_scroll(1e6f);
    EXPECT_FLOAT_EQ(box->get_v_scroll(), box->get_max_v_scroll());
    int narrow_lines = box->get_visual_line_count();
    box->set_size({460, 80});
    EXPECT_LT(box->get_visual_line_count(), narrow_lines);
    EXPECT_LE(box->get_v_scroll(), box->get_max_v_scroll());
    box->set_wrap_mode(TextWrap::OFF);
    EXPECT_EQ(box->get_visual_line_count(), 31);
}

} // namespace
