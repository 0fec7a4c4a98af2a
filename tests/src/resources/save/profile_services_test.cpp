/*
 * Checks that registering the profile services twice adds each of them once, in a fixed order, and
 * that a full save and reload works only after that.
 */
#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"
#include "profile_test_support.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/locale_manager.hpp"

namespace {

TEST(ProfileServicesTest, StartUpAddsTheServicesOnceAndTheRoundTripSavesAndReloads) {
    ScopedUserDir dir;
    SceneTree tree;
    Node* root = tree.get_root();
    // Without services the round trip returns a non-empty reason; an empty string means success.
    EXPECT_NE(run_profile_round_trip(root), "");
    register_profile_services(root);
    register_profile_services(root);
    ASSERT_EQ(root->get_child_count(), 3);
    EXPECT_NE(dynamic_cast<LocaleManager*>(root->get_child(0)), nullptr);
    EXPECT_NE(dynamic_cast<GameEvents*>(root->get_child(1)), nullptr);
    auto* store = dynamic_cast<ProfileStorageManager*>(root->get_child(2));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->get_name(), "ProfileStorageManager");

    EXPECT_EQ(run_profile_round_trip(root), "");
    EXPECT_TRUE(FileAccess::exists(ProfileKeys::SAVE_PATH));
    EXPECT_EQ(run_profile_round_trip(root), "");
    // Two successful round trips, one counted write each. The failed first call left no trace in
    // the count.
    EXPECT_EQ(JsonUtil::get_int(store->get_profile(), ProfileKeys::SAVE_WRITE_COUNT, 0), 2);
}

} // namespace
