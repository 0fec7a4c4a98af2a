// A dungeon floor makes the art of every kind of room on its plan in its first frames, before it builds
// any room round the player: a room built later in play, as the player walks (the load step's way), makes
// no picture of its own, so no frame a room first shows in rasterises or reads art back from the disk.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dungeon_test_support.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/scenes/levels/dungeon_scenes/mine_dungeon.hpp"
#include "src/scenes/levels/dungeon_scenes/zabrel_dungeon_generator.hpp"

using namespace dungeon_test;

namespace {

class RoomArtWarming : public DungeonWorld {
protected:
    void SetUp() override {
        DungeonWorld::SetUp();
        // Oversampled, as a window draws it, from an empty cache: nothing is left from another floor.
        TextureLoader::set_oversample(2);
        TextureLoader::clear_cache();
    }
    void TearDown() override {
        DungeonWorld::TearDown();
        TextureLoader::set_oversample(1);
        TextureLoader::clear_cache();
    }
};

TEST_F(RoomArtWarming, ARoomBuiltInPlayMakesNoPictureOfItsOwn) {
    struct Case {
        const char* name;
        bool mine;
        int64_t depth;
        bool game_starts_on_it; // made before the first frame (else opened in play, as a swap does)
    };
    // The floor the game starts on first: no frame has run yet.
    const Case cases[] = {{"floor 1, the game starts on it", false, 1, true},
                          {"floor 7 (its boss), opened in play", false, 7, false},
                          {"an iron mine, opened in play", true, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextureLoader::clear_cache();
        if (!c.game_starts_on_it) tree->step(1);
        ASSERT_EQ(tree->get_process_frames() == 0, c.game_starts_on_it);
        std::unique_ptr<ZabrelDungeonGenerator> made;
        if (c.mine) {
            auto mine = std::make_unique<MineDungeonGenerator>();
            mine->configure_mine({"Iron"}, "");
            made = std::move(mine);
        } else {
            made = std::make_unique<ZabrelDungeonGenerator>();
            made->configure_dungeon_floor(c.depth, false);
        }
        made->get_y_sort()->make_child<TestPlayer>();
        ZabrelDungeonGenerator* floor = tree->get_root()->add_child(std::move(made));
        tree->step(1);
        ASSERT_TRUE(floor->is_started());
        ASSERT_GT(floor->dungeon_grid.size(), 1u);
        // A floor the game starts on is warm with its load; one opened in play warms a kind of room a
        // frame, and builds no room but the start meanwhile.
        if (c.game_starts_on_it) {
            EXPECT_TRUE(floor->is_room_art_warm());
        }
        for (int frame = 0; frame < 8 && !floor->is_room_art_warm(); ++frame) {
            EXPECT_EQ(floor->live_room_count(), 1);
            tree->step(1);
        }
        ASSERT_TRUE(floor->is_room_art_warm());
        // What the floor's load left (nothing, as the level's load rasterises what it loaded).
        TextureLoader::rasterise_pending();
        // Every room, built and switched on as the load step does when the player comes near.
        for (const auto& [cell, record] : floor->dungeon_grid.rooms()) {
            if (floor->get_room(cell) != nullptr) continue;
            const uint64_t before = TextureLoader::rasterised_count();
            BaseRoom* room = floor->_ensure_room_instance(cell, true);
            ASSERT_NE(room, nullptr);
            floor->_ensure_room_setup(cell);
            floor->_switch_room_on(room);
            tree->step(2);
            TextureLoader::rasterise_pending();
            EXPECT_EQ(TextureLoader::rasterised_count() - before, 0u)
                << "a " << record.type << " room at (" << cell.x << ", " << cell.y << ") made art in play";
        }
        floor->queue_free();
        tree->step(1);
    }
}

} // namespace

// A floor made again (the same plan, depth and configuration) finds its kinds of room warm already and
// builds none of them out of the tree; once the art cache has let its pictures go, it warms them again.
TEST_F(RoomArtWarming, AFloorMadeAgainWarmsOnlyWhatTheArtCacheLetGo) {
    static int rooms_made = 0;
    const std::string counted = "res://tests/counted_dungeon_room";
    SceneRegistry::register_scene(counted, [] {
        ++rooms_made;
        return SceneRegistry::instantiate(BaseRoom::SCENE_PATH);
    });
    tree->step(1); // opened in play: a kind a frame
    // How many rooms of the floor's kinds were built out of the tree to warm them.
    const auto rooms_warmed = [&] {
        rng.set_seed(20261231);
        auto made = std::make_unique<ZabrelDungeonGenerator>();
        made->room_scene = counted;
        made->configure_dungeon_floor(4, false);
        made->get_y_sort()->make_child<TestPlayer>();
        rooms_made = 0;
        ZabrelDungeonGenerator* floor = tree->get_root()->add_child(std::move(made));
        for (int frame = 0; frame < 12 && !floor->is_room_art_warm(); ++frame) tree->step(1);
        EXPECT_TRUE(floor->is_room_art_warm());
        const int warmed = rooms_made - floor->live_room_count();
        floor->queue_free();
        tree->step(1);
        return warmed;
    };
    const int first = rooms_warmed();
    EXPECT_GT(first, 0);
    EXPECT_EQ(rooms_warmed(), 0) << "the same floor again built its kinds anew";
    TextureLoader::clear_cache();
    EXPECT_EQ(rooms_warmed(), first) << "the art cache let its pictures go, yet the floor did not warm again";
}
