// Cloud import and export, and the binding of the local save to a store account.
#include <gtest/gtest.h>

#include "platform/store/store_services.hpp"
#include "player_test_support.hpp"

using namespace player_test;
using K = ProfileKeys;

namespace {

// Adds a fake store service and a bare player body to the player world. A test starts its session
// in full or in part, or feeds a raw cloud profile through the same steps as the main menu, and
// then compares the live inventories, the manager's values and the save file.
class Cloud : public PlayerWorld {
protected:
    FakeBody body;
    std::shared_ptr<FakeStoreServices> store_sdk = std::make_shared<FakeStoreServices>();

    void SetUp() override {
        PlayerWorld::SetUp();
        // The service is a global, so it is taken out again in TearDown; the next test would
        // otherwise find this one's account.
        StoreServices::set(store_sdk);
    }
    void TearDown() override {
        StoreServices::set(nullptr);
        PlayerWorld::TearDown();
    }
    // Opens the container session and binds the body but leaves out start() and the final sync,
    // for a test that has started the world itself and wants to stop before that sync.
    void start_session_only() {
        containers->begin_session(InventoryContainerManager::SessionContext::MAIN_MENU);
        containers->bind_player_from_node(&body);
    }
    // The order matters: the world is started, the session opened and the body bound before the
    // sync, which needs a bound body to fill.
    void start_session() {
        start();
        containers->begin_session(InventoryContainerManager::SessionContext::MAIN_MENU);
        containers->bind_player_from_node(&body);
        manager->sync_session_after_scene_enter();
    }
    // The main menu's order for a downloaded profile.
    bool download(const Json& raw) {
        // The raw download is first brought into the local form and then merged. An empty merge
        // result means a refusal, and the function returns before anything has changed.
        Json profile = manager->normalize_cloud_profile_dict(raw);
        profile = manager->merge_cloud_profile_with_local(profile);
        if (profile.empty()) return false;
        // Autosave is off from the import to the end of the reload, so no half-changed state is
        // written between the two. It is turned back on whether or not they succeed.
        manager->set_profile_autosave_enabled(false);
        // A refused import skips the reload, so the live session keeps what it had.
        bool ok = manager->import_cloud_profile(profile) && manager->reload_session_after_cloud_import(profile);
        manager->set_profile_autosave_enabled(true);
        return ok;
    }
};

} // namespace

TEST_F(Cloud, ImportReplacesTheProfileAndRefillsTheLiveInventories) {
    // The save lies on disk before the session starts. With the starter sword marked as granted
    // none is added, so the backpack counts exactly one item.
    write_save({{K::VERSION, 1},
                {K::COINS, 50},
                {K::INVENTORY_SLOTS, Json::array({entry(STONE)})},
                {K::STARTER_SWORD_GRANTED, true}});
    start_session();
    ASSERT_EQ(count_items(containers->get_backpack()), 1);
    // The profile sits inside a saveData wrapper and calls its backpack list backpack_slots, so
    // the download works only if the normalizing step unwraps and renames.
    const Json cloud = {{"saveData",
                         {{"version", 1},
                          {"backpack_slots", Json::array({entry(WOOD, 4), entry(GEM)})},
                          {K::WAREHOUSE_SLOTS, Json::array({entry(STONE, 9)})},
                          {K::COINS, 4321},
                          {K::PERMANENT_ATTACK_FLAT, 25},
                          {K::SELECTED_START_LEVEL, 2},
                          {K::STARTER_SWORD_GRANTED, true}}}};
    ASSERT_TRUE(download(cloud));
    EXPECT_TRUE(containers->is_profile_hydrated());
    EXPECT_EQ(count_items(containers->get_backpack()), 2);
    EXPECT_EQ(count_items(containers->get_warehouse()), 1);
    EXPECT_EQ(manager->coins, 4321);
    // Values are corrected on the way in: an attack bonus of 25 comes out as 10, and the start
    // level of 2 becomes MY_ISLAND.
    EXPECT_EQ(manager->get_permanent_attack_flat(), 10);
    EXPECT_EQ(manager->get_selected_start_level(), PlayerManager::MY_ISLAND);
    // The import must have reached the file as well as the live state.
    const Json saved = read_save();
    EXPECT_EQ(paths(saved[K::INVENTORY_SLOTS]), (std::vector<std::string>{WOOD, GEM}));
    EXPECT_EQ(saved[K::COINS], 4321);

    // The local attack bonus is 10 by now, yet a cloud profile that lacks the permanent values
    // gets zeros. They are not filled in from the local save.
    const Json merged = manager->merge_cloud_profile_with_local(Json{{K::COINS, 1}});
    EXPECT_EQ(merged[K::PERMANENT_ATTACK_FLAT], 0);
    EXPECT_EQ(merged[K::PERMANENT_ATTACK_BONUS], 0.0);
    EXPECT_EQ(merged[K::PERMANENT_MAX_HEALTH_FLAT], 0);
}

