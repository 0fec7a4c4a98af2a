// The sky realm's gate broken by a player who has come the whole way there and fused the dark warrior's
// blade to two stars, by input events; then the craftsman, the mage and a first invasion. From the main
// menu to the home island, where the player sets the teleport stele from the hot bar, and through it to the
// sky realm: the player arrives on the landing below the gate, whose bar closes the bridge (walking north
// gets the player no farther), takes the blade in hand and goes at the gate with the attack button and the
// blade's skill (the right button and Q). The gate heals 300000 a second, so whatever one instant leaves
// of its health is whole again in the next step; it breaks in the first instant in which one of the
// blade's blows lands together with the fire of the hell cat's set. The "天门已破" popup shows, its
// "继续" takes the player to heaven proper, the broken gate is saved. The player walks up to the craftsman
// and buys an attack tower from his bubble, to the mage and accepts his guard quest, places the tower
// beside the statue from the hot bar, starts the invasion from the mage's bubble and stands it out on the
// square south of the statue, drinking when low, with no health beyond the gear's. A second process on
// the same folder finds the gate broken and arrives in heaven proper.
//
// The profile is what the earlier steps leave a player, written before the game starts: the dungeon down
// to floor 80 (every boss to 80 beaten, the blacksmith's lessons on the way) and what those floors give:
// the hell cat's set worn (floor 80's boss leaves it), the starter sword, 30 of the elder's best healing potions, the
// ten strength pills eaten (+10 attack for good), and the coins of the floors (600000, what the craftsman's attack
// tower and a little more cost); the island lord's family rescued and the teleport stele made at the workbench. The
// blade is the investment: the dark warrior leaves it among his spoils now and then, so nine blades come from beating
// him again on his floor, and three and three fuse to one star and three of those to two at the anvil (+34%, 35 damage
// for the blade's 26). It is not enhanced: the enhancer takes magic cores, and below the sky realm no monster drops
// any. No pet, no skill points spent, no food buff.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/line_2d.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/defense_tower/light_defense_tower.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/npc/craftsman_npc.hpp"
#include "src/scenes/entities/npc/mage_npc.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/interactable/placed_teleport_stele/placed_teleport_stele.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_gate.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_invasion.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_invasion_hud.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_level.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_statue.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "worlds_script.hpp"

using namespace island_script;

namespace {

constexpr const char* TOWER = CraftsmanNpc::ATTACK_TOWER_ITEM_PATH;
constexpr int64_t FLOOR_COINS = 600000;
// The swings at the gate, the skill between every eight: a minute at most. A hand's swings are not a
// metronome's: the pause after each runs through these frames in turn, a quarter second on the average.
constexpr int MAX_SWINGS = 240;
constexpr int PAUSES_BETWEEN_SWINGS[] = {11, 9, 12, 10, 13};
// The invasion's two minutes of waves, the skull king's fight and a margin.
constexpr double INVASION_MAX_SEC = 200.0;

void write_profile() {
    Json profile = sky_gate_player_profile();
    profile[ProfileKeys::COINS] = FLOOR_COINS;
    save_profile(profile);
}

// The stele on the home island to the sky realm; answers the sky realm once it holds the player and its
// world is ready.
HeavenLevel* travel_to_the_sky(GameDriver& d) {
    HeavenLevel* heaven = nullptr;
    if (!worlds_script::ride_stele(d, "heaven", [&] {
            heaven = d.find_node<HeavenLevel>();
            return heaven != nullptr && heaven->is_world_ready();
        }))
        return nullptr;
    return d.find_node<HeavenLevel>();
}

// Where the player stands on arrival: on the landing below the gate, near its arrival marker.
void expect_on_the_landing(GameDriver& d, HeavenLevel* heaven) {
    Node2D* landing = heaven->get_marker("AscendSpawn");
    ASSERT_NE(landing, nullptr);
    EXPECT_LT(d.player_position().distance_to(landing->get_global_position()), 32.0f)
        << "the player did not arrive on the landing below the gate";
}

// Holds the north key for three seconds, up the bridge.
void push_north(GameDriver& d) {
    d.key_down(Key::W);
    d.seconds(3.0);
    d.key_up(Key::W);
    d.frames(10);
}

// Walks up to `npc`, opens its bubble with the interact key and answers the bubble.
ChatBubble* talk_to(GameDriver& d, Npc* npc, const char* who) {
    if (!d.walk_to(npc->get_global_position() + Vector2(0, 14), 6.0, 20.0)) {
        ADD_FAILURE() << "the player could not reach the " << who;
        return nullptr;
    }
    EXPECT_EQ(interact_target(d), npc->get_name()) << "the " << who << " is not the one the E key talks to";
    d.tap_key(Key::E);
    d.frames(5);
    ChatBubble* bubble = npc->get_chat_bubble();
    if (bubble == nullptr || !bubble->is_visible_in_tree()) {
        ADD_FAILURE() << "the " << who << " opened no bubble";
        return nullptr;
    }
    return bubble;
}

} // namespace

