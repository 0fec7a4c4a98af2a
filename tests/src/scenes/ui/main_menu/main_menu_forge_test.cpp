// The forge at home: the blacksmith entry opens the forge on the menu's backpack, its shop button shows the
// blacksmith's stock (iron, coal, wood, the axe and the pickaxe among it) as "铁匠铺", a helmet forged with
// a quench outlives leaving the menu and is finished on the next visit, the anvil opens only when no
// panel blocks, and the compendium opens from its entry.
#include <gtest/gtest.h>

#include <set>

#include "engine/ui/button.hpp"
#include "menu_test_support.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/forge/forge_session_store.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/equipment_compendium/equipment_compendium.hpp"
#include "src/scenes/ui/forge_workshop/forge_workshop.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_layout.hpp"
#include "src/scenes/ui/inventory/inventory_screen_panel.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/inventory/transaction_ui.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"

namespace {

// The helpers look everything up again at each call, through the autoloads or from the tree's
// root, and keep no pointers, so they still work after a test has replaced `tree` and entered the
// menu a second time.
class MenuForge : public menu_test::MenuWorld {
protected:
    // Gives null when there is no container manager. The tests dereference the result without a
    // check, so they call it only once enter_menu() has run.
    std::shared_ptr<InventoryData> backpack() const {
        auto* containers = autoload<InventoryContainerManager>();
        return containers ? containers->get_backpack() : nullptr;
    }
    // Opens a drop-down list by a click and clicks its entry of `id`.
    void choose(OptionButton* option, int id) {
        click(option);
        tree->step(1);
        OptionPopup* popup = tree->get_root()->find_child_of_type<OptionPopup>(true);
        // A failed ASSERT here leaves only this helper and the calling test runs on, so a caller
        // has to check the option's selected id itself before it relies on the choice.
        ASSERT_NE(popup, nullptr);
        Ref<StyleBox> sb = popup->get_theme_stylebox("panel");
        // The rows begin below the popup's inner margin; a theme without a panel style box counts
        // as no margin.
        const float top = sb ? sb->get_margin(1) : 0.0f;
        const Rect2 r = popup->get_global_rect();
        // Aims at the middle of the row. The id is first turned into a row index, as the two need
        // not be equal. With the popup at y 100, a margin of 4, rows 20 high and index 2, the
        // click lands at 100 + 4 + 2.5 * 20 = 154.
        const Vector2 at{r.position.x + r.size.x * 0.5f,
                         r.position.y + top + (float(option->get_item_index(id)) + 0.5f) * popup->item_height()};
        InputEventMouseButton down(MouseButton::LEFT, true, at);
        tree->push_input(down);
        InputEventMouseButton up(MouseButton::LEFT, false, at);
        tree->push_input(up);
        tree->step(1);
    }
    ActionSelectPopup* action_list(MainMenu*) const {
        // Searches the whole tree and gives null while no list is open, which is how a test sees
        // that the anvil was refused.
        return tree->get_root()->find_child_of_type<ActionSelectPopup>(true);
    }
};

TEST_F(MenuForge, TheBlacksmithsShopSellsIronAndTheToolsANewPlayerNeeds) {
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    click(menu->blacksmith_button);
    tree->step(2);
    ForgeWorkshop* forge = menu->get_forge_workshop();
    ASSERT_TRUE(forge->is_visible());
    click(forge->shop_button);
    tree->step(3);
    EXPECT_EQ(menu->get_menu_inventory_mode(), MainMenu::MenuInventoryMode::SHOP);
    // Template paths go into a set, so neither the order of the stock nor an item lying in two
    // slots matters; null and empty slots are passed over.
    std::set<std::string> stock;
    for (const auto& slot : autoload<InventoryContainerManager>()->get_blacksmith_shop()->slot_datas)
        if (slot && slot->has_item()) stock.insert(slot->get_item_data()->get_template_path());
    for (const char* wanted :
         {ForgeInventoryUtil::IRON_PATH, ForgeInventoryUtil::COAL_PATH, ForgeInventoryUtil::WOOD_PATH,
          "res://resources/tools/axe", "res://resources/tools/pickaxe"})
        EXPECT_TRUE(stock.count(wanted)) << wanted;
    // The shop closes back onto the forge.
    menu->_on_inventory_force_close();
    // The forge has to be showing again before its back button can be clicked below.
    tree->step(2);
    EXPECT_TRUE(forge->is_visible());
    click(forge->back_button);
    tree->step(2);
    EXPECT_FALSE(forge->is_visible());
}

// The shop the forge's button opens trades: a click on the axe takes it, a click on a free backpack cell
// puts it there and pays its price (the shop was shown but bound to no screen, so nothing could be bought).
TEST_F(MenuForge, TheForgesShopSellsTheAxeByTwoClicks) {
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    click(menu->blacksmith_button);
    tree->step(2);
    click(menu->get_forge_workshop()->shop_button);
    // The inventory view lays out its panels some frames after it opens. The clicks below are
    // aimed at cell rectangles, so the layout must have settled before these are read.
    tree->step(8);
    InventoryInterface* ui = menu->get_inventory_ui();
    ASSERT_TRUE(ui->is_visible());
    auto* trade = dynamic_cast<TransactionUi*>(ui->get_transaction_panel()->panel_control());
    ASSERT_NE(trade, nullptr);
    auto* shop = trade->get_inventory_panel();
    auto* pack = dynamic_cast<InventoryGridPanel*>(ui->get_player_panel()->panel_control());
    ASSERT_TRUE(shop != nullptr && pack != nullptr);
    const auto goods = trade->get_bound_inventory();
    ASSERT_NE(goods, nullptr);
    // -1 stands for not found, and the loop ends at the first match. The same index then serves
    // for the stock slot and for the shop cell that is clicked.
    int64_t axe = -1;
    for (size_t i = 0; i < goods->slot_datas.size() && axe < 0; ++i)
        if (goods->slot_datas[i] && goods->slot_datas[i]->has_item() &&
            goods->slot_datas[i]->get_item_data()->get_template_path() == "res://resources/tools/axe")
            axe = int64_t(i);
    ASSERT_GE(axe, 0);
    // Read before the purchase, while the slot is sure to hold the axe still.
    const int64_t price = goods->slot_datas[size_t(axe)]->get_item_data()->value;
    // A null slot and a slot object without an item both count as free; a full backpack gives -1,
    // which the check after the call turns into a failure.
    auto empty_cell = [&] {
        for (size_t i = 0; i < backpack()->slot_datas.size(); ++i)
            if (!backpack()->slot_datas[i] || !backpack()->slot_datas[i]->has_item()) return int64_t(i);
        return int64_t(-1);
    };
    const int64_t to = empty_cell();
    ASSERT_GE(to, 0);
    const int64_t coins = manager()->get_coins();
    // The rectangle is worked out at the moment of the press, and the steps after it let the view
    // take in one click before the next arrives.
    auto press = [&](Control* cell) {
        menu_test::click_rect_middle(*tree, InventoryScreenLayout::control_screen_rect(cell));
        tree->step(2);
    };
    press(shop->get_cell(axe));
    press(pack->get_cell(to));
    const auto& bought = backpack()->slot_datas[size_t(to)];
    ASSERT_TRUE(bought && bought->has_item()) << "the click on a free cell did not take the axe";
    EXPECT_EQ(bought->get_item_data()->get_template_path(), "res://resources/tools/axe");
    EXPECT_EQ(manager()->get_coins(), coins - price);
}

TEST_F(MenuForge, AHelmetForgedHalfwayIsFinishedOnTheNextVisit) {
    MainMenu* menu = enter_menu();
    // Forty of each material and plenty of coins, so that the start of the forging cannot fail for
    // want of either.
    for (const auto& m : ForgeInventoryUtil::get_owned_material_items())
        ForgeInventoryUtil::give_priority({backpack()}, m, 40);
    manager()->coins = 5000;
    click(menu->blacksmith_button);
    tree->step(2);
    ForgeWorkshop* forge = menu->get_forge_workshop();
    choose(forge->category_option, ForgeRecipe::HELMET);
    ASSERT_EQ(forge->category_option->get_selected_id(), ForgeRecipe::HELMET);
    ASSERT_NE(forge->state().recipe(), nullptr);
    EXPECT_EQ(forge->state().recipe()->category, ForgeRecipe::HELMET);
    click(forge->start_button);
    tree->step(2);
    ASSERT_EQ(forge->state().phase(), ForgeWorkshopState::Phase::FORGING);
    click(forge->hammer_button); // a quick strike: the whole segment
    tree->advance(0.5);
    ASSERT_TRUE(forge->quench_button->is_visible());
    click(forge->quench_button);
    tree->step(2);
    EXPECT_EQ(forge->state().phase(), ForgeWorkshopState::Phase::POST_QUENCH);
    // Leaving for good: the profile is written and the game stops.
    ASSERT_TRUE(store()->flush_full_sync());
    // The new tree is built first and the old one destroyed by the assignment. `menu` and `forge`
    // belonged to the old one, so both are fetched again before use; what carries over is the
    // profile flushed just above.
    tree = std::make_unique<SceneTree>();
    menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    click(menu->blacksmith_button);
    tree->step(2);
    forge = menu->get_forge_workshop();
    // Nothing but the blacksmith button was clicked on this visit, so the phase can only come from
    // the stored session.
    EXPECT_EQ(forge->state().phase(), ForgeWorkshopState::Phase::POST_QUENCH);
    ASSERT_TRUE(forge->complete_button->is_visible());
    click(forge->complete_button);
    tree->advance(1.0); // the panel closes 0.8 s later
    EXPECT_FALSE(forge->is_visible());
    EXPECT_FALSE(ForgeSessionStore::has_active_session());
    int helmets = 0;
    // Counts by the quench mark, not by category. Exactly one is expected: none would mean the
    // item was lost over the restart, two that it was handed out twice.
    for (const auto& slot : backpack()->slot_datas)
        if (slot && slot->has_item() && slot->get_item_data()->forged_quench_count == 1) ++helmets;
    EXPECT_EQ(helmets, 1);
}

TEST_F(MenuForge, AReforgeRecordWithADamagedFieldOutlivesRestartsAndRefusesNewStarts) {
    constexpr const char* SWORD = "res://resources/tools/weapons/sword";
    // The source is a real serialized sword, so in the first case the strike count is the only
    // damaged field.
    const Json source = ItemPersistence::serialize_item(ItemTemplates::load_item(SWORD, "test"));
    ASSERT_TRUE(source.is_object() && !source.empty());
    struct Case {
        const char* what;
        Json record;
        bool resumes; // the item reads back: the session goes on with the damaged field at its default
    };
    Json strikes_as_text = {{"active", true},        {"phase", 1},
                            {"total_strikes", "12"}, {"reforge_mode", true},
                            {"reforge_slot_idx", 4}, {"reforge_source_serialized", source}};
    // Starts as a copy of the first record and gets a proper number for the strikes, which leaves
    // the source as its only damage.
    Json unreadable_source = strikes_as_text;
    unreadable_source["total_strikes"] = 12;
    unreadable_source["reforge_source_serialized"] = "not an item";
    for (const Case& c : {Case{"a strike count as text", strikes_as_text, true},
                          Case{"a source that is no item", unreadable_source, false}}) {
        SCOPED_TRACE(c.what);
        MainMenu* menu = enter_menu();
        ASSERT_NE(menu, nullptr);
        // The record is planted in the profile and flushed, so that the runs below meet it as a
        // stored session after a restart.
        manager()->merge_profile_and_save(Json{{ForgeSessionStore::PROFILE_KEY, c.record}}, true);
        ASSERT_TRUE(store()->flush_full_sync());
        // Two restarts, each opening the forge and trying to begin anew.
        for (int run = 0; run < 2; ++run) {
            // The first run reads the planted record, the second reads whatever the first left
            // behind after its close and flush. A run that spoiled the record would show up in the
            // next.
            tree = std::make_unique<SceneTree>();
            menu = enter_menu();
            ASSERT_NE(menu, nullptr);
            for (const auto& m : ForgeInventoryUtil::get_owned_material_items())
                ForgeInventoryUtil::give_priority({backpack()}, m, 40);
            manager()->coins = 5000;
            // The baseline is taken after the gift of materials, so any later difference comes
            // from the start attempt alone.
            const int64_t coal =
                ForgeInventoryUtil::count_item(backpack(), ForgeInventoryUtil::get_owned_material_items()[0].get());
            click(menu->blacksmith_button);
            tree->step(2);
            ForgeWorkshop* forge = menu->get_forge_workshop();
            ASSERT_TRUE(forge->is_visible());
            if (c.resumes) {
                EXPECT_EQ(forge->state().phase(), ForgeWorkshopState::Phase::FORGING);
                ASSERT_NE(forge->state().reforge_source(), nullptr);
                EXPECT_EQ(forge->state().reforge_source()->get_template_path(), SWORD);
                // The text "12" is not converted: the count falls back to 0 while the phase and
                // the source item are kept.
                EXPECT_EQ(forge->state().total_strikes(), 0);
            } else {
                // With no readable item the panel shows its setup phase, yet the record still
                // counts as active, so the start below must be refused.
                EXPECT_EQ(forge->state().phase(), ForgeWorkshopState::Phase::SETUP);
                ASSERT_TRUE(forge->start_button->is_visible_in_tree());
                click(forge->start_button);
                tree->step(2);
                // Compared through tr(), so the check follows the language in use.
                EXPECT_EQ(forge->state().status(), LocaleManager::tr("已有进行中的锻造，请先完成或继续"));
                EXPECT_EQ(forge->state().phase(), ForgeWorkshopState::Phase::SETUP);
                EXPECT_EQ(
                    ForgeInventoryUtil::count_item(backpack(), ForgeInventoryUtil::get_owned_material_items()[0].get()),
                    coal)
                    << "a refused start took materials";
            }
            // Holds for both cases: even a source that cannot be read has to stay in the profile
            // exactly as it was written.
            EXPECT_EQ(manager()->get_persisted_profile()[ForgeSessionStore::PROFILE_KEY]["reforge_source_serialized"],
                      c.record["reforge_source_serialized"])
                << "the record lost the item it holds";
            // Close before the flush, so that anything the closing panel saves is also on record
            // for the next run.
            forge->close();
            tree->step(2);
            ASSERT_TRUE(store()->flush_full_sync());
        }
        // Ends the session in the stored profile, so the next case does not start with this one
        // still active.
        manager()->merge_profile_and_save(Json{{ForgeSessionStore::PROFILE_KEY, Json{{"active", false}}}}, true);
        ASSERT_TRUE(store()->flush_full_sync());
        tree = std::make_unique<SceneTree>();
    }
}

TEST_F(MenuForge, TheAnvilOpensOnlyWhenNoPanelBlocksAndTheCompendiumFromItsEntry) {
    MainMenu* menu = enter_menu();
    menu->get_settings_panel()->show();
    // The handler is called directly, so the refusal is tested whatever the settings panel covers
    // on the screen.
    menu->_on_anvil_ui_pressed();
    tree->step(2);
    EXPECT_EQ(action_list(menu), nullptr);
    menu->_on_blacksmith_pressed(); // the forge opens over the settings panel
    tree->step(2);
    EXPECT_TRUE(menu->get_forge_workshop()->is_visible());
    // Both panels have to be gone before the real click on the anvil, since a visible panel blocks
    // it.
    menu->get_forge_workshop()->close();
    menu->get_settings_panel()->hide();
    tree->step(2);
    click(menu->anvil_button);
    tree->step(2);
    ActionSelectPopup* list = action_list(menu);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->get_operations().size(), 6u);
    // The list is dismissed and given time to go before the compendium's entry is clicked.
    list->cancel();
    tree->step(2);
    click(menu->compendium_button);
    tree->step(2);
    EXPECT_TRUE(menu->get_compendium()->is_visible());
    EXPECT_GT(menu->get_compendium()->cell_count(), 0);
}

} // namespace