// A downloaded profile is outside input: values come in clamped and items only from packaged templates.
TEST_F(Cloud, HostileProfilesAreClampedOrRefused) {
    start_session();
    // Each value breaks a different rule: negative coins, a huge backpack, a wall level past the
    // top, and two slots whose paths lead outside the packaged items.
    const Json hostile = {{K::VERSION, 1},
                          {K::COINS, -9e18},
                          {K::BACKPACK_SIZE, 2000000000},
                          {K::INVENTORY_SLOTS, Json::array({entry("res://../../../etc/passwd"), entry(WOOD),
                                                            Json{{"item_path", "user://player_inventory_save"}}})},
                          {K::HEAVEN_WALL_LEVEL, 99999},
                          {K::STARTER_SWORD_GRANTED, true}};
    {
        LogCapture log;
        ASSERT_TRUE(download(hostile));
        EXPECT_TRUE(log.contains("saved slots named no packaged item"));
    }
    // Bad numbers are pulled to the nearest limit and the import goes on: the coins go to 0, the
    // backpack size to 1024 and the wall level to 200.
    EXPECT_EQ(manager->coins, 0);
    EXPECT_EQ(manager->get_backpack_size(), 1024);
    EXPECT_EQ(containers->get_backpack()->get_slot_count(), 1024);
    // Of the three slots only the wood survives, and the other two are missing from the saved file
    // too.
    EXPECT_EQ(count_items(containers->get_backpack()), 1);
    EXPECT_EQ(manager->get_heaven_wall_level(), 200);
    EXPECT_EQ(paths(read_save()[K::INVENTORY_SLOTS]), std::vector<std::string>{WOOD});

    Json huge = {{K::VERSION, 1}, {K::INVENTORY_SLOTS, Json::array()}};
    // A list of 5000 slots is refused whole, not shortened. The merge answers with an empty
    // profile, which download() reads as a refusal.
    for (int i = 0; i < 5000; ++i) huge[K::INVENTORY_SLOTS].push_back(entry(WOOD));
    LogCapture log;
    EXPECT_FALSE(manager->import_cloud_profile(huge));
    EXPECT_TRUE(log.contains("PlayerManager: cloud profile refused"));
    EXPECT_TRUE(manager->merge_cloud_profile_with_local(huge).empty());
    EXPECT_FALSE(manager->import_cloud_profile(Json::object()));
    // The refused imports changed nothing.
    EXPECT_EQ(manager->coins, 0);
}

