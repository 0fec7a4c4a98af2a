// A swap down into the dungeon rasterises the floor's pictures (its rooms' kinds, their monsters and the
// boss's sheet) off the frame: from the black screen on they are handed to the texture loader's worker and
// finished a few a frame, and the black screen fades only once all of them are made and every kind of room
// is warm. The floor that shows is the one the swap built, its art whole.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/levels/dungeon_scenes/zabrel_dungeon_generator.hpp"
#include "src/scenes/levels/main_scene/level_transition_service.hpp"
#include "tests/src/scenes/levels/main_scene/game_test_support.hpp"
#include "tests/support/packaged_art_links.hpp"

using namespace game_test;

namespace {

class DungeonSwapBackgroundArt : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        // The game's own pictures and the dungeon's tables under the fixture's resources, so the floor draws
        // its real art; nothing made by an earlier test: it is all to be made.
        ASSERT_EQ(test_support::link_packaged_art(saved_res_root, res_dir, "dungeon"), "");
        TextureLoader::clear_cache();
        TextureLoader::set_background_enabled(true); // as a window turns it on
        SceneRegistry::register_scene(Game::DUNGEON_SCENE,
                                      [] { return std::unique_ptr<Node>(std::make_unique<ZabrelDungeonGenerator>()); });
    }
    void TearDown() override {
        TextureLoader::set_background_enabled(false);
        GameWorld::TearDown();
    }
};

// Made a few a frame; and, on a machine too busy for the floor to warm its kinds while the swap waits
// (its frames held back from its first on), made at once when the wait runs out: either way the black
// screen fades only over art that is all made.
class DungeonSwapBackgroundArtFloor : public DungeonSwapBackgroundArt, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Floor, DungeonSwapBackgroundArtFloor, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("StillWarmingWhenTheWaitRunsOut")
                                               : std::string("WarmInTime");
                         });

TEST_P(DungeonSwapBackgroundArtFloor, TheFloorsPicturesAreMadeOffTheFrameBeforeTheFadeIn) {
    const bool stalled = GetParam();
    Game* g = make_game(std::make_unique<FakeLevel>(Level::Kind::OUTER_ISLAND));
    auto* hub = dynamic_cast<FakeLevel*>(g->_get_current_level());
    auto* entrance = hub->get_node("YSort")->make_child<DungeonEntrance>();
    entrance->on_body_entered(hub->player());
    tree->step(1);
    ASSERT_TRUE(g->is_level_transitioning);
    int frames_waiting = 0; // frames that ended with pictures still in the background
    int frames_held = 0;    // frames from the floor's entry to the end of the hold
    bool was_held = false, released = false;
    ZabrelDungeonGenerator* stalled_floor = nullptr;
    for (int i = 0; i < 1200 && g->is_level_transitioning; ++i) {
        tree->step(1);
        auto* floor = dynamic_cast<ZabrelDungeonGenerator*>(g->_get_current_level());
        if (stalled && floor != nullptr && stalled_floor == nullptr) {
            stalled_floor = floor;
            floor->set_process(false);
            ASSERT_FALSE(floor->is_room_art_warm()) << "the floor warmed every kind in its first frame";
        }
        if (floor != nullptr && !released) ++frames_held;
        if (TextureLoader::background_count() > 0) ++frames_waiting;
        if (TextureLoader::is_background_held()) was_held = true;
        if (was_held && !released && !TextureLoader::is_background_held()) {
            // The hold ends as the fade-in starts: everything made by then.
            released = true;
            ASSERT_NE(floor, nullptr);
            EXPECT_EQ(TextureLoader::background_count(), 0u);
            EXPECT_TRUE(floor->is_room_art_warm());
            EXPECT_EQ(g->transitions().get_step_log().back(), "fade_in");
        }
    }
    ASSERT_FALSE(g->is_level_transitioning);
    EXPECT_TRUE(was_held) << "the swap rasterised in its frames";
    EXPECT_TRUE(released);
    if (stalled) {
        ASSERT_NE(stalled_floor, nullptr) << "no floor entered the tree";
        EXPECT_GE(frames_held, LevelTransitionService::MAX_ART_FRAMES);
        stalled_floor->set_process(true);
    } else {
        EXPECT_GE(frames_waiting, 2) << "the floor's pictures were made inside the swap's frames";
    }
    // The floor's rooms round the player are built from art already made: nothing is left to rasterise.
    for (int i = 0; i < 30; ++i) tree->step(1);
    auto* floor = dynamic_cast<ZabrelDungeonGenerator*>(g->_get_current_level());
    ASSERT_NE(floor, nullptr);
    EXPECT_GE(floor->live_room_count(), 2);
    EXPECT_EQ(TextureLoader::rasterise_pending(), 0);
    EXPECT_EQ(TextureLoader::background_count(), 0u);
}

} // namespace
