// The item chooser on screen: its layer and pause, single and multiple selection with a maximum and its
// toast, select all, initial keys, cell labels, confirm and cancel, refresh, and the phone's touches.
#include <gtest/gtest.h>

#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/item_info_popup/item_info_popup.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"
#include "tests/src/scenes/ui/item_tooltip/popup_test_support.hpp"

namespace {
using popup_test::copy_of;

constexpr const char* POTION = "res://resources/items/consumables/普通治疗药水";
constexpr const char* SWORD = "res://resources/tools/weapons/sword/长剑";

// The entries are built by hand, without an inventory, so their keys are plain "e0", "e1" and so
// on, and their quantity is 2 whatever the item is.
std::vector<ItemSelectEntry> given(int n, const char* path = POTION) {
    std::vector<ItemSelectEntry> out;
    for (int i = 0; i < n; ++i) {
        ItemSelectEntry e;
        e.item = copy_of(path);
        e.key = std::string("e").append(std::to_string(i));
        e.quantity = 2;
        out.push_back(e);
    }
    return out;
}

// The tree owns the notification hub and the choosers, so the fixture holds plain pointers. A
// chooser must not be touched once a step has followed its closing.
struct ChooserTest : ::testing::Test {
    popup_test::Scene s;
    GameNotificationHub* hub = nullptr;
    // The hub has to be in the tree before a chooser opens, as the tests read the chooser's toasts
    // from it.
    void SetUp() override {
        hub = s.tree->get_root()->add_child(std::make_unique<GameNotificationHub>());
        s.tree->step(1);
    }
    // PhoneChooserTest inherits this, so the "Android" name it sets does not leak into tests that
    // run afterwards.
    void TearDown() override { OS::set_name_override(""); }
    ItemSelectPopup* open(std::vector<ItemSelectEntry> entries, VariantMap options = {}) {
        ItemSelectConfig config;
        config.entries = std::move(entries);
        config.options = std::move(options);
        return ItemSelectPopup::open(s.host, config);
    }
    // A frame is stepped before counting, so a call also moves the tree on. Keep that in mind when
    // placing it between other steps.
    size_t toasts() {
        s.tree->step(1);
        return hub->get_active_toasts().size();
    }
};

TEST_F(ChooserTest, OpensOnItsOwnLayerHoldsThePauseAndGivesItBackOnClose) {
    ItemSelectPopup* p = open(given(2));
    ASSERT_NE(p, nullptr);
    // The popup is not put under the host directly: its parent is a canvas layer of its own.
    auto* layer = dynamic_cast<CanvasLayer*>(p->get_parent());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->get_name(), ItemSelectPopup::LAYER_NAME);
    EXPECT_EQ(layer->get_layer(), 95);
    EXPECT_TRUE(s.tree->is_paused());
    EXPECT_TRUE(p->owns_pause());
    // The chooser pauses the very tree it lives in, so it has to go on processing during a pause.
    EXPECT_EQ(p->get_process_mode(), Node::PROCESS_MODE_ALWAYS);
    // Another popup holds the pause too: closing the chooser keeps the game paused.
    auto* other = s.host->make_child<Control>();
    // Pauses are held by key and owner. The tree runs again when the last holder lets go, so
    // closing the chooser removes its own hold and "other" keeps the game stopped until it is
    // popped.
    ScreenStack::of(s.host)->push_pause("other", other);
    p->close_popup();
    s.tree->step(1);
    EXPECT_TRUE(s.tree->is_paused());
    ScreenStack::of(s.host)->pop_pause("other", other);
    EXPECT_FALSE(s.tree->is_paused());
    // Without "pause_game" the game runs on.
    ItemSelectPopup* running = open(given(1), {{"pause_game", false}});
    EXPECT_FALSE(s.tree->is_paused());
    running->close_popup();
}

