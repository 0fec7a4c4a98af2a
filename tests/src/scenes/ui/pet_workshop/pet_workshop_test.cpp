// The pet workshop as the player uses it: its areas and buttons for each selection, hatching, feeding
// (one full write 1.5 s after a burst), the active pair, discarding, the two flows over their chooser,
// and the main menu's pet entry from a fresh profile through a restart.
#include "src/scenes/ui/pet_workshop/pet_workshop.hpp"

#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/scene/timer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/pets/pet_star_util.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "src/scenes/ui/pet_workshop/pet_inherit_service.hpp"
#include "src/scenes/ui/pet_workshop/pet_star_upgrade_service.hpp"
#include "tests/src/resources/pets/pet_test_support.hpp"
#include "tests/src/scenes/ui/main_menu/menu_test_support.hpp"

using namespace pet_test;

namespace {

// Collects the toasts on screen first and then those still waiting their turn, since a message may
// be queued behind others when a test looks. Without a hub the list is empty.
std::vector<std::string> toasts() {
    std::vector<std::string> out;
    if (auto* h = autoload<GameNotificationHub>()) {
        for (PanelContainer* p : h->get_active_toasts()) out.push_back(GameNotificationHub::get_toast_text(p));
        for (const auto& pending : h->get_pending()) out.push_back(pending.text);
    }
    return out;
}
// Compares whole texts as shown, with no translation and no partial match.
bool toasted(const std::string& text) {
    for (const std::string& t : toasts())
        if (t == text) return true;
    return false;
}

// Looks only among the direct children. An absent label and an empty one both give an empty
// string, so this can prove a text is there but not tell those two apart.
std::string label_text(Node* container) {
    auto* l = dynamic_cast<Label*>(container->find_child("EmptyLabel", false));
    return l ? l->get_text() : "";
}

// Puts a workshop into the pet test world with a bag of 12 slots. Tests fill the bag and the
// collection first and then call open, which hands both to the panel.
class WorkshopTest : public PetWorld {
protected:
    PetWorkshop* panel = nullptr;
    std::shared_ptr<InventoryData> bag = make_inventory(12);

    void SetUp() override {
        // The virtual clock is on before the base builds its world and goes off only after the
        // base has taken it down, so everything in between runs on the time the tests advance.
        Time::use_virtual_clock(true);
        PetWorld::SetUp();
        auto* host = tree->get_root()->make_child<Control>();
        // The panel gets a parent that fills the screen, so it has an area to lay itself out in.
        host->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
        panel = host->make_child<PetWorkshop>();
        tree->step(1);
    }
    void TearDown() override {
        PetWorld::TearDown();
        Time::use_virtual_clock(false);
    }
    void open() { panel->open(bag, pets()->get_collection_ref()); }
    // Adds the pet straight to the collection without going through the panel, so call it before
    // open for the list to include it.
    PetRef give(const PetRef& p) {
        collection().pets.push_back(p);
        return p;
    }
};

} // namespace

TEST_F(WorkshopTest, EmptyCollectionAndBackpack) {
    open();
    EXPECT_TRUE(panel->is_visible());
    EXPECT_EQ(label_text(panel->pet_list), "暂无宠物");
    EXPECT_EQ(label_text(panel->egg_grid), "无宠物蛋");
    EXPECT_EQ(label_text(panel->food_grid), "无");
    EXPECT_FALSE(panel->incubator_block->is_visible());
    EXPECT_EQ(panel->detail_title->get_text(), "请选择宠物蛋");
    EXPECT_EQ(panel->detail_type->get_text(), "点击右侧格子查看详情");
    // With nothing selected the hatch button stays in view but disabled, while the buttons that
    // act on a pet are hidden altogether.
    EXPECT_TRUE(panel->hatch_button->is_visible());
    EXPECT_TRUE(panel->hatch_button->is_disabled());
    for (Button* b : {panel->feed_button, panel->inherit_button, panel->discard_button, panel->active_button,
                      panel->star_upgrade_button})
        EXPECT_FALSE(b->is_visible());
    EXPECT_EQ(panel->active_count_label->get_text(), "出战 0/2");
    EXPECT_FALSE(tree->is_paused()) << "the workshop itself does not pause";
}

