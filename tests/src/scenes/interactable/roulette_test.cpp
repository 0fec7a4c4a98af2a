// The roulette wheel and its game: the sector under the pointer, the deposit's mineral rule, a hit's payout
// in stacks, a miss, a spin refused while the backpack could not take the payout, and collapsing.
#include <gtest/gtest.h>

#include "engine/core/rng.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_game.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_wheel.hpp"
#include "src/scenes/ui/main_menu/menu_test_support.hpp"

using namespace menu_test;

TEST(RouletteRules, TheSectorUnderThePointerAndItsOdds) {
    const double deg = 3.14159265358979323846 / 180.0;
    struct Case {
        double rotation_deg;
        int sector;
    };
    // The 24 segments are 15 degrees wide, and turning the wheel moves the pointer backwards over
    // them. A rotation of 344.5 leaves 15.5, inside sector 1; 7.5 leaves 352.5, inside sector 23.
    // 255 leaves exactly 105, the lower edge of sector 7, where a rounding error from the radians
    // could tip the result into sector 6.
    for (const Case& c : {Case{0, 0}, Case{720, 0}, Case{344.5, 1}, Case{7.5, 23}, Case{255, 7}})
        EXPECT_EQ(RouletteGame::sector_for_rotation(c.rotation_deg * deg), c.sector) << c.rotation_deg;
    std::map<int, int> count;
    for (int m : RouletteGame::SEGMENT_MULTIPLIERS) ++count[m];
    // The counts add up to 24, so x1 comes up on half of the segments and x20 on one in 24.
    EXPECT_EQ(count, (std::map<int, int>{{1, 12}, {3, 6}, {5, 3}, {10, 2}, {20, 1}}));
}

class RouletteTest : public MenuWorld {
protected:
    // The fixed seed makes a spin repeatable. The generator is a fixture member because the global
    // setting holds only its address.
    RandomNumberGenerator rng{11};
    RouletteWheel* wheel = nullptr;
    std::shared_ptr<InventoryData> bag;
    std::shared_ptr<ItemData> diamond;
    void SetUp() override {
        MenuWorld::SetUp();
        RandomNumberGenerator::set_global(&rng);
        // The save goes to disk before the services start, so they come up with it in place.
        write_save(Json{{"coins", 10}});
        start_services();
        auto scene = std::make_unique<Node2D>();
        scene->set_name("Island");
        Node* added = tree->get_root()->add_child(std::move(scene));
        // The tests pass the current scene to RouletteGame::open, so the island has to be set as
        // such here.
        tree->set_current_scene(added);
        wheel = added->make_child<RouletteWheel>();
        bag = std::make_shared<InventoryData>();
        bag->slot_datas.resize(40);
        autoload<InventoryContainerManager>()->register_backpack(bag);
        // Read back from the manager, so the tests look at the object it hands out, whether or not
        // that is the one registered.
        bag = autoload<InventoryContainerManager>()->get_backpack();
        diamond = ItemTemplates::load_item("res://resources/items/diamond", "test");
        tree->step(1);
    }
    void TearDown() override {
        // The base teardown runs while the generator is still set. The global pointer is cleared
        // afterwards, before the member it points to is destroyed.
        MenuWorld::TearDown();
        RandomNumberGenerator::set_global(nullptr);
    }
    // Counts the backpack only; diamonds in the wheel's deposit slot are not included.
    int64_t diamonds() const { return ForgeInventoryUtil::count_item(bag, diamond.get()); }
    // Spins until the wheel stops.
    void spin_out(RouletteGame* game) {
        game->spin();
        // At most 60 steps of half a second, so a wheel that never stops fails the assertion after
        // 30 seconds of game time instead of hanging the test.
        for (int i = 0; i < 60 && game->is_spinning(); ++i) tree->advance(0.5);
        ASSERT_FALSE(game->is_spinning());
    }
};

// The other tests write slot 0 directly and so bypass this filter; here the accept rule itself is
// asked.
TEST_F(RouletteTest, TheDepositTakesOnlyCommonMinerals) {
    EXPECT_TRUE(wheel->can_accept_storage_item(*diamond));
    EXPECT_TRUE(wheel->can_accept_storage_item(*ItemTemplates::load_item("res://resources/items/coal", "test")));
    EXPECT_FALSE(wheel->can_accept_storage_item(*ItemTemplates::load_item("res://resources/items/wood", "test")));
    EXPECT_EQ(wheel->get_storage_reject_message(), "只能放入矿物（普通矿物）");
    EXPECT_EQ(wheel->inventory_data->slot_datas.size(), 1u);
}

