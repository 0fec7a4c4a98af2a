// The inventory screen's layout, hit tests, outside close and its lifecycle: natural sizes, the scaled row,
// the merged layout pass, the phone snap, the auto close, the opening frame and the external titles.
#include "inventory_screen_test_support.hpp"

#include "engine/core/os.hpp"

using namespace item_test;
using namespace inv_screen_test;

namespace {

TEST(InventoryScreenLayoutMath, NaturalSizesOfThePanels) {
    struct Case {
        const char* name;
        int64_t slots;
        int columns;
        int64_t visible;
        Vector2 title;
        Vector2 size;
    };
    const std::vector<Case> cases = {
        {"32-slot backpack", 32, 8, 0, {-1, 18}, {190, 131}},
        {"equipment bar, 60-wide title", 6, 2, 0, {60, 18}, {60, 109}},
        {"100-slot container in scroll mode", 100, 8, 64, {-1, 18}, {190, 219}},
        {"65 slots measured at 64", 65, 8, 64, {-1, 18}, {190, 219}},
        {"one slot is 8 columns wide", 1, 8, 0, {-1, 18}, {190, 65}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector2 size = InventoryScreenLayout::natural_size(c.slots, c.columns, c.visible, c.title);
        EXPECT_FLOAT_EQ(size.x, c.size.x);
        EXPECT_FLOAT_EQ(size.y, c.size.y);
    }
    EXPECT_FLOAT_EQ(InventoryScreenLayout::compute_grid_size(64, 8).y, 174.0f);
}

TEST(InventoryScreenLayoutMath, TheRowIsScaledToTheViewAndCentred) {
    const std::vector<Vector2> three = {{190, 131}, {60, 109}, {190, 131}};
    const std::vector<bool> tight = {false, true, false};
    const std::vector<Vector2> with_big = {{190, 131}, {60, 109}, {190, 219}};
    struct Case {
        const char* name;
        const std::vector<Vector2>* panels;
        Vector2 view;
        float scale, x;
    };
    const std::vector<Case> cases = {
        {"1280 x 720", &three, {1280, 720}, 1264.0f / 448.0f, 8.0f},
        {"1920 x 1080: held at 3.0", &three, {1920, 1080}, 3.0f, 288.0f},
        {"1000 x 300: the height decides",
         &with_big,
         {1000, 300},
         284.0f / 219.0f,
         8.0f + (984.0f - 448.0f * 284.0f / 219.0f) / 2.0f},
        {"300 x 200: 0.63, above the floor", &with_big, {300, 200}, 284.0f / 448.0f, 8.0f},
        {"tiny view: the floor 0.6", &with_big, {100, 100}, 0.6f, 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto row = InventoryScreenLayout::place_row(*c.panels, tight, c.view);
        EXPECT_FLOAT_EQ(row.content.x, 448.0f);
        EXPECT_NEAR(row.scale, c.scale, 1e-4);
        EXPECT_NEAR(row.origin.x, c.x, 1e-3);
        EXPECT_FLOAT_EQ(row.origin.y, 8.0f);
    }
    const auto row = InventoryScreenLayout::place_row(three, tight, {1280, 720});
    EXPECT_FLOAT_EQ(row.x[1], 190.0f); // the bar touches the backpack
    EXPECT_FLOAT_EQ(row.x[2], 258.0f); // the container stands 8 after the bar
    EXPECT_NEAR(row.scale, 2.82f, 0.005f);
    EXPECT_NEAR(InventoryScreenLayout::place_row(with_big, tight, {1000, 300}).scale, 1.30f, 0.005f);
    EXPECT_NEAR(InventoryScreenLayout::place_row(with_big, tight, {1000, 300}).origin.x, 209.5f, 0.1f);
    // A row kept below something at the top starts under it and is scaled to the height left; a top past
    // the view's bottom still leaves a row inside it.
    const auto lowered = InventoryScreenLayout::place_row(with_big, tight, {1000, 300}, 60.0f);
    EXPECT_FLOAT_EQ(lowered.origin.y, 60.0f);
    EXPECT_NEAR(lowered.scale, 232.0f / 219.0f, 1e-4);
    EXPECT_LE(lowered.origin.y + 219.0f * lowered.scale, 292.0f + 1e-3f);
    EXPECT_LT(InventoryScreenLayout::place_row(three, tight, {480, 270}, 900.0f).origin.y, 270.0f);
}

class ScreenLayout : public ScreenTest {
protected:
    void TearDown() override {
        OS::set_name_override("");
        ScreenTest::TearDown();
    }
};

TEST_F(ScreenLayout, BindingsInOneFrameCauseOnePassLaterAlsoWhilePaused) {
    tree->advance(0.2);
    const int before = ui->screen_layout().get_layout_pass_count();
    tree->set_paused(true);
    ui->set_player_inventory_data(backpack);
    ui->set_equip_inventory_data(equip);
    open_chest();
    tree->step(2); // 0.033 s
    EXPECT_EQ(ui->screen_layout().get_layout_pass_count(), before);
    tree->step(3);
    EXPECT_EQ(ui->screen_layout().get_layout_pass_count(), before + 1);
    tree->set_paused(false);
    // Backpack 8 slots (190 x 87), bar 60 x 109, chest 190 x 87: a row of 448 in the 480 x 270 view.
    EXPECT_NEAR(ui->screen_layout().get_ui_scale_factor(), 464.0f / 448.0f, 1e-4);
    EXPECT_FLOAT_EQ(equip_panel->get_position().x, 190.0f);
    EXPECT_FLOAT_EQ(external_panel->get_position().x, 258.0f);
    // A hidden screen is not laid out.
    ui->hide();
    ui->clear_external_inventory();
    tree->advance(0.2);
    EXPECT_EQ(ui->screen_layout().get_layout_pass_count(), before + 1);
}

TEST_F(ScreenLayout, PhonesSnapToTheNearestSlot) {
    tree->advance(0.2);
    OS::set_name_override("Android");
    // The hit test measures from the cell's edge; at this view's scale the snap reach is 17 x s.
    const float s = ui->screen_layout().get_ui_scale_factor();
    const Rect2 cell = InventoryScreenLayout::control_screen_rect(backpack_panel->cells[0]);
    const Vector2 left_edge{cell.position.x, cell.position.y + cell.size.y * 0.5f};
    auto hit_at = [&](float distance, float radius) {
        return ui->screen_layout().resolve_hit_at_viewport_pos(left_edge - Vector2{distance * s, 0.0f}, radius, true);
    };
    EXPECT_EQ(hit_at(10.0f, -1.0f).index, 0);     // 10 below 17
    EXPECT_TRUE(hit_at(20.0f, -1.0f).is_empty()); // a press 20 away finds nothing
    const float release = ui->screen_layout().get_mobile_slot_snap_radius() * 2.5f;
    EXPECT_EQ(hit_at(20.0f, release).index, 0); // a release still drops there (20 below 42.5)
    EXPECT_FLOAT_EQ(ui->screen_layout().get_mobile_slot_snap_radius(), 17.0f * s);

    // On the desktop only the control under the pointer counts.
    OS::set_name_override("");
    EXPECT_TRUE(hit_at(10.0f, -1.0f).is_empty());
}

TEST_F(ScreenLayout, OutsideClicksCloseOnlyWhenAllowed) {
    tree->advance(0.2);
    const Vector2 outside{470, 260};
    EXPECT_FALSE(ui->screen_layout().try_close_on_outside_click(outside)); // off by default
    ui->set_close_on_outside_click(true);
    EXPECT_FALSE(ui->screen_layout().try_close_on_outside_click(backpack_panel->cell_centre(0)));
    backpack->slot_datas[0] = slot(IRON, 2);
    left(backpack, 0);
    EXPECT_FALSE(ui->screen_layout().try_close_on_outside_click(outside)); // a stack in hand
    left(backpack, 0);
    EXPECT_TRUE(ui->screen_layout().try_close_on_outside_click(outside));
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0], InventoryInterface::FORCE_CLOSE_REASON_OUTSIDE);
    // A shop closes on an outside click whatever the switch says.
    ui->set_close_on_outside_click(false);
    open_shop();
    EXPECT_TRUE(ui->screen_layout().try_close_on_outside_click(outside));
    // Desktop: pressed outside and released on a panel does not close.
    ui->unbind_transaction_inventory();
    ui->set_close_on_outside_click(true);
    closes.clear();
    ui->click_rules().on_background_button(InventoryClickRules::BUTTON_LEFT, true, true);
    ui->click_rules().on_background_button(InventoryClickRules::BUTTON_LEFT, false, false);
    EXPECT_TRUE(closes.empty());
}

TEST_F(ScreenLayout, CloseKeysWaitForTheOpeningFrame) {
    ui->hide();
    tree->step(1);
    ui->show();
    InputEventAction press("inventory", true);
    ui->_input(press);
    EXPECT_TRUE(closes.empty());
    EXPECT_FALSE(press.is_handled());
    tree->step(1);
    InputEventAction again("inventory", true);
    ui->_input(again);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0], InventoryInterface::FORCE_CLOSE_REASON_DEFAULT);
    EXPECT_TRUE(again.is_handled());
    EXPECT_TRUE(pm->should_block_inventory_open());
}

