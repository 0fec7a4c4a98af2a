// What lies over the screens without being one keeps clear of their boxes: the toasts move above or below
// an open question, the pickup feed fades out over an open panel; a screen's tooltips wait while another
// screen is open over it; a question inside a panel is the topmost screen and Escape answers only it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/input/input_map.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/ui/keep_clear.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "src/scenes/ui/pickup_feed/pickup_feed_ui.hpp"
#include "src/scripts/portrait_screen.hpp"
#include "tests/support/toast_texts.hpp"

namespace {

struct KeepClearTest : ::testing::Test {
    std::unique_ptr<SceneTree> tree;
    ScreenStack* stack = nullptr;
    void SetUp() override {
        Viewport::main().reset();
        InputMap::get_singleton().load_defaults();
        tree = std::make_unique<SceneTree>();
        stack = ScreenStack::of(tree.get());
        tree->step(1);
    }
    // A full-window screen on its own layer holding one box at `box`.
    Control* open_screen(Rect2 box, int order = 50) {
        auto* layer = tree->get_root()->make_child<CanvasLayer>();
        layer->set_layer(order);
        auto* screen = layer->make_child<Control>();
        screen->set_rect(Viewport::main().get_visible_rect());
        screen->set_mouse_filter(Control::MOUSE_FILTER_IGNORE); // only its box takes the pointer
        auto* panel = screen->make_child<PanelContainer>();
        panel->set_rect(box);
        panel->set_custom_minimum_size(box.size);
        stack->push_screen(screen);
        return screen;
    }
    void key(Key k) {
        InputEventKey down(k, true, 0);
        Input::get_singleton().parse_input_event(down);
        InputEventKey up(k, false, 0);
        Input::get_singleton().parse_input_event(up);
    }
};

TEST(KeepClearPlace, TheColumnGoesAboveOrBelowTheBoxesItMeets) {
    const std::vector<Rect2> boxes = {Rect2(100, 60, 200, 120)};
    // Clear where it is: it stays.
    EXPECT_FLOAT_EQ(KeepClear::clear_top(0, 50, 30, 26, boxes, 270), 26.0f);
    // Meets the box and no room above: right below it.
    EXPECT_FLOAT_EQ(KeepClear::clear_top(110, 100, 60, 70, boxes, 270), 184.0f);
    // Room above: right above it.
    EXPECT_FLOAT_EQ(KeepClear::clear_top(110, 100, 20, 50, boxes, 270), 36.0f);
    // No room either way: where it was.
    EXPECT_FLOAT_EQ(KeepClear::clear_top(110, 100, 100, 50, {Rect2(0, 20, 480, 230)}, 270), 50.0f);
}

TEST(KeepClearPlace, BesideABoxWithNoRoomAboveOrBelowInTheWiderStrip) {
    const Rect2 column(110, 26, 260, 24);
    struct Case {
        const char* name;
        std::vector<Rect2> boxes;
        float left, width; // width 0: no strip is wide enough
    };
    const std::vector<Case> cases = {
        {"a phone in the middle: left, against it", {Rect2(172, 24, 136, 222)}, 2.0f, 166.0f},
        {"a phone right of the middle: the wider left", {Rect2(240, 24, 136, 222)}, 2.0f, 234.0f},
        {"a phone left of the middle: the wider right", {Rect2(60, 24, 136, 222)}, 200.0f, 260.0f},
        {"a card nearly as wide as the view: none", {Rect2(100, 10, 280, 250)}, 0.0f, 0.0f},
        {"a box away from the column's height: the column as it is", {Rect2(172, 120, 136, 100)}, 110.0f, 260.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect2 side = KeepClear::beside(column, 120.0f, c.boxes, 480.0f);
        EXPECT_FLOAT_EQ(side.size.x, c.width);
        if (c.width > 0.0f) {
            EXPECT_FLOAT_EQ(side.position.x, c.left);
            EXPECT_FALSE(KeepClear::meets_any(side, c.boxes));
            EXPECT_GE(side.position.x, 2.0f);
            EXPECT_LE(side.end().x, 478.0f);
        }
    }
}

// Marked boxes: with no screen open they are what the toasts keep clear of (a speech bubble, a title); a
// box marked inside a screen is one of its boxes; a marked box under an open screen is not counted.
TEST_F(KeepClearTest, MarkedBoxesCountAloneOrInsideTheTopScreen) {
    auto* hud = tree->get_root()->make_child<CanvasLayer>();
    auto* title = hud->make_child<Label>("迷雾丛林");
    title->set_rect(Rect2(118, 42, 256, 13));
    KeepClear::mark_box(title);
    auto* hidden = hud->make_child<Label>("提示");
    hidden->set_rect(Rect2(10, 200, 40, 10));
    KeepClear::mark_box(hidden);
    hidden->hide();
    tree->step(1);
    ASSERT_EQ(KeepClear::top_boxes(title).size(), 1u);
    EXPECT_EQ(KeepClear::top_boxes(title).front(), Rect2(118, 42, 256, 13));
    // A screen opens: its boxes only, the marked picture inside it among them.
    Control* phone = open_screen(Rect2(0, 0, 1, 1));
    auto* body = phone->make_child<Control>();
    body->set_rect(Rect2(172, 24, 136, 222));
    KeepClear::mark_box(body);
    const std::vector<Rect2> boxes = KeepClear::top_boxes(title);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(std::find(boxes.begin(), boxes.end(), Rect2(172, 24, 136, 222)) != boxes.end());
    EXPECT_TRUE(std::find(boxes.begin(), boxes.end(), Rect2(118, 42, 256, 13)) == boxes.end());
}

// A box as high as the view that leaves room at its sides (the phone): the toasts stand beside it in a
// narrower column, their texts wrapped inside it, drawn; and back in the middle once it closes.
TEST_F(KeepClearTest, ToastsStandBesideATallNarrowBox) {
    auto* hub = tree->get_root()->add_child(std::make_unique<GameNotificationHub>());
    Control* phone = open_screen(Rect2(0, 0, 1, 1));
    auto* body = phone->make_child<Control>();
    const Rect2 box(172, 24, 136, 222);
    body->set_rect(box);
    KeepClear::mark_box(body);
    hub->enqueue("没有抽奖次数，请先看广告，看完广告再来抽奖吧");
    tree->step(3);
    ASSERT_EQ(hub->get_active_toasts().size(), 1u);
    PanelContainer* toast = hub->get_active_toasts().front();
    auto* list = dynamic_cast<Control*>(hub->get_node_or_null("ToastList"));
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->get_modulate().a, 0.99f) << "the toast is not drawn";
    EXPECT_FALSE(toast->get_global_rect().intersects(box)) << "the toast covers the phone";
    EXPECT_TRUE(Rect2(0, 0, 480, 270).encloses(toast->get_global_rect())) << "the toast reaches past the view";
    auto* text = dynamic_cast<Label*>(toast->find_child("Text", false));
    ASSERT_NE(text, nullptr);
    EXPECT_LE(text->get_global_rect().end().x, toast->get_global_rect().end().x) << "the text is cut";
    stack->pop_screen(phone);
    phone->hide();
    tree->step(2);
    EXPECT_NEAR(toast->get_global_rect().get_center().x, 240.0f, 1.0f) << "the toast did not come back";
    EXPECT_GE(toast->get_global_rect().size.x, 220.0f) << "the toast stayed narrow";
}

// Toasts beside a box that leaves no room above or below them (a settings panel standing on one side, the
// phone) lie inside the view in every frame drawn: the first ones, one more raised by a timer after the
// frame's placement ran, and all of them once the view turns upright after it (the marble arcade's view).
TEST_F(KeepClearTest, ToastsBesideABoxLieInsideTheViewInEveryFrame) {
    struct Case {
        const char* name;
        Rect2 box;
    };
    const std::vector<Case> cases = {
        {"a settings panel on the right", Rect2(170, 50, 306, 220)},
        {"a settings panel on the left", Rect2(4, 50, 306, 220)},
        {"the phone", Rect2(172, 24, 136, 222)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree.reset();
        SetUp();
        auto* hub = tree->get_root()->add_child(std::make_unique<GameNotificationHub>());
        open_screen(c.box);
        hub->enqueue("背包已满，无法拾取物品。", GameNotificationHub::WARNING, 30.0);
        hub->enqueue("购买成功：物品（60 金币）", GameNotificationHub::SUCCESS, 30.0);
        tree->step(3);
        ASSERT_EQ(hub->get_active_toasts().size(), 2u);
        auto* list = dynamic_cast<Control*>(hub->get_node_or_null("ToastList"));
        ASSERT_NE(list, nullptr);
        EXPECT_GT(list->get_modulate().a, 0.99f) << "the toasts are not drawn";
        for (PanelContainer* toast : hub->get_active_toasts())
            EXPECT_FALSE(toast->get_global_rect().intersects(c.box)) << "a toast covers the box";
        EXPECT_EQ(test_toasts::outside_view(hub), "") << "beside the box";
        tree->create_timer(0.0)->timeout.connect([hub] {
            hub->enqueue("该格放不下：请拖到商人空格，或能与物品整堆合并的格子。", GameNotificationHub::WARNING);
        });
        tree->step(1);
        ASSERT_EQ(hub->get_active_toasts().size(), 3u) << "the timer's toast is not shown";
        EXPECT_EQ(test_toasts::outside_view(hub), "") << "in the frame the timer's toast came";
        tree->create_timer(0.0)->timeout.connect([] { Viewport::main().set_size(PortraitScreen::PORTRAIT_VIEWPORT); });
        tree->step(1);
        EXPECT_EQ(test_toasts::outside_view(hub), "") << "in the frame the view turned upright";
    }
    Viewport::main().reset();
}

TEST_F(KeepClearTest, ToastsMoveOffAnOpenQuestionAndBack) {
    auto* hub = tree->get_root()->add_child(std::make_unique<GameNotificationHub>());
    Control* question = open_screen(Rect2(140, 20, 200, 140));
    hub->enqueue("背包已满");
    tree->step(3);
    ASSERT_EQ(hub->get_active_toasts().size(), 1u);
    PanelContainer* toast = hub->get_active_toasts().front();
    const Rect2 box = Rect2(140, 20, 200, 140);
    EXPECT_FALSE(toast->get_global_rect().intersects(box)) << "the toast covers the open question";
    EXPECT_GE(toast->get_global_rect().position.y, box.end().y) << "the toast went past the window's top";
    stack->pop_screen(question);
    question->hide();
    tree->step(2);
    EXPECT_LT(toast->get_global_rect().position.y, box.end().y) << "the toast did not come back up";
}

// A card as high as the window leaves no room: the toasts lie under it (not drawn) until it closes.
TEST_F(KeepClearTest, ToastsLieUnderACardWithNoRoomBesideIt) {
    auto* hub = tree->get_root()->add_child(std::make_unique<GameNotificationHub>());
    Control* card = open_screen(Rect2(100, 10, 280, 250));
    hub->enqueue("广告 SDK 初始化中，请稍候");
    tree->step(3);
    ASSERT_EQ(hub->get_active_toasts().size(), 1u);
    auto* list = dynamic_cast<Control*>(hub->get_node_or_null("ToastList"));
    ASSERT_NE(list, nullptr);
    EXPECT_LT(list->get_modulate().a, 0.01f) << "the toast is drawn over the card";
    stack->pop_screen(card);
    tree->step(2);
    EXPECT_GT(list->get_modulate().a, 0.99f) << "the toast stayed hidden after the card closed";
}

TEST_F(KeepClearTest, ThePickupFeedFadesOutOverAnOpenPanel) {
    auto* hud = tree->get_root()->make_child<CanvasLayer>();
    hud->set_layer(10);
    auto* feed = hud->add_child(std::make_unique<PickupFeedUi>());
    feed->set_position({8, 72});
    feed->push_text("背包已满");
    tree->step(2);
    EXPECT_GT(feed->get_modulate().a, 0.99f);
    Control* backpack = open_screen(Rect2(0, 40, 300, 200), 10);
    tree->step(2);
    EXPECT_LT(feed->get_modulate().a, 0.01f) << "the feed lies over the open backpack";
    stack->pop_screen(backpack);
    tree->step(2);
    EXPECT_GT(feed->get_modulate().a, 0.99f) << "the feed stayed hidden after the backpack closed";
}

// A control of a screen under another shows no tooltip; its own screen on top again, it does.
TEST_F(KeepClearTest, AScreenUnderAnotherShowsNoTooltip) {
    Control* panel = open_screen(Rect2(0, 0, 200, 200), 20);
    auto* watch = panel->make_child<Button>("看");
    watch->set_rect(Rect2(400, 200, 40, 20)); // away from what opens over the panel
    watch->set_tooltip_text("观看广告");
    const Vector2 at = watch->get_global_rect().get_center();
    InputEventMouseMotion m(at, Vector2(1, 0), 0);
    Input::get_singleton().parse_input_event(m);
    tree->step(40);
    ASSERT_NE(Gui::get().get_tooltip_control(), nullptr);
    Control* card = open_screen(Rect2(10, 10, 100, 60), 20);
    tree->step(2);
    EXPECT_EQ(Gui::get().get_tooltip_control(), nullptr) << "the tooltip stayed over the card";
    tree->step(60);
    EXPECT_EQ(Gui::get().get_tooltip_control(), nullptr) << "the tooltip came back under an open card";
    stack->pop_screen(card);
    card->hide();
    InputEventMouseMotion again(at + Vector2(1, 0), Vector2(1, 0), 0);
    Input::get_singleton().parse_input_event(again);
    tree->step(40);
    EXPECT_NE(Gui::get().get_tooltip_control(), nullptr);
}

// A question placed inside a panel: the topmost screen while it shows; Escape cancels it and leaves the
// panel's own Escape alone; hidden, it leaves the stack.
TEST_F(KeepClearTest, AQuestionInsideAPanelIsTheTopmostAndEscapeAnswersOnlyIt) {
    Control* panel = open_screen(Rect2(20, 20, 300, 200));
    int panel_backs = 0;
    stack->push_screen(panel, {"", [&panel_backs] { ++panel_backs; }});
    auto* question = panel->add_child(std::make_unique<PanelConfirmDialog>());
    int cancelled = 0, confirmed = 0;
    question->cancelled.connect([&] { ++cancelled; });
    question->confirmed.connect([&] { ++confirmed; });
    question->show_dialog("放弃锻造", "确定要放弃吗？", "确定放弃");
    EXPECT_EQ(stack->get_top_screen(), question);
    key(Key::ESCAPE);
    EXPECT_FALSE(question->is_visible());
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(confirmed, 0);
    EXPECT_EQ(stack->get_top_screen(), panel);
    // The back button (the stack's) answers it the same way.
    question->show_dialog("放弃锻造", "确定要放弃吗？", "确定放弃");
    stack->go_back();
    EXPECT_EQ(cancelled, 2);
    EXPECT_EQ(panel_backs, 0);
    EXPECT_EQ(stack->get_top_screen(), panel);
}

} // namespace
