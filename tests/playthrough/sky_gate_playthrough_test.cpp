// The sky realm's gate met by a player who has come the whole way there, by input events. From the main
// menu to the home island, where the player sets the teleport stele from the hot bar, and through it to the
// sky realm: the player arrives on the landing below the gate, whose bar closes the bridge (walking north
// gets the player no farther), takes the dark warrior's blade in hand and hacks at the gate for a minute of
// the game's own clock. Every blow lands and shows on the gate's health, and the gate heals it back in the
// very next step: it heals 300000 a second (5000 a step), far more than the hardest blow the player deals,
// and it holds 3000000 health, so the gate still stands whole at the end, the bridge barred, the craftsman
// and the mage out of reach beyond it, and nothing saved as broken. The player leaves by the pause menu. A
// second process on the same folder finds the gate unbroken in the profile, the stele still at home, and
// on the next visit arrives below the gate again, standing whole.
//
// The profile is what the earlier steps leave a player, written before the game starts: the dungeon down
// to floor 60 (every boss to 60 beaten, the blacksmith's lessons on the way: the first tools, the iron, the
// news of the lord's family) and what those floors give (the hell cat's set worn, the dark warrior's blade,
// the starter sword, 30 of the elder's best healing potions); the island lord's family rescued (the
// daughter, the lord, the lady and the butcher; the daughter's, the lord's and the blacksmith's quests
// turned in); and the teleport stele made at the workbench, held in the backpack. No pet, no tower (the
// towers come from the craftsman beyond the gate), no health beyond the gear's, and no mark of the gate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/npc/craftsman_npc.hpp"
#include "src/scenes/entities/npc/mage_npc.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/interactable/placed_teleport_stele/placed_teleport_stele.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_gate.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_level.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

using namespace island_script;

