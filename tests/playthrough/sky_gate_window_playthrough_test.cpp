// The sky realm reached through the stele the way a window shows it: the texture loader's background is on
// (as a window turns it on), and the frames behind a black screen take a window's sixtieth of a second, so
// the realm's pictures and its sky's 20 MB grid are made on worker threads while the black screen stands.
// The player has broken the gate on an earlier visit (the flag saved) and comes back from the home island:
// walks up to the placed stele by the movement keys, opens it with E and clicks 天界. Frame by frame the
// player sees: the black screen stands as long as the sky's composite is not shown; the frame the realm
// enters makes no composite (its grid is laid out on a worker); the composite shows once the worker is done
// and the realm's other pictures are finished, within the swap's art limit; the black screen fades only from
// a frame that shows it. Then the player stands in heaven proper, the gate gone, and walks with a held key.
// The same once more on a visit back, when the realm's pictures are made already and the sky (let go with
// the last realm) is the one thing left to make.
//
// The profile is what the gate's own playthrough has its second run find, less what its first run bought and
// did in heaven: the dungeon down to floor 80, the lord's family rescued, the two-star blade and the hell
// cat's set, potions, the stele (set down here from the hot bar, as that playthrough does), and the gate
// broken.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>

#include "engine/render/parallax_background.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/ui/panel.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_level.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_parallax_bg.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/main_scene/level_transition_service.hpp"
#include "worlds_script.hpp"

using namespace island_script;

namespace {

void write_profile() {
    Json profile = sky_gate_player_profile();
    profile[ProfileKeys::HEAVEN_GATE_OPENED] = true;
    save_profile(profile);
}

// The loader's background on for the test, as a window has it, and off again however the test ends.
struct WindowArt {
    WindowArt() { TextureLoader::set_background_enabled(true); }
    ~WindowArt() { TextureLoader::set_background_enabled(false); }
};

// The sky's composite as the screen shows it (null while none shows).
Sprite2D* shown_composite(HeavenLevel* realm) {
    auto* sky = realm != nullptr ? realm->find_child_of_type<HeavenParallaxBg>(false) : nullptr;
    auto* layer = sky != nullptr ? sky->find_child_of_type<ParallaxLayer>(false) : nullptr;
    auto* sprite = layer != nullptr ? dynamic_cast<Sprite2D*>(layer->find_child("BgComposite", false)) : nullptr;
    return sprite != nullptr && sprite->get_texture() && sprite->is_visible_in_tree() ? sprite : nullptr;
}

// What the player saw of the arrival, a frame at a time (the frames counted from the first one looked at).
struct ArrivalWatch {
    int frame = 0;
    int entered = -1;      // the first frame with the realm in the tree
    int shown = -1;        // the first frame showing the sky's composite
    int fade_started = -1; // the first frame after the realm came whose screen is not wholly black
    bool composite_on_entry = true;
    bool composed_on_entry = true;
    int not_black_without_sky = -1; // the first frame the screen was not black while no sky showed
    int64_t pictures_left_when_shown = -1;
    Vector2 composite_size;

    void look(GameDriver& d, Game* game) {
        auto* realm = d.find_node<HeavenLevel>();
        ColorRect* fade = game->get_fade_rect();
        const bool black = fade != nullptr && fade->is_visible_in_tree() && fade->get_color().a >= 0.999f;
        Sprite2D* composite = shown_composite(realm);
        if (realm != nullptr && entered < 0) {
            entered = frame;
            composite_on_entry = composite != nullptr;
            auto* sky = realm->find_child_of_type<HeavenParallaxBg>(false);
            composed_on_entry = sky == nullptr || sky->is_composed();
        }
        if (composite != nullptr && shown < 0) {
            shown = frame;
            pictures_left_when_shown = int64_t(TextureLoader::background_count());
            composite_size = composite->get_texture()->get_size();
        }
        if (entered >= 0 && !black && fade_started < 0) fade_started = frame;
        if (entered >= 0 && composite == nullptr && !black && not_black_without_sky < 0) not_black_without_sky = frame;
        ++frame;
    }
};

// Walks to the placed stele, opens it with E and clicks 天界, watching every frame until the player stands in
// the sky realm with its world ready and the swap over (and a second on); answers the realm.
HeavenLevel* ride_to_the_sky(GameDriver& d, ArrivalWatch* watch) {
    Game* game = d.find_node<Game>();
    if (game == nullptr) {
        ADD_FAILURE() << "no game scene";
        return nullptr;
    }
    const bool arrived = worlds_script::ride_stele(d, "heaven", [&] {
        watch->look(d, game);
        auto* realm = d.find_node<HeavenLevel>();
        return realm != nullptr && realm->is_world_ready();
    });
    return arrived ? d.find_node<HeavenLevel>() : nullptr;
}

} // namespace

