// The booted game does the work of links that other tests install by hand: the game's own services and
// rules answer where one part of the game asks another.
//
// - A cloud download on the phone profile (the store's stand-in scripted with one archive) re-reads the
//   placed objects: the home island shows the downloaded profile's chest with its contents, not the one the
//   local profile held.
// - The training dummies that a clone challenge takes off the home island come back whole when it ends: a
//   dummy felled just before the challenge stands again, alive, full and counting from nothing.
// - The deep jungle's chests, as its spawner reaches their table, hold the fishing catalog's bait: every
//   grade in its tier band, one to three at a time, never the legendary one; and the cooking catalog's
//   late dishes count as legendary food, which no chest holds.
// - A run the last session left unsettled is granted at the menu with the notice queue's own message.
//
// The phone test runs with QUELMOR_OS_NAME=Android (playthrough.game_wiring_phone), the others on the
// desktop profile (playthrough.game_wiring).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/core/json.hpp"
#include "engine/core/os.hpp"
#include "engine/core/rng.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "platform/store/store_services.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/bait/bait_effects.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/raid/raid_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/world/jungle_deep_chest_loot.hpp"
#include "src/scenes/entities/enemies/enemy_scarecrow/enemy_scarecrow.hpp"
#include "src/scenes/entities/npc/island_lord.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/interactable/placed_chest/placed_chest.hpp"
#include "src/scenes/levels/other_world_scenes/world_chest_loot.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

using namespace island_script;
using K = ProfileKeys;

namespace {

constexpr const char* IRON = "res://resources/items/iron";
constexpr const char* DIAMOND = "res://resources/items/diamond";
constexpr const char* ACCOUNT = "union-wiring";

// A storage chest on the home island holding `quantity` of `item`.
Json placed_chest(const std::string& id, Vector2 at, const std::string& item, int64_t quantity) {
    Json slots = Json::array();
    slots.push_back(stack(item, quantity));
    for (int i = 1; i < 32; ++i) slots.push_back(nullptr);
    return Json{{"id", id},  {"placeable_id", "storage_chest"},          {"x", at.x},
                {"y", at.y}, {"realm", PlacedObjectManager::REALM_MAIN}, {"slots", slots}};
}

Json holding_profile(const Json& placed) {
    return Json{{K::VERSION, K::SAVE_VERSION},
                {K::COINS, 300},
                {K::STARTER_SWORD_GRANTED, true},
                {K::SAVE_UNIONID, ACCOUNT},
                {K::INVENTORY_SLOTS, Json::array({stack(PlayerManager::STARTER_LONG_SWORD)})},
                {PlacedObjectManager::PROFILE_KEY_PLACED_OBJECTS, placed}};
}

// The store's stand-in while a test runs: logged in with one account, its replies queued in advance.
struct ScriptedStore {
    std::shared_ptr<FakeStoreServices> store = std::make_shared<FakeStoreServices>();
    ScriptedStore() {
        store->set_plugin_present(true);
        store->set_login_record(Json{{"unionid", ACCOUNT}, {"name", "wiring"}});
        StoreServices::set(store);
    }
    ~ScriptedStore() { StoreServices::set(nullptr); }
};

PlacedChest* chest_with_id(GameDriver& d, const std::string& id) {
    for (PlacedChest* chest : d.find_nodes<PlacedChest>())
        if (chest->placed_id == id && !chest->is_queued_for_deletion()) return chest;
    return nullptr;
}

} // namespace

