// What lies over what once something opens: a drop-down's list lives no longer than its button's panel and
// is the first to hear Escape; a tooltip is never drawn over what came up after it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/input/input_map.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/gui.hpp"

namespace {

// A panel as the game builds one: it closes itself on the cancel key, in _input (as the screens that
// answer Escape before the interface does) or in _unhandled_input.
class CancelPanel : public Control {
public:
    int input_cancels = 0;
    int unhandled_cancels = 0;
    void _input(InputEvent& e) override {
        if (e.is_action_pressed("ui_cancel")) ++input_cancels;
    }
    void _unhandled_input(InputEvent& e) override {
        if (e.is_action_pressed("ui_cancel")) ++unhandled_cancels;
    }
};

class PopupLifetimeTest : public ::testing::Test {
public:
    void SetUp() override {
        Viewport::main().reset();
        InputMap::get_singleton().load_defaults();
        chosen.clear();
        layer = tree.get_root()->make_child<CanvasLayer>();
        layer->set_layer(10);
        panel = layer->make_child<CancelPanel>();
        panel->set_name("Panel");
        panel->set_rect(Rect2(0, 0, 300, 200));
        option = panel->make_child<OptionButton>();
        option->add_item("全部", 0);
        option->add_item("武器", 1);
        option->add_item("英文 English", 2);
        option->set_position({20, 20});
        option->item_selected.connect([this](int i) { chosen.push_back(i); });
    }
    void send(InputEvent& e) { Input::get_singleton().parse_input_event(e); }
    void click(Vector2 at) {
        InputEventMouseButton down(MouseButton::LEFT, true, at);
        send(down);
        InputEventMouseButton up(MouseButton::LEFT, false, at);
        send(up);
    }
    void move(Vector2 to) {
        InputEventMouseMotion m(to, to - Input::get_singleton().get_mouse_position(), 0);
        send(m);
    }
    void key(Key k) {
        InputEventKey down(k, true, 0);
        send(down);
        InputEventKey up(k, false, 0);
        send(up);
    }
    // Opens the list by a click on the button; answers the middle of its last row.
    Vector2 open_list() {
        click(option->get_global_rect().get_center());
        EXPECT_TRUE(option->is_popup_open());
        Control* list = Gui::get().find_control_at(option->get_global_rect().get_center() + Vector2(0, 30));
        auto* popup = dynamic_cast<OptionPopup*>(list);
        if (popup == nullptr) {
            ADD_FAILURE() << "no list under the button";
            return {};
        }
        const Rect2 r = popup->get_global_rect();
        return {r.position.x + 10.0f, r.end().y - popup->item_height() * 0.5f - 2.0f};
    }
    bool any_list_shown() {
        bool shown = false;
        std::function<void(Node*)> walk = [&](Node* n) {
            if (auto* p = dynamic_cast<OptionPopup*>(n); p && p->is_visible_in_tree() && !p->is_queued_for_deletion())
                shown = true;
            for (Node* k : n->get_children()) walk(k);
        };
        walk(tree.get_root());
        return shown;
    }

    SceneTree tree;
    CanvasLayer* layer = nullptr;
    CancelPanel* panel = nullptr;
    OptionButton* option = nullptr;
    std::vector<int> chosen;
    std::vector<std::unique_ptr<Node>> kept; // panels taken out of the tree
};

// However the panel holding the button goes, its open list goes with it, and a press where its last row
// was chooses nothing.
TEST_F(PopupLifetimeTest, AListClosesWithItsButtonsPanel) {
    struct Way {
        const char* name;
        std::function<void(PopupLifetimeTest&)> close;
    };
    const std::vector<Way> ways = {
        {"the panel hidden", [](PopupLifetimeTest& t) { t.panel->hide(); }},
        {"the button hidden", [](PopupLifetimeTest& t) { t.option->hide(); }},
        {"the panel's canvas layer hidden", [](PopupLifetimeTest& t) { t.layer->hide(); }},
        {"the panel taken out of the tree",
         [](PopupLifetimeTest& t) {
             std::unique_ptr<Node> kept = t.layer->remove_child(t.panel);
             t.kept.push_back(std::move(kept));
         }},
        {"the panel freed", [](PopupLifetimeTest& t) { t.panel->queue_free(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        SetUp();
        const Vector2 last_row = open_list();
        way.close(*this);
        tree.step(2);
        EXPECT_FALSE(any_list_shown()) << "the list outlived its panel";
        click(last_row);
        tree.step(1);
        EXPECT_TRUE(chosen.empty()) << "the orphaned list still chose";
    }
}

// Escape closes the open list before the panel hears the key, in _input or after the interface; the next
// Escape reaches the panel.
TEST_F(PopupLifetimeTest, EscapeClosesTheListFirstAndOnlyTheList) {
    open_list();
    key(Key::ESCAPE);
    tree.step(1);
    EXPECT_FALSE(any_list_shown());
    EXPECT_EQ(panel->input_cancels, 0) << "the panel heard the Escape that closed its list";
    EXPECT_EQ(panel->unhandled_cancels, 0);
    EXPECT_TRUE(panel->is_visible_in_tree());
    key(Key::ESCAPE);
    EXPECT_EQ(panel->input_cancels, 1) << "the Escape after the list did not reach the panel";
    // A list closed by a choice leaves the next Escape to the panel as well.
    const Vector2 last_row = open_list();
    click(last_row);
    EXPECT_EQ(chosen, (std::vector<int>{2}));
    key(Key::ESCAPE);
    EXPECT_EQ(panel->input_cancels, 2);
}

class TipProbe : public Control {
public:
    explicit TipProbe(const std::string& tip) { set_tooltip_text(tip); }
};

// A tooltip showing over the pointer's control goes once something opens later over the control or
// under the tooltip, and does not come back over it while the pointer rests.
TEST_F(PopupLifetimeTest, ATooltipGoesWhenSomethingOpensOverItOrItsControl) {
    struct Case {
        const char* name;
        Rect2 card; // what opens later, on a higher layer
    };
    const std::vector<Case> cases = {
        {"a card over the control", Rect2(0, 0, 300, 300)},
        // Below and right of the pointer, where the tooltip is drawn, away from the control.
        {"a card under the tooltip only", Rect2(70, 40, 200, 150)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        option->hide();
        auto* watch = panel->add_child(std::make_unique<TipProbe>("观看广告 Watch the advert"));
        watch->set_rect(Rect2(40, 20, 24, 24));
        move({50, 30});
        tree.step(40);
        ASSERT_NE(Gui::get().get_tooltip_control(), nullptr) << "no tooltip came at all";
        CanvasLayer* above = tree.get_root()->make_child<CanvasLayer>();
        above->set_layer(20);
        auto* card = above->make_child<Control>();
        card->set_rect(c.card);
        tree.step(2);
        EXPECT_EQ(Gui::get().get_tooltip_control(), nullptr) << "the tooltip stayed over the card";
        tree.step(60);
        EXPECT_EQ(Gui::get().get_tooltip_control(), nullptr) << "the tooltip came back over the card";
        above->queue_free();
        tree.step(2);
    }
    // Nothing above: the tooltip comes as before.
    SetUp();
    option->hide();
    auto* watch = panel->add_child(std::make_unique<TipProbe>("观看广告"));
    watch->set_rect(Rect2(40, 20, 24, 24));
    move({52, 30});
    tree.step(40);
    EXPECT_NE(Gui::get().get_tooltip_control(), nullptr);
}

} // namespace
