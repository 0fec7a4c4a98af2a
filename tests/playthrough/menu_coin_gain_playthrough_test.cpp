// The main menu's coin gain, by clicks: five iron ore sold at the blacksmith's shop (taken from the backpack
// and put down on an empty cell of the shop) raise the purse, and the gain line ("+120") shows under the
// coin counter. Frame by frame over its whole life it reads clear of the counter's balance, of the XP bar and
// of the skill tree's button below: it never lies over any of them. With QUELMOR_SHOT_DIR set the frame half way up is
// saved there.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/coin_ui/coin_ui.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

using namespace island_script;

namespace {
constexpr const char* IRON = "res://resources/items/iron";
constexpr int64_t IRON_SOLD = 5;
} // namespace

TEST(MenuCoinGainPlaythrough, TheGainLineReadsClearOfTheBalanceAndTheXpBar) {
    write_holding_profile(Json::array({stack(PlayerManager::STARTER_LONG_SWORD), stack(IRON, IRON_SOLD)}), 300);
    GameDriver d;
    ASSERT_TRUE(d.boot().empty());
    ASSERT_TRUE(menu_script::enter_main_menu(d));
    MainMenu* menu = d.find_node<MainMenu>();
    ASSERT_NE(menu, nullptr);
    CoinUi* counter = menu->coin_ui;
    ASSERT_TRUE(counter != nullptr && counter->is_visible_in_tree());
    auto* balance = dynamic_cast<Label*>(counter->find_child("AmountLabel", true));
    ASSERT_NE(balance, nullptr);
    ASSERT_TRUE(menu->player_xp_bar != nullptr && menu->player_xp_bar->is_visible_in_tree());
    ASSERT_TRUE(menu->skill_tree_button != nullptr && menu->skill_tree_button->is_visible_in_tree());

    menu_script::ForgeShop shop;
    ASSERT_TRUE(menu_script::open_forge_shop(d, &shop));
    ASSERT_EQ(item_in_slot(1), IRON);
    int64_t empty = -1;
    for (size_t i = 0; i < shop.goods->slot_datas.size() && empty < 0; ++i)
        if (!shop.goods->slot_datas[i] || !shop.goods->slot_datas[i]->has_item()) empty = int64_t(i);
    ASSERT_GE(empty, 0) << "the shop has no empty cell to sell into";
    const int64_t before = coins();
    d.click(centre_of(shop.pack->get_cell(1)));
    d.click(centre_of(shop.goods_grid->get_cell(empty)));
    ASSERT_GT(coins(), before) << "the iron did not sell";
    Label* gain = counter->get_gain_label();
    ASSERT_NE(gain, nullptr) << "the sale showed no gain under the counter";
    EXPECT_EQ(gain->get_text(), "+" + std::to_string(coins() - before));

    // Its whole life, frame by frame: under the counter, over neither the balance nor the XP bar.
    const Rect2 counter_rect = counter->get_global_rect();
    int frames_seen = 0;
    float first_y = 0.0f, last_y = 0.0f;
    for (Label* shown = gain; shown != nullptr && frames_seen < 4 * 60; shown = counter->get_gain_label()) {
        const Rect2 g = shown->get_global_rect();
        if (frames_seen == 0) first_y = g.position.y;
        last_y = g.position.y;
        EXPECT_FALSE(g.intersects(balance->get_global_rect()))
            << "frame " << frames_seen << ": the gain lies over the balance";
        EXPECT_FALSE(g.intersects(menu->player_xp_bar->get_global_rect()))
            << "frame " << frames_seen << ": the gain lies over the XP bar";
        EXPECT_FALSE(g.intersects(menu->skill_tree_button->get_global_rect()))
            << "frame " << frames_seen << ": the gain lies over the skill tree's button";
        EXPECT_GE(g.position.y, counter_rect.end().y) << "frame " << frames_seen << ": the gain rose into the counter";
        if (frames_seen == 60) d.save_shot("menu_coin_gain_half_way");
        d.frames(1);
        ++frames_seen;
    }
    EXPECT_GT(frames_seen, 2 * 60) << "the gain line went too soon to be read";
    EXPECT_LT(last_y, first_y) << "the gain line did not rise";
    EXPECT_EQ(counter->get_gain_label(), nullptr) << "the gain line stays for good";
    menu_script::close_forge_shop(d, shop);
}
