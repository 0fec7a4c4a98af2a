// Scene changes through the player manager with the real profile store in the temporary user folder: a
// complete save first, the change only when it reached the disk.
#include <gtest/gtest.h>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "player_test_support.hpp"
#include "src/resources/services/game_notification_hub.hpp"

using namespace player_test;
using K = ProfileKeys;

namespace {

constexpr const char* GAME_SCENE = "res://scenes/test/player_manager_game";
constexpr const char* MENU_SCENE = "res://scenes/test/player_manager_menu";

// A level host in the way the game scene offers its inventories and its live player.
class GameHost : public Node, public PersistentInventoryHost {
    QM_CLASS(GameHost, Node)
public:
    FakeBody* body = nullptr;
    GameHost() {
        set_name("GameHost");
        body = make_child<FakeBody>();
    }
    std::shared_ptr<InventoryData> get_persistent_warehouse_inventory() override {
        auto* containers = autoload<InventoryContainerManager>();
        return containers ? containers->get_warehouse() : nullptr;
    }
    std::shared_ptr<InventoryData> get_persistent_planting_box_inventory() override {
        auto* containers = autoload<InventoryContainerManager>();
        return containers ? containers->get_planting_box() : nullptr;
    }
    PlayerInventoryHolder* get_host_player() const override { return body; }
    void sync_player_manager_save_bindings() override {
        if (auto* containers = autoload<InventoryContainerManager>()) containers->sync_bindings_for_save(body);
    }
};

const bool registered = [] {
    SceneRegistry::register_scene(GAME_SCENE, [] { return std::unique_ptr<Node>(std::make_unique<GameHost>()); });
    SceneRegistry::register_scene(MENU_SCENE, [] {
        auto node = std::make_unique<Node>();
        node->set_name("Menu");
        return node;
    });
    return true;
}();

class SceneChange : public PlayerWorld {
protected:
    std::vector<std::string> toasts;
    std::vector<std::string> store_toasts;

    void start_game() {
        start();
        manager->set_toast_handler([this](const std::string& text, double) { toasts.push_back(text); });
        store->set_toast_handler([this](const std::string& text) { store_toasts.push_back(text); });
        containers->begin_session(InventoryContainerManager::SessionContext::IN_GAME);
        ASSERT_TRUE(tree->change_scene_to_file(GAME_SCENE));
        tree->step(1);
        ASSERT_NE(host(), nullptr);
        // What the game scene does once it stands: bind the body, hand it the global inventories, sync.
        containers->bind_player_from_node(host()->body);
        manager->sync_session_after_scene_enter();
    }

    GameHost* host() const { return dynamic_cast<GameHost*>(tree->get_current_scene()); }
};

} // namespace

TEST_F(SceneChange, SavesCoinsAndInventoriesCompletelyThenChanges) {
    write_save({{K::VERSION, 1},
                {K::COINS, 1234},
                {K::INVENTORY_SLOTS, Json::array({entry(WOOD, 5), entry(STONE, 2)})},
                {K::WAREHOUSE_SLOTS, Json::array({entry(GEM)})},
                {K::STARTER_SWORD_GRANTED, true}});
    start_game();
    ASSERT_TRUE(containers->is_profile_hydrated());
    EXPECT_EQ(manager->coins, 1234);
    auto backpack = containers->get_backpack();
    ASSERT_EQ(count_items(backpack), 2);
    EXPECT_EQ(backpack, host()->body->get_inventory_data());

    // Play: earn coins, some still flying when the scene changes; move the stones to the warehouse.
    manager->add_coins(60);
    manager->play_coin_collect_fx({10, 10}, 6);
    auto warehouse = containers->get_warehouse();
    warehouse->slot_datas[1] = backpack->slot_datas[1];
    backpack->slot_datas[1] = nullptr;
    backpack->emit_inventory_updated();

    manager->change_scene_to_file(MENU_SCENE);
    EXPECT_EQ(manager->get_player(), nullptr);
    tree->step(1);
    ASSERT_NE(tree->get_current_scene(), nullptr);
    EXPECT_EQ(tree->get_current_scene()->get_name(), "Menu");
    EXPECT_TRUE(toasts.empty());

    const Json saved = read_save();
    EXPECT_EQ(saved[K::COINS], 1300);
    EXPECT_EQ(paths(saved[K::INVENTORY_SLOTS]), std::vector<std::string>{WOOD});
    EXPECT_EQ(paths(saved[K::WAREHOUSE_SLOTS]), (std::vector<std::string>{GEM, STONE}));
    EXPECT_EQ(saved[K::EQUIP_SLOTS].size(), 6u);
    EXPECT_EQ(manager->coins, 1300);

    // A complete save writes even when nothing changed since the last write.
    ASSERT_TRUE(FileAccess::remove(K::SAVE_PATH));
    EXPECT_TRUE(manager->save_complete_profile_before_scene_change());
    EXPECT_EQ(read_save()[K::COINS], 1300);
}