TEST_F(WorkshopTest, TextsOfTheListAndTheLevelLine) {
    const auto species = PetCatalog::get_species("minotaur_combat");
    struct Case {
        PetRef pet;
        std::string line;
    };
    // At its cap a pet shows the full mark in place of XP: level 100 without stars, 150 with one.
    // At three stars the line leaves the cap out. Below the cap it shows the XP held over the XP
    // needed, here 400 of 480.
    for (const Case& c : std::vector<Case>{
             {make_pet("a", "minotaur_combat", 150, 0, 1), "Lv.150 满级 · 1 星（上限150）"},
             {make_pet("b", "minotaur_combat", 250, 0, 3), "Lv.250 满级 · 3 星"},
             {make_pet("c", "minotaur_combat", 100, 0, 0), "Lv.100 满级（上限100）"},
             {make_pet("d", "minotaur_combat", 5, 400, 0), "Lv.5  400/480"},
         })
        EXPECT_EQ(PetWorkshop::level_line(*c.pet, species.get()), c.line);
    // A pet whose species is not found still gets a line, with 0 as the XP needed.
    EXPECT_EQ(PetWorkshop::level_line(*make_pet("e", "ghost", 7, 9), nullptr), "Lv.7  9/0");
    // The limit counts Chinese characters as one and Latin letters as half. Six characters against
    // five are cut to four plus the ellipsis, which makes five again; the ten of Fluffy Pet, space
    // included, just fit.
    EXPECT_EQ(PetWorkshop::cut_name("六个字的名字", 5), "六个字的…");
    EXPECT_EQ(PetWorkshop::cut_name("五个字名字", 5), "五个字名字");
    EXPECT_EQ(PetWorkshop::cut_name("Fluffy Pet", 5), "Fluffy Pet") << "ten letters fit five characters";
    EXPECT_EQ(PetWorkshop::cut_name("Cursed Spirit Pet", 5), "Cursed S...") << "an English name ends the English way";
    give(make_pet("p", "minotaur_combat", 3, 0, 2, "六个字的名字"));
    collection().active_pet_ids = {"p"};
    open();
    // The list line uses the shortened name and carries the stars and the active mark; the detail
    // title below keeps the full name.
    EXPECT_EQ(panel->pet_list_text(*collection().pets[0]), "六个字的… Lv.3 ★★【出战】");
    panel->select_pet("p");
    EXPECT_EQ(panel->detail_title->get_text(), "六个字的名字 ★★");
}

TEST_F(WorkshopTest, SelectingAnEggShowsItsSpeciesAndTheIncubators) {
    put(bag, 0, MINOTAUR_EGG, 1);
    put(bag, 3, MINOTAUR_EGG, 2);
    put(bag, 4, WEAK_INCUBATOR, 1);
    open();
    EXPECT_EQ(panel->egg_grid->get_child_count(), 1) << "two slots of one egg kind make one cell";
    // The egg is selected by its item, not by a slot, which fits the single cell shown for both
    // stacks.
    panel->select_inventory_egg(item(MINOTAUR_EGG));
    EXPECT_TRUE(panel->incubator_block->is_visible());
    EXPECT_EQ(panel->detail_title->get_text(), PetCatalog::get_species("minotaur_combat")->display_name);
    EXPECT_EQ(panel->detail_level->get_text(), "Lv.1 预览 · 每10级解锁一档加成(最高100级)");
    // One row for every ten levels up to level 100 makes ten rows.
    EXPECT_EQ(panel->milestone_list->get_child_count(), 10);
    // The button is ready although the test picked no incubator: having one in the bag is enough.
    EXPECT_FALSE(panel->hatch_button->is_disabled());
}

