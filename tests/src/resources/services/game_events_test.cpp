#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/game_events.hpp"

namespace {

class FakeSettings : public Node, public HitFeedbackBoostSetting {
public:
    FakeSettings() { set_name("GameSettings"); }
    bool is_hit_feedback_boost_enabled() const override { return boost; }
    bool boost = false;
};

class GameEventsTest : public ::testing::Test {
protected:
    SceneTree tree;
    GameEvents* events = tree.get_root()->make_child<GameEvents>();
};

TEST_F(GameEventsTest, EngineFreezeFollowsTheHitFeedbackSetting) {
    int freezes = 0;
    events->engine_freeze_requested.connect([&] { ++freezes; });
    events->emit_engine_freeze(); // no settings service: allowed
    EXPECT_EQ(freezes, 1);
    auto* settings = tree.get_root()->make_child<FakeSettings>();
    events->emit_engine_freeze();
    EXPECT_EQ(freezes, 1);
    settings->boost = true;
    events->emit_engine_freeze();
    events->emit_engine_freeze();
    EXPECT_EQ(freezes, 3);
}

TEST_F(GameEventsTest, EntrySuppressionWindowsOnTheEngineClock) {
    EXPECT_FALSE(events->is_dungeon_entry_suppressed());
    events->suppress_dungeon_entry_for_msec(900);
    EXPECT_TRUE(events->is_dungeon_entry_suppressed());
    Time::advance_virtual_usec(899 * 1000);
    EXPECT_TRUE(events->is_dungeon_entry_suppressed());
    Time::advance_virtual_usec(2 * 1000);
    EXPECT_FALSE(events->is_dungeon_entry_suppressed());

    events->suppress_dungeon_entry_for_msec(900);
    events->suppress_dungeon_entry_for_msec(100); // a shorter call shortens it
    Time::advance_virtual_usec(101 * 1000);
    EXPECT_FALSE(events->is_dungeon_entry_suppressed());

    EXPECT_FALSE(events->is_deep_jungle_entry_suppressed());
    events->suppress_deep_jungle_entry_for_msec(50);
    EXPECT_TRUE(events->is_deep_jungle_entry_suppressed());
    EXPECT_FALSE(events->is_dungeon_entry_suppressed());
}

TEST_F(GameEventsTest, EmittersPassTheirArgumentsOn) {
    std::vector<Node*> deaths;
    events->enemy_died.connect([&](Node* enemy) { deaths.push_back(enemy); });
    Node* enemy = tree.get_root()->make_child<Node>();
    events->emit_enemy_died();
    events->emit_enemy_died(enemy);
    EXPECT_EQ(deaths, (std::vector<Node*>{nullptr, enemy}));

    std::string title;
    bool got_null_inventory = false;
    events->transaction_requested.connect([&](const std::string& t, Ref<InventoryData> inv) {
        title = t;
        got_null_inventory = inv == nullptr;
    });
    events->emit_transaction("铁匠铺", nullptr);
    EXPECT_EQ(title, "铁匠铺");
    EXPECT_TRUE(got_null_inventory);

    Node* stand = nullptr;
    events->armor_stand_open_requested.connect([&](Node* s) { stand = s; });
    events->emit_armor_stand_open_requested(enemy);
    EXPECT_EQ(stand, enemy);

    // Nobody listens: the request is simply lost.
    events->emit_go_deeper();
    events->emit_return_to_main_menu();
}

} // namespace
