// Pictures are rasterised once per path and size and shared; a scene warmed ahead of play leaves
// nothing to rasterise when it is made again.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/render/image.hpp"
#include "engine/render/image_library.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"

namespace {

// Left half red, right half clear, 8 x 8 of its own.
constexpr const char* HALF_RED =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\" viewBox=\"0 0 8 8\">"
    "<rect x=\"0\" y=\"0\" width=\"4\" height=\"8\" fill=\"#FF0000\"/></svg>";
// The same picture with its size left to the view box: it is rasterised to learn its size.
constexpr const char* HALF_RED_UNDECLARED = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\">"
                                            "<rect x=\"0\" y=\"0\" width=\"4\" height=\"8\" fill=\"#FF0000\"/></svg>";

class ArtWarmingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FileAccess::write_text("user://warm_box.svg", HALF_RED));
        ASSERT_TRUE(FileAccess::write_text("user://warm_box_undeclared.svg", HALF_RED_UNDECLARED));
        TextureLoader::set_oversample(1);
        TextureLoader::clear_cache();
    }
    void TearDown() override {
        TextureLoader::set_oversample(1);
        TextureLoader::clear_cache();
    }
    // How many pictures `load` and the texture's first draw rasterised.
    static uint64_t rasterised_by(Vector2i size, Ref<Texture2D>* out = nullptr, const char* path = "user://warm_box") {
        const uint64_t before = TextureLoader::rasterised_count();
        Ref<Texture2D> t = TextureLoader::load(path, size);
        t->get_pixels();
        if (out) *out = t;
        return TextureLoader::rasterised_count() - before;
    }
};