TEST_F(WorkshopTest, HatchingFailsWithTheChanceThenSucceedsAndSelectsThePet) {
    put(bag, 0, MINOTAUR_EGG, 2);
    put(bag, 1, WEAK_INCUBATOR, 2);
    open();
    // The roll is replaced to fix the outcome. With a 10% chance, 0.9 fails and 0.05 succeeds.
    collection().hatch_roll = [] { return 0.9; };
    panel->select_inventory_egg(item(MINOTAUR_EGG));
    panel->press_hatch();
    EXPECT_TRUE(toasted("孵化失败（成功率 10%），宠物蛋与孵化道具已消耗"));
    // The failure used up one egg and one incubator of the two each, so the egg is still there to
    // stay selected for a second try.
    EXPECT_EQ(panel->get_selection_kind(), PetWorkshop::SelectionKind::INVENTORY_EGG);
    collection().hatch_roll = [] { return 0.05; };
    // Counted after the failed try, so the difference below belongs to the successful hatch alone.
    const int64_t writes = disk_writes();
    panel->press_hatch();
    ASSERT_EQ(collection().pets.size(), 1u);
    EXPECT_EQ(panel->get_selection_kind(), PetWorkshop::SelectionKind::PET);
    EXPECT_EQ(panel->get_selected_pet_id(), collection().pets[0]->instance_id);
    EXPECT_EQ(disk_writes(), writes + 1) << "a hatch writes the profile at once";
    EXPECT_EQ(JsonUtil::get_array(disk_profile()[PetManager::PROFILE_KEY], "pets").size(), 1u);
}

TEST_F(WorkshopTest, ThreeFeedingsEndInOneWriteOneAndAHalfSecondsLater) {
    put(bag, 0, CHOW, 30);
    give(make_pet("p", "minotaur_combat", 1));
    open();
    panel->select_pet("p");
    const int64_t writes = disk_writes();
    // Feedings fall at 0, 0.3 and 0.6 s, and the loop ends 0.3 s after the last one.
    for (int i = 0; i < 3; ++i) {
        panel->press_feed();
        tree->advance(0.3);
    }
    EXPECT_GT(collection().pets[0]->level, 3);
    EXPECT_EQ(disk_writes(), writes);
    tree->advance(0.9); // 1.2 s after the third
    // By now 1.8 s have passed since the first feeding but only 1.2 s since the third, so the
    // missing write shows that each feeding starts the 1.5 s wait again.
    EXPECT_EQ(disk_writes(), writes);
    tree->advance(0.4); // 1.6 s
    EXPECT_EQ(disk_writes(), writes + 1);
    // The single write must hold the level after all three feedings, not that of an earlier one.
    EXPECT_EQ(JsonUtil::get_int(JsonUtil::get_array(disk_profile()[PetManager::PROFILE_KEY], "pets")[0], "level"),
              collection().pets[0]->level);
    tree->advance(20.0);
    EXPECT_EQ(disk_writes(), writes + 1) << "no second write follows";
}

TEST_F(WorkshopTest, ClosingFlushesAPendingFeeding) {
    put(bag, 0, CHOW, 3);
    give(make_pet("p", "minotaur_combat", 1));
    open();
    panel->select_pet("p");
    panel->press_feed();
    // Counted after the feeding and with no time advanced, so the one write that follows can come
    // only from closing. The stopped timer then means the same feeding is not written again.
    const int64_t writes = disk_writes();
    panel->close();
    EXPECT_EQ(disk_writes(), writes + 1);
    EXPECT_TRUE(panel->get_flush_timer()->is_stopped());
    EXPECT_FALSE(panel->is_open());
    // A change in the bag after closing must not bring the panel back.
    put(bag, 1, CHOW, 1);
    EXPECT_FALSE(panel->is_visible());
}

TEST_F(WorkshopTest, TheActivePairAndDiscarding) {
    for (const char* id : {"a", "b", "c"}) give(make_pet(id, "stone_combat", 1));
    open();
    for (const char* id : {"a", "b"}) {
        panel->select_pet(id);
        panel->press_active();
    }
    // Two pets are already active, so the third is refused with a toast. The count stays at two
    // and its button still offers to activate it.
    panel->select_pet("c");
    panel->press_active();
    EXPECT_TRUE(toasted("最多选择 2 只出战宠物"));
    EXPECT_EQ(panel->active_count_label->get_text(), "出战 2/2");
    EXPECT_EQ(panel->active_button->get_text(), "出战");
    panel->select_pet("a");
    EXPECT_EQ(panel->active_button->get_text(), "取消");
    EXPECT_FALSE(panel->star_upgrade_button->is_disabled()) << "enabled whether or not it can upgrade";
    // The pet is active, so the press is answered with a reason instead of starting a fusion.
    panel->press_star_upgrade();
    EXPECT_TRUE(toasted("出战中的宠物无法升星，请先取消出战"));
    panel->press_discard();
    ASSERT_NE(panel->get_confirm_dialog(), nullptr);
    EXPECT_EQ(panel->get_pending_action(), "discard");
    // Cancelling drops the pending discard and keeps all three pets, so the button has to be
    // pressed again before the confirmation counts.
    panel->cancel_pending();
    EXPECT_EQ(collection().pets.size(), 3u);
    panel->press_discard();
    panel->confirm_pending();
    EXPECT_EQ(collection().pets.size(), 2u);
    EXPECT_EQ(panel->get_selection_kind(), PetWorkshop::SelectionKind::NONE);
    // Discarding an active pet must also take its id out of the active list, or the list would
    // name a pet that no longer exists. Only b is left.
    EXPECT_EQ(collection().active_pet_ids, std::vector<std::string>{"b"});
}

