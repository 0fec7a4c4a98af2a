// The achievement service over the real profile store and player manager: step counts and their caps,
// unlocks from notices, enemy deaths and turn-ins, the swordfish mark, the survival streak, the hub
// re-entry, retroactive unlocks at load and at a reconcile, the saved keys and their bad forms, and the
// store and Steam submissions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/autoload.hpp"
#include "platform/store/store_services.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/achievement_catalog.hpp"
#include "src/resources/services/achievement_manager.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/enemies/enemy_boss_minotaur/enemy_boss_minotaur.hpp"
#include "src/scenes/entities/enemies/enemy_sword_fish/enemy_sword_fish.hpp"
#include "src/scenes/entities/player/player_test_support.hpp"

namespace {

// Answers the two mirror-clone questions from plain fields, so a test can say who is an allied
// summon and who landed the last hit without running a fight.
class FakeClone : public Node, public AchievementMirrorClone {
    QM_CLASS(FakeClone, Node)
public:
    bool justice = false;
    Node* attacker = nullptr;
    bool is_justice_summon() const override { return justice; }
    Node* get_last_mirror_attacker() const override { return attacker; }
};

class Achievements : public player_test::PlayerWorld {
protected:
    AchievementManager* achievements = nullptr;
    GameEvents* events = nullptr;
    QuestManager* quests = nullptr;
    std::shared_ptr<FakeStoreServices> store_sdk;
    std::shared_ptr<InventoryData> backpack;
    // Ids in the order achievement_unlocked gave them. The signal is connected once make_child has
    // returned, so an unlock made earlier than that shows in is_unlocked but not here.
    std::vector<std::string> unlocked;

    // Item files and the fake store are in place before start, so whatever starts afterwards
    // already finds them. The achievement service is left out on purpose: a test calls boot
    // itself, which lets it save a prepared profile first.
    void SetUp() override {
        PlayerWorld::SetUp();
        write(AchievementManager::EGG_ITEM_PATH, {{"class", "ItemData"}, {"name", "鸡蛋"}, {"stackable", true}});
        write(AchievementManager::MIST_HEART_ITEM_PATH,
              {{"class", "ItemData"}, {"name", "迷雾之心"}, {"stackable", true}});
        store_sdk = std::make_shared<FakeStoreServices>();
        StoreServices::set(store_sdk);
        start(false);
        backpack = inventory({}, 8);
        manager->register_player_inventory(backpack);
        events = tree->get_root()->make_child<GameEvents>();
        auto q = std::make_unique<QuestManager>();
        // The definitions are emptied before the node joins the tree, so the quest manager enters
        // it without quests of its own.
        q->set_definitions({});
        quests = static_cast<QuestManager*>(tree->get_root()->add_child(std::move(q)));
    }
    // The store is a global, so it is taken away before the world comes down. The fake itself
    // lives on through store_sdk until the fixture object is destroyed.
    void TearDown() override {
        StoreServices::set(nullptr);
        PlayerWorld::TearDown();
    }
    void boot() {
        achievements = tree->get_root()->make_child<AchievementManager>();
        achievements->achievement_unlocked.connect([this](const std::string& id) { unlocked.push_back(id); });
    }
    // Restarts the service on what the profile holds now.
    void reboot() {
        // queue_free only marks the node. The step lets the tree delete it, so the old and the new
        // service do not run side by side. Any pointer to the old service is dead after this, and
        // boot connects the unlock signal again on the new one.
        achievements->queue_free();
        tree->step(1);
        boot();
    }
    // A merge: keys the patch leaves out keep their saved value. A test that wants achievements
    // locked again must therefore write an empty KEY_UNLOCKED array, not just omit the key.
    void save(const Json& patch) { manager->merge_profile_and_save(patch, true); }
    // A key the profile lacks comes back as a null Json, which equals neither 0 nor true, so a
    // comparison with either fails when nothing was saved.
    Json saved(const char* key) { return manager->get_persisted_profile().value(key, Json()); }
    // Needs the reported amount to equal n, so eggs that found no room fail here. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    void give_eggs(int64_t n) {
        ASSERT_EQ(ForgeInventoryUtil::give_priority(
                      {backpack}, ItemTemplates::load_item(AchievementManager::EGG_ITEM_PATH, "t"), n),
                  n);
    }
};