// A service that lays its live state over the export copy and notes the order of the enrichers.
class FakeEnricher : public Node,
                     public ProfileExportEnricher,
                     public PetCollectionSaveControl,
                     public ProfileDataProvider {
    QM_CLASS(FakeEnricher, Node)
public:
    int flushes = 0;
    Json patch = Json::object();
    // The name decides which service the node plays, and it is also what lands in enriched_by.
    explicit FakeEnricher(const char* name) { set_name(name); }
    Json enrich_profile_for_export(const Json& profile) override {
        // Works on a copy, so the profile passed in stays as it was. The first enricher finds no
        // list yet, and push_back on the missing entry creates it.
        Json copy = profile;
        copy["enriched_by"].push_back(get_name());
        // Only the pet service replaces the collection, so the value in the export proves that its
        // live state was laid over the saved one.
        if (get_name() == ProfileServiceNames::PET) copy[K::PET_COLLECTION] = "live pets";
        return copy;
    }
    void flush_pending_collection_save() override { ++flushes; }
    void cancel_pending_collection_save() override {}
    void reload_from_profile() override {}
    Json get_profile_patch() override { return patch; }
};

// The export copy carries the live state of every enricher, in their order, and the live inventories even
// when the writes before it failed.
TEST_F(Cloud, ExportCarriesTheEnrichedLiveStateAlsoWhenTheSaveFails) {
    start_session();
    Node* root = tree->get_root();
    auto* pets = root->make_child<FakeEnricher>(ProfileServiceNames::PET);
    auto* quests = root->make_child<FakeEnricher>(ProfileServiceNames::QUEST);
    root->make_child<FakeEnricher>(ProfileServiceNames::AD_MILESTONE);
    root->make_child<FakeEnricher>(ProfileServiceNames::DAILY_AD);
    // This patch comes in through the data provider call, not through the enriching one, so the
    // export is checked for both ways.
    quests->patch = {{"quest_states", {{"q1", 2}}}};
    // The gem is put straight into a live slot and stands in no save, so the export can have it
    // only from the live inventory.
    containers->get_backpack()->slot_datas[3] = slot(GEM);
    manager->add_coins(9);
    // A directory now has the save file's name, so writing the save fails while the export must
    // still succeed.
    std::filesystem::remove(user->real("player_inventory_save.json"));
    std::filesystem::create_directories(user->real("player_inventory_save.json"));

    LogCapture log;
    const Json exported = manager->get_profile_for_cloud_export();
    // The pending pet save is flushed exactly once for one export.
    EXPECT_EQ(pets->flushes, 1);
    EXPECT_EQ(exported[K::PET_COLLECTION], "live pets");
    // The list records the order of the calls: pet, quest, ad milestone, daily ad. A service
    // placed elsewhere in the order fails here.
    EXPECT_EQ(exported["enriched_by"], Json::array({ProfileServiceNames::PET, ProfileServiceNames::QUEST,
                                                    ProfileServiceNames::AD_MILESTONE, ProfileServiceNames::DAILY_AD}));
    EXPECT_EQ(exported["quest_states"], quests->patch["quest_states"]);
    // A fresh profile starts with 300 coins, and 9 were added.
    EXPECT_EQ(exported[K::COINS], 309);
    // The starter sword comes first and the gem from slot 3 after it.
    EXPECT_EQ(paths(exported[K::INVENTORY_SLOTS]), (std::vector<std::string>{SWORD, GEM}));
}

TEST_F(Cloud, ExportFlushesAndCarriesTheLiveState) {
    start_session();
    manager->add_coins(11);
    const Json exported = manager->get_profile_for_cloud_export();
    EXPECT_EQ(exported[K::COINS], 311);
    // With a writable save the export also leaves the file up to date: 300 + 11 coins in both
    // places.
    EXPECT_EQ(read_save()[K::COINS], 311);
    EXPECT_TRUE(exported.contains(K::INVENTORY_SLOTS));
}

