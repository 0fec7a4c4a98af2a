// The building cards and the craftsman's upgrade panel: the stat lines, the price colours and the button,
// the pause the panel leaves as it found it; the craftsman's purchase and the mage's button.
#include <gtest/gtest.h>

#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/entities/npc/craftsman_npc.hpp"
#include "src/scenes/entities/npc/mage_npc.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_invasion.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/ui/heaven_building_upgrade/heaven_building_card.hpp"
#include "src/scenes/ui/heaven_building_upgrade/heaven_building_upgrade_panel.hpp"
#include "tests/src/resources/placement/placement_test_support.hpp"

namespace {
using HBM = HeavenBuildingManager;

// The tower has damage, range and interval, the wall only its health, the healing tower a rate and
// a range; a part whose key is missing is left out and not shown as zero. The second argument puts
// the prefix for the next level in front.
TEST(HeavenBuildingCardLines, StatsAreComposedFromTheKeysTheKindHas) {
    EXPECT_EQ(HeavenBuildingCard::format_stats(HBM::get_building_stats(HBM::PLACEABLE_TOWER, 1), false),
              "生命 120000  伤6000 射程360 间隔1.00s");
    EXPECT_EQ(HeavenBuildingCard::format_stats(HBM::get_building_stats(HBM::PLACEABLE_WALL, 1), false), "生命 600000");
    EXPECT_EQ(HeavenBuildingCard::format_stats(HBM::get_building_stats(HBM::PLACEABLE_HEALING_TOWER, 2), true),
              "升级后：生命 84800  治疗690/s 范围101px");
}

// Gives the tests a current scene to open panels in and to place characters in. The player manager
// and the tree come from the placement services, so each test starts with its own.
class HeavenPanels : public ::testing::Test {
protected:
    PlacementServices s;
    Node* scene = nullptr;
    void SetUp() override {
        scene = s.tree->get_root()->make_child<Node>();
        s.tree->set_current_scene(scene);
    }
};

// In English the cards' stat lines read in English, their numbers and order kept.
TEST_F(HeavenPanels, TheStatLinesReadInThePlayersLanguage) {
    // The manager may already be there as an autoload. If it is not, one is added under the node
    // name that the lookup goes by.
    LocaleManager* locale = autoload<LocaleManager>();
    if (locale == nullptr) {
        locale = s.tree->get_root()->add_child(std::make_unique<LocaleManager>());
        locale->set_name(LocaleManager::NODE_NAME);
    }
    locale->set_locale("en");
    EXPECT_EQ(HeavenBuildingCard::format_stats(HBM::get_building_stats(HBM::PLACEABLE_TOWER, 1), false),
              "HP 120000  DMG 6000  range 360  every 1.00s");
    EXPECT_EQ(HeavenBuildingCard::format_stats(HBM::get_building_stats(HBM::PLACEABLE_HEALING_TOWER, 2), true),
              "Next: HP 84800  heals 690/s  range 101px");
    // The other tests expect the Chinese texts, so the language is set back here.
    locale->set_locale("zh_CN");
}

TEST_F(HeavenPanels, PricesShowWhetherTheyCanBePaidAndTheTopLevelShowsGold) {
    // One coin less than the tower's price of 800000, so the price is in the bad colour and the
    // button is closed. The wall stands at 200, the top level, and shows neither a price nor a
    // next level.
    s.pm->coins = 799999;
    s.pm->set_heaven_wall_level(200);
    HeavenBuildingUpgradePanel* panel = HeavenBuildingUpgradePanel::open(scene);
    ASSERT_NE(panel, nullptr);
    HeavenBuildingCard* tower = panel->get_card(HBM::PLACEABLE_TOWER);
    HeavenBuildingCard* wall = panel->get_card(HBM::PLACEABLE_WALL);
    EXPECT_EQ(tower->get_cost_label()->get_text(), "花费：800000 金币");
    EXPECT_EQ(tower->get_cost_label()->get_theme_color("font_color"), HeavenBuildingCard::COLOR_COST_BAD);
    EXPECT_TRUE(tower->get_upgrade_button()->is_disabled());
    EXPECT_EQ(wall->get_cost_label()->get_text(), "已达最高等级");
    EXPECT_EQ(wall->get_cost_label()->get_theme_color("font_color"), HeavenBuildingCard::COLOR_MAX);
    EXPECT_FALSE(wall->get_next_label()->is_visible());
    EXPECT_TRUE(wall->get_upgrade_button()->is_disabled());
    // With exactly the price the button opens; after the purchase the others are priced against what is left.
    s.pm->coins = 1800000;
    // The coins were changed on the manager directly, so the panel has to be told to read them
    // again.
    panel->refresh();
    EXPECT_FALSE(tower->get_upgrade_button()->is_disabled());
    // Pays 800000 of the 1800000 coins and leaves 1000000. No refresh follows, so the purchase
    // itself has to update all the cards, including those that were not bought.
    panel->on_upgrade_pressed(HBM::PLACEABLE_TOWER);
    EXPECT_EQ(s.pm->coins, 1000000);
    EXPECT_EQ(tower->get_level_label()->get_text(), "等级：2 / 200");
    HeavenBuildingCard* healer = panel->get_card(HBM::PLACEABLE_HEALING_TOWER);
    EXPECT_FALSE(healer->get_upgrade_button()->is_disabled()); // 1000000 for level 1
    EXPECT_TRUE(tower->get_upgrade_button()->is_disabled());   // 1600000 for level 2
}

TEST_F(HeavenPanels, ThePanelLeavesThePauseAsItFoundIt) {
    // Runs once with the game going and once with a pause already held by someone else. Closing
    // the panel may take back only its own pause; clearing the paused state outright would fail
    // the second round.
    for (bool paused_before : {false, true}) {
        ScreenStack* stack = ScreenStack::of(scene);
        if (paused_before) stack->push_pause("test", scene);
        HeavenBuildingUpgradePanel* panel = HeavenBuildingUpgradePanel::open(scene);
        EXPECT_TRUE(s.tree->is_paused());
        panel->close();
        // The pause is checked one frame after closing, so anything put off to the end of the
        // frame has been done.
        s.tree->step(1);
        EXPECT_EQ(s.tree->is_paused(), paused_before);
        if (paused_before) stack->pop_pause("test", scene);
    }
}

// Adds the quest manager that the mage's button depends on. The base SetUp runs first and creates
// the scene in which the characters are placed.
class HeavenCharacters : public HeavenPanels {
protected:
    void SetUp() override {
        HeavenPanels::SetUp();
        add_autoload<QuestManager>(s.tree->get_root());
    }
};

TEST_F(HeavenCharacters, TheCraftsmanSellsForExactCoinsAndGivesThemBackWhenTheBackpackIsFull) {
    auto* body = dynamic_cast<PlayerBody*>(scene->add_child(SceneRegistry::instantiate(Game::PLAYER_SCENE)));
    ASSERT_NE(body, nullptr);
    s.tree->step(1);
    // Two slots are enough: the first purchase goes into one of them, and both can then be filled
    // to make the next purchase fail.
    auto backpack = PlacementServices::inventory(2);
    body->set_inventory_data(backpack);
    auto* craftsman = scene->add_child(std::make_unique<CraftsmanNpc>());
    s.tree->step(1);
    // One coin short: the purchase is refused and the balance stays as it was. With the exact
    // price it goes through and leaves 0, so the comparison has to let equal amounts pass.
    s.pm->coins = CraftsmanNpc::DEFENSE_TOWER_COST - 1;
    EXPECT_FALSE(craftsman->buy("defense_tower"));
    EXPECT_EQ(s.pm->coins, CraftsmanNpc::DEFENSE_TOWER_COST - 1);
    s.pm->coins = CraftsmanNpc::DEFENSE_TOWER_COST;
    EXPECT_TRUE(craftsman->buy("defense_tower"));
    EXPECT_EQ(s.pm->coins, 0);
    // A full backpack: the coins come back.
    for (SlotRef& slot : backpack->slot_datas) slot = PlacementServices::slot("res://resources/equip/helmet/铁盔");
    s.pm->coins = CraftsmanNpc::HEALING_TOWER_COST;
    EXPECT_FALSE(craftsman->buy("healing_tower"));
    EXPECT_EQ(s.pm->coins, CraftsmanNpc::HEALING_TOWER_COST);
}

// The button depends on the quest being active and on no invasion running. It does not ask whether
// there is a controller at all, so a press without one must be harmless and leave the quest
// active.
TEST_F(HeavenCharacters, TheMageOffersTheStartWhileTheQuestIsActiveAndNoInvasionRuns) {
    auto* mage = scene->add_child(std::make_unique<MageNpc>());
    s.tree->step(1);
    EXPECT_FALSE(mage->offers_start()) << "the quest is not accepted yet";
    auto* quests = autoload<QuestManager>();
    ASSERT_TRUE(quests->accept_quest(MageNpc::QUEST_ID));
    // No invasion controller where he stands: the button shows, and pressing it starts nothing.
    EXPECT_TRUE(mage->offers_start());
    mage->start_pressed();
    s.tree->step(1);
    EXPECT_EQ(s.tree->get_first_node_in_group(HeavenInvasion::GROUP), nullptr);
    EXPECT_EQ(quests->get_quest_state(MageNpc::QUEST_ID), QuestManager::QuestState::ACTIVE);
    // The controller is present now but its invasion has not been started, so the button stays on
    // offer.
    scene->add_child(std::make_unique<HeavenInvasion>());
    s.tree->step(1);
    EXPECT_TRUE(mage->offers_start());
}
} // namespace
