// Pets raised in the main menu's workshop, by input events: a click on a pet's row and on 喂食 feeds it a
// level's worth of food; a fed pet's 经验继承 opens its chooser over the workshop, a click on another pet's
// cell and on 继承 hands that pet the experience; three pets of one kind fed to the level cap, and 升星 on
// one of them opens the star chooser, where clicks on the other two cells and on 升星 fuse them into one
// pet of a star more. A second process on the same folder finds the fused pet and the one that gave its
// experience away.
//
// The profile the boss-egg step leaves after a few boss fights: the returning player's gear, four minotaur
// fighters hatched from the minotaur's eggs (the boss challenge's minotaur drops them) at level 1, and the
// feasts (神宠琼筵) the deep jungle's and the other world's chests and the shady merchant give, written before
// the game starts.
#include <gtest/gtest.h>

#include <string>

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
#include "src/resources/pets/pet_star_util.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/pet_workshop/pet_workshop.hpp"

using namespace island_script;
using namespace menu_script;

namespace {

constexpr const char* SPECIES = "minotaur_combat";
constexpr const char* FEAST = "res://resources/items/pets/food/神宠琼筵";
constexpr int64_t FEAST_STACKS = 3; // 99 a stack
constexpr int64_t CAP = 100;        // the minotaur fighter's level cap at no star
// The pets as hatched: three to be fused, one that is fed a little and gives its experience away.
const char* const FUSED[] = {"pet_a", "pet_b", "pet_c"};
constexpr const char* GIVER = "pet_d";

void write_profile() {
    Json profile = returning_player_profile(1, false, "金", 8);
    for (int64_t i = 0; i < FEAST_STACKS; ++i) profile[ProfileKeys::INVENTORY_SLOTS].push_back(stack(FEAST, 99));
    Json pets = Json::array();
    for (const char* id : {FUSED[0], FUSED[1], FUSED[2], GIVER})
        pets.push_back(Json{{"instance_id", id},
                            {"species_id", SPECIES},
                            {"level", 1},
                            {"current_xp", 0},
                            {"nickname", ""},
                            {"star_level", 0}});
    profile[PetManager::PROFILE_KEY] = Json{{"eggs", Json::array()}, {"pets", pets}, {"active_pet_ids", Json::array()}};
    save_profile(profile);
}

PetRef pet(const std::string& id) { return autoload<PetManager>()->get_collection().get_pet_by_id(id); }

// A person reads the rows (the pets share a name) and clicks them in turn until the detail shows the one
// wanted; answers whether it came.
bool select_pet(GameDriver& d, PetWorkshop* workshop, const std::string& id) {
    for (int i = 0; i < workshop->pet_list->get_child_count(); ++i) {
        auto* row = dynamic_cast<Button*>(workshop->pet_list->get_child(i));
        if (row == nullptr || !row->is_visible_in_tree()) continue;
        d.click(row);
        d.frames(2);
        if (workshop->get_selected_pet_id() == id) return true;
    }
    ADD_FAILURE() << "no row of the pet list selects " << id;
    return false;
}

// 喂食 clicked until the selected pet stands at `level` (each click feeds it a level's worth).
bool feed_to(GameDriver& d, PetWorkshop* workshop, const std::string& id, int64_t level) {
    for (int clicks = 0; clicks < 400 && pet(id)->level < level; ++clicks) {
        if (workshop->feed_button->is_disabled()) break;
        d.click(workshop->feed_button);
        d.frames(1);
    }
    if (pet(id)->level >= level) return true;
    ADD_FAILURE() << id << " fed to Lv." << pet(id)->level << ", not Lv." << level;
    return false;
}

// The chooser on the screen, once one shows.
ItemSelectPopup* chooser(GameDriver& d) { return d.wait_shown<ItemSelectPopup>(2.0); }

// The chooser's cell of a pet, where a person sees it.
InventorySlot* cell_of(ItemSelectPopup* popup, const std::string& id) {
    const auto& entries = popup->get_entries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].key == "pet:" + id) return popup->get_cell(int64_t(i));
    return nullptr;
}

} // namespace

