// The booted game is joined up: every interface that one part of the game looks up on another's service
// node (by the node's name) finds that service in the running game, and every panel slot of the main menu
// holds its panel with its entry showing. A part that works in its own tests with a stand-in but whose
// service nobody starts, or whose panel nobody installs, fails here.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/player_combat_links.hpp"
#include "src/resources/farm/farm_links.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/rare/heaven_recall_stone_service.hpp"
#include "src/resources/items/rare/item_data_ad_time_fix.hpp"
#include "src/resources/items/rare/item_data_farm_time_fix.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/resources/services/achievement_manager.hpp"
#include "src/resources/services/equip_affix_effects.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/resources/tap_gift/tap_gift_links.hpp"
#include "src/scenes/entities/enemies/enemy_loot_links.hpp"
#include "src/scenes/entities/enemies/enemy_scarecrow/enemy_scarecrow.hpp"
#include "src/scenes/entities/npc/npc_service_links.hpp"
#include "src/scenes/entities/player/player_affix_links.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_game.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"
#include "src/scenes/minigames/marble_arcade/marble_arcade_links.hpp"
#include "src/scenes/ui/cooldown_strip/cooldown_links.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/main_menu/menu_store_links.hpp"
#include "src/scenes/ui/placed_gear_panel/placed_gear_panel.hpp"