TEST_F(Cloud, UnionIdTests) {
    start(false);
    // Each case pairs the id stored in the save with the id of the signed-in account. The cloud
    // check is the stricter one: where the two answers differ, the local check passes and the
    // cloud check does not.
    struct Case {
        const char* saved;
        const char* account;
        bool local_ok;
        bool cloud_ok;
    } cases[] = {
        {"", "", true, true},   {"", "A", true, true},    {"A", "", true, false},
        {"A", "A", true, true}, {"A", "B", false, false},
    };
    for (const Case& c : cases) {
        Json& profile = store->get_profile_mutable();
        // A case without a saved id removes the key, so it tests a save that was never bound and
        // not one bound to a blank id.
        if (*c.saved) {
            profile[K::SAVE_UNIONID] = c.saved;
        } else {
            profile.erase(K::SAVE_UNIONID);
        }
        store_sdk->set_account(*c.account ? Json{{"unionid", c.account}} : Json(nullptr));
        EXPECT_EQ(manager->local_save_matches_tap_unionid(), c.local_ok) << c.saved << "/" << c.account;
        EXPECT_EQ(manager->cloud_save_matches_tap_unionid(profile), c.cloud_ok) << c.saved << "/" << c.account;
    }
    // A numeric id is read as its text, so 5 and "5" name the same account.
    store_sdk->set_account(Json{{"unionid", 5}});
    EXPECT_EQ(manager->get_current_tap_unionid(), "5");
    // An account that is no record, and a store service that is not there at all, both give no id
    // and no error.
    store_sdk->set_account(Json("not a record"));
    EXPECT_EQ(manager->get_current_tap_unionid(), "");
    StoreServices::set(nullptr);
    EXPECT_EQ(manager->get_current_tap_unionid(), "");
}

// A bind binds only an unbound save: one bound to another account answers true and keeps its binding
// (the login asks the player before an account switch), and the save is never handed over.
TEST_F(Cloud, BindingKeepsASaveOfAnotherAccountBoundToIt) {
    start(false);
    // No account is given and none is signed in, so there is nothing to bind and the answer is
    // false.
    EXPECT_FALSE(manager->bind_save_unionid_if_empty());
    EXPECT_TRUE(manager->bind_save_unionid_if_empty("A"));
    EXPECT_EQ(manager->get_save_unionid(), "A");
    EXPECT_TRUE(manager->bind_save_unionid_if_empty("A"));
    LogCapture log;
    // True here does not mean bound to B. A caller that needs to know must compare
    // get_save_unionid(), as the check below does.
    EXPECT_TRUE(manager->bind_save_unionid_if_empty("B"));
    EXPECT_TRUE(log.contains("belongs to another store account"));
    EXPECT_EQ(manager->get_save_unionid(), "A");
    // The binding has to last: it is written out and read back from the file.
    ASSERT_TRUE(store->flush_full_sync());
    EXPECT_EQ(read_save().value(K::SAVE_UNIONID, ""), "A");
}

