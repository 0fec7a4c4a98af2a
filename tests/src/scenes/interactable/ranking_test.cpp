// The ranking board: its interaction zone, the four choices in order, and what a choice does per system.
#include <gtest/gtest.h>

#include "engine/physics/area_2d.hpp"
#include "src/resources/interact/interact_detection_zone.hpp"
#include "src/resources/leaderboard/leaderboard_catalog.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/interactable/ranking/ranking.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/main_menu/menu_test_support.hpp"

using namespace menu_test;

namespace {
class RankingTest : public MenuWorld {
protected:
    Ranking* board = nullptr;
    // Tests call this themselves instead of leaving it to SetUp, so a test can install the fake
    // store before the services start.
    void place() {
        start_services();
        Node* scene = change_to("res://scenes/test/ranking_room");
        ASSERT_NE(scene, nullptr);
        board = scene->make_child<Ranking>();
        tree->step(1);
    }
};
// The lambda runs during static initialization, so the scene path is known by the time place()
// changes to it. The bool only gives the call something to initialize.
const bool registered = [] {
    SceneRegistry::register_scene("res://scenes/test/ranking_room", [] { return std::make_unique<Node>(); });
    return true;
}();
} // namespace

TEST_F(RankingTest, TheZoneAndTheChoices) {
    place();
    auto* zone = dynamic_cast<Area2D*>(board->get_node_or_null(InteractDetectionZone::NODE_NAME));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->get_collision_layer(), PhysicsLayers::INTERACTABLES);
    // A zero mask means the zone detects nothing itself. It can only be found by areas that scan
    // the INTERACTABLES layer.
    EXPECT_EQ(zone->get_collision_mask(), 0u);
    board->interact(); // not the nearest interactable: nothing
    EXPECT_EQ(board->get_popup(), nullptr);
    // Set by hand, as no player stands in the zone; the same interact() call that did nothing
    // above now opens the popup.
    board->can_interact = true;
    board->interact();
    ASSERT_NE(board->get_popup(), nullptr);
    std::vector<std::string> ids;
    for (const auto& op : board->get_popup()->get_operations()) ids.push_back(op.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"coins", "jungle", "dungeon", "fishing"}));
}

TEST_F(RankingTest, OnDesktopEveryChoiceSaysAndroidOnlyAndOnAndroidItOpensTheBoard) {
    install_fake_store();
    place();
    board->_open_coins_leaderboard();
    board->_open_fishing_leaderboard();
    EXPECT_TRUE(toasted(Ranking::MSG_ANDROID_ONLY));
    EXPECT_EQ(fake_store->count_calls("open_leaderboard"), 0);

    OS::set_name_override("iOS"); // the store is off on iOS
    EXPECT_FALSE(LeaderboardCatalog::can_open());
    // The system name is read when a choice is made, so the board placed under the desktop name
    // reaches the store without being rebuilt.
    OS::set_name_override("Android");
    board->_open_coins_leaderboard();
    board->_open_jungle_leaderboard();
    board->_open_dungeon_leaderboard();
    board->_open_fishing_leaderboard();
    // The desktop attempts added no calls, so the four openers below the Android override account
    // for the whole count.
    ASSERT_EQ(fake_store->count_calls("open_leaderboard"), 4);
    std::vector<std::string> boards;
    for (const auto& call : fake_store->calls()) {
        EXPECT_EQ(call.args["collection_type"], 0);
        boards.push_back(call.args["id"].get<std::string>());
    }
    EXPECT_EQ(boards, (std::vector<std::string>{LeaderboardCatalog::COINS(), LeaderboardCatalog::MIST_JUNGLE(),
                                                LeaderboardCatalog::DUNGEON(), LeaderboardCatalog::FISHING()}));
    // Both sides of the comparison above come from the catalog, so an empty or shortened id would
    // pass there. The length check catches it.
    for (const std::string& id : boards) EXPECT_EQ(id.size(), 18u);
}