TEST_F(RouletteTest, AHitPaysTheDepositBackWithItsMultipleAndAMissSpendsIt) {
    wheel->inventory_data->slot_datas[0] = std::make_shared<SlotData>(diamond, 50);
    RouletteGame* game = RouletteGame::open(tree->get_current_scene(), wheel);
    ASSERT_NE(game, nullptr);
    tree->step(1);
    EXPECT_TRUE(tree->is_paused());
    EXPECT_EQ(game->get_deposit_label()->get_text(), "材料：1 类 / 50 个");
    game->spin();
    EXPECT_TRUE(toasted("请先选择一个倍率"));
    EXPECT_FALSE(game->is_spinning());
    // Called without a spin, to check the sum alone: the 50 deposited plus 50 times 20 gives 1050.
    // The hit branch further down counts on the deposit still being in its slot after this.
    game->pay_out(20);
    EXPECT_EQ(diamonds(), 50 + 1000);
    EXPECT_GE(bag->slot_datas.size(), size_t(1050 / std::max<int64_t>(1, diamond->max_stack_size)));
    // A real spin: whatever it lands on, the deposit is gone afterwards and paid only on a hit.
    game->select_multiplier(1);
    EXPECT_EQ(game->get_status_label()->get_text(), "已选倍率：x1");
    // Taken after the direct payout, so the 1050 diamonds already in the bag do not count towards
    // the spin.
    const int64_t before = diamonds();
    spin_out(game);
    // The result is worked out from the angle where the wheel stopped, so the checks hold for
    // either outcome. A hit on x1 returns 50 plus 50, hence the 100.
    const int landed =
        RouletteGame::SEGMENT_MULTIPLIERS[size_t(RouletteGame::sector_for_rotation(game->get_rotation_radians()))];
    EXPECT_EQ(diamonds(), landed == 1 ? before + 100 : before);
    EXPECT_EQ(wheel->inventory_data->slot_datas[0], nullptr);
    game->close();
    tree->step(2);
    EXPECT_EQ(RouletteGame::current(), nullptr);
    EXPECT_FALSE(tree->is_paused());
}

TEST_F(RouletteTest, ASpinTheBackpackCouldNotPayIsRefusedAndTheDepositKept) {
    auto wood = ItemTemplates::load_item("res://resources/items/wood", "test");
    // Full stacks of wood fill slots 1 to 39, so they can take no diamonds.
    for (size_t i = 1; i < bag->slot_datas.size(); ++i)
        bag->slot_datas[i] = std::make_shared<SlotData>(wood, wood->max_stack_size);
    bag->slot_datas[0] = nullptr; // room for one stack of diamonds only
    wheel->inventory_data->slot_datas[0] = std::make_shared<SlotData>(diamond, 50);
    RouletteGame* game = RouletteGame::open(tree->get_current_scene(), wheel);
    // At x20 the payout would be 1050 diamonds, more than the one free slot holds. The refusal has
    // to come before the wheel turns, while the deposit is still there to keep.
    game->select_multiplier(20);
    game->spin();
    EXPECT_TRUE(toasted("背包空间不足，无法开始转盘"));
    EXPECT_FALSE(game->is_spinning());
    ASSERT_NE(wheel->inventory_data->slot_datas[0], nullptr);
    EXPECT_EQ(wheel->inventory_data->slot_datas[0]->get_quantity(), 50);
    // Without the placed-object service the wheel cannot be picked up, and says so.
    game->collapse();
    tree->step(1);
    EXPECT_EQ(RouletteGame::current(), game);
}

// In English the deposit's line reads in English, its counts kept.
TEST_F(RouletteTest, TheDepositLineReadsInThePlayersLanguage) {
    LocaleManager* locale = autoload<LocaleManager>();
    if (locale == nullptr) {
        locale = tree->get_root()->add_child(std::make_unique<LocaleManager>());
        // Named so that lookups by the service's node name can find the manager added here.
        locale->set_name(LocaleManager::NODE_NAME);
    }
    locale->set_locale("en");
    wheel->inventory_data->slot_datas[0] = std::make_shared<SlotData>(diamond, 50);
    RouletteGame* game = RouletteGame::open(tree->get_current_scene(), wheel);
    ASSERT_NE(game, nullptr);
    tree->step(1);
    EXPECT_EQ(game->get_deposit_label()->get_text(), "Materials: 1 kinds / 50 items");
    game->close();
    tree->step(2);
    // Other tests in this suite compare Chinese text, so the language is put back.
    locale->set_locale("zh_CN");
}