TEST_F(ArtWarmingTest, OneRasterisationPerPathAndDrawnSize) {
    struct Case {
        const char* what;
        const char* path;
        int oversample;
        Vector2i first, second;
        uint64_t first_cost, second_cost; // pictures rasterised by each load
        bool same_texture;
    };
    const char* declared = "user://warm_box";
    const char* undeclared = "user://warm_box_undeclared";
    const Case cases[] = {
        // Its own size is read from the file; asking for it by size shares that texture.
        {"own size, then asked by size", declared, 1, {0, 0}, {8, 8}, 1, 0, true},
        {"asked by size, then own size", declared, 1, {8, 8}, {0, 0}, 1, 0, true},
        {"own size, then by width", declared, 1, {0, 0}, {8, 0}, 1, 0, true},
        // A new size rasterises that size only, not the picture's own size again.
        {"two sizes", declared, 1, {0, 0}, {32, 32}, 1, 1, false},
        {"two given sizes", declared, 1, {16, 16}, {32, 32}, 1, 1, false},
        // Oversampled: only the finer picture; the same size shared.
        {"oversampled own size, then by size", declared, 3, {0, 0}, {8, 8}, 1, 0, true},
        {"oversampled by height, then own size", declared, 3, {0, 8}, {0, 0}, 1, 0, true},
        // A file that does not declare its size: learnt from its first rasterisation, once.
        {"undeclared: own size, then asked by size", undeclared, 1, {0, 0}, {8, 8}, 1, 0, true},
        {"undeclared: asked by size, then own size", undeclared, 1, {8, 8}, {0, 0}, 1, 1, true},
        {"undeclared: oversampled own size, then by size", undeclared, 3, {0, 0}, {8, 8}, 2, 0, true},
        {"undeclared: oversampled by height, then own size", undeclared, 3, {0, 8}, {0, 0}, 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextureLoader::set_oversample(c.oversample);
        TextureLoader::clear_cache();
        Ref<Texture2D> a, b;
        EXPECT_EQ(rasterised_by(c.first, &a, c.path), c.first_cost);
        EXPECT_EQ(rasterised_by(c.second, &b, c.path), c.second_cost);
        ASSERT_TRUE(a && b);
        EXPECT_FALSE(a->is_placeholder());
        EXPECT_EQ(a == b, c.same_texture);
        EXPECT_EQ(b->get_pixels().get_width(), b->get_width() * c.oversample);
        // The same request again is always free.
        EXPECT_EQ(rasterised_by(c.second, nullptr, c.path), 0u);
        EXPECT_TRUE(TextureLoader::is_cached(c.path, c.second));
    }
}

TEST_F(ArtWarmingTest, APictureTakesTheSizeTheImageLibraryGivesItWhateverItsFileDeclares) {
    // The size read from a file's root element must be the one rasterising it gives; a declaration that
    // is not a plain whole size is rasterised to learn it.
    struct Case {
        const char* what;
        const char* head; // the root element's opening, up to its attributes' end
        uint64_t cost;    // pictures rasterised to learn the size
    };
    const Case cases[] = {
        {"whole pixels", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"12\" height=\"6\"", 0},
        {"single quotes and spaces", "<svg xmlns='http://www.w3.org/2000/svg' width = '12'  height='6'", 0},
        {"after a declaration and a comment",
         "<?xml version=\"1.0\"?>\n<!-- <svg width=\"99\" height=\"99\"> -->\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" height=\"6\" width=\"12\"",
         0},
        {"a stroke width beside",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" stroke-width=\"3\" width=\"12\" height=\"6\"", 0},
        {"a fraction", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"12.5\" height=\"6\"", 1},
        {"a unit", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"12px\" height=\"6px\"", 1},
        {"a unit other than pixels", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1in\" height=\"6\"", 1},
        {"the height left to the view box", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"12\"", 1},
    };
    const ImageLibrary* library = ImageLibrary::get();
    ASSERT_NE(library, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = std::string(c.head) +
                                 " viewBox=\"0 0 12 6\"><rect x=\"0\" y=\"0\" width=\"6\" height=\"6\" "
                                 "fill=\"#FF0000\"/></svg>";
        ASSERT_TRUE(FileAccess::write_text("user://declared.svg", text));
        TextureLoader::clear_cache();
        const uint64_t before = TextureLoader::rasterised_count();
        Ref<Texture2D> t = TextureLoader::load("user://declared");
        EXPECT_EQ(TextureLoader::rasterised_count() - before, c.cost);
        ASSERT_FALSE(t->is_placeholder());
        SDL_RWops* rw = SDL_RWFromFile(FileAccess::globalize("user://declared.svg").c_str(), "rb");
        ASSERT_NE(rw, nullptr);
        SDL_Surface* own = library->load_sized_svg_rw(rw, 0, 0);
        SDL_RWclose(rw);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(t->get_size(), Vector2(float(own->w), float(own->h)));
        const Image drawn = t->get_pixels();
        EXPECT_EQ(drawn.get_size(), Vector2i(own->w, own->h));
        // The same pixels as the library's own-size picture.
        const Image expected = Image::from_surface(own);
        SDL_FreeSurface(own);
        int differing = 0;
        for (int y = 0; y < expected.get_height(); ++y)
            for (int x = 0; x < expected.get_width(); ++x)
                differing += drawn.get_pixel_rgba8(x, y) != expected.get_pixel_rgba8(x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(ArtWarmingTest, SharedPicturesMatchAFreshRasterisation) {
    // The texture given for an explicit size equal to the picture's own (no own-size pass behind it)
    // has the pixels of the own-size load, at each oversampling.
    for (int over : {1, 2, 4}) {
        SCOPED_TRACE(over);
        TextureLoader::set_oversample(over);
        TextureLoader::clear_cache();
        const Image by_size = TextureLoader::load("user://warm_box", {8, 8})->get_pixels();
        TextureLoader::clear_cache();
        const Image own = TextureLoader::load("user://warm_box")->get_pixels();
        ASSERT_EQ(by_size.get_size(), own.get_size());
        ASSERT_EQ(own.get_size(), Vector2i(8 * over, 8 * over));
        int differing = 0;
        for (int y = 0; y < own.get_height(); ++y)
            for (int x = 0; x < own.get_width(); ++x) differing += own.get_pixel(x, y) != by_size.get_pixel(x, y);
        EXPECT_EQ(differing, 0);
        EXPECT_GT(own.get_pixel(1, 4 * over).r, 0.9f);
        EXPECT_LT(own.get_pixel(8 * over - 1, 4 * over).a, 0.1f);
    }
}

TEST_F(ArtWarmingTest, PicturesOfAKnownSizeAreRasterisedWhenFirstDrawnOrWhenPendingOnesAreMade) {
    TextureLoader::set_oversample(2);
    TextureLoader::clear_cache();
    const uint64_t before = TextureLoader::rasterised_count();
    Ref<Texture2D> shown = TextureLoader::load("user://warm_box", {16, 16});
    Ref<Texture2D> hidden = TextureLoader::load("user://warm_box", {24, 24});
    EXPECT_EQ(TextureLoader::rasterised_count(), before); // nothing made at load
    EXPECT_FALSE(shown->is_rasterised());
    // What a layout asks before drawing answers without rasterising.
    EXPECT_EQ(shown->get_size(), Vector2(16, 16));
    EXPECT_EQ(shown->get_pixel_scale(), Vector2(2, 2));
    EXPECT_EQ(TextureLoader::rasterised_count(), before);
    // The first draw makes the pixels, at the drawn size.
    EXPECT_EQ(shown->get_pixels().get_size(), Vector2i(32, 32));
    EXPECT_GT(shown->get_pixels().get_pixel(2, 16).r, 0.9f);
    EXPECT_EQ(TextureLoader::rasterised_count(), before + 1);
    // A level's load makes the rest; a second call finds nothing left.
    EXPECT_EQ(TextureLoader::rasterise_pending(), 1);
    EXPECT_TRUE(hidden->is_rasterised());
    EXPECT_EQ(hidden->get_pixels().get_size(), Vector2i(48, 48));
    EXPECT_EQ(TextureLoader::rasterise_pending(), 0);
    EXPECT_EQ(TextureLoader::rasterised_count(), before + 2);
    // A picture that cannot be rasterised when drawn (its file gone by then) shows the placeholder and says
    // so once. (A malformed file is not used here: the image library leaks a little on one.)
    ASSERT_TRUE(FileAccess::write_text("user://broken_box.svg", HALF_RED));
    LogCapture log;
    Ref<Texture2D> broken = TextureLoader::load("user://broken_box", {8, 8});
    ASSERT_TRUE(FileAccess::remove("user://broken_box.svg"));
    EXPECT_EQ(broken->get_size(), Vector2(8, 8));
    EXPECT_EQ(broken->get_pixels().get_size(), Vector2i(16, 16));
    EXPECT_TRUE(broken->get_pixels().get_pixel(0, 0) == Color(1, 0, 1, 1)); // the magenta checker
    EXPECT_EQ(log.count(LogLevel::ERROR), 1);
    EXPECT_TRUE(log.contains("user://broken_box"));
}

TEST_F(ArtWarmingTest, EmptyingTheCacheOrANewOversamplingRasterisesAgain) {
    // A picture whose own size is learnt by rasterising it, so forgetting that size shows.
    const char* path = "user://warm_box_undeclared";
    EXPECT_EQ(rasterised_by({0, 0}, nullptr, path), 1u);
    const uint64_t generation = TextureLoader::cache_generation();
    TextureLoader::set_oversample(1); // unchanged: the cache stays good
    EXPECT_EQ(TextureLoader::cache_generation(), generation);
    EXPECT_EQ(rasterised_by({0, 0}, nullptr, path), 0u);
    TextureLoader::set_oversample(2);
    EXPECT_NE(TextureLoader::cache_generation(), generation);
    EXPECT_EQ(rasterised_by({0, 0}, nullptr, path), 1u); // the finer picture only: its own size is known
    TextureLoader::clear_cache();
    EXPECT_EQ(rasterised_by({0, 0}, nullptr, path), 2u); // forgotten with the cache: learnt again
}

// A scene whose sprite loads its picture as it is made, counting how often it is made.
int g_made = 0;
class WarmedSprite : public Sprite2D {
public:
    WarmedSprite() {
        ++g_made;
        RandomNumberGenerator::global().randi();
        set_texture(TextureLoader::load("user://warm_box", {24, 24}));
    }
};
const bool g_registered = [] {
    SceneRegistry::register_scene("res://tests/warmed_sprite", [] { return std::make_unique<WarmedSprite>(); });
    return true;
}();

TEST_F(ArtWarmingTest, WarmingASceneRasterisesItsArtOnceAheadOfUse) {
    ASSERT_TRUE(g_registered);
    g_made = 0;
    const char* path = "res://tests/warmed_sprite";
    std::string seen;
    const uint64_t rng_state = RandomNumberGenerator::global().get_state();
    EXPECT_EQ(SceneRegistry::warm(path, [&](Node& made) { seen = made.get_scene_file_path(); }), 1);
    EXPECT_EQ(seen, path);
    EXPECT_EQ(RandomNumberGenerator::global().get_state(), rng_state); // the game's random draws go on unchanged
    EXPECT_EQ(g_made, 1);
    EXPECT_TRUE(TextureLoader::is_cached("user://warm_box", {24, 24}));

    // Made in play now: nothing left to rasterise, and it draws the warmed texture.
    const uint64_t before = TextureLoader::rasterised_count();
    std::unique_ptr<Node> in_play = SceneRegistry::instantiate(path);
    EXPECT_EQ(TextureLoader::rasterised_count(), before);
    auto* sprite = dynamic_cast<Sprite2D*>(in_play.get());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->get_texture(), TextureLoader::load("user://warm_box", {24, 24}));

    // Warmed already: not made again, until the cache is emptied or the oversampling changes.
    seen.clear();
    EXPECT_EQ(SceneRegistry::warm(path, [&](Node&) { seen = "made"; }), 0);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(g_made, 2);
    TextureLoader::clear_cache();
    EXPECT_EQ(SceneRegistry::warm(path), 1);
    TextureLoader::set_oversample(2);
    EXPECT_EQ(SceneRegistry::warm(path), 1);
    EXPECT_EQ(g_made, 4);

    std::string error;
    EXPECT_EQ(SceneRegistry::warm("res://tests/no_such_scene", {}, &error), -1);
    EXPECT_NE(error.find("res://tests/no_such_scene"), std::string::npos);
}

} // namespace