TEST_F(ScreenLayout, AChestOutOfReachClosesTheScreenButNotWhilePaused) {
    auto* player = tree->get_root()->add_child(std::make_unique<Node2D>());
    player->add_to_group("player");
    struct Case {
        float distance;
        bool paused;
        bool closes;
    };
    for (const Case& c : std::vector<Case>{{25.0f, false, false}, {25.01f, false, true}, {40.0f, true, false}}) {
        SCOPED_TRACE(c.distance);
        closes.clear();
        FakeChest* chest = open_chest();
        chest->set_position({c.distance, 0});
        tree->set_paused(c.paused);
        ui->_tick_auto_close(0.5);
        EXPECT_EQ(!closes.empty(), c.closes);
        tree->set_paused(false);
        ui->clear_external_inventory();
    }
    // A chest freed while shown leaves the screen open with the panel gone.
    FakeChest* chest = open_chest();
    tree->get_root()->remove_child(chest).reset();
    closes.clear();
    ui->_tick_auto_close(0.5);
    EXPECT_TRUE(closes.empty());
    EXPECT_FALSE(external_panel->is_visible());
    EXPECT_EQ(ui->get_external_inventory_owner(), nullptr);
}

TEST_F(ScreenLayout, ExternalTitlesAndThePickupButton) {
    struct Case {
        const char* name;
        const char* group;
        const char* title;
        bool pickup;
    };
    const std::vector<Case> cases = {
        {"Chest", nullptr, "箱子", false},
        {"Barrel", "fish_barrel", "鱼桶", false},
        {"Wheel", "roulette_wheel", "幸运转盘", false},
        {"Warehouse", nullptr, "仓库", false},
        {"MenuTestItemsChest", nullptr, "测试容器", false},
        {"Box", "planting_box", "种植箱", false},
        {"Placed", "placed_object", "储物箱", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* chest = tree->get_root()->add_child(std::make_unique<FakeChest>());
        chest->set_name(c.name);
        if (c.group) chest->add_to_group(c.group);
        if (std::string(c.name) == "Barrel") chest->add_to_group("placed_object");
        chest->inventory = inventory(4);
        ui->set_external_inventory(chest);
        EXPECT_EQ(external_panel->title, c.title);
        EXPECT_EQ(external_panel->pickup_shown, c.pickup || std::string(c.name) == "Barrel");
        EXPECT_EQ(chest->opened, 1);
        ui->clear_external_inventory();
        EXPECT_EQ(chest->closed, 1);
    }
    // The registered warehouse is named by its inventory whatever the node's name.
    auto* other = tree->get_root()->add_child(std::make_unique<FakeChest>());
    other->set_name("Shelf");
    other->inventory = inventory(4);
    pm->register_warehouse_inventory(other->inventory);
    ui->set_external_inventory(other);
    EXPECT_EQ(external_panel->title, "仓库");
    // An owner without an inventory is refused.
    auto* empty = tree->get_root()->add_child(std::make_unique<FakeChest>());
    ui->set_external_inventory(empty);
    EXPECT_EQ(ui->get_external_inventory_owner(), nullptr);
    EXPECT_FALSE(external_panel->is_visible());
}

} // namespace
