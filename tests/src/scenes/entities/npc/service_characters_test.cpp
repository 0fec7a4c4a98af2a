// The home island's service characters: the blacksmith's lines follow the rescues, his trade opens the
// container service's blacksmith stock (never a stock of his own), and both are placed once by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scene/autoload.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/npc/blacksmith.hpp"
#include "src/scenes/entities/npc/blacksmith_shop_data.hpp"
#include "src/scenes/entities/npc/hub_service_characters.hpp"
#include "src/scenes/entities/player/player_test_support.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"

namespace {

// Places the blacksmith and the fishing character through HubServiceCharacters and checks the
// smith's lines and his trade. The quest manager has no definitions, so the rescue marks alone
// move the lines, each time after a signal from the quest manager. A trade travels from the
// bubble's signal through the character to the game events, where the test catches the title and
// the inventory.
class ServiceCharacters : public player_test::PlayerWorld {
protected:
    QuestManager* quests = nullptr;
    GameEvents* events = nullptr;
    void SetUp() override {
        PlayerWorld::SetUp();
        start(true);
        events = tree->get_root()->make_child<GameEvents>();
        auto q = std::make_unique<QuestManager>();
        q->set_definitions({});
        quests = static_cast<QuestManager*>(tree->get_root()->add_child(std::move(q)));
    }
};

TEST_F(ServiceCharacters, TheBlacksmithsLinesFollowTheRescuesWithoutLeavingTheLevel) {
    auto placed = HubServiceCharacters::place(tree->get_root(), {10, 0}, {40, 0});
    auto* smith = dynamic_cast<BlacksmithNpc*>(placed.blacksmith);
    ASSERT_NE(smith, nullptr);
    ASSERT_NE(placed.fishing_guy, nullptr);
    EXPECT_EQ(placed.fishing_guy->offered_quest_ids.size(), 9u);
    EXPECT_EQ(smith->offered_quest_ids.size(), 7u);
    EXPECT_EQ(smith->dialogue_lines.front(), "你好，旅行者！我这里专卖武器、装备、工具和锻造材料。");
    manager->mark_npc_rescued("island_lord");
    // Two ways of telling of a rescue are covered: the bare signal here and notify_npc_rescued()
    // after the next mark; both refresh the lines.
    quests->quests_changed.emit();
    EXPECT_EQ(smith->dialogue_lines.front(), "我弟弟是岛上的屠夫，进迷雾丛林深处后再没消息。");
    manager->mark_npc_rescued("butcher");
    quests->notify_npc_rescued();
    // Both rescues are marked now, and the butcher's outweighs the lord's.
    EXPECT_EQ(smith->dialogue_lines.front(), "我弟弟平安回来了，谢谢你！");
    // A second placement moves the same two.
    auto again = HubServiceCharacters::place(tree->get_root(), {0, 0}, {0, 0});
    // The same pointer comes back, so lines and quest state of the placed character are kept.
    EXPECT_EQ(again.blacksmith, placed.blacksmith);
    int smiths = 0;
    for (Node* child : tree->get_root()->get_children()) smiths += dynamic_cast<BlacksmithNpc*>(child) != nullptr;
    EXPECT_EQ(smiths, 1);
}

TEST_F(ServiceCharacters, TheBlacksmithTradesTheContainerServicesStockNotHisOwn) {
    // The factory is static and outlives the fixture. It has to be set before the shop's stock is
    // asked for, and the last line of the test clears it so that later tests do not inherit it.
    InventoryContainerManager::set_blacksmith_stock_factory(BlacksmithShopData::create_fresh_inventory);
    auto* smith = static_cast<BlacksmithNpc*>(HubServiceCharacters::place(tree->get_root(), {}, {}).blacksmith);
    // A different inventory on purpose, so the two checks below can tell which one was opened.
    smith->inventory_data = inventory({}, 3); // a scene's own stock is ignored
    Ref<InventoryData> opened;
    std::string title;
    events->transaction_requested.connect(
        [&](const std::string& t, Ref<InventoryData> inv) { title = t, opened = inv; });
    smith->set_can_interact(true);
    smith->get_chat_bubble()->trade_pressed.emit();
    EXPECT_EQ(title, "铁匠铺");
    // Compares the inventory itself and not its contents: what is bought must leave the shared
    // stock, not a copy.
    EXPECT_EQ(opened, containers->get_blacksmith_shop());
    EXPECT_NE(opened, smith->inventory_data);
    EXPECT_TRUE(smith->get_chat_bubble()->is_prompt_showing());
    InventoryContainerManager::set_blacksmith_stock_factory(nullptr);
}

} // namespace