// No one calls close_popup here. Freeing the panel that was passed to open must be enough to
// release the pause and to hide the details, which would otherwise outlive the cell they were
// opened for.
TEST_F(ChooserTest, ThePanelThatOpenedItGoingAwayTakesTheChooserTheDetailsAndThePauseWithIt) {
    auto* panel = s.host->make_child<Control>();
    ItemSelectConfig config;
    config.entries = given(2);
    ItemSelectPopup* p = ItemSelectPopup::open(panel, config);
    ASSERT_NE(p, nullptr);
    ItemInfoPopup::show(p, copy_of(POTION), p->get_cell(0));
    ASSERT_TRUE(ItemInfoPopup::is_visible());
    EXPECT_TRUE(s.tree->is_paused());
    // queue_free is deferred, so frames have to pass before the results can be checked.
    panel->queue_free();
    s.tree->step(2);
    EXPECT_FALSE(s.tree->is_paused());
    EXPECT_FALSE(ItemInfoPopup::is_visible());
}

TEST_F(ChooserTest, SingleSelectionTogglesOffAndTheMinimumDisablesConfirm) {
    struct Case {
        VariantMap options;
        bool enabled_when_empty;
    };
    // The same steps run with and without allow_empty_confirm. The confirm button differs only
    // while nothing is selected: disabled in the first case, enabled in the second.
    for (const Case& c : {Case{{}, false}, Case{{{"allow_empty_confirm", true}}, true}}) {
        ItemSelectPopup* p = open(given(3), c.options);
        // The two flags must be opposites: disabled true with enabled_when_empty false, or the
        // reverse.
        EXPECT_TRUE(p->get_confirm_button()->is_disabled() != c.enabled_when_empty);
        p->toggle_entry(1);
        EXPECT_FALSE(p->get_confirm_button()->is_disabled());
        EXPECT_TRUE(p->get_cell(1)->is_selected());
        EXPECT_FALSE(p->get_cell(1)->is_check_mark_visible()); // only in MULTIPLE
        // Toggling entry 2 while entry 1 is selected moves the selection, so cell 1 must lose its
        // mark as well.
        p->toggle_entry(2);
        EXPECT_EQ(p->get_selected_keys(), (std::vector<std::string>{"e2"}));
        EXPECT_FALSE(p->get_cell(1)->is_selected());
        p->toggle_entry(2);
        EXPECT_TRUE(p->get_selected_keys().empty());
        EXPECT_EQ(p->get_confirm_button()->is_disabled(), !c.enabled_when_empty);
        // SINGLE builds no select-all button, so callers get null.
        EXPECT_EQ(p->get_select_all_button(), nullptr);
        p->close_popup();
        s.tree->step(1);
    }
}

TEST_F(ChooserTest, AtMostThreeInMultipleWithTheToastAndSelectAll) {
    const VariantMap multiple_3 = {{"mode", 1}, {"max_select", 3}};
    ItemSelectPopup* p = open(given(5), multiple_3);
    ASSERT_NE(p->get_select_all_button(), nullptr);
    EXPECT_EQ(p->get_select_all_button()->get_text(), "全选");
    for (int i = 0; i < 3; ++i) p->toggle_entry(i);
    // Filling the selection up to the limit is silent. The toast belongs to the refused fourth
    // entry that follows.
    EXPECT_EQ(toasts(), 0u);
    p->toggle_entry(3);
    EXPECT_EQ(p->get_selected_keys().size(), 3u);
    EXPECT_EQ(toasts(), 1u);
    EXPECT_EQ(GameNotificationHub::get_toast_text(hub->get_active_toasts().back()), "最多选择 3 种物品");
    EXPECT_TRUE(p->get_cell(0)->is_check_mark_visible());
    p->close_popup();
    // Three seconds are enough for the toast to run out. Without this wait the counts below would
    // include toasts of the previous chooser.
    s.tree->advance(3.0);

    ItemSelectPopup* five = open(given(5), multiple_3);
    // Five entries don't fit into three places, so the first three in grid order are taken and the
    // toast tells the player that the rest was left out.
    five->press_select_all();
    EXPECT_EQ(five->get_selected_keys(), (std::vector<std::string>{"e0", "e1", "e2"}));
    EXPECT_EQ(toasts(), 1u);
    // The button already offers to clear with 3 of 5 chosen, because reaching the limit counts as
    // all. The next press therefore empties the selection instead of adding to it.
    EXPECT_EQ(five->get_select_all_button()->get_text(), "取消全选");
    five->press_select_all();
    EXPECT_TRUE(five->get_selected_keys().empty());
    five->close_popup();
    s.tree->advance(3.0);

    // Three entries fill the limit exactly, nothing is refused, and no toast appears.
    ItemSelectPopup* three = open(given(3), multiple_3);
    three->press_select_all();
    EXPECT_EQ(three->get_selected_keys().size(), 3u);
    EXPECT_EQ(toasts(), 0u);
    EXPECT_EQ(three->get_select_all_button()->get_text(), "取消全选");
    three->close_popup();
}