TEST(PetGrowthPlaythrough, FirstRunFeedsInheritsAndFusesThroughTheChoosers) {
    write_profile();
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    ASSERT_EQ(autoload<PetManager>()->get_collection().pets.size(), 4u);
    MainMenu* menu = d.find_node<MainMenu>();
    d.click(menu->get_pet_button());
    d.frames(3);
    PetWorkshop* workshop = menu->get_pet_workshop();
    ASSERT_TRUE(workshop != nullptr && workshop->is_visible_in_tree()) << "the pet entry opened no workshop";

    // The giver fed once: a feast lifts it several levels.
    ASSERT_TRUE(select_pet(d, workshop, GIVER));
    ASSERT_FALSE(workshop->feed_button->is_disabled()) << "the feasts in the backpack do not make feeding possible";
    const int64_t feasts = count_in_backpack(FEAST);
    d.click(workshop->feed_button);
    d.frames(2);
    EXPECT_EQ(count_in_backpack(FEAST), feasts - 1) << "one feeding did not eat one feast";
    const int64_t given_xp = pet(GIVER)->current_xp;
    ASSERT_GT(given_xp, 0) << "喂食 gave no experience";
    EXPECT_GT(pet(GIVER)->level, 1);

    // 经验继承: the chooser lists the other pets; the first to be fused takes the experience.
    ASSERT_FALSE(workshop->inherit_button->is_disabled());
    d.click(workshop->inherit_button);
    ItemSelectPopup* popup = chooser(d);
    ASSERT_NE(popup, nullptr) << "经验继承 opened no chooser";
    EXPECT_EQ(popup->get_entries().size(), 3u) << "the chooser does not list the three other pets";
    EXPECT_EQ(cell_of(popup, GIVER), nullptr) << "the chooser offers the giver itself";
    InventorySlot* target = cell_of(popup, FUSED[0]);
    ASSERT_NE(target, nullptr) << "the chooser does not list " << FUSED[0];
    d.click(target);
    d.frames(2);
    EXPECT_EQ(popup->get_selected_keys().size(), 1u) << "a click on a cell of the chooser selected nothing";
    d.click(popup->get_confirm_button());
    d.frames(3);
    EXPECT_FALSE(is_instance_valid(popup) && popup->is_visible_in_tree() && !popup->is_queued_for_deletion())
        << "继承 left the chooser open";
    EXPECT_EQ(pet(FUSED[0])->current_xp, given_xp) << "the experience did not reach the pet chosen";
    EXPECT_EQ(pet(GIVER)->current_xp, 0);
    EXPECT_EQ(pet(GIVER)->level, 1) << "the giver kept its levels";
    EXPECT_FALSE(d.tree().is_paused()) << "the game stayed paused after the chooser";

    // Three pets fed to the cap.
    for (const char* id : FUSED) {
        ASSERT_TRUE(select_pet(d, workshop, id));
        ASSERT_TRUE(feed_to(d, workshop, id, CAP));
        EXPECT_TRUE(workshop->feed_button->is_disabled()) << id << " at the cap can still be fed";
    }

    // 升星 on the first: the chooser starts with it chosen; the other two are clicked.
    ASSERT_TRUE(select_pet(d, workshop, FUSED[0]));
    d.click(workshop->star_upgrade_button);
    popup = chooser(d);
    ASSERT_NE(popup, nullptr) << "升星 opened no chooser";
    EXPECT_EQ(cell_of(popup, GIVER), nullptr) << "the star chooser offers a pet below the cap";
    EXPECT_EQ(popup->get_selected_keys().size(), 1u) << "the pet 升星 was pressed on is not chosen already";
    for (const char* id : {FUSED[1], FUSED[2]}) {
        InventorySlot* cell = cell_of(popup, id);
        ASSERT_NE(cell, nullptr) << "the star chooser does not list " << id;
        d.click(cell);
        d.frames(2);
    }
    ASSERT_EQ(popup->get_selected_keys().size(), size_t(PetStarUtil::REQUIRED_COUNT))
        << "clicks on the chooser's cells did not choose the three pets";
    d.click(popup->get_confirm_button());
    d.frames(3);
    const auto& pets = autoload<PetManager>()->get_collection().pets;
    ASSERT_EQ(pets.size(), 2u) << "the fusion did not make one pet of three";
    PetRef fused;
    for (const PetRef& p : pets)
        if (p->instance_id != GIVER) fused = p;
    ASSERT_NE(fused, nullptr);
    EXPECT_EQ(fused->star_level, 1);
    EXPECT_EQ(fused->species_id, SPECIES);
    EXPECT_FALSE(d.tree().is_paused()) << "the game stayed paused after the chooser";

    d.click(workshop->close_button);
    d.frames(3);
    EXPECT_FALSE(workshop->is_visible_in_tree());
}

TEST(PetGrowthPlaythrough, SecondRunFindsTheFusedPet) {
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    const auto& pets = autoload<PetManager>()->get_collection().pets;
    ASSERT_EQ(pets.size(), 2u) << "the fusion was not saved";
    int64_t stars = 0;
    for (const PetRef& p : pets) stars += p->star_level;
    EXPECT_EQ(stars, 1) << "the fused pet's star was not saved";
    ASSERT_NE(pet(GIVER), nullptr);
    EXPECT_EQ(pet(GIVER)->current_xp, 0) << "the experience given away came back";
}
