// A swap up into the sky realm in a window lays the sky's grid out off the frame: the frame the realm
// enters the tree makes no composite, the black screen stands until the composite shows, and it shows
// the very pixels the sky makes at once where no window shows frames.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "engine/render/parallax_background.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_level.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_parallax_bg.hpp"
#include "src/scenes/levels/main_scene/level_transition_service.hpp"
#include "tests/src/scenes/levels/main_scene/game_test_support.hpp"
#include "tests/support/packaged_art_links.hpp"

using namespace game_test;

namespace {

Ref<Texture2D> composite_of(const Node* sky) {
    auto* layer = sky != nullptr ? sky->find_child_of_type<ParallaxLayer>(false) : nullptr;
    if (layer == nullptr) return nullptr;
    auto* sprite = dynamic_cast<Sprite2D*>(layer->find_child("BgComposite", false));
    return sprite != nullptr ? sprite->get_texture() : nullptr;
}

bool same_pixels(const Image& a, const Image& b) {
    return a.get_size() == b.get_size() && !a.is_empty() &&
           std::memcmp(a.data(), b.data(), size_t(a.get_width()) * size_t(a.get_height()) * 4) == 0;
}

class HeavenSwapSky : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        // The game's pictures and the realm's map under the fixture's resources.
        ASSERT_EQ(test_support::link_packaged_art(saved_res_root, res_dir, "world"), "");
        TextureLoader::clear_cache();
    }
    void TearDown() override {
        TextureLoader::set_background_enabled(false);
        GameWorld::TearDown();
    }

    // The sky's composite as a sky makes it in its own frame (no window: nothing held).
    static Image composite_made_at_once() {
        SceneTree sky_tree;
        auto* sky = sky_tree.get_root()->add_child(std::make_unique<HeavenParallaxBg>());
        Ref<Texture2D> made = composite_of(sky);
        return made ? made->get_pixels() : Image();
    }
};

// What a ride up showed, frame by frame.
struct RideUp {
    HeavenLevel* realm = nullptr;
    bool composed_as_it_entered = false, waited = false, released = false, composed_at_release = false;
    int frames_held = 0; // frames from the realm's entry to the end of the hold
};

// Rides up from the home island; `stalled` holds the sky's own frames back from the realm's first frame
// on, as a worker still at it when the swap's wait runs out would.
RideUp ride_up(Game* g, SceneTree* tree, bool stalled) {
    RideUp ride;
    g->go_to_heaven(true);
    EXPECT_TRUE(g->is_level_transitioning);
    for (int i = 0; i < 1200 && g->is_level_transitioning; ++i) {
        const bool held = TextureLoader::is_background_held();
        tree->step(1);
        auto* level = dynamic_cast<HeavenLevel*>(g->_get_current_level());
        if (level != nullptr && ride.realm == nullptr) {
            // The frame the realm entered the tree.
            ride.realm = level;
            auto* sky = level->find_child_of_type<HeavenParallaxBg>(false);
            ride.composed_as_it_entered = composite_of(sky) != nullptr;
            if (stalled && sky != nullptr) sky->set_process(false);
        }
        if (ride.realm == nullptr) continue;
        if (held && !TextureLoader::is_background_held()) {
            // The hold ends as the fade-in starts.
            ride.released = true;
            ride.composed_at_release = ride.realm->is_level_art_ready();
        }
        if (!ride.released) ++ride.frames_held;
        if (!ride.realm->is_level_art_ready()) {
            ride.waited = true;
            if (!stalled) std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the worker's turn
        }
    }
    EXPECT_FALSE(g->is_level_transitioning);
    return ride;
}

// Laid out as the frames go by; and, on a machine too busy for the worker to finish while the swap waits,
// made at once when the wait runs out: either way the black screen never goes before the sky shows.
class HeavenSwapSkyWorker : public HeavenSwapSky, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Worker, HeavenSwapSkyWorker, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("StillAtItWhenTheWaitRunsOut") : std::string("DoneInTime");
                         });

TEST_P(HeavenSwapSkyWorker, TheSkysGridIsLaidOutBehindTheBlackScreenWithTheSamePixels) {
    const bool stalled = GetParam();
    const Image expected = composite_made_at_once();
    ASSERT_FALSE(expected.is_empty());

    TextureLoader::set_background_enabled(true); // as a window turns it on
    Game* g = make_game(std::make_unique<FakeLevel>(Level::Kind::OWN_ISLAND));
    const RideUp ride = ride_up(g, tree.get(), stalled);
    ASSERT_NE(ride.realm, nullptr);
    EXPECT_FALSE(ride.composed_as_it_entered) << "the sky's grid was laid out in the frame the realm entered the tree";
    EXPECT_TRUE(ride.waited);
    EXPECT_TRUE(ride.released);
    EXPECT_TRUE(ride.composed_at_release) << "the black screen went before the sky showed";
    if (stalled) {
        EXPECT_GE(ride.frames_held, LevelTransitionService::MAX_ART_FRAMES);
    }
    auto* sky = ride.realm->find_child_of_type<HeavenParallaxBg>(false);
    ASSERT_NE(sky, nullptr);
    EXPECT_TRUE(sky->is_composed());
    Ref<Texture2D> shown = composite_of(sky);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(same_pixels(shown->get_pixels(), expected)) << "the sky made on the worker is another picture";
}

} // namespace