// The limit of 2 stops toggles but not the initial keys: of four keys only the unknown "x" is
// dropped, and the other three stay in the order given.
TEST_F(ChooserTest, InitialKeysAreAllKeptInMultipleAndConfirmHandsBackTheSelection) {
    ItemSelectPopup* p = open(
        given(5), {{"mode", 1}, {"max_select", 2}, {"initial_selected_keys", VariantArray{"e4", "x", "e0", "e2"}}});
    EXPECT_EQ(p->get_selected_keys(), (std::vector<std::string>{"e4", "e0", "e2"}));
    std::vector<SelectionEntry> got;
    int cancelled = 0;
    // The handlers must be connected before the press, since confirmed fires inside press_confirm
    // and the result is checked without a step in between.
    p->confirmed.connect([&](const std::vector<SelectionEntry>& sel) { got = sel; });
    p->cancelled.connect([&] { ++cancelled; });
    p->press_confirm();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].key, "e4");
    EXPECT_EQ(got[0].quantity, 2);
    EXPECT_EQ(ItemSelectPopup::selection_to_items(got).size(), 3u);
    // Confirming closes the popup too, but that close must not be reported as a cancel.
    EXPECT_EQ(cancelled, 0);
    s.tree->step(1);
    EXPECT_FALSE(s.tree->is_paused());
}

// Four entries cover four displays: a label in place of the count, a plain "x2", a sword whose
// quantity of 5 is reduced to 1 because it doesn't stack, and an entry without an item, which
// still gets a cell.
TEST_F(ChooserTest, CellsShowLabelsAndCountNonStackingItemsOnce) {
    auto entries = given(2);
    entries[0].cell_label = "Lv.7";
    auto swords = given(1, SWORD);
    swords[0].quantity = 5;
    entries.push_back(swords[0]);
    ItemSelectEntry empty;
    empty.key = "nothing";
    entries.push_back(empty);
    // A column count of the wrong type falls back to 6.
    ItemSelectPopup* p = open(entries, {{"columns", "two"}});
    EXPECT_EQ(p->get_grid()->get_columns(), 6);
    EXPECT_EQ(p->get_cell_count(), 4);
    EXPECT_EQ(p->get_cell(0)->get_quantity_label()->get_text(), "Lv.7");
    EXPECT_EQ(p->get_cell(1)->get_quantity_text(), "x2");
    EXPECT_EQ(p->get_cell(2)->get_slot_data()->get_quantity(), 1);
    EXPECT_FALSE(p->get_cell(0)->is_lock_badge_visible());
    p->toggle_entry(3); // no item: not selectable
    EXPECT_TRUE(p->get_selected_keys().empty());
}

