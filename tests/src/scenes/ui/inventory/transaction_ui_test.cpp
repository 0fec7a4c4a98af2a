// The shop panel: opening and closing through the event bus, replacing the goods, the questions passed on
// to its grid and their fallbacks, and the keys that end a trade.
#include <gtest/gtest.h>

#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/transaction_ui.hpp"
#include "tests/src/scenes/ui/item_tooltip/popup_test_support.hpp"

namespace {
using popup_test::copy_of;

// Gives n slots with one unit of wood in each and none empty, so n is also the slot count the
// panel should report. Each call makes a new inventory, which lets a test tell two shops apart by
// pointer.
std::shared_ptr<InventoryData> goods(int n) {
    auto inv = std::make_shared<InventoryData>();
    for (int i = 0; i < n; ++i)
        inv->slot_datas.push_back(std::make_shared<SlotData>(copy_of("res://resources/items/wood"), 1));
    return inv;
}

struct ShopTest : ::testing::Test {
    popup_test::Scene s;
    GameEvents* events = nullptr;
    TransactionUi* shop = nullptr;
    void SetUp() override {
        // The event bus joins the root before the panel joins the host, so it is already in the
        // tree when the panel enters and the requests below have a listener.
        events = s.tree->get_root()->add_child(std::make_unique<GameEvents>());
        auto made = SceneRegistry::instantiate(TransactionUi::SCENE_PATH);
        ASSERT_NE(made, nullptr);
        shop = dynamic_cast<TransactionUi*>(s.host->add_child(std::move(made)));
        ASSERT_NE(shop, nullptr);
        s.tree->step(1);
    }
};

TEST_F(ShopTest, ARequestShowsTheGoodsInTheTradePresetAndASecondReplacesThem) {
    EXPECT_FALSE(shop->is_visible());
    InventoryGridPanel* grid = shop->get_inventory_panel();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->get_name(), TransactionUi::INVENTORY_PANEL_PATH);
    auto first = goods(3);
    events->emit_transaction("", first);
    s.tree->step(1);
    EXPECT_TRUE(shop->is_visible());
    // An empty title is shown as it is, with no default text put in its place.
    EXPECT_EQ(grid->get_title_label()->get_text(), "");
    EXPECT_EQ(grid->get_inventory_data(), first);
    EXPECT_TRUE(grid->get_close_button()->is_visible());
    EXPECT_FALSE(grid->get_sort_button()->is_visible());
    EXPECT_EQ(shop->get_visible_slot_count_for_layout(), 3);

    // Seventy slots are more than the panel shows at once, so this request must also switch
    // scrolling on.
    auto second = goods(70);
    events->emit_transaction("杂货铺", second);
    s.tree->step(1);
    EXPECT_EQ(grid->get_title_label()->get_text(), "杂货铺");
    EXPECT_EQ(grid->get_inventory_data(), second);
    EXPECT_TRUE(shop->is_scroll_enabled());
    // The first shop's goods no longer reach the grid.
    const int64_t made = grid->get_model().get_cells_made();
    // The count of cells made was read just before this signal. If the grid still listened to the
    // first inventory, the refresh would make cells and the count would differ after the frame.
    first->emit_inventory_updated();
    s.tree->step(1);
    EXPECT_EQ(grid->get_model().get_cells_made(), made);

    events->emit_transaction_close();
    // No frame is stepped after the close event, so hiding and dropping both bindings must happen
    // while the event is being emitted.
    EXPECT_FALSE(shop->is_visible());
    EXPECT_EQ(shop->get_bound_inventory(), nullptr);
    EXPECT_EQ(grid->get_inventory_data(), nullptr);
}

TEST_F(ShopTest, WithoutItsGridEveryQuestionGivesItsFallback) {
    // The assertion that follows matters: with the grid still found, the checks below would test
    // the normal path instead of the fallbacks.
    shop->remove_child(shop->get_inventory_panel());
    ASSERT_EQ(shop->get_inventory_panel(), nullptr);
    shop->set_position({10, 10});
    shop->set_size({50, 40});
    shop->set_inventory_data(goods(2));
    EXPECT_EQ(shop->get_bound_inventory(), nullptr);
    EXPECT_EQ(shop->get_visible_slot_count_for_layout(), 0);
    EXPECT_FALSE(shop->is_scroll_enabled());
    EXPECT_FALSE(shop->is_pointer_on_sort_button({12, 12}));
    EXPECT_FALSE(shop->update_scroll_drag({12, 12}));
    EXPECT_FALSE(shop->try_edge_auto_scroll_from_viewport({12, 12}, 0.016));
    // These two calls return nothing to check; the test only needs them to get through without a
    // grid.
    shop->begin_scroll_drag({12, 12});
    shop->end_scroll_drag();
    // Without a grid the panel's own rectangle answers. It spans 10 to 60 across and 10 to 50
    // down, so (20, 20) is inside and (200, 200) is not.
    EXPECT_TRUE(shop->contains_viewport_point({20, 20}));
    EXPECT_FALSE(shop->contains_canvas_point({200, 200}));
}

TEST_F(ShopTest, CancelOrTheInventoryKeyEndsTheTradeWhenNothingElseTookIt) {
    int closes = 0;
    events->transaction_close_requested.connect([&] { ++closes; });
    for (const char* action : {"ui_cancel", "inventory"}) {
        // The previous key closed the shop, so each round opens it anew. Two keys with one close
        // each make the total of 2 checked after the loop.
        events->emit_transaction("商店", goods(1));
        s.tree->step(1);
        InputEventAction press(action, true);
        s.tree->push_input(press);
        EXPECT_TRUE(press.is_handled()) << action;
        EXPECT_FALSE(shop->is_visible()) << action;
    }
    EXPECT_EQ(closes, 2);
    // Hidden, the panel leaves the keys alone.
    InputEventAction press("ui_cancel", true);
    // The count stays at 2, so a hidden panel does not ask for a second close.
    s.tree->push_input(press);
    EXPECT_EQ(closes, 2);
}

} // namespace
