// Pictures own their pixels: a copy is a picture of its own, a move hands the pixels over, and
// pictures made from another (a region, a resize, a surface) hold every pixel of what they were made
// from, none left as whatever memory they were given.
#include <gtest/gtest.h>

#include "engine/render/image.hpp"

#include <SDL.h>

#include <utility>

namespace {

// Every pixel different, alpha included.
Image pattern(int w, int h) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.set_pixel(
                x, y, Color(float(x) / w, float(y) / h, float((x * 7 + y) % 13) / 13.0f, float(x + y + 1) / (w + h)));
    return img;
}

TEST(ImageTest, CopiesAreTheirOwnAndMovesHandThePixelsOver) {
    const Image original = pattern(9, 5);
    Image changed = original;
    Image assigned(2, 2);
    assigned = changed;
    changed.set_pixel(4, 2, Color(1, 0, 0, 1));
    EXPECT_NE(changed.get_pixel_rgba8(4, 2), original.get_pixel_rgba8(4, 2));
    EXPECT_EQ(assigned.get_pixel_rgba8(4, 2), original.get_pixel_rgba8(4, 2)); // copied before the change
    Image& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.get_pixel_rgba8(8, 4), original.get_pixel_rgba8(8, 4));

    Image moved = std::move(changed);
    EXPECT_EQ(moved.get_pixel_rgba8(4, 2), 0xFF0000FFu);
    Image taken(3, 3);
    taken = std::move(moved);
    EXPECT_EQ(taken.get_size(), Vector2i(9, 5));
    EXPECT_EQ(taken.get_pixel_rgba8(4, 2), 0xFF0000FFu);
    EXPECT_EQ(taken.get_pixel_rgba8(0, 0), original.get_pixel_rgba8(0, 0));
}

TEST(ImageTest, PicturesMadeFromAnotherHoldEveryPixelOfIt) {
    const Image src = pattern(40, 30);
    // A clear picture made over and over in memory just freed, so stale bytes would show.
    for (int round = 0; round < 3; ++round) {
        const Image region = src.get_region(Rect2i({-3, 4}, {20, 50}));
        ASSERT_EQ(region.get_size(), Vector2i(17, 26));
        for (int y = 0; y < 26; ++y)
            for (int x = 0; x < 17; ++x) ASSERT_EQ(region.get_pixel_rgba8(x, y), src.get_pixel_rgba8(x, y + 4));
        const Image doubled = src.resized_nearest(80, 60);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) ASSERT_EQ(doubled.get_pixel_rgba8(x, y), src.get_pixel_rgba8(x / 2, y / 2));
        SDL_Surface* surface = src.to_surface();
        ASSERT_NE(surface, nullptr);
        SDL_Surface* other = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        ASSERT_NE(other, nullptr);
        for (SDL_Surface* s : {surface, other}) {
            const Image back = Image::from_surface(s);
            ASSERT_EQ(back.get_size(), src.get_size());
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x) ASSERT_EQ(back.get_pixel_rgba8(x, y), src.get_pixel_rgba8(x, y));
        }
        SDL_FreeSurface(other);
        SDL_FreeSurface(surface);
        const Image clear(40, 30);
        EXPECT_TRUE(clear.is_invisible());
    }
}

} // namespace
