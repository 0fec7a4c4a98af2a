// Each service that owns part of the profile reads it once at the game's start: the menu's inventory
// hydration reloads only the services that have not read the profile as it stands, so a large profile
// (thousands of pets and queued fish) is not read twice before the first frame. A profile read anew from
// the disk is read again by every service, once.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/main/launch_options.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/game_boot.hpp"
#include "src/resources/butchery/butchery_queue_manager.hpp"
#include "src/resources/pets/pet_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

namespace {

using K = ProfileKeys;

Json profile_with(int pets, int fish) {
    Json pet_list = Json::array();
    for (int i = 0; i < pets; ++i)
        pet_list.push_back(Json{{"instance_id", "pet" + std::to_string(i)}, {"species_id", "bloodfiend_combat"}});
    Json queue = Json::array();
    for (int i = 0; i < fish; ++i)
        queue.push_back(Json{{"item_path", "res://resources/items/fish/三文鱼"},
                             {"quantity", 1},
                             {"fish_weight_kg", 1.0 + i * 0.1},
                             {"fish_length_cm", 30.0 + i},
                             {"slot_idx", i % 8}});
    return Json{
        {K::VERSION, K::SAVE_VERSION},
        {K::COINS, 4321},
        {K::SAVE_WRITE_COUNT, 7},
        {"player_level", 12},
        {"quest_states", Json{{"wood", "active"}}},
        {"skill_tree_ranks", Json::object()},
        {PetManager::PROFILE_KEY, Json{{"eggs", Json::array()}, {"pets", pet_list}, {"active_pet_ids", {"pet0"}}}},
        {ButcheryQueueManager::PROFILE_KEY_FISH_QUEUE, queue}};
}

class ProviderReloadOnce : public ::testing::Test {
protected:
    std::unique_ptr<ScopedUserDir> user;
    std::unique_ptr<SceneTree> tree;

    void SetUp() override { user = std::make_unique<ScopedUserDir>(); }
    void TearDown() override {
        if (tree) game_shutdown(*tree);
        tree.reset();
        user.reset();
    }
    static void write_save(const Json& profile) {
        ASSERT_TRUE(ProfileSaveCodec::write_file_text(K::SAVE_PATH, ProfileSaveCodec::stringify_profile(profile)));
    }
    // The game's own start on the folder into the main menu, and its first frames.
    void start_on_menu() {
        tree = std::make_unique<SceneTree>();
        LaunchOptions options;
        options.headless = true;
        options.scene = MainMenu::SCENE_PATH;
        ASSERT_EQ(game_boot(*tree, options), "");
        tree->step(3);
    }
    // Every provider has read the profile as it stands, none of them twice.
    static void expect_each_provider_read_once(const char* when) {
        auto* store = autoload<ProfileStorageManager>();
        ASSERT_NE(store, nullptr);
        for (const std::string& id : ProfileStorageManager::reload_order()) {
            ASSERT_TRUE(store->has_provider(id)) << id;
            EXPECT_TRUE(store->provider_has_read_current(id)) << when << ": " << id;
            EXPECT_EQ(store->provider_second_reads(id), 0) << when << ": " << id << " read the same profile again";
        }
    }
    static size_t queued_fish() {
        auto* butcher = autoload<ButcheryQueueManager>();
        if (butcher == nullptr) return 0;
        // The butcher takes the first queued fish as its job in the first frame.
        return butcher->get_fish_queue().size() + (butcher->get_active_job().active ? 1 : 0);
    }
};

TEST_F(ProviderReloadOnce, EachProviderReadsTheProfileOnceAtStart) {
    write_save(profile_with(40, 30));
    start_on_menu();
    expect_each_provider_read_once("at start");
    auto* pets = autoload<PetManager>();
    ASSERT_NE(pets, nullptr);
    EXPECT_EQ(pets->get_pet_count(), 40);
    EXPECT_EQ(queued_fish(), 30u);
}

TEST_F(ProviderReloadOnce, AProfileReadAgainFromDiskIsReadByEveryProviderOnce) {
    write_save(profile_with(40, 30));
    start_on_menu();
    auto* manager = autoload<PlayerManager>();
    auto* store = autoload<ProfileStorageManager>();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(store, nullptr);
    store->wait_for_pending_writes();
    // Another profile on the disk (as a restore or another copy leaves it), read again.
    write_save(profile_with(5, 3));
    ASSERT_TRUE(manager->reload_persisted_profile());
    expect_each_provider_read_once("after the reload");
    EXPECT_EQ(autoload<PetManager>()->get_pet_count(), 5);
    EXPECT_EQ(queued_fish(), 3u);
}

} // namespace