TEST_F(ChooserTest, KeepOpenOnConfirmAndRefreshDropsKeysThatNoLongerExist) {
    auto bag = std::make_shared<InventoryData>();
    bag->slot_datas = {std::make_shared<SlotData>(copy_of(SWORD), 1), std::make_shared<SlotData>(copy_of(SWORD), 1)};
    ItemSelectConfig config;
    // With an inventory and no entries the chooser makes the listing itself, so the keys are
    // "inst:0:0" and "inst:0:1". The two equal swords stay apart by their slots.
    config.inventory = bag;
    config.options = {{"mode", 1}, {"keep_open_on_confirm", true}};
    ItemSelectPopup* p = ItemSelectPopup::open(s.host, config);
    ASSERT_EQ(p->get_entries().size(), 2u);
    p->toggle_entry(0);
    p->toggle_entry(1);
    int confirmations = 0;
    p->confirmed.connect([&](const std::vector<SelectionEntry>&) { ++confirmations; });
    p->press_confirm();
    s.tree->step(1);
    EXPECT_EQ(confirmations, 1);
    // A frame has passed since the confirm, so a popup that was going to close would have left the
    // tree by now.
    ASSERT_TRUE(p->is_inside_tree());
    // The chooser works on the shared inventory, but its cells and selection follow the change
    // when refresh is called. The emptied slot then loses both its cell and its selected key.
    bag->slot_datas[1] = nullptr;
    p->refresh();
    EXPECT_EQ(p->get_selected_keys(), (std::vector<std::string>{"inst:0:0"}));
    EXPECT_EQ(p->get_cell_count(), 1);
}

// The first chooser is cancelled by the ui_cancel action, the second by a click on the backdrop.
// An empty list swaps the scroll area for a message and can't be confirmed.
TEST_F(ChooserTest, CancelByActionBackdropAndEmptyList) {
    ItemSelectPopup* p = open({});
    EXPECT_TRUE(p->get_empty_label()->is_visible());
    EXPECT_FALSE(p->get_scroll()->is_visible());
    EXPECT_EQ(p->get_empty_label()->get_text(), "没有符合条件的物品");
    EXPECT_TRUE(p->get_confirm_button()->is_disabled());
    int cancelled = 0;
    p->cancelled.connect([&] { ++cancelled; });
    InputEventAction cancel("ui_cancel", true);
    p->_input(cancel);
    // The event has to be marked as handled, so that the same key press doesn't also act on
    // whatever lies under the chooser.
    EXPECT_TRUE(cancel.is_handled());
    EXPECT_EQ(cancelled, 1);
    s.tree->step(1);

    ItemSelectPopup* q = open(given(1), {{"mode", 1}});
    s.tree->step(1);
    int q_cancelled = 0;
    q->cancelled.connect([&] { ++q_cancelled; });
    // The point (2, 2) is in the corner of the screen, outside the panel. This event goes through
    // the tree and not straight to _input, so both the local and the global position are filled
    // in.
    InputEventMouseButton down(MouseButton::LEFT, true, {2, 2});
    down.global_position = {2, 2};
    s.tree->push_input(down);
    EXPECT_EQ(q_cancelled, 1);
}

// ---- phones ----------------------------------------------------------------------------------------

struct PhoneChooserTest : ChooserTest {
    // The platform name is set before the base SetUp, so the hub and the choosers are created as
    // on a phone. The scene member is older: it is built together with the fixture.
    void SetUp() override {
        OS::set_name_override("Android");
        ChooserTest::SetUp();
    }
    Vector2 centre_of(InventorySlot* cell) {
        const Rect2 r = cell->get_global_rect();
        return r.position + r.size / 2.0f;
    }
    // Touches go straight to the popup's _input, past the tree's dispatch. Finger 0 is used here
    // and in drag, so press, slide and release belong to one gesture.
    void touch(ItemSelectPopup* p, bool pressed, Vector2 at) {
        InputEventScreenTouch t(0, pressed, at);
        p->_input(t);
    }
    void drag(ItemSelectPopup* p, Vector2 at) {
        InputEventScreenDrag d(0, at, {}, {});
        p->_input(d);
    }
};

