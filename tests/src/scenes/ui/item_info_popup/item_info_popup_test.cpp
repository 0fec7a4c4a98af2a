// The one item info popup: showing, moving and hiding, placement inside the host, the phone's bottom pin,
// the press that dismisses it, and the item icon widget that asks for it.
#include <gtest/gtest.h>

#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "src/scenes/ui/item_icon_count/item_icon_count.hpp"
#include "src/scenes/ui/item_info_popup/item_info_popup.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip.hpp"
#include "tests/src/scenes/ui/item_tooltip/popup_test_support.hpp"

namespace {
using popup_test::copy_of;

// What the game does with a wheel no control took: the hot bar turns to its next cell.
class UnhandledWheels : public Node {
public:
    int count = 0;
    void _unhandled_input(InputEvent& e) override {
        auto* mb = dynamic_cast<InputEventMouseButton*>(&e);
        // Only the press half counts, so one notch sent by wheel_down() as press and release adds
        // one, not two.
        if (mb != nullptr && mb->pressed && mouse_button_is_wheel(mb->button_index)) ++count;
    }
};

struct InfoPopupTest : ::testing::Test {
    popup_test::Scene s;
    // Makes a 16 by 16 control that the host owns; its centre, 8 past the given position, is what
    // the placement checks measure from.
    Control* anchor_at(Vector2 pos, const char* name = "Anchor") {
        auto* a = s.host->make_child<Control>();
        a->set_name(name);
        a->set_position(pos);
        a->set_size({16, 16});
        return a;
    }
    // Sends a full click through the tree, not straight to the popup, so controls get it in their
    // usual order. Both the local and the global position are filled in, since a receiver may read
    // either one.
    void press(Vector2 at) {
        InputEventMouseButton down(MouseButton::LEFT, true, at);
        down.global_position = at;
        s.tree->push_input(down);
        InputEventMouseButton up(MouseButton::LEFT, false, at);
        up.global_position = at;
        s.tree->push_input(up);
    }
    void wheel_down(Vector2 at) {
        for (bool pressed : {true, false}) {
            InputEventMouseButton e(MouseButton::WHEEL_DOWN, pressed, at);
            e.global_position = at;
            s.tree->push_input(e);
        }
    }
    // Cleared here and not at the end of the phone test, so that a failed assertion there cannot
    // leave later tests running as Android.
    void TearDown() override { OS::set_name_override(""); }
};

TEST_F(InfoPopupTest, ToggleShowsHidesAndMovesBetweenAnchors) {
    Control* a = anchor_at({100, 150});
    Control* b = anchor_at({300, 150}, "Other");
    auto wood = copy_of("res://resources/items/wood");
    ItemInfoPopup::toggle(s.host, wood, a);
    EXPECT_TRUE(ItemInfoPopup::is_showing_for(a));
    // A toggle for another anchor moves the popup instead of closing it; only a second toggle for
    // the same anchor, further down, hides it.
    ItemInfoPopup::toggle(s.host, wood, b);
    EXPECT_TRUE(ItemInfoPopup::is_showing_for(b));
    EXPECT_FALSE(ItemInfoPopup::is_showing_for(a));
    // The tooltips are counted after a frame, which gives a removal put off to the end of the
    // frame time to happen.
    s.tree->step(1);
    int tooltips = 0;
    for (Node* n : s.host->get_children()) tooltips += dynamic_cast<ItemTooltip*>(n) != nullptr ? 1 : 0;
    EXPECT_EQ(tooltips, 1); // the first one went with the move
    ItemInfoPopup::toggle(s.host, wood, b);
    EXPECT_FALSE(ItemInfoPopup::is_visible());
    // Missing pieces do nothing; show without an item still hides what was shown.
    ItemInfoPopup::toggle(nullptr, wood, a);
    ItemInfoPopup::toggle(s.host, nullptr, a);
    EXPECT_FALSE(ItemInfoPopup::is_visible());
    ItemInfoPopup::show(s.host, wood, a);
    // Here the item is present and the anchor is null. The call shows nothing new and takes down
    // the popup that the line before put up.
    ItemInfoPopup::show(s.host, wood, nullptr);
    EXPECT_FALSE(ItemInfoPopup::is_visible());
}

TEST_F(InfoPopupTest, PlacedAboveTheAnchorElseBelowAndAlwaysInsideTheHost) {
    struct Case {
        Vector2 anchor;
        const char* what;
    };
    auto armour = copy_of("res://resources/equip/armor/铁甲");
    // The host is 480 wide. At (200, 200) there is room above, so the tooltip ends at y 192, 8
    // above the anchor. At y 4 there is none, so it starts at 4 + 16 + 8 = 28. At x 470 the
    // anchor's centre is 478, and centring there would cross the edge, so the right side stops at
    // 472.
    for (const Case& c : {Case{{200, 200}, "middle"}, Case{{200, 4}, "top"}, Case{{470, 200}, "right edge"}}) {
        Control* a = anchor_at(c.anchor);
        ItemInfoPopup::show(s.host, armour, a);
        // The rectangle is read only after a frame, once the tooltip has been laid out and has its
        // final size.
        s.tree->step(1);
        ItemTooltip* t = ItemInfoPopup::get_tooltip();
        ASSERT_NE(t, nullptr) << c.what;
        EXPECT_EQ(t->get_z_index(), ItemInfoPopup::TOOLTIP_Z);
        EXPECT_EQ(ItemInfoPopup::get_backdrop()->get_z_index(), ItemInfoPopup::BACKDROP_Z);
        const Rect2 r = t->get_global_rect();
        const Rect2 ar = a->get_global_rect();
        const std::string what = c.what;
        if (what == "middle") {
            EXPECT_FLOAT_EQ(r.position.y, ar.position.y - r.size.y - 8.0f);
            // Centring is checked only in the middle case; near an edge, keeping the tooltip
            // inside the host comes first.
            EXPECT_FLOAT_EQ(r.position.x + r.size.x / 2.0f, ar.position.x + ar.size.x / 2.0f);
        } else if (what == "top") {
            EXPECT_FLOAT_EQ(r.position.y, ar.position.y + ar.size.y + 8.0f);
        } else {
            EXPECT_FLOAT_EQ(r.position.x + r.size.x, 480.0f - 8.0f);
        }
        ItemInfoPopup::hide();
        s.tree->step(1);
    }
}

TEST_F(InfoPopupTest, OnPhonesTheTooltipSitsAtTheBottomCentreWhereverTheAnchorIs) {
    // The platform name must be set before show(), which has to pick the phone placement.
    OS::set_name_override("Android");
    // An anchor in the top left corner would pull the tooltip there under the desktop rule, so the
    // bottom centre position can only come from the phone rule.
    Control* a = anchor_at({10, 10});
    ItemInfoPopup::show(s.host, copy_of("res://resources/items/wood"), a);
    s.tree->step(1);
    const Rect2 r = ItemInfoPopup::get_tooltip()->get_global_rect();
    // The pin is measured against the whole viewport, not against the host as in the desktop
    // cases.
    const Vector2 screen = Viewport::main().get_size();
    EXPECT_FLOAT_EQ(r.position.x, (screen.x - r.size.x) / 2.0f);
    EXPECT_FLOAT_EQ(r.position.y, screen.y - r.size.y - ItemTooltip::MOBILE_SCREEN_MARGIN);
}

TEST_F(InfoPopupTest, APressOnTheTooltipKeepsItAndAPressElsewhereClosesItAtOnce) {
    Control* a = anchor_at({200, 200});
    auto slot = std::make_shared<SlotData>(copy_of("res://resources/items/wood"), 3);
    // The slot is locked on purpose, so the missing lock text in the description shows that the
    // popup leaves the lock state out.
    slot->is_locked = true;
    ItemInfoPopup::show(s.host, slot->get_item_data(), a, slot);
    s.tree->step(1);
    ItemTooltip* t = ItemInfoPopup::get_tooltip();
    ASSERT_NE(t, nullptr);
    // Shown unlocked, whatever the slot says.
    EXPECT_EQ(t->get_row("DescLabel")->get_text().find("已锁定"), std::string::npos);
    const Rect2 r = t->get_global_rect();
    // The centre of the laid out rectangle is used, so the press lands on the tooltip whatever
    // size its text gives it.
    const Vector2 inside = r.position + r.size / 2.0f;
    EXPECT_TRUE(ItemInfoPopup::is_point_on_tooltip(inside));
    press(inside);
    EXPECT_TRUE(ItemInfoPopup::is_visible());
    press({20, 20});
    // No frame is stepped after the press, so the popup must be hidden while the press itself is
    // handled.
    EXPECT_FALSE(ItemInfoPopup::is_visible());
    // The same point that was on the tooltip no longer counts, because nothing is shown there now.
    EXPECT_FALSE(ItemInfoPopup::is_point_on_tooltip(inside));
}

TEST_F(InfoPopupTest, TheWheelBesideTheCardIsIgnoredAndReachesTheListAgainOnceItCloses) {
    // A long list fills the host; a card shows for a cell near its top.
    auto* list = s.host->make_child<ScrollContainer>();
    list->set_position({0, 0});
    list->set_size({480, 270});
    auto* rows = list->make_child<Control>();
    // Content 2000 high in a view of 270 leaves about 1730 to scroll.
    rows->set_custom_minimum_size({460, 2000});
    Control* cell = rows->make_child<Control>();
    cell->set_position({200, 20});
    cell->set_size({16, 16});
    // It sits under the root, outside the host, and so stands for the game that gets whatever the
    // interface leaves over.
    auto* world = s.tree->get_root()->make_child<UnhandledWheels>();
    s.tree->step(1);
    // Without a scroll range the list would stay at 0 in any case, and the check with the card
    // open would prove nothing.
    ASSERT_GT(list->get_v_scroll_max(), 0.0f);

    ItemInfoPopup::show(s.host, copy_of("res://resources/items/wood"), cell);
    s.tree->step(1);
    // The point lies over the list but well away from the cell that the card belongs to. The card
    // must swallow the wheel: neither the list nor the game may get it, and unlike a press it does
    // not close the popup.
    wheel_down({40, 200});
    s.tree->step(1);
    EXPECT_FLOAT_EQ(list->get_v_scroll(), 0.0f) << "the list under the card scrolled";
    EXPECT_EQ(world->count, 0) << "the wheel went on past the card to the game";
    EXPECT_TRUE(ItemInfoPopup::is_visible()) << "the wheel closed the card";

    ItemInfoPopup::hide();
    s.tree->step(1);
    // The same wheel at the same point is the counter-check: it scrolls once the card is gone, so
    // the card was what held it back before.
    wheel_down({40, 200});
    s.tree->step(1);
    EXPECT_GT(list->get_v_scroll(), 0.0f) << "without a card the wheel does not scroll the list";
}

TEST_F(InfoPopupTest, AHostFreedWithoutHidingLeavesThePopupHidden) {
    auto* panel = s.host->make_child<Control>();
    panel->set_size({200, 200});
    auto* a = panel->make_child<Control>();
    a->set_size({10, 10});
    ItemInfoPopup::show(panel, copy_of("res://resources/items/wood"), a);
    ASSERT_TRUE(ItemInfoPopup::is_visible());
    // The anchor is a child of the panel and is freed with it, so the popup loses host and anchor
    // together without hide() being called. The freeing is queued, hence the frames stepped before
    // the check.
    panel->queue_free();
    s.tree->step(2);
    EXPECT_FALSE(ItemInfoPopup::is_visible());
    ItemInfoPopup::hide(); // safe
}

TEST_F(InfoPopupTest, TheOverlayBlockFollowsThePanel) {
    auto* overlay = s.host->make_child<Control>();
    // Starting from IGNORE makes sure that the STOP seen below was set by the call.
    overlay->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    auto* panel = overlay->make_child<Control>();
    // The panel is passed in, but the filter that changes is its parent's: STOP while the panel is
    // open, IGNORE again once it closes.
    ItemInfoPopup::set_overlay_input_block(panel, true);
    EXPECT_EQ(overlay->get_mouse_filter(), Control::MOUSE_FILTER_STOP);
    ItemInfoPopup::set_overlay_input_block(panel, false);
    EXPECT_EQ(overlay->get_mouse_filter(), Control::MOUSE_FILTER_IGNORE);
}

TEST_F(InfoPopupTest, TheIconWidgetShowsItsItemAndAsksForDetailsOnlyWithOne) {
    auto made = SceneRegistry::instantiate(ItemIconCount::SCENE_PATH);
    ASSERT_NE(made, nullptr);
    auto* icon = dynamic_cast<ItemIconCount*>(s.host->add_child(std::move(made)));
    ASSERT_NE(icon, nullptr);
    int asked = 0;
    Control* asked_anchor = nullptr;
    icon->info_requested.connect([&](std::shared_ptr<ItemData>, Control* anchor) {
        ++asked;
        asked_anchor = anchor;
    });
    // An amount without an item is not enough: the button then asks for nothing and there is no
    // custom tooltip.
    icon->setup(nullptr, 2);
    auto* button = dynamic_cast<TextureButton*>(icon->get_node_or_null("IconButton"));
    ASSERT_NE(button, nullptr);
    button->pressed.emit();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(icon->_make_custom_tooltip(" "), nullptr);
    icon->setup(copy_of("res://resources/items/coal"), 12, ItemIconCount::DEFAULT_AMOUNT_COLOR, {14, 14}, 9);
    EXPECT_EQ(dynamic_cast<Label*>(icon->get_node_or_null("Amount"))->get_text(), "12");
    EXPECT_FLOAT_EQ(icon->get_custom_minimum_size().y, 14.0f);
    // With an item the tooltip text is a single blank, not empty; the content comes from
    // _make_custom_tooltip(). The bare widget at the end keeps an empty text.
    EXPECT_EQ(icon->get_tooltip_text(), " ");
    button->pressed.emit();
    EXPECT_EQ(asked, 1);
    // The anchor passed on is the whole widget, not the inner button that was pressed, so a popup
    // lines up with the icon.
    EXPECT_EQ(asked_anchor, icon);
    EXPECT_NE(icon->_make_custom_tooltip(" "), nullptr);
    // A widget without its children only remembers the item.
    ItemIconCount bare;
    for (Node* n : bare.get_children()) bare.remove_child(n);
    // The icon and amount nodes are gone here, so setup() has to cope with their absence and still
    // store the item.
    bare.setup(copy_of("res://resources/items/coal"), 3);
    EXPECT_NE(bare.get_item(), nullptr);
    EXPECT_TRUE(bare.get_tooltip_text().empty());
}

} // namespace
