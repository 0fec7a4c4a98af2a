// A pet from a boss's egg, by input events: the main menu's boss page brings floor 1's minotaur; the
// player walks into the arena, fights it until it falls, walks over the eggs it leaves and, while none has
// come yet, takes the exit's "再次挑战" for the same fight afresh. With an egg in the backpack it leaves
// by "离开" for the main menu, where the workshop's egg cell and 孵化 hatch it with a crystal; a failed
// crystal uses the egg up, and the player goes back for another. The new pet is fed by 喂食 and made
// active by 出战. A second process on the same folder finds the pet, active and fed.
//
// The profile the dungeon and forge steps leave: the returning player's gold armour from the anvil and
// healing potions, and what the dungeon's mysterious elder sells for the coins its floors give: ten
// hatching crystals (孵化晶石) and pet food (宠物口粮), written before the game starts. A boss's eggs are
// a small share of its drops, so the fights go on until one falls (within a bound).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "dungeon_script.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/pets/item_data_pet_egg.hpp"
#include "src/resources/pets/pet_collection_data.hpp"
#include "src/resources/pets/pet_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/pick_up_object/pick_up.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/levels/boss_challenge/boss_challenge_level.hpp"
#include "src/scenes/levels/dungeon_scenes/base_room.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/ui/boss_challenge_select/boss_challenge_select.hpp"
#include "src/scenes/ui/loading_screen/loading_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/pet_workshop/pet_workshop.hpp"

using namespace island_script;
using namespace menu_script;
using namespace dungeon_script;