namespace {

// A check held as data: a label for the failure message and a probe to run later. links() builds
// the whole list, and the test runs each probe, so covering another lookup takes one more row in
// the table and no new test code.
struct Link {
    std::string name; // interface @ node
    // Runs the lookup afresh at every call and keeps no pointer to the service, so the answer is
    // that of the moment of the call, not of the moment the list was built. True means the lookup
    // gave a non-null pointer.
    std::function<bool()> present;
};

// Takes the interface twice: as a template argument, which the lookup needs as a type, and as
// text, which the label needs. Calling it through the macros below keeps the two the same; a
// hand-written call could look up one interface and report another.
template <class Interface>
Link link(const char* interface, const char* node) {
    // The label copies both texts into its own string, but the lambda captures only the pointer
    // `node`. The characters behind it must therefore outlive the Link, as those of a string
    // constant do; the buffer of a temporary string would be gone by the time the probe runs.
    return {std::string(interface) + " @ " + node, [node] { return autoload<Interface>(node) != nullptr; }};
}
// `#I` turns the interface's name into text just as the row spells it, while NODE is passed on as
// a value. The label of QM_LINK(GameFarmService, G::FARM) is thus "GameFarmService @ " followed by
// the node name that G::FARM holds, not the constant's own name.
#define QM_LINK(I, NODE) link<I>(#I, NODE)
// For an interface that carries its node name itself: QM_NAMED_LINK(PetBonusSource) becomes
// link<PetBonusSource>("PetBonusSource", PetBonusSource::NODE_NAME). A changed NODE_NAME is
// followed here without an edit, and an interface without that member does not compile.
#define QM_NAMED_LINK(I) link<I>(#I, I::NODE_NAME)

// An interface the game finds by type among the root's services.
template <class Interface>
Link typed_link(const char* interface) {
    // The lambda captures nothing, since the type alone selects the service. The label says "any
    // service" because there is no node name to give: the probe passes whichever service answers
    // and does not tell which one did.
    return {std::string(interface) + " @ any service", [] { return autoload<Interface>() != nullptr; }};
}
#define QM_TYPED_LINK(I) typed_link<I>(#I)

// Every interface the game asks of a service by the service's node name.
std::vector<Link> links() {
    namespace G = GameServiceNames;
    namespace P = ProfileServiceNames;
    namespace S = PlayerServiceNames;
    // The list is kept by hand, so a new lookup in the game is tested only once it has a row here.
    // An interface recurs when several nodes must answer it: ProfileDataProvider has nine rows,
    // and one node answering says nothing of the other eight. A node recurs likewise, as
    // P::PLACED_OBJECTS does under four interfaces, because a service may be running and yet lack
    // one of them.
    return {
        // The game scene.
        QM_LINK(GameProgressionService, G::PROGRESSION),
        QM_LINK(GameQuestService, G::QUESTS),
        QM_LINK(GameRaidService, G::RAID),
        QM_LINK(GamePetService, G::PETS),
        QM_LINK(GamePlacedObjectService, G::PLACED_OBJECTS),
        QM_LINK(GameAchievementService, G::ACHIEVEMENTS),
        QM_LINK(GameCombatEffects, G::WEAPON_AFFIX_EFFECTS),
        QM_LINK(GameCombatEffects, G::EQUIP_AFFIX_EFFECTS),
        QM_LINK(GameFarmService, G::FARM),
        // The player, its combat and its equipment.
        QM_NAMED_LINK(PlacementModeSource),
        QM_NAMED_LINK(SkillTreeBodyLink),
        QM_NAMED_LINK(SkillTreeBonusSource),
        QM_NAMED_LINK(PetBonusSource),
        QM_NAMED_LINK(DailyAttackBonusSource),
        QM_NAMED_LINK(BossSetBonusSource),
        QM_NAMED_LINK(GrantedAffixSource),
        QM_NAMED_LINK(PlayerArmourAffixHooks),
        QM_NAMED_LINK(PlayerBossSetHooks),
        QM_NAMED_LINK(EquipAffixCooldownSource),
        QM_LINK(CoinFlySetting, S::SETTINGS),
        QM_LINK(CoinGainSound, S::AUDIO),
        QM_LINK(PlayerAchievementNotices, P::ACHIEVEMENT),
        // The characters.
        QM_NAMED_LINK(ButcheryAssistLink),
        QM_NAMED_LINK(FarmAssistLink),
        QM_NAMED_LINK(IslandLordChallengeLink),
        // The farm.
        QM_NAMED_LINK(FarmWorkbenchRates),
        QM_NAMED_LINK(FarmSkillBonuses),
        QM_NAMED_LINK(FarmPlayerLevel),
        QM_NAMED_LINK(FarmQuestStates),
        QM_NAMED_LINK(FarmChallengeState),
        QM_NAMED_LINK(FarmButcheryAssist),
        QM_LINK(QuestFarmSource, QuestManager::FARM_NODE_NAME),
        // Achievements, adverts and rewards.
        QM_NAMED_LINK(AchievementCookingSource),
        QM_NAMED_LINK(AchievementPetSource),
        QM_NAMED_LINK(AdTimeRepair),
        QM_NAMED_LINK(CollectorRewardSource),
        QM_NAMED_LINK(DailyXpBonusSource),
        QM_NAMED_LINK(FarmTimeRepair),
        QM_NAMED_LINK(QuestCompletionReset),
        QM_NAMED_LINK(PinballJackpotNotice),
        QM_LINK(GiftAffixedRoller, TapGiftLinks::DUNGEON_LOOT),
        QM_LINK(GiftClockRepairScrolls, TapGiftLinks::FARM),
        QM_LINK(GiftAdFreeGrants, P::DAILY_AD),
        // Placed buildings.
        QM_NAMED_LINK(PlacedObjectPickupService),
        QM_LINK(PlacedObjectsLoadedFlag, P::PLACED_OBJECTS),
        QM_LINK(PlacedObjectsProfileReload, P::PLACED_OBJECTS),
        QM_LINK(PlacedObjectsProfileSync, P::PLACED_OBJECTS),
        QM_NAMED_LINK(PlacedObjectPickup),
        // The monsters' drops and the training dummy.
        QM_TYPED_LINK(ExclusiveLootRoller),
        QM_TYPED_LINK(SpecialDropRoller),
        QM_TYPED_LINK(IngredientDropRoller),
        QM_TYPED_LINK(FestivalDropRoller),
        QM_TYPED_LINK(DailyGoldMultiplierSource),
        QM_TYPED_LINK(ScarecrowKillCounter),
        QM_NAMED_LINK(SurvivalDayAchievements),
        QM_NAMED_LINK(DailyHealthBonusSource),
        QM_NAMED_LINK(PetMaxHealthSource),
        // The player manager's saves, reloads and cloud copies.
        QM_LINK(PetCollectionSaveControl, P::PET),
        QM_LINK(ProfileExportEnricher, P::PET),
        QM_LINK(ProfileExportEnricher, P::QUEST),
        QM_LINK(ProfileExportEnricher, P::AD_MILESTONE),
        QM_LINK(ProfileExportEnricher, P::DAILY_AD),
        QM_LINK(AdProgressProfileReload, P::AD_MILESTONE),
        QM_LINK(AdProgressProfileReload, P::DAILY_AD),
        QM_LINK(CloudProfileImportPreparer, P::AD_MILESTONE),
        QM_LINK(CloudProfileImportPreparer, P::DAILY_AD),
        QM_LINK(SceneChangeStateFlush, P::DAILY_AD),
        QM_LINK(PlantingBoxCapacitySource, P::WORKBENCH),
        QM_LINK(PlayerEquipmentObserver, S::BOSS_SET_EFFECTS),
        QM_LINK(PlayerEquipmentObserver, S::EQUIP_AFFIX_EFFECTS),
        QM_LINK(PeekEyeTargets, S::PEEK_EYE),
        // The profile store's providers.
        QM_LINK(ProgressionProfileProvider, P::PLAYER_PROGRESSION),
        QM_LINK(ProgressionProfileProvider, P::SKILL_TREE),
        QM_LINK(ProfileDataProvider, P::PLACED_OBJECTS),
        QM_LINK(ProfileDataProvider, P::DAILY_AD),
        QM_LINK(ProfileDataProvider, P::AD_MILESTONE),
        QM_LINK(ProfileDataProvider, P::PET),
        QM_LINK(ProfileDataProvider, P::FARM),
        QM_LINK(ProfileDataProvider, P::WORKBENCH),
        QM_LINK(ProfileDataProvider, P::COOKING),
        QM_LINK(ProfileDataProvider, P::ACHIEVEMENT),
        // The profile and the menu.
        QM_LINK(ProfileHydrationFlag, P::CONTAINERS),
        QM_LINK(ProfileDataProvider, P::QUEST),
        QM_LINK(MenuProgressionSource, P::PLAYER_PROGRESSION),
        QM_LINK(StoreAchievementSync, P::ACHIEVEMENT),
    };
}

// Null stands for both failures, a menu that was not reached and a menu node that was not found,
// so callers need a single check. When entering fails, the search for the node is skipped.
MainMenu* enter_menu(GameDriver& d) { return menu_script::enter_main_menu(d) ? d.find_node<MainMenu>() : nullptr; }

} // namespace