namespace {

constexpr const char* STELE = "res://resources/items/placeables/teleport_stele";
constexpr const char* POTION = "res://resources/items/consumables/极品生命药水";
constexpr const char* BLADE = "res://resources/tools/unique/暗黑武士刀";
constexpr const char* HELL_CAT_SET = "res://resources/equip/unique/地狱猫的";
// The minute of hacking at the gate, in swings of the blade a quarter second apart.
constexpr int SWINGS = 240;
constexpr int FRAMES_BETWEEN_SWINGS = 11;

void write_profile() {
    using K = ProfileKeys;
    Json cleared = Json::array();
    for (int64_t depth = 1; depth <= 60; ++depth) cleared.push_back(depth);
    Json equip = Json::array();
    for (const char* piece : {"头盔", "护甲", "项链", "护手", "腿甲", "战靴"})
        equip.push_back(Json{{"item_path", HELL_CAT_SET + std::string(piece)}, {"quantity", 1}});
    const Json profile = {
        {K::VERSION, K::SAVE_VERSION},
        {K::STARTER_SWORD_GRANTED, true},
        {K::BEST_DUNGEON_DEPTH, 60},
        {K::DUNGEON_BOSS_DEPTHS_CLEARED, cleared},
        {K::RESCUED_NPCS, Json::array({Game::DAUGHTER_NPC, "island_lord", "island_lady", "butcher"})},
        {K::QUEST_STATES, Json{{"blacksmith_starter", QuestManager::STATE_COMPLETED},
                               {"blacksmith_iron_supply", QuestManager::STATE_COMPLETED},
                               {"blacksmith_find_lord_family", QuestManager::STATE_COMPLETED},
                               {"rescue_island_lord", QuestManager::STATE_COMPLETED},
                               {"rescue_island_lady", QuestManager::STATE_COMPLETED},
                               {"rescue_butcher", QuestManager::STATE_COMPLETED}}},
        {K::INVENTORY_SLOTS,
         Json::array({Json{{"item_path", BLADE}, {"quantity", 1}},
                      Json{{"item_path", PlayerManager::STARTER_LONG_SWORD}, {"quantity", 1}},
                      Json{{"item_path", POTION}, {"quantity", 30}}, Json{{"item_path", STELE}, {"quantity", 1}}})},
        {K::EQUIP_SLOTS, equip},
    };
    ASSERT_TRUE(FileAccess::write_text(K::SAVE_PATH, JsonUtil::stringify(profile, true)));
}

bool go_home(GameDriver& d) {
    MainMenu* menu = d.find_node<MainMenu>();
    if (menu == nullptr) return false;
    d.click(menu->my_island_button);
    if (!d.run_until([&] { return d.player() != nullptr && d.find_node<MyIslandScene>() != nullptr; }, 30.0))
        return false;
    d.seconds(2.0);
    return true;
}

// Selects hot-bar cell `key`, aims at the first of `offsets` (from the player) where the placement takes
// the item, and clicks; back to the blade in the first cell after. Answers whether one was placed.
bool place_from_hot_bar(GameDriver& d, Key key, const std::string& item, const std::vector<Vector2>& offsets) {
    Game* game = d.find_node<Game>();
    const int64_t before = count_in_backpack(item);
    d.tap_key(key);
    if (game == nullptr || !d.run_until([&] { return game->is_placement_mode_active(); }, 1.0)) return false;
    for (const Vector2& offset : offsets) {
        const Vector2 at = d.world_to_view(d.player_position() + offset);
        d.move_mouse(at);
        d.seconds(0.6);
        d.click(at);
        d.frames(10);
        if (count_in_backpack(item) < before) break;
    }
    d.tap_key(Key::KEY_1);
    d.frames(5);
    return count_in_backpack(item) < before;
}

// Walks to the stele on the home island, opens it with the interact key and picks the sky realm; answers
// the sky realm once it holds the player, no swap runs and its world is ready.
HeavenLevel* travel_to_the_sky(GameDriver& d) {
    auto* stele = d.find_node<PlacedTeleportStele>();
    if (stele == nullptr) {
        ADD_FAILURE() << "no stele on the home island";
        return nullptr;
    }
    if (!d.walk_to(stele->get_global_position() + Vector2(0, -20), 4.0, 10.0)) {
        ADD_FAILURE() << "the player could not reach the stele";
        return nullptr;
    }
    EXPECT_EQ(interact_target(d), stele->get_name());
    d.tap_key(Key::E);
    d.frames(5);
    auto* popup = d.find_node<ActionSelectPopup>();
    if (popup == nullptr) {
        ADD_FAILURE() << "the stele offered no destinations";
        return nullptr;
    }
    Button* option = nullptr;
    for (Button* b : popup->get_option_buttons())
        if (b->get_name() == "Option_heaven" && b->is_visible_in_tree() && !b->is_disabled()) option = b;
    if (option == nullptr) {
        ADD_FAILURE() << "the stele offers no open way to the sky realm";
        return nullptr;
    }
    d.click(option);
    Game* game = d.find_node<Game>();
    HeavenLevel* heaven = nullptr;
    if (!d.run_until(
            [&] {
                heaven = d.find_node<HeavenLevel>();
                return heaven != nullptr && heaven->is_world_ready() && d.player() != nullptr &&
                       !game->is_level_transitioning;
            },
            20.0)) {
        ADD_FAILURE() << "the stele did not take the player to the sky realm";
        return nullptr;
    }
    d.seconds(1.0);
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

} // namespace

TEST(SkyGatePlaythrough, FirstRunHacksAtTheGateThatHealsEveryBlowBack) {
    write_profile();
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(menu_script::enter_main_menu(d));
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
    EXPECT_GT(d.player_position().y, mage->get_global_position().y);

    // Up to the gate with the blade in hand, and a minute of blows at it. Every fall of its health is a blow
    // landed; what is left of the whole after each step shows how much of a blow outlives the healing.
    ASSERT_TRUE(d.walk_to(gate_at + Vector2(0, 18), 6.0, 10.0)) << "the player could not reach the gate";
    d.tap_key(Key::KEY_1);
    d.frames(5);
    int64_t last = health->get_current_health();
    int64_t blows = 0;
    int64_t dealt = 0;
    int64_t hardest = 0;
    Connection watch = health->health_changed.connect([&](int64_t now, int64_t) {
        if (now < last) {
            ++blows;
            dealt += last - now;
            hardest = std::max(hardest, last - now);
        }
        last = now;
    });
    int64_t lowest = full;
    int64_t steps_below_full = 0;
    for (int i = 0; i < SWINGS && ObjectDB::is_valid(gate_id) && d.player() != nullptr; ++i) {
        const Vector2 aim = gate_at + Vector2(0, -22);
        const Vector2 at = d.world_to_view(aim);
        d.mouse_down(at);
        d.frames(4);
        d.mouse_up(at);
        for (int f = 0; f < FRAMES_BETWEEN_SWINGS && ObjectDB::is_valid(gate_id); ++f) {
            d.frames(1);
            if (!ObjectDB::is_valid(gate_id)) break;
            lowest = std::min(lowest, health->get_current_health());
            if (health->get_current_health() < full) ++steps_below_full;
        }
        if (i % 40 == 39 && ObjectDB::is_valid(gate_id) && d.player_position().distance_to(gate_at) > 30.0f)
            d.walk_to(gate_at + Vector2(0, 18), 6.0, 3.0);
    }
    if (ObjectDB::is_valid(gate_id)) watch.disconnect();
    std::cout << "[ sky gate ] " << blows << " blows landed in " << SWINGS << " swings, " << dealt
              << " damage in all, the hardest " << hardest << "; the gate heals " << gate->heal_per_second / 60
              << " a step (" << gate->heal_per_second << " a second) and holds " << full << " health; lowest seen "
              << lowest << ", " << steps_below_full << " frames below full\n";
    ::testing::Test::RecordProperty("gate_max_health", std::to_string(full));
    ::testing::Test::RecordProperty("gate_heal_per_second", std::to_string(gate->heal_per_second));
    ::testing::Test::RecordProperty("player_hardest_blow", std::to_string(hardest));
    ::testing::Test::RecordProperty("player_blows_landed", std::to_string(blows));
    ::testing::Test::RecordProperty("player_damage_in_a_minute", std::to_string(dealt));

    EXPECT_GT(blows, SWINGS / 2) << "the blade's swings did not reach the gate";
    ASSERT_TRUE(ObjectDB::is_valid(gate_id)) << "the gate broke";
    // What the player sees: no blow leaves a dent that lasts, the gate whole again, no popup of a broken
    // gate, the bridge still barred, nothing saved as broken.
    EXPECT_LE(steps_below_full, blows) << "a blow's dent outlasted the next step's healing";
    EXPECT_EQ(health->get_current_health(), full) << "the gate is not whole again after the blows";
    EXPECT_EQ(heaven->get_gate_dialog(), nullptr);
    for (PanelConfirmDialog* dialog : d.find_nodes<PanelConfirmDialog>())
        EXPECT_FALSE(dialog->is_visible_in_tree()) << "a dialog shows before the gate";
    EXPECT_FALSE(d.tree().is_paused());
    EXPECT_FALSE(pm->is_heaven_gate_opened()) << "the standing gate was saved as broken";
    push_north(d);
    EXPECT_GT(d.player_position().y, gate_at.y) << "the player walked past the standing gate";
    EXPECT_GT(d.player_position().y, craftsman->get_global_position().y);
    ASSERT_NE(d.player(), nullptr);
    EXPECT_GT(d.player()->get_current_health(), 0);
    ASSERT_TRUE(leave_to_main_menu(d));
}

TEST(SkyGatePlaythrough, SecondRunFindsTheGateStandingAgain) {
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(menu_script::enter_main_menu(d));
    auto* pm = autoload<PlayerManager>();
    ASSERT_NE(pm, nullptr);
    EXPECT_FALSE(pm->is_heaven_gate_opened()) << "the gate was saved as broken";
    EXPECT_EQ(count_in_backpack(STELE), 0) << "the placed stele came back to the backpack";
    ASSERT_TRUE(go_home(d));
    ASSERT_NE(d.find_node<PlacedTeleportStele>(), nullptr) << "the stele is gone from the home island";
    HeavenLevel* heaven = travel_to_the_sky(d);
    ASSERT_NE(heaven, nullptr);
    expect_on_the_landing(d, heaven);
    HeavenGate* gate = heaven->get_gate();
    ASSERT_NE(gate, nullptr) << "the unbroken gate is gone on the next visit";
    ASSERT_NE(gate->health_component, nullptr);
    EXPECT_EQ(gate->health_component->get_current_health(), gate->health_component->get_max_health());
    ASSERT_TRUE(leave_to_main_menu(d));
}
