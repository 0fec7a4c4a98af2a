// The way in from the main menu behind the loading screen's cover: the pictures the new scene loads are
// finished from the frame after the change on, a few a frame, not in the frame that built the scene, and
// the cover stays until they are all made.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/files.hpp"
#include "engine/render/art_disk_cache.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/scenes/levels/main_scene/game_test_support.hpp"
#include "src/scenes/ui/loading_screen/loading_screen.hpp"

using namespace game_test;

namespace {
constexpr const char* ART_SCENE = "res://scenes/test/loading_art_scene";
constexpr const char* PICTURES[] = {"user://loading_art/a.svg", "user://loading_art/b.svg"};
constexpr Vector2i PICTURE_SIZE{256, 256};
constexpr const char* SVG = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                            "viewBox=\"0 0 4 4\"><rect width=\"4\" height=\"4\" fill=\"#3050E0\"/>"
                            "<circle cx=\"2\" cy=\"2\" r=\"1.5\" fill=\"#F0D020\"/></svg>";

// A scene that loads two pictures as it readies (a level's load), and is ready at once.
class ArtScene : public Node, public LoadingHandshakeScene {
    QM_CLASS(ArtScene, Node)
public:
    Signal<> finished;
    std::vector<Ref<Texture2D>> pictures;
    void _ready() override {
        for (const char* path : PICTURES) pictures.push_back(TextureLoader::load(path, PICTURE_SIZE));
        TextureLoader::rasterise_pending();
    }
    Signal<>& loading_finished_signal() override { return finished; }
    bool has_loading_finished() const override { return true; }
    void request_loading_finished() override { finished.emit(); }
};

const bool registered = [] {
    SceneRegistry::register_scene(ART_SCENE, [] { return std::unique_ptr<Node>(std::make_unique<ArtScene>()); });
    return true;
}();

class LoadingBackgroundArt : public player_test::PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        ArtDiskCache::set_enabled(true);
        ASSERT_TRUE(FileAccess::make_dir_recursive("user://loading_art"));
        for (const char* path : PICTURES) ASSERT_TRUE(FileAccess::write_text(path, SVG));
        // A later start: the pictures are kept in the art cache, so finishing one reads it back on the
        // main thread (no worker to wait for).
        TextureLoader::clear_cache();
        for (const char* path : PICTURES) TextureLoader::load(path, PICTURE_SIZE)->get_pixel_size();
        TextureLoader::clear_cache();
        TextureLoader::set_background_enabled(true); // as a window turns it on
    }
    void TearDown() override {
        TextureLoader::clear_cache();
        TextureLoader::set_background_enabled(false);
        PlayerWorld::TearDown();
    }
};
} // namespace

TEST_F(LoadingBackgroundArt, ThePicturesAreFinishedAfterTheChangeFrameAndTheCoverWaitsForThem) {
    start();
    Node* menu = tree->get_root()->make_child<Node>();
    tree->set_current_scene(menu);
    for (const char* path : PICTURES)
        ASSERT_TRUE(FileAccess::exists(ArtDiskCache::entry_path(FileAccess::globalize(path), PICTURE_SIZE)));
    auto made = std::make_unique<LoadingScreen>();
    made->target_scene = ART_SCENE;
    WeakRef<LoadingScreen> screen(tree->get_root()->add_child(std::move(made)));
    ArtScene* scene = nullptr;
    for (int i = 0; i < 600 && scene == nullptr; ++i) {
        tree->step(1);
        scene = dynamic_cast<ArtScene*>(tree->get_current_scene());
    }
    ASSERT_NE(scene, nullptr);
    // The frame that changed the scene handed both pictures over and finished none of them.
    EXPECT_EQ(TextureLoader::background_count(), 2u) << "a picture was finished in the frame that built the scene";
    bool faded_with_pictures_left = false;
    for (int i = 0; i < 600 && screen.get() != nullptr; ++i) {
        if (screen.get()->anim_player->get_current_animation() == "fade_out" && TextureLoader::background_count() > 0)
            faded_with_pictures_left = true;
        tree->step(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(screen.get(), nullptr) << "the cover never went";
    EXPECT_FALSE(faded_with_pictures_left);
    for (const Ref<Texture2D>& picture : scene->pictures) EXPECT_TRUE(picture->is_rasterised());
    EXPECT_FALSE(TextureLoader::is_background_held());
}