// The phone's cloud download: the archive's profile holds another chest than the local one; once it is
// downloaded the placed-object service holds the archive's records and the home island stands its chest,
// with the archive's diamonds in it, and not the local chest with its iron.
TEST(GameWiring, PhoneCloudDownloadReReadsThePlacedChests) {
    ASSERT_TRUE(OS::is_phone()) << "run with QUELMOR_OS_NAME=Android (playthrough.game_wiring_phone)";
    save_profile(holding_profile(Json::array({placed_chest("local-chest", {-60.0f, 120.0f}, IRON, 5)})));
    ScriptedStore scripted;
    const Json archive = holding_profile(Json::array({placed_chest("cloud-chest", {-90.0f, 120.0f}, DIAMOND, 7)}));
    scripted.store->queue_reply(FakeStoreServices::ReplyChannel::LOGIN, StoreReplyCode::LOGIN_SUCCESS, "");
    scripted.store->queue_reply(
        FakeStoreServices::ReplyChannel::CLOUD, StoreReplyCode::CLOUD_SAVE_GET_ARCHIVE_LIST_SUCCESS,
        Json{{"list", Json::array({Json{{"uuid", "a1"}, {"fileId", "f1"}, {"createdAt", 100}}})}}.dump());
    scripted.store->queue_reply(FakeStoreServices::ReplyChannel::CLOUD,
                                StoreReplyCode::CLOUD_SAVE_GET_ARCHIVE_DATA_SUCCESS, archive.dump());

    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(d.run_until([&] { return d.find_node<LoginScreen>() != nullptr; }, 5.0));
    d.frames(10);
    LoginScreen* login = d.find_node<LoginScreen>();
    ASSERT_TRUE(login->login_button->is_visible_in_tree()) << "the phone's login screen offers no store login";
    d.tap(login->login_button);
    ASSERT_TRUE(d.run_until([&] { return d.find_node<MainMenu>() != nullptr; }, 5.0)) << "the login led nowhere";
    d.frames(30);
    close_intro_guide(d);
    MainMenu* menu = d.find_node<MainMenu>();
    auto* placed = autoload<PlacedObjectManager>();
    ASSERT_NE(placed, nullptr);
    ASSERT_NE(placed->find_record("local-chest"), nullptr) << "the local chest was never read";

    // The download by taps: the button, the question's confirm, the store's two replies.
    ASSERT_TRUE(menu->download_button->is_visible_in_tree()) << "the phone's menu offers no download";
    d.tap(menu->download_button);
    PanelConfirmDialog* question = menu->get_cloud_dialog();
    ASSERT_TRUE(question != nullptr && question->is_visible_in_tree()) << "the download asked nothing";
    d.tap(question->confirm_button);
    ASSERT_TRUE(toast_shows(d, "云存档下载成功", 5.0)) << "the download did not succeed";
    EXPECT_EQ(placed->find_record("local-chest"), nullptr) << "the local profile's chest outlived the download";
    ASSERT_NE(placed->find_record("cloud-chest"), nullptr) << "the downloaded profile's chest was not read";

    // At home the downloaded chest stands with its diamonds; the local one is gone.
    ASSERT_TRUE(go_home(d, true));
    d.save_shot("game_wiring_downloaded_chest");
    EXPECT_EQ(chest_with_id(d, "local-chest"), nullptr) << "the local chest stands at home after the download";
    PlacedChest* chest = chest_with_id(d, "cloud-chest");
    ASSERT_NE(chest, nullptr) << "the downloaded chest does not stand at home";
    auto inventory = chest->get_inventory_data();
    ASSERT_NE(inventory, nullptr);
    ASSERT_FALSE(inventory->slot_datas.empty());
    const SlotRef& first = inventory->slot_datas[0];
    ASSERT_TRUE(first != nullptr && first->get_item_data() != nullptr) << "the downloaded chest is empty";
    EXPECT_EQ(first->get_item_data()->get_template_path(), DIAMOND);
    EXPECT_EQ(first->get_quantity(), 7);
}