TEST_F(Achievements, TheCatalogHoldsTwentyEightIdsAndRaisesTargetsBelowOne) {
    const auto& defs = AchievementCatalog::build_definitions();
    ASSERT_EQ(defs.size(), 28u);
    EXPECT_EQ(defs.front().id, "FIRST_MIST_SUNRISE");
    EXPECT_EQ(defs.back().id, "SUMMONED_MIRROR_DEFEATS_MIRROR");
    EXPECT_EQ(AchievementCatalog::get_by_id("EGG_TYCOON")->target_steps, 200);
    EXPECT_EQ(AchievementCatalog::build_by_id().size(), 28u);
    EXPECT_EQ(AchievementCatalog::get_by_id("NOPE"), nullptr);
    // A target of -3 becomes 1, so a definition cannot count as reached with zero steps.
    EXPECT_EQ(AchievementCatalog::AchievementDef("X", "x", AchievementCatalog::Kind::UNLOCK, -3).target_steps, 1);
}

TEST_F(Achievements, NoticesUnlockByTheirRules) {
    boot();
    struct Case {
        const char* name;
        std::function<void(AchievementManager*)> notice;
        const char* unlocks; // "" for nothing
    };
    // The near misses sit beside their limits: a round of 8 against 10, cooking level 99 against
    // 100, day 1 against day 2. The rows share one service and what they unlock stays unlocked, so
    // a row that repeats an earlier id would see no signal.
    const Case cases[] = {
        {"marble round x8", [](AchievementManager* a) { a->notify_pinball_jackpot(8); }, ""},
        {"marble round x10", [](AchievementManager* a) { a->notify_pinball_jackpot(10); }, "PINBALL_JACKPOT"},
        {"cooking 99", [](AchievementManager* a) { a->notify_cooking_level_changed(99); }, ""},
        {"cooking 100", [](AchievementManager* a) { a->notify_cooking_level_changed(100); }, "COOKING_MASTER"},
        {"item locked", [](AchievementManager* a) { a->notify_item_locked(); }, "ANVIL_HEIRLOOM"},
        {"pet hatched", [](AchievementManager* a) { a->notify_pet_hatched(); }, "FIRST_PET_HATCHED"},
        {"first clone", [](AchievementManager* a) { a->notify_clone_defeated(); }, "CLONE_BEAT_YOURSELF"},
        {"second clone", [](AchievementManager* a) { a->notify_velka_clone_defeated(); }, "CLONE_PLAYER_DEFEATED"},
        {"island boss", [](AchievementManager* a) { a->notify_island_boss_cleared(); }, "MILESTONE_BOSS_BREAKER"},
        {"day 1", [](AchievementManager* a) { a->notify_survival_day_advanced(1); }, ""},
        {"day 2", [](AchievementManager* a) { a->notify_survival_day_advanced(2); }, "FIRST_MIST_SUNRISE"},
        {"mist heart", [](AchievementManager* a) { a->notify_mist_heart_obtained(); }, "HEART_OF_MIST"},
        {"legendary rod turned in", [](AchievementManager* a) { a->on_quest_turned_in("fishing_guy_legendary_rod"); },
         "LEGENDARY_ANGLER"},
        {"unknown id", [](AchievementManager* a) { a->unlock("NOT_AN_ACHIEVEMENT"); }, ""},
    };
    for (const Case& c : cases) {
        unlocked.clear();
        c.notice(achievements);
        // An empty expectation becomes an empty list, otherwise a list of one. The comparison is
        // exact, so a notice that unlocks a second achievement or signals twice fails as well.
        EXPECT_EQ(unlocked,
                  std::string(c.unlocks).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.unlocks})
            << c.name;
    }
    EXPECT_FALSE(achievements->is_unlocked("NOT_AN_ACHIEVEMENT"));
}

