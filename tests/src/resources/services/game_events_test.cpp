/*
 * Checks that GameEvents turns its emit calls into the matching signals and passes their arguments
 * on. The tests connect lambdas to the signals, call the emitters and compare what the lambdas
 * recorded; the results are read right after the call, without stepping the tree, so delivery has
 * to be immediate. Two answers depend on state outside the call: the engine freeze asks a settings
 * node in the same tree, and the entry suppression compares against the clock.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/game_events.hpp"

namespace {

// Takes the place of the settings service, under its node name and with its interface. `boost`
// starts off, so merely adding this node blocks engine freezes until a test turns it on.
class FakeSettings : public Node, public HitFeedbackBoostSetting {
public:
    FakeSettings() { set_name("GameSettings"); }
    bool is_hit_feedback_boost_enabled() const override { return boost; }
    bool boost = false;
};

class GameEventsTest : public ::testing::Test {
protected:
    // The suppression windows run on the engine clock, held still here and moved by hand.
    void SetUp() override { Time::use_virtual_clock(true); }
    SceneTree tree;
    // Built from `tree`, so it has to stay declared after it. The tree owns the node.
    GameEvents* events = tree.get_root()->make_child<GameEvents>();
};

TEST_F(GameEventsTest, EngineFreezeFollowsTheHitFeedbackSetting) {
    int freezes = 0;
    events->engine_freeze_requested.connect([&] { ++freezes; });
    events->emit_engine_freeze(); // no settings service: allowed
    EXPECT_EQ(freezes, 1);
    // The setting is looked up at each emit and not once at the start: adding the node now already
    // stops the next freeze, and turning `boost` on lets the later ones through.
    auto* settings = tree.get_root()->make_child<FakeSettings>();
    events->emit_engine_freeze();
    EXPECT_EQ(freezes, 1);
    settings->boost = true;
    events->emit_engine_freeze();
    // Two calls in a row both come through, 1 + 2 = 3; they are not merged.
    events->emit_engine_freeze();
    EXPECT_EQ(freezes, 3);
}

TEST_F(GameEventsTest, EntrySuppressionWindowsOnTheEngineClock) {
    EXPECT_FALSE(events->is_dungeon_entry_suppressed());
    events->suppress_dungeon_entry_for_msec(900);
    EXPECT_TRUE(events->is_dungeon_entry_suppressed());
    // The window is given in milliseconds, the clock moves in microseconds. 899 ms is just inside
    // the 900, and 2 ms more makes 901, just outside.
    Time::advance_virtual_usec(899 * 1000);
    EXPECT_TRUE(events->is_dungeon_entry_suppressed());
    Time::advance_virtual_usec(2 * 1000);
    EXPECT_FALSE(events->is_dungeon_entry_suppressed());

    events->suppress_dungeon_entry_for_msec(900);
    events->suppress_dungeon_entry_for_msec(100); // a shorter call shortens it
    // Had the longer window been kept, 799 ms of it would still be left here.
    Time::advance_virtual_usec(101 * 1000);
    EXPECT_FALSE(events->is_dungeon_entry_suppressed());

    EXPECT_FALSE(events->is_deep_jungle_entry_suppressed());
    // The jungle has a window of its own: opening it leaves the dungeon's, which ran out above,
    // closed.
    events->suppress_deep_jungle_entry_for_msec(50);
    EXPECT_TRUE(events->is_deep_jungle_entry_suppressed());
    EXPECT_FALSE(events->is_dungeon_entry_suppressed());
}

TEST_F(GameEventsTest, EachRequestEmitterRaisesItsOwnSignalOnly) {
    // Pairs a signal with the emitter that has to raise it, so one loop can check them all. A
    // further request without arguments needs only another row.
    struct Request {
        const char* name;
        Signal<>* signal;
        void (GameEvents::*emit)();
    };
    GameEvents& e = *events;
    const std::vector<Request> requests = {
        {"dungeon_entered_requested", &e.dungeon_entered_requested, &GameEvents::emit_dungeon_entered},
        {"deep_jungle_entered_requested", &e.deep_jungle_entered_requested, &GameEvents::emit_deep_jungle_entered},
        {"other_world_entered_requested", &e.other_world_entered_requested, &GameEvents::emit_other_world_entered},
        {"other_world_entered_requested_paid", &e.other_world_entered_requested_paid,
         &GameEvents::emit_other_world_entered_paid},
        {"heaven_entered_requested", &e.heaven_entered_requested, &GameEvents::emit_heaven_entered},
        {"go_deeper_requested", &e.go_deeper_requested, &GameEvents::emit_go_deeper},
        {"return_to_hub_requested", &e.return_to_hub_requested, &GameEvents::emit_return_to_hub},
        {"return_to_my_island_requested", &e.return_to_my_island_requested, &GameEvents::emit_return_to_my_island},
        {"return_to_outer_jungle_requested", &e.return_to_outer_jungle_requested,
         &GameEvents::emit_return_to_outer_jungle},
        {"return_to_main_menu_requested", &e.return_to_main_menu_requested, &GameEvents::emit_return_to_main_menu},
        {"player_death_requested", &e.player_death_requested, &GameEvents::emit_player_death},
        {"transaction_close_requested", &e.transaction_close_requested, &GameEvents::emit_transaction_close},
        {"forge_open_requested", &e.forge_open_requested, &GameEvents::emit_forge_open_requested},
        {"farm_open_requested", &e.farm_open_requested, &GameEvents::emit_farm_open_requested},
        {"cooking_open_requested", &e.cooking_open_requested, &GameEvents::emit_cooking_open_requested},
        {"workbench_open_requested", &e.workbench_open_requested, &GameEvents::emit_workbench_open_requested},
        {"engine_freeze_requested", &e.engine_freeze_requested, &GameEvents::emit_engine_freeze},
    };
    std::map<std::string, int> heard;
    for (const Request& r : requests) {
        const std::string name = r.name;
        // All signals are connected before the first emit, so a stray one is heard too. `name` is
        // copied because it ends with this pass of the loop, while `heard` outlives the emits.
        r.signal->connect([&heard, name] { ++heard[name]; });
    }
    // Signals with arguments do not fit the Signal<> pointer of the table, so they share one
    // counter that has to stay 0.
    int others = 0;
    e.enemy_died.connect([&](Node*) { ++others; });
    e.transaction_requested.connect([&](const std::string&, Ref<InventoryData>) { ++others; });
    e.armor_stand_open_requested.connect([&](Node*) { ++others; });
    e.weapon_rack_open_requested.connect([&](Node*) { ++others; });
    for (const Request& r : requests) {
        heard.clear();
        (e.*r.emit)();
        // Comparing the whole map catches three failures at once: a missed signal leaves it empty,
        // a doubled one counts 2, and a wrong one adds another key. The tree holds no settings
        // node here, so the engine freeze goes through as well.
        EXPECT_EQ(heard, (std::map<std::string, int>{{r.name, 1}})) << r.name;
    }
    EXPECT_EQ(others, 0);
}

TEST_F(GameEventsTest, EmittersPassTheirArgumentsOn) {
    std::vector<Node*> deaths;
    events->enemy_died.connect([&](Node* enemy) { deaths.push_back(enemy); });
    Node* enemy = tree.get_root()->make_child<Node>();
    // Without an argument the signal still goes out, carrying null, so listeners have to expect a
    // null enemy.
    events->emit_enemy_died();
    events->emit_enemy_died(enemy);
    EXPECT_EQ(deaths, (std::vector<Node*>{nullptr, enemy}));

    std::string title;
    bool got_null_inventory = false;
    events->transaction_requested.connect([&](const std::string& t, Ref<InventoryData> inv) {
        title = t;
        got_null_inventory = inv == nullptr;
    });
    // A null inventory does not hold the request back. The flag starts false, so it can turn true
    // only if the listener ran and received null.
    events->emit_transaction("铁匠铺", nullptr);
    EXPECT_EQ(title, "铁匠铺");
    EXPECT_TRUE(got_null_inventory);

    Node* stand = nullptr;
    Node* rack = nullptr;
    events->armor_stand_open_requested.connect([&](Node* s) { stand = s; });
    events->weapon_rack_open_requested.connect([&](Node* r) { rack = r; });
    // One plain node serves as both stand and rack, as only the pointer's identity is compared.
    // `rack` is still null after this first emit, which shows that the two signals are separate.
    events->emit_armor_stand_open_requested(enemy);
    EXPECT_EQ(stand, enemy);
    EXPECT_EQ(rack, nullptr);
    events->emit_weapon_rack_open_requested(enemy);
    EXPECT_EQ(rack, enemy);

    // Nobody listens: the request is simply lost.
    events->emit_go_deeper();
    events->emit_return_to_main_menu();
}

} // namespace