// A dummy felled beside the island lord, and his clone challenge taken up before it can grow back: when the
// challenge is given up the dummy is back where it stood, alive, whole, seen, hittable and counting from
// nothing, and it stays so.
TEST(GameWiring, TheTrainingDummyComesBackWholeAfterACloneChallenge) {
    Json profile = holding_profile(Json::array());
    profile[K::RESCUED_NPCS] = Json::array({"island_lord"});
    profile[K::INVENTORY_SLOTS] = Json::array({stack(PlayerManager::STARTER_LONG_SWORD), stack(SPAWN_STAFF)});
    profile[K::SCARECROW_MAX_HP] = 1; // one blow fells it
    save_profile(profile);
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    ASSERT_TRUE(go_home(d));
    auto* lord = d.find_node<IslandLordNpc>();
    ASSERT_NE(lord, nullptr) << "no island lord on the home island";
    ASSERT_TRUE(d.walk_to(lord->get_global_position() + Vector2(0, 14), 6.0, 15.0));

    // The spawning staff calls a dummy up beside the player.
    d.tap_key(hot_bar_key(1));
    d.frames(5);
    EnemyScarecrow* dummy = call_up_a_dummy(d);
    ASSERT_NE(dummy, nullptr);
    const ObjectID dummy_id = dummy->get_instance_id();
    ASSERT_TRUE(d.run_until([&] { return dummy->active_state == Enemy::State::IDLE; }, 3.0)) << "it never grew in";
    const uint32_t layer = dummy->get_collision_layer();
    const Vector2 stood = dummy->get_global_position();

    // Felled with the sword.
    d.tap_key(hot_bar_key(0));
    d.frames(5);
    for (int i = 0; i < 10 && dummy->active_state != Enemy::State::DEAD; ++i) {
        d.walk_beside(dummy, 16.0f, 3.0);
        d.attack_at(dummy->get_global_position() + Vector2(0.0f, -12.0f), 1, 20);
    }
    ASSERT_EQ(dummy->active_state, Enemy::State::DEAD) << "the sword never felled the dummy";

    // The challenge at once, while the dummy lies felled, then given up.
    ASSERT_TRUE(d.walk_to(lord->get_global_position() + Vector2(0, 14), 6.0, 5.0));
    ASSERT_TRUE(challenge_the_first_clone(d));
    ASSERT_FALSE(dummy->is_inside_tree()) << "the challenge left the dummy on the island";
    ASSERT_TRUE(d.run_until([&] { return nearest_living_enemy(d) != nullptr; }, 3.0)) << "no clone came";
    ASSERT_TRUE(give_up_the_challenge(d));
    d.frames(2);

    ASSERT_TRUE(ObjectDB::is_valid(dummy_id)) << "the dummy did not come back";
    const auto check_whole = [&](const char* when) {
        EXPECT_TRUE(dummy->is_inside_tree()) << when;
        EXPECT_EQ(dummy->active_state, Enemy::State::IDLE) << when;
        EXPECT_EQ(dummy->health_component->get_current_health(), dummy->health_component->get_max_health()) << when;
        EXPECT_FALSE(dummy->health_bar->is_visible()) << when << ": its health bar shows";
        EXPECT_EQ(dummy->get_collision_layer(), layer) << when;
        EXPECT_TRUE(dummy->hurt_area->is_monitoring()) << when << ": it cannot be hit";
        EXPECT_EQ(dummy->visuals->get_scale(), Vector2(1.0f, 1.0f)) << when << ": it is not seen whole";
        EXPECT_EQ(dummy->get_total_damage(), 0) << when;
        EXPECT_EQ(dummy->get_measure_state(), EnemyScarecrow::MeasureState::IDLE) << when;
        EXPECT_EQ(dummy->get_global_position(), stood) << when;
    };
    check_whole("right after the challenge");
    d.save_shot("game_wiring_dummy_back");
    // Long after any regrowth or quiet-time reset the dummy had pending.
    d.seconds(8.0);
    check_whole("eight seconds later");
}