TEST_F(Achievements, EggsCountUpToTheTargetAndAReconcileOnlyEverRaisesTheProgress) {
    boot();
    // Negative and zero amounts are ignored, so a bad count cannot lower the progress.
    achievements->notify_eggs_collected(-5);
    achievements->notify_eggs_collected(0);
    EXPECT_EQ(achievements->get_progress("EGG_TYCOON"), 0);
    // 250 eggs against a target of 200: the progress stops at 200 instead of keeping the surplus,
    // and the 10 that follow leave it there.
    give_eggs(250); // the backpack's pickup notice counts them
    EXPECT_EQ(achievements->get_progress("EGG_TYCOON"), 200);
    EXPECT_TRUE(achievements->is_unlocked("EGG_TYCOON"));
    achievements->notify_eggs_collected(10);
    EXPECT_EQ(achievements->get_progress("EGG_TYCOON"), 200);

    struct Case {
        int64_t saved, owned, after;
    };
    // The result is the larger of the two numbers: 30 saved with 50 owned gives 50, while 60 saved
    // with 50 owned stays 60, because eggs already spent still count.
    for (const Case& c : {Case{30, 50, 50}, Case{60, 50, 60}}) {
        // Empties the backpack of the previous eggs, so that what is owned is exactly this case's
        // amount.
        backpack->slot_datas.assign(8, nullptr);
        // The unlock from the first half is wiped too, since a reboot would otherwise load the
        // achievement as already earned.
        save({{AchievementManager::KEY_UNLOCKED, Json::array()},
              {AchievementManager::KEY_PROGRESS, {{"EGG_TYCOON", c.saved}}}});
        reboot();
        ItemServices::set_achievements(nullptr); // placed without the pickup notice: owned, not collected
        give_eggs(c.owned);
        ItemServices::set_achievements(achievements);
        achievements->reconcile_after_inventories_ready();
        EXPECT_EQ(achievements->get_progress("EGG_TYCOON"), c.after) << c.saved << "/" << c.owned;
    }
}

TEST_F(Achievements, SevenDaysWithoutDeathNeedSixAdvancesAndADeathStartsAgain) {
    boot();
    // Days 2 to 7 are six advances, which is the streak the achievement asks for; day 1 is where
    // the count begins.
    for (int day = 2; day <= 7; ++day) achievements->notify_survival_day_advanced(day);
    EXPECT_TRUE(achievements->is_unlocked("SEVEN_DAYS_NO_DEATH"));
    // Puts the achievement back to locked with a streak of 3, half of the six needed, so loading
    // it must not unlock anything.
    save({{AchievementManager::KEY_UNLOCKED, Json::array()},
          {AchievementManager::KEY_PROGRESS, Json::object()},
          {AchievementManager::KEY_STREAK, 3}});
    reboot();
    EXPECT_FALSE(achievements->is_unlocked("SEVEN_DAYS_NO_DEATH"));
    achievements->notify_player_death();
    EXPECT_EQ(achievements->get_survival_streak(), 0);
    // The reset must reach the profile as well as memory, or a restart would bring the old streak
    // back.
    EXPECT_EQ(saved(AchievementManager::KEY_STREAK), 0);
    // The death left the streak at 0, so this one advance makes it 1. Advances are what count, not
    // the day number passed in.
    achievements->notify_survival_day_advanced(7); // day 7 alone is not enough
    EXPECT_FALSE(achievements->is_unlocked("SEVEN_DAYS_NO_DEATH"));
    save({{AchievementManager::KEY_STREAK, 6}});
    reboot();
    EXPECT_TRUE(achievements->is_unlocked("SEVEN_DAYS_NO_DEATH")); // a saved streak of 6 is enough at load
}

TEST_F(Achievements, TheSwordfishMarkTurnsADeathIntoAnUnlockUntilASwordfishDies) {
    boot();
    // The fish stays outside the tree and belongs to the test. The event only needs its type, so
    // one object can serve for the whole fight.
    auto fish = std::make_unique<EnemySwordFish>();
    achievements->notify_player_death();
    EXPECT_FALSE(achievements->is_unlocked("SWORDFISH_DEATH"));
    // The mark is what ties a player death to the fish. The fish's death uses it up, so the next
    // player death unlocks nothing, and a new fight has to set it again.
    achievements->notify_swordfish_combat_started();
    events->emit_enemy_died(fish.get());
    EXPECT_TRUE(achievements->is_unlocked("SWORDFISH_SURPRISE"));
    EXPECT_FALSE(achievements->is_swordfish_fight_marked());
    achievements->notify_player_death();
    EXPECT_FALSE(achievements->is_unlocked("SWORDFISH_DEATH"));
    achievements->notify_swordfish_combat_started();
    achievements->notify_player_death();
    EXPECT_TRUE(achievements->is_unlocked("SWORDFISH_DEATH"));
    EXPECT_FALSE(achievements->is_swordfish_fight_marked());
}