// An account switch leaves a fresh save bound to the new account, and nothing of the old account on
// offer: its backup is set aside under a name no restore offer reads, byte for byte as it was.
TEST_F(Cloud, AccountSwitchStartsFreshAndSetsTheOldBackupAside) {
    // Coins, a gem and a warehouse stone all differ from a fresh save, so anything left over from
    // account A would show below.
    write_save({{K::VERSION, 1},
                {K::COINS, 9000},
                {K::SAVE_UNIONID, "A"},
                {K::INVENTORY_SLOTS, Json::array({entry(GEM)})},
                {K::WAREHOUSE_SLOTS, Json::array({entry(STONE)})},
                {K::STARTER_SWORD_GRANTED, true}});
    start_session();
    ASSERT_TRUE(store->create_backup());
    std::string old_backup;
    // The backup's text is kept to compare later, because the switch must rename it without
    // rewriting it.
    ASSERT_TRUE(FileAccess::read_text(K::BACKUP_SAVE_PATH, old_backup));
    ASSERT_TRUE(manager->clear_local_save_for_account_switch("B"));
    EXPECT_FALSE(FileAccess::exists(K::BACKUP_SAVE_PATH));
    // Only the prefix of the new name is fixed, so the folder is searched for it. Exactly one
    // match is expected.
    std::vector<std::string> aside;
    for (const std::string& name : FileAccess::list_dir("user://"))
        if (name.rfind(K::OTHER_ACCOUNT_BACKUP_PREFIX, 0) == 0) aside.push_back(name);
    ASSERT_EQ(aside.size(), 1u) << "the old account's backup is gone";
    std::string kept;
    ASSERT_TRUE(FileAccess::read_text("user://" + aside[0], kept));
    EXPECT_EQ(kept, old_backup);
    // A fresh save again: 300 coins and the starter sword in the first slot, with warehouse and
    // equipment empty.
    EXPECT_EQ(manager->coins, 300);
    EXPECT_EQ(manager->get_save_unionid(), "B");
    auto backpack = containers->get_backpack();
    EXPECT_EQ(count_items(backpack), 1);
    EXPECT_EQ(backpack->slot_datas[0]->get_item_data()->get_template_path(), SWORD);
    EXPECT_EQ(count_items(containers->get_warehouse()), 0);
    EXPECT_EQ(count_items(containers->get_equip()), 0);
    // A later damaged save offers no backup of the old account.
    ASSERT_TRUE(FileAccess::write_text(K::SAVE_PATH, "garbage"));
    // Dropping the loaded state makes the store read the damaged file as it would on a new start.
    // A backup still under its usual name could be offered at this point.
    store->invalidate_loaded_state();
    store->ensure_loaded();
    EXPECT_FALSE(store->consume_backup_restore_offer());

    // Without a known account the fresh save is unbound.
    write_save({{K::VERSION, 1}, {K::SAVE_UNIONID, "B"}});
    // Without this the store would go on with the state in memory and never see the file just
    // written.
    store->invalidate_loaded_state();
    ASSERT_TRUE(manager->clear_local_save_for_account_switch());
    EXPECT_EQ(manager->get_save_unionid(), "");
    // The key is left out of the file altogether, not stored as a blank id.
    EXPECT_FALSE(read_save().contains(K::SAVE_UNIONID));
}

// The rehydration after an import needs an open container session and no home-island challenge.
TEST_F(Cloud, RehydrationRefusesOutsideASessionAndDuringTheIslandChallenge) {
    write_save({{K::VERSION, 1}, {K::INVENTORY_SLOTS, Json::array({entry(STONE)})}, {K::STARTER_SWORD_GRANTED, true}});
    // The world is started but no container session is open, which is the first reason to refuse.
    start();
    {
        LogCapture log;
        EXPECT_FALSE(manager->reload_session_after_cloud_import());
        EXPECT_TRUE(log.contains("PlayerManager: cloud import requires an active inventory session"));
    }
    // The session is opened before the challenge begins, so the next refusal can come only from
    // the challenge.
    start_session_only();
    manager->begin_my_island_challenge_session();
    {
        LogCapture log;
        // The snapshot holds a gem while the saved profile holds a stone. The stone must still be
        // there afterwards, which shows that the refusal came before any change.
        EXPECT_FALSE(manager->reload_session_after_cloud_import(Json{{K::INVENTORY_SLOTS, Json::array({entry(GEM)})}}));
        EXPECT_TRUE(log.contains("PlayerManager: cloud import skipped during island challenge session"));
    }
    EXPECT_EQ(paths(manager->get_persisted_profile()[K::INVENTORY_SLOTS]), std::vector<std::string>{STONE});
    manager->end_my_island_challenge_session();
    // Without a snapshot the live profile is the source.
    ASSERT_TRUE(manager->reload_session_after_cloud_import());
    // With the challenge over the same call succeeds and fills the backpack from the stored
    // profile, so its first slot holds the stone.
    EXPECT_TRUE(containers->is_profile_hydrated());
    EXPECT_EQ(containers->get_backpack()->slot_datas[0]->get_item_data()->get_template_path(), STONE);
}