// The deep jungle's chests as its spawner rolls them in the running game: the table the loot service
// installed gives the fishing catalog's bait, grade by grade from the tier on which the catalog's band
// holds it, one to three at a time, never legendary; a late dish of the cooking catalog is legendary food.
TEST(GameWiring, DeepJungleChestsHoldTheFishingCatalogsBait) {
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    WorldChestLoot* table = WorldChestLootTables::get(WorldChestLootTables::World::DEEP_JUNGLE);
    ASSERT_NE(table, nullptr) << "the deep jungle's spawner finds no chest table";

    const std::map<std::string, int64_t> grade_from_tier = {{BaitCatalog::BAIT_普通鱼饵, 0},
                                                            {BaitCatalog::BAIT_优良鱼饵, 0},
                                                            {BaitCatalog::BAIT_珍贵鱼饵, 6},
                                                            {BaitCatalog::BAIT_史诗鱼饵, 12}};
    for (const int64_t tier : {int64_t(0), int64_t(6), int64_t(12)}) {
        std::map<std::string, int> found;
        int chests_with_bait = 0;
        constexpr int CHESTS = 300;
        for (uint64_t seed = 1; seed <= CHESTS; ++seed) {
            RandomNumberGenerator rng(seed * 7919 + uint64_t(tier));
            bool any = false;
            for (const auto& slot : table->generate_slots(tier, rng)) {
                if (slot == nullptr || slot->get_item_data() == nullptr) continue;
                const std::string path = slot->get_item_data()->get_template_path();
                EXPECT_FALSE(JungleDeepChestLoot::is_legendary_food(slot->get_item_data().get()))
                    << "tier " << tier << ": legendary food in a chest, " << path;
                if (path.find("/items/bait/") == std::string::npos) continue;
                any = true;
                ++found[path];
                EXPECT_GE(slot->get_quantity(), 1) << path;
                EXPECT_LE(slot->get_quantity(), 3) << path;
                EXPECT_NE(path, BaitCatalog::BAIT_传说鱼饵) << "tier " << tier << ": legendary bait in a chest";
            }
            chests_with_bait += any;
        }
        // A bait roll is 6 % of each of two to five rolls (the collectible band takes some at tier 12).
        EXPECT_GT(chests_with_bait, CHESTS / 20)
            << "tier " << tier << ": " << chests_with_bait << " of " << CHESTS << " chests held bait";
        for (const auto& [path, from] : grade_from_tier) {
            if (tier >= from)
                EXPECT_GT(found[path], 0) << "tier " << tier << " never gave " << path;
            else
                EXPECT_EQ(found[path], 0) << "tier " << tier << " gave " << path << " before tier " << from;
        }
    }
    // The legend feast's hot dog waits for cooking level 20: legendary food, never in a chest.
    auto hot_dog = ItemTemplates::load_item("res://resources/items/food/传说热狗", "GameWiring");
    ASSERT_NE(hot_dog, nullptr);
    EXPECT_TRUE(JungleDeepChestLoot::is_legendary_food(hot_dog.get()));
}

// A run the last session left unsettled (the game was killed mid-run): the menu settles it from its last
// checkpoint and says so through the notice queue's own message.
TEST(GameWiring, AnUnsettledRunIsGrantedAtTheMenuWithItsNotice) {
    Json profile = holding_profile(Json::array());
    profile[PlayerProgression::PROFILE_KEY_RUN_ACTIVE] = true;
    profile[PlayerProgression::PROFILE_KEY_RUN_CLEAN_EXIT] = false;
    profile[PlayerProgression::PROFILE_KEY_RUN_CHECKPOINT_PENDING_XP] = 40;
    save_profile(profile);
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    auto* progression = autoload<PlayerProgression>();
    ASSERT_NE(progression, nullptr);
    ASSERT_GT(progression->xp_required_for_level(1), 40);
    EXPECT_EQ(progression->get_level(), 1);
    EXPECT_EQ(progression->get_xp(), 40) << "the checkpoint's XP was not granted";
    const std::string notice = LocaleManager::tr_fmt("检测到上次异常退出，已补偿经验 +{0}", {"40"});
    EXPECT_TRUE(toast_shows(d, notice, 3.0)) << "no \"" << notice << "\" at the menu";
}
