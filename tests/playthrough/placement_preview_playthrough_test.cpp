// The placement preview as the player sees it, in a drawn frame: a defence tower chosen on the hot bar in
// the sky realm shows its whole art tinted green where it may stand, and red right beside a tower already there.
// The frame is drawn offscreen and the tinted pixels round the preview are counted against the same view
// without the preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/render/image.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/viewport.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_level.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/main_scene/game_placement.hpp"

using namespace island_script;

namespace {

constexpr const char* TOWER = "res://resources/items/placeables/light_defense_tower";

// Draws the frame the window would show and counts, in the window's pixels round `world` (a box of
// `half` world pixels each way), the pixels that `tinted` picks.
struct Frame {
    std::unique_ptr<RenderDevice> device;
    CanvasRenderer renderer;
    DrawList list;
    double time = 0.0;

    Frame() {
        Viewport& vp = Viewport::main();
        device = RenderDevice::create_offscreen(vp.get_window_size());
        if (device) vp.set_window_size(device->get_output_size());
    }
    int count(GameDriver& d, Vector2 world, float half, const std::function<bool(Color)>& tinted) {
        renderer.build(d.root(), list);
        time += 1.0;
        renderer.render(list, *device, time);
        if (const char* dir = std::getenv("QUELMOR_SHOT_DIR"))
            device->save_png(std::string(dir) + "/preview_" + std::to_string(int(time)) + ".png");
        Image image;
        if (!device->read_pixels(image)) return -1;
        const Viewport& vp = Viewport::main();
        const Vector2 a = vp.view_to_window(d.world_to_view(world - Vector2(half, half)));
        const Vector2 b = vp.view_to_window(d.world_to_view(world + Vector2(half, half)));
        int n = 0;
        for (int y = std::max(0, int(a.y)); y < std::min(image.get_height(), int(b.y)); ++y)
            for (int x = std::max(0, int(a.x)); x < std::min(image.get_width(), int(b.x)); ++x)
                if (tinted(image.get_pixel(x, y))) ++n;
        return n;
    }
};

// The tints over the sky realm's pale blue ground: green or red stands out from both other channels.
bool greenish(Color c) { return c.g > c.r + 0.1f && c.g > c.b + 0.02f; }
bool reddish(Color c) { return c.r > c.g + 0.1f && c.r > c.b + 0.02f; }

// Where the preview's art is drawn now: the tower stands on its position and rises above it.
Vector2 preview_at(GameDriver& d) {
    Game* game = d.find_node<Game>();
    return game != nullptr ? game->placement().get_position() + Vector2(0.0f, -12.0f) : Vector2();
}

} // namespace

TEST(PlacementPreviewPlaythrough, TheTowerPreviewShowsGreenWhereItMayStandAndRedWhereItMayNot) {
    write_holding_profile(Json::array({stack(PlayerManager::STARTER_LONG_SWORD), stack(TOWER, 2)}));
    Frame frame;
    ASSERT_NE(frame.device, nullptr) << "no offscreen renderer";
    GameDriver d;
    ASSERT_EQ(d.boot("res://scenes/dev/heaven_defence"), "");
    ASSERT_TRUE(d.run_until([&] { return d.player() != nullptr && d.find_node<HeavenLevel>() != nullptr; }, 20.0))
        << "the dev page did not open the sky realm";
    d.seconds(2.0);
    Game* game = d.find_node<Game>();
    ASSERT_NE(game, nullptr);
    TextureLoader::set_oversample(int(std::ceil(Viewport::main().get_stretch_scale() - 0.01f)));

    // The tower from the hot bar's second cell, aimed just below the player on the cloud.
    d.tap_key(Key::KEY_2);
    ASSERT_TRUE(d.run_until([&] { return game->is_placement_mode_active(); }, 1.0)) << "the tower started no placement";
    const Vector2 spot = d.player_position() + Vector2(0.0f, 28.0f);
    d.move_mouse(d.world_to_view(spot));
    d.seconds(0.5);
    ASSERT_TRUE(game->placement().is_valid()) << "the spot below the player is no place for the tower";
    const Vector2 shown = preview_at(d);
    const int green = frame.count(d, shown, 16.0f, greenish);
    d.tap_key(Key::ESCAPE);
    d.frames(5);
    ASSERT_FALSE(game->is_placement_mode_active());
    const int green_without = frame.count(d, shown, 16.0f, greenish);
    EXPECT_GT(green, green_without + 40) << "the valid preview is not drawn green (" << green << " green pixels, "
                                         << green_without << " without the preview)";

    // One tower placed there; the second one's preview over it is red.
    d.tap_key(Key::KEY_2);
    ASSERT_TRUE(d.run_until([&] { return game->is_placement_mode_active(); }, 1.0));
    d.move_mouse(d.world_to_view(spot));
    d.seconds(0.5);
    const int64_t towers_held = count_in_backpack(TOWER);
    d.click(d.world_to_view(spot));
    d.frames(10);
    ASSERT_EQ(count_in_backpack(TOWER), towers_held - 1) << "the tower was not placed";
    if (!game->is_placement_mode_active()) {
        d.tap_key(Key::KEY_2);
        ASSERT_TRUE(d.run_until([&] { return game->is_placement_mode_active(); }, 1.0));
    }
    // Beside the placed tower, closer than towers may stand to each other, where the preview is not hidden
    // behind it.
    d.key_down(Key::D);
    d.frames(8);
    d.key_up(Key::D);
    d.frames(4);
    const Vector2 beside = d.player_position() + Vector2(0.0f, 28.0f);
    d.move_mouse(d.world_to_view(beside));
    d.seconds(0.5);
    ASSERT_FALSE(game->placement().is_valid()) << "a tower may stand right beside another";
    const Vector2 over = preview_at(d);
    const int red = frame.count(d, over, 16.0f, reddish);
    d.tap_key(Key::ESCAPE);
    d.frames(5);
    const int red_without = frame.count(d, over, 16.0f, reddish);
    EXPECT_GT(red, red_without + 40) << "the refused preview is not drawn red (" << red << " red pixels, "
                                     << red_without << " without the preview)";
}
