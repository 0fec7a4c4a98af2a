// Every level scene opened on its own, the way `--scene` opens it (the game's start-up with the level in
// place of the boot screen, no game scene round it): after a second of frames it holds a player on the
// screen and the picture drawn offscreen shows the level round it, not a plain background. Scenes under
// the levels' folder that are no level (a room, a door, a chest, the gate) are parts placed by a level and
// are left out, as is the game scene, which hosts the levels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>

#include "engine/render/image.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/scene_registry.hpp"
#include "game_driver.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/levels/level.hpp"

namespace {

constexpr const char* LEVELS_FOLDER = "res://scenes/levels/";

bool is_level_scene(const std::string& path) {
    if (path.rfind(LEVELS_FOLDER, 0) != 0) return false;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(path);
    return dynamic_cast<Level*>(made.get()) != nullptr;
}

// The distinct colours on a grid of 16-pixel steps over the drawn frame; "" or why it could not be drawn.
std::string count_colours(GameDriver& d, size_t& colours) {
    std::string error;
    Image picture;
    if (!d.draw_frame(picture, &error)) return error;
    std::unordered_set<uint32_t> seen;
    for (int y = 0; y < picture.get_height(); y += 16)
        for (int x = 0; x < picture.get_width(); x += 16) seen.insert(picture.get_pixel_rgba8(x, y));
    colours = seen.size();
    return "";
}

} // namespace

TEST(LevelsOpenedAlone, EachDrawsItsWorldRoundAPlayerOnTheScreen) {
    int levels = 0;
    for (const std::string& path : SceneRegistry::registered_paths()) {
        if (!is_level_scene(path)) continue;
        ++levels;
        SCOPED_TRACE(path);
        GameDriver d;
        ASSERT_EQ(d.boot(path), "");
        d.frames(60);
        PlayerBody* player = d.player();
        ASSERT_NE(player, nullptr) << "opened alone, the level has no player";
        const Vector2 at = d.world_to_view(player->get_global_position());
        const Vector2 view = Viewport::main().get_size();
        EXPECT_TRUE(at.x > 0.0f && at.y > 0.0f && at.x < view.x && at.y < view.y)
            << "the player stands off the screen, at " << at.x << ", " << at.y;
        size_t colours = 0;
        ASSERT_EQ(count_colours(d, colours), "");
        EXPECT_GE(colours, 12u) << "the frame is all but empty";
    }
    // The folder holds the island, the home island, the dungeon's floors and arenas, the worlds and the sky.
    EXPECT_GE(levels, 8) << "the registry lists almost no level under " << LEVELS_FOLDER;
}