TEST_F(SceneChange, FailedSaveCancelsTheChangeWithItsMessage) {
    start_game();
    manager->add_coins(5);
    // The save file cannot be replaced: a folder stands where it belongs.
    std::filesystem::remove(user->real("player_inventory_save.json"));
    std::filesystem::create_directories(user->real("player_inventory_save.json"));

    LogCapture log;
    Node* before = tree->get_current_scene();
    manager->change_scene_to_file(MENU_SCENE);
    tree->step(2);
    EXPECT_EQ(tree->get_current_scene(), before);
    EXPECT_EQ(manager->get_player(), host()->body);
    EXPECT_EQ(toasts, std::vector<std::string>{PlayerManager::MSG_SCENE_CHANGE_CANCELLED});
    EXPECT_EQ(store_toasts, std::vector<std::string>{ProfileStorageManager::MSG_WRITE_FAILED});
    EXPECT_TRUE(log.contains(std::string("PlayerManager: complete save failed before scene change to ") + MENU_SCENE));

    toasts.clear();
    manager->reload_current_scene_with_complete_save();
    tree->step(1);
    EXPECT_EQ(tree->get_current_scene(), before);
    EXPECT_EQ(toasts, std::vector<std::string>{PlayerManager::MSG_SCENE_RELOAD_CANCELLED});
    EXPECT_TRUE(log.contains("PlayerManager: complete save failed before scene reload"));
}

// A damaged save whose backup has not been restored yet: the store writes nothing, so the scene change
// must not go ahead as if progress were kept.
TEST_F(SceneChange, PendingBackupRestoreOfferCancelsTheChange) {
    ASSERT_TRUE(FileAccess::write_text(K::SAVE_PATH, "{ not json"));
    ASSERT_TRUE(FileAccess::write_text(K::BACKUP_SAVE_PATH, "{\"coins\": 77, \"version\": 1}"));
    start_game();
    ASSERT_TRUE(store->is_corruption_fallback());
    Node* before = tree->get_current_scene();
    manager->change_scene_to_file(MENU_SCENE);
    tree->step(1);
    EXPECT_EQ(tree->get_current_scene(), before);
    EXPECT_EQ(toasts, std::vector<std::string>{PlayerManager::MSG_SCENE_CHANGE_CANCELLED});
    std::string text;
    ASSERT_TRUE(FileAccess::read_text(K::SAVE_PATH, text));
    EXPECT_EQ(text, "{ not json");
}

TEST_F(SceneChange, EmptyPathDoesNothingAndSavesNothing) {
    start_game();
    FileAccess::remove(K::SAVE_PATH);
    manager->change_scene_to_file("");
    tree->step(1);
    EXPECT_FALSE(FileAccess::exists(K::SAVE_PATH));
    EXPECT_NE(host(), nullptr);
}

// A new game: the first scene hydrates at once and the backpack holds the starter sword.
TEST_F(SceneChange, NewGameHydratesWithTheStarterSword) {
    start_game();
    EXPECT_TRUE(containers->is_profile_hydrated());
    auto backpack = containers->get_backpack();
    ASSERT_EQ(backpack->get_slot_count(), 32);
    ASSERT_TRUE(backpack->slot_datas[0] && backpack->slot_datas[0]->has_item());
    EXPECT_EQ(backpack->slot_datas[0]->get_item_data()->get_template_path(), SWORD);
    EXPECT_EQ(manager->coins, PlayerManager::STARTING_COINS);
    ASSERT_TRUE(manager->save_complete_profile_before_scene_change());
    EXPECT_EQ(read_save()[K::STARTER_SWORD_GRANTED], true);
    EXPECT_EQ(read_save()[K::COINS], PlayerManager::STARTING_COINS);
}

// During a home-island clone challenge entering a scene leaves the inventories alone.
TEST_F(SceneChange, IslandChallengeSessionSuspendsTheEnterSync) {
    write_save({{K::VERSION, 1}, {K::INVENTORY_SLOTS, Json::array({entry(WOOD)})}, {K::STARTER_SWORD_GRANTED, true}});
    start();
    manager->begin_my_island_challenge_session();
    containers->begin_session(InventoryContainerManager::SessionContext::IN_GAME);
    manager->sync_session_after_scene_enter();
    EXPECT_FALSE(containers->is_profile_hydrated());
    EXPECT_EQ(count_items(containers->get_backpack()), 0);
    EXPECT_FALSE(manager->reload_session_after_cloud_import());
    manager->end_my_island_challenge_session();
    manager->sync_session_after_scene_enter();
    EXPECT_TRUE(containers->is_profile_hydrated());
    EXPECT_EQ(count_items(containers->get_backpack()), 1);
}

// Without a handler of its own the warning goes to the toast hub, as a WARNING shown for 3.5 s.
TEST_F(SceneChange, CancelWarningReachesTheToastHub) {
    start();
    auto* hub = tree->get_root()->make_child<GameNotificationHub>();
    manager->add_coins(1);
    std::filesystem::create_directories(user->real("player_inventory_save.json"));
    LogCapture log;
    manager->change_scene_to_file(MENU_SCENE);
    bool found = false;
    for (const auto& pending : hub->get_pending()) {
        if (pending.text == PlayerManager::MSG_SCENE_CHANGE_CANCELLED && pending.kind == GameNotificationHub::WARNING &&
            pending.duration == 3.5) {
            found = true;
        }
    }
    EXPECT_TRUE(found);
}