namespace {

constexpr const char* CRYSTAL = "res://resources/items/pets/incubator/孵化晶石";
constexpr const char* FOOD = "res://resources/items/pets/food/宠物口粮";
constexpr int64_t CRYSTALS = 10;
constexpr int64_t FOOD_COUNT = 20;
constexpr int MAX_FIGHTS = 100;

void write_profile() {
    Json profile = returning_player_profile(1, false, "金", 30);
    profile[ProfileKeys::INVENTORY_SLOTS].push_back(stack(CRYSTAL, CRYSTALS));
    profile[ProfileKeys::INVENTORY_SLOTS].push_back(stack(FOOD, FOOD_COUNT));
    save_profile(profile);
}

// The eggs in the backpack (they do not stack: one a cell).
int64_t eggs_in_backpack() {
    int64_t n = 0;
    if (auto inventory = backpack())
        for (const auto& slot : inventory->slot_datas)
            if (slot && slot->has_item() && dynamic_cast<const ItemDataPetEgg*>(slot->get_item_data().get()))
                n += slot->get_quantity();
    return n;
}

int64_t free_cells() {
    int64_t n = 0;
    if (auto inventory = backpack())
        for (const auto& slot : inventory->slot_datas)
            if (slot == nullptr || !slot->has_item()) ++n;
    return n;
}

// The egg lying nearest to the player, if one does.
PickUp* egg_lying(GameDriver& d) {
    PickUp* best = nullptr;
    float best_d = 1e9f;
    for (Node* n : d.tree().get_nodes_in_group(GameGroups::PICKUP)) {
        auto* p = dynamic_cast<PickUp*>(n);
        if (p == nullptr || p->is_queued_for_deletion() || p->get_slot_data() == nullptr) continue;
        if (dynamic_cast<const ItemDataPetEgg*>(p->get_slot_data()->get_item_data().get()) == nullptr) continue;
        const float dist = (p->get_global_position() - d.player_position()).length();
        if (dist < best_d) {
            best_d = dist;
            best = p;
        }
    }
    return best;
}

// Answers the exit's question by 取消 when it came up on the way (the game pauses under it).
void put_the_question_away(GameDriver& d) {
    if (!d.tree().is_paused()) return;
    d.release_all_keys();
    Button* cancel = wait_for_button(d, "取消", 1.0);
    ASSERT_NE(cancel, nullptr) << "the game paused with no question to put away";
    d.click(cancel);
    d.frames(5);
}

// Walks to `target` the way a person who sees the exit in the room's middle does: round it, not through
// it (walking into it asks whether to leave). A target by the exit is reached through its edge, the
// question put away.
void walk_round_the_exit(GameDriver& d, BossChallengeLevel* level, Vector2 target) {
    constexpr float KEEP_OFF = 34.0f;
    ReturnToHubPortal* exit = level->get_exit_portal();
    if (exit != nullptr && exit->is_visible_in_tree()) {
        const Vector2 x = exit->get_global_position();
        const Vector2 from = d.player_position();
        const Vector2 seg = target - from;
        const float len2 = seg.length_squared();
        const float t = len2 > 0.0f ? std::clamp((x - from).dot(seg) / len2, 0.0f, 1.0f) : 0.0f;
        const Vector2 closest = from + seg * t;
        if ((closest - x).length() < KEEP_OFF && (from - x).length() >= KEEP_OFF && (target - x).length() >= KEEP_OFF) {
            // Past the exit on the side of the way.
            Vector2 side = closest - x;
            if (side.length() < 1.0f) side = Vector2(-seg.y, seg.x);
            const Vector2 n = side / side.length();
            const Vector2 along = len2 > 0.0f ? seg / std::sqrt(len2) : Vector2(1, 0);
            d.walk_around_to(x + n * (KEEP_OFF + 10.0f) - along * (KEEP_OFF + 10.0f), 4.0, 4.0);
            put_the_question_away(d);
            d.walk_around_to(x + n * (KEEP_OFF + 10.0f) + along * (KEEP_OFF + 10.0f), 4.0, 4.0);
            put_the_question_away(d);
        }
    }
    d.walk_around_to(target, 3.0, 8.0);
    put_the_question_away(d);
    d.walk_around_to(target, 3.0, 4.0);
}

// The challenge from the walk in (D held from the start room) to the boss's fall; then every egg it left
// walked over. Answers the level, or null on a failure.
BossChallengeLevel* fight_and_take_the_eggs(GameDriver& d) {
    BossChallengeLevel* level = nullptr;
    if (!d.run_until(
            [&] {
                level = d.find_node<BossChallengeLevel>();
                return level != nullptr && level->get_player() != nullptr && d.find_node<LoadingScreen>() == nullptr &&
                       !d.tree().is_paused();
            },
            30.0)) {
        ADD_FAILURE() << "no boss challenge came";
        return nullptr;
    }
    d.seconds(1.0);
    d.key_down(Key::D);
    d.run_until([&] { return level->is_combat_started(); }, 4.0);
    d.key_up(Key::D);
    if (!level->is_combat_started()) {
        ADD_FAILURE() << "walking in started no fight";
        return nullptr;
    }
    bool met_boss = false;
    if (!fight_room(d, level->get_boss_room(), &met_boss, 300.0)) return nullptr;
    EXPECT_TRUE(met_boss) << "the challenge brought no boss";
    EXPECT_TRUE(level->is_defeated());
    // The drops fly out first and can be taken once they land.
    d.seconds(1.5);
    for (int tries = 0; tries < 6; ++tries) {
        PickUp* egg = egg_lying(d);
        if (egg == nullptr) break;
        const ObjectID id = egg->get_instance_id();
        const Vector2 at = egg->get_global_position();
        // Onto it, and when it stays, off a step and back from another side.
        const Vector2 sides[] = {Vector2(0, 0), Vector2(0, 20), Vector2(20, 0), Vector2(-20, 0), Vector2(0, -20)};
        for (const Vector2& side : sides) {
            if (object_from_id<PickUp>(id) == nullptr) break;
            if (side != Vector2(0, 0)) walk_round_the_exit(d, level, at + side);
            walk_round_the_exit(d, level, at);
            d.seconds(0.5);
        }
        if (auto* still = object_from_id<PickUp>(id); still != nullptr && !still->is_queued_for_deletion())
            ADD_FAILURE() << "the egg walked over stays on the ground, "
                          << (still->get_global_position() - d.player_position()).length()
                          << " px from the player, the backpack's free cells: " << free_cells() << " paused "
                          << d.tree().is_paused() << " egg at " << still->get_global_position().x << ","
                          << still->get_global_position().y << " player at " << d.player_position().x << ","
                          << d.player_position().y;
    }
    return level;
}

// Walks into the exit and clicks `answer` in its question.
bool answer_the_exit(GameDriver& d, BossChallengeLevel* level, const std::string& answer) {
    ReturnToHubPortal* exit = level->get_exit_portal();
    if (exit == nullptr) {
        ADD_FAILURE() << "no exit portal after the boss fell";
        return false;
    }
    // Standing in it already (after an egg by it), the player steps out and walks in again.
    const Vector2 at = exit->get_global_position();
    Button* button = nullptr;
    for (const Vector2& off : {Vector2(0, 0), Vector2(-40, 0), Vector2(0, 40)}) {
        if (off != Vector2(0, 0)) d.walk_around_to(at + off, 4.0, 6.0);
        d.walk_around_to(at, 4.0, 10.0);
        button = wait_for_button(d, answer, 3.0);
        if (button != nullptr) break;
    }
    if (button == nullptr) {
        ADD_FAILURE() << "the exit asked no question with " << answer;
        return false;
    }
    d.click(button);
    return true;
}

// Fights floor 1's minotaur from the boss page, again and again by "再次挑战", until an egg is in the
// backpack; leaves by "离开". Answers whether an egg came; counts the fights in `fights`.
bool win_an_egg(GameDriver& d, int* fights) {
    MainMenu* menu = d.find_node<MainMenu>();
    if (menu == nullptr || !turn_carousel_to(d, int64_t(MainMenu::CarouselLevelMode::CHALLENGE_BOSS))) {
        ADD_FAILURE() << "the main menu has no boss page";
        return false;
    }
    d.click(menu->start_button);
    d.frames(5);
    Button* row = wait_for_button(d, "第1层 - 牛头人");
    if (row == nullptr) {
        ADD_FAILURE() << "the boss list shows no row for floor 1";
        return false;
    }
    d.click(row);
    while (true) {
        BossChallengeLevel* level = fight_and_take_the_eggs(d);
        if (level == nullptr) return false;
        ++*fights;
        drink_when_low(d);
        if (eggs_in_backpack() > 0 || *fights >= MAX_FIGHTS) {
            if (!answer_the_exit(d, level, "离开")) return false;
            if (!d.run_until([&] { return d.find_node<MainMenu>() != nullptr && d.find_node<Game>() == nullptr; },
                             20.0)) {
                ADD_FAILURE() << "离开 did not lead to the main menu";
                return false;
            }
            d.seconds(1.0);
            return eggs_in_backpack() > 0;
        }
        const ObjectID before = level->get_instance_id();
        if (!answer_the_exit(d, level, "再次挑战")) return false;
        if (!d.run_until(
                [&] {
                    auto* next = d.find_node<BossChallengeLevel>();
                    return next != nullptr && next->get_instance_id() != before;
                },
                20.0)) {
            ADD_FAILURE() << "再次挑战 brought no fresh challenge";
            return false;
        }
    }
}

PetWorkshop* open_workshop(GameDriver& d) {
    MainMenu* menu = d.find_node<MainMenu>();
    if (menu == nullptr) return nullptr;
    d.click(menu->get_pet_button());
    d.frames(3);
    PetWorkshop* workshop = menu->get_pet_workshop();
    return workshop != nullptr && workshop->is_visible_in_tree() ? workshop : nullptr;
}

} // namespace