TEST(JoinedGame, EveryLinkTheGameAsksHasItsServiceRegistered) {
    GameDriver d;
    // boot() answers with an error text, empty on success, so a failed comparison prints the
    // reason. It is an ASSERT because without a booted game the checks below would tell nothing
    // about the links.
    ASSERT_EQ(d.boot(), "");
    // The probes run with the main menu up; the pointer itself is not needed here, only the proof
    // that the menu was reached.
    ASSERT_NE(enter_menu(d), nullptr);
    // EXPECT lets the loop go on after a failure, so one run names every link that has no service.
    for (const Link& l : links()) EXPECT_TRUE(l.present()) << "no service answers " << l.name;
}

TEST(JoinedGame, EveryMenuPanelSlotIsFilledAndItsEntryShows) {
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    MainMenu* menu = enter_menu(d);
    ASSERT_NE(menu, nullptr);
    // Runs over the indices 0 to PANEL_COUNT - 1, so a panel added within that count is checked
    // without a change here. The panels are not opened: a filled slot is enough.
    for (int i = 0; i < MainMenu::PANEL_COUNT; ++i) {
        const auto panel = MainMenu::MenuPanel(i);
        EXPECT_NE(menu->get_panel(panel), nullptr) << "the menu's " << MainMenu::panel_name(panel) << " slot is empty";
    }
    // The entries a desktop player meets (the advert, ranking and cloud entries are the phone store's).
    const std::vector<std::pair<const char*, Button*>> entries = {
        {"start", menu->start_button},
        {"settings", menu->settings_button},
        {"quit", menu->quit_button},
        {"home island", menu->my_island_button},
        {"marble arcade", menu->marble_button},
        {"previous page", menu->prev_button},
        {"next page", menu->next_button},
        {"guide", menu->intro_button},
        {"skill tree", menu->skill_tree_button},
        {"blacksmith", menu->blacksmith_button},
        {"anvil", menu->anvil_button},
        {"compendium", menu->compendium_button},
    };
    for (const auto& [name, button] : entries) {
        // ASSERT, unlike the two checks after it, because they dereference the button. A null one
        // ends the test at once, leaving the entries after it unchecked.
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->is_visible_in_tree()) << "the " << name << " entry is hidden";
        // Checked apart from visibility, since a button can be showing and still be disabled; the
        // separate messages tell which of the two went wrong.
        EXPECT_FALSE(button->is_disabled()) << "the " << name << " entry is disabled";
    }
}
