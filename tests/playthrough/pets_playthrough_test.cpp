// Pets from the main menu, by input events: the pet entry opens the workshop on the backpack, a click on
// the egg's cell and on 孵化 hatches it with the incubator beside it, a click on the new pet and on 出战
// makes it active, the close button leaves, and on the island the pet walks beside the player as a
// follower. A second process on the same folder finds the pet, still active, and its follower on the
// island.
//
// A prepared profile: a new player has no egg (eggs drop from bosses) and no incubator; the profile holds
// ten of each in the backpack (a hatching crystal works half the time) and nothing else of note, written
// before the game starts.
#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/resources/pets/pet_collection_data.hpp"
#include "src/resources/pets/pet_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/scenes/entities/pets/pet_entity.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/pet_workshop/pet_workshop.hpp"

using namespace island_script;
using namespace menu_script;

namespace {

constexpr const char* EGG = "res://resources/items/pets/eggs/地狱猫战宠蛋";
constexpr const char* INCUBATOR = "res://resources/items/pets/incubator/孵化晶石";
constexpr int64_t EGGS = 10;

// The follower of the active pet, once it stands within `radius` of the player after a walk.
PetEntity* follower_beside_the_player(GameDriver& d, float radius) {
    // The player walks a little; the follower keeps up.
    d.walk_to(d.player_position() + Vector2(60.0f, 0.0f), 6.0, 3.0);
    d.seconds(2.0);
    for (PetEntity* pet : d.find_nodes<PetEntity>())
        if (pet->is_visible_in_tree() && (pet->get_global_position() - d.player_position()).length() <= radius)
            return pet;
    return nullptr;
}

std::string describe_followers(GameDriver& d) {
    std::string out;
    for (PetEntity* pet : d.find_nodes<PetEntity>())
        out += " at " + std::to_string((pet->get_global_position() - d.player_position()).length()) + " px";
    return out.empty() ? " none" : out;
}

} // namespace

TEST(PetsPlaythrough, FirstRunHatchesAnEggMakesThePetActiveAndMeetsItsFollower) {
    Json slots = Json::array({stack(PlayerManager::STARTER_LONG_SWORD)});
    // Eggs do not stack: one a cell, each with a crystal beside it.
    for (int64_t i = 0; i < EGGS; ++i) {
        slots.push_back(stack(EGG));
        slots.push_back(stack(INCUBATOR));
    }
    write_holding_profile(slots);
    GameDriver d;
    ASSERT_NE(boot_to_main_menu(d), nullptr);
    auto* pets = autoload<PetManager>();
    ASSERT_NE(pets, nullptr);
    ASSERT_TRUE(pets->get_collection().pets.empty());
    MainMenu* menu = d.find_node<MainMenu>();
    ASSERT_NE(menu->get_pet_button(), nullptr);
    ASSERT_TRUE(menu->get_pet_button()->is_visible_in_tree()) << "the main menu shows no pet entry";

    // The workshop: the egg's cell, then 孵化.
    d.click(menu->get_pet_button());
    d.frames(3);
    PetWorkshop* workshop = menu->get_pet_workshop();
    ASSERT_TRUE(workshop != nullptr && workshop->is_visible_in_tree()) << "the pet entry opened no workshop";
    // A crystal hatches half the eggs it is used on: the player tries egg after egg until one hatches.
    int tries = 0;
    while (pets->get_collection().pets.empty() && count_in_backpack(EGG) > 0) {
        ASSERT_GE(workshop->egg_grid->get_child_count(), 1) << "the workshop shows no egg of the backpack";
        d.click(dynamic_cast<Control*>(workshop->egg_grid->get_child(0)));
        d.frames(2);
        ASSERT_EQ(workshop->get_selection_kind(), PetWorkshop::SelectionKind::INVENTORY_EGG);
        ASSERT_FALSE(workshop->hatch_button->is_disabled()) << "the egg and the crystal did not make hatching possible";
        d.click(workshop->hatch_button);
        d.frames(3);
        ++tries;
        EXPECT_EQ(count_in_backpack(EGG), EGGS - tries) << "a try did not use its egg";
        EXPECT_EQ(count_in_backpack(INCUBATOR), EGGS - tries) << "a try did not use its crystal";
    }
    ASSERT_EQ(pets->get_collection().pets.size(), 1u) << EGGS << " eggs hatched nothing";
    const std::string pet_id = pets->get_collection().pets.front()->instance_id;

    // The new pet's row in the list, then 出战.
    Button* row = nullptr;
    for (int i = 0; i < workshop->pet_list->get_child_count() && row == nullptr; ++i)
        row = dynamic_cast<Button*>(workshop->pet_list->get_child(i));
    ASSERT_NE(row, nullptr) << "the workshop lists no pet";
    d.click(row);
    d.frames(2);
    ASSERT_EQ(workshop->get_selected_pet_id(), pet_id);
    d.click(workshop->active_button);
    d.frames(2);
    ASSERT_TRUE(pets->get_collection().is_active(pet_id)) << "出战 did not make the pet active";
    d.click(workshop->close_button);
    d.frames(3);
    EXPECT_FALSE(workshop->is_visible_in_tree()) << "the close button did not close the workshop";

    // The island: the follower beside the player.
    ASSERT_TRUE(start_island_from_menu(d));
    PetEntity* follower = follower_beside_the_player(d, 60.0f);
    ASSERT_NE(follower, nullptr) << "no follower beside the player; followers:" << describe_followers(d);
    ASSERT_NE(follower->get_pet(), nullptr);
    EXPECT_EQ(follower->get_pet()->instance_id, pet_id);
    ASSERT_TRUE(leave_to_main_menu(d));
}

TEST(PetsPlaythrough, SecondRunFindsTheActivePetAndItsFollower) {
    GameDriver d;
    ASSERT_NE(boot_to_main_menu(d), nullptr);
    auto* pets = autoload<PetManager>();
    ASSERT_EQ(pets->get_collection().pets.size(), 1u) << "the hatched pet was not saved";
    const std::string pet_id = pets->get_collection().pets.front()->instance_id;
    EXPECT_TRUE(pets->get_collection().is_active(pet_id)) << "the pet's active place was not saved";
    EXPECT_LT(count_in_backpack(EGG), EGGS) << "the eggs the first run used came back";
    ASSERT_TRUE(start_island_from_menu(d));
    PetEntity* follower = follower_beside_the_player(d, 60.0f);
    ASSERT_NE(follower, nullptr) << "no follower beside the player; followers:" << describe_followers(d);
    EXPECT_EQ(follower->get_pet()->instance_id, pet_id);
}