TEST_F(Achievements, BossDeathsStepTheirCountAndMirrorClonesCountOnlyWhenAJusticeSummonHitLast) {
    boot();
    auto boss = std::make_unique<EnemyBossMinotaur>();
    // The same boss object dies nine times and gives nine steps: the service counts death events,
    // not distinct enemies. The tenth reaches the target.
    for (int i = 0; i < 9; ++i) events->emit_enemy_died(boss.get());
    EXPECT_EQ(achievements->get_progress("MINOTAUR_SLAYER_X10"), 9);
    events->emit_enemy_died(boss.get());
    EXPECT_TRUE(achievements->is_unlocked("MINOTAUR_SLAYER_X10"));
    // A death without an enemy must be tolerated. There is nothing to compare afterwards; getting
    // past the call is the check.
    events->emit_enemy_died(nullptr);

    // A plain Node, so as an attacker it is no mirror clone and its last hit earns nothing.
    auto* player = tree->get_root()->make_child<Node>();
    auto* justice = tree->get_root()->make_child<FakeClone>();
    justice->justice = true;
    auto* hostile = tree->get_root()->make_child<FakeClone>();
    hostile->attacker = player;
    events->emit_enemy_died(hostile);
    events->emit_enemy_died(justice); // the allied summon's own death counts nothing
    EXPECT_FALSE(achievements->is_unlocked("SUMMONED_MIRROR_DEFEATS_MIRROR"));
    // Only the last attacker changes between the two deaths of this clone, which shows that the
    // attacker decides the unlock.
    hostile->attacker = justice;
    events->emit_enemy_died(hostile);
    EXPECT_TRUE(achievements->is_unlocked("SUMMONED_MIRROR_DEFEATS_MIRROR"));
}

TEST_F(Achievements, TwentyReturnAndStartCyclesUnlockTheHubAchievementAndExtraReturnsCountOnce) {
    boot();
    // Entering a level counts only after a return to the menu, so the first entry of a session
    // leaves the progress at 0.
    achievements->notify_level_enter_from_menu();
    EXPECT_EQ(achievements->get_progress("HUB_AND_SPOKE"), 0);
    // The return is kept as a flag, not a number: two returns in a row still make one cycle with
    // the next entry.
    achievements->notify_returned_to_main_menu();
    achievements->notify_returned_to_main_menu();
    EXPECT_EQ(saved(AchievementManager::KEY_HUB_REENTRY), true);
    reboot(); // a return before the game closed still counts after the next launch
    achievements->notify_level_enter_from_menu();
    EXPECT_EQ(achievements->get_progress("HUB_AND_SPOKE"), 1);
    // Starts at 1 because one cycle is already counted; the 19 here bring it to 20.
    for (int i = 1; i < 20; ++i) {
        achievements->notify_returned_to_main_menu();
        achievements->notify_level_enter_from_menu();
    }
    EXPECT_TRUE(achievements->is_unlocked("HUB_AND_SPOKE"));
}

TEST_F(Achievements, EachUnlockReachesTheStoreOnceAndTheWholeSetAgainAfterLogin) {
    boot();
    achievements->unlock("ANVIL_HEIRLOOM"); // not logged in: nothing sent, nothing queued
    EXPECT_EQ(store_sdk->count_calls("unlock_achievement"), 0);
    store_sdk->set_logged_in(true);
    achievements->unlock("PINBALL_JACKPOT");
    achievements->unlock("PINBALL_JACKPOT");
    // A step on an achievement already unlocked must not send it again, so three calls on this id
    // make one submission.
    achievements->increment("PINBALL_JACKPOT");
    EXPECT_EQ(store_sdk->count_calls("unlock_achievement"), 1);
    store_sdk->clear_calls();
    achievements->sync_unlocked_state_to_tap();
    // Two submissions: the one already sent, and ANVIL_HEIRLOOM, which was earned while logged out
    // and reaches the store only through this sync.
    EXPECT_EQ(store_sdk->count_calls("unlock_achievement"), 2);
    store_sdk->set_logged_in(false);
    store_sdk->clear_calls();
    achievements->sync_unlocked_state_to_tap();
    EXPECT_EQ(store_sdk->count_calls("unlock_achievement"), 0);
}