TEST(SkyGateWindowPlaythrough, TheSkyShowsBehindTheBlackScreenBeforeItFadesAndThePlayerWalksInHeaven) {
    write_profile();
    WindowArt window_art;
    GameDriver d;
    d.pace_held_frames(true);
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    auto* pm = autoload<PlayerManager>();
    ASSERT_NE(pm, nullptr);
    ASSERT_TRUE(pm->is_heaven_gate_opened());
    ASSERT_TRUE(go_home(d));
    ASSERT_TRUE(d.walk_to({60.0f, 90.0f}, 6.0, 10.0));
    ASSERT_TRUE(place_from_hot_bar(d, Key::KEY_4, STELE, {{0, 40}, {40, 40}, {-40, 40}}))
        << "the stele could not be placed";

    for (const char* visit : {"the first visit", "a visit back"}) {
        SCOPED_TRACE(visit);
        ArrivalWatch watch;
        HeavenLevel* realm = ride_to_the_sky(d, &watch);
        ASSERT_NE(realm, nullptr);
        ASSERT_GE(watch.entered, 0);
        std::cout << "[ sky realm ] " << visit << ": the realm came at frame " << watch.entered << ", its sky showed "
                  << watch.shown - watch.entered << " frames later, the black screen faded from frame "
                  << watch.fade_started << "\n";
        // Behind the black screen: the frame the realm came made no composite, a worker lays the grid out.
        EXPECT_FALSE(watch.composite_on_entry) << "the sky's grid was laid out in the frame the realm entered";
        EXPECT_FALSE(watch.composed_on_entry) << "the sky was made in the frame the realm entered";
        ASSERT_GE(watch.shown, 0) << "the sky never showed";
        EXPECT_LE(watch.shown - watch.entered, LevelTransitionService::MAX_ART_FRAMES)
            << "the sky showed only past the swap's art limit";
        EXPECT_EQ(watch.pictures_left_when_shown, 0) << "the sky showed while the realm's pictures were being made";
        auto* sky = realm->find_child_of_type<HeavenParallaxBg>(false);
        ASSERT_NE(sky, nullptr);
        EXPECT_EQ(watch.composite_size, Vector2(float(sky->grid_tiles_x * HeavenParallaxBg::TILE_SIZE),
                                                float(sky->grid_tiles_y * HeavenParallaxBg::TILE_SIZE)))
            << "the sky shows another picture than its whole grid";
        // The black screen stands until the sky shows, and fades from a frame that shows it.
        EXPECT_EQ(watch.not_black_without_sky, -1)
            << "the black screen went at frame " << watch.not_black_without_sky << " before the sky showed at frame "
            << watch.shown << " (the realm came at frame " << watch.entered << ")";
        ASSERT_GE(watch.fade_started, 0) << "the black screen never faded";
        EXPECT_GE(watch.fade_started, watch.shown) << "the fade-in started before the sky showed";
        Game* game = d.find_node<Game>();
        ASSERT_NE(game, nullptr);
        EXPECT_FALSE(game->is_level_transitioning);
        EXPECT_FALSE(game->get_fade_rect()->is_visible_in_tree()) << "the black screen is still up";

        // In heaven proper with the gate gone, walking.
        EXPECT_EQ(realm->get_gate(), nullptr) << "the broken gate stands again";
        Node2D* heaven_spawn = realm->get_marker("HeavenSpawn");
        ASSERT_NE(heaven_spawn, nullptr);
        EXPECT_LT(d.player_position().distance_to(heaven_spawn->get_global_position()), 32.0f)
            << "the player did not arrive in heaven proper";
        const Vector2 before = d.player_position();
        d.key_down(Key::S);
        d.seconds(1.0);
        d.key_up(Key::S);
        d.frames(10);
        EXPECT_GT(d.player_position().y - before.y, 40.0f) << "the held key did not walk the player south";
        auto* body = dynamic_cast<Player*>(d.player());
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->is_void_falling) << "the walk went off the realm's ground";

        // Home again (the pause menu's way out, then the main menu's home island), for the visit back.
        ASSERT_TRUE(leave_to_main_menu(d));
        ASSERT_TRUE(go_home(d));
    }
}