TEST(SkyGatePlaythrough, FirstRunBreaksTheGateWithATwoStarBladeAndStandsOutTheFirstInvasion) {
    write_profile();
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    auto* pm = autoload<PlayerManager>();
    ASSERT_NE(pm, nullptr);
    ASSERT_FALSE(pm->is_heaven_gate_opened());
    ASSERT_TRUE(go_home(d));
    ASSERT_TRUE(d.walk_to({60.0f, 90.0f}, 6.0, 10.0));
    ASSERT_TRUE(place_from_hot_bar(d, Key::KEY_4, STELE, {{0, 40}, {40, 40}, {-40, 40}}))
        << "the stele could not be placed";

    HeavenLevel* heaven = travel_to_the_sky(d);
    ASSERT_NE(heaven, nullptr);
    expect_on_the_landing(d, heaven);
    HeavenGate* gate = heaven->get_gate();
    ASSERT_NE(gate, nullptr) << "no gate stands on the first visit";
    ASSERT_NE(gate->health_component, nullptr);
    HealthComponent* health = gate->health_component;
    const ObjectID gate_id = gate->get_instance_id();
    const int64_t full = health->get_max_health();
    const int64_t heal_per_second = gate->heal_per_second;
    EXPECT_EQ(health->get_current_health(), full);
    const Vector2 gate_at = gate->get_global_position();
    auto* mage = d.find_node<MageNpc>();
    auto* craftsman = d.find_node<CraftsmanNpc>();
    ASSERT_NE(mage, nullptr);
    ASSERT_NE(craftsman, nullptr);

    // The bar closes the bridge: walking north towards the mage ends below the gate.
    push_north(d);
    EXPECT_GT(d.player_position().y, gate_at.y) << "the player walked past the standing gate";
    EXPECT_LT(d.player_position().y, gate_at.y + 24.0f) << "the walk north stopped short of the gate's bar";

    // Up to the gate with the blade in hand: swings of the attack button, the skill now and then, until it
    // breaks. What one step takes off the whole (the blows and the fire of that step) is the burst.
    ASSERT_TRUE(d.walk_to(gate_at + Vector2(0, 18), 6.0, 10.0)) << "the player could not reach the gate";
    d.tap_key(Key::KEY_1);
    d.frames(5);
    // What each step takes off, counted from the gate's health as it falls; the breaking step is the last.
    int64_t step_dealt = 0;
    int64_t hardest_step = 0; // of the steps that left it standing
    int64_t breaking_step = 0;
    int64_t blows = 0;
    int64_t last = health->get_current_health();
    Connection watch = health->health_changed.connect([&](int64_t now, int64_t) {
        if (now < last) {
            ++blows;
            step_dealt += last - now;
        }
        last = now;
    });
    auto broken = [&] { return !ObjectDB::is_valid(gate_id) || heaven->get_gate_dialog() != nullptr; };
    auto frame = [&] {
        step_dealt = 0;
        d.frames(1);
        if (broken())
            breaking_step = std::max(breaking_step, step_dealt);
        else
            hardest_step = std::max(hardest_step, step_dealt);
    };
    int swings = 0;
    int skills = 0;
    for (; swings < MAX_SWINGS && !broken() && d.player() != nullptr; ++swings) {
        const Vector2 at = d.world_to_view(gate_at + Vector2(0, -22));
        d.move_mouse(at);
        // Mostly the attack button; every eighth swing the blade's skill, by Q and by the right button in turn.
        const bool skill = swings % 8 == 7;
        const bool by_q = skill && skills++ % 2 == 0;
        const MouseButton button = skill ? MouseButton::RIGHT : MouseButton::LEFT;
        if (by_q)
            d.key_down(Key::Q);
        else
            d.mouse_down(at, button);
        for (int f = 0; f < 4 && !broken(); ++f) frame();
        if (by_q)
            d.key_up(Key::Q);
        else
            d.mouse_up(at, button);
        const int pause = PAUSES_BETWEEN_SWINGS[swings % std::size(PAUSES_BETWEEN_SWINGS)];
        for (int f = 0; f < pause && !broken(); ++f) frame();
        if (swings % 40 == 39 && !broken() && d.player_position().distance_to(gate_at) > 30.0f)
            d.walk_to(gate_at + Vector2(0, 18), 6.0, 3.0);
    }
    if (ObjectDB::is_valid(gate_id)) watch.disconnect();
    std::cout << "[ sky gate ] " << (broken() ? "broken" : "standing") << " after " << swings << " swings (" << skills
              << " skills), " << blows << " blows landed; the breaking step took " << breaking_step
              << ", the hardest step before it " << hardest_step << "; the gate heals " << heal_per_second / 60
              << " a step and holds " << full << " health\n";
    ::testing::Test::RecordProperty("gate_max_health", std::to_string(full));
    ::testing::Test::RecordProperty("gate_heal_per_second", std::to_string(heal_per_second));
    ::testing::Test::RecordProperty("swings_to_break", std::to_string(swings));
    ::testing::Test::RecordProperty("hardest_step_short_of_breaking", std::to_string(hardest_step));
    ::testing::Test::RecordProperty("breaking_step", std::to_string(breaking_step));
    ASSERT_TRUE(broken()) << "the two-star blade did not break the gate in " << MAX_SWINGS << " swings";
    EXPECT_GT(skills, 0) << "the gate broke before the blade's skill was tried";
    EXPECT_LT(hardest_step, full) << "a step took the whole health and the gate still stood";
    EXPECT_GE(breaking_step, full) << "the gate broke to less than its whole health in one step";
    EXPECT_EQ(heal_per_second, 300000);

    // The popup of the broken gate; its button takes the player on to heaven proper.
    ASSERT_TRUE(d.run_until([&] { return heaven->get_gate_dialog() != nullptr; }, 2.0))
        << "no popup of the broken gate";
    PanelConfirmDialog* dialog = heaven->get_gate_dialog();
    ASSERT_TRUE(d.run_until([&] { return dialog->is_visible_in_tree(); }, 2.0));
    EXPECT_EQ(dialog->title_label->get_text(), LocaleManager::tr(HeavenLevel::GATE_POPUP_TITLE));
    EXPECT_EQ(dialog->confirm_button->get_text(), LocaleManager::tr(HeavenLevel::GATE_POPUP_BUTTON));
    EXPECT_TRUE(pm->is_heaven_gate_opened()) << "the broken gate was not saved";
    d.click(dialog->confirm_button);
    ASSERT_TRUE(d.run_until([&] { return heaven->get_gate_dialog() == nullptr && !d.tree().is_paused(); }, 3.0))
        << "继续 did not close the popup";
    d.frames(5);
    EXPECT_FALSE(ObjectDB::is_valid(gate_id)) << "the broken gate still stands";
    Node2D* heaven_spawn = heaven->get_marker("HeavenSpawn");
    ASSERT_NE(heaven_spawn, nullptr);
    EXPECT_LT(d.player_position().distance_to(heaven_spawn->get_global_position()), 32.0f)
        << "继续 did not take the player to heaven proper";

    // The craftsman: his bubble's buy list, and the attack tower paid in coins.
    ChatBubble* bubble = talk_to(d, craftsman, "craftsman");
    ASSERT_NE(bubble, nullptr);
    ASSERT_TRUE(bubble->secondary_action_button->is_visible_in_tree()) << "the craftsman offers nothing to buy";
    EXPECT_EQ(bubble->secondary_action_button->get_text(), LocaleManager::tr(CraftsmanNpc::BUY_BUTTON_TEXT));
    d.click(bubble->secondary_action_button);
    d.frames(5);
    auto* shop = d.find_node<ActionSelectPopup>();
    ASSERT_NE(shop, nullptr) << "the buy button opened no list";
    Button* attack_tower = nullptr;
    for (Button* b : shop->get_option_buttons())
        if (b->get_name() == "Option_attack_tower" && b->is_visible_in_tree()) attack_tower = b;
    ASSERT_NE(attack_tower, nullptr) << "the list offers no attack tower";
    ASSERT_FALSE(attack_tower->is_disabled()) << "the floors' coins do not pay for the attack tower";
    const int64_t coins_before_tower = coins();
    d.click(attack_tower);
    d.frames(10);
    EXPECT_EQ(coins_before_tower - coins(), CraftsmanNpc::ATTACK_TOWER_COST);
    const int64_t tower_slot = first_slot_of(TOWER);
    ASSERT_GE(tower_slot, 0) << "the tower did not reach the backpack";
    ASSERT_LT(tower_slot, 9) << "the tower is not on the hot bar";

    // The mage: his guard quest accepted from his bubble.
    bubble = talk_to(d, mage, "mage");
    ASSERT_NE(bubble, nullptr);
    ASSERT_TRUE(bubble->accept_quest_button->is_visible_in_tree()) << "the mage offers no quest";
    d.click(bubble->accept_quest_button);
    d.frames(5);
    auto* quests = autoload<QuestManager>();
    ASSERT_NE(quests, nullptr);
    EXPECT_EQ(quests->get_quest_state(MageNpc::QUEST_ID), QuestManager::QuestState::ACTIVE);

    // The tower beside the statue, from the hot bar.
    auto* invasion = d.find_node<HeavenInvasion>();
    ASSERT_NE(invasion, nullptr);
    ASSERT_NE(invasion->get_statue(), nullptr);
    const Vector2 statue_at = invasion->get_statue()->get_global_position();
    ASSERT_TRUE(d.walk_to(statue_at + Vector2(0, 40), 6.0, 20.0)) << "the player could not reach the statue";
    ASSERT_TRUE(
        place_from_hot_bar(d, hot_bar_key(tower_slot), TOWER, {{0, 24}, {24, 24}, {-24, 24}, {24, 0}, {-24, 0}}))
        << "the tower could not be placed beside the statue";
    std::vector<LightDefenseTower*> towers = d.find_nodes<LightDefenseTower>();
    ASSERT_EQ(towers.size(), 1u);
    const ObjectID tower_id = towers[0]->get_instance_id();

    // The invasion, started from the mage's bubble and stood out on the square south of the statue.
    bubble = talk_to(d, mage, "mage");
    ASSERT_NE(bubble, nullptr);
    ASSERT_TRUE(bubble->action_button->is_visible_in_tree()) << "the mage shows no start button";
    d.click(bubble->action_button);
    d.frames(5);
    ASSERT_TRUE(invasion->is_invasion_active()) << "the start button started no invasion";
    ASSERT_NE(invasion->get_hud(), nullptr);
    EXPECT_TRUE(invasion->get_hud()->is_visible()) << "the invasion shows no countdown";
    const Vector2 lookout = mage->get_global_position() + Vector2(0, 60);
    const int64_t full_health = d.player()->get_max_health();
    const int64_t coins_before = coins();
    const worlds_script::InvasionWatch stood =
        worlds_script::stand_out_invasion(d, invasion, tower_id, lookout, INVASION_MAX_SEC);
    const bool fell = d.player() == nullptr || d.player()->get_current_health() <= 0;
    std::cout << "[ sky gate ] the invasion " << (invasion->is_invasion_completed() ? "won" : "not won") << " after "
              << invasion->get_elapsed() << " s; the player (" << full_health << " health) "
              << (fell ? "fell" : "stood") << " (lowest " << stood.lowest_health << ", the hardest invader's bite "
              << stood.hardest_bite << "), " << stood.drinks << " drinks; the tower "
              << (stood.tower_fired ? "fired" : "never fired") << "; the boss "
              << (stood.boss_came ? "came" : "did not come") << "\n";
    ::testing::Test::RecordProperty("invasion_won", invasion->is_invasion_completed() ? "yes" : "no");
    ::testing::Test::RecordProperty("player_fell_in_invasion", fell ? "yes" : "no");
    ::testing::Test::RecordProperty("invasion_seconds", std::to_string(invasion->get_elapsed()));
    ASSERT_TRUE(stood.ended) << "the invasion had not ended after " << INVASION_MAX_SEC << " s";
    EXPECT_TRUE(stood.tower_fired) << "the tower never fired at the skulls";
    EXPECT_TRUE(stood.boss_came) << "the skull king never came";
    // The end as the player sees it: the tower held the statue and brought the skull king down while the
    // player stood clear of the skulls' way; the countdown gone, the win's toast, its bonus paid, the quest
    // done.
    ASSERT_FALSE(fell) << "the player fell in the invasion";
    EXPECT_TRUE(invasion->is_invasion_completed()) << "the invasion ended without a win";
    EXPECT_FALSE(invasion->get_hud()->is_visible()) << "the countdown stayed on screen";
    EXPECT_TRUE(toast_shows(
        d, LocaleManager::tr_fmt(HeavenInvasion::MSG_WIN, {"1", std::to_string(HeavenInvasion::win_bonus(1))}), 6.0))
        << "the win's toast did not show";
    EXPECT_GE(coins() - coins_before, HeavenInvasion::win_bonus(1)) << "the win paid no bonus";
    EXPECT_EQ(quests->get_quest_completion_count(MageNpc::QUEST_ID), 1);
    EXPECT_NE(invasion->get_statue(), nullptr) << "the statue fell to the waves";
    ASSERT_TRUE(leave_to_main_menu(d));
}

TEST(SkyGatePlaythrough, SecondRunFindsTheGateBrokenAndArrivesInHeaven) {
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    auto* pm = autoload<PlayerManager>();
    ASSERT_NE(pm, nullptr);
    EXPECT_TRUE(pm->is_heaven_gate_opened()) << "the broken gate was not kept";
    EXPECT_EQ(count_in_backpack(STELE), 0) << "the placed stele came back to the backpack";
    ASSERT_TRUE(go_home(d));
    ASSERT_NE(d.find_node<PlacedTeleportStele>(), nullptr) << "the stele is gone from the home island";
    HeavenLevel* heaven = travel_to_the_sky(d);
    ASSERT_NE(heaven, nullptr);
    EXPECT_EQ(heaven->get_gate(), nullptr) << "the broken gate stands again";
    Node2D* heaven_spawn = heaven->get_marker("HeavenSpawn");
    ASSERT_NE(heaven_spawn, nullptr);
    EXPECT_LT(d.player_position().distance_to(heaven_spawn->get_global_position()), 32.0f)
        << "the player did not arrive in heaven proper";
    ASSERT_TRUE(leave_to_main_menu(d));
}