TEST_F(Achievements, SavedKeysInBadFormsLoadSaneAndTheRepairRunsOnce) {
    // One entry for each bad form: above its target, below zero, an id the catalog lacks, and an
    // id with characters that are not accepted.
    Json progress = {{"SCARECROW_OVERKILL", 99}, {"HUB_AND_SPOKE", -4}, {"OLD_ID", 3}, {"bad id!", 2}};
    // Unlocks given as an object instead of an array: entries set to true count as unlocked, those
    // set to false do not.
    Json unlocked_object = {{"ANVIL_HEIRLOOM", true}, {"PINBALL_JACKPOT", false}, {std::string(65, 'A'), true}};
    // Counting from 1000 keeps the numbers at four digits, so their text order is also their
    // number order.
    for (int i = 0; i < 300; ++i)
        progress["Z_EXTRA_" + std::to_string(1000 + i)] = 1; // sorted after the others: the cap drops them
    // Saved before boot, so the service meets these values on its very first load.
    save({{AchievementManager::KEY_UNLOCKED, unlocked_object},
          {AchievementManager::KEY_PROGRESS, progress},
          {AchievementManager::KEY_REPORTED, {{"HUB_AND_SPOKE", 4}}},
          {AchievementManager::KEY_STREAK, -2}});
    boot();
    EXPECT_TRUE(achievements->is_unlocked("ANVIL_HEIRLOOM"));
    EXPECT_FALSE(achievements->is_unlocked("PINBALL_JACKPOT"));
    EXPECT_EQ(achievements->get_progress("HUB_AND_SPOKE"), 0);
    EXPECT_TRUE(achievements->is_unlocked("SCARECROW_OVERKILL")); // capped at its target, so reached
    EXPECT_EQ(achievements->get_progress("SCARECROW_OVERKILL"), 10);
    EXPECT_EQ(achievements->get_survival_streak(), 0);
    // The patch shows the repaired form: unlocks become an array, the reported counts are emptied
    // and the repair key is set.
    const Json patch = achievements->get_profile_patch();
    EXPECT_TRUE(patch[AchievementManager::KEY_UNLOCKED].is_array());
    EXPECT_EQ(patch[AchievementManager::KEY_REPORTED], Json::object());
    EXPECT_EQ(patch[AchievementManager::KEY_REPAIR], true);
    EXPECT_EQ(patch[AchievementManager::KEY_PROGRESS].value("OLD_ID", -1), 3); // an id the catalog lacks stays
    EXPECT_FALSE(patch[AchievementManager::KEY_PROGRESS].contains("bad id!"));
    EXPECT_LE(patch[AchievementManager::KEY_PROGRESS].size(),
              AchievementManager::MAX_KEPT_IDS + 1); // the unlocked id joins
    // With the repair key already in the profile, the next load must leave new reported counts
    // alone. A second repair would empty them again.
    save({{AchievementManager::KEY_REPORTED, {{"X", 1}}}});
    reboot();
    EXPECT_EQ(achievements->get_profile_patch()[AchievementManager::KEY_REPORTED], (Json{{"X", 1}})); // once only
}

// The test speaks only to the player manager; the service has to learn of the rescues from there.
// Two of the three family members are not enough, and the third completes the set.
TEST_F(Achievements, TheFamilyAndTheButchersBrotherUnlockOnRescues) {
    boot();
    manager->mark_npc_rescued("island_lord_daughter");
    manager->mark_npc_rescued("island_lord");
    EXPECT_FALSE(achievements->is_unlocked("ISLAND_FAMILY_REUNITED"));
    manager->mark_npc_rescued("island_lady");
    EXPECT_TRUE(achievements->is_unlocked("ISLAND_FAMILY_REUNITED"));
    manager->mark_npc_rescued("butcher");
    EXPECT_TRUE(achievements->is_unlocked("BROTHER_LEGEND"));
}

} // namespace