TEST_F(PhoneChooserTest, ATapTogglesASlideOrAHoldOrACoastingListDoesNot) {
    // Forty entries at six columns make seven rows, enough for the list to scroll further down.
    ItemSelectPopup* p = open(given(40), {{"mode", 1}});
    s.tree->step(1);
    InventorySlot* cell = p->get_cell(0);
    EXPECT_TRUE(cell->marks.item_select_cell);
    // The cell lets the pointer through, because on phones the popup itself works out which cell a
    // press belongs to.
    EXPECT_EQ(cell->get_mouse_filter(), Control::MOUSE_FILTER_IGNORE);
    const Vector2 at = centre_of(cell);

    touch(p, true, at);
    EXPECT_TRUE(p->is_press_active());
    // Lifting 3 units away from the press is still a tap.
    touch(p, false, at + Vector2(3, 0));
    EXPECT_EQ(p->get_selected_keys(), (std::vector<std::string>{"e0"}));

    // A slide of 15 units before lifting.
    touch(p, true, at);
    // The finger returns to its starting point before lifting, so comparing press and release
    // alone would see a tap. The slide in between must be remembered.
    drag(p, at + Vector2(15, 0));
    touch(p, false, at);
    EXPECT_EQ(p->get_selected_keys().size(), 1u);

    // Held 220 ms: the details open and the release toggles nothing.
    touch(p, true, at);
    s.tree->advance(0.1);
    EXPECT_FALSE(ItemInfoPopup::is_visible());
    // The steps add up to 0.1 + 0.15 = 0.25 s, past the 220 ms hold, while the check after 0.1 s
    // was still short of it.
    s.tree->advance(0.15);
    EXPECT_TRUE(ItemInfoPopup::is_visible());
    touch(p, false, at);
    EXPECT_EQ(p->get_selected_keys().size(), 1u);

    // The list coasting by more than 6 units.
    touch(p, true, at);
    p->get_scroll()->set_v_scroll(p->get_scroll()->get_v_scroll() + 7.0f);
    // Makes sure that the list really moved. With too little content the scroll value would be cut
    // back and the release below would be an ordinary tap.
    ASSERT_GT(p->get_scroll()->get_v_scroll(), 6.0f);
    touch(p, false, at);
    EXPECT_EQ(p->get_selected_keys().size(), 1u);
    // A tap that toggles closes any details first.
    ItemInfoPopup::show(p, copy_of(POTION), p->get_cell(0));
    // Scrolling back before the press puts cell 0 under the finger again and keeps this movement
    // out of the new gesture. The tap then deselects "e0".
    p->get_scroll()->set_v_scroll(0.0f);
    touch(p, true, at);
    touch(p, false, at);
    EXPECT_TRUE(p->get_selected_keys().empty());
    EXPECT_FALSE(ItemInfoPopup::is_visible());
}

TEST_F(PhoneChooserTest, APressNearACellPicksTheNearestAndAPressOnAButtonIsTheButtons) {
    ItemSelectPopup* p = open(given(3), {{"mode", 1}});
    s.tree->step(1);
    // Cell 2 is the last of three in a six-column grid, so the space to its right is empty and the
    // distance to it alone decides.
    const Rect2 r = p->get_cell(2)->get_global_rect();
    // 10 units right of the last cell still hits it; 20 units misses every cell.
    const Vector2 beside{r.position.x + r.size.x + 10.0f, r.position.y + r.size.y / 2.0f};
    touch(p, true, beside);
    touch(p, false, beside);
    EXPECT_EQ(p->get_selected_keys(), (std::vector<std::string>{"e2"}));
    const Vector2 far{r.position.x + r.size.x + 20.0f, r.position.y + r.size.y / 2.0f};
    InputEventScreenTouch miss(0, true, far);
    p->_input(miss);
    EXPECT_FALSE(p->is_press_active());
    const Rect2 b = p->get_cancel_button()->get_global_rect();
    InputEventScreenTouch on_button(0, true, b.position + b.size / 2.0f);
    p->_input(on_button);
    // The press is left unhandled so that the cancel button can receive it. Taking it here would
    // make the button dead on phones.
    EXPECT_FALSE(on_button.is_handled());
    EXPECT_FALSE(p->is_press_active());
}

} // namespace