TEST_F(WorkshopTest, InheritanceReportsWhatMovedAndWhatStayed) {
    give(make_pet("src", "minotaur_combat", 100, 100000));
    give(make_pet("dst", "stone_combat", 99, xp_for(99)));
    give(make_pet("capped", "stone_combat", 100, xp_for(100)));
    open();
    // The source and the capped pet both stand at level 100, the cap without stars, which leaves
    // dst as the only receiver.
    const auto entries = PetInheritService::build_inherit_entries(&collection(), collection().pets[0].get());
    ASSERT_EQ(entries.size(), 1u) << "only pets below their cap take XP";
    EXPECT_EQ(entries[0].key, "pet:dst");
    EXPECT_EQ(entries[0].cell_label, "Lv.99");
    EXPECT_TRUE(PetInheritService::try_begin_from_workshop(panel, pets()->get_collection_ref(), collection().pets[0]));
    SelectionEntry chosen;
    chosen.key = "pet:dst"; // found by its key when the id is missing
    bool done = false;
    const std::string text = PetInheritService::confirm(pets()->get_collection_ref(), collection().pets[0], {chosen},
                                                        [&done] { done = true; });
    // The receiver holds at most xp_for(101) although its level cap is 100. It starts with
    // xp_for(99), so the difference is what moves, and the rest of the 100000 stays with the
    // source.
    const int64_t moved = xp_for(101) - xp_for(99);
    EXPECT_EQ(text, "已将 " + std::to_string(moved) + " 经验继承给 石像鬼战宠，剩余 " + std::to_string(100000 - moved) +
                        " 经验已保留");
    EXPECT_TRUE(done);
    // Index 1 is dst, since the saved array keeps the order in which the pets were given. Reading
    // it from disk shows that confirming also wrote the profile.
    EXPECT_EQ(JsonUtil::get_int(JsonUtil::get_array(disk_profile()[PetManager::PROFILE_KEY], "pets")[1], "current_xp"),
              xp_for(101));
    // This pet has no XP to pass on and is not in the collection, so the flow does not start.
    EXPECT_FALSE(PetInheritService::try_begin_from_workshop(panel, pets()->get_collection_ref(),
                                                            make_pet("none", "stone_combat", 1, 0)));
}

TEST_F(WorkshopTest, StarFusionWithFourCandidatesFusesTheThreeChosen) {
    for (const char* id : {"anchor", "t1", "t2", "t3"}) give(make_pet(id, "minotaur_combat", 100, xp_for(100)));
    give(make_pet("low", "minotaur_combat", 80));
    open();
    panel->select_pet("anchor");
    EXPECT_TRUE(PetStarUpgradeService::try_begin_from_workshop(panel, pets()->get_collection_ref(),
                                                               collection().get_pet_by_id("anchor")));
    auto* chooser = tree->get_root()->find_child_of_type<ItemSelectPopup>(true);
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(tree->is_paused()) << "the chooser pauses the game while it is open";
    const std::vector<std::string> start = chooser->get_selected_keys();
    // The chooser opens with the anchor already selected.
    EXPECT_EQ(start, std::vector<std::string>{"pet:anchor"});
    // Builds a chosen entry with both the id and the matching key, as one pick in the chooser.
    auto entry = [](const std::string& id) {
        SelectionEntry e;
        e.pet_instance_id = id;
        e.key = "pet:" + id;
        return e;
    };
    const PetRef anchor = collection().get_pet_by_id("anchor");
    // The same pet picked twice is refused here, and one below its level cap in the next call.
    // Both return the reason as text, and the count of five after them shows that a refused fusion
    // uses up no pet.
    EXPECT_EQ(
        PetStarUpgradeService::confirm(pets()->get_collection_ref(), anchor, {entry("t1"), entry("t1"), entry("t2")}),
        "不能选择同一只宠物两次");
    EXPECT_EQ(
        PetStarUpgradeService::confirm(pets()->get_collection_ref(), anchor, {entry("t1"), entry("low"), entry("t2")}),
        "所选宠物未达到等级上限");
    EXPECT_EQ(collection().pets.size(), 5u);
    const std::string text =
        PetStarUpgradeService::confirm(pets()->get_collection_ref(), anchor, {entry("t1"), entry("t2"), entry("t3")});
    EXPECT_EQ(text.rfind("升星成功：", 0), 0u) << text;
    // Three pets are used up and one is added: 5 - 3 + 1 = 3. The anchor, the level 80 pet and the
    // new one remain, the new one last and with one star.
    EXPECT_EQ(collection().pets.size(), 3u);
    EXPECT_NE(collection().get_pet_by_id("anchor"), nullptr) << "the anchor was not among the chosen";
    EXPECT_EQ(collection().pets.back()->star_level, 1);
    // Since the anchor was not used up, the panel's selection still points to a living pet and is
    // kept.
    EXPECT_EQ(panel->get_selected_pet_id(), "anchor");
}