TEST(BossEggPlaythrough, FirstRunWinsAnEggFromTheMinotaurHatchesAndFeedsIt) {
    write_profile();
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    auto* pets = autoload<PetManager>();
    ASSERT_TRUE(pets->get_collection().pets.empty());

    int fights = 0;
    int eggs_won = 0;
    while (pets->get_collection().pets.empty()) {
        ASSERT_GT(count_in_backpack(CRYSTAL), 0) << "every crystal failed";
        ASSERT_TRUE(win_an_egg(d, &fights)) << "no egg in " << fights << " fights of the minotaur";
        eggs_won += int(eggs_in_backpack());
        // The workshop: the egg's cell, then 孵化, for each egg while no pet has come.
        PetWorkshop* workshop = open_workshop(d);
        ASSERT_NE(workshop, nullptr) << "the pet entry opened no workshop";
        while (pets->get_collection().pets.empty() && eggs_in_backpack() > 0 && count_in_backpack(CRYSTAL) > 0) {
            ASSERT_GE(workshop->egg_grid->get_child_count(), 1) << "the workshop shows no egg of the backpack";
            const int64_t eggs = eggs_in_backpack();
            const int64_t crystals = count_in_backpack(CRYSTAL);
            d.click(dynamic_cast<Control*>(workshop->egg_grid->get_child(0)));
            d.frames(2);
            ASSERT_EQ(workshop->get_selection_kind(), PetWorkshop::SelectionKind::INVENTORY_EGG);
            ASSERT_FALSE(workshop->hatch_button->is_disabled());
            d.click(workshop->hatch_button);
            d.frames(3);
            EXPECT_EQ(eggs_in_backpack(), eggs - 1) << "hatching did not use the egg";
            EXPECT_EQ(count_in_backpack(CRYSTAL), crystals - 1) << "hatching did not use a crystal";
        }
        if (pets->get_collection().pets.empty()) {
            d.click(workshop->close_button);
            d.frames(3);
        }
    }
    std::cout << "[ boss egg ] " << fights << " fights, " << eggs_won << " eggs, "
              << CRYSTALS - count_in_backpack(CRYSTAL) << " crystals used\n";
    ASSERT_EQ(pets->get_collection().pets.size(), 1u);
    const PetRef pet = pets->get_collection().pets.front();
    EXPECT_EQ(pet->species_id.rfind("minotaur_", 0), 0u) << "the minotaur's egg hatched a " << pet->species_id;

    // The new pet is selected: 喂食, then 出战.
    PetWorkshop* workshop = d.find_node<MainMenu>()->get_pet_workshop();
    ASSERT_EQ(workshop->get_selected_pet_id(), pet->instance_id);
    ASSERT_FALSE(workshop->feed_button->is_disabled()) << "the food in the backpack does not make feeding possible";
    d.click(workshop->feed_button);
    d.frames(2);
    EXPECT_GT(pet->level, 1) << "喂食 lifted no level";
    EXPECT_LT(count_in_backpack(FOOD), FOOD_COUNT) << "喂食 ate no food";
    d.click(workshop->active_button);
    d.frames(2);
    EXPECT_TRUE(pets->get_collection().is_active(pet->instance_id)) << "出战 did not make the pet active";
    d.click(workshop->close_button);
    d.seconds(2.0); // the feeding's save flushes
    EXPECT_FALSE(workshop->is_visible_in_tree());
}

TEST(BossEggPlaythrough, SecondRunFindsTheHatchedPetActiveAndFed) {
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    const auto& pets = autoload<PetManager>()->get_collection().pets;
    ASSERT_EQ(pets.size(), 1u) << "the hatched pet was not saved";
    EXPECT_TRUE(autoload<PetManager>()->get_collection().is_active(pets.front()->instance_id));
    EXPECT_GT(pets.front()->level, 1) << "the feeding was not saved";
    EXPECT_LT(count_in_backpack(FOOD), FOOD_COUNT);
}
