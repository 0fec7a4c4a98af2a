// The manager itself: the wallet and the main menu's saved choices.
#include <gtest/gtest.h>

#include "player_test_support.hpp"

using namespace player_test;
using K = ProfileKeys;

namespace {

// These tests run without the container service, so only the profile store and the manager take
// part.
class Wallet : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        start(false);
    }
    Json profile() { return store->get_profile(); }
};

} // namespace

// Builds its own tree instead of using the fixture. The listener is connected before the first
// load, so the count of 0 shows that filling the wallet with the starting 300 coins is not
// announced as a change.
TEST(RecordsNoSave, NewGameWalletAndNoAfterLoad) {
    ScopedUserDir dir;
    SceneTree tree;
    tree.get_root()->make_child<ProfileStorageManager>();
    auto* pm = tree.get_root()->make_child<PlayerManager>();
    int signals = 0;
    pm->coins_changed.connect([&signals](int64_t) { ++signals; });
    pm->ensure_persisted_profile_loaded();
    EXPECT_EQ(pm->coins, 300);
    EXPECT_EQ(pm->get_selected_start_level(), PlayerManager::MIST_JUNGLE);
    EXPECT_EQ(signals, 0);
    pm->flush_profile_autosave_now();
    Json saved;
    ProfileSaveCodec::read_file_text(K::SAVE_PATH, &saved);
    EXPECT_EQ(saved[K::COINS], 300);
    ItemServices::reset();
}

TEST_F(Wallet, WalletLoadsSpendsAndSignals) {
    std::vector<int64_t> seen;
    manager->coins_changed.connect([&seen](int64_t c) { seen.push_back(c); });
    // A saved -20 is applied as 0 and announced once. Applying a saved 0 afterwards changes
    // nothing, so seen stays {0}.
    store->get_profile_mutable()[K::COINS] = -20;
    manager->_apply_cached_coins();
    EXPECT_EQ(manager->coins, 0);
    store->get_profile_mutable()[K::COINS] = 0;
    manager->_apply_cached_coins();
    EXPECT_EQ(seen, std::vector<int64_t>{0});
    // Spending zero or a negative amount succeeds without touching the wallet, and adding zero is
    // silent, so no second signal arrives.
    EXPECT_TRUE(manager->try_spend_coins(0));
    EXPECT_TRUE(manager->try_spend_coins(-4));
    manager->add_coins(0);
    EXPECT_EQ(seen.size(), 1u);
    // With 50 coins, a price of 51 is refused without a signal, while exactly 50 is accepted and
    // empties the wallet.
    manager->add_coins(50);
    EXPECT_FALSE(manager->try_spend_coins(51));
    EXPECT_TRUE(manager->try_spend_coins(50));
    EXPECT_EQ(manager->coins, 0);
    EXPECT_EQ(seen, (std::vector<int64_t>{0, 50, 0}));
}

TEST_F(Wallet, MenuPreferences) {
    // Index 5 lies past the three offered levels: it is still saved as 5, but the level becomes
    // MIST_JUNGLE. Index -2 is saved as 0.
    struct Case {
        int64_t index;
        int64_t saved_index;
        int64_t level;
    } cases[] = {
        {5, 5, PlayerManager::MIST_JUNGLE}, {1, 1, PlayerManager::DUNGEON}, {-2, 0, PlayerManager::MIST_JUNGLE}};
    for (const Case& c : cases) {
        manager->persist_carousel_selection(c.index, {0, 1, 2});
        EXPECT_EQ(manager->get_selected_carousel_index(), c.saved_index) << c.index;
        EXPECT_EQ(profile()[K::SELECTED_START_LEVEL], c.level) << c.index;
    }
    // The 7 is written behind the manager's back, so its choice follows only once the preferences
    // are applied again. A level too high ends at MY_ISLAND, one below the range at MIST_JUNGLE.
    store->get_profile_mutable()[K::SELECTED_START_LEVEL] = 7;
    manager->_apply_cached_menu_preferences();
    EXPECT_EQ(manager->get_selected_start_level(), PlayerManager::MY_ISLAND);
    manager->set_selected_start_level(-1);
    EXPECT_EQ(profile()[K::SELECTED_START_LEVEL], PlayerManager::MIST_JUNGLE);
    EXPECT_TRUE(manager->get_dungeon_minimap_panel_open());
}