TEST_F(WorkshopTest, StarFusionOfAThreeStarPetIsRefusedWithItsReason) {
    give(make_pet("full", "minotaur_combat", 250, xp_for(250), 3));
    open();
    EXPECT_FALSE(
        PetStarUpgradeService::try_begin_from_workshop(panel, pets()->get_collection_ref(), collection().pets[0]));
    EXPECT_TRUE(toasted("该宠物已满星（最高 3 星）"));
    // The refusal comes before any chooser is created, so the toast is all the player sees.
    EXPECT_EQ(tree->get_root()->find_child_of_type<ItemSelectPopup>(true), nullptr);
}

// ---------------------------------------------------------------------------------------------- main menu

class MenuPets : public menu_test::MenuWorld {
protected:
    // Call this before enter_menu: that helper starts the services itself when the profile storage
    // is missing, and would then do so without the pet manager.
    void start_services_with_pets() {
        start_services();
        add_autoload<PetManager>(tree->get_root());
    }
};

TEST_F(MenuPets, TheMenuEntryOpensTheWorkshopAndARestartKeepsThePets) {
    start_services_with_pets();
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->get_pet_button(), nullptr);
    PetWorkshop* workshop = menu->get_pet_workshop();
    ASSERT_NE(workshop, nullptr);
    auto backpack = autoload<InventoryContainerManager>()->get_backpack();
    ASSERT_NE(backpack, nullptr);
    backpack->slot_datas[0] = std::make_shared<SlotData>(item(MINOTAUR_EGG), 1);
    backpack->slot_datas[1] = std::make_shared<SlotData>(item(WEAK_INCUBATOR), 1);
    menu->_on_pet_pressed();
    EXPECT_TRUE(workshop->is_visible());
    EXPECT_TRUE(menu->is_panel_visible(MainMenu::MenuPanel::PET));
    EXPECT_FALSE(tree->is_paused());
    // A roll of 0.0 is the lowest possible, so the hatch succeeds.
    autoload<PetManager>()->get_collection().hatch_roll = [] { return 0.0; };
    workshop->select_inventory_egg(item(MINOTAUR_EGG));
    workshop->press_hatch();
    // Needs no select_pet call, because a successful hatch selects the new pet.
    workshop->press_active();
    menu->_handle_mobile_back_action(); // the back key closes it, flushing
    EXPECT_FALSE(workshop->is_visible());

    // Only the tree is replaced; the user folder stays, so the second start reads what the first
    // one wrote. The old tree goes before the new one is built, and menu, workshop and backpack
    // belong to the first run and are not used again.
    tree.reset();
    tree = std::make_unique<SceneTree>();
    start_services_with_pets();
    tree->step(2);
    const PetCollectionData& kept = autoload<PetManager>()->get_collection();
    ASSERT_EQ(kept.pets.size(), 1u);
    // The id must match the pet that was loaded, so both the pet and its active state came through
    // the restart.
    EXPECT_EQ(kept.active_pet_ids, std::vector<std::string>{kept.pets[0]->instance_id});
}
